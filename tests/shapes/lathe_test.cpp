// The lathe: profiles of every spline kind that make cylinders, tubes and cones, checked
// against the same solids computed directly; inside, normals, bounds, transforms, copies,
// the statement and a render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/statistics.h"
#include "image_probe.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/random_streams.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "scene_host.h"
#include "shape_checks.h"
#include "shape_support.h"
#include "shapes/bounding_cylinders.h"
#include "shapes/lathe.h"
#include "white_texture.h"

namespace {

// Builds a finished lathe from bare profile points. The kind and the count have to be set before
// Compute_Lathe reads them, and the box is worked out last, from the computed profile. The caller
// owns the result: it hands it to keep, destroys it, or gives it to the frame.
Lathe* make_lathe(int32_t kind, const std::vector<UV_Vector>& points, bool sturm = false) {
  Lathe* lathe = Create_Lathe();
  lathe->spline_type = kind;
  // On the way in this is the number of points; after Compute_Lathe it holds the number of
  // segments, so three quadratic points come back as 1.
  lathe->number = static_cast<int>(points.size());
  Compute_Lathe(lathe, points.data());
  Compute_Lathe_BBox(lathe);
  if (sturm) lathe->Flags |= STURM_FLAG;
  return lathe;
}

UV_Vector P(double x, double y) { return UV_Vector{{x, y}}; }

// The closed cylinder of radius 1 from height 0 to 1, by four spline kinds.
const std::vector<UV_Vector> LINEAR_CYLINDER = {P(0, 0), P(1, 0), P(1, 1), P(0, 1)};
// Three pieces of four points each: base disc, tube, top disc. A piece shares no points with its
// neighbour, so the corners (1,0) and (1,1) appear twice. Inner points at thirds make each cubic
// run along a straight line at constant speed, which is what lets the uv test expect t = 0.5 at
// half height.
const std::vector<UV_Vector> BEZIER_CYLINDER = {P(0, 0), P(1 / 3.0, 0), P(2 / 3.0, 0), P(1, 0),
                                                P(1, 0), P(1, 1 / 3.0), P(1, 2 / 3.0), P(1, 1),
                                                P(1, 1), P(2 / 3.0, 1), P(1 / 3.0, 1), P(0, 1)};

// Depths where the line o + s d (unit d) crosses the boundary of the solid cylinder
// x^2 + z^2 <= r^2, y0 <= y <= y1, ascending; the tube alone when open.
std::vector<double> cylinder_crossings(const Vector& o, const Vector& d, double r, double y0, double y1, bool open) {
  // Gives the expected depths without touching the lathe code. The tube comes from a quadratic in
  // s, the discs from two plane crossings, and the render test reuses it to decide whether a pixel
  // sees the solid.
  std::vector<double> out;
  // Coefficients of a s^2 + 2 b s + c = 0, with b the half coefficient, so the roots are (-b -+
  // sqrt(b^2 - a c)) / a. From (-5, 0.5, 0) along +x with r = 1: a = 1, b = -5, c = 24, giving
  // depths 4 and 6.
  const double a = d[X] * d[X] + d[Z] * d[Z], b = o[X] * d[X] + o[Z] * d[Z], c = o[X] * o[X] + o[Z] * o[Z] - r * r;
  // A line parallel to the axis has a = 0 and no separate crossings of the tube; dividing by it
  // would give no usable depth.
  if (a > 1e-12) {
    const double disc = b * b - a * c;
    // Strictly positive, so a line that only grazes the tube counts as a miss.
    if (disc > 0)
      for (double s : {(-b - std::sqrt(disc)) / a, (-b + std::sqrt(disc)) / a}) {
        const double y = o[Y] + s * d[Y];
        // The lower limit on s drops crossings behind the origin or right at it, so a line
        // starting inside keeps only its exit.
        if (y >= y0 && y <= y1 && s > 1e-4) out.push_back(s);
      }
  }
  // A horizontal line never crosses the disc planes, and the division by d[Y] below needs this
  // guard.
  if (!open && std::fabs(d[Y]) > 1e-12)
    for (double h : {y0, y1}) {
      const double s = (h - o[Y]) / d[Y];
      const double x = o[X] + s * d[X], z = o[Z] + s * d[Z];
      if (x * x + z * z <= r * r && s > 1e-4) out.push_back(s);
    }
  // Tube roots and disc hits are collected separately, so a disc hit may be nearer than a tube hit
  // already in the list.
  std::sort(out.begin(), out.end());
  return out;
}

class LatheShape : public MadeObjectsTest {};

struct Probe {
  const char* name;
  Vector origin, direction;
};
// The probe from inside should give a single exit depth, and the last two should give empty lists:
// y = 1.5 lies above the top, and z = 1.2 lies beyond the radius with the line drifting further
// away.
const Probe PROBES[] = {
    {"horizontal through the axis", Vec(-5, 0.5, 0), Vec(1, 0, 0)},
    {"horizontal off the axis", Vec(-5, 0.25, 0.6), Vec(1, 0, 0)},
    {"down through both discs", Vec(0.3, 5, 0.2), Vec(0, -1, 0)},
    {"up through both discs", Vec(-0.2, -4, 0.5), Vec(0, 1, 0)},
    {"slanted through disc and tube", Vec(-3, 2, 0.1), Vec(3, -1.5, 0.2)},
    {"slanted through tube and disc", Vec(0.2, -0.5, -3), Vec(0.1, 0.6, 3)},
    {"from inside", Vec(0.1, 0.5, 0.1), Vec(1, 0.3, 0.2)},
    {"missing above", Vec(-5, 1.5, 0), Vec(1, 0, 0)},
    {"missing beside", Vec(-5, 0.5, 1.2), Vec(1, 0, 0.01)},
};

TEST_F(LatheShape, EveryKindOfClosedCylinderProfileMeetsRaysWhereTheCylinderDoes) {
  struct Kind {
    const char* name;
    int32_t type;
    const std::vector<UV_Vector>* points;
    bool sturm;
  } kinds[] = {{"linear", LINEAR_SPLINE, &LINEAR_CYLINDER, false},
               {"linear sturm", LINEAR_SPLINE, &LINEAR_CYLINDER, true},
               {"bezier", BEZIER_SPLINE, &BEZIER_CYLINDER, false},
               {"bezier sturm", BEZIER_SPLINE, &BEZIER_CYLINDER, true}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Lathe* lathe = keep(make_lathe(kind.type, *kind.points, kind.sturm));
    lathe->Type |= CHILD_OBJECT;  // every hit, not only the nearest
    for (const Probe& probe : PROBES) {
      SCOPED_TRACE(probe.name);
      const Ray ray = Make_Ray(probe.origin, probe.direction);
      // Origin and direction are read back from the ray, so both lists of depths are measured
      // along the same vector whatever length the probe's direction has.
      Expect_Depths(Hit_Depths(lathe, ray), cylinder_crossings(ray.Origin, ray.Direction, 1, 0, 1, false), 1e-6);
    }
  }
}

// The outer points of these splines only shape the tangents. The quadratic piece runs from its
// second point to its third, and so does the cubic one, so both give the tube from height 0 to 1,
// with no discs to close it.
TEST_F(LatheShape, QuadraticAndCubicPiecesThroughStraightPointsMakeAnOpenTube) {
  Lathe* quadratic = keep(make_lathe(QUADRATIC_SPLINE, {P(1, -1), P(1, 0), P(1, 1)}));
  Lathe* cubic = keep(make_lathe(CUBIC_SPLINE, {P(1, -1), P(1, 0), P(1, 1), P(1, 2)}, true));
  for (Lathe* lathe : {quadratic, cubic}) {
    EXPECT_EQ(lathe->number, 1);
    EXPECT_NEAR(lathe->height_min, 0, 1e-12);
    EXPECT_NEAR(lathe->height_max, 1, 1e-12);
    lathe->Type |= CHILD_OBJECT;
    for (const Probe& probe : PROBES) {
      SCOPED_TRACE(probe.name);
      const Ray ray = Make_Ray(probe.origin, probe.direction);
      Expect_Depths(Hit_Depths(lathe, ray), cylinder_crossings(ray.Origin, ray.Direction, 1, 0, 1, true), 1e-6);
    }
  }
}

// The profile has a base piece and a slanted side piece. At y = 1 the side has radius 0.5, so the
// horizontal ray hits at 3.5 and 4.5. The vertical ray at x = 0.5 meets the side at y = 1, depth
// 4, and the base at depth 5.
TEST_F(LatheShape, ConeProfileMeetsTheConeSurface) {
  // Radius 1 at height 0 to the apex at height 2, closed by its base disc.
  Lathe* cone = keep(make_lathe(LINEAR_SPLINE, {P(0, 0), P(1, 0), P(0, 2)}));
  cone->Type |= CHILD_OBJECT;
  // From (x0, y0, 0) along +x: the side where |x| = (2 - y) / 2.
  for (double y : {0.2, 1.0, 1.7}) {
    const Ray ray = Make_Ray(Vec(-4, y, 0), Vec(1, 0, 0));
    const double r = (2 - y) / 2;
    Expect_Depths(Hit_Depths(cone, ray), {4 - r, 4 + r});
  }
  // Down the axis: the apex and the base.
  Expect_Depths(Hit_Depths(cone, Make_Ray(Vec(0.5, 5, 0), Vec(0, -1, 0))), {4, 5});
}

TEST_F(LatheShape, AProfileThroughTheAxisIsBoundedByItsDistanceFromTheAxis) {
  // radius -1 + 2t at height t: the double cone rho = |2y - 1|.
  Lathe* lathe = keep(make_lathe(LINEAR_SPLINE, {P(-1, 0), P(1, 1)}));
  // Both ends lie at distance 1 from the axis, so the minimum of 0 has to come from the crossing
  // at t = 0.5, not from the end points.
  EXPECT_EQ(lathe->radius_min, 0);
  EXPECT_EQ(lathe->radius_max, 1);
  lathe->Type |= CHILD_OBJECT;
  // At x = 0.5 the surface satisfies |2y - 1| = 0.5, so y is 0.75 and 0.25, and the depths from y
  // = 5 are 4.25 and 4.75.
  Expect_Depths(Hit_Depths(lathe, Make_Ray(Vec(0.5, 5, 0), Vec(0, -1, 0))), {4.25, 4.75});
}

TEST_F(LatheShape, OnlyTheNearestSegmentsAreSolvedOutsideCsg) {
  Lathe* lathe = keep(make_lathe(LINEAR_SPLINE, LINEAR_CYLINDER));
  const Ray down = Make_Ray(Vec(0.3, 5, 0.2), Vec(0, -1, 0));
  // The top disc is hit at 4; the bottom disc's region starts beyond it.
  Expect_Depths(Hit_Depths(lathe, down), {4});
  lathe->Type |= CHILD_OBJECT;
  Expect_Depths(Hit_Depths(lathe, down), {4, 5});
}

TEST_F(LatheShape, NormalsPointOutOfTheCylinder) {
  Lathe* lathe = keep(make_lathe(LINEAR_SPLINE, LINEAR_CYLINDER));
  lathe->Type |= CHILD_OBJECT;
  // Normals are expected to point outwards on the far side too, not back towards the ray. In the
  // third case the ray at x = 0.6 meets the tube at z = -0.8 and 0.8, so the point's own x and z
  // are the normal.
  struct Case {
    Vector origin, direction, near_normal, far_normal;
  } cases[] = {
      {Vec(-5, 0.5, 0), Vec(1, 0, 0), Vec(-1, 0, 0), Vec(1, 0, 0)},
      {Vec(0.3, 5, 0.2), Vec(0, -1, 0), Vec(0, 1, 0), Vec(0, -1, 0)},
      {Vec(0.6, 0.5, -5), Vec(0, 0, 1), Vec(0.6, 0, -0.8), Vec(0.6, 0, 0.8)},
  };
  for (const Case& c : cases) {
    std::vector<Intersection> hits = All_Hits(lathe, Make_Ray(c.origin, c.direction));
    // Fatal on purpose: the lines below index two hits.
    ASSERT_EQ(hits.size(), 2u);
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.Depth < b.Depth; });
    Expect_Vector_Near(Normal_Of(lathe, hits[0]), c.near_normal, 1e-9);
    Expect_Vector_Near(Normal_Of(lathe, hits[1]), c.far_normal, 1e-9);
  }
  // On the axis the normal is +y whatever the piece.
  Intersection on_axis{};
  // A hit filled in by hand, because the radial direction has no meaning at radius 0. Piece 0 is
  // the base disc, whose normal away from the axis is -y in the cases above, yet +y is expected
  // here.
  on_axis.Object = lathe;
  on_axis.IPoint = Vec(0, 0, 0);
  on_axis.I1 = 0;
  Expect_Vector_Near(Normal_Of(lathe, on_axis), Vec(0, 1, 0), 0);
}

