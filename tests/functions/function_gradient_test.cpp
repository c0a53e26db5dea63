// The gradient evaluator on byte code written out here: values and all eight partial
// derivatives against the derivatives worked out by hand; built-ins by central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "functions/function.h"
#include "functions/function_gradient.h"
#include "functions/function_library.h"
#include "functions/function_vm.h"

namespace {

struct Code {
  std::vector<unsigned char> ops;
  std::vector<FunctionConstant> constants;
  FunctionRecord record = {};
  Code(std::vector<unsigned char> o, std::vector<double> c) : ops(std::move(o)) {
    for (double v : c) {
      FunctionConstant k;
      k.value = v;
      constants.push_back(k);
    }
    if (constants.empty()) constants.push_back(FunctionConstant{0.0});
    record.op_codes = ops.data();
    record.op_count = static_cast<int>(ops.size());
    record.constants = constants.data();
    record.constant_count = static_cast<int>(constants.size());
    record.sign = 1.0;
    Load_Function(&CompiledFunctionMarker, "imp_func");
  }
};

struct Result {
  double value;
  double g[GRADIENT_SLOTS];
};

Result gradient_at(FunctionRecord* f, double x, double y, double z) {
  FunctionVariables = {x, y, z, 0, 0, 0, 0, 0};
  Result r;
  r.value = Evaluate_Function_Gradient(f, 1e-5, r.g);
  return r;
}

void expect_gradient(const Result& r, double value, std::vector<double> g) {
  EXPECT_NEAR(r.value, value, 1e-12);
  g.resize(GRADIENT_SLOTS, 0.0);
  for (int i = 0; i < GRADIENT_SLOTS; i++) EXPECT_NEAR(r.g[i], g[i], 1e-9) << "slot " << i;
}

TEST(FunctionGradient, ProductOfVariables) {
  Code c({0, 1, 37}, {});  // x * y
  expect_gradient(gradient_at(&c.record, 2, 3, 0), 6, {3, 2, 0});
}

TEST(FunctionGradient, SquareRootOfANegativeValue) {
  Code c({0, 25}, {});  // sqrt(x)
  expect_gradient(gradient_at(&c.record, -4, 0, 0), 2, {-0.25});
}

TEST(FunctionGradient, IntegerPower) {
  Code c({0, 8, 24}, {3});  // x ^ 3
  expect_gradient(gradient_at(&c.record, 2, 0, 0), 8, {12});
  expect_gradient(gradient_at(&c.record, 0, 0, 0), 0, {0});
}

TEST(FunctionGradient, MinimumAtATieTakesTheFirstOperand) {
  Code c({0, 1, 41}, {});  // min(x, y)
  expect_gradient(gradient_at(&c.record, 1, 1, 0), 1, {1, 0});
}

TEST(FunctionGradient, TwoArgumentArcTangent) {
  Code c({1, 0, 50}, {});  // atan2(y, x)
  expect_gradient(gradient_at(&c.record, 0, 1, 0), std::atan2(1.0, 0.0), {-1, 0});
  expect_gradient(gradient_at(&c.record, 0, 0, 0), 0, {0, 0});
}

TEST(FunctionGradient, CeilingIsFlat) {
  Code c({0, 44}, {});  // ceil(x)
  expect_gradient(gradient_at(&c.record, 1.3, 0, 0), 2, {0});
}

// sin(x * y) + z / x - exp(z) * cos(y): each partial worked out by hand.
TEST(FunctionGradient, ChainedRules) {
  Code c({0, 1, 37, 10, 2, 0, 38, 35, 2, 23, 1, 12, 37, 36}, {});
  const double x = 0.7, y = -1.2, z = 0.4;
  const Result r = gradient_at(&c.record, x, y, z);
  const double value = std::sin(x * y) + z / x - std::exp(z) * std::cos(y);
  expect_gradient(r, value,
                  {std::cos(x * y) * y - z / (x * x), std::cos(x * y) * x + std::exp(z) * std::sin(y),
                   1 / x - std::exp(z) * std::cos(y)});
}

// A call of another function: the callee's partials times the arguments' gradients, and the
// caller's point is left as it was.
TEST(FunctionGradient, CallOfAnotherFunction) {
  Code callee({0, 0, 37, 1, 35}, {});  // x * x + y
  Code caller({8, 2, 0, 8, 37, 0, 30, 0, 35}, {});  // callee(z, x * 2, x) + x
  caller.constants[0].function = &callee.record;
  FunctionConstant two;
  two.value = 2;
  caller.constants.push_back(two);
  caller.record.constants = caller.constants.data();
  caller.record.constant_count = 2;
  const double x = 1.5, z = -0.5;
  // z * z + 2x + x
  expect_gradient(gradient_at(&caller.record, x, 0, z), z * z + 3 * x, {3, 0, 2 * z});
}

TEST(FunctionGradient, BuiltInByCentralDifferencesWithItsSign) {
  FunctionRecord f = {};
  double radius = 1.0;
  f.parameters = &radius;
  f.parameter_count = 1;
  f.sign = -1.0;
  Load_Function(&f, "sphere");
  const double x = 1, y = 2, z = 2;  // length 3
  expect_gradient(gradient_at(&f, x, y, z), -(3 - 1), {-x / 3, -y / 3, -z / 3});
}

}  // namespace
