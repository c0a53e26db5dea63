// The progress figures of a render: percentage, pixels per second, elapsed time.
#include <gtest/gtest.h>

#include "windows/render_progress.h"

namespace {

TEST(RenderProgress, Percentage) {
  // Lines 0..47 of a whole picture; the last line gives 100.
  EXPECT_EQ(Progress_Percentage(0, 0, 48), 2);
  EXPECT_EQ(Progress_Percentage(23, 0, 48), 50);
  EXPECT_EQ(Progress_Percentage(47, 0, 48), 100);
  // A region of lines 10..19.
  EXPECT_EQ(Progress_Percentage(10, 10, 20), 10);
  EXPECT_EQ(Progress_Percentage(19, 10, 20), 100);
  EXPECT_EQ(Progress_Percentage(5, 10, 20), 0);
  EXPECT_EQ(Progress_Percentage(3, 10, 10), 0);
}

TEST(RenderProgress, PixelsPerSecond) {
  EXPECT_EQ(Pixels_Per_Second_Text(1000, 0), "");
  EXPECT_EQ(Pixels_Per_Second_Text(1000, 3), "333 PPS");
  EXPECT_EQ(Pixels_Per_Second_Text(4000000000u, 1), "4000000000 PPS");
}

TEST(RenderProgress, Elapsed) {
  EXPECT_EQ(Format_Elapsed(100, 190061, 0), "2d 04h 46m 01s");
  EXPECT_EQ(Format_Elapsed(100, 190061, 61), "2d 04h 45m 00s");
  EXPECT_EQ(Format_Elapsed(100, 100, 0), "0d 00h 00m 00s");
  EXPECT_EQ(Format_Elapsed(100, 90, 5), "0d 00h 00m 00s");
}

}  // namespace
