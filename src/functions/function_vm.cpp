/*
 * Runs compiled functions: each op code indexes a table of small rules that take their operands
 * from one value stack and leave their result on it. Evaluate_Function either calls a built-in's
 * routine or steps through the byte code, and both paths leave the value at base. A call op
 * re-enters Evaluate_Function with base moved to the callee's slot, and Evaluate_Function_At does
 * the same above the live entries. The stack pointers, the cursors, the sign and FunctionVariables
 * are shared by nested evaluations, so an inner one must put back what the outer one still needs.
 */
#include "functions/function_vm.h"

#include <cmath>
#include <cstring>

#include "core/messages.h"
#include "core/noise.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/vector.h"

FunctionVariablesRecord FunctionVariables = {0, 0, 0, 0, 0, 0, 0, 0};

namespace {

// The language's own pi (twelve decimals) and the factors derived from it.
constexpr double FUNCTION_PI = 3.14159265359;
constexpr double RADIANS_FACTOR = 0.017453292519944444;
constexpr double DEGREES_FACTOR = 57.29577951307855;

// The stack, with one entry below it (the top of an empty stack) and room past the limit.
double StackStorage[VALUE_STACK_SIZE + 5];
double* const ValueStack = StackStorage + 1;
double* top = ValueStack - 1;  // the last filled entry
// Moves on by one with each rule_constant, so the constants must lie in the order in which the
// byte code uses them.
const FunctionConstant* constant_cursor = nullptr;
const unsigned char* op_pointer = nullptr;
// Chooses between minimum and maximum in rule_bar and rule_ampersand; run_byte_code reloads it
// from each record.
double EvaluationSign = 1.0;
// The first slot of the running evaluation, where its result ends up. Entries below it belong to
// outer evaluations.
double* base = ValueStack;

inline void push(double value) {
  // top is the last filled entry, so with top at index 1023 all 1024 slots are taken and one more
  // push must stop here.
  if (top >= ValueStack + VALUE_STACK_SIZE - 1) Fatal_Error("Function evaluation stack overflow.");
  *++top = value;
}

void rule_x() { push(FunctionVariables.x); }
void rule_y() { push(FunctionVariables.y); }
void rule_z() { push(FunctionVariables.z); }
void rule_r() { push(FunctionVariables.r); }
void rule_s() { push(FunctionVariables.s); }
void rule_t() { push(FunctionVariables.t); }
void rule_u() { push(FunctionVariables.u); }
void rule_v() { push(FunctionVariables.v); }
// A call's reference is copied as bytes into its slot and never read as a number.
void rule_constant() {
  if (top >= ValueStack + VALUE_STACK_SIZE - 1) Fatal_Error("Function evaluation stack overflow.");
  std::memcpy(++top, constant_cursor++, sizeof(double));
}
void rule_negate() { *top = -*top; }
void rule_sin() { *top = kmath::sin(*top); }
void rule_asin() { *top = kmath::asin(*top); }
void rule_cos() { *top = kmath::cos(*top); }
void rule_acos() { *top = kmath::acos(*top); }
void rule_tan() { *top = kmath::tan(*top); }
void rule_atan() { *top = kmath::atan(*top); }
void rule_sinh() { *top = kmath::sinh(*top); }
void rule_asinh() { *top = kmath::asinh(*top); }
void rule_cosh() { *top = kmath::cosh(*top); }
void rule_acosh() { *top = kmath::acosh(*top); }
void rule_tanh() { *top = kmath::tanh(*top); }
void rule_atanh() { *top = kmath::atanh(*top); }
// The absolute value keeps a negative argument out of the logarithm: -1 gives 0 rather than NaN.
void rule_ln() { *top = kmath::log(std::fabs(*top)); }
void rule_exp() { *top = kmath::exp(*top); }
void rule_power() {
  const double b = *top--;
  const double a = *top;
  // Whole exponents from 1 to 15 are multiplied out, which keeps the sign of the base: -2 to the
  // power 3 runs the loop twice and gives -8. Other exponents use the absolute value of the base,
  // so -2 to the power 0.5 gives the root of 2.
  if (b > 0.0 && b < 16.0 && b == std::floor(b)) {
    double r = a;
    for (int i = static_cast<int>(b) - 1; i > 0; i--) r *= a;
    *top = r;
  } else {
    *top = kmath::pow(std::fabs(a), b);
  }
}
void rule_sqrt() { *top = std::sqrt(std::fabs(*top)); }
void rule_sqr() { *top = *top * *top; }
void rule_cub() { *top = *top * (*top * *top); }
void rule_noise3d() {
  const double c = *top--;
  const double b = *top--;
  *top = Solid_Noise(Vector{*top, b, c});
}
void rule_call();
void rule_abs() { *top = std::fabs(*top); }
void rule_bar() {
  const double b = *top--;
  // A positive sign takes the smaller operand and any other sign the larger. rule_ampersand
  // mirrors this, so negating a function swaps the two choices.
  if (EvaluationSign > 0.0) {
    if (b <= *top) *top = b;
  } else if (b >= *top) {
    *top = b;
  }
}
void rule_ampersand() {
  const double b = *top--;
  if (EvaluationSign > 0.0) {
    if (b >= *top) *top = b;
  } else if (b <= *top) {
    *top = b;
  }
}
// Truncation rounds towards zero, so the result follows the sign of the dividend: -7 and 3 give -7
// + 6 = -1.
void rule_modulo() {
  const double b = *top--;
  *top = *top - b * std::trunc(*top / b);
}
void rule_add() {
  const double b = *top--;
  *top += b;
}
void rule_subtract() {
  const double b = *top--;
  *top -= b;
}
void rule_multiply() {
  const double b = *top--;
  *top *= b;
}
void rule_divide() {
  const double b = *top--;
  *top /= b;
}
void rule_min() {
  const double b = *top--;
  if (*top > b) *top = b;
}
void rule_max() {
  const double b = *top--;
  if (*top < b) *top = b;
}
void rule_ceil() { *top = std::ceil(*top); }
void rule_floor() { *top = std::floor(*top); }
void rule_pi() { push(FUNCTION_PI); }
void rule_radians() { *top *= RADIANS_FACTOR; }
void rule_degrees() { *top *= DEGREES_FACTOR; }
// Operands come off in reverse order: the last one pushed is the value for a condition that is
// zero or less. Both values have been computed by now, so this selects and does not branch.
void rule_if() {
  const double c = *top--;
  const double b = *top--;
  *top = *top > 0.0 ? b : c;
}
void rule_atan2() {
  const double b = *top--;
  const double a = *top;
  *top = (std::fabs(a) <= 1e-10 && std::fabs(b) <= 1e-10) ? 0.0 : kmath::atan2(a, b);
}
void rule_clock() { push(Options.Clock); }
void rule_none() {}

// Starting top just under base makes the first push land on base. Byte code that nets one value
// therefore leaves its result there, where Evaluate_Function reads it.
void run_byte_code(FunctionRecord* function) {
  top = base - 1;
  constant_cursor = function->constants;
  EvaluationSign = function->sign;
  op_pointer = function->op_codes;
  const unsigned char* end = function->op_codes + function->op_count;
  while (op_pointer < end) FunctionValueRules[*op_pointer++]();
}

// The callee's reference sits below its three arguments; its value takes the reference's slot.
void rule_call() {
  const double c = *top--;
  const double b = *top--;
  const double a = *top--;
  FunctionConstant reference;
  // The reference must be read before the callee runs, because the callee's first push overwrites
  // this slot.
  std::memcpy(&reference, top, sizeof reference);
  FunctionRecord* callee = reference.function;
  // Only x, y and z are replaced by the arguments; the callee sees the caller's other variables
  // unchanged.
  const double sx = FunctionVariables.x, sy = FunctionVariables.y, sz = FunctionVariables.z;
  const FunctionConstant* saved_cursor = constant_cursor;
  const unsigned char* saved_ops = op_pointer;
  const double saved_sign = EvaluationSign;
  double* saved_base = base;
  double* slot = top;
  FunctionVariables.x = a;
  FunctionVariables.y = b;
  FunctionVariables.z = c;
  // The callee builds its stack from the reference's slot upwards, over the arguments already
  // popped into a, b and c.
  base = slot;
  Evaluate_Function(callee);
  const double value = *slot;
  FunctionVariables.x = sx;
  FunctionVariables.y = sy;
  FunctionVariables.z = sz;
  constant_cursor = saved_cursor;
  op_pointer = saved_ops;
  EvaluationSign = saved_sign;
  base = saved_base;
  top = slot;
  *top = value;
}

}  // namespace

