// Rays per second through participating media: a segment of 10 units through absorbing
// media, through emitting and absorbing media with a bozo density (methods 2 and 3), and
// through scattering media lit by a point light (one shadow test per sample).
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/ray.h"
#include "shading/light_source.h"
#include "shading/media.h"
#include "shading/pattern.h"
#include "shading/pigment.h"

namespace {

enum class Kind { Absorbing, DensityMethod2, DensityMethod3, Scattering };

// One body serves all four benchmarks. Absorption is set for every kind, and the kind decides
// whether emission with a density, or scattering with a light, is added to it.
void media_segment(benchmark::State& state, Kind kind) {
  Init_Noise();
  Media* m = Create_Media();
  Make_ColourA(m->absorption, 0.1f, 0.2f, 0.3f, 0, 0);
  LightSource* light = nullptr;
  if (kind == Kind::DensityMethod2 || kind == Kind::DensityMethod3) {
    Make_ColourA(m->emission, 0.2f, 0.1f, 0.05f, 0, 0);
    m->density = Create_Pigment();
    m->density->type = BOZO_PATTERN;
    // The two density kinds differ in this field alone, so their figures compare the methods on
    // the same media.
    m->sample_method = kind == Kind::DensityMethod2 ? 2 : 3;
    m->min_samples = 3;
    m->max_samples = 5;
  }
  if (kind == Kind::Scattering) {
    Make_ColourA(m->scattering, 0.05f, 0.05f, 0.05f, 0, 0);
    light = Create_Light_Source();
    light->Center = {0, 10, 5};
    // Frame borrows the light; this function still owns it and destroys it at the end.
    Frame.light_sources = light;
    Frame.light_count = 1;
  }
  Post_Media(m);
  Init_Media_Levels();
  // The list of media ends with a null pointer, so a single media needs two entries.
  Media* lists[2] = {m, nullptr};
  Ray ray;
  ray.Origin = {0, 0, 0};
  Reset_Ray_Interiors(&ray);
  Intersection hit{};
  hit.Depth = 10.0;
  // The ray is captured by reference, so each call renders along the ray as it stands at that
  // moment, not along a copy taken here.
  bench::Run_Direction_Fan(state, ray, [&](Colour& c) { Render_Media(lists, &ray, &hit, c, 0); });
  Free_Media_Levels();
  Destroy_Media(m);
  // Frame lets go of the light before it is destroyed, so the global never points at freed memory
  // and the next benchmark starts without lights.
  Frame.light_sources = nullptr;
  Frame.light_count = 0;
  if (light != nullptr) Destroy_Light_Source(light);
  Free_Noise();
  state.SetItemsProcessed(state.iterations());
}

void BM_AbsorbingMedia(benchmark::State& state) { media_segment(state, Kind::Absorbing); }
void BM_DensityMethod2(benchmark::State& state) { media_segment(state, Kind::DensityMethod2); }
void BM_DensityMethod3(benchmark::State& state) { media_segment(state, Kind::DensityMethod3); }
void BM_ScatteringPointLight(benchmark::State& state) { media_segment(state, Kind::Scattering); }

BENCHMARK(BM_AbsorbingMedia);
BENCHMARK(BM_DensityMethod2);
BENCHMARK(BM_DensityMethod3);
BENCHMARK(BM_ScatteringPointLight);

}  // namespace
