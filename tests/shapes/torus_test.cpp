// Torus: the four crossings of a ray, the thick-cylinder bound, the near window, inside,
// normals, boxes, sturm, the spindle torus, transformations, the statement and a silhouette.
#include <gtest/gtest.h>

#include <cmath>

#include "core/statistics.h"
#include "shape_checks.h"
#include "shapes/torus.h"

namespace {

class TorusTest : public ShapeTest {};
class TorusStatement : public StatementTest {};

void destroy(SceneObject* object) { Destroy_Object_List(object); }

// The radii go straight into the fields, so the box has to be computed after them; a torus whose
// radii change later needs Compute_Torus_BBox again.
Torus* torus(double R, double r, bool sturm = false) {
  Torus* t = Create_Torus();
  t->R = R;
  t->r = r;
  if (sturm) t->Flags |= STURM_FLAG;
  Compute_Torus_BBox(t);
  return t;
}

// Depths are compared position by position, so expected values must be listed in the order the
// hits are returned. A size mismatch ends this helper before the loop can index past the shorter
// list, but the calling test carries on.
void expect_depths(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); i++) EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

// R = 2, r = 0.5 around y: the tube spans 1.5 to 2.5 from the axis.
TEST_F(TorusTest, RaysMeetTheTubeWhereTheGeometrySays) {
  // sqrt(0.25 - 0.09) = 0.4, so the ray at x = 2.3 from y = -5 enters at 4.6 and leaves at 5.4.
  const double chord = std::sqrt(0.25 - 0.09);  // half-chord of the tube 0.3 off its middle
  // Depths follow from circles in the plane of the ray. At z = 2 the outer circle of radius 2.5 is
  // crossed at x = -1.5 and 1.5, giving 3.5 and 6.5, while the inner circle of radius 1.5 is never
  // reached. A start inside the tube leaves a single hit, the exit.
  struct Case {
    const char* name;
    Vector origin, direction;
    std::vector<double> depths;
  } cases[] = {
      {"through both sides of the ring", Vec(-5, 0, 0), Vec(1, 0, 0), {2.5, 3.5, 6.5, 7.5}},
      {"through one side only", Vec(-5, 0, 2), Vec(1, 0, 0), {5 - std::sqrt(6.25 - 4), 5 + std::sqrt(6.25 - 4)}},
      {"down the middle of the tube", Vec(2, -5, 0), Vec(0, 1, 0), {4.5, 5.5}},
      {"down the tube off its middle", Vec(2.3, -5, 0), Vec(0, 1, 0), {5 - chord, 5 + chord}},
      {"from inside the tube", Vec(0, 0, 2), Vec(0, 1, 0), {0.5}},
      {"through the hole", Vec(0, -5, 0), Vec(0, 1, 0), {}},
      {"above it", Vec(-5, 0.6, 0), Vec(1, 0, 0), {}},
  };
  // The sturm flag must not change the answer: both runs share one table and one tolerance.
  for (bool sturm : {false, true}) {
    Torus* t = torus(2, 0.5, sturm);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (sturm ? " (sturm)" : ""));
      expect_depths(Hit_Depths(t, Make_Ray(c.origin, c.direction)), c.depths, 1e-6);
    }
    destroy(t);
  }
}

