// Depth of field as an image effect: pixels inside the focus zone stay crisp, pixels beyond
// it gather a blurred average (keeping in-focus foreground out of it), pixels in front of
// it spread their colour over their surroundings.
#include "image/post_focal_blur.h"

#include <algorithm>
#include <cmath>

#include "core/memory.h"

namespace {

// Safe to call repeatedly: the rows share one block, freed through the first pointer, and the
// reset to null makes the next call do nothing.
void free_weights(FocalBlurEffect* e) {
  if (e->weights != nullptr) {
    if (e->weight_rows > 0 && e->weights[0] != nullptr) MEM_FREE(e->weights[0]);
    MEM_FREE(e->weights);
  }
  e->weights = nullptr;
  e->weight_rows = 0;
}

// Frees only the weights; Destroy_Post_Effects frees the effect itself afterwards.
void Destroy_Focal_Blur_Effect(PostProcessEffect* effect) { free_weights(static_cast<FocalBlurEffect*>(effect)); }

// Adds weighted colours into destination and their weights into a parallel array, then divides one
// by the other. Near pixels also write to their neighbours, before and after them in scan order,
// so clearing must precede the whole pass and dividing must follow it.
void Apply_Focal_Blur_Effect(PostProcessEffect* effect, Colour** source, Colour** destination, double** depth,
                             Colour**, Vector**, Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {
  FocalBlurEffect* e = static_cast<FocalBlurEffect*>(effect);
  const double Fp = e->focal_distance, F = e->focal_range, K = e->occlusion;
  const int B = e->max_blur;
  // The focus zone runs from Fp to Fp + F, with zc at its middle.
  const double zc = Fp + F / 2.0, hw = F / 2.0;
  const double v = width * 0.0015625;
  // Blur radius behind the zone: 0 at its far edge, v at zc + 2F, where the root is 2.
  auto rb = [&](double d) { return v * std::max(std::sqrt(2.0 * (d - zc) / F) - 1.0, 0.0); };
  // Radius in front: 0 at Fp, v at half that distance. An untraced pixel's depth of -1 gives a
  // negative radius and so stays in focus.
  auto rn = [&](double d) { return v * (Fp / d - 1.0); };

  free_weights(e);
  const size_t h = static_cast<size_t>(height), w = static_cast<size_t>(width);
  // Held by the effect, not a local, so Release can still free it if Apply does not reach its end.
  e->weights = MEM_NEW_ARRAY(double*, h, "post process");
  e->weight_rows = height;
  double* block = MEM_NEW_ARRAY(double, h * w, "post process");
  for (size_t i = 0; i < h; i++) e->weights[i] = block + i * w;
  double** weight = e->weights;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) Make_ColourA(destination[y][x], 0, 0, 0, 0, 0);

  auto add = [&](int tx, int ty, const Colour& c, double k) {
    Colour& d = destination[ty][tx];
    for (int i = 0; i < 3; i++) d[i] = static_cast<float>(d[i] + k * c[i]);
    weight[ty][tx] += k;
  };

  Post_Effect_Progress("focal blur", -1, height);
  for (int y = 0; y < height; y++) {
    Post_Effect_Progress("focal blur", y, height);
    for (int x = 0; x < width; x++) {
      const double d = depth[y][x];
      bool far = false, near = false;
      double a = 0.0;
      if (d > zc) {
        far = d > zc + hw;
        if (far) a = rb(d);
      } else {
        near = d < Fp;
        if (near) a = rn(d);
      }
      // Without a blur limit a blurred pixel would divide by zero: it stays in focus.
      if ((!far && !near) || !(a > 0.0) || a < 0.1 || B <= 0) {
        add(x, y, source[y][x], 1.0);
        continue;
      }
      a = std::min(a, static_cast<double>(B));
      // A window wider than the image blurs no further and would only cost time.
      a = std::min(a, static_cast<double>(std::max(width, height)));
      // Rounding loses no contributor: a radius of 2.4 gives 2, and a pixel 3 away would have no
      // weight.
      const int k = static_cast<int>(std::trunc(a + 0.5));
      const int x0 = std::max(x - k, 0), x1 = std::min(x + k, width - 1);
      const int y0 = std::max(y - k, 0), y1 = std::min(y + k, height - 1);
      const double limit = std::min(a, static_cast<double>(B));
      auto falloff = [&](int cx, int cy) {
        const double r = std::sqrt(static_cast<double>((cx - x) * (cx - x) + (cy - y) * (cy - y)));
        return std::max(a - r, 0.0);
      };
      if (far) {
        double occlusion = 0.0, total = 0.0;
        for (int cy = y0; cy <= y1; cy++)
          for (int cx = x0; cx <= x1; cx++) {
            const double r = std::sqrt(static_cast<double>((cx - x) * (cx - x) + (cy - y) * (cy - y)));
            const double nd = depth[cy][cx];
            double wt = std::max(a - r, 0.0) / a;
            // Non-zero only for the centre and its four direct neighbours, since a diagonal lies
            // 1.414 away.
            const double hh = std::max(1.41 - r, 0.0);
            if (nd > zc + hw) {
              // A less blurred neighbour counts for less: radius 1 against 4 here gives a quarter,
              // so sharper detail bleeds little.
              const double q = std::min(1.0, std::min(static_cast<double>(B), rb(nd)) / limit);
              occlusion += wt * hh * (1.0 - q);
              wt *= q;
            } else {
              occlusion += std::max(wt * (1.41 - r), 0.0);
              wt = 0.0;
            }
            total += wt;
          }
        // Extra weight for the pixel's own colour beside sharper or nearer neighbours. With radius
        // 2, K = 1 and one in-focus direct neighbour it is 2 * 0.205 * 3 = 1.23.
        const double cw = a * occlusion * K * 3.0;
        // At least 1, as the centre adds 1 to total; the J values below then sum to 1.
        const double S = total + cw;
        for (int cy = y0; cy <= y1; cy++)
          for (int cx = x0; cx <= x1; cx++) {
            const bool centre = cx == x && cy == y;
            const double nd = depth[cy][cx];
            if (!centre && !(std::fabs(nd - zc) >= hw)) continue;
            double J = falloff(cx, cy) / (a * S);
            if (nd > zc + hw) J *= std::min(1.0, std::min(static_cast<double>(B), rb(nd)) / limit);
            else J = 0.0;
            if (centre) J += cw / S;
            if (J != 0.0) add(x, y, source[cy][cx], J);
          }
      } else {
        // The full window's weight normalises the spread, the part inside the image the gathering.
        double all = 0.0, inside = 0.0;
        for (int cy = y - k; cy <= y + k; cy++)
          for (int cx = x - k; cx <= x + k; cx++) {
            const double c = falloff(cx, cy) / a;
            all += c;
            if (cx >= 0 && cx < width && cy >= 0 && cy < height) inside += c;
          }
        for (int cy = y0; cy <= y1; cy++)
          for (int cx = x0; cx <= x1; cx++) {
            const double c = falloff(cx, cy);
            const double I = c / (a * inside);
            if (!(I != 0.0)) continue;
            add(x, y, source[cy][cx], I);
            // Spread weights sum to the radius, less what falls outside the image: at radius 2,
            // about 0.48 here and 0.24 per direct neighbour.
            add(cx, cy, source[y][x], c / all);
          }
      }
    }
  }

  for (int y = 0; y < height; y++) {
    Post_Abort_Test();
    for (int x = 0; x < width; x++) {
      Colour& d = destination[y][x];
      // A sharp pixel that received 0.24 from a near one is divided by 1.24.
      const double wt = weight[y][x];
      if (wt > 0.0) Scale_Colour(d, d, 1.0 / wt);
      else d = source[y][x];
      // Only three channels were accumulated, so filter and transmit come from the source.
      d[pFILTER] = source[y][x][pFILTER];
      d[pTRANSM] = source[y][x][pTRANSM];
    }
  }
  free_weights(e);
}

}  // namespace

PostProcessEffect* Create_Focal_Blur_Effect() {
  FocalBlurEffect* e = MEM_NEW(FocalBlurEffect, "focal blur");
  e->next = nullptr;
  e->Apply = Apply_Focal_Blur_Effect;
  e->Release = Destroy_Focal_Blur_Effect;
  e->focal_distance = 0.0;
  e->focal_range = 2e10;
  e->occlusion = 0.0;
  // With a limit of 0, Apply copies every pixel unblurred.
  e->max_blur = 0;
  e->weights = nullptr;
  e->weight_rows = 0;
  return e;
}
