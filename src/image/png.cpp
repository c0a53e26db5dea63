#include "image/png.h"

#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/messages.h"

// The header, the other chunks and all reading go through the PNG library.  The image
// data is compressed here and written as IDAT chunks through the library's chunk writer:
// the library keeps compressed rows in its own buffer until the image is complete, so a
// file closed early (an interrupted render) would hold none of them.  Compressing here
// lets every flush put the rows written so far on disk as decodable data.
//
// Reading goes through a read function that stops at the first chunk whose check sum
// fails: the library checks a chunk only after it has decoded the rows inside it, so a
// damaged partial file would otherwise hand damaged rows to a continued render.
//
// Every library call runs inside one of the small guarded_* functions below, which set the
// structure's jump point: the library's error handler jumps back there.  These functions
// hold only plain values, so the jump skips no destructor.

namespace {

constexpr const char* PNG_WRITE_ERROR = "Error writing PNG output data to %s.\n";
constexpr size_t PNG_ZBUFFER_SIZE = 32768;  // compressed bytes per IDAT chunk
constexpr png_alloc_size_t PNG_CHUNK_LIMIT = 1 << 20;  // largest chunk read back outside the image data

struct PngHeader {
  png_uint_32 width, height;
  int bit_depth, colour_type, interlace;
  bool has_sbit;
  png_color_8 sbit;
  bool has_gamma;
  double gamma;
  bool has_offset;
  png_int_32 offset_x, offset_y;
  int offset_unit;
};

struct PngState {
  // Writing.
  png_structp write_png;
  png_infop write_info;
  z_stream* zstream;
  unsigned char* zbuffer;
  unsigned char* previous;  // the unfiltered row before, for the filter
  unsigned char* filtered;  // filter byte and the filtered row
  int bits;                 // significant bits per sample
  bool grey, alpha;
  int pixel_bytes;
  int rows_written;         // rows in the file, from the top line
  int flush_distance, rows_since_flush;
  // Reading.
  png_structp read_png;
  png_infop read_info;
  int channels, sample_bytes;
  int rows_read;
  FILE* read_file;
  unsigned long long read_left;  // bytes of whole, sound chunks not yet read
  // Both.
  unsigned char* row;  // one row of the file
  long row_bytes;
  // Appending.
  FILE* temp_file;
  char temp_name[FILE_NAME_LENGTH];
};

PngState& state_of(ImageFileHandle* handle) { return *static_cast<PngState*>(handle->data); }

png_voidp tracked_malloc(png_structp, png_alloc_size_t size) {
  return MEM_ALLOC(size > 0 ? size : 1, "PNG library memory");
}
void tracked_free(png_structp, png_voidp block) {
  if (block != nullptr) MEM_FREE(block);
}
voidpf zlib_alloc(voidpf, uInt items, uInt size) { return MEM_CALLOC(items > 0 ? items : 1, size > 0 ? size : 1, "PNG compression memory"); }
void zlib_free(voidpf, voidpf block) {
  if (block != nullptr) MEM_FREE(block);
}

// ---- Guarded library calls: 1 on success, 0 after a library error ----

int guarded_write_header(png_structp png, png_infop info, FILE* file, const PngHeader* h) {
  if (setjmp(png_jmpbuf(png))) return 0;
  png_init_io(png, file);
  png_set_IHDR(png, info, h->width, h->height, h->bit_depth, h->colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (h->has_sbit) png_set_sBIT(png, info, &h->sbit);
  if (h->has_gamma) png_set_gAMA(png, info, h->gamma);
  if (h->has_offset) png_set_oFFs(png, info, h->offset_x, h->offset_y, h->offset_unit);
  png_write_info(png, info);
  return 1;
}

int guarded_write_chunk(png_structp png, const char* name, const unsigned char* data, size_t length) {
  if (setjmp(png_jmpbuf(png))) return 0;
  png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), data, length);
  return 1;
}

