// Julia fractal: the quaternion orbits against the quaternion product, sets whose shape is
// known (c = 0 gives the unit ball in the quaternions and the intersection of two discs'
// cylinders in the hypercomplex slice w = 0), the march from outside and from inside, every
// crossing inside a compound, inside tests, bounds, transformations, the statement and a
// silhouette.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/statistics.h"
#include "shape_checks.h"
#include "shapes/julia.h"

namespace {

class JuliaTest : public ShapeTest {
 protected:
  void TearDown() override {
    Free_Iteration_Stack();
    ShapeTest::TearDown();
  }
};
class JuliaStatement : public StatementTest {
 protected:
  void TearDown() override {
    Free_Iteration_Stack();
    StatementTest::TearDown();
  }
};

using Q = std::array<double, 4>;

// (a, v)(e, u) = (ae - v.u, au + ev + v x u)
Q quaternion_product(const Q& p, const Q& q) {
  // Only the cross product depends on the order of the factors: i j has the cross product (0, 0,
  // 1) and gives k, while j i gives -k. In the hypercomplex algebra both give k.
  const double a = p[0], e = q[0];
  const double v[3] = {p[1], p[2], p[3]}, u[3] = {q[1], q[2], q[3]};
  const double cross[3] = {v[1] * u[2] - v[2] * u[1], v[2] * u[0] - v[0] * u[2], v[0] * u[1] - v[1] * u[0]};
  return {a * e - (v[0] * u[0] + v[1] * u[1] + v[2] * u[2]), a * u[0] + e * v[0] + cross[0],
          a * u[1] + e * v[1] + cross[1], a * u[2] + e * v[2] + cross[2]};
}

// The fields are filled first because Compute_Julia_Fractal derives the iteration function, exit
// value and bounds from them; changing the function type later needs another call. The caller owns
// the fractal and frees it with Destroy_Object_List.
JuliaFractal* julia(const Q& c, int algebra = QUATERNION_TYPE, int type = SQR_STYPE, int iterations = 20) {
  JuliaFractal* f = Create_Julia_Fractal();
  for (int i = 0; i < 4; i++) f->Julia_Constant[i] = c[i];
  f->Algebra = algebra;
  f->Function_Type = type;
  f->Max_Iteration = iterations;
  Compute_Julia_Fractal(f);
  return f;
}

// Reads the global arrays, so it shows the orbit of the latest iteration call, whichever fractal
// made it. Index 0 is the lifted point and index k the value after k steps.
Q orbit_value(int k) { return {Iteration_X[k], Iteration_Y[k], Iteration_Z[k], Iteration_W[k]}; }

void expect_q_near(const Q& actual, const Q& expected, double tolerance) {
  for (int i = 0; i < 4; i++) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

TEST_F(JuliaTest, QuaternionOrbitsFollowTheProduct) {
  // The lifted point (x, y, z, w) with the slice w = 0.5, then one step of F plus c.
  const Q c = {0.1, -0.2, 0.05, 0.3};
  struct Case {
    Vector point;
  } cases[] = {{Vec(0.3, 0.2, -0.1)}, {Vec(-0.5, 0.1, 0.4)}, {Vec(0, 0, 0)}, {Vec(0.6, -0.3, 0.2)}};
  for (int cube : {0, 1}) {
    JuliaFractal* f = julia(c, QUATERNION_TYPE, cube ? CUBE_STYPE : SQR_STYPE, 1);
    // This can follow julia() because the lift reads Slice_Distance at the time of the call.
    f->Slice_Distance = 0.5;
    for (const Case& k : cases) {
      const Q q0 = {k.point[X], k.point[Y], k.point[Z], 0.5};
      // The points stay below the exit value: lifted to w = 0.5, the longest has squared length
      // 0.74, against about 1.9 for this c.
      const int inside = f->Iteration_Fn(k.point, f);
      EXPECT_EQ(inside, 1);
      Q power = quaternion_product(q0, q0);
      if (cube) power = quaternion_product(power, q0);
      for (int i = 0; i < 4; i++) power[i] += c[i];
      expect_q_near(orbit_value(0), q0, 0);
      expect_q_near(orbit_value(1), power, 1e-15);
    }
    Destroy_Object_List(f);
  }
  // Hand values: the square of a pure unit is -1; the cube of (0.5, 0.5, 0, 0) is
  // (0.5 (0.25 - 0.75), (0.75 - 0.25) 0.5, 0, 0).
  JuliaFractal* f = julia({0, 0, 0, 0}, QUATERNION_TYPE, SQR_STYPE, 1);
  f->Iteration_Fn(Vec(0, 1, 0), f);
  expect_q_near(orbit_value(1), {-1, 0, 0, 0}, 0);
  Destroy_Object_List(f);
  f = julia({0, 0, 0, 0}, QUATERNION_TYPE, CUBE_STYPE, 1);
  f->Iteration_Fn(Vec(0.5, 0.5, 0), f);
  expect_q_near(orbit_value(1), {-0.25, 0.25, 0, 0}, 0);
  Destroy_Object_List(f);
}

TEST_F(JuliaTest, OrbitsEscapeBeyondTheExitValue) {
  // c = 0: the exit value is (1 + 1e-7)^2; q -> q^2 keeps the unit ball and leaves the rest.
  JuliaFractal* f = julia({0, 0, 0, 0});
  EXPECT_NEAR(f->Exit_Value, (1 + 1e-7) * (1 + 1e-7), 1e-15);
  struct Case {
    Vector p;
    int inside;
  } cases[] = {{Vec(0, 0, 0), 1}, {Vec(0.99, 0, 0), 1}, {Vec(0, 0.5, -0.8), 1},
               {Vec(1.01, 0, 0), 0}, {Vec(0.8, 0.8, 0), 0}, {Vec(0, 0, -1.2), 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(f->Iteration_Fn(c.p, f), c.inside);
    EXPECT_EQ(Inside_Object(c.p, f), c.inside);
    // Inverting flips the answer of Inside_Object, while the iteration function knows nothing of
    // it. The second call below restores the fractal for the next case.
    Invert_Object(f);
    EXPECT_EQ(Inside_Object(c.p, f), !c.inside);
    Invert_Object(f);
  }
  Destroy_Object_List(f);
}

TEST_F(JuliaTest, DistanceEstimateFollowsTheRule) {
  // Escape at k: step = m^k ln(E) sqrt(E / |q(0)...q(k-1)|^2).
  JuliaFractal* f = julia({0, 0, 0, 0});
  // Distance_Fn is called directly here, so the test itself sets the shared FractalPrecision to
  // this fractal's least step, which the checks against Precision expect.
  FractalPrecision = f->Precision;
  double step = 0;
  // q0 = 1.1: |q0|^2 = 1.21 > exit, escapes at k = 1.
  EXPECT_EQ(f->Distance_Fn(Vec(1.1, 0, 0), f, &step), 0);
  // The value that escapes is q(0) itself, so E and the product are both 1.21 and the root is 1.
  // The step is about 0.0953, a little short of the true distance 0.1, so the march does not jump
  // over the surface.
  EXPECT_NEAR(step, 0.5 * std::log(1.21), 1e-12);
  EXPECT_EQ(f->Distance_Fn(Vec(0.5, 0, 0), f, &step), 1);
  EXPECT_EQ(step, f->Precision);
  Destroy_Object_List(f);
  // c = 1 (exit value 4): 0.5 -> 1.25 -> 2.5625, which escapes at k = 3.
  f = julia({1, 0, 0, 0});
  const double q0 = 0.5, q1 = q0 * q0 + 1, q2 = q1 * q1 + 1, e = q2 * q2;
  EXPECT_EQ(f->Distance_Fn(Vec(q0, 0, 0), f, &step), 0);
  // E cancels under the root and leaves 1 / (0.5 * 1.25) = 1.6. With E = 2.5625^2, about 6.566,
  // the step is 0.125 * 1.882 * 1.6, about 0.376.
  EXPECT_NEAR(step, 0.125 * std::log(e) * std::sqrt(e / (q0 * q0 * q1 * q1 * e)), 1e-12);
  f->Function_Type = CUBE_STYPE;
  Compute_Julia_Fractal(f);
  // Cubed: 0.5 -> 1.125 -> 2.423828125, escaping at k = 3 with m = 1/3.
  const double c1 = q0 * q0 * q0 + 1, c2 = c1 * c1 * c1 + 1, ce = c2 * c2;
  EXPECT_EQ(f->Distance_Fn(Vec(q0, 0, 0), f, &step), 0);
  // Here the root is 1 / (0.5 * 1.125), about 1.778, and ln(E) about 1.771, so the step is about
  // 0.1166.
  EXPECT_NEAR(step, std::log(ce) * std::sqrt(ce / (q0 * q0 * c1 * c1 * ce)) / 27, 1e-12);
  Destroy_Object_List(f);
  // An orbit through 0 that escapes has no estimate: the least step, never infinity.
  f = julia({1.5, 0, 0, 0});
  FractalPrecision = f->Precision;
  // The orbit runs 0, 1.5, 3.75. |q(0)|^2 = 0 makes the product under the root 0, and the plain
  // formula would divide by it.
  EXPECT_EQ(f->Distance_Fn(Vec(0, 0, 0), f, &step), 0);
  EXPECT_EQ(step, f->Precision);
  Destroy_Object_List(f);
}

// In the hypercomplex slice w = 0 the number (a, b, c, 0) splits into a + (b + c)i and
// a + (b - c)i; with c = 0 the set is where both have length at most 1.
double hypercomplex_unit_measure(const Vector& p) {
  // The result is negative inside, 0 on the surface and positive outside, so it can serve as an
  // implicit function. At (0, 0.8, -0.2) the sums are 0.6 and 1, which gives 0: the point where
  // the ray \"beside the hypercomplex set\" enters.
  const double r1 = std::hypot(p[X], p[Y] + p[Z]), r2 = std::hypot(p[X], p[Y] - p[Z]);
  return std::max(r1, r2) - 1;
}

TEST_F(JuliaTest, RaysMeetKnownSets) {
  struct Case {
    const char* name;
    int algebra;
    Vector origin, direction;
    double depth;  // < 0: no hit
  } cases[] = {
      {"ball along x", QUATERNION_TYPE, Vec(-5, 0, 0), Vec(1, 0, 0), 4},
      {"ball off centre", QUATERNION_TYPE, Vec(0.6, -5, 0), Vec(0, 1, 0), 5 - 0.8},
      {"ball slanted", QUATERNION_TYPE, Vec(3, 4, 0), Vec(-3, -4, 0), 4},
      {"beside the ball", QUATERNION_TYPE, Vec(1.1, -5, 0), Vec(0, 1, 0), -1},
      {"hypercomplex along x", HYPERCOMPLEX_TYPE, Vec(-5, 0, 0), Vec(1, 0, 0), 4},
      {"hypercomplex along y off z", HYPERCOMPLEX_TYPE, Vec(0, -5, 0.5), Vec(0, 1, 0), 4.5},
      {"hypercomplex along z", HYPERCOMPLEX_TYPE, Vec(0, 0.2, -5), Vec(0, 0, 1), 4.2},
      {"beside the hypercomplex set", HYPERCOMPLEX_TYPE, Vec(0, 0.8, -5), Vec(0, 0, 1), 5 - 0.2},
      {"missing the hypercomplex set", HYPERCOMPLEX_TYPE, Vec(1.05, -5, 0), Vec(0, 1, 0), -1},
  };
  // The depths follow from the shapes. At x = 0.6 the ball begins at y = -0.8, so a ray from y =
  // -5 travels 4.2. In the hypercomplex set with z = 0.5 both |y + 0.5| and |y - 0.5| must be at
  // most 1, so y runs from -0.5 to 0.5 and the depth is 4.5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JuliaFractal* f = julia({0, 0, 0, 0}, c.algebra);
    const std::vector<Intersection> hits = All_Hits(f, Make_Ray(c.origin, c.direction));
    if (c.depth < 0) {
      EXPECT_TRUE(hits.empty());
    } else {
      ASSERT_EQ(hits.size(), 1u);
      EXPECT_NEAR(hits[0].Depth, c.depth, 1e-4);
      Vector expected;
      // Depth is measured along the unit direction that Make_Ray produces: (-3, -4, 0) has length
      // 5, so using c.direction here would overshoot.
      VAddScaled(expected, c.origin, hits[0].Depth, Make_Ray(c.origin, c.direction).Direction);
      Expect_Vector_Near(hits[0].IPoint, expected, 1e-9);
      if (c.algebra == QUATERNION_TYPE) {
        // The gradient of the orbit's length on the unit sphere points out of the ball.
        Vector radial;
        VNormalize(radial, hits[0].IPoint);
        Expect_Vector_Near(hits[0].INormal, radial, 1e-3);
      } else {
        // Where one of the two split numbers a + (b +- c)i reaches length 1 the orbit's
        // length grows along that number's gradient (a, b +- c, +-(b +- c)).
        const Vector& p = hits[0].IPoint;
        const double r1 = std::hypot(p[X], p[Y] + p[Z]), r2 = std::hypot(p[X], p[Y] - p[Z]);
        // The longer split number is the one that reached 1 and decides the normal. For the ray
        // along y at z = 0.5 the hit is (0, -0.5, 0.5), with r1 = 0 and r2 = 1, so g is (0, -1, 1)
        // before it is normalised.
        Vector g = r1 >= r2 ? Vec(p[X], p[Y] + p[Z], p[Y] + p[Z]) : Vec(p[X], p[Y] - p[Z], p[Z] - p[Y]);
        if (std::fabs(r1 - r2) < 1e-3) g = Vec(p[X], p[Y], 0);  // both at once: their sum
        VNormalize(g, g);
        Expect_Vector_Near(hits[0].INormal, g, 1e-3);
      }
      EXPECT_NEAR(VLength(hits[0].INormal), 1, 1e-12);
    }
    Destroy_Object_List(f);
  }
}

TEST_F(JuliaTest, MarchFromInsideFindsTheExitAndCompoundsSeeEveryCrossing) {
  JuliaFractal* f = julia({0, 0, 0, 0});
  std::vector<double> d = Hit_Depths(f, Make_Ray(Vec(0, 0, 0), Vec(1, 0, 0)));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NEAR(d[0], 1, 1e-4);
  // A top-level fractal stops at the first crossing; a compound's child reports both.
  EXPECT_EQ(Hit_Depths(f, Make_Ray(Vec(-5, 0, 0), Vec(1, 0, 0))).size(), 1u);
  f->Type |= CHILD_OBJECT;
  d = Hit_Depths(f, Make_Ray(Vec(-5, 0, 0), Vec(1, 0, 0)));
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NEAR(d[0], 4, 1e-4);
  EXPECT_NEAR(d[1], 6, 1e-4);
  // The counter goes up once per successful ray, not per crossing: the three calls above returned
  // four hits.
  EXPECT_EQ(Stats[Ray_Julia_Tests_Succeeded], 3);
  Destroy_Object_List(f);
}

// Every function of the hypercomplex algebra, through its poles and branch points (the
// origin, +-1, +-i): the march ends, and every hit has a finite depth inside the bound and a
// unit normal.
TEST_F(JuliaTest, EveryHypercomplexFunctionMarchesToAnEnd) {
  const int types[] = {EXP_STYPE,  LOG_STYPE,   SIN_STYPE,  ASIN_STYPE, COS_STYPE,  ACOS_STYPE,
                       TAN_STYPE,  ATAN_STYPE,  SINH_STYPE, ASINH_STYPE, COSH_STYPE, ACOSH_STYPE,
                       TANH_STYPE, ATANH_STYPE, PWR_STYPE,  SQR_STYPE,  CUBE_STYPE, RECIPROCAL_STYPE};
  std::vector<Ray> rays = Ray_Fan(Vec(0, 0, 0), 1.5, 24);
  // These two rays run along the real and the i axis, straight through the origin, +-1 and +-i,
  // where a fan might pass beside the special points.
  rays.push_back(Make_Ray(Vec(-6, 0, 0), Vec(1, 0, 0)));
  rays.push_back(Make_Ray(Vec(0, -6, 0), Vec(0, 1, 0)));
  for (int type : types) {
    SCOPED_TRACE(type);
    JuliaFractal* f = Create_Julia_Fractal();
    const double c[4] = {0.3, -0.2, 0.1, 0};
    for (int i = 0; i < 4; i++) f->Julia_Constant[i] = c[i];
    f->Algebra = HYPERCOMPLEX_TYPE;
    f->Function_Type = type;
    f->Power[0] = 2.5;
    f->Power[1] = 0.5;
    // As a compound's child the fractal does not stop at its first crossing, so the march also has
    // to cope with the interior and the far side.
    f->Type |= CHILD_OBJECT;
    Compute_Julia_Fractal(f);
    for (const Ray& ray : rays) {
      for (const Intersection& h : All_Hits(f, ray)) {
        EXPECT_TRUE(std::isfinite(h.Depth));
        EXPECT_LT(h.Depth, 30);
        EXPECT_NEAR(VLength(h.INormal), 1, 1e-9);
      }
    }
    // The answers are ignored because they differ by function; what matters is that the orbit ends
    // when it starts on a pole or branch point.
    for (const Vector& p : {Vec(0, 0, 0), Vec(1, 0, 0), Vec(-1, 0, 0), Vec(0, 1, 0), Vec(0, -1, 0)}) Inside_Object(p, f);
    Destroy_Object_List(f);
  }
}

TEST_F(JuliaTest, BoundsFollowTheConstant) {
  struct Case {
    Q c;
    int algebra;
    double radius;
  } cases[] = {
      {{1, 0, 0, 0}, QUATERNION_TYPE, 2},
      {{0.2, 0.3, 0, 0}, QUATERNION_TYPE, std::sqrt(0.13) + 1 + 1e-7},
      {{0, 0, 0, 0}, QUATERNION_TYPE, 1 + 1e-7},
      {{0.2, 0.3, 0, 0}, HYPERCOMPLEX_TYPE, 4},
      {{3, 0, 0, 0}, HYPERCOMPLEX_TYPE, 4},
  };
  for (const Case& c : cases) {
    JuliaFractal* f = julia(c.c, c.algebra);
    // The bounding sphere and the exit value share one radius. With a slice distance of 0 the
    // lifted point is as long as the original, so a point outside the sphere escapes at once.
    // Quaternions use |c| + 1 plus a small margin in the small cases and 2 for c = 1; the
    // hypercomplex cases use 4 whatever c is.
    EXPECT_NEAR(f->Radius_Squared, c.radius * c.radius, 1e-12);
    EXPECT_NEAR(f->Exit_Value, c.algebra == HYPERCOMPLEX_TYPE ? 16 : c.radius * c.radius, 1e-12);
    Expect_Vector_Near(Box_Lower(f->BBox), Vec(-c.radius, -c.radius, -c.radius), 1e-6);
    Expect_Vector_Near(Box_Upper(f->BBox), Vec(c.radius, c.radius, c.radius), 1e-6);
    Destroy_Object_List(f);
  }
  EXPECT_NEAR(std::sqrt(0.13) + 1, 1.3606, 1e-4);
  JuliaFractal* f = julia({0.2, 0.3, 0, 0});
  Check_Box_Holds_Hits(f, Ray_Fan(Vec(0, 0, 0), 1.5, 80));
  Destroy_Object_List(f);
}

TEST_F(JuliaTest, TransformationsMoveTheHits) {
  Check_Hits_Move_With([] { return julia({0, 0, 0, 0}); }, Ray_Fan(Vec(0, 0, 0), 1.2, 30),
                       Normal_Check::SKIP_ON_SCALE);
}

TEST_F(JuliaTest, CopiesAreIndependent) {
  JuliaFractal* f = julia({0, 0, 0, 0});
  Translate(f, Vec(0, 0, 3));
  auto* copy = static_cast<JuliaFractal*>(Copy_Object(f));
  // f already has a transformation, so the copy must get its own. With a shared one, moving the
  // copy would move f as well, and destroying both would release it twice.
  EXPECT_NE(copy->Trans, f->Trans);
  Translate(copy, Vec(0, 5, 0));
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 3), f));
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 3), copy));
  EXPECT_TRUE(Inside_Object(Vec(0, 5, 3), copy));
  Destroy_Object_List(f);
  Destroy_Object_List(copy);
}

