// Isosurface: hits of a unit sphere function at depths worked out from the geometry, by
// both searches; normals, inside, closed and open walls, max_trace and all_intersections
// (alone and in CSG), eval and the found-gradient report, threshold, the sphere container,
// the statement and its messages, and whole renders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../shapes/shape_checks.h"
#include "core/statistics.h"
#include "function_scene.h"
#include "functions/function.h"
#include "functions/isosurface.h"
#include "image_probe.h"

namespace {

const std::string EDITION = "#version unofficial Quorvan 0.7;\n";
const std::string UNIT_SPHERE = "function { x*x + y*y + z*z - 1 }";

class IsosurfaceTest : public StatementTest {
 protected:
  // A test stopped halfway leaves its functions to the allocator's release.
  void SetUp() override {
    FunctionList = {nullptr, nullptr};
    StatementTest::SetUp();
  }
  // An isosurface statement; the edition line comes first, so the block starts on line 2.
  Isosurface* iso(const std::string& body) {
    SceneObject* object = parse(EDITION + "isosurface { " + body + " }\n");
    EXPECT_EQ(object->Methods, &Isosurface_Methods);
    return static_cast<Isosurface*>(object);
  }
  void done(SceneObject* object) {
    Destroy_Object_List(object);
    Destroy_All_Functions();
  }
};

struct DepthCase {
  const char* name;
  Vector origin, direction;
  std::vector<double> depths;
};

// The unit sphere seen from z = -5: a ray at height h from the axis enters at
// 5 - sqrt(1 - h^2).
const DepthCase sphere_cases[] = {
    {"down the axis", Vec(0, 0, -5), Vec(0, 0, 1), {4.0}},
    {"off the axis", Vec(0.6, 0, -5), Vec(0, 0, 1), {5.0 - 0.8}},
    {"slanted", Vec(0, -5, -5), Vec(0, 1, 1), {std::sqrt(50.0) - 1.0}},
    {"from inside", Vec(0, 0, 0.5), Vec(1, 0, 0), {std::sqrt(0.75)}},
    {"past it", Vec(0, 1.5, -5), Vec(0, 0, 1), {}},
    {"outside the container", Vec(0, 3, -5), Vec(0, 0, 1), {}},
};

TEST_F(IsosurfaceTest, BothSearchesFindTheSphereWhereTheGeometrySays) {
  struct Method {
    const char* name;
    const char* keyword;
    int method;
  } methods[] = {{"default (interval)", "", 2}, {"method 1", "method 1", 7}, {"method 2 (root search)", "method 2 max_gradient 8", -3}};
  for (const Method& m : methods) {
    Isosurface* s = iso(UNIT_SPHERE + " contained_by { box { -2, 2 } } " + m.keyword);
    EXPECT_EQ(s->method, m.method) << m.name;
    for (const DepthCase& c : sphere_cases) {
      SCOPED_TRACE(std::string(m.name) + ": " + c.name);
      const std::vector<double> depths = Hit_Depths(s, Make_Ray(c.origin, c.direction));
      ASSERT_EQ(depths.size(), c.depths.size()) << (depths.empty() ? 0 : depths[0]) << " " << depths.back();
      for (size_t i = 0; i < depths.size(); i++) EXPECT_NEAR(depths[i], c.depths[i], 2 * s->accuracy);
    }
    done(s);
  }
}

TEST_F(IsosurfaceTest, NormalsPointOutOfTheSphereByDifferencesAndByGradient) {
  for (const char* mode : {"", "normal on"}) {
    SCOPED_TRACE(mode);
    Isosurface* s = iso(UNIT_SPHERE + " contained_by { box { -2, 2 } } accuracy 0.00001 " + mode);
    for (const DepthCase& c : sphere_cases) {
      if (c.depths.empty() || c.origin[Z] > 0) continue;
      std::vector<Intersection> hits = All_Hits(s, Make_Ray(c.origin, c.direction));
      ASSERT_EQ(hits.size(), 1u) << c.name;
      Vector expected;
      VNormalize(expected, hits[0].IPoint);
      Expect_Vector_Near(Normal_Of(s, hits[0]), expected, 1e-3);
    }
    done(s);
  }
}

// With sign -1 the expression is the negated sphere; the normal still points out, by
// differences and by the gradient.
TEST_F(IsosurfaceTest, ANegatedFunctionWithSignMinusOneKeepsOutwardNormals) {
  for (const char* mode : {"", "normal on"}) {
    SCOPED_TRACE(mode);
    Isosurface* s = iso("function { 1 - x*x - y*y - z*z } sign -1 contained_by { box { -2, 2 } } accuracy 0.00001 " +
                        std::string(mode));
    std::vector<Intersection> hits = All_Hits(s, Make_Ray(Vec(0.6, 0, -5), Vec(0, 0, 1)));
    ASSERT_EQ(hits.size(), 1u);
    Vector expected;
    VNormalize(expected, hits[0].IPoint);
    Expect_Vector_Near(Normal_Of(s, hits[0]), expected, 1e-3);
    done(s);
  }
}

TEST_F(IsosurfaceTest, InsideIsWithinTheContainerWhereTheValueIsNotPositive) {
  Isosurface* s = iso(UNIT_SPHERE + " contained_by { box { -2, 2 } }");
  struct Case {
    Vector p;
    bool inside;
  } cases[] = {{Vec(0, 0, 0), true}, {Vec(0.5, 0.5, 0.5), true}, {Vec(0, 0, 1.5), false}, {Vec(3, 0, 0), false}};
  for (const Case& c : cases) EXPECT_EQ(Inside_Isosurface(c.p, s) != 0, c.inside);
  s->Flags |= INVERTED_FLAG;
  for (const Case& c : cases) EXPECT_EQ(Inside_Isosurface(c.p, s) != 0, !c.inside);
  done(s);
}

// A function negative all through the container: with closed walls the box itself shows.
TEST_F(IsosurfaceTest, ClosedWallsShowWhereTheFunctionIsNegativeAndOpenOnesDoNot) {
  struct Case {
    const char* name;
    const char* walls;
    Vector origin, direction;
    std::vector<double> depths;
    Vector normal;
  } cases[] = {
      {"entry wall", "", Vec(0, 0, -5), Vec(0, 0, 1), {4.0}, Vec(0, 0, -1)},
      {"entry wall from the side", "", Vec(5, 0.2, 0), Vec(-1, 0, 0), {4.0}, Vec(1, 0, 0)},
      {"exit wall from inside", "", Vec(0, 0, 0), Vec(0, 1, 0), {1.0}, Vec(0, 1, 0)},
      {"open: nothing", "open", Vec(0, 0, -5), Vec(0, 0, 1), {}, Vec(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Isosurface* s = iso(std::string("function { x*x + y*y + z*z - 9 } contained_by { box { -1, 1 } } ") + c.walls);
    std::vector<Intersection> hits = All_Hits(s, Make_Ray(c.origin, c.direction));
    ASSERT_EQ(hits.size(), c.depths.size());
    if (!hits.empty()) {
      EXPECT_NEAR(hits[0].Depth, c.depths[0], 1e-9);
      Expect_Vector_Near(Normal_Of(s, hits[0]), c.normal);
    }
    done(s);
  }
}

TEST_F(IsosurfaceTest, MaxTraceLimitsTheRootsAndAllIntersectionsFindsBoth) {
  struct Case {
    const char* keywords;
    std::vector<double> depths;
  } cases[] = {
      {"", {4.0}},
      {"max_trace 1 method 2 max_gradient 8", {4.0}},
      {"max_trace 2 method 2 max_gradient 8", {4.0, 6.0}},
      {"all_intersections method 2 max_gradient 8", {4.0, 6.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keywords);
    Isosurface* s = iso(UNIT_SPHERE + " contained_by { box { -2, 2 } } " + c.keywords);
    const std::vector<double> depths = Hit_Depths(s, Make_Ray(Vec(0, 0, -5), Vec(0, 0, 1)));
    ASSERT_EQ(depths.size(), c.depths.size());
    for (size_t i = 0; i < depths.size(); i++) EXPECT_NEAR(depths[i], c.depths[i], 2e-3);
    done(s);
  }
}

// Cut by the half space z >= 0: the far side of the sphere lies in it and the box face z = 0
// lies in the sphere.  Only the nearest root leaves the far side out.
TEST_F(IsosurfaceTest, InCsgTheFarRootCountsOnlyWithAllIntersections) {
  struct Case {
    const char* keywords;
    std::vector<double> depths;
  } cases[] = {{"method 2 max_gradient 8", {5.0}}, {"all_intersections method 2 max_gradient 8", {5.0, 6.0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keywords);
    SceneObject* csg = parse(EDITION + "intersection { isosurface { " + UNIT_SPHERE +
                             " contained_by { box { -2, 2 } } " + c.keywords +
                             " } box { <-3, -3, 0>, <3, 3, 3> } }\n");
    const std::vector<double> depths = Hit_Depths(csg, Make_Ray(Vec(0, 0, -5), Vec(0, 0, 1)));
    ASSERT_EQ(depths.size(), c.depths.size());
    for (size_t i = 0; i < depths.size(); i++) EXPECT_NEAR(depths[i], c.depths[i], 2e-3);
    done(csg);
  }
}

TEST_F(IsosurfaceTest, ThresholdAndSignMoveTheSurface) {
  struct Case {
    const char* body;
    double depth;
  } cases[] = {
      {"function { x*x + y*y + z*z } threshold 1", 4.0},
      {"function { x*x + y*y + z*z } threshold 2.25", 5.0 - 1.5},
      {"function { 1 - x*x - y*y - z*z } sign -1", 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    for (const char* method : {"method 1", "method 2 max_gradient 8"}) {
      Isosurface* s = iso(std::string(c.body) + " contained_by { box { -2, 2 } } " + method);
      const std::vector<double> depths = Hit_Depths(s, Make_Ray(Vec(0, 0, -5), Vec(0, 0, 1)));
      ASSERT_EQ(depths.size(), 1u) << method;
      EXPECT_NEAR(depths[0], c.depth, 2e-3) << method;
      done(s);
    }
  }
}

// From z = -1.5 to the far wall z = 2 the values of 4 (x^2+y^2+z^2-1) go from 5 to 12: a
// slope of 2 over the first interval, steeper than 1.1 / 1.4, so eval raises max_gradient
// to 2 x 1.4^2.  With max_gradient given the bound stays; without eval nothing is measured.
TEST_F(IsosurfaceTest, EvalMeasuresTheSlopeAndRaisesMaxGradient) {
  struct Case {
    const char* keywords;
    double found_at_least, max_gradient;
  } cases[] = {
      {"eval", 2.0, 2.0 * 1.4 * 1.4},
      {"max_gradient 50 eval", 2.0, 50.0},
      {"no_eval", 0.0, 1.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keywords);
    Isosurface* s = iso("function { 4 * (x*x + y*y + z*z - 1) } contained_by { box { -2, 2 } } method 2 " +
                        std::string(c.keywords));
    All_Hits(s, Make_Ray(Vec(0, 0, -1.5), Vec(0, 0, 1)));
    const FunctionRecord* f = s->function;
    if (c.found_at_least == 0.0) EXPECT_EQ(f->found_gradient, 0.0);
    else EXPECT_GE(f->found_gradient, c.found_at_least - 1e-12);
    EXPECT_NEAR(f->max_gradient, c.max_gradient, 1e-12);
    done(s);
  }
}

// With a bound that holds, the root search finds the surface the first search missed.
TEST_F(IsosurfaceTest, WithAGradientThatHoldsTheRootSearchFindsTheSteepSurface) {
  Isosurface* s = iso("function { 4 * (x*x + y*y + z*z - 1) } contained_by { box { -2, 2 } } method 2 max_gradient 20");
  const std::vector<double> depths = Hit_Depths(s, Make_Ray(Vec(0, 0, -1.5), Vec(0, 0, 1)));
  ASSERT_EQ(depths.size(), 1u);
  EXPECT_NEAR(depths[0], 0.5, 2e-3);
  done(s);
}

TEST_F(IsosurfaceTest, ASphereContainerCutsThePlaneAndGivesItsWallsRadialNormals) {
  Isosurface* s = iso("function { -z } contained_by { sphere { 0, 1 } }");
  EXPECT_EQ(s->container_kind, ISOSURFACE_CONTAINER_SPHERE);
  Expect_Vector_Near(Box_Lower(s->BBox), Vec(-1, -1, -1), 1e-6);
  Expect_Vector_Near(Box_Upper(s->BBox), Vec(1, 1, 1), 1e-6);
  struct Case {
    const char* name;
    Vector origin, direction;
    std::vector<double> depths;
    Vector normal;
  } cases[] = {
      {"the plane", Vec(0.5, 0, -5), Vec(0, 0, 1), {5.0}, Vec(0, 0, -1)},
      {"the wall where the function is negative", Vec(0, 0, 5), Vec(0, 0, -1), {4.0}, Vec(0, 0, 1)},
      {"outside the sphere", Vec(1.5, 0, -5), Vec(0, 0, 1), {}, Vec(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Intersection> hits = All_Hits(s, Make_Ray(c.origin, c.direction));
    ASSERT_EQ(hits.size(), c.depths.size());
    if (hits.empty()) continue;
    EXPECT_NEAR(hits[0].Depth, c.depths[0], 2e-3);
    Expect_Vector_Near(Normal_Of(s, hits[0]), c.normal, 1e-6);
  }
  EXPECT_EQ(Stats[Ray_Sphere_Tests], 0) << "the container stays off the sphere line";
  EXPECT_EQ(Stats[Ray_IsoSurface_Bound_Tests], 3);
  EXPECT_EQ(Stats[Ray_IsoSurface_Bound_Tests_Succeeded], 2);
  done(s);
}

TEST_F(IsosurfaceTest, TransformsMoveTheSurfaceAndCopiesKeepIt) {
  Isosurface* s = iso(UNIT_SPHERE + " contained_by { box { -2, 2 } } scale 2 translate <0, 0, 1>");
  // A sphere of radius 2 around (0, 0, 1).
  const std::vector<double> depths = Hit_Depths(s, Make_Ray(Vec(0, 0, -5), Vec(0, 0, 1)));
  ASSERT_EQ(depths.size(), 1u);
  EXPECT_NEAR(depths[0], 4.0, 4e-3);
  SceneObject* copy = Copy_Object(s);
  const std::vector<double> copied = Hit_Depths(copy, Make_Ray(Vec(0, 0, -5), Vec(0, 0, 1)));
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_NEAR(copied[0], depths[0], 1e-12);
  EXPECT_NE(static_cast<Isosurface*>(copy)->function, s->function);
  Check_Box_Holds_Hits(s, Ray_Fan(Vec(0, 0, 1), 2.5));
  Destroy_Object_List(copy);
  done(s);
}

// The built-in rounded box of an isosurface is its container box with rounded edges: the
// half sizes count only where there is no box to follow.  With corner radius 0.25 the
// face z = -2 is the surface, and at x = 1.4, 0.15 into the rounding along the edge
// x = 1.5, the surface lies 0.25 - sqrt(0.25^2 - 0.15^2) = 0.05 behind the face.
TEST_F(IsosurfaceTest, RoundedBoxFollowsItsContainerBox) {
  const std::string rounded = "function { \"rounded_box\", <0.25, 0.5, 0.5, 0.5> }";
  Isosurface* s = iso(rounded + " contained_by { box { <-1, -1.5, -2>, <1.5, 1, 2> } }");
  const struct {
    double x, depth;
  } rays[] = {{0.0, 3.0}, {-0.3, 3.0}, {1.4, 3.05}};
  for (const auto& r : rays) {
    const std::vector<double> depths = Hit_Depths(s, Make_Ray(Vec(r.x, 0, -5), Vec(0, 0, 1)));
    ASSERT_FALSE(depths.empty()) << r.x;
    EXPECT_NEAR(depths[0], r.depth, 2 * s->accuracy) << r.x;
  }
  SceneObject* copy = Copy_Object(s);
  const std::vector<double> copied = Hit_Depths(copy, Make_Ray(Vec(1.4, 0, -5), Vec(0, 0, 1)));
  ASSERT_FALSE(copied.empty());
  EXPECT_NEAR(copied[0], 3.05, 2 * s->accuracy);
  // Gone with its isosurface, the container is no longer the function's.
  FunctionRecord* f = static_cast<Isosurface*>(copy)->function;
  EXPECT_EQ(f->owner, copy);
  Destroy_Object_List(copy);
  EXPECT_EQ(f->owner, nullptr);
  done(s);
  // A sphere container gives no box: the half sizes make the box, its face at z = -0.5.
  Isosurface* ball = iso(rounded + " contained_by { sphere { 0, 3 } }");
  const std::vector<double> depths = Hit_Depths(ball, Make_Ray(Vec(0, 0, -5), Vec(0, 0, 1)));
  ASSERT_FALSE(depths.empty());
  EXPECT_NEAR(depths[0], 4.5, 2 * ball->accuracy);
  EXPECT_TRUE(Hit_Depths(ball, Make_Ray(Vec(1.4, 0, -5), Vec(0, 0, 1))).empty());
  done(ball);
}

TEST_F(IsosurfaceTest, TheStatementOrdersTheCornersAndReadsItsKeywords) {
  Isosurface* s = iso(UNIT_SPHERE + " contained_by { box { 1, -1 } } accuracy 0.01 max_gradient 3 open"
                                    " eval <1.2, 1.5> threshold 0.5 sign -1 normal 1");
  Expect_Vector_Near(s->container.Corner1, Vec(-1, -1, -1));
  Expect_Vector_Near(s->container.Corner2, Vec(1, 1, 1));
  EXPECT_EQ(s->accuracy, 0.01);
  EXPECT_EQ(s->function->max_gradient, 3.0);
  EXPECT_EQ(s->adapt_gradient, 0);
  EXPECT_EQ(s->closed, 0);
  EXPECT_EQ(s->eval_on, 1);
  EXPECT_EQ(s->eval[0], 1.2);
  EXPECT_EQ(s->eval[1], 1.5);
  EXPECT_EQ(s->eval[2], 0.99);
  EXPECT_EQ(s->function->threshold, 0.5);
  EXPECT_EQ(s->function->sign, -1.0);
  EXPECT_EQ(s->normal_mode, 1);
  EXPECT_EQ(s->function->owner, nullptr) << "a compiled expression has no owner";
  done(s);
}

struct MessageCase {
  const char* name;
  std::string body;
  std::string expected;
};

const MessageCase message_cases[] = {
    {"NoFunction", "contained_by { box { -1, 1 } }\n", "t.kln:3: error: 'function' is not defined"},
    {"ThresholdFirst", "threshold 1 function { x }", "t.kln:2: error: 'function' is not defined \n"},
    {"MaxGradientFirst", "max_gradient 1 function { x }", "t.kln:2: error: 'function' is not defined \n"},
    {"Accuracy", "function { x } accuracy 0 contained_by { box { -1, 1 } }\n",
     "t.kln:3: error: isosurface component ACCURACY"},
    {"MaxGradient", "function { x } max_gradient 0 contained_by { box { -1, 1 } }\n",
     "t.kln:3: error: isosurface component MAXGRADIENT"},
    {"MaxTraceHigh", "function { x } max_trace 21 contained_by { box { -1, 1 } }\n",
     "t.kln:3: error: isosurface component MAXTRACE>(ISOSURFACE_MAXTRACE)"},
    {"MaxTraceNegative", "function { x } max_trace -1 contained_by { box { -1, 1 } }\n",
     "t.kln:3: error: isosurface component MAXTRACE should be >1"},
    {"NoContainer", "function { x }\n", "t.kln:3: error: isosurface requires contained_by"},
    {"ContainerUnclosed", "function { x } contained_by { box { -1, 1 sphere", "t.kln:2: error: No matching } in isosurface"},
};

class IsosurfaceMessages : public StatementTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(IsosurfaceMessages, StopTheStatementAtTheirLine) {
  const MessageCase& c = GetParam();
  const std::string text = fatal_of(EDITION + "isosurface { " + c.body + " }\n");
  EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
}

INSTANTIATE_TEST_SUITE_P(Isosurface, IsosurfaceMessages, ::testing::ValuesIn(message_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IsosurfaceTest, TheEditionGateGuardsTheStatement) {
  const std::string text = fatal_of("isosurface { " + UNIT_SPHERE + " contained_by { box { -1, 1 } } }\n");
  EXPECT_NE(text.find("This feature requires"), std::string::npos) << text;
}

// A whole render: a unit sphere 5 ahead of the default camera, lit by ambient light only.
TEST(IsosurfaceRender, TheSphereCoversThePixelsItsSilhouetteCovers) {
  constexpr int SIZE = 16;
  ScopedTempDir dir;
  dir.write("scene.kln", EDITION +
                             "camera { orthographic location <0, 0, -5> direction z up y * 3 right x * 3 }\n"
                             "isosurface { function { x*x + y*y + z*z - 1 } contained_by { box { -2, 2 } }"
                             " method 2 max_gradient 8 eval pigment { rgb 1 } finish { ambient 1 diffuse 0 } }\n");
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W16", "+H16", "-D", "+FP", "-A", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  int checked = 0;
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      const double u = ((x + 0.5) / SIZE - 0.5) * 3.0, v = (0.5 - (y + 0.5) / SIZE) * 3.0;
      const double radius = std::sqrt(u * u + v * v);
      if (std::fabs(radius - 1.0) < 0.15) continue;  // the edge: sampling decides
      EXPECT_EQ(image.at(x, y, 0) > 128, radius < 1.0) << x << "," << y;
      checked++;
    }
  EXPECT_GT(checked, SIZE * SIZE / 2);
  EXPECT_NE(r.statistics.find("Isosurface Bound"), std::string::npos);
  EXPECT_NE(r.statistics.find("  function   1 :       imp_func              max_gradient: "), std::string::npos)
      << r.statistics;
}

}  // namespace

namespace {

// Declared shapes are copied for every use and the declaration is destroyed after the parse;
// their functions, shared or copied, are freed once, with the frame.
TEST(ImplicitShapeLifetime, DeclaredShapesUsedTwiceRenderAndLeaveNothing) {
  const std::string scenes[] = {
      EDITION + "#declare F = function { x*x + y*y + z*z - 1 }\n"
                "#declare I = isosurface { function { F } contained_by { sphere { 0, 2 } } }\n"
                "object { I translate z * 5 } object { I translate <1, 0, 6> }\n",
      EDITION + "#declare U = function { u }\n"
                "#declare P = parametric { function { U } function { v } function { U } <0, 0>, <1, 1> }\n"
                "object { P translate z * 5 } object { P translate z * 6 }\n",
  };
  for (const std::string& scene : scenes) {
    const FunctionRun r = Run_Function_Scene(scene);
    EXPECT_EQ(r.result.code, 0) << r.result.messages;
    EXPECT_EQ(r.live_blocks, 0);
    EXPECT_EQ(r.result.blocks_at_reclaim, 0) << scene;
  }
}

}  // namespace
