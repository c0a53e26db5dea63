/*
 * Evaluates Julia orbits q -> F(q) + c over four-component hypercomplex numbers and supplies the
 * inside test, the ray step estimate and the surface normal for each F. The algebra splits into
 * two independent complex numbers, which is how a plain complex function is applied to all four
 * components. An orbit leaves its points in the shared Iteration arrays and the normal code reads
 * them back, so a normal belongs to the point iterated last. Several complex functions return
 * without writing at a pole, so the caller puts a fallback in the result first.
 */
#include "shapes/hypercomplex.h"

#include <cmath>

#include "core/portable_math.h"
#include "shapes/julia.h"

// Exponent read by Complex_Pwr, kept outside the call because table functions take just a result
// and an argument. hcompl_apply_function reloads it before use, since fractals with different
// powers share this one value.
Complex PwrExponent = {0.0, 0.0};

// ---------------------------------------------------------------------------------------
// Complex functions.  Square roots and logarithms inside the formulas are the principal
// ones below, so that every function has the same branch cuts on every platform.

void Complex_Mult(Complex& result, const Complex& z, const Complex& w) {
  // Both parts are computed before either is stored, so result may be the same object as z or w.
  const double x = z.x * w.x - z.y * w.y;
  const double y = z.x * w.y + z.y * w.x;
  result.x = x;
  result.y = y;
}

// A zero divisor leaves result as it was, so a caller that can meet one must preset it.
void Complex_Div(Complex& result, const Complex& z, const Complex& w) {
  const double d = w.x * w.x + w.y * w.y;
  if (d == 0.0) return;
  const double x = (z.x * w.x + z.y * w.y) / d;
  const double y = (z.y * w.x - z.x * w.y) / d;
  result.x = x;
  result.y = y;
}

void Complex_Exp(Complex& result, const Complex& z) {
  const double e = kmath::exp(z.x);
  const double y = z.y;
  result.x = e * kmath::cos(y);
  result.y = e * kmath::sin(y);
}

// The imaginary part is the atan2 angle, from -pi to pi, which puts the branch cut on the negative
// real axis.
void Complex_Log(Complex& result, const Complex& z) {
  const double x = kmath::log(std::sqrt(z.x * z.x + z.y * z.y));
  const double y = kmath::atan2(z.y, z.x);
  result.x = x;
  result.y = y;
}

void Complex_Sqrt(Complex& result, const Complex& z) {
  if (z.x == 0.0 && z.y == 0.0) {
    result = {0.0, 0.0};
    return;
  }
  // Halving the angle keeps it within a quarter turn of the positive real axis, which selects the
  // principal root. For z = -4, r is 2 and theta is pi/2, giving about 2i.
  const double r = std::sqrt(std::sqrt(z.x * z.x + z.y * z.y));
  const double theta = kmath::atan2(z.y, z.x) * 0.5;
  result.x = r * kmath::cos(theta);
  result.y = r * kmath::sin(theta);
}

void Complex_Sin(Complex& result, const Complex& z) {
  const double x = z.x, y = z.y;
  result.x = kmath::sin(x) * kmath::cosh(y);
  result.y = kmath::cos(x) * kmath::sinh(y);
}

void Complex_Cos(Complex& result, const Complex& z) {
  const double x = z.x, y = z.y;
  result.x = kmath::cos(x) * kmath::cosh(y);
  result.y = -kmath::sin(x) * kmath::sinh(y);
}

void Complex_Tan(Complex& result, const Complex& z) {
  const double x = 2.0 * z.x, y = 2.0 * z.y;
  // s reaches zero at poles such as z = pi/2, where cosh(y) is 1 and cos(x) is -1; result then
  // stays unwritten.
  const double s = kmath::cosh(y) + kmath::cos(x);
  if (s == 0.0) return;
  result.x = kmath::sin(x) / s;
  result.y = kmath::sinh(y) / s;
}

void Complex_Sinh(Complex& result, const Complex& z) {
  const double x = z.x, y = z.y;
  result.x = kmath::sinh(x) * kmath::cos(y);
  result.y = kmath::cosh(x) * kmath::sin(y);
}

void Complex_Cosh(Complex& result, const Complex& z) {
  const double x = z.x, y = z.y;
  result.x = kmath::cosh(x) * kmath::cos(y);
  result.y = kmath::sinh(x) * kmath::sin(y);
}

