#pragma once
// A .bmp file (a message-window tile the user chose or dropped) turned into a packed DIB:
// a 40-byte information header, its colour table and its pixels, as the system's bitmap
// calls take it.  Only uncompressed pictures of sane sizes are taken; the file's own
// fields are checked against each other and against its length.  No Win32 here.
#include <cstddef>
#include <cstdint>
#include <vector>

using PackedDib = std::vector<uint8_t>;

constexpr size_t DIB_HEADER_SIZE = 40;
// Larger pictures are no tiles.
constexpr int MAX_DIB_SIDE = 32768;
constexpr int64_t MAX_DIB_PIXEL_BYTES = int64_t{64} << 20;

// The whole file; empty when it is not one this program shows.
PackedDib Parse_Dib_File(const uint8_t* data, size_t size);

// The fields of a packed DIB's header (little-endian).
struct DibHeader {
  int32_t width = 0, height = 0;  // height < 0: rows top-down
  uint16_t bit_count = 0;
  uint32_t colours_used = 0;      // entries in the colour table
};
DibHeader Dib_Header(const PackedDib& dib);
// Bytes of pixels a header needs; -1 when it is not an uncompressed picture of sane size.
int64_t Dib_Pixel_Bytes(const uint8_t* header, size_t size);
