// Triangle and smooth triangle: hits inside, on edges and outside in either winding, the
// plane window, degenerate triangles, interpolated normals, transformations of vertices and
// normals, boxes, the interpolation parameter, the statements and a silhouette.
#include <gtest/gtest.h>

#include <cmath>

#include "core/statistics.h"
#include "shape_checks.h"
#include "shapes/triangle.h"

namespace {

class TriangleTest : public ShapeTest {};
class TriangleStatement : public StatementTest {};

void destroy(SceneObject* object) { Destroy_Object_List(object); }

Triangle* triangle(const Vector& a, const Vector& b, const Vector& c) {
  Triangle* t = Create_Triangle();
  t->P1 = a, t->P2 = b, t->P3 = c;
  Compute_Triangle(t, 0);
  return t;
}

SmoothTriangle* smooth(const Vector& a, const Vector& na, const Vector& b, const Vector& nb, const Vector& c,
                       const Vector& nc) {
  SmoothTriangle* t = Create_Smooth_Triangle();
  t->P1 = a, t->P2 = b, t->P3 = c;
  VNormalize(t->N1, na);
  VNormalize(t->N2, nb);
  VNormalize(t->N3, nc);
  Compute_Triangle(t, 1);
  return t;
}

// Barycentric test of the world-space triangle a b c for a point in its plane.
bool contains(const Vector& a, const Vector& b, const Vector& c, const Vector& p, double slack = 0) {
  Vector n, e, w, x;
  VSub(e, b, a);
  VSub(w, c, a);
  VCross(n, e, w);
  const Vector* v[4] = {&a, &b, &c, &a};
  for (int k = 0; k < 3; k++) {
    VSub(e, *v[k + 1], *v[k]);
    VSub(w, p, *v[k]);
    VCross(x, e, w);
    if (VDot(x, n) < -slack * VLength(n) * VLength(e)) return false;
  }
  return true;
}

// The triangle <-2,-2,10> <2,-2,10> <0,2,10> in both windings and in a slanted plane.
TEST_F(TriangleTest, HitsTheInsideAndTheEdgesInEitherWinding) {
  const Vector a = Vec(-2, -2, 10), b = Vec(2, -2, 10), c = Vec(0, 2, 10);
  const Vector s1 = Vec(1, 0, 3), s2 = Vec(-1, 2, 5), s3 = Vec(0.5, -1, 7);  // slanted
  struct Shape {
    Vector a, b, c;
  } shapes[] = {{a, b, c}, {a, c, b}, {c, b, a}, {s1, s2, s3}, {s2, s1, s3}};
  for (const Shape& s : shapes) {
    Triangle* t = triangle(s.a, s.b, s.c);
    ASSERT_EQ(t->Flags & DEGENERATE_FLAG, 0u);
    // Points across the triangle's plane, along its normal from both sides.
    Vector centre;
    VAdd(centre, s.a, s.b);
    VAddEq(centre, s.c);
    VScaleEq(centre, 1.0 / 3);
    const Vector& n = t->Normal_Vector;
    for (double u = -1.2; u <= 2.2; u += 0.1)
      for (double v = -1.2; v <= 2.2; v += 0.1) {
        // p = a + u (b - a) + v (c - a)
        Vector p = s.a, e;
        VSub(e, s.b, s.a);
        VAddScaled(p, p, u, e);
        VSub(e, s.c, s.a);
        VAddScaled(p, p, v, e);
        const bool inside = u > 1e-9 && v > 1e-9 && u + v < 1 - 1e-9;
        const bool outside = u < -1e-9 || v < -1e-9 || u + v > 1 + 1e-9;
        for (double side : {-1.0, 1.0}) {
          Vector o;
          VAddScaled(o, p, 5 * side, n);
          Vector dir;
          VScale(dir, n, -side);
          std::vector<double> depths = Hit_Depths(t, Make_Ray(o, dir));
          if (inside) {
            EXPECT_EQ(depths.size(), 1u) << u << "," << v;
            if (!depths.empty()) {
              EXPECT_NEAR(depths[0], 5, 1e-9);
            }
          } else if (outside) {
            EXPECT_TRUE(depths.empty()) << u << "," << v;
          }
        }
      }
    destroy(t);
  }
}

TEST_F(TriangleTest, EdgesVerticesWindowAndPlane) {
  Triangle* t = triangle(Vec(-2, -2, 10), Vec(2, -2, 10), Vec(0, 2, 10));
  const Vector along = Vec(0, 0, 1);
  // Exactly on an edge and on a vertex: hits.
  for (const Vector& o : {Vec(0, -2, 0), Vec(-2, -2, 0), Vec(0, 2, 0), Vec(1, 0, 0)})
    EXPECT_EQ(Hit_Depths(t, Make_Ray(o, along)), std::vector<double>{10}) << o[X] << "," << o[Y];
  // In the plane, behind, and nearer than 1e-6.
  EXPECT_TRUE(All_Hits(t, Make_Ray(Vec(-5, 0, 10), Vec(1, 0, 0))).empty());
  EXPECT_TRUE(All_Hits(t, Make_Ray(Vec(0, 0, 0), Vec(0, 0, -1))).empty());
  EXPECT_TRUE(All_Hits(t, Make_Ray(Vec(0, 0, 10 - 5e-7), along)).empty());
  EXPECT_EQ(Hit_Depths(t, Make_Ray(Vec(0, 0, 10 - 5e-6), along)).size(), 1u);
  clear_stats(Stats);
  All_Hits(t, Make_Ray(Vec(0, 0, 0), along));
  All_Hits(t, Make_Ray(Vec(5, 0, 0), along));
  EXPECT_EQ(Stats[Ray_Triangle_Tests], 2);
  EXPECT_EQ(Stats[Ray_Triangle_Tests_Succeeded], 1);
  // No inside, and inversion changes nothing.
  EXPECT_EQ(t->Type & PATCH_OBJECT, PATCH_OBJECT);
  Invert_Object(t);
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 10), t));
  EXPECT_EQ(t->Flags & INVERTED_FLAG, 0u);
  // The flat normal is the unit plane normal, either way round.
  EXPECT_NEAR(std::fabs(t->Normal_Vector[Z]), 1, 1e-15);
  EXPECT_NEAR(t->Distance, -10 * t->Normal_Vector[Z], 1e-12);
  destroy(t);
}

