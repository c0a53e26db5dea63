// What an object wears after its statement: the default texture, pigments given as
// modifiers, textures handed down a CSG tree, the interior every shape gets, and the
// opacity flag; checked in the frame and in rendered pixels.
#include <gtest/gtest.h>

#include <string>

#include "core/objects.h"
#include "frame_probe.h"
#include "image_probe.h"

namespace {

const std::string EDITION = "#version unofficial Quorvan 0.7;\n";
const std::string LIGHT = "light_source { <0, 0, -10> rgb 1 }\n";

std::vector<ObjectSeen> shapes_of(const FrameSeen& f) {
  std::vector<ObjectSeen> shapes;
  for (const ObjectSeen& o : f.objects)
    if (!o.is_light) shapes.push_back(o);
  return shapes;
}

TEST(ObjectTextures, EveryShapeGetsATextureAnInteriorAndItsOpacity) {
  const FrameSeen f = Traced_Frame(Probe_Scene("sphere { 0, 1 }\n"
                                           "sphere { 0, 1 pigment { rgbf <1, 1, 1, 0.5> } hollow }\n"
                                           "sphere { 0, 1 pigment { rgb 1 } }\n" +
                                           LIGHT));
  const std::vector<ObjectSeen> s = shapes_of(f);
  ASSERT_EQ(s.size(), 3u);
  for (const ObjectSeen& o : s) {
    EXPECT_NE(o.texture, nullptr);
    EXPECT_TRUE(o.has_interior);
    // No ior anywhere: the atmosphere's.
    EXPECT_FLOAT_EQ(o.interior_ior, 1.0f);
  }
  EXPECT_EQ(s[0].flags & OPAQUE_FLAG, OPAQUE_FLAG);
  EXPECT_EQ(s[0].type & TEXTURED_OBJECT, TEXTURED_OBJECT);
  EXPECT_EQ(s[1].flags & OPAQUE_FLAG, 0u) << "a filtering pigment lets light through";
  EXPECT_EQ(s[1].interior_hollow, 1);
  EXPECT_EQ(s[0].interior_hollow, 0);
  EXPECT_EQ(s[2].flags & OPAQUE_FLAG, OPAQUE_FLAG) << "the default texture is opaque";
  EXPECT_EQ(s[2].type & TEXTURED_OBJECT, 0);
}

TEST(ObjectTextures, ChildrenShareTheirParentsTextureUnlessCutAway) {
  const FrameSeen f = Traced_Frame(Probe_Scene(EDITION +
                                           "union { sphere { 0, 1 } sphere { 1, 1 pigment { rgb 1 } } "
                                           "pigment { rgb <1, 0, 0> } split_union off }\n"
                                           "intersection { sphere { 0, 1 } sphere { 0.5, 1 pigment { rgb 1 } } cutaway_textures }\n"
                                           "intersection { sphere { 0, 1 } sphere { 0.5, 1 pigment { rgb 1 } } }\n" +
                                           LIGHT));
  const std::vector<ObjectSeen> s = shapes_of(f);
  ASSERT_EQ(s.size(), 3u);
  const ObjectSeen& plain = s[0];
  const ObjectSeen& cutaway = s[1];
  const ObjectSeen& the_union = s[2];
  ASSERT_EQ(the_union.children.size(), 2u);
  EXPECT_NE(the_union.children[0].texture, the_union.texture) << "its own pigment";
  EXPECT_EQ(the_union.children[1].texture, the_union.texture) << "shared with the union";
  // The textured child makes the intersection a textured object, which gets no texture of
  // its own; its other child then gets the default texture unless textures are cut away.
  ASSERT_EQ(cutaway.children.size(), 2u);
  ASSERT_EQ(plain.children.size(), 2u);
  EXPECT_EQ(cutaway.texture, nullptr);
  EXPECT_EQ(plain.texture, nullptr);
  EXPECT_EQ(cutaway.children[1].texture, nullptr);
  EXPECT_NE(plain.children[1].texture, nullptr);
  EXPECT_NE(cutaway.children[0].texture, nullptr);
}

// Pixels of a lit red ball in front of a large ball coloured by the default pigment.
TEST(ObjectTextures, PigmentsReachThePixels) {
  ScopedTempDir dir;
  dir.write("scene.kln",
            "#default { pigment { rgb <0, 0, 1> } }\n"
            "#declare Red = pigment { rgb <1, 0, 0> }\n"
            "camera { location <0, 0, -5> look_at <0, 0, 0> }\n"
            "light_source { <0, 0, -10> rgb 1 }\n"
            "sphere { 0, 1 pigment { Red } }\n"
            "sphere { <0, 0, 5>, 100 }\n");
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W9", "+H9", "+FP", "-Oout.ppm", "-A"});
  ASSERT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  // The middle sees the red ball.
  EXPECT_GT(image.at(4, 4, 0), 0);
  EXPECT_EQ(image.at(4, 4, 1), 0);
  EXPECT_EQ(image.at(4, 4, 2), 0);
  // A corner sees the inside of the large ball, which has the default blue.
  EXPECT_EQ(image.at(0, 0, 0), 0);
  EXPECT_EQ(image.at(0, 0, 1), 0);
  EXPECT_GT(image.at(0, 0, 2), 0);
}

}  // namespace

