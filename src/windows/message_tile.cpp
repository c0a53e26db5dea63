/*
 * Owns the single bitmap that tiles the background: both loaders hand their result to take, which
 * replaces the previous tile and measures the new one.
 */
#include "windows/message_tile.h"

#include "windows/resource_ids.h"

namespace {

HBITMAP tile = nullptr;
SIZE tile_size = {0, 0};

bool take(HBITMAP bitmap) {
  if (bitmap == nullptr) return false;
  // The null check comes first, so a failed load leaves the previous tile in place.
  Free_Message_Tile();
  tile = bitmap;
  BITMAP info;
  // A size of 0 x 0 marks a bitmap whose dimensions could not be read.
  tile_size = GetObjectA(tile, sizeof info, &info) ? SIZE{info.bmWidth, info.bmHeight} : SIZE{0, 0};
  return true;
}

}  // namespace

HBITMAP Message_Tile_Bitmap() { return tile; }

SIZE Message_Tile_Size() { return tile_size; }

bool Load_Builtin_Tile(int n) {
  if (n < 0 || n >= IDB_BUILTIN_TILES) return false;
  return take(static_cast<HBITMAP>(
      LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_FIRST_TILE + n), IMAGE_BITMAP, 0, 0, 0)));
}

bool Load_Tile_File(const std::string& path) {
  return take(static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
}

void Free_Message_Tile() {
  if (tile != nullptr) DeleteObject(tile);
  tile = nullptr;
  tile_size = {0, 0};
}
