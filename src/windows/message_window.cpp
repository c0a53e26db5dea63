/*
 * Shows the lines of the message ring in a child window and handles its scrolling, fonts,
 * background tile and clipboard copy. A finished line reaches the screen in steps: the ring calls
 * messages_changed on the writing thread, which posts one message; the window's thread then moves
 * the view to the newest line and invalidates, and WM_PAINT fetches the lines in view. The scroll
 * position and character cell are file-wide state that scrolling, painting and copying share.
 * Create_Message_Window has to run before Init_Message_Display, which needs the window to measure
 * fonts and then hooks up the ring.
 */
#include "windows/message_window.h"

#include <commdlg.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "windows/display_bitmap.h"
#include "windows/main_window.h"
#include "windows/menus.h"
#include "windows/message_ring.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/window_classes.h"

namespace {

// The clipboard copy stops before a line that would make the text this long.
constexpr size_t CLIPBOARD_LIMIT = 32765;
// A background colour of (1, 1, 1) means that divider lines get no fill.
constexpr COLORREF PLAIN_DIVIDERS = RGB(1, 1, 1);

HWND message_window = nullptr;
HFONT message_font = nullptr;
HFONT listbox_font = nullptr;
// The cell size in pixels, used until a font has been measured. Both values are divisors in the
// row and column counts, so they must stay above 0; measure keeps them at 1 or more.
int line_height = 13;
int character_width = 7;
SIZE listbox_size = {7, 13};
int top_line = 0;     // first visible line, counted from the oldest
int left_column = 0;  // first visible column
bool moving = false;
// 1 while a WM_KLN_MESSAGES_ADDED is on its way. Atomic, because threads that print set it and the
// window's thread clears it.
std::atomic<int> update_posted{0};

// The current background tile. The bitmap belongs to this struct's one instance and is deleted by
// Free_Message_Tile; a null bitmap means that none is loaded.
struct Tile {
  HBITMAP bitmap = nullptr;
  SIZE size = {0, 0};
};
Tile tile;

RECT client_of(HWND window) {
  RECT c = {0, 0, 0, 0};
  GetClientRect(window, &c);
  return c;
}

// Whole rows and columns in the window (scrolling), and the rows painted (the last one
// perhaps cut by the bottom edge).
int visible_rows(HWND window) { return std::max(0, static_cast<int>(client_of(window).bottom) / line_height); }
// Rounds up where visible_rows rounds down: a client height of 100 with 13-pixel lines gives 112 /
// 13 = 8 rows to paint, but only 7 whole ones to scroll by.
int shown_rows(HWND window) { return (static_cast<int>(client_of(window).bottom) + line_height - 1) / line_height; }
int visible_columns(HWND window) { return std::max(0, static_cast<int>(client_of(window).right) / character_width); }
// The top line at which the newest line is the last whole row: 20 lines in a window of 7 rows give
// 13. It is 0 while everything fits.
int largest_top(HWND window) { return std::max(0, Message_Line_Count() - visible_rows(window)); }
int message_max_hscroll(HWND window) { return std::max(0, Message_Longest_Line() - visible_columns(window)); }

// Clamps first, because the ring may have been emptied, the window enlarged or the font changed
// since the position was set. The ranges are set without redrawing; setting the position then
// draws each bar once.
void update_scroll_bars(HWND window) {
  top_line = std::clamp(top_line, 0, largest_top(window));
  left_column = std::clamp(left_column, 0, message_max_hscroll(window));
  SetScrollRange(window, SB_VERT, 0, largest_top(window), FALSE);
  SetScrollPos(window, SB_VERT, top_line, TRUE);
  SetScrollRange(window, SB_HORZ, 0, message_max_hscroll(window), FALSE);
  SetScrollPos(window, SB_HORZ, left_column, TRUE);
}

// From any thread: one update message at a time is enough.  Nothing here waits for the
// window's thread, and the ring's lock is not held.
void messages_changed() {
  // Only the caller that turns the flag from 0 to 1 posts, so a burst of lines puts one message in
  // the queue instead of one for each line.
  if (message_window != nullptr && update_posted.exchange(1) == 0)
    PostMessageA(message_window, WM_KLN_MESSAGES_ADDED, 0, 0);
}

// New lines: the newest is always shown.
void show_newest(HWND window) {
  // Cleared before the ring is read: a line that arrives from here on posts a new update. Clearing
  // it afterwards could leave such a line unshown until the next one.
  update_posted = 0;
  top_line = largest_top(window);
  update_scroll_bars(window);
  InvalidateRect(window, nullptr, FALSE);
  // Without FastScroll the window is painted at once. With it, WM_PAINT waits until the queue has
  // nothing else, so several updates can share one painting.
  if (!Settings.FastScroll) UpdateWindow(window);
}

// The phase is the distance in pixels that the tile pattern has moved up. Only its remainder
// counts: phase 130 with a tile 64 high starts the first row at y = -2, and rows follow until the
// client area is covered.
void paint_message_background(HDC dc, const RECT& client, int phase) {
  if (Settings.TileBackground && tile.bitmap != nullptr && tile.size.cx > 0 && tile.size.cy > 0) {
    // The tile moves with the text, so that the background scrolls with it.
    HDC memory = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(memory, tile.bitmap);
    // The same remainder for columns: 10 columns of 7 pixels over a tile 64 wide start at x = -6.
    const int left = -((character_width * left_column) % tile.size.cx);
    for (int y = -(phase % tile.size.cy); y < client.bottom; y += tile.size.cy)
      for (int x = left; x < client.right; x += tile.size.cx)
        BitBlt(dc, x, y, tile.size.cx, tile.size.cy, memory, 0, 0, SRCCOPY);
    // The tile has to leave the memory DC before that is deleted, and a bitmap still selected in a
    // DC could not be selected or deleted elsewhere.
    SelectObject(memory, old);
    DeleteDC(memory);
    return;
  }
  const HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(Settings.BackgroundColour));
  FillRect(dc, &client, brush);
  DeleteObject(brush);
}

