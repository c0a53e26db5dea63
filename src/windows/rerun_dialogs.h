#pragma once
// The rerun dialog (the numbered rerun files, Render and Statistics) and the list dialog
// that shows a rerun file's statistics, or any other lines.
#include <windows.h>

#include <string>
#include <vector>

// The chosen rerun file's number + 2, or 0.
int Rerun_Dialog(HWND owner);
// The list dialog titled `title`, `columns` characters wide, one row per line.
void Show_List_Dialog(HWND owner, const std::string& title, int columns, const std::vector<std::string>& lines,
                      bool highlight_selection);

// The rerun files' folder and the path of numbered file n.
std::string Rerun_File_Path(int n);
// Rows of the rerun list ("name\telapsed\tdate") and the file number of each.
struct RerunRow {
  int file;
  std::string text;
};
std::vector<RerunRow> Rerun_Rows();
// The statistics lines recorded in numbered file n.
std::vector<std::string> Rerun_Statistics(int n);