int guarded_read_header(png_structp png, png_infop info, PngHeader* h) {
  if (setjmp(png_jmpbuf(png))) return 0;
  png_read_info(png, info);
  int compression, filter;
  png_get_IHDR(png, info, &h->width, &h->height, &h->bit_depth, &h->colour_type, &h->interlace, &compression, &filter);
  png_color_8p sbit = nullptr;
  h->has_sbit = png_get_sBIT(png, info, &sbit) != 0 && sbit != nullptr;
  if (h->has_sbit) h->sbit = *sbit;
  h->has_gamma = png_get_gAMA(png, info, &h->gamma) != 0;
  h->has_offset = png_get_oFFs(png, info, &h->offset_x, &h->offset_y, &h->offset_unit) != 0;
  return 1;
}

int guarded_read_row(png_structp png, unsigned char* row) {
  if (setjmp(png_jmpbuf(png))) return 0;
  png_read_row(png, row, nullptr);
  return 1;
}

// ---- Structures ----

png_structp create_write() {
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PNG_Error_Handler, PNG_Warning_Handler,
                                              nullptr, tracked_malloc, tracked_free);
  return png;
}

png_structp create_read() {
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PNG_Error_Handler, PNG_Warning_Handler,
                                             nullptr, tracked_malloc, tracked_free);
  if (png != nullptr) {
    // A damaged length field must not make the library allocate gigabytes for one chunk;
    // nothing we write needs more than a few bytes outside the image data.
    // The library only warns about a chunk over the limit unless such errors are errors.
    png_set_chunk_malloc_max(png, PNG_CHUNK_LIMIT);
    png_set_benign_errors(png, 0);
    png_set_chunk_cache_max(png, 64);
    png_set_user_limits(png, IMAGE_MAX_DIMENSION, IMAGE_MAX_DIMENSION);
  }
  return png;
}

void free_block(unsigned char*& block) {
  if (block != nullptr) MEM_FREE(block);
  block = nullptr;
}

void release_read(PngState& s) {
  if (s.read_png != nullptr) png_destroy_read_struct(&s.read_png, s.read_info != nullptr ? &s.read_info : nullptr, nullptr);
  s.read_png = nullptr;
  s.read_info = nullptr;
  s.read_file = nullptr;
  s.read_left = 0;
}

void release_write(PngState& s) {
  if (s.write_png != nullptr) png_destroy_write_struct(&s.write_png, s.write_info != nullptr ? &s.write_info : nullptr);
  s.write_png = nullptr;
  s.write_info = nullptr;
  if (s.zstream != nullptr) {
    deflateEnd(s.zstream);
    MEM_FREE(s.zstream);
    s.zstream = nullptr;
  }
  free_block(s.zbuffer);
  free_block(s.previous);
  free_block(s.filtered);
}

void release_all(PngState& s) {
  release_read(s);
  release_write(s);
  free_block(s.row);
  if (s.temp_file != nullptr) std::fclose(s.temp_file);
  s.temp_file = nullptr;
}

unsigned long big_endian_32(const unsigned char* p) {
  return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
         (static_cast<unsigned long>(p[2]) << 8) | p[3];
}

// The bytes at the start of the file that the library may read: the signature and every
// whole chunk with a sound check sum, up to the end chunk or to the first chunk that is cut
// short or damaged, of which only the length and type are given (so that a file whose
// image data are all lost still shows where they begin).  Leaves the file at its start.
unsigned long long sound_prefix(FILE* file) {
  constexpr unsigned long long SIGNATURE = 8;
  unsigned long long sound = SIGNATURE;
  unsigned char block[4096];
  if (std::fseek(file, static_cast<long>(SIGNATURE), SEEK_SET) != 0) sound = 0;
  while (sound > 0) {
    unsigned char head[8];
    if (std::fread(head, 1, sizeof head, file) != sizeof head) break;
    const unsigned long long whole = sound;
    sound += sizeof head;
    const unsigned long length = big_endian_32(head);
    if (length > 0x7FFFFFFFUL) break;
    uLong crc = crc32(crc32(0L, Z_NULL, 0), head + 4, 4);
    unsigned long left = length;
    while (left > 0) {
      const size_t part = left < sizeof block ? left : sizeof block;
      if (std::fread(block, 1, part, file) != part) break;
      crc = crc32(crc, block, static_cast<uInt>(part));
      left -= static_cast<unsigned long>(part);
    }
    unsigned char stored[4];
    if (left > 0 || std::fread(stored, 1, sizeof stored, file) != sizeof stored) break;
    if ((crc & 0xFFFFFFFFUL) != big_endian_32(stored)) break;
    sound = whole + 12ULL + length;
    if (std::memcmp(head + 4, "IEND", 4) == 0) break;
  }
  std::clearerr(file);
  std::fseek(file, 0, SEEK_SET);
  return sound;
}

