// Nanoseconds per ray of the height field over a 257 x 257 rolling terrain, with the block
// grid and with one block, for a fixed fan of rays from above aimed across the field, and
// of the smooth normal at the hits.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/memory.h"
#include "core/objects.h"
#include "core/ray.h"
#include "image/image_reader.h"
#include "shapes/height_field.h"

namespace {

// Samples along each side of the terrain, with 256 cells between them. terrain() turns them into a
// height field by way of an image, and run() times the rays from rays() against it.
constexpr int SIZE = 257;

HField* terrain(bool hierarchy, bool smooth) {
  Image* image = Create_Image();
  image->file_kind = IMAGE_PPM;
  Image_Set_Size(image, SIZE, SIZE);
  Image_Alloc_Colour_Rows(image, false, "bench image");
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      // Lies between 10000 and 50000, so it fits in 16 bits. The high byte goes into the first of
      // the line's four rows and the low byte into the second: 30000 at x = y = 0 becomes 117 and
      // 48.
      const int h = static_cast<int>(30000 + 14000 * std::sin(x * 0.05) * std::cos(y * 0.07) +
                                     6000 * std::sin(x * 0.31 + y * 0.23));
      image->rows[4 * y][x] = static_cast<unsigned char>(h >> 8);
      image->rows[4 * y + 1][x] = static_cast<unsigned char>(h & 0xFF);
    }
  HField* f = Create_HField();
  Size_HField(f, SIZE, SIZE);
  if (!hierarchy) f->Flags &= ~HIERARCHY_FLAG;
  if (smooth) {
    f->Flags |= SMOOTHED_FLAG;
    Set_HField_Smooth_Mode(f, 1);
  }
  Compute_HField(f, image);
  Compute_HField_BBox(f);
  // The image belongs to this function and goes once the heights are computed.
  Destroy_Image(image);
  return f;
}

std::vector<Ray> rays() {
  std::vector<Ray> list;
  for (int i = 0; i < 1024; i++) {
    // The angle e below the horizontal runs from 0.1 to just under 0.7 radians. Each ray passes
    // over the field's centre, at height 1.05 for the shallowest and about -0.06 for the steepest.
    const double a = i * 2.399963, e = 0.1 + 0.6 * std::fmod(i * 0.618034, 1.0);
    Ray ray{};
    Make_Vector(ray.Origin, 0.5 - 1.5 * std::cos(a), 1.2, 0.5 - 1.5 * std::sin(a));
    Make_Vector(ray.Direction, std::cos(a) * std::cos(e), -std::sin(e), std::sin(a) * std::cos(e));
    VNormalize(ray.Direction, ray.Direction);
    list.push_back(ray);
  }
  return list;
}

// The normals flag both smooths the field and adds the normal to the timed loop, so that
// benchmark's time includes the intersection test.
void run(benchmark::State& state, bool hierarchy, bool normals) {
  Mem_Init();
  MaxIntersections = MAX_INTERSECTIONS_DEFAULT;
  HField* field = terrain(hierarchy, normals);
  const std::vector<Ray> list = rays();
  Istack* stack = Take_Istack();
  size_t i = 0;
  long hits = 0;
  for (auto _ : state) {
    stack->Top = 0;
    const int hit = All_HField_Intersections(field, &list[i], stack);
    hits += hit;
    if (normals && hit) {
      Vector n;
      // Entry 0 is filled only when the ray hit, hence the check on hit.
      HField_Normal(n, field, &stack->Entries[0]);
      benchmark::DoNotOptimize(n);
    }
    i = (i + 1) % list.size();
  }
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  stack->Top = 0;
  Return_Istack(stack);
  Free_Istacks();
  Destroy_Object_List(field);
}

void BM_HField_Blocks(benchmark::State& state) { run(state, true, false); }
void BM_HField_One_Block(benchmark::State& state) { run(state, false, false); }
void BM_HField_Smooth_Normal(benchmark::State& state) { run(state, true, true); }

}  // namespace

BENCHMARK(BM_HField_Blocks);
BENCHMARK(BM_HField_One_Block);
BENCHMARK(BM_HField_Smooth_Normal);
