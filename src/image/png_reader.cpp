// PNG image reader: the PNG library decodes, this file says which transformations to ask
// of it and turns its rows into palette indices or colour rows.
//
// Every library call runs inside one of the guarded_* functions, which set the structure's
// jump point: the library's error handler jumps back there.  They hold only plain values,
// so the jump skips no destructor; every allocation of ours happens outside them.
#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/paths.h"
#include "image/image_file.h"
#include "image/image_reader.h"
#include "image/png.h"

namespace {

constexpr png_alloc_size_t PNG_CHUNK_LIMIT = 8u << 20;  // largest chunk outside the image data
constexpr const char* PNG_READ_ERROR = "Error reading PNG image.";
// Handed to the library as its error pointer: with it set, library messages are printed.
int report_messages = 1;

png_voidp tracked_malloc(png_structp, png_alloc_size_t size) {
  return MEM_ALLOC(size > 0 ? size : 1, "PNG library memory");
}
void tracked_free(png_structp, png_voidp block) {
  if (block != nullptr) MEM_FREE(block);
}

struct Png_Layout {
  png_uint_32 width, height;
  int bit_depth, colour_type, interlace;
  bool has_gamma;
  double file_gamma;
  png_size_t row_bytes;
  // Palette after the transformations (gamma included).
  png_colorp palette;
  int palette_entries;
  png_bytep trans_alpha;
  int trans_count;
};

// Header, transformations and the updated layout.
int guarded_read_header(png_structp png, png_infop info, FILE* file, int accepted, double screen_gamma,
                        bool verbose, Png_Layout* l) {
  if (setjmp(png_jmpbuf(png))) return 0;
  png_init_io(png, file);
  png_read_info(png, info);
  int compression, filter;
  png_get_IHDR(png, info, &l->width, &l->height, &l->bit_depth, &l->colour_type, &l->interlace, &compression,
               &filter);
  if (l->width > 0 && static_cast<long long>(l->height) > IMAGE_MAX_PIXELS / static_cast<long long>(l->width))
    png_error(png, "Image too large");
  switch (l->colour_type) {
    case PNG_COLOR_TYPE_PALETTE:
    case PNG_COLOR_TYPE_GRAY:
      if (l->bit_depth < 8) png_set_packing(png);
      break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
      if (l->bit_depth > 8) {
        if (verbose) Warning(0, "\nConverting PNG image map to 8 bits/sample from higher bit depth.");
        png_set_strip_16(png);
      }
      break;
    default: break;
  }
  l->has_gamma = png_get_gAMA(png, info, &l->file_gamma) != 0;
  // A gamma the library cannot use (none set for the display) leaves the samples as they are.
  if (l->has_gamma && (accepted & IMAGE_GAMMA_CORRECT) && screen_gamma > 0.0 && l->file_gamma > 0.0)
    png_set_gamma(png, screen_gamma, l->file_gamma);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  l->row_bytes = png_get_rowbytes(png, info);
  l->palette = nullptr;
  l->palette_entries = 0;
  l->trans_alpha = nullptr;
  l->trans_count = 0;
  if (l->colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_get_PLTE(png, info, &l->palette, &l->palette_entries);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_get_tRNS(png, info, &l->trans_alpha, &l->trans_count, nullptr);
  }
  return 1;
}

int guarded_read_rows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return 0;
  png_read_image(png, rows);
  png_read_end(png, info);
  return 1;
}

struct Png_Reading {
  png_structp png = nullptr;
  png_infop info = nullptr;
  void release() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    png = nullptr;
    info = nullptr;
  }
  [[noreturn]] void fail() {
    release();
    Fatal_Error("%s", PNG_READ_ERROR);
  }
};

}  // namespace

