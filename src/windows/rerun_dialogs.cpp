/*
 * Runs two modal dialogs over data that is complete before they open: the rerun list, built from
 * the numbered INI files, and a general list of text lines. The data sits on the opening
 * function's stack; its address travels through DialogBoxParamA to WM_INITDIALOG and is kept in
 * DWLP_USER, which works because that call returns only once the dialog is closed. Statistics
 * opens the list dialog on top of the rerun dialog, which stays open, while choosing a render
 * closes it and returns the file as the result.
 */
#include "windows/rerun_dialogs.h"

#include <cstdio>
#include <cstdlib>

#include "windows/dialog_support.h"
#include "windows/front_end_text.h"
#include "windows/help.h"
#include "windows/list_drawing.h"
#include "windows/render_control.h"
#include "windows/rerun_files.h"
#include "windows/rerun_history.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/startup.h"

namespace {

// Has to agree with RERUN_HISTORY_FILES, or the list and the rotation would cover different files.
constexpr int RERUN_FILES = 16;
// An upper bound for the search only; the list normally ends at the first missing key.
constexpr int STATISTICS_LINES = 256;

// A value of rerun file n, or empty when the key or the file is missing.
std::string rerun_value(int n, const char* section, const char* key) {
  char value[260] = "";
  // A key recorded with an empty value also comes back empty, so callers treat it like a missing
  // one.
  GetPrivateProfileStringA(section, key, "(NULL)", value, sizeof value, Rerun_File_Path(n).c_str());
  return std::string(value) == "(NULL)" ? std::string() : std::string(value);
}

// lines is borrowed: the vector has to outlive the dialog. The title is a copy.
struct ListDialogData {
  std::string title;
  int columns;
  const std::vector<std::string>* lines;
  bool highlight;
};

// The list grows to columns + 2 characters; OK moves right by half the growth.
void fit_list_dialog(HWND dialog, int list_id, int columns) {
  const HWND list = GetDlgItem(dialog, list_id);
  HDC dc = GetDC(list);
  // A fresh device context holds the system font, so the list's own font is selected before
  // measuring; the old one goes back before the context is released.
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  RECT r;
  Get_Control_Rect(dialog, list, &r);
  // With 76 columns, an average width of 8 and a list 500 pixels wide, growth is 78 * 8 - 500 =
  // 124: list and dialog widen by 124 and OK moves by 62, keeping its place relative to the
  // middle.
  const int growth = (columns + 2) * metrics.tmAveCharWidth - (r.right - r.left);
  // The dialog never shrinks below its template's size.
  if (growth <= 0) return;
  Move_Dialog_Control(dialog, list_id, 0, 0, growth, 0);
  Move_Dialog_Control(dialog, IDOK, growth / 2, 0, 0, 0);
  RECT w;
  GetWindowRect(dialog, &w);
  // Only the size changes: SWP_NOMOVE makes the call ignore the two zeros given as position.
  SetWindowPos(dialog, nullptr, 0, 0, w.right - w.left + growth, w.bottom - w.top, SWP_NOMOVE | SWP_NOZORDER);
}

INT_PTR CALLBACK List_Dialog_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* data = reinterpret_cast<const ListDialogData*>(lparam);
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      // Widening comes first, because centring and fitting on the screen depend on the final size.
      fit_list_dialog(dialog, IDC_LIST, data->columns);
      Centre_Window(GetParent(dialog), dialog, false);
      Fit_Window_On_Screen(nullptr, dialog);
      SetWindowTextA(dialog, data->title.c_str());
      for (const std::string& line : *data->lines)
        SendDlgItemMessageA(dialog, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
      return TRUE;
    }
    // For a list with rows of fixed height this message arrives before WM_INITDIALOG, so nothing
    // here may rely on DWLP_USER.
    case WM_MEASUREITEM: Measure_List_Item(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)); return TRUE;
    case WM_DRAWITEM: {
      const auto* data = reinterpret_cast<const ListDialogData*>(GetWindowLongPtrA(dialog, DWLP_USER));
      Draw_List_Item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), data != nullptr && data->highlight);
      return TRUE;
    }
    // This message is one of those whose answer a dialog procedure returns directly. The brush
    // belongs to the system and must not be deleted.
    case WM_CTLCOLORLISTBOX: return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND:
      // IDCANCEL also arrives for Esc and the close box, so it is handled whether or not the
      // dialog has such a button.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(dialog, 0);
      return TRUE;
    default: return FALSE;
  }
}

struct RerunDialogData {
  std::vector<RerunRow> rows;
};

// The file number of the selected row, or -1 without a usable selection. Row i of the list must be
// data.rows[i], so the list has to keep the order in which the rows were added. The index is not
// the file number: when only files 0, 2 and 5 have rows, index 1 means file 2.
int chosen_file(HWND dialog, const RerunDialogData& data) {
  const LRESULT selected = SendDlgItemMessageA(dialog, IDC_RERUN_LIST, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR || selected >= static_cast<LRESULT>(data.rows.size())) return -1;
  return data.rows[static_cast<size_t>(selected)].file;
}