// The library's read function: past the sound chunks the file has ended.
void read_sound_data(png_structp png, png_bytep data, size_t length) {
  auto* s = static_cast<PngState*>(png_get_io_ptr(png));
  if (s == nullptr || length > s->read_left || std::fread(data, 1, length, s->read_file) != length)
    png_error(png, "Read Error");
  s->read_left -= length;
}

// The read structures for an open file, its header read.  False on a library error or
// when the file cannot be read back row by row (palette, interlace, packed samples).
bool start_reading(PngState& s, FILE* file, PngHeader* h) {
  s.read_png = create_read();
  if (s.read_png != nullptr) s.read_info = png_create_info_struct(s.read_png);
  if (s.read_png == nullptr || s.read_info == nullptr) {
    release_read(s);
    return false;
  }
  s.read_file = file;
  s.read_left = sound_prefix(file);
  png_set_read_fn(s.read_png, &s, read_sound_data);
  if (!guarded_read_header(s.read_png, s.read_info, h)) return false;
  if ((h->colour_type & PNG_COLOR_MASK_PALETTE) || h->interlace != PNG_INTERLACE_NONE || h->bit_depth < 8) return false;
  if (h->width < 1 || h->height < 1 || h->width > IMAGE_MAX_DIMENSION || h->height > IMAGE_MAX_DIMENSION) return false;
  s.channels = ((h->colour_type & PNG_COLOR_MASK_COLOR) ? 3 : 1) + ((h->colour_type & PNG_COLOR_MASK_ALPHA) ? 1 : 0);
  s.sample_bytes = h->bit_depth > 8 ? 2 : 1;
  s.row_bytes = static_cast<long>(h->width) * s.channels * s.sample_bytes;
  s.rows_read = 0;
  return true;
}

// ---- Image data ----

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Sends what the compressor has produced as IDAT chunks: all of it when flushing, else
// only full chunks.
bool deflate_data(PngState& s, const unsigned char* data, size_t length, int flush) {
  z_stream& z = *s.zstream;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(length);
  for (;;) {
    const int ret = deflate(&z, flush);
    if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) return false;
    const bool full = z.avail_out == 0;
    bool done = flush == Z_NO_FLUSH ? z.avail_in == 0 && !full : (flush == Z_FINISH ? ret == Z_STREAM_END : !full);
    // No progress with room to spare: nothing more will come.
    if (!done && !full && ret == Z_BUF_ERROR) {
      if (flush == Z_FINISH) return false;
      done = true;
    }
    if (full || (done && flush != Z_NO_FLUSH)) {
      const size_t bytes = PNG_ZBUFFER_SIZE - z.avail_out;
      if (bytes > 0 && !guarded_write_chunk(s.write_png, "IDAT", s.zbuffer, bytes)) return false;
      z.next_out = s.zbuffer;
      z.avail_out = static_cast<uInt>(PNG_ZBUFFER_SIZE);
    }
    if (done) return true;
  }
}

// Filters and compresses the row held in s.row.
bool compress_row(PngState& s) {
  const unsigned char* row = s.row;
  const unsigned char* up = s.previous;
  unsigned char* out = s.filtered + 1;
  const int bpp = s.pixel_bytes;
  s.filtered[0] = 4;  // Paeth
  for (long i = 0; i < s.row_bytes; i++) {
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int c = i >= bpp ? up[i - bpp] : 0;
    out[i] = static_cast<unsigned char>(row[i] - paeth(a, up[i], c));
  }
  std::memcpy(s.previous, row, static_cast<size_t>(s.row_bytes));
  if (!deflate_data(s, s.filtered, static_cast<size_t>(s.row_bytes) + 1, Z_NO_FLUSH)) return false;
  s.rows_written++;
  return true;
}

