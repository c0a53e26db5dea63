#pragma once
// The message window: the lines of the message ring over a plain or tiled background, the
// newest in view as they arrive, with line dividers for the two divider kinds.  Its window
// text (WM_GETTEXT) is every line of the ring, so that other programs (and screen readers)
// can read it.
#include <windows.h>

#include <string>

LRESULT CALLBACK Message_Window_Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
HWND Create_Message_Window(HWND parent);
HWND Message_Window_Handle();
// Creates the fonts from the settings and starts showing the ring; false after a failure box.
bool Init_Message_Display();
void Destroy_Message_Display();
// Average character width and line height of the message font, and of the list-box font
// of the list dialogs ("Courier New", 8 points).
SIZE Message_Character_Size();
HFONT Listbox_Font();
SIZE Listbox_Character_Size();
// Command 2035: copies the lines shown in the window to the clipboard.
void Copy_Messages();
// Command 2175: the system's font dialog; the chosen font is kept in the settings.
void Choose_Message_Font();
// While the main window is moved or sized the window paints only its background.
void Set_Message_Window_Moving(bool moving);
void Repaint_Messages();

// The tiled background.  A .bmp file becomes the tile (dividers_plain: the background
// colour becomes (1, 1, 1), so that dividers get no fill); false when it cannot be read.
bool Use_Tile_File(const std::string& path, bool dividers_plain);
// Built-in tile n (bitmap 7000 + n) with its colours (the text colour stays when
// keep_text_colour); false after the box "Failed to load internal bitmap".
bool Use_Builtin_Tile(int n, bool keep_text_colour);
// Start-up: the tile the settings name, when tiling is on.
void Load_Start_Up_Tile();
// Command 2140, after the tiling setting flipped.
void Tiling_Changed();
void Free_Message_Tile();
