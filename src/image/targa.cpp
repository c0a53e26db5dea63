/*
 * Writes the render as a Targa file, raw or run-length encoded, and reads its own files back so
 * that a stopped render can continue. Opening for read takes the encoding, the alpha setting and
 * the region's origin from the header into Options, and later reading and writing follow those
 * options. Read_Targa_Line counts the complete lines, and an append open turns that count into the
 * next line to write. Rows leave through write_encoded, which builds a line's bytes in one buffer
 * and writes them together; Write_Targa_Pixel decides the layout of a pixel.
 */
#include "image/targa.h"

#include <cstring>

#include "core/memory.h"
#include "core/messages.h"

namespace {

constexpr const char* TGA_WRITE_ERROR = "Error writing TGA output data to %s.\n";
constexpr int TGA_HEADER_SIZE = 18;

// counter belongs to reading and next_line to writing; open_append hands the first over to the
// second. Both are line numbers of the whole image, not of the region.
struct TargaState {
  int counter;         // line number of the next line read
  int next_line;       // image line the next written row stands for
  unsigned char* bytes;  // one encoded line
  Colour* padding;       // a blank line for lines skipped by the caller
};

TargaState& state_of(ImageFileHandle* handle) { return *static_cast<TargaState*>(handle->data); }

bool run_length() { return Options.Output_File_Type == 'c' || Options.Output_File_Type == 'C'; }
bool alpha_output() { return (Options.OptionFlags & OPT_OUTPUT_ALPHA) != 0; }
bool grey_output() { return (Options.OptionFlags & OPT_HF_GRAY_16) != 0; }

// The pixel layout follows the grey bit first: grey data is always three bytes, so the
// header announces 24 bits for it whatever the alpha bit says.
bool stored_alpha() { return alpha_output() && !grey_output(); }

bool pixels_equal(const Colour& a, const Colour& b) {
  return a[pRED] == b[pRED] && a[pGREEN] == b[pGREEN] && a[pBLUE] == b[pBLUE] && a[pTRANSM] == b[pTRANSM];
}

// Low byte first: 300 (0x012C) is stored as 2C 01, and get16 turns it back into 300.
void put16(unsigned char* p, int v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
int get16(const unsigned char* p) { return p[0] | (p[1] << 8); }

void allocate_line(ImageFileHandle* handle) {
  TargaState& s = state_of(handle);
  // The worst case is a lone pixel in its own packet: one count byte and four pixel bytes, so 5
  // per pixel.
  const size_t bytes = 5 * static_cast<size_t>(handle->width) + 8;
  if (s.bytes != nullptr) MEM_FREE(s.bytes);
  s.bytes = static_cast<unsigned char*>(MEM_ALLOC(bytes, "TGA line buffer"));
}

void free_line(TargaState& s) {
  if (s.bytes != nullptr) MEM_FREE(s.bytes);
  if (s.padding != nullptr) MEM_FREE(s.padding);
  // The null pointers make Write_Targa_Line and Read_Targa_Line return at once until the next
  // open, and a second close finds nothing to free.
  s.bytes = nullptr;
  s.padding = nullptr;
}

int open_read(ImageFileHandle* handle, int* width, int* height, int buffer_size) {
  TargaState& s = state_of(handle);
  if (Image_To_Stdout()) {
    Status_Info("\n");
    return 0;
  }
  FILE* file = std::fopen(handle->name, "rb");
  if (file == nullptr) {
    Status_Info("\n");
    return 0;
  }
  unsigned char h[TGA_HEADER_SIZE];
  const bool complete = std::fread(h, 1, sizeof h, file) == sizeof h;
  const int x_origin = get16(h + 8), y_origin = get16(h + 10), w = get16(h + 12), ht = get16(h + 14);
  // Only our own layouts can be continued; a size of 0 or an origin outside the image is
  // a damaged header.
  if (!complete || (h[2] != 2 && h[2] != 10) || (h[16] != 24 && h[16] != 32) || w < 1 || ht < 1 ||
      x_origin >= w || y_origin >= ht) {
    std::fclose(file);
    return 0;
  }
  // The handle gets the file once the header is accepted; on the exits above, the file is closed
  // here and Options is still unchanged.
  handle->file = file;
  handle->buffer = nullptr;
  // The line reader looks at Options, not at the header, so the encoding must be set before the
  // first line is read: type 2 gives 'T', type 10 gives 'C'.
  Options.Output_File_Type = h[2] == 2 ? 'T' : 'C';
  // The continued render writes the same kind of pixel as the file holds.
  if (h[16] == 32) Options.OptionFlags |= OPT_OUTPUT_ALPHA;
  else Options.OptionFlags &= ~OPT_OUTPUT_ALPHA;
  Options.First_Column = x_origin;
  Options.First_Line = y_origin;
  s.counter = y_origin;
  handle->width = *width = w;
  handle->height = *height = ht;
  handle->buffer_size = buffer_size;
  allocate_line(handle);
  Image_Read_Back_Message(handle);
  return 1;
}

bool write_header(ImageFileHandle* handle) {
  unsigned char h[TGA_HEADER_SIZE] = {};
  h[2] = run_length() ? 10 : 2;
  put16(h + 8, Options.First_Column);
  put16(h + 10, Options.First_Line);
  put16(h + 12, handle->width);
  put16(h + 14, handle->height);
  h[16] = stored_alpha() ? 32 : 24;
  // The low bits of the descriptor give the number of alpha bits: 0x28 is 8 of them plus 0x20, the
  // flag for rows stored top first.
  h[17] = stored_alpha() ? 0x28 : 0x20;
  return std::fwrite(h, 1, sizeof h, handle->file) == sizeof h;
}

// The header has 16 bits for each dimension, so 65535 is the largest size that survives put16.
bool size_fits(int width, int height) {
  return width >= 1 && height >= 1 && width <= 0xFFFF && height <= 0xFFFF;
}

int open_write(ImageFileHandle* handle, int* width, int* height, int buffer_size) {
  TargaState& s = state_of(handle);
  if (!size_fits(*width, *height)) {
    Warning(0, "Image size %d x %d is too large for TGA output.\n", *width, *height);
    return 0;
  }
  if (Image_To_Stdout()) Image_Use_Stdout(handle);
  else if (!Image_Open_Stream(handle, "wb", buffer_size, "TGA file buffer")) return 0;
  handle->width = *width;
  handle->height = *height;
  s.next_line = Options.First_Line;
  allocate_line(handle);
  if (!write_header(handle)) Image_Write_Failed(handle, TGA_WRITE_ERROR);
  return 1;
}

int open_append(ImageFileHandle* handle, int* width, int* height, int buffer_size) {
  TargaState& s = state_of(handle);
  if (handle->width < 1 || handle->height < 1) {
    if (!size_fits(*width, *height)) return 0;
    handle->width = *width;
    handle->height = *height;
    s.next_line = Options.First_Line;
  } else {
    // After a read pass the counter is the first line the file lacks: origin 100 and 20 lines read
    // give 120.
    s.next_line = s.counter;
  }
  if (Image_To_Stdout()) {
    Image_Use_Stdout(handle);
  } else {
    if (!Image_Open_Stream(handle, "ab", buffer_size, "TGA file buffer")) return 0;
  }
  allocate_line(handle);
  return 1;
}

void write_encoded(ImageFileHandle* handle, const Colour* line) {
  TargaState& s = state_of(handle);
  long bytes;
  if (run_length()) {
    bytes = Targa_Encode_Line(line, handle->width, s.bytes);
  } else {
    unsigned char* p = s.bytes;
    for (int x = 0; x < handle->width; x++) p += Write_Targa_Pixel(line[x], p);
    bytes = p - s.bytes;
  }
  if (std::fwrite(s.bytes, 1, static_cast<size_t>(bytes), handle->file) != static_cast<size_t>(bytes))
    Image_Write_Failed(handle, TGA_WRITE_ERROR);
}

// Reads n bytes; 0 at once at the end of the file, -1 for a partial read.
int read_bytes(FILE* file, unsigned char* out, size_t n) {
  const size_t got = std::fread(out, 1, n, file);
  if (got == n) return 1;
  return got == 0 ? 0 : -1;
}

// Undoes Write_Targa_Pixel for colour data: the bytes run blue, green, red, and alpha is opacity,
// so a stored 255 reads as transmit 0 and a stored 0 as transmit 1.
void decode_pixel(const unsigned char* p, bool alpha, Colour& c) {
  c[pBLUE] = p[0] / 255.0f;
  c[pGREEN] = p[1] / 255.0f;
  c[pRED] = p[2] / 255.0f;
  c[pTRANSM] = alpha ? 1.0f - p[3] / 255.0f : 0.0f;
}

// Reads one line: 1, 0 at the end of the file before its first byte, -1 when the file ends
// inside it or a packet crosses the line end.
int read_line(ImageFileHandle* handle, Colour* line) {
  FILE* file = handle->file;
  const bool alpha = alpha_output();
  const int pixel_bytes = alpha ? 4 : 3;
  unsigned char p[4];
  if (!run_length()) {
    for (int x = 0; x < handle->width; x++) {
      const int r = read_bytes(file, p, static_cast<size_t>(pixel_bytes));
      // The end is a normal one if not a single byte of the line was there; a file cut after the
      // first pixel or inside a pixel gives -1.
      if (r != 1) return (r == 0 && x == 0) ? 0 : -1;
      decode_pixel(p, alpha, line[x]);
    }
    return 1;
  }
  int x = 0;
  while (x < handle->width) {
    const int header = std::fgetc(file);
    if (header == EOF) return x == 0 ? 0 : -1;
    const int count = (header & 0x7F) + 1;
    // Targa_Encode_Line starts afresh for every line, so its packets end with the line. One that
    // runs over marks a damaged file and would also write past the end of line.
    if (x + count > handle->width) return -1;
    if (header & 0x80) {
      if (read_bytes(file, p, static_cast<size_t>(pixel_bytes)) != 1) return -1;
      // Starts as a copy because decode_pixel sets four channels; the loop below copies those four
      // by name, so the fifth keeps its value in each target pixel.
      Colour c = line[x];
      decode_pixel(p, alpha, c);
      for (int i = 0; i < count; i++) {
        Colour& d = line[x + i];
        d[pRED] = c[pRED];
        d[pGREEN] = c[pGREEN];
        d[pBLUE] = c[pBLUE];
        d[pTRANSM] = c[pTRANSM];
      }
    } else {
      for (int i = 0; i < count; i++) {
        if (read_bytes(file, p, static_cast<size_t>(pixel_bytes)) != 1) return -1;
        decode_pixel(p, alpha, line[x + i]);
      }
    }
    x += count;
  }
  return 1;
}

}  // namespace

int Targa_Pixel_Bytes() { return stored_alpha() ? 4 : 3; }

int Write_Targa_Pixel(const Colour& colour, unsigned char* out) {
  // Grey is tested before alpha, as in stored_alpha, or the pixel size would not match the header.
  // Height 0x1234 is stored as 00 34 12, which a reader sees as red 0x12 and green 0x34.
  if (grey_output()) {
    const int v = Image_Grey_16(colour);
    out[0] = 0;
    out[1] = static_cast<unsigned char>(v & 0xFF);
    out[2] = static_cast<unsigned char>(v >> 8);
    return 3;
  }
  out[0] = static_cast<unsigned char>(Colour_Byte(colour[pBLUE]));
  out[1] = static_cast<unsigned char>(Colour_Byte(colour[pGREEN]));
  out[2] = static_cast<unsigned char>(Colour_Byte(colour[pRED]));
  if (!alpha_output()) return 3;
  out[3] = static_cast<unsigned char>(Colour_Byte(1.0f - colour[pTRANSM]));
  return 4;
}

// Builds packets of 1 to 128 pixels, each with n - 1 in the low seven bits of its first byte; the
// top bit marks a repeated pixel. For the pixels A B B B the first packet is 00 A and the second
// 82 B.
long Targa_Encode_Line(const Colour* line, int width, unsigned char* out) {
  unsigned char* p = out;
  int s = 0;
  while (s < width) {
    int n = 1;
    bool run = true;
    const Colour* reference = &line[s];
    while (s + n < width) {
      const Colour& next = line[s + n];
      if (run) {
        if (pixels_equal(next, *reference)) {
          if (++n == 128) break;
        } else if (n >= 2) {
          break;
        } else {
          // The first two pixels differ, so this becomes a packet of separate pixels. From here on
          // reference follows the latest pixel, to notice when two neighbours are equal.
          run = false;
          n = 2;
          reference = &next;
          if (n == 128) break;
        }
      } else if (!pixels_equal(next, *reference)) {
        reference = &next;
        if (++n == 128) break;
      } else {
        // The equal pair starts the next packet.
        n--;
        break;
      }
    }
    if (run) {
      *p++ = static_cast<unsigned char>(0x80 | (n - 1));
      p += Write_Targa_Pixel(line[s], p);
    } else {
      *p++ = static_cast<unsigned char>(n - 1);
      for (int i = 0; i < n; i++) p += Write_Targa_Pixel(line[s + i], p);
    }
    s += n;
  }
  return p - out;
}

int Open_Targa_File(ImageFileHandle* handle, const char* name, int* width, int* height, int buffer_size, int mode) {
  Image_Set_Name(handle, name, mode);
  TargaState& s = state_of(handle);
  switch (mode) {
    case IMAGE_READ:
      s.counter = 0;
      return open_read(handle, width, height, buffer_size);
    case IMAGE_WRITE:
      s.counter = 0;
      return open_write(handle, width, height, buffer_size);
    case IMAGE_APPEND:
      return open_append(handle, width, height, buffer_size);
    default:
      return 0;
  }
}

void Write_Targa_Line(ImageFileHandle* handle, Colour* line, int line_number) {
  TargaState& s = state_of(handle);
  if (handle->file == nullptr || s.bytes == nullptr) return;
  // Rows follow each other from the first line; a line already in the file is not
  // written twice, and lines skipped by the caller are filled with blank ones.
  if (line_number < s.next_line || line_number >= handle->height) return;
  // Made once, at the first gap, and kept until the close. Full transmit gives the blank pixels an
  // alpha of 0.
  if (line_number > s.next_line && s.padding == nullptr) {
    s.padding = MEM_NEW_ARRAY(Colour, static_cast<size_t>(handle->width), "TGA padding line");
    for (int x = 0; x < handle->width; x++) s.padding[x][pTRANSM] = 1.0f;
  }
  while (s.next_line < line_number) {
    write_encoded(handle, s.padding);
    s.next_line++;
  }
  write_encoded(handle, line);
  s.next_line++;
  Image_Line_Done(handle, "ab", TGA_WRITE_ERROR);
}

int Read_Targa_Line(ImageFileHandle* handle, Colour* line, int* line_number) {
  TargaState& s = state_of(handle);
  if (handle->file == nullptr || s.bytes == nullptr) return -1;
  if (s.counter >= handle->height) return 0;
  const int r = read_line(handle, line);
  // A missing or broken line leaves the counter where it is, so open_append takes that line as the
  // next to write.
  if (r != 1) return r;
  *line_number = s.counter++;
  return 1;
}

void Close_Targa_File(ImageFileHandle* handle) {
  TargaState& s = state_of(handle);
  free_line(s);
  const bool was_open = handle->file != nullptr;
  if (!Image_Close_Stream(handle) && was_open && handle->mode != IMAGE_READ)
    Fatal_Error(TGA_WRITE_ERROR, handle->name);
}

ImageFileHandle* Get_Targa_File_Handle() {
  ImageFileHandle* handle = New_Image_File_Handle("TGA file handle", sizeof(TargaState), "TGA file state");
  handle->Open_File = Open_Targa_File;
  handle->Write_Line = Write_Targa_Line;
  handle->Read_Line = Read_Targa_Line;
  handle->Read_Image = Read_Targa_Image;
  handle->Close_File = Close_Targa_File;
  return handle;
}
