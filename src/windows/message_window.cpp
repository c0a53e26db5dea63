#include "windows/message_window.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "windows/main_window.h"
#include "windows/message_ring.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/window_classes.h"

namespace {

// The clipboard copy stops before a line that would make the text this long.
constexpr size_t CLIPBOARD_LIMIT = 32765;

HWND message_window = nullptr;
HFONT message_font = nullptr;
int line_height = 13;
int character_width = 7;
int top_line = 0;           // first visible line, counted from the oldest
bool follow_newest = true;  // new lines scroll the view to the end
std::atomic<int> update_posted{0};

int visible_rows(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return std::max(1, static_cast<int>(r.bottom / line_height));
}

int largest_top(HWND window) { return std::max(0, Message_Line_Count() - visible_rows(window)); }

void update_scroll_bar(HWND window) {
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = std::max(0, Message_Line_Count() - 1);
  info.nPage = static_cast<UINT>(visible_rows(window));
  info.nPos = top_line;
  SetScrollInfo(window, SB_VERT, &info, TRUE);
}

void scroll_to(HWND window, int line) {
  top_line = std::clamp(line, 0, largest_top(window));
  follow_newest = top_line == largest_top(window);
  update_scroll_bar(window);
  InvalidateRect(window, nullptr, FALSE);
}

// From any thread: one update message at a time is enough.
void messages_changed() {
  if (message_window != nullptr && update_posted.exchange(1) == 0)
    PostMessageA(message_window, WM_KLN_MESSAGES_ADDED, 0, 0);
}

void paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  // The default text colour is white, meant for a tiled background; until a tile is
  // loaded a dark fill stands in for it, so that the text stays readable.
  const COLORREF fill = Settings.TileBackground ? RGB(28, 44, 76) : static_cast<COLORREF>(Settings.BackgroundColour);
  const HBRUSH background = CreateSolidBrush(fill);
  FillRect(dc, &client, background);
  DeleteObject(background);
  const HGDIOBJ old_font = SelectObject(dc, message_font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, static_cast<COLORREF>(Settings.TextColour));
  int y = 0;
  for (const MessageLine& line : Message_Lines(top_line, visible_rows(window) + 1)) {
    if (line.kind == MESSAGE_BLANK_DIVIDER || line.kind == MESSAGE_LINE_DIVIDER) {
      // An etched line across the window.
      const int t = line.kind == MESSAGE_BLANK_DIVIDER ? line_height / 3 : line_height / 2 - 1;
      RECT dark = {2, y + t, client.right - 2, y + t + 1};
      RECT light = {2, y + t + 1, client.right - 2, y + t + 2};
      const HBRUSH d = CreateSolidBrush(RGB(64, 64, 64)), l = CreateSolidBrush(RGB(192, 192, 192));
      FillRect(dc, &dark, d);
      FillRect(dc, &light, l);
      DeleteObject(d);
      DeleteObject(l);
    } else {
      TextOutA(dc, 2, y, line.text.c_str(), static_cast<int>(line.text.size()));
    }
    y += line_height;
  }
  SelectObject(dc, old_font);
  EndPaint(window, &ps);
}

}  // namespace

LRESULT CALLBACK Message_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KLN_MESSAGES_ADDED:
      update_posted = 0;
      scroll_to(window, follow_newest ? largest_top(window) : top_line);
      return 0;
    case WM_SIZE: scroll_to(window, follow_newest ? largest_top(window) : top_line); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(window); return 0;
    case WM_VSCROLL: {
      const int rows = visible_rows(window);
      int line = top_line;
      switch (LOWORD(wparam)) {
        case SB_TOP: line = 0; break;
        case SB_BOTTOM: line = largest_top(window); break;
        case SB_LINEUP: line--; break;
        case SB_LINEDOWN: line++; break;
        case SB_PAGEUP: line -= rows; break;
        case SB_PAGEDOWN: line += rows; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: line = HIWORD(wparam); break;
        default: return 0;
      }
      scroll_to(window, line);
      return 0;
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(Message_Text().size());
    case WM_GETTEXT: {
      if (wparam == 0) return 0;
      const std::string text = Message_Text();
      const size_t n = std::min(text.size(), static_cast<size_t>(wparam) - 1);
      std::memcpy(reinterpret_cast<char*>(lparam), text.data(), n);
      reinterpret_cast<char*>(lparam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_KEYDOWN:
    case WM_CHAR:
      if (Main_Window != nullptr) return SendMessageA(Main_Window, message, wparam, lparam);
      return 0;
    default: break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

HWND Create_Message_Window(HWND parent) {
  message_window = CreateWindowExA(0, MESSAGE_WINDOW_CLASS, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 0, 0,
                                   parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  return message_window;
}

HWND Message_Window_Handle() { return message_window; }

bool Init_Message_Display() {
  const char* caption = "Initialize Message Display - Fatal Error";
  if (message_window == nullptr) {
    MessageBoxA(nullptr, "Message Window does not exist", caption, MB_OK | MB_ICONERROR);
    return false;
  }
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  message_font = CreateFontA(-MulDiv(Settings.FontSize, dpi, 72), 0, 0, 0, Settings.FontWeight, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                             FIXED_PITCH | FF_MODERN, Settings.Font.c_str());
  if (message_font == nullptr) {
    MessageBoxA(nullptr, "Failed to create message font", caption, MB_OK | MB_ICONERROR);
    return false;
  }
  dc = GetDC(message_window);
  const HGDIOBJ old = SelectObject(dc, message_font);
  TEXTMETRICA metrics;
  if (GetTextMetricsA(dc, &metrics)) {
    line_height = std::max(1, static_cast<int>(metrics.tmHeight + metrics.tmExternalLeading));
    character_width = std::max(1, static_cast<int>(metrics.tmAveCharWidth));
  }
  SelectObject(dc, old);
  ReleaseDC(message_window, dc);
  top_line = 0;
  follow_newest = true;
  Messages_Changed = messages_changed;
  return true;
}

SIZE Message_Character_Size() { return SIZE{character_width, line_height}; }

void Destroy_Message_Display() {
  Messages_Changed = nullptr;
  if (message_font != nullptr) DeleteObject(message_font);
  message_font = nullptr;
}

void Copy_Messages() {
  if (Message_Line_Count() == 0 || message_window == nullptr) return;
  std::string text;
  for (const MessageLine& line : Message_Lines(top_line, visible_rows(message_window))) {
    if (text.size() + line.text.size() + 2 >= CLIPBOARD_LIMIT) break;
    text += line.text + "\r\n";
  }
  if (!OpenClipboard(Main_Window)) {
    MessageBoxA(Main_Window, "Could not open clipboard", "Error", MB_OK | MB_ICONWARNING);
    return;
  }
  EmptyClipboard();
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1)) {
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    if (SetClipboardData(CF_TEXT, block) == nullptr) GlobalFree(block);
  }
  CloseClipboard();
}
