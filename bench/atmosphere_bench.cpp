// Rays per second through the atmosphere: a constant, a ground and a turbulent fog and a
// rainbow over a hit 10 units away, and the background seen through a gradient sky sphere.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "core/blend_map.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/ray.h"
#include "shading/atmosphere.h"
#include "shading/pigment.h"
#include "shading/trace_services.h"
#include "shading/warp.h"

namespace {

// Maps 0 to opaque red and 1 to opaque blue for the pigment that gradient() builds, which colours
// both the rainbow and the sky sphere. Each benchmark hangs its own effect on the global Frame,
// times rays against it, then detaches it before destroying it.
Blend_Map* two_colour_map() {
  Blend_Map* map = Create_Blend_Map();
  map->Type = COLOUR_TYPE;
  map->Number_Of_Entries = 2;
  map->Blend_Map_Entries = Create_Blend_Map_Entries(2);
  map->Blend_Map_Entries[0].Value = 0.0f;
  Make_ColourA(map->Blend_Map_Entries[0].Vals.Colour, 1, 0, 0, 0, 0);
  map->Blend_Map_Entries[1].Value = 1.0f;
  Make_ColourA(map->Blend_Map_Entries[1].Vals.Colour, 0, 0, 1, 0, 0);
  return map;
}

Pigment* gradient(double x, double y, double z) {
  Pigment* p = Create_Pigment();
  p->type = GRADIENT_PATTERN;
  Make_Vector(p->Vals.Gradient, x, y, z);
  p->blend_map = two_colour_map();
  return p;
}

enum class Kind { ConstantFog, GroundFog, TurbulentFog, Rainbow };

// Fills in just one of fog and rainbow, so each kind is timed without the other.
void atmosphere(benchmark::State& state, Kind kind) {
  Init_Noise();
  Fog* fog = nullptr;
  Rainbow* rainbow = nullptr;
  if (kind == Kind::Rainbow) {
    rainbow = Create_Rainbow();
    // The fan's directions lean away from this axis by about 6 degrees at u = 0 and about 27
    // degrees at u = -0.5.
    Make_Vector(rainbow->direction, 0, 0, 1);
    rainbow->angle = 0.0;
    rainbow->width = 0.5;
    rainbow->distance = 20;
    rainbow->pigment = gradient(1, 0, 0);
    Frame.rainbows = rainbow;
  } else {
    fog = Create_Fog();
    fog->distance = 20;
    Make_ColourA(fog->colour, 1, 1, 1, 0.2f, 0);
    if (kind == Kind::GroundFog) {
      fog->fog_type = GROUND_FOG;
      // The rays start at height 1 and climb 0.9 to 1 unit on the way to the hit.
      fog->fog_alt = 1;
    }
    if (kind == Kind::TurbulentFog) {
      fog->turb = Create_Warp(CLASSIC_TURB_WARP);
      Make_Vector(fog->turb->Vals.Turb.turbulence, 0.5, 0.5, 0.5);
    }
    Frame.fogs = fog;
  }
  Ray ray;
  ray.Origin = {0, 1, 0};
  Reset_Ray_Interiors(&ray);
  // Depth is the one field given a value; the rest of the hit stays zeroed.
  Intersection hit{};
  hit.Depth = 10.0;
  // A fan of directions, so the rainbow's band is met and missed.
  bench::Run_Direction_Fan(state, ray, [&](Colour& c) { Apply_Atmospheric_Effects(&ray, &hit, c, 0); });
  // Frame is global: a pointer left here would dangle after the destroy calls and carry the effect
  // into the next benchmark.
  Frame.fogs = nullptr;
  Frame.rainbows = nullptr;
  Destroy_Fog(fog);
  Destroy_Rainbow(rainbow);
  Free_Noise();
  state.SetItemsProcessed(state.iterations());
}

void BM_ConstantFog(benchmark::State& state) { atmosphere(state, Kind::ConstantFog); }
void BM_GroundFog(benchmark::State& state) { atmosphere(state, Kind::GroundFog); }
void BM_TurbulentFog(benchmark::State& state) { atmosphere(state, Kind::TurbulentFog); }
void BM_Rainbow(benchmark::State& state) { atmosphere(state, Kind::Rainbow); }

void BM_SkySphere(benchmark::State& state) {
  Skysphere* sky = Create_Skysphere();
  Add_Skysphere_Pigment(sky, gradient(0, 1, 0));
  Frame.sky_sphere = sky;
  Ray ray;
  ray.Origin = {0, 0, 0};
  Reset_Ray_Interiors(&ray);
  int i = 0;
  for (auto _ : state) {
    // Cycles through 64 slopes: i = 0 gives -0.5, 32 gives 0 and 63 gives 0.484. The slope goes
    // into y, the axis along which the sky's gradient runs.
    const double v = (i++ & 63) / 64.0 - 0.5;
    ray.Direction = {0.1, v, 1};
    VNormalize(ray.Direction, ray.Direction);
    Colour c;
    Ray_Background_Colour(&ray, c);
    // Keeps the compiler from dropping the otherwise unused colour.
    benchmark::DoNotOptimize(c);
  }
  Frame.sky_sphere = nullptr;
  Destroy_Skysphere(sky);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ConstantFog);
BENCHMARK(BM_GroundFog);
BENCHMARK(BM_TurbulentFog);
BENCHMARK(BM_Rainbow);
BENCHMARK(BM_SkySphere);

}  // namespace
