// Whole scenes through the real engine, 640 x 480, no output file: the demo scene, and a
// field of 1,000 random spheres and boxes.  Time per iteration is the time per frame; the
// counter gives rays traced per second (camera, shadow and every other ray the trace counts).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/console_host.h"
#include "core/frontend.h"
#include "core/statistics.h"

namespace {

// A deterministic field of shapes on a plane: the same scene on every run and platform.
std::string random_shapes_scene() {
  const std::string path = (std::filesystem::temp_directory_path() / "kelna-bench-shapes.kln").string();
  std::ofstream out(path);
  out << "camera { location <0, 12, -30> look_at <0, 0, 0> angle 60 }\n"
         "light_source { <-20, 40, -30> color rgb 1 }\n"
         "plane { y, 0 pigment { color rgb <0.6, 0.6, 0.6> } }\n";
  unsigned seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) & 0xFFFF) / 65535.0;
  };
  char line[256];
  for (int i = 0; i < 1000; i++) {
    const double x = -25 + 50 * next(), z = -10 + 40 * next(), r = 0.2 + 0.5 * next();
    const double red = next(), green = next(), blue = next();
    if (i % 2 == 0)
      std::snprintf(line, sizeof line, "sphere { <%.3f, %.3f, %.3f>, %.3f pigment { color rgb <%.2f, %.2f, %.2f> } }\n",
                    x, r, z, r, red, green, blue);
    else
      std::snprintf(line, sizeof line,
                    "box { <%.3f, 0, %.3f>, <%.3f, %.3f, %.3f> pigment { color rgb <%.2f, %.2f, %.2f> } }\n", x - r,
                    z - r, x + r, 2 * r, z + r, red, green, blue);
    out << line;
  }
  return path;
}

void BM_Demo_Scene_640x480(benchmark::State& state) { bench::Run_Scene(state, KELNA_SOURCE_DIR "/scenes/demo.kln", 640, 480); }
BENCHMARK(BM_Demo_Scene_640x480)->Unit(benchmark::kMillisecond);

void BM_Random_Shapes_1000_640x480(benchmark::State& state) {
  const std::string scene = random_shapes_scene();
  bench::Run_Scene(state, scene, 640, 480);
  std::filesystem::remove(scene);
}
BENCHMARK(BM_Random_Shapes_1000_640x480)->Unit(benchmark::kMillisecond);

}  // namespace
