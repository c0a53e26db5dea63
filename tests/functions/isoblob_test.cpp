// Isoblob: hits of one and two sphere components at depths worked out from their density
// functions, the inside test, a blended render of two textured components, and the
// statement's messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../shapes/shape_checks.h"
#include "core/statistics.h"
#include "functions/function.h"
#include "functions/isoblob.h"
#include "image_probe.h"

namespace {

const std::string EDITION = "#version unofficial Quorvan 0.7;\n";
// Density 2 - r^2 in component space: with strength 1 and threshold 1 the surface of one
// component is the unit sphere about its centre.
const std::string DENSITY = "function { 2 - x*x - y*y - z*z }";

class IsoblobTest : public StatementTest {
 protected:
  void SetUp() override {
    FunctionList = {nullptr, nullptr};
    StatementTest::SetUp();
  }
  Isoblob* isoblob(const std::string& body) {
    SceneObject* object = parse(EDITION + "isoblob { " + body + " }\n");
    EXPECT_EQ(object->Methods, &Isoblob_Methods);
    return static_cast<Isoblob*>(object);
  }
  void done(SceneObject* object) {
    Destroy_Object_List(object);
    Destroy_All_Functions();
  }
};

TEST_F(IsoblobTest, OneComponentMeetsRaysOnItsUnitSphere) {
  Isoblob* b = isoblob(DENSITY + " sphere { <0, 0, 0>, 1.5, 1 function 1 } accuracy 0.00001");
  EXPECT_EQ(b->data->count, 1);
  for (double h : {0.0, 0.3, 0.8}) {
    SCOPED_TRACE(h);
    const std::vector<double> depths = Hit_Depths(b, Make_Ray(Vec(h, 0, -5), Vec(0, 0, 1)));
    const double near = 5.0 - std::sqrt(1.0 - h * h), far = 5.0 + std::sqrt(1.0 - h * h);
    ASSERT_FALSE(depths.empty());
    EXPECT_NEAR(depths[0], near, 1e-3);
    for (double d : depths) EXPECT_TRUE(std::fabs(d - near) < 1e-3 || std::fabs(d - far) < 1e-3) << d;
  }
  // Past the unit sphere but inside the component the density stays below the threshold.
  EXPECT_TRUE(Hit_Depths(b, Make_Ray(Vec(1.2, 0, -5), Vec(0, 0, 1))).empty());
  // Far from every component: no event at all.
  EXPECT_TRUE(Hit_Depths(b, Make_Ray(Vec(3, 0, -5), Vec(0, 0, 1))).empty());
  EXPECT_TRUE(Inside_Isoblob(Vec(0.5, 0, 0), b));
  EXPECT_FALSE(Inside_Isoblob(Vec(1.2, 0, 0), b));
  EXPECT_FALSE(Inside_Isoblob(Vec(3, 0, 0), b));
  // The normal on the surface points away from the centre.
  Intersection hit{};
  hit.IPoint = Vec(0, 0, -1);
  hit.Object = b;
  Vector n;
  Isoblob_Normal(n, b, &hit);
  EXPECT_NEAR(n[Z], -1.0, 1e-3);
  done(b);
}

// Components centred at x = -0.6 and 0.6; with threshold 2.5 no single component reaches
// the level, and on the x axis where both contribute the summed density is
// 4 - (x + 0.6)^2 - (x - 0.6)^2, so the surface lies at x^2 = (4 - 0.72 - 2.5) / 2.
TEST_F(IsoblobTest, TwoComponentsReachTheThresholdOnlyTogether) {
  const std::string components =
      " sphere { <-0.6, 0, 0>, 1.5, 1 function 1 } sphere { <0.6, 0, 0>, 1.5, 1 function 1 } accuracy 0.00001";
  Isoblob* both = isoblob(DENSITY + components + " threshold 2.5");
  const double root = std::sqrt((4.0 - 0.72 - 2.5) / 2.0);
  const std::vector<double> depths = Hit_Depths(both, Make_Ray(Vec(-5, 0, 0), Vec(1, 0, 0)));
  ASSERT_FALSE(depths.empty());
  EXPECT_NEAR(depths[0], 5.0 - root, 1e-3);
  done(both);
  Isoblob* one = isoblob(DENSITY + " sphere { <-0.6, 0, 0>, 1.5, 1 function 1 } threshold 2.5");
  EXPECT_TRUE(Hit_Depths(one, Make_Ray(Vec(-5, 0, 0), Vec(1, 0, 0))).empty());
  done(one);
}

// The texture weights are the densities of the components around the point: on the plane
// x = 0 the two components are equal, so a red and a blue one blend half and half.
TEST(IsoblobRender, TwoTexturedComponentsBlendByTheirDensities) {
  ScopedTempDir dir;
  dir.write("scene.kln",
            EDITION + "camera { orthographic location <0, 0, -5> direction z up y * 0.001 right x * 0.001 }\n"
                      "isoblob { " + DENSITY +
                " sphere { <-0.6, 0, 0>, 1.5, 1 function 1 pigment { rgb <1, 0, 0> } finish { ambient 1 diffuse 0 } }"
                " sphere { <0.6, 0, 0>, 1.5, 1 function 1 pigment { rgb <0, 0, 1> } finish { ambient 1 diffuse 0 } }"
                " threshold 2.5 accuracy 0.00001 }\n");
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W1", "+H1", "-D", "+FP", "-A", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  EXPECT_NEAR(image.at(0, 0, 0), 127.5, 2.0);
  EXPECT_NEAR(image.at(0, 0, 1), 0.0, 1.0);
  EXPECT_NEAR(image.at(0, 0, 2), 127.5, 2.0);
}

// A cylinder component along y: its local x, y are across the axis, so the density
// 2 - x^2 - y^2 is at the level on the unit circle around the axis.  A copy shares the
// components and keeps them when the original is destroyed.
TEST_F(IsoblobTest, ACylinderComponentAndACopyMeetTheUnitCylinder) {
  Isoblob* b = isoblob("function { 2 - x*x - y*y } cylinder { <0, -1, 0>, <0, 1, 0>, 1.5, 1 function 1 }"
                       " accuracy 0.00001");
  SceneObject* copy = Copy_Isoblob(b);
  EXPECT_EQ(b->data->users, 2);
  Destroy_Isoblob(b);
  for (double z : {0.0, 0.6}) {
    const std::vector<double> depths = Hit_Depths(copy, Make_Ray(Vec(-5, 0.5, z), Vec(1, 0, 0)));
    ASSERT_FALSE(depths.empty()) << z;
    EXPECT_NEAR(depths[0], 5.0 - std::sqrt(1.0 - z * z), 1e-3) << z;
  }
  // Beyond the cylinder's ends nothing contributes.
  EXPECT_TRUE(Hit_Depths(copy, Make_Ray(Vec(-5, 1.2, 0), Vec(1, 0, 0))).empty());
  done(copy);
}

// Twelve components in a row, four apart, each with its unit sphere surface.  With the
// hierarchy (the default) a ray is led down the tree of bounding spheres to the one
// component it can meet; without it every component is tested.  Depths, the inside test
// and normals come out the same either way.
TEST_F(IsoblobTest, TheSphereTreeLeadsRaysToTheirComponentsOnly) {
  std::string row = DENSITY;
  for (int k = 0; k < 12; k++) row += " sphere { <" + std::to_string(4 * k) + ", 0, 0>, 1.5, 1 function 1 }";
  row += " accuracy 0.00001";
  Isoblob* tree = isoblob(row);
  Isoblob* flat = isoblob(row + " hierarchy off");
  ASSERT_NE(tree->data->tree, nullptr);
  EXPECT_EQ(flat->data->tree, nullptr);
  for (int k : {0, 5, 11}) {
    for (double h : {0.0, 0.6}) {
      SCOPED_TRACE(std::to_string(k) + " " + std::to_string(h));
      const Ray ray = Make_Ray(Vec(4 * k + h, 0, -5), Vec(0, 0, 1));
      for (Isoblob* b : {tree, flat}) {
        clear_stats(Stats);
        const std::vector<double> depths = Hit_Depths(b, ray);
        ASSERT_FALSE(depths.empty());
        EXPECT_NEAR(depths[0], 5.0 - std::sqrt(1.0 - h * h), 1e-3);
        if (b == tree) {
          EXPECT_LE(Stats[IsoBlob_Element_Tests], 2);
          EXPECT_GT(Stats[IsoBlob_Bound_Tests], 0);
          EXPECT_GT(Stats[IsoBlob_Bound_Tests_Succeeded], 0);
          EXPECT_LT(Stats[IsoBlob_Bound_Tests_Succeeded], Stats[IsoBlob_Bound_Tests]);
        } else {
          EXPECT_EQ(Stats[IsoBlob_Element_Tests], 12);
          EXPECT_EQ(Stats[IsoBlob_Bound_Tests], 0);
        }
      }
      EXPECT_EQ(Inside_Isoblob(Vec(4 * k + h, 0, 0), tree), 1);
      Intersection hit{};
      hit.IPoint = Vec(4 * k + h, 0, -std::sqrt(1.0 - h * h));
      Vector n_tree, n_flat;
      Isoblob_Normal(n_tree, tree, &hit);
      Isoblob_Normal(n_flat, flat, &hit);
      Expect_Vector_Near(n_tree, n_flat, 1e-12);
      Expect_Vector_Near(n_tree, Vec(h, 0, -std::sqrt(1.0 - h * h)), 1e-3);
    }
  }
  EXPECT_EQ(Inside_Isoblob(Vec(2, 0, 0), tree), 0);
  EXPECT_TRUE(Hit_Depths(tree, Make_Ray(Vec(2, 0, -5), Vec(0, 0, 1))).empty());
  Destroy_Object_List(flat);
  done(tree);
}

// The same picture with and without the tree; only the tree's render reports its tests.
TEST(IsoblobRender, TheTreeChangesTheStatisticsNotThePicture) {
  std::string picture[2], statistics[2];
  for (int pass = 0; pass < 2; pass++) {
    ScopedTempDir dir;
    std::string body = DENSITY;
    for (int k = 0; k < 6; k++)
      body += " sphere { <" + std::to_string(0.9 * k - 2.25) + ", 0, 0>, 1.5, 1 function 1 }";
    dir.write("scene.kln", EDITION + "camera { location <0, 0, -8> look_at 0 }\n"
                                     "light_source { <-5, 5, -10> rgb 1 }\n"
                                     "isoblob { " + body + " threshold 1.5 accuracy 0.0001 pigment { rgb 1 } " +
                                     (pass == 0 ? "" : "hierarchy off") + " }\n");
    const RenderResult r = Render_In_Process({"+Iscene.kln", "+W24", "+H16", "-D", "+FP", "-A", "+Oout.ppm"});
    ASSERT_EQ(r.code, 0) << r.messages;
    picture[pass] = dir.read("out.ppm");
    statistics[pass] = r.statistics;
    const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
    ASSERT_TRUE(image.ok());
    EXPECT_GT(image.at(12, 8, 0), 0) << "the isoblob is in the middle of the picture";
    EXPECT_EQ(image.at(0, 0, 0), 0);
  }
  EXPECT_TRUE(picture[0] == picture[1]) << "the tree changed the picture";
  EXPECT_NE(statistics[0].find("Isoblob Bound"), std::string::npos) << statistics[0];
  EXPECT_EQ(statistics[1].find("Isoblob Bound"), std::string::npos) << statistics[1];
}

struct MessageCase {
  const char* name;
  std::string body;
  std::string expected;
};

const MessageCase message_cases[] = {
    {"FunctionAfterComponent", DENSITY + " sphere { 0, 1, 1 function 1 } function { x }",
     "t.kln:2: error: Isoblob density functions must be specified before components"},
    {"UndefinedFunction", DENSITY + " sphere { 0, 1, 1 function 2 }",
     "t.kln:2: error: Function #2 is not defined for this isoblob."},
    {"DegenerateCylinder", DENSITY + " cylinder { <1, 1, 1>, <1, 1, 1>, 1, 1 function 1 }",
     "t.kln:2: error: Degenerate cylindrical component in isoblob.\n"},
    {"NoComponent", DENSITY + "\n", "t.kln:3: error: Need at least one component in a isoblob."},
};

class IsoblobMessages : public StatementTest, public ::testing::WithParamInterface<MessageCase> {
 protected:
  void SetUp() override {
    FunctionList = {nullptr, nullptr};
    StatementTest::SetUp();
  }
};

TEST_P(IsoblobMessages, StopTheStatementAtTheirLine) {
  const MessageCase& c = GetParam();
  const std::string text = fatal_of(EDITION + "isoblob { " + c.body + " }\n");
  EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
}

INSTANTIATE_TEST_SUITE_P(Isoblob, IsoblobMessages, ::testing::ValuesIn(message_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
