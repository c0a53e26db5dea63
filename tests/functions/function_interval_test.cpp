// The interval evaluator on byte code written out here: bounds against the rules worked out
// by hand, and a sweep that checks the bounds enclose the values of the value evaluator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "functions/function.h"
#include "functions/function_interval.h"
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
  }
};

struct Bounds {
  double lower, upper;
};

Bounds over(FunctionRecord* f, double lx, double ux, double ly = 0, double uy = 0, double lz = 0, double uz = 0) {
  IntervalLower[0] = lx;
  IntervalLower[1] = ly;
  IntervalLower[2] = lz;
  IntervalUpper[0] = ux;
  IntervalUpper[1] = uy;
  IntervalUpper[2] = uz;
  Bounds b;
  Evaluate_Function_Interval(f, 0.0, &b.lower, &b.upper);
  return b;
}

void expect_bounds(const Bounds& b, double lower, double upper) {
  EXPECT_DOUBLE_EQ(b.lower, lower);
  EXPECT_DOUBLE_EQ(b.upper, upper);
}

TEST(FunctionInterval, CosineAroundMultiplesOfPi) {
  Code c({0, 12}, {});
  expect_bounds(over(&c.record, 0, 4), -1, 1);
  expect_bounds(over(&c.record, 0.1, 4), -1, std::cos(0.1));
  expect_bounds(over(&c.record, -1, 1), std::cos(1.0), 1);
  expect_bounds(over(&c.record, 0.5, 1), std::cos(1.0), std::cos(0.5));
}

TEST(FunctionInterval, SignCasesOfSquareAbsAndLogarithm) {
  Code sqr({0, 26}, {});
  expect_bounds(over(&sqr.record, -2, 1), 0, 4);
  Code abs({0, 31}, {});
  expect_bounds(over(&abs.record, -3, 2), 0, 3);
  Code ln({0, 22}, {});
  expect_bounds(over(&ln.record, -1, 2), -1000, std::log(2.0));
}

TEST(FunctionInterval, Division) {
  Code c({0, 1, 38}, {});  // x / y
  const Bounds wide = over(&c.record, 2, 4, -1, 1);
  EXPECT_EQ(wide.lower, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(wide.upper, std::numeric_limits<double>::infinity());
  expect_bounds(over(&c.record, 2, 4, 1, 2), 1, 4);
}

TEST(FunctionInterval, Powers) {
  Code square({0, 8, 24}, {2});
  expect_bounds(over(&square.record, -2, 3), 0, 9);
  Code cube({0, 8, 24}, {3});
  expect_bounds(over(&cube.record, -2, 3), -8, 27);
  Code ranged({0, 1, 24}, {});  // x ^ y, x over [1, 2], y over [0.5, 2]
  expect_bounds(over(&ranged.record, 1, 2, 0.5, 2), 1, 4);
}

TEST(FunctionInterval, ThresholdIsSubtractedFromCompiledBounds) {
  Code c({0}, {});
  c.record.threshold = 0.5;
  expect_bounds(over(&c.record, 0, 1), -0.5, 0.5);
}

TEST(FunctionInterval, BuiltInOverAPointBox) {
  FunctionRecord f = {};
  double radius = 1.0;
  f.parameters = &radius;
  f.parameter_count = 1;
  f.sign = 1.0;
  f.max_gradient = 1.1;
  Load_Function(&f, "sphere");
  expect_bounds(over(&f, 3, 3, 4, 4, 0, 0), 4, 4);
}

// Random boxes: every value the value evaluator gives at a point of the box lies within the
// bounds, for expressions using the rules left open as well as the specified ones.
TEST(FunctionInterval, BoundsEncloseValues) {
  // The records point into their own buffers: each Code stays where it is made.
  std::vector<std::unique_ptr<Code>> codes;
  codes.push_back(std::make_unique<Code>(std::vector<unsigned char>{0, 11, 1, 13, 35}, std::vector<double>{}));  // asin(x) + acos(y)
  codes.push_back(std::make_unique<Code>(std::vector<unsigned char>{0, 14}, std::vector<double>{}));  // tan(x)
  codes.push_back(std::make_unique<Code>(std::vector<unsigned char>{0, 17, 1, 19, 35, 2, 21, 35}, std::vector<double>{}));  // asinh(x) + acosh(y) + atanh(z)
  codes.push_back(std::make_unique<Code>(std::vector<unsigned char>{0, 1, 34}, std::vector<double>{}));  // x % y
  codes.push_back(std::make_unique<Code>(std::vector<unsigned char>{1, 0, 50}, std::vector<double>{}));  // atan2(y, x)
  codes.push_back(std::make_unique<Code>(std::vector<unsigned char>{0, 1, 2, 49}, std::vector<double>{}));  // if(x, y, z)
  codes.push_back(std::make_unique<Code>(std::vector<unsigned char>{0, 1, 24}, std::vector<double>{}));  // x ^ y
  codes.push_back(std::make_unique<Code>(std::vector<unsigned char>{0, 10, 1, 37, 2, 1, 38, 36}, std::vector<double>{}));  // sin(x) * y - z / y
  codes.push_back(std::make_unique<Code>(std::vector<unsigned char>{0, 1, 32, 2, 33}, std::vector<double>{}));  // x | y & z

  std::mt19937 rng(3);
  std::uniform_real_distribution<double> corner(-3, 3), unit(0, 1);
  for (size_t k = 0; k < codes.size(); k++) {
    FunctionRecord* f = &codes[k]->record;
    for (int trial = 0; trial < 200; trial++) {
      double lo[3], hi[3];
      for (int i = 0; i < 3; i++) {
        const double a = corner(rng), b = corner(rng);
        lo[i] = std::min(a, b);
        hi[i] = std::max(a, b);
        if (trial % 10 == 0) lo[i] = std::floor(lo[i]);  // exact integers and zero bounds
      }
      const Bounds b = over(f, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
      for (int s = 0; s < 20; s++) {
        double p[3];
        for (int i = 0; i < 3; i++) p[i] = lo[i] + (hi[i] - lo[i]) * (s == 0 ? 0.0 : s == 1 ? 1.0 : unit(rng));
        const double v = Evaluate_Function_At(f, p[0], p[1], p[2]);
        if (std::isnan(v)) continue;
        EXPECT_LE(b.lower, v + 1e-9) << "code " << k << " trial " << trial;
        EXPECT_GE(b.upper, v - 1e-9) << "code " << k << " trial " << trial;
      }
    }
  }
}

}  // namespace
