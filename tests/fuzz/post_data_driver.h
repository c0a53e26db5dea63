#pragma once
// Runs post-processing over a small image with the given bytes as its per-pixel data file,
// with an effect list that needs every data field.  Shared by the fuzz target and the
// replay test.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/engine_exit.h"
#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "image/image_file.h"
#include "image/neighbourhood_effects.h"
#include "image/post_effects.h"
#include "image/post_focal_blur.h"
#include "image/post_process.h"
#include "shading/pigment.h"

namespace post_data_driver {

constexpr int WIDTH = 4, HEIGHT = 3;

enum Outcome {
  PROCESSED = 0,  // the result was written
  FATAL = 1,      // ended through a fatal error (the text is in fatal_text())
  BROKEN = 2,     // memory left behind or no result: a bug
};

inline std::string& fatal_text() {
  static std::string text;
  return text;
}

[[noreturn]] inline void throw_exit(int code) { throw EngineExit{code}; }

inline void build_effects() {
  Append_Post_Effect(Create_Raw_Image_Effect());
  Append_Post_Effect(Create_Limit_Brightness_Effect());
  Append_Post_Effect(Create_Depth_Effect());
  Append_Post_Effect(Create_Normal_Effect());
  Append_Post_Effect(Create_Stars_Effect());
  FocalBlurEffect* blur = static_cast<FocalBlurEffect*>(Create_Focal_Blur_Effect());
  blur->focal_distance = 10;
  blur->focal_range = 5;
  blur->max_blur = 3;
  blur->occlusion = 1;
  Append_Post_Effect(blur);
  FindEdgesEffect* edges = static_cast<FindEdgesEffect*>(Create_Find_Edges_Effect());
  Post_Pigment(edges->pigment);
  Append_Post_Effect(edges);
  Append_Post_Effect(Create_Soft_Glow_Effect());
  Options.PostProcessNeeds = POST_ALL_FIELDS;
}

// dir ends in a separator and takes the files.
inline Outcome Drive(const uint8_t* data, size_t size, const std::string& dir) {
  FrontEndCallbacks cb{};
  cb.Win_Exit = throw_exit;
  cb.Win_Fatal = [](const char* t) { fatal_text() += t; };
  Front_End = cb;
  fatal_text().clear();
  Init_Streams();
  Mem_Init();
  set_option_defaults();
  OptionsRecord& o = Options;
  o.OptionFlags |= OPT_OUTPUT_TO_FILE;
  o.Output_File_Type = 'p';
  std::snprintf(o.Output_Path, sizeof o.Output_Path, "%s", dir.c_str());
  std::snprintf(o.Scene_Name, sizeof o.Scene_Name, "fuzz");
  std::snprintf(o.Output_File_Name, sizeof o.Output_File_Name, "fuzz.ppm");
  std::snprintf(o.Output_Frame_Name, sizeof o.Output_Frame_Name, "fuzz.ppm");
  std::snprintf(o.Full_Output_Path, sizeof o.Full_Output_Path, "%sfuzz.ppm", dir.c_str());
  Frame.screen_width = WIDTH;
  Frame.screen_height = HEIGHT;
  const long live_before = Mem_Live_Count();
  const std::string result = dir + "fuzzPP.ppm";
  std::remove(result.c_str());

  Outcome outcome = PROCESSED;
  try {
    ImageFileHandle* h = Get_PPM_File_Handle();
    h->flags = IMAGE_GAMMA_DISPLAY;
    o.OutputFileHandle = h;
    int w = WIDTH, hh = HEIGHT;
    if (h->Open_File(h, o.Full_Output_Path, &w, &hh, 0, IMAGE_WRITE) != 1) return BROKEN;
    Colour row[WIDTH];
    for (int y = 0; y < HEIGHT; y++) {
      for (int x = 0; x < WIDTH; x++) Make_Colour(row[x], 0.1f * x, 0.3f * y, 0.5f);
      h->Write_Line(h, row, y);
    }
    h->Close_File(h);

    Init_Post_Process();
    FILE* f = std::fopen(Post_Process_Data_Name(), "wb");
    if (f == nullptr) return BROKEN;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    build_effects();
    o.Stage = STAGE_POST_PROCESS;
    Do_Post_Processing(o.Full_Output_Path);
    Free_Post_Process();
    Remove_Post_Process_Data();
    std::FILE* out = std::fopen(result.c_str(), "rb");
    if (out == nullptr) outcome = BROKEN;
    else std::fclose(out);
  } catch (const EngineExit&) {
    outcome = FATAL;
  }
  // A fatal error ends in the terminate routine, which frees the handle and the effects;
  // nothing else may be left.
  Free_Post_Process();
  if (o.OutputFileHandle != nullptr) Free_Image_File_Handle(o.OutputFileHandle);
  o.OutputFileHandle = nullptr;
  if (Mem_Live_Count() != live_before) outcome = BROKEN;
  return outcome;
}

}  // namespace post_data_driver
