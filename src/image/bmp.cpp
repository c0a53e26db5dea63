/*
 * Writes a render row by row to an uncompressed BMP and reads an unfinished one back so that the
 * render can go on. Opening for writing lays down the header and placeholder rows, and finished
 * lines then overwrite their own rows by seeking. Read back goes from the top line down until the
 * rendered rows end, and its row counter carries over into an append on the same handle. Standard
 * output collects the rows in memory, and the close writes them.
 */
#include "image/bmp.h"

#include <climits>
#include <cstring>

#include "core/memory.h"
#include "core/messages.h"

namespace {

// The 14-byte file header and the 40-byte info header.
constexpr long BMP_HEADER_SIZE = 54;
constexpr const char* BMP_WRITE_ERROR = "Error writing BMP output data to %s.\n";

// Lives in handle->data beyond a close: closing frees the two buffers but keeps the counter and
// offset, which an append after a read back relies on.
struct BmpState {
  int counter;             // rows handled since the open
  long data_offset;        // where the pixel rows start
  long long row_size;      // bytes of one stored row
  unsigned char* row;      // one stored row
  unsigned char* image;    // every row, when the picture goes to standard output
  bool seen_rendered;      // read back has met a rendered row
};

BmpState& state_of(ImageFileHandle* handle) { return *static_cast<BmpState*>(handle->data); }

// Sizes whose file would not fit the 32-bit size fields (or a seek offset) are refused.
bool size_fits(long long width, long long height) {
  if (width < 1 || height < 1) return false;
  // Computed in 64 bits, so an oversized picture is noticed instead of wrapping round.
  const long long bytes = BMP_Row_Size(width) * height + BMP_HEADER_SIZE;
  // Where long has 32 bits the second limit is the tighter one, just under 2 GiB.
  return bytes <= 0xFFFFFFFFLL && bytes <= LONG_MAX;
}

// The three bytes fit because the narrowest row, one pixel wide, is padded to four.
void fill_placeholder(unsigned char* row, long long row_size) {
  std::memset(row, 0, static_cast<size_t>(row_size));
  std::memcpy(row, BMP_PLACEHOLDER_PIXEL, 3);
}

// Looks at the pixel bytes only; the padding is not read back into the row.
bool is_placeholder(const unsigned char* row, int width) {
  if (std::memcmp(row, BMP_PLACEHOLDER_PIXEL, 3) != 0) return false;
  for (long i = 3; i < 3L * width; i++)
    if (row[i] != 0) return false;
  return true;
}

// Fields go out in file order, and the first failure stops the rest through ok. The sizes must
// have passed size_fits, or the 32-bit totals would be cut off.
bool write_header(FILE* file, int width, int height, long long row_size) {
  const uint32_t image_bytes = static_cast<uint32_t>(row_size * height);
  bool ok = std::fputc('B', file) != EOF && std::fputc('M', file) != EOF;
  ok = ok && Write_BMP_Long(file, static_cast<uint32_t>(BMP_HEADER_SIZE) + image_bytes);
  ok = ok && Write_BMP_Word(file, 0) && Write_BMP_Word(file, 0);
  ok = ok && Write_BMP_Long(file, BMP_HEADER_SIZE) && Write_BMP_Long(file, 40);
  ok = ok && Write_BMP_Long(file, static_cast<uint32_t>(width)) && Write_BMP_Long(file, static_cast<uint32_t>(height));
  ok = ok && Write_BMP_Word(file, 1) && Write_BMP_Word(file, 24);
  ok = ok && Write_BMP_Long(file, 0) && Write_BMP_Long(file, image_bytes);
  // Both resolutions and both colour counts are left at zero.
  for (int i = 0; i < 4; i++) ok = ok && Write_BMP_Long(file, 0);
  return ok;
}

// Needs row_size to be set. A buffer already there is kept, so a caller that changes the row size
// must free it first.
void allocate_row(BmpState& s) {
  if (s.row == nullptr) s.row = static_cast<unsigned char*>(MEM_ALLOC(static_cast<size_t>(s.row_size), "BMP row buffer"));
}

// Accepts only the plain form that write_header produces. A file that cannot be opened or ends
// within the header returns 0, while a complete header of another kind is a fatal error. The
// stream is closed before either.
int open_read(ImageFileHandle* handle, int* width, int* height, int buffer_size) {
  BmpState& s = state_of(handle);
  // Standard output cannot be read back.
  if (Image_To_Stdout()) return 0;
  if (!Image_Open_Stream(handle, "rb", buffer_size, "BMP file buffer")) return 0;
  FILE* file = handle->file;

  const int b = std::fgetc(file);
  const int m = std::fgetc(file);
  if (b == EOF || m == EOF) {
    Image_Close_Stream(handle);
    return 0;
  }
  if (b != 'B' || m != 'M') {
    Image_Close_Stream(handle);
    Fatal_Error("Error reading magic number of BMP image.\n");
  }
  uint32_t file_size, offset, header_size, w, h, compression, skipped;
  uint16_t reserved, planes, bits;
  bool ok = Read_BMP_Long(file, &file_size) && Read_BMP_Word(file, &reserved) && Read_BMP_Word(file, &reserved);
  ok = ok && Read_BMP_Long(file, &offset) && Read_BMP_Long(file, &header_size);
  ok = ok && Read_BMP_Long(file, &w) && Read_BMP_Long(file, &h);
  ok = ok && Read_BMP_Word(file, &planes) && Read_BMP_Word(file, &bits) && Read_BMP_Long(file, &compression);
  // Image size, two resolutions and two colour counts, none needed for read back.
  for (int i = 0; i < 5; i++) ok = ok && Read_BMP_Long(file, &skipped);
  if (!ok) {
    Image_Close_Stream(handle);
    return 0;
  }
  // Negative (top-down) or absurd sizes and a data offset inside the header cannot be ours.
  const int32_t sw = static_cast<int32_t>(w), sh = static_cast<int32_t>(h);
  if (header_size != 40 || planes != 1 || bits != 24 || compression != 0 || sw < 1 || sh < 1 ||
      sw > IMAGE_MAX_DIMENSION || sh > IMAGE_MAX_DIMENSION || offset < BMP_HEADER_SIZE || !size_fits(sw, sh)) {
    Image_Close_Stream(handle);
    Fatal_Error("Wrong BMP image format for completion.\n");
  }
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
    Image_Close_Stream(handle);
    return 0;
  }
  // The picture's size comes from the file and is handed back to the caller.
  handle->width = *width = sw;
  handle->height = *height = sh;
  s.data_offset = static_cast<long>(offset);
  // The old buffer may belong to another width, so it is replaced instead of reused.
  s.row_size = BMP_Row_Size(sw);
  if (s.row != nullptr) MEM_FREE(s.row);
  s.row = nullptr;
  allocate_row(s);
  return 1;
}

