/*
 * Connects GUI extension DLLs with the front end in both directions. At start-up the hooks and a
 * hidden request window are set up first, then the DLLs named in the settings are loaded, admitted
 * and given a place in the menu bar. During a render, wrappers stand in for the engine's callbacks
 * and share each call between the engine and the extensions. Calls from an extension arrive at one
 * request function, which moves them to the GUI thread. Shutdown lets the extensions go before it
 * destroys the request window.
 */
#include "windows/gui_extensions.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "windows/file_queue.h"
#include "windows/file_types.h"
#include "windows/front_end_hooks.h"
#include "windows/gui_extension_list.h"
#include "windows/main_window.h"
#include "windows/menus.h"
#include "windows/message_ring.h"
#include "windows/render_control.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/startup.h"
#include "windows/tool_menu.h"

namespace {

// Requests from other threads are served on the GUI thread through this window; renders
// and the exit that extensions ask for start from it once the extension's call returned.
constexpr const char* REQUEST_WINDOW_CLASS = "KlnGuiExtRequests";
constexpr UINT WM_EXT_REQUEST = WM_APP + 1;
constexpr UINT WM_EXT_START_RENDER = WM_APP + 2;
constexpr UINT_PTR EXIT_TIMER = 1;
// Null before creation and after shutdown. request_callback answers 0 in both cases, so this
// handle also tells whether requests can be served.
HWND request_window = nullptr;
DWORD gui_thread_id = 0;
// Covers the gap between accepting a start request and handling its posted message. Render_Busy
// need not report a render yet in that gap, so without the flag a second start or an exit could be
// accepted there.
bool render_pending = false;
bool first_run_of_version = false;
// The code of the last render that ended (event 2); -1 before the first.
int last_exit_code = -1;

// A copy of the callbacks as they were before the wrappers replaced them. The wrappers are plain
// functions with no context argument, so they find their targets here.
FrontEndCallbacks engine_callbacks;

// Every command id of a menu and its submenus.  Submenus more than 16 levels deep (a menu
// that holds itself, say) make it no menu.
bool menu_ids(void* menu, std::vector<unsigned>& ids, int depth) {
  const HMENU m = static_cast<HMENU>(menu);
  // The count starts at 0 for the top menu, so depth 16 is still accepted and 17 is refused. On
  // false, ids may already hold part of the result and must not be used as a full list.
  if (!IsMenu(m) || depth > 16) return false;
  // A failed count is -1, which makes the loop run zero times.
  const int count = GetMenuItemCount(m);
  for (int i = 0; i < count; i++) {
    MENUITEMINFOA item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
    if (!GetMenuItemInfoA(m, static_cast<UINT>(i), TRUE, &item)) continue;
    // An item that opens a submenu adds no id of its own, only those of the items below it.
    // Separators add none either.
    if (item.hSubMenu != nullptr) {
      if (!menu_ids(item.hSubMenu, ids, depth + 1)) return false;
    } else if (!(item.fType & MFT_SEPARATOR)) {
      ids.push_back(item.wID);
    }
  }
  return true;
}

// Fixes the starting depth at 0, which gives the two-argument form that AdmissionContext's
// menu_ids takes.
bool all_menu_ids(void* menu, std::vector<unsigned>& ids) { return menu_ids(menu, ids, 0); }

// The G&UI-Extensions popup of the menu bar: the one that holds Use Extensions.
HMENU extensions_popup() {
  const HMENU bar = Main_Menu_Bar();
  if (bar == nullptr) return nullptr;
  for (int i = 0; i < GetMenuItemCount(bar); i++) {
    const HMENU popup = GetSubMenu(bar, i);
    // GetMenuState gives -1 when the popup holds no such command. The popup is thus found by its
    // content, and moving it along the menu bar does no harm.
    if (popup != nullptr && GetMenuState(popup, CM_USE_EXTENSIONS, MF_BYCOMMAND) != static_cast<UINT>(-1)) return popup;
  }
  return nullptr;
}

// Writes a snapshot of the front end into the caller's block. The Size field is left as the caller
// set it, since serve_request has already compared it with FRONT_END_STATE_SIZE.
void fill_state(FrontEndState& s) {
  const FrontEndSettings& g = Settings;
  const std::string& home = Paths.home;
  Put_State_Text(s.CommandLine, g.CommandLine);
  Put_State_Text(s.SourceFile, Render_Setup.scene_file);
  Put_State_Text(s.LastRenderName, g.LastRenderName);
  Put_State_Text(s.LastRenderPath, g.LastRenderPath);
  Put_State_Text(s.LastQueuePath, g.LastQueuePath);
  Put_State_Text(s.LastINIPath, g.LastINIPath);
  Put_State_Text(s.DefaultIniFile, Paths.engine_ini);
  Put_State_Text(s.SecondaryINIFile, g.SecondaryINIFile);
  Put_State_Text(s.SecondaryINISection, g.SecondaryINISection);
  Put_State_Text(s.ProgramFolder, Paths.program_folder);
  Put_State_Text(s.HelpFile, home + "help\\KLENGINE.HLP");
  Put_State_Text(s.SceneHelpFile, home + "help\\KELNA31.HLP");
  Put_State_Text(s.HomeDirectory, home);
  Put_State_Text(s.SettingsFile, Paths.front_end_ini);
  Put_State_Text(s.ToolFile, Tool_File_Path());
  s.RerunChoice = Render_Setup.rerun_selector;
  s.ContinueRequested = Render_Setup.continue_render ? 1 : 0;
  s.LastExitCode = last_exit_code;
  s.Rendering = Render_Busy() ? 1 : 0;
  s.FullWin32 = 1;
  s.UseW95UserInterface = g.UseW95UserInterface;
  // The demo is the one render that reads no default INI files.
  s.DemoRunning = Render_Busy() && Render_Setup.skip_default_ini ? 1 : 0;
  s.Debug = g.Debug;
  s.AlwaysZero = 0;
  s.FirstRunOfVersion = first_run_of_version ? 1 : 0;
  s.AlwaysOne = 1;
  s.UseToolbar = g.UseToolbar;
  s.UseTooltips = g.UseTooltips;
  s.UseEditors = g.UseEditors;
  s.DropToEditor = g.DropToEditor;
  s.Paused = Render_State.paused;
  s.UseExtensions = g.UseExtensions;
  const std::vector<std::string>& queue = File_Queue.entries;
  // The count is capped at the number of slots, and slots past it get empty text so that no old
  // name stays in a reused block. With 3 files queued and more slots than that, slots 0 to 2 hold
  // names, the rest are empty and QueueCount is 3.
  const size_t queued = queue.size() < FRONT_END_STATE_QUEUE ? queue.size() : FRONT_END_STATE_QUEUE;
  for (size_t i = 0; i < FRONT_END_STATE_QUEUE; i++) Put_State_Text(s.Queue[i], i < queued ? queue[i] : std::string());
  s.QueueCount = static_cast<int32_t>(queued);
  s.AutoRender = g.AutoRender;
}

// Takes back nine text fields and ignores the rest of the block, so an extension cannot change
// flags, the queue or the render state this way. SourceFile and the two LastRender fields are
// taken separately; none is derived from another here.
void take_state(const FrontEndState& s) {
  FrontEndSettings& g = Settings;
  g.CommandLine = Take_State_Text(s.CommandLine);
  Render_Setup.scene_file = Take_State_Text(s.SourceFile);
  g.LastRenderName = Take_State_Text(s.LastRenderName);
  g.LastRenderPath = Take_State_Text(s.LastRenderPath);
  g.LastQueuePath = Take_State_Text(s.LastQueuePath);
  g.LastINIPath = Take_State_Text(s.LastINIPath);
  Paths.engine_ini = Take_State_Text(s.DefaultIniFile);
  g.SecondaryINIFile = Take_State_Text(s.SecondaryINIFile);
  g.SecondaryINISection = Take_State_Text(s.SecondaryINISection);
}

// A render, or a render about to start, stands in the way of requests 3 and 5.
bool render_in_the_way() { return Render_Busy() || Start_Render_Active() || render_pending; }

// Runs on the GUI thread, either straight from request_callback or through the request window.
// Start and exit are only scheduled here, because the extension's own call is still on the stack.
int serve_request(int request, FrontEndState* state) {
  switch (request) {
    case GUIEXT_GET_STATE:
    case GUIEXT_SET_STATE:
      // The order of the tests matters: the first field must be readable before Size is compared,
      // and the whole block is probed only once its size is known to match.
      if (state == nullptr || IsBadReadPtr(state, sizeof(int32_t)) || state->Size != FRONT_END_STATE_SIZE ||
          IsBadWritePtr(state, sizeof *state))
        return GUIEXT_BAD_SIZE;
      if (request == GUIEXT_GET_STATE) fill_state(*state);
      else take_state(*state);
      return GUIEXT_DONE;
    case GUIEXT_START_RENDER:
      if (render_in_the_way()) return GUIEXT_BUSY;
      Message_Printf("Rendering started by GUI extension\n");
      render_pending = true;
      // Posted, not sent, so that serve_request returns to the extension before the render begins.
      PostMessageA(request_window, WM_EXT_START_RENDER, 0, 0);
      return GUIEXT_DONE;
    case GUIEXT_STOP_RENDER:
      if (!Render_Busy()) return GUIEXT_NOT_RENDERING;
      Message_Printf("Rendering stopped by GUI extension\n");
      Request_Render_Stop();
      return GUIEXT_DONE;
    case GUIEXT_EXIT:
      if (render_in_the_way()) return GUIEXT_BUSY;
      Message_Printf("Exit requested by GUI extension\n");
      // The exit command follows after about a second, when the timer fires. A repeated request
      // restarts the same timer, as it uses the same window and id.
      SetTimer(request_window, EXIT_TIMER, 1000, nullptr);
      return GUIEXT_DONE;
    default: return GUIEXT_UNKNOWN_REQUEST;
  }
}

// The entry point handed to the extensions, callable from their threads. SendMessageA blocks the
// calling thread until the GUI thread has answered, so the state block stays in place meanwhile. A
// GUI thread that waits for such a caller without handling messages would deadlock.
int KLN_GUIEXT_CALL request_callback(int32_t request, FrontEndState* state) {
  if (!Gui_Extensions.on() || request_window == nullptr) return 0;
  if (GetCurrentThreadId() != gui_thread_id)
    return static_cast<int>(
        SendMessageA(request_window, WM_EXT_REQUEST, static_cast<WPARAM>(request), reinterpret_cast<LPARAM>(state)));
  return serve_request(request, state);
}

LRESULT CALLBACK request_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_EXT_REQUEST:
      return serve_request(static_cast<int>(wparam), reinterpret_cast<FrontEndState*>(lparam));
    case WM_EXT_START_RENDER:
      render_pending = false;
      // Things may have changed since the request was accepted, so the conditions are tested
      // again. If they no longer hold, the request lapses. The flag is cleared beforehand in
      // either case, or later requests would be answered as busy for good.
      if (Front_End_Started() && !Render_Busy() && !Start_Render_Active()) Start_Render(false);
      return 0;
    case WM_TIMER:
      if (wparam == EXIT_TIMER) {
        // A window timer repeats until killed; without this the exit command would be posted again
        // every second.
        KillTimer(window, EXIT_TIMER);
        if (Main_Window != nullptr) PostMessageA(Main_Window, WM_COMMAND, CM_EXIT, 0);
      }
      return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
}

