/*
 * Small helpers shared by dialogs: they place windows and controls, fill and search combo boxes,
 * read a control's text and show warnings. They keep no state between calls and work directly on
 * the handles they are given.
 */
#include "windows/dialog_support.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "windows/front_end_text.h"
#include "windows/main_window.h"

void Centre_Window(HWND parent, HWND window, bool repaint) {
  RECT outer, own;
  if (parent != nullptr) GetWindowRect(parent, &outer);
  else SystemParametersInfoA(SPI_GETWORKAREA, 0, &outer, 0);
  GetWindowRect(window, &own);
  const int w = own.right - own.left, h = own.bottom - own.top;
  // For a parent from 100 to 500 and a window 200 wide, the left edge is (100 + 500 - 200) / 2 =
  // 200. The result is not limited to the screen.
  MoveWindow(window, (outer.left + outer.right - w) / 2, (outer.top + outer.bottom - h) / 2, w, h, repaint);
}

void Fit_Window_On_Screen(const RECT* area, HWND window) {
  RECT screen;
  if (area != nullptr) screen = *area;
  else SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
  RECT own;
  GetWindowRect(window, &own);
  // The size is cut to the area first, because clamp needs its upper bound not to be below its
  // lower one. In an area from 0 to 1000, a window 300 wide at 900 moves to 700.
  const int w = std::min<int>(own.right - own.left, screen.right - screen.left);
  const int h = std::min<int>(own.bottom - own.top, screen.bottom - screen.top);
  const int x = std::clamp<int>(own.left, screen.left, screen.right - w);
  const int y = std::clamp<int>(own.top, screen.top, screen.bottom - h);
  MoveWindow(window, x, y, w, h, TRUE);
}

void Get_Control_Rect(HWND parent, HWND child, RECT* rect) {
  GetWindowRect(child, rect);
  // The rectangle is converted from screen to parent coordinates as two points, its top left and
  // bottom right corners.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(rect), 2);
}

void Move_Dialog_Control(HWND dialog, int id, int dx, int dy, int dwidth, int dheight) {
  const HWND control = GetDlgItem(dialog, id);
  // A control the dialog lacks is skipped. The changes are relative to its present place, so
  // repeated calls add up.
  if (control == nullptr) return;
  RECT r;
  Get_Control_Rect(dialog, control, &r);
  MoveWindow(control, r.left + dx, r.top + dy, r.right - r.left + dwidth, r.bottom - r.top + dheight, TRUE);
}

void List_Ini_Sections(const std::string& ini_file, HWND combo) {
  // The system may hold the file's old contents; what is on the disk counts.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_file.c_str());
  // Cleared before the file is opened, so an unreadable file leaves an empty list and not the old
  // one.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  std::ifstream file(ini_file, std::ios::binary);
  if (!file) return;
  std::ostringstream text;
  text << file.rdbuf();
  for (const std::string& section : Ini_Sections(text.str()))
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(section.c_str()));
  // The first section is selected; with an empty list nothing is.
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

int Select_Combo_Text(HWND combo, const std::string& text) {
  const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  // The search runs from the end, so among equal entries the last one is selected.
  for (int i = count - 1; i >= 0; i--) {
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, i, 0);
    if (length == CB_ERR) continue;
    // The reported length leaves out the closing null, hence one more.
    std::vector<char> entry(static_cast<size_t>(length) + 1);
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
    if (Same_Text(entry.data(), text)) {
      SendMessageA(combo, CB_SETCURSEL, i, 0);
      return i;
    }
  }
  // Without a match the present selection stays.
  return -1;
}

void Message_Box(const char* text, const char* caption) { MessageBoxA(Main_Window, text, caption, MB_OK | MB_ICONWARNING); }

std::string Dialog_Text(HWND dialog, int id, int limit) {
  // Room for limit characters and the closing null; longer text is cut off there.
  std::vector<char> text(static_cast<size_t>(limit) + 1);
  const UINT n = GetDlgItemTextA(dialog, id, text.data(), limit + 1);
  return std::string(text.data(), n);
}
