#include "shading/fractal_patterns.h"

#include <cmath>

namespace {

constexpr double ESCAPE_RADIUS_SQUARED = 4.0;
constexpr double MAGNET_ESCAPE_SQUARED = 10000.0;
// An orbit this close to the fixed point 1 has converged: the magnet maps stop there too.
constexpr double MAGNET_CONVERGED_SQUARED = 0.0001;

struct Complex {
  double re;
  double im;
};

Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex mul(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Complex square(Complex z) { return {z.re * z.re - z.im * z.im, 2.0 * z.re * z.im}; }
Complex cube(Complex z) {
  const double r2 = z.re * z.re, i2 = z.im * z.im;
  return {z.re * r2 - 3.0 * z.re * i2, 3.0 * r2 * z.im - z.im * i2};
}
Complex fourth(Complex z) {
  const double r2 = z.re * z.re, i2 = z.im * z.im;
  return {r2 * r2 - 6.0 * r2 * i2 + i2 * i2, 4.0 * (r2 * z.re * z.im - z.re * z.im * i2)};
}
double modulus_squared(Complex z) { return z.re * z.re + z.im * z.im; }

// N / D as N times the conjugate of D over |D|^2; false when D is exactly 0, where the
// quotient has no value and the orbit is taken as escaped.
bool divide(Complex n, Complex d, Complex& result) {
  const double dd = modulus_squared(d);
  if (dd == 0.0) return false;
  result = {(n.re * d.re + n.im * d.im) / dd, (n.im * d.re - n.re * d.im) / dd};
  return true;
}

enum class Step { Square, Cube, Fourth, Magnet1, Magnet2 };

// One step of the map; false when the magnet quotient is undefined.
bool next_z(Step step, Complex z, Complex c, Complex& result) {
  switch (step) {
    case Step::Square: result = add(square(z), c); return true;
    case Step::Cube: result = add(cube(z), c); return true;
    case Step::Fourth: result = add(fourth(z), c); return true;
    case Step::Magnet1: {
      // ((z^2 + c - 1) / (2z + c - 2))^2
      const Complex n{z.re * z.re - z.im * z.im + c.re - 1.0, 2.0 * z.re * z.im + c.im};
      const Complex d{2.0 * z.re + c.re - 2.0, 2.0 * z.im + c.im};
      Complex q;
      if (!divide(n, d, q)) return false;
      result = square(q);
      return true;
    }
    case Step::Magnet2: {
      // ((z^3 + 3(c - 1) z + (c - 1)(c - 2)) / (3 z^2 + 3 (c - 2) z + (c - 1)(c - 2) + 1))^2
      const Complex c1{c.re - 1.0, c.im};
      const Complex c2{c.re - 2.0, c.im};
      const Complex c12 = mul(c1, c2);
      const Complex three_c1_z = mul({3.0 * c1.re, 3.0 * c1.im}, z);
      const Complex three_c2_z = mul({3.0 * c2.re, 3.0 * c2.im}, z);
      const Complex z2 = square(z);
      const Complex n = add(add(cube(z), three_c1_z), c12);
      const Complex d = add(add({3.0 * z2.re, 3.0 * z2.im}, three_c2_z), {c12.re + 1.0, c12.im});
      Complex q;
      if (!divide(n, d, q)) return false;
      result = square(q);
      return true;
    }
  }
  return false;
}

bool is_magnet(Step step) { return step == Step::Magnet1 || step == Step::Magnet2; }

bool escaped(Step step, Complex z) {
  if (!is_magnet(step)) return modulus_squared(z) > ESCAPE_RADIUS_SQUARED;
  const Complex zm1{z.re - 1.0, z.im};
  return modulus_squared(z) > MAGNET_ESCAPE_SQUARED || modulus_squared(zm1) < MAGNET_CONVERGED_SQUARED;
}

// The common frame of every fractal kind: the Mandelbrot forms take the point as the map's
// constant, the Julia forms the pattern's parameter.
double iterate(const Vector& point, const TPATTERN* tpat, Step step, bool julia) {
  const Complex p{point[X], point[Y]};
  const auto& f = tpat->Vals.Fractal;
  const Complex c = julia ? Complex{f.Coord[U], f.Coord[V]} : p;
  // The Mandelbrot forms of the magnet maps start from 0 with a large smallest modulus.
  const bool from_zero = is_magnet(step) && !julia;
  Complex z = from_zero ? Complex{0.0, 0.0} : p;
  double m = from_zero ? MAGNET_ESCAPE_SQUARED : modulus_squared(p);
  const int budget = f.Iterations;
  for (int i = 0; i < budget; i++) {
    Complex next;
    if (!next_z(step, z, c, next)) return fractal_exterior_colour(tpat, i, z.re, z.im);
    z = next;
    const double mod = modulus_squared(z);
    if (mod < m) m = mod;
    if (escaped(step, z)) return fractal_exterior_colour(tpat, i, z.re, z.im);
  }
  return fractal_interior_colour(tpat, budget, z.re, z.im, m);
}

}  // namespace

void Init_Fractal_Pattern(TPATTERN* tpat, uint16_t kind, int max_iteration) {
  tpat->type = kind;
  auto& f = tpat->Vals.Fractal;
  if (max_iteration > 32767) max_iteration = 32767;
  if (max_iteration < -32768) max_iteration = -32768;
  f.Iterations = static_cast<int16_t>(max_iteration);
  f.exterior_type = 1;
  f.interior_type = 0;
  f.efactor = 1.0;
  f.ifactor = 1.0;
}

bool Is_Fractal_Pattern(int kind) { return kind >= MANDEL_PATTERN && kind <= MAGNET2J_PATTERN; }

double mandel_pattern(const Vector& point, const TPATTERN* tpat) { return iterate(point, tpat, Step::Square, false); }
double mandel3_pattern(const Vector& point, const TPATTERN* tpat) { return iterate(point, tpat, Step::Cube, false); }
double mandel4_pattern(const Vector& point, const TPATTERN* tpat) { return iterate(point, tpat, Step::Fourth, false); }
double julia_pattern(const Vector& point, const TPATTERN* tpat) { return iterate(point, tpat, Step::Square, true); }
double julia3_pattern(const Vector& point, const TPATTERN* tpat) { return iterate(point, tpat, Step::Cube, true); }
double julia4_pattern(const Vector& point, const TPATTERN* tpat) { return iterate(point, tpat, Step::Fourth, true); }
double magnet1m_pattern(const Vector& point, const TPATTERN* tpat) { return iterate(point, tpat, Step::Magnet1, false); }
double magnet1j_pattern(const Vector& point, const TPATTERN* tpat) { return iterate(point, tpat, Step::Magnet1, true); }
double magnet2m_pattern(const Vector& point, const TPATTERN* tpat) { return iterate(point, tpat, Step::Magnet2, false); }
double magnet2j_pattern(const Vector& point, const TPATTERN* tpat) { return iterate(point, tpat, Step::Magnet2, true); }

double fractal_exterior_colour(const TPATTERN* tpat, int iteration, double re, double im) {
  const auto& f = tpat->Vals.Fractal;
  const double factor = f.efactor;
  switch (f.exterior_type) {
    case 0: return factor;
    // A budget of 0 never escapes, so the division is always by a positive count.
    case 1: return static_cast<double>(iteration) / f.Iterations;
    case 2: return re * factor;
    case 3: return im * factor;
    case 4: return re * re * factor;
    case 5: return im * im * factor;
    case 6: return std::sqrt(re * re + im * im) * factor;
    default: return 0.0;
  }
}

double fractal_interior_colour(const TPATTERN* tpat, int, double re, double im, double m) {
  const auto& f = tpat->Vals.Fractal;
  const double factor = f.ifactor;
  switch (f.interior_type) {
    case 0: return factor;
    case 1: return std::sqrt(m) * factor;
    case 2: return re * factor;
    case 3: return im * factor;
    case 4: return re * re * factor;
    case 5: return im * im * factor;
    case 6: return (re * re + im * im) * factor;
    default: return 0.0;
  }
}