// Must run on the GUI thread, because a window's messages are handled by the thread that created
// it, and that thread's id is what request_callback compares with. HWND_MESSAGE makes it a
// message-only window, which is invisible and receives no broadcasts.
void create_request_window() {
  WNDCLASSA c = {};
  c.lpfnWndProc = request_window_proc;
  c.hInstance = GetModuleHandleA(nullptr);
  c.lpszClassName = REQUEST_WINDOW_CLASS;
  RegisterClassA(&c);
  request_window = CreateWindowA(REQUEST_WINDOW_CLASS, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, c.hInstance, nullptr);
  gui_thread_id = GetCurrentThreadId();
}

void release_module(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

// A hook's address, to print.
template <typename Hook>
void* address(Hook hook) {
  return reinterpret_cast<void*>(hook);
}

// Every accepted extension with its hooks, for the start-up log.
void log_summary() {
  if (Gui_Extensions.list.empty()) return;
  Debug_Log_Printf("\nGUI extension summary:\n");
  for (const std::unique_ptr<GuiExtension>& e : Gui_Extensions.list) {
    const PointerBlock& h = e->hooks;
    const ExtensionRecord& r = e->record;
    Debug_Log_Printf("  DLL %s\n    Name %s\n    Author %s\n    AuthorEmail %s\n    IniID %d\n", r.DllPath, r.Name,
                      r.Author, r.AuthorEmail, e->IniID);
    Debug_Log_Printf("    Init %p Destroy %p MenuSelect %p MenuTip %p Event %p\n", address(h.Init),
                      address(h.Destroy), address(h.MenuSelect),
                      address(h.MenuTip), address(h.Event));
    Debug_Log_Printf("    DisplayPlot %p DisplayPlotRect %p WinPrePixel %p WinPostPixel %p WinSystem %p\n",
                      address(h.DisplayPlot), address(h.DisplayPlotRect),
                      address(h.WinPrePixel), address(h.WinPostPixel),
                      address(h.WinSystem));
    Debug_Log_Printf("    CleanupAll %p BufferMessage %p ParseToolCommand %p DragFunction %p AssignPixel %p\n",
                      address(h.CleanupAll), address(h.BufferMessage),
                      address(h.ParseToolCommand), address(h.DragFunction),
                      address(h.AssignPixel));
    Debug_Log_Printf("    FirstMenuItem %d InstanceID %d hMenu %p\n", r.FirstMenuItem, r.InstanceID, r.hMenu);
  }
}

// Goes through the numbered keys of the settings and loads, admits and lists one DLL after the
// other. A DLL that fails to load or is refused is reported and skipped, and the loop goes on with
// the next key.
void load_extensions() {
  const std::string& ini = Paths.front_end_ini;
  first_run_of_version = Read_Ini_String("General", "Version", "", ini) != SETTINGS_VERSION;
  bool any_key = false;
  for (int n = 0; n < GUIEXT_MAX_DLLS; n++) {
    char key[16];
    // Two digits with a leading zero: n = 7 gives ExtDll07. Gaps are allowed, since an empty value
    // skips just that number.
    std::snprintf(key, sizeof key, "ExtDll%02d", n);
    std::string path = Read_Ini_String("GuiExtensions", key, "", ini);
    if (path.size() > 258) path.resize(258);
    if (path.empty()) continue;
    if (!any_key) {
      Message_Printf("\n");
      Message_Printf("The makers of Kelna take no responsibility for GUI extensions and their effects.\n");
      Message_Printf("Please report faults of an extension to its author, not to them.\n");
      any_key = true;
    }
    const std::string file = Path_File_Name(path);
    // A relative name is taken from the program's folder, never from the current one or the
    // search path, where anyone could have put a DLL of that name.
    const bool absolute = (path.size() > 1 && path[1] == ':') || path[0] == '\\' || path[0] == '/';
    const std::string load_path = absolute ? path : Paths.program_folder + path;
    // With this flag Windows looks for the DLL's own dependencies in the DLL's folder instead of
    // the program's.
    const HMODULE module = LoadLibraryExA(load_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
      // Read at once, because the calls that print the messages may overwrite the thread's last
      // error.
      const unsigned long error = GetLastError();
      Message_Printf("Could not load GUI Extension DLL '%s'\n", file.c_str());
      Debug_Log_Printf("Could not load GUI Extension DLL '%s' (system error %lu)\n", load_path.c_str(), error);
      continue;
    }
    AdmissionContext context;
    context.file = file;
    context.path = path;
    // The ini id follows the key number, while the first menu id below follows the position in the
    // list. If ExtDll00 and ExtDll03 are the ones accepted, their ini ids are 0 and 3 but their
    // positions are 0 and 1.
    context.ini_id = n;
    context.first_menu_id = Extension_First_Menu_Id(static_cast<int>(Gui_Extensions.list.size()));
    context.program_instance = GetModuleHandleA(nullptr);
    context.main_window = Main_Window;
    context.request_callback = request_callback;
    context.menu_ids = all_menu_ids;
    const auto entry = reinterpret_cast<GuiExtGetPointers>(reinterpret_cast<void*>(GetProcAddress(module, GUIEXT_ENTRY_NAME)));
    Admission admission = Admit_Gui_Extension(entry, context);
    for (const std::string& line : admission.messages) {
      Message_Printf("%s", line.c_str());
      Debug_Log_Printf("%s", line.c_str());
    }
    if (!admission.node) {
      // A refused DLL has no list entry, so Ext_Destroy_All would not free it at shutdown; it is
      // freed here.
      FreeLibrary(module);
      continue;
    }
    GuiExtension& e = *admission.node;
    e.module = module;
    // The placeholder item goes when the first extension is accepted. This relies on the list
    // still being empty, so it has to come before push_back.
    if (Gui_Extensions.list.empty()) Delete_Menu_Item(CM_NO_EXTENSIONS);
    if (const HMENU popup = extensions_popup())
      AppendMenuA(popup, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(e.record.hMenu), e.record.Name);
    Message_Printf("GUI Extension '%s' loaded from '%s'\n", e.record.Name, e.record.DllPath);
    Message_Printf("  Report any problems to %s <%s>\n", e.record.Author, e.record.AuthorEmail);
    // Done last, as the move gives the node to the list and e refers to the object it owns. The
    // list's length also sets the next extension's first menu id.
    Gui_Extensions.list.push_back(std::move(admission.node));
  }
  if (any_key) Message_Printf("\n");
  Draw_Menu_Bar();
  log_summary();
}

// The engine's callbacks with the extensions in front.
void display_init(int width, int height) {
  engine_callbacks.Display_Init(width, height);
  Ext_Event(GUIEXT_DISPLAY_INIT, (width & 0xFFFF) | (height << 16));
}
void display_finished() {
  engine_callbacks.Display_Finished();
  Ext_Event(GUIEXT_DISPLAY_FINISHED, 0);
}
void display_close() {
  engine_callbacks.Display_Close();
  // The engine takes no answer from its display's close.
  Ext_Event(GUIEXT_DISPLAY_CLOSE, 0);
}
// Unlike the display events, plots and pixels reach the extensions before the engine.
void display_plot(int x, int y, int r, int g, int b, int a) {
  Ext_Display_Plot(x, y, r, g, b, a);
  engine_callbacks.Display_Plot(x, y, r, g, b, a);
}
void display_plot_rect(int x1, int y1, int x2, int y2, int r, int g, int b, int a) {
  Ext_Display_Plot_Rect(x1, y1, x2, y2, r, g, b, a);
  engine_callbacks.Display_Plot_Rect(x1, y1, x2, y2, r, g, b, a);
}
// The extensions are handed the colour's own c, not a copy made here, and null when there is no
// colour. The engine then gets the same Colour object.
void pre_pixel(int x, int y, Colour* colour) {
  Ext_Win_Pre_Pixel(x, y, colour != nullptr ? colour->c : nullptr);
  engine_callbacks.Win_Pre_Pixel(x, y, colour);
}
void post_pixel(int x, int y, Colour* colour) {
  Ext_Win_Post_Pixel(x, y, colour != nullptr ? colour->c : nullptr);
  engine_callbacks.Win_Post_Pixel(x, y, colour);
}
void assign_pixel(int x, int y, Colour* colour) {
  Ext_Assign_Pixel(x, y, colour != nullptr ? colour->c : nullptr);
  // The wrapper is installed even when the engine has no such callback, hence this test, which the
  // other wrappers do without.
  if (engine_callbacks.Win_Assign_Pixel != nullptr) engine_callbacks.Win_Assign_Pixel(x, y, colour);
}
void messages_start() {
  engine_callbacks.Win_Render_Messages_Start();
  Ext_Event(GUIEXT_MESSAGES_START, 0);
}
int shell_out(const char* command) {
  // A forbidden shell-out is refused before any extension sees it.
  if (Switches.noexec_count == 0) {
    int code = 0;
    // An extension that takes the command also supplies its exit code, and the engine's shell-out
    // is then skipped.
    if (Ext_Win_System(command, &code)) return code;
  }
  return engine_callbacks.Win_System(command);
}

void extensions_event(int event, int argument) {
  // Stored before the event goes out, so an extension that asks for the state while handling it
  // already sees the new LastExitCode.
  if (event == GUIEXT_RENDER_ENDED) last_exit_code = argument;
  Ext_Event(event, argument);
}

bool offer_file(int reason, const std::string& file) { return Ext_Drag_Function(file, reason); }

}  // namespace

