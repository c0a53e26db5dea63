// Cached radiosity lookups per second: a plane of samples as a pretrace leaves them, looked
// up at points between them, and samples inserted into a growing octree.
#include <benchmark/benchmark.h>

#include "core/memory.h"
#include "core/options.h"
#include "shading/radiosity.h"
#include "shading/radiosity_cache.h"
#include "shading/trace_services.h"

namespace {

// The block is allocated zeroed, so fields not set here are zero.
OctreeBlock* plane_sample(double x, double y) {
  auto* b = static_cast<OctreeBlock*>(MEM_CALLOC(1, sizeof(OctreeBlock), "octree block"));
  Make_Vector(b->Point, x, y, 0);
  Make_Vector(b->S_Normal, 0, 0, 1);
  Make_Vector(b->To_Nearest_Surface, 0, 0, 1);
  b->Illuminance[0] = b->Illuminance[1] = b->Illuminance[2] = 0.5f;
  b->Harmonic_Mean_Distance = 0.5f;
  b->Nearest_Distance = 0.5f;
  b->Bounce_Depth = 1;
  return b;
}

void fill_plane(int n) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      OctreeBlock* b = plane_sample(i * 0.25, j * 0.25);
      OctreeId id;
      // The node is chosen from the sample's position and a radius of 1.8 * 0.5 = 0.9, more than
      // three times the 0.25 spacing, so neighbouring samples overlap widely.
      Octree_Sample_Node_Id(b->Point, 1.8 * b->Harmonic_Mean_Distance, id);
      Octree_Insert(&RadiosityOctreeRoot, b, id);
    }
}

void BM_Reuse(benchmark::State& state) {
  Options.Radiosity = RadiositySettings{};
  Options.Radiosity.Always_Sample = 0;
  RadiosityTraceLevel = 1;
  fill_plane(64);
  Vector n;
  Make_Vector(n, 0, 0, 1);
  int k = 0;
  for (auto _ : state) {
    Vector p;
    // The step of 0.26 against the samples' 0.25 keeps shifting the point relative to them. The
    // largest coordinate, 60 * 0.26 + 0.1 = 15.7, stays inside the plane, which ends at 63 * 0.25
    // = 15.75.
    Make_Vector(p, (k % 61) * 0.26 + 0.1, (k / 61 % 61) * 0.26 + 0.1, 0);
    float a[3];
    benchmark::DoNotOptimize(Radiosity_Ambient(p, n, n, a, 1.0));
    benchmark::DoNotOptimize(a[0]);
    k++;
  }
  // The octree root is global, so it is emptied here or later benchmarks would insert into a full
  // tree.
  Free_Octree(&RadiosityOctreeRoot);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Reuse);

void BM_Insert(benchmark::State& state) {
  for (auto _ : state) {
    fill_plane(32);
    // Freeing is inside the timed loop, so the rate covers allocating, inserting and freeing 1024
    // samples.
    Free_Octree(&RadiosityOctreeRoot);
  }
  state.SetItemsProcessed(state.iterations() * 32 * 32);
}
BENCHMARK(BM_Insert);

}  // namespace
