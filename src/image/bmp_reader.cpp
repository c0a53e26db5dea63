// BMP image reader: Windows and OS/2 bitmaps of 1, 4, 8 or 24 bits, uncompressed or
// run-length encoded (RLE8, RLE4).
#include <cstdint>

#include "core/messages.h"
#include "core/paths.h"
#include "image/bmp.h"
#include "image/image_file.h"
#include "image/image_reader.h"

namespace {

constexpr const char* BMP_DATA_ERROR = "Error reading data from BMP image.\n";
// Values of the compression field in the info header.
constexpr int BI_RGB = 0;
constexpr int BI_RLE8 = 1;
constexpr int BI_RLE4 = 2;

// Ends with a fatal error at the end of the file, so the pixel loops need no checks and cannot
// spin on a cut-off file.
int Read_BMP_Byte(FILE* f) {
  const int c = std::fgetc(f);
  if (c == EOF) Fatal_Error("%s", BMP_DATA_ERROR);
  return c;
}

// Where the rows of the file go: the file holds the bottom row first unless its height was
// given negative (a top-down bitmap).
struct Row_Order {
  int height;
  bool top_down;
  // The image row of the file's row r, or -1 outside the image.
  long long image_row(long long r) const {
    // Run-length data can move past the last row; the -1 lets its pixels be ignored.
    if (r < 0 || r >= height) return -1;
    // In a bottom-up picture of 10 rows, file row 0 is image row 9.
    return top_down ? r : height - 1 - r;
  }
};

void Read_BMP_1Bit_Rows(FILE* f, Image* image, const Row_Order& order) {
  // Rows are padded to 32 bits: 33 pixels take 8 bytes.
  const long long row_bytes = (static_cast<long long>(image->iwidth) + 31) / 32 * 4;
  for (long long r = 0; r < image->iheight; r++) {
    unsigned char* row = image->rows[order.image_row(r)];
    for (long long i = 0; i < row_bytes; i++) {
      const int c = Read_BMP_Byte(f);
      for (int bit = 0; bit < 8; bit++) {
        const long long x = i * 8 + bit;
        // The leftmost pixel is the highest bit. Padding bits fall beyond the width and are
        // dropped.
        if (x < image->iwidth) row[x] = static_cast<unsigned char>((c >> (7 - bit)) & 1);
      }
    }
  }
}

void Read_BMP_4Bit_Rows(FILE* f, Image* image, const Row_Order& order) {
  // Two pixels to a byte, padded to four bytes: 9 pixels fill 5 bytes and the row takes 8.
  const long long row_bytes = (static_cast<long long>(image->iwidth) + 7) / 8 * 4;
  for (long long r = 0; r < image->iheight; r++) {
    unsigned char* row = image->rows[order.image_row(r)];
    for (long long i = 0; i < row_bytes; i++) {
      const int c = Read_BMP_Byte(f);
      // The high half is the left pixel. With an odd width the last low half is padding.
      if (2 * i < image->iwidth) row[2 * i] = static_cast<unsigned char>(c >> 4);
      if (2 * i + 1 < image->iwidth) row[2 * i + 1] = static_cast<unsigned char>(c & 0x0F);
    }
  }
}

void Read_BMP_8Bit_Rows(FILE* f, Image* image, const Row_Order& order) {
  // One byte per pixel, padded to four: 5 pixels take 8 bytes.
  const long long row_bytes = (static_cast<long long>(image->iwidth) + 3) / 4 * 4;
  for (long long r = 0; r < image->iheight; r++) {
    unsigned char* row = image->rows[order.image_row(r)];
    for (long long i = 0; i < row_bytes; i++) {
      const int c = Read_BMP_Byte(f);
      if (i < image->iwidth) row[i] = static_cast<unsigned char>(c);
    }
  }
}

void Read_BMP_24Bit_Rows(FILE* f, Image* image, const Row_Order& order) {
  for (long long r = 0; r < image->iheight; r++) {
    const long long y = order.image_row(r);
    for (long long x = 0; x < image->iwidth; x++) {
      // The file stores blue, green, red. The image keeps separate planes, with red at 4y, green
      // at 4y + 1 and blue at 4y + 2.
      image->rows[4 * y + 2][x] = static_cast<unsigned char>(Read_BMP_Byte(f));
      image->rows[4 * y + 1][x] = static_cast<unsigned char>(Read_BMP_Byte(f));
      image->rows[4 * y][x] = static_cast<unsigned char>(Read_BMP_Byte(f));
    }
    // The padding equals width % 4: 5 pixels are 15 bytes and 1 more makes 16. Seeking instead of
    // reading lets the last row lack its padding.
    if (std::fseek(f, image->iwidth % 4, SEEK_CUR) != 0) Fatal_Error("%s", BMP_DATA_ERROR);
  }
}

// RLE8 and RLE4: runs and absolute runs of pixels, end of line, end of bitmap and delta.
void read_run_length_rows(FILE* f, Image* image, const Row_Order& order, bool four_bits) {
  // The current pixel, with r counted in file order and turned into an image row only when a pixel
  // is stored.
  long long x = 0, r = 0;
  auto put = [&](int value) {
    const long long y = order.image_row(r);
    // Pixels outside the picture are dropped but still move x on, so an overlong run cannot write
    // past a row.
    if (y >= 0 && x >= 0 && x < image->iwidth) image->rows[y][x] = static_cast<unsigned char>(value);
    x++;
  };
  for (;;) {
    const int n = Read_BMP_Byte(f);
    const int value = Read_BMP_Byte(f);
    if (n > 0) {
      // In RLE4 the two halves of the byte alternate: n = 5 with 0x12 gives 1 2 1 2 1.
      for (int i = 0; i < n; i++) put(four_bits ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        r++;
        break;
      case 1:  // end of bitmap
        return;
      // Moves right by dx and on by dy rows in file order; the pixels passed over are not written.
      case 2: {  // delta
        const int dx = Read_BMP_Byte(f);
        const int dy = Read_BMP_Byte(f);
        x += dx;
        r += dy;
        break;
      }
      default: {  // an absolute run of value pixels, padded to an even number of bytes
        // At least 3 here, since 0, 1 and 2 are the codes above.
        const int k = value;
        if (four_bits) {
          const int bytes = (k + 1) / 2;
          for (int i = 0; i < bytes; i++) {
            const int c = Read_BMP_Byte(f);
            put(c >> 4);
            // With k = 5 the third byte gives only its high half, and as three bytes are odd, one
            // padding byte follows.
            if (2 * i + 1 < k) put(c & 0x0F);
          }
          if (bytes & 1) Read_BMP_Byte(f);
        } else {
          for (int i = 0; i < k; i++) put(Read_BMP_Byte(f));
          if (k & 1) Read_BMP_Byte(f);
        }
        break;
      }
    }
  }
}

}  // namespace

// Reads header, palette and pixels in file order into image, as palette indices or, at 24 bits, as
// colour planes. Bad input ends in a fatal error.
void Read_BMP_Image(Image* image, const char* name) {
  Reader_File in(Locate_File(name, "rb", ".bmp", ".BMP", nullptr, 0));
  if (in.file == nullptr) Fatal_Error("Error opening BMP image.\n");
  FILE* f = in.file;

  if (std::fgetc(f) != 'B' || std::fgetc(f) != 'M') Fatal_Error("Error reading magic number of BMP image.\n");
  uint32_t file_size, offset, header_size;
  uint16_t reserved;
  bool ok = Read_BMP_Long(f, &file_size) && Read_BMP_Word(f, &reserved) && Read_BMP_Word(f, &reserved);
  ok = ok && Read_BMP_Long(f, &offset) && Read_BMP_Long(f, &header_size);
  long long width = 0, height = 0;
  uint16_t planes = 0, bits = 0;
  uint32_t compression = 0, colours_used = 0;
  // The 12-byte OS/2 header has 16-bit sizes and no compression field, so compression stays 0.
  const bool os2 = ok && header_size == 12;
  if (os2) {
    uint16_t w = 0, h = 0;
    ok = Read_BMP_Word(f, &w) && Read_BMP_Word(f, &h) && Read_BMP_Word(f, &planes) && Read_BMP_Word(f, &bits);
    width = w;
    height = h;
  } else if (ok) {
    uint32_t w = 0, h = 0, skipped = 0;
    ok = Read_BMP_Long(f, &w) && Read_BMP_Long(f, &h) && Read_BMP_Word(f, &planes) && Read_BMP_Word(f, &bits);
    ok = ok && Read_BMP_Long(f, &compression) && Read_BMP_Long(f, &skipped) && Read_BMP_Long(f, &skipped);
    ok = ok && Read_BMP_Long(f, &skipped) && Read_BMP_Long(f, &colours_used) && Read_BMP_Long(f, &skipped);
    // The sign matters: a negative height marks top-down storage.
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    // Skips the rest of a longer header so that the palette comes next: a 124-byte header leaves
    // 84 bytes.
    for (uint32_t i = 40; ok && i < header_size; i++) ok = std::fgetc(f) != EOF;
  }
  if (!ok) Fatal_Error("%s", BMP_DATA_ERROR);

  const bool depth_ok = bits == 1 || bits == 4 || bits == 8 || bits == 24;
  const bool compression_ok = compression == BI_RGB || (bits == 4 && compression == BI_RLE4) ||
                              (bits == 8 && compression == BI_RLE8);
  // A negative height is a bitmap stored top-down; a negative width has no meaning.
  if (!depth_ok || planes != 1 || !compression_ok || width < 0)
    Fatal_Error("Invalid BMP image (depth=%d planes=%d compression=%d).\n", bits, planes,
                static_cast<int>(compression));
  // Keeps the direction before the sign is removed; the height is filled in below, once the image
  // has its size.
  const Row_Order order{0, height < 0};
  // In 64 bits even the lowest 32-bit height can be negated.
  if (height < 0) height = -height;
  if (!Image_Set_Size(image, width, height)) Fatal_Error("%s", BMP_DATA_ERROR);
  const Row_Order rows{image->iheight, order.top_down};

  if (bits != 24) {
    // Indices are bytes: entries past 256 could never be used.
    long long count = colours_used != 0 ? colours_used : (1LL << bits);
    if (count > 256) count = 256;
    Image_Alloc_Palette(image, static_cast<int>(count), "BMP color map");
    for (long long i = 0; i < count; i++) {
      const int blue = Read_BMP_Byte(f);
      const int green = Read_BMP_Byte(f);
      const int red = Read_BMP_Byte(f);
      // Palette entries have four bytes, but only three in the OS/2 form.
      if (!os2) Read_BMP_Byte(f);
      image->palette[i] = ImageColour{static_cast<uint16_t>(red), static_cast<uint16_t>(green),
                                      static_cast<uint16_t>(blue), 0, 0};
    }
  }
  // Goes to the pixels by the header's offset, past any palette entries that were not read.
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) Fatal_Error("%s", BMP_DATA_ERROR);

