// Box: the slab test with its faces and tie rules, normals, uv unfolding, inside tests,
// transformations, boxes and copies.
#include <gtest/gtest.h>

#include <cmath>

#include "core/statistics.h"
#include "shape_support.h"
#include "shapes/box.h"

namespace {

class BoxTest : public ShapeTest {};

Box* make_box(const Vector& a, const Vector& b) {
  Box* box = Create_Box();
  box->Corner1 = a;
  box->Corner2 = b;
  Compute_Box_BBox(box);
  return box;
}

void destroy(SceneObject* object) { Destroy_Object_List(object); }

TEST_F(BoxTest, CreateGivesTheCubeFromMinusOneToOne) {
  Box* box = Create_Box();
  EXPECT_EQ(box->Methods, &Box_Methods);
  EXPECT_EQ(box->Type, 0);
  EXPECT_EQ(box->Trans, nullptr);
  Expect_Vector_Near(box->Corner1, Vec(-1, -1, -1), 0);
  Expect_Vector_Near(box->Corner2, Vec(1, 1, 1), 0);
  Expect_Vector_Near(Box_Lower(box->BBox), Vec(-1, -1, -1), 0);
  Expect_Vector_Near(Box_Upper(box->BBox), Vec(1, 1, 1), 0);
  destroy(box);
}

// The box <-1,-2,-3> .. <1,2,3>, crossed along each axis both ways.
TEST_F(BoxTest, RaysThroughOppositeFacesGetBothFaces) {
  Box* box = make_box(Vec(-1, -2, -3), Vec(1, 2, 3));
  struct Case {
    Vector origin, direction;
    double d1, d2;
    int side1, side2;
  } cases[] = {
      {Vec(-10, 0.5, 0.5), Vec(1, 0, 0), 9, 11, 1, 2},  {Vec(10, 0.5, 0.5), Vec(-1, 0, 0), 9, 11, 2, 1},
      {Vec(0.5, -10, 0.5), Vec(0, 1, 0), 8, 12, 3, 4},  {Vec(0.5, 10, 0.5), Vec(0, -1, 0), 8, 12, 4, 3},
      {Vec(0.5, 0.5, -10), Vec(0, 0, 1), 7, 13, 5, 6},  {Vec(0.5, 0.5, 10), Vec(0, 0, -1), 7, 13, 6, 5},
  };
  for (const Case& c : cases) {
    clear_stats(Stats);
    std::vector<Intersection> hits = All_Hits(box, Make_Ray(c.origin, c.direction));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].Depth, c.d1, 1e-12);
    EXPECT_NEAR(hits[1].Depth, c.d2, 1e-12);
    EXPECT_EQ(hits[0].I1, c.side1);
    EXPECT_EQ(hits[1].I1, c.side2);
    EXPECT_EQ(hits[0].Object, box);
    Vector p;
    VAddScaled(p, c.origin, c.d1, c.direction);
    Expect_Vector_Near(hits[0].IPoint, p, 1e-12);
    EXPECT_EQ(Stats[Ray_Box_Tests], 1);
    EXPECT_EQ(Stats[Ray_Box_Tests_Succeeded], 1);
  }
  destroy(box);
}

TEST_F(BoxTest, RayFromInsideGetsOnlyTheExit) {
  Box* box = make_box(Vec(-1, -1, -1), Vec(1, 1, 1));
  Ray ray = Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1));
  double d1, d2;
  int s1, s2;
  ASSERT_EQ(Intersect_Box(&ray, box, &d1, &d2, &s1, &s2), 1);
  EXPECT_EQ(d1, 0);
  EXPECT_EQ(s1, 0);
  std::vector<Intersection> hits = All_Hits(box, ray);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].Depth, 1, 1e-12);
  EXPECT_EQ(hits[0].I1, 6);
  destroy(box);
}

