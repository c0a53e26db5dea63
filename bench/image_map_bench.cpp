// Image-map lookups per second: the colour of an image_map pigment at points spread over a
// 256 x 256 picture, nearest and with each interpolation, and a bump-map tilt.
#include <benchmark/benchmark.h>

#include "core/memory.h"
#include "image/image_reader.h"
#include "shading/image_map.h"
#include "shading/normal.h"
#include "shading/pigment.h"

namespace {

constexpr int SIDE = 256;

// Each picture line takes four consecutive entries of rows, one per channel, so line y and channel
// k sit at 4 * y + k. The byte wraps at 256: x = 10, y = 2, k = 1 gives 70 + 26 + 50 = 146.
Image* picture() {
  Image* image = Create_Image();
  Image_Set_Size(image, SIDE, SIDE);
  Image_Alloc_Colour_Rows(image, true, "bench image");
  for (int y = 0; y < SIDE; y++)
    for (int x = 0; x < SIDE; x++)
      for (int k = 0; k < 4; k++) image->rows[4 * y + k][x] = static_cast<unsigned char>((x * 7 + y * 13 + k * 50) & 0xFF);
  return image;
}

void image_map_lookup(benchmark::State& state) {
  Pigment* p = Create_Pigment();
  p->type = BITMAP_PATTERN;
  p->Vals.image = picture();
  p->Vals.image->interpolate = static_cast<int>(state.range(0));
  double x = 0.0;
  for (auto _ : state) {
    // Adding the golden ratio's fraction and wrapping at 1 gives 0.618, 0.236, 0.854 and so on,
    // which spreads the points over the whole width instead of walking along neighbouring pixels.
    x += 0.618033988749895;
    if (x > 1.0) x -= 1.0;
    Colour c;
    Make_ColourA(c, 0, 0, 0, 0, 0);
    image_map_colour(Vector{{x, 1.0 - x * 0.7, 0.0}}, p, c);
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations());
  Destroy_Pigment(p);
}
BENCHMARK(image_map_lookup)->Arg(0)->Arg(2)->Arg(4);

void bump_map_tilt(benchmark::State& state) {
  Tnormal* t = Create_Tnormal();
  t->type = BITMAP_PATTERN;
  t->frequency = 0.0f;
  t->Vals.image = picture();
  double x = 0.0;
  for (auto _ : state) {
    x += 0.618033988749895;
    if (x > 1.0) x -= 1.0;
    // The normal starts afresh on each pass, so the tilt of one lookup cannot build up into the
    // next.
    Vector n = {{0.0, 0.0, -1.0}};
    bump_map_normal(Vector{{x, 1.0 - x * 0.7, 0.0}}, t, n);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations());
  Destroy_Tnormal(t);
}
BENCHMARK(bump_map_tilt);

}  // namespace
