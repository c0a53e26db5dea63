#include "shading/geometric_patterns.h"

#include <cmath>

#include "core/noise.h"
#include "core/portable_math.h"
#include "core/random.h"
#include "shading/warp.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double THREE_HALVES_PI = 4.71238898038469;
constexpr double SQRT3 = 1.7320508075688772;
constexpr double HALF_SQRT3 = 0.8660254037844386;
// 2 / sqrt(3) and 3 sqrt(3), the hexagon tile's z scale and period.
constexpr double TWO_OVER_SQRT3 = 1.1547005380918363;
constexpr double HEXAGON_Z_PERIOD = 5.196152424;
// Moves every checker boundary a little lower so that faces at integers are not split.
constexpr double CHECKER_BIAS = 0.001;
// Below this distance from the axis the angle patterns have no angle.
constexpr double AXIS_TOLERANCE = 0.001;
constexpr int HASH_MASK = NOISE_HASH_SIZE - 1;

// Whether floor(v) is odd; defined for every double (values beyond 2^53 are even).
bool floor_is_odd(double v) {
  const double f = std::floor(v);
  if (std::fabs(f) < 4.0e18) return (static_cast<long long>(f) & 1) != 0;
  return std::fmod(f, 2.0) != 0.0;
}

// v minus its truncation toward zero, lifted into 0..1 when negative.
double fraction(double v) {
  double f = v - std::trunc(v);
  if (f < 0.0) f += 1.0;
  return f;
}

// A coordinate truncated toward zero and reduced into the hash table.
int truncated_cell(double v) {
  const double t = std::trunc(v);
  long long n;
  if (std::fabs(t) < 4.0e18)
    n = static_cast<long long>(t);
  else
    n = std::isfinite(t) ? static_cast<long long>(std::fmod(t, 4096.0)) : 0;
  return static_cast<int>(n & HASH_MASK);
}

// The classic turbulence of the pattern as a scalar, scaled by its x amount; 0 without it.
double classic_turbulence(const Vector& point, const TPATTERN* tpat) {
  const Warp* w = last_warp_of_kind(tpat->warps);
  if (w == nullptr) return 0.0;
  return Scalar_Turbulence(point, w->Vals.Turb) * w->Vals.Turb.turbulence[X];
}

// The spiral angle about the z axis, 0..2 pi.
double spiral_angle(double x, double y, double r) {
  if (r == 0.0) return 0.0;
  const double a = kmath::asin(y / r);
  return x >= 0.0 ? a + HALF_PI : THREE_HALVES_PI - a;
}

// Reduces v into 0..6.
double modulo_six(double v) { return v - 6.0 * std::floor(v / 6.0); }

// floor(v) mod 6 as an integer; -1 when v is not a finite number.
int floor_mod_six(double v) {
  if (!std::isfinite(v)) return -1;
  const double f = std::fmod(std::floor(v), 6.0);
  return static_cast<int>(f < 0.0 ? f + 6.0 : f);
}

}  // namespace

double gradient_pattern(const Vector& point, const TPATTERN* tpat) {
  double value = 0.0;
  for (int i = 0; i < 3; i++)
    if (tpat->Vals.Gradient[i] != 0.0) value += std::fmod(std::fabs(point[i]), 1.0);
  if (value > 1.0) value = std::fmod(value, 1.0);
  return value;
}

double checker_pattern(const Vector& point, const TPATTERN*) {
  const bool odd = floor_is_odd(point[X] + CHECKER_BIAS) ^ floor_is_odd(point[Y] + CHECKER_BIAS) ^
                   floor_is_odd(point[Z] + CHECKER_BIAS);
  return odd ? 1.0 : 0.0;
}

double square_pattern(const Vector& point, const TPATTERN*) {
  const bool i_odd = floor_is_odd(point[X]);
  const bool k_odd = floor_is_odd(point[Z]);
  if (i_odd) return k_odd ? 2.0 : 3.0;
  return k_odd ? 1.0 : 0.0;
}

