#pragma once
// A rectangle dragged on the render window, in image pixels, and the region options that
// make the engine render exactly those pixels.  No Win32 here.
#include <string>

struct ClientPoint {
  int x, y;
};

// How the render window shows its image: 1:1 shifted by the scroll offsets, or stretched to
// the client area (maximised).
struct RegionView {
  int scroll_x = 0, scroll_y = 0;
  int client_width = 0, client_height = 0;
  int image_width = 0, image_height = 0;
  bool stretched = false;
};

// Inclusive image pixels, x1 <= x2 and y1 <= y2.
struct ImageRegion {
  int x1, y1, x2, y2;
};

// The image pixel under a point of the client area (clamped into the client area first,
// then into the image).
ClientPoint Image_Point(ClientPoint point, const RegionView& view);
ImageRegion Selected_Region(ClientPoint anchor, ClientPoint end, const RegionView& view);
// Narrower or lower than 3 pixels: dropped without a word.
bool Region_Too_Small(const ImageRegion& region);

// " +sc%f +sr%f +ec%f +er%f", leading blank included.  The engine takes a start fraction f
// as the 1-based column floor(f x width), and an end fraction as the exclusive column
// floor(f x width); each fraction therefore points into the middle of its pixel, so that
// six decimals still land on it, and an end at the image's edge is 1.
std::string Region_Text(const ImageRegion& region, int image_width, int image_height);
// The command line without the region: cut whole with its leading blank, else without it.
std::string Remove_Region(std::string command_line, const std::string& region);

// The render window's title while dragging, and under the mouse without a selection.
std::string Region_Title(const ImageRegion& region);
std::string Point_Title(ClientPoint image_point);
// The question shown when the drag ends; append: the region goes to the command line.
std::string Region_Question(const ImageRegion& region, bool append);
