// Cone and cylinder: hits with their faces, caps open and closed, the inside test with its
// tolerances, normals, boxes, transformations, the statements and a rendered silhouette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/statistics.h"
#include "shape_checks.h"
#include "shapes/cone.h"

namespace {

// Builds cones and cylinders, either straight through the shape functions or from statement text,
// and compares their hits, inside answers, normals and boxes with values worked out by hand. The
// builders cylinder() and cone() set the ends, radii and open state first, then derive the shape's
// data, then its box. The expected faces and depths go through check_hits(), while moved shapes
// and outlines are handed to shared checks as builder functions. Most shapes lie on the z axis
// between z = 10 and z = 12, so depths from an origin at z = 0 can be read straight off the
// coordinates.
class ConeTest : public ShapeTest {};
class ConeStatement : public StatementTest {};

void destroy(SceneObject* object) { Destroy_Object_List(object); }

// Cylinder from base to apex, as the statement builds it.
Cone* cylinder(const Vector& base, const Vector& apex, double radius, bool open = false) {
  Cone* c = Create_Cylinder();
  c->Base = base;
  c->Apex = apex;
  c->Base_Radius = c->Apex_Radius = radius;
  // CLOSED_FLAG is set unless a shape is made open, so only the open case has to touch it.
  if (open) c->Flags &= ~CLOSED_FLAG;
  Compute_Cylinder_Data(c);
  Compute_Cone_BBox(c);
  return c;
}

// The returned cone need not keep the ends as passed: Compute_Cone_Data puts the wider end in
// Base, and equal radii give a shape with CYLINDER_FLAG. Callers that read Base or Apex must allow
// for this.
Cone* cone(const Vector& base, double base_radius, const Vector& apex, double apex_radius, bool open = false) {
  Cone* c = Create_Cone();
  c->Base = base;
  c->Base_Radius = base_radius;
  c->Apex = apex;
  c->Apex_Radius = apex_radius;
  if (open) c->Flags &= ~CLOSED_FLAG;
  Compute_Cone_Data(c);
  Compute_Cone_BBox(c);
  return c;
}

struct Hit_Case {
  const char* name;
  Vector origin, direction;
  std::vector<std::pair<double, int>> hits;  // world depth and face, in depth order
};

// The ASSERT below returns from this helper only: the remaining cases are skipped, but the calling
// test carries on after the failure.
void check_hits(SceneObject* object, const std::vector<Hit_Case>& cases) {
  for (const Hit_Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Intersection> hits = All_Hits(object, Make_Ray(c.origin, c.direction));
    // The expected lists are in depth order, while the order in which a shape reports its hits is
    // not relied on.
    std::sort(hits.begin(), hits.end(), [](const Intersection& a, const Intersection& b) { return a.Depth < b.Depth; });
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(hits.size(), c.hits.size());
    for (size_t i = 0; i < hits.size(); i++) {
      EXPECT_NEAR(hits[i].Depth, c.hits[i].first, 1e-9);
      EXPECT_EQ(hits[i].I1, c.hits[i].second);
    }
  }
}

// Depth is a distance, not a multiple of the direction as written: along <1,0,1> each unit step in
// x and z adds sqrt(2).
const double R2 = std::sqrt(2.0);

// The cylinder from z = 10 (base) to z = 12 (apex), radius 1.
TEST_F(ConeTest, CylinderHitsSidesAndCaps) {
  Cone* c = cylinder(Vec(0, 0, 10), Vec(0, 0, 12), 1);
  EXPECT_EQ(c->Flags & (CLOSED_FLAG | CYLINDER_FLAG), CLOSED_FLAG | CYLINDER_FLAG);
  EXPECT_EQ(c->Dist, 0);
  // The slanted ray is at <-3+t, 0, 9+t>. It meets the side x = -1 at t = 2, where z = 11, and the
  // cap z = 12 at t = 3, where x = 0 lies within the radius. The far side x = 1 would come at t =
  // 4, but there z = 13 is already past the end.
  check_hits(c, {
                    {"along the axis: both caps", Vec(0.5, 0, 0), Vec(0, 0, 1),
                     {{10, CONE_BASE_CAP}, {12, CONE_APEX_CAP}}},
                    {"across: both sides", Vec(-5, 0, 11), Vec(1, 0, 0), {{4, CONE_SIDE}, {6, CONE_SIDE}}},
                    {"side in, apex cap out", Vec(-3, 0, 9), Vec(1, 0, 1), {{2 * R2, CONE_SIDE}, {3 * R2, CONE_APEX_CAP}}},
                    {"from inside: the exit only", Vec(0, 0, 11), Vec(1, 0, 0), {{1, CONE_SIDE}}},
                    {"beyond the apex", Vec(-5, 0, 12.5), Vec(1, 0, 0), {}},
                    {"wide of the side", Vec(-5, 1.5, 11), Vec(1, 0, 0), {}},
                    {"behind the origin", Vec(-5, 0, 11), Vec(-1, 0, 0), {}},
                });
  // Each ray counted one test; the four hitting ones a success.
  EXPECT_EQ(Stats[Ray_Cone_Tests], 7);
  // Both counters are read before the open cylinder's rays are cast, since those would add to
  // them.
  EXPECT_EQ(Stats[Ray_Cone_Tests_Succeeded], 4);
  destroy(c);

  Cone* open = cylinder(Vec(0, 0, 10), Vec(0, 0, 12), 1, true);
  // Without caps the number of crossings can be odd: the slanted ray enters through the side at z
  // = 11 and leaves through the opening at z = 12 without meeting any surface.
  check_hits(open, {
                       {"along the axis through the open ends", Vec(0.5, 0, 0), Vec(0, 0, 1), {}},
                       {"across: both sides", Vec(-5, 0, 11), Vec(1, 0, 0), {{4, CONE_SIDE}, {6, CONE_SIDE}}},
                       {"side in, out through the open end", Vec(-3, 0, 9), Vec(1, 0, 1), {{2 * R2, CONE_SIDE}}},
                   });
  destroy(open);
}

// Base radius 2 at z = 10, apex radius 1 at z = 12: the tip would be at z = 14.
TEST_F(ConeTest, ConeHitsSidesAndCaps) {
  Cone* c = cone(Vec(0, 0, 10), 2, Vec(0, 0, 12), 1);
  EXPECT_EQ(c->Flags & CYLINDER_FLAG, 0u);
  EXPECT_NEAR(c->Dist, 0.5, 1e-12);
  // The radius at height z is 2 - (z - 10) / 2. At z = 11 it is 1.5, so the ray from x = -5 hits
  // after 3.5 and 6.5. The ray going down at x = 1.2 passes outside the apex cap of radius 1 and
  // meets the side where the radius is 1.2, at z = 11.6, which is 8.4 below z = 20.
  check_hits(c, {
                    {"along the axis: both caps", Vec(0.5, 0, 0), Vec(0, 0, 1),
                     {{10, CONE_BASE_CAP}, {12, CONE_APEX_CAP}}},
                    {"across at radius 1.5", Vec(-5, 0, 11), Vec(1, 0, 0), {{3.5, CONE_SIDE}, {6.5, CONE_SIDE}}},
                    {"down past the apex cap onto the side", Vec(1.2, 0, 20), Vec(0, 0, -1),
                     {{8.4, CONE_SIDE}, {10, CONE_BASE_CAP}}},
                    {"across between apex and tip", Vec(-5, 0, 13), Vec(1, 0, 0), {}},
                });
  destroy(c);
  // Given the other way round, the ends are exchanged so that Base is the wider one.
  Cone* turned = cone(Vec(0, 0, 12), 1, Vec(0, 0, 10), 2);
  Expect_Vector_Near(turned->Base, Vec(0, 0, 10), 0);
  EXPECT_EQ(turned->Base_Radius, 2);
  EXPECT_EQ(turned->Apex_Radius, 1);
  EXPECT_NEAR(turned->Dist, 0.5, 1e-12);
  destroy(turned);
  // A pointed cone: apex radius 0, the apex cap shrinks to nothing.
  Cone* pointed = cone(Vec(0, 0, 10), 1, Vec(0, 0, 12), 0);
  // The radius here is (12 - z) / 2, which equals 0.25 at z = 11.5, so the ray leaves through the
  // side just short of the point.
  check_hits(pointed, {{"along the axis", Vec(0.25, 0, 0), Vec(0, 0, 1), {{10, CONE_BASE_CAP}, {11.5, CONE_SIDE}}}});
  destroy(pointed);
}

// With equal radii the side lines are parallel and never meet in a tip, so the shape has to be
// handled as a cylinder even though it was set up as a cone.
TEST_F(ConeTest, EqualRadiiMakeACylinder) {
  Cone* c = cone(Vec(0, 0, 10), 1, Vec(0, 0, 12), 1);
  EXPECT_TRUE(c->Flags & CYLINDER_FLAG);
  check_hits(c, {{"across", Vec(-5, 0, 11), Vec(1, 0, 0), {{4, CONE_SIDE}, {6, CONE_SIDE}}}});
  destroy(c);
}

TEST_F(ConeTest, InsideTestTakesTheSurfaceOnlyWhenOpen) {
  Cone* closed = cylinder(Vec(0, 0, 10), Vec(0, 0, 12), 1);
  Cone* open = cylinder(Vec(0, 0, 10), Vec(0, 0, 12), 1, true);
  Cone* c = cone(Vec(0, 0, 10), 2, Vec(0, 0, 12), 1);
  // The points <1,0,11> and <0,0,12> lie exactly on the surface and are asked of both cylinders:
  // the closed one rejects them, the open one accepts them. Being open does not lengthen the
  // shape, so z = 9.9 stays outside. For the cone the radius is 1.5 at z = 11, between the probes
  // 1.4 and 1.6, and 1.95 at z = 10.1, just beyond 1.9.
  struct Case {
    Cone* shape;
    Vector p;
    bool inside;
  } cases[] = {
      {closed, Vec(0, 0, 11), true},      {closed, Vec(0.9, 0, 10.1), true}, {closed, Vec(1, 0, 11), false},
      {closed, Vec(0, 0, 12), false},     {closed, Vec(0, 0, 12.1), false},  {closed, Vec(1.1, 0, 11), false},
      {open, Vec(1, 0, 11), true},        {open, Vec(0, 0, 12), true},       {open, Vec(0, 0, 9.9), false},
      {c, Vec(1.4, 0, 11), true},         {c, Vec(1.6, 0, 11), false},       {c, Vec(0, 0, 12.5), false},
      {c, Vec(0, 1.9, 10.1), true},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Inside_Object(k.p, k.shape) != 0, k.inside) << k.p[X] << "," << k.p[Y] << "," << k.p[Z];
    Invert_Object(k.shape);
    EXPECT_EQ(Inside_Object(k.p, k.shape) != 0, !k.inside);
    // The shapes are shared between cases, so the inversion must be undone or the next case on the
    // same shape would start inverted.
    Invert_Object(k.shape);
  }
  destroy(closed);
  destroy(open);
  destroy(c);
}

