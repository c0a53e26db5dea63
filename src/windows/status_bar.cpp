#include "windows/status_bar.h"

#include <commctrl.h>

#include <atomic>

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
