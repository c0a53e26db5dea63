// The fog, rainbow, sky_sphere and background statements: what each puts in the frame (seen
// while the frame is traced), their warnings and their fatal errors.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/transform.h"
#include "core/vector.h"
#include "scene_host.h"
#include "shading/atmosphere.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/warp.h"

namespace {

constexpr double PI = std::numbers::pi;
// Placed after the test's text, so the line numbers in warnings are those of the text itself.
const std::string BALL = "sphere { <0, 0, -50>, 1 }\n";
// Starts with a space so that it can follow a number directly. Its two entries are what the
// map_entries checks count.
const std::string BAND = " color_map { [0 rgb <1, 0, 0>] [1 rgb <0, 0, 1>] }";

// The copied Fog still contains its next and turb pointers, which dangle once the run has freed
// the frame. They may be compared but not followed; the turbulence values are copied separately
// for that reason.
struct FogSeen {
  Fog fog;
  std::optional<Turbulence_Warp_Data> turb;
};

// As with fogs, the pigment pointer inside the copied Rainbow is good only for comparing, and the
// pigment details the tests need are read out while it is alive.
struct RainbowSeen {
  Rainbow rainbow;
  // Stays -1 when the rainbow has no pigment.
  int pigment_type = -1;
  Vector gradient{};
  int map_entries = 0;
};

struct AtmosphereSeen {
  bool traced = false;
  Colour background{};
  std::vector<FogSeen> fogs;          // newest first
  std::vector<RainbowSeen> rainbows;  // newest first
  bool has_sky = false;
  std::vector<Colour> sky_colours;    // of plain pigments, in layer order
  Transform sky_trans{};
};

// The hook takes no arguments, so this is its only way to the current run's result. It is set only
// while run() is rendering.
AtmosphereSeen* seen = nullptr;

void record_atmosphere() {
  // The hook can be called many times. This skips calls outside a run, calls before rendering
  // starts, when the frame may be incomplete, and all calls after the first snapshot.
  if (seen == nullptr || seen->traced || Options.Stage != STAGE_RENDERING) return;
  seen->traced = true;
  seen->background = Frame.background;
  for (const Fog* f = Frame.fogs; f != nullptr; f = f->next) {
    FogSeen s{*f, std::nullopt};
    if (f->turb != nullptr) s.turb = f->turb->Vals.Turb;
    seen->fogs.push_back(s);
  }
  for (const Rainbow* r = Frame.rainbows; r != nullptr; r = r->next) {
    RainbowSeen s{*r};
    if (r->pigment != nullptr) {
      s.pigment_type = r->pigment->type;
      s.gradient = r->pigment->Vals.Gradient;
      s.map_entries = r->pigment->blend_map != nullptr ? r->pigment->blend_map->Number_Of_Entries : 0;
    }
    seen->rainbows.push_back(s);
  }
  if (const Skysphere* sky = Frame.sky_sphere) {
    seen->has_sky = true;
    for (int i = 0; i < sky->count; i++) seen->sky_colours.push_back(sky->pigments[i]->colour);
    // The transform is copied by value because the frame's own is freed with the scene.
    if (sky->trans != nullptr) seen->sky_trans = *sky->trans;
  }
}

struct SceneRun {
  RenderResult result;
  AtmosphereSeen frame;
};

// The snapshot pointer must be set before the render and cleared before returning, because it
// points into the local result. Renders share global state, so calls can't overlap.
SceneRun run(const std::string& text) {
  SceneRun r;
  seen = &r.frame;
  ScopedTempDir dir;
  dir.write("scene.kln", text + BALL);
  HostSettings settings;
  settings.on_abort_test = record_atmosphere;
  // Two by two pixels are enough, as the tests look at the frame and not at the picture.
  r.result = Render_In_Process({"+Iscene.kln", "-F", "-D", "+W2", "+H2"}, settings);
  seen = nullptr;
  return r;
}

// For scenes that must succeed. It can't stop the test, because ASSERT macros need a void
// function, so callers check list sizes before indexing.
SceneRun traced(const std::string& text) {
  SceneRun r = run(text);
  EXPECT_EQ(r.result.code, 0) << text << "\n" << r.result.messages;
  EXPECT_TRUE(r.frame.traced) << text;
  return r;
}

void expect_vector(const Vector& got, double x, double y, double z, const std::string& what) {
  EXPECT_NEAR(got[X], x, 1e-12) << what;
  EXPECT_NEAR(got[Y], y, 1e-12) << what;
  EXPECT_NEAR(got[Z], z, 1e-12) << what;
}

class AtmosphereStatements : public ::testing::Test {
 protected:
  // Runs after every test, so a block lost by any render in it is caught even when the test
  // doesn't look at memory.
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }
};

