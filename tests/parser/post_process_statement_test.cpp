// The post_process block of global_settings: the effect list it builds (order, parameters,
// data needs, flags) as the render loop sees it, and its messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "image/neighbourhood_effects.h"
#include "image/post_effects.h"
#include "image/post_focal_blur.h"
#include "image/post_process.h"
#include "scene_host.h"
#include "scene_run.h"

namespace {

const std::string EDITION = "#version unofficial Quorvan 0.7;\n";
// Something to render, for the scenes that are meant to get past the parser.
const std::string OBJECT = "sphere { <0, 0, 5>, 1 }\n";

std::string block(const std::string& body) { return "global_settings { post_process { " + body + " } }\n"; }

// What one effect of the list holds, copied while the frame is traced.
struct EffectSeen {
  // A label from the tables in kind_of, which may differ from the scene's keyword: posterize is
  // seen as "steps" and convolution_matrix as "blur_matrix".
  std::string kind;
  // The parameters flattened to numbers, in the order values_of gives them.
  std::vector<double> values;
};
// A copy, because the list itself is freed by the time the render returns.
struct ListSeen {
  std::vector<EffectSeen> effects;
  uint32_t needs = 0;
  int keep = 0, overwrite = 0;
  // Set at the first look. It keeps later calls from copying the list again, and tells a frame
  // that never reached rendering from one with an empty list.
  bool seen = false;
};

// The Apply of each kind, taken from a node its constructor builds.
std::string kind_of(const PostProcessEffect* e) {
  struct Kind {
    const char* name;
    PostProcessEffect* (*create)();
  };
  static const Kind kinds[] = {
      {"curves", Create_Curves_Effect}, {"limit_brightness", Create_Limit_Brightness_Effect}, {"raw_image", Create_Raw_Image_Effect},
      {"steps", Create_Steps_Effect}, {"normal", Create_Normal_Effect}, {"depth", Create_Depth_Effect},
      {"invert", Create_Invert_Effect}, {"clip_colors", Create_Clip_Colors_Effect},
      {"color_matrix", Create_Color_Matrix_Effect}, {"stars", Create_Stars_Effect},
      {"blur_matrix", Create_Blur_Matrix_Effect}, {"pattern_blur", Create_Pattern_Blur_Effect},
      {"soft glow", Create_Soft_Glow_Effect}, {"cartoon", Create_Cartoon_Effect},
      {"find_edges", Create_Find_Edges_Effect}, {"focal blur", Create_Focal_Blur_Effect},
  };
  for (const Kind& k : kinds) {
    PostProcessEffect* made = k.create();
    const bool same = made->Apply == e->Apply;
    // Release, where a kind has one, goes before the node itself is freed. The comparison has been
    // made by then, so nothing reads the freed node.
    if (made->Release != nullptr) made->Release(made);
    MEM_FREE(made);
    if (same) return k.name;
  }
  const struct {
    const char* name;
    PostApplyFn apply;
  } math[] = {{"add", Apply_Add_Effect},           {"subtract", Apply_Subtract_Effect}, {"multiply", Apply_Multiply_Effect},
              {"divide", Apply_Divide_Effect},     {"exponent", Apply_Exponent_Effect}, {"min", Apply_Min_Effect},
              {"max", Apply_Max_Effect}};
  for (const auto& m : math)
    if (m.apply == e->Apply) return m.name;
  // An effect that matches nothing gets a label no test expects, so the comparison of kinds fails
  // and shows it.
  return "?";
}

// The casts are not checked, so the kind must be the node's real one, from kind_of or from the
// constructor that made it. Kinds without a branch here, such as normal, invert and the arithmetic
// ones, give an empty list; their parameters are not compared.
std::vector<double> values_of(const std::string& kind, const PostProcessEffect* e) {
  // A colour adds five numbers: rgb <2, 3, 4> becomes 2, 3, 4, 0, 0.
  auto colour = [](std::vector<double>& v, const Colour& c) {
    for (int i = 0; i < 5; i++) v.push_back(c[i]);
  };
  std::vector<double> v;
  if (kind == "curves") {
    const auto* c = static_cast<const CurvesEffect*>(e);
    // A spline counts only as present or absent, 1 or 0. The mode comes last, so a lone red curve
    // reads 1, 0, 0, 0.
    v = {c->red != nullptr ? 1.0 : 0.0, c->green != nullptr ? 1.0 : 0.0, c->blue != nullptr ? 1.0 : 0.0,
         static_cast<double>(c->mode)};
  }
  if (kind == "limit_brightness") v = {static_cast<const LimitBrightnessEffect*>(e)->limit};
  if (kind == "steps") colour(v, static_cast<const StepsEffect*>(e)->steps);
  if (kind == "depth") {
    const auto* d = static_cast<const DepthEffect*>(e);
    v = {d->offset, d->range};
  }
  if (kind == "clip_colors") {
    colour(v, static_cast<const ClipColorsEffect*>(e)->low);
    colour(v, static_cast<const ClipColorsEffect*>(e)->high);
  }
  if (kind == "color_matrix") v.assign(static_cast<const ColorMatrixEffect*>(e)->matrix, static_cast<const ColorMatrixEffect*>(e)->matrix + 9);
  if (kind == "stars") {
    const auto* s = static_cast<const StarsEffect*>(e);
    v = {s->density};
    colour(v, s->low);
    colour(v, s->high);
  }
  if (kind == "blur_matrix") {
    const auto* b = static_cast<const BlurMatrixEffect*>(e);
    v = {static_cast<double>(b->columns), static_cast<double>(b->rows), b->divisor, b->level};
    // The number of entries comes from the node, so a new one with 0 columns and 0 rows adds none.
    for (int i = 0; i < b->columns * b->rows; i++) v.push_back(b->matrix[i]);
  }
  if (kind == "pattern_blur") {
    const auto* p = static_cast<const PatternBlurEffect*>(e);
    v = {p->amount, p->count_offset, p->sum_offset, p->pigment != nullptr ? 1.0 : 0.0};
  }
  if (kind == "soft glow") {
    const auto* s = static_cast<const SoftGlowEffect*>(e);
    v = {s->amount, s->radius};
  }
  if (kind == "cartoon") {
    const auto* c = static_cast<const CartoonEffect*>(e);
    v = {c->radius, c->hue_tolerance, c->brightness_tolerance};
  }
  if (kind == "find_edges") {
    const auto* f = static_cast<const FindEdgesEffect*>(e);
    v = {f->depth_threshold, f->normal_threshold, f->colour_threshold, f->radius, f->contrast};
  }
  if (kind == "focal blur") {
    const auto* f = static_cast<const FocalBlurEffect*>(e);
    v = {f->focal_distance, f->focal_range, static_cast<double>(f->max_blur), f->occlusion};
  }
  return v;
}

// Renders the scene and copies the list from inside the render, through the abort test the
// renderer calls as it works. The scene must render without error; the messages are printed if it
// does not.
ListSeen list_of(const std::string& text) {
  ScopedTempDir dir;
  dir.write("scene.kln", text);
  ListSeen seen;
  HostSettings host;
  host.on_abort_test = [&] {
    // The call also comes in other stages. By the rendering stage the scene has been parsed, so
    // the list and the flags are complete; one look is enough.
    if (seen.seen || Options.Stage != STAGE_RENDERING) return;
    seen.seen = true;
    seen.needs = Options.PostProcessNeeds;
    seen.keep = Options.KeepPostData;
    seen.overwrite = Options.OverwritePostOutput;
    // Follows the links from the head, so the copy has the order in which the effects are chained.
    for (const PostProcessEffect* e = Options.PostProcessEffects; e != nullptr; e = e->next) {
      const std::string kind = kind_of(e);
      seen.effects.push_back({kind, values_of(kind, e)});
    }
  };
  const RenderResult r = Render_In_Process({"scene.kln", "+W2", "+H2", "+FP"}, host);
  EXPECT_EQ(r.code, 0) << r.messages;
  EXPECT_TRUE(seen.seen);
  // Checked after each scene, so an effect that leaves memory behind is caught along with the
  // scene that used it.
  EXPECT_EQ(Mem_Live_Count(), 0);
  return seen;
}

// The needs are one mask for the whole list, joined from its effects: invert asks for 0x02 and
// depth with invert gives 0x03, while soft_glow and cartoon add nothing.
TEST(PostProcessStatement, BuildsTheListInTheOrderWrittenWithTheNeededData) {
  struct Case {
    std::string body;
    std::vector<std::string> kinds;
    uint32_t needs;
  };
  // keep_data_file and overwrite_file may stand among the effects but make no list entry, so the
  // case with them expects just invert and steps.
  const Case cases[] = {
      {"soft_glow { 1, 2 }", {"soft glow"}, 0},
      {"cartoon { 1, 2, 3 } soft_glow { 1, 2 }", {"cartoon", "soft glow"}, 0},
      {"normal", {"normal"}, 0x09},
      {"curves { red spline { 0, 0, 1, 1 } } curves { all spline { 0, 1 } }", {"curves", "curves"}, 0x02},
      {"find_edges { 1, 2, 3, 4, 5, rgb 1 }", {"find_edges"}, 0x13},
      {"stars { 0.5, rgb 0, rgb 1 }", {"stars"}, 0x03},
      {"depth { 5, 10 } invert", {"depth", "invert"}, 0x03},
      {"focal_blur { 1, 2, 3, 4 }", {"focal blur"}, 0x01},
      {"keep_data_file invert overwrite_file posterize { rgb 4 }", {"invert", "steps"}, 0x02},
      {"limit_brightness raw_image clip_colors { rgb 0, rgb 1 } color_matrix { <1 0 0 0 1 0 0 0 1> }",
       {"limit_brightness", "raw_image", "clip_colors", "color_matrix"}, 0x02},
      {"convolution_matrix { 1, 1, 1, 0, <1> } patterned_blur { 1, 0, 0, rgb 1 }", {"blur_matrix", "pattern_blur"}, 0x02},
      {"add { rgb 1 } subtract { rgb 1 } multiply { rgb 1 } divide { rgb 1 } exponent { rgb 1 } post_min { rgb 1 } "
       "post_max { rgb 1 }",
       {"add", "subtract", "multiply", "divide", "exponent", "min", "max"}, 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const ListSeen s = list_of(EDITION + block(c.body) + OBJECT);
    std::vector<std::string> kinds;
    for (const EffectSeen& e : s.effects) kinds.push_back(e.kind);
    // Comparing whole vectors checks the number of effects and their order at once.
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(s.needs, c.needs);
  }
}

// One block with every kind that has parameters to compare. Some commas are left out on purpose of
// the cases, since the parser takes the numbers with or without them.
TEST(PostProcessStatement, FlagsAndParameters) {
  const ListSeen s = list_of(EDITION + block(
                                           "keep_data_file overwrite_file "
                                           "depth { 5, 10 } "
                                           "focal_blur { 1.5, 2.5, 3.9, 4.5 } "
                                           "convolution_matrix { 3, 2.7, 9, 0.5, <1, 2, 3 4 5 6> } "
                                           "color_matrix { <1, 2, 3, 4, 5, 6, 7, 8, 9> } "
                                           "posterize { rgb <2, 3, 4> } "
                                           "clip_colors { rgb 0.1, rgb <0.7, 0.8, 0.9> } "
                                           "stars { 0.25 rgb 0.5, rgb <1, 0, 1> } "
                                           "patterned_blur { 0.5, 1, 2, rgb 1 } "
                                           "soft_glow { 0.5, 2 } cartoon { 3, 0.25, 0.5 } "
                                           "find_edges { 0.1 0.2 0.3 0.4 0.5 rgb 1 } "
                                           "limit_brightness 0.75 limit_brightness "
                                           "curves { red spline { 0, 0, 1, 1 } } "
                                           "curves { transmit green, spline { 0, 0, 1, 1 } } "
                                           "curves { rgb spline { 0, 0 }, spline { 0, 0 }, spline { 0, 0 } } "
                                           "curves { all, spline { 0, 0, 1, 1 } }") +
                             OBJECT);
  EXPECT_EQ(s.keep, 1);
  EXPECT_EQ(s.overwrite, 1);
  // One row for each effect, in the order of the block. Whole-number parameters lose their
  // fraction: the blur of 3.9 becomes 3 and the 2.7 rows become 2, so the 3 by 2 matrix reads six
  // numbers. The bare limit_brightness gives 1. The last curves row, for all, has its single
  // spline in the red place and mode 1.
  const std::vector<std::vector<double>> want = {
      {5, 10},
      {1.5, 2.5, 3, 4.5},
      {3, 2, 9, 0.5, 1, 2, 3, 4, 5, 6},
      {1, 2, 3, 4, 5, 6, 7, 8, 9},
      {2, 3, 4, 0, 0},
      {0.1, 0.1, 0.1, 0, 0, 0.7, 0.8, 0.9, 0, 0},
      {0.25, 0.5, 0.5, 0.5, 0, 0, 1, 0, 1, 0, 0},
      {0.5, 1, 2, 1},
      {0.5, 2},
      {3, 0.25, 0.5},
      {0.1, 0.2, 0.3, 0.4, 0.5},
      {0.75},
      {1.0},
      {1, 0, 0, 0},
      {0, 1, 0, 0},
      {1, 1, 1, 0},
      {1, 0, 0, 1},
  };
  // An ASSERT, because the loop below indexes both lists by the size of one.
  ASSERT_EQ(s.effects.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE(s.effects[i].kind);
    ASSERT_EQ(s.effects[i].values.size(), want[i].size());
    // Both sides are narrowed to float, so 0.1 matches whether an effect holds it as float or
    // double.
    for (size_t j = 0; j < want[i].size(); j++) EXPECT_FLOAT_EQ(s.effects[i].values[j], want[i][j]) << j;
  }
}

// Builds the nodes without a scene, to see what a parameter is before any statement sets it.
// Curves start with no spline and the blur matrix with no entries, but the pattern blur already
// has a pigment.
TEST(PostProcessStatement, ConstructorDefaults) {
  struct Case {
    PostProcessEffect* (*create)();
    const char* kind;
    std::vector<double> values;
  };
  const Case cases[] = {
      {Create_Limit_Brightness_Effect, "limit_brightness", {1.0}},
      {Create_Curves_Effect, "curves", {0, 0, 0, 0}},
      {Create_Steps_Effect, "steps", {10, 10, 10, 10, 10}},
      {Create_Depth_Effect, "depth", {0, 2e10}},
      {Create_Clip_Colors_Effect, "clip_colors", {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
      {Create_Color_Matrix_Effect, "color_matrix", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {Create_Stars_Effect, "stars", {0.2, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0}},
      {Create_Blur_Matrix_Effect, "blur_matrix", {0, 0, 1, 0}},
      {Create_Pattern_Blur_Effect, "pattern_blur", {0.2, 0, 0, 1}},
      {Create_Soft_Glow_Effect, "soft glow", {1, 3}},
      {Create_Cartoon_Effect, "cartoon", {4, 0.1, 0.2}},
      {Create_Find_Edges_Effect, "find_edges", {0.6, 0.6, 0.6, 2, 1}},
      {Create_Focal_Blur_Effect, "focal blur", {0, 2e10, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PostProcessEffect* e = c.create();
    // An exact comparison of doubles, unlike the one above: a field such as the cartoon's 0.1
    // would no longer match if it were held as float.
    EXPECT_EQ(values_of(c.kind, e), c.values);
    if (e->Release != nullptr) e->Release(e);
    MEM_FREE(e);
  }
  EXPECT_EQ(Mem_Live_Count(), 0);
}

// Each scene is run to its end. An empty message means that it must render; otherwise it must fail
// with code 1 and have the message somewhere in its fatal text.
TEST(PostProcessStatement, Messages) {
  struct Case {
    std::string text;
    std::vector<std::string> extra;  // output to a file is off unless these turn it on
    std::string message;
  };
  // The first case leaves this out and so asks for post-processing with no output file, which is
  // the error it expects.
  const std::vector<std::string> OUT = {"+FP", "+W2", "+H2"};
  const std::string GATE = "Specify '#version unofficial Quorvan 0.7;' IN THIS FILE to enable this feature.\n";
  // The version cases climb one step at a time: no edition fails at 0.4, invert needs 0.5,
  // post_max 0.6 and raw_image 0.7. The case with the empty message holds the effects and flags
  // that 0.4 already allows. The last one has a 1 by 1 matrix, so one number is read and the comma
  // after it stands where > must be.
  const Case cases[] = {
      {EDITION + block("") + OBJECT, {}, "Post-processing requires an output file.\n"},
      {block("invert") + OBJECT, OUT, "This feature requires Quorvan 0.4.\n" + GATE},
      {"#version unofficial Quorvan 0.4;\n" + block("invert") + OBJECT, OUT, "This feature requires Quorvan 0.5.\n" + GATE},
      {"#version unofficial Quorvan 0.5;\n" + block("post_max { rgb 1 }") + OBJECT, OUT,
       "This feature requires Quorvan 0.6.\n" + GATE},
      {"#version unofficial Quorvan 0.6;\n" + block("raw_image") + OBJECT, OUT,
       "This feature requires Quorvan 0.7.\n" + GATE},
      {"#version unofficial Quorvan 0.4;\n" + block("depth { 0, 1 } soft_glow { 1, 1 } cartoon { 1, 1, 1 } "
                                                    "focal_blur { 0, 1, 1, 1 } keep_data_file overwrite_file") +
           "sphere { 0, 1 }\n",
       OUT, ""},
      {EDITION + block("curves { 1 }") + OBJECT, OUT, "Expected rgb, red, green, blue, or all."},
      {EDITION + block("curves { red spline { } }") + OBJECT, OUT, "Spline must have at least one entry."},
      {EDITION + block("color_matrix { }") + OBJECT, OUT, "scene.kln:2: error: < expected but } found instead.\n"},
      {EDITION + block("color_matrix { <1, 2, 3, 4, 5, 6, 7, 8, 9 }") + OBJECT, OUT,
       "scene.kln:2: error: > expected but } found instead.\n"},
      {EDITION + block("convolution_matrix { 1, 1, 1, 0, <1, 2> }") + OBJECT, OUT,
       "scene.kln:2: error: > expected but , found instead.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const RenderResult r = Run_Scene({{"scene.kln", c.text}}, c.extra);
    if (c.message.empty()) {
      EXPECT_EQ(r.code, 0) << r.messages;
    } else {
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.fatal.find(c.message), std::string::npos) << r.fatal;
    }
    // Holds for the failing scenes too: an error halfway through a block must not leave its
    // effects behind.
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
}

// A word the block does not know is not skipped: it ends the list of effects, and the missing
// brace is then reported with that word. The invert read before it has to be freed as well.
TEST(PostProcessStatement, AnotherTokenEndsTheBlock) {
  const RenderResult r = Run_Scene({{"scene.kln", EDITION + "global_settings { post_process { invert sphere { 0, 1 } } }\n"}},
                                   {"+FP", "+W2", "+H2"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("No matching } in post_process, sphere found instead."), std::string::npos) << r.fatal;
  EXPECT_EQ(Mem_Live_Count(), 0);
}

}  // namespace