INT_PTR CALLBACK Rerun_Dialog_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored the pointer, hence the checks in the commands below.
  auto* data = reinterpret_cast<RerunDialogData*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      data = reinterpret_cast<RerunDialogData*>(lparam);
      Centre_Window(GetParent(dialog), dialog, false);
      Fit_Window_On_Screen(nullptr, dialog);
      for (const RerunRow& row : data->rows)
        SendDlgItemMessageA(dialog, IDC_RERUN_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.text.c_str()));
      // Render and Statistics act on the first row at once; with an empty list nothing gets
      // selected and chosen_file gives -1.
      SendDlgItemMessageA(dialog, IDC_RERUN_LIST, LB_SETCURSEL, 0, 0);
      EnableWindow(GetDlgItem(dialog, IDC_RERUN_RENDER), !Render_Busy());
      return TRUE;
    case WM_MEASUREITEM: Measure_List_Item(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)); return TRUE;
    case WM_DRAWITEM: Draw_Rerun_Item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)); return TRUE;
    case WM_CTLCOLORLISTBOX: return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      // The high word is a notification code whose meaning depends on the control, so the
      // control's number is tested with it.
      const bool double_click = id == IDC_RERUN_LIST && HIWORD(wparam) == LBN_DBLCLK;
      if (id == IDC_RERUN_RENDER || double_click) {
        // A render runs: nothing, even when the button was enabled before it started.
        const int file = data != nullptr ? chosen_file(dialog, *data) : -1;
        // The 2 keeps file 0 apart from the 0 of a cancelled dialog: file 0 ends it with 2, file
        // 15 with 17.
        if (!Render_Busy() && file >= 0) EndDialog(dialog, file + 2);
      } else if (id == IDC_RERUN_STATISTICS) {
        const int file = data != nullptr ? chosen_file(dialog, *data) : -1;
        if (file >= 0) Show_List_Dialog(dialog, "Render Statistics", 76, Rerun_Statistics(file), false);
      } else if (id == IDCANCEL) {
        EndDialog(dialog, 0);
      } else if (id == IDC_DIALOG_HELP) {
        Show_Help(FRONT_END_HELP, HELP_AT_TOPIC, 2);
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

std::string Rerun_File_Path(int n) { return Rerun_Folder() + Rerun_History_Name(n); }

std::vector<RerunRow> Rerun_Rows() {
  std::vector<RerunRow> rows;
  for (int n = 0; n < RERUN_FILES; n++) {
    const std::string scene = rerun_value(n, "Renderer", "Input_File_Name");
    // Gaps are allowed: a file without a scene gives no row, and the others keep their own numbers
    // through the file field.
    if (scene.empty()) continue;
    const std::string start = rerun_value(n, "Statistics", "StartRender");
    const std::string finish = rerun_value(n, "Statistics", "FinishRender");
    // Both times are whole seconds as text, so "1000" and "1090" pass 90 to Format_Elapsed. If
    // either is missing, as after an interrupted render, there is no duration to show.
    const std::string elapsed =
        !start.empty() && !finish.empty() ? Format_Elapsed(std::atoll(finish.c_str()) - std::atoll(start.c_str())) : "No Time";
    std::string date = rerun_value(n, "Environment", "Date");
    if (date.empty()) date = "No Date";
    rows.push_back({n, Split_Folder(scene).name + "\t" + elapsed + "\t" + date});
  }
  return rows;
}

std::vector<std::string> Rerun_Statistics(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < STATISTICS_LINES; i++) {
    char key[16];
    // The same key format as write_statistics_line uses. The 02 is a minimum width: 7 gives
    // StatLn07, 100 gives StatLn100.
    std::snprintf(key, sizeof key, "StatLn%02d", i);
    // A recorded line may be empty: only a missing key ends the list.
    char value[260] = "";
    // The profile call strips the quotes that were written around the line, so its leading blanks
    // survive.
    GetPrivateProfileStringA("Statistics", key, "(NULL)", value, sizeof value, Rerun_File_Path(n).c_str());
    if (std::string(value) == "(NULL)") break;
    lines.push_back(value);
  }
  return lines;
}

int Rerun_Dialog(HWND owner) {
  RerunDialogData data{Rerun_Rows()};
  return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_RERUN), owner,
                                          Rerun_Dialog_Proc, reinterpret_cast<LPARAM>(&data)));
}

void Show_List_Dialog(HWND owner, const std::string& title, int columns, const std::vector<std::string>& lines,
                      bool highlight_selection) {
  // Only the address of lines is stored; the caller's vector, even a temporary one, lives until
  // this call returns.
  ListDialogData data{title, columns, &lines, highlight_selection};
  DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_LIST), owner, List_Dialog_Proc,
                  reinterpret_cast<LPARAM>(&data));
}
