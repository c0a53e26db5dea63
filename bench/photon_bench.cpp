// Photons shot per second through the photon scene, and the cost of one gather of the
// nearest photons from maps of 1k to 1M photons: the kd-tree search grows with log n.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_support.h"
#include "core/memory.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shading/photon_map.h"

namespace {

// The photon scene at one pixel: the time is the photon pass's.
void BM_PhotonsShot(benchmark::State& state) {
  const std::string scene = std::string(KELNA_SOURCE_DIR) + "/scenes/photons.kln";
  double shot = 0.0;
  for (auto _ : state) {
    if (bench::Render_Quietly({"+I" + scene, "+W1", "+H1", "-F", "-A"}) != 0) {
      state.SkipWithError("render failed");
      break;
    }
    shot += static_cast<double>(Stats[Number_Of_Photons_Shot]);
  }
  state.counters["photons_per_s"] = benchmark::Counter(shot, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhotonsShot)->Unit(benchmark::kMillisecond);

uint32_t Seed = 1;
double next_unit() {
  Seed = Seed * 1664525u + 1013904223u;
  return (Seed >> 8) / 16777216.0;
}

// n photons spread evenly over a square of side sqrt(n) (one per unit of area, as a floor
// covered by photons is), then gathers of the nearest 100 at points over it; the radius is
// the one that holds about that many.
void BM_Gather(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Mem_Init();
  Options.Photons = PhotonSettings{};
  Options.Photons.photons_on = 1;
  Init_Photon_Maps();
  const double side = std::sqrt(static_cast<double>(n));
  Seed = 1;
  for (int i = 0; i < n; i++) {
    Vector p;
    Make_Vector(p, next_unit() * side, 0.0, next_unit() * side);
    Ray from{};
    Make_Vector(from.Origin, p[X], 1.0, p[Z]);
    Colour c;
    Make_ColourA(c, 1, 1, 1, 0, 0);
    Store_Photon(&Surface_Photon_Map, p, &from, c);
  }
  Balance_Photon_Map(&Surface_Photon_Map);
  Vector normal;
  Make_Vector(normal, 0, 1, 0);
  const double radius = std::sqrt(100.0 / 3.14159);
  long found = 0;
  for (auto _ : state) {
    Vector at;
    Make_Vector(at, next_unit() * side, 0.0, next_unit() * side);
    double r;
    found += Gather_Photons(at, radius, &r, &normal, 1, &Surface_Photon_Map);
  }
  state.counters["photons_found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.SetComplexityN(n);
  Free_Photon_Maps();
}
BENCHMARK(BM_Gather)->Arg(1000)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oLogN);

}  // namespace