// An etched line: dark along the top and left, light along the bottom and right.
void paint_divider(HDC dc, int kind, int left, int y, const RECT& client) {
  // Over a tile the divider's row is first filled with the background colour, unless that is the
  // special value. A plain background already has this colour, so it needs no fill.
  if (Settings.TileBackground && static_cast<COLORREF>(Settings.BackgroundColour) != PLAIN_DIVIDERS) {
    const RECT line = {client.left, y, client.right, y + line_height};
    const HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(Settings.BackgroundColour));
    FillRect(dc, &line, brush);
    DeleteObject(brush);
  }
  // The distance of the etched box from the top and bottom of its row. For 13-pixel lines a blank
  // divider gets 4 and spans y + 4 to y + 9; a line divider gets 5 and spans y + 5 to y + 8, so it
  // looks thinner.
  const int t = kind == MESSAGE_BLANK_DIVIDER ? line_height / 3 : line_height / 2 - 1;
  const int right = client.right - character_width;
  const HPEN dark = CreatePen(PS_SOLID, 1, RGB(64, 64, 64)), light = CreatePen(PS_SOLID, 1, RGB(192, 192, 192));
  const HGDIOBJ old = SelectObject(dc, dark);
  MoveToEx(dc, left, y + line_height - t, nullptr);
  LineTo(dc, left, y + t);
  LineTo(dc, right, y + t);
  SelectObject(dc, light);
  LineTo(dc, right, y + line_height - t);
  LineTo(dc, left, y + line_height - t);
  // The pens can be deleted only once neither is selected in the DC.
  SelectObject(dc, old);
  DeleteObject(dark);
  DeleteObject(light);
}

