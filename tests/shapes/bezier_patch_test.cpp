// The trimmed rational bezier patch: patches of every degree from 1 to 3 each way, plain
// and weighted, read from their statements and met at the depths, points and normals of
// their own equations; transformations; trimming shapes of lines, cubics and rational arcs,
// as the statement builds them and as they keep or drop hits; shared and copied trims; the
// statement's messages; and whole renders: hit depths shown by a gradient pigment, a
// trimmed patch declared once and placed twice, and the statistics line.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/options.h"
#include "core/transform.h"
#include "image_probe.h"
#include "render/render_main.h"
#include "shape_checks.h"
#include "shapes/rational_bezier.h"
#include "shapes/trim_shape.h"

namespace {

const std::string EDITION = "#version unofficial Quorvan 0.7;\n";
const double SQRT2 = std::sqrt(2.0);

std::string num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// A graph surface over [-2, 2]^2: x = -2 + 4u along the rows, y = -2 + 4v across them, and
// z given by its Bezier control values (row i, place j), whose function is written out
// beside them with its two partial derivatives.
struct Graph {
  const char* name;
  int columns, rows;
  std::function<double(int i, int j)> control_z;
  std::function<double(double u, double v)> z;
  std::function<double(double u, double v)> z_u, z_v;
  double weight = 0;  // > 0: a rational patch with this weight at every point
};

// cubic Bernstein coefficients of u^3 and of v^2, and quadratic ones of v^2
constexpr double CUBE[4] = {0, 0, 0, 1};
constexpr double SQUARE_CUBIC[4] = {0, 0, 1.0 / 3.0, 1};
constexpr double SQUARE_QUADRATIC[3] = {0, 0, 1};
// 3 v (1 - v) as a cubic
constexpr double HUMP[4] = {0, 1, 1, 0};

const Graph GRAPHS[] = {
    {"bilinear", 2, 2, [](int i, int j) { return i == 0 ? (j == 0 ? 10.0 : 12.0) : (j == 0 ? 14.0 : 10.0); },
     [](double u, double v) { return 10 * (1 - u) * (1 - v) + 12 * u * (1 - v) + 14 * (1 - u) * v + 10 * u * v; },
     [](double, double v) { return 2 - 6 * v; }, [](double u, double) { return 4 - 6 * u; }},
    {"quadratic by linear", 3, 2, [](int i, int j) { return (j == 1 ? 14.0 : 10.0) + 2 * i; },
     [](double u, double v) { return 10 + 2 * v + 8 * u * (1 - u); }, [](double u, double) { return 8 - 16 * u; },
     [](double, double) { return 2.0; }},
    {"cubic by quadratic", 4, 3, [](int i, int j) { return 10 + 2 * CUBE[j] + 3 * SQUARE_QUADRATIC[i]; },
     [](double u, double v) { return 10 + 2 * u * u * u + 3 * v * v; }, [](double u, double) { return 6 * u * u; },
     [](double, double v) { return 6 * v; }},
    {"linear by cubic", 2, 4, [](int i, int j) { return 10 + j + HUMP[i]; },
     [](double u, double v) { return 10 + u + 3 * v * (1 - v); }, [](double, double) { return 1.0; },
     [](double, double v) { return 3 - 6 * v; }},
    {"bicubic, weights 1", 4, 4, [](int i, int j) { return 10 + 2 * CUBE[j] + i / 3.0; },
     [](double u, double v) { return 10 + 2 * u * u * u + v; }, [](double u, double) { return 6 * u * u; },
     [](double, double) { return 1.0; }, 1.0},
    {"cubic by quadratic, weights 2.5", 4, 3, [](int i, int j) { return 10 + 2 * CUBE[j] + 3 * SQUARE_QUADRATIC[i]; },
     [](double u, double v) { return 10 + 2 * u * u * u + 3 * v * v; }, [](double u, double) { return 6 * u * u; },
     [](double, double v) { return 6 * v; }, 2.5},
};

std::string patch_text(const Graph& g, const std::string& extra = "accuracy 0.0001") {
  std::string text = "bezier_patch { " + std::to_string(g.columns) + ", " + std::to_string(g.rows) + " " +
                     (g.weight > 0 ? "rational " : "") + extra + "\n";
  for (int i = 0; i < g.rows; i++) {
    for (int j = 0; j < g.columns; j++) {
      const double x = -2 + 4.0 * j / (g.columns - 1), y = -2 + 4.0 * i / (g.rows - 1);
      text += " <" + num(x) + ", " + num(y) + ", " + num(g.control_z(i, j)) +
              (g.weight > 0 ? ", " + num(g.weight) : "") + ">";
    }
    text += "\n";
  }
  return text;
}

class BezierPatch : public StatementTest {
 protected:
  RationalBezierPatch* patch(const std::string& text) {
    SceneObject* object = parse(EDITION + text);
    EXPECT_NE(object, nullptr);
    if (object == nullptr) return nullptr;
    EXPECT_EQ(object->Methods, &Rational_Bezier_Methods);
    made_.push_back(object);
    return static_cast<RationalBezierPatch*>(object);
  }
  SceneObject* object(const std::string& text) {
    SceneObject* o = parse(EDITION + text);
    made_.push_back(o);
    return o;
  }
  void TearDown() override {
    for (SceneObject* o : made_) Destroy_Object_List(o);
    StatementTest::TearDown();
  }
  // After a fatal error: the engine's one-time state again, for the next statement.
  void restart_engine() {
    Options.Engine_Initialised = 0;
    Init_Engine_Once();
    engine_blocks_ = Mem_Live_Count();
  }
  std::vector<SceneObject*> made_;
};

// The expected unit normal: Tv x Tu with at least as many rows as columns, else Tu x Tv.
Vector graph_normal(const Graph& g, double u, double v) {
  const double sign = g.rows >= g.columns ? 1.0 : -1.0;
  Vector n = Vec(4 * g.z_u(u, v) * sign, 4 * g.z_v(u, v) * sign, -16 * sign);
  VNormalize(n, n);
  return n;
}

TEST_F(BezierPatch, EveryDegreeMeetsItsSurfaceWhereTheEquationsPutIt) {
  for (const Graph& g : GRAPHS) {
    SCOPED_TRACE(g.name);
    RationalBezierPatch* p = patch(patch_text(g) + "}\n");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Columns, g.columns);
    EXPECT_EQ(p->Rows, g.rows);
    for (double x : {-1.7, -0.6, 0.3, 1.45}) {
      for (double y : {-1.3, 0.1, 1.8}) {
        const double u = (x + 2) / 4, v = (y + 2) / 4, z = g.z(u, v);
        SCOPED_TRACE("at " + num(x) + ", " + num(y));
        // From in front, along +z, and from behind, along -z.
        for (int side = 0; side < 2; side++) {
          const Ray ray = side == 0 ? Make_Ray(Vec(x, y, 0), Vec(0, 0, 1)) : Make_Ray(Vec(x, y, 20), Vec(0, 0, -1));
          const std::vector<Intersection> hits = All_Hits(p, ray);
          ASSERT_EQ(hits.size(), 1u) << "a graph is met once";
          for (Intersection h : hits) {
            EXPECT_NEAR(h.Depth, side == 0 ? z : 20 - z, 2e-3);
            Expect_Vector_Near(h.IPoint, Vec(x, y, side == 0 ? h.Depth : 20 - h.Depth), 1e-9);
            EXPECT_NEAR(h.D3, u, 1e-3);
            EXPECT_NEAR(h.D4, v, 1e-3);
            const Vector n = Normal_Of(p, h), want = graph_normal(g, u, v);
            Expect_Vector_Near(n, want, 5e-3);
          }
        }
      }
    }
    // Beside the patch and behind the ray there is nothing.
    EXPECT_TRUE(All_Hits(p, Make_Ray(Vec(2.3, 0, 0), Vec(0, 0, 1))).empty());
    EXPECT_TRUE(All_Hits(p, Make_Ray(Vec(0, 0, 0), Vec(0, 0, -1))).empty());
  }
}

