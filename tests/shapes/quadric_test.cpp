// Quadric: hits with their window, the gradient normal, inside, inversion, the coefficient
// rewrite under transformations and the boxes of axis-aligned quadrics.
#include <gtest/gtest.h>

#include <cmath>

#include "core/statistics.h"
#include "shape_support.h"
#include "shapes/box.h"
#include "shapes/plane.h"
#include "shapes/quadric.h"

namespace {

class QuadricTest : public ShapeTest {};

// The limits lie beyond the 1e10 that an infinite box uses, so they don't cut anything off the
// quadrics built with them.
const Vector NO_LOWER = Vec(-2e10, -2e10, -2e10);
const Vector NO_UPPER = Vec(2e10, 2e10, 2e10);

// The box is derived from the coefficients, so it is computed after all ten are set. The mixed
// terms are those of xy, xz and yz, in that order.
Quadric* make_quadric(const Vector& squares, const Vector& mixed, const Vector& linear, double constant) {
  Quadric* q = Create_Quadric();
  q->Square_Terms = squares;
  q->Mixed_Terms = mixed;
  q->Terms = linear;
  q->Constant = constant;
  Compute_Quadric_BBox(q, NO_LOWER, NO_UPPER);
  return q;
}

// Evaluates the polynomial straight from the stored coefficients, as a reference apart from the
// library's own code. Values up to and including 0 are inside, since the surface counts as inside.
double value(const Quadric* q, const Vector& p) {
  const Vector &s = q->Square_Terms, &m = q->Mixed_Terms, &l = q->Terms;
  return s[X] * p[X] * p[X] + s[Y] * p[Y] * p[Y] + s[Z] * p[Z] * p[Z] + m[X] * p[X] * p[Y] + m[Y] * p[X] * p[Z] +
         m[Z] * p[Y] * p[Z] + l[X] * p[X] + l[Y] * p[Y] + l[Z] * p[Z] + q->Constant;
}

void destroy(SceneObject* object) { Destroy_Object_List(object); }

// Exact comparison works here: 1e10 and 2e10 both fit a float without rounding.
bool infinite(const BBox& b) {
  for (int a = 0; a < 3; a++)
    if (b.Lower_Left[a] != -1e10f || b.Lengths[a] != 2e10f) return false;
  return true;
}

// The default is x^2 + y^2 + z^2 + 1, which is at least 1 everywhere. It has no surface to hit and
// no inside, even for rays through the origin.
TEST_F(QuadricTest, DefaultQuadricHasNoPoints) {
  Quadric* q = Create_Quadric();
  EXPECT_EQ(q->Methods, &Quadric_Methods);
  Expect_Vector_Near(q->Square_Terms, Vec(1, 1, 1), 0);
  EXPECT_EQ(q->Constant, 1);
  EXPECT_TRUE(infinite(q->BBox));
  EXPECT_TRUE(All_Hits(q, Make_Ray(Vec(0, 0, -5), Vec(0, 0, 1))).empty());
  EXPECT_TRUE(All_Hits(q, Make_Ray(Vec(0, 0, 0), Vec(1, 1, 0))).empty());
  for (const Vector& p : {Vec(0, 0, 0), Vec(5, -3, 2)}) EXPECT_FALSE(Inside_Object(p, q));
  destroy(q);
}

TEST_F(QuadricTest, SphereQuadricHitsNormalsInsideAndBox) {
  Quadric* q = make_quadric(Vec(1, 1, 1), Vec(0, 0, 0), Vec(0, 0, 0), -4);  // radius 2
  Expect_Vector_Near(Box_Lower(q->BBox), Vec(-2, -2, -2), 1e-6);
  Expect_Vector_Near(Box_Upper(q->BBox), Vec(2, 2, 2), 1e-6);
  Translate(q, Vec(0, 0, 10));
  Expect_Vector_Near(Box_Lower(q->BBox), Vec(-2, -2, 8), 1e-6);

  clear_stats(Stats);
  // The ray passes 1 above the centre of a sphere of radius 2, so half the chord is sqrt(4 - 1)
  // and the hits lie that far before and behind z = 10.
  std::vector<Intersection> hits = All_Hits(q, Make_Ray(Vec(0, 1, 0), Vec(0, 0, 1)));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(Stats[Ray_Quadric_Tests], 1);
  EXPECT_EQ(Stats[Ray_Quadric_Tests_Succeeded], 1);
  const double h = std::sqrt(3.0);
  EXPECT_NEAR(std::min(hits[0].Depth, hits[1].Depth), 10 - h, 1e-9);
  EXPECT_NEAR(std::max(hits[0].Depth, hits[1].Depth), 10 + h, 1e-9);
  for (Intersection& hit : hits) {
    // On a sphere the unit normal is the point minus the centre, divided by the radius: subtract
    // 10 from z, then halve.
    Vector expected = hit.IPoint;
    expected[Z] -= 10;
    VScaleEq(expected, 0.5);
    Expect_Vector_Near(Normal_Of(q, hit), expected, 1e-9);
  }
  EXPECT_TRUE(All_Hits(q, Make_Ray(Vec(0, 2.5, 0), Vec(0, 0, 1))).empty());
  // A tangent ray: the discriminant is exactly 0.
  clear_stats(Stats);
  // Both roots fall on the point (0, 2, 10), and the ray counts as a miss, in the hit list and in
  // the statistics.
  EXPECT_TRUE(All_Hits(q, Make_Ray(Vec(0, 2, 0), Vec(0, 0, 1))).empty());
  EXPECT_EQ(Stats[Ray_Quadric_Tests_Succeeded], 0);
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 11.9), q));
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 12), q));  // the surface is inside
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 12.1), q));
  destroy(q);
}

