// Evaluations per second of the lattice noise and of six-octave turbulence.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/noise.h"


namespace {

// Points spread over many lattice cells so that table reads are not all cached alike.
std::vector<Vector> make_points() {
  // The fixed seed gives every benchmark the same points. Each draw drops the low 8 bits of the
  // state, which repeat with short periods in a generator of this kind, and scales the next 16 to
  // 0 up to but not including 1, so coordinates run from -100 to just under 100.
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

// Holds the noise tables for one benchmark's scope, so they are freed on every way out of it.
class NoiseTables {
 public:
  NoiseTables() { Init_Noise(); }
  ~NoiseTables() { Free_Noise(); }
};

void BM_Solid_Noise(benchmark::State& state) {
  NoiseTables tables;
  const std::vector<Vector> points = make_points();
  size_t i = 0;
  for (auto _ : state) {
    // The mask works as a modulo because the point count, 4096, is a power of two: index 4096
    // wraps to 0.
    benchmark::DoNotOptimize(Solid_Noise(points[i++ & 4095]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Solid_Noise);

void BM_DNoise(benchmark::State& state) {
  NoiseTables tables;
  const std::vector<Vector> points = make_points();
  size_t i = 0;
  Vector v;
  for (auto _ : state) {
    DNoise(v, points[i++ & 4095]);
    // The result comes back through v, so v itself must be marked as used or the work could be
    // dropped.
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DNoise);

void BM_Turbulence_6_Octaves(benchmark::State& state) {
  NoiseTables tables;
  const std::vector<Vector> points = make_points();
  const TurbulenceParams turb{6, 2.0f, 0.5f};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Turbulence(points[i++ & 4095], turb));
  }
  // An item is one whole six-octave sum, not one octave.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Turbulence_6_Octaves);

void BM_DTurbulence_6_Octaves(benchmark::State& state) {
  NoiseTables tables;
  const std::vector<Vector> points = make_points();
  const TurbulenceParams turb{6, 2.0f, 0.5f};
  size_t i = 0;
  Vector v;
  for (auto _ : state) {
    DTurbulence(v, points[i++ & 4095], turb);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DTurbulence_6_Octaves);

}  // namespace
