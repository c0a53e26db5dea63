// Targa image reader: types 1, 2, 3 uncompressed and 9, 10, 11 run-length encoded, with or
// without a colour map, pixels of 1 to 4 bytes.
#include <cstring>

#include "core/colour.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/paths.h"
#include "image/image_file.h"
#include "image/image_reader.h"

namespace {

constexpr const char* TGA_DATA_ERROR = "Error reading data from TGA image.\n";

// Decoded channels of one pixel or colour-map entry.
struct Targa_Pixel {
  // No pixel size sets filter; it stays 0 and is there to fill a colour-map entry.
  unsigned red, green, blue, filter, transmit;
};

Targa_Pixel Decode_Targa_Pixel(int bytes, const unsigned char* data) {
  Targa_Pixel p{0, 0, 0, 0, 0};
  switch (bytes) {
    case 1: p.red = p.green = p.blue = data[0]; break;
    // Five bits per channel, times 8: 0x7C00 gives red 31 * 8 = 248, green and blue 0, and
    // transmit 255 because the top bit is clear.
    case 2: {
      const unsigned v = data[0] | (static_cast<unsigned>(data[1]) << 8);
      p.red = ((v >> 10) & 0x1F) * 8;
      p.green = ((v >> 5) & 0x1F) * 8;
      p.blue = (v & 0x1F) * 8;
      p.transmit = (v & 0x8000) ? 0 : 255;
      break;
    }
    case 3:
      p.blue = data[0];
      p.green = data[1];
      p.red = data[2];
      break;
    case 4:
      p.blue = data[0];
      p.green = data[1];
      p.red = data[2];
      p.transmit = 255 - data[3];
      break;
    default: Fatal_Error("Bad pixelsize in TGA color.\n");
  }
  return p;
}

// Bytes of a pixel or entry of the given bits: 15-bit pixels take two bytes like 16-bit ones.
int bytes_of(int bits) { return (bits + 7) / 8; }

// Places pixels by a running count instead of a row loop, because a run-length packet may cross
// from one line into the next.
struct Targa_Store {
  Image* image;
  bool mapped;
  int bytes;
  bool top_first;
  long long stored = 0;  // pixels stored so far, in file order

  void put(const unsigned char* data) {
    // Counted in 64 bits, since 65535 x 65535 pixels do not fit an int.
    const long long total = static_cast<long long>(image->iwidth) * image->iheight;
    if (stored >= total) return;  // pixels beyond the last row are ignored
    const int line = static_cast<int>(stored / image->iwidth);
    const int x = static_cast<int>(stored % image->iwidth);
    const int y = top_first ? line : image->iheight - 1 - line;
    stored++;
    if (mapped) {
      image->rows[y][x] = data[0];
      return;
    }
    const Targa_Pixel p = Decode_Targa_Pixel(bytes, data);
    image->rows[4 * y][x] = static_cast<unsigned char>(p.red);
    image->rows[4 * y + 1][x] = static_cast<unsigned char>(p.green);
    image->rows[4 * y + 2][x] = static_cast<unsigned char>(p.blue);
    // The fourth row of a line can be null, when the image keeps no transmit data; the value is
    // then dropped.
    if (image->rows[4 * y + 3] != nullptr) image->rows[4 * y + 3][x] = static_cast<unsigned char>(p.transmit);
  }
};

void read_pixel(FILE* f, int bytes, unsigned char* data) {
  if (bytes > 0 && std::fread(data, 1, static_cast<size_t>(bytes), f) != static_cast<size_t>(bytes))
    Fatal_Error("%s", TGA_DATA_ERROR);
}

}  // namespace

