/*
 * Owns the single render window and decides when its picture can be shown again after closing.
 * Opening destroys the old window and bitmap, creates a window, then a bitmap, and repaints.
 * Closing destroys just the window, and its WM_DESTROY handler updates the handle, the redisplay
 * flag and the menu items. Because DestroyWindow runs that handler before returning, code that
 * wants other values must set them afterwards.
 */
#include "windows/render_window.h"

#include <algorithm>
#include <atomic>

#include "windows/display_bitmap.h"
#include "windows/main_window.h"
#include "windows/menus.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/window_classes.h"

namespace {

// Read by the render thread, which draws finished lines into it.
std::atomic<HWND> render_window{nullptr};
// Set in WM_DESTROY when the bitmap outlives its window; cleared when a window is created or the
// bitmap is freed.
bool redisplay_possible = false;

// Without a picture: a white area with the banner bitmap in its middle.
void paint_no_picture(HDC dc, const RECT& client) {
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const HBITMAP banner = static_cast<HBITMAP>(
      LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_NO_PICTURE), IMAGE_BITMAP, 0, 0, 0));
  if (banner == nullptr) return;
  HDC memory = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(memory, banner);
  // Half of 315 by 21 is 157 by 10, which centres the banner.
  BitBlt(dc, client.right / 2 - 157, client.bottom / 2 - 10, 315, 21, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(banner);
}

}  // namespace

LRESULT CALLBACK Render_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      Enable_Menu_Item(CM_REDISPLAY, false);
      Enable_Menu_Item(CM_CLOSE_RENDER_WINDOW, true);
      return 0;
    case WM_DESTROY:
      // A window that is not the stored one must not clear the state of the current one.
      if (window == render_window) {
        render_window = nullptr;
        redisplay_possible = Display_Bitmap_Exists();
        Enable_Menu_Item(CM_REDISPLAY, redisplay_possible);
        Enable_Menu_Item(CM_CLOSE_RENDER_WINDOW, false);
      }
      return 0;
    case WM_MOVE:
      // Minimised and maximised positions are not saved, so the next window opens where the normal
      // one last stood.
      if (!IsIconic(window) && !IsZoomed(window)) {
        RECT r;
        GetWindowRect(window, &r);
        Settings.RenderWindowX = r.left;
        Settings.RenderWindowY = r.top;
      }
      return 0;
    case WM_ERASEBKGND: return 1;  // painting covers everything
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      if (Draw_Display_Bitmap(dc, 0, 0)) {
        // Black right of and below the picture.
        RECT right = {Display_Width(), 0, client.right, client.bottom};
        RECT below = {0, Display_Height(), client.right, client.bottom};
        FillRect(dc, &right, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        FillRect(dc, &below, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      } else {
        paint_no_picture(dc, client);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_COMMAND:
      if (Main_Window != nullptr) return SendMessageA(Main_Window, message, wparam, lparam);
      return 0;
    // DestroyWindow works only on the thread that created the window; a message lets the request
    // reach it there.
    case WM_KLN_DESTROY_RENDER_WINDOW: DestroyWindow(window); return 0;
    default: break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

namespace {

bool Create_Render_Window(int width, int height) {
  if (const HWND old = render_window) DestroyWindow(old);
  // Must follow DestroyWindow, whose WM_DESTROY handler may just have set the flag.
  redisplay_possible = false;
  const DWORD style = WS_OVERLAPPEDWINDOW;
  RECT full = {0, 0, width, height};
  AdjustWindowRect(&full, style, FALSE);
  // At most the screen less a margin; the saved position keeps the window on the screen.
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  const int w = std::min<int>(full.right - full.left, screen_w - 64);
  const int h = std::min<int>(full.bottom - full.top, screen_h - 48);
  // On a 1920 pixel wide screen w is at most 1856, so x then ends up in 0 to 64. The max keeps the
  // upper bound from falling below the lower one, which std::clamp requires.
  const int x = std::clamp(Settings.RenderWindowX, 0, std::max(0, screen_w - w));
  const int y = std::clamp(Settings.RenderWindowY, 0, std::max(0, screen_h - h));
  // An owned window stays above its owner. The owner is chosen at creation, so a changed setting
  // needs a new window.
  const HWND owner = Settings.KeepAboveMain ? Main_Window : nullptr;
  const HWND window = CreateWindowExA(0, RENDER_WINDOW_CLASS, "KELNA", style, x, y, w, h, owner, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
  render_window = window;
  if (window == nullptr) return false;
  const bool activate = Settings.MakeActive || (Settings.KeepAboveMain && GetForegroundWindow() == Main_Window);
  ShowWindow(window, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
  // Paints at once. When called from Open_Render_Display, this happens before the new bitmap
  // exists, which is why that function invalidates the window again.
  UpdateWindow(window);
  return true;
}

}  // namespace

LRESULT Open_Render_Display(int width, int height) {
  Destroy_Render_Window();
  const char* failure = nullptr;
  if (!Create_Render_Window(width, height)) failure = "Failed to create display window";
  else if (!Create_Display_Bitmap(width, height)) failure = "Failed to allocate display bitmap";
  if (failure == nullptr) {
    InvalidateRect(render_window.load(), nullptr, FALSE);
    return 0;
  }
  MessageBoxA(Main_Window, failure, "Initialize Display - Fatal Error", MB_OK | MB_ICONWARNING);
  // Also removes the window when only the bitmap failed.
  Destroy_Render_Window();
  return 1;
}

void Destroy_Render_Window() {
  if (const HWND window = render_window) DestroyWindow(window);
  // The handler run by DestroyWindow still finds the bitmap and enables redisplay; freeing the
  // bitmap and resetting the flag and menu items afterwards undoes that.
  render_window = nullptr;
  Free_Display_Bitmap();
  redisplay_possible = false;
  Enable_Menu_Item(CM_REDISPLAY, false);
  Enable_Menu_Item(CM_CLOSE_RENDER_WINDOW, false);
}

void Close_Render_Window() {
  // The bitmap stays allocated, and the WM_DESTROY handler clears the handle and enables
  // redisplay.
  if (const HWND window = render_window) DestroyWindow(window);
}

bool Render_Window_Can_Redisplay() { return redisplay_possible && render_window == nullptr; }

HWND Render_Window_Handle() { return render_window; }

POINT Render_Window_Scroll() { return POINT{0, 0}; }

void Set_Render_Window_Title(const char* title) {
  if (const HWND window = render_window) SetWindowTextA(window, title);
}

void Redisplay_Render_Window() {
  if (!Render_Window_Can_Redisplay()) return;
  if (Create_Render_Window(Display_Width(), Display_Height())) InvalidateRect(render_window.load(), nullptr, FALSE);
}

void Recreate_Render_Window() {
  const HWND window = render_window;
  if (window == nullptr) return;
  ShowWindow(window, SW_HIDE);
  // With the main window in front, KeepAboveMain makes the new window active as well.
  if (Main_Window != nullptr) SetForegroundWindow(Main_Window);
  // This sets the redisplay flag through WM_DESTROY, so the next call passes its test; without a
  // bitmap the window stays closed.
  DestroyWindow(window);
  Redisplay_Render_Window();
}
