// The modify and destroy statements: objects found by label paths through compound
// objects, changed by modifiers read once per match or removed, the parent refitted and
// finished again, lights listed and unlisted, and labelled objects changed in a later frame
// of a persistent animation.
#include <gtest/gtest.h>

#include <string>

#include "core/memory.h"
#include "frame_probe.h"
#include "image_probe.h"
#include "scene_host.h"

namespace {

const std::string EDITION = "#version unofficial Quorvan 0.7;\n";
const std::string LIGHT = "light_source { <0, 0, -10> rgb 1 }\n";
// A union "house" of two unit spheres: "door" at the origin and "win" at x = 3.
const std::string HOUSE =
    "union { sphere { 0, 1 label door } sphere { <3, 0, 0>, 1 label win } label house }\n";

const ObjectSeen* find_label(const std::vector<ObjectSeen>& list, const std::string& label) {
  for (const ObjectSeen& o : list)
    if (o.label == label) return &o;
  return nullptr;
}

void expect_box(const BBox& box, double x0, double y0, double z0, double x1, double y1, double z1, const char* what) {
  EXPECT_NEAR(box.Lower_Left[X], x0, 1e-5) << what;
  EXPECT_NEAR(box.Lower_Left[Y], y0, 1e-5) << what;
  EXPECT_NEAR(box.Lower_Left[Z], z0, 1e-5) << what;
  EXPECT_NEAR(box.Lower_Left[X] + box.Lengths[X], x1, 1e-5) << what;
  EXPECT_NEAR(box.Lower_Left[Y] + box.Lengths[Y], y1, 1e-5) << what;
  EXPECT_NEAR(box.Lower_Left[Z] + box.Lengths[Z], z1, 1e-5) << what;
}

TEST(ModifyStatement, ChangesTheChildOnThePathAndRefitsItsParent) {
  const FrameSeen f = Traced_Frame(Probe_Scene(EDITION + HOUSE + "modify { house.door translate <0, 5, 0> }\n" + LIGHT));
  const ObjectSeen* house = find_label(f.objects, "house");
  ASSERT_NE(house, nullptr);
  ASSERT_EQ(house->children.size(), 2u);
  const ObjectSeen* door = find_label(house->children, "door");
  const ObjectSeen* win = find_label(house->children, "win");
  ASSERT_TRUE(door != nullptr && win != nullptr);
  expect_box(door->bbox, -1, 4, -1, 1, 6, 1, "the door moved");
  expect_box(win->bbox, 2, -1, -1, 4, 1, 1, "the window stayed");
  // The union's box grows to hold the moved door: a box that only ever shrank would cut it.
  expect_box(house->bbox, -1, -1, -1, 4, 6, 1, "the house refitted");
}

TEST(ModifyStatement, EveryMatchReadsTheModifiersOnceMore) {
  const ProbeRun run = Probe_Scene(EDITION +
                                   "sphere { 0, 1 label a }\nsphere { <3, 0, 0>, 1 label a }\nsphere { <6, 0, 0>, 1 label b }\n"
                                   "modify { a #debug \"m\" translate <0, 0, 2> }\n" + LIGHT);
  const FrameSeen f = Traced_Frame(run);
  EXPECT_EQ(run.result.debug, "mm");
  int moved = 0;
  for (const ObjectSeen& o : f.objects) {
    if (o.label == "a") {
      EXPECT_NEAR(o.bbox.Lower_Left[Z], 1.0, 1e-5);
      moved++;
    } else if (o.label == "b") {
      EXPECT_NEAR(o.bbox.Lower_Left[Z], -1.0, 1e-5);
    }
  }
  EXPECT_EQ(moved, 2);
}

// A conditional and a macro call in the body run again on every read.
TEST(ModifyStatement, DirectivesInTheBodyRunOnEveryRead) {
  const ProbeRun run = Probe_Scene(EDITION +
                                   "#macro Up(D) translate <0, D, 0> #end\n"
                                   "sphere { 0, 1 label a }\nsphere { <3, 0, 0>, 1 label a }\n"
                                   "modify { a #if (1) Up(2) #end }\n" + LIGHT);
  const FrameSeen f = Traced_Frame(run);
  int moved = 0;
  for (const ObjectSeen& o : f.objects)
    if (o.label == "a") {
      EXPECT_NEAR(o.bbox.Lower_Left[Y], 1.0, 1e-5);
      moved++;
    }
  EXPECT_EQ(moved, 2);
}

// A motion blur inside the body re-reads its own text; the modify's second read must still
// start at the modify's body.
TEST(ModifyStatement, MotionBlurInTheBodyLeavesTheRereadsIntact) {
  const ProbeRun run = Probe_Scene(EDITION +
                                   "sphere { 0, 1 label a }\nsphere { <3, 0, 0>, 1 label a }\n"
                                   "modify { a clipped_by { motion_blur { plane { y, 0.5 } } } translate <0, 0, 1> }\n" +
                                   LIGHT);
  const FrameSeen f = Traced_Frame(run);
  int clipped = 0;
  for (const ObjectSeen& o : f.objects)
    if (o.label == "a") {
      EXPECT_EQ(o.clip_count, 1);
      EXPECT_NEAR(o.bbox.Lower_Left[Z], 0.0, 1e-5);
      clipped++;
    }
  EXPECT_EQ(clipped, 2);
}

TEST(DestroyStatement, RemovesEveryMatchAndRefitsTheParent) {
  const FrameSeen f = Traced_Frame(Probe_Scene(EDITION + HOUSE + "sphere { <9, 0, 0>, 1 label x }\n" +
                                           "sphere { <12, 0, 0>, 1 label x }\nsphere { <-9, 0, 0>, 1 label y }\n"
                                           "destroy { house.win }\ndestroy { x }\n" + LIGHT));
  EXPECT_EQ(find_label(f.objects, "x"), nullptr);
  EXPECT_NE(find_label(f.objects, "y"), nullptr);
  const ObjectSeen* house = find_label(f.objects, "house");
  ASSERT_NE(house, nullptr);
  ASSERT_EQ(house->children.size(), 1u);
  EXPECT_EQ(house->children.front().label, "door");
  expect_box(house->bbox, -1, -1, -1, 1, 1, 1, "the house without its window");
}

// A light destroyed in the frame that made it leaves the light list: the render must not
// light with it.
TEST(DestroyStatement, ALightLeavesTheLightList) {
  const FrameSeen f = Traced_Frame(Probe_Scene(EDITION + "object { light_source { <0, 0, -10> rgb 1 } label lamp }\n" +
                                           "union { light_source { <0, 5, -10> rgb 1 } light_source { <0, -5, -10> rgb 1 } "
                                           "label pair }\n"
                                           "object { light_source { <5, 0, -10> rgb 1 } label other }\n"
                                           "sphere { 0, 1 }\ndestroy { lamp }\ndestroy { pair }\n"));
  EXPECT_EQ(f.light_count, 1);
  ASSERT_EQ(f.lights.size(), 1u);
  EXPECT_DOUBLE_EQ(f.lights.front().center[X], 5.0);
}

struct ErrorCase {
  const char* name;
  std::string scene;
  const char* expected;
};

class LabelStatementError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LabelStatementError, StopsWithTheMessage) {
  const ProbeRun run = Probe_Scene(GetParam().scene, {}, {{"part.inc", "translate x }\n"}});
  EXPECT_EQ(run.result.code, 1);
  EXPECT_NE(run.result.fatal.find(GetParam().expected), std::string::npos) << run.result.fatal;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, LabelStatementError,
    ::testing::Values(
        ErrorCase{"NoMatch", EDITION + HOUSE + "modify { nosuch scale 2 }\n", "No objects match this label.\n"},
        ErrorCase{"DestroyNoMatch", EDITION + HOUSE + "destroy { house.nosuch }\n", "No objects match this label.\n"},
        // A sphere has no children: a longer path through it matches nothing.
        ErrorCase{"PathThroughAShape", EDITION + "sphere { 0, 1 label s }\nmodify { s.t scale 2 }\n",
                  "No objects match this label.\n"},
        ErrorCase{"CaseMatters", EDITION + HOUSE + "destroy { House }\n", "No objects match this label.\n"},
        ErrorCase{"BraceInsideIf", EDITION + HOUSE + "modify { house #if (1) scale 2 } #end\n",
                  "close brace for modify cannot be enclosed in an #if, #case, or #while block.\n"},
        ErrorCase{"BraceInIncludedFile", EDITION + HOUSE + "modify { house #include \"part.inc\"\n",
                  "close brace for modify must be in the file where modify starts.\n"},
        ErrorCase{"DestroyWithoutItsBrace", EDITION + HOUSE + "destroy { house scale 2 }\n",
                  "scene.kln:3: error: No matching } in destroy, scale found instead.\n"},
        ErrorCase{"ModifyNeedsTheEdition", HOUSE + "modify { house scale 2 }\n",
                  "This feature requires Quorvan 0.3.\n"},
        ErrorCase{"DestroyNeedsTheEdition", HOUSE + "destroy { house }\n", "This feature requires Quorvan 0.3.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Frame 1 builds a labelled house, a labelled lamp (with a glow, which lives only for its
// frame) and a plain light; frame 2 declares nothing and changes what was kept.
const std::string ANIMATION = EDITION +
                              "#if (frame_number = 1)\n"
                              "  union { sphere { 0, 1 label door } sphere { <3, 0, 0>, 1 label win } label house }\n"
                              "  object { light_source { <0, 0, -10> rgb 1 glow { size 1 } } label lamp }\n"
                              "  light_source { <0, 10, -10> rgb 1 }\n"
                              "#else\n"
                              "  modify { house.door translate <0, 5, 0> }\n"
                              "  destroy { house.win }\n"
                              "  #if (Relight) modify { lamp translate <1, 0, 0> } #end\n"
                              "#end\n";

TEST(LabelFrames, ALaterFrameChangesWhatWasKept) {
  for (int relight = 0; relight <= 1; relight++) {
    SCOPED_TRACE(relight);
    const ProbeRun run = Probe_Scene("#declare Relight = " + std::to_string(relight) + ";\n" + ANIMATION,
                                     {"+KFI1", "+KFF2", "Persistent_Animation=on"});
    EXPECT_EQ(run.result.code, 0) << run.result.messages;
    ASSERT_EQ(run.frames.size(), 2u);
    EXPECT_EQ(run.frames[0].light_count, 2);
    const FrameSeen& second = run.frames[1];
    const ObjectSeen* house = find_label(second.objects, "house");
    ASSERT_NE(house, nullptr);
    ASSERT_EQ(house->children.size(), 1u);
    expect_box(house->children.front().bbox, -1, 4, -1, 1, 6, 1, "the kept door moved");
    expect_box(house->bbox, -1, 4, -1, 1, 6, 1, "the kept house refitted");
    // A kept light lights a later frame only when that frame finishes it again.
    EXPECT_EQ(second.light_count, relight);
    if (relight) {
      ASSERT_EQ(second.lights.size(), 1u);
      EXPECT_DOUBLE_EQ(second.lights.front().center[X], 1.0);
    }
  }
}

// The door moved up out of the union's first box lights its new pixels: the union's box
// was refitted, not only shrunk.  An orthographic view of x, y in -4..4 with 8 x 8 pixels;
// the door is lit ambient 1 white, the rest is the black background.
TEST(LabelFrames, TheModifiedObjectRendersWhereItWent) {
  ScopedTempDir dir;
  dir.write("scene.kln", EDITION +
                             "camera { orthographic location <0, 0, -5> direction z up 8 * y right 8 * x }\n"
                             "#default { finish { ambient 1 diffuse 0 } pigment { rgb 1 } }\n"
                             "union { sphere { <0, -2, 0>, 1 label door } sphere { <0, -3, 0>, 0.5 } label house }\n"
                             "modify { house.door translate <0, 4, 0> }\n");
  const ProbeImage image = Render_Scene_PPM(dir);
  ASSERT_TRUE(image.ok());
  // Pixel (x, y) looks along z at (x - 4, 3 - y): the door is now the unit disc about (0, 2).
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      const double px = x - 4.0, py = 3.0 - y;
      const bool door = px * px + (py - 2) * (py - 2) < 1.0;
      const bool small = px * px + (py + 3) * (py + 3) < 0.25;
      const int want = door || small ? 255 : 0;
      EXPECT_EQ(image.at(x, y, 0), want) << "pixel (" << x << ", " << y << ")";
    }
  EXPECT_EQ(Mem_Live_Count(), 0);
}

// A finished union's children, and the union nested in it, wear the union's texture: a
// modify that moves the union moves that texture once, as the same move written in the
// union's statement does, not once more for each object that wears it.
TEST(LabelFrames, AModifiedUnionMovesTheTextureItSharesOnce) {
  const std::string view =
      "camera { orthographic location <0, 0, -5> direction z up 8 * y right 8 * x }\n"
      "#default { finish { ambient 1 diffuse 0 } }\n";
  const std::string shapes =
      "sphere { <-2, 0, 0>, 1.5 } union { sphere { <1.5, 0, 0>, 1.5 } sphere { <1.5, 2, 0>, 1 } }\n"
      "pigment { gradient x color_map { [0 rgb <1, 0, 0>] [1 rgb <0, 0, 1>] } } split_union off\n";
  auto render = [&](const std::string& scene) {
    ScopedTempDir dir;
    dir.write("scene.kln", EDITION + view + scene);
    return Render_Scene_PPM(dir, 16);
  };
  const ProbeImage modified = render("union { " + shapes + " label u }\nmodify { u translate <0.3, 0, 0> }\n");
  const ProbeImage written = render("union { " + shapes + " translate <0.3, 0, 0> }\n");
  ASSERT_TRUE(modified.ok());
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(modified.samples, written.samples);
  EXPECT_EQ(Mem_Live_Count(), 0);
}

}  // namespace