TEST_F(BoxTest, MissesAndParallelRays) {
  Box* box = make_box(Vec(-1, -1, -1), Vec(1, 1, 1));
  clear_stats(Stats);
  EXPECT_TRUE(All_Hits(box, Make_Ray(Vec(0, 2, -10), Vec(0, 0, 1))).empty());     // outside the y slab
  EXPECT_TRUE(All_Hits(box, Make_Ray(Vec(0, 0, 10), Vec(0, 0, 1))).empty());      // box behind
  EXPECT_TRUE(All_Hits(box, Make_Ray(Vec(-5, 0, -5), Vec(1, 0, -1))).empty());    // passes by
  EXPECT_EQ(Stats[Ray_Box_Tests], 3);
  EXPECT_EQ(Stats[Ray_Box_Tests_Succeeded], 0);
  // Parallel to the x faces and within the slab: only y and z decide.
  EXPECT_EQ(Hit_Depths(box, Make_Ray(Vec(0.9, 0, -10), Vec(0, 0, 1))), std::vector<double>({9, 11}));
  // Along the face plane itself the faces count as inside the slab.
  EXPECT_EQ(Hit_Depths(box, Make_Ray(Vec(1, 0, -10), Vec(0, 0, 1))), std::vector<double>({9, 11}));
  destroy(box);
}

// A ray through an edge takes the face of the axis its direction runs along most.
TEST_F(BoxTest, EdgesAndCornersGoToTheSteepestAxis) {
  Box* box = make_box(Vec(-1, -1, -1), Vec(1, 1, 1));
  struct Case {
    Vector origin, direction;
    int side1, side2;
  } cases[] = {
      {Vec(-1.5, 0, -2), Vec(1, 0, 2), 5, 6},    // enters through the x-z edge, steeper in z
      {Vec(-2, 0, -1.5), Vec(2, 0, 1), 1, 2},    // the same edge, steeper in x
      {Vec(0, -1.5, -2), Vec(0, 1, 2), 5, 6},    // y-z edge, steeper in z
      {Vec(0, -2, -1.5), Vec(0, 2, 1), 3, 4},    // y-z edge, steeper in y
      {Vec(-2, -1.5, 0), Vec(2, 1, 0), 1, 2},    // x-y edge, steeper in x
      {Vec(-1.5, -2, 0), Vec(1, 2, 0), 3, 4},    // x-y edge, steeper in y
      {Vec(-2, -1.75, -1.5), Vec(4, 3, 2), 1, 2},  // through two corners, steepest in x
  };
  for (const Case& c : cases) {
    std::vector<Intersection> hits = All_Hits(box, Make_Ray(c.origin, c.direction));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].I1, c.side1);
    EXPECT_EQ(hits[1].I1, c.side2);
  }
  destroy(box);
}

TEST_F(BoxTest, FlatBoxIsCrossedTwiceAtTheSameDepth) {
  Box* box = make_box(Vec(-2, -2, 10), Vec(2, 2, 10));
  std::vector<Intersection> hits = All_Hits(box, Make_Ray(Vec(0.5, 0.5, 0), Vec(0, 0, 1)));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].Depth, 10, 1e-12);
  EXPECT_NEAR(hits[1].Depth, 10, 1e-12);
  // The flat axis maps to 0 rather than dividing by the missing thickness.
  UV_Vector uv{{-9, -9}};
  Box_UVCoord(uv, box, &hits[0]);
  EXPECT_NEAR(uv[U], 0.625, 1e-12);
  EXPECT_NEAR(uv[V], 0.625, 1e-12);
  destroy(box);
}