TEST_F(LatheShape, InsideCountsCrossingsOnceAtSharedVertices) {
  Lathe* cylinder = keep(make_lathe(LINEAR_SPLINE, LINEAR_CYLINDER));
  // At height 1 the diamond's two pieces meet. Counting that vertex for both would give two
  // crossings and report the point (0.5, 1, 0) as outside.
  Lathe* diamond = keep(make_lathe(LINEAR_SPLINE, {P(0, 0), P(1, 1), P(0, 2)}));
  struct Case {
    Lathe* lathe;
    Vector point;
    bool inside;
  } cases[] = {
      {cylinder, Vec(0, 0.5, 0), true},     {cylinder, Vec(0.75, 0.2, -0.75), false},
      {cylinder, Vec(0.5, 0.9, 0.5), true}, {cylinder, Vec(0, 1.5, 0), false},
      {cylinder, Vec(0, -0.1, 0), false},   {diamond, Vec(0.5, 1, 0), true},  // at the shared vertex's height
      {diamond, Vec(0.2, 0.5, 0), true},    {diamond, Vec(0.6, 0.5, 0), false},
      {diamond, Vec(1.2, 1, 0), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Inside_Object(c.point, c.lathe) != 0, c.inside) << c.point[X] << "," << c.point[Y] << "," << c.point[Z];
  }
  // Inverting swaps the answers: the point inside the cylinder now counts as outside, and the one
  // above it as inside.
  Invert_Object(cylinder);
  EXPECT_FALSE(Inside_Object(Vec(0, 0.5, 0), cylinder));
  EXPECT_TRUE(Inside_Object(Vec(0, 1.5, 0), cylinder));
}

