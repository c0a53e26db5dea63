/*
 * Checks Solve_Polynomial against polynomials whose real roots are known, many of them multiplied
 * out from their roots by from_roots. Apart from the negative-order test, calls go through
 * solve(), which sizes the root buffer, checks the count and the values and sorts them, so cases
 * list their roots in ascending order. One group of cases fixes the exact number of roots, a
 * second accepts repeated roots any number of times, and a third solves the same polynomials with
 * and without the epsilon that removes a root near zero. The counters in Stats are shared by the
 * whole process, so tests compare them before and after a call.
 */
#include "core/polynomial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/statistics.h"

namespace {

// Positions in Stats, written as plain numbers; they must agree with the engine's numbering or the
// checks would watch other counters.
constexpr int STAT_POLYNOMIAL_TESTS = 113;
constexpr int STAT_ROOTS_ELIMINATED = 114;

// Coefficients (highest power first) of the product of (x - r) over the roots.
std::vector<double> from_roots(const std::vector<double>& roots) {
  // Starts from the constant 1 and multiplies by one factor at a time. Roots 1 and 2 give {1},
  // then {1, -1}, then {1, -3, 2}.
  std::vector<double> c = {1.0};
  for (double r : roots) {
    std::vector<double> next(c.size() + 1, 0.0);
    for (size_t i = 0; i < c.size(); i++) {
      // Multiplying by x keeps a coefficient's index, because the list grows by one at its low
      // end; multiplying by -r moves it one place down.
      next[i] += c[i];
      next[i + 1] -= r * c[i];
    }
    c = next;
  }
  return c;
}

struct Solved {
  int count;
  std::vector<double> roots;  // sorted
};

Solved solve(const std::vector<double>& c, int sturm = 0, double epsilon = 0.0) {
  const int n = static_cast<int>(c.size()) - 1;
  // Filled with NaN so that a root which is counted but not written fails the finiteness check
  // below. At least one element keeps a constant polynomial from passing an empty buffer.
  std::vector<double> roots(std::max(n, 1), std::nan(""));
  const int count = Solve_Polynomial(n, c.data(), roots.data(), sturm, epsilon);
  EXPECT_GE(count, 0);
  EXPECT_LE(count, std::max(n, 0));
  // The expectations above do not stop the function, so the count is clamped: a negative one would
  // turn into a huge size, and one above n would append zeros that look like roots.
  roots.resize(std::clamp(count, 0, std::max(n, 0)));
  for (double r : roots) EXPECT_TRUE(std::isfinite(r)) << "root " << r;
  std::sort(roots.begin(), roots.end());
  return {count, roots};
}

// Relative nearness (absolute for an expected 0).
bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol * (b == 0.0 ? 1.0 : std::fabs(b)); }

// Every returned root is one of the expected ones and every expected root is returned
// (a multiple root may come back once or more).
void expect_root_set(const Solved& s, const std::vector<double>& expected, double tol) {
  // Two passes, one for unexpected roots and one for missing ones. The number of roots returned is
  // not compared.
  for (double r : s.roots) {
    bool found = false;
    for (double e : expected) found = found || near(r, e, tol);
    EXPECT_TRUE(found) << "unexpected root " << r;
  }
  for (double e : expected) {
    bool found = false;
    for (double r : s.roots) found = found || near(r, e, tol);
    EXPECT_TRUE(found) << "missing root " << e;
  }
}

struct ExactCase {
  const char* name;
  std::vector<double> coefficients;
  int sturm;
  std::vector<double> roots;  // sorted, each reported exactly once
  double tol;
};

class SolveExact : public ::testing::TestWithParam<ExactCase> {};

TEST_P(SolveExact, GivesTheRoots) {
  const ExactCase& c = GetParam();
  const Solved s = solve(c.coefficients, c.sturm);
  // Must stop the test on a mismatch, since the loop indexes s.roots by the expected count.
  ASSERT_EQ(s.count, static_cast<int>(c.roots.size()));
  for (size_t i = 0; i < c.roots.size(); i++) EXPECT_TRUE(near(s.roots[i], c.roots[i], c.tol)) << s.roots[i];
}

