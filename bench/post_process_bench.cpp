// Pixels per second of the post-processing effects over a 320 x 240 image with varied
// colours and depths (the Apply of each effect alone, no files).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/memory.h"
#include "core/messages.h"
#include "image/neighbourhood_effects.h"
#include "image/post_effects.h"
#include "image/post_focal_blur.h"
#include "shading/pigment.h"

namespace {

constexpr int W = 320, H = 240;

// Pixels lie in one block, and rows holds a pointer to the start of each line: row 2 starts at
// element 640. A copy's rows would still point into the original's block, so the struct is used in
// place and only its rows are handed out.
template <class T>
struct Image {
  std::vector<T> block = std::vector<T>(static_cast<size_t>(W) * H);
  std::vector<T*> rows = std::vector<T*>(H);
  Image() {
    for (int y = 0; y < H; y++) rows[y] = block.data() + static_cast<size_t>(y) * W;
  }
};

void run(benchmark::State& state, PostProcessEffect* (*make)()) {
  Init_Streams();
  Image<Colour> source, destination, colour;
  Image<double> depth;
  Image<Vector> normal;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      // The halves meet at x = 160 with a jump in red, depth and normal, which gives edge and
      // depth effects something to find. Green rises down the picture, and blue alternates between
      // 0 and 0.5 in squares of 8 pixels: (8, 0) has 0.5, (8, 8) has 0.
      const bool left = x < W / 2;
      Make_Colour(source.rows[y][x], left ? 0.8f : 0.1f, static_cast<float>(y) / H, ((x / 8 + y / 8) % 2) * 0.5f);
      colour.rows[y][x] = source.rows[y][x];
      // The top 80 rows are very far away, which adds a horizontal depth edge at y = 80.
      depth.rows[y][x] = (y < H / 3) ? 1e7 : (left ? 5.0 : 20.0);
      normal.rows[y][x] = Vector{{0.0, left ? 1.0 : 0.0, left ? 0.0 : -1.0}};
    }
  PostProcessEffect* e = make();
  for (auto _ : state) {
    e->Apply(e, source.rows.data(), destination.rows.data(), depth.rows.data(), colour.rows.data(), nullptr,
             normal.rows.data(), normal.rows.data(), nullptr, nullptr, H, W);
    benchmark::DoNotOptimize(destination.block.data());
  }
  state.SetItemsProcessed(state.iterations() * W * H);
  // Release is optional and takes the effect itself, so it has to run before the effect's memory
  // is freed.
  if (e->Release != nullptr) e->Release(e);
  MEM_FREE(e);
}

PostProcessEffect* soft_glow() { return Create_Soft_Glow_Effect(); }
PostProcessEffect* cartoon() { return Create_Cartoon_Effect(); }
PostProcessEffect* find_edges() {
  auto* e = static_cast<FindEdgesEffect*>(Create_Find_Edges_Effect());
  // All three thresholds lie well below the steps at the middle of the picture, such as 0.7 in red
  // and 15 in depth.
  e->depth_threshold = e->normal_threshold = e->colour_threshold = 0.2;
  Post_Pigment(e->pigment);
  return e;
}
PostProcessEffect* focal_blur() {
  auto* e = static_cast<FocalBlurEffect*>(Create_Focal_Blur_Effect());
  e->focal_distance = 4;
  e->focal_range = 4;
  e->max_blur = 4;
  e->occlusion = 1;
  return e;
}
PostProcessEffect* convolution_5x5() {
  auto* e = static_cast<BlurMatrixEffect*>(Create_Blur_Matrix_Effect());
  e->columns = e->rows = 5;
  e->divisor = 25;
  // The matrix needs columns * rows entries. Its 25 weights of 1.0 add up to the divisor, which
  // makes this a plain average.
  e->matrix = MEM_NEW_ARRAY(double, 25, "blur_matrix data");
  for (int i = 0; i < 25; i++) e->matrix[i] = 1.0;
  return e;
}
PostProcessEffect* posterize() { return Create_Steps_Effect(); }

}  // namespace

BENCHMARK_CAPTURE(run, soft_glow_r3, soft_glow)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, cartoon_r4, cartoon)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, find_edges_r2, find_edges)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, focal_blur_b4, focal_blur)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, convolution_5x5, convolution_5x5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run, posterize, posterize)->Unit(benchmark::kMillisecond);
