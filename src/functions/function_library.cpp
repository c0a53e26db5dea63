/*
 * Holds the built-in routines of the function language and the table that finds them by name. A
 * routine gets its record and a point, reads its numbered parameters through P and returns one
 * value; several overwrite the point as they work, so a caller that still needs it must pass a
 * copy. Some also draw on the record's owner, sample library, pigment or exponent cache.
 * Load_Function stores the routine found for a name, and CompiledFunctionMarker carries the
 * routine that runs byte code, so that evaluators can recognise such records by comparing
 * pointers.
 */
#include "functions/function_library.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/colour.h"
#include "core/depth_limits.h"
#include "core/hooks.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/noise.h"
#include "core/paths.h"
#include "core/portable_math.h"
#include "core/vector.h"
#include "functions/function_vm.h"
#include "functions/isosurface.h"
#include "functions/isosurface_library.h"

namespace {

constexpr double PI_D = 3.141592653589793;
constexpr double TWO_PI_12 = 6.28318530718;
constexpr double DEGREE = 0.01745329251994;
constexpr double SQRT2 = 1.4142135623730951;
constexpr double SQRT3 = 1.7320508075688772;

// A parameter; one the scene did not give reads 0 instead of memory past the list.
inline double P(const FunctionRecord* f, int i) { return i < f->parameter_count ? f->parameters[i] : 0.0; }
// The polynomial surfaces grow steeply away from their zero set. Limiting the value to [-10, 10]
// keeps its sign and its zeros, so the surface at value 0 does not move.
inline double clamp10(double v) { return v < -10.0 ? -10.0 : (v > 10.0 ? 10.0 : v); }
inline double limit(double v, double l) { return v < -l ? -l : (v > l ? l : v); }
// fmod keeps the sign of v, so a negative remainder is moved up by one period: wrap(-1, 3) is 2.
// The period must be positive.
inline double wrap(double v, double m) {
  const double r = std::fmod(v, m);
  return r < 0.0 ? r + m : r;
}
inline double length3(const double* p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }
// Before an angle about the y axis: a point on the axis moves off it.
inline void off_axis(double* p) {
  // The change is made in the caller's array, so the coordinates must be read after this call.
  if (p[0] == 0.0 && p[2] == 0.0) p[0] = 1e-6;
}
// Compares the bytes, so only the double 1.0 itself passes and not its close neighbours.
inline bool is_exactly_one(double v) {
  const double one = 1.0;
  return std::memcmp(&v, &one, sizeof v) == 0;
}
// The section shapes of the helices and the spiral.
inline double section(double a, double b, double e) {
  // The exponent e shapes the section: 1 is a circle, 0 a square, and values between them a
  // rounded square. For a = 3 and b = 4, e = 1 gives 5 and e = 0 gives 4. Zero needs its own
  // branch because the power form divides by e.
  if (is_exactly_one(e)) return std::sqrt(a * a + b * b);
  if (e != 0.0) return kmath::pow(kmath::pow(std::fabs(a), 2.0 / e) + kmath::pow(std::fabs(b), 2.0 / e), e / 2.0);
  return std::max(std::fabs(a), std::fabs(b));
}

// The curve in x and y, revolved about the y axis when the switch is on.
void revolution(double* p, double s, double o, double a) {
  // With the switch s off, the point stays as it is and the curve extends along z. Otherwise x
  // becomes the distance from the y axis less the offset o, and the pair is turned by a degrees.
  // The point (3, 1, 4) with o = 2 has r = 3: a = 0 gives (3, 1) and a = 90 gives (-1, 3). z keeps
  // its old value, so a caller must use only x and y afterwards.
  if (s <= 0.0) return;
  const double r = std::sqrt(p[0] * p[0] + p[2] * p[2]) - o;
  const double A = a * DEGREE;
  if (A != 0.0) {
    const double x = r * kmath::cos(A) - p[1] * kmath::sin(A);
    const double y = p[1] * kmath::cos(A) + r * kmath::sin(A);
    p[0] = x;
    p[1] = y;
  } else {
    p[0] = r;
  }
}

// The evaluator of byte code records: it hands the point on to the byte code evaluation.
double f_imp_func(FunctionRecord* f, double* p) { return Evaluate_Function_At(f, p[0], p[1], p[2]); }
double f_r(FunctionRecord*, double* p) { return length3(p); }
// The angle about the y axis, 0 towards +z and half pi towards +x.
double f_th(FunctionRecord*, double* p) { return kmath::atan2(p[0], p[2]); }
// The angle away from the y axis, 0 on its upper half and pi on its lower half.
double f_ph(FunctionRecord*, double* p) { return kmath::atan2(std::sqrt(p[0] * p[0] + p[2] * p[2]), p[1]); }
double f_sphere(FunctionRecord* f, double* p) { return length3(p) - P(f, 0); }

double f_helix1(FunctionRecord* f, double* p) {
  off_axis(p);
  const double x = p[0], y = p[1], z = p[2];
  const double r = std::sqrt(x * x + z * z);
  // Multiplying the angle by P(f, 0) and wrapping it folds that many strands onto one. With P(f,
  // 0) = 2 and P(f, 1) = 1 the pattern repeats every pi along y.
  const double phi = wrap(P(f, 0) * (kmath::atan2(z, x) + P(f, 1) * y), TWO_PI_12);
  // Subtracting pi puts the strand's middle at 0, and the division turns the phase back into a
  // height, scaled by P(f, 4). Those three parameters must therefore not be 0.
  double w = (phi - PI_D) / P(f, 4) / (P(f, 0) * P(f, 1));
  double u = r - P(f, 3);
  p[0] = u;
  p[2] = w;
  const double e = P(f, 5);
  double d;
  if (is_exactly_one(e)) {
    d = std::sqrt(w * w + u * u);
  } else {
    // Turns the section by P(f, 6) degrees. A circular section looks the same at any angle, so the
    // branch above skips this. Both new coordinates are computed before either is stored, because
    // each needs the old pair.
    if (P(f, 6) != 0.0) {
      const double B = P(f, 6) * DEGREE;
      const double w2 = u * kmath::sin(B) + w * kmath::cos(B);
      const double u2 = u * kmath::cos(B) - w * kmath::sin(B);
      w = w2;
      u = u2;
    }
    d = section(w, u, e);
  }
  // The value is zero where the section distance equals P(f, 2); r + P(f, 3) limits that distance
  // from above.
  return std::min(d, r + P(f, 3)) - P(f, 2);
}

double f_helix2(FunctionRecord* f, double* p) {
  // At height y the strand's centre sits at angle a on a circle of radius P(f, 3). The point is
  // taken relative to that centre and turned by a, so u runs outwards and w along the circle. No
  // angle of the point itself is needed, so points on the axis need no special care.
  const double a = P(f, 1) * p[1];
  const double c = p[0] - P(f, 3) * kmath::cos(a), b = p[2] - P(f, 3) * kmath::sin(a);
  const double u = c * kmath::cos(a) + b * kmath::sin(a);
  const double w = b * kmath::cos(a) - c * kmath::sin(a);
  p[0] = u;
  p[2] = w;
  return section(w, u, P(f, 5)) - P(f, 2);
}

double spiral_value(FunctionRecord* f, double* p) {
  off_axis(p);
  const double x = p[0], y = p[1], z = p[2];
  const double r = std::sqrt(x * x + z * z);
  // One full turn of the angle adds P(f, 0), the gap between neighbouring arms, and g is the
  // offset from the middle of an arm. With a gap of 1 and angle 0, r = 2.5 gives g = 0 and r = 2
  // gives -0.5.
  const double g = std::fmod(r + P(f, 0) * kmath::atan2(z, x) * 0.15915494309188485, P(f, 0)) - P(f, 0) / 2.0;
  const double h = section(y, g, P(f, 5));
  const double len = std::sqrt(x * x + y * y + z * z);
  // The outer maximum cuts the spiral off at a ball of radius P(f, 2) around the origin.
  return std::max(len - P(f, 2), std::min(h, len) - P(f, 1));
}
double f_spiral(FunctionRecord* f, double* p) { return spiral_value(f, p); }
double f_func_8(FunctionRecord* f, double* p) { return spiral_value(f, p); }

double f_mesh1(FunctionRecord* f, double* p) {
  const double x = p[0], y = p[1], z = p[2];
  const double p0 = P(f, 0), p1 = P(f, 1), p2 = P(f, 2), p3 = P(f, 3), p4 = P(f, 4);
  // The scaled distance from a strand, with e across it in the horizontal plane and g the height
  // difference. p2 and p4 weigh the two.
  auto strand = [&](double e, double g) { return std::sqrt((p2 * e) * (p2 * e) + (p4 * g) * (p4 * g)); };
  const double cz = kmath::cos(PI_D * z / p1), cx = kmath::cos(PI_D * x / p0);
  // Two sets of strands run along z and two along x. Within a pair the second set is shifted by
  // half a period and waves the opposite way, which makes the strands weave. With p0 = 1 the first
  // set lies at odd x and the second at even x. The minimum joins all four, and p0 and p1 must not
  // be 0 because the cosines divide by them.
  double d = strand(std::fabs(wrap(x, 2 * p0) - p0), y - p3 * cz);
  d = std::min(d, strand(std::fabs(wrap(x - p0, 2 * p0) - p0), y + p3 * cz));
  d = std::min(d, strand(std::fabs(wrap(z, 2 * p1) - p1), y + p3 * cx));
  d = std::min(d, strand(std::fabs(wrap(z - p1, 2 * p1) - p1), y - p3 * cx));
  return d;
}

// The box is the half sizes around the origin, or the container box of the isosurface the
// function belongs to (a sphere container gives no box: the half sizes stay).
double f_rounded_box(FunctionRecord* f, double* p) {
  const double r = P(f, 0);
  // The owner is an untyped pointer that is read here as an isosurface, so a record given to this
  // routine must have that kind of owner or none.
  const auto* iso = static_cast<const Isosurface*>(f->owner);
  const Box* container = iso != nullptr && iso->container_kind == ISOSURFACE_CONTAINER_BOX ? &iso->container : nullptr;
  double e2 = 0.0;
  for (int i = 0; i < 3; i++) {
    const double high = container != nullptr ? container->Corner2[i] : P(f, i + 1);
    const double low = container != nullptr ? container->Corner1[i] : -P(f, i + 1);
    // How far the point lies outside the inner box, which is the full box shrunk by r on each
    // side, and 0 within it. With half sizes 1 and r = 0.2, the point (1.2, 0, 0) is 0.4 beyond
    // the inner face, so the result is 0.2 less the final 1e-6.
    const double e = std::max({0.0, p[i] - (high - r), (low + r) - p[i]});
    p[i] = e;
    e2 += e * e;
  }
  // The 1e-6 puts points exactly on a flat face slightly inside, with the value -1e-6 instead of
  // 0.
  return std::sqrt(e2) - r - 1e-6;
}

double f_torus(FunctionRecord* f, double* p) {
  const double a = std::sqrt(p[0] * p[0] + p[2] * p[2]) - P(f, 0);
  return std::sqrt(a * a + p[1] * p[1]) - P(f, 1);
}

// Positive inside and negative outside, the reverse of the sphere: with positive exponents the
// origin gives 1. Both parameters are divisors and must not be 0.
double f_superellipsoid(FunctionRecord* f, double* p) {
  const double e = P(f, 0), n = P(f, 1);
  const double a = kmath::pow(std::fabs(p[0]), 2.0 / e) + kmath::pow(std::fabs(p[1]), 2.0 / e);
  return 1.0 - kmath::pow(kmath::pow(a, e / n) + kmath::pow(std::fabs(p[2]), 2.0 / n), n / 2.0);
}

// The algebraic cylinders: revolution by p2, p3, p4, limited to [-p1, p1].
double f_algbr_cyl1(FunctionRecord* f, double* p) {
  revolution(p, P(f, 2), P(f, 3), P(f, 4));
  // Folded after the revolution, because r less the offset can be negative; the curve is thus
  // mirrored onto negative x.
  p[0] = std::fabs(p[0]);
  const double x = p[0], X = x * x, Y = p[1] * p[1];
  return limit(P(f, 0) * (x * x * x - X + Y), P(f, 1));
}
double f_algbr_cyl2(FunctionRecord* f, double* p) {
  revolution(p, P(f, 2), P(f, 3), P(f, 4));
  // From here the cylinders are polynomials in x and y alone, scaled by P(f, 0) before the limit.
  // A larger scale steepens the value near the surface without moving its zeros.
  const double y = p[1], X = p[0] * p[0], Y = y * y;
  return limit(-P(f, 0) * (2 * X * X - 3 * X * y + Y + Y * Y - 2 * Y * y), P(f, 1));
}
double f_algbr_cyl3(FunctionRecord* f, double* p) {
  revolution(p, P(f, 2), P(f, 3), P(f, 4));
  const double x = p[0], y = p[1], X = x * x, Y = y * y;
  return limit(-P(f, 0) * (X * X + X * Y - 2 * X * y - Y * x + Y), P(f, 1));
}
double f_algbr_cyl4(FunctionRecord* f, double* p) {
  revolution(p, P(f, 2), P(f, 3), P(f, 4));
  const double y = p[1], X = p[0] * p[0], Y = y * y;
  return limit(-P(f, 0) * (X * X + 2 * X * Y + 3 * X * y + Y * Y - Y * y), P(f, 1));
}

// Lower case names are the coordinates and upper case names their squares. The casts to void mark
// all six as used, since many formulas need only some. The macro copies the point, so anything
// that changes p must come before it. Within a routine that uses it, X, Y and Z hide the axis
// indices of the same names that the data routines use.
#define XYZ                                                 \
  const double x = p[0], y = p[1], z = p[2];                \
  const double X = x * x, Y = y * y, Z = z * z;             \
  (void)x; (void)y; (void)z; (void)X; (void)Y; (void)Z

// The surface polynomials from here to Enneper share one form: P(f, 0) scales the polynomial and
// clamp10 limits the result. The sign put on P(f, 0) decides which side of the surface is
// negative, so it must stay with its formula.
double f_bicorn(FunctionRecord* f, double* p) {
  XYZ;
  const double a = P(f, 1), t = X + Z + 2 * a * y - a * a;
  return clamp10(P(f, 0) * (Y * (a * a - X - Z) - t * t));
}
double f_bifolia(FunctionRecord* f, double* p) {
  XYZ;
  const double s = X + Y + Z;
  return clamp10(P(f, 0) * (P(f, 1) * y * (X + Z) - s * s));
}
double f_boy_surface(FunctionRecord* f, double* p) {
  XYZ;
  const double R = X + Y, w = 1 - z;
  const double v = 64 * z * w * w * w * Z - 48 * w * w * Z * (3 * R + 2 * Z) +
                   12 * z * w * (27 * R * R - 24 * R * Z + 36 * SQRT2 * y * z * (Y - 3 * X) + 4 * Z * Z) +
                   (9 * R - 2 * Z) * (108 * SQRT2 * x * z * (X - 3 * Y) - 81 * R * R - 72 * R * Z + 4 * Z * Z);
  return clamp10(P(f, 0) * P(f, 1) * v);
}
double f_ovals_of_cassini(FunctionRecord* f, double* p) {
  XYZ;
  const double a = P(f, 1), s = X + Y + Z + a * a;
  return clamp10(P(f, 0) * (a * a * P(f, 3) * (X + Z) + P(f, 2) * P(f, 2) - s * s));
}
double f_cubic_saddle(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(P(f, 0) * (y * y * y - x * x * x + z));
}
double f_cushion(FunctionRecord* f, double* p) {
  XYZ;
  const double d = X - z;
  return clamp10(P(f, 0) * (X + X * Z - Z * Z - 2 * X * z + 2 * z * z * z - Z - d * d - Y * Y - 2 * X * Y - Y * Z +
                            Y * (2 * z + 1)));
}
double f_devils_curve(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(-P(f, 0) * (X * X + 2 * X * Z - 0.36 * X - Y * Y + 0.25 * Y + Z * Z));
}
double f_devils_curve2d(FunctionRecord* f, double* p) {
  // The 2D curves pass revolution the three parameters that follow their own: 3 to 5 here, and 4
  // to 6 for Piriform2D and Strophoid2D. After it they read only x and y.
  revolution(p, P(f, 3), P(f, 4), P(f, 5));
  const double X = p[0] * p[0], Y = p[1] * p[1];
  return clamp10(-P(f, 0) * (X * (X - P(f, 1) * P(f, 1)) - Y * (Y - P(f, 2) * P(f, 2))));
}
double f_dupin_cyclid(FunctionRecord* f, double* p) {
  XYZ;
  const double p1 = P(f, 1), p2 = P(f, 2), p3 = P(f, 3), p4 = P(f, 4), p5 = P(f, 5);
  const double A = p2 * p2 - p4 * p4 - (p3 - p1) * (p3 - p1);
  const double B = p2 * p2 - p4 * p4 - (p3 + p1) * (p3 + p1);
  const double E = p3 * x + p4 * y, S = X + Y + Z, p52 = p5 * p5;
  return clamp10(-P(f, 0) * (A * B * S * S +
                             2 * p52 * S * ((2 * E - p52) * (p1 * p1 + p2 * p2 - p3 * p3 - p4 * p4) - 4 * p2 * p2 * p4 * y) +
                             p52 * p52 * (p52 * p52 + 4 * (p1 * p1 * Y + (E - p52) * E))));
}
double f_folium_surface(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(P(f, 0) * ((Y + Z) * ((P(f, 2) - 4 * P(f, 1)) * x + 1) + X * (P(f, 2) + 1)));
}
double f_folium_surface2d(FunctionRecord* f, double* p) {
  revolution(p, P(f, 3), P(f, 4), P(f, 5));
  const double x = p[0], X = x * x, Y = p[1] * p[1];
  return clamp10(-P(f, 0) * ((P(f, 2) + 1) * X + ((P(f, 2) - 4 * P(f, 1)) * x + 1) * Y));
}
double f_torus_gumdrop(FunctionRecord* f, double* p) {
  XYZ;
  const double D = Y + Z;
  return clamp10(-P(f, 0) * (4 * (D * D + X * X) + 17 * X * D - 20 * (X + D) + 17));
}
double f_hunt_surface(FunctionRecord* f, double* p) {
  XYZ;
  const double G = X + Y + Z - 13, H = Y + 3 * X - 4 * Z - 12;
  return clamp10(-P(f, 0) * (4 * G * G * G + 27 * H * H));
}
double f_hyperbolic_torus(FunctionRecord* f, double* p) {
  XYZ;
  // The parameters enter only as squares, so their signs make no difference.
  const double l = P(f, 1) * P(f, 1), m = P(f, 2) * P(f, 2), o = l + m;
  return clamp10(-P(f, 0) * (X * X + 2 * X * Y - 2 * X * Z - 2 * X * o + Y * Y - 2 * Y * Z + Z * Z + 2 * Z * o +
                             (l - m) * (l - m) + 2 * Y * (l - m)));
}
double f_kampyle(FunctionRecord* f, double* p) {
  XYZ;
  const double b = P(f, 1), c = P(f, 2);
  return clamp10(-P(f, 0) * (Y + Z - c * c * X * X + b * b * c * c * X));
}
double f_kampyle2d(FunctionRecord* f, double* p) {
  revolution(p, P(f, 3), P(f, 4), P(f, 5));
  const double X = p[0] * p[0], Y = p[1] * p[1], b = P(f, 1), c = P(f, 2);
  return clamp10(-P(f, 0) * (Y - c * c * X * X + b * c * c * c * X));
}
double f_klein_bottle(FunctionRecord* f, double* p) {
  XYZ;
  const double e = X + Y + Z - 2 * y - 1;
  return clamp10(-P(f, 0) * ((e * e - 8 * Z) * (X + Y + Z + 2 * y - 1) + 16 * x * z * e));
}
double f_kummer_v1(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(-P(f, 0) * (X * X + Y * Y + Z * Z - X - Y - Z - X * Y - X * Z - Y * Z + 1));
}
double f_kummer_v2(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(-P(f, 0) * (P(f, 2) * (Z * (X + Y) + X * Y) + P(f, 1) * (X + Y + Z) + P(f, 3) * x * y * z + X * X +
                             Y * Y + Z * Z - 1));
}
double f_lemniscate(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(-P(f, 0) * (X * X - X + Y + Z));
}
double f_lemniscate2d(FunctionRecord* f, double* p) {
  revolution(p, P(f, 3), P(f, 4), P(f, 5));
  const double X = p[0] * p[0], Y = p[1] * p[1], b = P(f, 1), c = P(f, 2);
  return clamp10(-P(f, 0) * (c * c * X * X - b * b * c * c * X + Y));
}
double f_paraboloid(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(-P(f, 0) * (X - y + Z));
}
double f_parabolic_torus(FunctionRecord* f, double* p) {
  XYZ;
  const double h = P(f, 1) * P(f, 1), l = P(f, 2) * P(f, 2), m = h + l;
  return clamp10(-P(f, 0) * (X * X + 2 * X * Y - 2 * X * z - X * m + Y * Y - 2 * Y * z + (h - l) * (Y + h - l) + Z +
                             z * m));
}
double f_piriform(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(P(f, 0) * (X * X - x * x * x + Y + Z));
}
double f_piriform2d(FunctionRecord* f, double* p) {
  revolution(p, P(f, 4), P(f, 5), P(f, 6));
  const double x = p[0], X = x * x, Y = p[1] * p[1], d = P(f, 3) * P(f, 3);
  return clamp10(-P(f, 0) * (Y - P(f, 1) * d * x * x * x - P(f, 2) * d * X * X));
}
double f_quartic_paraboloid(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(-P(f, 0) * (Z * Z + X * X - y));
}
double f_quartic_saddle(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(-P(f, 0) * (X * X - Z * Z - y));
}
double f_quartic_cylinder(FunctionRecord* f, double* p) {
  XYZ;
  const double b = P(f, 1) * P(f, 1), c = P(f, 2) * P(f, 2);
  return clamp10(-P(f, 0) * ((X + Z) * (c + Y) - b * c));
}
double f_steiners_roman(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(-P(f, 0) * (Z * (X + Y) + x * y * z + X * Y));
}
double f_strophoid(FunctionRecord* f, double* p) {
  XYZ;
  const double d = P(f, 3) * P(f, 3);
  return clamp10(-P(f, 0) * ((Y + Z) * (P(f, 2) - x) - P(f, 1) * d * X - d * x * x * x));
}
double f_strophoid2d(FunctionRecord* f, double* p) {
  revolution(p, P(f, 4), P(f, 5), P(f, 6));
  const double x = p[0], X = x * x, Y = p[1] * p[1], d = P(f, 3) * P(f, 3);
  return clamp10(-P(f, 0) * ((P(f, 2) - x) * Y - P(f, 1) * d * X - d * x * x * x));
}
double f_glob(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(P(f, 0) * (X * X * (x + 1) / 2 - Y - Z));
}
double f_pillow(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(P(f, 0) * (X * X + Y * Y + Z * Z - X - Y - Z));
}
double f_crossed_trough(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(P(f, 0) * (X * Z - y));
}
double f_witch_of_agnesi(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(-P(f, 0) * ((X + Z) * y + P(f, 1) * (y - 1)));
}
double f_witch_of_agnesi2d(FunctionRecord* f, double* p) {
  revolution(p, P(f, 3), P(f, 4), P(f, 5));
  const double X = p[0] * p[0], y = p[1];
  return clamp10(-P(f, 0) * (y * (X + P(f, 1) * P(f, 1)) - P(f, 2)));
}
double f_mitre(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(-P(f, 0) * (4 * X * (X + Y + Z) - Y * (1 - Y - Z)));
}
double f_heart(FunctionRecord* f, double* p) {
  XYZ;
  const double g = Y + Z + 2 * X - 1, z3 = z * z * z;
  return clamp10(-P(f, 0) * (g * g * g - 0.1 * X * z3 - Y * z3));
}
double f_torus2(FunctionRecord* f, double* p) {
  XYZ;
  // l and m are the squares of the ring radius and the tube radius. For radii 3 and 1, the point
  // (4, 0, 0) has X = 16 and o = 10, and the polynomial is 256 - 320 + 64 = 0, which is on the
  // surface.
  const double l = P(f, 1) * P(f, 1), m = P(f, 2) * P(f, 2), o = l + m;
  return clamp10(-P(f, 0) * (X * X + 2 * X * (Y + Z) + Z * Z + 2 * Y * Z + Y * Y - 2 * X * o + 2 * Y * (l - m) -
                             2 * Z * o + (l - m) * (l - m)));
}
double f_nodal_cubic(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(-P(f, 0) * (z * z * z + y * y * y - 6 * y * z));
}
double f_umbrella(FunctionRecord* f, double* p) {
  XYZ;
  return clamp10(-P(f, 0) * (X - Z * y));
}
double f_enneper(FunctionRecord* f, double* p) {
  XYZ;
  double zz = z;
  // A and B divide by this height, so heights closer to 0 than 0.2, on either side, are replaced
  // by 0.2.
  if (std::fabs(zz) < 0.2) zz = 0.2;
  p[2] = zz;
  const double A = (Y - X) / (2 * zz) + (2.0 / 9.0) * Z;
  const double B = (Y - X) / (4 * zz);
  return clamp10(-P(f, 0) * (A * A * A - 6 * B * B));
}
// The length of the point after each axis is scaled by its own parameter. From here on the
// routines return their value without clamp10.
double f_func_0(FunctionRecord* f, double* p) {
  XYZ;
  return std::sqrt(P(f, 0) * P(f, 0) * X + P(f, 1) * P(f, 1) * Y + P(f, 2) * P(f, 2) * Z);
}
double f_func_1(FunctionRecord* f, double* p) {
  XYZ;
  const double h = P(f, 0) / 2;
  // Two blobs sit at x = -h and x = h. Taking at most 1 ends each blob's reach: with P(f, 2) = 2,
  // a distance of 0.5 gives 4 * 0.25 = 1, and the term stays 0 from there outwards. Positive
  // strengths make the result negative inside.
  const double c = std::min(1.0, P(f, 2) * P(f, 2) * ((x + h) * (x + h) + Y + Z));
  const double l = std::min(1.0, P(f, 4) * P(f, 4) * ((x - h) * (x - h) + Y + Z));
  return -(P(f, 1) * (1 - c) * (1 - c) + P(f, 3) * (1 - l) * (1 - l));
}
double f_func_2(FunctionRecord* f, double* p) {
  XYZ;
  // Three exponential blobs share the origin, and in each a weighs two of the axes against the
  // third. This routine adds them, while func_3 keeps the strongest and func_4 the weakest. At the
  // origin each blob is 1, so the result here is P(f, 3) - 3 * P(f, 2), against P(f, 3) - P(f, 2)
  // for the other two.
  const double a = P(f, 0), k = P(f, 1);
  return P(f, 3) - P(f, 2) * (kmath::exp(-k * (Z + a * (X + Y))) + kmath::exp(-k * (X + a * (Y + Z))) +
                              kmath::exp(-k * (Y + a * (X + Z))));
}
double f_func_2b(FunctionRecord* f, double* p) {
  XYZ;
  // Two round blobs, one at the origin and one at x = P(f, 0), added so that they blend where they
  // meet.
  const double k = P(f, 1), d = x - P(f, 0);
  return P(f, 3) - P(f, 2) * (kmath::exp(-k * (X + Y + Z)) + kmath::exp(-k * (d * d + Y + Z)));
}
double f_func_3(FunctionRecord* f, double* p) {
  XYZ;
  const double a = P(f, 0), k = P(f, 1);
  return P(f, 3) - P(f, 2) * std::max({kmath::exp(-k * (a * (X + Y) + Z)), kmath::exp(-k * (Y + a * (X + Z))),
                                       kmath::exp(-k * (X + a * (Y + Z)))});
}
double f_func_4(FunctionRecord* f, double* p) {
  XYZ;
  const double a = P(f, 0), k = P(f, 1);
  return P(f, 3) - P(f, 2) * std::min({kmath::exp(-k * (a * (X + Y) + Z)), kmath::exp(-k * (Y + a * (X + Z))),
                                       kmath::exp(-k * (X + a * (Y + Z)))});
}
double f_func_5(FunctionRecord* f, double* p) {
  XYZ;
  // The same three blobs, with a fourth, round one of strength P(f, 4) entering with the opposite
  // sign, so it works against them around the origin.
  const double a = P(f, 0), k = P(f, 1);
  return -P(f, 2) * (P(f, 4) * kmath::exp(-P(f, 3) * (X + Y + Z)) - kmath::exp(-k * (Z + a * (X + Y))) -
                     kmath::exp(-k * (Y + a * (X + Z))) - kmath::exp(-k * (X + a * (Y + Z))));
}
double f_func_7(FunctionRecord* f, double* p) { return f_helix2(f, p); }
double f_func_9(FunctionRecord* f, double* p) {
  XYZ;
  // The radius around the y axis is a fourth degree polynomial in y with P(f, 0) to P(f, 4) as
  // coefficients. With 1 and 0.5 as the first two and the rest 0, the radius at y = 2 is 2. The
  // lower limit of -5 stops a strongly negative polynomial from raising the result without bound.
  const double c = P(f, 4) * Y * Y + P(f, 3) * Y * y + P(f, 2) * Y + P(f, 1) * y + P(f, 0);
  return std::sqrt(X + Z) - std::max(c, -5.0);
}
double f_func_10(FunctionRecord* f, double* p) {
  XYZ;
  return y - P(f, 0) * kmath::exp(-P(f, 3) * (X + Z)) * kmath::cos(P(f, 1) * x) * kmath::cos(P(f, 2) * z);
}
double f_func_11(FunctionRecord*, double* p) {
  off_axis(p);
  XYZ;
  // c is the cosine of the angle away from the y axis. q is squared before the comparison with 12,
  // so lobes of either sign count alike, and the value is negative where q * q exceeds 12.
  const double d = 2 * std::sqrt(X + Y + Z);
  const double c = kmath::cos(kmath::atan2(std::sqrt(X + Z), y));
  const double q = d * d * kmath::exp(-0.33333333 * d) * (3 * c * c - 1);
  return -0.1 * (q * q - 12);
}
double f_func_12(FunctionRecord* f, double* p) {
  off_axis(p);
  XYZ;
  // g0 and y measure the point from a ring of radius P(f, 0) around the y axis. b is the angle
  // about that ring and c the angle along it.
  const double e = std::sqrt(X + Z), g0 = e - P(f, 0);
  const double b = kmath::atan2(g0, y), c = kmath::atan2(x, z);
  // Mixing the two angles makes the strands wind around the ring as they follow it, and wrapping
  // folds them onto one. Subtracting pi then centres that strand at 0.
  const double g = wrap(b * P(f, 2) + P(f, 1) * c, TWO_PI_12);
  const double o = g - PI_D;
  const double m = P(f, 5) + P(f, 4) - P(f, 0) - e;
  const double s = std::sqrt(g0 * g0 + Y);
  const double u = std::sqrt(P(f, 6) * o * o + (s - P(f, 5)) * (s - P(f, 5)));
  const double l = P(f, 4) + P(f, 3) * kmath::cos(P(f, 7) * kmath::atan2(P(f, 8) * o, s - P(f, 5)) + P(f, 9) * c) -
                   std::min(s + P(f, 5), u);
  // Each of the two terms is positive inside its own part, so the negated maximum is negative
  // inside either one and joins them.
  return -std::max(m, l);
}
double f_func_13(FunctionRecord* f, double* p) {
  if (p[0] == 0.0 && p[2] == 0.0) p[0] = 0.0001;
  XYZ;
  const double a = P(f, 0);
  const double c = std::sqrt((x + a / 4) * (x + a / 4) + Z) - 0.75 * a;
  // The tube follows a circle in the x, z plane and narrows from 0.5 * a at angle 0 to nothing at
  // angle pi. The minimum with z leaves only the half where z is positive.
  const double g = std::min(z, 0.5 * a * kmath::cos(kmath::atan2(z, x) / 2) - std::sqrt(c * c + Y));
  // Positive inside a ball of radius a / 2 around (a / 2, 0, 0): for a = 2 the point (1, 0, 0)
  // gives 1.
  const double b = 0.5 * a - std::sqrt(Z + Y + (x - a / 2) * (x - a / 2));
  return -std::max(g, b);
}
double f_func_16(FunctionRecord* f, double* p) {
  XYZ;
  const int n = static_cast<int>(P(f, 0));
  // With no columns there is nothing to measure, so a large distance is returned; this also keeps
  // a zero count out of the division below.
  if (n <= 0) return 10000.0;
  const double c = P(f, 5) * Y * Y + P(f, 4) * Y * y + P(f, 3) * Y + P(f, 2) * y + P(f, 1);
  double best = 0.0;
  for (int i = 0; i < n; i++) {
    // The columns stand on a circle whose radius c varies with y. Three columns stand at 0, 120
    // and 240 degrees, the first towards +z for a positive c, and the distance to the nearest is
    // kept.
    const double th = i * 6.283185307179586 / P(f, 0);
    const double a = z - c * kmath::cos(th), b = x - c * kmath::sin(th);
    const double d = std::sqrt(a * a + b * b);
    if (i == 0 || d < best) best = d;
  }
  return best;
}

// The two hexagonal tilings share their folding into one sixth of a cell.
void hex_fold(double* p, double& a, double& b) {
  // Cell centres form two interleaved grids with the periods root 3 and 3. a and b are the offsets
  // from the nearest centre of one grid, c and d from the other, and the closer pair wins. At the
  // origin a is 0.87 and b is 1.5, but c and d are both 0, so the origin is a cell centre.
  a = std::fabs(std::fmod(std::fabs(p[0]), SQRT3) - SQRT3 / 2);
  b = std::fabs(std::fmod(std::fabs(p[1]), 3.0) - 1.5);
  const double c = SQRT3 / 2 - a, d = 1.5 - b;
  if (c * c + d * d < a * a + b * b) {
    a = c;
    b = d;
  }
  if (a == 0.0 && b == 0.0) p[0] = 1e-6;
}
double f_hex_x(FunctionRecord*, double* p) {
  double a, b;
  hex_fold(p, a, b);
  // Below 30 degrees the side facing x is the nearest, and a is already the distance towards it.
  // Beyond that, the point is turned by 60 degrees to face the next side. The result grows from 0
  // at the centre to 0.87 at the edge, as at (root 3 / 2, 0).
  if (kmath::atan2(b, a) < 0.5235987755982988) return a;
  return a * kmath::cos(1.0471975511965976) + b * kmath::sin(1.0471975511965976);
}
double f_hex_y(FunctionRecord*, double* p) {
  double a, b;
  hex_fold(p, a, b);
  if (kmath::atan2(b, a) < 0.5235987755982988) return b;
  // The coordinate along the side that f_hex_x measures towards, so it must use the same fold and
  // the same angle test.
  return std::fabs(b * kmath::cos(1.0471975511965976) - a * kmath::sin(1.0471975511965976));
}

inline double noise_at(const double* q) { return Solid_Noise(Vector{q[0], q[1], q[2]}); }

double f_ridge(FunctionRecord* f, double* p) {
  // With noise between 0 and 1 and P(f, 4) in that range, this scales the absolute difference from
  // P(f, 4) to at most 1; for 0.5 it is 2. m does the same for the offset P(f, 3).
  const double h = 1.0 / std::max(P(f, 4), 1 - P(f, 4));
  const double m = 1.0 / std::max(P(f, 3), 1 - P(f, 3));
  auto term = [&](const double* q) { return h * std::fabs(noise_at(q) - P(f, 4)) - P(f, 3); };
  const int n = static_cast<int>(P(f, 1));
  double q[3] = {p[0], p[1], p[2]};
  double weight = 1.0;
  double A = term(q), W = 1.0;
  for (int k = 1; k < n; k++) {
    // Each octave multiplies the position by P(f, 0) and the weight by P(f, 2). W adds up the
    // weights, so dividing by it keeps the scale independent of the number of octaves.
    for (double& c : q) c *= P(f, 0);
    weight *= P(f, 2);
    A += weight * term(q);
    W += weight;
  }
  // A fractional octave count adds one more octave at part weight, so the value changes smoothly
  // with the count. For 3.5, the first term and two loop passes make three octaves, and a fourth
  // counts half.
  const double d = P(f, 1) - std::floor(P(f, 1));
  if (d == 0.0) return m * A / W;
  for (double& c : q) c *= P(f, 0);
  weight *= P(f, 2);
  return m * (A + d * weight * term(q)) / (W + d * weight);
}

double* exponent_cache(FunctionRecord* f) {
  // Built on the first evaluation and kept with the record, so a later change to the first three
  // parameters would not reach it.
  if (f->exponent_cache == nullptr) {
    // One entry per octave, and one more for a final partial octave.
    const int count = std::max(0, static_cast<int>(P(f, 2))) + 2;
    // Entry i is P(f, 1) to the power i, raised to -P(f, 0): with 2 and 1 the entries are 1, 0.5,
    // 0.25. For 4.5 octaves there are 6 entries, enough for index 5, which f_heteromf uses for its
    // partial octave.
    f->exponent_cache = MEM_NEW_ARRAY(double, count, "exponent array");
    for (int i = 0; i < count; i++) f->exponent_cache[i] = kmath::pow(kmath::pow(P(f, 1), i), -P(f, 0));
  }
  return f->exponent_cache;
}

double f_ridgedmf(FunctionRecord* f, double* p) {
  const double* e = exponent_cache(f);
  double q[3] = {p[0], p[1], p[2]};
  // The crest lies where the noise is 0.5, and squaring sharpens it. With P(f, 3) = 1, noise of
  // 0.5 gives 1 and noise of 0.75 gives 0.25.
  double s = P(f, 3) - std::fabs(2 * noise_at(q) - 1);
  double c = s * s;
  double value = c;
  if (P(f, 2) <= 1.0) return value;
  for (int i = 1; i < P(f, 2); i++) {
    for (double& k : q) k *= P(f, 1);
    // The strength of the previous octave, limited to 0 to 1, weighs the next one, so fine detail
    // gathers on the ridges and fades in the valleys.
    double w = c * P(f, 4);
    w = w < 0.0 ? 0.0 : (w > 1.0 ? 1.0 : w);
    s = P(f, 3) - std::fabs(2 * noise_at(q) - 1);
    c = w * s * s;
    value += e[i] * c;
  }
  return value;
}

double f_heteromf(FunctionRecord* f, double* p) {
  const double* e = exponent_cache(f);
  double q[3] = {p[0], p[1], p[2]};
  double v = 2 * noise_at(q) - 1 + P(f, 3);
  const int power = static_cast<int>(P(f, 4));
  int i = 1;
  for (;; i++) {
    // The position is scaled before the end test, so that when the loop stops it already stands at
    // the frequency of the partial octave.
    for (double& k : q) k *= P(f, 1);
    if (i >= P(f, 2)) break;
    double increment = (2 * noise_at(q) - 1 + P(f, 3)) * e[i];
    // Each increment is multiplied by the value so far, power times, so with a positive power the
    // detail depends on the height already reached.
    for (int k = 0; k < power; k++) increment *= v;
    v += increment;
  }
  const double d = P(f, 2) - std::floor(P(f, 2));
  // The leftover fraction d of an octave scales the current value instead of adding to it.
  if (d != 0.0) v *= 1 + (2 * noise_at(q) - 1 + P(f, 3)) * e[i] * d;
  return v;
}

// The data interpolators read the samples of a data library; a function without one has no
// samples, which reads as far outside everywhere.
constexpr double NO_SAMPLES = -1e6;

// The sample grid of a library and the cell of one point within it.
struct SampleGrid {
  const float* v;  // the samples after the three sizes
  int n[3];
  int cell[3];     // integer part of the point's absolute coordinates, wrapped into the grid
  double fraction[3];