// A hit nearer the ray's origin than four times the accuracy is dropped.
TEST_F(BezierPatch, HitsNearTheOriginAreDropped) {
  const std::string corners = " <-1,-1,0.03> <1,-1,0.03> <-1,1,0.03> <1,1,0.03> }\n";
  RationalBezierPatch* coarse = patch("bezier_patch { 2, 2" + corners);  // 4 x 0.01 = 0.04
  RationalBezierPatch* fine = patch("bezier_patch { 2, 2 accuracy 0.005" + corners);
  const Ray ray = Make_Ray(Vec(0.1, 0.2, 0), Vec(0, 0, 1));
  EXPECT_TRUE(Hit_Depths(coarse, ray).empty());
  const std::vector<double> depths = Hit_Depths(fine, ray);
  ASSERT_EQ(depths.size(), 1u);
  EXPECT_NEAR(depths[0], 0.03, 1e-12);
}

// A weighted quadratic row makes an exact circular arc: a quarter of the cylinder of
// radius 2 about the line x = 0, z = 12.
TEST_F(BezierPatch, WeightedRowsMakeACylinder) {
  std::string text = "bezier_patch { 3, 2 rational accuracy 0.0001\n";
  for (double y : {-2.0, 2.0}) {
    text += " <" + num(-SQRT2) + ", " + num(y) + ", " + num(12 - SQRT2) + ", 1>";
    text += " <0, " + num(y) + ", " + num(12 - 2 * SQRT2) + ", " + num(SQRT2 / 2) + ">";
    text += " <" + num(SQRT2) + ", " + num(y) + ", " + num(12 - SQRT2) + ", 1>\n";
  }
  RationalBezierPatch* p = patch(text + "}\n");
  for (double x : {-1.3, -0.5, 0.0, 0.9}) {
    for (double y : {-1.5, 0.4}) {
      SCOPED_TRACE(num(x) + ", " + num(y));
      const std::vector<Intersection> hits = All_Hits(p, Make_Ray(Vec(x, y, 0), Vec(0, 0, 1)));
      ASSERT_FALSE(hits.empty());
      for (Intersection h : hits) {
        EXPECT_NEAR(h.Depth, 12 - std::sqrt(4 - x * x), 1e-3);
        // Two columns fewer rows than columns: Tu x Tv, which points to the axis here.
        Vector towards_axis = Vec(-h.IPoint[X], 0, 12 - h.IPoint[Z]);
        VNormalize(towards_axis, towards_axis);
        Expect_Vector_Near(Normal_Of(p, h), towards_axis, 5e-3);
      }
    }
  }
  // Beyond the ends of the arc.
  EXPECT_TRUE(All_Hits(p, Make_Ray(Vec(1.6, 0, 0), Vec(0, 0, 1))).empty());
}

