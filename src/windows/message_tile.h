#pragma once
// The bitmap that tiles the message window's background: one of the built-in tiles or a
// .bmp file.  Its name, the colours and the tiling switch are settings (BackgroundFile,
// TextColour, BackgroundColour, TileBackground); the message window paints with it.
#include <windows.h>

#include <string>

// A background colour of (1, 1, 1) leaves the divider lines without fill.
constexpr COLORREF NO_DIVIDER_FILL = RGB(1, 1, 1);

HBITMAP Message_Tile_Bitmap();
SIZE Message_Tile_Size();
// Built-in tile n (resource 7000 + n); false when there is no such tile.
bool Load_Builtin_Tile(int n);
// A .bmp file; false when it cannot be read.
bool Load_Tile_File(const std::string& path);
void Free_Message_Tile();