// Puts every row written so far into the file as complete chunks.
bool flush_rows(PngState& s, FILE* file) {
  if (!deflate_data(s, nullptr, 0, Z_SYNC_FLUSH)) return false;
  s.rows_since_flush = 0;
  return std::fflush(file) == 0;
}

// Adds the row held in s.row to the file; every flush distance rows the rows written so
// far go to disk.
bool add_row(PngState& s, FILE* file) {
  if (!compress_row(s)) return false;
  if (++s.rows_since_flush >= s.flush_distance) return flush_rows(s, file);
  return true;
}

// The write structures, the header and the compressor for an open output file.
bool start_writing(ImageFileHandle* handle, PngState& s, const PngHeader& h) {
  s.write_png = create_write();
  if (s.write_png != nullptr) s.write_info = png_create_info_struct(s.write_png);
  if (s.write_png == nullptr || s.write_info == nullptr) {
    release_all(s);
    Image_Close_Stream(handle);
    Fatal_Error("Error allocating PNG data structures");
  }
  if (!guarded_write_header(s.write_png, s.write_info, handle->file, &h)) return false;
  s.pixel_bytes = (h.bit_depth / 8) * (((h.colour_type & PNG_COLOR_MASK_COLOR) ? 3 : 1) +
                                       ((h.colour_type & PNG_COLOR_MASK_ALPHA) ? 1 : 0));
  s.row_bytes = static_cast<long>(h.width) * s.pixel_bytes;
  free_block(s.row);
  s.row = static_cast<unsigned char*>(MEM_ALLOC(static_cast<size_t>(s.row_bytes), "PNG write row buffer"));
  s.previous = static_cast<unsigned char*>(MEM_CALLOC(static_cast<size_t>(s.row_bytes), 1, "PNG previous row"));
  s.filtered = static_cast<unsigned char*>(MEM_ALLOC(static_cast<size_t>(s.row_bytes) + 1, "PNG filtered row"));
  s.zbuffer = static_cast<unsigned char*>(MEM_ALLOC(PNG_ZBUFFER_SIZE, "PNG compression buffer"));
  s.zstream = MEM_NEW(z_stream, "PNG compression stream");
  s.zstream->zalloc = zlib_alloc;
  s.zstream->zfree = zlib_free;
  s.zstream->opaque = nullptr;
  if (deflateInit2(s.zstream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    MEM_FREE(s.zstream);
    s.zstream = nullptr;
    return false;
  }
  s.zstream->next_out = s.zbuffer;
  s.zstream->avail_out = static_cast<uInt>(PNG_ZBUFFER_SIZE);
  s.rows_written = 0;
  s.rows_since_flush = 0;
  // Rows between flushes: what the stream buffer holds when output is buffered, else about
  // 6400 pixels' worth.
  const long long buffer = handle->buffer_size;
  if ((Options.OptionFlags & OPT_BUFFER_OUTPUT) && buffer > 5LL * s.row_bytes) {
    s.flush_distance = static_cast<int>(buffer / s.row_bytes);
  } else {
    s.flush_distance = h.width < 640 ? static_cast<int>(6400 / h.width) : 10;
  }
  return true;
}

int open_write(ImageFileHandle* handle, int* width, int* height, int buffer_size) {
  PngState& s = state_of(handle);
  if (*width < 1 || *height < 1 || *width > IMAGE_MAX_DIMENSION * 8 || *height > IMAGE_MAX_DIMENSION * 8) return 0;
  if (Image_To_Stdout()) Image_Use_Stdout(handle);
  else if (!Image_Open_Stream(handle, "wb", buffer_size, "PNG file buffer")) return 0;
  handle->width = *width;
  handle->height = *height;

  s.bits = Options.Bits_Per_Colour < 5 ? 5 : (Options.Bits_Per_Colour > 16 ? 16 : Options.Bits_Per_Colour);
  s.grey = (Options.OptionFlags & OPT_HF_GRAY_16) != 0;
  s.alpha = (Options.OptionFlags & OPT_OUTPUT_ALPHA) != 0;

  PngHeader h = {};
  h.width = static_cast<png_uint_32>(*width);
  h.height = static_cast<png_uint_32>(*height);
  h.bit_depth = 8 * ((s.bits + 7) / 8);
  h.colour_type = (s.grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB) | (s.alpha ? PNG_COLOR_MASK_ALPHA : 0);
  h.has_sbit = true;
  h.sbit.red = h.sbit.green = h.sbit.blue = h.sbit.gray = h.sbit.alpha = static_cast<png_byte>(s.bits);
  if (handle->flags == IMAGE_GAMMA_DISPLAY && Options.Display_Gamma > 0.0) {
    h.has_gamma = true;
    h.gamma = 1.0 / Options.Display_Gamma;
  } else if (handle->flags == IMAGE_GAMMA_LINEAR) {
    h.has_gamma = true;
    h.gamma = 1.0;
  }
  if (Options.First_Column != 0 || Options.First_Line != 0) {
    h.has_offset = true;
    h.offset_x = Options.First_Column;
    h.offset_y = Options.First_Line;
    h.offset_unit = PNG_OFFSET_PIXEL;
  }
  if (!start_writing(handle, s, h)) {
    release_all(s);
    Image_Close_Stream(handle);
    return 0;
  }
  return 1;
}

int open_read(ImageFileHandle* handle, int* width, int* height) {
  PngState& s = state_of(handle);
  if (Image_To_Stdout()) {
    Status_Info("\n");
    return 0;
  }
  if (!Image_Open_Stream(handle, "rb", 0, "PNG file buffer")) return 0;
  PngHeader h = {};
  if (!start_reading(s, handle->file, &h)) {
    Status_Info("\n");
    release_all(s);
    Image_Close_Stream(handle);
    return 0;
  }
  Image_Read_Back_Message(handle);
  handle->width = *width = static_cast<int>(h.width);
  handle->height = *height = static_cast<int>(h.height);
  free_block(s.row);
  s.row = static_cast<unsigned char*>(MEM_ALLOC(static_cast<size_t>(s.row_bytes), "PNG read row buffer"));
  return 1;
}

// Puts the earlier file back under its name after a failed append.
void restore_output(ImageFileHandle* handle, PngState& s) {
  release_all(s);
  if (handle->file != nullptr) {
    Image_Close_Stream(handle);
    std::remove(handle->name);
  }
  std::rename(s.temp_name, handle->name);
}

int open_append(ImageFileHandle* handle, int* width, int* height, int buffer_size) {
  PngState& s = state_of(handle);
  // A PNG cannot grow in place: the rows already there are copied into a new file.
  const std::string temp = std::string(Options.Output_Path) + Options.Scene_Name + ".tpn";
  if (temp.size() >= sizeof s.temp_name) Fatal_Error("\nError making temporary PNG file for continuing trace.\n");
  std::memcpy(s.temp_name, temp.c_str(), temp.size() + 1);
  std::remove(s.temp_name);  // a stale copy from an earlier failure
  if (std::rename(handle->name, s.temp_name) != 0)
    Fatal_Error("\nError making temporary PNG file for continuing trace.\n");
  s.temp_file = std::fopen(s.temp_name, "rb");
  if (s.temp_file == nullptr) {
    std::rename(s.temp_name, handle->name);
    Fatal_Error("\nError opening temporary PNG file for continuing trace.\n");
  }
  if (!Image_Open_Stream(handle, "wb", buffer_size, "PNG file buffer")) {
    Status_Info("\n");
    std::fclose(s.temp_file);
    s.temp_file = nullptr;
    std::rename(s.temp_name, handle->name);
    Fatal_Error("\nError opening output PNG file for continued trace.\n");
  }
  PngHeader h = {};
  if (!start_reading(s, s.temp_file, &h)) {
    Status_Info("\n");
    restore_output(handle, s);
    return 0;
  }
  Image_Read_Back_Message(handle);
  handle->width = *width = static_cast<int>(h.width);
  handle->height = *height = static_cast<int>(h.height);

  // The continued render writes exactly the kind of samples the file holds.
  s.alpha = (h.colour_type & PNG_COLOR_MASK_ALPHA) != 0;
  s.grey = (h.colour_type & PNG_COLOR_MASK_COLOR) == 0;
  int bits = h.bit_depth;
  if (h.has_sbit) bits = s.grey ? h.sbit.gray : h.sbit.red;
  const int low = h.bit_depth == 8 ? 5 : 9;
  if (bits < low || bits > h.bit_depth) bits = h.bit_depth;
  s.bits = bits;
  if (s.alpha) Options.OptionFlags |= OPT_OUTPUT_ALPHA;
  else Options.OptionFlags &= ~OPT_OUTPUT_ALPHA;
  if (s.grey) {
    Options.OptionFlags |= OPT_HF_GRAY_16;
    Options.Palette = 'G';
  } else {
    Options.OptionFlags &= ~OPT_HF_GRAY_16;
  }
  Options.Bits_Per_Colour = bits;

  // The same header as the earlier file.
  const long read_row_bytes = s.row_bytes;
  if (!start_writing(handle, s, h) || s.row_bytes != read_row_bytes) {
    Status_Info("\n");
    restore_output(handle, s);
    return 0;
  }
  // Copy the rows until the earlier file ends (a read error is its end).
  while (s.rows_written < handle->height && guarded_read_row(s.read_png, s.row)) {
    if (!add_row(s, handle->file)) {
      restore_output(handle, s);
      Fatal_Error(PNG_WRITE_ERROR, handle->name);
    }
  }
  // The copy flushes where the first render did, so the continued file comes out the same
  // byte for byte as an uninterrupted one.
  s.rows_read = s.rows_written;
  release_read(s);
  std::fclose(s.temp_file);
  s.temp_file = nullptr;
  std::remove(s.temp_name);
  return 1;
}

// A write error: everything is released, the file closed, and the run ends.
[[noreturn]] void write_failed(ImageFileHandle* handle, const char* message) {
  PngState& s = state_of(handle);
  release_all(s);
  Image_Close_Stream(handle);
  Fatal_Error(message, handle->name);
}

}  // namespace

