/*
 * Derives pattern values from the surface hit or from another pigment. slope_pattern reads the
 * perturbed normal straight from the intersection, so it needs a non-null hit, and it brings in
 * the point's height only when an altitude length is set.
 */
#include "shading/slope_patterns.h"

#include <cmath>

#include "core/colour.h"
#include "core/objects.h"
#include "shading/pigment.h"

namespace {

constexpr double GREY_RED = 0.297;
constexpr double GREY_GREEN = 0.589;
constexpr double GREY_BLUE = 0.114;

// The component along a direction, read straight from the vector when the direction is a
// signed axis (code +-(axis + 1)).
double along(const Vector& v, int axis, const Vector& direction) {
  if (axis >= 1 && axis <= 3) return v[axis - 1];
  if (axis <= -1 && axis >= -3) return -v[-axis - 1];
  return VDot(v, direction);
}

}  // namespace

double slope_pattern(const Vector& point, const TPATTERN* tpat, const Intersection* intersection) {
  const auto& s = tpat->Vals.Slope;
  double slope = along(intersection->PNormal, s.Slope_Base, s.Slope_Vector);
  if (slope > 1.0) slope = 1.0;
  if (slope < -1.0) slope = -1.0;
  // Maps -1..1 to 0..1, so a normal at right angles to the slope direction gives 0.5.
  slope = (slope + 1.0) * 0.5;
  if (s.Altit_Len == 0.0f) return slope;

  double height = along(point, s.Altit_Base, s.Altit_Vector);
  if (s.Slope_Range != 0.0) slope = (slope - s.Slope_Low) / s.Slope_Range;
  if (s.Altit_Range != 0.0) height = (height - s.Altit_Low) / s.Altit_Range;
  const double f = slope * s.Slope_Len + height * s.Altit_Len;
  // fmod keeps the sign of f, so a negative sum is raised by 1: -0.25 gives 0.75, while 1.25 wraps
  // to 0.25.
  return f >= 0.0 ? std::fmod(f, 1.0) : std::fmod(f, 1.0) + 1.0;
}

double pigment_pattern_value(const Vector& point, const TPATTERN* tpat, const Intersection* intersection) {
  const Pigment* pigment = tpat->Vals.Pigment;
  if (pigment == nullptr) return 0.0;
  Colour colour;
  if (!Compute_Pigment(colour, pigment, point, intersection)) return 0.0;
  return GREY_RED * colour[pRED] + GREY_GREEN * colour[pGREEN] + GREY_BLUE * colour[pBLUE];
}