void Complex_Tanh(Complex& result, const Complex& z) {
  const double x = 2.0 * z.x, y = 2.0 * z.y;
  const double s = kmath::cos(y) + kmath::cosh(x);
  if (s == 0.0) return;
  result.x = kmath::sinh(x) / s;
  result.y = kmath::sin(y) / s;
}

// -i * ln(i z + sqrt(1 - z^2))
void Complex_ASin(Complex& result, const Complex& z) {
  Complex sq, root, sum, ln;
  Complex_Mult(sq, z, z);
  Complex_Sqrt(root, Complex{1.0 - sq.x, -sq.y});
  sum = {root.x - z.y, root.y + z.x};
  Complex_Log(ln, sum);
  // Multiplying by -i turns (a, b) into (b, -a).
  result = {ln.y, -ln.x};
}

// -i * ln(z + sqrt(z^2 - 1))
void Complex_ACos(Complex& result, const Complex& z) {
  Complex sq, root, ln;
  Complex_Mult(sq, z, z);
  Complex_Sqrt(root, Complex{sq.x - 1.0, sq.y});
  Complex_Log(ln, Complex{z.x + root.x, z.y + root.y});
  result = {ln.y, -ln.x};
}

void Complex_ATan(Complex& result, const Complex& z) {
  if (z.x == 0.0 && z.y == 0.0) {
    result = {0.0, 0.0};
    return;
  }
  if (z.y == 0.0) {
    result = {kmath::atan(z.x), 0.0};
    return;
  }
  if (z.x == 0.0) {
    // i * atanh(y), unwritten where atanh has no value.
    Complex h{0.0, 0.0};
    bool written = true;
    if (std::fabs(z.y) == 1.0) written = false;
    else Complex_ATanh(h, Complex{z.y, 0.0});
    if (!written) return;
    result = {-h.y, h.x};
    return;
  }
  // (i / 2) * ln((1 - i z) / (1 + i z))
  Complex q{0.0, 0.0}, ln;
  const Complex num{1.0 + z.y, -z.x};
  const Complex den{1.0 - z.y, z.x};
  // The case z.x == 0 has already returned, so this catches a z.x so small that its square
  // underflows while z.y is 1.
  if (den.x * den.x + den.y * den.y == 0.0) return;
  Complex_Div(q, num, den);
  Complex_Log(ln, q);
  result = {-0.5 * ln.y, 0.5 * ln.x};
}

// ln(z + sqrt(z^2 + 1))
void Complex_ASinh(Complex& result, const Complex& z) {
  Complex sq, root;
  Complex_Mult(sq, z, z);
  Complex_Sqrt(root, Complex{sq.x + 1.0, sq.y});
  Complex_Log(result, Complex{z.x + root.x, z.y + root.y});
}

// ln(z + sqrt(z^2 - 1))
void Complex_ACosh(Complex& result, const Complex& z) {
  Complex sq, root;
  Complex_Mult(sq, z, z);
  Complex_Sqrt(root, Complex{sq.x - 1.0, sq.y});
  Complex_Log(result, Complex{z.x + root.x, z.y + root.y});
}

void Complex_ATanh(Complex& result, const Complex& z) {
  const double x = z.x, y = z.y;
  if (x == 0.0) {
    result = {0.0, kmath::atan(y)};
    return;
  }
  if (y == 0.0) {
    // The poles at 1 and -1 leave result unwritten. Inside them the real logarithm is enough: x =
    // 0.5 gives ln(3) / 2, about 0.549. Real values beyond them go on to the complex formula.
    if (std::fabs(x) == 1.0) return;
    if (std::fabs(x) < 1.0) {
      result = {kmath::log((1.0 + x) / (1.0 - x)) * 0.5, 0.0};
      return;
    }
  }
  // ln((1 + z) / (1 - z)) / 2; 1 - z is not 0 here.
  Complex q{0.0, 0.0}, ln;
  Complex_Div(q, Complex{1.0 + x, y}, Complex{1.0 - x, -y});
  Complex_Log(ln, q);
  result = {0.5 * ln.x, 0.5 * ln.y};
}

