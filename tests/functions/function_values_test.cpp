// Compiled functions in scenes: each expression is declared as a function and called at a
// few points from a float expression; its printed value must match the rule computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "function_scene.h"

namespace {

const std::string OBJECT = "\nsphere { 0, 1 }\n";
const std::string EDITION = "#version unofficial Quorvan 0.7;\n";
// Pi as the language rounds it, to eleven decimals; the rules for pi, radians and degrees use this
// value rather than the full double.
constexpr double LANGUAGE_PI = 3.14159265359;

using Rule = std::function<double(double, double, double)>;

// The text goes to the engine's compiler and the rule is its counterpart in C++. A rule gets all
// three coordinates, even when its expression ignores some of them.
struct ExpressionCase {
  std::string text;
  Rule rule;
};

// Whole exponents from 1 to 15 multiply repeatedly and so keep the sign of the base: (-2) ^ 3 runs
// -2, 4, -8. Any other exponent, including 0 and negative ones, goes through pow on the absolute
// value, which is why (-2) ^ (-1) is 0.5 and not -0.5.
double power_rule(double a, double b) {
  if (b > 0 && b < 16 && b == std::floor(b)) {
    double r = a;
    for (int i = 1; i < static_cast<int>(b); i++) r *= a;
    return r;
  }
  return std::pow(std::fabs(a), b);
}

// The rows pin down grouping and edge values. Powers group from the left, so 2 ^ 3 ^ 2 is 8 ^ 2 =
// 64, and a leading minus binds tighter than ^, so -2 ^ 2 is 4. The operators | and & are min and
// max and bind looser than + and *. A condition holds only above 0, so if(0, y, z) takes z. Roots
// and logarithms use the absolute value, and atan2 gives 0 when both arguments are as small as
// 1e-11.
const std::vector<ExpressionCase> expression_cases = {
    {"x + y * z", [](double x, double y, double z) { return x + y * z; }},
    {"(x + y) * z", [](double x, double y, double z) { return (x + y) * z; }},
    {"x - y - z", [](double x, double y, double z) { return (x - y) - z; }},
    {"x / y / z", [](double x, double y, double z) { return (x / y) / z; }},
    {"x * y % z", [](double x, double y, double z) { return std::fmod(x * y, z); }},
    {"x % y", [](double x, double y, double) { return x - y * std::trunc(x / y); }},
    {"2 ^ 3 ^ 2", [](double, double, double) { return 64.0; }},
    {"-2 ^ 2", [](double, double, double) { return 4.0; }},
    {"-x ^ 2", [](double x, double, double) { return x * x; }},
    {"x ^ 3", [](double x, double, double) { return x * x * x; }},
    {"x ^ y", [](double x, double y, double) { return power_rule(x, y); }},
    {"x ^ 0.5", [](double x, double, double) { return std::sqrt(std::fabs(x)); }},
    {"(-2) ^ (-1)", [](double, double, double) { return 0.5; }},
    {"2 ^ 16", [](double, double, double) { return 65536.0; }},
    {"x * y + z * x - y / z", [](double x, double y, double z) { return x * y + z * x - y / z; }},
    {"x | y", [](double x, double y, double) { return std::min(x, y); }},
    {"x & y", [](double x, double y, double) { return std::max(x, y); }},
    {"x + y | z", [](double x, double y, double z) { return std::min(x + y, z); }},
    {"x * y & z", [](double x, double y, double z) { return std::max(x * y, z); }},
    {"if(x, y, z)", [](double x, double y, double z) { return x > 0 ? y : z; }},
    {"if(0, y, z)", [](double, double, double z) { return z; }},
    {"if(x - y, 1, 2) + if(y - x, 10, 20)",
     [](double x, double y, double) { return (x - y > 0 ? 1 : 2) + (y - x > 0 ? 10 : 20); }},
    {"min(x, y) + max(y, z)", [](double x, double y, double z) { return std::min(x, y) + std::max(y, z); }},
    {"abs(x) + ceil(y) + floor(z)",
     [](double x, double y, double z) { return std::fabs(x) + std::ceil(y) + std::floor(z); }},
    {"sqrt(x)", [](double x, double, double) { return std::sqrt(std::fabs(x)); }},
    {"sqr(x) + cub(y) + cube(z)", [](double x, double y, double z) { return x * x + y * y * y + z * z * z; }},
    {"sin(x) + cos(y) + tan(z)", [](double x, double y, double z) { return std::sin(x) + std::cos(y) + std::tan(z); }},
    {"asin(z / 4) + acos(z / 5) + atan(x)",
     [](double x, double, double z) { return std::asin(z / 4) + std::acos(z / 5) + std::atan(x); }},
    {"sinh(x) + cosh(y) + tanh(z)",
     [](double x, double y, double z) { return std::sinh(x) + std::cosh(y) + std::tanh(z); }},
    {"asinh(x) + acosh(abs(y) + 1) + atanh(z / 4)",
     [](double x, double y, double z) { return std::asinh(x) + std::acosh(std::fabs(y) + 1) + std::atanh(z / 4); }},
    {"ln(x) + exp(z)", [](double x, double, double z) { return std::log(std::fabs(x)) + std::exp(z); }},
    {"atan2(y, x)", [](double x, double y, double) { return std::atan2(y, x); }},
    {"atan2(0, 0) + atan2(1e-11, -1e-11)", [](double, double, double) { return 0.0; }},
    {"pi", [](double, double, double) { return LANGUAGE_PI; }},
    {"radians(x) + degrees(y)",
     [](double x, double y, double) { return x * (LANGUAGE_PI / 180) + y * (180 / LANGUAGE_PI); }},
    {"sin(x * (y + z)) * -(z - x)", [](double x, double y, double z) { return std::sin(x * (y + z)) * -(z - x); }},
    {"max(min(x, y), min(y, z)) ^ 2",
     [](double x, double y, double z) { return power_rule(std::max(std::min(x, y), std::min(y, z)), 2); }},
};

// The signs of x and y differ between the two points, so both branches of a condition and the
// absolute values get used. In both, z is positive and below 4, which keeps z / 4 and z / 5 inside
// the domains of asin, acos and atanh.
const double points[][3] = {{1.5, -2.0, 0.75}, {-0.3, 2.5, 3.25}};

// Each case becomes a function F0, F1 and so on, followed at once by one #debug line per point.
// The numbers therefore come out case by case, and the value of case i at point k is number i * 2
// + k.
std::string scene_of_cases() {
  std::string text = EDITION;
  for (size_t i = 0; i < expression_cases.size(); i++) {
    const std::string name = "F" + std::to_string(i);
    text += "#declare " + name + " = function { " + expression_cases[i].text + " }\n";
    for (const auto& p : points) {
      char args[96];
      // Seventeen significant digits carry a double through text without loss. Such a number takes
      // at most 24 characters, so three of them with the punctuation need 78 and fit the buffer.
      std::snprintf(args, sizeof args, "(%.17g, %.17g, %.17g)", p[0], p[1], p[2]);
      text += Debug_Value(name + args);
    }
  }
  return text + OBJECT;
}

// The tolerance is 1e-12 for expected values up to 1 in size and grows with them beyond that:
// 65536 may be off by about 6.6e-8.
void expect_close(double got, double want, const std::string& what) {
  EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::fabs(want))) << what;
}