TEST_F(LatheShape, BoundsAndTransformsFollowTheProfile) {
  Lathe* lathe = keep(make_lathe(LINEAR_SPLINE, LINEAR_CYLINDER));
  Expect_Vector_Near(Box_Lower(lathe->BBox), Vec(-1, 0, -1), 0);
  Expect_Vector_Near(Box_Upper(lathe->BBox), Vec(1, 1, 1), 0);
  // The order matters. Scaling gives radius 2 and height 3, the turn lays heights 0 to 3 along z
  // from 0 to -3, and the move then puts the solid between z = 7 and 10.
  Scale(lathe, Vec(2, 3, 2));
  Rotate(lathe, Vec(-90, 0, 0));  // the axis now runs along -z
  Translate(lathe, Vec(0, 0, 10));
  Expect_Vector_Near(Box_Lower(lathe->BBox), Vec(-2, -2, 7), 1e-5);
  Expect_Vector_Near(Box_Upper(lathe->BBox), Vec(2, 2, 10), 1e-5);
  // Along +z from the origin: the top disc at z = 7 and the bottom one at z = 10.
  lathe->Type |= CHILD_OBJECT;
  Expect_Depths(Hit_Depths(lathe, Make_Ray(Vec(0.5, 0.5, 0), Vec(0, 0, 1))), {7, 10});
  // Across: the tube of radius 2.
  Expect_Depths(Hit_Depths(lathe, Make_Ray(Vec(-5, 0, 8), Vec(1, 0, 0))), {3, 7});
  std::vector<Intersection> hits = All_Hits(lathe, Make_Ray(Vec(0.5, 0.5, 0), Vec(0, 0, 1)));
  ASSERT_FALSE(hits.empty());
  for (Intersection& h : hits) {
    const Vector n = Normal_Of(lathe, h);
    // The hits lie at depths 7 and 10, so 8 tells the two discs apart whatever order they arrive
    // in.
    Expect_Vector_Near(n, Vec(0, 0, h.Depth < 8 ? -1 : 1), 1e-9);
  }
  EXPECT_TRUE(Inside_Object(Vec(1.5, 0, 9), lathe));
  EXPECT_FALSE(Inside_Object(Vec(1.5, 0, 11), lathe));
}

