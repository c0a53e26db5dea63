/*
 * Writes the render to a P6 file row by row and reads such a file back line by line, so that a
 * stopped render can go on after the rows already there. Get_PPM_File_Handle ties the functions to
 * a handle whose data block holds a PpmState; an open has to succeed before lines can move, since
 * it sets the width and makes the line buffer. The counter in that state joins the passes: reading
 * advances it, and an append open goes on from it. Rows go into the file from top to bottom
 * without gaps.
 */
#include "image/ppm.h"

#include <cctype>
#include <cstring>

#include "core/memory.h"
#include "core/messages.h"

namespace {

constexpr const char* PPM_WRITE_ERROR = "Error writing PPM output data to %s.\n";

// Lives in the handle's data block, so it outlasts a close and a new open; bytes is made by an
// open and freed by the close.
struct PpmState {
  int counter;          // lines written or read since the open
  unsigned char* bytes;  // one line of the file
};

PpmState& state_of(ImageFileHandle* handle) { return *static_cast<PpmState*>(handle->data); }

bool grey_output() { return (Options.OptionFlags & OPT_HF_GRAY_16) != 0; }

// Frees the buffer of an earlier open first, as the width may have changed. handle->width must be
// set before the call: 640 pixels give 1920 bytes.
void allocate_line(ImageFileHandle* handle) {
  PpmState& s = state_of(handle);
  if (s.bytes != nullptr) MEM_FREE(s.bytes);
  s.bytes = static_cast<unsigned char*>(MEM_ALLOC(3 * static_cast<size_t>(handle->width), "PPM line buffer"));
}

// A decimal number after optional white space; false when there is none or it is too big.
bool read_number(FILE* file, int* value) {
  int c = std::fgetc(file);
  while (c != EOF && std::isspace(c)) c = std::fgetc(file);
  if (c == EOF || !std::isdigit(c)) return false;
  long v = 0;
  while (c != EOF && std::isdigit(c)) {
    v = v * 10 + (c - '0');
    if (v > 0x7FFFFFFF) return false;
    c = std::fgetc(file);
  }
  // The character after the number goes back, because read_header has to see the single byte that
  // ends the maximum value.
  if (c != EOF) std::ungetc(c, file);
  *value = static_cast<int>(v);
  return true;
}

// Reads the header as mode 1 writes it.  Exactly one white-space byte ends the maximum
// value, so a first sample that happens to be a white-space byte stays in the data.
bool read_header(FILE* file, int* width, int* height) {
  if (std::fgetc(file) != 'P' || std::fgetc(file) != '6') return false;
  int c = std::fgetc(file);
  // Comments are skipped at this place alone, between the magic and the width; a '#' after the
  // width makes read_number fail and the header is refused.
  for (;;) {
    while (c != EOF && std::isspace(c)) c = std::fgetc(file);
    if (c != '#') break;
    while (c != EOF && c != '\n') c = std::fgetc(file);  // a comment line, however long
  }
  if (c == EOF) return false;
  std::ungetc(c, file);
  int maxval;
  if (!read_number(file, width) || !read_number(file, height) || !read_number(file, &maxval)) return false;
  // Read_PPM_Line divides by 255 and takes one byte per sample, so a file with another maximum
  // cannot be continued.
  if (maxval != 255) return false;
  c = std::fgetc(file);
  return c != EOF && std::isspace(c);
}

int open_read(ImageFileHandle* handle, int* width, int* height, int buffer_size) {
  if (Image_To_Stdout() || !Image_Open_Stream(handle, "rb", buffer_size, "PPM file buffer")) {
    Status_Info("\n");
    return 0;
  }
  int w = 0, h = 0;
  if (!read_header(handle->file, &w, &h) || w < 1 || h < 1 || w > IMAGE_MAX_DIMENSION || h > IMAGE_MAX_DIMENSION) {
    Image_Close_Stream(handle);
    return 0;
  }
  Image_Read_Back_Message(handle);
  handle->width = *width = w;
  handle->height = *height = h;
  allocate_line(handle);
  return 1;
}

int open_write(ImageFileHandle* handle, int* width, int* height, int buffer_size) {
  if (*width < 1 || *height < 1) return 0;
  if (Image_To_Stdout()) Image_Use_Stdout(handle);
  else if (!Image_Open_Stream(handle, "wb", buffer_size, "PPM file buffer")) return 0;
  handle->width = *width;
  handle->height = *height;
  allocate_line(handle);
  if (std::fprintf(handle->file, "P6\n%d %d\n255\n", *width, *height) < 0) Image_Write_Failed(handle, PPM_WRITE_ERROR);
  return 1;
}

// Writes no header. A size left in the handle by an earlier open wins; the caller's size is used
// when there is none.
int open_append(ImageFileHandle* handle, int* width, int* height, int buffer_size) {
  if (handle->width < 1 || handle->height < 1) {
    if (*width < 1 || *height < 1) return 0;
    handle->width = *width;
    handle->height = *height;
  }
  if (Image_To_Stdout()) {
    Image_Use_Stdout(handle);
  } else {
    if (!Image_Open_Stream(handle, "ab", buffer_size, "PPM file buffer")) return 0;
  }
  allocate_line(handle);
  return 1;
}

void write_line(ImageFileHandle* handle, const Colour* line) {
  PpmState& s = state_of(handle);
  unsigned char* p = s.bytes;
  const bool grey = grey_output();
  for (int x = 0; x < handle->width; x++) {
    if (grey) {
      // Height 0x1234 becomes the bytes 12 34 00: red high, green low, blue unused.
      const int v = Image_Grey_16(line[x]);
      *p++ = static_cast<unsigned char>(v >> 8);
      *p++ = static_cast<unsigned char>(v & 0xFF);
      *p++ = 0;
    } else {
      *p++ = static_cast<unsigned char>(Colour_Byte(line[x][pRED]));
      *p++ = static_cast<unsigned char>(Colour_Byte(line[x][pGREEN]));
      *p++ = static_cast<unsigned char>(Colour_Byte(line[x][pBLUE]));
    }
  }
  const size_t bytes = 3 * static_cast<size_t>(handle->width);
  if (std::fwrite(s.bytes, 1, bytes, handle->file) != bytes) Image_Write_Failed(handle, PPM_WRITE_ERROR);
  s.counter++;
}

}  // namespace

