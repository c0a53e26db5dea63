#include "core/polynomial.h"

#include <algorithm>
#include <cmath>

#include "core/portable_math.h"
#include "core/statistics.h"

namespace {

// Counter slots of the statistics record.
constexpr int STAT_POLYNOMIAL_TESTS = 113;
constexpr int STAT_ROOTS_ELIMINATED = 114;

// Leading coefficients below this are taken as zero.
constexpr double COEFF_LIMIT = 1.0e-10;
// Half-width of the band in which a quadratic's discriminant counts as zero.
constexpr double DISCRIMINANT_BAND = 1.0e-10;
// Band of the quartic's resolvent term around zero.
constexpr double RESOLVENT_BAND = 1.0e-10;
// Coefficient ratio beyond which the closed-form quartic loses too much precision.
constexpr double DIFFICULT_RATIO = 1.0e12;
// Interval searched for roots by the Sturm path.
constexpr double STURM_MIN = 0.0;
constexpr double STURM_MAX = 1.0e7;
// Precision of bisection and regula falsi (relative, or absolute near zero).
constexpr double RELERROR = 1.0e-12;
// Iteration bound of bisection and of regula falsi.
constexpr int MAX_ITERATIONS = 50;
// A regula falsi end whose value is below this is the root.
constexpr double SMALL_ENOUGH = 1.0e-10;

// Angles of the second and third roots of the trigonometric cubic (2 pi / 3 and 4 pi / 3).
constexpr double TWO_PI_3 = 2.0943951023931957;
constexpr double FOUR_PI_3 = 4.188790204786391;

// One member of a Sturm sequence: order and coefficients in ascending powers.
struct polynomial {
  int ord;
  double coef[MAX_ORDER + 1];
};

// Two roots when the discriminant is clearly positive; a band around zero gives the double
// root once so that grazing rays do not flicker between zero and two hits.
int solve_quadratic(const double* x, double* y) {
  const double a = x[0];
  const double b = -x[1];
  const double c = x[2];
  if (a == 0.0) {
    if (b == 0.0) return 0;
    y[0] = c / b;
    return 1;
  }
  const double d = b * b - 4.0 * a * c;
  if (d > -DISCRIMINANT_BAND && d < DISCRIMINANT_BAND) {
    y[0] = 0.5 * b / a;
    return 1;
  }
  if (d < 0.0) return 0;
  const double s = std::sqrt(d);
  const double t = 2.0 * a;
  y[0] = (b + s) / t;
  y[1] = (b - s) / t;
  return 2;
}

int solve_cubic(const double* x, double* y) {
  const double a0 = x[0];
  if (a0 == 0.0) return solve_quadratic(&x[1], y);
  double a1, a2, a3;
  if (a0 != 1.0) {
    a1 = x[1] / a0;
    a2 = x[2] / a0;
    a3 = x[3] / a0;
  } else {
    a1 = x[1];
    a2 = x[2];
    a3 = x[3];
  }
  const double a1_3 = a1 / 3.0;
  const double A2 = a1 * a1;
  const double Q = (A2 - 3.0 * a2) / 9.0;
  const double R = (a1 * (A2 - 4.5 * a2) + 13.5 * a3) / 27.0;
  const double Q3 = Q * Q * Q;
  const double R2 = R * R;
  const double d = Q3 - R2;
  if (d >= 0.0) {
    // Q = 0 here means R = 0 as well: a triple root, where the angle below would be 0/0.
    if (Q == 0.0) {
      y[0] = y[1] = y[2] = -a1_3;
      return 3;
    }
    // Rounding can push the cosine a hair past +-1 at a double root, and Q^3 can underflow
    // to 0 for a cluster of tiny roots, where only the sign of R is left.
    const double sQ3 = std::sqrt(Q3);
    const double ratio = sQ3 > 0.0 ? R / sQ3 : (R > 0.0 ? 1.0 : (R < 0.0 ? -1.0 : 0.0));
    const double cos_theta = std::clamp(ratio, -1.0, 1.0);
    const double theta = kmath::acos(cos_theta) / 3.0;
    const double sQ = -2.0 * std::sqrt(Q);
    y[0] = sQ * kmath::cos(theta) - a1_3;
    y[1] = sQ * kmath::cos(theta + TWO_PI_3) - a1_3;
    y[2] = sQ * kmath::cos(theta + FOUR_PI_3) - a1_3;
    return 3;
  }
  double A = kmath::cbrt(std::sqrt(R2 - Q3) + std::fabs(R));
  A = A + Q / A;
  y[0] = (R >= 0.0) ? -A - a1_3 : A - a1_3;
  return 1;
}

int solve_quartic(const double* x, double* results) {
  const double c0 = x[0];
  double c1, c2, c3, c4;
  if (c0 != 1.0) {
    c1 = x[1] / c0;
    c2 = x[2] / c0;
    c3 = x[3] / c0;
    c4 = x[4] / c0;
  } else {
    c1 = x[1];
    c2 = x[2];
    c3 = x[3];
    c4 = x[4];
  }

  // The depressed quartic y^4 + p y^2 + q y + r with x = y - c1/4.
  const double c12 = c1 * c1;
  const double p = c2 - 0.375 * c12;
  const double q = c3 + c12 * c1 / 8.0 - c1 * c2 / 2.0;
  const double r = c4 - c1 * c3 / 4.0 + c12 * (c2 / 16.0 - 0.01171875 * c12);

  const double cubic[4] = {1.0, -0.5 * p, -r, 0.5 * p * r - 0.125 * q * q};
  double roots[3];
  if (solve_cubic(cubic, roots) == 0) return 0;
  const double z = roots[0];

  double m = 2.0 * z - p;
  const double o = z * z - r;
  double n;
  if (m >= RESOLVENT_BAND) {
    m = std::sqrt(m);
    n = q / (2.0 * m);
  } else if (m >= 0.0) {
    if (o < 0.0) return 0;
    n = std::sqrt(o);
  } else if (m > -RESOLVENT_BAND) {
    m = 0.0;
    if (o < 0.0) return 0;
    n = std::sqrt(o);
  } else {
    return 0;
  }

  const double v = -0.25 * c1;
  int count = 0;

  // First factor y^2 + m y + (z - n).
  const double d1 = m * m - 4.0 * (z - n);
  if (d1 > 0.0) {
    const double s = std::sqrt(d1);
    results[count++] = v - 0.5 * (m + s);
    results[count++] = v - 0.5 * (m - s);
  } else if (d1 == 0.0) {
    results[count++] = v - 0.5 * m;
  }

  // Second factor y^2 - m y + (z + n).
  const double d2 = m * m - 4.0 * (z + n);
  if (d2 > 0.0) {
    const double s = std::sqrt(d2);
    results[count++] = v + 0.5 * (m + s);
    results[count++] = v + 0.5 * (m - s);
  } else if (d2 == 0.0) {
    results[count++] = v + 0.5 * m;
  }
  return count;
}

// Coefficients spread over more than twelve decimal orders defeat the closed-form quartic.
bool difficult_coeffs(int n, const double* x) {
  double biggest = 0.0;
  for (int i = 0; i <= n; i++) biggest = std::max(biggest, std::fabs(x[i]));
  if (biggest == 0.0) return false;
  for (int i = 0; i <= n; i++)
    if (x[i] != 0.0 && biggest / std::fabs(x[i]) > DIFFICULT_RATIO) return true;
  return false;
}

double polyeval(double x, int n, const double* coef) {
  double val = coef[n];
  for (int i = n - 1; i >= 0; i--) val = val * x + coef[i];
  return val;
}

// Remainder of u divided by v into r; returns the remainder's order after negligible top
// coefficients are dropped.
int modp(const polynomial& u, const polynomial& v, polynomial& r) {
  for (int i = 0; i <= u.ord; i++) r.coef[i] = u.coef[i];
  const double lead = v.coef[v.ord];
  for (int k = u.ord - v.ord; k >= 0; k--) {
    const double qk = r.coef[v.ord + k] / lead;
    for (int j = v.ord + k - 1; j >= k; j--) r.coef[j] -= qk * v.coef[j - k];
    r.coef[v.ord + k] = 0.0;
  }
  int ord = v.ord - 1;
  while (ord > 0 && std::fabs(r.coef[ord]) < COEFF_LIMIT) r.coef[ord--] = 0.0;
  r.ord = std::max(ord, 0);
  return r.ord;
}

// Builds the Sturm sequence of the polynomial (highest power first) in sseq; returns the index
// of its last member.
int buildsturm(int ord, const double* c, polynomial* sseq) {
  const double lead = c[0];
  sseq[0].ord = ord;
  for (int i = 0; i <= ord; i++) sseq[0].coef[i] = c[ord - i] / lead;

  sseq[1].ord = ord - 1;
  const double f = std::fabs(sseq[0].coef[ord] * ord);
  for (int i = 1; i <= ord; i++) sseq[1].coef[i - 1] = sseq[0].coef[i] * i / f;
  if (sseq[1].ord == 0) return 1;

  int last = 2;
  for (;; last++) {
    polynomial& sp = sseq[last];
    modp(sseq[last - 2], sseq[last - 1], sp);
    if (sp.ord > 0) {
      const double scale = -std::fabs(sp.coef[sp.ord]);
      for (int i = 0; i <= sp.ord; i++) sp.coef[i] /= scale;
    } else if (std::fabs(sp.coef[0]) < COEFF_LIMIT) {
      // The previous member divides the one before it: the polynomial has a multiple root
      // and that member is their common factor.  A constant of rounding noise after it
      // would add a false sign change wherever the factor changes sign, so the sequence
      // ends with the factor.
      return last - 1;
    } else {
      sp.coef[0] = -sp.coef[0];
      return last;
    }
  }
}

// Sign changes of a list of values; a zero before a value counts as a change.
template <class ValueOf>
int count_changes(int np, ValueOf value_of) {
  int changes = 0;
  double lf = value_of(0);
  for (int i = 1; i <= np; i++) {
    const double f = value_of(i);
    if (lf == 0.0 || lf * f < 0.0) changes++;
    lf = f;
  }
  return changes;
}

int numchanges(int np, const polynomial* sseq, double a) {
  return count_changes(np, [&](int i) { return polyeval(a, sseq[i].ord, sseq[i].coef); });
}

bool small_interval(double low, double high, double mid) {
  if (std::fabs(mid) > RELERROR) return std::fabs((high - low) / mid) < RELERROR;
  return std::fabs(high - low) < RELERROR;
}

// Illinois-style regula falsi on a bracketed root; false when the interval does not bracket
// a root or the iteration does not settle.
bool regula_falsi(int order, const double* coef, double a, double b, double* val) {
  double fa = polyeval(a, order, coef);
  double fb = polyeval(b, order, coef);
  if ((fa > 0.0 && fb > 0.0) || (fa < 0.0 && fb < 0.0)) return false;
  if (std::fabs(fa) < SMALL_ENOUGH) {
    *val = a;
    return true;
  }
  if (std::fabs(fb) < SMALL_ENOUGH) {
    *val = b;
    return true;
  }
  double lfx = fa;
  for (int its = 0; its < MAX_ITERATIONS; its++) {
    const double x = (fb * a - fa * b) / (fb - fa);
    const double fx = polyeval(x, order, coef);
    if (std::fabs(x) > RELERROR) {
      if (std::fabs(fx / x) < RELERROR) {
        *val = x;
        return true;
      }
    } else if (std::fabs(fx) < RELERROR) {
      *val = x;
      return true;
    }
    const bool fx_negative = fx < 0.0;
    const bool same_as_last = (lfx < 0.0) == fx_negative;
    if ((fa < 0.0) == fx_negative) {
      a = x;
      fa = fx;
      if (same_as_last) fb /= 2.0;
    } else {
      b = x;
      fb = fx;
      if (same_as_last) fa /= 2.0;
    }
    lfx = fx;
    if (std::fabs(b - a) < RELERROR) {
      *val = x;
      return true;
    }
  }
  return false;
}

// Isolates the roots in [min, max] by Sturm counts and refines each; returns how many were
// written.
int sbisect(int np, const polynomial* sseq, double min, double max, int atmin, int atmax, double* roots) {
  if (atmin - atmax == 1) {
    if (regula_falsi(sseq[0].ord, sseq[0].coef, min, max, roots)) return 1;
    double mid = min;
    for (int its = 0; its < MAX_ITERATIONS; its++) {
      mid = (min + max) / 2.0;
      const int atmid = numchanges(np, sseq, mid);
      if (atmid > atmin || atmid < atmax) return 0;
      if (small_interval(min, max, mid)) {
        roots[0] = mid;
        return 1;
      }
      if (atmid == atmin)
        min = mid;
      else
        max = mid;
    }
    roots[0] = mid;
    return 1;
  }

  double mid = min;
  for (int its = 0; its < MAX_ITERATIONS; its++) {
    mid = (min + max) / 2.0;
    const int atmid = numchanges(np, sseq, mid);
    if (atmid > atmin || atmid < atmax) return 0;
    if (small_interval(min, max, mid)) {
      roots[0] = mid;
      return 1;
    }
    if (atmid == atmin) {
      min = mid;
    } else if (atmid == atmax) {
      max = mid;
    } else {
      const int n1 = sbisect(np, sseq, min, mid, atmin, atmid, roots);
      const int n2 = sbisect(np, sseq, mid, max, atmid, atmax, roots + n1);
      return n1 + n2;
    }
  }
  roots[0] = mid;
  return 1;
}

// Positive real roots (below STURM_MAX) by Sturm sequences.
int polysolve(int order, const double* coeffs, double* roots) {
  polynomial sseq[MAX_ORDER + 1];
  const int np = buildsturm(order, coeffs, sseq);

  const int atzero = count_changes(np, [&](int i) { return sseq[i].coef[0]; });
  const int atinf = count_changes(np, [&](int i) { return sseq[i].coef[sseq[i].ord]; });
  if (atzero == atinf) return 0;

  const int atmin = numchanges(np, sseq, STURM_MIN);
  const int atmax = numchanges(np, sseq, STURM_MAX);
  if (atmin == atmax) return 0;
  return sbisect(np, sseq, STURM_MIN, STURM_MAX, atmin, atmax, roots);
}

}  // namespace

