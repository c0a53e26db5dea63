#pragma once
// The status bar at the foot of the main window, in seven parts: part 0 shows menu help and
// status texts, part 5 the pixels traced per second, part 6 the elapsed time.
#include <windows.h>

bool Create_Status_Bar(HWND main_window);
HWND Status_Bar_Handle();
int Status_Bar_Height();
// Keeps the bar along the bottom of the main window, its parts fitted to its width.
void Resize_Status_Bar();
void Size_Status_Bar();
// Any thread.  Part 0 leaves out the engine's clock readings and fragments.
void Status_Text(int part, const char* text);
void Status_Text(const char* text);  // part 0
// The hint of a highlighted menu item in part 0.
void Menu_Help(int item);
// Parts 5 and 6 from the render's counters: while it runs and once it has ended.
void Show_Render_Figures(long long now);
