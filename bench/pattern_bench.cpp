// Evaluations per second of representative patterns: the point warped through the
// pattern's warps, then the value shaped, as a pigment evaluation does before its map.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/memory.h"
#include "core/noise.h"
#include "shading/colour_maps.h"
#include "shading/crackle_pattern.h"
#include "shading/fractal_patterns.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/warp.h"

namespace {

// Points spread over many lattice cells so that table reads are not all cached alike.
std::vector<Vector> make_points() {
  std::vector<Vector> points;
  unsigned s = 12345;
  auto next = [&] {
    s = s * 1103515245u + 12345u;
    return ((s >> 8) & 0xFFFF) / 65536.0;
  };
  for (int i = 0; i < 4096; i++)
    points.push_back(Vector{{next() * 200 - 100, next() * 200 - 100, next() * 200 - 100}});
  return points;
}

class NoiseTables {
 public:
  NoiseTables() {
    Init_Noise();
    Init_Default_Maps();
  }
  ~NoiseTables() { Free_Noise(); }
};

// A pigment of the kind as the scene language sets it up, scaled like a typical scene.
Pigment* make_pigment(int kind, bool turbulence) {
  Pigment* p = Create_Pigment();
  p->type = static_cast<uint16_t>(kind);
  if (kind == CHECKER_PATTERN) p->frequency = 0.0f;
  if (kind == MARBLE_PATTERN) p->wave_type = TRIANGLE_WAVE;
  if (kind == CRACKLE_PATTERN) Init_Crackle_Pattern(p);
  if (kind == MANDEL_PATTERN) {
    // 50 iterations over the square -2..2, where most points take many steps.
    Init_Fractal_Pattern(p, MANDEL_PATTERN, 50);
    Scale_TPat(p, Vector{{50, 50, 50}});
  } else {
    Scale_TPat(p, Vector{{0.7, 0.7, 0.7}});
  }
  if (turbulence) {
    Warp* w = Create_Warp(CLASSIC_TURB_WARP);
    w->Vals.Turb.turbulence = Vector{{0.8, 0.8, 0.8}};
    p->warps->next = w;
  }
  Post_Pigment(p);
  return p;
}

void evaluate(benchmark::State& state, int kind, bool turbulence) {
  NoiseTables tables;
  const std::vector<Vector> points = make_points();
  Pigment* p = make_pigment(kind, turbulence);
  size_t i = 0;
  for (auto _ : state) {
    Vector warped;
    Warp_Point(warped, points[i++ & 4095], p, 0);
    benchmark::DoNotOptimize(Evaluate_TPat(p, warped, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
  Destroy_Pigment(p);
}

void colour(benchmark::State& state, int kind, bool turbulence) {
  NoiseTables tables;
  const std::vector<Vector> points = make_points();
  Pigment* p = make_pigment(kind, turbulence);
  size_t i = 0;
  for (auto _ : state) {
    Colour c;
    benchmark::DoNotOptimize(Compute_Pigment(c, p, points[i++ & 4095], nullptr));
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations());
  Destroy_Pigment(p);
}

// Crackle along a path of small steps: neighbouring evaluations share a base cell, so the
// cached neighbourhood is reused as it is during a render.
void crackle_along_a_path(benchmark::State& state) {
  NoiseTables tables;
  Pigment* p = make_pigment(CRACKLE_PATTERN, false);
  size_t i = 0;
  for (auto _ : state) {
    const double t = static_cast<double>(i++ & 65535) * 0.001;
    const Vector point{{t, 0.3 * t + 0.1, 0.7}};
    Vector warped;
    Warp_Point(warped, point, p, 0);
    benchmark::DoNotOptimize(Evaluate_TPat(p, warped, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
  Destroy_Pigment(p);
}

void BM_Checker(benchmark::State& state) { evaluate(state, CHECKER_PATTERN, false); }
void BM_Bozo(benchmark::State& state) { evaluate(state, BOZO_PATTERN, false); }
void BM_Marble_Turbulence(benchmark::State& state) { evaluate(state, MARBLE_PATTERN, true); }
void BM_Granite(benchmark::State& state) { evaluate(state, GRANITE_PATTERN, false); }
void BM_Bozo_Pigment(benchmark::State& state) { colour(state, BOZO_PATTERN, false); }
void BM_Marble_Turbulence_Pigment(benchmark::State& state) { colour(state, MARBLE_PATTERN, true); }
void BM_Mandel(benchmark::State& state) { evaluate(state, MANDEL_PATTERN, false); }
// Scattered points: nearly every evaluation refills the crackle cache.
void BM_Crackle_Scattered(benchmark::State& state) { evaluate(state, CRACKLE_PATTERN, false); }
void BM_Crackle_Path(benchmark::State& state) { crackle_along_a_path(state); }
BENCHMARK(BM_Mandel);
BENCHMARK(BM_Crackle_Scattered);
BENCHMARK(BM_Crackle_Path);
BENCHMARK(BM_Checker);
BENCHMARK(BM_Bozo);
BENCHMARK(BM_Marble_Turbulence);
BENCHMARK(BM_Granite);
BENCHMARK(BM_Bozo_Pigment);
BENCHMARK(BM_Marble_Turbulence_Pigment);

}  // namespace
