// Polygon: loops and holes by the even-odd rule, the plane window, degenerate point sets,
// shared points between copies, boxes, transformations, the statement and a silhouette.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "core/statistics.h"
#include "shape_checks.h"
#include "shapes/polygon.h"

namespace {

class PolygonTest : public ShapeTest {};
class PolygonStatement : public StatementTest {};

void destroy(SceneObject* object) { Destroy_Object_List(object); }

Polygon* polygon(const std::vector<Vector>& points) {
  Polygon* p = Create_Polygon();
  Compute_Polygon(p, static_cast<int>(points.size()), points.data());
  return p;
}

// A 6 x 6 square at z = 10 with a 2 x 2 square hole, each loop closed by its first point.
std::vector<Vector> square_with_hole(double z = 10) {
  return {Vec(-3, -3, z), Vec(3, -3, z), Vec(3, 3, z), Vec(-3, 3, z), Vec(-3, -3, z),
          Vec(-1, -1, z), Vec(1, -1, z), Vec(1, 1, z), Vec(-1, 1, z), Vec(-1, -1, z)};
}

bool hits(SceneObject* p, double x, double y) { return !All_Hits(p, Make_Ray(Vec(x, y, 0), Vec(0, 0, 1))).empty(); }

TEST_F(PolygonTest, LoopsFollowTheEvenOddRule) {
  Polygon* p = polygon(square_with_hole());
  ASSERT_EQ(p->Flags & DEGENERATE_FLAG, 0u);
  struct Case {
    double x, y;
    bool hit;
  } cases[] = {{0, 0, false},   {0.9, 0.5, false}, {2, 0, true},     {-2, 2.5, true}, {0, -2, true},
               {-2.5, -2, true}, {2.9, 2.9, true}, {3.1, 0, false}, {0, 3.5, false}, {1.5, 1.5, true}};
  for (const Case& c : cases) EXPECT_EQ(hits(p, c.x, c.y), c.hit) << c.x << "," << c.y;
  const std::vector<double> depths = Hit_Depths(p, Make_Ray(Vec(2, 0, 0), Vec(0, 0, 1)));
  ASSERT_EQ(depths.size(), 1u);
  EXPECT_NEAR(depths[0], 10, 1e-12);
  // From behind too, slanting, and not in its plane or behind the origin.
  EXPECT_TRUE(!All_Hits(p, Make_Ray(Vec(2, 0, 20), Vec(0, 0, -1))).empty());
  const std::vector<double> slant = Hit_Depths(p, Make_Ray(Vec(-0.5, 0, 8), Vec(1, 0, 1)));
  ASSERT_EQ(slant.size(), 1u);
  EXPECT_NEAR(slant[0], 2 * std::sqrt(2.0), 1e-12);
  EXPECT_TRUE(All_Hits(p, Make_Ray(Vec(-5, 2, 10), Vec(1, 0, 0))).empty());
  EXPECT_TRUE(All_Hits(p, Make_Ray(Vec(2, 0, 0), Vec(0, 0, -1))).empty());
  EXPECT_TRUE(All_Hits(p, Make_Ray(Vec(2, 0, 10 - 5e-9), Vec(0, 0, 1))).empty());
  EXPECT_EQ(Hit_Depths(p, Make_Ray(Vec(2, 0, 10 - 5e-8), Vec(0, 0, 1))).size(), 1u);
  // Flat: no inside, and inversion does nothing.
  Invert_Object(p);
  EXPECT_FALSE(Inside_Object(Vec(2, 0, 10), p));
  EXPECT_NEAR(std::fabs(p->Normal_Vector[Z]), 1, 1e-15);
  destroy(p);
}

TEST_F(PolygonTest, TwoSeparatePiecesAndATriangle) {
  Polygon* pieces = polygon({Vec(0, 0, 5), Vec(1, 0, 5), Vec(1, 1, 5), Vec(0, 0, 5), Vec(3, 0, 5), Vec(4, 0, 5),
                             Vec(4, 1, 5), Vec(3, 0, 5)});
  EXPECT_TRUE(hits(pieces, 0.8, 0.2));
  EXPECT_TRUE(hits(pieces, 3.8, 0.2));
  EXPECT_FALSE(hits(pieces, 2, 0.2));
  EXPECT_FALSE(hits(pieces, 0.2, 0.8));
  clear_stats(Stats);
  hits(pieces, 0.8, 0.2);
  hits(pieces, 2, 0.2);
  EXPECT_EQ(Stats[Ray_Polygon_Tests], 2);
  EXPECT_EQ(Stats[Ray_Polygon_Tests_Succeeded], 1);
  destroy(pieces);
}

TEST_F(PolygonTest, DegeneratePointSetsAreIgnored) {
  Polygon* line = polygon({Vec(0, 0, 10), Vec(1, 0, 10), Vec(2, 0, 10), Vec(0, 0, 10)});
  EXPECT_TRUE(line->Flags & DEGENERATE_FLAG);
  EXPECT_EQ(warnings(), "Points in polygon are co-linear. Ignoring polygon.\n");
  for (int a = 0; a < 3; a++) EXPECT_TRUE(std::isfinite(line->BBox.Lower_Left[a]) && line->BBox.Lengths[a] < 1);
  clear_stats(Stats);
  EXPECT_FALSE(hits(line, 1, 0));
  EXPECT_EQ(Stats[Ray_Polygon_Tests], 0);  // not even tested
  Translate(line, Vec(0, 0, 1));
  destroy(line);

  // One point a hair off the plane of the rest, and one a little more.
  std::vector<Vector> off = {Vec(0, 0, 10), Vec(2, 0, 10), Vec(2, 2, 10), Vec(1, 3, 10 + 1e-9), Vec(0, 2, 10 + 1e-3),
                             Vec(0, 0, 10)};
  Polygon* bent = polygon(off);
  EXPECT_TRUE(bent->Flags & DEGENERATE_FLAG);
  EXPECT_FALSE(hits(bent, 1, 1));
  const std::string bent_warning = "Points in polygon are not co-planar. Ignoring polygons.\n";
  EXPECT_EQ(warnings(), "Points in polygon are co-linear. Ignoring polygon.\n" + bent_warning + bent_warning);
  destroy(bent);
}

TEST_F(PolygonTest, ComputingTwiceIsFatal) {
  const std::string text = Fatal_Text_Of([] {
    Polygon* p = polygon(square_with_hole());
    const std::vector<Vector> again = square_with_hole();
    Compute_Polygon(p, 10, again.data());
  });
  EXPECT_NE(text.find("Polygon data already computed."), std::string::npos) << text;
}

TEST_F(PolygonTest, CopiesShareTheirPoints) {
  Polygon* p = polygon(square_with_hole());
  auto* copy = static_cast<Polygon*>(Copy_Object(p));
  EXPECT_EQ(copy->Data, p->Data);
  EXPECT_EQ(p->Data->Users, 2);
  EXPECT_NE(copy->Trans, p->Trans);
  Translate(copy, Vec(10, 0, 0));
  EXPECT_TRUE(hits(p, 2, 0));
  EXPECT_FALSE(hits(copy, 2, 0));
  EXPECT_TRUE(hits(copy, 12, 0));
  destroy(p);
  EXPECT_EQ(copy->Data->Users, 1);
  EXPECT_TRUE(hits(copy, 12, 0));
  destroy(copy);
}

TEST_F(PolygonTest, BoxesAndTransformations) {
  Polygon* p = polygon(square_with_hole());
  Expect_Vector_Near(Box_Lower(p->BBox), Vec(-3, -3, 9.999), 1e-6);
  Expect_Vector_Near(Box_Upper(p->BBox), Vec(3, 3, 10.001), 1e-6);
  Rotate(p, Vec(0, 90, 0));  // z turns to -x: the plane x = 10... now at x = 10
  Expect_Vector_Near(Box_Lower(p->BBox), Vec(9.999, -3, -3), 1e-5);
  destroy(p);
  std::vector<Vector> slanted;
  for (const Vector& v : square_with_hole(0)) slanted.push_back(Vec(v[X], v[Y], 0.3 * v[X] - 0.2 * v[Y] + 1));
  Polygon* s = polygon(slanted);
  Check_Box_Holds_Hits(s, Ray_Fan(Vec(0, 0, 1), 3, 200));
  destroy(s);
  Check_Hits_Move_With([&] { return polygon(slanted); }, Ray_Fan(Vec(0, 0, 1), 3));
}

TEST_F(PolygonTest, Silhouette) {
  // The square with its hole, tipped back and moved off centre.
  Check_Silhouette(
      "polygon",
      [] {
        Polygon* p = polygon(square_with_hole(0));
        Rotate(p, Vec(30, 0, 0));
        Translate(p, Vec(0.4, 0.2, 10));
        return static_cast<SceneObject*>(p);
      },
      [](const Vector& d) {
        // Back into the polygon's plane: undo the move and the turn about x.
        const double c = std::cos(-30 * 3.14159265358979323846 / 180), s = std::sin(-30 * 3.14159265358979323846 / 180);
        auto back = [&](const Vector& v) { return Vec(v[X], c * v[Y] - s * v[Z], s * v[Y] + c * v[Z]); };
        const Vector o = back(Vec(-0.4, -0.2, -10)), dir = back(d);
        const double t = -o[Z] / dir[Z];
        const double x = std::fabs(o[X] + t * dir[X]), y = std::fabs(o[Y] + t * dir[Y]);
        const double outer = std::max(x, y);
        if (std::fabs(outer - 3) < 2e-3 || std::fabs(outer - 1) < 2e-3) return EDGE;
        return (outer < 3 && outer > 1) ? HIT : MISS;
      });
}

TEST_F(PolygonStatement, StatementReadsLoopsAndClosesTheLast) {
  auto* p = static_cast<Polygon*>(parse(
      "polygon { 10, <-3,-3,10>, <3,-3,10>, <3,3,10>, <-3,3,10>, <-3,-3,10>,"
      " <-1,-1,10>, <1,-1,10>, <1,1,10>, <-1,1,10>, <-1,-1,10> }"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Methods, &Polygon_Methods);
  EXPECT_EQ(p->Data->Count, 10);
  EXPECT_FALSE(hits(p, 0, 0));
  EXPECT_TRUE(hits(p, 2, 0));
  destroy(p);
  EXPECT_TRUE(warnings().empty()) << warnings();

  auto* open = static_cast<Polygon*>(parse("polygon {\n 3 <0,0,10> <1,0,10> <0,1,10> }"));
  EXPECT_EQ(open->Data->Count, 4);
  EXPECT_EQ(warnings(), "t.kln:2: warning: Polygon not closed. Closing it.\n");
  EXPECT_TRUE(hits(open, 0.2, 0.2));
  destroy(open);

  // A loop that ends within a hair of its start still ends there: the band beside the
  // hole is not cut by an edge from one loop to the next.
  auto* near = static_cast<Polygon*>(parse(
      "polygon { 10, <-3,-3,10>, <3,-3,10>, <3,3,10>, <-3,3,10>, <-3,-3+5e-11,10>,"
      " <-1,-1,10>, <1,-1,10>, <1,1,10>, <-1,1,10>, <-1,-1,10> }"));
  EXPECT_TRUE(hits(near, -2.5, -2));
  EXPECT_TRUE(hits(near, -1.5, -1.2));
  EXPECT_FALSE(hits(near, 0, 0));
  destroy(near);
}

TEST_F(PolygonStatement, ManyPoints) {
  // A hundred-sided polygon closed by a point computed the same way as its first.
  std::string text = "polygon { 101";
  for (int k = 0; k <= 100; k++) {
    char point[96];
    std::snprintf(point, sizeof point, ", <%.17g, %.17g, 10>", 3 * std::cos(k * 2 * 3.14159265358979323846 / 100),
                  3 * std::sin(k * 2 * 3.14159265358979323846 / 100));
    text += point;
  }
  auto* p = static_cast<Polygon*>(parse(text + " }"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Data->Count, 101);
  EXPECT_TRUE(warnings().empty()) << warnings();
  EXPECT_TRUE(hits(p, 0, 0));
  EXPECT_TRUE(hits(p, 2.9, 0.1));
  EXPECT_FALSE(hits(p, 3.1, 0));
  destroy(p);
}

TEST_F(PolygonStatement, TooFewPointsIsFatal) {
  EXPECT_EQ(fatal_of("polygon {\n 2, <0,0,0>, <1,0,0> }"), "t.kln:2: error: Polygon needs at least three points.");
  // A count far beyond the points given stops at the first missing one.
  EXPECT_EQ(fatal_of("polygon { 1e9, <0,0,0>, <1,0,0>,\n <0,1,0> }"),
            "t.kln:2: error: numeric expression expected but } found instead.\n");
}

}  // namespace
