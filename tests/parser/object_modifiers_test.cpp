// The modifiers every object accepts, the object statement and declared objects, and how
// a finished object joins the frame (light list, kept labelled objects between frames).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/objects.h"
#include "frame_probe.h"

namespace {

const std::string EDITION = "#version unofficial Quorvan 0.7;\n";
// A declared light to modify, and a light that is neither patch nor textured, so that it
// may serve in bounds and clips.
const std::string DECLARATIONS =
    "#declare L = light_source { <0, 0, 0> rgb 1 }\n"
    "#declare B = light_source { <0, 0, 0> rgb 1 projected_through { L } }\n";

// The one object of a scene made of the declarations and "object { L <modifiers> }".
ObjectSeen modified(const std::string& modifiers, const std::string& prefix = "") {
  // The prefix goes ahead of the declarations, so it can hold the edition directive or transforms
  // that the modifiers refer to by name.
  const ProbeRun run = Probe_Scene(prefix + DECLARATIONS + "object { L " + modifiers + " }\n");
  const FrameSeen f = Traced_Frame(run);
  // An EXPECT, because the ASSERT macros return without a value and do not compile in a function
  // that returns one.
  EXPECT_EQ(f.objects.size(), 1u);
  // With no object, front() would be undefined behaviour. A default ObjectSeen lets the calling
  // test go on after the failure recorded above.
  return f.objects.empty() ? ObjectSeen{} : f.objects.front();
}

// The tolerance absorbs rounding from rotations: the cosine of 90 degrees comes out near 6e-17,
// not 0. The text in what tells apart the several calls within one test.
void expect_vector(const Vector& v, double x, double y, double z, const char* what) {
  EXPECT_NEAR(v[X], x, 1e-9) << what;
  EXPECT_NEAR(v[Y], y, 1e-9) << what;
  EXPECT_NEAR(v[Z], z, 1e-9) << what;
}

TEST(ObjectModifiers, TransformationsApplyInTheOrderWritten) {
  // (0,0,0) moved by (1,0,0), turned 90 degrees about z to (0,1,0), scaled by 2 to (0,2,0).
  const ObjectSeen a = modified("translate <1, 0, 0> rotate <0, 0, 90> scale 2");
  // L starts at the origin, so its final centre shows the combined effect of the modifiers and
  // nothing else.
  expect_vector(a.light_center, 0, 2, 0, "translate, rotate, scale");
  ASSERT_TRUE(a.has_total_trans);
  // Row 3 is the translation part of the matrix, the point to which the origin is carried. It must
  // therefore agree with the light's centre <0, 2, 0>, which shows that the stored matrix has
  // accumulated all three steps in the same order.
  EXPECT_NEAR(a.total_trans[3][0], 0.0, 1e-12);
  EXPECT_NEAR(a.total_trans[3][1], 2.0, 1e-12);
  EXPECT_NEAR(a.total_trans[3][2], 0.0, 1e-12);
  // The other order: turning the origin leaves it, the scale too, then the move.
  const ObjectSeen b = modified("rotate <0, 0, 90> scale 2 translate <1, 0, 0>");
  expect_vector(b.light_center, 1, 0, 0, "rotate, scale, translate");
}

TEST(ObjectModifiers, TransformBlocksReferencesAndMatrices) {
  // T carries the origin to <1, 0, 0> and then to <0, 1, 0>. U holds nothing but a reference to T,
  // so a block that uses U tests two levels of nesting.
  const std::string transforms =
      "#declare T = transform { translate <1, 0, 0> rotate <0, 0, 90> }\n"
      "#declare U = transform { T }\n";
  expect_vector(modified("transform T", transforms).light_center, 0, 1, 0, "identifier");
  // U gives <0, 1, 0> and the translate that follows it in the block adds 3 in z.
  expect_vector(modified("transform { U translate <0, 0, 3> }", transforms).light_center, 0, 1, 3, "nested");
  // inverse marks the whole block wherever it stands.
  expect_vector(modified("translate <0, 1, 0> transform { T inverse }", transforms).light_center, 0, 0, 0, "inverse");
  // The keyword comes before the translate it affects, yet the result is still the negated move.
  // Applying inverse only to what precedes it would give <1, 2, 3>.
  expect_vector(modified("transform { inverse translate <1, 2, 3> }").light_center, -1, -2, -3, "inverse first");
  // Twelve values form four rows of three. The first three rows are the identity here and the last
  // is the move, so the origin lands on <4, 5, 6>.
  expect_vector(modified("matrix <1,0,0, 0,1,0, 0,0,1, 4,5,6>").light_center, 4, 5, 6, "matrix");
}

TEST(ObjectModifiers, MatrixColumnOfZeroesWarnsAndScalesByOne) {
  const ProbeRun run = Probe_Scene("#declare L = light_source { <2, 3, 4> rgb 1 }\n"
                                   "object { L\n matrix <0,0,0, 0,1,0, 0,0,1, 0,0,0> }\n");
  const FrameSeen f = Traced_Frame(run);
  ASSERT_EQ(f.objects.size(), 1u);
  expect_vector(f.objects.front().light_center, 2, 3, 4, "unchanged");
  EXPECT_NE(run.result.warning.find("scene.kln:3: warning: Illegal matrix column: Scale by 0.0. Changed to 1.0."),
            std::string::npos)
      << run.result.warning;
}

TEST(ObjectModifiers, FlagKeywords) {
  // The bits in set must be present and those in clear absent; other bits of the object are not
  // looked at, since a light may carry flags of its own.
  struct Case {
    const char* modifiers;
    uint32_t set;
    uint32_t clear;
  };
  // HOLLOW_SET_FLAG records that the keyword was written, whatever its value, so it stays on when
  // "hollow off" clears HOLLOW_FLAG. In "hollow hollow 0" the later value wins.
  const Case cases[] = {
      {"hollow", HOLLOW_FLAG | HOLLOW_SET_FLAG, 0},
      {"hollow off", HOLLOW_SET_FLAG, HOLLOW_FLAG},
      {"hollow hollow 0", HOLLOW_SET_FLAG, HOLLOW_FLAG},
      {"uv_mapping", UV_FLAG, 0},
      {"double_illuminate", DOUBLE_ILLUMINATE_FLAG, 0},
      {"no_image no_reflection", NO_IMAGE_FLAG | NO_REFLECTION_FLAG, 0},
  };
  for (const Case& c : cases) {
    const ObjectSeen o = modified(c.modifiers, EDITION);
    // Comparing with c.set rather than testing for non-zero matters in rows that name two flags:
    // one of them alone would pass a non-zero test.
    EXPECT_EQ(o.flags & c.set, c.set) << c.modifiers;
    EXPECT_EQ(o.flags & c.clear, 0u) << c.modifiers;
  }
}

TEST(ObjectModifiers, NoShadowSetsPassThroughAndTheAllGroup) {
  // One keyword has three effects: the object's own flag, the photon pass-through flag and the
  // shadow group number.
  const ObjectSeen o = modified("no_shadow");
  EXPECT_EQ(o.flags & NO_SHADOW_FLAG, NO_SHADOW_FLAG);
  EXPECT_EQ(o.photon_flags & PH_PASSTHRU_FLAG, PH_PASSTHRU_FLAG);
  EXPECT_EQ(o.shadow_group, 1);
}

TEST(ObjectModifiers, InverseOfAPatchWarnsAndStillInverts) {
  const ProbeRun run = Probe_Scene(DECLARATIONS + "object { L\n inverse }\n");
  EXPECT_EQ(run.result.code, 0) << run.result.messages;
  EXPECT_NE(run.result.warning.find("scene.kln:4: warning: Cannot invert a patch object."), std::string::npos)
      << run.result.warning;
}

TEST(ObjectModifiers, QuickColourOutsideATextureIsIgnoredWithAWarning) {
  // As with inverse, the colour has a line to itself to pin the warning's position, and the run
  // must still finish with code 0.
  const ProbeRun run = Probe_Scene(DECLARATIONS + "object { L\n rgb <1, 0, 0> }\n");
  EXPECT_EQ(run.result.code, 0) << run.result.messages;
  EXPECT_NE(run.result.warning.find("scene.kln:4: warning: Quick color belongs in texture. Color ignored."),
            std::string::npos)
      << run.result.warning;
}

TEST(ObjectModifiers, LabelTakesTheNextTokenAndReplacesAnOlderOne) {
  // Both spellings are covered, a bare word and a quoted string. The bare words are not declared
  // anywhere, and the label takes them as text instead of reporting an unknown identifier.
  EXPECT_EQ(modified("label first label \"second\"", EDITION).label, "second");
  EXPECT_EQ(modified("label name", EDITION).label, "name");
}

TEST(ObjectModifiers, PhotonBlock) {
  struct Case {
    const char* block;
    uint8_t flags;
    float spacing;
  };
  // A bare target means a spacing of 1, and target 0 takes back both the flag and the spacing. The
  // value 0.5 counts as off for reflection and 2 as on for refraction; a repeated keyword replaces
  // the earlier choice. When target and pass_through meet, pass_through stays and refraction is
  // switched off, unless refraction 1 is written: then refraction stays and pass_through is
  // dropped, whether it comes before or after.
  const Case cases[] = {
      {"target 0.25", PH_TARGET_FLAG, 0.25f},
      {"target 0.25 target 0", 0, 0.0f},
      {"reflection 0.5", PH_RFL_OFF_FLAG, 0.0f},
      {"reflection 1 reflection 0", PH_RFL_OFF_FLAG, 0.0f},
      {"refraction 2", PH_RFR_ON_FLAG, 0.0f},
      {"refraction 1 refraction 0", PH_RFR_OFF_FLAG, 0.0f},
      {"pass_through", PH_PASSTHRU_FLAG, 0.0f},
      {"pass_through pass_through 0 ignore_photons", PH_IGNORE_PHOTONS_FLAG, 0.0f},
      {"target pass_through", PH_TARGET_FLAG | PH_PASSTHRU_FLAG | PH_RFR_OFF_FLAG, 1.0f},
      {"target pass_through refraction 1", PH_TARGET_FLAG | PH_RFR_ON_FLAG, 1.0f},
      {"pass_through target", PH_TARGET_FLAG | PH_PASSTHRU_FLAG | PH_RFR_OFF_FLAG, 1.0f},
      {"refraction 1 pass_through target", PH_TARGET_FLAG | PH_RFR_ON_FLAG, 1.0f},
  };
  for (const Case& c : cases) {
    const ObjectSeen o = modified(std::string("photons { ") + c.block + " }", EDITION);
    // The whole value is compared, unlike in FlagKeywords, so a flag left over from an earlier
    // keyword in the block fails the case too.
    EXPECT_EQ(o.photon_flags, c.flags) << c.block;
    EXPECT_FLOAT_EQ(o.photon_spacing, c.spacing) << c.block;
  }
}

TEST(ObjectModifiers, PhotonConflictsAreReported) {
  // The block meets the conflict twice. pass_through after target switches refraction off, then
  // refraction 1 switches it back on and pass_through off. This is the route to the flags that
  // PhotonBlock expects for the same text.
  const ProbeRun run = Probe_Scene(EDITION + DECLARATIONS + "object { L photons { target pass_through refraction 1 } }\n");
  EXPECT_EQ(run.result.code, 0) << run.result.messages;
  const std::string& w = run.result.warning;
  const size_t first =
      w.find("Cannot use pass through with refraction & high density photons.\nTurning off refraction.\n");
  const size_t second =
      w.find("Cannot use pass through with refraction & high density photons.\nTurning off pass through.\n");
  EXPECT_NE(first, std::string::npos) << w;
  EXPECT_NE(second, std::string::npos) << w;
  // The order matters: the last message has to describe the state the object is left in.
  EXPECT_LT(first, second);
}

TEST(ObjectModifiers, TargetAfterPassThroughTurnsRefractionOff) {
  // Here the conflict is found while reading target, not pass_through, and that path prints a
  // different last line from the one in PhotonConflictsAreReported.
  const ProbeRun run = Probe_Scene(EDITION + DECLARATIONS + "object { L photons { pass_through target } }\n");
  EXPECT_EQ(run.result.code, 0) << run.result.messages;
  EXPECT_NE(run.result.warning.find(
                "Cannot use pass through with refraction & high density photons.\nTurning off pass refraction.\n"),
            std::string::npos)
      << run.result.warning;
}

TEST(ObjectModifiers, BoundsAndClips) {
  // Repeated blocks add to one list: two objects from the first and one from the second make 3.
  // The bounds must stay empty, as clips are not copied into them.
  const ObjectSeen clipped = modified("clipped_by { B B } clipped_by { B }");
  EXPECT_EQ(clipped.clip_count, 3);
  EXPECT_EQ(clipped.bound_count, 0);
  // Remove-bounds is on by default and drops the bounds of a top-level object.
  const ProbeRun removed = Probe_Scene(DECLARATIONS + "object { L bounded_by { B }\n}\n");
  ASSERT_EQ(Traced_Frame(removed).objects.size(), 1u);
  EXPECT_EQ(Traced_Frame(removed).objects.front().bound_count, 0);
  EXPECT_NE(removed.result.warning.find("scene.kln:4: warning: Unnecessary bounding object removed."),
            std::string::npos)
      << removed.result.warning;
  // -UR switches the removal off, so the two blocks, with one object each, leave 2 bounds and no
  // warning.
  const ProbeRun kept = Probe_Scene(DECLARATIONS + "object { L bounded_by { B translate 1 } bounded_by { B } }\n", {"-UR"});
  ASSERT_EQ(Traced_Frame(kept).objects.size(), 1u);
  EXPECT_EQ(Traced_Frame(kept).objects.front().bound_count, 2);
  EXPECT_EQ(kept.result.warning.find("Unnecessary"), std::string::npos);
  // bounded_by holding only clipped_by makes both name one list.
  const ProbeRun linked = Probe_Scene(DECLARATIONS + "object { L clipped_by { B } bounded_by { clipped_by } }\n", {"-UR"});
  // -UR is needed here as well, to keep the removal away from the linked bounds. The single clip
  // shows that linking shares the list and does not add to it.
  ASSERT_EQ(Traced_Frame(linked).objects.size(), 1u);
  EXPECT_TRUE(Traced_Frame(linked).objects.front().bound_is_clip);
  EXPECT_EQ(Traced_Frame(linked).objects.front().clip_count, 1);
}

TEST(ObjectModifiers, LightsInsideObjectStatementsJoinTheLightList) {
  const FrameSeen f = Traced_Frame(Probe_Scene(DECLARATIONS + "object { object { L translate <0, 1, 0> } translate <1, 0, 0> }\n"));
  // L and B are declared but never placed themselves, so the nested statement accounts for the
  // only light. The inner move gives <0, 1, 0> and the outer one adds 1 in x.
  ASSERT_EQ(f.lights.size(), 1u);
  EXPECT_EQ(f.light_count, 1);
  expect_vector(f.lights.front().center, 1, 1, 0, "both moves");
  ASSERT_EQ(f.objects.size(), 1u);
  // A light's box is infinite.
  EXPECT_EQ(f.objects.front().flags & INFINITE_FLAG, INFINITE_FLAG);
}

// The strings are std::string because some cases are put together with EDITION or edition_text.
// The unnamed namespace keeps this type apart from the ErrorCase of object_functions_test.cpp; two
// different types of one name shared between files would break the one-definition rule.
struct ErrorCase {
  const char* name;
  std::string scene;
  std::string expected;
};

class ModifierError : public ::testing::TestWithParam<ErrorCase> {};

// The expected text need only occur somewhere in the fatal output. Where it ends in a line break,
// it also pins the end of the message.
TEST_P(ModifierError, StopsWithTheMessageAtItsLine) {
  const ProbeRun run = Probe_Scene(DECLARATIONS + GetParam().scene);
  EXPECT_EQ(run.result.code, 1);
  EXPECT_NE(run.result.fatal.find(GetParam().expected), std::string::npos) << run.result.fatal;
}

// The level is the one at which the feature appeared in the message, 0.3 or 0.5, while the
// directive it recommends is always 0.7, the same text as EDITION.
std::string edition_text(const char* level) {
  return std::string("This feature requires Quorvan ") + level +
         ".\nSpecify '#version unofficial Quorvan 0.7;' IN THIS FILE to enable this feature.\n";
}

// Lines 1 and 2 hold the declarations.
INSTANTIATE_TEST_SUITE_P(
    Messages, ModifierError,
    ::testing::Values(
        ErrorCase{"LightSourceModifier", "object { L\n light_source }\n",
                  "scene.kln:4: error: Light source must be defined using new syntax."},
        ErrorCase{"Smooth", "object { L\n smooth }\n", "scene.kln:4: error: Keyword 'smooth' cannot be used with this object."},
        ErrorCase{"Sturm", "object { L sturm }\n", "scene.kln:3: error: Keyword 'sturm' cannot be used with this object."},
        ErrorCase{"WaterLevel", "object { L water_level 1 }\n",
                  "scene.kln:3: error: Keyword 'water_level' cannot be used with this object."},
        ErrorCase{"Hierarchy", "object { L hierarchy }\n",
                  "scene.kln:3: error: Keyword 'hierarchy' cannot be used with this object."},
        ErrorCase{"SplitUnionOnANonUnion", EDITION + "object { L split_union 1 }\n",
                  "scene.kln:4: error: split_union found in non-union object.\n"},
        ErrorCase{"CutawayOnANonIntersection", EDITION + "object { L cutaway_textures }\n",
                  "scene.kln:4: error: cutaway_textures can only be used with intersection and difference.\n"},
        ErrorCase{"UvMappingNeedsTheEdition", "object { L uv_mapping }\n", "scene.kln:3: error: " + edition_text("0.3")},
        ErrorCase{"CutawayNeedsTheEdition", "object { L cutaway_textures }\n", "scene.kln:3: error: " + edition_text("0.5")},
        ErrorCase{"PatchInABound", "object { L bounded_by { L } }\n",
                  "scene.kln:3: error: Illegal texture or patch in clip or bound."},
        ErrorCase{"EmptyClip", "object { L clipped_by { } }\n", "scene.kln:3: error: object expected but } found instead.\n"},
        ErrorCase{"BoundsAfterLinking", "object { L clipped_by { B } bounded_by { clipped_by } bounded_by { B } }\n",
                  "scene.kln:3: error: Cannot add bounds after linking bounds and clips."},
        ErrorCase{"ClipsAfterLinking", "object { L clipped_by { B } bounded_by { clipped_by } clipped_by { B } }\n",
                  "scene.kln:3: error: Cannot add clips after linking bounds and clips."},
        ErrorCase{"LinkClipsWithBounds", "object { L bounded_by { B } bounded_by { clipped_by } }\n",
                  "scene.kln:3: error: Cannot link clips with previous bounds."},
        ErrorCase{"LinkBoundsWithClips", "object { L clipped_by { B } clipped_by { bounded_by } }\n",
                  "scene.kln:3: error: Cannot link bounds with previous clips."},
        ErrorCase{"UnknownWordInATransform", "object { L transform { foo } }\n",
                  "scene.kln:3: error: No matching } in transform, undeclared identifier 'foo' found instead.\n"},
        ErrorCase{"MatrixOfElevenValues", "object { L matrix <1,0,0, 0,1,0, 0,0,1, 0,0> }\n",
                  "scene.kln:3: error: numeric expression expected but > found instead.\n"},
        ErrorCase{"EmptyObjectStatement", "object { }\n", "scene.kln:3: error: object expected but } found instead.\n"},
        ErrorCase{"UnknownTopLevelWord", "foo\n",
                  "scene.kln:3: error: object or directive expected but undeclared identifier 'foo' found instead.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectFrames, LabelledObjectsSurviveOnlyWithPersistentAnimation) {
  const std::string scene = EDITION + DECLARATIONS +
                            "#if (frame_number = 1)\n"
                            "  object { L label kept translate <1, 0, 0> }\n"
                            "  object { L translate <2, 0, 0> }\n"
                            "#end\n"
                            "object { L translate <3, 0, 0> }\n";
  // The conditional places two extra lights in frame 1 only, one labelled and one not, so frame 2
  // shows which of them is carried over.
  const ProbeRun persistent = Probe_Scene(scene, {"+KFI1", "+KFF2", "Persistent_Animation=on"});
  EXPECT_EQ(persistent.result.code, 0) << persistent.result.messages;
  ASSERT_EQ(persistent.frames.size(), 2u);
  EXPECT_EQ(persistent.frames[0].objects.size(), 3u);
  EXPECT_EQ(persistent.frames[0].light_count, 3);
  const FrameSeen& second = persistent.frames[1];
  // Of frame 1's three objects only the labelled one at x = 1 survives; the ones at x = 2 and x =
  // 3 are gone, and frame 2 parses its own at x = 3. New objects come first in the list and kept
  // ones after them.
  ASSERT_EQ(second.objects.size(), 2u);
  EXPECT_EQ(second.objects[0].label, "");
  EXPECT_DOUBLE_EQ(second.objects[0].light_center[X], 3.0);
  EXPECT_EQ(second.objects[1].label, "kept");
  EXPECT_DOUBLE_EQ(second.objects[1].light_center[X], 1.0);
  // The kept light is not finished again: only this frame's light is listed.
  EXPECT_EQ(second.light_count, 1);
  ASSERT_EQ(second.lights.size(), 1u);
  EXPECT_DOUBLE_EQ(second.lights.front().center[X], 3.0);

  // The same scene without the setting: the label alone keeps nothing, which leaves the one object
  // that frame 2 parses.
  const ProbeRun plain = Probe_Scene(scene, {"+KFI1", "+KFF2"});
  EXPECT_EQ(plain.result.code, 0) << plain.result.messages;
  ASSERT_EQ(plain.frames.size(), 2u);
  EXPECT_EQ(plain.frames[1].objects.size(), 1u);
}

TEST(ObjectFrames, EveryFrameReleasesWhatItsParseMade) {
  // The same statements in every frame: whatever a parse left behind would show as more
  // live blocks while a later frame is traced.
  const std::string scene = EDITION + DECLARATIONS +
                            "#declare C = camera { location <0, 0, -5> look_at 0 }\n"
                            "#declare T = transform { rotate 45 }\n"
                            "#declare M = color_map { [0 rgb 0] [1 rgb 1] }\n"
                            "camera { C transform T }\n"
                            "global_settings { radiosity { load_file \"a\" } photons { save_file \"b\" } }\n"
                            "light_source { 0 rgb 1 area_light x, y, 3, 3 color_map { M } looks_like { L } "
                            "projected_through { B } }\n"
                            "object { L clipped_by { B } bounded_by { clipped_by } label x }\n";
  // Three frames are the fewest that give two comparable counts once the first is set aside. -UR
  // leaves the linked bounds on the object, so the list shared by clips and bounds is among the
  // things to be released.
  const ProbeRun run = Probe_Scene(scene, {"+KFI1", "+KFF3", "-UR"});
  EXPECT_EQ(run.result.code, 0) << run.result.messages;
  // The comparison indexes frames 1 and 2, so a shorter run has to stop here.
  ASSERT_EQ(run.frames.size(), 3u);
  // The first traced frame fills pools that later frames reuse: compare the later ones.
  EXPECT_EQ(run.frames[1].live_blocks, run.frames[2].live_blocks);
}

}  // namespace
