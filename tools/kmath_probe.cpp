// Prints, for every kmath function, the bit patterns of its results over a fixed set of
// inputs: special values, pseudo-random values in each function's useful range, and raw
// random bit patterns (any double at all).  The Windows check runs this in both builds and
// compares the outputs byte for byte; any difference means the builds would render
// differently.
//
// Only integer operations and IEEE basic arithmetic make the inputs, so they are the same
// everywhere.  Output lines: "name input [input2] result", each value as 16 hex digits.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "core/portable_math.h"

namespace {

uint64_t state = 0x9e3779b97f4a7c15ull;

uint64_t next_bits() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// Uniform in [lo, hi).
double uniform(double lo, double hi) {
  double u = static_cast<double>(next_bits() >> 11) * 0x1p-53;
  return lo + (hi - lo) * u;
}

char line[128];

void put_hex(char*& p, double v) {
  uint64_t b = std::bit_cast<uint64_t>(v);
  for (int shift = 60; shift >= 0; shift -= 4) *p++ = "0123456789abcdef"[(b >> shift) & 15];
}

void emit(const char* name, const double* in, int count, double out) {
  char* p = line;
  for (const char* n = name; *n; ++n) *p++ = *n;
  for (int i = 0; i < count; ++i) {
    *p++ = ' ';
    put_hex(p, in[i]);
  }
  *p++ = ' ';
  put_hex(p, out);
  *p++ = '\n';
  std::fwrite(line, 1, static_cast<size_t>(p - line), stdout);
}

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double SPECIALS[] = {0.0,     -0.0,     1.0,     -1.0,    0.5,    -0.5,  2.0,
                               -2.0,    3.0,      10.0,    1e-310,  -1e-310, 1e-300, 1e300,
                               -1e300,  1.7e308,  INF,     -INF,    NaN,    0x1.921fb54442d18p+0,
                               0x1.921fb54442d18p+1, 1e22, 709.78, -745.1, 0x1p-1074, 22.0};

struct Unary {
  const char* name;
  double (*fn)(double);
  double lo, hi;  // the range of the pseudo-random inputs
};

struct Binary {
  const char* name;
  double (*fn)(double, double);
  double xlo, xhi, ylo, yhi;
};

constexpr int RANGED = 300;
constexpr int RAW = 100;

}  // namespace

int main() {
  const Unary unary[] = {
      {"sin", kmath::sin, -1e6, 1e6},     {"cos", kmath::cos, -1e6, 1e6},
      {"tan", kmath::tan, -20.0, 20.0},   {"asin", kmath::asin, -1.0, 1.0},
      {"acos", kmath::acos, -1.0, 1.0},   {"atan", kmath::atan, -50.0, 50.0},
      {"exp", kmath::exp, -750.0, 712.0}, {"log", kmath::log, 0.0, 1e3},
      {"log10", kmath::log10, 0.0, 1e6},  {"log2", kmath::log2, 0.0, 1e3},
      {"sinh", kmath::sinh, -30.0, 30.0}, {"cosh", kmath::cosh, -30.0, 30.0},
      {"tanh", kmath::tanh, -5.0, 5.0},   {"asinh", kmath::asinh, -1e3, 1e3},
      {"acosh", kmath::acosh, 1.0, 1e3},  {"atanh", kmath::atanh, -1.0, 1.0},
      {"cbrt", kmath::cbrt, -1e3, 1e3},   {"expm1", kmath::expm1, -2.0, 2.0},
      {"log1p", kmath::log1p, -1.0, 2.0}, {"exp2", kmath::exp2, -1080.0, 1030.0},
  };
  const Binary binary[] = {
      {"atan2", kmath::atan2, -10.0, 10.0, -10.0, 10.0},
      {"pow", kmath::pow, 0.0, 4.0, -60.0, 60.0},
      {"hypot", kmath::hypot, -1e3, 1e3, -1e3, 1e3},
  };
  for (const Unary& f : unary) {
    for (double x : SPECIALS) emit(f.name, &x, 1, f.fn(x));
    for (int i = 0; i < RANGED; ++i) {
      double x = uniform(f.lo, f.hi);
      emit(f.name, &x, 1, f.fn(x));
    }
    // Also huge arguments for the periodic functions, and any bit pattern at all.
    for (int i = 0; i < RAW; ++i) {
      double x = std::bit_cast<double>(next_bits());
      emit(f.name, &x, 1, f.fn(x));
    }
  }
  for (const Binary& f : binary) {
    for (double x : SPECIALS) {
      for (double y : SPECIALS) {
        double in[2] = {x, y};
        emit(f.name, in, 2, f.fn(x, y));
      }
    }
    for (int i = 0; i < RANGED; ++i) {
      double in[2] = {uniform(f.xlo, f.xhi), uniform(f.ylo, f.yhi)};
      emit(f.name, in, 2, f.fn(in[0], in[1]));
    }
    for (int i = 0; i < RAW; ++i) {
      double in[2] = {std::bit_cast<double>(next_bits()), std::bit_cast<double>(next_bits())};
      emit(f.name, in, 2, f.fn(in[0], in[1]));
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
