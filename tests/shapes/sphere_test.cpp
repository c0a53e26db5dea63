// Sphere and ellipsoid: hits, normals, inside tests, the change of kind under
// transformations, boxes, uv mapping and copies.
#include <gtest/gtest.h>

#include <cmath>

#include "core/memory.h"
#include "core/statistics.h"
#include "shape_support.h"
#include "shapes/sphere.h"

namespace {

constexpr double PI = 3.14159265358979323846;

class SphereTest : public ShapeTest {};

Sphere* make_sphere(const Vector& centre, double radius) {
  Sphere* s = Create_Sphere();
  s->Center = centre;
  s->Radius = radius;
  Compute_Sphere_BBox(s);
  return s;
}

void destroy(SceneObject* object) { Destroy_Object_List(object); }

TEST_F(SphereTest, CreateGivesTheUnitSphereWithAnInfiniteBox) {
  Sphere* s = Create_Sphere();
  EXPECT_EQ(s->Methods, &Sphere_Methods);
  EXPECT_EQ(s->Type, 0);
  EXPECT_EQ(s->Flags, 0u);
  EXPECT_EQ(s->Trans, nullptr);
  EXPECT_EQ(s->Radius, 1.0);
  Expect_Vector_Near(s->Center, Vec(0, 0, 0), 0);
  for (int a = 0; a < 3; a++) {
    EXPECT_EQ(s->BBox.Lower_Left[a], -1e10f);
    EXPECT_EQ(s->BBox.Lengths[a], 2e10f);
  }
  destroy(s);
}

TEST_F(SphereTest, IntersectSphereGivesBothRootsOrNone) {
  struct Case {
    Vector origin, direction;
    int hit;
    double d1, d2;
  } cases[] = {
      {Vec(0, 0, -10), Vec(0, 0, 1), 1, 8, 12},           // through the centre
      {Vec(0, 0, 0), Vec(1, 0, 0), 1, -2, 2},             // from the centre
      {Vec(0, 1, -10), Vec(0, 0, 1), 1, 10 - std::sqrt(3.0), 10 + std::sqrt(3.0)},
      {Vec(0, 2, -10), Vec(0, 0, 1), 0, 0, 0},            // tangent: h = 0
      {Vec(0, 2.5, -10), Vec(0, 0, 1), 0, 0, 0},          // miss
      {Vec(0, 0, 10), Vec(0, 0, 1), 0, 0, 0},             // sphere behind the origin
  };
  for (const Case& c : cases) {
    clear_stats(Stats);
    Ray ray = Make_Ray(c.origin, c.direction);
    double d1 = 0, d2 = 0;
    EXPECT_EQ(Intersect_Sphere(&ray, Vec(0, 0, 0), 4.0, &d1, &d2), c.hit);
    EXPECT_EQ(Stats[Ray_Sphere_Tests], 1);
    EXPECT_EQ(Stats[Ray_Sphere_Tests_Succeeded], c.hit);
    if (c.hit) {
      EXPECT_NEAR(d1, c.d1, 1e-12);
      EXPECT_NEAR(d2, c.d2, 1e-12);
    }
  }
}

TEST_F(SphereTest, HitsCarryDepthPointObjectAndTheNormal) {
  Sphere* s = make_sphere(Vec(1, 2, 10), 2);
  Ray ray = Make_Ray(Vec(1, 3, 0), Vec(0, 0, 1));
  std::vector<Intersection> hits = All_Hits(s, ray);
  ASSERT_EQ(hits.size(), 2u);
  const double h = std::sqrt(3.0);  // half chord at distance 1 from the centre
  EXPECT_NEAR(hits[0].Depth, 10 - h, 1e-12);
  EXPECT_NEAR(hits[1].Depth, 10 + h, 1e-12);
  for (Intersection& hit : hits) {
    EXPECT_EQ(hit.Object, s);
    Expect_Vector_Near(hit.IPoint, Vec(1, 3, hit.Depth));
    // (point - centre) / radius
    Expect_Vector_Near(Normal_Of(s, hit), Vec(0, 0.5, (hit.Depth - 10) / 2));
  }
  EXPECT_EQ(Stats[Ray_Sphere_Tests_Succeeded], 1);
  destroy(s);
}

TEST_F(SphereTest, DepthWindowKeepsOnlyHitsAheadOfTheOrigin) {
  Sphere* s = make_sphere(Vec(0, 0, 0), 1);
  // From inside: the entry lies behind, the exit is kept.
  EXPECT_EQ(Hit_Depths(s, Make_Ray(Vec(0, 0, 0.5), Vec(0, 0, 1))), std::vector<double>({0.5}));
  // From the surface outwards: the exit is at depth 0.
  EXPECT_TRUE(All_Hits(s, Make_Ray(Vec(0, 0, 1), Vec(0, 0, 1))).empty());
  // From the surface inwards: only the far side.
  std::vector<double> d = Hit_Depths(s, Make_Ray(Vec(0, 0, 1), Vec(0, 0, -1)));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NEAR(d[0], 2.0, 1e-12);
  // Grazing rays and rays past the sphere find nothing.
  EXPECT_TRUE(All_Hits(s, Make_Ray(Vec(0, 1, -5), Vec(0, 0, 1))).empty());
  EXPECT_TRUE(All_Hits(s, Make_Ray(Vec(0, 1.0000001, -5), Vec(0, 0, 1))).empty());
  destroy(s);
}

TEST_F(SphereTest, ClippedHitsAreDropped) {
  Sphere* s = make_sphere(Vec(0, 0, 0), 2);
  Sphere* clip = make_sphere(Vec(0, 0, -2), 1);  // holds only the near pole
  s->Clip = clip;
  std::vector<double> d = Hit_Depths(s, Make_Ray(Vec(0, 0, -10), Vec(0, 0, 1)));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NEAR(d[0], 8.0, 1e-12);
  destroy(s);
}

TEST_F(SphereTest, InsideOnBothSidesAndInverted) {
  Sphere* s = make_sphere(Vec(0, 0, 5), 2);
  struct Case {
    Vector p;
    int inside;
  } cases[] = {{Vec(0, 0, 5), 1}, {Vec(1.9, 0, 5), 1}, {Vec(2.1, 0, 5), 0}, {Vec(0, 0, 7), 0}, {Vec(0, 0, 0), 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Inside_Object(c.p, s), c.inside);
  }
  Invert_Object(s);
  EXPECT_EQ(s->Flags & INVERTED_FLAG, INVERTED_FLAG);
  for (const Case& c : cases) {
    // A point on the surface is outside either way.
    const bool on_surface = std::fabs(VDist(c.p, s->Center) - 2) < 1e-12;
    EXPECT_EQ(Inside_Object(c.p, s), on_surface ? 0 : !c.inside);
  }
  destroy(s);
}

TEST_F(SphereTest, UniformScalesAndRotationsKeepASphere) {
  Sphere* s = make_sphere(Vec(1, 2, 3), 1);
  Scale(s, Vec(2, 2, 2));
  EXPECT_EQ(s->Methods, &Sphere_Methods);
  Expect_Vector_Near(s->Center, Vec(2, 4, 6));
  EXPECT_EQ(s->Radius, 2.0);

  Scale(s, Vec(-2, -2, -2));  // mirrors the centre, the radius stays positive
  EXPECT_EQ(s->Methods, &Sphere_Methods);
  Expect_Vector_Near(s->Center, Vec(-4, -8, -12));
  EXPECT_EQ(s->Radius, 4.0);

  Rotate(s, Vec(0, 0, 90));  // x onto y
  EXPECT_EQ(s->Methods, &Sphere_Methods);
  Expect_Vector_Near(s->Center, Vec(8, -4, -12), 1e-12);
  EXPECT_EQ(s->Radius, 4.0);

  Translate(s, Vec(1, 1, 1));
  Expect_Vector_Near(s->Center, Vec(9, -3, -11), 1e-12);
  EXPECT_EQ(s->Trans, nullptr);
  // Every transformation is recorded for the uv mapping.
  ASSERT_NE(s->Total_Trans, nullptr);
  Vector p;
  Transform_Point(p, Vec(1, 2, 3), s->Total_Trans);
  Expect_Vector_Near(p, s->Center, 1e-12);
  destroy(s);
}

TEST_F(SphereTest, NonUniformScaleOrMatrixMakesAnEllipsoid) {
  Sphere* a = make_sphere(Vec(0, 0, 0), 1);
  Scale(a, Vec(2, 2, 2.0001));
  EXPECT_EQ(a->Methods, &Ellipsoid_Methods);
  ASSERT_NE(a->Trans, nullptr);

  Sphere* b = make_sphere(Vec(0, 0, 0), 1);
  Matrix m;
  Matrix_Identity(m);
  m[1][0] = 0.5;  // shear
  Apply_Matrix(b, m);
  EXPECT_EQ(b->Methods, &Ellipsoid_Methods);
  ASSERT_NE(b->Trans, nullptr);

  // Once an ellipsoid, a uniform scale composes onto the transform.
  Scale(b, Vec(3, 3, 3));
  EXPECT_EQ(b->Radius, 1.0);
  Expect_Vector_Near(b->Center, Vec(0, 0, 0), 0);
  destroy(a);
  destroy(b);
}

// The ellipsoid x^2/9 + y^2 + z^2 = 1 placed at <0,0,10> after a rotation, against its
// equation in the rotated frame.
TEST_F(SphereTest, EllipsoidHitsNormalsAndInsideMatchItsEquation) {
  Sphere* s = make_sphere(Vec(0, 0, 0), 1);
  Scale(s, Vec(3, 1, 1));
  Rotate(s, Vec(0, 90, 0));  // the long axis onto z
  Translate(s, Vec(0, 0, 10));
  // Along the long axis (now z) the surface is at z = 10 -+ 3.
  std::vector<double> d = Hit_Depths(s, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1)));
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NEAR(d[0], 7, 1e-9);
  EXPECT_NEAR(d[1], 13, 1e-9);

  // Off axis at y = 0.6: z = 10 -+ 3 sqrt(1 - 0.36); the normal is the gradient
  // (x, y, (z - 10) / 9), normalised.
  std::vector<Intersection> hits = All_Hits(s, Make_Ray(Vec(0, 0.6, 0), Vec(0, 0, 1)));
  ASSERT_EQ(hits.size(), 2u);
  const double half = 3 * std::sqrt(1 - 0.36);
  for (Intersection& hit : hits) {
    const double z = hit.IPoint[Z];
    EXPECT_NEAR(std::fabs(z - 10), half, 1e-9);
    Vector g = Vec(0, 0.6, (z - 10) / 9);
    VNormalize(g, g);
    Expect_Vector_Near(Normal_Of(s, hit), g, 1e-9);
  }
  // A direction that is not along an axis: depths are world depths.
  Ray slant = Make_Ray(Vec(-5, 0, 10), Vec(1, 0, 0));
  d = Hit_Depths(s, slant);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NEAR(d[0], 4, 1e-9);
  EXPECT_NEAR(d[1], 6, 1e-9);

  EXPECT_TRUE(Inside_Object(Vec(0, 0, 12.9), s));
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 13.1), s));
  EXPECT_FALSE(Inside_Object(Vec(1.1, 0, 10), s));
  EXPECT_TRUE(Inside_Object(Vec(0.9, 0, 10), s));
  Invert_Object(s);
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 12.9), s));
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 13.1), s));
  destroy(s);
}

