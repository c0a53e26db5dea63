#pragma once
// Reads rendered images back for pixel checks in scene tests (PPM P6 and PNG, 8 or 16 bits).
#include <cstdint>
#include <string>
#include <vector>

#include "scene_host.h"

struct ProbeImage {
  int width = 0, height = 0;
  int channels = 0;   // 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  int max_value = 0;  // 255 or 65535
  std::vector<uint16_t> samples;  // row-major, top row first, channels interleaved
  bool ok() const { return width > 0 && height > 0; }
  uint16_t at(int x, int y, int channel) const {
    return samples[(static_cast<size_t>(y) * width + x) * channels + channel];
  }
};

ProbeImage Read_PPM_Probe(const std::string& path);
ProbeImage Read_PNG_Probe(const std::string& path);

// Renders scene.kln of the folder, size x size pixels, into out.ppm (no display, no
// antialiasing) and reads it back; a failed render is recorded and gives no image.
ProbeImage Render_Scene_PPM(const ScopedTempDir& dir, int size = 8);
