#pragma once
// The two menu sets, the main menu bar and the right-click popups, kept in step: every
// change of a command's state goes to both.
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
// Moves a radio-style mark inside a group of commands.
void Check_Menu_Group(int first, int last, int step, int chosen);
// Redraws the bar when it was altered.
void Draw_Menu_Bar();

// The states that follow a render starting (true) and ending (false).
void Set_Rendering_Menus(bool rendering);