// The unit sphere sheared by a matrix (x gains half of y) and moved to z = 10 by its last
// row: object point o = (x - y / 2, y, z - 10); the surface |o| = 1, its gradient
// (ox, oy - ox / 2, oz).
TEST_F(SphereTest, MatrixTransformedEllipsoidMatchesItsEquation) {
  Sphere* s = make_sphere(Vec(0, 0, 0), 1);
  Matrix m;
  Matrix_Identity(m);
  m[1][0] = 0.5;
  m[3][2] = 10;
  Apply_Matrix(s, m);
  EXPECT_EQ(s->Methods, &Ellipsoid_Methods);
  std::vector<Intersection> hits = All_Hits(s, Make_Ray(Vec(0.5, 0.6, 0), Vec(0, 0, 1)));
  ASSERT_EQ(hits.size(), 2u);
  const double half = std::sqrt(1 - 0.2 * 0.2 - 0.6 * 0.6);
  EXPECT_NEAR(hits[0].Depth, 10 - half, 1e-9);
  EXPECT_NEAR(hits[1].Depth, 10 + half, 1e-9);
  for (Intersection& hit : hits) {
    const double ox = hit.IPoint[X] - hit.IPoint[Y] / 2, oy = hit.IPoint[Y], oz = hit.IPoint[Z] - 10;
    Vector g = Vec(ox, oy - ox / 2, oz);
    VNormalize(g, g);
    Expect_Vector_Near(Normal_Of(s, hit), g, 1e-9);
  }
  // Where the object-space ray only touches the sphere there is no hit.
  EXPECT_TRUE(All_Hits(s, Make_Ray(Vec(0.5, 1, 0), Vec(0, 0, 1))).empty());
  EXPECT_TRUE(Inside_Object(Vec(0.5, 0.6, 10), s));
  EXPECT_FALSE(Inside_Object(Vec(-0.6, 0.6, 10), s));  // object x = -0.9: outside
  destroy(s);
}

