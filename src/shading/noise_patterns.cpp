/*
 * Turns a point into a pattern value using lattice noise, turbulence or a set of wave sources. The
 * noise kinds shape one sample or sum octaves of it. Marble, wood and agate distort a simple
 * coordinate with the settings of a warp found in the pattern's own list, and fall back to the
 * undistorted form when there is none. Ripples and waves average a sine over shared source tables,
 * which have to be prepared before they are read.
 */
#include "shading/noise_patterns.h"

#include <cmath>

#include "core/noise.h"
#include "core/portable_math.h"
#include "shading/warp.h"

namespace {

// Octaves of the fixed fractal sums.
constexpr int WRINKLES_OCTAVES = 10;
constexpr int GRANITE_OCTAVES = 6;
// Agate's value is raised to this power to sharpen its bands.
constexpr double AGATE_SHARPNESS = 0.77;

}  // namespace

double bozo_pattern(const Vector& point, const TPATTERN*) { return Solid_Noise(point); }

double dents_pattern(const Vector& point, const TPATTERN*) {
  const double n = Solid_Noise(point);
  return n * n * n;
}

// Each octave doubles the frequency and halves the weight. The ten weights add up to about 1.998,
// so the final half brings the sum back to the range of a single noise value.
double wrinkles_pattern(const Vector& point, const TPATTERN*) {
  double sum = 0.0;
  double scale = 1.0;
  for (int i = 0; i < WRINKLES_OCTAVES; i++) {
    Vector p;
    VScale(p, point, scale);
    sum += Solid_Noise(p) / scale;
    scale *= 2.0;
  }
  return 0.5 * sum;
}

double granite_pattern(const Vector& point, const TPATTERN*) {
  double sum = 0.0;
  double scale = 1.0;
  for (int k = 0; k < GRANITE_OCTAVES; k++) {
    Vector p;
    VScale(p, point, 4.0 * scale);
    // The absolute distance from 0.5 folds the noise, which leaves a crease wherever it crosses
    // that value.
    sum += std::fabs(0.5 - Solid_Noise(p)) / scale;
    scale *= 2.0;
  }
  return sum;
}

double marble_pattern(const Vector& point, const TPATTERN* tpat) {
  const Warp* w = last_warp_of_kind(tpat->warps);
  if (w == nullptr) return point[X];
  return point[X] + Scalar_Turbulence(point, w->Vals.Turb) * w->Vals.Turb.turbulence[X];
}

double wood_pattern(const Vector& point, const TPATTERN* tpat) {
  const double x = point[X], y = point[Y];
  const Warp* w = last_warp_of_kind(tpat->warps);
  if (w == nullptr) return std::sqrt(x * x + y * y);
  const Turbulence_Warp_Data& t = w->Vals.Turb;
  Vector v;
  Vector_Turbulence(v, point, t);
  const double sx = Sine_Ramp((x + v[X]) * t.turbulence[X]);
  const double sy = Sine_Ramp((y + v[Y]) * t.turbulence[Y]);
  return std::sqrt((x + sx) * (x + sx) + (y + sy) * (y + sy));
}

double agate_pattern(const Vector& point, const TPATTERN* tpat) {
  const Warp* w = last_warp_of_kind(tpat->warps);
  const double t = w != nullptr ? Scalar_Turbulence(point, w->Vals.Turb) : 0.0;
  double a = (Sine_Ramp(1.1 * point[Z] + 1.3 * tpat->Vals.Agate_Turb_Scale * t) + 1.0) / 2.0;
  // A negative base with a fractional exponent has no real power, so the value is clamped first.
  if (a < 0.0) a = 0.0;
  if (a > 1.0) a = 1.0;
  return kmath::pow(a, AGATE_SHARPNESS);
}

double ripples_pattern(const Vector& point, const TPATTERN* tpat) {
  const int n = Prepare_Wave_Tables();
  // Without sources the average is that of an empty sum.
  if (n <= 0) return 0.5;
  double sum = 0.0;
  for (int i = 0; i < n; i++) {
    double d = VDist(point, Wave_Sources[i]);
    // At a source itself the distance is taken as 1.
    if (d == 0.0) d = 1.0;
    sum += Sine_Ramp(d * tpat->frequency + tpat->phase);
  }
  return (sum / n + 1.0) * 0.5;
}

double waves_pattern(const Vector& point, const TPATTERN* tpat) {
  const int n = Prepare_Wave_Tables();
  if (n <= 0) return 0.5;
  double sum = 0.0;
  for (int i = 0; i < n; i++) {
    double d = VDist(point, Wave_Sources[i]);
    if (d == 0.0) d = 1.0;
    const double f = Wave_Frequencies[i];
    // Dividing by the frequency makes the fast waves lower than the slow ones.
    sum += Sine_Ramp(d * tpat->frequency * f + tpat->phase) / f;
  }
  return (sum / n + 2.5) * 0.2;
}