  // Indices one before to two after the cell wrap around the grid; the cell is already
  // inside it, so only -1 and indices at or beyond the size need wrapping.
  int index(int axis, int offset) const {
    // On an axis of 4 samples, cell 3 with the offsets -1 to 2 gives the indices 2, 3, 0, 1. An
    // axis of one sample needs repeated subtraction, as offset 2 passes its end twice.
    int i = cell[axis] + offset;
    if (i < 0) return n[axis] - 1;
    while (i >= n[axis]) i -= n[axis];
    return i;
  }
  // x runs fastest, then y, then z: in a 4 by 3 by 2 grid the sample (1, 2, 1) is at 1 + 4 * (2 +
  // 3 * 1) = 21.
  double at(int i, int j, int k) const { return v[i + n[0] * (j + n[1] * k)]; }
};

// False when no samples are loaded. The point's fractions are written back to it.
bool sample_grid(const FunctionRecord* f, double* p, SampleGrid* g) {
  // Must succeed before any sample is read, because it leaves the grid unfilled when it returns
  // false.
  if (f->library == nullptr || f->library->samples == nullptr) return false;
  const float* s = f->library->samples;
  g->v = s + 3;
  for (int a = 0; a < 3; a++) {
    // A size below 1 is read as 1, so the wrapping below never divides by zero.
    g->n[a] = std::max(1, static_cast<int>(s[a]));
    // The absolute value mirrors the samples about zero. An infinite or undefined coordinate
    // becomes 0, since it has no cell and could not be converted to an integer.
    double c = std::fabs(p[a]);
    if (!std::isfinite(c)) c = 0.0;
    const double whole = std::floor(c);
    g->fraction[a] = c - whole;
    // Wrapping the whole part in double keeps huge coordinates away from integer overflow.
    g->cell[a] = static_cast<int>(std::fmod(whole, static_cast<double>(g->n[a])));
    p[a] = g->fraction[a];
  }
  return true;
}

// Cubic Hermite spline with Catmull-Rom tangents through b and c, at fraction t.
inline double catmull_rom(double a, double b, double c, double d, double t) {
  // The curve passes through b at t = 0 and c at t = 1, with slopes taken from the neighbours on
  // both sides, so adjoining cells meet without a kink. Even steps stay straight: 0, 1, 2, 3 gives
  // 1 + t.
  const double m0 = (c - a) / 2, m1 = (d - b) / 2;
  return b + t * (m0 + t * (3 * (c - b) - 2 * m0 - m1 + t * (m0 + m1 + 2 * (b - c))));
}

double f_data_3d_3(FunctionRecord* f, double* p) {
  SampleGrid g;
  if (!sample_grid(f, p, &g)) return NO_SAMPLES;
  // Interpolation needs one sample before the cell and two after it on each axis, 64 in all.
  int ix[4], iy[4], iz[4];
  for (int o = 0; o < 4; o++) {
    ix[o] = g.index(X, o - 1);
    iy[o] = g.index(Y, o - 1);
    iz[o] = g.index(Z, o - 1);
  }
  // The axes are reduced one at a time: sixteen splines along z feed four along y, and those feed
  // one along x.
  double along_x[4];
  for (int a = 0; a < 4; a++) {
    double along_y[4];
    for (int b = 0; b < 4; b++)
      along_y[b] = catmull_rom(g.at(ix[a], iy[b], iz[0]), g.at(ix[a], iy[b], iz[1]), g.at(ix[a], iy[b], iz[2]),
                               g.at(ix[a], iy[b], iz[3]), g.fraction[Z]);
    along_x[a] = catmull_rom(along_y[0], along_y[1], along_y[2], along_y[3], g.fraction[Y]);
  }
  return P(f, 0) * catmull_rom(along_x[0], along_x[1], along_x[2], along_x[3], g.fraction[X]);
}

// The height fields compare the point's own height with the samples of the plane j = 0.
double f_data_2d_3(FunctionRecord* f, double* p) {
  // Read first, because sample_grid replaces the point's coordinates by their fractions: a height
  // of 2.3 would be left as 0.3.
  const double y = p[Y];
  SampleGrid g;
  if (!sample_grid(f, p, &g)) return NO_SAMPLES;
  double along_x[4];
  for (int a = 0; a < 4; a++) {
    const int i = g.index(X, a - 1);
    along_x[a] = catmull_rom(g.at(i, 0, g.index(Z, -1)), g.at(i, 0, g.index(Z, 0)), g.at(i, 0, g.index(Z, 1)),
                             g.at(i, 0, g.index(Z, 2)), g.fraction[Z]);
  }
  return y - P(f, 0) * catmull_rom(along_x[0], along_x[1], along_x[2], along_x[3], g.fraction[X]);
}

double f_data_3d_1(FunctionRecord* f, double* p) {
  SampleGrid g;
  if (!sample_grid(f, p, &g)) return NO_SAMPLES;
  // Blends the eight samples around the point, each weighted by its nearness on the three axes.
  // The second index wraps, so the last cell blends into the first.
  const int j0 = g.index(Y, 0), j1 = g.index(Y, 1), k0 = g.index(Z, 0), k1 = g.index(Z, 1);
  const double fy = g.fraction[Y], fz = g.fraction[Z], fx = g.fraction[X];
  auto plane = [&](int i) {
    return (1 - fy) * ((1 - fz) * g.at(i, j0, k0) + fz * g.at(i, j0, k1)) +
           fy * ((1 - fz) * g.at(i, j1, k0) + fz * g.at(i, j1, k1));
  };
  return P(f, 0) * ((1 - fx) * plane(g.index(X, 0)) + fx * plane(g.index(X, 1)));
}

double f_data_2d_1(FunctionRecord* f, double* p) {
  // The height is saved before sample_grid overwrites it, as in the cubic version.
  const double y = p[Y];
  SampleGrid g;
  if (!sample_grid(f, p, &g)) return NO_SAMPLES;
  const int k0 = g.index(Z, 0), k1 = g.index(Z, 1);
  const double fz = g.fraction[Z], fx = g.fraction[X];
  auto line = [&](int i) { return (1 - fz) * g.at(i, 0, k0) + fz * g.at(i, 0, k1); };
  return y - P(f, 0) * ((1 - fx) * line(g.index(X, 0)) + fx * line(g.index(X, 1)));
}

double f_odd_sphere(FunctionRecord* f, double* p) {
  // The distance must be taken before the sample lookup, which overwrites the point. Where the
  // samples are 0 the value vanishes at the radius P(f, 1) / P(f, 2), and the samples push the
  // surface in or out from there.
  const double len = length3(p);
  return f_data_3d_3(f, p) + P(f, 2) * len - P(f, 1);
}

// Pigment functions being evaluated inside each other.
int pigment_functions_running = 0;

double f_iso_pigment(FunctionRecord* f, double* p) {
  // Calls nest through pigment functions, whose pigments the compiler does not follow: a
  // function pattern in the pigment may call another pigment function, and so on.
  const Nesting_Guard nested(pigment_functions_running, MAX_FUNCTION_NESTING, "Function calls");
  if (f->pigment == nullptr) return 0.0;
  Colour c = {};
  Shading_Hooks.Compute_Pigment(c, f->pigment, Vector{p[0], p[1], p[2]}, nullptr);
  // Red carries the coarse part of the value and green a fine part worth 1/255 as much. The factor
  // brings the largest sum back to just under 1 when both channels are 1.
  return (c[pRED] + c[pGREEN] / 255.0) * 0.996093;
}

}  // namespace