TEST_F(SphereTest, BoxesHoldTheSphereAndAreTightOnTheAxes) {
  Sphere* s = make_sphere(Vec(1, -2, 3), 0.5);
  Expect_Vector_Near(Box_Lower(s->BBox), Vec(0.5, -2.5, 2.5), 1e-6);
  Expect_Vector_Near(Box_Upper(s->BBox), Vec(1.5, -1.5, 3.5), 1e-6);

  Scale(s, Vec(2, 1, 4));  // an ellipsoid centred at <2,-2,12> with semi-axes 1, 0.5, 2
  Expect_Vector_Near(Box_Lower(s->BBox), Vec(1, -2.5, 10), 1e-5);
  Expect_Vector_Near(Box_Upper(s->BBox), Vec(3, -1.5, 14), 1e-5);

  Rotate(s, Vec(30, 40, 50));
  // Every surface point stays inside the refitted box.
  for (int i = 0; i < 12; i++)
    for (int j = 0; j <= 6; j++) {
      const double th = 2 * PI * i / 12, ph = PI * j / 6 - PI / 2;
      Vector p = Vec(std::cos(th) * std::cos(ph), std::sin(ph), std::sin(th) * std::cos(ph));
      VScaleEq(p, s->Radius);
      VAddEq(p, s->Center);
      Transform_Point(p, p, s->Trans);
      EXPECT_TRUE(Box_Holds(s->BBox, p));
    }
  destroy(s);
}

