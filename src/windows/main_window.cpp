/*
 * Runs the main window: its procedure receives the system's and other programs' messages and
 * passes them to small handlers for sizing, closing, the one-second timer, render requests and the
 * tray. Renders start from messages, after a check that start-up is over and none is running. The
 * timer also feeds the file queue to the renderer when it is idle. Window placement is copied into
 * Settings as it changes and written out on exit. Main_Window is valid from WM_CREATE to
 * WM_NCDESTROY, and many functions here return early without it.
 */
#include "windows/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "windows/commands.h"
#include "windows/display_bitmap.h"
#include "windows/editor_dll.h"
#include "windows/file_types.h"
#include "windows/front_end_hooks.h"
#include "windows/menus.h"
#include "windows/message_ring.h"
#include "windows/message_window.h"
#include "windows/render_control.h"
#include "windows/render_progress.h"
#include "windows/render_window.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/startup.h"
#include "windows/status_bar.h"
#include "windows/toolbar.h"
#include "windows/window_classes.h"

HWND Main_Window = nullptr;
HACCEL Accelerator_Table = nullptr;
// Counts timer messages handled, not true seconds: Windows merges timer messages that pile up
// while the thread is busy.
std::atomic<int> Timer_Ticks{0};
// Handed to PostQuitMessage in WM_DESTROY, so it has to be set before the window is destroyed.
int Main_Quit_Code = 0;
FileQueue File_Queue;