TEST(FunctionValues, ExpressionsFollowPrecedenceAndTheValueRules) {
  const FunctionRun r = Run_Function_Scene(scene_of_cases());
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  EXPECT_EQ(r.live_blocks, 0);
  const std::vector<double> got = Debug_Numbers(r.result.debug);
  // A missing or extra number would shift the values after it onto the wrong cases, so the count
  // is settled before anything is indexed.
  ASSERT_EQ(got.size(), expression_cases.size() * 2);
  for (size_t i = 0; i < expression_cases.size(); i++) {
    for (int k = 0; k < 2; k++) {
      const double* p = points[k];
      expect_close(got[i * 2 + k], expression_cases[i].rule(p[0], p[1], p[2]),
                   expression_cases[i].text + " at point " + std::to_string(k));
    }
  }
}

struct SceneCase {
  const char* name;
  std::string declarations;
  std::string expression;
  double expected;
};

// The expected values are worked out by hand. In the first case G(2, 3, 4) calls F with x = 4 and
// y = 2, giving 18, then adds its own x for 20. The torus gives 4 - 2 - 0.5 = 1.5, doubled to 3.
// Redeclaring A as 5 leaves F at 1 + 3 = 4. In the copy case T gives 5 - 3 = 2 while S still gives
// 5 - 2 = 3, so new parameters do not reach the original. A pigment function adds red and 1/255 of
// green before scaling.
const SceneCase scene_cases[] = {
    {"CallOfAnotherFunction", "#declare F = function { x * x + y }\n#declare G = function { F(z, x, 1) + x }\n",
     "G(2, 3, 4)", 4 * 4 + 2 + 2},
    {"CallLeavesCallerPointIntact", "#declare F = function { x * 10 }\n#declare G = function { F(1, 2, 3) + x + y + z }\n",
     "G(0.5, 0.25, 0.125)", 10 + 0.875},
    {"ImplicitCall", "#declare F = function { x * y - z }\n#declare G = function { F + 1 }\n", "G(2, 3, 4)", 3},
    {"LoneIdentifierIsTheFunction", "#declare F = function { x - y * 2 }\n#declare G = function { F }\n", "G(5, 1, 0)", 3},
    {"FloatIdentifierFoldedWhenCompiled", "#declare A = 3;\n#declare F = function { x + A }\n#declare A = 5;\n",
     "F(1, 0, 0)", 4},
    {"ClockReadAtEvaluation", "#declare F = function { clock * 2 }\n", "F(0, 0, 0)", 0.5},
    {"NestedCalls", "#declare F = function { x + 1 }\n#declare G = function { F(F(x, 0, 0), 0, 0) * 2 }\n",
     "G(3, 0, 0)", 10},
    {"WithoutBraces", "#declare F = function x * 2 + y\n", "F(1, 5, 0)", 7},
    {"FewerArgumentsReadZero", "#declare F = function { x + y + z + 1 }\n", "F(2)", 3},
    {"BuiltInSphere", "#declare S = function { \"sphere\", <2> }\n", "S(3, 4, 0)", 3},
    {"BuiltInNameIgnoresCase", "#declare S = function { \"SPHERE\", <2> }\n", "S(3, 4, 0)", 3},
    {"CopyWithNewParameters", "#declare S = function { \"sphere\", <2> }\n#declare T = function { S, <3> }\n",
     "T(3, 4, 0) + S(3, 4, 0) * 10", 2 + 30},
    {"BuiltInCalledFromExpression", "#declare S = function { \"torus\", <2, 0.5> }\n#declare G = function { S(x, 0, 0) * 2 }\n",
     "G(4, 0, 0)", 3},
    {"ParameterlessBuiltIn", "#declare L = function { \"R\" }\n", "L(2, 3, 6)", 7},
    {"NoiseMatchesTheExpressionNoise", "#declare N = function { noise3d(x, y, z) }\n",
     "N(1.3, 2.1, 0.7) - noise3d(<1.3, 2.1, 0.7>)", 0},
    {"PigmentFunction", "#declare P = function { pigment { rgb <0.5, 0.25, 0> } }\n", "P(0.1, 0.2, 0.3)",
     (0.5 + 0.25 / 255.0) * 0.996093},
    {"PigmentFunctionOfAPattern",
     "#declare P = function { pigment { gradient x color_map { [0 rgb 0] [1 rgb <1, 0, 0>] } } }\n",
     "P(0.25, 0, 0)", 0.25 * 0.996093},
    {"DeclaredCopyOfIdentifier", "#declare F = function { y * 3 }\n#declare G = F\n", "G(0, 2, 0)", 6},
};

class FunctionScenes : public ::testing::TestWithParam<SceneCase> {};

// Each case gets the clock value 0.25, though only the clock case reads it: 0.25 * 2 gives its
// expected 0.5.
TEST_P(FunctionScenes, PrintTheValue) {
  const SceneCase& c = GetParam();
  const FunctionRun r =
      Run_Function_Scene(EDITION + c.declarations + Debug_Value(c.expression) + OBJECT, {"+K0.25"});
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  EXPECT_EQ(r.live_blocks, 0);
  const std::vector<double> got = Debug_Numbers(r.result.debug);
  ASSERT_EQ(got.size(), 1u) << r.result.debug;
  expect_close(got[0], c.expected, c.expression);
}

INSTANTIATE_TEST_SUITE_P(Scenes, FunctionScenes, ::testing::ValuesIn(scene_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