TEST_F(TriangleTest, DegenerateTrianglesAreNeverHit) {
  Triangle* line = triangle(Vec(0, 0, 10), Vec(1, 1, 10), Vec(2, 2, 10));
  EXPECT_TRUE(line->Flags & DEGENERATE_FLAG);
  EXPECT_TRUE(All_Hits(line, Make_Ray(Vec(1, 1, 0), Vec(0, 0, 1))).empty());
  Translate(line, Vec(1, 0, 0));  // left alone
  Expect_Vector_Near(line->P1, Vec(0, 0, 10), 0);
  destroy(line);
  // A very thin one is still a triangle.
  Triangle* thin = triangle(Vec(0, 0, 10), Vec(1, 1e-6, 10), Vec(2, 0, 10));
  EXPECT_EQ(thin->Flags & DEGENERATE_FLAG, 0u);
  EXPECT_EQ(Hit_Depths(thin, Make_Ray(Vec(1, 1e-7, 0), Vec(0, 0, 1))).size(), 1u);
  destroy(thin);
  // Vertex normals on both sides of the face.
  SmoothTriangle* split = smooth(Vec(-2, -2, 10), Vec(0, 0, -1), Vec(2, -2, 10), Vec(0, 0, 1), Vec(0, 2, 10),
                                 Vec(0, 0, -1));
  EXPECT_TRUE(split->Flags & DEGENERATE_FLAG);
  EXPECT_TRUE(All_Hits(split, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1))).empty());
  destroy(split);
  // All against the face normal is fine.
  SmoothTriangle* against = smooth(Vec(-2, -2, 10), Vec(0, 0, -1), Vec(2, -2, 10), Vec(0.1, 0, -1),
                                   Vec(0, 2, 10), Vec(0, 0.1, -1));
  EXPECT_EQ(against->Flags & DEGENERATE_FLAG, 0u);
  destroy(against);
}

