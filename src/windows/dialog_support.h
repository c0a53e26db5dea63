#pragma once
// Routines the dialogs share: placing a window over its owner and on the screen, moving
// controls, the sections of an INI file in a combo box, and the front end's warning box.
#include <windows.h>

#include <string>

// Moves the window, keeping its size, so that its centre is the parent's (the desktop's
// when none).
void Centre_Window(HWND parent, HWND window, bool repaint);
// Shrinks the window to at most the area (the desktop when none) and moves it inside.
void Fit_Window_On_Screen(const RECT* area, HWND window);
// The child's rectangle in the parent's client coordinates.
void Get_Control_Rect(HWND parent, HWND child, RECT* rect);
// Moves and resizes a control; a missing control is ignored.
void Move_Dialog_Control(HWND dialog, int id, int dx, int dy, int dwidth, int dheight);

// Fills the combo box with the file's sections (read afresh) and selects the first.
void List_Ini_Sections(const std::string& ini_file, HWND combo);
// Selects the last entry equal to the text ignoring case; -1 when none (the selection stays).
int Select_Combo_Text(HWND combo, const std::string& text);

// A warning box with OK, owned by the main window.
void Message_Box(const char* text, const char* caption);

// The text of a dialog's control (at most limit characters).
std::string Dialog_Text(HWND dialog, int id, int limit = 1024);