// Computes exp(w ln z). For z = -1 and w = 0.5, ln is (0, pi) and l is (0, pi/2), so the result is
// about i. A zero z has no logarithm and gives 0 for every exponent, an exponent of 0 included.
void Complex_Power(Complex& result, const Complex& z, const Complex& w) {
  if (z.x == 0.0 && z.y == 0.0) {
    result = {0.0, 0.0};
    return;
  }
  Complex ln, l;
  Complex_Log(ln, z);
  Complex_Mult(l, w, ln);
  // e to the -690 is about 1e-300, close to the smallest normal double; anything smaller is taken
  // as zero.
  if (l.x < -690.0) {
    result = {0.0, 0.0};
    return;
  }
  const double e = kmath::exp(l.x);
  result.x = e * kmath::cos(l.y);
  result.y = e * kmath::sin(l.y);
}

void Complex_Pwr(Complex& result, const Complex& z) { Complex_Power(result, z, PwrExponent); }

// The position in this table is what selects a function, so reordering entries changes what an
// index means. Entries missing against the declared count would become null pointers without a
// compile error.
const Complex_Function Complex_Functions[COMPLEX_FUNCTION_COUNT] = {
    Complex_Exp,  Complex_Log,   Complex_Sin,  Complex_ASin,  Complex_Cos,
    Complex_ACos, Complex_Tan,   Complex_ATan, Complex_Sinh,  Complex_ASinh,
    Complex_Cosh, Complex_ACosh, Complex_Tanh, Complex_ATanh, Complex_Pwr,
};

// ---------------------------------------------------------------------------------------
// The hypercomplex algebra.

namespace {

// Where a complex function has no value it stands for a value this far out: the rebuilt
// number lies far beyond every exit value, so the orbit escapes there.
constexpr double POLE_VALUE = 1.0e10;
// The slope must be at least this negative before a step is derived from it, which keeps the
// divisor in distance() away from zero.
constexpr double SLOPE_TOLERANCE = -1.0e-8;

// The squared Euclidean length, so Exit_Value bounds a square: an Exit_Value of 16 lets an orbit
// reach length 4.
double norm2(const double q[4]) { return q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]; }

void load(double q[4], int k) {
  q[0] = Iteration_X[k];
  q[1] = Iteration_Y[k];
  q[2] = Iteration_Z[k];
  q[3] = Iteration_W[k];
}

void store(const double q[4], int k) {
  Iteration_X[k] = q[0];
  Iteration_Y[k] = q[1];
  Iteration_Z[k] = q[2];
  Iteration_W[k] = q[3];
}

void cube(double r[4], const double q[4]) {
  double s[4];
  HCompl_Sqr(s, q);
  HCompl_Mult(r, s, q);
}

void reciprocal(double r[4], const double q[4]) {
  hcompl_reciprocal_step(&r[0], &r[1], &r[2], &r[3], q[0], q[1], q[2], q[3]);
}

// The iteration functions F as one kind: the reciprocal keeps its last value where the
// reciprocal does not exist.  The cube is q q q, with derivative 3 q^2, so that a cube
// fractal is the set of the cube and not a second square.
enum class Kind { Sqr, Cube, Reciprocal, Func };

template <Kind K>
struct Step {
  // Starts at zero for each orbit, because orbit() builds a new Step. If q has no reciprocal, the
  // previous one is used again.
  double last[4] = {0.0, 0.0, 0.0, 0.0};
  void operator()(double r[4], const double q[4], const JuliaFractal* fractal) {
    if constexpr (K == Kind::Sqr) {
      HCompl_Sqr(r, q);
    } else if constexpr (K == Kind::Cube) {
      cube(r, q);
    } else if constexpr (K == Kind::Reciprocal) {
      reciprocal(last, q);
      for (int i = 0; i < 4; i++) r[i] = last[i];
    } else {
      hcompl_apply_function(&r[0], &r[1], &r[2], &r[3], q[0], q[1], q[2], q[3], fractal);
    }
  }
};

// The orbit of the point; the index it escaped at, or 0 when it stayed within the exit
// value for every step.
template <Kind K>
int orbit(const Vector& point, const JuliaFractal* fractal) {
  double q[4];
  Lift_Julia_Point(q, point, fractal);
  store(q, 0);
  const double* c = fractal->Julia_Constant;
  Step<K> step;
  for (int k = 1; k <= fractal->Max_Iteration; k++) {
    // The test comes before the step, so a return of k means that slot k - 1 holds the escaped
    // value. Slots up to Max_Iteration can be written, so the arrays need Max_Iteration + 1
    // entries.
    if (norm2(q) > fractal->Exit_Value) return k;
    double f[4];
    step(f, q, fractal);
    for (int i = 0; i < 4; i++) q[i] = f[i] + c[i];
    store(q, k);
  }
  return 0;
}