// A negligible leading coefficient has to be dropped: kept, the 1e-11 case would be a cubic with a
// third root near -1e11. On the Sturm path, which orders above four also take, roots below 0 or
// beyond 1e7 are not reported, so OrderFive lists no -1. The badly scaled quartic is (x - 1)(x +
// 2)(x^2 - 1e12), of whose roots 1 and 1e6 are positive. Names become test names and must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Polynomials, SolveExact,
    ::testing::Values(ExactCase{"LeadingZerosGiveLinear", {0, 0, 1, -3}, 0, {3}, 0},
                      ExactCase{"Linear", {2, -4}, 0, {2}, 0},
                      ExactCase{"TinyLeadingGivesQuadratic", {1e-11, 1, -3, 2}, 0, {1, 2}, 1e-12},
                      ExactCase{"QuadraticDoubleRootOnce", {1, -2, 1}, 0, {1}, 0},
                      ExactCase{"QuadraticNoRealRoot", {1, 0, 1}, 0, {}, 0},
                      ExactCase{"QuadraticTwoRoots", {2, 2, -12}, 0, {-3, 2}, 1e-14},
                      ExactCase{"CubicThreeRoots", {1, -6, 11, -6}, 0, {1, 2, 3}, 1e-12},
                      ExactCase{"CubicOneRealRoot", {1, -1, 1, -1}, 0, {1}, 1e-12},  // (x - 1)(x^2 + 1)
                      ExactCase{"CubicBySturm", {1, -6, 11, -6}, 1, {1, 2, 3}, 1e-10},
                      ExactCase{"QuarticFourRoots", {1, -10, 35, -50, 24}, 0, {1, 2, 3, 4}, 1e-10},
                      ExactCase{"QuarticBySturm", {1, -10, 35, -50, 24}, 1, {1, 2, 3, 4}, 1e-10},
                      // Both factors of (x - 1)^4 have a double root: one root each, no NaN.
                      ExactCase{"QuarticFourfoldRoot", {1, -4, 6, -4, 1}, 0, {1, 1}, 0},
                      ExactCase{"QuarticAllZeroRoots", {1, 0, 0, 0, 0}, 0, {0, 0}, 0},
                      ExactCase{"QuarticNoRealRoot", {1, 0, 2, 0, 1}, 0, {}, 0},  // (x^2 + 1)^2
                      // Coefficients spread over more than 1e12 go to the Sturm path: positive roots only.
                      ExactCase{"BadlyScaledQuarticUsesSturm", {1, 1, -(2 + 1e12), -1e12, 2e12}, 0, {1, 1e6}, 1e-9},
                      ExactCase{"SturmIgnoresNegativeAndFarRoots", from_roots({-5, 2, 3, 2e7}), 1, {2, 3}, 1e-9},
                      ExactCase{"OrderFive", from_roots({-1, 1, 2, 3, 4}), 0, {1, 2, 3, 4}, 1e-9},
                      ExactCase{"OrderTen",
                                from_roots({0.5, 1.5, 2.5, 4, 8, 16, 32, -1, -2, -3}),
                                0,
                                {0.5, 1.5, 2.5, 4, 8, 16, 32},
                                1e-8},
                      ExactCase{"OrderFifteen",
                                from_roots({0.25, 0.5, 1, 2, 3, 5, 7, 11, 13, 17, 19, 23, -1, -2, -4}),
                                0,
                                {0.25, 0.5, 1, 2, 3, 5, 7, 11, 13, 17, 19, 23},
                                1e-7},
                      ExactCase{"ConstantOnly", {5}, 0, {}, 0},
                      ExactCase{"AllCoefficientsNegligible", {1e-11, -2e-11, 5e-11}, 0, {}, 0}),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

