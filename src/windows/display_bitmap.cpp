/*
 * Keeps one picture in memory and carries it to the screen, line by line while a render plots into
 * it and whole when a window asks for it. The display mode and colour_table have to be set before
 * Create_Display_Bitmap, which fixes size, pixel format and colours from them. Both plot calls end
 * in store, and the drawing routines select Display_Palette first and put the old palette back
 * afterwards. The second half turns .bmp files and bitmap resources into device bitmaps, with
 * Dib_Pixel_Bytes as the common check of their headers.
 */
#include "windows/display_bitmap.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/options.h"
#include "windows/colour_cube.h"
#include "windows/main_window.h"
#include "windows/message_ring.h"
#include "windows/render_progress.h"
#include "windows/render_window.h"
#include "windows/settings.h"

DisplayCaps Display_Caps;
HPALETTE Display_Palette = nullptr;

namespace {

// Laid out like BITMAPINFO, which declares room for just one colour, so that bitmap_info can hand
// it to GDI with a full table of 256.
struct BitmapInfo256 {
  BITMAPINFOHEADER header;
  RGBQUAD colours[PALETTE_SIZE];
};

// An empty pixel vector means there is no picture; the drawing and plotting routines test that
// before they use the sizes.
struct DisplayBitmap {
  BitmapInfo256 info = {};
  std::vector<uint8_t> pixels;
  int width = 0, height = 0, stride = 0, bits = 24;
};

DisplayBitmap bitmap;
// The colours behind the 8-bit indices: the palette table with the system's static colours.
RGBQUAD colour_table[PALETTE_SIZE];
// Written by the render thread.
int last_x = 0, last_y = 0;
// Atomic so that another thread can ask Display_Progress without a lock while a render is writing.
std::atomic<int> progress{-1};

const BITMAPINFO* bitmap_info() { return reinterpret_cast<const BITMAPINFO*>(&bitmap.info); }

void set_colour_table_from_palette_table() {
  const auto& table = Palette_Table();
  for (int i = 0; i < PALETTE_SIZE; i++) colour_table[i] = {table[i].blue, table[i].green, table[i].red, 0};
}

// Does no bounds check, so callers clip first. The 8-bit branch needs x and y because the dither
// depends on the place. In the 24-bit branch colours out of range are clamped: 300 is stored as
// 255 and -5 as 0.
void store(int x, int y, int r, int g, int b) {
  // Image row 0 is the top one, but the DIB holds its bottom row first, so the row is converted
  // before it is scaled by the stride.
  uint8_t* row = &bitmap.pixels[static_cast<size_t>(Dib_Row_Of(y, bitmap.height)) * bitmap.stride];
  if (bitmap.bits == 8) {
    row[x] = Cube_Index(x, y, r, g, b);
    return;
  }
  uint8_t* p = row + 3 * static_cast<size_t>(x);
  p[0] = static_cast<uint8_t>(std::clamp(b, 0, 255));
  p[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
  p[2] = static_cast<uint8_t>(std::clamp(r, 0, 255));
}

// Image rows rows_first.. squeezed into one row of a minimised window's icon.
void draw_icon_row(HWND window, int percentage) {
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  const int h = bitmap.height;
  const int first = std::min(h - 1, percentage * h / 100);
  // Rounded up so that no picture rows fall between two icon rows: 480 lines give 515 / 36 = 14
  // rows. Near the bottom only the rows left are taken.
  const int rows = std::min((h + ICON_SIZE - 1) / ICON_SIZE, h - first);
  const HPALETTE old = Select_Display_Palette(dc);
  // COLORONCOLOR drops surplus rows and columns; the default mode would combine them with AND and
  // spoil the colours.
  SetStretchBltMode(dc, COLORONCOLOR);
  // The source row counts from the bottom of the DIB: with 480 lines, first 240 and 14 rows it is
  // 226.
  StretchDIBits(dc, 0, percentage * ICON_SIZE / 100, ICON_SIZE, 1, 0, h - first - rows, bitmap.width, rows,
                bitmap.pixels.data(), bitmap_info(), DIB_RGB_COLORS, SRCCOPY);
  // A null here means that no display palette was selected, so there is nothing to put back.
  if (old != nullptr) SelectPalette(dc, old, FALSE);
  ReleaseDC(window, dc);
}

// Image rows y1..y2, columns x1..x2 to the render window as it shows them (render thread;
// the window may have been closed in the meantime).
void copy_to_window(HWND window, int x1, int y1, int x2, int y2) {
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  const HPALETTE old = Select_Display_Palette(dc);
  SetStretchBltMode(dc, COLORONCOLOR);
  const int w = bitmap.width, h = bitmap.height;
  const int columns = x2 - x1 + 1, rows = y2 - y1 + 1;
  if (IsZoomed(window)) {
    RECT c;
    GetClientRect(window, &c);
    const int cw = c.right, ch = c.bottom;
    // The position rounds down and the size up, so neighbouring blocks leave no gap. For a
    // 640-wide picture in a 1000-wide client area, columns 8 to 15 start at 12 and take 8639 / 640
    // = 13 pixels, ending where column 16 starts, at 25.
    StretchDIBits(dc, x1 * cw / w, y1 * ch / h, (columns * cw + w - 1) / w, (rows * ch + h - 1) / h, x1, h - 1 - y2,
                  columns, rows, bitmap.pixels.data(), bitmap_info(), DIB_RGB_COLORS, SRCCOPY);
  } else {
    const POINT scroll = Render_Window_Scroll();
    SetDIBitsToDevice(dc, x1 - scroll.x, y1 - scroll.y, columns, rows, x1, h - 1 - y2, 0, h, bitmap.pixels.data(),
                      bitmap_info(), DIB_RGB_COLORS);
  }
  if (old != nullptr) SelectPalette(dc, old, FALSE);
  ReleaseDC(window, dc);
}

// The line just finished reaches the screen.
void copy_line(int y, int percentage) {
  const HWND window = Render_Window_Handle();
  if (window == nullptr) return;
  if (Render_Window_Hidden_With_Main()) {
    if (Main_Window != nullptr) draw_icon_row(Main_Window, percentage);
  } else if (IsIconic(window)) {
    draw_icon_row(window, percentage);
  } else {
    copy_to_window(window, 0, y, bitmap.width - 1, y);
  }
  // Reached only when there is a render window; without one the early return leaves the progress
  // as it was.
  progress = percentage;
}

bool inside(int x, int y) { return x >= 0 && y >= 0 && x < bitmap.width && y < bitmap.height; }

bool stretch(HDC dc, int x, int y, int w, int h) {
  if (bitmap.pixels.empty()) return false;
  const HPALETTE old = Select_Display_Palette(dc);
  SetStretchBltMode(dc, COLORONCOLOR);
  const int done = StretchDIBits(dc, x, y, w, h, 0, 0, bitmap.width, bitmap.height, bitmap.pixels.data(), bitmap_info(),
                                 DIB_RGB_COLORS, SRCCOPY);
  if (old != nullptr) SelectPalette(dc, old, FALSE);
  return done != 0;
}

}  // namespace

void Get_Display_Caps() {
  HDC dc = GetDC(nullptr);
  // Planar screens spread a pixel over several planes: 1 bit on 4 planes is a depth of 4.
  Display_Caps.depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(nullptr, dc);
  Display_Caps.width = GetSystemMetrics(SM_CXSCREEN);
  Display_Caps.height = GetSystemMetrics(SM_CYSCREEN);
  // The comparison and the setting are joined before the choice is made: depth 16 gives 24 with
  // the setting off and 8 with it on.
  Display_Caps.mode = Display_Caps.depth < 9 || Settings.Use8BitMode ? 8 : 24;
}

// Only the call without entries rewrites colour_table, and only when it gets past this first test.
// The caller owns the palette returned.
HPALETTE Create_Display_Palette(const RGBQUAD* entries, int count) {
  if (Display_Caps.depth > 8 && Display_Caps.mode != 8) return nullptr;
  // Laid out like LOGPALETTE, whose entry array is declared with one element; 0x300 is the version
  // that structure requires.
  struct {
    WORD version, count;
    PALETTEENTRY entries[PALETTE_SIZE];
  } palette = {0x300, 0, {}};
  if (entries != nullptr) {
    // A count below 1 is raised to 1, so the entries must hold at least one colour.
    palette.count = static_cast<WORD>(std::clamp(count, 1, PALETTE_SIZE));
    for (int i = 0; i < palette.count; i++)
      palette.entries[i] = {entries[i].rgbRed, entries[i].rgbGreen, entries[i].rgbBlue, PC_NOCOLLAPSE};
    return CreatePalette(reinterpret_cast<LOGPALETTE*>(&palette));
  }
  set_colour_table_from_palette_table();
  // The system's static colours take the first and last ten places.  On true-colour
  // screens the system has no palette and says so by answering 0: the table's own colours
  // stay then.
  PALETTEENTRY system[PALETTE_SIZE] = {};
  HDC dc = GetDC(nullptr);
  const UINT got = GetSystemPaletteEntries(dc, 0, PALETTE_SIZE, system);
  ReleaseDC(nullptr, dc);
  if (got >= PALETTE_SIZE) {
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255})
      colour_table[i] = {system[i].peBlue, system[i].peGreen, system[i].peRed, 0};
  }
  palette.count = PALETTE_SIZE;
  for (int i = 0; i < PALETTE_SIZE; i++) {
    const RGBQUAD& c = colour_table[i];
    // The static colours carry no flag and so match the places the system already has for them.
    // PC_NOCOLLAPSE asks for a place of its own for each of the others, even where a similar
    // colour exists.
    const BYTE flags = i < 10 || i >= 246 ? 0 : PC_NOCOLLAPSE;
    palette.entries[i] = {c.rgbRed, c.rgbGreen, c.rgbBlue, flags};
  }
  return CreatePalette(reinterpret_cast<LOGPALETTE*>(&palette));
}

