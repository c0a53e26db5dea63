// Light groups as scenes name them: the groups a light belongs to, the light group and
// no-shadow group of objects (plain or negated), their inheritance in CSG trees, and the
// messages for wrong names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/objects.h"
#include "frame_probe.h"

namespace {

TEST(LightGroups, NamesAreNumberedInTheOrderMetWithoutRegardToCase) {
  const FrameSeen f = Traced_Frame(Probe_Scene("light_source { 0 rgb 1 groups \" red , blue\" }\n"
                                           "sphere { <0, 0, 5>, 1 light_group \"Blue\" no_shadow \"RED\" }\n"
                                           "sphere { <0, 0, 9>, 1 light_group \"!green\" no_shadow \"!blue\" }\n"));
  ASSERT_EQ(f.lights.size(), 1u);
  const LightSeen& l = f.lights.front();
  // "none" 0, "all" 1, then the list from its last name: blue 2, red 3.
  EXPECT_EQ(l.groups[0], 0);
  EXPECT_EQ(l.groups[1], 1);
  EXPECT_EQ(l.groups[2], 1);
  EXPECT_EQ(l.groups[3], 1);
  EXPECT_EQ(l.groups[4], 0);
  ASSERT_EQ(f.objects.size(), 3u);
  const ObjectSeen& second = f.objects[0];
  const ObjectSeen& first = f.objects[1];
  EXPECT_EQ(first.light_group, 2);
  EXPECT_EQ(first.shadow_group, 3);
  EXPECT_EQ(first.flags & (LIGHT_GROUP_INVERTED_FLAG | NO_SHADOW_GROUP_INVERTED_FLAG), 0u);
  // A named group is no plain no_shadow: the object keeps its shadows for other lights.
  EXPECT_EQ(first.flags & NO_SHADOW_FLAG, 0u);
  EXPECT_EQ(second.light_group, 4) << "green is new";
  EXPECT_EQ(second.shadow_group, 2);
  EXPECT_EQ(second.flags & (LIGHT_GROUP_INVERTED_FLAG | NO_SHADOW_GROUP_INVERTED_FLAG),
            LIGHT_GROUP_INVERTED_FLAG | NO_SHADOW_GROUP_INVERTED_FLAG);
}

TEST(LightGroups, NoneBecomesAllWithAWarning) {
  const ProbeRun run = Probe_Scene("sphere { <0, 0, 5>, 1\n light_group \"none\" }\nlight_source { 0 rgb 1 }\n");
  const FrameSeen f = Traced_Frame(run);
  ASSERT_EQ(f.objects.size(), 2u);
  EXPECT_EQ(f.objects[1].light_group, 1);
  EXPECT_NE(run.result.warning.find("scene.kln:2: warning: Light_Group of none is a special case, changed to All.\n"),
            std::string::npos)
      << run.result.warning;
}

TEST(LightGroups, CsgChildrenWithoutGroupsTakeTheirParents) {
  const FrameSeen f = Traced_Frame(Probe_Scene("#version unofficial Quorvan 0.7;\n"
                                           "union { sphere { 0, 1 } sphere { 1, 1 light_group \"own\" } "
                                           "light_group \"!outer\" no_shadow \"shade\" split_union off }\n"
                                           "light_source { 0 rgb 1 }\n"));
  ASSERT_EQ(f.objects.size(), 2u);
  const ObjectSeen& u = f.objects[1];
  ASSERT_EQ(u.children.size(), 2u);
  const ObjectSeen& own = u.children[0];
  const ObjectSeen& plain = u.children[1];
  EXPECT_EQ(plain.light_group, u.light_group);
  EXPECT_EQ(plain.flags & LIGHT_GROUP_INVERTED_FLAG, LIGHT_GROUP_INVERTED_FLAG);
  EXPECT_EQ(plain.shadow_group, u.shadow_group);
  EXPECT_NE(own.light_group, u.light_group);
  EXPECT_EQ(own.flags & LIGHT_GROUP_INVERTED_FLAG, 0u);
  // Children without no_shadow of their own still get the union's shadow group.
  EXPECT_EQ(own.shadow_group, u.shadow_group);
}

std::string many_groups(int n) {
  std::string names;
  for (int i = 0; i < n; i++) names += (i ? "," : "") + std::string("g") + std::to_string(i);
  return names;
}

TEST(LightGroups, ThirtyNamesFitBesideNoneAndAll) {
  const FrameSeen f = Traced_Frame(Probe_Scene("light_source { 0 rgb 1 groups \"" + many_groups(30) + "\" }\n"));
  ASSERT_EQ(f.lights.size(), 1u);
  for (int i = 1; i < 32; i++) EXPECT_EQ(f.lights.front().groups[i], 1) << i;
}

struct ErrorCase {
  const char* name;
  std::string scene;
  std::string expected;
};

class LightGroupError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LightGroupError, StopsWithTheMessage) {
  const ProbeRun run = Probe_Scene(GetParam().scene);
  EXPECT_EQ(run.result.code, 1);
  EXPECT_NE(run.result.fatal.find(GetParam().expected), std::string::npos) << run.result.fatal;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, LightGroupError,
    ::testing::Values(
        ErrorCase{"TooMany", "light_source { 0 rgb 1 groups \"" + many_groups(31) + "\" }\n",
                  "scene.kln:1: error: Too many Light Groups."},
        ErrorCase{"NegatedLightMembership", "light_source { 0 rgb 1\n groups \"a!b\" }\n",
                  "scene.kln:2: error: Can not have ! in Group names when assigning lights.\n"},
        ErrorCase{"EmptyName", "light_source { 0 rgb 1 groups \"a,,b\" }\n",
                  "scene.kln:1: error: Name expected after comma\n"},
        ErrorCase{"CommaInAnObjectGroup", "sphere { 0, 1 light_group \"a,b\" }\n",
                  "scene.kln:1: error: Light Group Names can not contain commas."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#include "image_probe.h"

namespace {

// The red channel of pixel (4, 4) of a 9 x 9 render of the scene.
int centre_red(const std::string& scene, const std::vector<std::string>& options = {}) {
  ScopedTempDir dir;
  dir.write("scene.kln", "camera { location <0, 0, -5> look_at <0, 0, 0> }\n" + scene);
  std::vector<std::string> args = {"+Iscene.kln", "+W9", "+H9", "+FP", "-Oout.ppm", "-A"};
  args.insert(args.end(), options.begin(), options.end());
  const RenderResult r = Render_In_Process(args);
  EXPECT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  if (!image.ok()) {
    ADD_FAILURE() << "no image";
    return -1;
  }
  return image.at(4, 4, 0);
}

// The middle of a white ball lit from the camera.
int middle_red(const std::string& ball_modifiers, const std::string& light_modifiers) {
  return centre_red("light_source { <0, 0, -10> rgb 1 " + light_modifiers + " }\n"
                    "sphere { 0, 1 pigment { rgb 1 } " + ball_modifiers + " }\n");
}

TEST(LightGroups, OnlyLightsOfTheObjectsGroupLightIt) {
  const int lit = middle_red("", "");
  const int other_group = middle_red("light_group \"red\"", "");
  const int same_group = middle_red("light_group \"red\"", "groups \"red\"");
  const int negated = middle_red("light_group \"!red\"", "groups \"blue\"");
  EXPECT_GT(lit, other_group) << "a light outside the group leaves only the ambient term";
  EXPECT_EQ(same_group, lit);
  EXPECT_EQ(negated, lit);
}

// A plane seen straight on, lit from 45 degrees to the side by one light, with a ball half
// way to the light that shades the plane in the middle of the picture.
int shaded_centre(const std::string& ball_modifiers, const std::string& light_modifiers, const char* buffer) {
  return centre_red("light_source { <10, 0, -10> rgb 1 " + light_modifiers + " }\n"
                    "plane { -z, 0 pigment { rgb 1 } finish { ambient 0 diffuse 1 } }\n"
                    "sphere { <5, 0, -5>, 1 pigment { rgb 1 } " + ball_modifiers + " }\n",
                    {buffer});
}

// An object's no-shadow group takes its shadow from the lights of that group only (or of
// every other group when negated); the plain word takes it from every light.
TEST(LightGroups, NoShadowGroupLimitsTheMissingShadowToItsLights) {
  // Pixel (4, 4) looks along (1.33 k, k, 1) with k = 4/9 - 1/2 and meets the plane at five
  // times that; lit, it shows diffuse 1 times the cosine of the light there.
  const double k = 4.0 / 9.0 - 0.5;
  const double lx = 10.0 - 5.0 * 1.33 * k, ly = -5.0 * k, lz = -10.0;
  const int LIT = static_cast<int>(255.0 * 10.0 / std::sqrt(lx * lx + ly * ly + lz * lz)), SHADED = 0;
  struct Case {
    const char* ball;
    const char* light;
    int expected;
  } cases[] = {
      {"", "groups \"red\"", SHADED},
      {"no_shadow", "groups \"blue\"", LIT},
      {"no_shadow \"red\"", "groups \"red\"", LIT},
      {"no_shadow \"red\"", "groups \"blue\"", SHADED},
      {"no_shadow \"red\"", "", SHADED},
      {"no_shadow \"!red\"", "groups \"red\"", SHADED},
      {"no_shadow \"!red\"", "groups \"blue\"", LIT},
      {"no_shadow \"all\"", "groups \"blue\"", LIT},
  };
  for (const char* buffer : {"+UL", "-UL"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.ball) + " / " + c.light + " " + buffer);
      EXPECT_EQ(shaded_centre(c.ball, c.light, buffer), c.expected);
    }
  }
}

}  // namespace
