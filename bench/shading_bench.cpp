// Hits shaded per second: a plain plane under one, two and four point lights (with the
// shadow tests that find nothing in the way), and one layer over a filtering layer.
#include <benchmark/benchmark.h>

#include "core/frame.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray.h"
#include "shading/light_source.h"
#include "shading/pigment.h"
#include "shading/shading.h"
#include "shading/texture.h"
#include "shapes/plane.h"

namespace {

// Builds one opaque or filtering layer of a single colour. The finish gets non-zero phong and
// specular values, so the highlight terms are part of the timed work. Post_Textures runs last,
// once pigment and finish are both in place.
Texture* plain(float r, float g, float b, float filter) {
  Texture* t = Create_Texture();
  t->pigment = Create_Pigment();
  t->pigment->type = PLAIN_PATTERN;
  Make_ColourA(t->pigment->colour, r, g, b, filter, 0);
  t->finish = Create_Finish();
  t->finish->phong = 0.5f;
  t->finish->specular = 0.3f;
  Post_Textures(t);
  return t;
}

// Sets up a scene by hand in the global Frame, finds one hit before the timed loop and then shades
// that same hit over and over, so intersection cost stays out of the figure. The benchmark's
// argument is the number of lights.
void shade(benchmark::State& state, bool layered) {
  const int lights = static_cast<int>(state.range(0));
  Options.QualityFlags = QUALITY_FLAGS_DEFAULT;
  Plane* plane = Create_Plane();
  Make_Vector(plane->Normal_Vector, 0, 0, 1);
  // The ray below starts at the origin and runs along +z, so the plane has to lie ahead of it for
  // the hit to be filled in.
  plane->Distance = -10;
  Set_Unbounded_BBox(plane);
  plane->Texture = layered ? plain(1, 0.5f, 0.2f, 0.6f) : plain(0.8f, 0.6f, 0.4f, 0);
  if (layered) plane->Texture->next = plain(0.3f, 0.9f, 0.3f, 0);
  Frame.objects = plane;
  Frame.light_sources = nullptr;
  Frame.light_count = 0;
  Make_ColourA(Frame.ambient_light, 1, 1, 1, 0, 0);
  for (int i = 0; i < lights; i++) {
    LightSource* l = Create_Light_Source();
    // Four lights stand at x = -2, -1, 0 and 1. Each is put at the head of the list, so the last
    // one made comes first.
    l->Center = {static_cast<double>(i) - 2.0, 4.0, 2.0};
    l->Next_Light_Source = Frame.light_sources;
    Frame.light_sources = l;
    Frame.light_count++;
  }
  Init_Shading_Stacks();
  Ray ray;
  ray.Origin = {0, 0, 0};
  ray.Direction = {0, 0, 1};
  Reset_Ray_Interiors(&ray);
  Intersection hit{};
  Intersect_Object(&hit, plane, &ray);
  for (auto _ : state) {
    // Every pass starts from the same colour, whatever the previous one left in it.
    Colour c;
    Make_ColourA(c, 0, 0, 0, 0, 1);
    Shade_Intersection(&hit, c, &ray, 1.0);
    benchmark::DoNotOptimize(c);
  }
  Free_Shading_Stacks();
  for (LightSource* l = Frame.light_sources; l != nullptr;) {
    // The link is read before Destroy, because the light cannot be used afterwards.
    LightSource* next = l->Next_Light_Source;
    l->Methods->Destroy(l);
    l = next;
  }
  // Frame outlives this function, so its pointers to the destroyed lights and plane are cleared.
  Frame.light_sources = nullptr;
  Frame.light_count = 0;
  Frame.objects = nullptr;
  plane->Methods->Destroy(plane);
  state.SetItemsProcessed(state.iterations());
}

void BM_ShadePlainLayer(benchmark::State& state) { shade(state, false); }
void BM_ShadeTwoLayers(benchmark::State& state) { shade(state, true); }

BENCHMARK(BM_ShadePlainLayer)->Arg(1)->Arg(2)->Arg(4);
BENCHMARK(BM_ShadeTwoLayers)->Arg(1);

}  // namespace
