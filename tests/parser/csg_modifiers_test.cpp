// Modifiers on shapes and CSG objects: bounds that shrink a box, flags handed down a CSG
// tree, cutaway textures and split settings, and how unions join the frame.
#include <gtest/gtest.h>

#include <string>

#include "core/objects.h"
#include "frame_probe.h"

namespace {

const std::string EDITION = "#version unofficial Quorvan 0.7;\n";
const std::string LIGHT = "light_source { <0, 10, 0> rgb 1 }\n";

// The objects of the frame other than lights, newest first.
std::vector<ObjectSeen> shapes_of(const FrameSeen& f) {
  // Only the top level is filtered. A light inside a union stays among that union's children.
  std::vector<ObjectSeen> shapes;
  for (const ObjectSeen& o : f.objects)
    if (!o.is_light) shapes.push_back(o);
  return shapes;
}

// Takes the two corner values, the same for all three axes, while the box stores its lower corner
// and its lengths in single precision. For -1 to 0.5 the stored length is 1.5.
void expect_box(const BBox& b, double lo, double hi, const char* what) {
  for (int i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(b.Lower_Left[i], static_cast<float>(lo)) << what << " axis " << i;
    EXPECT_FLOAT_EQ(b.Lengths[i], static_cast<float>(hi - lo)) << what << " axis " << i;
  }
}

TEST(ShapeModifiers, BoundsShrinkTheBoxOnlyWhenSmaller) {
  const ProbeRun run = Probe_Scene("sphere { 0, 2 bounded_by { box { -1, 1 } } }\n"
                                   "sphere { 0, 2 clipped_by { box { -3, 3 } } }\n"
                                   "sphere { 0, 2 bounded_by { box { -1, 1 } box { -5, 0.5 } } }\n" +
                                   LIGHT);
  // The order is newest first, so s[0] is the last sphere of the scene and s[2] the first.
  const std::vector<ObjectSeen> s = shapes_of(Traced_Frame(run));
  // An ASSERT, because the lines below index the vector and must not run when it is shorter.
  ASSERT_EQ(s.size(), 3u);
  // Both boxes in common: -1 to 0.5 on every axis.
  expect_box(s[0].bbox, -1, 0.5, "two bounds");
  expect_box(s[1].bbox, -2, 2, "larger clip keeps the sphere's own box");
  // The clip stays attached even though it did not shrink the box.
  EXPECT_EQ(s[1].clip_count, 1);
  expect_box(s[2].bbox, -1, 1, "smaller bound");
  // The bounds of a plain shape are removed when it joins the frame; its box stays fitted.
  EXPECT_EQ(s[2].bound_count, 0);
}

TEST(ShapeModifiers, BoundsWithNothingInCommonLeaveTheBox) {
  // The two bounds cover -1 to 0 and 0.5 to 1, so their overlap would have a negative length. The
  // sphere must fall back on its own extent of -2 to 2.
  const std::vector<ObjectSeen> s = shapes_of(
      Traced_Frame(Probe_Scene("sphere { 0, 2 bounded_by { box { -1, 0 } box { 0.5, 1 } } }\n" + LIGHT)));
  ASSERT_EQ(s.size(), 1u);
  expect_box(s[0].bbox, -2, 2, "own box");
}

TEST(ShapeModifiers, InvertedBoundsDoNotShrinkTheBox) {
  // An inverted box stands for everything outside it, so its extent sets no limit on the sphere.
  const std::vector<ObjectSeen> s =
      shapes_of(Traced_Frame(Probe_Scene("sphere { 0, 2 bounded_by { box { -1, 1 inverse } } }\n" + LIGHT)));
  ASSERT_EQ(s.size(), 1u);
  expect_box(s[0].bbox, -2, 2, "own box");
}

TEST(ShapeModifiers, DeclaredShapeInsideItsStatementIsCopiedWithAWarning) {
  const ProbeRun run = Probe_Scene("#declare S = sphere { 0, 1 }\nsphere {\n S translate <5, 0, 0> }\n" + LIGHT);
  const std::vector<ObjectSeen> s = shapes_of(Traced_Frame(run));
  ASSERT_EQ(s.size(), 1u);
  // Radius 1 moved 5 along x begins at 4, which shows that the translation acted on the copied
  // sphere. The #declare itself adds no object to the frame.
  EXPECT_FLOAT_EQ(s[0].bbox.Lower_Left[0], 4.0f);
  EXPECT_NE(run.result.warning.find("scene.kln:3: warning: Found object identifier that should be in object statement.\n"),
            std::string::npos)
      << run.result.warning;
}

TEST(CsgModifiers, HollowReachesLeavesThatDidNotSayHollow) {
  // split_union 0 keeps the outer union as one object. Without it the union could be split and
  // there would be no outer flags to look at.
  const ProbeRun run = Probe_Scene(EDITION +
                                   "union { sphere { 0, 1 }\n"
                                   "  union { sphere { 0, 1 hollow off } sphere { 0, 1 } }\n"
                                   "  hollow split_union 0 }\n" +
                                   LIGHT);
  const std::vector<ObjectSeen> s = shapes_of(Traced_Frame(run));
  ASSERT_EQ(s.size(), 1u);
  const ObjectSeen& outer = s[0];
  // HOLLOW_SET_FLAG records that the scene spoke about hollow, HOLLOW_FLAG holds the answer. Both
  // are needed to tell "hollow off" from silence.
  EXPECT_EQ(outer.flags & (HOLLOW_FLAG | HOLLOW_SET_FLAG), HOLLOW_FLAG | HOLLOW_SET_FLAG);
  ASSERT_EQ(outer.children.size(), 2u);
  // Children are kept newest first: the nested union, then the first sphere.
  const ObjectSeen& nested = outer.children[0];
  const ObjectSeen& first = outer.children[1];
  EXPECT_EQ(first.flags & HOLLOW_FLAG, HOLLOW_FLAG);
  EXPECT_EQ(nested.flags & HOLLOW_FLAG, 0u) << "a nested union keeps its own flags";
  ASSERT_EQ(nested.children.size(), 2u);
  // The hollow of the outer union passes through the nested one to this sphere, although the
  // nested union does not take the flag itself.
  EXPECT_EQ(nested.children[0].flags & HOLLOW_FLAG, HOLLOW_FLAG);
  EXPECT_EQ(nested.children[1].flags & (HOLLOW_FLAG | HOLLOW_SET_FLAG), HOLLOW_SET_FLAG) << "said hollow off";
}

TEST(CsgModifiers, NoImageAndNoReflectionReachEveryDescendant) {
  // The nested merge checks that the flags go down more than one level.
  const ProbeRun run = Probe_Scene(EDITION +
                                   "union { sphere { 0, 1 } merge { sphere { 0, 1 } sphere { 0, 2 } } "
                                   "no_image no_reflection split_union off }\n" +
                                   LIGHT);
  const std::vector<ObjectSeen> s = shapes_of(Traced_Frame(run));
  ASSERT_EQ(s.size(), 1u);
  const uint32_t both = NO_IMAGE_FLAG | NO_REFLECTION_FLAG;
  EXPECT_EQ(s[0].flags & both, both);
  ASSERT_EQ(s[0].children.size(), 2u);
  // Unlike hollow, these two flags must be set on the nested merge itself as well as on its
  // leaves.
  for (const ObjectSeen& child : s[0].children) {
    EXPECT_EQ(child.flags & both, both);
    for (const ObjectSeen& leaf : child.children) EXPECT_EQ(leaf.flags & both, both);
  }
}

TEST(CsgModifiers, ChildrenInheritShadowAndPhotonSettings) {
  // The second sphere asks for reflection off, yet the test expects the same photon flags on both
  // children: the union's settings replace those of the child.
  const ProbeRun run = Probe_Scene(EDITION +
                                   "union { sphere { 0, 1 } sphere { 1, 1 photons { reflection off } } no_shadow "
                                   "photons { target 0.5 reflection on refraction off ignore_photons } "
                                   "split_union off }\n" +
                                   LIGHT);
  const std::vector<ObjectSeen> s = shapes_of(Traced_Frame(run));
  ASSERT_EQ(s.size(), 1u);
  ASSERT_EQ(s[0].children.size(), 2u);
  for (const ObjectSeen& child : s[0].children) {
    EXPECT_EQ(child.flags & NO_SHADOW_FLAG, NO_SHADOW_FLAG);
    // The union's no_shadow also means pass_through for photons, handed down with the rest.
    EXPECT_EQ(child.photon_flags, PH_TARGET_FLAG | PH_PASSTHRU_FLAG | PH_RFL_ON_FLAG | PH_RFR_OFF_FLAG |
                                      PH_IGNORE_PHOTONS_FLAG);
    // The spacing given after target must go down along with the flags.
    EXPECT_FLOAT_EQ(child.photon_spacing, 0.5f);
  }
}

TEST(CsgModifiers, CutawayTexturesOnIntersectionsAndDifferences) {
  // Neither kind is split into its children, so the flag can be read from the single object in the
  // frame.
  for (const char* kind : {"intersection", "difference"}) {
    const std::vector<ObjectSeen> s = shapes_of(Traced_Frame(
        Probe_Scene(EDITION + kind + " { sphere { 0, 1 } sphere { 0.5, 1 } cutaway_textures }\n" + LIGHT)));
    ASSERT_EQ(s.size(), 1u) << kind;
    EXPECT_EQ(s[0].flags & MULTITEXTURE_FLAG, MULTITEXTURE_FLAG) << kind;
  }
  // A merge also joins shapes, but it is refused: the run stops with code 1 instead of ignoring
  // the word.
  const ProbeRun merge = Probe_Scene(EDITION + "merge { sphere { 0, 1 } cutaway_textures }\n" + LIGHT);
  EXPECT_EQ(merge.result.code, 1);
  EXPECT_NE(merge.result.fatal.find("cutaway_textures can only be used with intersection and difference.\n"),
            std::string::npos);
}

TEST(CsgModifiers, SmoothSturmAndSplitUnionOnTheWrongObject) {
  struct Case {
    std::string scene;
    std::string expected;
  };
  const Case cases[] = {
      {"sphere { 0, 1\n smooth }\n", "scene.kln:2: error: Keyword 'smooth' cannot be used with this object."},
      {"box { 0, 1 sturm }\n", "scene.kln:1: error: Keyword 'sturm' cannot be used with this object."},
      {EDITION + "intersection { sphere { 0, 1 } split_union 1 }\n",
       "scene.kln:2: error: split_union found in non-union object.\n"},
      {EDITION + "sphere { 0, 1 fog { } }\n", "scene.kln:2: error: No matching } in sphere, fog found instead.\n"},
  };
  for (const Case& c : cases) {
    const ProbeRun run = Probe_Scene(c.scene + LIGHT);
    EXPECT_EQ(run.result.code, 1) << c.scene;
    EXPECT_NE(run.result.fatal.find(c.expected), std::string::npos) << run.result.fatal;
  }
}

TEST(UnionsInTheFrame, AnUnboundedUnionSplitsSilently) {
  const ProbeRun run = Probe_Scene("union { sphere { 0, 1 } sphere { 3, 1 } }\n" + LIGHT);
  const std::vector<ObjectSeen> s = shapes_of(Traced_Frame(run));
  ASSERT_EQ(s.size(), 2u);
  // A split child becomes an object of the frame in its own right, so the mark that ties it to a
  // parent has to be cleared.
  for (const ObjectSeen& o : s) EXPECT_EQ(o.type & CHILD_OBJECT, 0) << "no longer a child";
  // Searching for the bare word catches either of the union warnings checked in the next test.
  EXPECT_EQ(run.result.warning.find("union"), std::string::npos) << run.result.warning;
}

TEST(UnionsInTheFrame, ABoundedUnionSplitsOnlyWithSplitUnions) {
  const std::string scene = "union { sphere { 0, 1 } sphere { 3, 1 } bounded_by { box { -2, 5 } } }\n" + LIGHT;
  // Without the +SU option the bounds keep the union whole, and a warning says they are not
  // needed. The same scene text is run again with the option, so the option is the only
  // difference.
  const ProbeRun whole = Probe_Scene(scene);
  EXPECT_EQ(shapes_of(Traced_Frame(whole)).size(), 1u);
  EXPECT_NE(whole.result.warning.find("warning: CSG union unnecessarily bounded."), std::string::npos)
      << whole.result.warning;
  const ProbeRun split = Probe_Scene(scene, {"+SU"});
  EXPECT_EQ(shapes_of(Traced_Frame(split)).size(), 2u);
  EXPECT_NE(split.result.warning.find("warning: Bounded CSG union split."), std::string::npos) << split.result.warning;
  // An infinite child keeps a bounded union whole without a word.
  const ProbeRun plane = Probe_Scene("union { sphere { 0, 1 } plane { y, 0 } bounded_by { box { -2, 5 } } }\n" + LIGHT,
                                     {"+SU"});
  EXPECT_EQ(shapes_of(Traced_Frame(plane)).size(), 1u);
  EXPECT_EQ(plane.result.warning.find("union"), std::string::npos) << plane.result.warning;
}

TEST(UnionsInTheFrame, ClipsSplitSettingsAndLabelsKeepAUnionWhole) {
  // Each modifier is tried alone, so each must be enough by itself to prevent the split.
  for (const std::string& modifier : {std::string("clipped_by { box { -2, 5 } }"), std::string("split_union 0"),
                                      std::string("label kept")}) {
    const ProbeRun run = Probe_Scene(EDITION + "union { sphere { 0, 1 } sphere { 3, 1 } " + modifier + " }\n" + LIGHT);
    EXPECT_EQ(shapes_of(Traced_Frame(run)).size(), 1u) << modifier;
  }
}

TEST(UnionsInTheFrame, LightsInsideCsgJoinTheLightList) {
  // LIGHT is not added in this test, so the counts cover only the lights written inside the
  // unions.
  const FrameSeen mixed = Traced_Frame(Probe_Scene(EDITION +
                                               "union { sphere { 0, 1 } light_source { <1, 2, 3> rgb 1 } "
                                               "split_union off }\n"));
  EXPECT_EQ(mixed.light_count, 1);
  ASSERT_EQ(mixed.lights.size(), 1u);
  // A light inside a whole union must be found through the light list, since it is not an object
  // of the frame.
  EXPECT_FALSE(mixed.lights.front().in_objects) << "the light stays inside its union";
  const FrameSeen lights = Traced_Frame(Probe_Scene("union { light_source { 1 rgb 1 } light_source { 2 rgb 1 } }\n"));
  // Both children are lights, and both must still be counted.
  EXPECT_EQ(lights.light_count, 2);
}

}  // namespace