void PNG_Warning_Handler(png_structp png, png_const_charp message) {
  if (png_get_error_ptr(png) != nullptr) Warning(0, "libpng: %s\n", message);
}

void PNG_Error_Handler(png_structp png, png_const_charp message) {
  if (png_get_error_ptr(png) != nullptr) Error_Info("libpng: %s\n", message);
  png_longjmp(png, 1);
}

long PNG_Pack_Row(const Colour* line, int width, int bits, bool grey, bool alpha, unsigned char* out) {
  unsigned char* p = out;
  auto put8 = [&](int v) {
    if (bits < 8) {
      const int mask = 0xFF & ~((1 << (8 - bits)) - 1);
      v = (v & mask) | (v >> bits);
    }
    *p++ = static_cast<unsigned char>(v);
  };
  auto put16 = [&](int v, bool refill) {
    *p++ = static_cast<unsigned char>(v >> 8);
    int low = v & 0xFF;
    if (bits < 16) {
      const int mask = 0xFF & ~((1 << (16 - bits)) - 1);
      low = (low & mask) | (refill ? (v >> bits) : 0);
    }
    *p++ = static_cast<unsigned char>(low);
  };
  for (int x = 0; x < width; x++) {
    const Colour& c = line[x];
    if (bits <= 8) {
      if (grey) {
        put8(Colour_Byte(Image_Grey(c)));
      } else {
        put8(Colour_Byte(c[pRED]));
        put8(Colour_Byte(c[pGREEN]));
        put8(Colour_Byte(c[pBLUE]));
      }
      if (alpha) put8(255 - Colour_Byte(c[pTRANSM]));
    } else {
      if (grey) {
        put16(Colour_Word(Image_Grey(c)), false);
      } else {
        put16(Colour_Word(c[pRED]), false);
        put16(Colour_Word(c[pGREEN]), false);
        put16(Colour_Word(c[pBLUE]), false);
      }
      if (alpha) put16(65535 - Colour_Word(c[pTRANSM]), true);
    }
  }
  return p - out;
}

