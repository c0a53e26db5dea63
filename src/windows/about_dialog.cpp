#include "windows/about_dialog.h"

#include <string>

#include "core/usage.h"
#include "windows/dialog_support.h"
#include "windows/front_end_hooks.h"
#include "windows/help.h"
#include "windows/resource_ids.h"
#include "windows/startup.h"

namespace {

std::string version_text() {
  return std::string("Kelna for Windows\r\nEngine version ") + KELNA_VERSION +
         ", Quorvan 0.7 edition\r\nUnofficial 32-bit Windows build (mingw-w64)";
}

INT_PTR CALLBACK About_Dialog_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      End_About_Sequence();
      Centre_Window(GetParent(dialog), dialog, false);
      Fit_Window_On_Screen(nullptr, dialog);
      SetDlgItemTextA(dialog, IDC_VERSION_TEXT, version_text().c_str());
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_ABOUT_CDROM: Show_Help(FRONT_END_HELP, HELP_AT_TOPIC, 4); return TRUE;
        case IDC_READ_LEGAL: Show_Legal_Statement(); return TRUE;
        case IDC_SAVE_LEGAL:
          if (Hooks.save_legal_statement != nullptr) Hooks.save_legal_statement();
          else Message_Box("The legal statement is not part of this build.", "Cannot save document");
          return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

void About_Dialog(HWND owner) {
  DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUT), owner, About_Dialog_Proc, 0);
}

void Show_Legal_Statement() {
  if (Help_File_Exists(FRONT_END_HELP)) Show_Help(FRONT_END_HELP, HELP_AT_TOPIC, 0);
  else if (Hooks.show_legal_statement != nullptr) Hooks.show_legal_statement();
  else Message_Box("The legal statement is not part of this build.", "Kelna Legal Statement");
}
