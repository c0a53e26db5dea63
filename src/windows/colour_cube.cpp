/*
 * Turns a 24-bit pixel into one palette index by table lookup; the tables and the palette are
 * built at compile time. Cube_Index takes one threshold from the pixel's position, applies it to
 * the three channels and adds their levels, weighted 1, 6 and 36, to the cube's first index. The
 * palette builder stores the cube in the same order, so the two must change together.
 */
#include "windows/colour_cube.h"

#include <algorithm>

namespace {

// The recursive ordered-dither matrix: M(2n) has 4M(n) at top left, 4M(n) + 2 at top right,
// 4M(n) + 3 at bottom left and 4M(n) + 1 at bottom right.
struct DitherMatrix {
  int m[8][8] = {};  // m[row][column], 0..63
  constexpr DitherMatrix() {
    m[0][0] = 0;
    for (int n = 1; n < 8; n *= 2) {
      for (int r = n - 1; r >= 0; r--)
        for (int c = n - 1; c >= 0; c--) {
          // The old value is read before its cell is overwritten. The first pass turns 0 into the
          // rows 0 2 and 3 1; the second turns the 2 at row 0, column 1 into 8, 10, 11 and 9.
          const int v = 4 * m[r][c];
          m[r][c] = v;
          m[r][c + n] = v + 2;
          m[r + n][c] = v + 3;
          m[r + n][c + n] = v + 1;
        }
    }
  }
};

struct Tables {
  int threshold[8][8] = {};  // [row y mod 8][column x mod 8], 0..50
  int level_of[256] = {};    // v / 51
  int rest_of[256] = {};     // v mod 51
  int green_step[CUBE_LEVELS] = {};
  int blue_step[CUBE_LEVELS] = {};
  constexpr Tables() {
    const DitherMatrix d;
    // The largest entry gives 63 * 51 / 64 = 50, so a threshold stays below one cube step.
    for (int r = 0; r < 8; r++)
      for (int c = 0; c < 8; c++) threshold[r][c] = d.m[r][c] * CUBE_STEP / 64;
    for (int v = 0; v < 256; v++) {
      level_of[v] = v / CUBE_STEP;
      rest_of[v] = v % CUBE_STEP;
    }
    for (int l = 0; l < CUBE_LEVELS; l++) {
      green_step[l] = CUBE_LEVELS * l;
      blue_step[l] = CUBE_LEVELS * CUBE_LEVELS * l;
    }
  }
};

constexpr Tables tables;

constexpr std::array<PaletteEntry, PALETTE_SIZE> make_palette() {
  std::array<PaletteEntry, PALETTE_SIZE> p = {};
  // blue, green, red
  constexpr PaletteEntry vga[16] = {{0, 0, 0},       {168, 0, 0},     {0, 168, 0},    {168, 168, 0},
                                    {0, 0, 168},     {168, 0, 168},   {0, 84, 168},   {168, 168, 168},
                                    {84, 84, 84},    {252, 84, 84},   {84, 252, 84},  {252, 252, 84},
                                    {84, 84, 252},   {252, 84, 252},  {84, 252, 252}, {252, 252, 252}};
  for (int i = 0; i < 16; i++) p[i] = vga[i];
  constexpr uint8_t greys[4] = {0, 20, 32, 44};
  for (int i = 0; i < 4; i++) p[16 + i] = {greys[i], greys[i], greys[i]};
  for (int b = 0; b < CUBE_LEVELS; b++)
    for (int g = 0; g < CUBE_LEVELS; g++)
      for (int r = 0; r < CUBE_LEVELS; r++)
        p[CUBE_FIRST + r + CUBE_LEVELS * g + CUBE_LEVELS * CUBE_LEVELS * b] = {
            static_cast<uint8_t>(CUBE_STEP * b), static_cast<uint8_t>(CUBE_STEP * g),
            static_cast<uint8_t>(CUBE_STEP * r)};
  constexpr PaletteEntry muted[10] = {{44, 64, 64}, {44, 64, 60}, {44, 64, 52}, {44, 64, 48}, {44, 64, 44},
                                      {48, 64, 44}, {52, 64, 44}, {60, 64, 44}, {64, 64, 44}, {64, 60, 44}};
  // The cube's 216 entries end at 235, so these follow it directly.
  for (int i = 0; i < 10; i++) p[236 + i] = muted[i];
  // Ten slots for the eight bright colours, from dark grey at 246 to white at 255: the first
  // three hold dark grey.
  for (int i = 0; i < 10; i++) p[246 + i] = vga[i < 2 ? 8 : 6 + i];
  return p;
}

constexpr std::array<PaletteEntry, PALETTE_SIZE> palette = make_palette();

}  // namespace

const std::array<PaletteEntry, PALETTE_SIZE>& Palette_Table() { return palette; }

// Masking with 7 also wraps negative coordinates: -1 becomes 7.
int Dither_Threshold(int x, int y) { return tables.threshold[y & 7][x & 7]; }

int Cube_Level(int value, int threshold) {
  const int v = std::clamp(value, 0, 255);
  // For 100 the level is 1 and the rest 49, so thresholds 0 to 48 give level 2 and the others
  // level 1. 255 has no rest, which keeps the result from passing level 5.
  return tables.level_of[v] + (threshold < tables.rest_of[v] ? 1 : 0);
}

uint8_t Cube_Index(int x, int y, int red, int green, int blue) {
  const int d = Dither_Threshold(x, y);
  return static_cast<uint8_t>(CUBE_FIRST + Cube_Level(red, d) + tables.green_step[Cube_Level(green, d)] +
                              tables.blue_step[Cube_Level(blue, d)]);
}

// Five pixels at 24 bits take 15 bytes and are padded to 16.
int Dib_Row_Stride(int width, int bits) { return (width * (bits / 8) + 3) / 4 * 4; }
