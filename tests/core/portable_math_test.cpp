// The portable math functions against the x87 long double functions of the C library (64-bit
// significands, far finer than a double's ulp), on deterministic pseudo-random inputs, plus
// the C library's special values, exact identities and monotonic behaviour at the points
// where an implementation switches method.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/portable_math.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Results within this many ulps of the true value; subnormal results may lose half an ulp more.
constexpr double BOUND = 0.6;
// Below 2^-1022 doubles are evenly spaced and have fewer significant bits, so a second rounding
// there can add up to half a unit.
constexpr double SUBNORMAL_BOUND = 1.0;
// Drawn for each table row and each group of pairs.
constexpr int SAMPLES = 20000;

// A xorshift generator with 64 bits of state. The inputs follow from the seed alone, so a failure
// comes back on the next run.
class Generator {
 public:
  // The seed must not be 0: shifts and exclusive-ors of 0 give 0, and the generator would repeat
  // it for ever.
  explicit Generator(uint64_t seed) : state_(seed) {}
  uint64_t bits() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // The top 53 bits times 2^-53: each value is an exact double from 0 up to 1 - 2^-53, so 1 itself
  // does not occur.
  double unit() { return static_cast<double>(bits() >> 11) * 0x1p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // |x| spread evenly over the exponents of [lo, hi], with a random sign when asked.
  double log_uniform(double lo, double hi, bool both_signs) {
    // Uniform in the logarithm, so each power of ten in the range gets about the same share of
    // samples. From 1e-300 to 1e300 an ordinary uniform draw would hardly ever give a small
    // number.
    double x = std::exp(uniform(std::log(lo), std::log(hi)));
    // The rounding in log and exp can carry x slightly past an end, and for a function with a
    // limited domain that would test a different case.
    if (x < lo) x = lo;
    if (x > hi) x = hi;
    // The sign is taken from an extra draw that happens just when both_signs is set, so the flag
    // also shifts the sequence that follows.
    return both_signs && (bits() & 1) ? -x : x;
  }

 private:
  uint64_t state_;
};

// Spacing of doubles at the size of r, which is itself held to long double precision. frexp writes
// r as m * 2^e with m in [0.5, 1), and a double has 53 significant bits, hence 2^(e - 53). For r =
// 1, e is 1 and the result is 2^-52.
long double ulp_of(long double r) {
  r = std::fabs(r);
  // Subnormal doubles, and zero, share the fixed spacing 2^-1074.
  if (r < 0x1p-1022L) return 0x1p-1074L;
  int e;
  std::frexp(r, &e);
  return std::ldexp(1.0L, e - 53);
}

// Error of got in ulps of the true value ref; infinity when got is the wrong special value.
double ulp_error(double got, long double ref) {
  // A true NaN accepts any NaN, whatever its sign or payload.
  if (std::isnan(ref)) return std::isnan(got) ? 0.0 : INF;
  // Whether the result should be infinite is decided after rounding to double. expl(710) is finite
  // as a long double but rounds to infinity, so infinity is the right answer and a finite one is
  // wrong.
  double rounded = static_cast<double>(ref);
  if (std::isinf(rounded)) return got == rounded ? 0.0 : INF;
  if (!std::isfinite(got)) return INF;
  // Subtracting as long double keeps fractions of an ulp that a double subtraction would lose.
  return static_cast<double>(std::fabs(static_cast<long double>(got) - ref) / ulp_of(ref));
}

// Decided by the true value and not by the computed one, so a wrong result cannot choose its own
// limit.
double bound_for(long double ref) {
  return std::fabs(ref) < 0x1p-1022L ? SUBNORMAL_BOUND : BOUND;
}

// Hexadecimal floating point shows each bit of the significand, so a failing input can be pasted
// back exactly.
std::string hex(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", x);
  return text;
}

// Unlike ==, this tells 0.0 from -0.0. Two NaNs match just when their bits agree, so NaN results
// are tested separately.
bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// ---- accuracy on random inputs ----

enum class Spread { Uniform, LogUniform, LogUniformSigned };

// lo and hi are the ends of the range for Uniform. For the logarithmic spreads they are sizes and
// must be positive, with the sign added afterwards.
struct UnaryCase {
  const char* name;
  double (*fn)(double);
  long double (*ref)(long double);
  Spread spread;
  double lo, hi;
};

// Wrappers around the C library's long double functions, so the table can hold plain function
// pointers of one type.
long double ref_sin(long double x) { return sinl(x); }
long double ref_cos(long double x) { return cosl(x); }
long double ref_tan(long double x) { return tanl(x); }
long double ref_asin(long double x) { return asinl(x); }
long double ref_acos(long double x) { return acosl(x); }
long double ref_atan(long double x) { return atanl(x); }
long double ref_exp(long double x) { return expl(x); }
long double ref_log(long double x) { return logl(x); }
long double ref_log10(long double x) { return log10l(x); }
long double ref_log2(long double x) { return log2l(x); }
long double ref_sinh(long double x) { return sinhl(x); }
long double ref_cosh(long double x) { return coshl(x); }
long double ref_tanh(long double x) { return tanhl(x); }
long double ref_asinh(long double x) { return asinhl(x); }
long double ref_acosh(long double x) { return acoshl(x); }
long double ref_atanh(long double x) { return atanhl(x); }
long double ref_cbrt(long double x) { return cbrtl(x); }
long double ref_expm1(long double x) { return expm1l(x); }
long double ref_exp2(long double x) { return exp2l(x); }
long double ref_log1p(long double x) { return log1pl(x); }

// A function appears several times because one wide range would hide its difficult parts.
// Arguments down to 1e-300 show whether tiny values keep their relative accuracy, 1 +- 1e-6 does
// the same for logarithms close to zero, and values up to 1e308 need the full reduction by pi. exp
// from -745.1 to -708 gives results that are subnormal or nearly so, while log from 1e-320 has
// subnormal inputs. A new row gets its own inputs from its range.
const UnaryCase UNARY_CASES[] = {
    {"sin", kmath::sin, ref_sin, Spread::Uniform, -0.785, 0.785},
    {"sin", kmath::sin, ref_sin, Spread::Uniform, -10.0, 10.0},
    {"sin", kmath::sin, ref_sin, Spread::Uniform, -1e6, 1e6},
    {"sin", kmath::sin, ref_sin, Spread::LogUniformSigned, 1e6, 1e308},
    {"sin", kmath::sin, ref_sin, Spread::LogUniformSigned, 1e-300, 1e-3},
    {"cos", kmath::cos, ref_cos, Spread::Uniform, -10.0, 10.0},
    {"cos", kmath::cos, ref_cos, Spread::Uniform, -1e6, 1e6},
    {"cos", kmath::cos, ref_cos, Spread::LogUniformSigned, 1e6, 1e308},
    {"cos", kmath::cos, ref_cos, Spread::LogUniformSigned, 1e-300, 1e-3},
    {"tan", kmath::tan, ref_tan, Spread::Uniform, -10.0, 10.0},
    {"tan", kmath::tan, ref_tan, Spread::Uniform, -1e6, 1e6},
    {"tan", kmath::tan, ref_tan, Spread::LogUniformSigned, 1e6, 1e308},
    {"tan", kmath::tan, ref_tan, Spread::LogUniformSigned, 1e-300, 1e-3},
    {"asin", kmath::asin, ref_asin, Spread::Uniform, -1.0, 1.0},
    {"asin", kmath::asin, ref_asin, Spread::Uniform, 0.999, 1.0},
    {"asin", kmath::asin, ref_asin, Spread::LogUniformSigned, 1e-300, 1e-3},
    {"acos", kmath::acos, ref_acos, Spread::Uniform, -1.0, 1.0},
    {"acos", kmath::acos, ref_acos, Spread::Uniform, 0.999, 1.0},
    {"acos", kmath::acos, ref_acos, Spread::Uniform, -1.0, -0.999},
    {"atan", kmath::atan, ref_atan, Spread::Uniform, -2.0, 2.0},
    {"atan", kmath::atan, ref_atan, Spread::LogUniformSigned, 1e-300, 1e300},
    {"exp", kmath::exp, ref_exp, Spread::Uniform, -1.0, 1.0},
    {"exp", kmath::exp, ref_exp, Spread::Uniform, -745.1, 709.78},
    {"exp", kmath::exp, ref_exp, Spread::Uniform, -745.1, -708.0},
    {"exp", kmath::exp, ref_exp, Spread::LogUniformSigned, 1e-20, 1e-3},
    {"log", kmath::log, ref_log, Spread::LogUniform, 1e-320, 1.7e308},
    {"log", kmath::log, ref_log, Spread::Uniform, 0.5, 2.0},
    {"log", kmath::log, ref_log, Spread::Uniform, 1.0 - 1e-6, 1.0 + 1e-6},
    {"log10", kmath::log10, ref_log10, Spread::LogUniform, 1e-320, 1.7e308},
    {"log10", kmath::log10, ref_log10, Spread::Uniform, 0.5, 2.0},
    {"log2", kmath::log2, ref_log2, Spread::LogUniform, 1e-320, 1.7e308},
    {"log2", kmath::log2, ref_log2, Spread::Uniform, 0.5, 2.0},
    {"log2", kmath::log2, ref_log2, Spread::Uniform, 1.0 - 1e-6, 1.0 + 1e-6},
    {"sinh", kmath::sinh, ref_sinh, Spread::Uniform, -1.0, 1.0},
    {"sinh", kmath::sinh, ref_sinh, Spread::Uniform, -710.4, 710.4},
    {"sinh", kmath::sinh, ref_sinh, Spread::LogUniformSigned, 1e-300, 1e-3},
    {"cosh", kmath::cosh, ref_cosh, Spread::Uniform, -1.0, 1.0},
    {"cosh", kmath::cosh, ref_cosh, Spread::Uniform, -710.4, 710.4},
    {"tanh", kmath::tanh, ref_tanh, Spread::Uniform, -1.0, 1.0},
    {"tanh", kmath::tanh, ref_tanh, Spread::Uniform, -25.0, 25.0},
    {"tanh", kmath::tanh, ref_tanh, Spread::LogUniformSigned, 1e-300, 1e-3},
    {"asinh", kmath::asinh, ref_asinh, Spread::Uniform, -2.0, 2.0},
    {"asinh", kmath::asinh, ref_asinh, Spread::LogUniformSigned, 1e-300, 1e300},
    {"acosh", kmath::acosh, ref_acosh, Spread::Uniform, 1.0, 2.0},
    {"acosh", kmath::acosh, ref_acosh, Spread::Uniform, 1.0, 1.0 + 1e-9},
    {"acosh", kmath::acosh, ref_acosh, Spread::LogUniform, 1.0, 1e300},
    {"atanh", kmath::atanh, ref_atanh, Spread::Uniform, -1.0, 1.0},
    {"atanh", kmath::atanh, ref_atanh, Spread::Uniform, 0.999999, 1.0},
    {"atanh", kmath::atanh, ref_atanh, Spread::LogUniformSigned, 1e-300, 1e-3},
    {"cbrt", kmath::cbrt, ref_cbrt, Spread::LogUniformSigned, 1e-320, 1.7e308},
    {"cbrt", kmath::cbrt, ref_cbrt, Spread::Uniform, -10.0, 10.0},
    {"exp2", kmath::exp2, ref_exp2, Spread::Uniform, -1.0, 1.0},
    {"exp2", kmath::exp2, ref_exp2, Spread::Uniform, -1075.0, 1024.0},
    {"expm1", kmath::expm1, ref_expm1, Spread::Uniform, -1.0, 1.0},
    {"expm1", kmath::expm1, ref_expm1, Spread::Uniform, -50.0, 709.7},
    {"expm1", kmath::expm1, ref_expm1, Spread::LogUniformSigned, 1e-300, 1e-3},
    {"log1p", kmath::log1p, ref_log1p, Spread::Uniform, -1.0, 1.0},
    {"log1p", kmath::log1p, ref_log1p, Spread::LogUniform, 1e-3, 1.7e308},
    {"log1p", kmath::log1p, ref_log1p, Spread::LogUniformSigned, 1e-300, 1e-3},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UnaryCase. Without it a case would be printed as raw bytes.
void PrintTo(const UnaryCase& c, std::ostream* os) {
  *os << c.name << " over [" << c.lo << ", " << c.hi << "]";
}

class UnaryAccuracy : public ::testing::TestWithParam<UnaryCase> {};

// Keeps the worst error over all samples and checks it once, so a failure names the worst input
// instead of filling the log.
TEST_P(UnaryAccuracy, WithinBoundOfLongDouble) {
  const UnaryCase& c = GetParam();
  // Seeded from the range ends, so moving a row in the table does not change its inputs. Rows with
  // equal ranges get equal draws.
  Generator gen(0x2545f4914f6cdd1dull ^ std::bit_cast<uint64_t>(c.lo) ^ std::bit_cast<uint64_t>(c.hi));
  double worst = 0.0, worst_x = 0.0;
  for (int i = 0; i < SAMPLES; ++i) {
    double x = c.spread == Spread::Uniform ? gen.uniform(c.lo, c.hi)
                                           : gen.log_uniform(c.lo, c.hi, c.spread == Spread::LogUniformSigned);
    long double ref = c.ref(x);
    // Dividing by the bound puts normal and subnormal results on one scale: an error of 0.3 ulp
    // counts as 0.5 for a normal result and 0.3 for a subnormal one, and anything up to 1 passes.
    // A wrong special value gives infinity, which no later sample can replace.
    double err = ulp_error(c.fn(x), ref) / bound_for(ref);
    if (!(err <= worst)) {
      worst = err;
      worst_x = x;
    }
  }
  EXPECT_LE(worst, 1.0) << c.name << "(" << hex(worst_x) << ") = " << hex(c.fn(worst_x))
                        << ", true value " << static_cast<double>(c.ref(worst_x)) << " ("
                        << worst << " of the bound)";
}

// The index makes the names unique, since several rows share a function: sin_0, sin_1 and so on.
std::string unary_name(const ::testing::TestParamInfo<UnaryCase>& info) {
  return std::string(info.param.name) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(PortableMath, UnaryAccuracy, ::testing::ValuesIn(UNARY_CASES), unary_name);

// atan2, pow and hypot on random pairs.
struct PairSample {
  // First and second argument in the order of the call. For atan2 this means that x holds the
  // function's y.
  double x, y;
};

// The two-argument form of the unary test. make draws one pair from the generator, and fn and ref
// are called on the same pair, so the reference must take its arguments in the same order.
template <typename Make, typename Fn, typename Ref>
void check_pairs(const char* name, uint64_t seed, Make make, Fn fn, Ref ref) {
  Generator gen(seed);
  double worst = 0.0;
  PairSample worst_at{0.0, 0.0};
  for (int i = 0; i < SAMPLES; ++i) {
    PairSample s = make(gen);
    long double r = ref(s.x, s.y);
    double err = ulp_error(fn(s.x, s.y), r) / bound_for(r);
    if (!(err <= worst)) {
      worst = err;
      worst_at = s;
    }
  }
  EXPECT_LE(worst, 1.0) << name << "(" << hex(worst_at.x) << ", " << hex(worst_at.y)
                        << ") = " << hex(fn(worst_at.x, worst_at.y)) << " (" << worst
                        << " of the bound)";
}

TEST(PortableMath, Atan2Accuracy) {
  auto ref = [](double y, double x) { return atan2l(y, x); };
  check_pairs("atan2", 11, [](Generator& g) { return PairSample{g.uniform(-10, 10), g.uniform(-10, 10)}; },
              kmath::atan2, ref);
  // Sizes that differ this much make y / x as large as 1e600 or as small as 1e-600, where a plain
  // quotient overflows or vanishes.
  check_pairs("atan2", 12,
              [](Generator& g) {
                return PairSample{g.log_uniform(1e-300, 1e300, true), g.log_uniform(1e-300, 1e300, true)};
              },
              kmath::atan2, ref);
}

TEST(PortableMath, PowAccuracy) {
  auto ref = [](double x, double y) { return powl(x, y); };
  check_pairs("pow", 21, [](Generator& g) { return PairSample{g.uniform(0, 4), g.uniform(-60, 60)}; },
              kmath::pow, ref);
  // Any size of x, with y so that the result stays in range (up to overflow now and then).
  check_pairs("pow", 22,
              [](Generator& g) {
                double x = g.log_uniform(1e-300, 1e300, false);
                // Keeps |y * log(x)| within 720, a little above log(DBL_MAX), which is about
                // 709.78. For x = 1e300 the logarithm is about 691, so y stays within about 1.04.
                // Should x come out as exactly 1, y is infinite or NaN, and pow(1, y) is 1 for
                // those too.
                double y = g.uniform(-1, 1) * 720.0 / std::fabs(std::log(x));
                return PairSample{x, y};
              },
              kmath::pow, ref);
  // x near 1 with a large y: here log(x) must be far more accurate than a double.
  check_pairs("pow", 23,
              [](Generator& g) { return PairSample{g.uniform(1 - 1e-4, 1 + 1e-4), g.uniform(-5e6, 5e6)}; },
              kmath::pow, ref);
  // Negative x with integer y.
  check_pairs("pow", 24,
              [](Generator& g) {
                // The cast to int drops the fraction; with a fraction left in y the true result
                // would be NaN. Odd and even values both occur, so both signs of the result are
                // tested. The largest size, 100^150 = 1e300, still fits.
                return PairSample{-g.uniform(0.01, 100), static_cast<double>(static_cast<int>(g.uniform(-150, 150)))};
              },
              kmath::pow, ref);
}

TEST(PortableMath, HypotAccuracy) {
  auto ref = [](double x, double y) { return hypotl(x, y); };
  check_pairs("hypot", 31, [](Generator& g) { return PairSample{g.uniform(-1e3, 1e3), g.uniform(-1e3, 1e3)}; },
              kmath::hypot, ref);
  // Squaring 1e308 overflows and squaring 1e-320 gives zero, so a correct result here needs
  // scaling before the squares are formed.
  check_pairs("hypot", 32,
              [](Generator& g) {
                return PairSample{g.log_uniform(1e-320, 1e308, true), g.log_uniform(1e-320, 1e308, true)};
              },
              kmath::hypot, ref);
}

// Arguments close to multiples of pi/2, where reduction loses the most bits, and other huge ones.
TEST(PortableMath, TrigOfHardArguments) {
  // The hexadecimal constants are the double nearest pi/2 times powers of two. 355 lies about 3e-5
  // from 113 pi, and 103993 is closer still to 33102 pi. Near such points sine or cosine is what
  // remains after almost complete cancellation, so an error in the reduced argument shows up in
  // full.
  const double hard[] = {
      6381956970095103.0 * 0x1p797,  // the double closest to a multiple of pi/2
      0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1, 0x1.921fb54442d18p+2, 0x1.921fb54442d18p+10,
      0x1.921fb54442d18p+19, 0x1.921fb54442d18p+20, 0x1.921fb54442d18p+40,
      355.0, 103993.0, 1e22, 0x1p1023, DBL_MAX, 0x1p20, 1048575.75, 0x1.fffffffffffffp19,
  };
  for (double x : hard) {
    // The neighbours move the argument by one step each way. Above DBL_MAX the next value is
    // infinity, whose sine, cosine and tangent are NaN, and ulp_error accepts NaN for that.
    for (double s : {x, -x, std::nextafter(x, 0.0), std::nextafter(x, INF)}) {
      EXPECT_LE(ulp_error(kmath::sin(s), sinl(s)), BOUND) << "sin " << hex(s);
      EXPECT_LE(ulp_error(kmath::cos(s), cosl(s)), BOUND) << "cos " << hex(s);
      EXPECT_LE(ulp_error(kmath::tan(s), tanl(s)), BOUND) << "tan " << hex(s);
    }
  }
}

// Every finite double gives a non-NaN result where the true result is not NaN.
TEST(PortableMath, AnyBitPatternGivesASaneResult) {
  Generator gen(41);
  for (int i = 0; i < SAMPLES; ++i) {
    // Random bits spread x over all exponents, so tiny and huge values are as common as ordinary
    // ones, and half of the values are negative.
    double x = std::bit_cast<double>(gen.bits());
    double y = std::bit_cast<double>(gen.bits());
    // An exponent field of all ones means infinity or NaN, about one pattern in 2048; the tables
    // further down cover those inputs.
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    struct Check {
      const char* name;
      double got;
      long double ref;
    };
    // Many of these inputs lie outside a function's domain, such as asin of 1e50. The reference
    // then gives NaN and the function must give it too.
    const Check checks[] = {
        {"sin", kmath::sin(x), sinl(x)},       {"cos", kmath::cos(x), cosl(x)},
        {"tan", kmath::tan(x), tanl(x)},       {"asin", kmath::asin(x), asinl(x)},
        {"acos", kmath::acos(x), acosl(x)},    {"atan", kmath::atan(x), atanl(x)},
        {"exp", kmath::exp(x), expl(x)},       {"log", kmath::log(x), logl(x)},
        {"log10", kmath::log10(x), log10l(x)}, {"log2", kmath::log2(x), log2l(x)},
        {"sinh", kmath::sinh(x), sinhl(x)},    {"cosh", kmath::cosh(x), coshl(x)},
        {"tanh", kmath::tanh(x), tanhl(x)},    {"asinh", kmath::asinh(x), asinhl(x)},
        {"acosh", kmath::acosh(x), acoshl(x)}, {"atanh", kmath::atanh(x), atanhl(x)},
        {"cbrt", kmath::cbrt(x), cbrtl(x)},    {"expm1", kmath::expm1(x), expm1l(x)},
        {"log1p", kmath::log1p(x), log1pl(x)}, {"exp2", kmath::exp2(x), exp2l(x)},
        {"atan2", kmath::atan2(x, y), atan2l(x, y)},
        {"pow", kmath::pow(x, y), powl(x, y)}, {"hypot", kmath::hypot(x, y), hypotl(x, y)},
    };
    for (const Check& c : checks) {
      // Stops the test at the first failure, as thousands of samples could otherwise fail alike.
      // BOUND applies to subnormal results as well here, which is stricter than bound_for.
      ASSERT_LE(ulp_error(c.got, c.ref), BOUND)
          << c.name << "(" << hex(x) << ", " << hex(y) << ") = " << hex(c.got);
    }
  }
}

// ---- special values ----

struct Special {
  const char* name;
  double (*fn)(double);
  double x, expected;  // NaN: any NaN; otherwise the exact bits, sign of zero included
};

// Several rows sit at the edge of what a double can hold. exp passes the largest double between
// 709.78 and 710. exp2(-1075) is half the smallest subnormal, a tie that rounds to the even
// neighbour, zero. The cube root of 2^-1074 is exactly 2^-358. tanh(30) differs from 1 by about
// 2e-26, far less than half an ulp, so it must be 1. The odd functions have to hand back -0.0 as
// -0.0.
const Special SPECIALS[] = {
    {"sin", kmath::sin, 0.0, 0.0},          {"sin", kmath::sin, -0.0, -0.0},
    {"sin", kmath::sin, INF, NaN},          {"sin", kmath::sin, -INF, NaN},
    {"sin", kmath::sin, NaN, NaN},          {"sin", kmath::sin, 1e-300, 1e-300},
    {"cos", kmath::cos, 0.0, 1.0},          {"cos", kmath::cos, -0.0, 1.0},
    {"cos", kmath::cos, INF, NaN},          {"cos", kmath::cos, NaN, NaN},
    {"tan", kmath::tan, -0.0, -0.0},        {"tan", kmath::tan, INF, NaN},
    {"asin", kmath::asin, -0.0, -0.0},      {"asin", kmath::asin, 1.0, 0x1.921fb54442d18p+0},
    {"asin", kmath::asin, -1.0, -0x1.921fb54442d18p+0},
    {"asin", kmath::asin, 1.0000000000000002, NaN},
    {"asin", kmath::asin, -INF, NaN},       {"acos", kmath::acos, 1.0, 0.0},
    {"acos", kmath::acos, -1.0, 0x1.921fb54442d18p+1},
    {"acos", kmath::acos, 0.0, 0x1.921fb54442d18p+0},
    {"acos", kmath::acos, 2.0, NaN},        {"atan", kmath::atan, -0.0, -0.0},
    {"atan", kmath::atan, INF, 0x1.921fb54442d18p+0},
    {"atan", kmath::atan, -INF, -0x1.921fb54442d18p+0},
    {"atan", kmath::atan, NaN, NaN},        {"exp", kmath::exp, 0.0, 1.0},
    {"exp", kmath::exp, -0.0, 1.0},         {"exp", kmath::exp, INF, INF},
    {"exp", kmath::exp, -INF, 0.0},         {"exp", kmath::exp, NaN, NaN},
    {"exp", kmath::exp, 710.0, INF},        {"exp", kmath::exp, -746.0, 0.0},
    {"exp", kmath::exp, 1.0, 0x1.5bf0a8b145769p+1},
    {"log", kmath::log, 1.0, 0.0},          {"log", kmath::log, 0.0, -INF},
    {"log", kmath::log, -0.0, -INF},        {"log", kmath::log, -1.0, NaN},
    {"log", kmath::log, -0x1p-1074, NaN},   {"log", kmath::log, INF, INF},
    {"log", kmath::log, -INF, NaN},         {"log", kmath::log, NaN, NaN},
    {"log10", kmath::log10, 1.0, 0.0},      {"log10", kmath::log10, 0.0, -INF},
    {"log10", kmath::log10, -2.0, NaN},     {"log10", kmath::log10, INF, INF},
    {"log2", kmath::log2, 1.0, 0.0},        {"log2", kmath::log2, -0.0, -INF},
    {"log2", kmath::log2, -2.0, NaN},       {"log2", kmath::log2, 0x1p-1074, -1074.0},
    {"log2", kmath::log2, INF, INF},        {"sinh", kmath::sinh, -0.0, -0.0},
    {"sinh", kmath::sinh, INF, INF},        {"sinh", kmath::sinh, -INF, -INF},
    {"sinh", kmath::sinh, 711.0, INF},      {"sinh", kmath::sinh, -711.0, -INF},
    {"sinh", kmath::sinh, NaN, NaN},        {"cosh", kmath::cosh, 0.0, 1.0},
    {"cosh", kmath::cosh, -INF, INF},       {"cosh", kmath::cosh, -711.0, INF},
    {"cosh", kmath::cosh, NaN, NaN},        {"tanh", kmath::tanh, -0.0, -0.0},
    {"tanh", kmath::tanh, INF, 1.0},        {"tanh", kmath::tanh, -INF, -1.0},
    {"tanh", kmath::tanh, 30.0, 1.0},       {"tanh", kmath::tanh, NaN, NaN},
    {"asinh", kmath::asinh, -0.0, -0.0},    {"asinh", kmath::asinh, -INF, -INF},
    {"asinh", kmath::asinh, NaN, NaN},      {"acosh", kmath::acosh, 1.0, 0.0},
    {"acosh", kmath::acosh, INF, INF},      {"acosh", kmath::acosh, 0.9999999999999999, NaN},
    {"acosh", kmath::acosh, -INF, NaN},     {"acosh", kmath::acosh, NaN, NaN},
    {"atanh", kmath::atanh, -0.0, -0.0},    {"atanh", kmath::atanh, 1.0, INF},
    {"atanh", kmath::atanh, -1.0, -INF},    {"atanh", kmath::atanh, 1.0000000000000002, NaN},
    {"atanh", kmath::atanh, INF, NaN},      {"atanh", kmath::atanh, NaN, NaN},
    {"cbrt", kmath::cbrt, -0.0, -0.0},      {"cbrt", kmath::cbrt, -INF, -INF},
    {"cbrt", kmath::cbrt, -8.0, -2.0},      {"cbrt", kmath::cbrt, 0x1p-1074, 0x1p-358},
    {"cbrt", kmath::cbrt, NaN, NaN},
    {"exp2", kmath::exp2, -0.0, 1.0},       {"exp2", kmath::exp2, INF, INF},
    {"exp2", kmath::exp2, -INF, 0.0},       {"exp2", kmath::exp2, 1024.0, INF},
    {"exp2", kmath::exp2, -1074.0, 0x1p-1074}, {"exp2", kmath::exp2, -1075.0, 0.0},
    {"exp2", kmath::exp2, 0.5, 0x1.6a09e667f3bcdp+0}, {"exp2", kmath::exp2, NaN, NaN},
    {"expm1", kmath::expm1, -0.0, -0.0},    {"expm1", kmath::expm1, INF, INF},
    {"expm1", kmath::expm1, -INF, -1.0},    {"expm1", kmath::expm1, 710.0, INF},
    {"expm1", kmath::expm1, 1e-300, 1e-300}, {"expm1", kmath::expm1, NaN, NaN},
    {"log1p", kmath::log1p, -0.0, -0.0},    {"log1p", kmath::log1p, -1.0, -INF},
    {"log1p", kmath::log1p, -1.5, NaN},     {"log1p", kmath::log1p, INF, INF},
    {"log1p", kmath::log1p, -INF, NaN},     {"log1p", kmath::log1p, 1e-300, 1e-300},
    {"log1p", kmath::log1p, NaN, NaN},
};

TEST(PortableMath, SpecialValues) {
  for (const Special& s : SPECIALS) {
    double got = s.fn(s.x);
    // An expected NaN cannot be compared by bits, since its sign and payload are not fixed.
    if (std::isnan(s.expected)) {
      EXPECT_TRUE(std::isnan(got)) << s.name << "(" << hex(s.x) << ") = " << hex(got);
    } else {
      EXPECT_TRUE(same_bits(got, s.expected))
          << s.name << "(" << hex(s.x) << ") = " << hex(got) << ", expected " << hex(s.expected);
    }
  }
}

struct SpecialPair {
  double a, b, expected;
};

// Same rule as for the single-argument table: any NaN for NaN, otherwise the exact bits. a and b
// are passed in the order of the call, so for atan2 a is y.
void check_special_pairs(const char* name, double (*fn)(double, double), const std::vector<SpecialPair>& cases) {
  for (const SpecialPair& c : cases) {
    double got = fn(c.a, c.b);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(got)) << name << "(" << hex(c.a) << ", " << hex(c.b) << ") = " << hex(got);
    } else {
      EXPECT_TRUE(same_bits(got, c.expected))
          << name << "(" << hex(c.a) << ", " << hex(c.b) << ") = " << hex(got) << ", expected " << hex(c.expected);
    }
  }
}

TEST(PortableMath, Atan2SpecialValues) {
  const double pi = 0x1.921fb54442d18p+1, pio2 = 0x1.921fb54442d18p+0, pio4 = 0x1.921fb54442d18p-1;
  const double three_pio4 = 0x1.2d97c7f3321d2p+1;
  // The sign of a zero decides the result: x = -0.0 counts as negative, so atan2(0.0, -0.0) is pi
  // and not 0, and the sign of y carries over to the result. The last rows have quotients that
  // overflow, vanish or are subnormal.
  check_special_pairs("atan2", kmath::atan2,
                      {
                          {0.0, -0.0, pi},          {-0.0, -0.0, -pi},       {0.0, 0.0, 0.0},
                          {-0.0, 0.0, -0.0},        {0.0, -3.0, pi},         {-0.0, -3.0, -pi},
                          {0.0, 3.0, 0.0},          {-0.0, 3.0, -0.0},       {-3.0, 0.0, -pio2},
                          {3.0, -0.0, pio2},        {2.0, -INF, pi},         {-2.0, -INF, -pi},
                          {2.0, INF, 0.0},          {-2.0, INF, -0.0},       {INF, 5.0, pio2},
                          {-INF, -5.0, -pio2},      {INF, -INF, three_pio4}, {-INF, -INF, -three_pio4},
                          {INF, INF, pio4},         {-INF, INF, -pio4},      {NaN, 1.0, NaN},
                          {1.0, NaN, NaN},          {1.0, 1.0, pio4},        {-1.0, -1.0, -three_pio4},
                          {1e300, 1e-300, pio2},    {1e-300, -1e300, pi},    {0x1p-1074, 1.0, 0x1p-1074},
                      });
}

TEST(PortableMath, PowSpecialValues) {
  // Some results do not depend on a NaN: anything to the power 0 is 1, and so is 1 to any power.
  // With a negative base the exponent's parity sets the sign: -0.0 to the -3 is -INF, to the -2
  // INF, and -1 to the 2^60 is 1 because 2^60 is even. The sign survives underflow, so -2 to the
  // -1075 is -0.0. A negative finite base with a fractional exponent is NaN.
  check_special_pairs("pow", kmath::pow,
                      {
                          {NaN, 0.0, 1.0},      {NaN, -0.0, 1.0},     {1.0, NaN, 1.0},     {1.0, INF, 1.0},
                          {NaN, 1.0, NaN},      {2.0, NaN, NaN},      {0.0, -3.0, INF},    {-0.0, -3.0, -INF},
                          {0.0, -2.0, INF},     {-0.0, -2.0, INF},    {-0.0, -0.5, INF},   {-0.0, -INF, INF},
                          {0.0, 3.0, 0.0},      {-0.0, 3.0, -0.0},    {-0.0, 2.0, 0.0},    {-0.0, 0.5, 0.0},
                          {-0.0, INF, 0.0},     {-1.0, INF, 1.0},     {-1.0, -INF, 1.0},   {0.5, -INF, INF},
                          {-0.5, -INF, INF},    {2.0, -INF, 0.0},     {-2.0, -INF, 0.0},   {0.5, INF, 0.0},
                          {-2.0, INF, INF},     {-INF, -3.0, -0.0},   {-INF, -2.0, 0.0},   {-INF, -0.5, 0.0},
                          {-INF, 3.0, -INF},    {-INF, 2.0, INF},     {-INF, 0.5, INF},    {INF, -1.0, 0.0},
                          {INF, 0.5, INF},      {-2.0, 0.5, NaN},     {-2.0, -1.5, NaN},   {-1.0, 0x1p60, 1.0},
                          {-1.0, 3.0, -1.0},    {-2.0, 3.0, -8.0},    {-2.0, -3.0, -0.125}, {2.0, 1024.0, INF},
                          {-2.0, 1025.0, -INF}, {2.0, -1075.0, 0.0},  {-2.0, -1075.0, -0.0}, {2.0, -1074.0, 0x1p-1074},
                          {10.0, 22.0, 1e22},   {4.0, 0.5, 2.0},      {0x1p-1074, 0.5, 0x1p-537},
                      });
}

TEST(PortableMath, HypotSpecialValues) {
  // An infinite side wins over NaN, because the length is infinite whatever the other side is. For
  // two sides of 2^-1074 the true length is 1.41 times that, which rounds down to the same value.
  check_special_pairs("hypot", kmath::hypot,
                      {
                          {INF, NaN, INF}, {NaN, -INF, INF}, {NaN, 1.0, NaN}, {-0.0, 0.0, 0.0},
                          {-3.0, 4.0, 5.0}, {DBL_MAX, DBL_MAX, INF}, {0x1p-1074, 0x1p-1074, 0x1p-1074},
                          {-0.0, -7.0, 7.0}, {1e300, 1e-300, 1e300},
                      });
}

// ---- identities that must hold exactly ----

TEST(PortableMath, SymmetriesAreExact) {
  // The functions are compared with themselves at mirrored arguments, bit for bit, so an
  // implementation that rounds differently for negative input fails even when both results are
  // within the bound.
  Generator gen(51);
  for (int i = 0; i < 2000; ++i) {
    double x = gen.log_uniform(1e-10, 1e10, false);
    // Lies in [0, 1), inside the domain of asin and atanh. Times 700 it stays below about 710.47,
    // where sinh and cosh overflow.
    double u = gen.unit();
    EXPECT_TRUE(same_bits(kmath::sin(-x), -kmath::sin(x))) << hex(x);
    EXPECT_TRUE(same_bits(kmath::cos(-x), kmath::cos(x))) << hex(x);
    EXPECT_TRUE(same_bits(kmath::tan(-x), -kmath::tan(x))) << hex(x);
    EXPECT_TRUE(same_bits(kmath::atan(-x), -kmath::atan(x))) << hex(x);
    EXPECT_TRUE(same_bits(kmath::asin(-u), -kmath::asin(u))) << hex(u);
    EXPECT_TRUE(same_bits(kmath::atanh(-u), -kmath::atanh(u))) << hex(u);
    EXPECT_TRUE(same_bits(kmath::sinh(-u * 700), -kmath::sinh(u * 700))) << hex(u);
    EXPECT_TRUE(same_bits(kmath::cosh(-u * 700), kmath::cosh(u * 700))) << hex(u);
    EXPECT_TRUE(same_bits(kmath::tanh(-u * 30), -kmath::tanh(u * 30))) << hex(u);
    EXPECT_TRUE(same_bits(kmath::asinh(-x), -kmath::asinh(x))) << hex(x);
    EXPECT_TRUE(same_bits(kmath::cbrt(-x), -kmath::cbrt(x))) << hex(x);
    EXPECT_TRUE(same_bits(kmath::atan2(-x, u), -kmath::atan2(x, u))) << hex(x);
    // Swaps the arguments as well as changing a sign, so both properties are tested at once.
    EXPECT_TRUE(same_bits(kmath::hypot(x, u), kmath::hypot(-u, x))) << hex(x);
  }
}

// Where the true result is itself a double, an error below half an ulp is not enough of an excuse
// to miss it: the function must return exactly that value.
TEST(PortableMath, ExactResults) {
  double ten_k = 1.0;
  for (int k = 0; k <= 22; ++k) {  // 10^k is exact up to 10^22
    EXPECT_EQ(kmath::log10(ten_k), k);
    EXPECT_EQ(kmath::pow(10.0, k), ten_k);
    ten_k *= 10.0;
  }
  // From the smallest subnormal to the largest power of two, so exp2 and pow must also build
  // subnormal results exactly.
  for (int k = -1074; k <= 1023; ++k) {
    double two_k = std::ldexp(1.0, k);
    EXPECT_EQ(kmath::log2(two_k), k);
    EXPECT_EQ(kmath::pow(2.0, k), two_k);
    EXPECT_EQ(kmath::exp2(k), two_k);
  }
  for (int k = 1; k <= 100000; k += 7) {
    // k is at most 100000, so the cube is at most 1e15, below 2^53 (about 9e15), and the product
    // has no rounding.
    double cube = static_cast<double>(k) * k * k;
    EXPECT_EQ(kmath::cbrt(cube), k);
    EXPECT_EQ(kmath::pow(static_cast<double>(k), 3.0), cube);
  }
  const double triples[][3] = {{3, 4, 5}, {5, 12, 13}, {8, 15, 17}, {20, 21, 29}, {119, 120, 169}};
  for (const auto& t : triples) {
    EXPECT_EQ(kmath::hypot(t[0], t[1]), t[2]);
    // Scaled so that the squares would overflow here and underflow in the next line. 3 * 2^-1060
    // is subnormal but still a multiple of 2^-1074, so those sides and the expected length remain
    // exact.
    EXPECT_EQ(kmath::hypot(t[0] * 0x1p1000, t[1] * 0x1p1000), t[2] * 0x1p1000);
    EXPECT_EQ(kmath::hypot(t[0] * 0x1p-1060, t[1] * 0x1p-1060), t[2] * 0x1p-1060);
  }
  Generator gen(61);
  for (int i = 0; i < 2000; ++i) {
    // The range keeps x * x between 1e-300 and 1e300, where its rounding error is at most half an
    // ulp. The square root halves that relative error, which leaves x as the nearest double.
    double x = gen.log_uniform(1e-150, 1e150, false);
    EXPECT_EQ(kmath::pow(x, 1.0), x);
    EXPECT_EQ(kmath::pow(x * x, 0.5), x) << hex(x);  // the true value of x is exact
  }
}

// ---- monotonic behaviour where the methods switch ----

// f is non-decreasing (direction +1) or non-increasing (-1) over `steps` consecutive doubles
// on each side of x.
void expect_monotonic(const char* name, double (*fn)(double), double x, int direction, int steps = 2000) {
  // Walks down `steps` doubles from x and then up twice as many, so the switch point lies in the
  // middle: with 2000 steps, 4000 neighbouring pairs are compared. A jump between two methods can
  // be smaller than the accuracy bound and still make the function run backwards.
  double t = x;
  for (int i = 0; i < steps; ++i) t = std::nextafter(t, -INF);
  double previous = fn(t);
  for (int i = 0; i < 2 * steps; ++i) {
    t = std::nextafter(t, INF);
    double v = fn(t);
    // Equal neighbours are allowed, since adjacent inputs often round to the same result. The
    // ASSERT leaves just this helper, so the calling test goes on to the next function.
    ASSERT_TRUE(direction > 0 ? v >= previous : v <= previous)
        << name << " is not monotonic at " << hex(t) << " (near " << hex(x) << "): " << hex(previous) << " then "
        << hex(v);
    previous = v;
  }
}

// These fix one argument of pow so that it fits the one-argument pointer expect_monotonic takes.
double pow_3_7(double x) { return kmath::pow(x, 3.7); }
double pow_x_of_1_5(double y) { return kmath::pow(1.5, y); }
double pow_near_1(double x) { return kmath::pow(x, 1e6); }

// The points lie where a change of method could show as a step in the wrong direction. A changed
// threshold in the implementation calls for a changed point here, or the new seam goes untested.
// Direction is -1 for cos and acos, which fall at their points.
TEST(PortableMath, MonotonicNearSwitchPoints) {
  expect_monotonic("log", kmath::log, 1.0, 1);
  expect_monotonic("log", kmath::log, 0x1.6a09e667f3bcdp+0, 1);  // sqrt 2: the fold of the mantissa
  expect_monotonic("log2", kmath::log2, 1.0, 1);
  expect_monotonic("log10", kmath::log10, 1.0, 1);
  expect_monotonic("log", kmath::log, 0x1p-1022, 1);  // normal to subnormal
  expect_monotonic("pow(x, 3.7)", pow_3_7, 1.0, 1);
  expect_monotonic("pow(x, 1e6)", pow_near_1, 1.0, 1);
  expect_monotonic("pow(1.5, y)", pow_x_of_1_5, 0.0, 1);
  expect_monotonic("exp", kmath::exp, 0.0, 1);
  expect_monotonic("exp", kmath::exp, 709.78, 1);
  expect_monotonic("exp", kmath::exp, -708.39, 1);  // results turn subnormal
  expect_monotonic("exp", kmath::exp, -745.0, 1);
  expect_monotonic("exp", kmath::exp, 0x1.62e42fefa39efp-2, 1);  // reduction boundary ln2/2
  expect_monotonic("sin", kmath::sin, 0x1.921fb54442d18p-1, 1);  // pi/4: kernel to reduction
  expect_monotonic("cos", kmath::cos, 0x1.921fb54442d18p-1, -1);
  expect_monotonic("tan", kmath::tan, 0x1.921fb54442d18p-1, 1);
  expect_monotonic("sin", kmath::sin, 0x1p20, 1);  // moderate to huge reduction (cos 2^20 > 0)
  expect_monotonic("atan", kmath::atan, 1.0, 1);
  expect_monotonic("atan", kmath::atan, 0.03125, 1);  // table step
  expect_monotonic("asin", kmath::asin, 0.5, 1);
  expect_monotonic("acos", kmath::acos, 0.5, -1);
  expect_monotonic("sinh", kmath::sinh, 0x1.62e42fefa39efp-2, 1);
  expect_monotonic("sinh", kmath::sinh, 22.0, 1);
  expect_monotonic("cosh", kmath::cosh, 22.0, 1);
  expect_monotonic("tanh", kmath::tanh, 0x1.62e42fefa39efp-3, 1);
  expect_monotonic("asinh", kmath::asinh, 0x1p28, 1);
  expect_monotonic("acosh", kmath::acosh, 0x1p28, 1);
  expect_monotonic("cbrt", kmath::cbrt, 8.0, 1);
}

TEST(PortableMath, OverflowAndUnderflowThresholds) {
  // exp overflows exactly past log(DBL_MAX) and underflows to zero below log of half the
  // smallest subnormal.
  const long double log_max = logl(DBL_MAX);
  // The conversion to double may round up past the true logarithm, and then exp of it could
  // overflow. The next line steps down in that case, so below is the largest double under
  // log(DBL_MAX) and its upper neighbour must overflow.
  double t = static_cast<double>(log_max);
  double below = t < log_max ? t : std::nextafter(t, 0.0);
  EXPECT_TRUE(std::isfinite(kmath::exp(below)));
  EXPECT_EQ(kmath::exp(std::nextafter(below, INF)), INF);
  // Half the smallest subnormal is 2^-1075, whose logarithm is about -745.133; these two arguments
  // lie on either side of it.
  EXPECT_GT(kmath::exp(-745.13), 0.0);
  EXPECT_EQ(kmath::exp(-745.14), 0.0);
  // sinh and cosh stay finite up to about 710.476, where e^x / 2 reaches DBL_MAX. At 710.47 e^x
  // alone is already infinite, so the halving has to come before the overflow. 710.48 is past the
  // limit.
  const double y = 1023.9999999999999, s = 710.47;  // results just below DBL_MAX
  EXPECT_LE(ulp_error(kmath::pow(2.0, y), powl(2.0L, y)), BOUND);
  EXPECT_LE(ulp_error(kmath::sinh(s), sinhl(s)), BOUND);
  EXPECT_LE(ulp_error(kmath::cosh(-s), coshl(s)), BOUND);
  EXPECT_EQ(kmath::sinh(710.48), INF);
  EXPECT_EQ(kmath::cosh(-710.48), INF);
}

}  // namespace

