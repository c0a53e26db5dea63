// Frames per second of an isosurface through the real engine, 160 x 120, no output file:
// a sphere function in a box, by the root search and by interval subdivision, with a light
// so shadow rays take part; and of an isoblob of 64 components in a ring, with and without
// its bounding-sphere tree.  The counter gives rays traced per second.
#include <benchmark/benchmark.h>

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

// Renders the scene (written to a temporary file of that name) once an iteration.
void time_scene(benchmark::State& state, const std::string& name, const std::string& scene) {
  const std::string path = (std::filesystem::temp_directory_path() / ("kelna-bench-" + name + ".kln")).string();
  std::ofstream(path) << scene;
  double rays = 0.0;
  for (auto _ : state) {
    if (render({"+I" + path, "+W160", "+H120", "-F", "-A"}) != 0) {
      state.SkipWithError("render failed");
      break;
    }
    rays += static_cast<double>(Stats[Number_Of_Rays]);
  }
  state.counters["rays_per_s"] = benchmark::Counter(rays, benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}

void isosurface(benchmark::State& state, const char* method) {
  time_scene(state, std::string("iso-") + method,
             std::string("#version unofficial Quorvan 0.7;\n"
                         "camera { location <0, 1, -4> look_at 0 }\n"
                         "light_source { <-10, 20, -10> color rgb 1 }\n"
                         "isosurface { function { x*x + y*y + z*z - 1 + 0.1 * sin(8 * x) } contained_by { box { -2, 2 } }"
                         " max_gradient 6 method ") +
                 method + " pigment { rgb 1 } }\n");
}

void isoblob(benchmark::State& state, const char* hierarchy) {
  time_scene(state, std::string("isoblob-") + hierarchy,
             std::string("#version unofficial Quorvan 0.7;\n"
                         "camera { location <0, 3, -6> look_at 0 }\n"
                         "light_source { <-10, 20, -10> color rgb 1 }\n"
                         "isoblob { function { 2 - x*x - y*y - z*z }\n"
                         "#declare K = 0; #while (K < 64)\n"
                         "  sphere { <2.5 * cos(K * pi / 32), 0, 2.5 * sin(K * pi / 32)>, 0.4, 1 function 1 scale 0.3 }\n"
                         "#declare K = K + 1; #end\n"
                         " threshold 1.2 accuracy 0.001 hierarchy ") +
                 hierarchy + " pigment { rgb 1 } }\n");
}

BENCHMARK_CAPTURE(isosurface, root_search, "2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(isosurface, interval_subdivision, "1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(isoblob, tree, "on")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(isoblob, every_component, "off")->Unit(benchmark::kMillisecond);

}  // namespace
