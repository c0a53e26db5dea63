#pragma once
// The DF3 density output file: each frame of an animation becomes one z slice of grey
// voxels of a single file, which the density_file pattern reads as a 3-D density.
#include "image/image_file.h"

int Open_DF3_File(ImageFileHandle* handle, const char* name, int* width, int* height, int buffer_size, int mode);
void Write_DF3_Line(ImageFileHandle* handle, Colour* line, int line_number);
int Read_DF3_Line(ImageFileHandle* handle, Colour* line, int* line_number);
void Close_DF3_File(ImageFileHandle* handle);
// The voxel of a pixel: its grey times 255.
unsigned char Write_DF3_Voxel(const Colour& colour);
