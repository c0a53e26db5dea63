// Plane: the depth window, the half-space inside test, inversion, the equation under every
// transformation and the unbounded box.
#include <gtest/gtest.h>

#include <cmath>

#include "core/statistics.h"
#include "shape_support.h"
#include "shapes/plane.h"
#include "shapes/sphere.h"

namespace {

// Builds planes directly through the shape API, without parsing any scene text, and checks them
// with rays, points and their stored fields. A plane is held as a unit Normal_Vector n and a
// Distance, so points on it satisfy n.p + Distance = 0 and points with a negative sum are inside.
// Most tests start from make_plane, act on the object through the generic calls such as Translate,
// Invert_Object or Copy_Object, then read the equation back or shoot rays with All_Hits. Each test
// destroys the planes it made.
class PlaneTest : public ShapeTest {};

// The plane n.p = distance, as the statement writes it.
Plane* make_plane(const Vector& normal, double distance) {
  // The distance is measured along the unit normal, so the length of the given normal does not
  // scale it: <0, 2, 0> with 1 gives y = 1, not y = 0.5. The stored sign is flipped, here to
  // Distance = -1.
  Plane* plane = Create_Plane();
  VNormalize(plane->Normal_Vector, normal);
  plane->Distance = -distance;
  Set_Unbounded_BBox(plane);
  return plane;
}

void destroy(SceneObject* object) { Destroy_Object_List(object); }

// Compares exactly, without a tolerance, so one bounded axis is enough to return false.
bool infinite(const BBox& b) {
  for (int a = 0; a < 3; a++)
    if (b.Lower_Left[a] != -1e10f || b.Lengths[a] != 2e10f) return false;
  return true;
}

TEST_F(PlaneTest, CreateGivesTheXZPlaneWithAnInfiniteBox) {
  Plane* plane = Create_Plane();
  EXPECT_EQ(plane->Methods, &Plane_Methods);
  Expect_Vector_Near(plane->Normal_Vector, Vec(0, 1, 0), 0);
  EXPECT_EQ(plane->Distance, 0);
  EXPECT_TRUE(infinite(plane->BBox));
  destroy(plane);
}

TEST_F(PlaneTest, HitsWithinTheDepthWindow) {
  Plane* plane = make_plane(Vec(0, 0, 1), 10);
  // The depth is the distance along a unit direction: the slanted ray climbs 0.8 in z per unit, so
  // it reaches z = 10 at 10 / 0.8 = 12.5.
  struct Case {
    Vector origin, direction;
    int hits;
    double depth;
  } cases[] = {
      {Vec(0, 0, 0), Vec(0, 0, 1), 1, 10},
      {Vec(3, 4, 0), Vec(0, 0.6, 0.8), 1, 12.5},
      {Vec(0, 0, 20), Vec(0, 0, -1), 1, 10},  // from the front side
      {Vec(0, 0, 0), Vec(0, 0, -1), 0, 0},    // plane behind
      {Vec(0, 0, 10), Vec(0, 0, 1), 0, 0},    // origin on the plane: depth 0
      {Vec(0, 0, 0), Vec(1, 0, 0), 0, 0},     // parallel
      {Vec(0, 0, 10), Vec(1, 0, 0), 0, 0},    // parallel within the plane
  };
  for (const Case& c : cases) {
    // Cleared for every case so that the counters describe one ray: a miss still counts as a test,
    // but not as a success.
    clear_stats(Stats);
    std::vector<Intersection> hits = All_Hits(plane, Make_Ray(c.origin, c.direction));
    ASSERT_EQ(static_cast<int>(hits.size()), c.hits);
    EXPECT_EQ(Stats[Ray_Plane_Tests], 1);
    EXPECT_EQ(Stats[Ray_Plane_Tests_Succeeded], c.hits);
    if (c.hits == 0) continue;
    EXPECT_NEAR(hits[0].Depth, c.depth, 1e-12);
    EXPECT_NEAR(hits[0].IPoint[Z], 10, 1e-12);
    EXPECT_EQ(hits[0].Object, plane);
    Expect_Vector_Near(Normal_Of(plane, hits[0]), Vec(0, 0, 1), 0);
  }
  destroy(plane);
}

TEST_F(PlaneTest, FarEndOfTheWindowBelongsToIt) {
  Plane* at_limit = make_plane(Vec(0, 0, 1), 1e7);
  Plane* beyond = make_plane(Vec(0, 0, 1), 1.00001e7);
  EXPECT_EQ(Hit_Depths(at_limit, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1))), std::vector<double>({1e7}));
  EXPECT_TRUE(All_Hits(beyond, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1))).empty());
  destroy(at_limit);
  destroy(beyond);
}

TEST_F(PlaneTest, InsideIsBehindTheNormalAndTheSurfaceStaysInsideWhenInverted) {
  Plane* plane = make_plane(Vec(0, 2, 0), 1);  // y = 1
  Expect_Vector_Near(plane->Normal_Vector, Vec(0, 1, 0), 0);
  EXPECT_EQ(plane->Distance, -1);
  EXPECT_TRUE(Inside_Object(Vec(5, 0, 5), plane));
  // On the surface the sum is 1 - 1 = 0, and zero counts as inside. Inversion negates both terms,
  // so the sum stays 0 and the point is inside either way.
  EXPECT_TRUE(Inside_Object(Vec(5, 1, 5), plane));
  EXPECT_FALSE(Inside_Object(Vec(5, 1.001, 5), plane));

  Invert_Object(plane);
  EXPECT_EQ(plane->Flags & INVERTED_FLAG, 0u);  // the equation itself turned
  Expect_Vector_Near(plane->Normal_Vector, Vec(0, -1, 0), 0);
  EXPECT_EQ(plane->Distance, 1);
  EXPECT_FALSE(Inside_Object(Vec(5, 0, 5), plane));
  EXPECT_TRUE(Inside_Object(Vec(5, 1, 5), plane));
  EXPECT_TRUE(Inside_Object(Vec(5, 1.001, 5), plane));
  destroy(plane);
}

