// A frame of 500 shapes on a plane under two lights, 320 x 240, with the vista buffer and
// the light buffers on and off.  Time per iteration is the time per frame; the counters give
// per frame the rays traced, the shadow-ray tests and the ray-box tests of the bounding tree.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console_host.h"
#include "core/frontend.h"
#include "core/statistics.h"

namespace {

void quiet(const char*) {}

int render(std::vector<std::string> words) {
  FrontEndCallbacks cb = Console_Callbacks();
  cb.Win_Banner = cb.Win_Warning = cb.Win_Render_Info = cb.Win_Status_Info = quiet;
  cb.Win_Debug_Info = cb.Win_Fatal = cb.Win_Statistics = quiet;
  cb.Win_Read_Default_Ini = nullptr;
  words.insert(words.begin(), "kelna");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return Run_Render(cb, static_cast<int>(words.size()), argv.data());
}

// The same deterministic scene on every run and platform.
std::string scene_file() {
  const std::string path = (std::filesystem::temp_directory_path() / "kelna-bench-buffers.kln").string();
  std::ofstream out(path);
  out << "camera { location <0, 10, -28> look_at <0, 0, 4> angle 60 }\n"
         "light_source { <-20, 40, -30> color rgb 1 }\n"
         "light_source { <10, 25, 5> color rgb 0.6 spotlight point_at <0, 0, 5> radius 20 falloff 35 }\n"
         "plane { y, 0 pigment { color rgb <0.6, 0.6, 0.6> } }\n";
  unsigned seed = 4242;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) & 0xFFFF) / 65535.0;
  };
  char line[256];
  for (int i = 0; i < 500; i++) {
    const double x = -25 + 50 * next(), z = -8 + 36 * next(), r = 0.2 + 0.6 * next();
    if (i % 2 == 0)
      std::snprintf(line, sizeof line, "sphere { <%.3f, %.3f, %.3f>, %.3f pigment { color rgb <0.8, 0.3, 0.2> } }\n",
                    x, r, z, r);
    else
      std::snprintf(line, sizeof line, "box { <%.3f, 0, %.3f>, <%.3f, %.3f, %.3f> pigment { color rgb <0.2, 0.4, 0.8> } }\n",
                    x - r, z - r, x + r, 2 * r, z + r);
    out << line;
  }
  return path;
}

void BM_Frame_500_Objects(benchmark::State& state) {
  const std::string scene = scene_file();
  const bool vista = state.range(0) != 0, light = state.range(1) != 0;
  double rays = 0, shadow_tests = 0, box_tests = 0, frames = 0;
  for (auto _ : state) {
    if (render({"+I" + scene, "+W320", "+H240", "-F", "-A", "-D", "+MB0", vista ? "+UV" : "-UV",
                light ? "+UL" : "-UL"}) != 0) {
      state.SkipWithError("render failed");
      break;
    }
    rays += static_cast<double>(Stats[Number_Of_Rays]);
    shadow_tests += static_cast<double>(Stats[Shadow_Ray_Tests]);
    box_tests += static_cast<double>(Stats[BBox_Tests]);
    frames += 1;
  }
  state.counters["rays"] = rays / frames;
  state.counters["shadow_tests"] = shadow_tests / frames;
  state.counters["bbox_tests"] = box_tests / frames;
  std::filesystem::remove(scene);
}
BENCHMARK(BM_Frame_500_Objects)
    ->ArgNames({"vista", "light"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
