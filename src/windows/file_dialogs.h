#pragma once
// The file-open dialogs of the commands: a scene to render, files for the queue, an INI
// file, a bitmap to tile the message window with.
#include <windows.h>

#include <commdlg.h>

#include <optional>
#include <string>
#include <vector>

// Fills the record; the filter is a double-NUL-ended list of pairs.
void Init_Open_File_Name(OPENFILENAMEA& record, HWND owner, const char* title, char* file_name, DWORD size,
                         const char* initial_folder, const char* default_extension, const char* filter);

// A scene or INI file to render: the scene folder and name follow the choice; the full path,
// or none when cancelled.
std::optional<std::string> Browse_Render_File(HWND owner);
// Files to add to a queue list that already holds `have` entries (at most 128 in all).
std::vector<std::string> Add_Queue_Files(HWND owner, int have);
// An INI file from the folder, which follows the choice.
std::optional<std::string> Choose_Ini_File(HWND owner, std::string& folder);
// A bitmap to tile with; the last bitmap's name and folder follow the choice.
std::optional<std::string> Browse_Tile_Bitmap(HWND owner);
