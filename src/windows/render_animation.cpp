/*
 * Plays a vertical strip of frames in a small child window while a render runs, and shows the
 * strip's last frame at other times. A single row counter holds the position: each timer tick
 * copies one row and advances it, and a repaint rebuilds the same picture from it. The strip is
 * loaded in WM_CREATE and freed in WM_DESTROY. The render thread changes Render_State too, so
 * every tick and repaint tests it afresh.
 */
#include "windows/render_animation.h"

#include <atomic>

#include "windows/render_control.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"

namespace {

constexpr const char* ANIMATION_CLASS = "KlnRenderAnimWinClass";
constexpr int WIDTH = 120;
constexpr int FRAME_ROWS = 42;
constexpr UINT_PTR ANIMATION_TIMER = 2;

HWND animation_window = nullptr;
HBITMAP strip = nullptr;
int frames = 0;
// Frame and row both derive from this count. With 5 frames, 100 means frame 2 (100 / 42), row 16,
// with frame 3 wiping in.
std::atomic<int> row_counter{0};

bool animating() { return Settings.UseRenderAnim && Render_State.rendering && strip != nullptr; }

void copy_rows(HDC target, HDC source, int frame, int first, int last) {
  // Covers rows first to last - 1; an empty range, as paint gets at row 0, copies nothing.
  if (last > first) BitBlt(target, 0, first, WIDTH, last - first, source, 0, frame * FRAME_ROWS + first, SRCCOPY);
}

void paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (strip != nullptr && frames > 0) {
    HDC memory = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(memory, strip);
    if (animating()) {
      // Frame b from row r down, the next frame above it: the next frame wipes in.
      const int c = row_counter;
      const int b = c / FRAME_ROWS % frames, r = c % FRAME_ROWS, next = (b + 1) % frames;
      copy_rows(dc, memory, b, r, FRAME_ROWS);
      copy_rows(dc, memory, next, 0, r);
    } else {
      copy_rows(dc, memory, frames - 1, 0, FRAME_ROWS);
    }
    // A bitmap can be selected into one memory DC at a time and cannot be deleted while selected.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  EndPaint(window, &ps);
}

void tick(HWND window) {
  // A pause keeps the counter, so the wipe resumes at the same row. Zero frames must leave here,
  // before the modulo.
  if (!animating() || Render_State.paused || frames == 0) return;
  const int c = row_counter;
  const int b = c / FRAME_ROWS % frames, r = c % FRAME_ROWS, next = (b + 1) % frames;
  if (HDC dc = GetDC(window)) {
    HDC memory = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(memory, strip);
    copy_rows(dc, memory, next, r, r + 1);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(window, dc);
  }
  row_counter = c + 1;
  // The idle picture may still be showing at the first tick; a full repaint puts frame 0 under the
  // wipe.
  if (c == 0) InvalidateRect(window, nullptr, FALSE);
}

LRESULT CALLBACK Render_Anim_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      HDC screen = GetDC(nullptr);
      const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
      ReleaseDC(nullptr, screen);
      strip = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bits < 9 ? IDB_ANIMATION_16 : IDB_ANIMATION));
      BITMAP info;
      frames = strip != nullptr && GetObjectA(strip, sizeof info, &info) ? info.bmHeight / FRAME_ROWS : 0;
      SetTimer(window, ANIMATION_TIMER, 100, nullptr);
      return 0;
    }
    case WM_SIZE:
      // The WM_SIZE this sends carries width 120, so it does not resize again.
      if (LOWORD(lparam) > WIDTH) SetWindowPos(window, nullptr, 0, 0, WIDTH, FRAME_ROWS, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMaxTrackSize = {WIDTH, FRAME_ROWS};
      return 0;
    }
    case WM_TIMER:
      if (wparam == ANIMATION_TIMER) tick(window);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(window); return 0;
    case WM_DESTROY:
      KillTimer(window, ANIMATION_TIMER);
      if (strip != nullptr) DeleteObject(strip);
      strip = nullptr;
      frames = 0;
      if (window == animation_window) animation_window = nullptr;
      return 0;
    default: break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

HWND Create_Render_Animation(HWND parent) {
  static bool registered = false;
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!registered) {
    WNDCLASSA c = {};
    c.lpfnWndProc = Render_Anim_Window_Proc;
    c.hInstance = instance;
    c.hCursor = LoadCursor(nullptr, IDC_ARROW);
    c.lpszClassName = ANIMATION_CLASS;
    // A failed registration leaves the flag false, and the next call tries again.
    registered = RegisterClassA(&c) != 0;
  }
  animation_window = CreateWindowExA(0, ANIMATION_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, WIDTH, FRAME_ROWS, parent,
                                     nullptr, instance, nullptr);
  return animation_window;
}

void Reset_Render_Animation() { row_counter = 0; }

void Repaint_Render_Animation() {
  if (animation_window != nullptr) InvalidateRect(animation_window, nullptr, FALSE);
}
