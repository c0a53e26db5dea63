#pragma once
// The render window: shows the display bitmap while and after a render.
#include <windows.h>

LRESULT CALLBACK Render_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Answer to the open-display request: a new window and a new bitmap of the image's size;
// 0 when both exist, 1 after a failure box.
LRESULT Open_Render_Display(int width, int height);
// Destroys the window and frees the bitmap (before a new render, at shutdown).
void Destroy_Render_Window();
// Closes the window and keeps its picture, so that it can be shown again.
void Close_Render_Window();
bool Render_Window_Can_Redisplay();

HWND Render_Window_Handle();
POINT Render_Window_Scroll();
void Set_Render_Window_Title(const char* title);
// Shows a closed render window's picture again.
void Redisplay_Render_Window();
// An open render window is made again (its owner follows KeepAboveMain), keeping its picture.
void Recreate_Render_Window();
