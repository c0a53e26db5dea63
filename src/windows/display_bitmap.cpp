#include "windows/display_bitmap.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "windows/render_window.h"

namespace {

struct DisplayBitmap {
  BITMAPINFO info = {};
  std::vector<uint8_t> pixels;
  int width = 0, height = 0, stride = 0;
};

DisplayBitmap bitmap;
int last_x = 0, last_y = 0;

uint8_t channel(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

void store(int x, int y, int r, int g, int b) {
  // Row y of the image is row height - 1 - y of the bottom-up bitmap; blue, green, red.
  uint8_t* p = &bitmap.pixels[static_cast<size_t>(bitmap.height - 1 - y) * bitmap.stride + 3 * static_cast<size_t>(x)];
  p[0] = channel(b);
  p[1] = channel(g);
  p[2] = channel(r);
}

// Copies image rows y1..y2, columns x1..x2 to the render window (from the render thread;
// the window may have been closed in the meantime).
void copy_to_window(int x1, int y1, int x2, int y2) {
  const HWND window = Render_Window_Handle();
  if (window == nullptr) return;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  const POINT scroll = Render_Window_Scroll();
  SetStretchBltMode(dc, COLORONCOLOR);
  SetDIBitsToDevice(dc, x1 - scroll.x, y1 - scroll.y, x2 - x1 + 1, y2 - y1 + 1, x1, bitmap.height - 1 - y2, 0,
                    bitmap.height, bitmap.pixels.data(), &bitmap.info, DIB_RGB_COLORS);
  ReleaseDC(window, dc);
}

bool inside(int x, int y) { return x >= 0 && y >= 0 && x < bitmap.width && y < bitmap.height; }

}  // namespace

bool Create_Display_Bitmap(int width, int height) {
  Free_Display_Bitmap();
  if (width < 1 || height < 1) return false;
  const int64_t stride = (3 * static_cast<int64_t>(width) + 3) / 4 * 4;
  const int64_t size = stride * height;
  if (size > (int64_t{1} << 30)) return false;
  try {
    bitmap.pixels.assign(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  bitmap.width = width;
  bitmap.height = height;
  bitmap.stride = static_cast<int>(stride);
  BITMAPINFOHEADER& h = bitmap.info.bmiHeader;
  h = {};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;  // positive: bottom-up
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  last_x = last_y = 0;
  return true;
}

void Free_Display_Bitmap() {
  bitmap.pixels.clear();
  bitmap.pixels.shrink_to_fit();
  bitmap.width = bitmap.height = bitmap.stride = 0;
}

bool Display_Bitmap_Exists() { return !bitmap.pixels.empty(); }
int Display_Width() { return bitmap.width; }
int Display_Height() { return bitmap.height; }

bool Draw_Display_Bitmap(HDC dc, int x, int y) {
  if (bitmap.pixels.empty()) return false;
  SetStretchBltMode(dc, COLORONCOLOR);
  return SetDIBitsToDevice(dc, x, y, bitmap.width, bitmap.height, 0, 0, 0, bitmap.height, bitmap.pixels.data(),
                           &bitmap.info, DIB_RGB_COLORS) != 0;
}

void Plot_Display_Pixel(int x, int y, int r, int g, int b) {
  if (x == -1 || y == -1) {
    last_x = last_y = 0;
    return;
  }
  if (!inside(x, y) || bitmap.pixels.empty()) return;
  // A new line has begun: the finished one goes to the screen.
  if (x < last_x || y != last_y) copy_to_window(0, last_y, bitmap.width - 1, last_y);
  last_x = x;
  last_y = y;
  store(x, y, r, g, b);
}

void Plot_Display_Rect(int x1, int y1, int x2, int y2, int r, int g, int b) {
  if (bitmap.pixels.empty()) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Preview blocks at the right and bottom edges overhang the picture: draw what lies inside.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, bitmap.width - 1);
  y2 = std::min(y2, bitmap.height - 1);
  if (x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) store(x, y, r, g, b);
  copy_to_window(x1, y1, x2, y2);
}

void Repaint_Display() {
  if (const HWND window = Render_Window_Handle()) InvalidateRect(window, nullptr, FALSE);
}