// Transformations move the control points, so the hits follow the surface: shifted and
// stretched after a translation and a scale, along the turned axis after a rotation (for
// these turns the ray runs along x or y, so the depth comes from that coordinate).
TEST_F(BezierPatch, TransformationsMoveTheSurface) {
  const Graph& g = GRAPHS[2];  // z = 10 + 2 u^3 + 3 v^2, 4 columns and 3 rows
  RationalBezierPatch* moved = patch(patch_text(g) + " scale <1, 1, 2> translate <1, 2, 3> }\n");
  const Vector turns[] = {Vec(0, 90, 0), Vec(-90, 0, 0), Vec(30, 50, 0)};
  for (double x : {-1.1, 0.7}) {
    for (double y : {-0.4, 1.2}) {
      const double z = g.z((x + 2) / 4, (y + 2) / 4);
      SCOPED_TRACE(num(x) + ", " + num(y));
      const std::vector<double> depths = Hit_Depths(moved, Make_Ray(Vec(x + 1, y + 2, 0), Vec(0, 0, 1)));
      ASSERT_FALSE(depths.empty());
      for (double d : depths) EXPECT_NEAR(d, 2 * z + 3, 4e-3);
    }
  }
  for (const Vector& turn : turns) {
    SCOPED_TRACE(num(turn[X]) + ", " + num(turn[Y]));
    RationalBezierPatch* turned = patch(patch_text(g) + " rotate <" + num(turn[X]) + ", " + num(turn[Y]) + ", 0> }\n");
    Transform t;
    Rotation_Transform(&t, turn);
    for (double x : {-1.1, 0.7}) {
      for (double y : {-0.4, 1.2}) {
        Vector o, d;
        Transform_Point(o, Vec(x, y, 0), &t);
        Transform_Direction(d, Vec(0, 0, 1), &t);
        const std::vector<double> depths = Hit_Depths(turned, Make_Ray(o, d));
        ASSERT_FALSE(depths.empty());
        for (double depth : depths) EXPECT_NEAR(depth, g.z((x + 2) / 4, (y + 2) / 4), 2e-3);
      }
    }
  }
  // The box holds the moved surface; the unused fourth slot of every row sits at the
  // origin and moves with the points.
  const Vector lo = Box_Lower(moved->BBox), hi = Box_Upper(moved->BBox);
  EXPECT_NEAR(lo[X], -1, 1e-5);
  EXPECT_NEAR(hi[Y], 4, 1e-5);
  EXPECT_NEAR(hi[Z], 2 * 15 + 3, 1e-4);
  RationalBezierPatch* narrow = patch("bezier_patch { 3, 4 <1,1,10> <2,1,10> <3,1,10> <1,2,10> <2,2,10> <3,2,10>"
                                      " <1,3,10> <2,3,10> <3,3,10> <1,4,10> <2,4,10> <3,4,10> translate <0, 0, 5> }\n");
  EXPECT_NEAR(Box_Lower(narrow->BBox)[X], 0, 1e-6);
  EXPECT_NEAR(Box_Lower(narrow->BBox)[Z], 5, 1e-6);
  EXPECT_NEAR(Box_Upper(narrow->BBox)[Z], 15, 1e-5);
}