// Follows the order of the file: header, identification bytes, colour map, pixels. The pixel
// data's least possible length is compared with the file before the rows are allocated, so a short
// file with a huge claimed size fails early.
void Read_Targa_Image(Image* image, const char* name) {
  Reader_File in(Locate_File(name, "rb", ".tga", ".TGA", nullptr, 1));
  if (in.file == nullptr) Fatal_Error("Error opening TGA image.\n");
  FILE* f = in.file;

  unsigned char header[18];
  if (std::fread(header, 1, sizeof header, f) != sizeof header) Fatal_Error("Error reading header of TGA image.\n");
  const int id_length = header[0];
  const int type = header[2];
  const int map_length = header[5] | (header[6] << 8);
  const int map_bits = header[7];
  const int width = header[12] | (header[13] << 8);
  const int height = header[14] | (header[15] << 8);
  const int depth = header[16];
  const int descriptor = header[17];
  const int bytes = bytes_of(depth);
  const int map_bytes = bytes_of(map_bits);

  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
    Fatal_Error("Unsupported file type %d in TGA image.\n", type);
  for (int i = 0; i < id_length; i++)
    if (std::fgetc(f) == EOF) Fatal_Error("Error reading header from TGA image.\n");

  if (!Image_Set_Size(image, width, height)) Fatal_Error("Error reading header of TGA image.\n");

  // The length of the colour map, not the type, decides whether pixels are indices; an index row
  // holds one byte per pixel, hence the check.
  const bool mapped = map_length > 0;
  if (mapped) {
    if (bytes != 1) Fatal_Error("Unsupported color map bit depth (%d bpp) in TGA image.\n", depth);
    Image_Alloc_Palette(image, map_length, "TGA color map");
    for (int i = 0; i < map_length; i++) {
      unsigned char data[4] = {0, 0, 0, 0};
      // An entry wider than 4 bytes must not overrun data; Decode_Targa_Pixel then refuses its
      // size.
      for (int k = 0; k < map_bytes && k < 4; k++) {
        const int c = std::fgetc(f);
        if (c == EOF) Fatal_Error("Error reading color map from TGA image.\n");
        data[k] = static_cast<unsigned char>(c);
      }
      const Targa_Pixel p = Decode_Targa_Pixel(map_bytes, data);
      image->palette[i] = ImageColour{static_cast<uint16_t>(p.red), static_cast<uint16_t>(p.green),
                                      static_cast<uint16_t>(p.blue), static_cast<uint16_t>(p.filter),
                                      static_cast<uint16_t>(p.transmit)};
    }
  }

  // The data must at least hold what the header promises, before any row is made: a
  // run-length packet covers at most 128 pixels.
  const long long pixels = static_cast<long long>(width) * height;
  const bool run_length = type >= 9;
  // 300 pixels of 3 bytes need 900 bytes raw, but run-length encoded as little as 3 packets of 4
  // bytes, 12 in all.
  const long long needed = run_length ? (pixels + 127) / 128 * (1 + bytes) : pixels * bytes;
  if (needed > in.Remaining()) Fatal_Error("%s", TGA_DATA_ERROR);
  // The data array below has room for 4 bytes; mapped pixels were already held to one byte above.
  if (!mapped && (bytes < 1 || bytes > 4) && pixels > 0) Fatal_Error("Bad pixelsize in TGA color.\n");

  if (mapped) Image_Alloc_Index_Rows(image, "TGA image line");
  else Image_Alloc_Colour_Rows(image, bytes == 4, "TGA image line");

  Targa_Store store{image, mapped, bytes, (descriptor & 0x20) != 0};
  unsigned char data[4] = {0, 0, 0, 0};
  if (!run_length) {
    for (long long i = 0; i < pixels; i++) {
      read_pixel(f, bytes, data);
      store.put(data);
    }
    return;
  }
  // Ends by the number of pixels stored, not by packets: put ignores what the last packet holds
  // beyond the image, so stored stops exactly at pixels.
  while (store.stored < pixels) {
    const int h = std::fgetc(f);
    if (h == EOF) Fatal_Error("%s", TGA_DATA_ERROR);
    // 0x82 is followed by one pixel to be stored 3 times, 0x02 by 3 separate pixels.
    if (h & 0x80) {
      read_pixel(f, bytes, data);
      for (int k = 0; k < (h & 0x7F) + 1; k++) store.put(data);
    } else {
      for (int k = 0; k < h + 1; k++) {
        read_pixel(f, bytes, data);
        store.put(data);
      }
    }
  }
}