// The first ray enters at 0.0005, which is dropped, and leaves at 2.0005, which stays. The second
// enters at 0.002 and keeps both, so the smallest accepted depth lies between those two entries.
TEST_F(QuadricTest, HitsNearerThanTheWindowAreDropped) {
  Quadric* q = make_quadric(Vec(1, 1, 1), Vec(0, 0, 0), Vec(0, 0, 0), -1);
  EXPECT_EQ(Hit_Depths(q, Make_Ray(Vec(0, 0, -1.0005), Vec(0, 0, 1))).size(), 1u);  // entry at 0.0005
  EXPECT_EQ(Hit_Depths(q, Make_Ray(Vec(0, 0, -1.002), Vec(0, 0, 1))).size(), 2u);
  destroy(q);
}

TEST_F(QuadricTest, AsymptoticRayGetsOneHitAtMost) {
  // The paraboloid z = x^2 + y^2 seen along its axis: a = 0, one crossing.
  Quadric* q = make_quadric(Vec(1, 1, 0), Vec(0, 0, 0), Vec(0, 0, -1), 0);
  // With x = 0.5 and y = 0 the equation becomes 0.25 - z = 0, which is linear along the ray: one
  // root, at depth 5.25.
  std::vector<Intersection> hits = All_Hits(q, Make_Ray(Vec(0.5, 0, -5), Vec(0, 0, 1)));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].IPoint[Z], 0.25, 1e-12);
  // The gradient is (2x, 2y, -1), which at x = 0.5 and y = 0 is (1, 0, -1) before normalizing.
  Vector expected = Vec(1, 0, -1);
  VNormalize(expected, expected);
  Expect_Vector_Near(Normal_Of(q, hits[0]), expected, 1e-12);
  // The cylinder x^2 + y^2 = 1 along its axis: a = 0 and b = 0, nothing.
  Quadric* cylinder = make_quadric(Vec(1, 1, 0), Vec(0, 0, 0), Vec(0, 0, 0), -1);
  // The ray runs inside the cylinder for its whole length: the polynomial stays at 0.25 - 1 =
  // -0.75 and doesn't reach 0.
  EXPECT_TRUE(All_Hits(cylinder, Make_Ray(Vec(0.5, 0, -5), Vec(0, 0, 1))).empty());
  destroy(q);
  destroy(cylinder);
}

// At the apex of a cone the gradient (2x, 2y, -2z) is zero and can't be normalized, so the normal
// falls back to a fixed unit vector.
TEST_F(QuadricTest, ZeroGradientNormalIsX) {
  Quadric* cone = make_quadric(Vec(1, 1, -1), Vec(0, 0, 0), Vec(0, 0, 0), 0);
  Intersection hit{};  // the apex
  Vector n;
  Quadric_Normal(n, cone, &hit);
  Expect_Vector_Near(n, Vec(1, 0, 0), 0);
  destroy(cone);
}