TEST_F(BezierPatch, ACopyIsTheSameSurfaceAndOutlivesItsOriginal) {
  const Graph& g = GRAPHS[5];  // weighted
  RationalBezierPatch* p = patch(patch_text(g) + " }\n");
  const Ray ray = Make_Ray(Vec(0.3, -0.2, 0), Vec(0, 0, 1));
  const std::vector<double> before = Hit_Depths(p, ray);  // the first test weights the points
  SceneObject* copy = Copy_Object(p);
  Translate(copy, Vec(0, 0, 1));
  const std::vector<double> after = Hit_Depths(copy, ray);
  ASSERT_EQ(after.size(), before.size());
  for (size_t k = 0; k < after.size(); k++) EXPECT_NEAR(after[k], before[k] + 1, 1e-6);
  Destroy_Object_List(copy);
  EXPECT_EQ(Hit_Depths(p, ray), before);
}

// ---------------------------------------------------------------------------------------
// Trimming shapes.

// A flat patch over [-2, 2]^2 at z = 10 with the given trims.
std::string flat_patch(const std::string& trims) {
  return "bezier_patch { 2, 2 accuracy 0.0001 <-2,-2,10> <2,-2,10> <-2,2,10> <2,2,10>\n" + trims + " }\n";
}

const std::string SQUARE = "trimmed_by { 2 <0.25,0.25>, <0.75,0.25> 2 <0.75,0.25>, <0.75,0.75> "
                           "2 <0.75,0.75>, <0.25,0.75> }";