void Reset_System_Palette() {
  struct {
    WORD version, count;
    PALETTEENTRY entries[PALETTE_SIZE];
  } black = {0x300, PALETTE_SIZE, {}};
  const HPALETTE palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&black));
  if (palette == nullptr) return;
  HDC dc = GetDC(nullptr);
  const HPALETTE old = SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  // A palette must not be deleted while it is selected in a device context, so the old one goes
  // back first.
  SelectPalette(dc, old, FALSE);
  ReleaseDC(nullptr, dc);
  DeleteObject(palette);
}

void Init_Display_Palette() {
  Get_Display_Caps();
  // Filled here as well, because Create_Display_Palette returns before filling it when the mode is
  // 24 on a deeper screen.
  set_colour_table_from_palette_table();
  Reset_System_Palette();
  Free_Display_Palette();
  Display_Palette = Create_Display_Palette(nullptr, 0);
}

void Print_Display_Mode() {
  if (Display_Caps.mode != 8) Message_Printf("Using 24-bit internal bitmap\n");
  else if (Display_Caps.depth > 8) Message_Printf("Using 8-bit dithered internal bitmap (menu setting)\n");
  else Message_Printf("Using 8-bit dithered internal bitmap (4 or 8-bit video mode)\n");
}

void Follow_8_Bit_Setting() {
  Get_Display_Caps();
  // Freed before the new one is made, since the assignment below would otherwise lose the old
  // handle.
  Free_Display_Palette();
  Display_Palette = Create_Display_Palette(nullptr, 0);
  Print_Display_Mode();
}

