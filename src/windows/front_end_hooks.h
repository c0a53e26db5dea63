#pragma once
// Components that plug into the commands and dialogs: the editor DLL, the GUI extensions,
// the tool menu, the tips, the legal statement and the demo.  Each fills its slots when it
// starts; an empty slot means the component is absent, and the commands act as the Parts
// say they act without it (no editor, no extension takes a file, no tools).
#include <windows.h>

#include <string>

struct EditorHooks {
  // Set while the editor DLL is loaded and in use.
  bool (*active)() = nullptr;
  bool (*message_tab_active)() = nullptr;
  // The current file tab's path; empty on the message tab.
  std::string (*current_file)() = nullptr;
  bool (*can_close)() = nullptr;
  bool (*save_modified)() = nullptr;
  // Opens a file in a tab; false when it could not.
  bool (*load_file)(const std::string& path) = nullptr;
  // A file another program or an extension asked the editor to open (message 2224); the
  // editor's answer is the message's.
  LRESULT (*external_load_file)(const std::string& path) = nullptr;
  // The editor's own commands of the program's menus: 2087, 2325, 2330, 2345, 2395, 2400, 2460.
  void (*command)(int command) = nullptr;
  // Popups 0 .. 5 of the editor's menus.
  HMENU (*menu_handle)(int which) = nullptr;
};

struct FrontEndHooks {
  EditorHooks editor;
  // GUI extensions.  Returns true when an extension took the file; the codes: 0 a dropped
  // file, 1 a file to render (also the render-file message), 2 the preset scene, 3 the render
  // settings dialog's, 4 a browsed file, 5 queued.
  bool (*offer_file_to_extensions)(int code, const std::string& file) = nullptr;
  // The main window's events: 10 timer tick, 11 size, 12 move, 13 close, 14 destroy.
  void (*extensions_event)(int event, int argument) = nullptr;
  std::string (*extension_menu_help)(int command) = nullptr;
  // GUI extensions: a command of an extension's menu (0x4000 .. 0x4FFF), and a tool command
  // as the extensions rewrote it (the command itself when none did).
  int (*extension_command)(int command) = nullptr;
  std::string (*rewrite_tool_command)(const std::string& command) = nullptr;
  // The tool menu: reload, a tool's command text expanded, a tool's help, its Debug flag.
  void (*reload_tool_menu)() = nullptr;
  bool (*expand_tool_command)(int tool, std::string& command, std::string& expanded) = nullptr;
  std::string (*tool_menu_help)(int tool) = nullptr;
  bool (*tool_debug)() = nullptr;
  // The rerun menu rebuilt from the rerun files.
  void (*build_rerun_menu)() = nullptr;
  // Tip of the day, legal statement, demo.
  void (*show_tip_dialog)() = nullptr;
  void (*show_legal_statement)() = nullptr;
  void (*save_legal_statement)() = nullptr;
  // Command 2025 from the menu: false when the demo files cannot be written.
  bool (*run_demo_from_menu)() = nullptr;
};

extern FrontEndHooks Hooks;

// Shorthands with the absent component's answers.
bool Editor_Active();
bool Editor_Message_Tab_Active();
bool Offer_To_Extensions(int code, const std::string& file);
void Extensions_Event(int event, int argument);