TEST_F(ConeTest, NormalsPointOutOfEachFace) {
  Cone* cyl = cylinder(Vec(0, 0, 10), Vec(0, 0, 12), 1);
  Cone* c = cone(Vec(0, 0, 10), 2, Vec(0, 0, 12), 1);
  // On the -x side the outline runs from <-2,0,10> to <-1,0,12>, that is along <1,0,2>. The
  // outward vector at right angles to it is <-1,0,0.5>, since -1 * 1 + 0.5 * 2 = 0.
  Vector slope = Vec(-1, 0, 0.5);
  VNormalize(slope, slope);
  struct Case {
    Cone* shape;
    Vector origin, direction, normal;
  } cases[] = {
      {cyl, Vec(0.5, 0, 0), Vec(0, 0, 1), Vec(0, 0, -1)},   // the base cap faces the ray
      {cyl, Vec(0.5, 0, 20), Vec(0, 0, -1), Vec(0, 0, 1)},  // the apex cap
      {cyl, Vec(-5, 0, 11), Vec(1, 0, 0), Vec(-1, 0, 0)},
      {c, Vec(-5, 0, 11), Vec(1, 0, 0), slope},
  };
  for (Case& k : cases) {
    std::vector<Intersection> hits = All_Hits(k.shape, Make_Ray(k.origin, k.direction));
    // min_element returns the end iterator for an empty list, which must not be dereferenced
    // below.
    ASSERT_FALSE(hits.empty());
    Intersection first = *std::min_element(hits.begin(), hits.end(),
                                           [](const Intersection& a, const Intersection& b) { return a.Depth < b.Depth; });
    Expect_Vector_Near(Normal_Of(k.shape, first), k.normal, 1e-9);
  }
  destroy(cyl);
  destroy(c);
}

