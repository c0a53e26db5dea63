#include "windows/editor_entries.h"

#include <cstdio>

const std::array<const char*, EDITOR_ENTRY_COUNT> Editor_Entry_Names = {
    "CreateTabWindow", "SetWindowPosition", "SetMessageWindow", "RestoreState", "SaveState",     "SelectFile",
    "BrowseFile",      "LoadFile",          "CloseFile",        "SaveFile",     "ExternalLoadFile", "GetTab",
    "GetFlags",        "GetFilename",       "NextTab",          "CanClose",     "SaveModified",  "ShowMessages",
    "DispatchMenuId",  "SetVisible",        "GetMenuHandle",    "SetNotifyBase", "UpdateMenus",  "GetContextHelp",
    "SetTabFocus",     "ShowParseError",    "PassOnMessage"};

std::optional<std::string> Resolve_Editor_Entries(const std::function<void*(const char*)>& lookup,
                                                  EditorEntryTable& table) {
  table.fill(nullptr);
  for (int i = 0; i < EDITOR_ENTRY_COUNT; i++) {
    table[i] = lookup(Editor_Entry_Names[i]);
    if (table[i] == nullptr) {
      table.fill(nullptr);
      return std::string(Editor_Entry_Names[i]);
    }
  }
  return std::nullopt;
}

bool Editor_Version_Accepted(unsigned version) {
  return version == EDITOR_DLL_OLDEST_VERSION || version == EDITOR_DLL_VERSION;
}

std::string Editor_Version_Error(unsigned version) {
  char text[96];
  std::snprintf(text, sizeof text, "ERROR : Wrong editor DLL version [expected %04x, got %04x].", EDITOR_DLL_VERSION,
                version);
  return text;
}

std::array<std::string, 2> Editor_Dll_Paths(const std::string& program_path, const std::string& home) {
  const size_t slash = program_path.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? std::string() : program_path.substr(0, slash + 1);
  // A relative name would be searched for in the current folder too: a path without its
  // folder gives no place at all.
  std::array<std::string, 2> paths;
  if (!folder.empty()) paths[0] = folder + EDITOR_DLL_NAME;
  if (!home.empty()) {
    const bool closed = home.back() == '\\' || home.back() == '/';
    paths[1] = home + (closed ? "" : "\\") + "bin\\" + EDITOR_DLL_NAME;
  }
  return paths;
}