void Free_Display_Palette() {
  if (Display_Palette != nullptr) DeleteObject(Display_Palette);
  Display_Palette = nullptr;
}

HPALETTE Select_Display_Palette(HDC dc) {
  if (Display_Palette == nullptr) return nullptr;
  const HPALETTE old = SelectPalette(dc, Display_Palette, FALSE);
  RealizePalette(dc);
  return old;
}

// The old picture goes first, so after any failure there is no picture at all, and sizes and
// progress are back at their empty values.
bool Create_Display_Bitmap(int width, int height) {
  Free_Display_Bitmap();
  if (width < 1 || height < 1) return false;
  const int bits = Display_Caps.mode == 8 ? 8 : 24;
  // Rows of a DIB are padded to 4 bytes: 101 pixels of 24 bits are 303 bytes and take 304. The
  // 64-bit arithmetic keeps large sizes from overflowing before the limit of 1 GiB is tested.
  const int64_t stride = (static_cast<int64_t>(width) * (bits / 8) + 3) / 4 * 4;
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
  bitmap.bits = bits;
  BITMAPINFOHEADER& h = bitmap.info.header;
  // Clearing leaves biSizeImage at 0, which is allowed for BI_RGB.
  h = {};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;  // positive: bottom-up
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = BI_RGB;
  h.biClrUsed = bits == 8 ? PALETTE_SIZE : 0;
  // The picture keeps the colours it was made with, whatever command 2055 does later.
  std::memcpy(bitmap.info.colours, colour_table, sizeof colour_table);
  last_x = last_y = 0;
  progress = -1;
  return true;
}