double triangular_pattern(const Vector& point, const TPATTERN*) {
  const double x = point[X] - 3.0 * std::floor(point[X] / 3.0);
  double z = point[Z] - SQRT3 * std::floor(point[Z] / SQRT3);
  if (!std::isfinite(x) || !std::isfinite(z)) return 0.0;
  // 0..2, or 3 when x rounded up to the period, which gives the same value as x = 0.
  const int i = static_cast<int>(std::floor(x));
  const double f = x - i;
  bool upper = false;
  if (z >= HALF_SQRT3) {
    z = SQRT3 - z;
    upper = true;
  }
  int value;
  if (f == 0.0 || 1.0 - f == 0.0)
    value = 1;
  else {
    // Which of the two edges through the cell's lower corners the point lies below.
    const bool below_left = z / f < SQRT3;
    const bool below_right = z / (1.0 - f) < SQRT3;
    value = (below_left ? 0 : 1) + (below_right ? 0 : 3);
  }
  const double t = (value & 1) ? std::fmod(2.0 * i + value, 6.0) : std::fmod(value + 6.0 - 2.0 * i, 6.0);
  return upper ? 5.0 - t : t;
}

double hexagon_pattern(const Vector& point, const TPATTERN*) {
  const double x = std::fabs(point[X]);
  const double z = point[Z] < 0.0 ? HEXAGON_Z_PERIOD + point[Z] : point[Z];
  const double xs = modulo_six(2.0 * x);
  const double zs = modulo_six(z * TWO_OVER_SQRT3);
  const int xm = floor_mod_six(xs);
  const int zm = floor_mod_six(zs);
  if (xm < 0 || zm < 0) return 0.0;

  switch (xm) {
    case 0:
    case 5:
      if (zm == 0 || zm == 5) return 0.0;
      if (zm == 1 || zm == 2) return 1.0;
      return 2.0;
    case 2:
    case 3:
      if (zm == 0 || zm == 1) return 2.0;
      if (zm == 2 || zm == 3) return 0.0;
      return 1.0;
    default: {  // 1, 4: the cells that a hexagon edge crosses diagonally
      double xl = xs - xm;
      const double zl = zs - zm;
      if ((xm + zm) & 1) xl = 1.0 - xl;
      if (xl == 0.0) xl = 0.0001;
      if (zl / xl < 1.0) {
        if (zm == 0 || zm == 3) return 0.0;
        if (zm == 2 || zm == 5) return 1.0;
        return 2.0;
      }
      if (zm == 0 || zm == 3) return 2.0;
      if (zm == 2 || zm == 5) return 0.0;
      return 1.0;
    }
  }
}

double brick_pattern(const Vector& point, const TPATTERN* tpat) {
  const double m = tpat->Vals.Brick.Mortar;
  const Vector& size = tpat->Vals.Brick.Brick_Size;
  const double x = point[X] + m + 0.001;
  const double y = point[Y] + m + 0.001;
  const double z = point[Z] + m + 0.001;
  const double w = size[X], h = size[Y], d = size[Z];

  if (fraction(y / h) <= m / h) return 0.0;
  // Odd and even courses are offset by half a brick.
  const double q = fraction((y / h) * 0.5);
  if (q <= 0.5) {
    if (fraction(x / w) <= m / w) return 0.0;
    if (fraction(z / d + 0.5) <= m / d) return 0.0;
  } else {
    if (fraction(x / w + 0.5) <= m / w) return 0.0;
    if (fraction(z / d) <= m / d) return 0.0;
  }
  return 1.0;
}

double onion_pattern(const Vector& point, const TPATTERN*) { return std::fmod(VLength(point), 1.0); }

double leopard_pattern(const Vector& point, const TPATTERN*) {
  const double v = (kmath::sin(point[X]) + kmath::sin(point[Y]) + kmath::sin(point[Z])) / 3.0;
  return v * v;
}

double radial_pattern(const Vector& point, const TPATTERN*) {
  if (std::fabs(point[X]) < AXIS_TOLERANCE && std::fabs(point[Z]) < AXIS_TOLERANCE) return 0.25;
  return (kmath::atan2(point[X], point[Z]) + PI) / TWO_PI + 0.25;
}

double polarical_pattern(const Vector& point, const TPATTERN*) {
  const double r = std::sqrt(point[X] * point[X] + point[Z] * point[Z]);
  if (r < AXIS_TOLERANCE && std::fabs(point[Y]) < AXIS_TOLERANCE) return 0.0;
  return kmath::atan2(r, -point[Y]) / PI;
}

double spiral1_pattern(const Vector& point, const TPATTERN* tpat) {
  const double x = point[X], y = point[Y];
  const double r = std::sqrt(x * x + y * y);
  const double a = spiral_angle(x, y, r);
  return point[Z] + r + tpat->Vals.Arms * a / TWO_PI + classic_turbulence(point, tpat);
}

double spiral2_pattern(const Vector& point, const TPATTERN* tpat) {
  const double x = point[X], y = point[Y];
  const double r = std::sqrt(x * x + y * y);
  const double a = spiral_angle(x, y, r);
  const double t = classic_turbulence(point, tpat);
  return Triangle_Ramp(r + point[Z] + t + tpat->Vals.Arms * a / TWO_PI) + Triangle_Ramp(r);
}

