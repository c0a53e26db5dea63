// Spline values as the spline wave evaluates them while tracing: nanoseconds per evaluation
// of a linear and a cubic spline with few and with many entries, at parameters spread over
// the spline's range.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/spline.h"

namespace {

Spline* make(int kind, int entries) {
  Spline* s = Create_Spline(kind);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> value(0.0, 1.0);
  for (int i = 0; i < entries; i++) {
    const double v[SPLINE_COMPONENTS] = {value(rng), value(rng), value(rng), 0, 0};
    Insert_Spline_Entry(s, static_cast<double>(i) / (entries - 1), v);
  }
  return s;
}

void evaluate(benchmark::State& state, int kind) {
  Spline* s = make(kind, static_cast<int>(state.range(0)));
  std::vector<double> ts(1024);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> t(0.0, 1.0);
  for (double& x : ts) x = t(rng);
  size_t i = 0;
  double out[SPLINE_COMPONENTS];
  for (auto _ : state) {
    benchmark::DoNotOptimize(Get_Spline_Value(s, ts[i++ & 1023], out));
  }
  state.SetItemsProcessed(state.iterations());
  Destroy_Spline(s);
}

void BM_LinearSpline(benchmark::State& state) { evaluate(state, LINEAR_SPLINE); }
void BM_CubicSpline(benchmark::State& state) { evaluate(state, CUBIC_SPLINE); }

BENCHMARK(BM_LinearSpline)->Arg(4)->Arg(64)->Arg(4096);
BENCHMARK(BM_CubicSpline)->Arg(4)->Arg(64)->Arg(4096);

}  // namespace
