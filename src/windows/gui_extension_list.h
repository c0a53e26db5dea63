#pragma once
// The accepted GUI extensions and what the front end does with them that needs no Win32:
// the checks an extension must pass before it is kept, the broadcasts of every hook, the
// owner of a menu command, and the texts of the state record.  Loading the DLLs, their
// menus and the request callback are Windows matters (gui_extensions.cpp).
#include <memory>
#include <string>
#include <vector>

#include "windows/gui_extension_interface.h"

struct GuiExtension {
  PointerBlock hooks;  // AssignPixel is null for interface version 100
  int IniID = 0;       // the number of its ExtDll%02d key
  ExtensionRecord record = {};
  void* module = nullptr;  // the DLL, freed by whoever loaded it
};

struct GuiExtensions {
  std::vector<std::unique_ptr<GuiExtension>> list;  // in the order of the settings keys
  // The UseExtensions setting: while it is off nothing is called (Destroy excepted).
  const int* enabled = nullptr;
  bool on() const { return enabled != nullptr && *enabled != 0; }
};
extern GuiExtensions Gui_Extensions;

// What an extension is checked in.  The menu check answers false when the handle is no
// menu, else lists every command id of the menu and its submenus (separators left out).
struct AdmissionContext {
  std::string file;  // the DLL's file name without folder, as messages show it
  std::string path;  // as written in the settings
  int ini_id = 0;
  int first_menu_id = GUIEXT_FIRST_MENU_ID;
  void* program_instance = nullptr;
  void* main_window = nullptr;
  GuiExtRequestCallback request_callback = nullptr;
  bool (*menu_ids)(void* menu, std::vector<unsigned>& ids) = nullptr;
};

// The node of an accepted extension, or none; the messages to print either way.
struct Admission {
  std::unique_ptr<GuiExtension> node;
  std::vector<std::string> messages;
};

// Gets the pointer block, checks it, calls Init and checks what the extension registered.
Admission Admit_Gui_Extension(GuiExtGetPointers get_pointers, const AdmissionContext& context);

// The first menu id of the n-th accepted extension (0, 1, ...).
int Extension_First_Menu_Id(int accepted);

// Broadcasts: each does nothing (and answers 0) while extensions are off.
int Ext_Event(int code, int argument);  // the OR of all answers
int Ext_Display_Plot(int x, int y, int r, int g, int b, int a);  // the last extension's answer
void Ext_Display_Plot_Rect(int x1, int y1, int x2, int y2, int r, int g, int b, int a);
void Ext_Win_Pre_Pixel(int x, int y, float* colour);
void Ext_Win_Post_Pixel(int x, int y, float* colour);
int Ext_Assign_Pixel(int x, int y, float* colour);  // the last extension's answer
// True when an extension ran the command itself; its exit code is then in exit_code.
bool Ext_Win_System(const char* command, int* exit_code);
void Ext_Buffer_Message(int kind, const char* text);
// The extensions may rewrite a tool command; the rewritten text when not empty, else the
// command as it was.
std::string Ext_Parse_Tool_Command(const std::string& command);
// True when an extension took the file; scene and INI files are never offered.
bool Ext_Drag_Function(const std::string& file, int reason);
// A command id of an extension's menu: the owner's answer; 1 with no owner or while off.
int Ext_Menu_Select(int command);
std::string Ext_Menu_Tip(int command);
// Every extension's Destroy, in list order, whether extensions are on or off; the list is
// emptied, and each node's module goes to the release function.
void Ext_Destroy_All(void (*release)(void* module));

// A text field of the state record gets the text, cut to fit with its terminator.
template <size_t N>
void Put_State_Text(char (&field)[N], const std::string& text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(field, n);
  field[n] = '\0';
}
// A text field as the extension left it: up to its terminator, at most N - 1 characters.
template <size_t N>
std::string Take_State_Text(const char (&field)[N]) {
  size_t n = 0;
  while (n < N - 1 && field[n] != '\0') n++;
  return std::string(field, n);
}
