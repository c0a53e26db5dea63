#pragma once
// The hypercomplex numbers: a commutative four-dimensional algebra in which any complex
// function applies by splitting a number into two complex numbers.  Here are that algebra's
// orbit, distance-estimate, normal and bound routines for the julia fractal, and the
// library of complex functions that the algebra and the scene language's c-functions use.
#include "core/vector.h"

struct JuliaFractal;
struct Ray;

struct Complex {
  double x;  // real part
  double y;  // imaginary part
};

// A complex routine leaves its result unwritten where the function has no value.
using Complex_Function = void (*)(Complex& result, const Complex& z);

// The exponent Complex_Pwr raises to.
extern Complex PwrExponent;

void Complex_Mult(Complex& result, const Complex& z, const Complex& w);
void Complex_Div(Complex& result, const Complex& z, const Complex& w);
void Complex_Power(Complex& result, const Complex& z, const Complex& w);
void Complex_Exp(Complex& result, const Complex& z);
void Complex_Log(Complex& result, const Complex& z);
void Complex_Sqrt(Complex& result, const Complex& z);
void Complex_Sin(Complex& result, const Complex& z);
void Complex_ASin(Complex& result, const Complex& z);
void Complex_Cos(Complex& result, const Complex& z);
void Complex_ACos(Complex& result, const Complex& z);
void Complex_Tan(Complex& result, const Complex& z);
void Complex_ATan(Complex& result, const Complex& z);
void Complex_Sinh(Complex& result, const Complex& z);
void Complex_ASinh(Complex& result, const Complex& z);
void Complex_Cosh(Complex& result, const Complex& z);
void Complex_ACosh(Complex& result, const Complex& z);
void Complex_Tanh(Complex& result, const Complex& z);
void Complex_ATanh(Complex& result, const Complex& z);
void Complex_Pwr(Complex& result, const Complex& z);

// The fractal's functions by Function_Type 0 to 14.
constexpr int COMPLEX_FUNCTION_COUNT = 15;
extern const Complex_Function Complex_Functions[COMPLEX_FUNCTION_COUNT];

// Hypercomplex product and square of four-component values (a, b, c, d).
void HCompl_Mult(double r[4], const double p[4], const double q[4]);
void HCompl_Sqr(double r[4], const double q[4]);

// The fractal's complex function applied by splitting; where the function has no value
// the result is far outside every bound, so that an orbit through a pole escapes.
void hcompl_apply_function(double* ra, double* rb, double* rc, double* rd, double a, double b, double c, double d,
                           const JuliaFractal* fractal);
// 1 / q; -1 when it does not exist (the outputs are then left alone), else 0.
int hcompl_reciprocal_step(double* ra, double* rb, double* rc, double* rd, double a, double b, double c, double d);

int Iteration_HCompl_Sqr(const Vector& point, const JuliaFractal* fractal);
int Iteration_HCompl_Cube(const Vector& point, const JuliaFractal* fractal);
int Iteration_HCompl_Reciprocal(const Vector& point, const JuliaFractal* fractal);
int Iteration_HCompl_Func(const Vector& point, const JuliaFractal* fractal);
int D_Iteration_HCompl_Sqr(const Vector& point, const JuliaFractal* fractal, double* step);
int D_Iteration_HCompl_Cube(const Vector& point, const JuliaFractal* fractal, double* step);
int D_Iteration_HCompl_Reciprocal(const Vector& point, const JuliaFractal* fractal, double* step);
int D_Iteration_HCompl_Func(const Vector& point, const JuliaFractal* fractal, double* step);
void Normal_Calc_HCompl_Sqr(Vector& result, int n, const JuliaFractal* fractal);
void Normal_Calc_HCompl_Cube(Vector& result, int n, const JuliaFractal* fractal);
void Normal_Calc_HCompl_Reciprocal(Vector& result, int n, const JuliaFractal* fractal);
void Normal_Calc_HCompl_Func(Vector& result, int n, const JuliaFractal* fractal);
int F_Bound_HCompl(const Ray* ray, const JuliaFractal* fractal, double* depth1, double* depth2);
