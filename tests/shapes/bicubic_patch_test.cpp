// Bicubic patch: a flat patch and the saddle z = xy (both exactly representable) hit by
// every patch type at the depths, uv pairs and normals the surface has; the splitting tree
// under flatness and the step counts; Bezier clipping's rejections and near window; the
// ray planes; transformations; the statement with its warnings and errors; a silhouette.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/memory.h"
#include "core/statistics.h"
#include "shape_checks.h"
#include "shapes/bicubic_patch.h"

namespace {

class BicubicTest : public ShapeTest {};
class BicubicStatement : public StatementTest {};

// Control points of a patch over [-2, 2]^2: x = -2 + 4j/3 along the rows, y = -2 + 4i/3
// across them, and z = 10 + k x y.  A function bilinear in x and y has these equally spaced
// values as its Bezier control points, so the patch is exactly that surface.
BicubicPatch* patch(int type, double k = 0, int u_steps = 3, int v_steps = 3, double flatness = 0) {
  BicubicPatch* p = Create_Bicubic_Patch();
  p->Patch_Type = type;
  p->U_Steps = u_steps;
  p->V_Steps = v_steps;
  p->Flatness = flatness;
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      const double x = -2 + 4.0 * j / 3, y = -2 + 4.0 * i / 3;
      p->Control_Points[4 * i + j] = Vec(x, y, 10 + k * x * y);
    }
  }
  if (type == 3) {
    p->Weights = MEM_NEW_ARRAY(double, 16, "bicubic patch");
    for (int n = 0; n < 16; n++) p->Weights[n] = 1;
  }
  Compute_Bicubic_Patch(p);
  Compute_Bicubic_Patch_BBox(p);
  return p;
}

void count_leaves(const BezierNode* node, int* leaves, std::vector<const BezierLeaf*>* list = nullptr) {
  if (node->Node_Type == BEZIER_LEAF_NODE) {
    ++*leaves;
    if (list) list->push_back(static_cast<const BezierLeaf*>(node->Node_Data));
    return;
  }
  auto* const* children = static_cast<BezierNode* const*>(node->Node_Data);
  for (int k = 0; k < node->Child_Count; k++) count_leaves(children[k], leaves, list);
}

TEST_F(BicubicTest, EveryTypeMeetsTheSurfaceWhereItIs) {
  struct Case {
    double k;  // z = 10 + k x y
    Vector origin;
  } cases[] = {
      {0, Vec(0.3, -0.7, 0)}, {0, Vec(-1.9, 1.2, 2)}, {0, Vec(1.4, 1.4, -3)},
      {0.25, Vec(1.2, 1.5, 0)}, {0.25, Vec(-1.7, 0.6, 0)}, {0.25, Vec(0.1, -1.3, 4)},
  };
  for (int type = 0; type < 4; type++) {
    for (const Case& c : cases) {
      SCOPED_TRACE("type " + std::to_string(type) + " k " + std::to_string(c.k) + " at " +
                   std::to_string(c.origin[X]) + "," + std::to_string(c.origin[Y]));
      BicubicPatch* p = patch(type, c.k);
      const std::vector<Intersection> hits = All_Hits(p, Make_Ray(c.origin, Vec(0, 0, 1)));
      ASSERT_FALSE(hits.empty());
      const double x = c.origin[X], y = c.origin[Y];
      const double z = 10 + c.k * x * y;
      // Types 0 and 1 meet flat triangles 1/8 of the patch wide, clipping a width of 0.01.
      const double tolerance = c.k == 0 ? 1e-9 : (type < 2 ? 0.02 : 0.01);
      for (const Intersection& h : hits) {
        EXPECT_NEAR(h.Depth, z - c.origin[Z], tolerance);
        EXPECT_NEAR(h.IPoint[X], x, type < 2 ? 1e-9 : 0.01);
        EXPECT_NEAR(h.IPoint[Y], y, type < 2 ? 1e-9 : 0.01);
        // Default uv corners: u along the rows (x), v across them (y).
        EXPECT_NEAR(h.Iuv[U], (x + 2) / 4, type < 2 ? 1e-6 : 0.005);
        EXPECT_NEAR(h.Iuv[V], (y + 2) / 4, type < 2 ? 1e-6 : 0.005);
        // Tv x Tu = (4y k, 4x k, -4) * 4: the surface's normal turned towards -z.
        Vector n = Vec(c.k * y, c.k * x, -1);
        VNormalize(n, n);
        Expect_Vector_Near(h.INormal, n, c.k == 0 ? 1e-9 : 0.01);
        Intersection copy = h;
        Expect_Vector_Near(Normal_Of(p, copy), h.INormal, 0);
      }
      Destroy_Object_List(p);
    }
  }
}

