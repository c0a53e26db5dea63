// Bounding-box tree: build time and nanoseconds per ray of the nearest-hit traversal over
// scenes of random axis-aligned boxes in a cube, rays shot from outside into it.
//  - sparse: the boxes shrink with their number so that their cross-sections add up to the
//    same area; a ray crossing the scene meets about one box in every scene, and about the
//    same share of rays hits something, so most rays cross the whole scene;
//  - dense: the boxes fill the same share of the cube's volume; rays stop at the first box
//    they meet, a short way in.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/bbox.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/statistics.h"

namespace {

struct BenchBox : SceneObject {
  Vector Lo, Hi;
};

int box_intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* b = static_cast<BenchBox*>(object);
  double tmin = -1e30, tmax = 1e30;
  for (int a = 0; a < 3; a++) {
    const double d = ray->Direction[a];
    if (d == 0) {
      if (ray->Origin[a] < b->Lo[a] || ray->Origin[a] > b->Hi[a]) return 0;
      continue;
    }
    double t1 = (b->Lo[a] - ray->Origin[a]) / d, t2 = (b->Hi[a] - ray->Origin[a]) / d;
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return 0;
  }
  int pushed = 0;
  for (double t : {tmin, tmax}) {
    if (t <= 1e-6) continue;
    Intersection& e = stack->Entries[stack->Top];
    e.Depth = t;
    VAddScaled(e.IPoint, ray->Origin, t, ray->Direction);
    e.Object = object;
    Push_Intersection(stack);
    pushed++;
  }
  return pushed > 0;
}
int box_inside(const Vector& p, SceneObject* object) {
  auto* b = static_cast<BenchBox*>(object);
  for (int a = 0; a < 3; a++)
    if (p[a] < b->Lo[a] || p[a] > b->Hi[a]) return 0;
  return 1;
}
SceneObject* box_copy(SceneObject* object) {
  auto* c = MEM_NEW(BenchBox, "bench box");
  *c = *static_cast<BenchBox*>(object);
  return c;
}
void box_move(SceneObject*, const Vector&, const Transform*) {}
void box_transform(SceneObject*, const Transform*) {}
void box_destroy(SceneObject* object) { MEM_FREE(object); }

const ObjectMethods Bench_Box_Methods = {box_intersections, box_inside, Stored_Normal, Default_UVCoord,
                                         box_copy,          box_move,   box_move,      box_move,
                                         box_transform,     Do_Nothing, box_destroy};

constexpr double SCENE = 100.0;  // the boxes lie in [-SCENE/2, SCENE/2]^3
constexpr double DEPTH = 1.0;    // sparse: boxes met by a ray crossing the scene, on average
constexpr double FILL = 0.05;    // dense: share of the cube the boxes take together

enum class Density { Sparse, Dense };

void make_scene(long count, Density density) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> pos(-SCENE / 2, SCENE / 2), size(0.5, 1.5);
  const double n = static_cast<double>(count);
  const double side = density == Density::Sparse ? SCENE * std::sqrt(DEPTH / n) : SCENE * std::cbrt(FILL / n);
  Frame.objects = nullptr;
  for (long i = 0; i < count; i++) {
    auto* b = MEM_NEW(BenchBox, "bench box");
    b->Methods = &Bench_Box_Methods;
    for (int a = 0; a < 3; a++) {
      const double c = pos(rng), h = 0.5 * side * size(rng);
      b->Lo[a] = c - h;
      b->Hi[a] = c + h;
    }
    Make_BBox_from_min_max(b->BBox, b->Lo, b->Hi);
    b->Sibling = Frame.objects;
    Frame.objects = b;
  }
}

void free_scene() {
  Destroy_Object_List(Frame.objects);
  Frame.objects = nullptr;
}

std::vector<Ray> make_rays(int count) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(-SCENE / 2, SCENE / 2), unit(-1, 1);
  std::vector<Ray> rays(count);
  for (Ray& r : rays) {
    // From a sphere around the scene towards a point inside it.
    Vector from{{unit(rng), unit(rng), unit(rng)}}, to{{pos(rng), pos(rng), pos(rng)}};
    VNormalize(from, from);
    VScale(from, from, SCENE);
    r.Origin = from;
    VSub(r.Direction, to, from);
    VNormalize(r.Direction, r.Direction);
    r.Index = -1;
  }
  return rays;
}

void BM_Build(benchmark::State& state) {
  Options.Bounding_Threshold = 0;
  make_scene(state.range(0), Density::Sparse);
  for (auto _ : state) {
    Options.Bounding = 1;
    Build_Bounding_Slabs();
    benchmark::DoNotOptimize(BBoxRoot);
    state.PauseTiming();
    Destroy_Bounding_Slabs();
    state.ResumeTiming();
  }
  free_scene();
  state.counters["objects"] = static_cast<double>(state.range(0));
}

void traverse(benchmark::State& state, Density density) {
  Options.Bounding_Threshold = 0;
  Options.Bounding = 1;
  make_scene(state.range(0), density);
  Init_BBox_Queue();
  Build_Bounding_Slabs();
  const std::vector<Ray> rays = make_rays(4096);
  size_t i = 0;
  long hits = 0;
  const int64_t box_tests = Stats[BBox_Tests];
  for (auto _ : state) {
    const Ray& ray = rays[i++ & 4095];
    Intersection best;
    best.Depth = BOUND_HUGE;
    SceneObject* object = nullptr;
    hits += Intersect_BBox_Tree(BBoxRoot, &ray, &best, &object);
    benchmark::DoNotOptimize(best.Depth);
  }
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.counters["box_tests"] =
      static_cast<double>(Stats[BBox_Tests] - box_tests) / static_cast<double>(state.iterations());
  state.counters["objects"] = static_cast<double>(state.range(0));
  state.SetItemsProcessed(state.iterations());
  Destroy_Bounding_Slabs();
  Free_BBox_Queue();
  Free_Istacks();
  free_scene();
}

BENCHMARK(BM_Build)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
void BM_Traverse_Sparse(benchmark::State& state) { traverse(state, Density::Sparse); }
void BM_Traverse_Dense(benchmark::State& state) { traverse(state, Density::Dense); }

BENCHMARK(BM_Traverse_Sparse)->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Traverse_Dense)->Arg(10)->Arg(1000)->Arg(100000);

}  // namespace