// A circle of radius r about (0.5, 0.5) in four weighted quarter arcs.
std::string circle(const char* type, double r = 0.3) {
  const std::string w = num(SQRT2 / 2), lo = num(0.5 - r), hi = num(0.5 + r);
  return std::string("trimmed_by { ") + type + " 3 rational <" + hi + ",0.5,1>, <" + hi + "," + hi + "," + w +
         ">, <0.5," + hi + ",1>" + " 3 rational previous, 1 <" + lo + "," + hi + "," + w + "> <" + lo + ",0.5,1>" +
         " 3 rational previous 1, <" + lo + "," + lo + "," + w + "> <0.5," + lo + ",1>" +
         " 3 rational previous, 1 <" + hi + "," + lo + "," + w + ">, first, 1 }";
}
// A cubic arch from (0.2, 0.5) to (0.8, 0.5), closed by the line back.
const std::string ARCH = "trimmed_by { 4 <0.2,0.5>, <0.2,0.9>, <0.8,0.9>, <0.8,0.5> }";
bool under_arch(double u, double v) {
  if (u <= 0.2 || u >= 0.8 || v <= 0.5) return false;
  // x(t) = 0.2 + 0.6 (3t^2 - 2t^3) rises from 0.2 to 0.8; y(t) = 0.5 + 1.2 t (1 - t).
  double a = 0, b = 1;
  for (int k = 0; k < 60; k++) {
    const double t = (a + b) / 2;
    (0.2 + 0.6 * (3 * t * t - 2 * t * t * t) < u ? a : b) = t;
  }
  const double t = (a + b) / 2;
  return v < 0.5 + 1.2 * t * (1 - t);
}
bool in_square(double u, double v) { return u > 0.25 && u < 0.75 && v > 0.25 && v < 0.75; }
double from_centre(double u, double v) { return std::hypot(u - 0.5, v - 0.5); }

struct TrimCase {
  const char* name;
  std::string trims;
  std::function<bool(double u, double v)> kept;
  // Points this near the curve are not judged.
  std::function<double(double u, double v)> distance_to_curve;
};

double square_distance(double u, double v) {
  return std::min({std::fabs(u - 0.25), std::fabs(u - 0.75), std::fabs(v - 0.25), std::fabs(v - 0.75)});
}

const TrimCase TRIM_CASES[] = {
    {"square, inside kept", SQUARE, in_square, square_distance},
    {"square of type 1, outside kept", "trimmed_by { type 1 " + SQUARE.substr(12),
     [](double u, double v) { return !in_square(u, v); }, square_distance},
    {"circle of rational arcs", circle(""), [](double u, double v) { return from_centre(u, v) < 0.3; },
     [](double u, double v) { return std::fabs(from_centre(u, v) - 0.3); }},
    {"cubic arch", ARCH, under_arch,
     [](double u, double v) {
       double d = std::fabs(v - 0.5);
       for (int k = 0; k <= 400; k++) {
         const double t = k / 400.0;
         d = std::min(d, std::hypot(u - (0.2 + 0.6 * (3 * t * t - 2 * t * t * t)), v - (0.5 + 1.2 * t * (1 - t))));
       }
       return d;
     }},
    {"square less a circle of type 1", SQUARE + "\n" + circle("type 1", 0.15),
     [](double u, double v) { return in_square(u, v) && from_centre(u, v) >= 0.15; },
     [](double u, double v) { return std::min(square_distance(u, v), std::fabs(from_centre(u, v) - 0.15)); }},
    {"square moved into place",
     "trimmed_by { 2 <0,0>, <0.5,0> 2 <0.5,0>, <0.5,0.5> translate <0.25, 0.25> 2 previous, <0.25,0.75> }", in_square,
     square_distance},
    {"square turned into place", "trimmed_by { 2 <0.25,-0.75>, <0.75,-0.75> 2 previous <0.75,-0.25> 2 previous "
                                 "<0.25,-0.25> rotate 90 }",
     in_square, square_distance},
    {"square scaled into place", "trimmed_by { 2 <0.5,0.5> <1.5,0.5> 2 previous <1.5,1.5> 2 previous <0.5,1.5> "
                                 "scale 0.5 }",
     in_square, square_distance},
};

