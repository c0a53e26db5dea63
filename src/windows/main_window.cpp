#include "windows/main_window.h"

#include <algorithm>

#include "windows/commands.h"
#include "windows/menus.h"
#include "windows/message_ring.h"
#include "windows/message_window.h"
#include "windows/render_control.h"
#include "windows/render_window.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/startup.h"
#include "windows/status_bar.h"
#include "windows/toolbar.h"
#include "windows/window_classes.h"

HWND Main_Window = nullptr;
HACCEL Accelerator_Table = nullptr;
std::atomic<int> Timer_Ticks{0};
int Main_Quit_Code = 0;

namespace {

constexpr UINT_PTR SECOND_TIMER = 1;

void store_placement(HWND window) {
  WINDOWPLACEMENT p = {};
  p.length = sizeof p;
  if (!GetWindowPlacement(window, &p)) return;
  FrontEndSettings& s = Settings;
  s.ShowCmd = static_cast<int>(p.showCmd);
  s.NormalPositionLeft = p.rcNormalPosition.left;
  s.NormalPositionTop = p.rcNormalPosition.top;
  s.NormalPositionRight = p.rcNormalPosition.right;
  s.NormalPositionBottom = p.rcNormalPosition.bottom;
}

void save_settings() {
  // The user's own command line, not a temporary one standing in for it.
  Restore_User_Command_Line();
  Section_Box_Changed();
  Write_Front_End_Settings(Paths.front_end_ini, Render_Setup.one_shot_region);
}

void on_close(HWND window) {
  if (Debug_Output())
    Message_Printf("DEBUG : Close requested, rendering is %d, quit is %d\n", Render_State.rendering.load(),
                   Render_State.quit_requested.load());
  if (Render_Busy()) {
    // The window goes once the render has unwound (the render reports to it until then).
    if (!Render_State.quit_requested &&
        MessageBoxA(window, "Kelna is currently rendering - do you want to stop ?", "Stop rendering",
                    MB_YESNO | MB_ICONQUESTION) == IDYES)
      Request_Quit();
    return;
  }
  KillTimer(window, SECOND_TIMER);
  DestroyWindow(window);
}

}  // namespace

LRESULT CALLBACK Main_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == Command_State_Message()) return Answer_Command_State(wparam, lparam);
  switch (message) {
    case WM_CREATE: Main_Window = window; return 0;
    case WM_DESTROY:
      store_placement(window);
      if (Settings.SaveSettingsOnExit) save_settings();
      KillTimer(window, SECOND_TIMER);
      PostQuitMessage(Main_Quit_Code);
      return 0;
    case WM_NCDESTROY: Main_Window = nullptr; break;
    case WM_NOTIFY: return Toolbar_Notify(reinterpret_cast<const NMHDR*>(lparam));
    case WM_MENUSELECT: Menu_Help(LOWORD(wparam)); return 0;
    case WM_SIZE:
      Resize_Rebar();
      Resize_Status_Bar();
      if (wparam != SIZE_MINIMIZED) Layout_Message_Area(false);
      if (wparam == SIZE_MINIMIZED) SetWindowTextA(window, Render_State.paused ? "Kelna for Windows (paused)" : "Kelna for Windows");
      return 0;
    case WM_CLOSE: on_close(window); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      if (wparam) {
        Register_Run_Once();
        store_placement(window);
        save_settings();
      }
      return 0;
    case WM_COMMAND: {
      const int command = LOWORD(wparam);
      if (command >= 2000 && Handle_Command(command, lparam)) return 0;
      break;
    }
    case WM_TIMER:
      if (wparam == SECOND_TIMER) {
        Timer_Ticks++;
        if (Render_State.paused) Render_State.paused_seconds++;
        Draw_Menu_Bar();
      }
      return 0;
    case WM_COPYDATA: return Accept_Handover(reinterpret_cast<const COPYDATASTRUCT*>(lparam)) ? TRUE : FALSE;
    case WM_KLN_HANDOVER: Run_Pending_Handover(); return 0;
    case WM_KLN_OPEN_DISPLAY: return Open_Render_Display(static_cast<int>(wparam), static_cast<int>(lparam));
    default: break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

HWND Create_Main_Window(HINSTANCE instance) {
  const FrontEndSettings& s = Settings;
  const bool sized = s.NormalPositionRight > s.NormalPositionLeft && s.NormalPositionBottom > s.NormalPositionTop;
  return CreateWindowExA(0, MAIN_WINDOW_CLASS, "Kelna for Windows", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                         s.NormalPositionLeft, s.NormalPositionTop,
                         sized ? s.NormalPositionRight - s.NormalPositionLeft : 512,
                         sized ? s.NormalPositionBottom - s.NormalPositionTop : 512, nullptr, Main_Menu_Bar(),
                         instance, nullptr);
}

void Show_Main_Window() {
  const FrontEndSettings& s = Settings;
  if (s.NormalPositionRight <= s.NormalPositionLeft || s.NormalPositionBottom <= s.NormalPositionTop) {
    // No saved size: room for 115 characters by 49 lines of the message font.
    const SIZE c = Message_Character_Size();
    RECT r = {0, 0, 115 * c.cx, 49 * c.cy + Status_Bar_Height()};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
    SetWindowPos(Main_Window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  }
  int show = SW_SHOWNORMAL;
  if (s.ShowCmd == SW_SHOWMINIMIZED || s.ShowCmd == SW_MINIMIZE) show = SW_SHOWMINNOACTIVE;
  else if (s.ShowCmd == SW_SHOWMAXIMIZED) show = SW_SHOWMAXIMIZED;
  if (show != SW_SHOWMAXIMIZED) {
    // Keep the window on the screen.
    RECT w;
    GetWindowRect(Main_Window, &w);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const int width = std::min<int>(w.right - w.left, sw), height = std::min<int>(w.bottom - w.top, sh);
    const int x = std::clamp<int>(w.left, 0, sw - width), y = std::clamp<int>(w.top, 0, sh - height);
    SetWindowPos(Main_Window, nullptr, x, y, width, height, SWP_NOZORDER);
  }
  ShowWindow(Main_Window, show);
  UpdateWindow(Main_Window);
}

void Layout_Message_Area(bool erase) {
  const HWND messages = Message_Window_Handle();
  if (Main_Window == nullptr || messages == nullptr) return;
  RECT client;
  GetClientRect(Main_Window, &client);
  const int top = Toolbar_Height();
  const int height = std::max(0, static_cast<int>(client.bottom) + 1 - Status_Bar_Height() - top);
  MoveWindow(messages, 0, top, client.right + 1, height, FALSE);
  InvalidateRect(messages, nullptr, erase);
}