int Open_PNG_File(ImageFileHandle* handle, const char* name, int* width, int* height, int buffer_size, int mode) {
  Image_Set_Name(handle, name, mode);
  PngState& s = state_of(handle);
  release_all(s);
  switch (mode) {
    case IMAGE_READ:
      return open_read(handle, width, height);
    case IMAGE_WRITE:
      return open_write(handle, width, height, buffer_size);
    case IMAGE_APPEND:
      return open_append(handle, width, height, buffer_size);
    default:
      return 0;
  }
}

void Write_PNG_Line(ImageFileHandle* handle, Colour* line, int line_number) {
  PngState& s = state_of(handle);
  if (handle->file == nullptr || s.write_png == nullptr) return;
  // Rows follow each other from the top line: a line already in the file is not written
  // twice, and lines the caller skipped (above a region) are written blank.
  if (line_number < s.rows_written || line_number >= handle->height) return;
  while (s.rows_written < line_number) {
    std::memset(s.row, 0, static_cast<size_t>(s.row_bytes));
    if (!add_row(s, handle->file)) write_failed(handle, PNG_WRITE_ERROR);
  }
  PNG_Pack_Row(line, handle->width, s.bits, s.grey, s.alpha, s.row);
  if (!add_row(s, handle->file)) write_failed(handle, PNG_WRITE_ERROR);
  Image_Line_Done(handle, "ab", PNG_WRITE_ERROR);
}