TEST_F(TriangleTest, SmoothNormalsBlendTheVertexNormals) {
  const Vector a = Vec(0, 0, 0), b = Vec(4, 0, 0), c = Vec(0, 4, 0);
  Vector na = Vec(0, 0, 1), nb = Vec(1, 0, 1), nc = Vec(0, 1, 1);
  VNormalize(nb, nb);
  VNormalize(nc, nc);
  SmoothTriangle* t = smooth(a, na, b, nb, c, nc);
  ASSERT_EQ(t->Flags & DEGENERATE_FLAG, 0u);
  auto normal_at = [&](const Vector& p) {
    Intersection hit{};
    hit.IPoint = p;
    hit.Object = t;
    return Normal_Of(t, hit);
  };
  // Each vertex gives its own normal; the middle of the edge P2-P3 their blend.
  Expect_Vector_Near(normal_at(a), na, 1e-12);
  Expect_Vector_Near(normal_at(b), nb, 1e-12);
  Expect_Vector_Near(normal_at(c), nc, 1e-12);
  Vector mid;
  VAdd(mid, nb, nc);
  VNormalize(mid, mid);
  Expect_Vector_Near(normal_at(Vec(2, 2, 0)), mid, 1e-12);
  // Halfway from P1 to that middle: half of each.
  Vector half;
  VLinComb2(half, 0.5, na, 0.25, nb);
  VAddScaled(half, half, 0.25, nc);
  VNormalize(half, half);
  Expect_Vector_Near(normal_at(Vec(1, 1, 0)), half, 1e-12);
  destroy(t);
}

TEST_F(TriangleTest, TransformationsMoveVerticesAndNormals) {
  auto flat = [] { return triangle(Vec(1, 0, 3), Vec(-1, 2, 5), Vec(0.5, -1, 7)); };
  auto round = [] {
    // Near the face normal <-10,-7,-3>, so that every motion keeps them on its side.
    return smooth(Vec(1, 0, 3), Vec(-10, -6, -3), Vec(-1, 2, 5), Vec(-9, -7, -3.5), Vec(0.5, -1, 7),
                  Vec(-10, -7.5, -2.5));
  };
  const std::vector<Ray> rays = Ray_Fan(Vec(0.2, 0.3, 5), 1.5);
  Check_Hits_Move_With(flat, rays, Normal_Check::EITHER_SIGN);
  Check_Hits_Move_With(round, rays, Normal_Check::SKIP_ON_SCALE);
  // Scaling a smooth triangle divides its normals by the scale and normalises them.
  SmoothTriangle* t = round();
  const Vector before = t->N3;
  Scale(t, Vec(2, 1, 0.5));
  Vector expected = Vec(before[X] / 2, before[Y], before[Z] / 0.5);
  VNormalize(expected, expected);
  const Vector& n = (VDot(t->N3, expected) > 0.999) ? t->N3 : t->N1;  // P1 and P2 may swap
  Expect_Vector_Near(n, expected, 1e-12);
  destroy(t);
}

TEST_F(TriangleTest, BoxesHoldTheVertices) {
  Triangle* t = triangle(Vec(1, 0, 3), Vec(-1, 2, 5), Vec(0.5, -1, 7));
  Expect_Vector_Near(Box_Lower(t->BBox), Vec(-1, -1, 3), 1e-6);
  Expect_Vector_Near(Box_Upper(t->BBox), Vec(1, 2, 7), 1e-6);
  Rotate(t, Vec(10, 20, 30));
  for (const Vector* p : {&t->P1, &t->P2, &t->P3}) EXPECT_TRUE(Box_Holds(t->BBox, *p));
  destroy(t);
  // A degenerate flat triangle keeps its infinite box.
  Triangle* line = Create_Triangle();
  line->P1 = Vec(0, 0, 0), line->P2 = Vec(1, 1, 1), line->P3 = Vec(2, 2, 2);
  EXPECT_EQ(Compute_Triangle(line, 0), 0);
  EXPECT_EQ(line->BBox.Lengths[0], 2e10f);
  destroy(line);
}