// The interval and gradient evaluators number their rules alike.
// clang-format off
void (*const FunctionValueRules[FUNCTION_OPERATOR_COUNT])() = {
  rule_x,            rule_y,            rule_z,            rule_r,
  rule_s,            rule_t,            rule_u,            rule_v,
  rule_constant,     rule_negate,       rule_sin,          rule_asin,
  rule_cos,          rule_acos,         rule_tan,          rule_atan,
  rule_sinh,         rule_asinh,        rule_cosh,         rule_acosh,
  rule_tanh,         rule_atanh,        rule_ln,           rule_exp,
  rule_power,        rule_sqrt,         rule_sqr,          rule_cub,
  rule_cub,          rule_noise3d,      rule_call,         rule_abs,
  rule_bar,          rule_ampersand,    rule_modulo,       rule_add,
  rule_subtract,     rule_multiply,     rule_divide,       rule_none,
  rule_none,         rule_min,          rule_max,          rule_none,
  rule_ceil,         rule_floor,        rule_pi,           rule_radians,
  rule_degrees,      rule_if,           rule_atan2,        rule_clock,
  rule_none,
};
// clang-format on

double Evaluate_Function(FunctionRecord* function) {
  // A record whose evaluator is null or the compiled marker holds byte code; any other evaluator
  // is a built-in, whose result is multiplied by the sign here. It is also stored at base, since
  // rule_call reads the slot and not the return value.
  if (function->evaluator != nullptr && function->evaluator != CompiledFunctionMarker.evaluator) {
    double point[3] = {FunctionVariables.x, FunctionVariables.y, FunctionVariables.z};
    const double value = function->evaluator(function, point) * function->sign;
    *base = value;
    return value;
  }
  run_byte_code(function);
  return *base;
}