TEST_F(BicubicTest, RaysBesideThePatchMiss) {
  const Vector origins[] = {Vec(2.1, 0, 0), Vec(0, -2.2, 0), Vec(3, 3, 0)};
  for (int type = 0; type < 4; type++) {
    BicubicPatch* p = patch(type, 0.25);
    for (const Vector& o : origins) EXPECT_TRUE(All_Hits(p, Make_Ray(o, Vec(0, 0, 1))).empty()) << type;
    // Away from the patch.
    EXPECT_TRUE(All_Hits(p, Make_Ray(Vec(0, 0, 0), Vec(0, 0, -1))).empty()) << type;
    Destroy_Object_List(p);
  }
  EXPECT_EQ(Stats[Ray_Bicubic_Tests], 16);
  EXPECT_EQ(Stats[Ray_Bicubic_Tests_Succeeded], 0);
}

TEST_F(BicubicTest, ClippingDropsHitsNearTheOrigin) {
  // Accuracy 0.01: hits nearer than 0.04 belong to the surface the ray starts on.
  for (double start : {9.97, 9.95}) {
    BicubicPatch* p = patch(2);
    const bool expected = 10 - start > 0.04;
    EXPECT_EQ(!All_Hits(p, Make_Ray(Vec(0.2, 0.1, start), Vec(0, 0, 1))).empty(), expected) << start;
    Destroy_Object_List(p);
  }
}

TEST_F(BicubicTest, RayPlanesHoldTheRay) {
  const Vector directions[] = {Vec(1, 0, 0), Vec(-1, 0, 0), Vec(0, 1, 0), Vec(0, 0, -1), Vec(0.3, -0.5, 0.8)};
  const Vector o = Vec(1, 2, 3);
  for (const Vector& raw : directions) {
    Vector d;
    VNormalize(d, raw);
    Vector n1, n2;
    double d1, d2;
    Compute_Ray_Planes(o, d, n1, &d1, n2, &d2);
    EXPECT_NEAR(VLength(n1), 1, 1e-12);
    EXPECT_NEAR(VLength(n2), 1, 1e-12);
    EXPECT_NEAR(VDot(n1, d), 0, 1e-12);
    EXPECT_NEAR(VDot(n2, d), 0, 1e-12);
    Vector p;
    VAddScaled(p, o, 7, d);
    EXPECT_NEAR(VDot(n1, p) + d1, 0, 1e-12);
    EXPECT_NEAR(VDot(n2, p) + d2, 0, 1e-12);
  }
  // Along -x the clipping still finds a patch standing across the x axis.
  BicubicPatch* p = patch(2);
  Rotate(p, Vec(0, 90, 0));
  EXPECT_EQ(All_Hits(p, Make_Ray(Vec(20, 0.3, 0.2), Vec(-1, 0, 0))).size(), 1u);
  Destroy_Object_List(p);
}

TEST_F(BicubicTest, TreeFollowsFlatnessAndSteps) {
  struct Case {
    double k, flatness;
    int u_steps, v_steps, leaves;
  } cases[] = {
      {0.25, 0, 3, 3, 64}, {0.25, 0, 2, 0, 4}, {0.25, 0, 0, 2, 4}, {0.25, 0, 1, 3, 16},
      {0, 0.1, 3, 3, 1},   {0.25, 0, 0, 0, 1},
      // z = xy bends by 0.25 * 16 / 4 = 1 over the patch; halving four times in all brings
      // it within 0.1.
      {0.25, 0.1, 5, 5, 0},
  };
  for (const Case& c : cases) {
    BicubicPatch* p = patch(1, c.k, c.u_steps, c.v_steps, c.flatness);
    ASSERT_NE(p->Tree, nullptr);
    int leaves = 0;
    std::vector<const BezierLeaf*> list;
    count_leaves(p->Tree, &leaves, &list);
    if (c.leaves > 0) {
      EXPECT_EQ(leaves, c.leaves) << c.u_steps << " " << c.v_steps;
    } else {
      EXPECT_GT(leaves, 1);
      EXPECT_LT(leaves, 1024);
    }
    // u_steps halves across the rows (v), v_steps along them (u).
    for (const BezierLeaf* leaf : list) {
      if (c.flatness > 0) break;
      EXPECT_FLOAT_EQ(leaf->V_Max - leaf->V_Min, std::ldexp(1.0, -std::min(c.u_steps, 3)));
      EXPECT_FLOAT_EQ(leaf->U_Max - leaf->U_Min, std::ldexp(1.0, -std::min(c.v_steps, 3)));
    }
    Destroy_Object_List(p);
  }
}

