// The 8-bit display's palette table, ordered dither and colour cube.
#include <gtest/gtest.h>

#include <cmath>

#include "windows/colour_cube.h"

namespace {

int level_of_index(int index, int channel) {
  const int cube = index - CUBE_FIRST;
  return channel == 0 ? cube % 6 : channel == 1 ? cube / 6 % 6 : cube / 36;
}

TEST(ColourCube, DitherMatrixRowsAndColumns) {
  // x picks the column of the recursive matrix and y its row; its first column, scaled to
  // 0..50, reads down the y direction.
  const int first_column[8] = {0, 38, 9, 47, 2, 40, 11, 50};
  const int first_row[8] = {0, 25, 6, 31, 1, 27, 7, 33};
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(Dither_Threshold(0, i), first_column[i]) << i;
    EXPECT_EQ(Dither_Threshold(i, 0), first_row[i]) << i;
  }
  // Every threshold from the 64 matrix values 0..63 appears once.
  int seen[64] = {};
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      const int d = Dither_Threshold(x, y);
      ASSERT_GE(d, 0);
      ASSERT_LE(d, 50);
      bool found = false;
      for (int k = 0; k < 64 && !found; k++)
        if (k * 51 / 64 == d && !seen[k]) seen[k] = found = true;
      EXPECT_TRUE(found) << x << "," << y;
    }
}

TEST(ColourCube, IndicesOfPlainColours) {
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      EXPECT_EQ(Cube_Index(x, y, 255, 255, 255), 235);
      EXPECT_EQ(Cube_Index(x, y, 0, 0, 0), 20);
      // Exact cube levels need no dither: 51, 102 and 204.
      EXPECT_EQ(Cube_Index(x, y, 51, 102, 204), 20 + 1 + 6 * 2 + 36 * 4);
      // Channels outside 0..255 are clamped.
      EXPECT_EQ(Cube_Index(x, y, -40, 300, 1000), 20 + 0 + 6 * 5 + 36 * 5);
    }
}

TEST(ColourCube, GreyOf128AlongTheFirstRow) {
  const int expected[8] = {3, 3, 3, 2, 3, 2, 3, 2};
  for (int x = 0; x < 8; x++) EXPECT_EQ(Cube_Level(128, Dither_Threshold(x, 0)), expected[x]) << x;
  // The pixels (0, 0) and (3, 0) of a grey 128 picture show 153 and 102.
  EXPECT_EQ(Cube_Index(0, 0, 128, 128, 128), 20 + 3 * (1 + 6 + 36));
  EXPECT_EQ(Cube_Index(3, 0, 128, 128, 128), 20 + 2 * (1 + 6 + 36));
}

TEST(ColourCube, DitherKeepsTheMeanAndRepeatsEveryEightPixels) {
  for (int v = 0; v < 256; v++) {
    double sum = 0;
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) {
        const int index = Cube_Index(x, y, v, v, v);
        ASSERT_EQ(index, Cube_Index(x + 8, y + 16, v, v, v));
        const int level = level_of_index(index, 0);
        ASSERT_EQ(level, level_of_index(index, 1));
        ASSERT_EQ(level, level_of_index(index, 2));
        // Only the two levels around the value are used.
        ASSERT_TRUE(level == v / 51 || level == v / 51 + 1) << v;
        sum += CUBE_STEP * level;
      }
    EXPECT_NEAR(sum / 64, v, 1.0) << v;
  }
  // Neighbours along a line differ for a mid grey.
  EXPECT_NE(Cube_Index(0, 0, 128, 128, 128), Cube_Index(3, 0, 128, 128, 128));
}

TEST(ColourCube, PaletteTable) {
  const auto& p = Palette_Table();
  for (int b = 0; b < 6; b++)
    for (int g = 0; g < 6; g++)
      for (int r = 0; r < 6; r++) {
        const PaletteEntry& e = p[CUBE_FIRST + r + 6 * g + 36 * b];
        ASSERT_EQ(e.red, 51 * r);
        ASSERT_EQ(e.green, 51 * g);
        ASSERT_EQ(e.blue, 51 * b);
      }
  struct Fixed {
    int index;
    PaletteEntry colour;  // blue, green, red
  } fixed[] = {{0, {0, 0, 0}},         {1, {168, 0, 0}},     {6, {0, 84, 168}},    {7, {168, 168, 168}},
               {8, {84, 84, 84}},      {15, {252, 252, 252}}, {16, {0, 0, 0}},      {19, {44, 44, 44}},
               {236, {44, 64, 64}},    {245, {64, 60, 44}},  {246, {84, 84, 84}},  {255, {252, 252, 252}}};
  for (const Fixed& f : fixed) {
    EXPECT_EQ(p[f.index].blue, f.colour.blue) << f.index;
    EXPECT_EQ(p[f.index].green, f.colour.green) << f.index;
    EXPECT_EQ(p[f.index].red, f.colour.red) << f.index;
  }
}

TEST(ColourCube, RowLayout) {
  struct Case {
    int width, bits, stride;
  } cases[] = {{1, 8, 4}, {4, 8, 4}, {5, 8, 8}, {64, 8, 64}, {1, 24, 4}, {2, 24, 8}, {4, 24, 12}, {5, 24, 16}};
  for (const Case& c : cases) EXPECT_EQ(Dib_Row_Stride(c.width, c.bits), c.stride) << c.width << "x" << c.bits;
  // Image row 0 is the top line on screen and the last row of a bottom-up bitmap.
  EXPECT_EQ(Dib_Row_Of(0, 48), 47);
  EXPECT_EQ(Dib_Row_Of(47, 48), 0);
}

}  // namespace