// Draws the background over the whole client area and then the rows in view on top. With no lines,
// or while the main window is being moved, the background alone is drawn.
void Paint_Messages(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  const RECT client = client_of(window);
  const HPALETTE old_palette = Select_Display_Palette(dc);
  const int count = Message_Line_Count();
  if (count == 0 || moving) {
    paint_message_background(dc, client, 0);
  } else {
    // Uses the ring slot and not just top_line: once the ring is full, each new line advances the
    // oldest slot while top_line stays put, and the sum still moves the tile by one line.
    paint_message_background(dc, client, line_height * (Message_Oldest_Slot() + top_line));
    const HGDIOBJ old_font = SelectObject(dc, message_font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, static_cast<COLORREF>(Settings.TextColour));
    // Leaves a margin of one column at the left when unscrolled. With 7-pixel characters,
    // left_column 0 gives x = 7 and left_column 3 gives x = -14, where the window clips the text.
    const int x = (1 - left_column) * character_width;
    int y = 0;
    for (const MessageLine& line : Message_Lines(top_line, shown_rows(window))) {
      if (line.kind == MESSAGE_BLANK_DIVIDER || line.kind == MESSAGE_LINE_DIVIDER)
        paint_divider(dc, line.kind, x, y, client);
      else
        TextOutA(dc, x, y, line.text.c_str(), static_cast<int>(line.text.size()));
      y += line_height;
    }
    SelectObject(dc, old_font);
  }
  if (old_palette != nullptr) SelectPalette(dc, old_palette, FALSE);
  EndPaint(window, &ps);
}

// One direction of scrolling: a line or a column moves the contents, a page moves by the
// rows or columns in view, the thumb sets the place.
void scroll(HWND window, int bar, int code, int thumb) {
  // The reference lets one body serve both bars: writing to position changes top_line or
  // left_column.
  const bool vertical = bar == SB_VERT;
  int& position = vertical ? top_line : left_column;
  const int largest = vertical ? largest_top(window) : message_max_hscroll(window);
  const int page = vertical ? visible_rows(window) : visible_columns(window);
  int to = position;
  switch (code) {
    case SB_LINEUP: to--; break;
    case SB_LINEDOWN: to++; break;
    case SB_PAGEUP: to -= page; break;
    case SB_PAGEDOWN: to += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: to = thumb; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = largest; break;
    default: return;
  }
  // Paging may overshoot either end. After clamping, a request that changes nothing returns
  // without repainting.
  to = std::clamp(to, 0, largest);
  if (to == position) return;
  const int moved = to - position;
  position = to;
  // On a plain background a single step can shift the pixels already there, and only the uncovered
  // strip is invalidated. The shift is opposite to the move: one line down with 13-pixel lines
  // shifts the contents by -13.
  if ((code == SB_LINEUP || code == SB_LINEDOWN) && !Settings.TileBackground) {
    ScrollWindowEx(window, vertical ? 0 : -moved * character_width, vertical ? -moved * line_height : 0, nullptr,
                   nullptr, nullptr, nullptr, SW_INVALIDATE);
  } else {
    // A tiled background moves with the text: everything is painted again.
    InvalidateRect(window, nullptr, FALSE);
  }
  update_scroll_bars(window);
  // Paints at once, so that the contents keep up with a dragged thumb or a held arrow.
  UpdateWindow(window);
}

// The mouse position arrives as two 16-bit halves in client coordinates. The casts to short keep
// negative values negative before the conversion to screen coordinates.
void open_popup(HWND window, LPARAM lparam) {
  POINT p = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  ClientToScreen(window, &p);
  Open_Popup_Menu(0, p);
}

int screen_dpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi;
}

// Turns points into pixels: 10 points at 96 dpi give 13. The negative height asks for that
// character height; a positive one would mean the cell height, which includes internal leading.
// The caller owns the font.
HFONT make_font(int points, int weight, const char* face) {
  return CreateFontA(-MulDiv(points, screen_dpi(), 72), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, face);
}