// The derivative factor of step k of the orbit.
template <Kind K>
struct Factor {
  double r[4] = {0.0, 0.0, 0.0, 0.0};
  void operator()(double f[4], const double q[4], const JuliaFractal* fractal) {
    if constexpr (K == Kind::Sqr) {
      for (int i = 0; i < 4; i++) f[i] = q[i];
    } else if constexpr (K == Kind::Cube) {
      HCompl_Sqr(f, q);
    } else if constexpr (K == Kind::Reciprocal) {
      reciprocal(r, q);
      HCompl_Sqr(f, r);
      for (int i = 0; i < 4; i++) f[i] = -f[i];
    } else {
      hcompl_apply_function(&f[0], &f[1], &f[2], &f[3], q[0], q[1], q[2], q[3], fractal);
    }
  }
};

// Needs slots 0 to n from the orbit of the same point. For the square and the cube, d gathers the
// chain rule product of q or q^2 over slots 0 to n - 1, with the constant factors left for the
// end.
template <Kind K>
void normal(Vector& result, int n, const JuliaFractal* fractal) {
  double d[4], q[4];
  load(q, 0);
  Factor<K> factor;
  if constexpr (K == Kind::Cube) HCompl_Sqr(d, q);
  else for (int i = 0; i < 4; i++) d[i] = q[i];
  for (int k = 1; k < n; k++) {
    double f[4], p[4];
    load(q, k);
    factor(f, q, fractal);
    HCompl_Mult(p, d, f);
    for (int i = 0; i < 4; i++) d[i] = p[i];
  }
  double scale = 1.0;
  if constexpr (K == Kind::Sqr || K == Kind::Cube) {
    const double base = K == Kind::Sqr ? 2.0 : 3.0;
    scale = base;
    // For n = 3 the square gets 2 * 2 * 2 = 8 and the cube 27, one factor for each step.
    for (int k = 2; k <= n; k++) scale *= base;
  }
  for (double& v : d) v *= scale;
  double last[4];
  load(last, n);
  // Each component is the dot product of the last orbit value with d times 1, i or j in turn. With
  // d as the derivative, that is half the gradient of the squared length of the last value along
  // the three axes.
  result[X] = last[0] * d[0] + last[1] * d[1] + last[2] * d[2] + last[3] * d[3];
  result[Y] = -last[0] * d[1] + last[1] * d[0] - last[2] * d[3] + last[3] * d[2];
  result[Z] = -last[0] * d[2] - last[1] * d[3] + last[2] * d[0] + last[3] * d[1];
}

// Returns 1 for a point in the set and 0 for one that escaped. In both cases step is set, at
// FractalPrecision unless the slope yields a longer one.
template <Kind K>
int distance(const Vector& point, const JuliaFractal* fractal, double* step) {
  const int k = orbit<K>(point, fractal);
  if (k == 0) {
    *step = FractalPrecision;
    return 1;
  }
  Vector n;
  normal<K>(n, k - 1, fractal);
  const double b = VDot(FractalDirection, n);
  *step = FractalPrecision;
  if (b < SLOPE_TOLERANCE) {
    // g serves as the rate at which the squared length e falls along the ray, so e / g is where a
    // straight-line fall would reach zero. It is accepted only between 1 and 30 times
    // FractalPrecision: with precision 0.01, e = 4 and g = 40, the step is 0.1.
    const double g = -2.0 * b;
    double q[4];
    load(q, k - 1);
    const double e = norm2(q);
    if (FractalPrecision * g < e && e < 30.0 * FractalPrecision * g) *step = e / g;
  }
  return 0;
}

}  // namespace

// Here i and j square to -1, k squares to +1 and ij = k. The product is commutative, and nonzero
// numbers can multiply to zero. The inputs are copied first, so r may be p or q.
void HCompl_Mult(double r[4], const double p[4], const double q[4]) {
  const double a = p[0], b = p[1], c = p[2], d = p[3];
  const double e = q[0], f = q[1], g = q[2], h = q[3];
  r[0] = a * e - b * f - c * g + d * h;
  r[1] = a * f + b * e - c * h - d * g;
  r[2] = a * g - b * h + c * e - d * f;
  r[3] = a * h + b * g + c * f + d * e;
}

void HCompl_Sqr(double r[4], const double q[4]) {
  const double a = q[0], b = q[1], c = q[2], d = q[3];
  r[0] = a * a - b * b - c * c + d * d;
  r[1] = 2.0 * (a * b - c * d);
  r[2] = 2.0 * (a * c - b * d);
  r[3] = 2.0 * (a * d + b * c);
}

