// Whole frames of large scenes through the engine, one thread, 1024 x 768, no antialiasing,
// one light, no output file: clouds of 1k, 10k and 100k spheres, and bumpy tori of about 3.7k,
// 75k and 1.2M triangles as mesh2 statements, each with the vista and light buffers on (the
// default) and off (-UV -UL).  A scene with scattering media and an area light stands apart
// at 160 x 120.  Time per iteration is the time per frame; the counters give the rays traced
// per second of trace time, the parse time (which holds the tree builds) and the trace time
// of one frame, and the ray-box tests of one frame.  The scenes are generated here, the same
// on every run and platform.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/options.h"
#include "core/statistics.h"

namespace {

std::string scene_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("kelna-bench-" + name + ".kln")).string();
}

// A fixed stream of numbers in [0, 1).
struct Stream {
  unsigned seed;
  double next() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
  }
};

const char* const CAMERA_AND_LIGHT =
    "camera { location <0, 2, -26> look_at <0, 0, 0> angle 40 }\n"
    "light_source { <-30, 40, -50> color rgb 1 }\n";

// count spheres in a cube of side 12, with radii that fill about 5 % of it, all in the
// default texture.
std::string sphere_scene(long count) {
  const std::string path = scene_path("spheres-" + std::to_string(count));
  std::FILE* out = std::fopen(path.c_str(), "w");
  std::fputs(CAMERA_AND_LIGHT, out);
  std::fputs("#default { pigment { color rgb <0.9, 0.8, 0.6> } }\n", out);
  Stream s{static_cast<unsigned>(count)};
  const double r = 6.0 * std::cbrt(0.05 / (4.18879 * static_cast<double>(count)));
  for (long i = 0; i < count; i++) {
    const double x = -6 + 12 * s.next(), y = -6 + 12 * s.next(), z = -6 + 12 * s.next();
    std::fprintf(out, "sphere { <%.5f, %.5f, %.5f>, %.5f }\n", x, y, z, r * (0.5 + s.next()));
  }
  std::fclose(out);
  return path;
}

// A torus of major radius 6 and minor radius 2 round the y axis, tilted towards the camera,
// its tube rippled so that the mesh has no mirror symmetry; n x n quads, 2 n^2 triangles.
std::string torus_scene(int n) {
  const std::string path = scene_path("torus-" + std::to_string(n));
  std::FILE* out = std::fopen(path.c_str(), "w");
  std::fputs("#version unofficial Quorvan 0.7;\n", out);  // mesh2 needs it
  std::fputs(CAMERA_AND_LIGHT, out);
  std::fprintf(out, "mesh2 {\n vertex_vectors { %d", n * n);
  const double two_pi = 6.283185307179586;
  for (int i = 0; i < n; i++) {
    const double a = two_pi * i / n;
    for (int j = 0; j < n; j++) {
      const double b = two_pi * j / n;
      const double tube = 2.0 * (1.0 + 0.08 * std::sin(7 * a + 0.3) * std::sin(5 * b + 0.7));
      const double ring = 6.0 + tube * std::cos(b);
      std::fprintf(out, ",\n<%.6f, %.6f, %.6f>", ring * std::cos(a), tube * std::sin(b), ring * std::sin(a));
    }
  }
  std::fprintf(out, " }\n face_indices { %d", 2 * n * n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      const int p = i * n + j, q = ((i + 1) % n) * n + j, pj = i * n + (j + 1) % n, qj = ((i + 1) % n) * n + (j + 1) % n;
      std::fprintf(out, ",\n<%d, %d, %d>, <%d, %d, %d>", p, q, qj, p, qj, pj);
    }
  std::fputs(" }\n pigment { color rgb <0.9, 0.7, 0.4> }\n rotate <-50, 20, 0>\n}\n", out);
  std::fclose(out);
  return path;
}

std::string media_scene() {
  const std::string path = scene_path("media-area-light");
  std::FILE* out = std::fopen(path.c_str(), "w");
  std::fputs(
      "camera { location <0, 3, -12> look_at <0, 1, 0> angle 50 }\n"
      "light_source { <-6, 10, -6> color rgb 1 area_light <3, 0, 0>, <0, 0, 3>, 4, 4 adaptive 1 jitter }\n"
      "plane { y, 0 pigment { color rgb 0.7 } }\n"
      "sphere { <-1.5, 1, 0>, 1 pigment { color rgb <0.8, 0.2, 0.2> } }\n"
      "sphere { <1.5, 1, 1>, 1 pigment { color rgb <0.2, 0.4, 0.8> } }\n"
      "box { <-4, 0, -3>, <4, 4, 4> hollow pigment { color rgbt 1 }\n"
      "  interior { media { scattering { 1, rgb 0.08 } absorption rgb 0.02 samples 4, 4 } } }\n",
      out);
  std::fclose(out);
  return path;
}

void render_frames(benchmark::State& state, const std::string& scene, int width, int height, bool buffers) {
  double rays = 0, trace = 0, parse = 0, box_tests = 0, frames = 0;
  for (auto _ : state) {
    std::vector<std::string> words = {"+I" + scene, "+W" + std::to_string(width), "+H" + std::to_string(height), "-F",
                                      "-A", "-D"};
    if (!buffers) words.insert(words.end(), {"-UV", "-UL"});
    if (bench::Render_Quietly(words) != 0) {
      state.SkipWithError("render failed");
      break;
    }
    rays += static_cast<double>(Stats[Number_Of_Rays]);
    box_tests += static_cast<double>(Stats[BBox_Tests]);
    trace += Timers.Trace_Time;
    parse += Timers.Parse_Time;
    frames += 1;
  }
  if (frames == 0) return;
  state.counters["rays_per_s"] = trace > 0 ? rays / trace : 0.0;
  state.counters["parse_s"] = parse / frames;
  state.counters["trace_s"] = trace / frames;
  state.counters["bbox_tests"] = box_tests / frames;
}

void BM_Spheres(benchmark::State& state) {
  const std::string scene = sphere_scene(state.range(0));
  render_frames(state, scene, 1024, 768, state.range(1) != 0);
  std::filesystem::remove(scene);
}
BENCHMARK(BM_Spheres)
    ->ArgNames({"spheres", "buffers"})
    ->ArgsProduct({{1000, 10000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// Quads per side: 43 (3,698 triangles), 194 (75,272), 775 (1,201,250).
void BM_Torus_Mesh(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string scene = torus_scene(n);
  render_frames(state, scene, 1024, 768, state.range(1) != 0);
  state.counters["triangles"] = 2.0 * n * n;
  std::filesystem::remove(scene);
}
BENCHMARK(BM_Torus_Mesh)
    ->ArgNames({"quads", "buffers"})
    ->ArgsProduct({{43, 194, 775}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_Media_Area_Light(benchmark::State& state) {
  const std::string scene = media_scene();
  render_frames(state, scene, 160, 120, true);
  std::filesystem::remove(scene);
}
BENCHMARK(BM_Media_Area_Light)->Unit(benchmark::kMillisecond);

}  // namespace
