// Parametric surface: a plane and a sphere given by u and v, hit where the geometry says,
// their normals, the container box, precomputed bounds shared by copies, the statement and
// its messages, and a whole render.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "../shapes/shape_checks.h"
#include "core/statistics.h"
#include "functions/function.h"
#include "functions/parametric.h"
#include "image_probe.h"

namespace {

const std::string EDITION = "#version unofficial Quorvan 0.7;\n";
const std::string PLANE = "function { u } function { v } function { 0 } <0, 0>, <1, 1>";
// The unit sphere: u around the y axis, v from the south pole to the north pole.
const std::string SPHERE =
    "function { cos(u) * sin(v) } function { -cos(v) } function { sin(u) * sin(v) } <0, 0>, <2 * pi, pi>";

// Parses one parametric per call of par and releases it with done. A test that parses several in a
// loop calls done on each before the next.
class ParametricTest : public StatementTest {
 protected:
  // A test stopped halfway leaves its functions to the allocator's release.
  void SetUp() override {
    FunctionList = {nullptr, nullptr};
    StatementTest::SetUp();
  }
  Parametric* par(const std::string& body) {
    SceneObject* object = parse(EDITION + "parametric { " + body + " }\n");
    // The method table identifies the object's type. It is compared here because the static_cast
    // below checks nothing at run time.
    EXPECT_EQ(object->Methods, &Parametric_Methods);
    return static_cast<Parametric*>(object);
  }
  void done(SceneObject* object) {
    Destroy_Object_List(object);
    Destroy_All_Functions();
  }
};

// The ray meets the plane at u = 0.3, v = 0.7, yet last_u and last_v are 0, the lower corner of
// the cell that was accepted. Depth and normal are still exact, because z is 0 and the partial
// derivatives are constant over the whole rectangle.
TEST_F(ParametricTest, ThePlaneIsHitAtOnceWithTheCellsLowerCorner) {
  for (const char* normal : {"", "normal on"}) {
    SCOPED_TRACE(normal);
    Parametric* p = par(PLANE + " " + normal);
    std::vector<Intersection> hits = All_Hits(p, Make_Ray(Vec(0.3, 0.7, 5), Vec(0, 0, -1)));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].Depth, 5.0, 1e-12);
    EXPECT_EQ(p->last_u, 0.0);
    EXPECT_EQ(p->last_v, 0.0);
    Expect_Vector_Near(Normal_Of(p, hits[0]), Vec(0, 0, 1), 1e-9);
    done(p);
  }
}

// The first ray passes the box but would need u = -0.5, the second fails the box at x = 3, and the
// third drifts by 5 * 0.02 and lands at x = 0.6.
TEST_F(ParametricTest, TheContainerAndTheRectangleBoundTheHits) {
  Parametric* p = par(PLANE);
  struct Case {
    const char* name;
    Vector origin, direction;
    bool hit;
  } cases[] = {
      {"beside the rectangle, inside the box", Vec(-0.5, 0.5, 5), Vec(0, 0, -1), false},
      {"outside the box", Vec(3, 0.5, 5), Vec(0, 0, -1), false},
      {"slanted onto the rectangle", Vec(0.5, 0.5, 5), Vec(0.02, 0, -1), true},
  };
  for (const Case& c : cases) EXPECT_EQ(All_Hits(p, Make_Ray(c.origin, c.direction)).size(), c.hit ? 1u : 0u) << c.name;
  // One box test is counted per ray, and only the ray at x = 3 fails it. The exact totals need
  // counters that stand at zero when the test starts.
  EXPECT_EQ(Stats[Ray_Par_Bound_Tests], 3);
  EXPECT_EQ(Stats[Ray_Par_Bound_Tests_Succeeded], 2);
  EXPECT_EQ(Box_Lower(p->BBox)[X], -1e10) << "an untransformed parametric has an infinite box";
  done(p);
}

// Rays toward the unit sphere from z = -5, h off the axis: the nearest hit is at 5 - sqrt(1 - h^2).
TEST_F(ParametricTest, TheSphereIsHitAtItsNearSideWithOrWithoutPrecomputedBounds) {
  // The comma between the depth and the axis list is optional, so both spellings are parsed here.
  for (const char* extra : {"", "precompute 10 [x, y, z]", "precompute 4, [z]"}) {
    SCOPED_TRACE(extra);
    Parametric* p = par(SPHERE + " <-1.1, -1.1, -1.1>, <1.1, 1.1, 1.1> accuracy 0.001 " + extra);
    for (double h : {0.0, 0.3, 0.6}) {
      std::vector<Intersection> hits = All_Hits(p, Make_Ray(Vec(h, 0.1, -5), Vec(0, 0, 1)));
      ASSERT_EQ(hits.size(), 1u) << h;
      // The 0.01 is the square of the ray's y offset of 0.1. For h = 0.6 the depth is 5 -
      // sqrt(0.63), about 4.206.
      EXPECT_NEAR(hits[0].Depth, 5.0 - std::sqrt(1.0 - h * h - 0.01), 3e-3) << h;
      Vector expected;
      VNormalize(expected, hits[0].IPoint);
      const Vector n = Normal_Of(p, hits[0]);
      // On a unit sphere about the origin the normalized hit point is the normal. The absolute
      // value lets the computed normal point inward or outward.
      EXPECT_NEAR(std::fabs(VDot(n, expected)), 1.0, 1e-2) << h;
    }
    // x = 1.05 lies inside the 1.1 container but outside the sphere, so the surface search has to
    // reject this ray, not the box test.
    EXPECT_TRUE(All_Hits(p, Make_Ray(Vec(1.05, 0, -5), Vec(0, 0, 1))).empty());
    done(p);
  }
}

