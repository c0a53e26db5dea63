#include "windows/startup.h"

#include <commctrl.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>

#include "core/frontend.h"
// The engine's allocator has a MEM_FREE of its own; the system's page flag is not used here.
#undef MEM_FREE
#include "core/memory.h"
#include "core/options.h"
#include "render/render_main.h"
#include "core/usage.h"
#include "windows/about_dialog.h"
#include "windows/callbacks.h"
#include "windows/commands.h"
#include "windows/demo.h"
#include "windows/editor_dll.h"
#include "windows/display_bitmap.h"
#include "windows/front_end_hooks.h"
#include "windows/gui_extensions.h"
#include "windows/help.h"
#include "windows/main_window.h"
#include "windows/menus.h"
#include "windows/message_ring.h"
#include "windows/message_window.h"
#include "windows/render_control.h"
#include "windows/render_window.h"
#include "windows/resource_ids.h"
#include "windows/rerun_history.h"
#include "windows/settings.h"
#include "windows/status_bar.h"
#include "windows/tips.h"
#include "windows/tool_menu.h"
#include "windows/toolbar.h"
#include "windows/window_classes.h"

FrontEndPaths Paths;
CommandLineSwitches Switches;

namespace {

constexpr const char* HOME_KEY = "Software\\Kelna\\v3.1\\Windows";
// Marks a WM_COPYDATA block as a second instance's command line.
constexpr ULONG_PTR HANDOVER_SIGNATURE = 0x4B4C4E48;
constexpr size_t MAX_PENDING_HANDOVERS = 16;

const char* const INSTALL_HINT =
    "\n\nIf you did not install using the correct installation procedure, please do this before running Kelna for "
    "Windows. Otherwise, consult the README.DOC file that should have accompanied this executable file.";

HINSTANCE program_instance = nullptr;
HICON program_icon = nullptr;
HANDLE gui_thread = nullptr;
FILE* debug_log = nullptr;
int screen_depth = 24;
std::deque<std::string> pending_handovers;
bool started = false;

struct SplashState {
  HWND window = nullptr;
  HBITMAP bitmap = nullptr;
  SIZE size = {640, 480};
  bool about = false;  // opened by the About command: a click opens the About dialog
};
SplashState splash;

struct Ctl3dLibrary {
  HMODULE module = nullptr;
  BOOL(WINAPI* unregister)(HINSTANCE) = nullptr;
  bool registered = false;
};
Ctl3dLibrary ctl3d;


std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool is_folder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Get_Home_Directory() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, HOME_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char home[MAX_PATH + 1] = "";
  DWORD size = MAX_PATH;
  DWORD type = 0;
  const LONG result = RegQueryValueExA(key, "Home", nullptr, &type, reinterpret_cast<BYTE*>(home), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  home[std::min<DWORD>(size, MAX_PATH)] = '\0';
  return home;
}

std::string program_folder() {
  char module[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, module, sizeof module);
  std::string path = module;
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

LRESULT CALLBACK Splash_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (splash.bitmap != nullptr) {
        HDC memory = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(memory, splash.bitmap);
        BitBlt(dc, 0, 0, splash.size.cx, splash.size.cy, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN: {
      const bool about = splash.about;
      DestroyWindow(window);
      if (about) About_Dialog(Main_Window);
      return 0;
    }
    case WM_DESTROY:
      if (window == splash.window) {
        splash.window = nullptr;
        splash.about = false;
      }
      if (splash.bitmap != nullptr) DeleteObject(splash.bitmap);
      splash.bitmap = nullptr;
      return 0;
    default: break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

void Show_Splash(HWND owner) {
  const int resource = screen_depth <= 8 ? IDB_SPLASH_MONO : IDB_SPLASH;
  splash.bitmap = static_cast<HBITMAP>(
      LoadImageA(program_instance, MAKEINTRESOURCEA(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  BITMAP info;
  if (splash.bitmap != nullptr && GetObjectA(splash.bitmap, sizeof info, &info))
    splash.size = {info.bmWidth, info.bmHeight};
  const int x = (GetSystemMetrics(SM_CXSCREEN) - splash.size.cx) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - splash.size.cy) / 2;
  splash.window = CreateWindowExA(WS_EX_TOOLWINDOW, SPLASH_WINDOW_CLASS, "Kelna", WS_POPUP, x, y, splash.size.cx,
                                  splash.size.cy, owner, nullptr, program_instance, nullptr);
  if (splash.window != nullptr) {
    ShowWindow(splash.window, SW_SHOWNORMAL);
    UpdateWindow(splash.window);
  }
}

struct WindowClass {
  const char* name;
  WNDPROC procedure;
  UINT style;
  LPCSTR cursor;
  bool program_icon;
};

const WindowClass window_classes[] = {
    {MAIN_WINDOW_CLASS, Main_Window_Proc, 0, IDC_ARROW, true},
    {MESSAGE_WINDOW_CLASS, Message_Window_Proc, 0, IDC_ARROW, false},
    {RENDER_WINDOW_CLASS, Render_Window_Proc, CS_BYTEALIGNWINDOW, IDC_CROSS, true},
    {SPLASH_WINDOW_CLASS, Splash_Window_Proc, CS_BYTEALIGNWINDOW, IDC_ARROW, false},
};

// No class has a background brush: every window paints all of its client area.
bool Register_Window_Classes(HINSTANCE instance) {
  bool all = true;
  for (const WindowClass& w : window_classes) {
    WNDCLASSA c = {};
    c.style = w.style;
    c.lpfnWndProc = w.procedure;
    c.hInstance = instance;
    c.hIcon = w.program_icon ? program_icon : nullptr;
    c.hCursor = LoadCursor(nullptr, w.cursor);
    c.lpszClassName = w.name;
    all = RegisterClassA(&c) != 0 && all;
  }
  return all;
}

void critical_error(const char* text) { MessageBoxA(nullptr, text, "Critical Error", MB_OK | MB_ICONERROR); }

void Load_Ctl3d() {
  ctl3d.module = LoadLibraryA("CTL3D32.DLL");
  if (ctl3d.module == nullptr) {
    MessageBoxA(nullptr, "CTL3D initialisation failed [LoadLibrary for CTL3D32.DLL failed.]", "CTL3D Error",
                MB_OK | MB_ICONWARNING);
    return;
  }
  using Call = BOOL(WINAPI*)(HINSTANCE);
  auto entry = [](const char* name) {
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(ctl3d.module, name)));
  };
  const Call do_register = entry("Ctl3dRegister");
  const Call subclass = entry("Ctl3dAutoSubclass");
  ctl3d.unregister = entry("Ctl3dUnregister");
  if (do_register == nullptr || subclass == nullptr || ctl3d.unregister == nullptr) {
    MessageBoxA(nullptr, "CTL3D initialisation failed [GetProcAddress for CTL3D32.DLL failed.]", "CTL3D Error",
                MB_OK | MB_ICONWARNING);
    return;
  }
  if (!do_register(program_instance)) {
    MessageBoxA(nullptr, "CTL3D initialisation failed - check version of CTL3D32.DLL\n\n[Execution will continue normally]",
                "CTL3D Error", MB_OK | MB_ICONWARNING);
    return;
  }
  ctl3d.registered = true;
  subclass(program_instance);
}

bool first_run_warnings() {
  const std::string& ini = Paths.front_end_ini;
  const std::string version = Read_Ini_String("General", "Version", "", ini);
  const int run_count = Read_Ini_Int("General", "RunCount", 0, ini);
  Debug_Log_Printf("INI version is %s, and we are %s\n", version.c_str(), SETTINGS_VERSION);
  if (run_count == 0 || version != SETTINGS_VERSION) {
    const char* advice = "While the program will operate, it is recommended that you use a minimum graphics mode of 800x600x256.";
    if (screen_depth < 8) {
      MessageBoxA(nullptr,
                  (std::string("NOTE : Kelna for Windows was not designed to run in 16-color mode. ") + advice).c_str(),
                  "Warning - running in 16-color mode", MB_OK | MB_ICONWARNING);
    }
    if (GetSystemMetrics(SM_CXSCREEN) < 800) {
      MessageBoxA(nullptr,
                  (std::string("NOTE : Kelna for Windows was not designed to run at less than 800x600.\n\n") + advice).c_str(),
                  "Warning - running at less than 800x600", MB_OK | MB_ICONWARNING);
    }
  }
  Write_Ini_Int("General", "RunCount", run_count + 1, ini);
  if (screen_depth < 8) Settings.TileBackground = 0;
  return version != SETTINGS_VERSION;
}

void check_colors_inc() {
  const std::string& ini = Paths.front_end_ini;
  if (Read_Ini_Int("General", "CheckColorsInc", 1, ini) != 1 || is_file(Paths.home + "include\\colors.inc")) return;
  const int answer = MessageBoxA(
      nullptr,
      "WARNING : Cannot find COLORS.INC in expected location.\n\nThis file is important for the normal operation of "
      "Kelna. It is included with the Kelna for Windows distribution. If you did not install using the correct "
      "installation procedure please attend to this before running Kelna for Windows.\n\nIf, however, you have chosen "
      "to change the location of this file or do not need it, you may ignore this warning as long as you have updated "
      "KELNA.INI to the new path, or do not use any standard scenes that require it.\n\nDo you want to see this "
      "warning again ?",
      "Warning - COLORS.INC is missing", MB_YESNO | MB_ICONWARNING);
  if (answer == IDNO) Write_Ini_Int("General", "CheckColorsInc", 0, ini);
}

// The menus' first state: every setting's mark, the chosen actions and priorities.
void set_first_menu_states() {
  Check_All_Toggles();
  Check_Menu_Group(CM_COMPLETION_EXIT, CM_COMPLETION_NOTHING, 5, Settings.Completion);
  Check_Menu_Group(CM_RENDER_PRIORITY_LOWEST, CM_RENDER_PRIORITY_HIGHEST, 5, Settings.RenderPriority);
  Check_Menu_Group(CM_GUI_PRIORITY_LOWEST, CM_GUI_PRIORITY_HIGHEST, 5, Settings.GuiPriority);
  Enable_Menu_Item(CM_HIDE_WITH_MAIN, !Settings.KeepAboveMain);
  // Without the editor its buttons do nothing.
  if (!Editor_Active())
    for (int c : {CM_EDITOR_NEW, CM_EDITOR_OPEN, CM_EDITOR_SAVE}) Enable_Menu_Item(c, false);
  Check_Menu_Item(CM_USE_EDITOR, Editor_Active());
  Check_Menu_Item(CM_DROP_TO_EDITOR, Settings.DropToEditor != 0);
  Check_Menu_Item(CM_DROP_TO_RENDERER, Settings.DropToEditor == 0);
  Modify_Menu_Item(CM_TILED_BACKGROUND, Settings.TileBackground ? "&Select Plain Background" : "&Select Tiled Background");
  if (Display_Caps.depth < 8) {
    for (int c : {CM_TILED_BACKGROUND, CM_BROWSE_TILE}) Enable_Menu_Item(c, false);
    for (int c = CM_FIRST_TILE; c < CM_FIRST_TILE + 16; c++) Enable_Menu_Item(c, false);
  }
  // No online-service client is known to this build.
  Delete_Menu_Item(CM_FORUM);
  Set_Rendering_Menus(false);
  for (int c : {CM_REDISPLAY, CM_PAUSE, CM_CLOSE_RENDER_WINDOW}) Enable_Menu_Item(c, false);
  Update_Queue_Menu(false);
  Draw_Menu_Bar();
}

void print_banner() {
  Front_End = Windows_Callbacks();
  Init_Engine_Once();
  Print_Usage_Page(-1, 0);
  // Every render initialises the engine afresh; nothing of this one stays allocated.
  Mem_Release_All();
  Options.Engine_Initialised = 0;
  Message_Printf("\n");
  Message_Printf("This Windows front end is part of the Kelna project and uses the same engine as the console program.\n");
  Message_Printf("This is an unofficial build of Kelna for Windows; its makers do not support it.\n");
  Buffer_Message(MESSAGE_BLANK_DIVIDER, "\n");
}

// A render asked for on a command line: a named file, or engine options that name what to
// render.
void render_from_command_line(const std::string& engine, const std::string& render_file) {
  if (!render_file.empty()) {
    Message_Printf("Requested render file is '%s'\n", render_file.c_str());
    Render_Setup.scene_file = render_file;
  }
  if (engine.find_first_not_of(" \t") != std::string::npos)
    Message_Printf("Calling rendering engine with parameters '%s'\n", engine.c_str());
  Start_Render(render_file.empty());
}

bool hand_over_to_first_instance(const char* command_line) {
  const HWND first = FindWindowA(MAIN_WINDOW_CLASS, nullptr);
  if (first == nullptr) return false;
  if (IsIconic(first)) ShowWindow(first, SW_RESTORE);
  SetForegroundWindow(first);
  COPYDATASTRUCT data = {};
  data.dwData = HANDOVER_SIGNATURE;
  data.cbData = static_cast<DWORD>(std::strlen(command_line) + 1);
  data.lpData = const_cast<char*>(command_line);
  DWORD_PTR accepted = 0;
  SendMessageTimeoutA(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000, &accepted);
  return true;
}

// The About box comes now and then: every 14 days, and after another version ran.
void about_box_at_start(bool other_version) {
  const std::string& ini = Paths.front_end_ini;
  const long long about_time = Read_Ini_Int("General", "ItsAboutTime", 0, ini);
  if (Read_Ini_Int("General", "RunCount", 0, ini) <= 1 && Switches.demo_count > 0) return;
  if (about_time >= Now_Seconds() && !other_version) return;
  Write_Ini_Int("General", "ItsAboutTime", static_cast<int>(Now_Seconds() + (about_time != 0 ? 1209600 : 86400)), ini);
  About_Dialog(Main_Window);
}

void Shutdown_Front_End() {
  Stop_Gui_Extensions();
  Close_Help_Files();
  Destroy_Toolbars();
  Destroy_Render_Window();
  Free_Display_Palette();
  Destroy_Message_Display();
  Destroy_Menus();
  if (ctl3d.registered && ctl3d.unregister != nullptr) ctl3d.unregister(program_instance);
  if (ctl3d.module != nullptr) FreeLibrary(ctl3d.module);
  ctl3d = Ctl3dLibrary{};
  if (program_icon != nullptr) DestroyIcon(program_icon);
  for (const WindowClass& w : window_classes) UnregisterClassA(w.name, program_instance);
  if (gui_thread != nullptr) CloseHandle(gui_thread);
  gui_thread = nullptr;
  if (debug_log != nullptr) std::fclose(debug_log);
  debug_log = nullptr;
}

int start_up_failed(const char* text) {
  if (splash.window != nullptr) DestroyWindow(splash.window);
  critical_error(text);
  Shutdown_Front_End();
  return 1;
}

}  // namespace

bool Front_End_Started() { return started; }

void Start_About_Sequence() {
  if (splash.about) return;
  if (splash.window != nullptr) DestroyWindow(splash.window);
  Show_Splash(Main_Window);
  splash.about = splash.window != nullptr;
}

void End_About_Sequence() { splash.about = false; }

void Debug_Log_Printf(const char* format, ...) {
  if (debug_log == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(debug_log, format, args);
  va_end(args);
  std::fflush(debug_log);
}

bool Debug_Output() { return Settings.Debug != 0 || Switches.debug_count > 0; }

HANDLE Gui_Thread_Handle() { return gui_thread; }

bool Accept_Handover(const COPYDATASTRUCT* data) {
  if (data == nullptr || data->dwData != HANDOVER_SIGNATURE || data->lpData == nullptr || data->cbData == 0)
    return false;
  const char* text = static_cast<const char*>(data->lpData);
  // The block is the sender's; only its own length counts, terminator or not.
  const std::string line(text, strnlen(text, data->cbData));
  if (pending_handovers.size() >= MAX_PENDING_HANDOVERS) return false;
  pending_handovers.push_back(line);
  PostMessageA(Main_Window, WM_KLN_HANDOVER, 0, 0);
  return true;
}

void Run_Pending_Handover(int demo_count) {
  // Early hand-overs wait for the end of start-up, which posts for them again.
  if (!started) return;
  std::string line;
  if (!pending_handovers.empty()) {
    line = pending_handovers.front();
    pending_handovers.pop_front();
  }
  CommandLineSwitches handed;
  CommandLineError error;
  const std::optional<std::string> engine = Parse_Command_Line(line, handed, error);
  if (!engine) {
    MessageBoxA(Main_Window, error.text.c_str(), error.caption.c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  handed.demo_count += demo_count;
  const bool wants_render = engine->find_first_not_of(" \t") != std::string::npos || !handed.render_file.empty();
  if (Render_Busy() || Start_Render_Active()) {
    if (wants_render || handed.demo_count > 0)
      MessageBoxA(Main_Window, "Cannot accept new command - already rendering", "Warning", MB_OK | MB_ICONWARNING);
    return;
  }
  // A second start under /NOEXEC keeps this program from running commands from now on.
  if (handed.noexec_count > 0) Switches.noexec_count++;
  // Asked for while in the notification area, it only comes back.
  if (Main_Window_In_Tray()) {
    Restore_From_Tray();
    return;
  }
  if (handed.demo_count > 0) {
    PostMessageA(Main_Window, WM_COMMAND, CM_DEMO, 0);
    return;
  }
  if (!wants_render) return;
  Use_Temporary_Command_Line(*engine);
  render_from_command_line(*engine, handed.render_file);
  Restore_User_Command_Line();
}

void Register_Run_Once() {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  char module[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, module, sizeof module);
  // The value is a command line: a path with blanks must stay one word.
  const std::string command = "\"" + std::string(module) + "\"";
  RegSetValueExA(key, "Kelna for Windows v3.1", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 static_cast<DWORD>(command.size() + 1));
  RegCloseKey(key);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_text, int) {
  program_instance = instance;
  program_icon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_PROGRAM));
  if (!Register_Window_Classes(instance))
    MessageBoxA(nullptr, "ERROR : Could not register classes", "Error", MB_OK | MB_ICONERROR);
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  {
    HDC dc = GetDC(nullptr);
    screen_depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(nullptr, dc);
  }
  Show_Splash(nullptr);

  // The runtime has already skipped the program's own path, however it is named or quoted.
  const std::string text = command_text != nullptr ? command_text : "";
  if (upper_case(text.substr(0, 6)) == "/DEBUG") debug_log = std::fopen("c:\\kelna.dbg", "wt");
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &gui_thread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  Load_Menus(instance);

  Debug_Log_Printf("querying registry\n");
  std::string home = Get_Home_Directory();
  if (home.empty())
    return start_up_failed(
        (std::string("ERROR : Cannot find Home entry in registry.\n\nThis entry should have been set by the "
                     "installation program.") + INSTALL_HINT).c_str());
  if (home.back() != '\\') home += '\\';
  home = upper_case(home);
  Debug_Log_Printf("Win32 getHome () succeeded, HomePath is '%s'\n", home.c_str());
  Debug_Log_Printf("INI path is '%s'\n", (home + "INI").c_str());
  if (!is_folder(home + "INI")) {
    Debug_Log_Printf("INI directory not found\n");
    return start_up_failed((std::string("ERROR : Cannot find INI directory in expected location\n\nThis directory "
                                        "should have been created by the installation program.") + INSTALL_HINT).c_str());
  }
  Paths.home = home;
  Paths.front_end_ini = home + "INI\\KLENGINE.INI";
  Paths.engine_ini = home + "RENDERER\\KELNA.INI";
  Paths.program_folder = program_folder();
  Read_Front_End_Settings(Paths.front_end_ini, home);
  Set_Message_Gui_Thread();

  const int splash_ticks = Read_Ini_Int("General", "BigSplash", 0, Paths.front_end_ini) + 86400LL < Now_Seconds() ? 4 : 1;

  CommandLineError error;
  std::optional<std::string> engine = Parse_Command_Line(text, Switches, error);
  if (!engine) {
    MessageBoxA(nullptr, error.text.c_str(), error.caption.c_str(), MB_OK | MB_ICONWARNING);
    engine = std::string();
  }
  const bool wants_render = engine->find_first_not_of(" \t") != std::string::npos || !Switches.render_file.empty();
  if (wants_render && Switches.demo_count == 0) Use_Temporary_Command_Line(*engine);

  if (Settings.OneInstance && hand_over_to_first_instance(text.c_str())) {
    if (splash.window != nullptr) DestroyWindow(splash.window);
    Shutdown_Front_End();
    return 0;
  }
  if (Settings.UseCtl3d && !Settings.UseW95UserInterface) Load_Ctl3d();
  // Editor DLL, tips, legal statement and demo: their hooks; the editor is loaded here.
  Install_Tips_And_Demo();
  Start_Editor(Paths.program_folder + "KLENGINE.EXE", home);
  const bool other_version = first_run_warnings();
  Accelerator_Table = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));

  if (Create_Main_Window(instance) == nullptr) return start_up_failed("ERROR : Could not create main window.");
  if (!Create_Status_Bar(Main_Window)) return start_up_failed("ERROR : Could not create statusbar");
  Editor_Main_Window_Created(Main_Window);
  if (Settings.UseFileTemplate == 2) Settings.UseFileTemplate = 1;
  if (SetTimer(Main_Window, 1, 1000, nullptr)) DragAcceptFiles(Main_Window, TRUE);
  // The tray needs the Windows-95 interface.
  Allow_Tray(Settings.UseW95UserInterface != 0);

  // The splash stays for its ticks of the one-second timer, unless clicked away.
  MSG msg;
  while (Timer_Ticks < splash_ticks && splash.window != nullptr && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (splash.window != nullptr) DestroyWindow(splash.window);
  if (splash_ticks == 4) Write_Ini_Int("General", "BigSplash", static_cast<int>(Now_Seconds()), Paths.front_end_ini);
  Init_Display_Palette();

  if (Settings.LastRenderPath.empty()) Settings.LastRenderPath = home + "SCENES\\OBJECTS";
  if (Settings.LastRenderName.empty()) Settings.LastRenderName = "TORUS1.KLN";
  if (Settings.LastQueuePath.empty()) Settings.LastQueuePath = home + "SCENES";
  if (Read_Ini_String("Editor", "LastPath", "", Paths.front_end_ini).empty())
    Write_Ini_String("Editor", "LastPath", Settings.LastRenderPath, Paths.front_end_ini);
  if (Switches.demo_count == 0) {
    const std::string& folder = Settings.LastRenderPath;
    Render_Setup.scene_file = folder + (folder.back() == '\\' ? "" : "\\") + Settings.LastRenderName;
  }

  // With the editor the message window lies in its tab window.
  if (Create_Message_Window(Editor_Message_Parent(Main_Window, Status_Bar_Handle(), home)) == nullptr)
    return start_up_failed("ERROR : Could not create message window.");
  Editor_Message_Window_Created(Message_Window_Handle());
  if (!Init_Message_Display()) {
    Shutdown_Front_End();
    return 1;
  }
  Load_Start_Up_Tile();
  const HWND rebar = Create_Rebar(Main_Window);
  if (rebar == nullptr) return start_up_failed("ERROR : Could not create internal window #1");
  if (Create_Toolbars(rebar) == nullptr) return start_up_failed("ERROR : Could not create internal window #2");
  if (!Settings.UseToolbar) ShowWindow(rebar, SW_HIDE);
  Fill_Section_Box();
  set_first_menu_states();
  Editor_First_State(!Switches.no_restore);
  Show_Main_Window();
  Layout_Message_Area(true);
  about_box_at_start(other_version);
  // GUI extensions.
  Start_Gui_Extensions();
  print_banner();
  if (Display_Caps.mode == 8) {
    Message_Printf("\n");
    Print_Display_Mode();
  }
  // Rerun history and tool menu: the Rerun menu from the record files, the Tools menu from
  // its file.
  Install_Rerun_History();
  Install_Tool_Menu();
  Reload_File_Queue();
  check_colors_inc();
  started = true;
  for (size_t i = 0; i < pending_handovers.size(); i++) PostMessageA(Main_Window, WM_KLN_HANDOVER, 0, 0);

  // /DEMO: the demonstration renders, and the program ends with it.
  if (Switches.demo_count > 0) {
    Run_Demo_At_Start_Up();
    Shutdown_Front_End();
    return 0;
  }

  if (wants_render) {
    render_from_command_line(*engine, Switches.render_file);
    // /EXIT: the program ends with the render, and its status tells how the render ended.
    if (Switches.exit_count > 0 && Main_Window != nullptr) {
      Main_Quit_Code = Exit_Status_For(Last_Render_Code());
      DestroyWindow(Main_Window);
    }
  }
  Restore_User_Command_Line();
  // A tip a day, when the program starts without engine arguments.
  if (Main_Window != nullptr) Show_Tip_At_Start_Up(engine->find_first_not_of(" \t") != std::string::npos);

  if (Debug_Output() && Main_Window != nullptr) {
    Message_Printf("My window handle is %08lx\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(Main_Window)));
    Message_Printf("WinNT detected\n");
    if (Settings.UseW95UserInterface) Message_Printf("Windows 95 user interface flag is set\n");
  }
  // Files named with /EDIT open in the editor.
  if (Main_Window != nullptr) Editor_Open_Files(Switches.edit_files);
  Switches.edit_files.clear();
  Debug_Log_Printf("Entering GetMessage () loop\n");
  int code = Main_Quit_Code;
  for (;;) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    if (got < 0) break;
    if (Main_Window == nullptr || !TranslateAcceleratorA(Main_Window, Accelerator_Table, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  Shutdown_Front_End();
  return code;
}
