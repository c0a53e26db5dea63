// The light_source statement: the kinds of light, their settings, the keyword rules and
// how a light joins the frame's object and light lists.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/objects.h"
#include "frame_probe.h"

namespace {

// Turns the degrees written in scenes into radians for std::cos when the expected spotlight
// cosines are worked out.
constexpr double PI = 3.14159265358979323846;
const std::string EDITION = "#version unofficial Quorvan 0.7;\n";

// Traces a scene that must hold exactly one light and hands that light back. The EXPECT checks
// record a failure and let the function go on, so an empty list must not reach front(), which is
// undefined on an empty vector; a default LightSeen goes back instead.
LightSeen only_light(const std::string& scene) {
  const FrameSeen f = Traced_Frame(Probe_Scene(scene));
  EXPECT_EQ(f.lights.size(), 1u);
  EXPECT_EQ(f.light_count, 1);
  return f.lights.empty() ? LightSeen{} : f.lights.front();
}

// The absolute tolerance of 1e-9 absorbs rounding from square roots and rotations, where the
// cosine of 90 degrees comes out near 6e-17 instead of 0. A failure is reported at the lines in
// here, so the text in what is needed to tell which vector was wrong.
void expect_vector(const Vector& v, double x, double y, double z, const char* what) {
  EXPECT_NEAR(v[X], x, 1e-9) << what;
  EXPECT_NEAR(v[Y], y, 1e-9) << what;
  EXPECT_NEAR(v[Z], z, 1e-9) << what;
}

// The scene gives a centre and a colour; the other values are what a light has when nothing is
// said about them. Later tests build on this: adaptive 2 or media_attenuation 1 proves that a
// keyword was read because the default here is 100 or 0.
TEST(LightStatement, PointLightWithItsDefaults) {
  const ProbeRun run = Probe_Scene("light_source { <1, 2, 3>, rgb <1, 0.5, 0.25> }\n");
  const FrameSeen f = Traced_Frame(run);
  ASSERT_EQ(f.lights.size(), 1u);
  const LightSeen& l = f.lights.front();
  expect_vector(l.center, 1, 2, 3, "centre");
  EXPECT_FLOAT_EQ(l.colour[pRED], 1.0f);
  EXPECT_FLOAT_EQ(l.colour[pGREEN], 0.5f);
  EXPECT_FLOAT_EQ(l.colour[pBLUE], 0.25f);
  EXPECT_EQ(l.light_type, 1);
  // The whole type is compared, so an extra bit fails as well. PATCH_OBJECT is the bit that
  // projected_through takes away in a later test.
  EXPECT_EQ(l.type, LIGHT_SOURCE_OBJECT | COMPOUND_OBJECT | PATCH_OBJECT);
  EXPECT_EQ(l.flags & NO_SHADOW_FLAG, NO_SHADOW_FLAG);
  EXPECT_EQ(l.shadow_group, 1);
  EXPECT_DOUBLE_EQ(l.tightness, 10.0);
  EXPECT_DOUBLE_EQ(l.radius, 0.35);
  EXPECT_DOUBLE_EQ(l.falloff, 0.35);
  EXPECT_EQ(l.adaptive, 100);
  EXPECT_EQ(l.media_interaction, 1);
  EXPECT_EQ(l.media_attenuation, 0);
  expect_vector(l.points_at, 0, 0, 1, "points_at");
  expect_vector(l.axis1, 0, 0, 1, "axis 1");
  expect_vector(l.axis2, 0, 1, 0, "axis 2");
  // The direction points from the centre to points_at.
  const double d = std::sqrt(1.0 + 4.0 + 4.0);
  // (0, 0, 1) - (1, 2, 3) = (-1, -2, -2) has length 3, so the unit direction is (-1/3, -2/3,
  // -2/3).
  expect_vector(l.direction, -1 / d, -2 / d, -2 / d, "direction");
  EXPECT_TRUE(l.in_objects);
  ASSERT_EQ(f.objects.size(), 1u);
  EXPECT_EQ(f.objects.front().light_group, 1) << "a light group of none becomes all";
}

// A spotlight's radius and falloff are written as angles and seen as cosines: 30 degrees gives
// 0.866 and 45 gives 0.707, so the wider falloff has the smaller number. A cylinder keeps 30 and
// 45 as written. The kinds are told apart by light_type: 2 for the spotlight, 3 for shadowless, 4
// for the cylinder.
TEST(LightStatement, SpotlightAnglesBecomeCosinesCylinderRadiiStay) {
  const LightSeen spot = only_light(
      "light_source { <0, 5, 0> rgb 1 spotlight point_at <0, 0, 0> radius 30 falloff 45 tightness 3 }\n");
  EXPECT_EQ(spot.light_type, 2);
  EXPECT_NEAR(spot.radius, std::cos(30.0 * PI / 180.0), 1e-12);
  EXPECT_NEAR(spot.falloff, std::cos(45.0 * PI / 180.0), 1e-12);
  EXPECT_DOUBLE_EQ(spot.tightness, 3.0);
  expect_vector(spot.direction, 0, -1, 0, "direction");
  const LightSeen cylinder = only_light("light_source { <0, 5, 0> rgb 1 cylinder radius 30 falloff 45 }\n");
  EXPECT_EQ(cylinder.light_type, 4);
  EXPECT_DOUBLE_EQ(cylinder.radius, 30.0);
  EXPECT_DOUBLE_EQ(cylinder.falloff, 45.0);
  EXPECT_EQ(only_light("light_source { 0 rgb 1 shadowless }\n").light_type, 3);
}

// points_at minus the centre is the zero vector, and dividing it by its own length would give NaN.
// EXPECT_NEAR fails on NaN, so this holds the direction to a real zero.
TEST(LightStatement, PointAtTheCentreLeavesAZeroDirection) {
  const LightSeen l = only_light("light_source { <1, 1, 1> rgb 1 spotlight point_at <1, 1, 1> }\n");
  expect_vector(l.direction, 0, 0, 0, "direction");
}

// parallel is a setting beside the kind of light: light_type stays 1, the point light's number. It
// does make point_at legal, which is an error on a plain point light, while tightness remains an
// error, as TightnessOnParallel checks.
TEST(LightStatement, ParallelLightAcceptsPointAt) {
  const LightSeen l = only_light("light_source { <0, 0, -2> rgb 1 parallel point_at <0, 0, 2> }\n");
  EXPECT_EQ(l.parallel, 1);
  EXPECT_EQ(l.light_type, 1);
  expect_vector(l.direction, 0, 0, 1, "direction");
}

TEST(LightStatement, AreaLightSettings) {
  const LightSeen l = only_light(EDITION +
                                 "light_source { 0 rgb 1 area_light <2, 0, 0>, <0, 0, 3>, 4.7, 5 adaptive 2.9 jitter "
                                 "track orient circular fade_distance 7 fade_power 2 media_attenuation "
                                 "media_interaction 0 }\n");
  EXPECT_EQ(l.area_light, 1);
  expect_vector(l.axis1, 2, 0, 0, "axis 1");
  expect_vector(l.axis2, 0, 0, 3, "axis 2");
  // Fractions are cut off, not rounded: 4.7 gives 4 here, and adaptive 2.9 gives 2 below.
  EXPECT_EQ(l.size1, 4);
  EXPECT_EQ(l.size2, 5);
  EXPECT_TRUE(l.has_grid);
  EXPECT_EQ(l.adaptive, 2);
  EXPECT_EQ(l.jitter, 1);
  EXPECT_EQ(l.track, 1);
  EXPECT_EQ(l.orient, 1);
  EXPECT_EQ(l.circular, 1);
  EXPECT_EQ(l.orient_or_circular, 1);
  EXPECT_DOUBLE_EQ(l.fade_distance, 7.0);
  EXPECT_DOUBLE_EQ(l.fade_power, 2.0);
  // The bare keyword switches its setting on and the 0 behind media_interaction switches that one
  // off. Both results are the opposite of the defaults, so an ignored keyword would show.
  EXPECT_EQ(l.media_attenuation, 1);
  EXPECT_EQ(l.media_interaction, 0);
}

// The colour is the sum of value times colour: 0.5 x (1, 0, 0) + 0.5 x (0, 0, 1) = (0.5, 0, 0.5).
// It replaces the light's own rgb 1, or green would not be 0.
TEST(LightStatement, ColourMapGivesTheWeightedColour) {
  const LightSeen l =
      only_light(EDITION + "light_source { 0 rgb 1 color_map { [0.5 rgb <1, 0, 0>] [0.5 rgb <0, 0, 1>] } }\n");
  EXPECT_TRUE(l.has_colour_map);
  EXPECT_FLOAT_EQ(l.colour[pRED], 0.5f);
  EXPECT_FLOAT_EQ(l.colour[pGREEN], 0.0f);
  EXPECT_FLOAT_EQ(l.colour[pBLUE], 0.5f);
  EXPECT_FLOAT_EQ(l.colour[pFILTER], 0.0f);
  EXPECT_FLOAT_EQ(l.colour[pTRANSM], 0.0f);
}

TEST(LightStatement, PhotonsBlock) {
  const LightSeen l =
      only_light("light_source { 0 rgb 1 photons { area_light reflection 0 refraction 1 global 0.5 } }\n");
  EXPECT_EQ(l.photon_area_light, 1);
  // reflection 0 sets an off flag instead of leaving the on flag out, and global 0.5 both sets the
  // target flag and gives the spacing. The flags are compared whole, so a stray one fails.
  EXPECT_EQ(l.photon_flags, PH_RFL_OFF_FLAG | PH_RFR_ON_FLAG | PH_TARGET_FLAG);
  EXPECT_FLOAT_EQ(l.photon_spacing, 0.5f);
  const LightSeen off = only_light("light_source { 0 rgb 1 photons { global 0 reflection 1 } }\n");
  // global 0 sets no target flag, and refraction, which is not named here, sets neither an on nor
  // an off flag.
  EXPECT_EQ(off.photon_flags, PH_RFL_ON_FLAG);
}

// Transformations apply in the order written. Rotating first would put the centre at (0, 3, 0)
// instead of (-2, 1, 0).
TEST(LightStatement, TransformationsMoveCentreAndPointsAt) {
  const LightSeen moved = only_light(
      "light_source { <1, 0, 0> rgb 1 spotlight point_at <1, 0, 1> translate <0, 2, 0> rotate <0, 0, 90> }\n");
  // (1, 2, 0) turned 90 degrees about z: x' = -y, y' = x.
  expect_vector(moved.center, -2, 1, 0, "centre");
  // points_at takes the same path, from (1, 0, 1) to (1, 2, 1) to (-2, 1, 1). Less the moved
  // centre that leaves (0, 0, 1), the direction expected next.
  expect_vector(moved.points_at, -2, 1, 1, "points_at");
  expect_vector(moved.direction, 0, 0, 1, "direction");
  const LightSeen scaled =
      only_light("light_source { <1, 1, 1> rgb 1 scale 2 matrix <1,0,0, 0,1,0, 0,0,1, 0,0,3> transform { translate 1 } }\n");
  // scale 2 gives (2, 2, 2), the last row of the matrix adds (0, 0, 3) for (2, 2, 5), and
  // translate 1 adds 1 on each axis.
  expect_vector(scaled.center, 3, 3, 6, "centre");
}

// The shape is itself a light_source, so its final centre can be read from the light list: (0, 1,
// 0) + (1, 0, 0) = (1, 1, 0), then the translate makes it (1, 1, 5).
TEST(LightStatement, LooksLikeMovesWithTheLight) {
  const ProbeRun run = Probe_Scene(
      "light_source { <1, 0, 0> rgb 1 looks_like { light_source { <0, 1, 0> rgb 1 } } translate <0, 0, 5> }\n");
  const FrameSeen f = Traced_Frame(run);
  ASSERT_EQ(f.objects.size(), 1u);
  // The shape is the light's child: finishing the light finishes it too, and a child light
  // joins the light list.
  ASSERT_EQ(f.lights.size(), 2u);
  // The list is newest first, so the shape in front joined it after its parent.
  const LightSeen& shape = f.lights[0];
  const LightSeen& light = f.lights[1];
  EXPECT_TRUE(light.has_looks_like);
  EXPECT_TRUE(light.in_objects);
  EXPECT_FALSE(shape.in_objects);
  expect_vector(light.center, 1, 0, 5, "light");
  expect_vector(shape.center, 1, 1, 5, "shape: moved to the light, then with it");
  // A shape that cast shadows would block the very light it stands around.
  EXPECT_EQ(light.looks_like_flags & NO_SHADOW_FLAG, NO_SHADOW_FLAG);
  EXPECT_EQ(light.looks_like_shadow_group, 1);
  EXPECT_EQ(light.photon_flags & PH_PASSTHRU_FLAG, PH_PASSTHRU_FLAG);
  // The light takes over the bits of its shape under this mask, so the expected value is built
  // from the type the shape was seen with.
  EXPECT_EQ(light.type, (LIGHT_SOURCE_OBJECT | COMPOUND_OBJECT) | (shape.type & 0x4003));
}

// Neither the declaration of P nor its use here adds a light to the list, unlike the looks_like
// child above, so one light is expected.
TEST(LightStatement, ProjectedThroughClearsThePatchBit) {
  const ProbeRun run = Probe_Scene(
      "#declare P = light_source { <0, 1, 0> rgb 1 }\n"
      "light_source { 0 rgb 1 projected_through { P } }\n");
  const FrameSeen f = Traced_Frame(run);
  ASSERT_EQ(f.lights.size(), 1u);
  const LightSeen& l = f.lights.front();
  EXPECT_TRUE(l.has_projected_through);
  EXPECT_EQ(l.type & PATCH_OBJECT, 0);
  EXPECT_EQ(l.photon_flags & PH_PASSTHRU_FLAG, PH_PASSTHRU_FLAG);
}

TEST(LightStatement, LightsJoinTheListNewestFirst) {
  const FrameSeen f = Traced_Frame(Probe_Scene("light_source { <1, 0, 0> rgb 1 }\nlight_source { <2, 0, 0> rgb 1 }\n"
                                           "light_source { <3, 0, 0> rgb 1 }\n"));
  EXPECT_EQ(f.light_count, 3);
  ASSERT_EQ(f.lights.size(), 3u);
  for (int i = 0; i < 3; i++) EXPECT_DOUBLE_EQ(f.lights[i].center[X], 3.0 - i);
}

// The #declare adds no light; the three uses of L each add a copy, and the last one written is in
// front. cos 20 degrees is 0.940; a second conversion in a copy would read that as an angle and
// give 0.9999.
TEST(LightStatement, DeclaredLightIsCopiedWithAWarningInsideTheStatement) {
  const ProbeRun run = Probe_Scene(
      "#declare L = light_source { <1, 2, 3> rgb 1 spotlight radius 20 }\n"
      "light_source {\n L translate <1, 0, 0> }\n"
      "object { L translate <0, 1, 0> }\n"
      "L\n");
  const FrameSeen f = Traced_Frame(run);
  EXPECT_NE(run.result.warning.find("scene.kln:3: warning: Found object identifier that should be in object statement.\n"),
            std::string::npos)
      << run.result.warning;
  ASSERT_EQ(f.lights.size(), 3u);
  expect_vector(f.lights[0].center, 1, 2, 3, "the identifier alone");
  expect_vector(f.lights[1].center, 1, 3, 3, "object statement");
  expect_vector(f.lights[2].center, 2, 2, 3, "inside light_source");
  // The cosine is taken once, by the statement that read the angle; copies keep it.
  for (const LightSeen& l : f.lights) EXPECT_NEAR(l.radius, std::cos(20.0 * PI / 180.0), 1e-12);
}

// name ends up in the test's name, so it must be unique and hold no spaces or punctuation. The
// unnamed namespace keeps this struct apart from the ErrorCase structs of the other test files.
struct ErrorCase {
  const char* name;
  std::string scene;
  std::string expected;
};

class LightError : public ::testing::TestWithParam<ErrorCase> {};

// expected is looked for inside the fatal text, so it may leave out the end of a message. Where it
// begins with the file and line, those are checked too.
TEST_P(LightError, StopsWithTheMessageAtItsLine) {
  const ProbeRun run = Probe_Scene(GetParam().scene);
  EXPECT_EQ(run.result.code, 1);
  EXPECT_NE(run.result.fatal.find(GetParam().expected), std::string::npos) << run.result.fatal;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, LightError,
    ::testing::Values(
        ErrorCase{"RadiusOnPointLight", "light_source {\n 0 rgb 1\n radius 5 }\n",
                  "scene.kln:3: error: Keyword 'radius' cannot be used with standard light source."},
        ErrorCase{"FalloffOnShadowless", "light_source { 0 rgb 1 shadowless\n falloff 5 }\n",
                  "scene.kln:2: error: Keyword 'falloff' cannot be used with standard light source."},
        ErrorCase{"TightnessOnParallel", "light_source { 0 rgb 1 parallel tightness 5 }\n",
                  "scene.kln:1: error: Keyword 'tightness' cannot be used with standard light source."},
        ErrorCase{"PointAtOnPointLight", "light_source { 0 rgb 1\n point_at <0, 1, 0> }\n",
                  "scene.kln:2: error: Keyword 'point_at' cannot be used with standard light source."},
        ErrorCase{"TwoLooksLike",
                  "#declare S = light_source { 0 rgb 1 }\nlight_source { 0 rgb 1 looks_like { S }\n looks_like { S } }\n",
                  "scene.kln:3: error: Only one looks_like allowed per light_source."},
        ErrorCase{"TwoProjectedThrough",
                  "#declare S = light_source { 0 rgb 1 }\nlight_source { 0 rgb 1 projected_through { S } "
                  "projected_through { S } }\n",
                  "scene.kln:2: error: Only one projected through allowed per light_source."},
        ErrorCase{"LooksLikeWithoutObject", "light_source { 0 rgb 1 looks_like { } }\n",
                  "scene.kln:1: error: object expected but } found instead.\n"},
        ErrorCase{"OrientNeedsTheEdition", "light_source { 0 rgb 1 orient }\n",
                  "scene.kln:1: error: This feature requires Quorvan 0.3.\n"},
        ErrorCase{"ColourMapNeedsTheEdition", "light_source { 0 rgb 1 color_map { [0 rgb 1] } }\n",
                  "scene.kln:1: error: This feature requires Quorvan 0.3.\n"},
        // A grid needs cells to sample.
        ErrorCase{"EmptyAreaGrid", "light_source { 0 rgb 1 area_light x, y, 0, 3 }\n",
                  "scene.kln:1: error: Area light sizes must be at least 1.\n"},
        ErrorCase{"EmptyColourMap", EDITION + "light_source { 0 rgb 1 color_map { } }\n",
                  "scene.kln:2: error: Must have at least one color in color map."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