// Bound from the start, so byte code is recognised even before the first compilation.
FunctionRecord CompiledFunctionMarker = [] {
  // Only the evaluator pointer is compared, so the record needs no op codes, constants or name.
  FunctionRecord r = {};
  r.sign = 1.0;
  r.evaluator = f_imp_func;
  return r;
}();

// The entry with two null pointers ends the search, so new routines must go above it. Names may
// share a routine: func_6 runs helix1 and func_14 runs mesh1.
const BuiltinFunction BuiltinFunctions[] = {
    {f_imp_func, "imp_func"},
    {f_r, "R"},
    {f_th, "TH"},
    {f_ph, "PH"},
    {f_sphere, "sphere"},
    {f_helix1, "helix1"},
    {f_helix2, "helix2"},
    {f_spiral, "spiral"},
    {f_mesh1, "mesh1"},
    {f_rounded_box, "rounded_box"},
    {f_torus, "torus"},
    {f_superellipsoid, "superellipsoid"},
    {f_algbr_cyl1, "Algbr_Cyl1"},
    {f_algbr_cyl2, "Algbr_Cyl2"},
    {f_algbr_cyl3, "Algbr_Cyl3"},
    {f_algbr_cyl4, "Algbr_Cyl4"},
    {f_bicorn, "Bicorn"},
    {f_bifolia, "Bifolia"},
    {f_boy_surface, "Boy_surface"},
    {f_ovals_of_cassini, "Ovals_of_Cassini"},
    {f_cubic_saddle, "Cubic_saddle"},
    {f_cushion, "Cushion"},
    {f_devils_curve, "Devils_curve"},
    {f_devils_curve2d, "Devils_curve2D"},
    {f_dupin_cyclid, "Dupin_Cyclid"},
    {f_folium_surface, "Folium_surface"},
    {f_folium_surface2d, "Folium_surface2D"},
    {f_torus_gumdrop, "Torus_gumdrop"},
    {f_hunt_surface, "Hunt_surface"},
    {f_hyperbolic_torus, "Hyperbolic_torus"},
    {f_kampyle, "Kampyle_of_Eudoxus"},
    {f_kampyle2d, "Kampyle_of_Eudoxus2D"},
    {f_klein_bottle, "Klein_Bottle"},
    {f_kummer_v1, "Kummer_Surface_V1"},
    {f_kummer_v2, "Kummer_Surface_V2"},
    {f_lemniscate, "Lemniscate_of_Gerono"},
    {f_lemniscate2d, "Lemniscate_of_Gerono2D"},
    {f_paraboloid, "Paraboloid"},
    {f_parabolic_torus, "Parabolic_Torus"},
    {f_piriform, "Piriform"},
    {f_piriform2d, "Piriform2D"},
    {f_quartic_paraboloid, "Quartic_paraboloid"},
    {f_quartic_saddle, "Quartic_saddle"},
    {f_quartic_cylinder, "Quartic_Cylinder"},
    {f_steiners_roman, "Steiners_Roman"},
    {f_strophoid, "Strophoid"},
    {f_strophoid2d, "Strophoid2D"},
    {f_glob, "Glob"},
    {f_pillow, "Pillow"},
    {f_crossed_trough, "Crossed_Trough"},
    {f_witch_of_agnesi, "Witch_of_Agnesi"},
    {f_witch_of_agnesi2d, "Witch_of_Agnesi2D"},
    {f_mitre, "Mitre"},
    {f_cushion, "Odd"},
    {f_heart, "Heart"},
    {f_torus2, "Torus2"},
    {f_nodal_cubic, "Nodal_cubic"},
    {f_umbrella, "Umbrella"},
    {f_enneper, "Enneper"},
    {f_func_0, "func_0"},
    {f_func_1, "func_1"},
    {f_func_2, "func_2"},
    {f_func_2b, "func_2b"},
    {f_func_3, "func_3"},
    {f_func_4, "func_4"},
    {f_func_5, "func_5"},
    {f_helix1, "func_6"},
    {f_func_7, "func_7"},
    {f_func_8, "func_8"},
    {f_func_9, "func_9"},
    {f_func_10, "func_10"},
    {f_func_11, "func_11"},
    {f_func_12, "func_12"},
    {f_func_13, "func_13"},
    {f_mesh1, "func_14"},
    {f_func_16, "func_16"},
    {f_hex_x, "hex_x"},
    {f_hex_y, "hex_y"},
    {f_ridge, "ridge"},
    {f_data_3d_3, "data_3D_3"},
    {f_data_2d_3, "data_2D_3"},
    {f_data_3d_1, "data_3D_1"},
    {f_data_2d_1, "data_2D_1"},
    {f_odd_sphere, "odd_sphere"},
    {f_iso_pigment, "iso_pigment"},
    {f_ridgedmf, "ridgedMF"},
    {f_heteromf, "heteroMF"},
    {nullptr, nullptr},
};

// Walks the table in order without regard to letter case and returns the first match. Null means
// the name is unknown, which Load_Function reports as a fatal error.
FunctionEvaluator Find_Builtin_Function(const char* name) {
  for (const BuiltinFunction* b = BuiltinFunctions; b->evaluator != nullptr; b++) {
    if (Compare_No_Case(b->name, name) == 0) return b->evaluator;
  }
  return nullptr;
}

void Load_Function(FunctionRecord* function, const char* name) {
  function->evaluator = Find_Builtin_Function(name);
  if (function->evaluator == nullptr) Fatal_Error("Function '%s' not build in! Cannot load function %s.", name, name);
  // A byte code record starts without an owning shape.
  if (std::strcmp(name, "imp_func") == 0) function->owner = nullptr;
}
