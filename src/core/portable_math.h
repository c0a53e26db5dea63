#pragma once
// The engine's own transcendental functions.  The C libraries of the platforms we build for
// round some results differently, which would make two builds render different images from
// the same scene.  These use only IEEE basic operations (+ - * / sqrt), exact operations and
// integer bit manipulation, so every platform with IEEE doubles evaluated without excess
// precision or contraction gives the same bits.  Results are within about half an ulp of the
// true value; special values (NaN, infinities, signed zeros, domain errors) behave as the C
// library's do.  errno and the floating-point exception flags are not set.
//
// Engine code calls these instead of std::sin, std::pow, ...; scripts/check-portable-math
// fails the test run when it finds a direct call.

namespace kmath {

double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);
double acos(double x);
double atan(double x);
double atan2(double y, double x);

double exp(double x);
double log(double x);
double log10(double x);
double log2(double x);
double pow(double x, double y);
double exp2(double x);
double expm1(double x);  // e^x - 1, accurate near 0
double log1p(double x);  // log(1 + x), accurate near 0
// exp of each of three arguments, the colour channels' mostly; equal arguments, as grey
// colours give, are computed once.
void exp3(const double x[3], double result[3]);

double sinh(double x);
double cosh(double x);
double tanh(double x);
double asinh(double x);
double acosh(double x);
double atanh(double x);

double cbrt(double x);
double hypot(double x, double y);

}  // namespace kmath
