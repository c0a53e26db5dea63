#pragma once
// Hands a file to the font reader the way a text object does: the tables, then the glyphs
// of a few characters and their metrics, then the cache freed.  Shared by the fuzz target
// and the corpus replay test.
#include <cstdint>
#include <string>

#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "shapes/truetype.h"

namespace font_reader_driver {

enum Outcome {
  READ = 0,    // every glyph was read
  FATAL = 1,   // ended through a fatal error (with its message)
  BROKEN = 2,  // the reader left blocks alive or broke its promises: a bug
};

[[noreturn]] inline void throw_exit(int code) { throw EngineExit{code}; }

inline Outcome Drive(const std::string& path) {
  FrontEndCallbacks cb{};
  cb.Win_Exit = throw_exit;
  Front_End = cb;
  Init_Streams();
  Mem_Init();
  set_option_defaults();
  const long live_before = Mem_Live_Count();
  Outcome outcome = READ;
  try {
    FontFileInfo* font = load_font(path.c_str());
    static const uint16_t codes[] = {'A', 'O', 'C', 'D', ' ', 'B', 0xE9, 0x20AC, 0};
    for (uint16_t code : codes) {
      uint16_t index = 0;
      const GlyphOutline* g = find_glyph(font, code, &index);
      if (g == nullptr || g->Metrics_Index >= font->Num_Glyphs) outcome = BROKEN;
      for (int c = 0; g != nullptr && c < g->Contour_Count; c++)
        if (!(g->Contours[c].Flags[0] & 1)) outcome = BROKEN;  // every contour starts on the curve
    }
    Close_Font_File(font);
    Free_Font_Cache();
    if (Mem_Live_Count() != live_before) outcome = BROKEN;
  } catch (const EngineExit&) {
    return FATAL;
  }
  return outcome;
}

}  // namespace font_reader_driver
