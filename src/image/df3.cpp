#include "image/df3.h"

#include <cstring>

#include "core/memory.h"
#include "core/messages.h"

namespace {

constexpr const char* DF3_WRITE_ERROR = "Error writing DF3 output data to %s.\n";
constexpr int DF3_HEADER_SIZE = 6;

struct Df3State {
  long slice_size;        // width x height
  int depth;              // z size of the file
  int slice;              // z of the current frame
  unsigned char* bytes;   // one line of voxels
  unsigned char* image;   // the frame's slice, when it goes to standard output
};

Df3State& state_of(ImageFileHandle* handle) { return *static_cast<Df3State*>(handle->data); }

void put_header(unsigned char* h, int width, int height, int depth) {
  const int v[3] = {width, height, depth};
  for (int i = 0; i < 3; i++) {
    h[2 * i] = static_cast<unsigned char>((v[i] >> 8) & 0xFF);
    h[2 * i + 1] = static_cast<unsigned char>(v[i] & 0xFF);
  }
}

// The existing file is kept when its header matches and this is not the run's first frame.
bool can_reuse(const char* name, const unsigned char* header) {
  if (Options.Frame_Number == Options.Initial_Frame) return false;
  FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return false;
  unsigned char h[DF3_HEADER_SIZE];
  const bool same = std::fread(h, 1, sizeof h, file) == sizeof h && std::memcmp(h, header, sizeof h) == 0;
  std::fclose(file);
  return same;
}

void print_frames(int depth) {
  const OptionsRecord& o = Options;
  Debug_Info("ActualInitFrame = %d\n", o.Given_Initial_Frame);
  Debug_Info("InitFrame = %d\n", o.Initial_Frame);
  Debug_Info("SubsetStartFrame = %d\n", o.Subset_Start_Frame);
  Debug_Info("SubsetEndFrame = %d\n", o.Subset_End_Frame);
  Debug_Info("ActualFinalFrame = %d\n", o.Given_Final_Frame);
  Debug_Info("FinalFrame = %d\n", o.Final_Frame);
  Debug_Info("Frames = %d\n", depth);
}

long slice_offset(const Df3State& s) { return DF3_HEADER_SIZE + static_cast<long>(s.slice) * s.slice_size; }

}  // namespace

unsigned char Write_DF3_Voxel(const Colour& colour) {
  const float v = Image_Grey(colour) * 255.0f;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : static_cast<unsigned char>(v);
}

int Open_DF3_File(ImageFileHandle* handle, const char* name, int* width, int* height, int buffer_size, int mode) {
  Image_Set_Name(handle, name, mode);
  Df3State& s = state_of(handle);
  const OptionsRecord& o = Options;

  // The animation's frames as given, before any subset, decide the depth; a still image
  // is a file of one slice.
  int first = o.Given_Initial_Frame < 1 ? 1 : o.Given_Initial_Frame;
  int depth = o.Given_Final_Frame - first + 1;
  int slice = o.Frame_Number - first;
  if (!o.Animation) {
    depth = 1;
    slice = 0;
  }
  if (*width < 1 || *height < 1 || *width > 0xFFFF || *height > 0xFFFF || depth < 1 || depth > 0xFFFF ||
      slice < 0 || slice >= depth)
    return 0;
  s.slice_size = static_cast<long>(*width) * *height;
  s.depth = depth;
  s.slice = slice;
  handle->width = *width;
  handle->height = *height;

  unsigned char header[DF3_HEADER_SIZE];
  put_header(header, *width, *height, depth);
  if (s.bytes != nullptr) MEM_FREE(s.bytes);
  s.bytes = static_cast<unsigned char*>(MEM_CALLOC(static_cast<size_t>(*width), 1, "DF3 line buffer"));

  // Every mode opens the file the same way, except that reading never writes: the voxels
  // cannot be read back (every line read fails), and a file opened for that must keep them.
  if (mode == IMAGE_READ) {
    if (Image_To_Stdout()) Image_Use_Stdout(handle);
    else if (!Image_Open_Stream(handle, "rb", buffer_size, "DF3 file buffer")) return 0;
  } else if (Image_To_Stdout()) {
    Image_Use_Stdout(handle);
    if (o.Frame_Number == o.Initial_Frame && std::fwrite(header, 1, sizeof header, stdout) != sizeof header)
      Image_Write_Failed(handle, DF3_WRITE_ERROR);
    // Lines arrive top first but the slice stores the top line last: the slice is kept in
    // memory and written in file order when the frame is closed.
    s.image = static_cast<unsigned char*>(MEM_CALLOC(static_cast<size_t>(s.slice_size), 1, "DF3 slice"));
  } else if (can_reuse(handle->name, header)) {
    if (!Image_Open_Stream(handle, "rb+", buffer_size, "DF3 file buffer")) return 0;
  } else {
    if (!Image_Open_Stream(handle, "wb", buffer_size, "DF3 file buffer")) return 0;
    bool ok = std::fwrite(header, 1, sizeof header, handle->file) == sizeof header;
    std::memset(s.bytes, 0, static_cast<size_t>(*width));
    for (long row = 0; ok && row < static_cast<long>(depth) * *height; row++)
      ok = std::fwrite(s.bytes, 1, static_cast<size_t>(*width), handle->file) == static_cast<size_t>(*width);
    if (!ok) Image_Write_Failed(handle, DF3_WRITE_ERROR);
  }
  if (handle->file != stdout && std::fseek(handle->file, slice_offset(s), SEEK_SET) != 0) {
    if (mode != IMAGE_READ) Image_Write_Failed(handle, DF3_WRITE_ERROR);
    Image_Close_Stream(handle);
    return 0;
  }
  print_frames(depth);
  return 1;
}

