/*
 * Computes a function's value and partial derivatives in one pass: each stack entry holds a value
 * with eight partials, and each op applies the chain rule to them. Evaluate_Function_Gradient
 * reads the point from FunctionVariables, feeds the op codes to apply with a cursor walking the
 * constants, and takes the result from the first entry it filled. A call op re-enters it with the
 * arguments as x, y and z, while built-ins are sampled at neighbouring points. The stack is shared
 * by nested calls, so each evaluation must put the top back where it found it.
 */
#include "functions/function_gradient.h"

#include <cmath>
#include <cstring>

#include "core/messages.h"
#include "core/noise.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/vector.h"
#include "functions/function_vm.h"

namespace {

constexpr double FUNCTION_PI = 3.14159265359;
constexpr double RADIANS_FACTOR = 0.017453292519944444;
constexpr double DEGREES_FACTOR = 57.29577951307855;

struct GradientEntry {
  double value;
  double g[GRADIENT_SLOTS];
  const FunctionConstant* constant;  // the slot an op 8 read: a call finds its callee there
};

// One stack shared by a function and the functions it calls, as the value stack is.
GradientEntry GradientStack[VALUE_STACK_SIZE + 4];
int gradient_top = -1;  // the last filled entry

double GradientStep = 1e-6;

// Clears the partials but neither the value nor constant: the caller sets the value, and constant
// means something only in an entry that op 8 filled.
GradientEntry& push() {
  if (gradient_top >= VALUE_STACK_SIZE - 1) Fatal_Error("Function evaluation stack overflow.");
  GradientEntry& e = GradientStack[++gradient_top];
  for (double& c : e.g) c = 0.0;
  return e;
}
inline GradientEntry& top_entry() { return GradientStack[gradient_top]; }
inline GradientEntry pop() { return GradientStack[gradient_top--]; }

inline void scale(GradientEntry& e, double factor) {
  for (double& c : e.g) c *= factor;
}

double noise(double a, double b, double c) { return Solid_Noise(Vector{a, b, c}); }

// Whole exponents from 1 to 15 multiply repeatedly and so keep the sign of the base: -2 to the
// power 3 runs -2, 4, -8. Any other exponent works on the absolute value of the base.
double power_value(double a, double b) {
  if (b > 0.0 && b < 16.0 && b == std::floor(b)) {
    double r = a;
    for (int i = static_cast<int>(b) - 1; i > 0; i--) r *= a;
    return r;
  }
  return kmath::pow(std::fabs(a), b);
}


// The first operand's entry stays when keep_first, else the second replaces it.
inline void choose(bool keep_first) {
  const GradientEntry b = pop();
  if (!keep_first) top_entry() = b;
}

void apply(int op, const FunctionConstant*& cursor, double sign) {
  const FunctionVariablesRecord& V = FunctionVariables;
  switch (op) {
    // The op number is also the index of the variable and of its partial, whose derivative with
    // respect to itself is 1.
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: {
      const double vars[8] = {V.x, V.y, V.z, V.r, V.s, V.t, V.u, V.v};
      GradientEntry& e = push();
      e.value = vars[op];
      e.g[op] = 1.0;
      break;
    }
    case 8: {
      const FunctionConstant* c = cursor++;
      GradientEntry& e = push();
      // A call's reference is only copied as bytes, never read as a number.
      std::memcpy(&e.value, c, sizeof e.value);
      e.constant = c;
      break;
    }
    case 46: push().value = FUNCTION_PI; break;
    case 51: push().value = Options.Clock; break;
    case 9: {
      GradientEntry& e = top_entry();
      e.value = -e.value;
      scale(e, -1.0);
      break;
    }
    // Ops of one operand share a pattern: factor is the derivative at the old value a, and it
    // scales all the partials. Op 26 at a = 3 with a partial of 1 gives the value 9 and the
    // partial 6.
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21:
    case 22: case 23: case 25: case 26: case 27: case 28: case 31: case 44: case 45: case 47: case 48: {
      GradientEntry& e = top_entry();
      const double a = e.value;
      double factor = 1.0, value = a;
      switch (op) {
        case 10: factor = kmath::cos(a); value = kmath::sin(a); break;
        case 11: factor = 1.0 / std::sqrt(std::fabs(1.0 - a * a)); value = kmath::asin(a); break;
        case 12: factor = -kmath::sin(a); value = kmath::cos(a); break;
        case 13: factor = -1.0 / std::sqrt(std::fabs(1.0 - a * a)); value = kmath::acos(a); break;
        case 14: { const double c = kmath::cos(a); factor = 1.0 / (c * c); value = kmath::tan(a); break; }
        case 15: factor = 1.0 / (a * a + 1.0); value = kmath::atan(a); break;
        case 16: factor = kmath::cosh(a); value = kmath::sinh(a); break;
        case 17: factor = 1.0 / std::sqrt(a * a + 1.0); value = kmath::asinh(a); break;
        case 18: factor = kmath::sinh(a); value = kmath::cosh(a); break;
        case 19: factor = 1.0 / std::sqrt(std::fabs(a * a - 1.0)); value = kmath::acosh(a); break;
        case 20: { const double c = kmath::cosh(a); factor = 1.0 / (c * c); value = kmath::tanh(a); break; }
        case 21: factor = 1.0 / (1.0 - a * a); value = kmath::atanh(a); break;
        case 22: factor = 1.0 / a; value = kmath::log(std::fabs(a)); break;
        case 23: value = kmath::exp(a); factor = value; break;
        // The root is taken of the absolute value, so below zero the slope changes sign. At a = -4
        // with a partial of 1, the partial becomes -1, the value 2 and the factor 0.25, which
        // leaves -0.25.
        case 25: {
          double b = a;
          if (b < 0.0) {
            b = -b;
            scale(e, -1.0);
          }
          value = std::sqrt(b);
          factor = 0.5 / value;
          break;
        }
        case 26: factor = 2.0 * a; value = a * a; break;
        case 27: case 28: factor = 3.0 * a * a; value = a * a * a; break;
        case 31: factor = a < 0.0 ? -1.0 : 1.0; value = std::fabs(a); break;
        case 44: factor = 0.0; value = std::ceil(a); break;
        case 45: factor = 0.0; value = std::floor(a); break;
        case 47: factor = RADIANS_FACTOR; value = a * RADIANS_FACTOR; break;
        case 48: factor = DEGREES_FACTOR; value = a * DEGREES_FACTOR; break;
        default: break;
      }
      scale(e, factor);
      e.value = value;
      break;
    }
    case 24: {
      const GradientEntry b = pop();
      GradientEntry& a = top_entry();
      const double v = power_value(a.value, b.value);
      // The rule used is v * (b/a * da + ln|a| * db). For a = 2, b = 3, da = 1 and db = 0 it gives
      // 8 * 1.5 = 12. It divides by a, so a base within 1e-10 of zero gets zero partials instead.
      if (std::fabs(a.value) < 1e-10) {
        for (double& c : a.g) c = 0.0;
      } else {
        const double ka = b.value / a.value, kb = kmath::log(std::fabs(a.value));
        for (int i = 0; i < GRADIENT_SLOTS; i++) a.g[i] = v * (ka * a.g[i] + kb * b.g[i]);
      }
      a.value = v;
      break;
    }
    case 29: {
      // Operands come off in reverse, the third argument first. The value of a is replaced last
      // because all three slopes and the chain rule still need the old arguments.
      const GradientEntry c = pop();
      const GradientEntry b = pop();
      GradientEntry& a = top_entry();
      const double h = GradientStep;
      const double na = (noise(a.value + h, b.value, c.value) - noise(a.value - h, b.value, c.value)) / (2 * h);
      const double nb = (noise(a.value, b.value + h, c.value) - noise(a.value, b.value - h, c.value)) / (2 * h);
      const double nc = (noise(a.value, b.value, c.value + h) - noise(a.value, b.value, c.value - h)) / (2 * h);
      for (int i = 0; i < GRADIENT_SLOTS; i++) a.g[i] = na * a.g[i] + nb * b.g[i] + nc * c.g[i];
      a.value = noise(a.value, b.value, c.value);
      break;
    }
    case 30: {
      const GradientEntry c = pop();
      const GradientEntry b = pop();
      const GradientEntry a = pop();
      // With the three arguments popped, the top is the entry op 8 filled with the callee's
      // reference. It is reached through constant, and the same entry then receives the result.
      GradientEntry& slot = top_entry();
      FunctionRecord* callee = slot.constant->function;
      // The arguments travel in the global variables, and V refers to those same globals. The
      // caller's point therefore needs real copies, put back after the call so that later variable
      // ops do not read the arguments.
      const double sx = V.x, sy = V.y, sz = V.z;
      FunctionVariables.x = a.value;
      FunctionVariables.y = b.value;
      FunctionVariables.z = c.value;
      double fg[GRADIENT_SLOTS];
      const double value = Evaluate_Function_Gradient(callee, GradientStep, fg);
      FunctionVariables.x = sx;
      FunctionVariables.y = sy;
      FunctionVariables.z = sz;
      slot.value = value;
      for (int i = 0; i < GRADIENT_SLOTS; i++) slot.g[i] = fg[0] * a.g[i] + fg[1] * b.g[i] + fg[2] * c.g[i];
      break;
    }
    case 32: case 33: {
      // A sign that is not positive swaps the two ops: op 32 picks the smaller operand for sign 1
      // and the larger for sign -1. On a tie the first operand stays, with its partials.
      const bool smaller = (op == 32) == (sign > 0.0);
      const double b = GradientStack[gradient_top].value, a = GradientStack[gradient_top - 1].value;
      choose(smaller ? !(a > b) : !(a < b));
      break;
    }
    case 34: {
      const GradientEntry b = pop();
      GradientEntry& a = top_entry();
      // The whole quotient n is constant between jumps, so the partials are da - n * db. For 7 and
      // 3, n is 2 and the value 1; for -7 and 3, n is -2 and the value -1.
      const double n = std::trunc(a.value / b.value);
      for (int i = 0; i < GRADIENT_SLOTS; i++) a.g[i] -= n * b.g[i];
      a.value = a.value - b.value * n;
      break;
    }
    case 35: case 36: {
      const GradientEntry b = pop();
      GradientEntry& a = top_entry();
      const double s = op == 35 ? 1.0 : -1.0;
      for (int i = 0; i < GRADIENT_SLOTS; i++) a.g[i] += s * b.g[i];
      a.value += s * b.value;
      break;
    }
    case 37: {
      const GradientEntry b = pop();
      GradientEntry& a = top_entry();
      // The product rule needs the old value of a, so the partials must be updated before the
      // value. The quotient below depends on the same order.
      for (int i = 0; i < GRADIENT_SLOTS; i++) a.g[i] = a.value * b.g[i] + b.value * a.g[i];
      a.value *= b.value;
      break;
    }
    case 38: {
      const GradientEntry b = pop();
      GradientEntry& a = top_entry();
      const double b2 = b.value * b.value;
      for (int i = 0; i < GRADIENT_SLOTS; i++) a.g[i] = (b.value * a.g[i] - a.value * b.g[i]) / b2;
      a.value /= b.value;
      break;
    }
    case 41: case 42: {
      const double b = GradientStack[gradient_top].value, a = GradientStack[gradient_top - 1].value;
      choose(op == 41 ? !(a > b) : !(a < b));
      break;
    }
    case 49: {
      const GradientEntry c = pop();
      const GradientEntry b = pop();
      GradientEntry& a = top_entry();
      // Only the sign of the condition matters, so its partials are dropped and the chosen branch
      // is copied whole.
      a = a.value > 0.0 ? b : c;
      break;
    }
    case 50: {
      const GradientEntry b = pop();
      GradientEntry& a = top_entry();
      if (std::fabs(a.value) <= 1e-10 && std::fabs(b.value) <= 1e-10) {
        a.value = 0.0;
        for (double& c : a.g) c = 0.0;
      } else {
        const double d = a.value * a.value + b.value * b.value;
        for (int i = 0; i < GRADIENT_SLOTS; i++) a.g[i] = (b.value * a.g[i] - a.value * b.g[i]) / d;
        a.value = kmath::atan2(a.value, b.value);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

double Evaluate_Function_Gradient(FunctionRecord* f, double step, double gradient[GRADIENT_SLOTS]) {
  GradientStep = step;
  for (int i = 0; i < GRADIENT_SLOTS; i++) gradient[i] = 0.0;
  // A null evaluator or the marker's evaluator means byte code; any other pointer is a built-in
  // routine.
  if (f->evaluator != nullptr && f->evaluator != CompiledFunctionMarker.evaluator) {
    const double p0[3] = {FunctionVariables.x, FunctionVariables.y, FunctionVariables.z};
    double p[3] = {p0[0], p0[1], p0[2]};
    const double value = f->evaluator(f, p) * f->sign;
    for (int axis = 0; axis < 3; axis++) {
      // A routine may overwrite its point, so each call gets a fresh array. Only x, y and z are
      // varied here, and the other five partials keep the zeros set above.
      double plus[3] = {p0[0], p0[1], p0[2]}, minus[3] = {p0[0], p0[1], p0[2]};
      plus[axis] += step;
      minus[axis] -= step;
      const double fp = f->evaluator(f, plus), fm = f->evaluator(f, minus);
      gradient[axis] = (fp - fm) * f->sign / (2.0 * step);
    }
    return value;
  }
  const int base = gradient_top + 1;
  const FunctionConstant* cursor = f->constants;
  for (int i = 0; i < f->op_count; i++) apply(f->op_codes[i], cursor, f->sign);
  const GradientEntry& result = GradientStack[base];
  for (int i = 0; i < GRADIENT_SLOTS; i++) gradient[i] = result.g[i];
  const double value = result.value;
  // Drops whatever this evaluation pushed, so that a calling op finds its own slot on top again.
  gradient_top = base - 1;
  return value;
}

void Reset_Function_Gradient() { gradient_top = -1; }
