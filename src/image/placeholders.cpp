// Placeholders for image-file components that are not built yet; the change that builds a
// component deletes its entries here.
#include "core/memory.h"
#include "image/image_file.h"
#include "image/post_process.h"

namespace {
// A handle that accepts every line and writes nothing.
int null_open(ImageFileHandle*, const char*, int*, int*, int, int mode) { return mode == IMAGE_READ ? 0 : 1; }
void null_write(ImageFileHandle*, Colour*, int) {}
int null_read_line(ImageFileHandle*, Colour*, int*) { return 0; }
int null_read_image(ImageFileHandle*, const char*) { return 0; }
void null_close(ImageFileHandle*) {}

ImageFileHandle* null_handle() {
  auto* h = MEM_NEW(ImageFileHandle, "image file handle");
  h->Open_File = null_open;
  h->Write_Line = null_write;
  h->Read_Line = null_read_line;
  h->Read_Image = null_read_image;
  h->Close_File = null_close;
  return h;
}
}  // namespace

ImageFileHandle* Get_BMP_File_Handle() { return null_handle(); }
ImageFileHandle* Get_Targa_File_Handle() { return null_handle(); }
ImageFileHandle* Get_DF3_File_Handle() { return null_handle(); }
ImageFileHandle* Get_PNG_File_Handle() { return null_handle(); }
ImageFileHandle* Get_PPM_File_Handle() { return null_handle(); }
void Free_Image_File_Handle(ImageFileHandle* handle) {
  if (handle != nullptr) MEM_FREE(handle);
}

void Init_Post_Process() {}
void Open_Post_Process_Data_Output() {}
void Close_Post_Process_Data() {}
void Do_Post_Processing(const char*) {}
void Free_Post_Process() {}
void Remove_Post_Process_Data() {}
