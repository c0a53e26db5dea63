/*
 * Connects the front end to an editor that lives in a DLL: it loads the module, checks its
 * version, resolves its entry points into a table and forwards commands and window messages to
 * them. Start_Editor comes first, and Editor_Message_Parent later makes the tab window; until that
 * exists, on() is false and the wrappers give neutral answers. A failed load or tab window clears
 * Settings.UseEditors, which turns the forwarding off. Other code can reach the editor through
 * Hooks.editor as well as through the functions here.
 */
#include "windows/editor_dll.h"

#include <cstdio>
#include <cstring>

#include "core/scene_error_place.h"
#include "windows/editor_interface.h"
#include "windows/front_end_hooks.h"
#include "windows/menus.h"
#include "windows/message_ring.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/startup.h"
#include "windows/status_bar.h"

namespace {

constexpr const char* HELP_HINT = "See the 'Built-In Editors' section in the help file";

// The module and its entries are set together, after every check has passed, so a module that is
// not null implies a resolved table.
struct EditorDll {
  HMODULE module = nullptr;
  EditorEntryTable entries{};
  HWND tab_window = nullptr;
};
EditorDll dll;

template <typename Entry>
Entry entry(EditorEntry which) {
  // The type must be the one that belongs to this entry, since the cast accepts any signature.
  return reinterpret_cast<Entry>(dll.entries[which]);
}

// Every wrapper asks this first: the setting, a loaded DLL and its tab window.
bool on() { return Settings.UseEditors != 0 && dll.module != nullptr && dll.tab_window != nullptr; }

// Has no owner window, so it can be shown before the main window exists.
void box(const char* text, const char* caption, UINT icon) { MessageBoxA(nullptr, text, caption, MB_OK | icon); }

void load_failed(const std::string& text, const char* caption) {
  // The system error is read before the boxes open, because their own calls may replace it.
  Debug_Log_Printf("%s (system error %lu)\n", text.c_str(), GetLastError());
  box(text.c_str(), caption, MB_ICONERROR);
  box(HELP_HINT, "Important!", MB_ICONWARNING);
}

bool file_exists(const std::string& path) {
  // A folder counts as existing too; the answer only decides what goes into the log.
  return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void editor_command(int command) {
  if (!on()) return;
  switch (command) {
    case CM_EDITOR_CONTEXT_HELP: entry<GetContextHelp_Entry>(GET_CONTEXT_HELP)(); break;
    case CM_EDITOR_OPEN: entry<BrowseFile_Entry>(BROWSE_FILE)(1); break;
    // New goes through the same entry as loading, with a null name in place of a file.
    case CM_EDITOR_NEW: entry<LoadFile_Entry>(LOAD_FILE)(nullptr); break;
    case CM_EDITOR_SAVE: entry<SaveFile_Entry>(SAVE_FILE)(0); break;
    case CM_EDITOR_CLOSE: entry<CloseFile_Entry>(CLOSE_FILE)(0); break;
    case CM_EDITOR_PREVIOUS_TAB: entry<NextTab_Entry>(NEXT_TAB)(0); break;
    case CM_EDITOR_NEXT_TAB: entry<NextTab_Entry>(NEXT_TAB)(1); break;
    default: break;
  }
}

// Installed whether or not the DLL was loaded: the hooks ask on() at each call, directly or
// through the wrappers, and so give the neutral answers without an editor.
void install_hooks() {
  EditorHooks& h = Hooks.editor;
  h.active = [] { return on(); };
  h.message_tab_active = [] { return (Editor_GetFlags() & EDITOR_FLAG_MESSAGE_TAB) != 0; };
  h.current_file = [] { return Editor_GetFilename(); };
  h.can_close = [] { return Editor_CanClose() != 0; };
  h.save_modified = [] { return Editor_SaveModified() != 0; };
  h.load_file = [](const std::string& path) { return Editor_LoadFile(path.c_str()) != 0; };
  h.external_load_file = [](const std::string& path) {
    return static_cast<LRESULT>(Editor_ExternalLoadFile(path.c_str()));
  };
  h.command = editor_command;
  h.menu_handle = Editor_GetMenuHandle;
}

bool pass_on(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  LRESULT answer = 0;
  // An answer of 0 means the DLL did not take the message; result then stays untouched and the
  // caller goes on with its own handling.
  if (entry<PassOnMessage_Entry>(PASS_ON_MESSAGE)(window, message, wparam, lparam, &answer) == 0) return false;
  result = answer;
  return true;
}

}  // namespace

// Tries the first path, then the second. Each failure after loading frees the module again and
// leaves dll as it was.
bool Load_Editor_DLL(const std::string& first, const std::string& second) {
  if (Settings.UseEditors == 0) return false;
  Debug_Log_Printf("Editor DLL path is '%s' then '%s'\n", first.c_str(), second.c_str());
  if (!file_exists(first)) Debug_Log_Printf("(We didn't find it [1])\n");
  if (!file_exists(second)) Debug_Log_Printf("(We didn't find it [2])\n");
  // Only full paths: a bare name would be searched for in the current folder.
  HMODULE module = first.empty() ? nullptr : LoadLibraryExA(first.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // The altered search path makes Windows look for the DLL's own dependencies in the DLL's folder
  // and not in the program's.
  if (module == nullptr && !second.empty())
    module = LoadLibraryExA(second.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    // With two empty paths no load was tried, so the last system error would belong to some
    // earlier call.
    const DWORD code = first.empty() && second.empty() ? ERROR_MOD_NOT_FOUND : GetLastError();
    char text[96];
    std::snprintf(text, sizeof text, "Editor DLL initialisation failed [LoadLibrary failed, code is %08lx]", code);
    load_failed(text, "Kelna Editor error");
    return false;
  }
  const auto version = reinterpret_cast<GetDLLVersion_Entry>(
      reinterpret_cast<void*>(GetProcAddress(module, EDITOR_VERSION_ENTRY)));
  // The version is settled before the other names are resolved, so a DLL of another version is
  // reported as that and not as a missing entry.
  if (version == nullptr) {
    load_failed("Editor DLL initialisation failed [could not resolve GetDLLVersion]", "Kelna Editor Error");
    FreeLibrary(module);
    return false;
  }
  const unsigned found = version();
  if (!Editor_Version_Accepted(found)) {
    const std::string text = Editor_Version_Error(found);
    Debug_Log_Printf("%s\n", text.c_str());
    // Shown directly and not through load_failed, as no system call failed and a system error
    // number would mislead.
    box(text.c_str(), "Kelna Editor Error", MB_ICONERROR);
    box("Editor switched off.\n\nSee the 'Built-In Editors' section in the help file", "Important!", MB_ICONWARNING);
    FreeLibrary(module);
    return false;
  }
  // Filled as a local table first, so that a missing name cannot leave dll half set.
  EditorEntryTable entries;
  const std::optional<std::string> missing = Resolve_Editor_Entries(
      [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); }, entries);
  if (missing) {
    load_failed("Editor DLL initialisation failed [could not resolve '" + *missing + "']", "Editor Error");
    FreeLibrary(module);
    return false;
  }
  dll.module = module;
  dll.entries = entries;
  return true;
}

void Start_Editor(const std::string& program_path, const std::string& home) {
  const auto paths = Editor_Dll_Paths(program_path, home);
  // Clearing the setting here spares later code a separate test for a failed load.
  if (!Load_Editor_DLL(paths[0], paths[1])) Settings.UseEditors = 0;
  install_hooks();
}

void Editor_Main_Window_Created(HWND main_window) {
  // Tests the module and not on(), because the tab window may not have been made yet.
  if (Settings.UseEditors != 0 && dll.module != nullptr)
    entry<SetNotifyBase_Entry>(SET_NOTIFY_BASE)(main_window, EDITOR_NOTIFY_BASE);
}

// The answer is always a usable parent: the tab window, or the main window when there is no editor
// or the tab window fails. In the latter case the setting is cleared as well.
HWND Editor_Message_Parent(HWND main_window, HWND status_bar, const std::string& home) {
  if (Settings.UseEditors == 0 || dll.module == nullptr) return main_window;
  dll.tab_window = entry<CreateTabWindow_Entry>(CREATE_TAB_WINDOW)(main_window, status_bar, home.c_str());
  if (dll.tab_window != nullptr) return dll.tab_window;
  box("TabWindow error: see the 'Built-In Editors' section in the help file", "Important!", MB_ICONWARNING);
  Settings.UseEditors = 0;
  return main_window;
}

void Editor_Message_Window_Created(HWND message_window) {
  if (on()) entry<SetMessageWindow_Entry>(SET_MESSAGE_WINDOW)(message_window);
}

void Editor_First_State(bool restore) {
  if (!on()) return;
  // The message tab is in front: the program's own menus, with Save greyed.
  Build_Main_Menu(Main_Menu_Bar(), nullptr);
  // Follows the build so that it acts on the entries just made.
  Enable_Menu_Item(CM_EDITOR_SAVE, false);
  entry<RestoreState_Entry>(RESTORE_STATE)(restore ? 1 : 0);
}

void Editor_Open_Files(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    // Asked again before each file, since every load can use up the last free place; the files
    // after that are skipped.
    if (!(Editor_GetFlags() & EDITOR_FLAG_CAN_OPEN)) break;
    Editor_LoadFile(file.c_str());
  }
}


