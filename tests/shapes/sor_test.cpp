// The surface of revolution: profiles that make a frustum of a cone, a capped cylinder and
// a sphere-like body, checked against the same solids computed directly; base and cap,
// open surfaces, inside, normals, uv, bounds, transforms, the statement and a render.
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
#include "shapes/sor.h"
#include "white_texture.h"

namespace {

constexpr double PI = 3.14159265358979323846;

UV_Vector P(double x, double y) { return UV_Vector{{x, y}}; }

Sor* make_sor(const std::vector<UV_Vector>& points, bool open = false, bool sturm = false) {
  Sor* sor = Create_Sor();
  sor->number = static_cast<int>(points.size()) - 3;
  Compute_Sor(sor, points.data());
  Compute_Sor_BBox(sor);
  if (open) sor->Flags &= ~CLOSED_FLAG;
  if (sturm) sor->Flags |= STURM_FLAG;
  sor->Type |= CHILD_OBJECT;  // every hit, not only the nearest
  return sor;
}

// The frustum rho = y for 1 <= y <= 2: the slopes of the neighbouring points are exact.
const std::vector<UV_Vector> FRUSTUM = {P(0.5, 0.5), P(1, 1), P(2, 2), P(3, 3)};
bool in_frustum(const Vector& p) {
  return p[Y] >= 1 && p[Y] <= 2 && p[X] * p[X] + p[Z] * p[Z] <= p[Y] * p[Y];
}

class SorShape : public MadeObjectsTest {};

struct Probe {
  const char* name;
  Vector origin, direction;
};
const Probe PROBES[] = {
    {"horizontal through the axis", Vec(-5, 1.5, 0), Vec(1, 0, 0)},
    {"horizontal off the axis", Vec(-5, 1.2, 0.7), Vec(1, 0, 0.1)},
    {"down through cap and base", Vec(0.3, 5, 0.2), Vec(0, -1, 0)},
    {"down through cap and side", Vec(1.6, 5, 0), Vec(0, -1, 0)},
    {"up through base and cap", Vec(-0.5, -2, 0.5), Vec(0, 1, 0)},
    {"slanted", Vec(-4, 3, 0.3), Vec(4, -1.8, 0.1)},
    {"slanted upwards", Vec(0.4, -1, -4), Vec(0.05, 0.5, 1)},
    {"from inside", Vec(0.2, 1.5, 0.1), Vec(1, 0.2, -0.3)},
    {"missing", Vec(-5, 2.5, 0), Vec(1, 0, 0)},
};

TEST_F(SorShape, FrustumMeetsRaysWhereTheConeDoes) {
  for (bool sturm : {false, true}) {
    SCOPED_TRACE(sturm ? "sturm" : "closed forms");
    Sor* sor = keep(make_sor(FRUSTUM, false, sturm));
    EXPECT_NEAR(sor->base_radius2, 1, 1e-9);
    EXPECT_NEAR(sor->cap_radius2, 4, 1e-9);
    for (const Probe& probe : PROBES) {
      SCOPED_TRACE(probe.name);
      const Ray ray = Make_Ray(probe.origin, probe.direction);
      Expect_Depths(Hit_Depths(sor, ray), Boundary_Crossings(in_frustum, ray.Origin, ray.Direction), 1e-6);
    }
  }
}

TEST_F(SorShape, OpenSurfaceShowsOnlyItsSide) {
  Sor* sor = keep(make_sor(FRUSTUM, true));
  // Straight down inside the base radius: neither cap nor side.
  EXPECT_TRUE(Hit_Depths(sor, Make_Ray(Vec(0.3, 5, 0.2), Vec(0, -1, 0))).empty());
  // Through the top opening onto the inside of the side, at x = y = 1.25.
  const Ray ray = Make_Ray(Vec(0, 2.5, 0), Vec(1, -1, 0));
  std::vector<Intersection> hits = All_Hits(sor, ray);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].I1, SOR_CURVE_HIT);
  Expect_Vector_Near(hits[0].IPoint, Vec(1.25, 1.25, 0), 1e-9);
  // The volume still counts as closed.
  EXPECT_TRUE(Inside_Object(Vec(0, 1.5, 0), sor));
}

TEST_F(SorShape, SphereLikeProfilePassesThroughItsPoints) {
  std::vector<UV_Vector> points;
  for (int k = 0; k <= 8; k++) points.push_back(P(std::sin(k * PI / 8), -std::cos(k * PI / 8)));
  Sor* sor = keep(make_sor(points));
  EXPECT_EQ(sor->number, 6);
  for (int k = 1; k <= 7; k++) {
    const double y = -std::cos(k * PI / 8), r = std::sin(k * PI / 8);
    SCOPED_TRACE(k);
    std::vector<double> depths = Hit_Depths(sor, Make_Ray(Vec(-5, y, 0), Vec(1, 0, 0)));
    // At a point's height both pieces that meet there report the same hit.
    depths.erase(std::unique(depths.begin(), depths.end(), [](double a, double b) { return std::fabs(a - b) < 1e-9; }),
                 depths.end());
    if (k == 1 || k == 7) {
      // At the base and the cap height the ray runs in their plane: the side alone.
      ASSERT_GE(depths.size(), 2u);
      EXPECT_NEAR(depths.front(), 5 - r, 1e-6);
      EXPECT_NEAR(depths.back(), 5 + r, 1e-6);
    } else {
      Expect_Depths(depths, {5 - r, 5 + r});
    }
  }
  // Between the points the radius stays close to the circle's.
  for (double y : {-0.6, -0.2, 0.1, 0.5}) {
    const std::vector<double> depths = Hit_Depths(sor, Make_Ray(Vec(-5, y, 0), Vec(1, 0, 0)));
    ASSERT_EQ(depths.size(), 2u);
    EXPECT_NEAR(5 - depths[0], std::sqrt(1 - y * y), 0.01);
  }
}