// Every point of a grid over the patch is kept exactly when the trims keep its (u, v):
// the hit is there, on the untrimmed surface, or there is none.
TEST_F(BezierPatch, TrimsKeepExactlyTheHitsTheirCurvesEnclose) {
  for (const TrimCase& c : TRIM_CASES) {
    SCOPED_TRACE(c.name);
    RationalBezierPatch* p = patch(flat_patch(c.trims));
    int kept = 0, dropped = 0;
    for (int a = 1; a < 40; a++) {
      for (int b = 1; b < 40; b++) {
        const double u = a / 40.0 + 0.0037, v = b / 40.0 + 0.0061;
        if (c.distance_to_curve(u, v) < 0.002) continue;
        const std::vector<double> depths = Hit_Depths(p, Make_Ray(Vec(-2 + 4 * u, -2 + 4 * v, 0), Vec(0, 0, 1)));
        const bool expected = c.kept(u, v);
        if (expected != !depths.empty()) ADD_FAILURE() << "at u " << u << ", v " << v;
        for (double d : depths) EXPECT_NEAR(d, 10, 1e-9);
        (expected ? kept : dropped)++;
      }
    }
    EXPECT_GT(kept, 50);
    EXPECT_GT(dropped, 50);
  }
}

// Segments share their end points; a segment that starts elsewhere is joined by a line,
// and a curve that does not end where it began is closed by one.
TEST_F(BezierPatch, TrimCurvesAreJoinedAndClosedByLines) {
  RationalBezierPatch* p =
      patch(flat_patch("trimmed_by { 2 <0,0>, <1,0> 2 <1,0.5>, <0,1> }\n"
                       "trimmed_by { 3 rational <0,0,1> <1,0,2> <1,1,1> 4 previous <0.5,1> <0.2,0.9> first }"));
  ASSERT_EQ(p->Trim_Count, 2);
  const TrimShape* lines = p->Trims[0];
  const double u[] = {0, 1, 1, 0, 0}, v[] = {0, 0, 0.5, 1, 0};
  ASSERT_EQ(lines->Point_Count, 5);
  ASSERT_EQ(lines->Segment_Count, 4);
  for (int k = 0; k < 5; k++) {
    EXPECT_EQ(lines->U_Values[k], u[k]) << k;
    EXPECT_EQ(lines->V_Values[k], v[k]) << k;
  }
  for (int s = 0; s < 4; s++) EXPECT_EQ(lines->Segment_Types[s], 2);
  EXPECT_EQ(lines->U_Min, 0);
  EXPECT_EQ(lines->U_Max, 1);
  EXPECT_EQ(lines->V_Max, 1);
  const TrimShape* curves = p->Trims[1];
  EXPECT_EQ(curves->Point_Count, 6);  // 3, then 3 more, and the cubic ends where it began
  ASSERT_EQ(curves->Segment_Count, 2);
  EXPECT_EQ(curves->Segment_Types[0], 3 | TRIM_RATIONAL);
  EXPECT_EQ(curves->Segment_Types[1], 4);
  EXPECT_EQ(curves->Point_Weights[1], 2);
  EXPECT_EQ(curves->Trim_Type, 0);
}