void Free_Display_Bitmap() {
  // Clearing alone would keep the memory reserved; shrink_to_fit asks for it to be given back.
  bitmap.pixels.clear();
  bitmap.pixels.shrink_to_fit();
  bitmap.width = bitmap.height = bitmap.stride = 0;
  progress = -1;
}

bool Display_Bitmap_Exists() { return !bitmap.pixels.empty(); }
int Display_Width() { return bitmap.width; }
int Display_Height() { return bitmap.height; }
int Display_Progress() { return progress; }

bool Draw_Display_Bitmap(HDC dc, int x, int y) {
  if (bitmap.pixels.empty()) return false;
  const HPALETTE old = Select_Display_Palette(dc);
  SetStretchBltMode(dc, COLORONCOLOR);
  const bool done = SetDIBitsToDevice(dc, x, y, bitmap.width, bitmap.height, 0, 0, 0, bitmap.height,
                                      bitmap.pixels.data(), bitmap_info(), DIB_RGB_COLORS) != 0;
  if (old != nullptr) SelectPalette(dc, old, FALSE);
  return done;
}

bool Stretch_Display_Bitmap(HDC dc, int x, int y, int width, int height) { return stretch(dc, x, y, width, height); }

void Plot_Display_Pixel(int x, int y, int r, int g, int b) {
  // Tested before anything else, so the line state is reset even when there is no picture.
  if (x == -1 || y == -1) {
    last_x = last_y = 0;
    return;
  }
  if (bitmap.pixels.empty() || !inside(x, y)) return;
  const int percentage = Progress_Percentage(y, Options.First_Line, Options.Last_Line);
  // A new line has begun: the finished one goes to the screen.
  if (x < last_x || y != last_y) copy_line(last_y, percentage);
  last_x = x;
  last_y = y;
  store(x, y, r, g, b);
}

void Plot_Display_Rect(int x1, int y1, int x2, int y2, int r, int g, int b) {
  if (bitmap.pixels.empty()) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // A block of one pixel takes the ordinary path, with its line state and progress; larger blocks
  // touch neither and are copied at once.
  if (x1 == x2 && y1 == y2) {
    Plot_Display_Pixel(x1, y1, r, g, b);
    return;
  }
  // Preview blocks at the right and bottom edges overhang the picture: draw what lies inside.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  // In a picture 636 wide, a block from 632 to 639 is cut to 632 to 635.
  x2 = std::min(x2, bitmap.width - 1);
  y2 = std::min(y2, bitmap.height - 1);
  if (x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) store(x, y, r, g, b);
  const HWND window = Render_Window_Handle();
  // The pixels are already stored, so a minimised window loses nothing but the immediate copy.
  if (window == nullptr || IsIconic(window) || (Main_Window != nullptr && IsIconic(Main_Window))) return;
  copy_to_window(window, x1, y1, x2, y2);
}

