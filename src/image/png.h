#pragma once
// The PNG output file: RGB or grey, 5 to 16 significant bits per sample, optional alpha,
// the display gamma and the render region recorded in the file.  A file closed before its
// last row (an interrupted render) ends after the rows written, each of them decodable,
// without the end chunk; reading it back yields those rows and then the clean end.  Reading
// stops at the first chunk that is cut short or fails its check sum, so no row of a damaged
// chunk is ever taken.
#include <png.h>

#include "image/image_file.h"

int Open_PNG_File(ImageFileHandle* handle, const char* name, int* width, int* height, int buffer_size, int mode);
void Write_PNG_Line(ImageFileHandle* handle, Colour* line, int line_number);
int Read_PNG_Line(ImageFileHandle* handle, Colour* line, int* line_number);
void Close_PNG_File(ImageFileHandle* handle);

// Library callbacks.  The error handler returns to the structure's jump point.
void PNG_Warning_Handler(png_structp png, png_const_charp message);
[[noreturn]] void PNG_Error_Handler(png_structp png, png_const_charp message);

// Packs one row of colours into file samples: bits significant bits per sample (5..16),
// grey or RGB, with or without alpha.  Returns the bytes written.
long PNG_Pack_Row(const Colour* line, int width, int bits, bool grey, bool alpha, unsigned char* out);