double Evaluate_Function_At(FunctionRecord* function, double x, double y, double z) {
  // A pigment function can reach a function pattern while byte code runs: the new
  // evaluation works above the live entries and leaves the running one as it was.
  double* saved_top = top;
  double* saved_base = base;
  const FunctionConstant* saved_cursor = constant_cursor;
  const unsigned char* saved_ops = op_pointer;
  const double saved_sign = EvaluationSign;
  // A built-in writes to base without going through push, so the slot above top has to be checked
  // before it becomes base.
  if (top >= ValueStack + VALUE_STACK_SIZE - 1) Fatal_Error("Function evaluation stack overflow.");
  base = top + 1;
  FunctionVariables.x = x;
  FunctionVariables.y = y;
  FunctionVariables.z = z;
  const double value = Evaluate_Function(function);
  top = saved_top;
  base = saved_base;
  constant_cursor = saved_cursor;
  op_pointer = saved_ops;
  EvaluationSign = saved_sign;
  return value;
}

// An evaluation cut short never reaches its restoring lines, so base and top would still point
// into the middle of the stack.
void Reset_Function_Evaluation() {
  top = ValueStack - 1;
  base = ValueStack;
  constant_cursor = nullptr;
  op_pointer = nullptr;
  EvaluationSign = 1.0;
  FunctionVariables = {0, 0, 0, 0, 0, 0, 0, 0};
}