TEST_F(ConeTest, BoxesHoldTheShapes) {
  Cone* cyl = cylinder(Vec(0, 0, 10), Vec(0, 0, 12), 1);
  Expect_Vector_Near(Box_Lower(cyl->BBox), Vec(-1, -1, 10), 1e-6);
  Expect_Vector_Near(Box_Upper(cyl->BBox), Vec(1, 1, 12), 1e-6);
  Cone* c = cone(Vec(0, 0, 10), 2, Vec(0, 0, 12), 1);
  Expect_Vector_Near(Box_Lower(c->BBox), Vec(-2, -2, 10), 1e-6);
  Expect_Vector_Near(Box_Upper(c->BBox), Vec(2, 2, 12), 1e-6);
  destroy(cyl);
  destroy(c);
  // Slanted ones, and a double cone whose far nappe is wider than its base.
  std::vector<Cone*> shapes = {cylinder(Vec(1, 2, 3), Vec(-2, 0, 5), 0.7), cone(Vec(1, 2, 3), 1.5, Vec(-2, 0, 5), 0.2),
                               cone(Vec(0, 0, 0), 1, Vec(0, 0, 1), -3)};
  // In the double cone the radius runs from 1 at z = 0 to -3 at z = 1. It passes through zero at z
  // = 0.25 and opens again to a width of 3, so a box fitted to the base radius alone would lose
  // hits.
  for (Cone* s : shapes) {
    // The midpoint is the same whether or not the ends were exchanged while the cone was built.
    Vector centre;
    VAdd(centre, s->Base, s->Apex);
    VScaleEq(centre, 0.5);
    Check_Box_Holds_Hits(s, Ray_Fan(centre, 3, 200));
    destroy(s);
  }
}

