// Nanoseconds per ray of the shapes made by sweeping a profile or a sphere: lathes of
// straight and Bezier pieces, a surface of revolution, prisms and sphere sweeps.  Rays start
// on a sphere of radius 6 about the shape and aim at random points within its bounds, so
// that about half of them hit.
#include <benchmark/benchmark.h>

#include <functional>
#include <random>
#include <vector>

#include "core/memory.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shapes/lathe.h"
#include "shapes/prism.h"
#include "shapes/sor.h"
#include "shapes/sphere_sweep.h"

namespace {

UV_Vector P(double x, double y) { return UV_Vector{{x, y}}; }

// The kind and the point count are set before Compute_Lathe, which is handed a bare pointer and so
// cannot learn the length from it. The bounding box follows from the computed pieces.
SceneObject* lathe(int32_t kind, const std::vector<UV_Vector>& points) {
  Lathe* l = Create_Lathe();
  l->spline_type = kind;
  l->number = static_cast<int>(points.size());
  Compute_Lathe(l, points.data());
  Compute_Lathe_BBox(l);
  return l;
}

SceneObject* sor(const std::vector<UV_Vector>& points) {
  Sor* s = Create_Sor();
  // The first and last points only steer the slope at the ends, so n points give n - 3 segments:
  // the five points of BM_Sor make two, from height 0 to 0.5 and from 0.5 to 1.
  s->number = static_cast<int>(points.size()) - 3;
  Compute_Sor(s, points.data());
  Compute_Sor_BBox(s);
  return s;
}

// Stands between heights 0 and 1, the range of y that run() aims at. Both types, the heights and
// the count must be set before Compute_Prism.
SceneObject* prism(int32_t kind, int32_t sweep, const std::vector<UV_Vector>& points) {
  Prism* p = Create_Prism();
  p->spline_type = kind;
  p->sweep_type = sweep;
  p->height1 = 0;
  p->height2 = 1;
  p->number = static_cast<int>(points.size());
  Compute_Prism(p, points.data());
  Compute_Prism_BBox(p);
  return p;
}

SceneObject* sweep(int32_t kind, const std::vector<std::pair<Vector, double>>& balls) {
  SphereSweep* s = Create_Sphere_Sweep();
  s->interpolation = kind;
  s->num_modeling_spheres = static_cast<int>(balls.size());
  // The array comes from the engine's allocator and is handed to the shape; nothing here frees it.
  s->modeling_spheres = MEM_NEW_ARRAY(SweepSphere, balls.size(), "sphere sweep modeling spheres");
  for (size_t i = 0; i < balls.size(); i++) s->modeling_spheres[i] = SweepSphere{balls[i].first, balls[i].second};
  Compute_Sphere_Sweep(s);
  Compute_Sphere_Sweep_BBox(s);
  return s;
}

// Builds the shape and 1024 rays outside the timed loop, then times All_Intersections alone. The
// fixed seed gives each shape the same rays, so the timings can be compared.
void run(benchmark::State& state, const std::function<SceneObject*()>& build) {
  Mem_Init();
  MaxIntersections = MAX_INTERSECTIONS_DEFAULT;
  SceneObject* object = build();
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Ray> rays(1024);
  for (Ray& ray : rays) {
    // The origin is a random direction pushed out to radius 6. The target has x and z in [-1, 1)
    // and y in [0, 1), which matches shapes standing on y = 0 with height 1.
    Vector o{{u(gen), u(gen), u(gen)}}, target{{u(gen), 0.5 + 0.5 * u(gen), u(gen)}};
    VNormalize(o, o);
    VScaleEq(o, 6.0);
    ray.Origin = o;
    VSub(ray.Direction, target, o);
    VNormalize(ray.Direction, ray.Direction);
    Reset_Ray_Interiors(&ray);
  }
  Istack* stack = Take_Istack();
  size_t i = 0;
  long hits = 0;
  for (auto _ : state) {
    // Emptied for each ray; otherwise intersections would pile up from one iteration to the next.
    stack->Top = 0;
    // The mask wraps the index because the ray count is a power of two: 1024 & 1023 is 0. Changing
    // the count means changing the mask.
    hits += object->Methods->All_Intersections(object, &rays[i++ & 1023], stack);
  }
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  // The stack goes back to the pool before the pool is freed.
  Return_Istack(stack);
  Free_Istacks();
  Destroy_Object_List(object);
}

// The profile runs from the axis out to radius 1, up to height 1 and back to the axis, which
// closes the solid.
const std::vector<UV_Vector> CYLINDER = {P(0, 0), P(1, 0), P(1, 1), P(0, 1)};
// The same outline as CYLINDER in three Bezier pieces of four points each. Control points at
// thirds keep the pieces straight, and each joint appears twice because a piece carries both its
// ends.
std::vector<UV_Vector> bezier_cylinder() {
  return {P(0, 0), P(1 / 3.0, 0), P(2 / 3.0, 0), P(1, 0), P(1, 0), P(1, 1 / 3.0), P(1, 2 / 3.0), P(1, 1),
          P(1, 1), P(2 / 3.0, 1), P(1 / 3.0, 1), P(0, 1)};
}
// Five points for four sides: the last repeats the first to close the outline.
const std::vector<UV_Vector> SQUARE = {P(-1, -1), P(1, -1), P(1, 1), P(-1, 1), P(-1, -1)};

void BM_LatheLinear(benchmark::State& s) { run(s, [] { return lathe(LINEAR_SPLINE, CYLINDER); }); }
void BM_LatheBezier(benchmark::State& s) { run(s, [] { return lathe(BEZIER_SPLINE, bezier_cylinder()); }); }
void BM_Sor(benchmark::State& s) { run(s, [] { return sor({P(1, -1), P(1, 0), P(0.6, 0.5), P(1, 1), P(1, 2)}); }); }
void BM_PrismLinear(benchmark::State& s) { run(s, [] { return prism(LINEAR_SPLINE, LINEAR_SWEEP, SQUARE); }); }
void BM_PrismConic(benchmark::State& s) { run(s, [] { return prism(LINEAR_SPLINE, CONIC_SWEEP, SQUARE); }); }
void BM_SweepLinear(benchmark::State& s) {
  run(s, [] { return sweep(LINEAR_SPHERE_SWEEP, {{Vector{{-1, 0.5, 0}}, 0.4}, {Vector{{1, 0.5, 0}}, 0.3}}); });
}
void BM_SweepCatmullRom(benchmark::State& s) {
  run(s, [] {
    // A Catmull-Rom piece runs between its two middle points, so the outer spheres only shape the
    // curve and the sweep goes from x = -1 to x = 1.
    return sweep(CATMULL_ROM_SPLINE_SPHERE_SWEEP, {{Vector{{-2, 0, 0}}, 0.3},
                                                   {Vector{{-1, 0.5, 0}}, 0.3},
                                                   {Vector{{1, 0.5, 0.2}}, 0.3},
                                                   {Vector{{2, 0, 0}}, 0.3}});
  });
}

BENCHMARK(BM_LatheLinear);
BENCHMARK(BM_LatheBezier);
BENCHMARK(BM_Sor);
BENCHMARK(BM_PrismLinear);
BENCHMARK(BM_PrismConic);
BENCHMARK(BM_SweepLinear);
BENCHMARK(BM_SweepCatmullRom);

}  // namespace
