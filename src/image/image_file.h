#pragma once
// The handle of the output image: one implementation per format, five operations.  The
// same handle writes the picture line by line, reads a partly written picture back to
// continue it, and reopens it for appending.
#include <cstdio>

#include "core/colour.h"
#include "core/options.h"

struct Image;

enum ImageFileMode { IMAGE_READ = 0, IMAGE_WRITE = 1, IMAGE_APPEND = 2 };

// Gamma kind of the pixels handed to Write_Line (the flags word).
enum : unsigned {
  IMAGE_GAMMA_DISPLAY = 1024,  // gamma-corrected for the display
  IMAGE_GAMMA_LINEAR = 2048,   // linear 16-bit grey height data
};

struct ImageFileHandle {
  // File name of the last Open_File.  Kept as a copy: messages name it after the caller's
  // buffer may have been rewritten.
  char name[FILE_NAME_LENGTH];
  int mode;         // of the last Open_File
  int width;        // image size in pixels
  int height;
  int buffer_size;  // bytes of the stream buffer; 0 means unbuffered
  char* buffer;     // the stream buffer, or null
  FILE* file;       // the open file (standard output when the output goes there), or null
  unsigned flags;   // IMAGE_GAMMA_DISPLAY or IMAGE_GAMMA_LINEAR
  // Returns 1 on success.  Read mode replaces *width and *height by the file's size.
  int (*Open_File)(ImageFileHandle* handle, const char* name, int* width, int* height, int buffer_size, int mode);
  // Writes one row of width colours as the 0-based image line (0 = top).
  void (*Write_Line)(ImageFileHandle* handle, Colour* line, int line_number);
  // 1: a line was read (its number stored); 0: the clean end of the data; else an error.
  int (*Read_Line)(ImageFileHandle* handle, Colour* line, int* line_number);
  // The format's image reader (image maps, height fields).
  void (*Read_Image)(Image* image, const char* name);
  // Flushes and closes the file and frees the stream buffer; harmless when not open.
  void (*Close_File)(ImageFileHandle* handle);
  void* data;  // the format's own state (tracked), freed with the handle
};

ImageFileHandle* Get_BMP_File_Handle();
ImageFileHandle* Get_Targa_File_Handle();
ImageFileHandle* Get_DF3_File_Handle();
ImageFileHandle* Get_PNG_File_Handle();
ImageFileHandle* Get_PPM_File_Handle();
// Closes the file and frees the handle; null is ignored.
void Free_Image_File_Handle(ImageFileHandle* handle);

// The image readers behind Read_Image.
void Read_BMP_Image(Image* image, const char* name);
void Read_Targa_Image(Image* image, const char* name);
void Read_PNG_Image(Image* image, const char* name);
void Read_PPM_Image(Image* image, const char* name);
void Read_DF3_Image(Image* image, const char* name);

// ---- Shared by the format implementations ----

// A new tracked handle with its operations, file and buffer cleared, and a zeroed state
// record of state_size bytes in data.
ImageFileHandle* New_Image_File_Handle(const char* description, size_t state_size, const char* state_description);
// Stores the name (cut to fit) and the mode; the first thing every Open_File does.
void Image_Set_Name(ImageFileHandle* handle, const char* name, int mode);
// True when the render core sends the output to standard output.
bool Image_To_Stdout();
// Opens the handle's file in the given stdio mode and attaches a fully buffered stream
// buffer of buffer_size bytes (none when 0).  Returns false, with nothing left open, when
// the file cannot be opened.
bool Image_Open_Stream(ImageFileHandle* handle, const char* fopen_mode, int buffer_size, const char* buffer_description);
// Makes standard output the handle's file, unbuffered.
void Image_Use_Stdout(ImageFileHandle* handle);
// Flushes, closes (never standard output), frees the buffer, clears file and buffer.
// Returns false when the flush or the close failed.
bool Image_Close_Stream(ImageFileHandle* handle);
// After a finished line of an unbuffered file: flush and reopen it by name so the line is
// on disk before the next one is traced.  A failure closes the file and is fatal with
// error_format naming the file.
void Image_Line_Done(ImageFileHandle* handle, const char* reopen_mode, const char* error_format);
// Closes the file and ends the run with error_format naming the file.
[[noreturn]] void Image_Write_Failed(ImageFileHandle* handle, const char* error_format);
// The status-line notice of a successful read back.
void Image_Read_Back_Message(const ImageFileHandle* handle);

// Read-back refuses sizes beyond this: nothing we write comes near it, and a corrupt
// header must not make the caller allocate rows of absurd size.
constexpr int IMAGE_MAX_DIMENSION = 1 << 20;

// An 8-bit sample: floor(c x 255), the channel kept within 0..1.
inline int Colour_Byte(float c) {
  const double v = static_cast<double>(c) * 255.0;
  if (!(v > 0.0)) return 0;
  return v >= 255.0 ? 255 : static_cast<int>(v);
}
// A 16-bit sample: floor(c x 65535), the channel kept within 0..1.
inline int Colour_Word(float c) {
  const double v = static_cast<double>(c) * 65535.0;
  if (!(v > 0.0)) return 0;
  return v >= 65535.0 ? 65535 : static_cast<int>(v);
}
// Grey of a pixel for grey output and voxels.  Summed in single precision so that white
// is exactly 1 (in double the three weights add up to just below 1).
inline float Image_Grey(const Colour& c) {
  return 0.30f * c[pRED] + 0.59f * c[pGREEN] + 0.11f * c[pBLUE];
}
// The 16-bit grey height value of a pixel.
inline int Image_Grey_16(const Colour& c) {
  const float v = Image_Grey(c) * 65535.0f;
  if (!(v > 0.0f)) return 0;
  return v >= 65535.0f ? 65535 : static_cast<int>(v);
}