TEST_F(BicubicTest, BoxHoldsThePatch) {
  BicubicPatch* p = patch(1, 0.25);
  Expect_Vector_Near(Box_Lower(p->BBox), Vec(-2, -2, 9), 1e-6);
  Expect_Vector_Near(Box_Upper(p->BBox), Vec(2, 2, 11), 1e-6);
  Check_Box_Holds_Hits(p, Ray_Fan(Vec(0, 0, 10), 2.5, 80));
  Destroy_Object_List(p);
}

// The patch has no transform of its own: its points move, and so do its hits.  The rays
// keep clear of the edges of the leaf triangles, where rounding decides between one hit
// and two.
TEST_F(BicubicTest, TransformationsMoveTheHits) {
  const Vector origins[] = {Vec(0.3, 0.45, 0), Vec(-1.1, 1.35, 0), Vec(1.8, -0.3, 0)};
  for (const Motion_Case& m : Motion_Cases()) {
    SCOPED_TRACE(m.name);
    for (int type : {0, 1, 2}) {
      BicubicPatch* still = patch(type, 0.25);
      BicubicPatch* moved = patch(type, 0.25);
      m.apply(moved);
      for (const Vector& o : origins) {
        const std::vector<Intersection> a = All_Hits(still, Make_Ray(o, Vec(0, 0, 1)));
        Vector mo, md;
        Transform_Point(mo, o, &m.t);
        Transform_Direction(md, Vec(0, 0, 1), &m.t);
        const std::vector<Intersection> b = All_Hits(moved, Make_Ray(mo, md));
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u) << "type " << type << " origin " << o[X] << "," << o[Y];
        Vector expected;
        Transform_Point(expected, a[0].IPoint, &m.t);
        // Clipping converges to a width, not a point.
        Expect_Vector_Near(b[0].IPoint, expected, type < 2 ? 1e-9 : 0.03);
      }
      Destroy_Object_List(still);
      Destroy_Object_List(moved);
    }
  }
}

TEST_F(BicubicTest, CopiesAreIndependent) {
  for (int type : {1, 3}) {
    BicubicPatch* p = patch(type, 0.25);
    auto* copy = static_cast<BicubicPatch*>(Copy_Object(p));
    if (type == 1) {
      EXPECT_NE(copy->Tree, p->Tree);
    } else {
      EXPECT_NE(copy->Weights, p->Weights);
    }
    Translate(copy, Vec(0, 0, 5));
    const Ray ray = Make_Ray(Vec(0.5, 0.5, 0), Vec(0, 0, 1));
    EXPECT_NEAR(Hit_Depths(p, ray).front(), 10 + 0.25 * 0.25, 0.02);
    EXPECT_NEAR(Hit_Depths(copy, ray).front(), 15 + 0.25 * 0.25, 0.02);
    Destroy_Object_List(p);
    Destroy_Object_List(copy);
  }
}

TEST_F(BicubicTest, Silhouette) {
  // The flat patch seen straight on: the square |x|, |y| < 2 at z = 10.
  Check_Silhouette(
      "flat patch", [] { return static_cast<SceneObject*>(patch(1, 0, 2, 2)); },
      [](const Vector& d) {
        const double x = d[X] * 10 / d[Z], y = d[Y] * 10 / d[Z];
        const double m = std::fmax(std::fabs(x), std::fabs(y));
        return m < 1.99 ? HIT : m > 2.01 ? MISS : EDGE;
      });
}

std::string flat_points(const char* extra = "") {
  std::string text;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, " <%g, %g, 10%s>", -2 + 4.0 * j / 3, -2 + 4.0 * i / 3, extra);
      text += buffer;
    }
  return text;
}