TEST_F(TriangleTest, InterpolationParameter) {
  const Vector V = Vec(0, 0, 0), E1 = Vec(4, 0, 0), E2 = Vec(0, 4, 0);
  struct Case {
    Vector q;
    double expected;
  } cases[] = {{Vec(1, 1, 0), 0.5}, {Vec(2, 2, 0), 1}, {Vec(0.5, 0, 0), 0.125}, {Vec(0, 3, 0), 0.75}};
  for (const Case& c : cases) EXPECT_NEAR(Smooth_Interpolation_Param(c.q, V, E1, E2), c.expected, 1e-12);
  // In the xz plane the xy determinant vanishes and the next pair is used.
  EXPECT_NEAR(Smooth_Interpolation_Param(Vec(1, 0, 1), V, Vec(4, 0, 0), Vec(0, 0, 4)), 0.5, 1e-12);
  EXPECT_EQ(Smooth_Interpolation_Param(Vec(1, 1, 1), V, V, V), 0);
}

TEST_F(TriangleTest, Silhouette) {
  const Vector a = Vec(-2.5, -1.5, 9), b = Vec(2, -2, 11), c = Vec(0.3, 2.2, 10);
  Check_Silhouette(
      "triangle", [=] { return triangle(a, c, b); },
      [=](const Vector& d) {
        Vector n, e, w;
        VSub(e, b, a);
        VSub(w, c, a);
        VCross(n, e, w);
        Vector p;
        VScale(p, d, VDot(n, a) / VDot(n, d));
        if (contains(a, b, c, p, 2e-3)) return contains(a, b, c, p, -2e-3) ? HIT : EDGE;
        return MISS;
      });
}

TEST_F(TriangleStatement, StatementsReadVerticesAndNormals) {
  auto* t = static_cast<Triangle*>(parse("triangle { <-2,-2,10>, <2,-2,10>, <0,2,10> }"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Methods, &Triangle_Methods);
  EXPECT_EQ(t->Type & PATCH_OBJECT, PATCH_OBJECT);
  Expect_Vector_Near(Box_Lower(t->BBox), Vec(-2, -2, 10), 1e-6);
  destroy(t);
  auto* s = static_cast<SmoothTriangle*>(
      parse("smooth_triangle { <0,0,0>, <0,0,2>, <4,0,0> <1,0,1> <0,4,0>, <0,1,1> translate z }"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Methods, &Smooth_Triangle_Methods);
  EXPECT_EQ(s->Flags & DEGENERATE_FLAG, 0u);
  Expect_Vector_Near(s->N1, Vec(0, 0, 1), 1e-15);  // normalised
  EXPECT_NEAR(VLength(s->N2), 1, 1e-15);
  Expect_Vector_Near(Box_Lower(s->BBox), Vec(0, 0, 1), 1e-6);
  destroy(s);
  EXPECT_TRUE(warnings().empty()) << warnings();
}

TEST_F(TriangleStatement, DegenerateTrianglesWarnAtTheirLine) {
  const char* warning = "t.kln:2: warning: Degenerate triangle. Please remove.\n";
  for (const char* text : {"triangle { <0,0,10>, <1,1,10>,\n <2,2,10> }",
                           "smooth_triangle { <0,0,0>, z, <4,0,0>, z,\n <0,4,0>, <0,0,0> }",
                           "smooth_triangle { <-2,-2,10>, -z, <2,-2,10>, z,\n <0,2,10>, -z }"}) {
    SCOPED_TRACE(text);
    SceneObject* t = parse(text);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Flags & DEGENERATE_FLAG);
    EXPECT_TRUE(All_Hits(t, Make_Ray(Vec(0.5, 0.5, -5), Vec(0, 0, 1))).empty());
    destroy(t);
  }
  EXPECT_EQ(warnings(), std::string(warning) + warning + warning);
  destroy(parse("triangle { <-2,-2,10>, <2,-2,10>, <0,2,10> inverse }"));
  EXPECT_NE(warnings().find("t.kln:1: warning: Cannot invert a patch object.\n"), std::string::npos);
}

}  // namespace