TEST_F(QuadricTest, InvertingTwiceRestoresCoefficientsAndFlag) {
  // Ten different coefficients make a skipped or exchanged one show up after the sign change.
  Quadric* q = make_quadric(Vec(1, 2, 3), Vec(4, 5, 6), Vec(7, 8, 9), -10);
  Invert_Object(q);
  EXPECT_EQ(q->Flags & INVERTED_FLAG, INVERTED_FLAG);
  Expect_Vector_Near(q->Square_Terms, Vec(-1, -2, -3), 0);
  Expect_Vector_Near(q->Mixed_Terms, Vec(-4, -5, -6), 0);
  Expect_Vector_Near(q->Terms, Vec(-7, -8, -9), 0);
  EXPECT_EQ(q->Constant, 10);
  Invert_Object(q);
  EXPECT_EQ(q->Flags & INVERTED_FLAG, 0u);
  Expect_Vector_Near(q->Square_Terms, Vec(1, 2, 3), 0);
  EXPECT_EQ(q->Constant, -10);

  // Negating the polynomial swaps the sides but leaves 0 at 0, which is why a surface point stays
  // inside.
  Quadric* ball = make_quadric(Vec(1, 1, 1), Vec(0, 0, 0), Vec(0, 0, 0), -1);
  Invert_Object(ball);
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 0), ball));
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 1), ball));  // the surface is inside both times
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 2), ball));
  destroy(q);
  destroy(ball);
}

// A general quadric keeps its value at moved points: q'(T p) = q(p).
TEST_F(QuadricTest, TransformationsRewriteTheCoefficients) {
  // The off-diagonal entries skew the axes, so the last case covers a map that is not a plain
  // move, turn or stretch.
  Matrix m;
  Matrix_Identity(m);
  m[0][1] = 0.4;
  m[2][0] = -0.2;
  m[3][1] = 3;
  // Each case pairs an operation on the object with the transform that moves a point the same way.
  // The scale has a negative factor, so it mirrors as well.
  struct Case {
    const char* name;
    std::function<void(SceneObject*)> apply;
    Transform t;
  } cases[4];
  cases[0] = {"translate", [](SceneObject* o) { Translate(o, Vec(1, -2, 3)); }, {}};
  Translation_Transform(&cases[0].t, Vec(1, -2, 3));
  cases[1] = {"rotate", [](SceneObject* o) { Rotate(o, Vec(15, 25, 35)); }, {}};
  Rotation_Transform(&cases[1].t, Vec(15, 25, 35));
  cases[2] = {"scale", [](SceneObject* o) { Scale(o, Vec(2, 0.5, -1)); }, {}};
  Scaling_Transform(&cases[2].t, Vec(2, 0.5, -1));
  cases[3] = {"matrix", [&](SceneObject* o) { Apply_Matrix(o, m); }, {}};
  Matrix_To_Transform(&cases[3].t, m);
  for (Case& c : cases) {
    Quadric* q = make_quadric(Vec(1, -2, 3), Vec(0.5, -1, 2), Vec(1, 2, -3), -4);
    // A plain struct copy keeps the old coefficients for comparison. It is not destroyed, because
    // whatever pointers it holds belong to q.
    Quadric before = *q;
    c.apply(q);
    for (const Vector& p : {Vec(0, 0, 0), Vec(1, 2, 3), Vec(-2, 0.5, 1)}) {
      Vector moved;
      Transform_Point(moved, p, &c.t);
      // For the translation, the origin moves to (1, -2, 3), and the rewritten quadric must give
      // -4 there, the old constant.
      EXPECT_NEAR(value(q, moved), value(&before, p), 1e-9) << c.name;
    }
    destroy(q);
  }
}

// After a rotation the box comes from turning the old box, not from the rotated surface. Half
// sizes 1 and 2 turned by 45 degrees give 3 / sqrt 2 = 2.12 in x and y, although the ellipsoid
// itself reaches about 1.58.
TEST_F(QuadricTest, RotatedQuadricKeepsItsRefittedBox) {
  Quadric* q = make_quadric(Vec(1, 0.25, 1), Vec(0, 0, 0), Vec(0, 0, 0), -1);  // semi-axes 1, 2, 1
  Expect_Vector_Near(Box_Upper(q->BBox), Vec(1, 2, 1), 1e-6);
  BBox expected = q->BBox;
  Transform rotation;
  Rotation_Transform(&rotation, Vec(0, 0, 45));
  Recompute_BBox(&expected, &rotation);
  Rotate(q, Vec(0, 0, 45));
  EXPECT_NE(q->Mixed_Terms[X], 0);
  Expect_Vector_Near(Box_Lower(q->BBox), Box_Lower(expected), 0);
  Expect_Vector_Near(Box_Upper(q->BBox), Box_Upper(expected), 0);
  // Cross terms: a new computation leaves the box alone.
  EXPECT_FALSE(Compute_Quadric_BBox(q, NO_LOWER, NO_UPPER));
  Expect_Vector_Near(Box_Upper(q->BBox), Box_Upper(expected), 0);
  destroy(q);
}

