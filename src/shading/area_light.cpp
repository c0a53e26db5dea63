/*
 * Softens shadows by testing an area light at positions on a grid and averaging the results. A
 * call first samples the four corners of the grid, then recurses into quadrants where the corners
 * disagree or a minimum depth is not yet reached. The light itself carries the working state: its
 * centre is moved to each sample position, its axes may be turned towards the point, and its grid
 * caches sampled colours. One light can therefore serve only one point at a time.
 */
#include "shading/area_light.h"

#include <algorithm>
#include <cmath>

#include "core/random.h"
#include "core/ray.h"
#include "shading/light_ray.h"
#include "shading/light_source.h"
#include "shading/shadows.h"

namespace {

// Grid cells whose red channel is negative have not been sampled yet.
constexpr float UNSAMPLED = -1.0f;
// Largest colour distance between neighbouring corners that still counts as even lighting;
// anything above it splits the region.
constexpr double COLOUR_DIFFERENCE = 0.1;

// The offset of grid position (x, y) from the light's centre.
void sample_offset(const LightSource* light, double x, double y, Vector& offset) {
  const int size1 = light->Area_Size1, size2 = light->Area_Size2;
  // Maps grid indices to -0.5..0.5 along the axis: with 5 samples, 0 gives -0.5, 2 gives 0 and 4
  // gives 0.5. A single sample sits at the centre, which also avoids dividing by zero.
  double a = size1 < 2 ? 0.0 : x / (size1 - 1) - 0.5;
  double b = size2 < 2 ? 0.0 : y / (size2 - 1) - 0.5;
  if (light->Circular) {
    // The square squeezed onto a disc; the small shift keeps the centre off 0 / 0.
    a += 0.001;
    b += 0.001;
    // Scales the point so its distance from the centre equals its larger coordinate: a corner near
    // (0.5, 0.5) shrinks by about 0.707 to radius 0.5, while edge midpoints barely move.
    const double m = std::max(std::fabs(a), std::fabs(b));
    const double s = m / std::sqrt(a * a + b * b);
    a *= s;
    b *= s;
  }
  VScale(offset, light->Axis1, a);
  VAddScaled(offset, offset, b, light->Axis2);
}

// The part of v perpendicular to the unit vector d, at the given length; zero when v lies
// along d.
void perpendicular(Vector& result, const Vector& v, const Vector& d, double length) {
  Vector inner;
  // For unit d, d x (v x d) is v less its component along d.
  VCross(inner, v, d);
  VCross(result, d, inner);
  const double l = VLength(result);
  if (l > 1e-10) VScale(result, result, length / l);
  else Make_Vector(result, 0, 0, 0);
}

// Turns the axes to face the point, both at the length of the first.  An axis that lies
// along the view (or both along one line) would collapse the area: it is replaced by the
// direction across the other.
void orient_axes(LightSource* light, const Ray* eye_ray, const Vector& point) {
  Ray ray;
  double distance = 0.0;
  area_light_ray(light, distance, &ray, eye_ray, point);
  Vector d;
  VScale(d, ray.Direction, -1.0);
  const double length = VLength(light->Axis1);
  Vector a1, a2;
  perpendicular(a1, light->Axis1, d, length);
  perpendicular(a2, light->Axis2, d, length);
  if (VLength(a1) == 0.0 && VLength(a2) == 0.0) return;
  if (VLength(a1) == 0.0) {
    VCross(a1, a2, d);
    VScale(a1, a1, length / VLength(a1));
  }
  Vector across;
  VCross(across, a1, a2);
  // The cross product grows with the square of the length, so the limit does too and the parallel
  // test does not depend on the light's size.
  if (VLength(a2) == 0.0 || VLength(across) < 1e-10 * length * length) {
    VCross(a2, d, a1);
    VScale(a2, a2, length / VLength(a2));
  }
  light->Axis1 = a1;
  light->Axis2 = a2;
  if (light->Area_Size1 < 2 || light->Area_Size2 < 2) light->Orient = 0;
}

}  // namespace

void area_light_ray(const LightSource* light, double& distance, Ray* light_ray, const Ray* eye_ray,
                    const Vector& point) {
  Light_Ray_Towards(light, point, light_ray, distance);
  Make_Light_Ray_Parallel(light, light_ray, distance);
  Copy_Ray_Interiors(light_ray, eye_ray);
}