// The hooks are set whether or not extensions are in use. The DLLs, however, are loaded only here,
// so switching UseExtensions on later in the session brings none in.
void Start_Gui_Extensions() {
  // The address is kept, not the value, so later changes of the setting are seen through it.
  Gui_Extensions.enabled = &Settings.UseExtensions;
  Hooks.offer_file_to_extensions = offer_file;
  Hooks.extensions_event = extensions_event;
  Hooks.extension_menu_help = Ext_Menu_Tip;
  Hooks.extension_command = Ext_Menu_Select;
  Hooks.rewrite_tool_command = Ext_Parse_Tool_Command;
  Message_Observer = Ext_Buffer_Message;
  // Comes before loading, because request_callback answers 0 as long as there is no request
  // window.
  create_request_window();
  if (Settings.UseExtensions) load_extensions();
}

void Stop_Gui_Extensions() {
  // The observer goes first, so that messages printed while extensions are being destroyed are no
  // longer handed to them.
  Message_Observer = nullptr;
  Ext_Destroy_All(release_module);
  // The window outlives the extensions' Destroy calls, which may still make requests. It must be
  // gone before the class is unregistered, since that fails while a window of the class exists.
  if (request_window != nullptr) DestroyWindow(request_window);
  request_window = nullptr;
  UnregisterClassA(REQUEST_WINDOW_CLASS, GetModuleHandleA(nullptr));
}

void Add_Extension_Callbacks(FrontEndCallbacks& cb) {
  if (Gui_Extensions.list.empty()) return;
  // Saved before the slots are overwritten. cb must hold the engine's own callbacks: passing a
  // block that already has the wrappers would make them call themselves without end.
  engine_callbacks = cb;
  cb.Display_Init = display_init;
  cb.Display_Finished = display_finished;
  cb.Display_Close = display_close;
  cb.Display_Plot = display_plot;
  cb.Display_Plot_Rect = display_plot_rect;
  cb.Win_Pre_Pixel = pre_pixel;
  cb.Win_Post_Pixel = post_pixel;
  cb.Win_Assign_Pixel = assign_pixel;
  cb.Win_Render_Messages_Start = messages_start;
  cb.Win_System = shell_out;
}
