#pragma once
// Hands a file to a format's output handle the way a continued render does: read mode,
// lines until the clean end or an error, close; then, when the read back succeeded, append
// mode, one more line, close.  Shared by the fuzz targets and the corpus replay test.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "image/image_file.h"

namespace read_back_driver {

struct Format {
  const char* name;  // also the corpus folder
  ImageFileHandle* (*get)();
  char letter;
};
inline const Format formats[] = {
    {"bmp", Get_BMP_File_Handle, 's'},
    {"tga", Get_Targa_File_Handle, 'c'},
    {"png", Get_PNG_File_Handle, 'n'},
    {"ppm", Get_PPM_File_Handle, 'p'},
};

enum Outcome {
  REFUSED = 0,      // read mode refused the file: a new file would be started
  READ_BACK = 1,    // read back, appended to and closed
  FATAL = 2,        // ended through a fatal error (with its message)
  BROKEN = 3,       // a promise of the handle was broken: a bug
};

[[noreturn]] inline void throw_exit(int code) { throw EngineExit{code}; }

// The file at path is read back (and may be appended to).  dir ends in a separator and
// takes the temporary files.
inline Outcome Drive(const Format& format, const std::string& path, const std::string& dir) {
  FrontEndCallbacks cb{};
  cb.Win_Exit = throw_exit;
  Front_End = cb;
  Init_Streams();
  Mem_Init();
  set_option_defaults();
  Options.Output_File_Type = format.letter;
  std::snprintf(Options.Output_Path, sizeof Options.Output_Path, "%s", dir.c_str());
  std::snprintf(Options.Scene_Name, sizeof Options.Scene_Name, "fuzz");
  const long live_before = Mem_Live_Count();

  ImageFileHandle* h = format.get();
  h->flags = IMAGE_GAMMA_DISPLAY;
  Options.OutputFileHandle = h;
  Outcome outcome = READ_BACK;
  try {
    int width = 1, height = 1;
    if (h->Open_File(h, path.c_str(), &width, &height, 0, IMAGE_READ) != 1) {
      outcome = REFUSED;
    } else if (width < 1 || height < 1 || width > IMAGE_MAX_DIMENSION || height > IMAGE_MAX_DIMENSION) {
      outcome = BROKEN;
    } else {
      Colour* row = MEM_NEW_ARRAY(Colour, static_cast<size_t>(width), "fuzz row");
      int line = -1, result = 1, last = Options.First_Line - 1, count = 0;
      while (result == 1 && count <= height) {
        result = h->Read_Line(h, row, &line);
        if (result == 1) {
          // Lines come in order, inside the image.
          if (line <= last || line >= height) outcome = BROKEN;
          last = line;
          count++;
        }
      }
      if (count > height) outcome = BROKEN;
      h->Close_File(h);
      if (result == 0 && outcome != BROKEN) {
        // The continued render appends after the last line read.
        if (h->Open_File(h, path.c_str(), &width, &height, 0, IMAGE_APPEND) == 1 && last + 1 < height) {
          for (int x = 0; x < width; x++) Make_Colour(row[x], 0.25f, 0.5f, 0.75f);
          h->Write_Line(h, row, last + 1);
        }
      }
      MEM_FREE(row);
    }
    Options.OutputFileHandle = nullptr;
    Free_Image_File_Handle(h);
    if (Mem_Live_Count() != live_before) outcome = BROKEN;
  } catch (const EngineExit&) {
    Options.OutputFileHandle = nullptr;
    return FATAL;
  }
  return outcome;
}

}  // namespace read_back_driver
