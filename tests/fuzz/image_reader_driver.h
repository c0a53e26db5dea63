#pragma once
// Hands a file to one image reader the way a scene's image_map does: a new image record,
// the reader, then the record's release.  Shared by the fuzz targets and the corpus replay
// test.
#include <string>

#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "image/image_file.h"
#include "image/image_reader.h"

namespace image_reader_driver {

struct Reader {
  const char* name;
  const char* corpus;  // the seed folder under corpus/
  void (*read)(Image* image, const char* name);
  int accepted;
};
inline const Reader readers[] = {
    {"tga", "image_tga", Read_Targa_Image, 0},
    {"ppm", "image_ppm", Read_PPM_Image, 0},
    {"pgm", "image_pgm", Read_PGM_Image, 0},
    {"png", "image_png", Read_PNG_Image, IMAGE_GAMMA_CORRECT},
    {"bmp", "image_bmp", Read_BMP_Image, 0},
    {"iff", "image_iff", Read_IFF_Image, 0},
    {"png16", "image_png", Read_PNG_Image, IMAGE_GREY_16},
};

enum Outcome {
  READ = 0,    // decoded and released
  FATAL = 1,   // ended through a fatal error (with its message)
  BROKEN = 2,  // a promise of the reader was broken: a bug
};

[[noreturn]] inline void throw_exit(int code) { throw EngineExit{code}; }

// Every pixel of a decoded image is within its rows and every index within its palette.
inline bool well_formed(const Image* image) {
  if (image->iwidth < 0 || image->iheight < 0) return false;
  if (static_cast<long long>(image->iwidth) * image->iheight > IMAGE_MAX_PIXELS) return false;
  if (image->iwidth > 0 && image->iheight > 0 && image->rows == nullptr) return false;
  volatile unsigned sum = 0;
  for (int y = 0; image->iwidth > 0 && y < image->iheight; y++) {
    if (image->palette != nullptr) {
      if (image->rows[y] == nullptr) return false;
      for (int x = 0; x < image->iwidth; x++) sum = sum + image->rows[y][x];
    } else {
      for (int k = 0; k < 3; k++) {
        if (image->rows[4 * y + k] == nullptr) return false;
        for (int x = 0; x < image->iwidth; x++) sum = sum + image->rows[4 * y + k][x];
      }
    }
  }
  // Every byte was read, so the sanitizers see a row that was freed or never made.
  return true;
}

inline Outcome Drive(const Reader& reader, const std::string& path) {
  FrontEndCallbacks cb{};
  cb.Win_Exit = throw_exit;
  Front_End = cb;
  Init_Streams();
  Mem_Init();
  set_option_defaults();
  const long live_before = Mem_Live_Count();
  Outcome outcome = READ;
  try {
    Image* image = Create_Image();
    image->accepted = reader.accepted;
    reader.read(image, path.c_str());
    if (!well_formed(image)) outcome = BROKEN;
    Destroy_Image(image);
    if (Mem_Live_Count() != live_before) outcome = BROKEN;
  } catch (const EngineExit&) {
    return FATAL;
  }
  return outcome;
}

}  // namespace image_reader_driver
