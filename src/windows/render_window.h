#pragma once
// The render window: shows the display bitmap while and after a render, 1:1 with scroll
// bars when the picture is larger than the window, stretched when maximised.  A rectangle
// dragged on it becomes a region rendered once (or, with Shift, a region appended to the
// command line through the render settings dialog).
#include <windows.h>

#include <string>

LRESULT CALLBACK Render_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Answer to the open-display request: a new window and a new bitmap of the image's size;
// 0 when both exist, 1 after a failure box.
LRESULT Open_Render_Display(int width, int height);
// Destroys the window and frees the bitmap (before a new render, at shutdown).  While a
// render runs the bitmap stays: the render thread draws into it.
void Destroy_Render_Window();
// Command 2195: closes the window and keeps its picture, so that it can be shown again.
void Close_Render_Window();
// Command 2030: the window closed with its picture kept comes back.
void Redisplay_Render_Window();
// Command 2180, after KeepAboveMain flipped: an open window is made again with its new owner.
void Recreate_Render_Window();
bool Render_Window_Can_Redisplay();

// The main window was minimised (hide) or restored (show): the render window follows when
// the settings say so.
void Hide_Render_Window_With_Main();
void Show_Render_Window_With_Main();
// Going to the notification area hides the window, coming back shows it.
void Show_Render_Window(bool show);
bool Render_Window_Hidden_With_Main();

// Any thread.
HWND Render_Window_Handle();
POINT Render_Window_Scroll();
void Set_Render_Window_Title(const char* title);

// A shift-dragged region waiting for the render settings dialog, which appends it to the
// command line it shows and makes it the one-shot region; taking it clears it.
std::string Take_Pending_Region();