// Average character width and line height (character height plus external leading).
SIZE measure(HFONT font) {
  // The fallback when the metrics cannot be read.
  SIZE size = {7, 13};
  HDC dc = GetDC(message_window);
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics;
  if (GetTextMetricsA(dc, &metrics))
    size = {std::max(1, static_cast<int>(metrics.tmAveCharWidth)),
            std::max(1, static_cast<int>(metrics.tmHeight + metrics.tmExternalLeading))};
  // Puts the former font back, since the measured one may be deleted later and must not stay
  // selected.
  SelectObject(dc, old);
  ReleaseDC(message_window, dc);
  return size;
}

// Takes ownership of a font that must not be null and deletes the one before it. The cell size
// changes with it, so a caller with a window on show has to update the scroll bars and repaint.
void use_message_font(HFONT font) {
  if (message_font != nullptr) DeleteObject(message_font);
  message_font = font;
  const SIZE size = measure(font);
  character_width = size.cx;
  line_height = size.cy;
}

// Takes ownership of the bitmap, frees the previous tile and switches tiling on, in the setting as
// well as in the menu. The menu text names the opposite choice, which is what the command would do
// next.
void set_tile(HBITMAP bitmap, SIZE size) {
  Free_Message_Tile();
  tile = {bitmap, size};
  Settings.TileBackground = 1;
  Check_Menu_Item(CM_TILED_BACKGROUND, true);
  Modify_Menu_Item(CM_TILED_BACKGROUND, "&Select Plain Background");
}

}  // namespace

