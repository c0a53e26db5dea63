// Disc: hits between the hole and the rim, the near-depth window, the half-space inside
// test, the stored normal through transformations, boxes, the statement and a silhouette.
#include <gtest/gtest.h>

#include <cmath>

#include "core/statistics.h"
#include "shape_checks.h"
#include "shapes/disc.h"

namespace {

// Tests on this fixture build their discs directly through disc(), while those on DiscStatement
// parse them from statement text.
class DiscTest : public ShapeTest {};
class DiscStatement : public StatementTest {};

void destroy(SceneObject* object) { Destroy_Object_List(object); }

// Builds a disc the way a statement would leave it: unit normal, and squared radii, so radius 2
// with hole 1 stores 4 and 1. The caller owns the result and must hand it to destroy().
Disc* disc(const Vector& centre, const Vector& normal, double radius, double hole = 0) {
  Disc* d = Create_Disc();
  d->Center = centre;
  VNormalize(d->Normal, normal);
  d->oradius2 = radius * radius;
  d->iradius2 = hole * hole;
  Compute_Disc(d);
  return d;
}

TEST_F(DiscTest, HitsLieBetweenTheHoleAndTheRim) {
  Disc* d = disc(Vec(0, 0, 10), Vec(0, 0, 1), 2, 1);
  // Both edges belong to the disc: x = 1 on the hole and x = 2 on the rim count as hits.
  struct Case {
    double x;
    bool hit;
  } cases[] = {{0, false}, {0.99, false}, {1, true}, {1.5, true}, {2, true}, {2.01, false}, {-1.5, true}};
  for (const Case& c : cases) {
    const std::vector<double> depths = Hit_Depths(d, Make_Ray(Vec(c.x, 0, 0), Vec(0, 0, 1)));
    ASSERT_EQ(depths.size(), c.hit ? 1u : 0u) << c.x;
    if (c.hit) {
      EXPECT_NEAR(depths[0], 10, 1e-12);
    }
  }
  // Read here because the rays below would raise the counts too. The four successes are x = 1,
  // 1.5, 2 and -1.5.
  EXPECT_EQ(Stats[Ray_Disc_Tests], 7);
  EXPECT_EQ(Stats[Ray_Disc_Tests_Succeeded], 4);
  // From the back too, and slanting: the crossing at x = 1.5 after 3 along x and 3 along z.
  EXPECT_EQ(Hit_Depths(d, Make_Ray(Vec(1.5, 0, 20), Vec(0, 0, -1))), std::vector<double>{10});
  const std::vector<double> slant = Hit_Depths(d, Make_Ray(Vec(-1.5, 0, 7), Vec(1, 0, 1)));
  ASSERT_EQ(slant.size(), 1u);
  // Depth is distance along the ray, not a multiple of the given direction (1, 0, 1), which would
  // make it 3.
  EXPECT_NEAR(slant[0], 3 * std::sqrt(2.0), 1e-12);
  // In its plane, behind the origin, and nearer than the window.
  EXPECT_TRUE(All_Hits(d, Make_Ray(Vec(-5, 0, 10), Vec(1, 0, 0))).empty());
  EXPECT_TRUE(All_Hits(d, Make_Ray(Vec(1.5, 0, 0), Vec(0, 0, -1))).empty());
  // Here the plane is 0.0005 ahead and is ignored. The next ray starts 0.002 away and must hit, so
  // the limit is held between the two.
  EXPECT_TRUE(All_Hits(d, Make_Ray(Vec(1.5, 0, 9.9995), Vec(0, 0, 1))).empty());
  EXPECT_EQ(Hit_Depths(d, Make_Ray(Vec(1.5, 0, 9.998), Vec(0, 0, 1))).size(), 1u);
  destroy(d);
}

TEST_F(DiscTest, InsideIsEverythingBehindThePlane) {
  Disc* d = disc(Vec(0, 0, 10), Vec(0, 0, 1), 2, 1);
  // Neither radius matters: (100, -50, 9.99) is far beyond the rim and still inside. A point
  // exactly on the plane is outside.
  struct Case {
    Vector p;
    bool inside;
  } cases[] = {{Vec(0, 0, 9), true}, {Vec(100, -50, 9.99), true}, {Vec(1.5, 0, 10), false}, {Vec(0, 0, 11), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Inside_Object(c.p, d) != 0, c.inside) << c.p[X] << "," << c.p[Z];
    Invert_Object(d);
    EXPECT_EQ(Inside_Object(c.p, d) != 0, !c.inside);
    // The second inversion restores the disc for the next case.
    Invert_Object(d);
  }
  destroy(d);
}

TEST_F(DiscTest, NormalFollowsTheTransformations) {
  Disc* d = disc(Vec(0, 0, 0), Vec(0, 0, 1), 1);
  Rotate(d, Vec(90, 0, 0));  // z turns to -y
  Expect_Vector_Near(d->Normal, Vec(0, -1, 0), 1e-12);
  std::vector<Intersection> hits = All_Hits(d, Make_Ray(Vec(0.5, 5, 0), Vec(0, -1, 0)));
  ASSERT_EQ(hits.size(), 1u);
  // The expected normal points the same way as the ray, so it must come back as stored, not turned
  // to face the ray's origin.
  Expect_Vector_Near(Normal_Of(d, hits[0]), Vec(0, -1, 0), 1e-12);
  // A shear leaves the normal normal to the moved plane.
  Matrix m;
  Matrix_Identity(m);
  m[0][1] = 1;  // y gains x
  Apply_Matrix(d, m);
  // The disc lies in y = 0 facing -y. The shear moves that plane to y = x, and -y becomes x - y,
  // which gives (1, -1, 0) before scaling to unit length.
  Vector expected = Vec(1, -1, 0);
  VNormalize(expected, expected);
  Expect_Vector_Near(d->Normal, expected, 1e-12);
  destroy(d);
}

TEST_F(DiscTest, ANonUniformScaleMakesAnEllipse) {
  Disc* d = disc(Vec(0, 0, 0), Vec(0, 0, 1), 1);
  Scale(d, Vec(2, 1, 1));
  Translate(d, Vec(0, 0, 10));
  // The semi-axes are now 2 along x and 1 along y, and the cases lie 0.1 to either side of each.
  struct Case {
    double x, y;
    bool hit;
  } cases[] = {{1.9, 0, true}, {2.1, 0, false}, {0, 0.9, true}, {0, 1.1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(All_Hits(d, Make_Ray(Vec(c.x, c.y, 0), Vec(0, 0, 1))).size(), c.hit ? 1u : 0u) << c.x << "," << c.y;
  // The disc is flat, but its box reaches 0.001 to each side of z = 10 and so keeps some
  // thickness.
  Expect_Vector_Near(Box_Lower(d->BBox), Vec(-2, -1, 9.999), 1e-6);
  Expect_Vector_Near(Box_Upper(d->BBox), Vec(2, 1, 10.001), 1e-6);
  destroy(d);
}

TEST_F(DiscTest, BoxesHoldTheDisc) {
  Disc* flat = disc(Vec(0, 0, 10), Vec(0, 0, 1), 2, 1);
  Expect_Vector_Near(Box_Lower(flat->BBox), Vec(-2, -2, 9.999), 1e-6);
  Expect_Vector_Near(Box_Upper(flat->BBox), Vec(2, 2, 10.001), 1e-6);
  destroy(flat);
  Disc* slanted = disc(Vec(1, 2, 3), Vec(1, -2, 0.5), 1.5);
  Check_Box_Holds_Hits(slanted, Ray_Fan(Vec(1, 2, 3), 1.5, 200));
  destroy(slanted);
}

TEST_F(DiscTest, TransformationsMoveTheHits) {
  Check_Hits_Move_With([] { return disc(Vec(0.5, 0, 1), Vec(0.2, 1, -0.4), 2, 0.5); }, Ray_Fan(Vec(0.5, 0, 1), 2));
}

TEST_F(DiscTest, CopiesAreIndependent) {
  Disc* d = disc(Vec(0, 0, 10), Vec(0, 0, 1), 2);
  auto* copy = static_cast<Disc*>(Copy_Object(d));
  // With a shared transformation, rotating the copy would disturb the original, and both are
  // destroyed separately below.
  EXPECT_NE(copy->Trans, d->Trans);
  Rotate(copy, Vec(0, 90, 0));
  Expect_Vector_Near(d->Normal, Vec(0, 0, 1), 0);
  EXPECT_EQ(Hit_Depths(d, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1))).size(), 1u);
  // The quarter turn carries the copy's centre off the z axis and leaves its plane parallel to
  // this ray.
  EXPECT_TRUE(All_Hits(copy, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1))).empty());
  destroy(d);
  destroy(copy);
}