  // Uncompressed rows must all be in the file before any is made.
  if (compression == BI_RGB) {
    const long long row_bytes = bits == 24 ? 3 * width + width % 4 : (width * bits + 31) / 32 * 4;
    // The last 24-bit row may lack its padding: at width 5 a file one byte short still passes.
    // Run-length data has no size known beforehand and is checked as it is read.
    if (row_bytes * height > in.Remaining() + (bits == 24 ? width % 4 : 0)) Fatal_Error("%s", BMP_DATA_ERROR);
  }

  // An empty picture has no rows to fill (the scene language refuses it).
  if (image->iwidth == 0 || image->iheight == 0) return;
  if (bits == 24) Image_Alloc_Colour_Rows(image, false, "BMP image line");
  else Image_Alloc_Index_Rows(image, "BMP image line");

  switch (bits) {
    case 1: Read_BMP_1Bit_Rows(f, image, rows); break;
    case 4:
      if (compression == BI_RLE4) read_run_length_rows(f, image, rows, true);
      else Read_BMP_4Bit_Rows(f, image, rows);
      break;
    case 8:
      if (compression == BI_RLE8) read_run_length_rows(f, image, rows, false);
      else Read_BMP_8Bit_Rows(f, image, rows);
      break;
    default: Read_BMP_24Bit_Rows(f, image, rows); break;
  }
}
