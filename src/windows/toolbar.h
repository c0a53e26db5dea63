#pragma once
// The rebar above the message area: the main toolbar, the render animation, a spacer, the
// box that picks the preset INI file's section, and the small toolbar of help buttons.
#include <windows.h>

HWND Create_Rebar(HWND main_window);
// Creates the five bands; returns the main toolbar, or none when it or its images failed.
HWND Create_Toolbars(HWND rebar);
void Destroy_Toolbars();
HWND Main_Toolbar();

// The height the message area leaves above itself: 0 while the toolbar is hidden.
int Toolbar_Height();
// UseToolbar changed: the rebar is shown or hidden and the main window laid out again.
void Show_Toolbar(bool shown);
// The main window's size changed.
void Resize_Rebar();
// Notifications reaching the main window: the rebar's height, the buttons' tooltips.
LRESULT Toolbar_Notify(const NMHDR* header);

// The button of a command, on whichever toolbar has it (nothing when none has).
void Enable_Toolbar_Button(int command, bool enabled);
void Show_Toolbar_Button(int command, bool shown);
void Check_Toolbar_Button(int command, bool pressed);
bool Toolbar_Button_Checked(int command);
// The toolbar sent the command (a click), not a menu, a key or another program.
bool From_Toolbar(LPARAM command_source);

// The section box holds the preset INI file's sections, the chosen one selected.
void Fill_Section_Box();
// The section box sent a notification: the chosen section becomes the preset section.
void Section_Box_Changed();