// For polynomials with multiple roots. Rounding can split such a root or merge it, so distinct
// lists each value once and the number returned is left open.
struct RepeatedCase {
  const char* name;
  std::vector<double> coefficients;
  int sturm;
  std::vector<double> distinct;
  double tol;
};

class SolveRepeated : public ::testing::TestWithParam<RepeatedCase> {};

TEST_P(SolveRepeated, GivesEachDistinctRootWithoutNaN) {
  const RepeatedCase& c = GetParam();
  expect_root_set(solve(c.coefficients, c.sturm), c.distinct, c.tol);
}

// The tolerances follow the multiplicity. A double root is known to about the square root of the
// rounding, near 1e-8, and gets 1e-7; a triple root to about 5e-6, and gets 5e-5 or more on the
// higher orders. In the 1e-60 cluster, squared sizes near 1e-120 give about 1e-360 when cubed,
// below the smallest double of about 4.9e-324.
INSTANTIATE_TEST_SUITE_P(
    Polynomials, SolveRepeated,
    ::testing::Values(
        RepeatedCase{"CubicTripleRoot", {1, -3, 3, -1}, 0, {1}, 0},
        RepeatedCase{"CubicTripleRootShifted", from_roots({2.5, 2.5, 2.5}), 0, {2.5}, 1e-6},
        RepeatedCase{"CubicDoubleRoot", from_roots({1, 1, 2}), 0, {1, 2}, 1e-7},
        // Q^3 and R^2 underflow to zero.
        RepeatedCase{"CubicTinyRootCluster", from_roots({1e-60, 1e-60, 2e-60}), 0, {1e-60, 2e-60}, 1e-7},
        RepeatedCase{"CubicDoubleRootBySturm", from_roots({1, 1, 2}), 1, {1, 2}, 1e-7},
        RepeatedCase{"QuarticTwoDoubleRoots", from_roots({1, 1, 3, 3}), 0, {1, 3}, 1e-7},
        RepeatedCase{"QuarticDoubleRootsBySturm", from_roots({1, 1, 3, 3}), 1, {1, 3}, 1e-7},
        RepeatedCase{"QuarticTripleRoot", from_roots({2, 2, 2, 5}), 0, {2, 5}, 1e-4},
        RepeatedCase{"OrderSixRepeated", from_roots({1, 1, 2, 2, 3, 5}), 0, {1, 2, 3, 5}, 1e-7},
        // A triple root is only defined to about the cube root of the rounding.
        RepeatedCase{"OrderSevenTripleRoot", from_roots({0.5, 0.5, 0.5, 4, 6, 6, 9}), 0, {0.5, 4, 6, 9}, 5e-5}),
    [](const ::testing::TestParamInfo<RepeatedCase>& info) { return std::string(info.param.name); });

TEST(SolvePolynomial, SturmRootsStayInSearchInterval) {
  // 9e6 and 1.1e7 sit on either side of the upper end 1e7, and -1e-3 lies just below the lower
  // end.
  const Solved s = solve(from_roots({-3, -1e-3, 0.5, 9e6, 1.1e7, 3e7}), 0);
  for (double r : s.roots) {
    EXPECT_GE(r, 0.0);
    EXPECT_LE(r, 1e7);
  }
  // Fifty halvings of an interval of the order of 1e7 leave about 1e7 / 2^50.
  expect_root_set(s, {0.5, 9e6}, 1e-8);
}

TEST(SolvePolynomial, OrderAboveFifteenGivesNoRoots) {
  // Seventeen coefficients make x^16 - 1, which does have the roots 1 and -1; the empty answer
  // comes from the limit on the order.
  std::vector<double> c(17, 0.0);
  c[0] = 1;
  c[16] = -1;
  EXPECT_EQ(solve(c).count, 0);
}

