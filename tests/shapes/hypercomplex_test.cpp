// Hypercomplex numbers and complex functions: the product table of the units, the square,
// cube and reciprocal, functions applied by splitting, the orbits of the four kinds of
// iteration, and every complex function against the standard library's complex maths.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>

#include "shape_checks.h"
#include "shapes/hypercomplex.h"
#include "shapes/julia.h"

namespace {

// Orbits go to global arrays that outlive a fractal, so they are released after each test, before
// the base class tears down its own state.
class HypercomplexTest : public ShapeTest {
 protected:
  void TearDown() override {
    Free_Iteration_Stack();
    ShapeTest::TearDown();
  }
};

using H = std::array<double, 4>;

H mult(const H& p, const H& q) {
  H r;
  HCompl_Mult(r.data(), p.data(), q.data());
  return r;
}

void expect_h_near(const H& actual, const H& expected, double tolerance) {
  for (int i = 0; i < 4; i++) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

TEST_F(HypercomplexTest, UnitsMultiplyByTheTable) {
  const H one = {1, 0, 0, 0}, i = {0, 1, 0, 0}, j = {0, 0, 1, 0}, k = {0, 0, 0, 1};
  const H minus_one = {-1, 0, 0, 0}, minus_i = {0, -1, 0, 0}, minus_j = {0, 0, -1, 0};
  struct Case {
    const char* name;
    H p, q, product;
  } cases[] = {
      {"1 1", one, one, one},     {"i i", i, i, minus_one}, {"j j", j, j, minus_one}, {"k k", k, k, one},
      {"i j", i, j, k},           {"j i", j, i, k},         {"i k", i, k, minus_j},   {"k i", k, i, minus_j},
      {"j k", j, k, minus_i},     {"k j", k, j, minus_i},   {"1 k", one, k, k},
  };
  // Unlike quaternions, i j and j i are both k, and k k is +1. This follows from splitting (a, b,
  // c, d) into (a - d) + (b + c)i and (a + d) + (b - c)i: k becomes the pair -1 and 1, whose
  // squares are both 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_h_near(mult(c.p, c.q), c.product, 0);
  }
  // The square is the product with itself, and the product commutes.
  const H q = {0.3, -1.2, 0.7, 2.1}, r = {-0.4, 0.5, 1.5, -0.2};
  H s;
  HCompl_Sqr(s.data(), q.data());
  expect_h_near(s, mult(q, q), 1e-15);
  expect_h_near(mult(q, r), mult(r, q), 1e-15);
  HCompl_Sqr(s.data(), i.data());
  expect_h_near(s, minus_one, 0);
  HCompl_Sqr(s.data(), k.data());
  expect_h_near(s, one, 0);
}

TEST_F(HypercomplexTest, ReciprocalInvertsWhereItExists) {
  // Each sample has two non-zero split numbers, the condition for a reciprocal: (0, 1, 1, 0.5)
  // gives -0.5 + 2i and 0.5.
  const H qs[] = {{0.3, -1.2, 0.7, 2.1}, {2, 0, 0, 0}, {0, 1, 1, 0.5}};
  for (const H& q : qs) {
    H r;
    ASSERT_EQ(hcompl_reciprocal_step(&r[0], &r[1], &r[2], &r[3], q[0], q[1], q[2], q[3]), 0);
    expect_h_near(mult(q, r), {1, 0, 0, 0}, 1e-14);
  }
  // (1, 0, 0, 1) splits into 0 and 2: no reciprocal, outputs untouched.
  H r = {7, 7, 7, 7};
  // The sevens make any write visible, so a return of -1 has to leave the caller's old values in
  // place.
  EXPECT_EQ(hcompl_reciprocal_step(&r[0], &r[1], &r[2], &r[3], 1, 0, 0, 1), -1);
  expect_h_near(r, {7, 7, 7, 7}, 0);
}

void complex_square(Complex& r, const Complex& z) { Complex_Mult(r, z, z); }
// Leaves the result as it was, as the complex functions do at a point without a value, for
// instance Complex_Div with divisor 0.
void complex_nowhere(Complex&, const Complex&) {}

TEST_F(HypercomplexTest, FunctionsApplyBySplitting) {
  JuliaFractal* f = Create_Julia_Fractal();
  f->Complex_Fn = complex_square;
  const H q = {0.3, -1.2, 0.7, 2.1};
  H r, s;
  // q splits into -1.8 - 0.5i and 2.4 - 1.9i, whose squares are 2.99 + 1.8i and 2.15 - 9.12i. Half
  // sums and half differences join them to (2.57, -3.66, 5.46, -0.42), the hypercomplex square.
  hcompl_apply_function(&r[0], &r[1], &r[2], &r[3], q[0], q[1], q[2], q[3], f);
  HCompl_Sqr(s.data(), q.data());
  expect_h_near(r, s, 1e-14);
  // The exponent of pwr is the fractal's.
  f->Function_Type = PWR_STYPE;
  // With the exponent 2 + 0i, pwr is another way to square, so s still holds the answer.
  // Complex_Pwr has no exponent parameter and uses the shared PwrExponent, so Power has to reach
  // it from the fractal.
  f->Power[0] = 2;
  f->Power[1] = 0;
  f->Complex_Fn = Complex_Pwr;
  hcompl_apply_function(&r[0], &r[1], &r[2], &r[3], q[0], q[1], q[2], q[3], f);
  expect_h_near(r, s, 1e-12);
  // Where the function has no value the number lands far outside every bound.
  f->Complex_Fn = complex_nowhere;
  hcompl_apply_function(&r[0], &r[1], &r[2], &r[3], q[0], q[1], q[2], q[3], f);
  EXPECT_GT(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3], 1e18);
  Destroy_Object_List(f);
}