double planar_pattern(const Vector& point, const TPATTERN*) {
  const double d = std::fabs(point[Y]);
  return d > 1.0 ? 0.0 : 1.0 - d;
}

double spherical_pattern(const Vector& point, const TPATTERN*) {
  const double d = VLength(point);
  return d > 1.0 ? 0.0 : 1.0 - d;
}

double boxed_pattern(const Vector& point, const TPATTERN*) {
  const double d = std::fmax(std::fabs(point[X]), std::fmax(std::fabs(point[Y]), std::fabs(point[Z])));
  return d > 1.0 ? 0.0 : 1.0 - d;
}

double cylindrical_pattern(const Vector& point, const TPATTERN*) {
  const double d = std::sqrt(point[X] * point[X] + point[Z] * point[Z]);
  return d > 1.0 ? 0.0 : 1.0 - d;
}

double quilt_cubic(double t, double control0, double control1) {
  const double s = 1.0 - t;
  return (3.0 * (t * s * s * control0 + s * t * t * control1) + t * t * t) * 1.154700538;
}

double quilted_pattern(const Vector& point, const TPATTERN* tpat) {
  Vector f;
  for (int i = 0; i < 3; i++) {
    const double v = point[i];
    const double n = v >= 0.0 ? std::floor(v) : -std::floor(-v) - 1.0;
    f[i] = v - n - 0.5;
  }
  const double s = quilt_cubic(VLength(f), tpat->Vals.Quilted.Control0, tpat->Vals.Quilted.Control1);
  return (std::fabs(f[X] * s) + std::fabs(f[Y] * s) + std::fabs(f[Z] * s)) / 3.0;
}

double cells_pattern(const Vector& point, const TPATTERN*) {
  const int16_t* H = NoiseHashTable;
  const int h = H[H[H[truncated_cell(point[X])] ^ truncated_cell(point[Y])] ^ truncated_cell(point[Z])];
  // The cell's value is one draw from a seed of its own; the render's sequence goes on as
  // if nothing had been drawn.
  const uint32_t saved = Get_Rand_Seed();
  Set_Rand_Seed(static_cast<uint32_t>(h));
  const double value = Next_Rand() * RAND_FRACTION;
  Set_Rand_Seed(saved);
  return value > 1.0 ? 1.0 : value;
}

double solid_pattern(const Vector&, const TPATTERN* tpat) { return tpat->Vals.Solid_Value; }

namespace {

// Points on a lattice plane belong to the cell below it.
constexpr double CELL_EDGE_SHIFT = 1e-10;
// Cell coordinates are held inside the int range with room for neighbour offsets, so no
// coordinate, however far out or undefined, gives an undefined conversion.
constexpr double CELL_LIMIT = 2147483000.0;

int base_cell_coordinate(double v) {
  const double f = std::floor(v - CELL_EDGE_SHIFT);
  if (!(f > -CELL_LIMIT)) return -static_cast<int>(CELL_LIMIT);  // also an undefined value
  if (f > CELL_LIMIT) return static_cast<int>(CELL_LIMIT);
  return static_cast<int>(f);
}

int cell_hash(int a, int b, int c) {
  const int16_t* H = NoiseHashTable;
  return H[H[H[a & HASH_MASK] ^ (b & HASH_MASK)] ^ (c & HASH_MASK)];
}

}  // namespace

void Base_Cell(const Vector& point, int cell[3]) {
  for (int i = 0; i < 3; i++) cell[i] = base_cell_coordinate(point[i]);
}

void cell_feature_point(int a, int b, int c, Vector& result) {
  // Three draws from a seed of the cell's own; the render's sequence goes on as if nothing
  // had been drawn.
  const uint32_t saved = Get_Rand_Seed();
  Set_Rand_Seed(static_cast<uint32_t>(cell_hash(a, b, c)));
  const double x = Next_Rand() * RAND_FRACTION;
  const double y = Next_Rand() * RAND_FRACTION;
  const double z = Next_Rand() * RAND_FRACTION;
  Set_Rand_Seed(saved);
  Make_Vector(result, a + x, b + y, c + z);
}

int Cell_Jitter_Point(const Vector& point, Vector& result) {
  int cell[3];
  Base_Cell(point, cell);
  cell_feature_point(cell[X], cell[Y], cell[Z], result);
  return cell_hash(cell[X], cell[Y], cell[Z]);
}