// The counters show where the ray stops: the bound is tried once and fails, so the torus test
// counts no success. The exact values need counters at zero when the test begins.
TEST_F(TorusTest, TheBoundTurnsAwayRaysThroughTheHole) {
  Torus* t = torus(2, 0.5);
  EXPECT_TRUE(All_Hits(t, Make_Ray(Vec(0, -5, 0), Vec(0, 1, 0))).empty());
  EXPECT_EQ(Stats[Ray_Torus_Tests], 1);
  EXPECT_EQ(Stats[Torus_Bound_Tests], 1);
  EXPECT_EQ(Stats[Torus_Bound_Tests_Succeeded], 0);
  EXPECT_EQ(Stats[Ray_Torus_Tests_Succeeded], 0);
  // Through the bottom annulus of the bound, and from the side.
  const Vector up = Vec(0, 1, 0), across = Vec(1, 0, 0);
  // The last two arguments are squared radii, 1.5 * 1.5 = 2.25 and 2.5 * 2.5 = 6.25. For rays
  // along y only the squared distance from the axis matters: 4 lies between them, 1 falls in the
  // hole and 9 is outside.
  EXPECT_TRUE(test_thick_cylinder(Vec(2, -5, 0), up, -0.5, 0.5, 2.25, 6.25));
  EXPECT_FALSE(test_thick_cylinder(Vec(1, -5, 0), up, -0.5, 0.5, 2.25, 6.25));
  EXPECT_FALSE(test_thick_cylinder(Vec(3, -5, 0), up, -0.5, 0.5, 2.25, 6.25));
  EXPECT_TRUE(test_thick_cylinder(Vec(-5, 0, 0), across, -0.5, 0.5, 2.25, 6.25));
  EXPECT_FALSE(test_thick_cylinder(Vec(-5, 0.7, 0), across, -0.5, 0.5, 2.25, 6.25));
  // Between the cylinders from the start, leaving through the inner one.
  EXPECT_TRUE(test_thick_cylinder(Vec(2, 0, 0), Vec(-1, 0, 0), -0.5, 0.5, 2.25, 6.25));
  destroy(t);
}

// Both rays start inside the tube just under its top at y = 0.5. The exit 0.00005 away is dropped
// and the one 0.0005 away is kept, so the limit lies between these two distances.
TEST_F(TorusTest, HitsNearerThanTheWindowAreDropped) {
  Torus* t = torus(2, 0.5);
  EXPECT_TRUE(All_Hits(t, Make_Ray(Vec(2, 0.49995, 0), Vec(0, 1, 0))).empty());
  expect_depths(Hit_Depths(t, Make_Ray(Vec(2, 0.4995, 0), Vec(0, 1, 0))), {0.0005}, 1e-6);
  destroy(t);
}

TEST_F(TorusTest, InsideNormalsAndBox) {
  Torus* t = torus(2, 0.5);
  struct Case {
    Vector p;
    bool inside;
  } cases[] = {{Vec(2, 0, 0), true}, {Vec(0, 0, -2.4), true}, {Vec(2, 0.5, 0), true},
               {Vec(0, 0, 0), false}, {Vec(2, 0.6, 0), false}, {Vec(2.6, 0, 0), false}};
  // A point exactly on the surface, such as (2, 0.5, 0), counts as inside, and as outside once
  // inverted. The second inversion restores the torus for the next point.
  for (const Case& c : cases) {
    EXPECT_EQ(Inside_Object(c.p, t) != 0, c.inside);
    Invert_Object(t);
    EXPECT_EQ(Inside_Object(c.p, t) != 0, !c.inside);
    Invert_Object(t);
  }
  struct Normal_Case {
    Vector point, normal;
  } normals[] = {{Vec(2.5, 0, 0), Vec(1, 0, 0)}, {Vec(1.5, 0, 0), Vec(-1, 0, 0)}, {Vec(0, 0.5, 2), Vec(0, 1, 0)}};
  for (const Normal_Case& n : normals) {
    // Only the point and the object are filled in; the normal has to come from these. It points
    // away from the middle of the tube, so at x = 1.5, with the middle at x = 2, it faces the
    // axis.
    Intersection hit{};
    hit.IPoint = n.point;
    hit.Object = t;
    Expect_Vector_Near(Normal_Of(t, hit), n.normal, 1e-12);
  }
  Expect_Vector_Near(Box_Lower(t->BBox), Vec(-2.5, -0.5, -2.5), 0);
  Expect_Vector_Near(Box_Upper(t->BBox), Vec(2.5, 0.5, 2.5), 0);
  Check_Box_Holds_Hits(t, Ray_Fan(Vec(0, 0, 0), 2.5, 200));
  destroy(t);
}

// With R < r the tube fills the axis: rays near it still find the outer surface, and not
// the sheet of the far tube inside the solid.
TEST_F(TorusTest, SpindleTorusShowsOnlyItsOuterSurface) {
  Torus* t = torus(0.5, 1);
  // At x = 0.2 the near tube centre is 0.3 away, which gives h = sqrt(1 - 0.09). The far centre at
  // x = -0.5 is 0.7 away, and its sheet at a height of sqrt(1 - 0.49), about 0.714, must not
  // appear as a hit.
  const double h = std::sqrt(1 - 0.09);
  expect_depths(Hit_Depths(t, Make_Ray(Vec(0.2, -5, 0), Vec(0, 1, 0))), {5 - h, 5 + h}, 1e-6);
  EXPECT_TRUE(Inside_Object(Vec(0.2, 0.8, 0), t));
  destroy(t);
}

