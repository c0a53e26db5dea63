// Superellipsoid: the implicit function, first and all hits, the near window, the dip
// search for rays that pass between two samples, inside, normals at edges and poles,
// boxes, transformations, the statement and a silhouette.
#include <gtest/gtest.h>

#include <cmath>

#include "core/statistics.h"
#include "shape_checks.h"
#include "shapes/box.h"
#include "shapes/csg.h"
#include "shapes/superellipsoid.h"

namespace {

class SuperellipsoidTest : public ShapeTest {};
// Statement tests need a base with parse and fatal_of, which turn scene text into an object or
// into the text of a fatal error.
class SuperellipsoidStatement : public StatementTest {};

void destroy(SceneObject* object) { Destroy_Object_List(object); }

// Turns the two exponents e and n into the stored form Power = (2/e, e/n, 2/n), so neither may be
// zero. With e = 0.4 and n = 1.5 that is (5, 0.267, 1.333). The child flag marks the shape as a
// component, which makes it report every hit instead of the nearest. The caller must destroy the
// result.
Superellipsoid* superellipsoid(double e, double n, bool child = false) {
  Superellipsoid* s = Create_Superellipsoid();
  Make_Vector(s->Power, 2 / e, e / n, 2 / n);
  if (child) s->Type |= CHILD_OBJECT;
  Compute_Superellipsoid_BBox(s);
  return s;
}

void expect_depths(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
  // A size mismatch leaves this helper at once, so the loop can't index past the shorter vector;
  // the calling test carries on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); i++) EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

TEST_F(SuperellipsoidTest, TheFunctionIsNegativeInside) {
  Superellipsoid* ball = superellipsoid(1, 1);
  EXPECT_NEAR(superellipsoid_function(Vec(0, 0, 0), ball), -1, 1e-15);
  EXPECT_NEAR(superellipsoid_function(Vec(0.6, 0, 0.8), ball), 0, 1e-15);
  EXPECT_NEAR(superellipsoid_function(Vec(1, 1, 1), ball), 2, 1e-15);
  Superellipsoid* s = superellipsoid(0.4, 1.5);
  const Vector p = Vec(0.3, -0.2, 0.5);
  // The formula written out by hand: (|x|^(2/e) + |y|^(2/e))^(e/n) + |z|^(2/n) - 1. The y of -0.2
  // enters as 0.2, because only absolute values count.
  const double expected = std::pow(std::pow(0.3, 5) + std::pow(0.2, 5), 0.4 / 1.5) + std::pow(0.5, 2 / 1.5) - 1;
  EXPECT_NEAR(superellipsoid_function(p, s), expected, 1e-14);
  destroy(ball);
  destroy(s);
}

// <1,1> is the unit sphere.
TEST_F(SuperellipsoidTest, AloneTheNearestHitAsAComponentAll) {
  struct Case {
    Vector origin, direction;
    // Expected depths for the lone shape and for the component. At x = 0.6 the half chord is
    // sqrt(1 - 0.36) = 0.8, so a ray from z = -5 enters at 4.2 and leaves at 5.8; the lone shape
    // gives only 4.2. An entry dropped for being too near does not hide the exit, which then
    // becomes the nearest hit.
    std::vector<double> nearest, all;
  } cases[] = {
      {Vec(0, 0, -5), Vec(0, 0, 1), {4}, {4, 6}},
      {Vec(0.6, 0, -5), Vec(0, 0, 1), {4.2}, {4.2, 5.8}},
      {Vec(0.3, 0.4, -5), Vec(0, 0, 1), {5 - std::sqrt(0.75)}, {5 - std::sqrt(0.75), 5 + std::sqrt(0.75)}},
      {Vec(0, 0, 0), Vec(1, 0, 0), {1}, {1}},                // from inside: the exit
      {Vec(0, 0, -1.00005), Vec(0, 0, 1), {2.00005}, {2.00005}},  // the entry is too near
      {Vec(0, 1.1, -5), Vec(0, 0, 1), {}, {}},
      {Vec(0, 0, 5), Vec(0, 0, 1), {}, {}},
  };
  Superellipsoid* alone = superellipsoid(1, 1);
  Superellipsoid* child = superellipsoid(1, 1, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin[X] * 100 + c.origin[Z]);
    const Ray ray = Make_Ray(c.origin, c.direction);
    expect_depths(Hit_Depths(alone, ray), c.nearest, 1e-7);
    expect_depths(Hit_Depths(child, ray), c.all, 1e-7);
  }
  // The loop above has already counted its rays, so the counters restart here: two rays, of which
  // only the first hits.
  clear_stats(Stats);
  All_Hits(alone, Make_Ray(Vec(0, 0, -5), Vec(0, 0, 1)));
  All_Hits(alone, Make_Ray(Vec(0, 1.1, -5), Vec(0, 0, 1)));
  EXPECT_EQ(Stats[Ray_Superellipsoid_Tests], 2);
  EXPECT_EQ(Stats[Ray_Superellipsoid_Tests_Succeeded], 1);
  destroy(alone);
  destroy(child);
}

// A box with a round hole: the difference needs both of the ball's hits along the ray, so
// the ball, now a component, reports both.
TEST_F(SuperellipsoidTest, InADifferenceEveryHitCounts) {
  CSG* d = Create_CSG_Intersection();
  // The slab covers z from -0.5 to 0.5, thinner than the ball of radius 1, so the ball cuts right
  // through it and leaves a hole.
  Add_CSG_Child(d, box(Vec(-2, -2, -0.5), Vec(2, 2, 0.5)), 6, 1);
  Add_CSG_Child(d, superellipsoid(1, 1), 6, 2);
  Compute_CSG_BBox(d);
  EXPECT_TRUE(d->Children->Type & CHILD_OBJECT);
  // Through the hole: nothing; beside it: the box's faces; into the ball's side: the ball.
  EXPECT_TRUE(All_Hits(d, Make_Ray(Vec(0, 0, -5), Vec(0, 0, 1))).empty());
  expect_depths(Hit_Depths(d, Make_Ray(Vec(1.5, 0, -5), Vec(0, 0, 1))), {4.5, 5.5}, 1e-9);
  // Along x the ray enters the box at x = -2, meets the ball at -1, leaves it at 1 and leaves the
  // box at 2. From x = -5 these are depths 3, 4, 6 and 7; with the ball's nearest hit alone, 6
  // would be lost.
  expect_depths(Hit_Depths(d, Make_Ray(Vec(-5, 0, 0), Vec(1, 0, 0))), {3, 4, 6, 7}, 1e-7);
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 0), d));
  EXPECT_TRUE(Inside_Object(Vec(1.5, 0, 0), d));
  destroy(d);
}