int open_write(ImageFileHandle* handle, int* width, int* height, int buffer_size) {
  BmpState& s = state_of(handle);
  if (!size_fits(*width, *height)) return 0;
  s.row_size = BMP_Row_Size(*width);
  s.data_offset = BMP_HEADER_SIZE;
  handle->width = *width;
  handle->height = *height;
  if (s.row != nullptr) MEM_FREE(s.row);
  s.row = nullptr;
  allocate_row(s);
  // This one row serves as the source of all the placeholder rows below; later lines reuse the
  // buffer.
  fill_placeholder(s.row, s.row_size);

  if (Image_To_Stdout()) {
    // Rows are placed by seeking, which standard output cannot do: the picture is kept in
    // memory and written whole when the file is closed.
    Image_Use_Stdout(handle);
    const size_t bytes = static_cast<size_t>(s.row_size) * static_cast<size_t>(*height);
    s.image = static_cast<unsigned char*>(MEM_ALLOC(bytes, "BMP image rows"));
    for (int y = 0; y < *height; y++) std::memcpy(s.image + y * s.row_size, s.row, static_cast<size_t>(s.row_size));
    return 1;
  }
  if (!Image_Open_Stream(handle, "wb", buffer_size, "BMP file buffer")) return 0;
  // With the whole file laid down first, a later seek to any line lands on bytes that exist.
  bool ok = write_header(handle->file, *width, *height, s.row_size);
  for (int y = 0; ok && y < *height; y++)
    ok = std::fwrite(s.row, 1, static_cast<size_t>(s.row_size), handle->file) == static_cast<size_t>(s.row_size);
  if (!ok) Image_Write_Failed(handle, BMP_WRITE_ERROR);
  return 1;
}