TEST_F(HypercomplexTest, OrbitsOfEveryKind) {
  const H c = {0.1, -0.2, 0.05, 0.3};
  const Vector p = Vec(0.4, 0.3, -0.2);
  const H q0 = {0.4, 0.3, -0.2, 0};
  H recip;
  // The return value can be ignored: q0 splits into 0.4 + 0.1i and 0.4 + 0.5i, neither of them 0.
  hcompl_reciprocal_step(&recip[0], &recip[1], &recip[2], &recip[3], q0[0], q0[1], q0[2], q0[3]);
  H sinq;
  {
    JuliaFractal* g = Create_Julia_Fractal();
    g->Complex_Fn = Complex_Sin;
    hcompl_apply_function(&sinq[0], &sinq[1], &sinq[2], &sinq[3], q0[0], q0[1], q0[2], q0[3], g);
    Destroy_Object_List(g);
  }
  struct Case {
    const char* name;
    int type;
    H step;  // F(q0)
  } cases[] = {
      {"sqr", SQR_STYPE, mult(q0, q0)},
      {"cube", CUBE_STYPE, mult(mult(q0, q0), q0)},
      {"reciprocal", RECIPROCAL_STYPE, recip},
      {"sin", SIN_STYPE, sinq},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    JuliaFractal* f = Create_Julia_Fractal();
    for (int i = 0; i < 4; i++) f->Julia_Constant[i] = c[i];
    f->Algebra = HYPERCOMPLEX_TYPE;
    f->Function_Type = k.type;
    // One iteration leaves q(0) at index 0 and q(1) at index 1. The fields are set before
    // Compute_Julia_Fractal because it chooses Iteration_Fn from them.
    f->Max_Iteration = 1;
    Compute_Julia_Fractal(f);
    EXPECT_EQ(f->Exit_Value, 16);
    EXPECT_EQ(f->Iteration_Fn(p, f), 1);
    H expected = k.step;
    for (int i = 0; i < 4; i++) expected[i] += c[i];
    expect_h_near({Iteration_X[1], Iteration_Y[1], Iteration_Z[1], Iteration_W[1]}, expected, 1e-14);
    // With one step the orbit escapes only when |q(0)|^2 exceeds 16.
    EXPECT_EQ(f->Iteration_Fn(Vec(4, 0, 0), f), 1);
    // The point before has a squared length of exactly 16 and stays inside, so the comparison is
    // strict; this one has 16.0001. q(1) is not tested, or the square would already have thrown
    // (4, 0, 0) out.
    EXPECT_EQ(f->Iteration_Fn(Vec(4, 0.01, 0), f), 0);
    Destroy_Object_List(f);
  }
}

TEST_F(HypercomplexTest, ReciprocalOrbitKeepsItsLastValueWhereNoneExists) {
  // q0 = (0.5, 0, 0, 0.5) has no reciprocal: the first step uses 0, so q(1) = c.
  JuliaFractal* f = Create_Julia_Fractal();
  const H c = {0.25, 0.1, 0, 0};
  for (int i = 0; i < 4; i++) f->Julia_Constant[i] = c[i];
  f->Algebra = HYPERCOMPLEX_TYPE;
  f->Function_Type = RECIPROCAL_STYPE;
  f->Max_Iteration = 2;
  // The distance becomes w, so (0.5, 0, 0) is lifted to (0.5, 0, 0, 0.5). That splits into 0 and
  // 1, and one zero part is enough to rule out a reciprocal.
  f->Slice_Distance = 0.5;
  Compute_Julia_Fractal(f);
  f->Iteration_Fn(Vec(0.5, 0, 0), f);
  expect_h_near({Iteration_X[1], Iteration_Y[1], Iteration_Z[1], Iteration_W[1]}, c, 0);
  Destroy_Object_List(f);
}

// ---------------------------------------------------------------------------------------
// Complex functions.

using C = std::complex<double>;