// A declared shape is shared by every patch that names it alone; changed in one trimmed_by
// it becomes that patch's own copy, and the declared shape stays as it was.
TEST_F(BezierPatch, DeclaredTrimsAreSharedOrCopiedWhenChanged) {
  SceneObject* u = object("#declare T = " + SQUARE + "\n" + "union { " + flat_patch("trimmed_by { T }") +
                          flat_patch("trimmed_by { T translate <0.1, 0> type 1 }") + flat_patch("trimmed_by { T }") +
                          " }\n");
  ASSERT_NE(u, nullptr);
  // The patch with the changed shape holds the one trim of type 1; the others share theirs.
  RationalBezierPatch* changed = nullptr;
  std::vector<RationalBezierPatch*> plain;
  for (SceneObject* c = static_cast<CompoundObject*>(u)->Children; c != nullptr; c = c->Sibling) {
    auto* p = static_cast<RationalBezierPatch*>(c);
    ASSERT_EQ(p->Trim_Count, 1);
    (p->Trims[0]->Trim_Type == 1 ? changed : plain.emplace_back(p)) = p;
  }
  ASSERT_NE(changed, nullptr);
  ASSERT_EQ(plain.size(), 2u);
  const TrimShape* shared = plain[0]->Trims[0];
  EXPECT_EQ(plain[1]->Trims[0], shared);
  EXPECT_EQ(shared->Users, 2) << "the two patches; the identifier went with the scene's symbols";
  const TrimShape* own = changed->Trims[0];
  EXPECT_EQ(own->Users, 1);
  EXPECT_DOUBLE_EQ(own->U_Min, 0.35);
  EXPECT_EQ(shared->U_Min, 0.25);
  // Destroying a copy of a trimmed patch leaves the original's trims in place.
  SceneObject* copy = Copy_Object(plain[0]);
  EXPECT_EQ(shared->Users, 3);
  Destroy_Object_List(copy);
  EXPECT_EQ(shared->Users, 2);
  EXPECT_FALSE(Hit_Depths(plain[0], Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1))).empty());
  EXPECT_TRUE(Hit_Depths(plain[0], Make_Ray(Vec(1.5, 0, 0), Vec(0, 0, 1))).empty());
}

TEST_F(BezierPatch, AnUnknownSegmentKindStopsTheTrimTest) {
  TrimShape* shape = Create_Trim(1, 2, 0, "trimming shape");
  shape->U_Values[1] = shape->V_Values[1] = 1;
  shape->Segment_Types[0] = 5;
  Compute_Trim_BBox(shape);
  const std::string fatal = Fatal_Text_Of([&] { trim_crossings(shape, 0.01, 0.5, 0.5); });
  EXPECT_NE(fatal.find("This trim is not implemented yet"), std::string::npos) << fatal;
  engine_blocks_ = 0;
}

// ---------------------------------------------------------------------------------------
// Messages.

TEST_F(BezierPatch, StatementsStopWithTheirMessages) {
  const std::string points = " <0,0,1> <1,0,1> <0,1,1> <1,1,1>";
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"bezier_patch { 5, 2" + points + " }", "Wrong number of control points"},
      {"bezier_patch { 2, 1" + points + " }", "Wrong number of control points"},
      {"bezier_patch { 2 2" + points + " trimmed_by { type 2 2 <0,0> <1,1> } }", "Wrong trim type"},
      {"bezier_patch { 2 2" + points + " trimmed_by { 5 <0,0> <1,0> <1,1> <0,1> <0,0> } }",
       "Trimming shape: wrong number of control points"},
      {"bezier_patch { 2 2" + points + " trimmed_by { } }", "A trimming shape needs at least one segment."},
      {"#declare T = trimmed_by { 2 <0,0> <1,1> }\nbezier_patch { 2 2" + points + " trimmed_by { T type 7 } }",
       "Wrong trim type"},
      {"#declare T = trimmed_by { 2 <0,0> <1,1> }\nbezier_patch { 2 2" + points +
           " #declare N = 0; #while (N < 1024) trimmed_by { T } #declare N = N + 1; #end }",
       "To many trims"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string fatal = fatal_of(EDITION + c.text + "\n");
    EXPECT_NE(fatal.find(std::string("error: ") + c.message), std::string::npos) << fatal;
    restart_engine();
  }
  // Both the statement and a declared trimming shape belong to the extended edition.
  for (const std::string& text : {"bezier_patch { 2 2" + points + " }", std::string("#declare T = trimmed_by { }")}) {
    const std::string fatal = fatal_of(text + "\n");
    EXPECT_NE(fatal.find("This feature requires Quorvan 0.3."), std::string::npos) << fatal;
    restart_engine();
  }
}

