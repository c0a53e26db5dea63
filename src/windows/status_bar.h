#pragma once
// The status bar at the foot of the main window; its first part shows the engine's status
// line and the front end's short notes.
#include <windows.h>

bool Create_Status_Bar(HWND main_window);
HWND Status_Bar_Handle();
int Status_Bar_Height();
// Keeps the bar along the bottom of the main window.
void Resize_Status_Bar();
// Any thread.
void Status_Text(const char* text);
// A numbered part of the bar: 5 the pixels per second (centred), 6 the elapsed time.
void Status_Part_Text(int part, const char* text);
