#pragma once
// The entries of a tab editor DLL in the order the program looks them up, the versions it
// works with and where it looks for the DLL.  No Win32 here: it is tested natively.
#include <array>
#include <functional>
#include <optional>
#include <string>

enum EditorEntry {
  CREATE_TAB_WINDOW, SET_WINDOW_POSITION, SET_MESSAGE_WINDOW, RESTORE_STATE, SAVE_STATE, SELECT_FILE, BROWSE_FILE,
  LOAD_FILE, CLOSE_FILE, SAVE_FILE, EXTERNAL_LOAD_FILE, GET_TAB, GET_FLAGS, GET_FILENAME, NEXT_TAB, CAN_CLOSE,
  SAVE_MODIFIED, SHOW_MESSAGES, DISPATCH_MENU_ID, SET_VISIBLE, GET_MENU_HANDLE, SET_NOTIFY_BASE, UPDATE_MENUS,
  GET_CONTEXT_HELP, SET_TAB_FOCUS, SHOW_PARSE_ERROR, PASS_ON_MESSAGE, EDITOR_ENTRY_COUNT
};

extern const std::array<const char*, EDITOR_ENTRY_COUNT> Editor_Entry_Names;
constexpr const char* EDITOR_VERSION_ENTRY = "GetDLLVersion";
constexpr unsigned EDITOR_DLL_VERSION = 0x202;
constexpr unsigned EDITOR_DLL_OLDEST_VERSION = 0x201;
constexpr const char* EDITOR_DLL_NAME = "tabedit.dll";

using EditorEntryTable = std::array<void*, EDITOR_ENTRY_COUNT>;
// Looks the entries up in table order; the name of the first one missing, or none when all
// were found (only then is the table complete).
std::optional<std::string> Resolve_Editor_Entries(const std::function<void*(const char*)>& lookup,
                                                  EditorEntryTable& table);

bool Editor_Version_Accepted(unsigned version);
// "ERROR : Wrong editor DLL version [expected 0202, got %04x]."
std::string Editor_Version_Error(unsigned version);

// Where the DLL is loaded from: first the program's own folder (taken from the program's
// path), then the home folder's bin folder.  Never the current folder, which may be any
// folder of downloaded files.
std::array<std::string, 2> Editor_Dll_Paths(const std::string& program_path, const std::string& home);