TEST_F(ConeTest, TransformationsMoveTheHits) {
  const std::vector<Ray> rays = Ray_Fan(Vec(0, 0, 11), 1.5);
  // A builder is passed instead of a finished shape, because a transformation changes the object
  // it is applied to.
  Check_Hits_Move_With([] { return cylinder(Vec(0, 0, 10), Vec(0, 0, 12), 1); }, rays);
  Check_Hits_Move_With([] { return cone(Vec(0, 0, 10), 2, Vec(0, 0, 12), 1); }, rays);
}

TEST_F(ConeTest, CopiesAreIndependent) {
  Cone* c = cylinder(Vec(0, 0, 10), Vec(0, 0, 12), 1);
  auto* copy = static_cast<Cone*>(Copy_Object(c));
  // This also fails if both pointers are null, so it demands a transform as well as a separate
  // one.
  EXPECT_NE(copy->Trans, c->Trans);
  Translate(copy, Vec(0, 0, 5));
  // The copy now spans z = 15 to 17. If the two shared a transform, the original would have moved
  // too and lost the point at z = 11.
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 11), c));
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 11), copy));
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 16), copy));
  destroy(c);
  destroy(copy);
}

// A zero radius leaves nothing to hit or be inside of, and no broken transform.
TEST_F(ConeTest, ZeroRadiusIsEmpty) {
  // The second shape has a zero base radius and a negative apex radius. Base radius 1 with apex
  // radius 0 is different: that is an ordinary pointed cone with hits.
  for (Cone* c : {cylinder(Vec(0, 0, 10), Vec(0, 0, 12), 0), cone(Vec(0, 0, 10), 0, Vec(0, 0, 12), -1)}) {
    EXPECT_TRUE(c->Flags & DEGENERATE_FLAG);
    EXPECT_TRUE(All_Hits(c, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1))).empty());
    EXPECT_TRUE(All_Hits(c, Make_Ray(Vec(-5, 0, 11), Vec(1, 0, 0))).empty());
    EXPECT_FALSE(Inside_Object(Vec(0, 0, 11), c));
    // Dividing by a zero radius would put infinities or NaNs into the transform, and from there
    // they could reach the box.
    for (int a = 0; a < 3; a++) EXPECT_TRUE(std::isfinite(c->BBox.Lengths[a]));
    destroy(c);
  }
}