TEST(SolvePolynomial, NegativeOrderGivesNoRoots) {
  const double c[1] = {1.0};
  double roots[1];
  // Called directly: solve() would reach order -1 just for an empty vector, whose data pointer may
  // be null.
  EXPECT_EQ(Solve_Polynomial(-1, c, roots, 0, 0.0), 0);
}

TEST(SolvePolynomial, CountsEveryCallAsTested) {
  const int64_t before = Stats[STAT_POLYNOMIAL_TESTS];
  solve({1, -3, 2});
  // x^2 + 1 has no real root, and the call still counts.
  solve({1, 0, 1});
  EXPECT_EQ(Stats[STAT_POLYNOMIAL_TESTS], before + 2);
}

// roots leaves out the one near zero, so the same case serves both tests below: with epsilon the
// count matches, without it there is one root more.
struct EliminationCase {
  const char* name;
  std::vector<double> coefficients;
  int sturm;
  std::vector<double> roots;  // of the reduced polynomial
};

class Elimination : public ::testing::TestWithParam<EliminationCase> {};

TEST_P(Elimination, DropsTheRootNearZero) {
  const EliminationCase& c = GetParam();
  const int64_t before = Stats[STAT_ROOTS_ELIMINATED];
  const Solved s = solve(c.coefficients, c.sturm, 1e-6);
  EXPECT_EQ(Stats[STAT_ROOTS_ELIMINATED], before + 1);
  ASSERT_EQ(s.count, static_cast<int>(c.roots.size()));
  for (size_t i = 0; i < c.roots.size(); i++) EXPECT_TRUE(near(s.roots[i], c.roots[i], 1e-9)) << s.roots[i];
}

TEST_P(Elimination, KeepsItWithoutEpsilon) {
  const EliminationCase& c = GetParam();
  const int64_t before = Stats[STAT_ROOTS_ELIMINATED];
  const Solved s = solve(c.coefficients, c.sturm, 0.0);
  EXPECT_EQ(Stats[STAT_ROOTS_ELIMINATED], before);
  ASSERT_EQ(s.count, static_cast<int>(c.roots.size()) + 1);
  // The extra root is the one near zero, about -c[n] / c[n-1]; the Sturm path takes an end of
  // its interval as the root once the value there is below 1e-10, so only nearness to zero
  // is fixed.
  const size_t n = c.coefficients.size() - 1;
  // Close to zero the two lowest terms dominate. For the cubic, x^3 - 3x^2 + 2x - 1e-12 gives
  // 1e-12 / 2 = 5e-13. The sign of each added constant makes this root positive, which the Sturm
  // path needs in order to report it. Being the smallest, it sorts to the front.
  const double small = -c.coefficients[n] / c.coefficients[n - 1];
  EXPECT_NEAR(s.roots[0], small, 1e-11);
}

// With 0 among the roots the last coefficient is 0, so the constant term becomes k itself.
std::vector<double> plus_constant(std::vector<double> c, double k) {
  c.back() += k;
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Polynomials, Elimination,
    ::testing::Values(
        // x (x - 1)(x - 2) with a tiny constant; the near-zero root is positive.
        EliminationCase{"Cubic", plus_constant(from_roots({0, 1, 2}), -1e-12), 0, {1, 2}},
        EliminationCase{"CubicSturm", plus_constant(from_roots({0, 1, 2}), -1e-12), 1, {1, 2}},
        EliminationCase{"Quartic", plus_constant(from_roots({0, 1, 2, 3}), 1e-12), 0, {1, 2, 3}},
        EliminationCase{"QuarticSturm", plus_constant(from_roots({0, 1, 2, 3}), 1e-12), 1, {1, 2, 3}},
        EliminationCase{"OrderSix", plus_constant(from_roots({0, 1, 2, 3, 4, 5}), 1e-12), 0, {1, 2, 3, 4, 5}}),
    [](const ::testing::TestParamInfo<EliminationCase>& info) { return std::string(info.param.name); });

}  // namespace
