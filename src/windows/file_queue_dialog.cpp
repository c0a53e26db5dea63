#include "windows/file_queue_dialog.h"

#include <string>
#include <vector>

#include "windows/dialog_support.h"
#include "windows/file_dialogs.h"
#include "windows/file_queue.h"
#include "windows/front_end_text.h"
#include "windows/help.h"
#include "windows/list_drawing.h"
#include "windows/main_window.h"
#include "windows/menus.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/startup.h"

namespace {

int list_count(HWND dialog) { return static_cast<int>(SendDlgItemMessageA(dialog, IDC_QUEUE_LIST, LB_GETCOUNT, 0, 0)); }

void show_count(HWND dialog, bool changed) {
  SetDlgItemTextA(dialog, IDC_QUEUE_COUNT, Queue_Count_Text(changed, list_count(dialog)).c_str());
}

void add_files(HWND dialog) {
  for (const std::string& path : Add_Queue_Files(dialog, list_count(dialog)))
    SendDlgItemMessageA(dialog, IDC_QUEUE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
  show_count(dialog, true);
}

void remove_file(HWND dialog) {
  const LRESULT selected = SendDlgItemMessageA(dialog, IDC_QUEUE_LIST, LB_GETCURSEL, 0, 0);
  if (selected != LB_ERR) {
    SendDlgItemMessageA(dialog, IDC_QUEUE_LIST, LB_DELETESTRING, selected, 0);
    const LRESULT next = selected > 0 ? selected - 1 : 0;
    if (list_count(dialog) > 0) SendDlgItemMessageA(dialog, IDC_QUEUE_LIST, LB_SETCURSEL, next, 0);
  }
  show_count(dialog, true);
}

void accept(HWND dialog) {
  File_Queue.entries.clear();
  const int count = list_count(dialog);
  for (int i = 0; i < count && i < MAX_QUEUE_ENTRIES; i++) {
    const LRESULT length = SendDlgItemMessageA(dialog, IDC_QUEUE_LIST, LB_GETTEXTLEN, i, 0);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1);
    SendDlgItemMessageA(dialog, IDC_QUEUE_LIST, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    Queue_Add(File_Queue, text.data());
  }
  Settings.AutoRender = IsDlgButtonChecked(dialog, IDC_QUEUE_AUTO_RENDER) == BST_CHECKED ? 1 : 0;
  Check_Menu_Item(CM_AUTO_RENDER, Settings.AutoRender != 0);
  Write_Ini_Int("FileQueue", "ReloadOnStartup", IsDlgButtonChecked(dialog, IDC_RELOAD_ON_STARTUP) == BST_CHECKED ? 1 : 0,
                Paths.front_end_ini);
  Update_Queue_Menu(true);
}

INT_PTR CALLBACK File_Queue_Dialog_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      Centre_Window(GetParent(dialog), dialog, false);
      Fit_Window_On_Screen(nullptr, dialog);
      for (const std::string& path : File_Queue.entries)
        SendDlgItemMessageA(dialog, IDC_QUEUE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
      show_count(dialog, false);
      CheckDlgButton(dialog, IDC_RELOAD_ON_STARTUP,
                     Read_Ini_Int("FileQueue", "ReloadOnStartup", 0, Paths.front_end_ini) ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_QUEUE_AUTO_RENDER, Settings.AutoRender ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_MEASUREITEM: Measure_List_Item(dialog, reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)); return TRUE;
    case WM_DRAWITEM: Draw_List_Item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam), true); return TRUE;
    case WM_CTLCOLORLISTBOX: return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_ADD_FILE: add_files(dialog); return TRUE;
        case IDC_REMOVE_FILE: remove_file(dialog); return TRUE;
        case IDOK:
          accept(dialog);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_DIALOG_HELP: Show_Help(FRONT_END_HELP, HELP_AT_TOPIC, 1); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

void File_Queue_Dialog(HWND owner) {
  DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_FILE_QUEUE), owner, File_Queue_Dialog_Proc, 0);
}
