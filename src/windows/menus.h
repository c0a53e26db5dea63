#pragma once
// The two menu sets, the main menu bar and the right-click popups, kept in step: every
// change of a command's state goes to both, and to the toolbar button of the same command.
#include <windows.h>

void Load_Menus(HINSTANCE instance);
void Destroy_Menus();
// The menu bar of the main window (attached when the window is created).
HMENU Main_Menu_Bar();
// A right-click menu: 0 the main window's, 1 the render window's; none without them.
HMENU Popup_Menu(int index);
// Opens it at a point of the screen; its commands go to the main window.
void Open_Popup_Menu(int index, POINT at);

void Enable_Menu_Item(int command, bool enabled);
void Check_Menu_Item(int command, bool checked);
// Gives the command a new text in both sets.
void Modify_Menu_Item(int command, const char* text);
// Gives the command new flags, number and text in both sets.
void Modify_Menu_Item(int command, UINT flags, int new_command, const char* text);
void Delete_Menu_Item(int command);
// Removes every item; popups taken out stay alive.
void Clear_Menu(HMENU menu);
// Moves a radio-style mark inside a group of commands.
void Check_Menu_Group(int first, int last, int step, int chosen);
// Redraws the bar when it was altered.
void Draw_Menu_Bar();

// The bar with the program's own popups; editor_file, when given, stands for File.
void Build_Main_Menu(HMENU bar, HMENU editor_file);
// The bar of an editor file tab: the editor's six popups (File, Edit, Search, Text, Editor,
// Insert, in that order), then the program's Render, Options, Tools, GUI-Extensions, Help.
void Build_Editor_Menu(HMENU bar, const HMENU editor_popups[6]);

// The states that follow a render starting (true) and ending (false).
void Set_Rendering_Menus(bool rendering);

// The registered message through which other programs read a command's state.
UINT Command_State_Message();
LRESULT Answer_Command_State(WPARAM command, LPARAM reply_window);

// Rerun history and tool menu: the popups they fill (none before the menus are loaded).
HMENU Rerun_Popup();
HMENU Tools_Popup();