TEST_F(TorusTest, NegativeRadiiDescribeTheSameTorus) {
  Torus* t = torus(-2, -0.5);
  expect_depths(Hit_Depths(t, Make_Ray(Vec(-5, 0, 0), Vec(1, 0, 0))), {2.5, 3.5, 6.5, 7.5}, 1e-6);
  EXPECT_TRUE(Inside_Object(Vec(2, 0, 0), t));
  // The box needs the sizes of the radii: their plain sum, -2.5, would turn it inside out.
  Expect_Vector_Near(Box_Lower(t->BBox), Vec(-2.5, -0.5, -2.5), 0);
  destroy(t);
}

TEST_F(TorusTest, TransformationsMoveTheHits) {
  Check_Hits_Move_With([] { return torus(2, 0.6); }, Ray_Fan(Vec(0, 0, 0), 2.5));
}

TEST_F(TorusTest, CopiesAreIndependent) {
  Torus* t = torus(2, 0.5);
  auto* copy = static_cast<Torus*>(Copy_Object(t));
  EXPECT_NE(copy->Trans, t->Trans);
  Translate(copy, Vec(0, 5, 0));
  EXPECT_TRUE(Inside_Object(Vec(2, 0, 0), t));
  // If the two shared one transform, moving the copy would carry the original along and the check
  // before this one would fail.
  EXPECT_FALSE(Inside_Object(Vec(2, 0, 0), copy));
  EXPECT_TRUE(Inside_Object(Vec(2, 5, 0), copy));
  destroy(t);
  destroy(copy);
}

TEST_F(TorusTest, Silhouette) {
  // Turned to face the camera and moved off centre: the ring, with the hole showing through.
  const Vector c = Vec(0.2, -0.1, 10);
  Check_Silhouette(
      "torus",
      [=] {
        Torus* t = torus(2, 0.6);
        // The turn comes first because it is about the origin; after the move it would swing the
        // centre away from c.
        Rotate(t, Vec(90, 0, 0));
        Translate(t, c);
        return static_cast<SceneObject*>(t);
      },
      [=](const Vector& d) {
        return Line_Meets(
            [=](const Vector& p) {
              // The turned axis runs along z, so rho is the distance from it in x and y. The
              // result is negative inside the tube and positive outside: at c itself it is 2 - 0.6
              // = 1.4, the hole.
              const double rho = std::hypot(p[X] - c[X], p[Y] - c[Y]);
              return std::hypot(rho - 2, p[Z] - c[Z]) - 0.6;
            },
            Vec(0, 0, 0), d, 5, 15);
      });
}

TEST_F(TorusStatement, StatementReadsTheRadiiAndTakesSturm) {
  auto* t = static_cast<Torus*>(parse("torus { 2, 0.5 }"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Methods, &Torus_Methods);
  EXPECT_EQ(t->R, 2);
  EXPECT_EQ(t->r, 0.5);
  EXPECT_EQ(t->Type & STURM_OK_OBJECT, STURM_OK_OBJECT);
  EXPECT_EQ(t->Flags & STURM_FLAG, 0u);
  Expect_Vector_Near(Box_Upper(t->BBox), Vec(2.5, 0.5, 2.5), 0);
  destroy(t);
  // The comma between the radii is optional, and the translation has to reach the box: its top
  // goes from 0.5 to 1.5.
  auto* s = static_cast<Torus*>(parse("torus { 2 0.5 sturm translate y }"));
  EXPECT_EQ(s->Flags & STURM_FLAG, STURM_FLAG);
  Expect_Vector_Near(Box_Upper(s->BBox), Vec(2.5, 1.5, 2.5), 0);
  destroy(s);
  // The later setting wins, so a trailing 0 clears the flag again.
  auto* off = static_cast<Torus*>(parse("torus { 2 0.5 sturm sturm 0 }"));
  EXPECT_EQ(off->Flags & STURM_FLAG, 0u);
  destroy(off);
  EXPECT_TRUE(warnings().empty()) << warnings();
}

}  // namespace
