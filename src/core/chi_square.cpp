#include "core/chi_square.h"

#include <cmath>

#include "core/messages.h"
#include "core/portable_math.h"

namespace {

// exp(-MAXLOG) is the smallest value the integrals bother with.
constexpr double MAXLOG = 88.02969193111304946;
constexpr double MACHEP = 1.3877787807814457e-17;  // 2^-56
constexpr double BIG = 1.44115188075855872e17;     // 2^57
constexpr double BIGINV = 6.938893903907228e-18;   // 2^-57
constexpr double MAXNUM = 1.7014118346046923e38;   // 2^127
constexpr double LOGPI = 1.1447298858494002;
constexpr double LS2PI = 0.9189385332046728;  // ln sqrt(2 pi)
constexpr double S2PI = 2.5066282746310007;   // sqrt(2 pi)
constexpr double PI = 3.14159265358979323846;

// Newton steps of the inverse incomplete gamma stop once a step is below this fraction.
constexpr double NEWTON_DONE = 2.7755575615628914e-17;  // 2^-55
constexpr int NEWTON_STEPS = 10;

// The series and the continued fraction converge in a few hundred terms for any argument a
// render can produce; the bound only keeps absurd arguments from spinning for ever.
constexpr int MAX_TERMS = 100000;

// Beyond this the logarithm of the gamma function overflows.
constexpr double MAXLGM = 2.556348e305;

// Stirling correction of the log gamma.
constexpr double A[5] = {8.116141674705085e-4, -5.950619042843014e-4, 7.936503404577169e-4, -2.777777777300997e-3,
                         8.333333333333319e-2};
// Rational log gamma on [2, 3): numerator and monic denominator.
constexpr double B[6] = {-1378.2515256912086, -38801.631513463784, -331612.9927388712,
                         -1162370.974927623,  -1721737.0082083966, -853555.6642457654};
constexpr double D[6] = {-351.81570143652345, -17064.210665188115, -220528.59055385445,
                         -1139334.4436798252, -2532523.0717758294, -2018891.4143353277};

// Inverse normal: central range.
constexpr double P0[5] = {-59.96335010141079, 98.00107541859997, -56.67628574690703, 13.931260938727968,
                          -1.2391658386738125};
constexpr double Q0[8] = {1.9544885833814176, 4.676279128988815,  86.36024213908905, -225.46268785411937,
                          200.26021238006066, -82.03722561683334, 15.90562251262117, -1.1833162112133};
// Inverse normal: tail where sqrt(-2 ln y) is below 8.
constexpr double P1[9] = {4.0554489230596245,  31.525109459989388,   57.16281922464213,
                          44.08050738932008,   14.684956192885803,   2.1866330685079025,
                          -0.1402560791713545, -0.03504246268278482, -8.574567851546854e-4};
constexpr double Q1[8] = {15.779988325646675, 45.39076351288792,    41.3172038254672,     15.04253856929075,
                          2.504649462083094,  -0.14218292285478779, -0.03808064076915783, -9.332594808954574e-4};
// Inverse normal: the far tail.
constexpr double P2[9] = {3.2377489177694603,    6.915228890689842,     3.9388102529247444,
                          1.3330346081580755,    0.20148538954917908,   0.012371663481782003,
                          3.0158155350823543e-4, 2.6580697468673755e-6, 6.239745391849833e-9};
constexpr double Q2[8] = {6.02427039364742,     3.6798356385616087,    1.3770209948908132,    0.21623699359449663,
                          0.013420400608854318, 3.2801446468212774e-4, 2.8924786474538068e-6, 6.790194080099813e-9};

// Sign of the gamma function at the last log_gamma argument.
int sgngam = 1;

}  // namespace

double poly_eval(double x, const double* coef, int n) {
  double ans = coef[0];
  for (int i = 1; i <= n; i++) ans = ans * x + coef[i];
  return ans;
}

double poly_eval_monic(double x, const double* coef, int n) {
  double ans = x + coef[0];
  for (int i = 1; i < n; i++) ans = ans * x + coef[i];
  return ans;
}

double chdtri(double df, double y) {
  // Written as positive tests so that a NaN is refused too.
  if (!(y >= 0.0 && y <= 1.0 && df >= 1.0 && std::isfinite(df)))
    Fatal_Error("Illegal values fd=%f and y=%f in chdtri().\n", df, y);
  return 2.0 * inverse_incomplete_gamma(0.5 * df, y);
}

double inverse_incomplete_gamma(double a, double y0) {
  // Start from the cube-root normal approximation.
  const double d = 1.0 / (9.0 * a);
  double y = 1.0 - d - inverse_normal(y0) * std::sqrt(d);
  double x = a * y * y * y;
  const double lgm = log_gamma(a);
  if (!(x > 0.0) && y0 < 1.0) {
    // For small a and y0 near 1 the approximation falls below zero although the root is a
    // small positive x.  There the lower integral is about x^a / gamma(a + 1), which gives
    // the start instead.
    x = kmath::exp((kmath::log1p(-y0) + log_gamma(a + 1.0)) / a);
  }

  for (int i = 0; i < NEWTON_STEPS; i++) {
    if (!(x > 0.0)) return 0.0;
    y = incomplete_gamma_complement(a, x);
    double t = (a - 1.0) * kmath::log(x) - x - lgm;
    if (t < -MAXLOG) return x;
    t = -kmath::exp(t);
    if (t == 0.0) return x;
    const double dx = (y - y0) / t;
    x = x - dx;
    if (i >= 3 && std::fabs(dx / x) < NEWTON_DONE) break;
  }
  return x > 0.0 ? x : 0.0;
}