TEST_F(JuliaTest, Silhouettes) {
  const Vector c = Vec(0.2, -0.1, 10);
  Check_Silhouette(
      "quaternion ball",
      [=] {
        JuliaFractal* f = julia({0, 0, 0, 0});
        // Scaling comes before moving, because it works about the origin and would otherwise push
        // the centre out to 1.5 c.
        Scale(f, Vec(1.5, 1.5, 1.5));
        Translate(f, c);
        return static_cast<SceneObject*>(f);
      },
      [=](const Vector& d) {
        return Line_Meets([=](const Vector& p) { return std::hypot(p[X] - c[X], p[Y] - c[Y], p[Z] - c[Z]) - 1.5; },
                          Vec(0, 0, 0), d, 5, 15, 5e-3);
      });
  Check_Silhouette(
      "hypercomplex slice",
      [=] {
        JuliaFractal* f = julia({0, 0, 0, 0}, HYPERCOMPLEX_TYPE);
        // Turned this way the set is seen along its own x axis. At x = 0 the two conditions |y +
        // z| <= 1 and |y - z| <= 1 amount to |y| + |z| <= 1, a diamond and not a disc, so a wrong
        // turn shows.
        Rotate(f, Vec(0, 90, 0));
        Translate(f, c);
        return static_cast<SceneObject*>(f);
      },
      [=](const Vector& d) {
        return Line_Meets(
            [=](const Vector& p) {
              // Turned 90 degrees about y: object x = -(world z), object z = world x.
              const Vector o = Vec(-(p[Z] - c[Z]), p[Y] - c[Y], p[X] - c[X]);
              return hypercomplex_unit_measure(o);
            },
            Vec(0, 0, 0), d, 5, 15, 5e-3);
      });
}