int open_append(ImageFileHandle* handle, int* width, int* height, int buffer_size) {
  BmpState& s = state_of(handle);
  // The placeholder row that ended the read back is the next row written.
  s.counter--;
  if (Image_To_Stdout()) return 0;
  // After a read back the size is known from the file; otherwise the caller's size is used.
  if (handle->width < 1 || handle->height < 1) {
    if (!size_fits(*width, *height)) return 0;
    handle->width = *width;
    handle->height = *height;
  }
  if (s.data_offset < BMP_HEADER_SIZE) s.data_offset = BMP_HEADER_SIZE;
  s.row_size = BMP_Row_Size(handle->width);
  // This mode updates in place; "wb" would empty the file and lose the finished rows.
  if (!Image_Open_Stream(handle, "rb+", buffer_size, "BMP file buffer")) return 0;
  allocate_row(s);
  return 1;
}

}  // namespace

// Low byte first: the bytes 0x36 0x00 give 54. On a short read the value is left alone.
bool Read_BMP_Word(FILE* file, uint16_t* value) {
  const int lo = std::fgetc(file);
  const int hi = std::fgetc(file);
  if (lo == EOF || hi == EOF) return false;
  *value = static_cast<uint16_t>(lo | (hi << 8));
  return true;
}

// Low word first: the bytes 00 00 01 00 give 65536.
bool Read_BMP_Long(FILE* file, uint32_t* value) {
  uint16_t lo, hi;
  if (!Read_BMP_Word(file, &lo) || !Read_BMP_Word(file, &hi)) return false;
  *value = static_cast<uint32_t>(lo) | (static_cast<uint32_t>(hi) << 16);
  return true;
}

bool Write_BMP_Word(FILE* file, uint16_t value) {
  return std::fputc(value & 0xFF, file) != EOF && std::fputc(value >> 8, file) != EOF;
}

bool Write_BMP_Long(FILE* file, uint32_t value) {
  return Write_BMP_Word(file, static_cast<uint16_t>(value & 0xFFFF)) &&
         Write_BMP_Word(file, static_cast<uint16_t>(value >> 16));
}