TEST_F(SphereTest, NegativeRadiusIsTheSameSphereWithInwardNormals) {
  Sphere* s = make_sphere(Vec(0, 0, 10), -2);
  std::vector<Intersection> hits = All_Hits(s, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1)));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].Depth, 8, 1e-12);
  Expect_Vector_Near(Normal_Of(s, hits[0]), Vec(0, 0, 1));  // (point - centre) / -2
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 11), s));
  // The box still has positive sides around the sphere.
  Expect_Vector_Near(Box_Lower(s->BBox), Vec(-2, -2, 8), 1e-6);
  Expect_Vector_Near(Box_Upper(s->BBox), Vec(2, 2, 12), 1e-6);
  destroy(s);
}

TEST_F(SphereTest, ZeroRadiusHasNoHitsAndNoInside) {
  Sphere* s = make_sphere(Vec(0, 0, 10), 0);
  EXPECT_TRUE(All_Hits(s, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1))).empty());
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 10), s));
  EXPECT_TRUE(warnings().empty());
  destroy(s);
}

TEST_F(SphereTest, UVRunsAroundYFromPlusXAndFromPoleToPole) {
  Sphere* s = make_sphere(Vec(1, 1, 1), 2);
  struct Case {
    Vector direction;
    double u, v;
  } cases[] = {
      {Vec(1, 0, 0), 0, 0.5},     {Vec(0, 0, 1), 0.25, 0.5}, {Vec(-1, 0, 0), 0.5, 0.5},
      {Vec(0, 0, -1), 0.75, 0.5}, {Vec(0, 1, 0), 0, 1},      {Vec(0, -1, 0), 0, 0},
      {Vec(1, 1, 0), 0, 0.75},    {Vec(1, 0, -1), 0.875, 0.5},
  };
  for (const Case& c : cases) {
    Intersection hit{};
    Vector d;
    VNormalize(d, c.direction);
    VAddScaled(hit.IPoint, s->Center, 2, d);
    UV_Vector uv{{-1, -1}};
    s->Methods->UVCoord(uv, s, &hit);
    EXPECT_NEAR(uv[U], c.u, 1e-12);
    EXPECT_NEAR(uv[V], c.v, 1e-12);
  }
  destroy(s);
}