// False leaves the placing to the caller.
bool Editor_Place_Tab_Window(int x, int y, int width, int height) {
  if (!on()) return false;
  entry<SetWindowPosition_Entry>(SET_WINDOW_POSITION)(x, y, width, height);
  return true;
}

bool Editor_Main_Message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  if (!on()) return false;
  switch (message) {
    // Menu and accelerator commands have a zero lparam, while a control's notification carries its
    // window there and is left to the program.
    case WM_COMMAND:
      // Numbers below the program's belong to the editor's own menus.
      if (LOWORD(wparam) >= EDITOR_FIRST_PROGRAM_COMMAND || lparam != 0) return false;
      entry<DispatchMenuId_Entry>(DISPATCH_MENU_ID)(LOWORD(wparam));
      result = 0;
      return true;
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
      // For both messages wparam is the menu about to open. Its entries are updated first, then
      // the DLL is offered the message itself.
      entry<UpdateMenus_Entry>(UPDATE_MENUS)(reinterpret_cast<HMENU>(wparam));
      return pass_on(window, message, wparam, lparam, result);
    case WM_MENUSELECT:
    case WM_ACTIVATEAPP: return pass_on(window, message, wparam, lparam, result);
    case WM_CHAR:
      // Ctrl with a letter arrives as the letter's code less that of '@': Ctrl+N is 78 - 64 = 14
      // and Ctrl+O is 15.
      if (wparam == 'N' - '@' || wparam == 'O' - '@') {
        editor_command(wparam == 'N' - '@' ? CM_EDITOR_NEW : CM_EDITOR_OPEN);
        result = 0;
        return true;
      }
      return pass_on(window, message, wparam, lparam, result);
    case WM_SETFOCUS:
      entry<SetTabFocus_Entry>(SET_TAB_FOCUS)(window);
      result = 0;
      return true;
    default: return false;
  }
}

