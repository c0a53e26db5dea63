#pragma once
// The handle of the output image: one implementation per format, five operations.
#include "core/colour.h"

enum ImageFileMode { IMAGE_READ = 0, IMAGE_WRITE = 1, IMAGE_APPEND = 2 };

struct ImageFileHandle {
  unsigned flags;
  int (*Open_File)(ImageFileHandle* handle, const char* name, int* width, int* height, int buffer_size, int mode);
  void (*Write_Line)(ImageFileHandle* handle, Colour* line, int line_number);
  int (*Read_Line)(ImageFileHandle* handle, Colour* line, int* line_number);
  int (*Read_Image)(ImageFileHandle* handle, const char* name);
  void (*Close_File)(ImageFileHandle* handle);
  void* data;  // format-specific state
};

ImageFileHandle* Get_BMP_File_Handle();
ImageFileHandle* Get_Targa_File_Handle();
ImageFileHandle* Get_DF3_File_Handle();
ImageFileHandle* Get_PNG_File_Handle();
ImageFileHandle* Get_PPM_File_Handle();
// Closes the file and frees the handle; null is ignored.
void Free_Image_File_Handle(ImageFileHandle* handle);