void expect_c_near(const Complex& actual, const C& expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.real(), tolerance);
  EXPECT_NEAR(actual.y, expected.imag(), tolerance);
}

TEST(ComplexFunctions, AgreeWithTheStandardLibrary) {
  struct Case {
    const char* name;
    Complex_Function f;
    C (*expected)(const C&);
  } cases[] = {
      {"exp", Complex_Exp, [](const C& z) { return std::exp(z); }},
      {"log", Complex_Log, [](const C& z) { return std::log(z); }},
      {"sqrt", Complex_Sqrt, [](const C& z) { return std::sqrt(z); }},
      {"sin", Complex_Sin, [](const C& z) { return std::sin(z); }},
      {"cos", Complex_Cos, [](const C& z) { return std::cos(z); }},
      {"tan", Complex_Tan, [](const C& z) { return std::tan(z); }},
      {"sinh", Complex_Sinh, [](const C& z) { return std::sinh(z); }},
      {"cosh", Complex_Cosh, [](const C& z) { return std::cosh(z); }},
      {"tanh", Complex_Tanh, [](const C& z) { return std::tanh(z); }},
      {"asin", Complex_ASin, [](const C& z) { return std::asin(z); }},
      {"acos", Complex_ACos, [](const C& z) { return std::acos(z); }},
      {"atan", Complex_ATan, [](const C& z) { return std::atan(z); }},
      {"asinh", Complex_ASinh, [](const C& z) { return std::asinh(z); }},
      {"acosh", Complex_ACosh, [](const C& z) { return std::acosh(z); }},
      {"atanh", Complex_ATanh, [](const C& z) { return std::atanh(z); }},
  };
  // Both points lie off the axes and so away from the branch cuts, where the choice of side could
  // make two correct results differ.
  const C points[] = {{0.3, 0.4}, {1.5, 0.7}};
  for (const Case& c : cases) {
    for (const C& z : points) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(z.real()) + "," + std::to_string(z.imag()));
      Complex r{99, 99};
      c.f(r, Complex{z.real(), z.imag()});
      expect_c_near(r, c.expected(z), 1e-12);
    }
  }
  const C z(0.3, 0.4), w(1.5, -0.7);
  Complex r;
  Complex_Mult(r, {z.real(), z.imag()}, {w.real(), w.imag()});
  expect_c_near(r, z * w, 1e-15);
  Complex_Div(r, {z.real(), z.imag()}, {w.real(), w.imag()});
  expect_c_near(r, z / w, 1e-15);
  Complex_Power(r, {z.real(), z.imag()}, {w.real(), w.imag()});
  expect_c_near(r, std::pow(z, w), 1e-12);
  PwrExponent = {w.real(), w.imag()};
  Complex_Pwr(r, {z.real(), z.imag()});
  expect_c_near(r, std::pow(z, w), 1e-12);
  // PwrExponent is global and outlives the test, so it goes back to 0.
  PwrExponent = {0, 0};
}

TEST(ComplexFunctions, SpecialPoints) {
  Complex r{5, 5};
  // ln 0 has no value, so a zero base needs its own rule: the result is 0 even when the exponent's
  // real part is negative.
  Complex_Power(r, {0, 0}, {-2, 1});
  expect_c_near(r, {0, 0}, 0);
  r = {5, 5};
  // e^-700 is about 1e-304, which a double can still hold; the exact 0 expected here means that so
  // small a power is cut to 0.
  Complex_Power(r, {std::exp(1.0), 0}, {-700, 0});
  expect_c_near(r, {0, 0}, 0);
  r = {5, 5};
  Complex_Div(r, {1, 2}, {0, 0});
  expect_c_near(r, {5, 5}, 0);
  Complex_ATan(r, {0, 0.5});
  expect_c_near(r, {0, std::atanh(0.5)}, 1e-15);
  Complex_ATan(r, {0.5, 0});
  expect_c_near(r, {std::atan(0.5), 0}, 1e-15);
  Complex_ATan(r, {0, 0});
  expect_c_near(r, {0, 0}, 0);
  r = {5, 5};
  // atanh has a pole at 1. As with division by 0, r keeps its old value, so a caller that needs a
  // defined result must preset it.
  Complex_ATanh(r, {1, 0});
  expect_c_near(r, {5, 5}, 0);
  Complex_ATanh(r, {0, 2});
  expect_c_near(r, {0, std::atan(2.0)}, 1e-15);
  Complex_ATanh(r, {0.5, 0});
  expect_c_near(r, {std::atanh(0.5), 0}, 1e-15);
  Complex_Sqrt(r, {0, 0});
  expect_c_near(r, {0, 0}, 0);
  // Of the two roots 2i and -2i the principal one is expected.
  Complex_Sqrt(r, {-4, 0});
  expect_c_near(r, {0, 2}, 1e-15);
}

}  // namespace