TEST_F(DiscTest, Silhouette) {
  const Vector centre = Vec(0.3, -0.2, 10);
  Vector normal = Vec(0.3, 0.4, -1);
  VNormalize(normal, normal);
  Check_Silhouette(
      "disc with a hole", [=] { return disc(centre, normal, 2.2, 0.8); },
      [=](const Vector& d) {
        // The ray from the origin meets the plane where t times normal.d equals normal.centre. The
        // direction must not run parallel to the plane, or this divides by zero.
        const double t = VDot(normal, centre) / VDot(normal, d);
        Vector p;
        VScale(p, d, t);
        const double r = VDist(p, centre);
        // Within 0.002 of either circle rounding could decide the answer, so the point counts as
        // edge instead of hit or miss.
        if (std::fabs(r - 0.8) < 2e-3 || std::fabs(r - 2.2) < 2e-3) return EDGE;
        return (r > 0.8 && r < 2.2) ? HIT : MISS;
      });
}

TEST_F(DiscStatement, StatementReadsCentreNormalAndRadii) {
  // The expected values are squares, so radius 2 gives 4 and hole 0.5 gives 0.25. Squaring also
  // drops the sign of the hole written as -(1).
  struct Case {
    const char* text;
    double outer2, hole2;
  } cases[] = {
      {"disc { <0,0,10>, <0,0,-2>, 2 }", 4, 0},
      {"disc { <0,0,10>, <0,0,-2>, 2, 1 }", 4, 1},
      {"disc { <0,0,10> <0,0,-2> 2 1 0.5 }", 4, 0.25},  // the last hole radius wins
      {"disc { <0,0,10>, <0,0,-2>, 2, -(1) }", 4, 1},
      {"disc { <0,0,10>, <0,0,-2>, 2 translate x }", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* d = static_cast<Disc*>(parse(c.text));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Methods, &Disc_Methods);
    Expect_Vector_Near(d->Normal, Vec(0, 0, -1), 0);
    EXPECT_EQ(d->oradius2, c.outer2);
    EXPECT_EQ(d->iradius2, c.hole2);
    destroy(d);
  }
  auto* moved = static_cast<Disc*>(parse("disc { <0,0,10>, z, 2 translate x }"));
  // The shift by 1 along x shows in the box, whose lower x goes from -2 to -1, while Center stays
  // untouched.
  Expect_Vector_Near(Box_Lower(moved->BBox), Vec(-1, -2, 9.999), 1e-6);
  Expect_Vector_Near(moved->Center, Vec(0, 0, 10), 0);  // the centre keeps the statement's value
  destroy(moved);
  EXPECT_EQ(fatal_of("disc { <0,0,10>,\n <0,0,0>, 2 }"), "t.kln:2: error: Degenerate disc normal.");
}

}  // namespace