void area_light_shadow(LightSource* light, double& distance, Ray* light_ray, const Ray* eye_ray, const Vector& point,
                       Colour& colour, int u_lo, int v_lo, int u_hi, int v_hi, int level) {
  // All-zero bounds at level 0 request the whole grid; recursive calls pass level 1 or more, so
  // they never reset the grid or axes.
  const bool outermost = level == 0 && u_lo == 0 && v_lo == 0 && u_hi == 0 && v_hi == 0;
  const bool turned = light->Orient_Or_Circular != 0;
  Vector saved_axis1{}, saved_axis2{};
  if (outermost) {
    for (int u = 0; u < light->Area_Size1; u++)
      for (int v = 0; v < light->Area_Size2; v++) light->Light_Grid[u][v][pRED] = UNSAMPLED;
    u_hi = light->Area_Size1 - 1;
    v_hi = light->Area_Size2 - 1;
    if (turned) {
      saved_axis1 = light->Axis1;
      saved_axis2 = light->Axis2;
    }
    if (light->Orient) orient_axes(light, eye_ray, point);
  }

  const Vector saved_centre = light->Center;
  const int corner_u[4] = {u_lo, u_hi, u_lo, u_hi};
  const int corner_v[4] = {v_lo, v_lo, v_hi, v_hi};
  Colour sample[4];
  for (int k = 0; k < 4; k++) {
    Colour& cell = light->Light_Grid[corner_u[k]][corner_v[k]];
    // Quadrants can share corners, and a one-wide grid repeats them; a cached cell saves tracing
    // the shadow again.
    if (cell[pRED] >= 0.0f) {
      sample[k] = cell;
      continue;
    }
    double x = corner_u[k], y = corner_v[k];
    if (light->Jitter) {
      x += Next_Rand() * RAND_FRACTION - 0.5;
      y += Next_Rand() * RAND_FRACTION - 0.5;
    }
    Vector offset;
    sample_offset(light, x, y, offset);
    VAdd(light->Center, saved_centre, offset);
    area_light_ray(light, distance, light_ray, eye_ray, point);
    sample[k] = colour;
    shadow_samples(light, distance, light_ray, sample[k]);
    cell = sample[k];
  }
  // Must precede the recursion, because nested calls take the current centre as the base for their
  // offsets.
  light->Center = saved_centre;

  const bool larger_than_cell = u_hi - u_lo > 1 || v_hi - v_lo > 1;
  if (larger_than_cell &&
      (level < light->Adaptive_Level || Colour_Distance(sample[0], sample[1]) > COLOUR_DIFFERENCE ||
       Colour_Distance(sample[1], sample[3]) > COLOUR_DIFFERENCE ||
       Colour_Distance(sample[3], sample[2]) > COLOUR_DIFFERENCE ||
       Colour_Distance(sample[2], sample[0]) > COLOUR_DIFFERENCE)) {
    // An even span shares its middle line, an odd one does not: 0..4 splits into 0..2 and 2..4,
    // 0..3 into 0..1 and 2..3.
    const int mu_lo = (u_lo + u_hi) / 2, mu_hi = (u_lo + u_hi + 1) / 2;
    const int mv_lo = (v_lo + v_hi) / 2, mv_hi = (v_lo + v_hi + 1) / 2;
    const int quadrant[4][4] = {{u_lo, v_lo, mu_lo, mv_lo},
                                {mu_hi, v_lo, u_hi, mv_lo},
                                {u_lo, mv_hi, mu_lo, v_hi},
                                {mu_hi, mv_hi, u_hi, v_hi}};
    for (int k = 0; k < 4; k++) {
      area_light_ray(light, distance, light_ray, eye_ray, point);
      sample[k] = colour;
      area_light_shadow(light, distance, light_ray, eye_ray, point, sample[k], quadrant[k][0], quadrant[k][1],
                        quadrant[k][2], quadrant[k][3], level + 1);
    }
  }

  // The incoming colour is overwritten only here, since every sample and quadrant above starts
  // from it.
  for (int ch = pRED; ch <= pBLUE; ch++)
    colour[ch] = (sample[0][ch] + sample[1][ch] + sample[2][ch] + sample[3][ch]) / 4.0f;
  for (int ch = pFILTER; ch <= pTRANSM; ch++)
    colour[ch] += (sample[0][ch] + sample[1][ch] + sample[2][ch] + sample[3][ch]) / 4.0f;

  if (outermost && turned) {
    light->Axis1 = saved_axis1;
    light->Axis2 = saved_axis2;
  }
}