TEST_F(JuliaStatement, StatementReadsEveryItem) {
  auto* f = static_cast<JuliaFractal*>(parse("julia_fractal { <0.1, 0.2, 0.3> }"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Methods, &Julia_Fractal_Methods);
  expect_q_near({f->Julia_Constant[0], f->Julia_Constant[1], f->Julia_Constant[2], f->Julia_Constant[3]},
                {0.1, 0.2, 0.3, 0}, 0);
  EXPECT_EQ(f->Algebra, QUATERNION_TYPE);
  EXPECT_EQ(f->Function_Type, SQR_STYPE);
  EXPECT_EQ(f->Max_Iteration, 20);
  EXPECT_EQ(f->Precision, 0.05);
  EXPECT_EQ(f->Iteration_Fn, Quaternion_Sqr_Iterate);
  EXPECT_EQ(f->Bound_Fn, Fractal_Bound_Test);
  // The stack has to hold Max_Iteration values before any ray is traced; being shared, it may be
  // larger.
  EXPECT_GE(IterationStackSize, 20);
  Destroy_Object_List(f);

  struct Case {
    const char* text;
    // 0 stands for quaternion and 1 for hypercomplex. A later keyword overrides an earlier one, so
    // \"hypercomplex exp quaternion sqr\" ends as a quaternion square. Iteration counts are
    // truncated and kept between 1 and MAX_JULIA_ITERATION: 7.9 gives 7, and 0 and -5 give 1.
    int algebra, type, iterations;
    // The field holds the reciprocal of what the statement says: 20 becomes 0.05. Input below 1
    // counts as 1, so 0.5 gives 1 and not 2.
    double precision;
    // The slice direction is stored with unit length: <0, 0, 3, 4> has length 5 and becomes (0, 0,
    // 0.6, 0.8). The distance is not divided with it.
    Q slice;
    double distance;
  } cases[] = {
      {"julia_fractal { <0,0,0,0> max_iteration 0 }", 0, SQR_STYPE, 1, 0.05, {0, 0, 0, 1}, 0},
      {"julia_fractal { <0,0,0,0> max_iteration -5 precision 0.5 }", 0, SQR_STYPE, 1, 1, {0, 0, 0, 1}, 0},
      {"julia_fractal { <0,0,0,0> cube max_iteration 7.9 precision 20 }", 0, CUBE_STYPE, 7, 0.05, {0, 0, 0, 1}, 0},
      {"julia_fractal { <0,0,0,0> slice <0,0,0,2>, 3 }", 0, SQR_STYPE, 20, 0.05, {0, 0, 0, 1}, 3},
      {"julia_fractal { <0,0,0,0> slice <0,0,3,4> 1 }", 0, SQR_STYPE, 20, 0.05, {0, 0, 0.6, 0.8}, 1},
      {"julia_fractal { <0,0,0,0> hypercomplex atanh }", 1, ATANH_STYPE, 20, 0.05, {0, 0, 0, 1}, 0},
      {"julia_fractal { <0,0,0,0> hypercomplex reciprocal }", 1, RECIPROCAL_STYPE, 20, 0.05, {0, 0, 0, 1}, 0},
      {"julia_fractal { <0,0,0,0> hypercomplex exp quaternion sqr }", 0, SQR_STYPE, 20, 0.05, {0, 0, 0, 1}, 0},
      {"julia_fractal { <0,0,0,0> max_iteration 1e12 }", 0, SQR_STYPE, MAX_JULIA_ITERATION, 0.05, {0, 0, 0, 1}, 0},
      {"julia_fractal { <0,0,0,0> precision 1e9 }", 0, SQR_STYPE, 20, 1 / MAX_JULIA_PRECISION, {0, 0, 0, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    f = static_cast<JuliaFractal*>(parse(c.text));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Algebra, c.algebra);
    EXPECT_EQ(f->Function_Type, c.type);
    EXPECT_EQ(f->Max_Iteration, c.iterations);
    EXPECT_DOUBLE_EQ(f->Precision, c.precision);
    expect_q_near({f->Slice[0], f->Slice[1], f->Slice[2], f->Slice[3]}, c.slice, 1e-15);
    EXPECT_EQ(f->Slice_Distance, c.distance);
    Destroy_Object_List(f);
  }
  f = static_cast<JuliaFractal*>(parse("julia_fractal { <0,0,0,0> hypercomplex pwr(2, 0.5) translate x }"));
  EXPECT_EQ(f->Function_Type, PWR_STYPE);
  EXPECT_EQ(f->Power[0], 2);
  EXPECT_EQ(f->Power[1], 0.5);
  EXPECT_EQ(f->Complex_Fn, Complex_Pwr);
  EXPECT_EQ(f->Iteration_Fn, Iteration_HCompl_Func);
  EXPECT_EQ(f->Bound_Fn, F_Bound_HCompl);
  // The hypercomplex radius is 4, and translate x moves the box by 1 along x, which gives 5.
  Expect_Vector_Near(Box_Upper(f->BBox), Vec(5, 4, 4), 1e-6);
  Destroy_Object_List(f);
  f = static_cast<JuliaFractal*>(parse("julia_fractal { <0,0,0,0> hypercomplex sqr }"));
  EXPECT_EQ(f->Iteration_Fn, Iteration_HCompl_Sqr);
  EXPECT_EQ(f->Bound_Fn, Fractal_Bound_Test);
  Destroy_Object_List(f);
  // Warnings from all the parses above are still held here; these two come from the cases with
  // 1e12 and 1e9.
  EXPECT_NE(warnings().find("t.kln:1: warning: max_iteration is limited to 10000."), std::string::npos) << warnings();
  EXPECT_NE(warnings().find("t.kln:1: warning: precision is limited to 100000."), std::string::npos) << warnings();
}

TEST_F(JuliaStatement, StatementErrors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"julia_fractal { <0,0,0,0>\n slice <0,0,0,0>, 0 }", "t.kln:2: error: Slice vector is zero.\n"},
      {"julia_fractal { <0,0,0,0>\n slice <0,0,1,0>, 0 }", "t.kln:2: error: Slice t component is zero.\n"},
      {"julia_fractal { <0,0,0,0> quaternion exp\n translate x\n}", "t.kln:3: error: illegal function: quaternion only supports sqr and cube"},
      {"julia_fractal { <0,0,0,0>\n tan }", "t.kln:2: error: fractal keyword expected but"},
  };
  for (const Case& c : cases) {
    const std::string text = fatal_of(c.text);
    // Only the start is compared, because some of the expected messages stop before the full text
    // does.
    EXPECT_EQ(text.substr(0, std::string(c.message).size()), c.message) << text;
  }
}

}  // namespace
