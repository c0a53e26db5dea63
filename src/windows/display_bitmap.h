#pragma once
// The off-screen picture the render window shows: a bottom-up DIB that the render thread
// writes pixel by pixel.  On true-colour screens it holds 24-bit pixels; on screens of 256
// colours or fewer, or when Use8BitMode forces it, 8-bit indices of the colour cube with an
// ordered dither.  Each finished line is copied to the screen when the next one starts.
// Also the display palette, and the DIB utilities that load .bmp files and bitmap
// resources for the other windows.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "windows/dib_file.h"

// The icon of a minimised window: the picture is drawn into its 36 x 36 pixels.
constexpr int ICON_SIZE = 36;

// The screen as last read (start-up, and command 2055), and the display mode that follows
// from it: 8 on screens of 8 bits or fewer or when Use8BitMode is on, else 24.
struct DisplayCaps {
  int depth = 24;
  int width = 0, height = 0;
  int mode = 24;
};
extern DisplayCaps Display_Caps;

void Get_Display_Caps();
// The palette of the 8-bit display (none on true-colour screens in 24-bit mode).
extern HPALETTE Display_Palette;
// Without entries: the 256-entry display palette, whose colours also become the 8-bit
// bitmap's colour table.  With entries: a palette of those colours.  None unless the screen
// depth or the display mode is 8.
HPALETTE Create_Display_Palette(const RGBQUAD* entries, int count);
// Realises and drops a palette of 256 black entries, so the system palette starts clean.
void Reset_System_Palette();
// Start-up: the screen, a clean system palette and the display palette.
void Init_Display_Palette();
// Command 2055 and start-up: says which bitmap the next render uses.
void Print_Display_Mode();
// Command 2055: reads the screen again and makes a new display palette; the picture already
// on screen keeps its format.
void Follow_8_Bit_Setting();
void Free_Display_Palette();
// Selects and realises the display palette (if any) in a device context; returns the old one.
HPALETTE Select_Display_Palette(HDC dc);

// Allocates a zero-filled picture of this size in the display mode, in place of the old
// one; false when memory runs out.
bool Create_Display_Bitmap(int width, int height);
void Free_Display_Bitmap();
bool Display_Bitmap_Exists();
int Display_Width();
int Display_Height();
// The percentage of the render's lines that reached the screen; -1 before the first.
int Display_Progress();

// Paint the picture 1:1 with its top-left corner at (x, y), or stretched into a rectangle;
// false without a picture.
bool Draw_Display_Bitmap(HDC dc, int x, int y);
bool Stretch_Display_Bitmap(HDC dc, int x, int y, int width, int height);

// The drawing of the engine's plot calls (render thread).  A plot at x or y -1 resets the
// line state; plots outside the picture are ignored.
void Plot_Display_Pixel(int x, int y, int r, int g, int b);
void Plot_Display_Rect(int x1, int y1, int x2, int y2, int r, int g, int b);
// Repaints the whole render window (the frame is done).
void Repaint_Display();

// Reads a .bmp file; empty for a missing file, a file that is no uncompressed BMP, or sizes
// that do not add up.
PackedDib Read_Dib_File(const std::string& path);
int dib_colour_count(const BITMAPINFOHEADER& header);
int dib_palette_size(const BITMAPINFOHEADER& header);
const uint8_t* dib_bits(const BITMAPINFOHEADER* header);
// A device bitmap made from a packed DIB with the palette selected; none on failure.
HBITMAP Bitmap_From_Dib(const BITMAPINFOHEADER* dib, HPALETTE palette);
HBITMAP Dib_To_Bitmap(const PackedDib& dib, HPALETTE palette);
// A bitmap resource made with the display palette; its size in *size.
HBITMAP Load_Resource_Bitmap(int id, SIZE* size);
