// Frames of reflecting and refracting scenes through the real engine, 320 x 240, no output
// file: glass and mirror balls over a mirror floor under a point light, the same under a
// 4 x 4 area light, and a dispersing glass ball.  Time per iteration is the time per frame;
// rays_per_s counts every traced ray (camera, reflected, refracted, transmitted) and
// shadow_tests_per_s the shadow ray tests.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/console_host.h"
#include "core/frontend.h"
#include "core/statistics.h"

namespace {

std::string write_scene(const std::string& name, const std::string& light, const std::string& extra) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream out(path);
  out << "#version unofficial Quorvan 0.7;\n"
         "camera { location <0, 4, -12> look_at <0, 1, 0> angle 55 }\n"
         "background { rgb <0.3, 0.5, 0.8> }\n"
      << light
      << "plane { y, 0 pigment { checker rgb 0.9 rgb 0.2 } finish { reflection 0.3 } }\n"
         "sphere { <-2.5, 1.2, 0>, 1.2 pigment { rgbf <0.95, 1, 0.95, 0.9> } finish { phong 0.8 "
         "reflection_type 1 reflection_max rgb 1 } interior { ior 1.5 fade_distance 3 fade_power 2 } }\n"
         "sphere { <0, 1.2, 1.5>, 1.2 pigment { rgb <0.8, 0.7, 0.4> } finish { reflection 0.8 reflect_metallic } }\n"
         "box { <1.5, 0, -1>, <3.5, 2, 1> pigment { rgbt <0.7, 0.9, 1, 0.6> } interior { ior 1.33 } }\n"
      << extra;
  return path;
}

void BM_Mirrors_And_Glass_320x240(benchmark::State& state) {
  const std::string scene =
      write_scene("kelna-bench-mirrors.kln", "light_source { <-10, 20, -15> rgb 1 }\n", "");
  bench::Run_Scene(state, scene, 320, 240, true);
  std::filesystem::remove(scene);
}
BENCHMARK(BM_Mirrors_And_Glass_320x240)->Unit(benchmark::kMillisecond);

void BM_Mirrors_And_Glass_Area_Light_4x4_320x240(benchmark::State& state) {
  const std::string scene = write_scene(
      "kelna-bench-area.kln", "light_source { <-10, 20, -15> rgb 1 area_light <4, 0, 0>, <0, 0, 4>, 4, 4 }\n", "");
  bench::Run_Scene(state, scene, 320, 240, true);
  std::filesystem::remove(scene);
}
BENCHMARK(BM_Mirrors_And_Glass_Area_Light_4x4_320x240)->Unit(benchmark::kMillisecond);

void BM_Dispersion_7_Samples_320x240(benchmark::State& state) {
  const std::string scene = write_scene(
      "kelna-bench-dispersion.kln", "light_source { <-10, 20, -15> rgb 1 }\n",
      "sphere { <0, 2.5, -4>, 1 pigment { rgbt 1 } interior { ior 1.6 dispersion 1.05 disp_nelems 7 } }\n");
  bench::Run_Scene(state, scene, 320, 240, true);
  std::filesystem::remove(scene);
}
BENCHMARK(BM_Dispersion_7_Samples_320x240)->Unit(benchmark::kMillisecond);

}  // namespace