int Read_PNG_Line(ImageFileHandle* handle, Colour* line, int* line_number) {
  PngState& s = state_of(handle);
  if (s.read_png == nullptr || s.row == nullptr) return -1;
  if (s.rows_read >= handle->height) return 0;
  // A library error is the end of the data: a file cut short ends cleanly.
  if (!guarded_read_row(s.read_png, s.row)) {
    Status_Info("\n");
    return 0;
  }
  s.rows_read++;
  const bool colour = s.channels >= 3;
  const bool alpha = s.channels == 2 || s.channels == 4;
  const int step = s.sample_bytes;
  const unsigned char* p = s.row;
  for (int x = 0; x < handle->width; x++) {
    Colour& c = line[x];
    if (colour) {
      c[pRED] = p[0] / 255.0f;
      c[pGREEN] = p[step] / 255.0f;
      c[pBLUE] = p[2 * step] / 255.0f;
      p += 3 * step;
    } else {
      c[pRED] = c[pGREEN] = c[pBLUE] = p[0] / 255.0f;
      p += step;
    }
    if (alpha) {
      c[pTRANSM] = (255 - p[0]) / 255.0f;
      p += step;
    }
  }
  *line_number = s.rows_read - 1;
  return 1;
}

void Close_PNG_File(ImageFileHandle* handle) {
  PngState& s = state_of(handle);
  if (handle->file == nullptr) {
    release_all(s);
    return;
  }
  if (s.write_png != nullptr) {
    bool ok;
    if (s.rows_written < handle->height) {
      // An interrupted render: the rows written end the file, every one decodable, and the
      // missing end chunk marks it unfinished.
      ok = flush_rows(s, handle->file);
    } else {
      ok = deflate_data(s, nullptr, 0, Z_FINISH) && guarded_write_chunk(s.write_png, "IEND", nullptr, 0);
    }
    if (!ok) write_failed(handle, "Error writing PNG file.");
  }
  release_all(s);
  const bool writing = handle->mode != IMAGE_READ;
  if (!Image_Close_Stream(handle) && writing) Fatal_Error("Error writing PNG file.");
}

ImageFileHandle* Get_PNG_File_Handle() {
  ImageFileHandle* handle = New_Image_File_Handle("PNG file handle", sizeof(PngState), "PNG file state");
  handle->Open_File = Open_PNG_File;
  handle->Write_Line = Write_PNG_Line;
  handle->Read_Line = Read_PNG_Line;
  handle->Read_Image = Read_PNG_Image;
  handle->Close_File = Close_PNG_File;
  return handle;
}