TEST_F(SuperellipsoidTest, NearCubeHitsItsFlatFaces) {
  Superellipsoid* s = superellipsoid(0.1, 0.1);  // x^20 + y^20 + z^20 = 1
  Scale(s, Vec(2, 2, 2));
  // The scale of 2 maps world x = 1.5 to 0.75. There 0.75^20 is about 0.003, so z is about 0.9998
  // and the face lies almost at world z = -2.
  const double z = std::pow(1 - std::pow(0.75, 20), 1.0 / 20);  // at x = 0.75 of the unit shape
  expect_depths(Hit_Depths(s, Make_Ray(Vec(1.5, 0, -5), Vec(0, 0, 1))), {5 - 2 * z}, 1e-6);
  EXPECT_TRUE(All_Hits(s, Make_Ray(Vec(2.01, 0, -5), Vec(0, 0, 1))).empty());
  destroy(s);
}

// A chord of the unit sphere that lies wholly between two planes of symmetry: both samples
// around it are outside, and only the search between them finds it.
TEST_F(SuperellipsoidTest, TheDipSearchFindsAChordBetweenSamples) {
  Vector c = Vec(0.8, 0.5, 0.3);
  VNormalize(c, c);
  VScaleEq(c, 0.999);
  Vector u;
  // The cross product is perpendicular to c, so the line along u comes closest to the centre at c
  // itself, at distance 0.999. The half chord is then only about 0.045.
  VCross(u, c, Vec(0, 0, 1));
  VNormalize(u, u);
  Vector origin;
  // Starting 3 units before c puts the middle of the chord at depth 3, so the entry is expected at
  // 3 - half.
  VAddScaled(origin, c, -3, u);
  const double half = std::sqrt(1 - 0.999 * 0.999);
  Superellipsoid* s = superellipsoid(1, 1);
  expect_depths(Hit_Depths(s, Make_Ray(origin, u)), {3 - half}, 1e-7);
  destroy(s);
}

TEST_F(SuperellipsoidTest, InsideTest) {
  Superellipsoid* s = superellipsoid(1, 1);
  struct Case {
    Vector p;
    bool inside;
  } cases[] = {{Vec(0, 0, 0), true}, {Vec(0.5, 0.5, 0.5), true}, {Vec(0, 0, 1.01), false}, {Vec(0.8, 0.8, 0), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Inside_Object(c.p, s) != 0, c.inside);
    // Inverting flips the answer; the second inversion below restores the shape for the next case.
    Invert_Object(s);
    EXPECT_EQ(Inside_Object(c.p, s) != 0, !c.inside);
    Invert_Object(s);
  }
  destroy(s);
}

