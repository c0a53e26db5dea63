#pragma once
// The Targa output file: 24-bit, 32-bit with alpha, or 16-bit grey height data packed into
// 24-bit pixels; raw (letters t, T) or run-length encoded (c, C).  The header records the
// first column and line of the render, so a region render's rows start at its first line.
#include "image/image_file.h"

int Open_Targa_File(ImageFileHandle* handle, const char* name, int* width, int* height, int buffer_size, int mode);
void Write_Targa_Line(ImageFileHandle* handle, Colour* line, int line_number);
int Read_Targa_Line(ImageFileHandle* handle, Colour* line, int* line_number);
void Close_Targa_File(ImageFileHandle* handle);

// Stores one pixel at out (3 or 4 bytes, see Targa_Pixel_Bytes) and returns the bytes used.
int Write_Targa_Pixel(const Colour& colour, unsigned char* out);
// Bytes per stored pixel under the current options.
int Targa_Pixel_Bytes();
// Encodes one line as run-length packets into out (room for 5 bytes per pixel); returns
// the bytes written.
long Targa_Encode_Line(const Colour* line, int width, unsigned char* out);