// Maps q to the complex pair (a - d, b + c) and (a + d, b - c), applies the function to each and
// maps back. Multiplication acts on the two separately, so this extends the function consistently.
// With one half at the pole value and the other at 0, ra is 5e9 and rd is -5e9 or 5e9.
void hcompl_apply_function(double* ra, double* rb, double* rc, double* rd, double a, double b, double c, double d,
                           const JuliaFractal* fractal) {
  if (fractal->Function_Type == PWR_STYPE) PwrExponent = {fractal->Power[0], fractal->Power[1]};
  Complex w1{POLE_VALUE, 0.0}, w2{POLE_VALUE, 0.0};
  fractal->Complex_Fn(w1, Complex{a - d, b + c});
  fractal->Complex_Fn(w2, Complex{a + d, b - c});
  *ra = (w1.x + w2.x) * 0.5;
  *rb = (w1.y + w2.y) * 0.5;
  *rc = (w1.y - w2.y) * 0.5;
  *rd = (w2.x - w1.x) * 0.5;
}

// Returns -1 and leaves the outputs untouched if q has no reciprocal. For (2, 0, 0, 1), l is 9, m
// is 5 and o is 2, giving (2/3, 0, 0, -1/3).
int hcompl_reciprocal_step(double* ra, double* rb, double* rc, double* rd, double a, double b, double c, double d) {
  // The product of the squared lengths of the two complex halves. It vanishes if either half does,
  // so a nonzero q such as (1, 0, 0, 1) also fails.
  const double l = ((a + d) * (a + d) + (b - c) * (b - c)) * ((a - d) * (a - d) + (b + c) * (b + c));
  if (l == 0.0) return -1;
  const double m = a * a + b * b + c * c + d * d;
  const double o = a * d - b * c;
  *ra = (a * m - 2.0 * d * o) / l;
  *rb = (-b * m - 2.0 * c * o) / l;
  *rc = (-c * m - 2.0 * b * o) / l;
  *rd = (d * m - 2.0 * a * o) / l;
  return 0;
}

// These return 1 if the point did not escape and, as a side effect, refill the Iteration arrays.
int Iteration_HCompl_Sqr(const Vector& p, const JuliaFractal* f) { return orbit<Kind::Sqr>(p, f) == 0; }
int Iteration_HCompl_Cube(const Vector& p, const JuliaFractal* f) { return orbit<Kind::Cube>(p, f) == 0; }
int Iteration_HCompl_Reciprocal(const Vector& p, const JuliaFractal* f) { return orbit<Kind::Reciprocal>(p, f) == 0; }
int Iteration_HCompl_Func(const Vector& p, const JuliaFractal* f) { return orbit<Kind::Func>(p, f) == 0; }

int D_Iteration_HCompl_Sqr(const Vector& p, const JuliaFractal* f, double* s) { return distance<Kind::Sqr>(p, f, s); }
int D_Iteration_HCompl_Cube(const Vector& p, const JuliaFractal* f, double* s) { return distance<Kind::Cube>(p, f, s); }
int D_Iteration_HCompl_Reciprocal(const Vector& p, const JuliaFractal* f, double* s) {
  return distance<Kind::Reciprocal>(p, f, s);
}
int D_Iteration_HCompl_Func(const Vector& p, const JuliaFractal* f, double* s) { return distance<Kind::Func>(p, f, s); }

// n is the slot of the orbit value to differentiate, and the slots must still hold that point's
// orbit; iterating another point in between overwrites them.
void Normal_Calc_HCompl_Sqr(Vector& r, int n, const JuliaFractal* f) { normal<Kind::Sqr>(r, n, f); }
void Normal_Calc_HCompl_Cube(Vector& r, int n, const JuliaFractal* f) { normal<Kind::Cube>(r, n, f); }
void Normal_Calc_HCompl_Reciprocal(Vector& r, int n, const JuliaFractal* f) { normal<Kind::Reciprocal>(r, n, f); }
void Normal_Calc_HCompl_Func(Vector& r, int n, const JuliaFractal* f) { normal<Kind::Func>(r, n, f); }

int F_Bound_HCompl(const Ray* ray, const JuliaFractal* fractal, double* depth1, double* depth2) {
  return Fractal_Bound_Test(ray, fractal, depth1, depth2);
}