TEST_F(SuperellipsoidTest, NormalsAreUnitEverywhere) {
  Superellipsoid* ball = superellipsoid(1, 1);
  // The hit is filled in by hand, without a ray, so that normals can be asked for at exact points
  // such as poles.
  Intersection hit{};
  hit.Object = ball;
  hit.IPoint = Vec(0.6, 0.8, 0);
  Expect_Vector_Near(Normal_Of(ball, hit), Vec(0.6, 0.8, 0), 1e-12);
  destroy(ball);
  // Pointed shapes: at a pole (e/n < 1) and on a coordinate plane (e > 2, n > 2) a term of
  // the gradient is 0 times infinity.
  struct Case {
    // For e = 0.5, n = 1 the middle power is 0.5, so its derivative has the sum x^4 + y^4 to the
    // power -0.5: infinite at the pole, where the other factor is 0.
    double e, n;
    Vector point, normal;
  } cases[] = {
      {0.5, 1, Vec(0, 0, 1), Vec(0, 0, 1)},
      {3, 1, Vec(0, 0, 1), Vec(0, 0, 1)},
      {3, 1, Vec(0, 1, 0), Vec(1, 0, 0)},  // the tip of a cusp: its side's limit
      {1, 3, Vec(1, 0, 0), Vec(0, 0, 1)},
  };
  for (const Case& c : cases) {
    Superellipsoid* s = superellipsoid(c.e, c.n);
    hit.Object = s;
    hit.IPoint = c.point;
    const Vector n = Normal_Of(s, hit);
    // A normal containing NaN fails this check as well, since no comparison with NaN holds.
    EXPECT_NEAR(VLength(n), 1, 1e-12) << c.e << "," << c.n;
    Expect_Vector_Near(n, c.normal, 1e-12);
    destroy(s);
  }
}

TEST_F(SuperellipsoidTest, BoxesAndTransformations) {
  Superellipsoid* s = superellipsoid(0.5, 0.8);
  Expect_Vector_Near(Box_Lower(s->BBox), Vec(-1.0001, -1.0001, -1.0001), 1e-6);
  Expect_Vector_Near(Box_Upper(s->BBox), Vec(1.0001, 1.0001, 1.0001), 1e-6);
  Check_Box_Holds_Hits(s, Ray_Fan(Vec(0, 0, 0), 1, 200));
  Rotate(s, Vec(20, 30, 40));
  Check_Box_Holds_Hits(s, Ray_Fan(Vec(0, 0, 0), 1, 200));
  destroy(s);
  // The check takes a factory, so each call yields a fresh, untransformed shape.
  Check_Hits_Move_With([] { return superellipsoid(0.5, 0.8); }, Ray_Fan(Vec(0, 0, 0), 1));
}

TEST_F(SuperellipsoidTest, CopiesAreIndependent) {
  Superellipsoid* s = superellipsoid(1, 1);
  auto* copy = static_cast<Superellipsoid*>(Copy_Object(s));
  EXPECT_NE(copy->Trans, s->Trans);
  // If the two shared one transform, this move would also carry the original away from the origin.
  Translate(copy, Vec(0, 0, 5));
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 0), s));
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 0), copy));
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 5), copy));
  destroy(s);
  destroy(copy);
}

TEST_F(SuperellipsoidTest, Silhouette) {
  Transform t;
  Transform step;
  // Scale, then rotation, then translation: step is refilled for each part and composed onto t.
  // Another order would give a different outline.
  Scaling_Transform(&t, Vec(2, 1.5, 1));
  Rotation_Transform(&step, Vec(20, 0, 30));
  Compose_Transform(&t, &step);
  Translation_Transform(&step, Vec(0.2, -0.1, 10));
  Compose_Transform(&t, &step);
  Check_Silhouette(
      "rounded box",
      [t] {
        Superellipsoid* s = superellipsoid(0.5, 0.8);
        Transform_Object(s, &t);
        return static_cast<SceneObject*>(s);
      },
      [t](const Vector& d) {
        // A bare local shape is enough here, as the function is given nothing but Power to work
        // with; it must match the exponents 0.5 and 0.8 above.
        Superellipsoid shape{};
        Make_Vector(shape.Power, 2 / 0.5, 0.5 / 0.8, 2 / 0.8);
        return Line_Meets(
            [&](const Vector& p) {
              Vector q;
              // The function describes the untransformed shape, so the world point is first taken
              // back through t.
              Inverse_Transform_Point(q, p, &t);
              return superellipsoid_function(q, &shape);
            },
            Vec(0, 0, 0), d, 5, 15, 1e-2);
      });
}

TEST_F(SuperellipsoidStatement, StatementReadsTheExponents) {
  auto* s = static_cast<Superellipsoid*>(parse("superellipsoid { <1, 0.5> }"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Methods, &Superellipsoid_Methods);
  // From <1, 0.5>: 2/1 = 2, 1/0.5 = 2 and 2/0.5 = 4, all exact in binary, hence the zero
  // tolerance.
  Expect_Vector_Near(s->Power, Vec(2, 2, 4), 0);
  Expect_Vector_Near(Box_Upper(s->BBox), Vec(1.0001, 1.0001, 1.0001), 1e-6);
  destroy(s);
  auto* moved = static_cast<Superellipsoid*>(parse("superellipsoid { <0.25, 4> scale 2 }"));
  // Scaling leaves the exponents alone and only enlarges the box, from 1.0001 to 2.0002.
  Expect_Vector_Near(moved->Power, Vec(8, 0.0625, 0.5), 0);
  Expect_Vector_Near(Box_Upper(moved->BBox), Vec(2.0002, 2.0002, 2.0002), 1e-5);
  destroy(moved);
  for (const char* text : {"superellipsoid {\n <0, 1> }", "superellipsoid {\n <1, -1> }"})
    EXPECT_EQ(fatal_of(text), "t.kln:2: error: Superellipsoid exponents must be positive.") << text;
}

}  // namespace