void Repaint_Display() {
  if (const HWND window = Render_Window_Handle()) InvalidateRect(window, nullptr, FALSE);
}

int dib_colour_count(const BITMAPINFOHEADER& h) {
  // A biClrUsed of 0 means the full table for the bit count, which is none above 8 bits.
  if (h.biClrUsed != 0) return static_cast<int>(std::min<DWORD>(h.biClrUsed, PALETTE_SIZE));
  switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

int dib_palette_size(const BITMAPINFOHEADER& h) { return dib_colour_count(h) * static_cast<int>(sizeof(RGBQUAD)); }

const uint8_t* dib_bits(const BITMAPINFOHEADER* h) {
  // Holds for a packed DIB only, where the colour table follows the header and the pixels follow
  // the table. Using biSize lets longer headers work too.
  return reinterpret_cast<const uint8_t*>(h) + h->biSize + dib_palette_size(*h);
}

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

PackedDib Read_Dib_File(const std::string& path) {
  const HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  PackedDib dib;
  if (std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb")); file) {
    // Read whole, but no more than the largest picture taken needs.
    const size_t limit = static_cast<size_t>(MAX_DIB_PIXEL_BYTES) + (size_t{1} << 16);
    std::vector<uint8_t> bytes;
    uint8_t block[32768];
    size_t got;
    while (bytes.size() <= limit && (got = std::fread(block, 1, sizeof block, file.get())) > 0)
      bytes.insert(bytes.end(), block, block + got);
    if (bytes.size() <= limit) dib = Parse_Dib_File(bytes.data(), bytes.size());
  }
  SetCursor(old != nullptr ? old : LoadCursor(nullptr, IDC_ARROW));
  return dib;
}

// Reads the header, table and pixels from one packed block, which must be complete. The caller
// owns the bitmap returned and deletes it.
HBITMAP Bitmap_From_Dib(const BITMAPINFOHEADER* dib, HPALETTE palette) {
  if (dib == nullptr) return nullptr;
  HDC dc = GetDC(nullptr);
  HPALETTE old = nullptr;
  if (palette != nullptr) {
    old = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  // The palette has to be selected and realised by now, because the colours are matched to the
  // device context as the bitmap is made.
  const HBITMAP made = CreateDIBitmap(dc, dib, CBM_INIT, dib_bits(dib), reinterpret_cast<const BITMAPINFO*>(dib),
                                      DIB_RGB_COLORS);
  if (old != nullptr) SelectPalette(dc, old, FALSE);
  ReleaseDC(nullptr, dc);
  return made;
}

HBITMAP Dib_To_Bitmap(const PackedDib& dib, HPALETTE palette) {
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
  return Bitmap_From_Dib(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), palette);
}

HBITMAP Load_Resource_Bitmap(int id, SIZE* size) {
  const HMODULE module = GetModuleHandleA(nullptr);
  // A bitmap resource is a packed DIB without the 14-byte file header, so it is checked here and
  // not by Parse_Dib_File.
  const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
  if (found == nullptr) return nullptr;
  const DWORD bytes = SizeofResource(module, found);
  const HGLOBAL loaded = LoadResource(module, found);
  const auto* dib = loaded != nullptr ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
  if (dib == nullptr || bytes < sizeof(BITMAPINFOHEADER) || dib->biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
  const int64_t pixels = Dib_Pixel_Bytes(reinterpret_cast<const uint8_t*>(dib), bytes);
  // Header, colour table and pixels together must fit in the resource; the sum is made in 64 bits
  // so that it cannot wrap.
  if (pixels < 0 || static_cast<int64_t>(dib->biSize) + dib_palette_size(*dib) + pixels > bytes) return nullptr;
  // Written only once the checks have passed. A top-down picture has a negative height, so its
  // magnitude is given.
  if (size != nullptr) *size = {dib->biWidth, std::abs(dib->biHeight)};
  return Bitmap_From_Dib(dib, Display_Palette);
}