void Read_PNG_Image(Image* image, const char* name) {
  Reader_File in(Locate_File(name, "rb", ".png", ".PNG", nullptr, 1));
  if (in.file == nullptr) Fatal_Error("Error opening PNG file.\n");

  Png_Reading r;
  r.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &report_messages, PNG_Error_Handler, PNG_Warning_Handler,
                                   nullptr, tracked_malloc, tracked_free);
  if (r.png != nullptr) r.info = png_create_info_struct(r.png);
  if (r.png == nullptr || r.info == nullptr) {
    r.release();
    Fatal_Error("Error allocating PNG data structures");
  }
  png_set_user_limits(r.png, IMAGE_MAX_DIMENSION, IMAGE_MAX_DIMENSION);
  png_set_chunk_malloc_max(r.png, PNG_CHUNK_LIMIT);
  png_set_chunk_cache_max(r.png, 128);

  Png_Layout l{};
  const double screen_gamma = Options.Display_Gamma * Options.Gamma_Exponent;
  if (!guarded_read_header(r.png, r.info, in.file, image->accepted, screen_gamma,
                           (Options.OptionFlags & OPT_VERBOSE) != 0, &l))
    r.fail();
  if (!Image_Set_Size(image, l.width, l.height)) r.fail();

  const int type = l.colour_type;
  const bool indexed = type == PNG_COLOR_TYPE_PALETTE || (type == PNG_COLOR_TYPE_GRAY && l.bit_depth <= 8);
  if (type != PNG_COLOR_TYPE_PALETTE && type != PNG_COLOR_TYPE_GRAY && type != PNG_COLOR_TYPE_GRAY_ALPHA &&
      type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGB_ALPHA) {
    r.release();
    Fatal_Error("Unsupported color type %d in PNG image.\n", type);
  }

  if (indexed) {
    if (l.row_bytes != static_cast<png_size_t>(image->iwidth)) r.fail();
    if (type == PNG_COLOR_TYPE_PALETTE) {
      Image_Alloc_Palette(image, l.palette_entries, "PNG color map");
      for (int i = 0; i < l.palette_entries; i++) {
        const uint16_t t = i < l.trans_count ? static_cast<uint16_t>(255 - l.trans_alpha[i]) : 0;
        image->palette[i] = ImageColour{l.palette[i].red, l.palette[i].green, l.palette[i].blue, 0, t};
      }
    } else {
      // Grey levels of fewer than 8 bits are spread over the whole range, so that the
      // brightest level is white at every depth.
      const int levels = 1 << l.bit_depth;
      Image_Alloc_Palette(image, levels, "PNG color map");
      for (int i = 0; i < levels; i++) {
        const uint16_t g = static_cast<uint16_t>(i * 255 / (levels - 1));
        image->palette[i] = ImageColour{g, g, g, 0, 0};
      }
    }
    Image_Alloc_Index_Rows(image, "PNG image line");
    if (image->iheight > 0 && !guarded_read_rows(r.png, r.info, image->rows)) r.fail();
    r.release();
    return;
  }

  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0;
  const bool colour = (type & PNG_COLOR_MASK_COLOR) != 0;
  const int sample_bytes = (!colour && l.bit_depth > 8) ? 2 : 1;
  const int channels = (colour ? 3 : 1) + (alpha ? 1 : 0);
  if (l.row_bytes != static_cast<png_size_t>(image->iwidth) * channels * sample_bytes) r.fail();

  const size_t height = static_cast<size_t>(image->iheight);
  png_bytepp temp = MEM_NEW_ARRAY(png_bytep, height > 0 ? height : 1, "PNG image line");
  for (size_t y = 0; y < height; y++) temp[y] = MEM_NEW_ARRAY(png_byte, l.row_bytes > 0 ? l.row_bytes : 1, "PNG image line");
  if (height > 0 && !guarded_read_rows(r.png, r.info, temp)) r.fail();
  r.release();

  Image_Alloc_Colour_Rows(image, alpha, "PNG image line");
  const bool height_data = (image->accepted & IMAGE_GREY_16) != 0;
  for (size_t y = 0; y < height; y++) {
    const png_byte* s = temp[y];
    unsigned char* red = image->rows[4 * y];
    unsigned char* green = image->rows[4 * y + 1];
    unsigned char* blue = image->rows[4 * y + 2];
    unsigned char* transmit = image->rows[4 * y + 3];
    for (int x = 0; x < image->iwidth; x++) {
      if (colour) {
        red[x] = s[0];
        green[x] = s[1];
        blue[x] = s[2];
        if (alpha) transmit[x] = static_cast<unsigned char>(255 - s[3]);
        s += channels;
      } else if (sample_bytes == 1) {  // grey with alpha, 8 bits
        red[x] = green[x] = blue[x] = s[0];
        transmit[x] = static_cast<unsigned char>(255 - s[1]);
        s += 2;
      } else {  // grey of 16 bits, with or without alpha
        if (height_data) {
          red[x] = s[0];
          green[x] = s[1];
          blue[x] = 0;
        } else {
          red[x] = green[x] = blue[x] = s[0];
        }
        if (alpha) transmit[x] = static_cast<unsigned char>(255 - s[2]);
        s += channels * 2;
      }
    }
    MEM_FREE(temp[y]);
  }
  MEM_FREE(temp);
}