int Solve_Polynomial(int n, const double* c0, double* roots, int sturm, double epsilon) {
  Stats[STAT_POLYNOMIAL_TESTS]++;
  if (n < 1) return 0;

  const double* c = c0;
  while (n > 0 && std::fabs(c[0]) < COEFF_LIMIT) {
    c++;
    n--;
  }
  // The Sturm sequence has room for order MAX_ORDER only.
  if (n > MAX_ORDER) return 0;

  switch (n) {
    case 0:
      return 0;
    case 1:
      if (c[0] == 0.0) return 0;
      roots[0] = -c[1] / c[0];
      return 1;
    case 2:
      return solve_quadratic(c, roots);
    case 3:
      if (epsilon > 0.0 && c[2] != 0.0 && std::fabs(c[3] / c[2]) < epsilon) {
        Stats[STAT_ROOTS_ELIMINATED]++;
        return solve_quadratic(c, roots);
      }
      return sturm ? polysolve(3, c, roots) : solve_cubic(c, roots);
    case 4:
      if (epsilon > 0.0 && c[3] != 0.0 && std::fabs(c[4] / c[3]) < epsilon) {
        Stats[STAT_ROOTS_ELIMINATED]++;
        return sturm ? polysolve(3, c, roots) : solve_cubic(c, roots);
      }
      if (sturm || difficult_coeffs(4, c)) return polysolve(4, c, roots);
      return solve_quartic(c, roots);
    default:
      if (epsilon > 0.0 && c[n - 1] != 0.0 && std::fabs(c[n] / c[n - 1]) < epsilon) {
        Stats[STAT_ROOTS_ELIMINATED]++;
        return polysolve(n - 1, c, roots);
      }
      return polysolve(n, c, roots);
  }
}