namespace {

constexpr UINT_PTR SECOND_TIMER = 1;
// A path fits in 260 characters with its terminator.
constexpr size_t MAX_PATH_TEXT = MAX_PATH - 1;
constexpr UINT TRAY_ICON = 0;
constexpr const char* TRAY_TIP = "Kelna (Restore: DblClk ; Menu: Mouse2)";

bool tray_allowed = true;
bool in_tray = false;
// Whether the title bar was last left flashed. The timer needs it to put the title back once after
// a pause has ended.
bool title_flashed = false;
// The percentage last put in the title; -1 means none yet for this render.
int progress_shown = -1;
// The file of the render-file message, filled by this program only: the message itself
// carries no address that is read.
std::string render_file_request;

// Keys the main window turns into scrolling of the message window.
struct ScrollKey {
  int key;
  UINT message;
  int code;
};
constexpr ScrollKey scroll_keys[] = {
    {VK_END, WM_VSCROLL, SB_BOTTOM},     {VK_PRIOR, WM_VSCROLL, SB_PAGEUP},  {VK_NEXT, WM_VSCROLL, SB_PAGEDOWN},
    {VK_UP, WM_VSCROLL, SB_LINEUP},      {VK_DOWN, WM_VSCROLL, SB_LINEDOWN}, {VK_LEFT, WM_HSCROLL, SB_PAGELEFT},
    {VK_RIGHT, WM_HSCROLL, SB_PAGERIGHT},
};

void event(int number, long argument) { Extensions_Event(number, static_cast<int>(argument)); }

bool offered(const std::string& file, int code) { return Offer_To_Extensions(code, file); }

// Renders may start: start-up has finished and no render runs or is being started.
bool may_start_render() { return Front_End_Started() && !Render_Busy() && !Start_Render_Active(); }

void store_placement(HWND window) {
  WINDOWPLACEMENT p = {};
  // GetWindowPlacement needs the length filled in. If it fails, the settings keep the earlier
  // placement.
  p.length = sizeof p;
  if (!GetWindowPlacement(window, &p)) return;
  FrontEndSettings& s = Settings;
  s.ShowCmd = static_cast<int>(p.showCmd);
  // The normal rectangle is that of the restored window, even while it is minimised or maximised,
  // so the saved size is usable in those states too.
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
  // Editor DLL: its open files are part of the settings.
  Editor_Save_State();
}

// The user and the editor can still refuse in the first half. From event 13 on the close goes
// through, so new questions belong before it.
void on_close(HWND window) {
  if (Debug_Output())
    Message_Printf("DEBUG : Close requested, rendering is %d, quit is %d\n", Render_State.rendering.load(),
                   Render_State.quit_requested.load());
  const bool busy = Render_Busy();
  // The question is skipped when a quit has already been requested.
  if (busy && !Render_State.quit_requested &&
      MessageBoxA(window, "Kelna is currently rendering - do you want to stop ?", "Stop rendering",
                  MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (Hooks.editor.can_close != nullptr && !Hooks.editor.can_close()) return;
  event(13, 0);
  KillTimer(window, SECOND_TIMER);
  DragAcceptFiles(window, FALSE);
  // During a render the window goes once the render has unwound (it reports here until then).
  if (busy) Request_Quit();
  else DestroyWindow(window);
}

// The toolbar and status bar are resized before the message area, because Layout_Message_Area
// subtracts their heights from the client area.
void on_size(HWND window, WPARAM type) {
  store_placement(window);
  Resize_Rebar();
  Resize_Status_Bar();
  if (type == SIZE_RESTORED || type == SIZE_MAXIMIZED) {
    Show_Render_Window_With_Main();
    Layout_Message_Area(false);
    event(11, static_cast<long>(type));
  } else if (type == SIZE_MINIMIZED) {
    SetWindowTextA(window, Render_State.paused ? "Kelna for Windows (paused)" : "Kelna for Windows");
    Hide_Render_Window_With_Main();
    event(11, 1);
  } else {
    event(11, static_cast<long>(type));
  }
}

void on_key(WPARAM key) {
  // Without a message window the keys do nothing.
  const HWND messages = Message_Window_Handle();
  if (messages == nullptr) return;
  for (const ScrollKey& k : scroll_keys)
    if (static_cast<int>(key) == k.key) SendMessageA(messages, k.message, static_cast<WPARAM>(k.code), 0);
}

// Another window changed the system palette, or this one may realise its own.
LRESULT realise_palette(HWND window) {
  // No palette means there is nothing to realise.
  if (Display_Palette == nullptr) return 0;
  HDC dc = GetDC(window);
  const HPALETTE old = SelectPalette(dc, Display_Palette, FALSE);
  // The result is the number of palette entries that changed. Zero means the pixels still show the
  // right colours and no repaint is needed.
  const UINT changed = RealizePalette(dc);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(window, dc);
  if (changed > 0) {
    InvalidateRect(window, nullptr, TRUE);
    if (const HWND render = Render_Window_Handle()) InvalidateRect(render, nullptr, FALSE);
  }
  return static_cast<LRESULT>(changed);
}

void render_next_queued() {
  // The entry leaves the queue here and the shorter queue is saved at once. It does not come back
  // if an extension takes the file or the render fails to start.
  const std::optional<std::string> next = Queue_Take_First(File_Queue);
  if (!next) return;
  Update_Queue_Menu(true);
  Set_Scene_File(*next);
  const std::string folder = Path_Directory(*next);
  // The whole process moves to the scene's folder. A failure is reported, and the render goes
  // ahead from the folder that was current.
  if (!folder.empty() && !SetCurrentDirectoryA(folder.c_str()))
    Message_Printf("Cannot change to the folder '%s' of the queued file.\n", folder.c_str());
  // An extension that takes the file replaces the render.
  if (offered(*next, 5)) return;
  Start_Render(false);
}

void on_timer(HWND window) {
  // Serves the render display while a render runs, and otherwise looks for queued work. The tick
  // event goes out in both cases.
  const int tick = ++Timer_Ticks;
  if (Render_State.paused) Render_State.paused_seconds++;
  event(10, tick);
  Draw_Menu_Bar();
  if (Render_Busy()) {
    Show_Render_Figures(Now_Seconds());
    // Without the Windows-95 interface a minimised window's icon shows the picture.
    if (IsIconic(window) && !Settings.UseW95UserInterface && Display_Bitmap_Exists())
      RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    if (Render_State.paused || title_flashed) {
      // While paused, odd ticks flash the title and even ones restore it. After resuming, the
      // outer test passes once more if the title was left flashed, this yields false, and the
      // title returns to normal.
      title_flashed = Render_State.paused && (tick & 1);
      FlashWindow(window, title_flashed);
    }
    const int progress = Display_Progress();
    // A negative value gives no percentage to show. An unchanged one is skipped, so the title and
    // tip are not rewritten every second.
    if (progress >= 0 && progress != progress_shown) {
      progress_shown = progress;
      char title[64];
      std::snprintf(title, sizeof title, "%d%% complete", progress);
      Set_Render_Window_Title(title);
      if (in_tray) {
        char tip[96];
        std::snprintf(tip, sizeof tip, "Kelna [%d%% complete] (Restore: DblClk ; Menu: Mouse2)", progress);
        Tray_Set_Tip(window, TRAY_ICON, tip);
      }
    }
    return;
  }
  // Reset while idle, so that the next render shows its first figure even if it equals the last
  // one of the render before.
  progress_shown = -1;
  if (Settings.AutoRender && !File_Queue.entries.empty() && may_start_render()) render_next_queued();
}

// The render-file message: stops a render in progress; otherwise renders the file this
// program asked for.  Its parameter is not read: another program can send any address,
// and an address of this program's own means nothing to another.
void on_render_file() {
  // During a render the request acts as a stop, and no new render follows from it.
  if (Render_Busy()) {
    Request_Render_Stop();
    return;
  }
  std::string file;
  // Takes the name and empties the store in one step, so a second message without a new name
  // starts nothing.
  file.swap(render_file_request);
  if (file.empty()) {
    Message_Printf("Render-file message without a file of this program ignored\n");
    return;
  }
  if (!may_start_render()) return;
  Set_Scene_File(file);
  if (offered(file, 1)) return;
  Start_Render(false);
}

// The name a WM_COPYDATA block carries: the block's bytes up to the first zero.
std::string copied_name(const COPYDATASTRUCT& data) {
  if (data.lpData == nullptr) return {};
  const char* bytes = static_cast<const char*>(data.lpData);
  // The search for the terminator stops at the block's size, so a block without one is read no
  // further than its end.
  return std::string(bytes, strnlen(bytes, data.cbData));
}

LRESULT create_editor_refused(const char* what) {
  Message_Printf("External application or GUIEXT sent %s for GUIEXT_CREATE_EDITOR\n", what);
  return 0;
}

// GUIEXT_CREATE_EDITOR as a message: its address lies in the sender's memory (another
// program's, or an extension's that cannot be told apart from one), so it is never read.
LRESULT on_create_editor(WPARAM length) {
  if (length == 0) return create_editor_refused("zero-length wParam");
  return create_editor_refused("bad paramstr address");
}

// GUIEXT_CREATE_EDITOR by WM_COPYDATA: the system has copied the name, with its terminator,
// into this program.
LRESULT on_create_editor_copy(const COPYDATASTRUCT& data) {
  // One byte can hold only the terminator, so at least two are needed for a name. "a.kln" should
  // arrive as 6 bytes.
  if (data.cbData <= 1 || (data.lpData != nullptr && static_cast<const char*>(data.lpData)[0] == '\0'))
    return create_editor_refused("zero-length wParam");
  if (data.lpData == nullptr) return create_editor_refused("bad paramstr address");
  // The size is at least 2 and the pointer is set by now, so the last byte can be read. These
  // tests depend on the two above coming first.
  if (static_cast<const char*>(data.lpData)[data.cbData - 1] != '\0')
    return create_editor_refused("non-NULL terminated paramstr");
  const std::string name = copied_name(data);
  // The answer is 0 when no editor has set its hook.
  return Hooks.editor.external_load_file != nullptr ? Hooks.editor.external_load_file(name) : 0;
}

// Other programs ask for a render of a file by WM_COPYDATA; the render starts from a posted
// message, not inside the sender's call.
LRESULT on_render_file_copy(const COPYDATASTRUCT& data) {
  const std::string name = copied_name(data);
  // Tested before the name, so during a render even a block without a usable name stops it and is
  // answered with TRUE.
  if (Render_Busy()) {
    Request_Render_Stop();
    return TRUE;
  }
  // The same limit as in Post_Render_File, which drops longer names without a word. Testing here
  // gives the sender FALSE and the user a message.
  if (name.empty() || name.size() > MAX_PATH_TEXT) {
    Message_Printf("Render request from another program with no usable file name ignored\n");
    return FALSE;
  }
  Post_Render_File(name);
  return TRUE;
}

LRESULT on_copy_data(const COPYDATASTRUCT* data) {
  if (data == nullptr) return FALSE;
  // dwData says what the block means; values not known here are tried as a handover. The block is
  // valid only while the message is handled, so its content must be copied before returning.
  switch (data->dwData) {
    case WM_KLN_RENDER_FILE: return on_render_file_copy(*data);
    case WM_KLN_CREATE_EDITOR: return on_create_editor_copy(*data);
    default: return Accept_Handover(data) ? TRUE : FALSE;
  }
}

void open_main_popup(HWND window) {
  POINT p;
  GetCursorPos(&p);
  // Windows closes a tray icon's menu on a click elsewhere only if its owner is the foreground
  // window.
  SetForegroundWindow(window);
  Open_Popup_Menu(0, p);
}

void go_to_tray() {
  if (!tray_allowed || in_tray || Main_Window == nullptr) return;
  const HICON icon = reinterpret_cast<HICON>(GetClassLongPtrA(Main_Window, GCLP_HICON));
  // The icon comes first: if it cannot be added, the window stays visible, as there would be no
  // icon to bring it back with.
  if (!Tray_Add(Main_Window, TRAY_ICON, icon, TRAY_TIP)) return;
  ShowWindow(Main_Window, SW_MINIMIZE);
  ShowWindow(Main_Window, SW_HIDE);
  if (Settings.HideWhenMainMinimized || Settings.KeepAboveMain) Show_Render_Window(false);
  Modify_Menu_Item(CM_TRAY, "Restore &Main Window from System Tray");
  in_tray = true;
}

}  // namespace

LRESULT CALLBACK Main_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The number comes from a function call and is no constant, so it cannot be a case label below.
  if (message == Command_State_Message()) return Answer_Command_State(wparam, lparam);
  // Editor DLL: its own commands, its menus, characters and the focus reach it first.
  if (LRESULT answer = 0; Editor_Main_Message(window, message, wparam, lparam, answer)) return answer;
  switch (message) {
    // Set here and not from CreateWindowExA's result, so that handlers of messages that arrive
    // before that call returns can use it.
    case WM_CREATE: Main_Window = window; return 0;
    case WM_DESTROY:
      event(14, 0);
      // Needs the window handle, which together with the icon number identifies the icon. The
      // placement is stored next, so that saving writes the latest one.
      Remove_Tray_Icon();
      store_placement(window);
      if (Settings.SaveSettingsOnExit) save_settings();
      KillTimer(window, SECOND_TIMER);
      PostQuitMessage(Main_Quit_Code);
      return 0;
    // The last message a window gets. Clearing the handle earlier would keep WM_DESTROY from
    // removing the tray icon.
    case WM_NCDESTROY: Main_Window = nullptr; break;
    case WM_MOVE:
      store_placement(window);
      event(12, static_cast<long>(lparam));
      return 0;
    case WM_NOTIFY: return Toolbar_Notify(reinterpret_cast<const NMHDR*>(lparam));
    case WM_MENUSELECT:
      Menu_Help(LOWORD(wparam));
      return 0;
    case WM_SIZE: on_size(window, wparam); return 0;
    case WM_CLOSE: on_close(window); return 0;
    case WM_QUERYENDSESSION: return Hooks.editor.can_close == nullptr || Hooks.editor.can_close();
    case WM_ENDSESSION:
      // False means the session is not ending after all. If it is, the program may be ended once
      // this returns, so the settings are saved now, whatever SaveSettingsOnExit says.
      if (wparam) {
        Register_Run_Once();
        store_placement(window);
        save_settings();
      }
      return 0;
    case WM_ERASEBKGND:
      if (IsIconic(window)) {
        // The icon area; the picture is drawn into it as it grows.
        const RECT icon = {0, 0, ICON_SIZE, ICON_SIZE};
        FillRect(reinterpret_cast<HDC>(wparam), &icon, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // Nonzero tells Windows that the background has been erased.
        return 1;
      }
      break;
    case WM_ENTERSIZEMOVE:
      if (Settings.UseW95UserInterface) Set_Message_Window_Moving(true);
      return 0;
    case WM_EXITSIZEMOVE:
      if (Settings.UseW95UserInterface) Set_Message_Window_Moving(false);
      return 0;
    case WM_KEYDOWN: on_key(wparam); return 0;
    case WM_COMMAND: {
      const int command = LOWORD(wparam);
      // Commands of the GUI extensions' menus.
      if (command >= 0x4000 && command <= 0x4FFF && Settings.UseExtensions && Hooks.extension_command != nullptr) {
        Hooks.extension_command(command);
        return 0;
      }
      // Reached also by ids in the extensions' range when extensions are off. Commands left
      // unhandled go to DefWindowProcA.
      if (command >= 2000 && Handle_Command(command, lparam)) return 0;
      break;
    }
    case WM_TIMER:
      if (wparam == SECOND_TIMER) on_timer(window);
      return 0;
    case WM_DROPFILES: Handle_Dropped_Files(reinterpret_cast<HDROP>(wparam)); return 0;
    case WM_PALETTECHANGED:
      // This window's own realisation sends the message too; answering it would realise again and
      // could go on without end.
      if (reinterpret_cast<HWND>(wparam) == window) return 0;
      [[fallthrough]];
    case WM_QUERYNEWPALETTE: return realise_palette(window);
    case WM_COPYDATA: return on_copy_data(reinterpret_cast<const COPYDATASTRUCT*>(lparam));
    case WM_KLN_HANDOVER: Run_Pending_Handover(static_cast<int>(wparam)); return 0;
    case WM_KLN_OPEN_DISPLAY: return Open_Render_Display(static_cast<int>(wparam), static_cast<int>(lparam));
    case WM_KLN_RENDER_FILE: on_render_file(); return 0;
    case WM_KLN_TRAY:
      if (lparam == WM_LBUTTONDBLCLK) Restore_From_Tray();
      else if (lparam == WM_RBUTTONDOWN) open_main_popup(window);
      return 0;
    case WM_KLN_CREATE_EDITOR: return on_create_editor(wparam);
    case WM_KLN_RENDER_REGION:
      if (may_start_render()) Start_Render(false);
      return 0;
    default: break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

HWND Create_Main_Window(HINSTANCE instance) {
  const FrontEndSettings& s = Settings;
  // A saved rectangle counts only if it has a positive width and height. Left 100 and right 740
  // give a width of 640; otherwise 512 by 512 serves until Show_Main_Window works out a size.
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
    // With characters of 7 by 14 and a status bar of 20, the client area becomes 805 by 706.
    // AdjustWindowRect then adds the frame, the title and one menu row.
    RECT r = {0, 0, 115 * c.cx, 49 * c.cy + Status_Bar_Height()};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
    SetWindowPos(Main_Window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  }
  int show = SW_SHOWNORMAL;
  // A window saved as minimised starts minimised without taking the focus. Values not named here
  // show it normally.
  if (s.ShowCmd == SW_SHOWMINIMIZED || s.ShowCmd == SW_MINIMIZE) show = SW_SHOWMINNOACTIVE;
  else if (s.ShowCmd == SW_SHOWMAXIMIZED) show = SW_SHOWMAXIMIZED;
  if (show != SW_SHOWMAXIMIZED) {
    // Keep the window on the screen.
    RECT w;
    GetWindowRect(Main_Window, &w);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // The size is cut to the screen first, so that the upper limits of the clamps below cannot
    // fall under 0, which std::clamp does not allow. On a screen 1024 wide, a window 512 wide at x
    // = 900 moves to 512.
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
  // Kept at 0 or more, since a small window can be lower than its bars. A client bottom of 500
  // with bars of 20 and 30 gives 451.
  const int height = std::max(0, static_cast<int>(client.bottom) + 1 - Status_Bar_Height() - top);
  // Editor DLL: its tab window, which holds the message window, takes the area.
  if (Editor_Place_Tab_Window(0, top, client.right + 1, height)) return;
  MoveWindow(messages, 0, top, client.right + 1, height, FALSE);
  InvalidateRect(messages, nullptr, erase);
}

// Updates the scene file and the remembered folder and name together. C:\scenes\a.kln leaves
// "C:\scenes" and "a.kln"; for C:\a.kln the folder stays "C:\", because "C:" alone would mean the
// drive's current folder.
void Set_Scene_File(const std::string& path) {
  Render_Setup.scene_file = path;
  std::string folder = Path_Directory(path);
  // The folder without its closing backslash, except a drive's root (C:\).
  if (folder.size() > 1 && !(folder.size() < 4 && folder[1] == ':')) folder.pop_back();
  Settings.LastRenderPath = folder;
  Settings.LastRenderName = Path_File_Name(path);
}

// Holds a single name: a second call before the message is handled replaces the first, and that
// first file is not rendered.
void Post_Render_File(const std::string& path) {
  if (Main_Window == nullptr || path.size() > MAX_PATH_TEXT) return;
  render_file_request = path;
  PostMessageA(Main_Window, WM_KLN_RENDER_FILE, 0, 0);
}

void Update_Queue_Menu(bool save) {
  const int count = static_cast<int>(File_Queue.entries.size());
  Modify_Menu_Item(CM_CLEAR_QUEUE, Queue_Menu_Text(count).c_str());
  Enable_Menu_Item(CM_CLEAR_QUEUE, count > 0);
  if (!save) return;
  const std::string& ini = Paths.front_end_ini;
  Queue_Save(File_Queue, [&](const std::string& key, const char* value) {
    // A null value makes Windows delete the key.
    WritePrivateProfileStringA("FileQueue", key.c_str(), value, ini.c_str());
  });
}

// Does nothing unless ReloadOnStartup is set in the settings file. The menu is updated without
// saving, as the entries have just come from that file.
void Reload_File_Queue() {
  const std::string& ini = Paths.front_end_ini;
  if (Read_Ini_Int("FileQueue", "ReloadOnStartup", 0, ini) == 0) return;
  const int loaded = Queue_Load(File_Queue, Read_Ini_Int("FileQueue", "QueueCount", 0, ini),
                                [&](const std::string& key) { return Read_Ini_String("FileQueue", key.c_str(), "", ini); });
  if (loaded > 0) Message_Printf("Loaded %d entr%s into file queue\n", loaded, loaded == 1 ? "y" : "ies");
  Update_Queue_Menu(false);
  Buffer_Message(MESSAGE_BLANK_DIVIDER, "\n");
}

void Clear_File_Queue() {
  File_Queue.entries.clear();
  Update_Queue_Menu(true);
}

void Handle_Dropped_Files(HDROP drop) {
  const bool busy = Render_Busy();
  if (busy) Message_Printf("\n");
  // The special index asks for the number of files. Below, a null buffer asks for a name's length
  // without its terminator.
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; i++) {
    char name[MAX_PATH] = "";
    const UINT length = DragQueryFileA(drop, i, nullptr, 0);
    if (length > MAX_PATH_TEXT) {
      // A cut name would name another file.
      Message_Printf("Dropped file name of %u characters ignored (at most %u)\n", length,
                     static_cast<unsigned>(MAX_PATH_TEXT));
      continue;
    }
    DragQueryFileA(drop, i, name, sizeof name);
    const int type = Get_File_Type(name);
    // Relies on the order of the file type numbers: types up to FILE_TYPE_INI are those the queue
    // takes. A new type must be placed with that in mind.
    if (type <= FILE_TYPE_INI) {
      // Editor DLL: with the editor as destination it opens them.
      if (Editor_Take_Dropped_File(name)) continue;
      // Otherwise scenes, include and INI files go to the render queue.
      if (const int position = Queue_Add(File_Queue, name))
        Message_Printf("File '%s' dropped as queue entry %d\n", name, position);
      else
        Message_Printf("render queue full ; file '%s' ignored\n", name);
    } else if (type == FILE_TYPE_BMP) {
      if (Display_Caps.depth < 8)
        MessageBoxA(Main_Window, "Tiled bitmaps not supported in this color depth", "File ignored", MB_OK | MB_ICONWARNING);
      else if (!Use_Tile_File(name, false))
        MessageBoxA(Main_Window, "Failed to load bitmap file", "Error", MB_OK | MB_ICONWARNING);
    } else if (!offered(name, 0) && !Editor_Take_Dropped_File(name)) {
      Status_Text("Dropped file ignored (must be .KLN, .INC, or .INI if destination is renderer)");
      Message_Printf("Dropped file '%s' ignored (must be .KLN, .INC, or .INI if destination is renderer)\n", name);
    }
  }
  if (busy) Message_Printf("\n");
  // Frees the memory of the drop, so it must follow the last query. The queue is then saved once
  // for all the files.
  DragFinish(drop);
  Update_Queue_Menu(true);
}

bool Tray_Add(HWND window, UINT icon_number, HICON icon, const char* tip) {
  NOTIFYICONDATAA data = {};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = window;
  // Window and icon number together identify the icon; changing or removing it must pass the same
  // pair.
  data.uID = icon_number;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  // Mouse actions on the icon arrive as this message, with the mouse message in lparam.
  data.uCallbackMessage = WM_KLN_TRAY;
  data.hIcon = icon;
  std::snprintf(data.szTip, 64, "%s", tip);
  return Shell_NotifyIconA(NIM_ADD, &data) != 0;
}

bool Tray_Set_Tip(HWND window, UINT icon_number, const char* tip) {
  NOTIFYICONDATAA data = {};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = window;
  data.uID = icon_number;
  // Only the tip is flagged, so the icon and its callback message stay as they were.
  data.uFlags = NIF_TIP;
  // The first version of the structure has room for 64 characters with the terminator, and longer
  // tips are cut. The longest progress tip, at 100%, has 54.
  std::snprintf(data.szTip, 64, "%s", tip);
  return Shell_NotifyIconA(NIM_MODIFY, &data) != 0;
}

bool Tray_Remove(HWND window, UINT icon_number) {
  NOTIFYICONDATAA data = {};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = window;
  data.uID = icon_number;
  return Shell_NotifyIconA(NIM_DELETE, &data) != 0;
}

void Toggle_Tray() {
  if (in_tray) Restore_From_Tray();
  else go_to_tray();
}

// Does not look at tray_allowed, so a window already in the tray can still be brought back after
// Allow_Tray(false).
void Restore_From_Tray() {
  if (!in_tray || Main_Window == nullptr) return;
  ShowWindow(Main_Window, SW_SHOW);
  ShowWindow(Main_Window, SW_RESTORE);
  Show_Render_Window(true);
  Modify_Menu_Item(CM_TRAY, "Minimize to System &Tray\tAlt+W");
  in_tray = false;
  Tray_Remove(Main_Window, TRAY_ICON);
}

bool Main_Window_In_Tray() { return in_tray; }

// Affects later moves to the tray and the menu item; a window already there stays there.
void Allow_Tray(bool allowed) {
  tray_allowed = allowed;
  Enable_Menu_Item(CM_TRAY, allowed);
}

// Takes away the icon without showing the window, as needed on the way out. A second call finds
// in_tray false and does nothing.
void Remove_Tray_Icon() {
  if (in_tray && Main_Window != nullptr) Tray_Remove(Main_Window, TRAY_ICON);
  in_tray = false;
}