double incomplete_gamma_complement(double a, double x) {
  if (x <= 0.0 || a <= 0.0) return 1.0;
  if (x < 1.0 || x < a) return 1.0 - incomplete_gamma(a, x);

  const double ax = a * kmath::log(x) - x - log_gamma(a);
  if (ax < -MAXLOG) return 0.0;

  // Continued fraction.
  double y = 1.0 - a;
  double z = x + y + 1.0;
  double c = 0.0;
  double pkm2 = 1.0;
  double qkm2 = x;
  double pkm1 = x + 1.0;
  double qkm1 = z * x;
  double ans = pkm1 / qkm1;
  double t;
  int terms = 0;
  do {
    c += 1.0;
    y += 1.0;
    z += 2.0;
    const double yc = y * c;
    const double pk = pkm1 * z - pkm2 * yc;
    const double qk = qkm1 * z - qkm2 * yc;
    if (qk != 0.0) {
      const double r = pk / qk;
      t = std::fabs((ans - r) / r);
      ans = r;
    } else {
      t = 1.0;
    }
    pkm2 = pkm1;
    pkm1 = pk;
    qkm2 = qkm1;
    qkm1 = qk;
    if (std::fabs(pk) > BIG) {
      pkm2 *= BIGINV;
      pkm1 *= BIGINV;
      qkm2 *= BIGINV;
      qkm1 *= BIGINV;
    }
  } while (t > MACHEP && ++terms < MAX_TERMS);
  return ans * kmath::exp(ax);
}

double incomplete_gamma(double a, double x) {
  if (x <= 0.0 || a <= 0.0) return 0.0;
  if (x > 1.0 && x > a) return 1.0 - incomplete_gamma_complement(a, x);

  const double ax = a * kmath::log(x) - x - log_gamma(a);
  if (ax < -MAXLOG) return 0.0;

  // Power series.
  double r = a;
  double c = 1.0;
  double ans = 1.0;
  int terms = 0;
  do {
    r += 1.0;
    c *= x / r;
    ans += c;
  } while (c / ans > MACHEP && ++terms < MAX_TERMS);
  return ans * kmath::exp(ax) / a;
}

double log_gamma(double x) {
  sgngam = 1;

  if (x < -34.0) {
    // Reflection.
    const double q = -x;
    const double w = log_gamma(q);
    double p = std::floor(q);
    if (p == q) return sgngam * MAXNUM;
    // Parity through fmod: p may be far beyond the range of an int.
    sgngam = (std::fmod(p, 2.0) != 0.0) ? 1 : -1;
    double z = q - p;
    if (z > 0.5) {
      p += 1.0;
      z = p - q;
    }
    z = q * kmath::sin(PI * z);
    if (z == 0.0) return sgngam * MAXNUM;
    return LOGPI - kmath::log(z) - w;
  }

  if (x < 13.0) {
    // Shift the argument into [2, 3) and keep the product of the steps.
    double z = 1.0;
    double u = x;
    while (u >= 3.0) {
      u -= 1.0;
      z *= u;
    }
    while (u < 2.0) {
      if (u == 0.0) return sgngam * MAXNUM;
      z /= u;
      u += 1.0;
    }
    if (z < 0.0) {
      sgngam = -1;
      z = -z;
    } else {
      sgngam = 1;
    }
    if (u == 2.0) return kmath::log(z);
    const double p = u - 2.0;
    return kmath::log(z) + p * poly_eval(p, B, 5) / poly_eval_monic(p, D, 6);
  }

  if (x > MAXLGM) return sgngam * MAXNUM;

  // Stirling's formula.
  double q = (x - 0.5) * kmath::log(x) - x + LS2PI;
  if (x > 1.0e8) return q;
  const double p = 1.0 / (x * x);
  if (x >= 1000.0)
    q += ((7.9365079365079365e-4 * p - 2.7777777777777778e-3) * p + 0.083333333333333333) / x;
  else
    q += poly_eval(p, A, 4) / x;
  return q;
}

double inverse_normal(double y0) {
  constexpr double EXP_M2 = 0.1353352832366127;  // e^-2
  constexpr double UPPER = 0.8646647167633873;   // 1 - e^-2
  if (y0 <= 0.0) return -MAXNUM;
  if (y0 >= 1.0) return MAXNUM;

  const bool upper_tail = y0 > UPPER;
  double y = upper_tail ? 1.0 - y0 : y0;

  if (y > EXP_M2) {
    y -= 0.5;
    const double y2 = y * y;
    const double x = y + y * (y2 * poly_eval(y2, P0, 4) / poly_eval_monic(y2, Q0, 8));
    return x * S2PI;
  }

  double x = std::sqrt(-2.0 * kmath::log(y));
  const double x0 = x - kmath::log(x) / x;
  const double z = 1.0 / x;
  double x1;
  if (x < 8.0)
    x1 = z * poly_eval(z, P1, 8) / poly_eval_monic(z, Q1, 8);
  else
    x1 = z * poly_eval(z, P2, 8) / poly_eval_monic(z, Q2, 8);
  x = x0 - x1;
  return upper_tail ? x : -x;
}