TEST_F(BicubicStatement, StatementReadsParametersPointsAndCorners) {
  auto* p = static_cast<BicubicPatch*>(parse("bicubic_patch { type 1 flatness 0.5 u_steps 2 v_steps 3" + flat_points() + " }"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Methods, &Bicubic_Patch_Methods);
  EXPECT_EQ(p->Type & PATCH_OBJECT, PATCH_OBJECT);
  EXPECT_EQ(p->Patch_Type, 1);
  EXPECT_EQ(p->Flatness, 0.5);
  EXPECT_EQ(p->U_Steps, 2);
  EXPECT_EQ(p->V_Steps, 3);
  EXPECT_EQ(p->Accuracy, 0.01);
  Expect_Vector_Near(p->Control_Points[6], Vec(-2 + 8.0 / 3, -2 + 4.0 / 3, 10), 1e-5);
  ASSERT_NE(p->Tree, nullptr);
  Destroy_Object_List(p);
  EXPECT_TRUE(warnings().empty()) << warnings();

  // Weighted points, an accuracy and uv corners with the edition; the old bare-number form.
  p = static_cast<BicubicPatch*>(parse("#version unofficial Quorvan 0.7;\nbicubic_patch { type 3 accuracy 0.001" +
                                       flat_points(", 2") + " uv_vectors <0,0> <2,0> <2,2> <0,2> }"));
  EXPECT_EQ(p->Accuracy, 0.001);
  ASSERT_NE(p->Weights, nullptr);
  EXPECT_EQ(p->Weights[15], 2);
  const std::vector<Intersection> hits = All_Hits(p, Make_Ray(Vec(0, 1, 0), Vec(0, 0, 1)));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].Iuv[U], 1, 0.002);
  EXPECT_NEAR(hits[0].Iuv[V], 1.5, 0.002);
  Destroy_Object_List(p);
  struct Old {
    const char* head;
    int type, u_steps, v_steps;
    double flatness;
  } old[] = {{"0 3 2", 0, 3, 2, 0.1}, {"2 0.4 1 2", 2, 1, 2, 0.4}, {"1, 2, 3,", 1, 2, 3, 0.1}};
  for (const Old& o : old) {
    p = static_cast<BicubicPatch*>(parse(std::string("bicubic_patch { ") + o.head + flat_points() + " }"));
    EXPECT_EQ(p->Patch_Type, o.type);
    EXPECT_EQ(p->U_Steps, o.u_steps);
    EXPECT_EQ(p->V_Steps, o.v_steps);
    EXPECT_EQ(p->Flatness, o.flatness);
    Destroy_Object_List(p);
  }
  EXPECT_NE(warnings().find("t.kln:1: warning: Should use keywords for bicubic parameters."), std::string::npos) << warnings();
  // A width of 0 could never be reached: the finest width stands for it, and the clipping
  // ends with the hit.
  p = static_cast<BicubicPatch*>(
      parse("#version unofficial Quorvan 0.7;\nbicubic_patch { type 2 accuracy 0" + flat_points() + " }"));
  EXPECT_EQ(p->Accuracy, MIN_BICUBIC_ACCURACY);
  EXPECT_NEAR(Hit_Depths(p, Make_Ray(Vec(0.3, 0.2, 0), Vec(0, 0, 1))).front(), 10, 1e-9);
  Destroy_Object_List(p);
}

TEST_F(BicubicStatement, StatementWarnings) {
  struct Case {
    std::string text;
    int type;
    const char* warning;
  } cases[] = {
      {"bicubic_patch { type 7 u_steps 2 v_steps 2" + flat_points() + " }", 1,
       "t.kln:1: warning: Patch type no longer supported. Using type 1.\n"},
      {"bicubic_patch { type 2\n flatness 0.1" + flat_points() + " }", 2,
       "t.kln:2: warning: This parameter is useless with current bicubic type\n"},
      {"#version unofficial Quorvan 0.7;\nbicubic_patch { type 1\n accuracy 0.1" + flat_points() + " }", 1,
       "t.kln:3: warning: This parameter is useless with current bicubic type\n"},
      {"bicubic_patch { type 0\n u_steps 40 v_steps 1" + flat_points() + " }", 0,
       "t.kln:2: warning: u_steps is limited to 8.\n"},
  };
  for (const Case& c : cases) {
    const std::string before = warnings();
    auto* p = static_cast<BicubicPatch*>(parse(c.text));
    EXPECT_EQ(p->Patch_Type, c.type);
    EXPECT_LE(p->U_Steps, MAX_BICUBIC_STEPS);
    EXPECT_EQ(warnings().substr(before.size()), c.warning) << c.text;
    Destroy_Object_List(p);
  }
}

TEST_F(BicubicStatement, StatementErrors) {
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"bicubic_patch {\n u_steps 3" + flat_points() + " }", "t.kln:2: error: Undefined bicubic patch type."},
      {"bicubic_patch { type 1\n accuracy 0.01" + flat_points() + " }", "t.kln:2: error: This feature requires Quorvan 0.3."},
      {"bicubic_patch { type 1" + flat_points() + "\n 0 }", "t.kln:2: error: This feature requires Quorvan 0.3."},
  };
  for (const Case& c : cases) {
    const std::string text = fatal_of(c.text);
    EXPECT_EQ(text.substr(0, std::string(c.message).size()), c.message) << text;
  }
}

}  // namespace