TEST_F(ParametricTest, CopiesShareThePrecomputedBoundsUntilTheLastIsDestroyed) {
  Parametric* p = par(SPHERE + " precompute 10, [x, z]");
  ASSERT_NE(p->precompute, nullptr);
  // 5 is 1 + 4, the bits for x and z. The bit for y is clear, and no bounds are held for that
  // axis.
  EXPECT_EQ(p->precompute->flags, 5);
  EXPECT_EQ(p->precompute->depth, 10);
  EXPECT_EQ(p->precompute->low[Y], nullptr);
  // The root holds the union of the leaves: cos(u) sin(v) spans [-1, 1] over the rectangle.
  EXPECT_LE(p->precompute->low[X][1], -1.0 + 1e-9);
  EXPECT_GE(p->precompute->high[X][1], 1.0 - 1e-9);
  SceneObject* a = Copy_Object(p);
  // Copying a copy shows that the count belongs to the shared bounds: p, a and b make three users.
  SceneObject* b = Copy_Object(a);
  EXPECT_EQ(static_cast<Parametric*>(b)->precompute, p->precompute);
  EXPECT_EQ(p->precompute->users, 3);
  Destroy_Object_List(a);
  Destroy_Object_List(b);
  EXPECT_EQ(p->precompute->users, 1);
  done(p);
}

TEST_F(ParametricTest, TransformsMoveTheSurface) {
  Parametric* p = par(PLANE + " translate <0, 0, 2>");
  const std::vector<double> depths = Hit_Depths(p, Make_Ray(Vec(0.3, 0.7, 5), Vec(0, 0, -1)));
  ASSERT_EQ(depths.size(), 1u);
  EXPECT_NEAR(depths[0], 3.0, 1e-9);
  done(p);
}

// expected is only the start of the message. name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct MessageCase {
  const char* name;
  std::string body;
  std::string expected;
};

const MessageCase message_cases[] = {
    {"OtherVariableFirst", "function { x } function { v } function { 0 } <0, 0>, <1, 1>",
     "t.kln:2: error: Parametric: other variables used than u,v"},
    {"OtherVariableLast", "function { u } function { v } function {\n y } <0, 0>, <1, 1>",
     "t.kln:3: error: Parametric: other variables used than u,v"},
    {"NoFunction", "<0, 0>, <1, 1>", "t.kln:2: error: function expected but"},
    {"PrecomputeAxis", PLANE + " precompute 4 [x, w]", "t.kln:2: error: Precompute: x, y or z expected"},
    {"PrecomputeDepth", PLANE + " precompute 21 [x]", "t.kln:2: error: Precompute: invalid depth"},
};

class ParametricMessages : public StatementTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ParametricMessages, StopTheStatementAtTheirLine) {
  const MessageCase& c = GetParam();
  const std::string text = fatal_of(EDITION + "parametric { " + c.body + " }\n");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
}

INSTANTIATE_TEST_SUITE_P(Parametric, ParametricMessages, ::testing::ValuesIn(message_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A whole render: the parametric unit sphere seen by an orthographic camera.
TEST(ParametricRender, TheSphereCoversThePixelsItsSilhouetteCovers) {
  // Must agree with the +W16 and +H16 options below, as the loops and the pixel mapping use it.
  constexpr int SIZE = 16;
  ScopedTempDir dir;
  dir.write("scene.kln", EDITION +
                             "camera { orthographic location <0, 0, -5> direction z up y * 3 right x * 3 }\n"
                             "parametric { " + SPHERE + " <-1, -1, -1>, <1, 1, 1> accuracy 0.001"
                             " pigment { rgb 1 } finish { ambient 1 diffuse 0 } }\n");
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W16", "+H16", "-D", "+FP", "-A", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      // Maps pixel centres to the 3 by 3 view. Column 0 gives u = -1.40625, and v is flipped
      // because row 0 is the top.
      const double u = ((x + 0.5) / SIZE - 0.5) * 3.0, v = (0.5 - (y + 0.5) / SIZE) * 3.0;
      const double radius = std::sqrt(u * u + v * v);
      // A pixel is 0.1875 wide, so its corners lie about 0.133 from its centre. The 0.15 band thus
      // skips every pixel the silhouette could cut.
      if (std::fabs(radius - 1.0) < 0.15) continue;
      EXPECT_EQ(image.at(x, y, 0) > 128, radius < 1.0) << x << "," << y;
    }
}

}  // namespace
