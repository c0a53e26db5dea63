/*
 * Bounds a function over a box by interval arithmetic: each stack entry is a range from L to U,
 * and each op turns the ranges of its operands into a range for its result.
 * Evaluate_Function_Interval runs the byte code through apply, which takes variables from the
 * global bounds and constants through a cursor. A call op swaps the argument ranges into the x, y,
 * z box, evaluates the callee and puts the box back. Built-ins are bounded from their values at
 * two opposite corners and max_gradient.
 */
#include "functions/function_interval.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/messages.h"
#include "core/noise.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/vector.h"
#include "functions/function_vm.h"

double IntervalLower[3] = {0, 0, 0};
double IntervalUpper[3] = {0, 0, 0};
VariableBound VariableBounds[5] = {};

namespace {

constexpr double FUNCTION_PI = 3.14159265359;
constexpr double HALF_PI = 1.570796326795;
constexpr double INVERSE_PI = 0.3183098861837697;
constexpr double TWO_PI = 6.28318530718;
// Just wider than the arc tangent's range.
constexpr double ATAN2_BOUND = 3.1415926535897936;
constexpr double RADIANS_FACTOR = 0.017453292519944444;
constexpr double DEGREES_FACTOR = 57.29577951307855;
constexpr double INF = std::numeric_limits<double>::infinity();

struct Interval {
  double L, U;
  const FunctionConstant* constant;  // the slot an op 8 read: a call finds its callee there
};

Interval IntervalStack[VALUE_STACK_SIZE + 4];
int interval_top = -1;

Interval& push(double L, double U) {
  if (interval_top >= VALUE_STACK_SIZE - 1) Fatal_Error("Function evaluation stack overflow.");
  Interval& e = IntervalStack[++interval_top];
  e.L = L;
  e.U = U;
  e.constant = nullptr;
  return e;
}
inline Interval& top() { return IntervalStack[interval_top]; }
inline Interval pop() { return IntervalStack[interval_top--]; }

// Orders the two ends, so a rule for a falling function or a sign change can pass them in either
// order and still leave L no greater than U.
inline void set(Interval& e, double a, double b) {
  e.L = std::min(a, b);
  e.U = std::max(a, b);
}

// A range below zero is mirrored, so [-3, -1] becomes [1, 3]. One that crosses zero starts at 0,
// so [-3, 2] becomes [0, 3].
void abs_rule(Interval& e) {
  if (e.U < 0.0) set(e, -e.U, -e.L);
  else if (e.L >= 0.0) return;
  else {
    e.U = std::max(-e.L, e.U);
    e.L = 0.0;
  }
}

// The cosine peaks at even multiples of pi and bottoms out at odd ones. k is the first multiple at
// or above L, and m is U in units of pi. With no multiple inside, the ends decide; with two, the
// range is [-1, 1]. For [2, 4], k = 1 and m = 1.27, so one odd multiple lies inside: L is -1 and U
// is the larger end value, cos 2 = -0.42.
void cos_rule(Interval& e) {
  const double k = std::ceil(e.L * INVERSE_PI), m = e.U * INVERSE_PI;
  const double cl = kmath::cos(e.L), cu = kmath::cos(e.U);
  if (k > m) {
    set(e, cl, cu);
  } else if (k + 1.0 <= m) {
    e.L = -1.0;
    e.U = 1.0;
  } else if (std::fmod(k, 2.0) == 0.0) {
    e.L = std::min(cl, cu);
    e.U = 1.0;
  } else {
    e.U = std::max(cl, cu);
    e.L = -1.0;
  }
}

// The extremes of a product lie at the corners: [-2, 3] times [4, 5] has the products -8, -10, 12
// and 15, which gives [-10, 15].
void multiply(Interval& a, double Lb, double Ub) {
  const double p[4] = {a.L * Lb, a.L * Ub, a.U * Lb, a.U * Ub};
  double lo = p[0], hi = p[0];
  for (double v : p) {
    if (std::isnan(v)) {  // 0 times an infinite bound: nothing is known
      a.L = -INF;
      a.U = INF;
      return;
    }
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  a.L = lo;
  a.U = hi;
}

double integer_power(double a, int n) {
  double r = a;
  for (int i = 1; i < n; i++) r *= a;
  return r;
}

// A fixed whole exponent from 1 to 15 is raised by multiplication, so odd powers keep the sign.
// Even powers take the absolute range first: [-3, 2] squared must be [0, 9], while the bare ends
// would give 4 and 9.
void power_rule(Interval& base, const Interval& e) {
  const bool integer = e.L == e.U && e.L > 0.0 && e.L < 16.0 && e.L == std::floor(e.L);
  if (integer) {
    const int n = static_cast<int>(e.L);
    if (n % 2 == 0) abs_rule(base);
    set(base, integer_power(base.L, n), integer_power(base.U, n));
    return;
  }
  // Noted before abs_rule discards the sign. The check after the corners looks for a whole
  // exponent between 1 and 15 inside the range: [0.5, 1.5] contains 1, so a negative base also
  // admits -hi.
  const bool negative_base = base.L < 0.0;
  abs_rule(base);
  const double p[4] = {kmath::pow(base.U, e.L), kmath::pow(base.L, e.L), kmath::pow(base.U, e.U),
                       kmath::pow(base.L, e.U)};
  double lo = p[0], hi = p[0];
  for (double v : p) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // An integer exponent inside the range keeps a negative base's sign.
  if (negative_base && std::floor(std::min(e.U, 15.0)) >= std::max(1.0, std::ceil(e.L))) lo = std::min(lo, -hi);
  base.L = lo;
  base.U = hi;
}

// Treats a corner at the origin, within 1e-10 on both axes, as angle 0, the same value the
// gradient evaluator gives there.
double atan2_corner(double y, double x) {
  return (std::fabs(y) <= 1e-10 && std::fabs(x) <= 1e-10) ? 0.0 : kmath::atan2(y, x);
}

void apply(int op, const FunctionConstant*& cursor, double sign) {
  switch (op) {
    case 0: case 1: case 2: push(IntervalLower[op], IntervalUpper[op]); break;
    case 3: case 4: case 5: case 6: case 7: push(VariableBounds[op - 3].lower, VariableBounds[op - 3].upper); break;
    case 8: {
      const FunctionConstant* c = cursor++;
      double v;
      std::memcpy(&v, c, sizeof v);  // a call's reference is only copied, never read as a number
      push(v, v).constant = c;
      break;
    }
    case 46: push(FUNCTION_PI, FUNCTION_PI); break;
    case 51: push(Options.Clock, Options.Clock); break;
    case 9: { Interval& e = top(); set(e, -e.U, -e.L); break; }
    // The sine is the cosine shifted by half pi, so moving the range lets both share one rule.
    case 10: { Interval& e = top(); e.L -= HALF_PI; e.U -= HALF_PI; cos_rule(e); break; }
    case 12: cos_rule(top()); break;
    // Ends outside the domain are pulled to -1 and 1. Op 13 does the same with the ends exchanged,
    // since the arc cosine falls.
    case 11: { Interval& e = top(); set(e, kmath::asin(std::max(e.L, -1.0)), kmath::asin(std::min(e.U, 1.0))); break; }
    case 13: { Interval& e = top(); set(e, kmath::acos(std::min(e.U, 1.0)), kmath::acos(std::max(e.L, -1.0))); break; }
    case 14: {
      Interval& e = top();
      // A pole (k + 1/2) pi inside the range lets the tangent take every value.
      const double k = std::ceil(e.L * INVERSE_PI - 0.5);
      // k + 1/2 is the first pole at or above L in units of pi, and the 1e-12 counts a pole just
      // past U as inside. [1, 2] has k = 0 and 0.5 is below 0.64, so it is unbounded. [2, 4] has k
      // = 1 and 1.5 is above 1.27, so the end values serve.
      if (e.U - e.L >= FUNCTION_PI || k + 0.5 <= e.U * INVERSE_PI + 1e-12) {
        e.L = -INF;
        e.U = INF;
      } else {
        set(e, kmath::tan(e.L), kmath::tan(e.U));
      }
      break;
    }
    case 15: { Interval& e = top(); set(e, kmath::atan(e.L), kmath::atan(e.U)); break; }
    case 16: { Interval& e = top(); set(e, kmath::sinh(e.L), kmath::sinh(e.U)); break; }
    case 17: { Interval& e = top(); set(e, kmath::asinh(e.L), kmath::asinh(e.U)); break; }
    case 18: { Interval& e = top(); abs_rule(e); set(e, kmath::cosh(e.L), kmath::cosh(e.U)); break; }
    case 19: { Interval& e = top(); set(e, kmath::acosh(std::max(e.L, 1.0)), kmath::acosh(std::max(e.U, 1.0))); break; }
    case 20: { Interval& e = top(); set(e, kmath::tanh(e.L), kmath::tanh(e.U)); break; }
    case 21: { Interval& e = top(); set(e, kmath::atanh(std::max(e.L, -1.0)), kmath::atanh(std::min(e.U, 1.0))); break; }
    case 22: {
      Interval& e = top();
      abs_rule(e);
      // The logarithm of 0 would be minus infinity; -1000 stands in as a finite end.
      e.L = e.L == 0.0 ? -1000.0 : kmath::log(e.L);
      e.U = e.U == 0.0 ? -1000.0 : kmath::log(e.U);
      break;
    }
    case 23: { Interval& e = top(); set(e, kmath::exp(e.L), kmath::exp(e.U)); break; }
    case 24: { const Interval e = pop(); power_rule(top(), e); break; }
    case 25: { Interval& e = top(); abs_rule(e); set(e, std::sqrt(e.L), std::sqrt(e.U)); break; }
    case 26: {
      Interval& e = top();
      if (e.U < 0.0) set(e, e.U * e.U, e.L * e.L);
      else if (e.L > 0.0) set(e, e.L * e.L, e.U * e.U);
      else {
        e.U = std::max(e.L * e.L, e.U * e.U);
        e.L = 0.0;
      }
      break;
    }
    case 27: case 28: { Interval& e = top(); set(e, e.L * e.L * e.L, e.U * e.U * e.U); break; }
    case 29: {
      const Interval c = pop();
      const Interval b = pop();
      Interval& a = top();
      // The range is the noise at the centre plus or minus 0.8125 times the box diagonal, clipped
      // to [0, 1]. With d2 = 0.04 the margin is 0.1625, so a centre value of 0.5 gives [0.3375,
      // 0.6625]. From d2 = 8 the margin exceeds 2.29 and could not narrow [0, 1], so the noise
      // call is skipped.
      const double d2 = (a.U - a.L) * (a.U - a.L) + (b.U - b.L) * (b.U - b.L) + (c.U - c.L) * (c.U - c.L);
      const Vector centre{(a.L + a.U) / 2, (b.L + b.U) / 2, (c.L + c.U) / 2};
      a.L = 0.0;
      a.U = 1.0;
      if (d2 < 8.0) {
        const double n = Solid_Noise(centre), r = 0.8125 * std::sqrt(d2);
        if (n + r < 1.0) a.U = n + r;
        if (n - r > 0.0) a.L = n - r;
      }
      break;
    }
    case 30: {
      const Interval c = pop();
      const Interval b = pop();
      const Interval a = pop();
      Interval& slot = top();
      // Calls nest, so each level keeps the caller's box in its own locals. It is copied back
      // after the call, or later ops 0 to 2 would read the argument ranges.
      double saved_lower[3], saved_upper[3];
      std::memcpy(saved_lower, IntervalLower, sizeof saved_lower);
      std::memcpy(saved_upper, IntervalUpper, sizeof saved_upper);
      IntervalLower[0] = a.L; IntervalLower[1] = b.L; IntervalLower[2] = c.L;
      IntervalUpper[0] = a.U; IntervalUpper[1] = b.U; IntervalUpper[2] = c.U;
      const double dx = a.U - a.L, dy = b.U - b.L, dz = c.U - c.L;
      double lo, hi;
      Evaluate_Function_Interval(slot.constant->function, std::sqrt(dx * dx + dy * dy + dz * dz), &lo, &hi);
      std::memcpy(IntervalLower, saved_lower, sizeof saved_lower);
      std::memcpy(IntervalUpper, saved_upper, sizeof saved_upper);
      slot.L = lo;
      slot.U = hi;
      break;
    }
    case 31: abs_rule(top()); break;
    case 32: case 33: case 41: case 42: {
      const Interval b = pop();
      Interval& a = top();
      // The smaller or larger is taken end by end: [1, 4] and [2, 3] give [1, 3] for the smaller
      // and [2, 4] for the larger.
      const bool smaller = op == 41 || (op == 32 && sign > 0.0) || (op == 33 && sign <= 0.0);
      if (smaller) {
        a.L = std::min(a.L, b.L);
        a.U = std::min(a.U, b.U);
      } else {
        a.L = std::max(a.L, b.L);
        a.U = std::max(a.U, b.U);
      }
      break;
    }
    case 34: {
      const Interval b = pop();
      Interval& a = top();
      // Two single points have an exact remainder. Wider ranges get only its limits: [-5, 7] by 3
      // gives [-3, 3], and [1, 2] by 3 gives [0, 2].
      if (a.L == a.U && b.L == b.U) {
        const double v = a.L - b.L * std::trunc(a.L / b.L);
        a.L = a.U = v;
      } else {
        // The remainder keeps the dividend's sign and stays below the divisor's size.
        const double m = std::max(std::fabs(b.L), std::fabs(b.U));
        const double lo = a.L >= 0.0 ? 0.0 : std::max(a.L, -m);
        const double hi = a.U <= 0.0 ? 0.0 : std::min(a.U, m);
        a.L = lo;
        a.U = hi;
      }
      break;
    }
    case 35: { const Interval b = pop(); Interval& a = top(); a.L += b.L; a.U += b.U; break; }
    case 36: {
      const Interval b = pop();
      Interval& a = top();
      // The lowest difference pairs the low end with the other's high end: [1, 2] minus [0, 5] is
      // [-4, 2].
      a.L -= b.U;
      a.U -= b.L;
      break;
    }
    case 37: { const Interval b = pop(); multiply(top(), b.L, b.U); break; }
    case 38: {
      const Interval b = pop();
      Interval& a = top();
      // A positive product means the divisor keeps one sign, and then its reciprocal is a plain
      // range with the ends exchanged. [1, 2] by [4, 5] becomes [1, 2] times [0.2, 0.25], which is
      // [0.2, 0.5].
      if (b.L * b.U > 0.0) {
        multiply(a, 1.0 / b.U, 1.0 / b.L);
      } else {
        a.L = -INF;
        a.U = INF;
      }
      break;
    }
    case 44: { Interval& e = top(); e.L = std::ceil(e.L); e.U = std::ceil(e.U); break; }
    case 45: { Interval& e = top(); e.L = std::floor(e.L); e.U = std::floor(e.U); break; }
    case 47: { Interval& e = top(); e.L *= RADIANS_FACTOR; e.U *= RADIANS_FACTOR; break; }
    case 48: { Interval& e = top(); e.L *= DEGREES_FACTOR; e.U *= DEGREES_FACTOR; break; }
    case 49: {
      const Interval c = pop();
      const Interval b = pop();
      Interval& a = top();
      // The value rule takes the third argument at a condition of exactly 0.
      if (a.L > 0.0) a = b;
      else if (a.U <= 0.0) a = c;
      else {
        // The condition can go either way, so the result must enclose both branches.
        a.L = std::min(b.L, c.L);
        a.U = std::max(b.U, c.U);
      }
      break;
    }
    case 50: {
      const Interval x = pop();
      Interval& y = top();
      if (x.L < 0.0 && 0.0 < x.U && y.L >= 0.0) {
        y.L = 0.0;
        y.U = TWO_PI;
      } else if (x.L < 0.0 && y.L < 0.0 && 0.0 <= y.U) {
        // Across the negative x axis the arc tangent jumps between pi and -pi.
        y.L = -ATAN2_BOUND;
        y.U = ATAN2_BOUND;
      } else {
        const double g[4] = {atan2_corner(y.L, x.L), atan2_corner(y.U, x.U), atan2_corner(y.U, x.L),
                             atan2_corner(y.L, x.U)};
        y.L = *std::min_element(g, g + 4);
        y.U = *std::max_element(g, g + 4);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

void Evaluate_Function_Interval(FunctionRecord* f, double size, double* lower, double* upper) {
  if (f->evaluator != nullptr && f->evaluator != CompiledFunctionMarker.evaluator) {
    // Each corner is copied because the routine may overwrite its point. The range is centred on
    // the mean of the two values: 1 and 2 with size 0.5 and max_gradient 2 give [1, 2]. Too small
    // a max_gradient makes it too narrow.
    double p1[3] = {IntervalLower[0], IntervalLower[1], IntervalLower[2]};
    double p2[3] = {IntervalUpper[0], IntervalUpper[1], IntervalUpper[2]};
    const double f1 = f->evaluator(f, p1), f2 = f->evaluator(f, p2);
    *upper = (f1 + f2 + size * f->max_gradient) / 2.0;
    *lower = (f1 + f2 - size * f->max_gradient) / 2.0;
    return;
  }
  // A nested call starts above the caller's entries, reads its result at base and then drops the
  // top below it. The threshold comes off both ends, so a range that contains 0 is one where the
  // function can equal the threshold.
  const int base = interval_top + 1;
  const FunctionConstant* cursor = f->constants;
  for (int i = 0; i < f->op_count; i++) apply(f->op_codes[i], cursor, f->sign);
  *lower = IntervalStack[base].L - f->threshold;
  *upper = IntervalStack[base].U - f->threshold;
  interval_top = base - 1;
}

void Reset_Function_Interval() { interval_top = -1; }