TEST_F(BoxTest, NormalsFollowTheFaceAndTheTransform) {
  Box* box = make_box(Vec(-1, -1, -1), Vec(1, 1, 1));
  const Vector expected[] = {Vec(-1, 0, 0), Vec(1, 0, 0), Vec(0, -1, 0), Vec(0, 1, 0), Vec(0, 0, -1), Vec(0, 0, 1)};
  for (int face = 1; face <= 6; face++) {
    Intersection hit{};
    hit.I1 = face;
    Vector n;
    Box_Normal(n, box, &hit);
    Expect_Vector_Near(n, expected[face - 1], 0);
  }
  Scale(box, Vec(1, 4, 1));
  Rotate(box, Vec(0, 0, 45));  // the -x face now faces <-1,-1,0>
  ASSERT_NE(box->Trans, nullptr);
  Intersection hit{};
  hit.I1 = 1;
  Vector n;
  Box_Normal(n, box, &hit);
  Expect_Vector_Near(n, Vec(-std::sqrt(0.5), -std::sqrt(0.5), 0), 1e-12);
  destroy(box);
}

TEST_F(BoxTest, UnknownFaceIsFatal) {
  for (int face : {0, 7}) {
    const std::string text = Fatal_Text_Of([face] {
      Box* box = Create_Box();
      Intersection hit{};
      hit.I1 = face;
      Vector n;
      Box_Normal(n, box, &hit);
    });
    EXPECT_NE(text.find("Unknown box side in Box_Normal().\n"), std::string::npos) << text;
  }
  const std::string text = Fatal_Text_Of([] {
    Box* box = Create_Box();
    Intersection hit{};
    UV_Vector uv;
    Box_UVCoord(uv, box, &hit);
  });
  EXPECT_NE(text.find("Unknown box side in Box_Normal().\n"), std::string::npos) << text;
}

// The faces unfold into a cross: -x, -z, +x, +z along u from -1 to 3; the y faces above
// and below the -z face.
TEST_F(BoxTest, UVUnfoldsTheFacesIntoACross) {
  Box* box = make_box(Vec(0, 0, 0), Vec(2, 4, 8));
  const Vector p = Vec(0.5, 1, 6);  // fractions x 0.25, y 0.25, z 0.75
  struct Case {
    int face;
    double u, v;
  } cases[] = {{1, -0.75, 0.25}, {2, 1.75, 0.25}, {3, 0.25, -0.75}, {4, 0.25, 1.75}, {5, 0.25, 0.25}, {6, 2.75, 0.25}};
  for (const Case& c : cases) {
    Intersection hit{};
    hit.I1 = c.face;
    hit.IPoint = p;
    UV_Vector uv;
    box->Methods->UVCoord(uv, box, &hit);
    EXPECT_NEAR(uv[U], c.u, 1e-12) << c.face;
    EXPECT_NEAR(uv[V], c.v, 1e-12) << c.face;
  }
  destroy(box);
}

TEST_F(BoxTest, InsideIncludesTheFacesAndInvertsWithTheFlag) {
  Box* box = make_box(Vec(-1, -1, -1), Vec(1, 1, 1));
  struct Case {
    Vector p;
    int inside;
  } cases[] = {{Vec(0, 0, 0), 1}, {Vec(1, 1, 1), 1}, {Vec(-1, 0, 0.5), 1}, {Vec(1.001, 0, 0), 0}, {Vec(0, -2, 0), 0}};
  for (const Case& c : cases) EXPECT_EQ(Inside_Object(c.p, box), c.inside);
  Invert_Object(box);
  for (const Case& c : cases) EXPECT_EQ(Inside_Object(c.p, box), !c.inside);
  destroy(box);
}