TEST_F(AtmosphereStatements, BackgroundTakesAColour) {
  const SceneRun r = traced("background { rgbft <0.1, 0.2, 0.3, 0.4, 0.5> }\n");
  const float want[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  // The components come in the order red, green, blue, filter, transmit.
  for (int i = 0; i < 5; i++) EXPECT_EQ(r.frame.background[i], want[i]) << i;
  EXPECT_TRUE(r.frame.fogs.empty());
  EXPECT_TRUE(r.frame.rainbows.empty());
  EXPECT_FALSE(r.frame.has_sky);
}

TEST_F(AtmosphereStatements, FogFieldsAndDefaults) {
  const SceneRun r = traced(
      "fog { distance 7 }\n"
      "fog { fog_type 2 distance 3 fog_alt 0.5 fog_offset 1.5 rgbft <0.1, 0.2, 0.3, 0.4, 0.5> turb_depth 0.25 "
      "up <0, 2, 0> }\n");
  ASSERT_EQ(r.frame.fogs.size(), 2u);
  // The second fog statement is at index 0, because the frame puts each new fog at the head of its
  // list.
  const Fog& ground = r.frame.fogs[0].fog;  // newest first
  EXPECT_EQ(ground.fog_type, GROUND_FOG);
  EXPECT_EQ(ground.distance, 3.0);
  EXPECT_EQ(ground.fog_alt, 0.5);
  EXPECT_EQ(ground.fog_offset, 1.5);
  EXPECT_EQ(ground.turb_depth, 0.25f);
  EXPECT_EQ(ground.colour[pFILTER], 0.4f);
  EXPECT_EQ(ground.colour[pTRANSM], 0.5f);
  // The scene gives <0, 2, 0>, which is divided by its length of 2.
  expect_vector(ground.up, 0, 1, 0, "up is made unit length");
  const Fog& plain = r.frame.fogs[1].fog;
  EXPECT_EQ(plain.fog_type, CONSTANT_FOG);
  EXPECT_EQ(plain.distance, 7.0);
  EXPECT_EQ(plain.turb_depth, 0.5f);
  EXPECT_EQ(plain.colour[pRED], 0.0f);
  expect_vector(plain.up, 0, 1, 0, "default up");
  EXPECT_FALSE(r.frame.fogs[1].turb.has_value()) << "no turbulence until a turbulence keyword";
}

TEST_F(AtmosphereStatements, FogTurbulenceAndOctaveClamping) {
  struct Case {
    std::string body;
    int octaves;
  };
  // Octaves are kept between 1 and 10 and cut to whole numbers: 20 becomes 10, 0 becomes 1 and 3.9
  // becomes 3. Omega alone is enough to create the turbulence, with 6 octaves by default.
  const Case cases[] = {{"turbulence <1, 2, 3> octaves 20 omega 0.3 lambda 1.5", 10},
                        {"octaves 0", 1},
                        {"octaves 3.9", 3},
                        {"omega 0.3", 6}};
  for (const Case& c : cases) {
    const SceneRun r = traced("fog { distance 1 " + c.body + " }\n");
    ASSERT_EQ(r.frame.fogs.size(), 1u);
    ASSERT_TRUE(r.frame.fogs[0].turb.has_value()) << c.body;
    EXPECT_EQ(r.frame.fogs[0].turb->octaves, c.octaves) << c.body;
  }
  const SceneRun r = traced("fog { distance 1 turbulence <1, 2, 3> omega 0.3 lambda 1.5 }\n");
  const Turbulence_Warp_Data& t = *r.frame.fogs[0].turb;
  expect_vector(t.turbulence, 1, 2, 3, "turbulence");
  EXPECT_EQ(t.omega, 0.3f);
  EXPECT_EQ(t.lambda, 1.5f);
}

// The up vector turns with the fog as a direction; a scale is a plain vector (a zero stays
// zero), and a translation is refused with a warning.
TEST_F(AtmosphereStatements, FogUpVectorTransformations) {
  // The expected vector is computed with the program's own rotation, so the test doesn't depend on
  // which way a positive angle turns.
  Transform rotation;
  Rotation_Transform(&rotation, Vector{{0, 0, 90}});
  Vector rotated;
  Transform_Direction(rotated, Vector{{0, 1, 0}}, &rotation);
  struct Case {
    std::string body;
    Vector up;
  };
  // <1, 1, 0> scaled by 2 is <2, 2, 0>, which normalises to the square root of 0.5 in x and y. The
  // matrix sends the default up <0, 1, 0> to its second row, <0, 0, 3>, and so to <0, 0, 1>; its
  // last row of fives is a translation, which a direction ignores.
  const Case cases[] = {
      {"up <1, 1, 0> scale <1, 0, 1>", {{1, 0, 0}}},
      {"up <1, 1, 0> scale 2", {{std::sqrt(0.5), std::sqrt(0.5), 0}}},
      {"rotate <0, 0, 90>", rotated},
      {"matrix <1, 0, 0, 0, 0, 3, 0, 1, 0, 5, 5, 5>", {{0, 0, 1}}},
      {"transform { scale <1, -1, 1> }", {{0, -1, 0}}},
  };
  for (const Case& c : cases) {
    const SceneRun r = traced("fog { distance 1 " + c.body + " }\n");
    ASSERT_EQ(r.frame.fogs.size(), 1u);
    expect_vector(r.frame.fogs[0].fog.up, c.up[X], c.up[Y], c.up[Z], c.body);
    // Even the matrix that contains a translation must give no warning; only the translate keyword
    // does.
    EXPECT_EQ(r.result.warning.find("warning:"), std::string::npos) << r.result.warning;
  }
  const SceneRun moved = traced("fog { distance 1\n translate <0, 5, 0> }\n");
  expect_vector(moved.frame.fogs[0].fog.up, 0, 1, 0, "translate");
  EXPECT_NE(moved.result.warning.find("scene.kln:2: warning: A fog's up vector can't be translated.\n"),
            std::string::npos)
      << moved.result.warning;
}

TEST_F(AtmosphereStatements, FogWarnings) {
  const SceneRun bare = traced("fog { 5 rgb 1 }\n");
  ASSERT_EQ(bare.frame.fogs.size(), 1u);
  // A bare number is taken as the distance and only warned about.
  EXPECT_EQ(bare.frame.fogs[0].fog.distance, 5.0);
  EXPECT_EQ(bare.frame.fogs[0].fog.colour[pGREEN], 1.0f);
  EXPECT_NE(bare.result.warning.find("scene.kln:1: warning: Should use distance keyword.\n"), std::string::npos)
      << bare.result.warning;

  const SceneRun unknown = traced("fog { fog_type 3 distance 1 }\n");
  ASSERT_EQ(unknown.frame.fogs.size(), 1u);
  EXPECT_EQ(unknown.frame.fogs[0].fog.fog_type, 3) << "the value stays stored";
  EXPECT_NE(unknown.result.warning.find("warning: Unknown fog type.\n"), std::string::npos) << unknown.result.warning;
}

TEST_F(AtmosphereStatements, RainbowFieldsInRadians) {
  const SceneRun r = traced("rainbow { direction <0, 0, 2> up <0, 1, 1> angle 42 width 6 distance 100 jitter 0.01 "
                       "arc_angle 120" + BAND + " }\n");
  ASSERT_EQ(r.frame.rainbows.size(), 1u);
  const RainbowSeen& s = r.frame.rainbows[0];
  const Rainbow& rb = s.rainbow;
  // The stored angle is the inner edge of the band: 42 less half the width of 6 is 39 degrees.
  EXPECT_NEAR(rb.angle, 39 * PI / 180, 1e-15);
  EXPECT_NEAR(rb.width, 6 * PI / 180, 1e-15);
  // The factor is pi / 360, which halves the arc and converts it to radians, so 120 degrees become
  // pi / 3.
  EXPECT_NEAR(rb.arc_angle, 120 * 0.008726646259971648, 1e-15);
  EXPECT_EQ(rb.falloff_angle, rb.arc_angle) << "falloff follows a lone arc angle";
  EXPECT_EQ(rb.falloff_width, 0.0);
  EXPECT_EQ(rb.distance, 100.0);
  EXPECT_EQ(rb.jitter, 0.01);
  expect_vector(rb.direction, 0, 0, 1, "direction");
  // right = up x direction, then up = direction x right, both unit length.
  Vector up = {{0, std::sqrt(0.5), std::sqrt(0.5)}}, right, square_up;
  // With up at 45 degrees between y and z and direction along z, right comes out as <1, 0, 0> and
  // the squared up as <0, 1, 0>. The up vector in the scene therefore only needs to lie on the
  // correct side, not at a right angle.
  VCross(right, up, rb.direction);
  VNormalize(right, right);
  VCross(square_up, rb.direction, right);
  VNormalize(square_up, square_up);
  expect_vector(rb.right, right[X], right[Y], right[Z], "right");
  expect_vector(rb.up, square_up[X], square_up[Y], square_up[Z], "up");
  // The colour map ends up on a gradient pigment running along x, although the scene names no
  // pattern.
  EXPECT_EQ(s.pigment_type, GRADIENT_PATTERN);
  expect_vector(s.gradient, 1, 0, 0, "gradient");
  EXPECT_EQ(s.map_entries, 2);
}

TEST_F(AtmosphereStatements, RainbowArcAndFalloff) {
  struct Case {
    std::string angles;
    double arc, falloff;
  };
  const double half = PI / 360;
  // An angle left out keeps the default 180 unconverted, while a given angle is multiplied by
  // half: 300 becomes about 2.618 and 100 about 0.873. A lone arc angle also sets the falloff, but
  // a lone falloff angle leaves the arc at its default.
  const Case cases[] = {
      {"", 180, 180},
      {"arc_angle 120", 120 * half, 120 * half},
      {"arc_angle 300 falloff_angle 100", 300 * half, 100 * half},
      {"falloff_angle 90", 180, 90 * half},
      {"arc_angle 0", 0, 0},
      {"arc_angle 360 falloff_angle 360", PI, PI},
  };
  for (const Case& c : cases) {
    const SceneRun r = traced("rainbow { direction z angle 40 width 4 " + c.angles + BAND + " }\n");
    ASSERT_EQ(r.frame.rainbows.size(), 1u) << c.angles;
    const Rainbow& rb = r.frame.rainbows[0].rainbow;
    EXPECT_NEAR(rb.arc_angle, c.arc, 1e-15) << c.angles;
    EXPECT_NEAR(rb.falloff_angle, c.falloff, 1e-15) << c.angles;
    // The tolerance is wider here because the difference can be close to 180, where neighbouring
    // doubles are about 3e-14 apart.
    EXPECT_NEAR(rb.falloff_width, c.arc - c.falloff, 1e-13) << c.angles;
  }
}

// A declared rainbow keeps its converted angles; every use converts from the scene's
// degrees once, so a copy, changed or not, has the angles a direct statement has.
TEST_F(AtmosphereStatements, DeclaredRainbowsAreCopiedWithTheirOwnColourMap) {
  const SceneRun r = traced("#declare R = rainbow { direction z angle 42 width 6" + BAND +
                       " }\n"
                       "rainbow { R }\n"
                       "rainbow { R width 10 }\n"
                       "rainbow { R angle 30 distance 5 }\n");
  ASSERT_EQ(r.frame.rainbows.size(), 3u);
  // Newest first, so index 0 is the last statement and index 2 the unchanged copy.
  const Rainbow& changed = r.frame.rainbows[0].rainbow;
  const Rainbow& wider = r.frame.rainbows[1].rainbow;
  const Rainbow& same = r.frame.rainbows[2].rainbow;
  EXPECT_NEAR(same.angle, 39 * PI / 180, 1e-13);
  EXPECT_NEAR(same.width, 6 * PI / 180, 1e-13);
  // Changing only the width moves the inner edge as well: 42 - 10 / 2 = 37. Working from the
  // already converted 39 would give 34.
  EXPECT_NEAR(wider.angle, 37 * PI / 180, 1e-13);
  EXPECT_NEAR(wider.width, 10 * PI / 180, 1e-13);
  // The declared width of 6 is kept, giving 30 - 6 / 2 = 27.
  EXPECT_NEAR(changed.angle, 27 * PI / 180, 1e-13);
  EXPECT_EQ(changed.distance, 5.0);
  // Different addresses show that each use has its own pigment, so freeing one rainbow can't take
  // the colour map from another.
  EXPECT_NE(same.pigment, changed.pigment);
  EXPECT_NE(same.pigment, wider.pigment);
  for (const RainbowSeen& s : r.frame.rainbows) EXPECT_EQ(s.map_entries, 2);
}

TEST_F(AtmosphereStatements, DeclaredFogsAndSkySpheresAreCopied) {
  const SceneRun r = traced("#declare F = fog { distance 4 rgb <1, 0, 0> turbulence 0.5 }\n"
                       "#declare S = sky_sphere { pigment { rgb <0, 1, 0> } }\n"
                       "fog { F }\nfog { F distance 9 }\n"
                       "sky_sphere { S pigment { rgb <0, 0, 1> } }\n");
  ASSERT_EQ(r.frame.fogs.size(), 2u);
  EXPECT_EQ(r.frame.fogs[0].fog.distance, 9.0);
  EXPECT_EQ(r.frame.fogs[1].fog.distance, 4.0);
  EXPECT_NE(r.frame.fogs[0].fog.turb, r.frame.fogs[1].fog.turb) << "each copy owns its turbulence";
  ASSERT_TRUE(r.frame.fogs[0].turb.has_value());
  // The single number 0.5 fills all three components, and the values survive the copy.
  expect_vector(r.frame.fogs[0].turb->turbulence, 0.5, 0.5, 0.5, "copied turbulence");
  ASSERT_EQ(r.frame.sky_colours.size(), 2u);
  // The declared sphere's pigment comes first, and the one added in the copy is layered after it.
  EXPECT_EQ(r.frame.sky_colours[0][pGREEN], 1.0f);
  EXPECT_EQ(r.frame.sky_colours[1][pBLUE], 1.0f);
}

TEST_F(AtmosphereStatements, SkySphereKeepsItsPigmentsInOrder) {
  const SceneRun r = traced("sky_sphere { pigment { rgb <1, 0, 0> } scale <1, 2, 1> pigment { rgb <0, 1, 0> } "
                       "translate <0, 3, 0> }\n");
  ASSERT_TRUE(r.frame.has_sky);
  ASSERT_EQ(r.frame.sky_colours.size(), 2u);
  EXPECT_EQ(r.frame.sky_colours[0][pRED], 1.0f);
  EXPECT_EQ(r.frame.sky_colours[1][pGREEN], 1.0f);
  Transform want, step;
  // Both the matrix and its inverse must start as identities, because Compose_Transform updates
  // both.
  Matrix_Identity(want.Matrix);
  Matrix_Identity(want.Inverse);
  Scaling_Transform(&step, Vector{{1, 2, 1}});
  // The steps follow the scene's order. Scaling and then translating takes y to 2y + 3; the
  // reverse would give 2y + 6. The scale applies to the whole sky sphere even though it stands
  // between two pigments.
  Compose_Transform(&want, &step);
  Translation_Transform(&step, Vector{{0, 3, 0}});
  Compose_Transform(&want, &step);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      EXPECT_DOUBLE_EQ(r.frame.sky_trans.Matrix[i][j], want.Matrix[i][j]) << i << j;
      EXPECT_DOUBLE_EQ(r.frame.sky_trans.Inverse[i][j], want.Inverse[i][j]) << i << j;
    }
}

