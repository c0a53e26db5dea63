#pragma once
// The off-screen picture the render window shows: a bottom-up 24-bit DIB that the render
// thread writes pixel by pixel, each finished line copied to the screen at once.
#include <windows.h>

// Allocates a zero-filled picture of this size in place of the old one; false when memory
// runs out.
bool Create_Display_Bitmap(int width, int height);
void Free_Display_Bitmap();
bool Display_Bitmap_Exists();
int Display_Width();
int Display_Height();

// Draws the picture 1:1 with its top-left corner at (x, y); false without a picture.
bool Draw_Display_Bitmap(HDC dc, int x, int y);

// The drawing of the engine's plot calls.  A plot at x or y -1 resets the line state.
void Plot_Display_Pixel(int x, int y, int r, int g, int b);
void Plot_Display_Rect(int x1, int y1, int x2, int y2, int r, int g, int b);
// Repaints the whole render window (the frame is done).
void Repaint_Display();
