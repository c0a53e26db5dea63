// Neighbourhood post-processing effects: convolution matrix, patterned blur, soft glow,
// cartoon and edge finding.  A window cell outside the image is skipped unless an effect
// says otherwise; loops run over the part of a window inside the image only, so a huge
// radius costs no more than the image.
#include "image/neighbourhood_effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/hooks.h"
#include "core/memory.h"
#include "core/portable_math.h"

namespace {

// Sets only the base fields. The caller must set the effect's own pointers, since release
// functions such as release_gaussian free whatever is not null.
template <class T>
T* new_effect(const char* description, PostApplyFn apply, PostReleaseFn release) {
  T* e = MEM_NEW(T, description);
  e->next = nullptr;
  e->Apply = apply;
  e->Release = release;
  return e;
}

// The negated test also turns a value that is not a number into 0.
double clamp01(double v) {
  if (!(v > 0.0)) return 0.0;
  return v > 1.0 ? 1.0 : v;
}

// The integer offsets lo .. hi (lo = trunc(-s), while <= s) limited to those that keep
// centre + offset inside 0 .. size - 1.  Empty when lo > hi.
void window_range(double s, int centre, int size, int& lo, int& hi) {
  if (!(s >= 0.0) && !(s < 0.0)) {  // not a number: no cell
    lo = 1;
    hi = 0;
    return;
  }
  // The limits are applied while the values are still doubles, so a huge s is cut to the image
  // before the casts to int. For s = 2.5, centre 1 and size 10, the range is max(-2, -1) = -1 to
  // min(2, 8) = 2. A negative s gives an empty range: -0.5 yields 0 to -1.
  const double a = std::max(std::trunc(-s), static_cast<double>(-centre));
  const double b = std::min(std::floor(s), static_cast<double>(size - 1 - centre));
  if (a > b) {
    lo = 1;
    hi = 0;
    return;
  }
  lo = static_cast<int>(a);
  hi = static_cast<int>(b);
}

// ---- blur_matrix ----

void apply_blur_matrix_effect(PostProcessEffect* effect, Colour** source, Colour** destination, double**, Colour**,
                              Vector**, Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {
  const BlurMatrixEffect* e = static_cast<BlurMatrixEffect*>(effect);
  // With no columns or no rows the loops below do not run, so a null matrix is not read and each
  // channel becomes level / divisor.
  const int nc = e->columns, nr = e->rows;
  Post_Effect_Progress("blur_matrix", -1, height);
  for (int y = 0; y < height; y++) {
    Post_Effect_Progress("blur_matrix", y, height);
    for (int x = 0; x < width; x++) {
      double sum[5] = {0, 0, 0, 0, 0};
      // Only the cells over the image: rows i with 0 <= y - nr/2 + i < height, columns alike.
      const long long i0 = std::max(0LL, static_cast<long long>(nr / 2) - y);
      // For three matrix rows at y = 0 in a tall image, i runs from 1 to 2, which reads image rows
      // 0 and 1.
      const long long i1 = std::min(static_cast<long long>(nr), static_cast<long long>(height) - y + nr / 2);
      const long long j0 = std::max(0LL, static_cast<long long>(nc / 2) - x);
      const long long j1 = std::min(static_cast<long long>(nc), static_cast<long long>(width) - x + nc / 2);
      for (long long i = i0; i < i1; i++) {
        const long long sy = y - nr / 2 + i;
        for (long long j = j0; j < j1; j++) {
          const long long sx = x - nc / 2 + j;
          // The index is formed in size_t so that a large matrix cannot overflow an int product.
          const double m = e->matrix[static_cast<size_t>(i) * static_cast<size_t>(nc) + static_cast<size_t>(j)];
          for (int c = 0; c < 5; c++) sum[c] += m * source[sy][sx][c];
        }
      }
      // All five channels are filtered, and level is added before the division, so it shifts the
      // result by level / divisor. The divisor is not adjusted for skipped cells, and nothing is
      // clamped here. Source and destination must be separate buffers, because later windows still
      // need the unfiltered pixels.
      for (int c = 0; c < 5; c++) destination[y][x][c] = static_cast<float>((sum[c] + e->level) / e->divisor);
    }
  }
}

// Only the matrix is freed, not the node; clearing the pointer makes a second call harmless.
void destroy_blur_matrix_effect(PostProcessEffect* effect) {
  BlurMatrixEffect* e = static_cast<BlurMatrixEffect*>(effect);
  if (e->matrix != nullptr) MEM_FREE(e->matrix);
  e->matrix = nullptr;
}

// ---- pattern_blur ----

void apply_pattern_blur_effect(PostProcessEffect* effect, Colour** source, Colour** destination, double**, Colour**,
                               Vector**, Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {
  const PatternBlurEffect* e = static_cast<PatternBlurEffect*>(effect);
  Post_Effect_Progress("pattern_blur", -1, height);
  for (int y = 0; y < height; y++) {
    Post_Effect_Progress("pattern_blur", y, height);
    for (int x = 0; x < width; x++) {
      Colour p{};
      const Vector point{static_cast<double>(x) / width, static_cast<double>(y) / height, 0.0};
      Shading_Hooks.Compute_Pigment(p, e->pigment, point, nullptr);
      // The pigment's red channel scales the amount, giving each pixel its own window. Red 1.0
      // with the default amount 0.2 gives s = 0.2, a window of just the centre cell.
      const double s = p[pRED] * e->amount;
      // Every cell of the window counts, inside the image or not.
      double side = 0.0;
      // For s = 2.5 the side is 2 + 2 + 1 = 5, so count is 25 even at a border where fewer cells
      // are summed; the missing ones act as black. A negative s, or one that is not a number,
      // leaves the side at 0.
      if (s >= 0.0 || s < 0.0) side = std::max(0.0, std::floor(s) - std::trunc(-s) + 1.0);
      const double count = side * side;
      // The offset enters each sum once, before any pixel, while count_offset changes only the
      // divisor.
      double r = e->sum_offset, g = e->sum_offset, b = e->sum_offset;
      int dx0, dx1, dy0, dy1;
      window_range(s, x, width, dx0, dx1);
      window_range(s, y, height, dy0, dy1);
      for (int dy = dy0; dy <= dy1; dy++)
        for (int dx = dx0; dx <= dx1; dx++) {
          const Colour& q = source[y + dy][x + dx];
          r += q[pRED];
          g += q[pGREEN];
          b += q[pBLUE];
        }
      const Colour& src = source[y][x];
      Colour& d = destination[y][x];
      // The whole colour is copied first so that filter and transmit survive, as only red, green
      // and blue are replaced below.
      d = src;
      const double n = count + e->count_offset;
      // Nothing to divide by: the pixel stays as it was.
      if (n == 0.0) continue;
      d[pRED] = static_cast<float>(r / n);
      d[pGREEN] = static_cast<float>(g / n);
      d[pBLUE] = static_cast<float>(b / n);
    }
  }
}

// ---- the Gaussian window ----

// Fills the node's table for this radius and returns the half size k; a radius that is not
// positive gives the single centre cell of weight 1.
int gaussian_window(GaussianEffect* e, double radius, int height, int width) {
  // A table can still be here if an earlier run was interrupted before its release.
  if (e->weights != nullptr) MEM_FREE(e->weights);
  e->weights = nullptr;
  const bool positive = radius > 0.0;
  // Cells further than the image is wide or high are never inside it.
  const double limit = static_cast<double>(std::max(height, width));
  // The minimum is taken before the cast, which keeps an enormous radius within int and bounds the
  // size of the table. Radius 3.7 gives k = 3; radius 0.5 gives k = 0.
  const int k = positive ? static_cast<int>(std::min(std::trunc(radius), limit)) : 0;
  // The table is a square of side 2k + 1 stored row by row. For k = 3 the side is 7 and the centre
  // weight lies at 3 * 7 + 3 = 24; callers must index with the same k and n.
  const size_t n = static_cast<size_t>(2 * k + 1);
  e->weights = MEM_NEW_ARRAY(double, n * n, "post process");
  for (int dy = -k; dy <= k; dy++)
    for (int dx = -k; dx <= k; dx++) {
      // The radius takes the place of the variance, so the spread grows with its square root. Both
      // effects divide by the sum of the weights they used, so the constant factor cancels out.
      const double w = positive ? kmath::exp(-(dx * dx + dy * dy) / (2.0 * radius)) / (2.0 * std::numbers::pi * radius)
                                : 1.0;
      e->weights[static_cast<size_t>(dy + k) * n + static_cast<size_t>(dx + k)] = w;
    }
  return k;
}

// Runs at the end of an apply and again as the effect's release function, hence the null test and
// the reset.
void release_gaussian(PostProcessEffect* effect) {
  GaussianEffect* e = static_cast<GaussianEffect*>(effect);
  if (e->weights != nullptr) MEM_FREE(e->weights);
  e->weights = nullptr;
}

// ---- soft glow ----

void apply_soft_glow_effect(PostProcessEffect* effect, Colour** source, Colour** destination, double**, Colour**,
                            Vector**, Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {
  SoftGlowEffect* e = static_cast<SoftGlowEffect*>(effect);
  const int k = gaussian_window(e, e->radius, height, width);
  const size_t n = static_cast<size_t>(2 * k + 1);
  const double a = e->amount;
  Post_Effect_Progress("soft glow", -1, height);
  for (int y = 0; y < height; y++) {
    Post_Effect_Progress("soft glow", y, height);
    for (int x = 0; x < width; x++) {
      double sum[3] = {0, 0, 0}, weight = 0.0;
      // The loop limits clip the window to the image, so at x = 0 dx starts at 0 and no index
      // falls outside.
      for (int dy = std::max(-k, -y); dy <= std::min(k, height - 1 - y); dy++)
        for (int dx = std::max(-k, -x); dx <= std::min(k, width - 1 - x); dx++) {
          const double w = e->weights[static_cast<size_t>(dy + k) * n + static_cast<size_t>(dx + k)];
          const Colour& q = source[y + dy][x + dx];
          for (int c = 0; c < 3; c++) sum[c] += w * q[c];
          // Summing the weights actually used keeps border pixels from darkening when part of the
          // window is cut off.
          weight += w;
        }
      const Colour& s = source[y][x];
      Colour& d = destination[y][x];
      d = s;
      for (int c = 0; c < 3; c++) {
        const double blur = weight > 0.0 ? sum[c] / weight : s[c];
        double v;
        // A positive amount keeps the brighter of the pixel and the scaled blur. With a = 0.5 and
        // blur 0.8, v is 0.4: a channel of 0.6 stays 0.6, while one of 0.2 becomes 0.4 + 0.2 * 0.5
        // = 0.5.
        if (a > 0.0) {
          v = a * blur;
          if (s[c] > v) v = s[c];
          else if (a < 1.0) v += s[c] * (1.0 - a);
        } else {
          // Amounts of 0 and below land here, and the comparison is reversed. At -1 the result is
          // the darker of pixel and blur; at 0 the blur drops out and the pixel is unchanged.
          v = -(a * blur);
          if (s[c] < v) v = s[c];
          else if (a > -1.0) v += s[c] * (1.0 + a);
        }
        d[c] = static_cast<float>(v);
      }
      Clip_Colour(d, d);
    }
  }
  // Freed at once so that the node does not hold the table between runs.
  release_gaussian(e);
}

// ---- cartoon ----

double brightness(const Colour& c) { return 0.297 * c[pRED] + 0.589 * c[pGREEN] + 0.114 * c[pBLUE]; }

// Accepts either table missing, since it serves both a finished run and the release of a node that
// has none.
void release_cartoon(PostProcessEffect* effect) {
  CartoonEffect* e = static_cast<CartoonEffect*>(effect);
  if (e->tones != nullptr) MEM_FREE(e->tones);
  e->tones = nullptr;
  release_gaussian(e);
}

// Averages each pixel with those neighbours whose hue and brightness are both close to its own.
// Areas of similar colour are smoothed, while pixels across a strong boundary are left out and the
// boundary stays sharp.
void apply_cartoon_effect(PostProcessEffect* effect, Colour** source, Colour** destination, double**, Colour**,
                          Vector**, Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {
  CartoonEffect* e = static_cast<CartoonEffect*>(effect);
  const int k = gaussian_window(e, e->radius, height, width);
  const size_t n = static_cast<size_t>(2 * k + 1);
  // Each pixel's hue and brightness, taken once rather than once per window it falls in.
  if (e->tones != nullptr) MEM_FREE(e->tones);
  const size_t w = static_cast<size_t>(width);
  e->tones = MEM_NEW_ARRAY(double, 2 * w * static_cast<size_t>(height), "post process");
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      // Hue and brightness sit side by side. In an image 10 wide, pixel x = 3, y = 1 starts at 2 *
      // (10 + 3) = 26.
      double* t = e->tones + 2 * (static_cast<size_t>(y) * w + static_cast<size_t>(x));
      t[0] = Colour_To_Hue(source[y][x]);
      t[1] = brightness(source[y][x]);
    }
  auto tone = [&](int x, int y) { return e->tones + 2 * (static_cast<size_t>(y) * w + static_cast<size_t>(x)); };
  Post_Effect_Progress("cartoon", -1, height);
  for (int y = 0; y < height; y++) {
    Post_Effect_Progress("cartoon", y, height);
    for (int x = 0; x < width; x++) {
      const Colour& s = source[y][x];
      const double hc = tone(x, y)[0], bc = tone(x, y)[1];
      double sum[3] = {0, 0, 0}, weight = 0.0;
      for (int dy = std::max(-k, -y); dy <= std::min(k, height - 1 - y); dy++)
        for (int dx = std::max(-k, -x); dx <= std::min(k, width - 1 - x); dx++) {
          const double* t = tone(x + dx, y + dy);
          // The comparison is strict, so a tolerance of 0 rejects even the centre cell, whose
          // difference is 0.
          if (!(std::fabs(hc - t[0]) < e->hue_tolerance)) continue;
          if (!(std::fabs(bc - t[1]) < e->brightness_tolerance)) continue;
          const double wt = e->weights[static_cast<size_t>(dy + k) * n + static_cast<size_t>(dx + k)];
          const Colour& q = source[y + dy][x + dx];
          for (int c = 0; c < 3; c++) sum[c] += wt * q[c];
          // Only accepted cells add weight, so the rejected ones do not pull the average towards
          // black.
          weight += wt;
        }
      Colour& d = destination[y][x];
      d = s;
      // No cell qualified (tolerances not positive): the pixel stays as it was.
      if (!(weight > 0.0)) continue;
      for (int c = 0; c < 3; c++) d[c] = static_cast<float>(clamp01(sum[c] / weight));
    }
  }
  release_cartoon(e);
}

// ---- find_edges ----

void apply_find_edges_effect(PostProcessEffect* effect, Colour** source, Colour** destination, double** depth,
                             Colour** colour, Vector**, Vector**, Vector** shading_normal, UV_Vector**, int32_t**,
                             int height, int width) {
  const FindEdgesEffect* e = static_cast<FindEdgesEffect*>(effect);
  const double radius = e->radius;
  // With all three thresholds at 0 the effect draws no edges and writes its measurements as the
  // picture instead.
  const bool any = e->depth_threshold != 0.0 || e->normal_threshold != 0.0 || e->colour_threshold != 0.0;
  // Scales how strongly the share of edge neighbours counts. Radius 2 with contrast 1 gives 2, so
  // half the neighbours being edges is enough for the full edge colour; at radius 1 it is 1
  // whatever the contrast.
  const double t = (radius - 1.0) * e->contrast + 1.0;
  Post_Effect_Progress("find_edges", -1, height);
  for (int y = 0; y < height; y++) {
    Post_Effect_Progress("find_edges", y, height);
    for (int x = 0; x < width; x++) {
      const double d0 = depth[y][x];
      const bool background = d0 >= POST_BACKGROUND_DEPTH;
      const Vector& n0 = shading_normal[y][x];
      const Colour& c0 = colour[y][x];
      int neighbours = 0, depth_edges = 0, normal_count = 0, normal_edges = 0, colour_edges = 0;
      int dx0, dx1, dy0, dy1;
      window_range(radius, x, width, dx0, dx1);
      window_range(radius, y, height, dy0, dy1);
      for (int dy = dy0; dy <= dy1; dy++)
        for (int dx = dx0; dx <= dx1; dx++) {
          if (dx == 0 && dy == 0) continue;
          // Cuts the square window to a disc. For radius 2 the offset (2, 1) is dropped at
          // distance 2.24, leaving 12 neighbours away from the borders. A radius below 1 leaves
          // none.
          if (std::sqrt(static_cast<double>(dx * dx + dy * dy)) > radius) continue;
          const int qx = x + dx, qy = y + dy;
          neighbours++;
          const double d1 = depth[qy][qx];
          if (std::fabs(d1 - d0) > e->depth_threshold) depth_edges++;
          // Normals are compared only when neither pixel is background, so they need a count of
          // their own.
          if (!background && d1 < POST_BACKGROUND_DEPTH) {
            normal_count++;
            const Vector& n1 = shading_normal[qy][qx];
            const double dot = n0[X] * n1[X] + n0[Y] * n1[Y] + n0[Z] * n1[Z];
            // For unit normals this maps equal directions to 0, a right angle to 0.5 and opposite
            // directions to 1. The default threshold 0.6 therefore ignores a right angle.
            if ((1.0 - dot) * 0.5 > e->normal_threshold) normal_edges++;
          }
          const Colour& c1 = colour[qy][qx];
          const double diff = (std::fabs(c1[pRED] - c0[pRED]) + std::fabs(c1[pGREEN] - c0[pGREEN]) +
                               std::fabs(c1[pBLUE] - c0[pBLUE])) / 3.0;
          if (diff > e->colour_threshold) colour_edges++;
        }
      // Dividing by the neighbours actually visited keeps border pixels comparable with inner
      // ones, and the tests for 0 avoid an empty division.
      const double fd = neighbours > 0 ? static_cast<double>(depth_edges) / neighbours : 0.0;
      const double fn = normal_count > 0 ? static_cast<double>(normal_edges) / normal_count : 0.0;
      const double fc = neighbours > 0 ? static_cast<double>(colour_edges) / neighbours : 0.0;
      const Colour& s = source[y][x];
      Colour& d = destination[y][x];
      d = s;
      if (any) {
        // u is the share of the original pixel that is kept. A criterion with threshold 0 is
        // switched off, and among the others the one giving the smallest share wins.
        double u = 1.0;
        if (e->colour_threshold != 0.0) u = clamp01(1.0 - fc * t);
        if (e->normal_threshold != 0.0) {
          u = std::min(u, 1.0 - fn * t);
          if (!(u > 0.0)) u = 0.0;
        }
        if (e->depth_threshold != 0.0) {
          // With 3 depth edges among 12 neighbours and t = 2, u is at most 1 - 0.25 * 2 = 0.5, an
          // even mix of pixel and edge colour.
          u = std::min(u, 1.0 - fd * t);
          if (!(u > 0.0)) u = 0.0;
        }
        Colour edge{};
        // The vertical coordinate runs upwards here, from 1.0 on the top row, whereas pattern_blur
        // passes y / height.
        const Vector point{static_cast<double>(x) / width, 1.0 - static_cast<double>(y) / height, 0.0};
        Shading_Hooks.Compute_Pigment(edge, e->pigment, point, nullptr);
        for (int c = 0; c < 3; c++)
          d[c] = u != 0.0 ? static_cast<float>(u * s[c] + (1.0 - u) * edge[c]) : edge[c];
      } else {
        // The thresholds are 0 here, so red is the share of neighbours with any depth difference,
        // green the same for normals, and blue for colour.
        d[pRED] = static_cast<float>(fd);
        d[pGREEN] = static_cast<float>(fn);
        d[pBLUE] = static_cast<float>(fc);
      }
    }
  }
}

// The node owns its pigment, so it is destroyed through the hooks, the same table that created it.
void destroy_find_edges_effect(PostProcessEffect* effect) {
  FindEdgesEffect* e = static_cast<FindEdgesEffect*>(effect);
  Shading_Hooks.Destroy_Pigment(e->pigment);
  e->pigment = nullptr;
}

}  // namespace

PostProcessEffect* Create_Blur_Matrix_Effect() {
  auto* e = new_effect<BlurMatrixEffect>("blur_matrix process", apply_blur_matrix_effect, destroy_blur_matrix_effect);
  e->matrix = nullptr;
  e->divisor = 1.0;
  e->level = 0.0;
  // Zero sizes keep the apply function away from the null matrix until one has been set.
  e->columns = e->rows = 0;
  return e;
}

PostProcessEffect* Create_Pattern_Blur_Effect() {
  auto* e = new_effect<PatternBlurEffect>("pattern_blur post process", apply_pattern_blur_effect, Destroy_Effect_Pigment);
  e->pigment = Shading_Hooks.Create_Pigment();
  e->amount = 0.2;
  e->count_offset = 0.0;
  e->sum_offset = 0.0;
  return e;
}

// At amount 1 each channel becomes the brighter of pixel and blur before clipping, and radius 3
// gives a 7 by 7 window.
PostProcessEffect* Create_Soft_Glow_Effect() {
  auto* e = new_effect<SoftGlowEffect>("soft glow", apply_soft_glow_effect, release_gaussian);
  e->weights = nullptr;
  e->amount = 1.0;
  e->radius = 3.0;
  return e;
}

PostProcessEffect* Create_Cartoon_Effect() {
  auto* e = new_effect<CartoonEffect>("cartoon", apply_cartoon_effect, release_cartoon);
  e->weights = nullptr;
  // Both tables must start null, because the apply function frees any that are left over before it
  // makes new ones.
  e->tones = nullptr;
  e->radius = 4.0;
  e->hue_tolerance = 0.1;
  e->brightness_tolerance = 0.2;
  return e;
}

// The defaults switch on all three criteria, and radius 2 with contrast 1 gives the edge factor 2.
PostProcessEffect* Create_Find_Edges_Effect() {
  auto* e = new_effect<FindEdgesEffect>("edges post process", apply_find_edges_effect, destroy_find_edges_effect);
  e->pigment = Shading_Hooks.Create_Pigment();
  e->depth_threshold = 0.6;
  e->normal_threshold = 0.6;
  e->colour_threshold = 0.6;
  e->radius = 2.0;
  e->contrast = 1.0;
  return e;
}