// True means the file has been dealt with, even when it was refused for want of a free place;
// false leaves it to the program.
bool Editor_Take_Dropped_File(const std::string& file) {
  if (!on() || Settings.DropToEditor == 0) return false;
  if (!(Editor_GetFlags() & EDITOR_FLAG_CAN_OPEN)) {
    Status_Text("Cannot open dropped file - max editor count reached");
    Message_Printf("Cannot open dropped file - max editor count reached\n");
    return true;
  }
  Editor_LoadFile(file.c_str());
  return true;
}

void Editor_Render_Starts() { Editor_ShowMessages(1); }

// Success puts the messages away. Any other code leaves them showing, and only code 1 with a known
// place in a named file goes on to mark the error.
void Editor_Render_Ended(int code) {
  if (!on()) return;
  if (code == 0) {
    Editor_ShowMessages(0);
    return;
  }
  const SceneErrorPlace& place = Scene_Error_Place;
  if (code != 1 || !place.known || place.file[0] == '\0') return;
  // The scene named the file from the folder the render ran in, which is still current.
  char full[MAX_PATH] = "";
  const DWORD length = GetFullPathNameA(place.file, sizeof full, full, nullptr);
  // GetFullPathNameA answers 0 on failure and the size it needs when the buffer is too small; in
  // both cases the name is passed on as the scene gave it.
  const char* file = length > 0 && length < sizeof full ? full : place.file;
  Editor_ShowParseError(file, place.message, place.line, place.column);
}

void Editor_Save_State() {
  if (on()) entry<SaveState_Entry>(SAVE_STATE)();
}

// Without an editor the message window is all there is, so the message tab counts as being in
// front.
DWORD Editor_GetFlags() { return on() ? entry<GetFlags_Entry>(GET_FLAGS)() : EDITOR_FLAG_MESSAGE_TAB; }

std::string Editor_GetFilename() {
  if (!on()) return {};
  const char* name = entry<GetFilename_Entry>(GET_FILENAME)();
  // Copied into a string at once, reading at most MAX_PATH characters of the DLL's text.
  return name != nullptr ? std::string(name, strnlen(name, MAX_PATH)) : std::string();
}

// Without an editor the answer is 1, so nothing holds up closing; Editor_SaveModified follows the
// same rule.
int Editor_CanClose() { return on() ? entry<CanClose_Entry>(CAN_CLOSE)(1) : 1; }

int Editor_SaveModified() { return on() ? entry<SaveModified_Entry>(SAVE_MODIFIED)(0) : 1; }

// Here 0 without an editor means that nothing was loaded, unlike the 1 of the two wrappers above.
int Editor_LoadFile(const char* file) { return on() ? entry<LoadFile_Entry>(LOAD_FILE)(file) : 0; }

int Editor_ExternalLoadFile(const char* parameter) {
  return on() ? entry<ExternalLoadFile_Entry>(EXTERNAL_LOAD_FILE)(parameter) : 0;
}

int Editor_ShowParseError(const char* file, const char* message, int line, int column) {
  return on() ? entry<ShowParseError_Entry>(SHOW_PARSE_ERROR)(file, message, line, column) : 0;
}

HMENU Editor_GetMenuHandle(int popup) { return on() ? entry<GetMenuHandle_Entry>(GET_MENU_HANDLE)(popup) : nullptr; }

void Editor_ShowMessages(int show) {
  if (on()) entry<ShowMessages_Entry>(SHOW_MESSAGES)(show);
}