TEST_F(AtmosphereStatements, OnlyTheLastSkySphereIsUsed) {
  const SceneRun r = traced("sky_sphere { pigment { rgb <1, 0, 0> } }\nsky_sphere { pigment { rgb <0, 0, 1> } }\n");
  // The second statement replaces the first instead of adding layers to it, and the memory check
  // at the end of the test shows the first was freed.
  ASSERT_EQ(r.frame.sky_colours.size(), 1u);
  EXPECT_EQ(r.frame.sky_colours[0][pBLUE], 1.0f);
  EXPECT_NE(r.result.warning.find("scene.kln:2: warning: Only one sky-sphere allowed (last one will be used).\n"),
            std::string::npos)
      << r.result.warning;
}

TEST_F(AtmosphereStatements, FatalErrors) {
  struct Case {
    std::string scene;
    std::string message;
  };
  // The two arc and falloff cases give the angles in both orders, so the comparison can't depend
  // on which keyword comes last. A direction of y fails because the default up is y as well, and
  // up -z fails because opposite vectors are still co-linear. Scaling a fog by <1, 0, 1> wipes out
  // its default up vector. A transformation alone does not fill a sky sphere, and a ground fog
  // must set fog_alt because it starts at zero.
  const Case cases[] = {
      {"sky_sphere { }\n", "Empty sky_sphere statement."},
      {"sky_sphere { rotate x }\n", "Empty sky_sphere statement."},
      {"rainbow { direction z arc_angle 120 falloff_angle 130" + BAND + " }\n",
       "Arc angle is smaller than falloff angle in rainbow.\n"},
      {"rainbow { direction z falloff_angle 200 arc_angle 100" + BAND + " }\n",
       "Arc angle is smaller than falloff angle in rainbow.\n"},
      {"rainbow { direction z arc_angle 361 }\n", "Illegal arc angle in rainbow (Use value from 0 to 360 degrees).\n"},
      {"rainbow { direction z arc_angle -1 }\n", "Illegal arc angle in rainbow (Use value from 0 to 360 degrees).\n"},
      {"rainbow { direction z falloff_angle 400 }\n",
       "Illegal falloff angle in rainbow (Use value from 0 to 360 degrees).\n"},
      {"rainbow { angle 42 width 4" + BAND + " }\n", "Rainbow's direction vector is zero.\n"},
      {"rainbow { direction z up 0 }\n", "Rainbow's up vector is zero.\n"},
      {"rainbow { direction y }\n", "Rainbow's up and direction vector are co-linear.\n"},
      {"rainbow { direction z up -z }\n", "Rainbow's up and direction vector are co-linear.\n"},
      {"fog { distance 1 up 0 }\n", "Fog's up vector is zero.\n"},
      {"fog { distance 1 scale <1, 0, 1> }\n", "Fog's up vector is zero.\n"},
      {"fog { fog_type 2 distance 1 }\n", "Ground fog's fog_alt is zero.\n"},
      {"fog { distance 1 sphere { 0, 1 } }\n", "No matching } in fog, sphere found instead"},
      {"rainbow direction z\n", "Missing { after rainbow, "},
  };
  for (const Case& c : cases) {
    // Uses run() directly, since traced() would count the expected failure as an error.
    const SceneRun r = run(c.scene);
    EXPECT_EQ(r.result.code, 1) << c.scene;
    // The hook saw no rendering, so the error stopped the scene before any tracing.
    EXPECT_FALSE(r.frame.traced) << c.scene;
    EXPECT_NE(r.result.fatal.find(c.message), std::string::npos) << c.scene << "\n" << r.result.fatal;
    // Checked for each scene so that a leak is reported with the text that caused it; the check
    // after the test would only see the total.
    EXPECT_EQ(Mem_Live_Count(), 0) << c.scene;
  }
}

}  // namespace
