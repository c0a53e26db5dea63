/*
 * Turns a mouse drag over the picture into a rectangle of image pixels, and that into command-line
 * options and texts for the user. Image_Point maps each end of the drag, Selected_Region orders
 * the two, and the text functions work from the result.
 */
#include "windows/region_selection.h"

#include <algorithm>
#include <cstdio>

// Clamps to the client area first, as a drag can end outside the window. A stretched view then
// scales: x = 399 in a client 400 wide showing 800 pixels gives 798. Otherwise the scroll offset
// is added.
ClientPoint Image_Point(ClientPoint p, const RegionView& v) {
  int x = std::clamp(p.x, 0, std::max(0, v.client_width - 1));
  int y = std::clamp(p.y, 0, std::max(0, v.client_height - 1));
  if (v.stretched) {
    // Multiply first, then divide, so no pixel is lost to rounding.
    if (v.client_width > 0) x = static_cast<int>(static_cast<long long>(x) * v.image_width / v.client_width);
    if (v.client_height > 0) y = static_cast<int>(static_cast<long long>(y) * v.image_height / v.client_height);
  } else {
    x += v.scroll_x;
    y += v.scroll_y;
  }
  // Right of or below a small picture the window shows black: the nearest pixel counts.
  return {std::clamp(x, 0, std::max(0, v.image_width - 1)), std::clamp(y, 0, std::max(0, v.image_height - 1))};
}

// The drag may run in any direction, so the corners are sorted by axis. Both belong to the region.
ImageRegion Selected_Region(ClientPoint anchor, ClientPoint end, const RegionView& view) {
  const ClientPoint a = Image_Point(anchor, view), b = Image_Point(end, view);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Columns 10 to 12 differ by 2 and are too few; 10 to 13 pass.
bool Region_Too_Small(const ImageRegion& r) { return r.x2 - r.x1 < 3 || r.y2 - r.y1 < 3; }

namespace {

double start_fraction(int pixel, int size) { return (pixel + 1.5) / size; }
// Pixel 99 of 100 would give 1.005, so the end is capped at 1.
double end_fraction(int pixel, int size) { return std::min(1.0, (pixel + 1.5) / size); }

}  // namespace

// The leading blank lets the text follow other options directly.
std::string Region_Text(const ImageRegion& r, int width, int height) {
  char text[128];
  std::snprintf(text, sizeof text, " +sc%f +sr%f +ec%f +er%f", start_fraction(r.x1, width),
                start_fraction(r.y1, height), end_fraction(r.x2, width), end_fraction(r.y2, height));
  return text;
}

// Removes the first occurrence only. A second search without the leading blank finds a region that
// stands at the start of the line.
std::string Remove_Region(std::string line, const std::string& region) {
  if (region.empty()) return line;
  if (size_t at = line.find(region); at != std::string::npos) return line.erase(at, region.size());
  const std::string bare = region[0] == ' ' ? region.substr(1) : region;
  if (size_t at = line.find(bare); !bare.empty() && at != std::string::npos) line.erase(at, bare.size());
  return line;
}

std::string Region_Title(const ImageRegion& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d - %d,%d", r.x1, r.y1, r.x2, r.y2);
  return text;
}

std::string Point_Title(ClientPoint p) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d", p.x, p.y);
  return text;
}

std::string Region_Question(const ImageRegion& r, bool append) {
  char text[256];
  std::snprintf(text, sizeof text, "Selection is %d,%d to %d,%d\n\n%s", r.x1, r.y1, r.x2, r.y2,
                append ? "Press OK to append this region to the command-line.\n"
                       : "Press OK to render this region now.\n(You may shift-drag to set a permanent region next time).");
  return text;
}
