// Time per call of each kmath function beside the C library's, over a fixed array of
// arguments in each function's usual range (the loop's overhead is in both figures).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/portable_math.h"

namespace {

constexpr int COUNT = 1024;

// An xorshift generator: the top 53 bits of the state, scaled by 2^-53, give a fraction from 0 up
// to 1, which is stretched over lo to hi. With -10 and 10, a fraction of 0.5 becomes 0. The seed
// must not be zero, since a zero state stays zero and every argument would be lo.
std::vector<double> arguments(double lo, double hi, uint64_t seed) {
  std::vector<double> v(COUNT);
  uint64_t s = seed;
  for (double& x : v) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    x = lo + (hi - lo) * (static_cast<double>(s >> 11) * 0x1p-53);
  }
  return v;
}

// The time shown per iteration covers all 1024 calls; the item rate is the figure per call. The
// fixed seed gives both functions of a pair identical arguments.
void unary(benchmark::State& state, double (*F)(double), double lo, double hi) {
  const std::vector<double> x = arguments(lo, hi, 7);
  for (auto _ : state) {
    for (double v : x) benchmark::DoNotOptimize(F(v));
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}

void binary(benchmark::State& state, double (*F)(double, double), double xlo, double xhi, double ylo,
            double yhi) {
  // The seeds must differ: with equal seeds and equal ranges, as atan2 has, each y would equal its
  // x.
  const std::vector<double> x = arguments(xlo, xhi, 7), y = arguments(ylo, yhi, 11);
  for (auto _ : state) {
    for (int i = 0; i < COUNT; ++i) benchmark::DoNotOptimize(F(x[i], y[i]));
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}

// The C library's functions, called through a pointer as kmath's are.
double c_sin(double x) { return std::sin(x); }
double c_cos(double x) { return std::cos(x); }
double c_tan(double x) { return std::tan(x); }
double c_asin(double x) { return std::asin(x); }
double c_acos(double x) { return std::acos(x); }
double c_atan(double x) { return std::atan(x); }
double c_exp(double x) { return std::exp(x); }
double c_log(double x) { return std::log(x); }
double c_log10(double x) { return std::log10(x); }
double c_log2(double x) { return std::log2(x); }
double c_sinh(double x) { return std::sinh(x); }
double c_cosh(double x) { return std::cosh(x); }
double c_tanh(double x) { return std::tanh(x); }
double c_asinh(double x) { return std::asinh(x); }
double c_acosh(double x) { return std::acosh(x); }
double c_atanh(double x) { return std::atanh(x); }
double c_cbrt(double x) { return std::cbrt(x); }
double c_expm1(double x) { return std::expm1(x); }
double c_exp2(double x) { return std::exp2(x); }
double c_log1p(double x) { return std::log1p(x); }
double c_atan2(double y, double x) { return std::atan2(y, x); }
double c_pow(double x, double y) { return std::pow(x, y); }
double c_hypot(double x, double y) { return std::hypot(x, y); }

// Registers a function and its C library counterpart under one range. PAIR_UNARY(sin, ...) makes
// kmath_sin from kmath::sin and std_sin from c_sin, so a new name needs a c_ wrapper above. The
// semicolons are in the macro, so its uses have none.
#define PAIR_UNARY(name, lo, hi)                                   \
  BENCHMARK_CAPTURE(unary, kmath_##name, kmath::name, lo, hi); \
  BENCHMARK_CAPTURE(unary, std_##name, c_##name, lo, hi);
#define PAIR_BINARY(name, xlo, xhi, ylo, yhi)                                    \
  BENCHMARK_CAPTURE(binary, kmath_##name, kmath::name, xlo, xhi, ylo, yhi); \
  BENCHMARK_CAPTURE(binary, std_##name, c_##name, xlo, xhi, ylo, yhi);

PAIR_UNARY(sin, -10.0, 10.0)
// Arguments that need the reduction with the long 2/pi.
BENCHMARK_CAPTURE(unary, kmath_sin_huge, kmath::sin, 1e7, 1e300);
// Draws are even over the range rather than per power of ten, so about 99 in 100 of these
// arguments exceed 1e298.
BENCHMARK_CAPTURE(unary, std_sin_huge, c_sin, 1e7, 1e300);
// The ranges below avoid NaN results: asin and acos stay within -1 to 1, acosh starts at 1, and
// pow has no negative base, which would fail with a fractional exponent.
PAIR_UNARY(cos, -10.0, 10.0)
PAIR_UNARY(tan, -10.0, 10.0)
PAIR_UNARY(asin, -1.0, 1.0)
PAIR_UNARY(acos, -1.0, 1.0)
PAIR_UNARY(atan, -10.0, 10.0)
PAIR_UNARY(exp, -50.0, 50.0)
PAIR_UNARY(log, 0.0, 100.0)
PAIR_UNARY(log10, 0.0, 100.0)
PAIR_UNARY(log2, 0.0, 100.0)
PAIR_UNARY(sinh, -10.0, 10.0)
PAIR_UNARY(cosh, -10.0, 10.0)
PAIR_UNARY(tanh, -5.0, 5.0)
PAIR_UNARY(asinh, -10.0, 10.0)
PAIR_UNARY(acosh, 1.0, 10.0)
PAIR_UNARY(atanh, -1.0, 1.0)
PAIR_UNARY(cbrt, -100.0, 100.0)
PAIR_UNARY(exp2, -50.0, 50.0)
PAIR_UNARY(expm1, -1.0, 1.0)
PAIR_UNARY(log1p, -0.5, 1.0)
PAIR_BINARY(atan2, -10.0, 10.0, -10.0, 10.0)
PAIR_BINARY(pow, 0.0, 4.0, -10.0, 10.0)
PAIR_BINARY(hypot, -100.0, 100.0, -100.0, 100.0)

}  // namespace