// The map stays glued to the surface through every transformation, also when the
// sphere was moved before it became an ellipsoid.
TEST_F(SphereTest, UVOfATransformedEllipsoidIsTheUVOfTheSphereItCameFrom) {
  Sphere* s = make_sphere(Vec(0, 0, 0), 1);
  Translate(s, Vec(5, 0, 0));
  Scale(s, Vec(2, 1, 1));
  Rotate(s, Vec(0, 0, 30));
  const Vector directions[] = {Vec(0, 0, 1), Vec(-1, 0, 0), Vec(0.6, 0.8, 0), Vec(0, -0.6, -0.8)};
  const double expected_u[] = {0.25, 0.5, 0, 0.75};
  for (int i = 0; i < 4; i++) {
    Intersection hit{};
    Transform_Point(hit.IPoint, directions[i], s->Total_Trans);  // the unit sphere at 0, moved
    UV_Vector uv{{-1, -1}};
    s->Methods->UVCoord(uv, s, &hit);
    EXPECT_NEAR(uv[U], expected_u[i], 1e-9) << i;
    EXPECT_NEAR(uv[V], std::asin(directions[i][Y]) / PI + 0.5, 1e-9) << i;
  }
  destroy(s);
}

TEST_F(SphereTest, CopiesAreIndependentAndFreeEverything) {
  Sphere* s = make_sphere(Vec(0, 0, 0), 1);
  Scale(s, Vec(1, 2, 3));
  s->Label = Mem_Strdup("egg");
  auto* copy = static_cast<Sphere*>(Copy_Object(s));
  EXPECT_EQ(copy->Methods, &Ellipsoid_Methods);
  ASSERT_NE(copy->Trans, nullptr);
  EXPECT_NE(copy->Trans, s->Trans);
  EXPECT_NE(copy->Total_Trans, s->Total_Trans);
  EXPECT_STREQ(copy->Label, "egg");
  Translate(copy, Vec(0, 0, 10));
  EXPECT_NEAR(Hit_Depths(s, Make_Ray(Vec(0, 0, -10), Vec(0, 0, 1))).front(), 7, 1e-9);
  EXPECT_NEAR(Hit_Depths(copy, Make_Ray(Vec(0, 0, -10), Vec(0, 0, 1))).front(), 17, 1e-9);
  destroy(s);
  destroy(copy);

  Sphere* plain = make_sphere(Vec(0, 0, 0), 1);
  auto* plain_copy = static_cast<Sphere*>(Copy_Object(plain));
  EXPECT_EQ(plain_copy->Methods, &Sphere_Methods);
  EXPECT_EQ(plain_copy->Trans, nullptr);
  destroy(plain);
  destroy(plain_copy);
}

}  // namespace