LRESULT CALLBACK Message_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_KLN_MESSAGES_ADDED: show_newest(window); return 0;
    case WM_SIZE:
      // The newest lines stay in view.
      if (Message_Line_Count() > 0) {
        left_column = 0;
        top_line = largest_top(window);
      }
      update_scroll_bars(window);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND: return 1;  // painting covers everything
    case WM_PAINT: Paint_Messages(window); return 0;
    case WM_VSCROLL: scroll(window, SB_VERT, LOWORD(wparam), static_cast<short>(HIWORD(wparam))); return 0;
    case WM_HSCROLL: scroll(window, SB_HORZ, LOWORD(wparam), static_cast<short>(HIWORD(wparam))); return 0;
    case WM_RBUTTONDOWN: open_popup(window, lparam); return 0;
    // The length without the terminator, so a caller needs a buffer one byte larger.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(Message_Text().size());
    case WM_GETTEXT: {
      if (wparam == 0) return 0;
      const std::string text = Message_Text();
      // The caller's size includes the terminator: a buffer of 10 gets at most 9 characters and
      // the null.
      const size_t n = std::min(text.size(), static_cast<size_t>(wparam) - 1);
      std::memcpy(reinterpret_cast<char*>(lparam), text.data(), n);
      reinterpret_cast<char*>(lparam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_KEYDOWN:
    case WM_CHAR:
      // The main window's key table turns keys into scrolling here.
      if (Main_Window != nullptr) return SendMessageA(Main_Window, message, wparam, lparam);
      return 0;
    default: break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

HWND Create_Message_Window(HWND parent) {
  // Created with no area, so nothing shows until it is given a size. Messages already arrive
  // during this call, before message_window is set; the handlers therefore work with their own
  // window argument.
  message_window = CreateWindowExA(0, MESSAGE_WINDOW_CLASS, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0,
                                   0, 0, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  return message_window;
}

HWND Message_Window_Handle() { return message_window; }

bool Init_Message_Display() {
  const char* caption = "Initialize Message Display - Fatal Error";
  if (message_window == nullptr) {
    MessageBoxA(nullptr, "Message Window does not exist", caption, MB_OK | MB_ICONERROR);
    return false;
  }
  const HFONT font = make_font(Settings.FontSize, Settings.FontWeight, Settings.Font.c_str());
  if (font == nullptr) {
    MessageBoxA(nullptr, "Failed to create message font", caption, MB_OK | MB_ICONERROR);
    return false;
  }
  use_message_font(font);
  // Failure here only warns: Listbox_Font then returns null and the list-box cell keeps its
  // default size.
  listbox_font = make_font(8, 400, "Courier New");
  if (listbox_font == nullptr)
    MessageBoxA(nullptr, "Failed to create listbox font", "Initialize Message Display", MB_OK | MB_ICONWARNING);
  else
    listbox_size = measure(listbox_font);
  top_line = 0;
  left_column = 0;
  // Hooked up last, so that no update is posted before the font and scroll position are ready.
  Messages_Changed = messages_changed;
  return true;
}

SIZE Message_Character_Size() { return SIZE{character_width, line_height}; }
HFONT Listbox_Font() { return listbox_font; }
SIZE Listbox_Character_Size() { return listbox_size; }

void Destroy_Message_Display() {
  // Unhooked first, so that lines finished from here on no longer post updates. The handles are
  // then cleared, and a second call finds nothing to delete.
  Messages_Changed = nullptr;
  for (HFONT* font : {&message_font, &listbox_font}) {
    if (*font != nullptr) DeleteObject(*font);
    *font = nullptr;
  }
  Free_Message_Tile();
}

// Copies whole lines from top_line on, including a last row cut by the bottom edge. The text is
// built before the clipboard is opened, so the clipboard is held only briefly.
void Copy_Messages() {
  if (Message_Line_Count() == 0 || message_window == nullptr) return;
  std::string text;
  for (const MessageLine& line : Message_Lines(top_line, shown_rows(message_window))) {
    // The 2 counts the carriage return and newline, which keeps the text at 32764 characters or
    // fewer.
    if (text.size() + line.text.size() + 2 >= CLIPBOARD_LIMIT) break;
    text += line.text + "\r\n";
  }
  if (!OpenClipboard(Main_Window)) {
    MessageBoxA(Main_Window, "Could not open clipboard", "Error", MB_OK | MB_ICONWARNING);
    return;
  }
  EmptyClipboard();
  // The clipboard takes movable global memory, and CF_TEXT ends at the null, hence the extra byte.
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1)) {
    if (void* to = GlobalLock(block)) {
      std::memcpy(to, text.c_str(), text.size() + 1);
      GlobalUnlock(block);
      // On success the system owns the block and it must not be freed here; only after a failure
      // is it still ours.
      if (SetClipboardData(CF_TEXT, block) == nullptr) GlobalFree(block);
    } else {
      GlobalFree(block);
    }
  }
  CloseClipboard();
}

// Cancelling the dialog or failing to create the font leaves the old font and the settings alone.
// The size is stored in whole points, rounded: 95 tenths give (95 + 5) / 10 = 10.
void Choose_Message_Font() {
  LOGFONTA font = {};
  if (message_font == nullptr || GetObjectA(message_font, sizeof font, &font) == 0) return;
  CHOOSEFONTA choice = {};
  choice.lStructSize = sizeof choice;
  choice.hwndOwner = Main_Window;
  choice.lpLogFont = &font;
  choice.Flags = CF_SCREENFONTS | CF_FIXEDPITCHONLY | CF_INITTOLOGFONTSTRUCT | CF_FORCEFONTEXIST;
  if (!ChooseFontA(&choice)) return;
  const HFONT made = CreateFontIndirectA(&font);
  if (made == nullptr) {
    MessageBoxA(Main_Window, "Failed to create message font", "Cannot change to selected font", MB_OK | MB_ICONWARNING);
    return;
  }
  use_message_font(made);
  // The dialog's own answer in tenths of a point; the font's height may be a cell height.
  Settings.FontSize = choice.iPointSize > 0 ? (choice.iPointSize + 5) / 10 : std::abs(MulDiv(font.lfHeight, 72, screen_dpi()));
  Settings.FontWeight = static_cast<int>(font.lfWeight);
  Settings.Font = std::string(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
  if (message_window != nullptr) {
    // The new cell size changes how many rows and columns fit, so the scroll limits are worked out
    // again.
    update_scroll_bars(message_window);
    Repaint_Messages();
  }
}

void Set_Message_Window_Moving(bool now_moving) {
  moving = now_moving;
  if (!moving) Repaint_Messages();
}

void Repaint_Messages() {
  if (message_window != nullptr) InvalidateRect(message_window, nullptr, FALSE);
}

// The old tile is replaced only once the new bitmap exists, so a file that cannot be read changes
// nothing.
bool Use_Tile_File(const std::string& path, bool dividers_plain) {
  const PackedDib dib = Read_Dib_File(path);
  const HBITMAP bitmap = Dib_To_Bitmap(dib, Display_Palette);
  if (bitmap == nullptr) return false;
  const DibHeader header = Dib_Header(dib);
  // A DIB stored from the top row down has a negative height; the tile needs its magnitude.
  set_tile(bitmap, {header.width, std::abs(header.height)});
  Settings.BackgroundFile = path;
  if (dividers_plain) Settings.BackgroundColour = static_cast<int>(PLAIN_DIVIDERS);
  Repaint_Messages();
  return true;
}

bool Use_Builtin_Tile(int n, bool keep_text_colour) {
  SIZE size = {0, 0};
  const HBITMAP bitmap = n >= 0 && n < BUILTIN_TILE_COUNT ? Load_Resource_Bitmap(IDB_FIRST_TILE + n, &size) : nullptr;
  if (bitmap == nullptr) {
    MessageBoxA(Main_Window, "Failed to load internal bitmap", "Error", MB_OK | MB_ICONWARNING);
    return false;
  }
  set_tile(bitmap, size);
  Settings.BackgroundFile = std::to_string(n);
  // The dark tiles take white text; tile 1 fills under dividers in black.
  Settings.BackgroundColour = static_cast<int>(n == 1 ? RGB(0, 0, 0) : PLAIN_DIVIDERS);
  if (!keep_text_colour) Settings.TextColour = static_cast<int>(n == 5 ? RGB(0, 0, 0) : RGB(255, 255, 255));
  Repaint_Messages();
  return true;
}

// The setting holds either a path or a single digit for a built-in tile. An unreadable file resets
// it to "0" and falls through to built-in tile 0, as an empty or other one-character name does.
// Displays below 8 bits per pixel get no built-in tile.
void Load_Start_Up_Tile() {
  if (!Settings.TileBackground) return;
  const std::string name = Settings.BackgroundFile;
  if (name.size() > 1 && !Use_Tile_File(name, false)) {
    MessageBoxA(nullptr, "Failed to load bitmap file", "Error", MB_OK | MB_ICONWARNING);
    Settings.BackgroundFile.assign(1, '0');
  }
  if (Settings.TileBackground && tile.bitmap == nullptr && Display_Caps.depth >= 8) {
    const int n = name.size() == 1 && name[0] >= '0' && name[0] <= '9' ? name[0] - '0' : 0;
    Use_Builtin_Tile(n, true);
  }
}

// Switching tiling off keeps the bitmap for the next time. Switching it on with none loaded tries
// the first built-in tile, and failure turns the setting and its check mark off again, so the menu
// text is chosen only after that.
void Tiling_Changed() {
  if (Settings.TileBackground && tile.bitmap == nullptr) {
    SIZE size = {0, 0};
    if (const HBITMAP bitmap = Load_Resource_Bitmap(IDB_FIRST_TILE, &size)) {
      set_tile(bitmap, size);
    } else {
      Settings.TileBackground = 0;
      Check_Menu_Item(CM_TILED_BACKGROUND, false);
      MessageBoxA(Main_Window, "Failed to load internal bitmap", "Error", MB_OK | MB_ICONWARNING);
      Settings.BackgroundFile.clear();
    }
  }
  Modify_Menu_Item(CM_TILED_BACKGROUND, Settings.TileBackground ? "&Select Plain Background" : "&Select Tiled Background");
  Repaint_Messages();
}

void Free_Message_Tile() {
  if (tile.bitmap != nullptr) DeleteObject(tile.bitmap);
  tile = Tile{};
}
