#pragma once
// Drivers shared by the benchmarks (each bench/*.cpp is its own program, so everything here
// is inline): a fixed fan of rays timed against one shape, a quiet render through the
// console host, and a fan of directions over one segment for the atmosphere and media.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "console/console_host.h"
#include "core/colour.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/ray.h"
#include "core/statistics.h"

namespace bench {

// 1024 rays from a fixed spiral of origins on a sphere of radius 20 round the origin, aimed
// at points spread up to `spread` round it.
inline std::vector<Ray> Ray_Fan(double spread) {
  std::vector<Ray> rays;
  const int count = 1024;
  for (int i = 0; i < count; i++) {
    const double a = i * 2.399963, h = 1.0 - 2.0 * (i + 0.5) / count;
    const double r = std::sqrt(1.0 - h * h);
    Ray ray{};
    Make_Vector(ray.Origin, 20 * r * std::cos(a), 20 * h, 20 * r * std::sin(a));
    const double b = i * 1.3, s = spread * std::fmod(i * 0.618034, 1.0);
    Vector aim;
    Make_Vector(aim, s * std::cos(b), s * std::sin(b), s * std::cos(2 * b));
    VSub(ray.Direction, aim, ray.Origin);
    VNormalize(ray.Direction, ray.Direction);
    rays.push_back(ray);
  }
  return rays;
}

// Times the shape's All_Intersections over the fan of rays, one ray an iteration; the
// counter gives the share of rays that hit.  The shape is made before and destroyed after.
inline void Run_Shape(benchmark::State& state, const std::function<SceneObject*()>& make, double spread) {
  Mem_Init();
  MaxIntersections = MAX_INTERSECTIONS_DEFAULT;
  SceneObject* object = make();
  const std::vector<Ray> rays = Ray_Fan(spread);
  Istack* stack = Take_Istack();
  size_t i = 0;
  long hits = 0;
  for (auto _ : state) {
    stack->Top = 0;
    hits += object->Methods->All_Intersections(object, &rays[i], stack);
    i = (i + 1) % rays.size();
  }
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  stack->Top = 0;
  Return_Istack(stack);
  Free_Istacks();
  Destroy_Object_List(object);
}

inline void Quiet(const char*) {}

// Runs the console program's render with the words as its command line, printing nothing.
inline int Render_Quietly(std::vector<std::string> words) {
  FrontEndCallbacks cb = Console_Callbacks();
  cb.Win_Banner = cb.Win_Warning = cb.Win_Render_Info = cb.Win_Status_Info = Quiet;
  cb.Win_Debug_Info = cb.Win_Fatal = cb.Win_Statistics = Quiet;
  cb.Win_Read_Default_Ini = nullptr;
  words.insert(words.begin(), "kelna");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return Run_Render(cb, static_cast<int>(words.size()), argv.data());
}

// Renders the scene file once an iteration, width x height, without output or antialiasing;
// the counters give traced rays per second and, when asked, shadow ray tests per second.
inline void Run_Scene(benchmark::State& state, const std::string& scene, int width, int height,
                      bool count_shadow_tests = false) {
  double rays = 0.0, shadow_tests = 0.0;
  for (auto _ : state) {
    if (Render_Quietly({"+I" + scene, "+W" + std::to_string(width), "+H" + std::to_string(height), "-F", "-A"}) != 0) {
      state.SkipWithError("render failed");
      break;
    }
    rays += static_cast<double>(Stats[Number_Of_Rays]);
    shadow_tests += static_cast<double>(Stats[Shadow_Ray_Tests]);
  }
  state.counters["rays_per_s"] = benchmark::Counter(rays, benchmark::Counter::kIsRate);
  if (count_shadow_tests)
    state.counters["shadow_tests_per_s"] = benchmark::Counter(shadow_tests, benchmark::Counter::kIsRate);
}

// Sends the ray along a fan of 64 directions <u, 0.1, 1> in turn, one an iteration, and
// hands `step` a fresh colour to change.
template <class Step>
inline void Run_Direction_Fan(benchmark::State& state, Ray& ray, Step step) {
  int i = 0;
  for (auto _ : state) {
    const double u = (i++ & 63) / 64.0 - 0.5;
    ray.Direction = {u, 0.1, 1};
    VNormalize(ray.Direction, ray.Direction);
    Colour c;
    Make_ColourA(c, 0.2f, 0.5f, 0.3f, 0, 0);
    step(c);
    benchmark::DoNotOptimize(c);
  }
}

}  // namespace bench