TEST_F(SorShape, NormalsAndUV) {
  Sor* sor = keep(make_sor(FRUSTUM));
  struct Case {
    const char* name;
    Vector origin, direction;
    int kind;
    Vector normal;
    double u, v;
  } cases[] = {
      {"cap", Vec(1, 5, 0), Vec(0, -1, 0), SOR_CAP_HIT, Vec(0, 1, 0), 0.0, 1.5},
      {"base", Vec(0, -5, -0.5), Vec(0, 1, 0), SOR_BASE_HIT, Vec(0, -1, 0), 0.75, -0.5},
      // The side at x = -1.5, y = 1.5: the gradient (x, -y, z) turned outwards.
      {"side", Vec(-5, 1.5, 0), Vec(1, 0, 0), SOR_CURVE_HIT, Vec(-1 / std::sqrt(2.0), -1 / std::sqrt(2.0), 0), 0.5,
       0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Intersection> hits = All_Hits(sor, Make_Ray(c.origin, c.direction));
    ASSERT_FALSE(hits.empty());
    Intersection first = *std::min_element(hits.begin(), hits.end(),
                                           [](const auto& a, const auto& b) { return a.Depth < b.Depth; });
    EXPECT_EQ(first.I1, c.kind);
    Expect_Vector_Near(Normal_Of(sor, first), c.normal, 1e-9);
    UV_Vector uv{};
    Sor_UVCoord(uv, sor, &first);
    EXPECT_NEAR(uv[U], c.u, 1e-9);
    EXPECT_NEAR(uv[V], c.v, 1e-9);
  }
}

TEST_F(SorShape, InsideFollowsTheProfile) {
  Sor* sor = keep(make_sor(FRUSTUM));
  const Vector points[] = {Vec(0, 1.5, 0), Vec(1.4, 1.5, 0), Vec(1.6, 1.5, 0), Vec(0, 0.9, 0),
                           Vec(0, 2.1, 0), Vec(1.9, 1.95, 0.2), Vec(1.1, 1.05, 0.1), Vec(-2.5, 1.5, 0)};
  for (const Vector& p : points) EXPECT_EQ(Inside_Object(p, sor) != 0, in_frustum(p)) << p[X] << "," << p[Y];
  Invert_Object(sor);
  for (const Vector& p : points) EXPECT_EQ(Inside_Object(p, sor) != 0, !in_frustum(p)) << p[X] << "," << p[Y];
}

TEST_F(SorShape, BoundsTransformsAndCopies) {
  Sor* sor = make_sor(FRUSTUM);
  Expect_Vector_Near(Box_Lower(sor->BBox), Vec(-2, 1, -2), 1e-6);
  Expect_Vector_Near(Box_Upper(sor->BBox), Vec(2, 2, 2), 1e-6);
  Translate(sor, Vec(0, 0, 10));
  Scale(sor, Vec(1, 2, 1));
  Expect_Vector_Near(Box_Lower(sor->BBox), Vec(-2, 2, 8), 1e-5);
  Expect_Vector_Near(Box_Upper(sor->BBox), Vec(2, 4, 12), 1e-5);
  auto* copy = keep(static_cast<Sor*>(Copy_Object(sor)));
  EXPECT_EQ(copy->data, sor->data);
  EXPECT_EQ(sor->data->users, 2);
  Destroy_Object_List(sor);
  EXPECT_EQ(copy->data->users, 1);
  // Straight down at x = 1.5: the cap at y = 4, then the side where rho = y / 2.
  Expect_Depths(Hit_Depths(copy, Make_Ray(Vec(1.5, 10, 10), Vec(0, -1, 0))), {6, 7});
  EXPECT_TRUE(Inside_Object(Vec(0, 3, 10), copy));
  EXPECT_FALSE(Inside_Object(Vec(0, 3, 0), copy));
}

TEST_F(SorShape, CountsTestsAndHitsOnItsLines) {
  Sor* sor = keep(make_sor(FRUSTUM));
  sor->Type &= ~CHILD_OBJECT;
  clear_stats(Stats);
  EXPECT_FALSE(Hit_Depths(sor, Make_Ray(Vec(-5, 1.5, 0), Vec(1, 0, 0))).empty());
  // Straight down inside the base radius: the cap and the base, no region of a piece.
  EXPECT_FALSE(Hit_Depths(sor, Make_Ray(Vec(0.3, 5, 0.2), Vec(0, -1, 0))).empty());
  EXPECT_TRUE(Hit_Depths(sor, Make_Ray(Vec(0, 5, 0), Vec(0, 1, 0))).empty());
  EXPECT_EQ(Stats[Ray_Sor_Tests], 3);
  EXPECT_EQ(Stats[Ray_Sor_Tests_Succeeded], 2);
  EXPECT_EQ(Stats[Sor_Bound_Tests], 3);
  EXPECT_EQ(Stats[Sor_Bound_Tests_Succeeded], 1);
}

TEST_F(SorShape, NegativeSquaredRadiusBetweenPointsLeavesNoHole) {
  // r^2 dips below 0 near y = 0.5: the range of that piece starts at the axis.
  Sor* sor = keep(make_sor({P(1, -1), P(0.05, 0), P(0.05, 1), P(1, 2)}));
  EXPECT_TRUE(std::isfinite(sor->radius_max));
  // A ray across just below the top still meets the piece.
  EXPECT_EQ(Hit_Depths(sor, Make_Ray(Vec(-5, 0.95, 0), Vec(1, 0, 0))).size(), 2u);
}

// ---------------------------------------------------------------------------------------
// The statement.

class SorStatement : public StatementTest {};

TEST_F(SorStatement, ReadsPointsOpenAndSturm) {
  struct Case {
    const char* text;
    int segments;
    bool closed, sturm;
  } cases[] = {
      {"sor { 4, <1,-1>, <1,0>, <1,1>, <1,2> }", 1, true, false},
      {"sor { 5 <1,-1> <1,0> <1,1> <2,2> <1,3> open sturm }", 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* sor = static_cast<Sor*>(parse(c.text));
    ASSERT_NE(sor, nullptr);
    EXPECT_EQ(sor->Methods, &Sor_Methods);
    EXPECT_EQ(sor->number, c.segments);
    EXPECT_EQ((sor->Flags & CLOSED_FLAG) != 0, c.closed);
    EXPECT_EQ((sor->Flags & STURM_FLAG) != 0, c.sturm);
    Destroy_Object_List(sor);
  }
}

TEST_F(SorStatement, BadPointsAreFatal) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"sor { 3, <1,0>, <1,1>, <1,2> }", "Surface of revolution must have at least four points."},
      {"sor { 4, <1,0>, <1,1>, <1,1>, <1,2> }", "Incorrect point in surface of revolution."},
      {"sor { 4, <-1,0>, <1,1>, <1,2>, <1,3> }", "Incorrect point in surface of revolution."},
      // Free end points whose height equals the next-but-one point's.
      {"sor { 4, <1,1>, <1,0>, <1,1>, <1,0> }", "Incorrect point in surface of revolution.\n"},
  };
  for (const Case& c : cases) expect_fatal(c.text, c.message);
}

