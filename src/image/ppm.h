#pragma once
// The PPM output file: "P6" with 8-bit samples, or 16-bit grey height data packed into the
// three samples of a pixel.  The format records no origin, so every line from the top is
// in the file: lines above a region render are written blank.
#include "image/image_file.h"

int Open_PPM_File(ImageFileHandle* handle, const char* name, int* width, int* height, int buffer_size, int mode);
void Write_PPM_Line(ImageFileHandle* handle, Colour* line, int line_number);
int Read_PPM_Line(ImageFileHandle* handle, Colour* line, int* line_number);
void Close_PPM_File(ImageFileHandle* handle);
