#pragma once
// The main window: menu bar, message area and status bar; it dispatches commands, counts
// the one-second timer and takes the private messages of the render thread and of a second
// instance.
#include <windows.h>

#include <atomic>

extern HWND Main_Window;
extern HACCEL Accelerator_Table;
// Ticks of the one-second timer (read by the render thread's title progress).
extern std::atomic<int> Timer_Ticks;
// The parameter of the quit message when the main window is destroyed: the program's status.
extern int Main_Quit_Code;

LRESULT CALLBACK Main_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
HWND Create_Main_Window(HINSTANCE instance);
// Places the message window between the top of the client area and the status bar.
void Layout_Message_Area(bool erase);
// Applies the saved placement of the main window.
void Show_Main_Window();
