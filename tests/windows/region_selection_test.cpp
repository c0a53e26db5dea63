// A rectangle dragged on the render window, turned into image pixels and region options.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "windows/region_selection.h"

namespace {

// How the engine reads the four region options back (start: the 1-based pixel
// floor(f x size); end: the exclusive pixel floor(f x size)), so that the test sees which
// pixels would be rendered.
ImageRegion rendered_by_engine(const std::string& text, int width, int height) {
  double sc, sr, ec, er;
  EXPECT_EQ(std::sscanf(text.c_str(), " +sc%lf +sr%lf +ec%lf +er%lf", &sc, &sr, &ec, &er), 4) << text;
  EXPECT_TRUE(sc > 0 && sc < 1 && sr > 0 && sr < 1 && ec > 0 && ec <= 1 && er > 0 && er <= 1) << text;
  return {static_cast<int>(sc * width) - 1, static_cast<int>(sr * height) - 1, static_cast<int>(ec * width) - 1,
          static_cast<int>(er * height) - 1};
}

TEST(RegionSelection, ScrolledAndStretchedViews) {
  // 1:1, scrolled: the pixel under the mouse is the client point plus the offsets.
  RegionView scrolled;
  scrolled.scroll_x = 300;
  scrolled.scroll_y = 200;
  scrolled.client_width = 640;
  scrolled.client_height = 480;
  scrolled.image_width = 1600;
  scrolled.image_height = 1200;
  const ImageRegion r = Selected_Region({150, 100}, {50, 20}, scrolled);
  EXPECT_EQ(Region_Title(r), "350,220 - 450,300");
  // Past the client area the point is held at its edge.
  EXPECT_EQ(Point_Title(Image_Point({700, -9}, scrolled)), "939,200");

  // Maximised: a 320 x 240 picture shown at 640 x 480.
  RegionView stretched;
  stretched.client_width = 640;
  stretched.client_height = 480;
  stretched.image_width = 320;
  stretched.image_height = 240;
  stretched.stretched = true;
  EXPECT_EQ(Region_Title(Selected_Region({100, 100}, {300, 200}, stretched)), "50,50 - 150,100");
  EXPECT_EQ(Point_Title(Image_Point({639, 479}, stretched)), "319,239");

  // A small picture in a window wider than it (windows have a least width): right of the
  // picture is black, and the nearest pixel counts; nothing is scaled.
  RegionView small;
  small.client_width = 120;
  small.client_height = 48;
  small.image_width = 64;
  small.image_height = 48;
  EXPECT_EQ(Region_Title(Selected_Region({10, 8}, {100, 30}, small)), "10,8 - 63,30");
}

TEST(RegionSelection, TooSmall) {
  EXPECT_TRUE(Region_Too_Small({10, 10, 12, 60}));
  EXPECT_TRUE(Region_Too_Small({10, 10, 60, 11}));
  EXPECT_FALSE(Region_Too_Small({10, 10, 13, 13}));
}

TEST(RegionSelection, TextRendersExactlyTheSelectedPixels) {
  EXPECT_EQ(Region_Text({50, 50, 150, 100}, 320, 240), " +sc0.160938 +sr0.214583 +ec0.473438 +er0.422917");
  for (int width : {4, 7, 48, 64, 320, 1600, 4001}) {
    const int height = width * 3 / 4 + 1;
    for (int x1 = 0; x1 + 3 < width; x1 += std::max(1, width / 37)) {
      for (int x2 : {x1 + 3, (x1 + width) / 2 + 1, width - 1}) {
        if (x2 <= x1 + 2 || x2 >= width) continue;
        const int y1 = x1 * height / width, y2 = std::min(height - 1, x2 * height / width + 1);
        const ImageRegion want = {x1, y1, x2, y2};
        const ImageRegion got = rendered_by_engine(Region_Text(want, width, height), width, height);
        ASSERT_EQ(got.x1, want.x1) << width << " " << x1 << ".." << x2;
        ASSERT_EQ(got.x2, want.x2) << width << " " << x1 << ".." << x2;
        ASSERT_EQ(got.y1, want.y1) << height << " " << y1 << ".." << y2;
        ASSERT_EQ(got.y2, want.y2) << height << " " << y1 << ".." << y2;
      }
    }
  }
}

TEST(RegionSelection, RemovedFromTheCommandLine) {
  const std::string region = " +sc0.1 +sr0.1 +ec0.5 +er0.5";
  EXPECT_EQ(Remove_Region("+W64" + region + " +FN", region), "+W64 +FN");
  // Typed at the start, without its blank.
  EXPECT_EQ(Remove_Region("+sc0.1 +sr0.1 +ec0.5 +er0.5 +W64", region), " +W64");
  EXPECT_EQ(Remove_Region("+W64", region), "+W64");
  EXPECT_EQ(Remove_Region("+W64", ""), "+W64");
}

TEST(RegionSelection, Question) {
  EXPECT_EQ(Region_Question({50, 50, 150, 100}, false),
            "Selection is 50,50 to 150,100\n\nPress OK to render this region now.\n"
            "(You may shift-drag to set a permanent region next time).");
  EXPECT_EQ(Region_Question({1, 2, 30, 40}, true),
            "Selection is 1,2 to 30,40\n\nPress OK to append this region to the command-line.\n");
}

}  // namespace