// ---------------------------------------------------------------------------------------
// A render: the default camera at the origin looks along +z.

constexpr int SIZE = 48;

void place_sor() {
  // The capped cylinder of radius 2 from y = -1.5 to 1.5 at z = 10.
  Sor* sor = make_sor({P(2, -1), P(2, 0), P(2, 3), P(2, 4)});
  sor->Type &= ~CHILD_OBJECT;
  Translate(sor, Vec(0, -1.5, 10));
  Frame.objects = sor;
  Give_White_Textures(Frame.objects);
}

TEST(SorRender, SilhouetteIsTheCylinders) {
  Check_Placed_Silhouette(place_sor, SIZE, [&](const Vector& d) {
    // Seen when the ray passes the cylinder of radius r from height -h to h; judged only
    // when a slightly smaller and a slightly larger solid agree.
    auto seen = [&](double r, double h) {
      const double a = d[X] * d[X] + d[Z] * d[Z];
      const double b = 10 * d[Z];
      const double disc = b * b - a * (100 - r * r);
      if (disc <= 0) return false;
      const double s1 = (b - std::sqrt(disc)) / a, s2 = (b + std::sqrt(disc)) / a;
      Vector p1, p2;
      VScale(p1, d, s1);
      VScale(p2, d, s2);
      return !(p1[Y] > h && p2[Y] > h) && !(p1[Y] < -h && p2[Y] < -h);
    };
    const bool expect = seen(2, 1.5);
    if (seen(1.98, 1.48) != expect || seen(2.02, 1.52) != expect) return EDGE;
    return expect ? HIT : MISS;
  });
}

// ---------------------------------------------------------------------------------------
// A scene file: a declared shape placed twice through object statements, seen by an
// orthographic camera whose pixel (x, y) looks along +z from (x / 4 - 2, (15 - y) / 4 - 2).

TEST(SorScene, DeclaredShapeIsPlacedTwice) {
  Check_Declared_Shape_Placed_Twice("sor { 4, <0.5,-1>, <0.5,0>, <0.5,1>, <0.5,2> rotate x*-90");
}

}  // namespace
