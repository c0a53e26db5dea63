#pragma once
// The decoded form of an image file that image maps, bump maps, material maps, the image
// pattern and height fields work on, its create, share and destroy operations, and what
// the format readers share: the file they read, the size checks and the row storage.
#include <cstdint>
#include <cstdio>

#include "core/vector.h"

// One palette entry; each channel 0..255.
struct ImageColour {
  uint16_t Red, Green, Blue, Filter, Transmit;
};

// File kinds (bits of Image::file_kind and of the accepted word).
enum : int {
  IMAGE_GIF = 1,  // support removed
  IMAGE_POT = 2,  // support removed
  IMAGE_SYS = 4,  // BMP
  IMAGE_IFF = 8,
  IMAGE_TGA = 16,
  IMAGE_PGM = 64,
  IMAGE_PPM = 128,
  IMAGE_PNG = 256,
};
// Option bits of the accepted word.
enum : int {
  IMAGE_OLD_ORIENTATION = 0x20,  // old-style orientation values before the file kind are skipped
  IMAGE_GAMMA_CORRECT = 0x400,   // a PNG file's gamma is corrected
  IMAGE_GREY_16 = 0x800,         // 16-bit grey PNG samples are kept as two bytes (height data)
  IMAGE_MATERIAL_MAP = 0x8000,
};
// Mapping kinds of Image::map_type; other values map as planar.
enum : int { PLANAR_MAP = 0, SPHERICAL_MAP = 1, CYLINDRICAL_MAP = 2, TORUS_MAP = 5 };
// Image::use.
enum : uint16_t { USE_INDEX = 0, USE_COLOUR = 1, USE_ALPHA = 2 };

struct Image {
  int users;
  int map_type;
  int file_kind;
  int accepted;
  int interpolate;  // 0 none, 2 bilinear, 4 normalised distance
  uint16_t once;
  uint16_t use;
  Vector gradient;  // planar axes; the first component is also the torus major radius
  float width, height;
  int iwidth, iheight;
  // Palette entries; 0 for a true-colour image.  Held in an int (a palette of more than
  // 32767 entries is possible in a Targa colour map).
  int colours;
  double filter_all;
  double transmit_all;
  ImageColour* palette;
  // Palette image: iheight rows of iwidth indices.  True-colour image: four pointers per
  // row (red, green, blue, transmit or null), row y at 4y.  Row 0 is the top of the picture.
  unsigned char** rows;
  // When set, every row points into this one block (the readers' rows); otherwise each row
  // is a block of its own.
  unsigned char* pixels;
  // When set, rows and pixels belong to this image (one user of it): the picture of a file
  // that several statements use is decoded once.
  Image* pixel_source;
};

Image* Create_Image();
Image* Share_Image(Image* image);
void Destroy_Image(Image* image);
// A new image with the decoded picture of source: its size, its rows (shared) and a copy of
// its palette, which each use may change; every setting of its use starts fresh.
Image* Image_Of_Same_Picture(Image* source);

// The readers of the formats that have no output handle.
void Read_PGM_Image(Image* image, const char* name);
void Read_IFF_Image(Image* image, const char* name);

// ---- Shared by the readers ----

// Images beyond this many pixels are refused: no scene needs them, and a damaged header
// must not make the reader allocate without bound.
constexpr long long IMAGE_MAX_PIXELS = 1LL << 26;

// The file a reader has open; closed when the reader ends, also through a fatal error.
struct Reader_File {
  FILE* file = nullptr;
  Reader_File() = default;
  explicit Reader_File(FILE* f) : file(f) {}
  ~Reader_File() {
    if (file != nullptr) std::fclose(file);
  }
  Reader_File(const Reader_File&) = delete;
  Reader_File& operator=(const Reader_File&) = delete;
  // Bytes from the current position to the end of the file (0 when that cannot be told).
  long long Remaining() const;
};

// Stores the size in the image: false (nothing stored) when a side is negative or above
// IMAGE_MAX_DIMENSION, or the picture would exceed IMAGE_MAX_PIXELS.  A side of 0 is stored;
// the scene language refuses it, and no rows are made for it.
bool Image_Set_Size(Image* image, long long width, long long height);
// Palette entries (zeroed) for colours entries.
void Image_Alloc_Palette(Image* image, int colours, const char* description);
// One row of indices per image row, zeroed, all in one block.
void Image_Alloc_Index_Rows(Image* image, const char* description);
// Red, green and blue rows per image row, and a transmit row when asked; zeroed, all in
// one block.
void Image_Alloc_Colour_Rows(Image* image, bool transmit, const char* description);
