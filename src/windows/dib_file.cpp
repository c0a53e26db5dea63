#include "windows/dib_file.h"


namespace {

constexpr size_t FILE_HEADER_SIZE = 14;
// The largest information header in use (the fifth version); later fields are not read.
constexpr size_t MAX_INFO_HEADER_SIZE = 124;
constexpr uint32_t UNCOMPRESSED = 0;

uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Header offsets.
constexpr size_t SIZE_AT = 0, WIDTH_AT = 4, HEIGHT_AT = 8, PLANES_AT = 12, BITS_AT = 14, COMPRESSION_AT = 16,
                 IMAGE_SIZE_AT = 20, USED_AT = 32;

uint32_t table_entries(uint16_t bits, uint32_t used) {
  if (bits <= 8 && used == 0) return 1u << bits;
  return used;
}

}  // namespace

int64_t Dib_Pixel_Bytes(const uint8_t* h, size_t size) {
  if (size < DIB_HEADER_SIZE || u16(h + PLANES_AT) != 1 || u32(h + COMPRESSION_AT) != UNCOMPRESSED) return -1;
  const int64_t width = static_cast<int32_t>(u32(h + WIDTH_AT));
  const int64_t height = static_cast<int32_t>(u32(h + HEIGHT_AT));
  if (width < 1 || width > MAX_DIB_SIDE || height == 0 || height < -MAX_DIB_SIDE || height > MAX_DIB_SIDE) return -1;
  const uint16_t bits = u16(h + BITS_AT);
  switch (bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return -1;
  }
  // A colour table larger than the pixels can index, or than any palette, is no picture.
  const uint32_t used = u32(h + USED_AT);
  if (used > 256 || (bits <= 8 && used > (1u << bits))) return -1;
  const int64_t bytes = (width * bits + 31) / 32 * 4 * (height < 0 ? -height : height);
  return bytes > MAX_DIB_PIXEL_BYTES ? -1 : bytes;
}

PackedDib Parse_Dib_File(const uint8_t* data, size_t size) {
  if (data == nullptr || size < FILE_HEADER_SIZE + DIB_HEADER_SIZE || data[0] != 'B' || data[1] != 'M') return {};
  const uint32_t pixel_offset = u32(data + 10);
  const uint8_t* info = data + FILE_HEADER_SIZE;
  // The header says its own size: 40 bytes, or a later header that begins with the same
  // fields.  The old 12-byte header is not read.
  const uint32_t info_size = u32(info + SIZE_AT);
  if (info_size < DIB_HEADER_SIZE || info_size > MAX_INFO_HEADER_SIZE || FILE_HEADER_SIZE + info_size > size) return {};
  const int64_t pixel_bytes = Dib_Pixel_Bytes(info, info_size);
  if (pixel_bytes < 0) return {};
  const uint16_t bits = u16(info + BITS_AT);
  const uint32_t entries = table_entries(bits, u32(info + USED_AT));
  const size_t table_at = FILE_HEADER_SIZE + info_size;
  const size_t table_bytes = 4 * static_cast<size_t>(entries);
  if (table_at + table_bytes > size) return {};
  // The pixels lie where the file header says, else right after the colour table.
  const size_t pixels_at = pixel_offset != 0 ? pixel_offset : table_at + table_bytes;
  if (pixels_at < table_at + table_bytes || pixels_at > size || size - pixels_at < static_cast<uint64_t>(pixel_bytes))
    return {};
  PackedDib dib;
  dib.reserve(DIB_HEADER_SIZE + table_bytes + static_cast<size_t>(pixel_bytes));
  dib.insert(dib.end(), info, info + DIB_HEADER_SIZE);
  dib.insert(dib.end(), data + table_at, data + table_at + table_bytes);
  dib.insert(dib.end(), data + pixels_at, data + pixels_at + pixel_bytes);
  put32(dib.data() + SIZE_AT, DIB_HEADER_SIZE);
  put32(dib.data() + IMAGE_SIZE_AT, static_cast<uint32_t>(pixel_bytes));
  put32(dib.data() + USED_AT, entries);
  return dib;
}

DibHeader Dib_Header(const PackedDib& dib) {
  DibHeader h;
  if (dib.size() < DIB_HEADER_SIZE) return h;
  h.width = static_cast<int32_t>(u32(dib.data() + WIDTH_AT));
  h.height = static_cast<int32_t>(u32(dib.data() + HEIGHT_AT));
  h.bit_count = u16(dib.data() + BITS_AT);
  h.colours_used = u32(dib.data() + USED_AT);
  return h;
}
