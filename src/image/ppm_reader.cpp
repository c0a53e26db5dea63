// PPM (P3 text, P6 binary) and PGM (P2 text, P5 binary) image readers.
#include <cctype>
#include <cmath>

#include "core/messages.h"
#include "core/paths.h"
#include "image/image_file.h"
#include "image/image_reader.h"

namespace {

// Skips white space, then every line that starts with '#' (and the white space after it).
void skip_comments(FILE* f) {
  for (;;) {
    int c = std::fgetc(f);
    while (c != EOF && std::isspace(c)) c = std::fgetc(f);
    if (c != '#') {
      if (c != EOF) std::ungetc(c, f);
      return;
    }
    while (c != EOF && c != '\n') c = std::fgetc(f);
  }
}

// A decimal number, optionally signed, after white space; false when there is none or it
// does not fit an int.
bool read_number(FILE* f, int* value) {
  int c = std::fgetc(f);
  while (c != EOF && std::isspace(c)) c = std::fgetc(f);
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    c = std::fgetc(f);
  }
  if (c == EOF || !std::isdigit(c)) return false;
  long long v = 0;
  while (c != EOF && std::isdigit(c)) {
    v = v * 10 + (c - '0');
    if (v > 0x7FFFFFFFLL) return false;
    c = std::fgetc(f);
  }
  if (c != EOF) std::ungetc(c, f);
  *value = static_cast<int>(negative ? -v : v);
  return true;
}

// "P" and the kind letter; then the white space after it.
int read_magic(FILE* f) {
  if (std::fgetc(f) != 'P') return 0;
  const int c = std::fgetc(f);
  return c == EOF ? 0 : c;
}

// A binary format's data begin after exactly one white-space byte, so a first sample that
// happens to be a white-space value stays in the data.
void end_of_binary_header(FILE* f) {
  const int c = std::fgetc(f);
  if (c != EOF && !std::isspace(c)) std::ungetc(c, f);
}

struct Header {
  int kind;
  int width, height;
  int maximum;
};

// Magic, size and maximum; the messages name the format.
Header read_header(FILE* f, char text_kind, char binary_kind, const char* not_format, const char* size_error,
                   Image* image) {
  Header h{};
  h.kind = read_magic(f);
  if (h.kind != text_kind && h.kind != binary_kind) Fatal_Error("%s", not_format);
  skip_comments(f);
  if (!read_number(f, &h.width) || !read_number(f, &h.height)) Fatal_Error("%s", size_error);
  if (!Image_Set_Size(image, h.width, h.height)) Fatal_Error("%s", size_error);
  skip_comments(f);
  if (!read_number(f, &h.maximum)) h.maximum = 0;
  if (h.kind == binary_kind) end_of_binary_header(f);
  return h;
}

// One sample: a byte of a binary file or a number of a text file; false when there is none.
bool read_sample(FILE* f, bool binary, int* value) {
  if (!binary) return read_number(f, value);
  const int c = std::fgetc(f);
  if (c == EOF) return false;
  *value = c;
  return true;
}

unsigned char clamp_byte(long long v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

void Read_PPM_Image(Image* image, const char* name) {
  Reader_File in(Locate_File(name, "rb", ".ppm", ".PPM", nullptr, 1));
  if (in.file == nullptr) Fatal_Error("Error opening PPM image %s.\n", name);
  FILE* f = in.file;
  const Header h = read_header(f, '3', '6', "File is not in PPM format.\n",
                               "Error reading width or height from PPM image.\n", image);
  if (h.maximum < 1 || h.maximum > 255) Fatal_Error("Unsupported number of colors (%d) in PPM image.\n", h.maximum);

  // Every sample takes at least one byte of the file.
  const long long samples = 3LL * h.width * h.height;
  if (samples > in.Remaining()) Fatal_Error("Error reading data from PPM image.\n");
  Image_Alloc_Colour_Rows(image, false, "PPM image line");
  const bool binary = h.kind == '6';
  for (int y = 0; y < h.height; y++)
    for (int x = 0; x < h.width; x++)
      for (int k = 0; k < 3; k++) {
        int sample;
        if (!read_sample(f, binary, &sample)) Fatal_Error("Error reading data from PPM image.\n");
        // A sample above the maximum (a damaged file) stays within the byte.
        image->rows[4 * y + k][x] = clamp_byte(static_cast<long long>(sample) * 255 / h.maximum);
      }
}

void Read_PGM_Image(Image* image, const char* name) {
  Reader_File in(Locate_File(name, "rb", ".pgm", ".PGM", nullptr, 1));
  if (in.file == nullptr) Fatal_Error("Cannot open PGM image %s.\n", name);
  FILE* f = in.file;
  const Header h = read_header(f, '2', '5', "File is not in PGM format.\n",
                               "Error reading width or height from PGM image.\n", image);
  const bool binary = h.kind == '5';
  const int m = h.maximum;
  if (m <= 0 || m > 65535 || (binary && m > 255)) Fatal_Error("Unsupported number of colors (%d) in PGM image.\n", m);

  const long long samples = static_cast<long long>(h.width) * h.height;
  if (samples > in.Remaining()) Fatal_Error("Error reading data from PGM image.\n");

  if (m <= 255) {
    Image_Alloc_Palette(image, m + 1, "PGM color map");
    for (int i = 0; i <= m; i++) {
      const uint16_t g = static_cast<uint16_t>(i * 255 / m);
      image->palette[i] = ImageColour{g, g, g, 0, 0};
    }
    Image_Alloc_Index_Rows(image, "PGM image line");
    for (int y = 0; y < h.height; y++)
      for (int x = 0; x < h.width; x++) {
        int sample;
        if (!read_sample(f, binary, &sample)) Fatal_Error("Error reading data from PGM image.\n");
        image->rows[y][x] = clamp_byte(sample);
      }
    return;
  }

  // Deeper than a byte: 16-bit height data, high byte in red, low byte in green.
  Image_Alloc_Colour_Rows(image, false, "PGM image line");
  for (int y = 0; y < h.height; y++)
    for (int x = 0; x < h.width; x++) {
      int sample;
      if (!read_sample(f, false, &sample)) Fatal_Error("Error reading data from PGM image.\n");
      double scaled = std::trunc(static_cast<double>(sample) * 65535.0 / m);
      if (scaled < 0.0) scaled = 0.0;
      if (scaled > 65535.0) scaled = 65535.0;
      const int v = static_cast<int>(scaled);
      image->rows[4 * y][x] = static_cast<unsigned char>(v >> 8);
      image->rows[4 * y + 1][x] = static_cast<unsigned char>(v & 0xFF);
      image->rows[4 * y + 2][x] = 0;
    }
}