TEST_F(ConeTest, Silhouettes) {
  // A closed cylinder across the view along x, from x = -2 to 2 at z = 10, radius 1.
  Check_Silhouette(
      "cylinder", [] { return cylinder(Vec(-2, 0.3, 10), Vec(2, 0.3, 10), 1); },
      [](const Vector& d) {
        return Line_Meets(
            [](const Vector& p) {
              const double r = std::sqrt((p[Y] - 0.3) * (p[Y] - 0.3) + (p[Z] - 10) * (p[Z] - 10));
              // The value is negative inside, zero on the surface and positive outside; taking the
              // larger term means a point must satisfy both limits. On the axis at x = 0 it is
              // max(-1, -2) = -1, and at x = 2.5 it is max(-1, 0.5) = 0.5, past the cap.
              return std::max(r - 1, std::fabs(p[X]) - 2);
            },
            Vec(0, 0, 0), d, 5, 15);
      });
  // An open cone along y whose wide end faces down: radius 2 at y = -1.5, 0.5 at y = 1.5.
  // Open, it shows the same outline as closed from the front.
  Check_Silhouette(
      "cone", [] { return cone(Vec(0.2, -1.5, 10), 2, Vec(0.2, 1.5, 10), 0.5, true); },
      [](const Vector& d) {
        return Line_Meets(
            [](const Vector& p) {
              const double r = std::sqrt((p[X] - 0.2) * (p[X] - 0.2) + (p[Z] - 10) * (p[Z] - 10));
              // The radius falls by 0.5 for each unit of y: 2 at y = -1.5 and 2 - 3 * 0.5 = 0.5 at
              // y = 1.5. The same slope gives the divisor below, sqrt(1 + 0.5 * 0.5) = sqrt(1.25).
              const double radius = 2 - (p[Y] + 1.5) * 0.5;
              // Distance-like across the slanted side: scaled by the side's slope.
              return std::max((r - radius) / std::sqrt(1.25), std::fabs(p[Y]) - 1.5);
            },
            Vec(0, 0, 0), d, 5, 15);
      });
}

TEST_F(ConeStatement, StatementsReadEndsRadiiAndOpen) {
  auto* c = static_cast<Cone*>(parse("cylinder { <0,0,10>, <0,0,12>, 1 }"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Methods, &Cone_Methods);
  EXPECT_EQ(c->Flags & (CLOSED_FLAG | CYLINDER_FLAG), CLOSED_FLAG | CYLINDER_FLAG);
  Expect_Vector_Near(c->Base, Vec(0, 0, 10), 0);
  Expect_Vector_Near(c->Apex, Vec(0, 0, 12), 0);
  EXPECT_EQ(c->Base_Radius, 1);
  EXPECT_EQ(c->Apex_Radius, 1);
  Expect_Vector_Near(Box_Upper(c->BBox), Vec(1, 1, 12), 1e-6);
  destroy(c);
  // The commas between the values are left out here, and the statement must read the same without
  // them.
  auto* open = static_cast<Cone*>(parse("cylinder { <0,0,10> <0,0,12> 1 open }"));
  EXPECT_EQ(open->Flags & CLOSED_FLAG, 0u);
  destroy(open);
  // The narrow end is written first, so the checks on Base and Base_Radius show that a parsed cone
  // has its ends exchanged as well.
  auto* k = static_cast<Cone*>(parse("cone { <0,0,12>, 1, <0,0,10>, 2 open }"));
  EXPECT_EQ(k->Flags & (CLOSED_FLAG | CYLINDER_FLAG), 0u);
  Expect_Vector_Near(k->Base, Vec(0, 0, 10), 0);
  EXPECT_EQ(k->Base_Radius, 2);
  destroy(k);
  auto* made = static_cast<Cone*>(parse("cone { <0,0,10>, 1, <0,0,12>, 1 }"));
  EXPECT_TRUE(made->Flags & CYLINDER_FLAG);
  destroy(made);
  // Checked once at the end, so it covers all four statements above.
  EXPECT_TRUE(warnings().empty()) << warnings();
}

TEST_F(ConeStatement, CoincidingEndsAreFatal) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"cone { <0,0,10>, 1, <0,0,10>, 0 }", "t.kln:1: error: Degenerate cone/cylinder.\n"},
      {"cylinder { <0,0,10>, <0,0,10>, 1 }", "t.kln:1: error: Degenerate cylinder, base point = apex point.\n"},
      {"cone { <0,0,10>, 1,\n <0,0,10>, 1 }", "t.kln:2: error: Degenerate cylinder, base point = apex point.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(fatal_of(c.text), c.message) << c.text;
}

}  // namespace
