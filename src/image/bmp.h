#pragma once
// The 24-bit Windows BMP output file: every row exists from the start as a placeholder row,
// so a partly rendered file has its full size and its rendered rows can be told apart.
#include <cstdint>
#include <cstdio>

#include "image/image_file.h"

int Open_BMP_File(ImageFileHandle* handle, const char* name, int* width, int* height, int buffer_size, int mode);
void Write_BMP_Line(ImageFileHandle* handle, Colour* line, int line_number);
int Read_BMP_Line(ImageFileHandle* handle, Colour* line, int* line_number);
void Close_BMP_File(ImageFileHandle* handle);

// Little-endian fields.  The readers return false at the end of the file.
bool Read_BMP_Word(FILE* file, uint16_t* value);
bool Read_BMP_Long(FILE* file, uint32_t* value);
bool Write_BMP_Word(FILE* file, uint16_t value);
bool Write_BMP_Long(FILE* file, uint32_t value);

// Bytes of one stored row: three per pixel, padded to a multiple of four.
constexpr long long BMP_Row_Size(long long width) { return ((24 * width + 31) / 32) * 4; }
// The first pixel of a placeholder row (blue, green, red); the rest of the row is zero.
constexpr unsigned char BMP_PLACEHOLDER_PIXEL[3] = {21, 5, 117};
