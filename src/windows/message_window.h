#pragma once
// The message window: the newest lines of the message ring, scrolled to the end as lines
// arrive.  Its window text (WM_GETTEXT) is every line of the ring, so that other programs
// (and screen readers) can read it.
#include <windows.h>

LRESULT CALLBACK Message_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
HWND Create_Message_Window(HWND parent);
HWND Message_Window_Handle();
// Creates the font from the settings and empties the ring; false after a failure box.
bool Init_Message_Display();
void Destroy_Message_Display();
// Average character width and line height of the message font.
SIZE Message_Character_Size();
// Copies the lines shown in the window to the clipboard.
void Copy_Messages();