TEST_F(LatheShape, CopiesShareTheSegments) {
  // Not handed to keep, since the test destroys this one itself further down; only the copy is
  // left for the fixture.
  Lathe* lathe = make_lathe(LINEAR_SPLINE, LINEAR_CYLINDER);
  auto* copy = keep(static_cast<Lathe*>(Copy_Object(lathe)));
  EXPECT_EQ(copy->data, lathe->data);
  EXPECT_EQ(lathe->data->users, 2);
  EXPECT_NE(copy->Trans, lathe->Trans);
  // Moving the copy must go through its own transform, as the segments are still shared at this
  // point.
  Translate(copy, Vec(0, 0, 10));
  Destroy_Object_List(lathe);
  // Destroying the original only lowers the user count. The ray below then shows that the segments
  // are still usable through the copy, at its moved position.
  EXPECT_EQ(copy->data->users, 1);
  copy->Type |= CHILD_OBJECT;
  Expect_Depths(Hit_Depths(copy, Make_Ray(Vec(-5, 0.5, 10), Vec(1, 0, 0))), {4, 6});
}

TEST_F(LatheShape, UVRunsRoundTheAxisAndAlongTheProfile) {
  Lathe* lathe = keep(make_lathe(BEZIER_SPLINE, BEZIER_CYLINDER));
  Intersection hit{};
  hit.Object = lathe;
  // u is the angle from +x towards +z as a fraction of a turn, so +z gives 0.25. v is (segment +
  // t) / 3, so segment 1 at t = 0.5 gives 1.5 / 3. A point on the axis has no angle and is
  // expected to give u = 0.
  struct Case {
    Vector point;
    int segment;
    double t, u, v;
  } cases[] = {
      {Vec(1, 0.5, 0), 1, 0.5, 0.0, 1.5 / 3},
      {Vec(0, 0.5, 1), 1, 0.25, 0.25, 1.25 / 3},
      {Vec(-1, 0.5, 0), 1, 0.0, 0.5, 1.0 / 3},
      {Vec(0, 0.5, -1), 2, 1.0, 0.75, 1.0},
      {Vec(0, 1, 0), 2, 1.0, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    hit.IPoint = c.point;
    hit.I1 = c.segment;
    hit.D1 = c.t;
    UV_Vector uv{};
    Lathe_UVCoord(uv, lathe, &hit);
    EXPECT_NEAR(uv[U], c.u, 1e-12);
    EXPECT_NEAR(uv[V], c.v, 1e-12);
  }
  // A Bezier piece runs from its fourth point (t = 0) to its first (t = 1).
  const LatheSegment& first = lathe->data->segments[0];
  // At t = 0 just D is left of the cubic, so it equals the fourth point's radius, 1; at t = 1 the
  // four coefficients add up to the first point's radius, 0.
  EXPECT_EQ(first.D[X], 1.0);
  EXPECT_NEAR(first.A[X] + first.B[X] + first.C[X] + first.D[X], 0.0, 1e-12);
}

TEST_F(LatheShape, CountsTestsAndHitsOnItsLines) {
  Lathe* lathe = keep(make_lathe(LINEAR_SPLINE, LINEAR_CYLINDER));
  // Cleared after the lathe is built, so the totals below come from the three rays alone.
  clear_stats(Stats);
  Hit_Depths(lathe, Make_Ray(Vec(-5, 0.5, 0), Vec(1, 0, 0)));  // hit
  Hit_Depths(lathe, Make_Ray(Vec(-5, 3, 0), Vec(1, 0, 0)));    // rejected above the top
  Hit_Depths(lathe, Make_Ray(Vec(-5, 0.5, 0), Vec(-1, 0, 0)));  // rejected: pointing away
  EXPECT_EQ(Stats[Ray_Lathe_Tests], 3);
  EXPECT_EQ(Stats[Ray_Lathe_Tests_Succeeded], 1);
  EXPECT_EQ(Stats[Lathe_Bound_Tests], 3);
  EXPECT_EQ(Stats[Lathe_Bound_Tests_Succeeded], 1);
}

// ---------------------------------------------------------------------------------------
// The statement.

class LatheStatement : public StatementTest {};

TEST_F(LatheStatement, ReadsSplineKindPointsAndModifiers) {
  // Segments follow from the points: n - 1 for linear, n - 2 for quadratic, n - 3 for cubic and n
  // / 4 for Bezier. The second case also shows that the last spline keyword wins, that commas may
  // be left out and that a bare sturm switches the flag on, while "sturm 0" leaves it off.
  struct Case {
    const char* text;
    int32_t kind;
    int segments;
    bool sturm;
  } cases[] = {
      {"lathe { 4, <0,0>, <1,0>, <1,1>, <0,1> }", LINEAR_SPLINE, 3, false},
      {"lathe { cubic_spline linear_spline 4 <0,0> <1,0> <1,1> <0,1> sturm }", LINEAR_SPLINE, 3, true},
      {"lathe { quadratic_spline 3, <-1,0>, <1,0>, <1,1> }", QUADRATIC_SPLINE, 1, false},
      {"lathe { cubic_spline 5, <-1,0>, <1,0>, <1,1>, <1,2>, <-1,3> sturm 0 }", CUBIC_SPLINE, 2, false},
      {"lathe { bezier_spline 4, <0,0>, <1,0>, <1,1>, <0,1> }", BEZIER_SPLINE, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* lathe = static_cast<Lathe*>(parse(c.text));
    ASSERT_NE(lathe, nullptr);
    EXPECT_EQ(lathe->Methods, &Lathe_Methods);
    EXPECT_EQ(lathe->Type & STURM_OK_OBJECT, STURM_OK_OBJECT);
    EXPECT_EQ(lathe->spline_type, c.kind);
    EXPECT_EQ(lathe->number, c.segments);
    EXPECT_EQ((lathe->Flags & STURM_FLAG) != 0, c.sturm);
    Destroy_Object_List(lathe);
  }
}

TEST_F(LatheStatement, ModifiersMoveTheLathe) {
  auto* lathe = static_cast<Lathe*>(parse("lathe { 2, <1,0>, <1,1> translate 2*y }"));
  ASSERT_NE(lathe, nullptr);
  Expect_Vector_Near(Box_Lower(lathe->BBox), Vec(-1, 2, -1), 1e-6);
  Destroy_Object_List(lathe);
}

TEST_F(LatheStatement, BadCountsAndPointsAreFatal) {
  // The counts 0 and -4 are both multiples of four, so a remainder check alone would accept them.
  // The last case puts the negative radius on a middle point.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"lathe { linear_spline 1, <0,0> }", "Lathe with linear splines must have at least two points."},
      {"lathe { quadratic_spline 2, <0,0>, <1,1> }", "Lathe with quadratic splines must have at least three points."},
      {"lathe { cubic_spline 3, <0,0>, <1,1>, <1,2> }", "Lathe with cubic splines must have at least four points."},
      {"lathe { bezier_spline 5, <0,0>,<1,0>,<1,1>,<0,1>,<0,2> }",
       "Lathe with Bezier splines must have four points per segment."},
      {"lathe { bezier_spline 0 }", "Lathe with Bezier splines must have four points per segment."},
      {"lathe { bezier_spline -4 }", "Lathe with Bezier splines must have four points per segment."},
      {"lathe { linear_spline 3, <0,0>, <-1,1>, <0,2> }", "Incorrect point in lathe."},
  };
  for (const Case& c : cases) expect_fatal(c.text, c.message);
  // The first and the last point may have negative radii.
  SceneObject* ok = parse("lathe { cubic_spline 4, <-1,0>, <1,0>, <1,1>, <-1,2> }");
  ASSERT_NE(ok, nullptr);
  Destroy_Object_List(ok);
}

// ---------------------------------------------------------------------------------------
// A render: the default camera at the origin looks along +z.

constexpr int SIZE = 48;

void place_lathe() {
  // The cylinder of radius 2 and height 3 standing at z = 10, from y = -1.5 to 1.5.
  Lathe* lathe = make_lathe(LINEAR_SPLINE, LINEAR_CYLINDER);
  // Scaling comes first; the other way round the offset of -1.5 would be tripled as well.
  Scale(lathe, Vec(2, 3, 2));
  Translate(lathe, Vec(0, -1.5, 10));
  // The frame's object list takes the lathe over, so nothing here destroys it.
  Frame.objects = lathe;
  Give_White_Textures(Frame.objects);
}

TEST(LatheRender, SilhouetteIsTheCylinders) {
  Check_Placed_Silhouette(place_lathe, SIZE, [&](const Vector& d) {
    // The lathe was moved by (0, -1.5, 10), so a camera at the origin lies at minus that offset in
    // its frame. The solid is then the plain cylinder of radius 2 from height 0 to 3.
    const Vector o = Vec(0, 1.5, -10);  // the camera in the cylinder's frame
    // Skip rays within a hair of an edge: shift the line both ways and compare.
    auto seen = [&](double r) { return !cylinder_crossings(o, d, r, 0, 3, false).empty(); };
    const bool expect = seen(2.0);
    // A pixel whose answer changes between radius 1.99 and 2.01 is too close to the side edge to
    // judge.
    if (seen(1.99) != expect || seen(2.01) != expect) return EDGE;
    // The same check for the top and bottom edges, made by raising or lowering the ray's origin by
    // 0.01.
    auto seen_height = [&](double dy) { return !cylinder_crossings(Vec(0, 1.5 + dy, -10), d, 2, 0, 3, false).empty(); };
    if (seen_height(0.01) != expect || seen_height(-0.01) != expect) return EDGE;
    return expect ? HIT : MISS;
  });
}

// ---------------------------------------------------------------------------------------
// A scene file: a declared shape placed twice through object statements, seen by an
// orthographic camera whose pixel (x, y) looks along +z from (x / 4 - 2, (15 - y) / 4 - 2).

TEST(LatheScene, DeclaredShapeIsPlacedTwice) {
  // The turn points the axis along -z, so the camera looks straight at a disc of radius 0.5, about
  // four pixels across at four pixels per unit. The text stops before the closing brace, which has
  // to come from the text the check adds.
  Check_Declared_Shape_Placed_Twice("lathe { linear_spline 4, <0,0>, <0.5,0>, <0.5,1>, <0,1> rotate x*-90");
}

}  // namespace