TEST_F(QuadricTest, AxisAlignedShapesGetTheirBoxes) {
  // The upper z limit differs from the others, so a box that was cut by the limits can be told
  // from one that was not.
  const Vector lo = Vec(-10, -10, -10), hi = Vec(10, 10, 4);
  // An ellipsoid's half sizes are sqrt(-constant / square): 0.25 z^2 = 1 gives z = 2. A cone is
  // measured where the limits cut it: x^2 = 4 y^2 + z^2 at x = 10 reaches y = 5 and z = 10, and
  // the z limit then lowers the upper side to 4. The last two shapes simply get the limits.
  struct Case {
    const char* name;
    Vector squares, linear;
    double constant;
    Vector lower, upper;
  } cases[] = {
      {"ellipsoid", Vec(1, 4, 0.25), Vec(0, 0, 0), -1, Vec(-1, -0.5, -2), Vec(1, 0.5, 2)},
      {"moved ellipsoid", Vec(1, 1, 1), Vec(-2, 0, 4), 1, Vec(-1, -2, -4), Vec(3, 2, 0)},  // centre <1,0,-2>, r 2
      {"cylinder along x", Vec(0, 1, 1), Vec(0, 0, 0), -4, Vec(-10, -2, -2), Vec(10, 2, 2)},
      {"cylinder along y", Vec(1, 0, 1), Vec(0, 0, 0), -4, Vec(-2, -10, -2), Vec(2, 10, 2)},
      {"cylinder along z", Vec(1, 1, 0), Vec(0, 0, 0), -4, Vec(-2, -2, -10), Vec(2, 2, 4)},
      {"cone along x", Vec(1, -4, -1), Vec(0, 0, 0), 0, Vec(-10, -5, -10), Vec(10, 5, 4)},
      {"cone along y", Vec(1, -1, 4), Vec(0, 0, 0), 0, Vec(-10, -10, -5), Vec(10, 10, 4)},
      {"cone along z", Vec(1, 4, -1), Vec(0, 0, 0), 0, Vec(-10, -5, -10), Vec(10, 5, 4)},
      {"hyperboloid", Vec(1, 1, -1), Vec(0, 0, 0), -1, lo, hi},
      {"paraboloid", Vec(1, 1, 0), Vec(0, 0, -1), 0, lo, hi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Quadric* q = Create_Quadric();
    q->Square_Terms = c.squares;
    q->Terms = c.linear;
    q->Constant = c.constant;
    Compute_Quadric_BBox(q, lo, hi);
    Expect_Vector_Near(Box_Lower(q->BBox), c.lower, 1e-5);
    Expect_Vector_Near(Box_Upper(q->BBox), c.upper, 1e-5);
    destroy(q);
  }
}

TEST_F(QuadricTest, BoxesWithAHugeSideAreInfinite) {
  // The cylinder is bounded by 1 in x and y but not along z, and that one side makes the whole box
  // infinite.
  Quadric* cylinder = make_quadric(Vec(1, 1, 0), Vec(0, 0, 0), Vec(0, 0, 0), -1);
  EXPECT_TRUE(infinite(cylinder->BBox));
  destroy(cylinder);
}

TEST_F(QuadricTest, CylinderClippedByABoxTakesTheBoxAlongItsAxis) {
  Quadric* q = Create_Quadric();
  q->Square_Terms = Vec(1, 1, 0);
  q->Constant = -1;
  Box* clip = Create_Box();
  clip->Corner1 = Vec(-5, -5, 2);
  clip->Corner2 = Vec(5, 5, 3);
  Compute_Box_BBox(clip);
  // The clip supplies the z range that the cylinder lacks, 2 to 3, while x and y keep the tighter
  // radius 1 and not the clip's 5. The clip now hangs on q, and only q is destroyed at the end.
  q->Clip = clip;
  Compute_Quadric_BBox(q, NO_LOWER, NO_UPPER);
  Expect_Vector_Near(Box_Lower(q->BBox), Vec(-1, -1, 2), 1e-6);
  Expect_Vector_Near(Box_Upper(q->BBox), Vec(1, 1, 3), 1e-6);
  destroy(q);
}

TEST_F(QuadricTest, PlaneBoxLimitsOnlyAxisNormals) {
  Plane* up = Create_Plane();  // y <= 3
  // With its normal along y, the plane holds the points with y + Distance <= 0, so -3 means y <=
  // 3. That limits one side of one axis, and inverting the plane moves the limit to the other
  // side.
  up->Distance = -3;
  Vector lo, hi;
  quadric_plane_box(up, lo, hi);
  Expect_Vector_Near(lo, Vec(-1e10, -1e10, -1e10), 0);
  Expect_Vector_Near(hi, Vec(1e10, 3, 1e10), 0);
  Invert_Object(up);  // y >= 3
  quadric_plane_box(up, lo, hi);
  Expect_Vector_Near(lo, Vec(-1e10, 3, -1e10), 0);
  Expect_Vector_Near(hi, Vec(1e10, 1e10, 1e10), 0);
  Plane* slanted = Create_Plane();
  // x + y <= 0 leaves each coordinate free on its own, so the box stays without limits.
  VNormalize(slanted->Normal_Vector, Vec(1, 1, 0));
  quadric_plane_box(slanted, lo, hi);
  Expect_Vector_Near(lo, Vec(-1e10, -1e10, -1e10), 0);
  Expect_Vector_Near(hi, Vec(1e10, 1e10, 1e10), 0);
  destroy(up);
  destroy(slanted);
}

// The box of the outside of a sphere bounds its surface, not its inside: it must not be
// reported as holding the inside.
TEST_F(QuadricTest, BoxHoldsTheInsideOnlyWhenTheSolidIsTheBoundedSide) {
  // Negating the ball's coefficients gives the solid 1 - x^2 - y^2 - z^2 <= 0, everything from
  // radius 1 outwards, which a box of half size 1 can't hold.
  struct Case {
    const char* name;
    Vector squares;
    double constant;
    bool holds;
  } cases[] = {
      {"ball", Vec(1, 1, 1), -1, true},
      {"outside of a ball", Vec(-1, -1, -1), 1, false},
      {"solid cylinder", Vec(1, 0, 1), -1, true},
      {"outside of a cylinder", Vec(-1, 0, -1), 1, false},
      {"double cone around x, solid outside", Vec(1, -1, -1), 0, false},
      {"double cone around x, solid inside", Vec(-1, 1, 1), 0, true},
      {"double cone around y, solid inside", Vec(1, -1, 1), 0, true},
      {"double cone around y, solid outside", Vec(-1, 1, -1), 0, false},
  };
  for (const Case& c : cases) {
    Quadric* q = Create_Quadric();
    q->Square_Terms = c.squares;
    q->Constant = c.constant;
    BBox inside{};
    // The return value tells whether the box written through the last argument holds the solid
    // within the limits. When it is false, that box is not looked at.
    EXPECT_EQ(Compute_Quadric_BBox(q, Vec(-10, -10, -10), Vec(10, 10, 10), &inside), c.holds) << c.name;
    if (c.holds) {
      // Sample the solid within the limits: every point lies in the box.
      for (double x = -10; x <= 10; x += 2.5)
        for (double y = -10; y <= 10; y += 2.5)
          for (double z = -10; z <= 10; z += 2.5)
            if (Inside_Object(Vec(x, y, z), q)) {
              EXPECT_TRUE(Box_Holds(inside, Vec(x, y, z))) << c.name;
            }
    }
    destroy(q);
  }
}

TEST_F(QuadricTest, CopiesAreIndependent) {
  Quadric* q = make_quadric(Vec(1, 1, 1), Vec(0, 0, 0), Vec(0, 0, 0), -1);
  auto* copy = static_cast<Quadric*>(Copy_Object(q));
  // Moving the copy must rewrite just its own coefficients: at the origin its value becomes 25 - 1
  // = 24, while the original keeps -1.
  Translate(copy, Vec(0, 0, 5));
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 0), q));
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 0), copy));
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 5), copy));
  destroy(q);
  destroy(copy);
}

}  // namespace
