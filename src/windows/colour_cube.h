#pragma once
// The 8-bit display's colours: the built-in 256-entry palette table, whose indices 20..235
// hold a 6 x 6 x 6 colour cube, and the 8 x 8 ordered dither that reduces a pixel to it.
// Also the row layout of the display's bottom-up DIB.  No Win32 here, so the rules are
// tested natively.
#include <array>
#include <cstdint>

struct PaletteEntry {
  uint8_t blue, green, red;
};

constexpr int PALETTE_SIZE = 256;
// Index of cube level (0, 0, 0); level (r, g, b) is at CUBE_FIRST + r + 6g + 36b.
constexpr int CUBE_FIRST = 20;
constexpr int CUBE_LEVELS = 6;
// The value of a cube level is 51 x level.
constexpr int CUBE_STEP = 51;

// Sixteen VGA colours, four greys, the cube, ten muted colours and the bright VGA colours.
const std::array<PaletteEntry, PALETTE_SIZE>& Palette_Table();

// The dither threshold (0..50) of the pixel (x, y): the recursive 8 x 8 ordered-dither
// matrix at row y mod 8 and column x mod 8, scaled from 0..63 to 0..50.
int Dither_Threshold(int x, int y);
// The cube level (0..5) of a channel value (clamped to 0..255) at a dither threshold.
int Cube_Level(int value, int threshold);
// The palette index of the pixel (x, y) with these channels.
uint8_t Cube_Index(int x, int y, int red, int green, int blue);

// Bytes of one DIB row of this width at 8 or 24 bits per pixel: a multiple of 4.
int Dib_Row_Stride(int width, int bits);
// The row of a bottom-up DIB that holds image row y.
inline int Dib_Row_Of(int y, int height) { return height - 1 - y; }