namespace {

TEST(ObjectTextures, QuickColourOnlyForOldScenesAtQuickQualities) {
  // The colour goes to the pigment of a texture the object has by then.
  const std::string scene = "#version 1.0;\nsphere { <0, 0, 5>, 1 pigment { rgb 1 }\n rgb <1, 0, 0> }\n" + LIGHT;
  const ProbeRun quick = Probe_Scene(scene, {"+Q1"});
  EXPECT_EQ(quick.result.code, 0) << quick.result.messages;
  EXPECT_EQ(quick.result.warning.find("Quick color"), std::string::npos) << quick.result.warning;
  const ProbeRun full = Probe_Scene(scene);
  EXPECT_NE(full.result.warning.find("scene.kln:3: warning: Quick color belongs in texture. Color ignored."),
            std::string::npos)
      << full.result.warning;
  const ProbeRun untextured = Probe_Scene("#version 1.0;\nsphere { <0, 0, 5>, 1\n rgb <1, 0, 0> }\n" + LIGHT, {"+Q1"});
  EXPECT_NE(untextured.result.warning.find("Quick color belongs in texture. Color ignored."), std::string::npos);
  const ProbeRun newer = Probe_Scene("sphere { <0, 0, 5>, 1 pigment { rgb 1 }\n rgb <1, 0, 0> }\n" + LIGHT, {"+Q1"});
  EXPECT_NE(newer.result.warning.find("Quick color belongs in texture. Color ignored."), std::string::npos);
}

}  // namespace

namespace {

TEST(ObjectTextures, FinishesAsModifiersDefaultsAndIdentifiers) {
  const ProbeRun run = Probe_Scene(EDITION + "#declare F = finish { reflection_samples 4 }\n"
                                   "sphere { <0, 0, 5>, 1 finish { F } }\n"
                                   "#default { finish { reflection_samples 3 } }\n"
                                   "sphere { <0, 0, 9>, 1 }\n"
                                   "sphere { <0, 0, 13>, 1 pigment { rgb 1 } finish { ior 1.5 } }\n" +
                                   LIGHT);
  const std::vector<ObjectSeen> s = shapes_of(Traced_Frame(run));
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[2].reflection_samples, 4) << "declared finish";
  EXPECT_EQ(s[1].reflection_samples, 3) << "default finish after #default";
  EXPECT_EQ(s[0].reflection_samples, 3) << "a finish modifier starts from the default finish";
  // The older syntax's ior moves from the finish to the interior.
  EXPECT_FLOAT_EQ(s[0].interior_ior, 1.5f);
  EXPECT_FLOAT_EQ(s[1].interior_ior, 1.0f);
}

}  // namespace

namespace {

// #default is a directive: it may stand inside any statement and acts from there on.  An
// object takes its copy of the default texture when it is finished; a texture part takes
// it when the part starts.
TEST(ObjectTextures, DefaultInsideAStatement) {
  const ProbeRun run = Probe_Scene(EDITION +
                                   "sphere { <0, 0, 5>, 1 #default { finish { reflection_samples 3 } } }\n"
                                   "sphere { <0, 0, 9>, 1 pigment { bozo #default { finish { reflection_samples 5 } } } }\n"
                                   "sphere { <0, 0, 13>, 1 #if (0) #default { finish { reflection_samples 7 } } #end }\n" +
                                   LIGHT);
  const std::vector<ObjectSeen> s = shapes_of(Traced_Frame(run));
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[2].reflection_samples, 3) << "finished after its #default";
  EXPECT_EQ(s[1].reflection_samples, 3) << "the pigment started before the #default inside it";
  EXPECT_EQ(s[0].reflection_samples, 5) << "a #default in a skipped branch does nothing";
}

// A #default camera inside the body of another one may replace the default camera; the
// outer body then finishes on its own copy and its changes stand.
TEST(ObjectTextures, DefaultCameraInsideADefaultCamera) {
  const ProbeRun run = Probe_Scene("#declare C = camera { location <0, 0, -3> }\n"
                                   "#default { camera { angle 60 #default { camera { C } } location <0, 1, -4> } }\n"
                                   "#declare D = camera { }\ncamera { D }\n" +
                                   LIGHT);
  const FrameSeen f = Traced_Frame(run);
  EXPECT_DOUBLE_EQ(f.camera.Location[X], 0.0);
  EXPECT_DOUBLE_EQ(f.camera.Location[Y], 1.0);
  EXPECT_DOUBLE_EQ(f.camera.Location[Z], -4.0);
}

}  // namespace