// Read and write start the row counter afresh. Append must not, as it goes on from where read back
// stopped.
int Open_BMP_File(ImageFileHandle* handle, const char* name, int* width, int* height, int buffer_size, int mode) {
  Image_Set_Name(handle, name, mode);
  BmpState& s = state_of(handle);
  switch (mode) {
    case IMAGE_READ:
      s.counter = 0;
      s.seen_rendered = false;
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

// Converts one line to stored bytes and puts it in its place in the file or in the memory picture.
// Lines may come in any order.
void Write_BMP_Line(ImageFileHandle* handle, Colour* line, int line_number) {
  BmpState& s = state_of(handle);
  if (handle->file == nullptr || s.row == nullptr) return;
  // Rows land at their own line, so a region render fills exactly its region.
  if (line_number < 0 || line_number >= handle->height) return;
  unsigned char* p = s.row;
  for (int x = 0; x < handle->width; x++) {
    *p++ = static_cast<unsigned char>(Colour_Byte(line[x][pBLUE]));
    *p++ = static_cast<unsigned char>(Colour_Byte(line[x][pGREEN]));
    *p++ = static_cast<unsigned char>(Colour_Byte(line[x][pRED]));
  }
  // Clears the padding: 5 pixels take 15 bytes of a 16-byte row, leaving one zero byte.
  std::memset(p, 0, static_cast<size_t>(s.row + s.row_size - p));
  const long long index = handle->height - 1 - line_number;
  s.counter++;
  if (s.image != nullptr) {
    std::memcpy(s.image + index * s.row_size, s.row, static_cast<size_t>(s.row_size));
    return;
  }
  const long offset = s.data_offset + static_cast<long>(index * s.row_size);
  if (std::fseek(handle->file, offset, SEEK_SET) != 0 ||
      std::fwrite(s.row, 1, static_cast<size_t>(s.row_size), handle->file) != static_cast<size_t>(s.row_size))
    Image_Write_Failed(handle, BMP_WRITE_ERROR);
  Image_Line_Done(handle, "rb+", BMP_WRITE_ERROR);
}

// Returns 1 with a rendered row, 0 when the rendered rows have ended and -1 on a read error. Rows
// above the first rendered one are skipped within a single call.
int Read_BMP_Line(ImageFileHandle* handle, Colour* line, int* line_number) {
  BmpState& s = state_of(handle);
  if (handle->file == nullptr || s.row == nullptr) return -1;
  for (;;) {
    // If rows were rendered right to the bottom, *line_number is left untouched.
    if (s.counter >= handle->height) {
      // Nothing rendered at all: the render starts at the first line of its region.
      if (!s.seen_rendered) *line_number = Options.First_Line - 1;
      return 0;
    }
    const long offset = s.data_offset + static_cast<long>((handle->height - 1 - s.counter) * s.row_size);
    const size_t bytes = 3 * static_cast<size_t>(handle->width);
    // Reads the pixels without the padding, which is all that is_placeholder and the loop below
    // use.
    if (std::fseek(handle->file, offset, SEEK_SET) != 0 || std::fread(s.row, 1, bytes, handle->file) != bytes) return -1;
    if (!is_placeholder(s.row, handle->width)) {
      const unsigned char* p = s.row;
      for (int x = 0; x < handle->width; x++, p += 3) {
        line[x][pBLUE] = p[0] / 255.0f;
        line[x][pGREEN] = p[1] / 255.0f;
        line[x][pRED] = p[2] / 255.0f;
      }
      *line_number = s.counter++;
      s.seen_rendered = true;
      return 1;
    }
    s.counter++;
    // Placeholders above the first rendered row lie outside the rendered region.
    if (s.seen_rendered) {
      *line_number = s.counter - 2;
      return 0;
    }
  }
}

// For standard output this is where header and rows are really written. Freeing the row buffer
// also makes the line functions turn down a closed handle.
void Close_BMP_File(ImageFileHandle* handle) {
  BmpState& s = state_of(handle);
  bool ok = true;
  if (s.image != nullptr) {
    if (handle->file != nullptr) {
      const size_t bytes = static_cast<size_t>(s.row_size) * static_cast<size_t>(handle->height);
      ok = write_header(handle->file, handle->width, handle->height, s.row_size) &&
           std::fwrite(s.image, 1, bytes, handle->file) == bytes;
    }
    MEM_FREE(s.image);
    s.image = nullptr;
  }
  if (s.row != nullptr) MEM_FREE(s.row);
  s.row = nullptr;
  // Noted before the stream is closed, so that a failed write is fatal only if a file was open.
  const bool was_open = handle->file != nullptr;
  if (!Image_Close_Stream(handle)) ok = false;
  if (was_open && !ok && handle->mode != IMAGE_READ) Fatal_Error(BMP_WRITE_ERROR, handle->name);
}

// Callers reach the format through these pointers. Read_Image is the general reader for input
// pictures and does not use the row state.
ImageFileHandle* Get_BMP_File_Handle() {
  ImageFileHandle* handle = New_Image_File_Handle("BMP file handle", sizeof(BmpState), "BMP file state");
  handle->Open_File = Open_BMP_File;
  handle->Write_Line = Write_BMP_Line;
  handle->Read_Line = Read_BMP_Line;
  handle->Read_Image = Read_BMP_Image;
  handle->Close_File = Close_BMP_File;
  return handle;
}
