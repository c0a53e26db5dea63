/*
 * Runs the tip dialog and the legal statement's list and saving, and hooks them and the demo into
 * the menu commands. The start-up path checks whether a tip is due, records the time and then
 * opens the same modal dialog as the menu. Within the dialog, shown_tip links the buttons to the
 * painting, while the INI file carries the next tip's number from one opening to the next.
 */
#include "windows/tips.h"

#include <windows.h>

#include <string>

#include "windows/demo.h"
#include "windows/dialog_support.h"
#include "windows/front_end_hooks.h"
#include "windows/legal_statement.h"
#include "windows/main_window.h"
#include "windows/menus.h"
#include "windows/render_control.h"
#include "windows/rerun_dialogs.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/startup.h"
#include "windows/tip_of_the_day.h"

namespace {

// Index of the tip in view; it must stay within the table, because painting uses it unchecked.
int shown_tip = 0;

// Written without wrapping: after tip 15 of 16 the file holds 16, which Opening_Tip turns into 0
// when it is read.
void store_next_tip(int tip) { Write_Ini_Int("TipOfTheDay", "NextTip", tip + 1, Paths.front_end_ini); }

// The tip in view: painted, and kept as the frame control's text for whoever reads it.
void show_tip(HWND dialog, int tip) {
  shown_tip = tip;
  SetDlgItemTextA(dialog, IDC_TIP_FRAME, Tip_Texts[tip]);
  // The text is drawn directly on the dialog, so a new tip appears only through a repaint.
  InvalidateRect(dialog, nullptr, TRUE);
}

void paint_tip(HWND dialog) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  RECT area;
  GetWindowRect(GetDlgItem(dialog, IDC_TIP_FRAME), &area);
  // GetWindowRect gives screen coordinates, but the dialog's device context needs client ones; the
  // rectangle is converted as two points.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
  InflateRect(&area, -5, -5);
  const HBRUSH fill = CreateSolidBrush(RGB(255, 255, 128));
  const HGDIOBJ old_brush = SelectObject(dc, fill);
  const HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, area.left, area.top, area.right, area.bottom);
  // The old pen and brush go back first, because a brush must not be deleted while it is selected.
  // The black pen is a stock object and needs no deletion.
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(fill);
  InflateRect(&area, -5, -5);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  // Borrowed from the dialog, so it is deselected at the end but not deleted.
  const HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
  char heading[32];
  wsprintfA(heading, "Did you know ... (%d of %d)", shown_tip + 1, Tip_Count());
  RECT text = area;
  const int height = DrawTextA(dc, heading, -1, &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  text = area;
  // The tip starts below the heading: a heading 13 pixels high puts it 19 pixels down from the top
  // of the area.
  text.top += height + 6;
  DrawTextA(dc, Tip_Texts[shown_tip], -1, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old_font);
  EndPaint(dialog, &ps);
}

INT_PTR CALLBACK Tip_Dialog_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      Centre_Window(GetParent(dialog), dialog, false);
      Fit_Window_On_Screen(nullptr, dialog);
      const int tip = Opening_Tip(Read_Ini_Int("TipOfTheDay", "NextTip", 0, Paths.front_end_ini));
      // Stored on opening, so that closing the dialog at once still moves on: a stored 4 shows tip
      // 4 and leaves 5 for next time.
      store_next_tip(tip);
      CheckDlgButton(dialog, IDC_TIP_TOMORROW, Settings.TipsEnabled ? BST_CHECKED : BST_UNCHECKED);
      show_tip(dialog, tip);
      return TRUE;
    }
    case WM_PAINT: paint_tip(dialog); return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_TIP_TOMORROW:
          // Takes effect at the click, however the dialog is closed afterwards, and the menu's
          // check mark follows it.
          Settings.TipsEnabled = IsDlgButtonChecked(dialog, IDC_TIP_TOMORROW) == BST_CHECKED ? 1 : 0;
          Check_Menu_Item(CM_TIPS_ENABLED, Settings.TipsEnabled != 0);
          return TRUE;
        // Back through the tips without moving the stored next tip.
        case IDC_PREVIOUS_TIP: show_tip(dialog, Preceding_Tip(shown_tip)); return TRUE;
        case IDC_NEXT_TIP:
          show_tip(dialog, Following_Tip(shown_tip));
          // Must come after show_tip, which has just moved shown_tip to the new tip.
          store_next_tip(shown_tip);
          return TRUE;
        case IDOK:
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

void Tip_Of_The_Day_Dialog() {
  DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_TIP), Main_Window, Tip_Dialog_Proc, 0);
}

void Show_Tip_At_Start_Up(bool engine_arguments) {
  const long long now = Now_Seconds();
  if (!Tip_Due(Settings.TipsEnabled != 0, engine_arguments,
               Read_Ini_Int("TipOfTheDay", "LastTipTime", 0, Paths.front_end_ini), now))
    return;
  // Written before the dialog opens, because that call returns only when the user closes it. Tips
  // opened from the menu do not touch this time.
  Write_Ini_Int("TipOfTheDay", "LastTipTime", static_cast<int>(now), Paths.front_end_ini);
  Tip_Of_The_Day_Dialog();
}

void Legal_Statement_Dialog() {
  Show_List_Dialog(Main_Window, "Kelna Legal Statement [KLNLEGAL.DOC]", 79, Legal_Statement_Lines(), false);
}

void Save_Legal_Statement() {
  const char* caption = "Cannot save document";
  // Both failures report and return, so the confirmation below is reached only after a successful
  // save.
  switch (Save_Legal_Statement_File(Paths.home)) {
    case LegalSave::CANNOT_CREATE:
      MessageBoxA(Main_Window, "Cannot create KLNLEGAL.DOC", caption, MB_OK | MB_ICONERROR);
      return;
    case LegalSave::CANNOT_WRITE:
      MessageBoxA(Main_Window, "Cannot write to KLNLEGAL.DOC", caption, MB_OK | MB_ICONERROR);
      return;
    case LegalSave::SAVED: break;
  }
  const std::string text = "KLNLEGAL.DOC was written to the file " + Paths.home + "KLNLEGAL.DOC";
  MessageBoxA(Main_Window, text.c_str(), "KLNLEGAL.DOC saved", MB_OK | MB_ICONINFORMATION);
}

void Install_Tips_And_Demo() {
  Hooks.show_tip_dialog = Tip_Of_The_Day_Dialog;
  Hooks.show_legal_statement = Legal_Statement_Dialog;
  Hooks.save_legal_statement = Save_Legal_Statement;
  Hooks.run_demo_from_menu = Run_Demo_From_Menu;
}
