#include "windows/status_bar.h"

#include <commctrl.h>

#include <atomic>
#include <string>

namespace {

std::atomic<HWND> status_bar{nullptr};

}  // namespace

bool Create_Status_Bar(HWND main_window) {
  const HWND bar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                   main_window, nullptr, GetModuleHandleA(nullptr), nullptr);
  status_bar = bar;
  return bar != nullptr;
}

HWND Status_Bar_Handle() { return status_bar; }

int Status_Bar_Height() {
  const HWND bar = status_bar;
  if (bar == nullptr) return 0;
  RECT r;
  GetWindowRect(bar, &r);
  return r.bottom - r.top;
}

void Resize_Status_Bar() {
  if (const HWND bar = status_bar) SendMessageA(bar, WM_SIZE, 0, 0);
}

void Status_Text(const char* text) {
  if (const HWND bar = status_bar) SendMessageA(bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text));
}

void Status_Part_Text(int part, const char* text) {
  const HWND bar = status_bar;
  if (bar == nullptr) return;
  // A leading tab centres the text; a part holds at most 254 characters.
  std::string shown = part == 5 ? std::string("\t") + text : std::string(text);
  if (shown.size() > 254) shown.resize(254);
  SendMessageA(bar, SB_SETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(shown.c_str()));
}
