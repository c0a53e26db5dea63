/*
 * Manages the stream, buffer and name that the image formats share through one handle. A format's
 * open operation stores the name, then attaches a file or standard output; its line writer may
 * flush and reopen the file, and closing releases stream and buffer together. A null file pointer
 * marks a handle as not open, which makes a repeated close harmless. Write failures close the
 * stream first and then end the run.
 */
#include "image/image_file.h"

#include <cstring>

#include "core/memory.h"
#include "core/messages.h"

ImageFileHandle* New_Image_File_Handle(const char* description, size_t state_size, const char* state_description) {
  auto* handle = MEM_NEW(ImageFileHandle, description);
  handle->file = nullptr;
  handle->buffer = nullptr;
  handle->buffer_size = 0;
  handle->data = state_size > 0 ? MEM_CALLOC(1, state_size, state_description) : nullptr;
  return handle;
}

// The format's close operation runs first because it may still need its state in data, as the DF3
// one does.
void Free_Image_File_Handle(ImageFileHandle* handle) {
  if (handle == nullptr) return;
  if (handle->Close_File != nullptr) handle->Close_File(handle);
  if (handle->data != nullptr) MEM_FREE(handle->data);
  MEM_FREE(handle);
}

void Image_Set_Name(ImageFileHandle* handle, const char* name, int mode) {
  // Reopening a handle under its own name passes the same array, and snprintf must not copy a
  // buffer onto itself.
  if (name != handle->name) {
    std::snprintf(handle->name, sizeof handle->name, "%s", name != nullptr ? name : "");
  }
  handle->mode = mode;
}

bool Image_To_Stdout() { return (Options.OptionFlags & OPT_TO_STDOUT) != 0; }

bool Image_Open_Stream(ImageFileHandle* handle, const char* fopen_mode, int buffer_size,
                       const char* buffer_description) {
  FILE* file = std::fopen(handle->name, fopen_mode);
  if (file == nullptr) return false;
  handle->file = file;
  handle->buffer = nullptr;
  if (buffer_size > 0) {
    handle->buffer = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(buffer_size), buffer_description));
    // setvbuf has to precede any other operation on the stream.
    std::setvbuf(file, handle->buffer, _IOFBF, static_cast<size_t>(buffer_size));
  }
  handle->buffer_size = buffer_size > 0 ? buffer_size : 0;
  return true;
}

void Image_Use_Stdout(ImageFileHandle* handle) {
  handle->file = stdout;
  handle->buffer = nullptr;
  handle->buffer_size = 0;
}

bool Image_Close_Stream(ImageFileHandle* handle) {
  bool ok = true;
  if (handle->file != nullptr) {
    if (std::fflush(handle->file) != 0) ok = false;
    // Standard output is flushed but left open for the rest of the process.
    if (handle->file != stdout && std::fclose(handle->file) != 0) ok = false;
  }
  handle->file = nullptr;
  // The buffer goes only after the stream that used it.
  if (handle->buffer != nullptr) MEM_FREE(handle->buffer);
  handle->buffer = nullptr;
  return ok;
}

void Image_Write_Failed(ImageFileHandle* handle, const char* error_format) {
  Image_Close_Stream(handle);
  Fatal_Error(error_format, handle->name);
}

void Image_Line_Done(ImageFileHandle* handle, const char* reopen_mode, const char* error_format) {
  // Standard output has no name to reopen it by, and a buffered file gives up the per-line
  // guarantee. A reopen_mode that truncates would lose the lines already written.
  if (handle->file == nullptr || handle->buffer_size > 0 || handle->file == stdout) return;
  if (std::fflush(handle->file) != 0) Image_Write_Failed(handle, error_format);
  // The stream object stays the same: the PNG library keeps a pointer to it.
  if (std::freopen(handle->name, reopen_mode, handle->file) == nullptr) {
    // Without this, the close inside Image_Write_Failed would flush and close a dead stream.
    handle->file = nullptr;  // freopen closed it
    Image_Write_Failed(handle, error_format);
  }
}

void Image_Read_Back_Message(const ImageFileHandle* handle) {
  if (Options.Stage == STAGE_POST_PROCESS) Status_Info("\nPost-processing %s", handle->name);
  else Status_Info("\nResuming interrupted trace from %s", handle->name);
}