// exp3 computes an argument equal to an earlier one once: every result still has exp's bits.
TEST(PortableMath, Exp3GivesExpOfEachArgument) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Equal arguments appear in each pair of positions and in all three. 0.0 and -0.0 compare equal,
  // and sharing a result between them is harmless because exp is 1 for both. NaN does not equal
  // itself, so a repeated NaN cannot be recognised by ==. 800 and -800 give infinity and zero.
  const double cases[][3] = {
      {-0.5, -0.5, -0.5}, {-0.5, -0.25, -0.5}, {1.0, 2.0, 2.0},  {0.0, -0.0, 0.0},  {-0.0, 0.0, -0.0},
      {nan, nan, 1.0},    {1.0, nan, nan},     {800.0, 800.0, -800.0}, {-3.0, -2.0, -1.0}, {1e-300, 1e-300, 0.0},
  };
  for (const auto& x : cases) {
    double r[3];
    kmath::exp3(x, r);
    // r[i] != r[i] holds just for NaN. That branch accepts a NaN result with different bits,
    // provided the argument was NaN as well.
    for (int i = 0; i < 3; i++) EXPECT_TRUE(same_bits(r[i], kmath::exp(x[i])) || (r[i] != r[i] && x[i] != x[i])) << x[i];
  }
}