// ---------------------------------------------------------------------------------------
// Whole renders.  The orthographic camera's pixel (c, r) of a 16 x 16 frame looks along +z
// from (c / 4 - 2, (15 - r) / 4 - 2, -5).
constexpr const char* CAMERA = "camera { orthographic location <0, 0, -5> direction z up y * 4 right x * 4 }\n";

ProbeImage render(const std::string& scene, RenderResult* result = nullptr) {
  ScopedTempDir dir;
  dir.write("scene.kln", EDITION + CAMERA + scene);
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W16", "+H16", "-D", "-A", "+FP", "+Oout.ppm"});
  EXPECT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(Mem_Live_Count(), 0);
  if (result != nullptr) *result = r;
  return Read_PPM_Probe((dir.path() / "out.ppm").string());
}

// A gradient along z shows where each camera ray met the patch: the red byte of a pixel is
// the fraction of the hit's z, times 255.  Over x, y = -1.5 + 3 u, -1.5 + 3 v (three
// columns, four rows), z = 10.1 + 0.3 u + 0.5 v^2 stays within one unit.
TEST(BezierPatchRender, HitsLieWhereTheEquationsPutThem) {
  std::string scene = "bezier_patch { 3, 4 accuracy 0.0001\n";
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 3; j++)
      scene += " <" + num(-1.5 + 1.5 * j) + ", " + num(-1.5 + i) + ", " +
               num(10.1 + 0.3 * j / 2.0 + 0.5 * SQUARE_CUBIC[i]) + ">";
  scene += "\n pigment { gradient z colour_map { [0 rgb 0] [1 rgb 1] } } finish { ambient 1 diffuse 0 } }\n";
  const ProbeImage image = render(scene);
  ASSERT_TRUE(image.ok());
  int judged = 0;
  for (int r = 0; r < 16; r++) {
    for (int c = 0; c < 16; c++) {
      const double x = c / 4.0 - 2, y = (15 - r) / 4.0 - 2;
      const double u = (x + 1.5) / 3, v = (y + 1.5) / 3;
      if (u < 0 || u > 1 || v < 0 || v > 1) {
        EXPECT_EQ(image.at(c, r, 0), 0) << c << ", " << r;
        continue;
      }
      if (u == 0 || u == 1 || v == 0 || v == 1) continue;  // on the edge: either way
      const double z = 10.1 + 0.3 * u + 0.5 * v * v;
      EXPECT_NEAR(image.at(c, r, 0), std::floor((z - 10) * 255), 1.0) << c << ", " << r;
      judged++;
    }
  }
  EXPECT_GT(judged, 100);
}

// Declared once with a circular trim and placed twice: both copies keep the trim, and
// the statistics count the patch's tests on its own line.
TEST(BezierPatchRender, ADeclaredTrimmedPatchPlacedTwice) {
  RenderResult r;
  const ProbeImage image =
      render("#declare P = bezier_patch { 2, 2 <-1,-2,10> <1,-2,10> <-1,2,10> <1,2,10> " + circle("") +
                 " texture { pigment { rgb 1 } finish { ambient 1 diffuse 0 } } }\n"
                 "object { P translate -x } object { P translate x }\n",
             &r);
  ASSERT_TRUE(image.ok());
  for (int copy = 0; copy < 2; copy++) {
    const double centre = copy == 0 ? -1 : 1;
    for (int row = 0; row < 16; row++) {
      for (int c = 0; c < 16; c++) {
        const double x = c / 4.0 - 2, y = (15 - row) / 4.0 - 2;
        // u runs over the copy's two units of width, v over its four of height.
        const double u = (x - centre + 1) / 2, v = (y + 2) / 4;
        if (u < 0 || u > 1) continue;
        const double d = from_centre(u, v);
        if (std::fabs(d - 0.3) < 0.01) continue;
        EXPECT_EQ(image.at(c, row, 0), d < 0.3 ? 255 : 0) << c << ", " << row;
      }
    }
  }
  EXPECT_NE(r.statistics.find("Bezier Patch"), std::string::npos) << r.statistics;
}

}  // namespace
