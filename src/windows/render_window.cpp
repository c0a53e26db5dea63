#include "windows/render_window.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "windows/display_bitmap.h"
#include "windows/main_window.h"
#include "windows/menus.h"
#include "windows/region_selection.h"
#include "windows/render_control.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/window_classes.h"

namespace {

enum SelectionMode { SELECT_NONE = 0, SELECT_RENDER_ONCE = 1, SELECT_APPEND = 2 };

// Read by the render thread, which draws finished lines into the window.
std::atomic<HWND> render_window{nullptr};
std::atomic<int> scroll_x{0}, scroll_y{0};
std::atomic<bool> hidden_with_main{false};
bool redisplay_possible = false;
// The outer size of a window whose client area is the whole picture: the largest the user
// may make the window.
SIZE full_size = {0, 0};
// How the next window starts: as the last one was left.
int creation_state = SW_SHOWNORMAL;

struct Selection {
  int mode = SELECT_NONE;
  ClientPoint anchor = {0, 0}, end = {0, 0};
  bool band_shown = false;
};
Selection selection;
std::string pending_region;

constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;

RECT client_of(HWND window) {
  RECT c = {0, 0, 0, 0};
  GetClientRect(window, &c);
  return c;
}

RegionView view_of(HWND window) {
  const RECT c = client_of(window);
  RegionView v;
  v.scroll_x = scroll_x;
  v.scroll_y = scroll_y;
  v.client_width = c.right;
  v.client_height = c.bottom;
  v.image_width = Display_Width();
  v.image_height = Display_Height();
  v.stretched = IsZoomed(window) != 0;
  return v;
}

// The scroll bars follow the client area: a direction in which the picture does not fit
// gets the range 0 .. picture minus client, the others lose their bar.  Showing one bar can
// take the room that makes the other necessary, so it is done twice.
void update_scroll_bars(HWND window) {
  for (int pass = 0; pass < 2; pass++) {
    const RECT c = client_of(window);
    const int ranges[2] = {std::max(0, Display_Width() - static_cast<int>(c.right)),
                           std::max(0, Display_Height() - static_cast<int>(c.bottom))};
    std::atomic<int>* offsets[2] = {&scroll_x, &scroll_y};
    for (int bar : {SB_HORZ, SB_VERT}) {
      std::atomic<int>& offset = *offsets[bar];
      offset = std::clamp(offset.load(), 0, ranges[bar]);
      SetScrollRange(window, bar, 0, ranges[bar], FALSE);
      SetScrollPos(window, bar, offset, TRUE);
    }
  }
}

void remove_scroll_bars(HWND window) {
  scroll_x = 0;
  scroll_y = 0;
  SetScrollRange(window, SB_HORZ, 0, 0, TRUE);
  SetScrollRange(window, SB_VERT, 0, 0, TRUE);
}

void repaint_now(HWND window) {
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

void scroll(HWND window, int bar, int code, int thumb) {
  const RECT c = client_of(window);
  const int client = bar == SB_HORZ ? c.right : c.bottom;
  const int largest = std::max(0, (bar == SB_HORZ ? Display_Width() : Display_Height()) - client);
  std::atomic<int>& offset = bar == SB_HORZ ? scroll_x : scroll_y;
  int position = offset;
  switch (code) {
    case SB_LINEUP:
    case SB_LINEDOWN: {
      const int step = code == SB_LINEUP ? -1 : 1;
      if (position + step < 0 || position + step > largest) return;
      offset = position + step;
      SetScrollPos(window, bar, offset, TRUE);
      // The picture moves the other way by one pixel; only the uncovered strip is painted.
      ScrollWindowEx(window, bar == SB_HORZ ? -step : 0, bar == SB_VERT ? -step : 0, nullptr, nullptr, nullptr, nullptr,
                     SW_INVALIDATE);
      UpdateWindow(window);
      return;
    }
    case SB_PAGEUP: position -= client; break;
    case SB_PAGEDOWN: position += client; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = thumb; break;
    default: return;
  }
  offset = std::clamp(position, 0, largest);
  SetScrollPos(window, bar, offset, TRUE);
  repaint_now(window);
}

// Without a picture: a white area with the banner bitmap in its middle.
void paint_no_picture(HDC dc, const RECT& client) {
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const HBITMAP banner = static_cast<HBITMAP>(
      LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_NO_PICTURE), IMAGE_BITMAP, 0, 0, 0));
  if (banner == nullptr) return;
  HDC memory = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(memory, banner);
  BitBlt(dc, client.right / 2 - 157, client.bottom / 2 - 10, 315, 21, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(banner);
}

void paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  const RECT client = client_of(window);
  bool drawn;
  if (IsIconic(window)) {
    drawn = Stretch_Display_Bitmap(dc, 0, 0, ICON_SIZE, ICON_SIZE);
  } else if (IsZoomed(window)) {
    drawn = Stretch_Display_Bitmap(dc, 0, 0, client.right, client.bottom);
  } else {
    const int x = -scroll_x, y = -scroll_y;
    drawn = Draw_Display_Bitmap(dc, x, y);
    if (drawn) {
      // Black right of and below the picture.
      const RECT right = {x + Display_Width(), 0, client.right, client.bottom};
      const RECT below = {0, y + Display_Height(), client.right, client.bottom};
      FillRect(dc, &right, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      FillRect(dc, &below, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
  }
  if (!drawn) {
    RECT area = {0, 0, client.right, client.bottom};
    paint_no_picture(dc, area);
  }
  EndPaint(window, &ps);
}

// The band around the dragged rectangle, drawn and erased alike with XOR.
void toggle_band(HWND window) {
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  const int old_mode = SetROP2(dc, R2_XORPEN);
  const HPEN pen = CreatePen(PS_DASHDOT, 1, RGB(128, 128, 128));
  const HGDIOBJ old_pen = SelectObject(dc, pen);
  const HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const ClientPoint a = selection.anchor, e = selection.end;
  const POINT band[5] = {{a.x, a.y}, {e.x, a.y}, {e.x, e.y}, {a.x, e.y}, {a.x, a.y}};
  Polyline(dc, band, 5);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
  SetROP2(dc, old_mode);
  ReleaseDC(window, dc);
  selection.band_shown = !selection.band_shown;
}

ClientPoint clamped_point(HWND window, LPARAM lparam) {
  const RECT c = client_of(window);
  const int x = static_cast<short>(LOWORD(lparam)), y = static_cast<short>(HIWORD(lparam));
  return {std::clamp(x, 0, std::max(0, static_cast<int>(c.right) - 1)),
          std::clamp(y, 0, std::max(0, static_cast<int>(c.bottom) - 1))};
}

void begin_selection(HWND window, WPARAM wparam, LPARAM lparam) {
  if (Render_Busy()) {
    MessageBeep(MB_OK);
    return;
  }
  if (!Display_Bitmap_Exists()) return;
  // Shift comes with the message, so that the state of the drag is its own.
  selection.mode = (wparam & MK_SHIFT) ? SELECT_APPEND : SELECT_RENDER_ONCE;
  selection.anchor = selection.end = clamped_point(window, lparam);
  selection.band_shown = false;
  SetCapture(window);
}

void follow_mouse(HWND window, LPARAM lparam) {
  if (selection.mode == SELECT_NONE) {
    if (!Render_Busy() && Display_Bitmap_Exists())
      SetWindowTextA(window, Point_Title(Image_Point(clamped_point(window, lparam), view_of(window))).c_str());
    return;
  }
  if (selection.band_shown) toggle_band(window);
  selection.end = clamped_point(window, lparam);
  SetWindowTextA(window, Region_Title(Selected_Region(selection.anchor, selection.end, view_of(window))).c_str());
  toggle_band(window);
}

void end_selection(HWND window, LPARAM lparam) {
  if (selection.mode == SELECT_NONE) return;
  if (selection.band_shown) toggle_band(window);
  selection.end = clamped_point(window, lparam);
  const int mode = selection.mode;
  selection.mode = SELECT_NONE;
  ReleaseCapture();
  SetWindowTextA(window, "Render Window");
  const int width = Display_Width(), height = Display_Height();
  const ImageRegion region = Selected_Region(selection.anchor, selection.end, view_of(window));
  if (Region_Too_Small(region)) return;
  if (MessageBoxA(Main_Window, Region_Question(region, mode == SELECT_APPEND).c_str(), "Render region",
                  MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  Settings.CommandLine = Remove_Region(Settings.CommandLine, Render_Setup.one_shot_region);
  const std::string text = Region_Text(region, width, height);
  if (mode == SELECT_RENDER_ONCE) {
    Render_Setup.one_shot_region = text;
    // The render starts once this window's handler has returned: the render destroys the
    // window whose procedure runs here.
    PostMessageA(Main_Window, WM_KLN_RENDER_REGION, 0, 0);
  } else {
    pending_region = text;
    PostMessageA(Main_Window, WM_COMMAND, CM_RENDER_SETTINGS, 0);
  }
}

void open_popup(HWND window, LPARAM lparam) {
  POINT p = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  ClientToScreen(window, &p);
  Open_Popup_Menu(1, p);
}

void on_size(HWND window, WPARAM type) {
  if (window != render_window) return;
  switch (type) {
    case SIZE_MINIMIZED: creation_state = SW_SHOWMINNOACTIVE; break;
    case SIZE_MAXIMIZED:
      creation_state = SW_SHOWMAXIMIZED;
      remove_scroll_bars(window);
      repaint_now(window);
      break;
    case SIZE_RESTORED:
      creation_state = SW_SHOWNORMAL;
      repaint_now(window);
      update_scroll_bars(window);
      break;
    default: break;
  }
}

void forget_window(HWND window) {
  if (window != render_window) return;
  render_window = nullptr;
  redisplay_possible = Display_Bitmap_Exists();
  Enable_Menu_Item(CM_REDISPLAY, redisplay_possible);
  Enable_Menu_Item(CM_CLOSE_RENDER_WINDOW, false);
}

void destroy_window_only() {
  if (const HWND window = render_window) DestroyWindow(window);
  render_window = nullptr;
}

bool Create_Render_Window(int width, int height) {
  destroy_window_only();
  redisplay_possible = false;
  scroll_x = 0;
  scroll_y = 0;
  RECT full = {0, 0, width, height};
  AdjustWindowRect(&full, WINDOW_STYLE, FALSE);
  full_size = {full.right - full.left, full.bottom - full.top};
  const bool main_minimised = Main_Window != nullptr && IsIconic(Main_Window);
  hidden_with_main = main_minimised && Settings.KeepAboveMain;
  // At most the screen less a margin; the saved position keeps the window on the screen.
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  const int w = std::min<int>(full_size.cx, screen_w - 64);
  const int h = std::min<int>(full_size.cy, screen_h - 48);
  const int x = std::clamp(Settings.RenderWindowX, 0, std::max(0, screen_w - w));
  const int y = std::clamp(Settings.RenderWindowY, 0, std::max(0, screen_h - h));
  DWORD style = WINDOW_STYLE;
  if (creation_state == SW_SHOWMINNOACTIVE) style |= WS_MINIMIZE;
  if (creation_state == SW_SHOWMAXIMIZED) style |= WS_MAXIMIZE;
  const HWND owner = Settings.KeepAboveMain ? Main_Window : nullptr;
  const HWND window = CreateWindowExA(0, RENDER_WINDOW_CLASS, "KELNA", style, x, y, w, h, owner, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
  render_window = window;
  if (window == nullptr) return false;
  if (creation_state == SW_SHOWNORMAL) update_scroll_bars(window);
  if (hidden_with_main || Main_Window_In_Tray()) return true;
  const bool activate =
      Settings.MakeActive || (Settings.KeepAboveMain && Main_Window != nullptr && GetForegroundWindow() == Main_Window);
  int show = creation_state;
  if (show == SW_SHOWNORMAL && !activate) show = SW_SHOWNOACTIVATE;
  ShowWindow(window, show);
  // Just below the main window; a window it owns stays above it all the same.
  SetWindowPos(window, Main_Window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | (activate ? 0 : SWP_NOACTIVATE));
  if (activate) SetForegroundWindow(window);
  UpdateWindow(window);
  return true;
}

}  // namespace

LRESULT CALLBACK Render_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      Enable_Menu_Item(CM_REDISPLAY, false);
      Enable_Menu_Item(CM_CLOSE_RENDER_WINDOW, true);
      selection = Selection{};
      return 0;
    case WM_DESTROY: forget_window(window); return 0;
    case WM_MOVE:
      if (!IsIconic(window) && !IsZoomed(window)) {
        RECT r;
        GetWindowRect(window, &r);
        Settings.RenderWindowX = r.left;
        Settings.RenderWindowY = r.top;
      }
      return 0;
    case WM_SIZE: on_size(window, wparam); return 0;
    case WM_GETMINMAXINFO:
      if (!IsZoomed(window) && full_size.cx > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMaxTrackSize = {full_size.cx, full_size.cy};
      }
      return 0;
    case WM_ERASEBKGND: return 1;  // painting covers everything
    case WM_PAINT: paint(window); return 0;
    case WM_HSCROLL: scroll(window, SB_HORZ, LOWORD(wparam), static_cast<short>(HIWORD(wparam))); return 0;
    case WM_VSCROLL: scroll(window, SB_VERT, LOWORD(wparam), static_cast<short>(HIWORD(wparam))); return 0;
    case WM_LBUTTONDOWN: begin_selection(window, wparam, lparam); return 0;
    case WM_MOUSEMOVE: follow_mouse(window, lparam); return 0;
    case WM_LBUTTONUP: end_selection(window, lparam); return 0;
    case WM_CAPTURECHANGED:
      // Capture taken away mid-drag (another window, a box): the drag is over.
      if (selection.mode != SELECT_NONE && reinterpret_cast<HWND>(lparam) != window) {
        if (selection.band_shown) toggle_band(window);
        selection.mode = SELECT_NONE;
        SetWindowTextA(window, "Render Window");
      }
      return 0;
    case WM_RBUTTONDOWN: open_popup(window, lparam); return 0;
    case WM_COMMAND:
      if (Main_Window != nullptr) return SendMessageA(Main_Window, message, wparam, lparam);
      return 0;
    case WM_KLN_DESTROY_RENDER_WINDOW: DestroyWindow(window); return 0;
    default: break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT Open_Render_Display(int width, int height) {
  // The render thread waits for this answer, so its picture may be replaced here.
  destroy_window_only();
  Free_Display_Bitmap();
  const char* failure = nullptr;
  if (!Create_Render_Window(width, height)) failure = "Failed to create display window";
  else if (!Create_Display_Bitmap(width, height)) failure = "Failed to allocate display bitmap";
  if (failure == nullptr) {
    InvalidateRect(render_window.load(), nullptr, FALSE);
    return 0;
  }
  MessageBoxA(Main_Window, failure, "Initialize Display - Fatal Error", MB_OK | MB_ICONWARNING);
  destroy_window_only();
  Free_Display_Bitmap();
  return 1;
}

void Destroy_Render_Window() {
  destroy_window_only();
  if (!Render_State.rendering) Free_Display_Bitmap();
  redisplay_possible = false;
  Enable_Menu_Item(CM_REDISPLAY, false);
  Enable_Menu_Item(CM_CLOSE_RENDER_WINDOW, false);
}

void Close_Render_Window() {
  const HWND window = render_window;
  if (window == nullptr) return;
  if (GetForegroundWindow() == window && GetWindow(window, GW_OWNER) == Main_Window && Main_Window != nullptr)
    SetForegroundWindow(Main_Window);
  DestroyWindow(window);
}

void Redisplay_Render_Window() {
  if (render_window != nullptr || !Display_Bitmap_Exists()) return;
  if (Create_Render_Window(Display_Width(), Display_Height())) InvalidateRect(render_window.load(), nullptr, FALSE);
}

void Recreate_Render_Window() {
  Enable_Menu_Item(CM_HIDE_WITH_MAIN, !Settings.KeepAboveMain);
  const HWND window = render_window;
  if (window == nullptr) return;
  ShowWindow(window, SW_HIDE);
  if (Main_Window != nullptr) SetForegroundWindow(Main_Window);
  Create_Render_Window(Display_Width(), Display_Height());
}

bool Render_Window_Can_Redisplay() { return redisplay_possible && render_window == nullptr && Display_Bitmap_Exists(); }

void Hide_Render_Window_With_Main() {
  const HWND window = render_window;
  if (window == nullptr || !(Settings.HideWhenMainMinimized || Settings.KeepAboveMain)) return;
  ShowWindow(window, SW_HIDE);
  hidden_with_main = true;
}

void Show_Render_Window_With_Main() {
  const HWND window = render_window;
  if (window == nullptr || !hidden_with_main) return;
  ShowWindow(window, Settings.MakeActive ? SW_SHOW : SW_SHOWNOACTIVATE);
  hidden_with_main = false;
}

void Show_Render_Window(bool show) {
  if (const HWND window = render_window) ShowWindow(window, show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

bool Render_Window_Hidden_With_Main() { return hidden_with_main; }

HWND Render_Window_Handle() { return render_window; }

POINT Render_Window_Scroll() { return POINT{scroll_x, scroll_y}; }

void Set_Render_Window_Title(const char* title) {
  if (const HWND window = render_window) SetWindowTextA(window, title);
}

std::string Take_Pending_Region() { return std::exchange(pending_region, std::string()); }