TEST_F(BoxTest, TranslateAndScaleMoveTheCornersUntilARotation) {
  Box* box = make_box(Vec(-2, -2, 9), Vec(2, 2, 11));
  Translate(box, Vec(1, 0, 0));
  EXPECT_EQ(box->Trans, nullptr);
  Expect_Vector_Near(box->Corner1, Vec(-1, -2, 9), 0);
  Expect_Vector_Near(box->Corner2, Vec(3, 2, 11), 0);

  Scale(box, Vec(-1, 1, -1));  // mirrored: the corners are put back in order
  EXPECT_EQ(box->Trans, nullptr);
  Expect_Vector_Near(box->Corner1, Vec(-3, -2, -11), 0);
  Expect_Vector_Near(box->Corner2, Vec(1, 2, -9), 0);
  Expect_Vector_Near(Box_Lower(box->BBox), Vec(-3, -2, -11), 0);
  Expect_Vector_Near(Box_Upper(box->BBox), Vec(1, 2, -9), 0);
  EXPECT_EQ(Hit_Depths(box, Make_Ray(Vec(0, 0, 0), Vec(0, 0, -1))), std::vector<double>({9, 11}));

  Rotate(box, Vec(0, 0, 0));  // even a zero rotation gives the box a transform
  ASSERT_NE(box->Trans, nullptr);
  Translate(box, Vec(0, 0, 20));  // now composed onto the transform
  Expect_Vector_Near(box->Corner1, Vec(-3, -2, -11), 0);
  EXPECT_EQ(Hit_Depths(box, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1))), std::vector<double>({9, 11}));
  destroy(box);
}

TEST_F(BoxTest, TransformedBoxHitsAreWorldDepthsAndTheBoxHoldsIt) {
  Box* box = make_box(Vec(-1, -1, -1), Vec(1, 1, 1));
  Scale(box, Vec(1, 1, 3));
  Rotate(box, Vec(0, 90, 0));  // the long axis onto x
  Translate(box, Vec(0, 0, 10));
  std::vector<Intersection> hits = All_Hits(box, Make_Ray(Vec(-10, 0, 10), Vec(1, 0, 0)));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].Depth, 7, 1e-9);
  EXPECT_NEAR(hits[1].Depth, 13, 1e-9);
  Expect_Vector_Near(Normal_Of(box, hits[0]), Vec(-1, 0, 0), 1e-12);
  Expect_Vector_Near(Box_Lower(box->BBox), Vec(-3, -1, 9), 1e-5);
  Expect_Vector_Near(Box_Upper(box->BBox), Vec(3, 1, 11), 1e-5);

  Matrix m;
  Matrix_Identity(m);
  m[0][1] = 0.5;  // shear y by x
  Apply_Matrix(box, m);
  for (int corner = 0; corner < 8; corner++) {
    Vector p = Vec(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
    Transform_Point(p, p, box->Trans);
    EXPECT_TRUE(Box_Holds(box->BBox, p));
    EXPECT_TRUE(Inside_Object(p, box));
  }
  destroy(box);
}

// An exit beyond the slab test's far limit has no face: no hit is reported there
// (a face-0 hit would stop the render in Box_Normal).
TEST_F(BoxTest, ExitBeyondTheFarLimitIsNotReported) {
  Box* huge = make_box(Vec(-1e11, -1e11, -1e11), Vec(1e11, 1e11, 1e11));
  EXPECT_TRUE(All_Hits(huge, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1))).empty());
  Box* stretched = make_box(Vec(-1, -1, -1), Vec(1, 1, 1));
  Scale(stretched, Vec(1e11, 1e11, 1e11));
  EXPECT_TRUE(All_Hits(stretched, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1))).empty());
  destroy(huge);
  destroy(stretched);
}

TEST_F(BoxTest, CopiesAreIndependentAndFreeEverything) {
  Box* box = make_box(Vec(0, 0, 0), Vec(1, 1, 1));
  Rotate(box, Vec(10, 20, 30));
  auto* copy = static_cast<Box*>(Copy_Object(box));
  ASSERT_NE(copy->Trans, nullptr);
  EXPECT_NE(copy->Trans, box->Trans);
  Translate(copy, Vec(5, 0, 0));
  EXPECT_TRUE(Inside_Object(Vec(0.2, 0.6, 0.5), box) != Inside_Object(Vec(0.2, 0.6, 0.5), copy));
  destroy(box);
  destroy(copy);
}

}  // namespace