int Open_PPM_File(ImageFileHandle* handle, const char* name, int* width, int* height, int buffer_size, int mode) {
  Image_Set_Name(handle, name, mode);
  PpmState& s = state_of(handle);
  switch (mode) {
    case IMAGE_READ:
      s.counter = 0;
      return open_read(handle, width, height, buffer_size);
    case IMAGE_WRITE:
      s.counter = 0;
      return open_write(handle, width, height, buffer_size);
    case IMAGE_APPEND:
      // Writing goes on after the lines read back.
      return open_append(handle, width, height, buffer_size);
    default:
      return 0;
  }
}

void Write_PPM_Line(ImageFileHandle* handle, Colour* line, int line_number) {
  PpmState& s = state_of(handle);
  if (handle->file == nullptr || s.bytes == nullptr) return;
  // The counter is the image line of the next row in the file: a line already written is
  // not written twice, and lines the caller skipped (above a region) are written blank.
  if (line_number < s.counter || line_number >= handle->height) return;
  while (s.counter < line_number) {
    std::memset(s.bytes, 0, 3 * static_cast<size_t>(handle->width));
    const size_t bytes = 3 * static_cast<size_t>(handle->width);
    if (std::fwrite(s.bytes, 1, bytes, handle->file) != bytes) Image_Write_Failed(handle, PPM_WRITE_ERROR);
    s.counter++;
  }
  write_line(handle, line);
  Image_Line_Done(handle, "ab", PPM_WRITE_ERROR);
}

int Read_PPM_Line(ImageFileHandle* handle, Colour* line, int* line_number) {
  PpmState& s = state_of(handle);
  if (handle->file == nullptr || s.bytes == nullptr) return -1;
  if (s.counter >= handle->height) return 0;
  // One byte is peeked to tell a file that ends between lines (0) from one that ends inside a line
  // (-1). In both cases the counter stays, so it still names the first line not read.
  const int c = std::fgetc(handle->file);
  if (c == EOF) return 0;
  std::ungetc(c, handle->file);
  const size_t bytes = 3 * static_cast<size_t>(handle->width);
  if (std::fread(s.bytes, 1, bytes, handle->file) != bytes) return -1;
  const unsigned char* p = s.bytes;
  for (int x = 0; x < handle->width; x++, p += 3) {
    line[x][pRED] = p[0] / 255.0f;
    line[x][pGREEN] = p[1] / 255.0f;
    line[x][pBLUE] = p[2] / 255.0f;
  }
  *line_number = s.counter++;
  return 1;
}

void Close_PPM_File(ImageFileHandle* handle) {
  PpmState& s = state_of(handle);
  if (s.bytes != nullptr) MEM_FREE(s.bytes);
  s.bytes = nullptr;
  // Noted before the stream is closed. A failed close is fatal for a handle being written, whose
  // last rows may not have reached the file; for a reading handle it is ignored.
  const bool was_open = handle->file != nullptr;
  if (!Image_Close_Stream(handle) && was_open && handle->mode != IMAGE_READ)
    Fatal_Error(PPM_WRITE_ERROR, handle->name);
}

ImageFileHandle* Get_PPM_File_Handle() {
  ImageFileHandle* handle = New_Image_File_Handle("PPM file handle", sizeof(PpmState), "PPM file state");
  handle->Open_File = Open_PPM_File;
  handle->Write_Line = Write_PPM_Line;
  handle->Read_Line = Read_PPM_Line;
  handle->Read_Image = Read_PPM_Image;
  handle->Close_File = Close_PPM_File;
  return handle;
}