// Each transformation maps the points of the old plane onto the new one and keeps the
// inside on the same side.
TEST_F(PlaneTest, TransformationsMoveTheEquationWithThePoints) {
  struct Case {
    const char* name;
    std::function<void(SceneObject*)> apply;
    std::function<void(Vector&, const Vector&)> move;
  };
  // The shear does not preserve angles or lengths, so the plane's normal cannot simply be carried
  // along like a point and has to be brought back to unit length.
  Transform shear;
  Matrix m;
  Matrix_Identity(m);
  m[1][0] = 0.7;
  m[2][1] = -0.3;
  m[3][2] = 4;
  Matrix_To_Transform(&shear, m);
  Transform rot, scl, trn;
  Rotation_Transform(&rot, Vec(20, 30, 40));
  Scaling_Transform(&scl, Vec(2, -3, 0.5));
  Translation_Transform(&trn, Vec(1, 2, 3));
  const Case cases[] = {
      {"translate", [](SceneObject* o) { Translate(o, Vec(1, 2, 3)); },
       [&](Vector& r, const Vector& p) { Transform_Point(r, p, &trn); }},
      {"rotate", [](SceneObject* o) { Rotate(o, Vec(20, 30, 40)); },
       [&](Vector& r, const Vector& p) { Transform_Point(r, p, &rot); }},
      {"scale", [](SceneObject* o) { Scale(o, Vec(2, -3, 0.5)); },
       [&](Vector& r, const Vector& p) { Transform_Point(r, p, &scl); }},
      {"matrix", [&](SceneObject* o) { Apply_Matrix(o, m); },
       [&](Vector& r, const Vector& p) { Transform_Point(r, p, &shear); }},
  };
  for (const Case& c : cases) {
    Plane* plane = make_plane(Vec(1, 2, 2), 3);  // n = <1,2,2>/3, n.p = 3
    // Each point has x + 2y + 2z = 9, which divided by the normal's length 3 gives the distance 3.
    // The origin gives 0, behind the plane, and <3, 3, 3> gives 15 / 3 = 5, ahead of it.
    const Vector on[] = {Vec(9, 0, 0), Vec(1, 1, 3), Vec(-3, 3, 3)};
    const Vector behind = Vec(0, 0, 0), ahead = Vec(3, 3, 3);
    c.apply(plane);
    EXPECT_NEAR(VLength(plane->Normal_Vector), 1, 1e-12) << c.name;
    for (const Vector& p : on) {
      Vector q;
      c.move(q, p);
      EXPECT_NEAR(VDot(plane->Normal_Vector, q) + plane->Distance, 0, 1e-9) << c.name;
    }
    Vector q;
    c.move(q, behind);
    EXPECT_TRUE(Inside_Object(q, plane)) << c.name;
    c.move(q, ahead);
    EXPECT_FALSE(Inside_Object(q, plane)) << c.name;
    EXPECT_TRUE(infinite(plane->BBox)) << c.name;
    destroy(plane);
  }
}

TEST_F(PlaneTest, ClippedPlaneTakesTheBoxOfItsFirstClippingObject) {
  Plane* plane = make_plane(Vec(0, 1, 0), 0);
  Sphere* clip = Create_Sphere();
  clip->Radius = 2;
  // The radius was written straight into the field, so the sphere's box must be recomputed before
  // the plane takes its own box from it.
  Compute_Sphere_BBox(clip);
  plane->Clip = clip;
  Translate(plane, Vec(0, 0, 5));  // moves the clipping sphere too
  Expect_Vector_Near(Box_Lower(plane->BBox), Vec(-2, -2, 3), 1e-6);
  Expect_Vector_Near(Box_Upper(plane->BBox), Vec(2, 2, 7), 1e-6);
  // Only hits inside the clip are reported.
  EXPECT_EQ(All_Hits(plane, Make_Ray(Vec(0, 5, 5), Vec(0, -1, 0))).size(), 1u);
  // This ray meets the plane at the origin, 5 units from the moved sphere's centre and so outside
  // its radius of 2.
  EXPECT_TRUE(All_Hits(plane, Make_Ray(Vec(0, 5, 0), Vec(0, -1, 0))).empty());
  destroy(plane);
}

TEST_F(PlaneTest, CopiesAreIndependent) {
  Plane* plane = make_plane(Vec(0, 0, 1), 1);
  auto* copy = static_cast<Plane*>(Copy_Object(plane));
  // Moving by 1 along the normal takes the copy from z = 1 to z = 2, so its Distance goes from -1
  // to -2 while the source keeps -1.
  Translate(copy, Vec(0, 0, 1));
  EXPECT_EQ(plane->Distance, -1);
  EXPECT_EQ(copy->Distance, -2);
  destroy(plane);
  destroy(copy);
}

}  // namespace
