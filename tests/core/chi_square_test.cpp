/*
 * Checks the inverse chi-square function chdtri, and the gamma, normal and polynomial functions
 * declared with it, against values worked out independently. Two upper-tail functions, a closed
 * form for whole degrees of freedom and a numerical integral for fractional ones, are inverted by
 * bisection to give the expected x. The closed form also serves as the reference for
 * incomplete_gamma_complement. For illegal arguments the global Front_End is swapped for one that
 * records the fatal text, then put back.
 */
#include "core/chi_square.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "console/console_host.h"
#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/messages.h"

namespace {

// Returned by log_gamma and inverse_normal where the true result is infinite or too large. The
// tests compare with EXPECT_EQ, so it must equal the tested code's constant to the last bit.
constexpr double MAXNUM = 1.7014118346046923e38;

// Upper tail of the chi-square distribution with an integer number of degrees of freedom,
// from its closed forms (Poisson sum for even df, erfc plus half-integer terms for odd df).
double chi_square_upper_integer(int df, double x) {
  const double h = 0.5 * x;
  if (df % 2 == 0) {
    // Each term follows from the one before, so no power or factorial is computed. For df = 4 and
    // x = 2, h is 1 and the sum is e^-1 + e^-1 = 0.7358.
    double term = std::exp(-h), sum = 0.0;
    for (int j = 0; j < df / 2; j++) {
      sum += term;
      term *= h / (j + 1);
    }
    return sum;
  }
  double sum = std::erfc(std::sqrt(h));
  // Terms h^(j - 1/2) e^-h / gamma(j + 1/2) for j = 1 .. (df - 1) / 2.
  double term = std::sqrt(h) * std::exp(-h) / std::tgamma(1.5);
  // Dividing by j + 0.5 steps the gamma function up by one, as gamma(j + 1.5) = (j + 0.5) gamma(j
  // + 0.5). For df = 1 the loop does not run and erfc alone is the answer.
  for (int j = 1; j <= (df - 1) / 2; j++) {
    sum += term;
    term *= h / (j + 0.5);
  }
  return sum;
}

// Upper tail for any df by Simpson's rule on the density, after x = u^4 so that the
// integrand is smooth at 0: density dx = 4 u^(2 df - 1) e^(-u^4 / 2) du / (2^(df/2) gamma(df/2)).
double chi_square_upper_integrated(double df, double x) {
  const double k = 0.5 * df;
  const double norm = std::pow(2.0, k) * std::tgamma(k);
  const double top = std::pow(x, 0.25);
  const int n = 20000;
  const double h = top / n;
  auto f = [&](double u) {
    return u == 0.0 ? 0.0 : 4.0 * std::pow(u, 4.0 * k - 1.0) * std::exp(-0.5 * std::pow(u, 4.0));
  };
  double s = f(0.0) + f(top);
  // Simpson's rule weights the inner points 4, 2, 4 and so on, ending with 4, which requires n to
  // be even.
  for (int i = 1; i < n; i++) s += f(i * h) * (i % 2 ? 4.0 : 2.0);
  // The integral covers the lower part from 0 to x, so the tail is what remains of 1. That
  // subtraction loses digits when the tail is tiny; the y values used with it go no lower than
  // 0.01.
  return 1.0 - s * h / 3.0 / norm;
}

// x with upper(x) = y by bisection (upper falls from 1 to 0).
double invert_by_bisection(const std::function<double(double)>& upper, double y) {
  // Doubles hi until the root lies between lo and hi. For upper = e^(-x/2) and y = 0.05 the root
  // is 5.99, and hi goes 1, 2, 4, 8.
  double lo = 0.0, hi = 1.0;
  while (upper(hi) > y) hi *= 2.0;
  // The width is measured relative to hi, so small roots get as many digits as large ones; the
  // count of 200 bounds the loop in any case.
  for (int i = 0; i < 200 && hi - lo > 1e-15 * hi; i++) {
    const double mid = 0.5 * (lo + hi);
    if (upper(mid) > y)
      lo = mid;
    else
      hi = mid;
  }
  return 0.5 * (lo + hi);
}

TEST(Chdtri, TwoDegreesOfFreedomIsMinusTwoLog) {
  // With two degrees of freedom the upper tail is e^(-x/2), which inverts directly to -2 log y.
  for (double y : {1e-6, 0.01, 0.05, 0.1, 0.3, 0.5, 0.9, 0.99})
    EXPECT_NEAR(chdtri(2, y), -2.0 * std::log(y), 1e-10 * (1 - std::log(y))) << y;
}

TEST(Chdtri, MatchesClosedFormTails) {
  for (int df : {1, 3, 4, 5, 7, 10, 20, 50})
    for (double y : {0.001, 0.01, 0.05, 0.25, 0.5, 0.75, 0.95, 0.999}) {
      const double expected = invert_by_bisection([df](double x) { return chi_square_upper_integer(df, x); }, y);
      EXPECT_NEAR(chdtri(df, y), expected, 1e-9 * expected) << "df " << df << " y " << y;
    }
}

TEST(Chdtri, MatchesIntegratedDensityForFractionalDf) {
  for (double df : {1.5, 2.5, 3.7, 6.2})
    for (double y : {0.01, 0.1, 0.5, 0.9}) {
      const double expected = invert_by_bisection([df](double x) { return chi_square_upper_integrated(df, x); }, y);
      EXPECT_NEAR(chdtri(df, y), expected, 1e-7 * expected) << "df " << df << " y " << y;
    }
}

TEST(Chdtri, EndsOfTheRangeGiveFiniteValues) {
  EXPECT_EQ(chdtri(3, 1.0), 0.0);
  // The true x for y = 0 is infinite, so only a large finite result is asked for.
  const double at_zero = chdtri(3, 0.0);
  EXPECT_TRUE(std::isfinite(at_zero));
  EXPECT_GT(at_zero, 1e6);
}

// Runs chdtri expecting the fatal error; returns the fatal stream's text.
std::string fatal_text_of(double df, double y) {
  // Static, because the lambda below captures nothing and can still name a static local.
  static std::string captured;
  captured.clear();
  const FrontEndCallbacks saved = Front_End;
  Init_Streams();
  Front_End = Console_Callbacks();
  Front_End.Win_Fatal = [](const char* t) { captured += t; };
  Front_End.Win_Banner = nullptr;
  Front_End.Win_Status_Info = nullptr;
  // A code that no exception has replaced makes the check for 1 fail, so a call that returns
  // normally is noticed.
  int code = -99;
  try {
    chdtri(df, y);
  } catch (const EngineExit& e) {
    code = e.code;
  }
  Front_End = saved;
  EXPECT_EQ(code, 1);
  return captured;
}

TEST(Chdtri, IllegalArgumentsAreFatal) {
  struct Case {
    double df, y;
    const char* message;
  };
  // Covers df below 1, y on either side of 0 to 1, a NaN and an infinite df. NaN compares false
  // with both bounds, so testing only y < 0 or y > 1 would let it through.
  const Case cases[] = {
      {0.5, 0.5, "Illegal values fd=0.500000 and y=0.500000 in chdtri().\n"},
      {4, 1.5, "Illegal values fd=4.000000 and y=1.500000 in chdtri().\n"},
      {4, -0.25, "Illegal values fd=4.000000 and y=-0.250000 in chdtri().\n"},
      {4, std::nan(""), "Illegal values fd=4.000000 and y=nan in chdtri().\n"},
      {INFINITY, 0.5, "Illegal values fd=inf and y=0.500000 in chdtri().\n"},
  };
  for (const Case& c : cases) EXPECT_NE(fatal_text_of(c.df, c.y).find(c.message), std::string::npos) << c.message;
}

TEST(LogGamma, KnownValues) {
  // gamma(2.5) = 1.5 * 0.5 * sqrt(pi).
  EXPECT_NEAR(log_gamma(2.5), std::log(0.75 * std::sqrt(M_PI)), 1e-15);
  EXPECT_NEAR(log_gamma(2.5), 0.2846828704729192, 1e-15);
  EXPECT_EQ(log_gamma(1.0), 0.0);
  EXPECT_EQ(log_gamma(2.0), 0.0);
}

TEST(LogGamma, AgreesWithTheLibraryOverEveryBranch) {
  // The tolerance is relative but never tighter than 1e-13, because log gamma passes through zero
  // at 1 and 2.
  for (double x : {-40.25, -35.5, -20.5, -2.5, -0.5,  0.001, 0.3,    1.5, 2.9, 3.0,
                   7.25,   12.9,  13.0,  20.0, 500.0, 999.0, 1000.0, 5e4, 2e8, 1e300})
    EXPECT_NEAR(log_gamma(x), std::lgamma(x), 1e-13 * std::max(1.0, std::fabs(std::lgamma(x)))) << x;
}

TEST(LogGamma, PolesGiveMaxnum) {
  for (double x : {0.0, -1.0, -3.0, -40.0}) EXPECT_EQ(log_gamma(x), MAXNUM) << x;
  // This is no pole: x (log x - 1) is about 2.1e308 here, beyond the largest double.
  EXPECT_EQ(log_gamma(3e305), MAXNUM);
}

TEST(InverseNormal, InvertsTheNormalDistribution) {
  EXPECT_EQ(inverse_normal(0.5), 0.0);
  EXPECT_NEAR(inverse_normal(0.975), 1.959963984540054, 1e-12);
  auto phi = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  // Central range, both tails below and above x = 8.
  for (double y : {1e-300, 1e-100, 1e-20, 1e-10, 1e-3, 0.05, 0.1, 0.2, 0.5, 0.7, 0.86, 0.9, 0.999, 1 - 1e-12}) {
    // Compare the smaller tail, where the library's erfc keeps full precision.
    const double x = inverse_normal(y);
    // Dividing by the tail makes the check relative. At y = 1e-300 an absolute tolerance of 1e-12
    // would accept even x = -10.
    if (y < 0.5)
      EXPECT_NEAR(phi(x) / y, 1.0, 1e-12) << y;
    else
      EXPECT_NEAR(phi(-x) / (1.0 - y), 1.0, 1e-12) << y;
  }
  EXPECT_EQ(inverse_normal(0.0), -MAXNUM);
  EXPECT_EQ(inverse_normal(1.0), MAXNUM);
}

TEST(IncompleteGamma, BoundsAndComplement) {
  for (double a : {0.5, 1.0, 3.5, 20.0}) {
    EXPECT_EQ(incomplete_gamma_complement(a, 0.0), 1.0);
    EXPECT_EQ(incomplete_gamma(a, 0.0), 0.0);
    for (double x : {0.1, 0.9, 1.5, 3.5, 10.0, 40.0})
      EXPECT_NEAR(incomplete_gamma(a, x) + incomplete_gamma_complement(a, x), 1.0, 1e-14) << a << " " << x;
  }
  EXPECT_EQ(incomplete_gamma_complement(-1.0, 2.0), 1.0);
  EXPECT_EQ(incomplete_gamma(-1.0, 2.0), 0.0);
}

TEST(IncompleteGamma, MatchesPoissonSumForIntegerA) {
  for (int a : {1, 2, 5, 12})
    for (double x : {0.2, 1.0, 4.0, 11.0, 30.0}) {
      // The complement at (a, x) equals the chi-square tail for 2a degrees of freedom at 2x; for a
      // = 1 and x = 4 both are e^-4.
      const double expected = chi_square_upper_integer(2 * a, 2 * x);
      EXPECT_NEAR(incomplete_gamma_complement(a, x), expected, 1e-13 + 1e-12 * expected) << a << " " << x;
    }
}

TEST(PolyEval, HornerForms) {
  const double c[3] = {2.0, -3.0, 5.0};
  // Coefficients run from the highest power down and the last argument is the degree, giving 8 - 6
  // + 5 = 7. The monic form below has an implied leading 1, so the same three coefficients make a
  // cubic worth 15.
  EXPECT_EQ(poly_eval(2.0, c, 2), 2.0 * 4 - 3.0 * 2 + 5.0);
  EXPECT_EQ(poly_eval_monic(2.0, c, 3), 8.0 + 2.0 * 4 - 3.0 * 2 + 5.0);
}

}  // namespace