void Write_DF3_Line(ImageFileHandle* handle, Colour* line, int line_number) {
  Df3State& s = state_of(handle);
  if (handle->file == nullptr || s.bytes == nullptr) return;
  if (line_number < 0 || line_number >= handle->height) return;
  for (int x = 0; x < handle->width; x++) s.bytes[x] = Write_DF3_Voxel(line[x]);
  const long row = handle->height - 1 - line_number;
  if (s.image != nullptr) {
    std::memcpy(s.image + row * handle->width, s.bytes, static_cast<size_t>(handle->width));
    return;
  }
  const long offset = slice_offset(s) + row * handle->width;
  if (std::fseek(handle->file, offset, SEEK_SET) != 0 ||
      std::fwrite(s.bytes, 1, static_cast<size_t>(handle->width), handle->file) != static_cast<size_t>(handle->width))
    Image_Write_Failed(handle, DF3_WRITE_ERROR);
  if (handle->buffer_size == 0 && std::fflush(handle->file) != 0) Image_Write_Failed(handle, DF3_WRITE_ERROR);
}

int Read_DF3_Line(ImageFileHandle*, Colour*, int*) { return -1; }

void Read_DF3_Image(Image*, const char*) { Fatal_Error("Can't read DF3 image.\n"); }

void Close_DF3_File(ImageFileHandle* handle) {
  Df3State& s = state_of(handle);
  bool ok = true;
  if (s.image != nullptr) {
    if (handle->file != nullptr)
      ok = std::fwrite(s.image, 1, static_cast<size_t>(s.slice_size), handle->file) == static_cast<size_t>(s.slice_size);
    MEM_FREE(s.image);
    s.image = nullptr;
  }
  if (s.bytes != nullptr) MEM_FREE(s.bytes);
  s.bytes = nullptr;
  const bool was_open = handle->file != nullptr;
  if (!Image_Close_Stream(handle)) ok = false;
  if (was_open && !ok) Fatal_Error(DF3_WRITE_ERROR, handle->name);
}

ImageFileHandle* Get_DF3_File_Handle() {
  ImageFileHandle* handle = New_Image_File_Handle("DF3 file handle", sizeof(Df3State), "DF3 file state");
  handle->Open_File = Open_DF3_File;
  handle->Write_Line = Write_DF3_Line;
  handle->Read_Line = Read_DF3_Line;
  handle->Read_Image = Read_DF3_Image;
  handle->Close_File = Close_DF3_File;
  return handle;
}
