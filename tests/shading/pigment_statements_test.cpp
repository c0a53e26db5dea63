// The pattern, map and warp statements read straight from an open scene, checking the
// records they fill.
#include "parser/maps_statements.h"
#include "parser/pigment_statements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/noise.h"
#include "core/options.h"
#include "parser/parse.h"
#include "parser/random_streams.h"
#include "parser/tokenizer.h"
#include "pattern_support.h"
#include "render/render_main.h"
#include "scene_host.h"
#include "shading/colour_maps.h"

namespace {

// One open scene holds both maps, so the second Parse_Colour_Map carries on where the first left
// off and the calls must follow the order of the text. In the first map the repeated entry at 0 is
// folded into one, which leaves two entries and puts the entry at 1 at index 1.
TEST(PigmentStatements, ColourMapEntriesMergeAndTheOldFormGivesTwo) {
  OpenScene scene(
      "{ [0 rgb 1] [0 rgb 1] [1 rgb 0] }\n"
      "{ [0, 0.5 color rgb <1, 0, 0> color rgb <0, 0, 1>] [0.75 (<0.1, 0.2, 0.3, 0.4, 0.5>)] }\n");
  Blend_Map* a = Parse_Colour_Map();
  EXPECT_EQ(a->Type, COLOUR_TYPE);
  EXPECT_EQ(a->Users, 1);
  // The flag is set even though neither colour filters or transmits anything.
  EXPECT_EQ(a->Transparency_Flag, 1);
  ASSERT_EQ(a->Number_Of_Entries, 2);
  EXPECT_EQ(a->Blend_Map_Entries[1].Value, 1.0f);
  Blend_Map* b = Parse_Colour_Map();
  // The old form [0, 0.5 colour colour] becomes an entry at each end of its range, at 0 and 0.5;
  // with the one at 0.75 that makes three.
  ASSERT_EQ(b->Number_Of_Entries, 3);
  EXPECT_EQ(b->Blend_Map_Entries[0].Value, 0.0f);
  EXPECT_COLOUR_NEAR(b->Blend_Map_Entries[0].Vals.Colour, C(1, 0, 0), 0);
  EXPECT_EQ(b->Blend_Map_Entries[1].Value, 0.5f);
  EXPECT_COLOUR_NEAR(b->Blend_Map_Entries[1].Vals.Colour, C(0, 0, 1), 0);
  EXPECT_EQ(b->Blend_Map_Entries[2].Value, 0.75f);
  EXPECT_COLOUR_NEAR(b->Blend_Map_Entries[2].Vals.Colour, C(0.1f, 0.2f, 0.3f, 0.4f, 0.5f), 1e-7);
  Destroy_Blend_Map(a);
  Destroy_Blend_Map(b);
}

// The seven statements are read in turn from a single scene, one per Parse_Pattern_Body call, each
// ending where the next pattern keyword begins. Adding or moving a statement means moving its
// block of checks as well.
TEST(PigmentStatements, PatternKindsSetTheirData) {
  OpenScene scene(
      "brick mortar 0.5 brick_size <1, 2, 3>\n"
      "quilted control0 0.25 control1 0.75\n"
      "spiral2 3.9\n"
      "agate turbulence 0.5 agate_turb 0.3\n"
      "bozo octaves 20 omega 0.3 lambda 2.5 octaves 0\n"
      "gradient y poly_wave 3 frequency 2 phase 0.1 no_bump_scale\n"
      "hexagon rgb <1, 1, 0>\n");
  TPATTERN t = Pattern_Of(NO_PATTERN);
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  EXPECT_EQ(t.type, BRICK_PATTERN);
  EXPECT_EQ(t.frequency, 0.0f);
  // The stored mortar is 0.002 less than the 0.5 written in the scene.
  EXPECT_FLOAT_EQ(t.Vals.Brick.Mortar, 0.498f);
  EXPECT_VECTOR_NEAR(t.Vals.Brick.Brick_Size, Vec(1, 2, 3), 0);
  Destroy_TPat(&t);

  t = Pattern_Of(NO_PATTERN);
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  EXPECT_EQ(t.type, QUILTED_PATTERN);
  EXPECT_EQ(t.Vals.Quilted.Control0, 0.25f);
  EXPECT_EQ(t.Vals.Quilted.Control1, 0.75f);
  EXPECT_EQ(t.frequency, 0.0f);

  t = Pattern_Of(NO_PATTERN);
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  EXPECT_EQ(t.type, SPIRAL2_PATTERN);
  // The arm count is a whole number, so 3.9 is cut to 3 rather than rounded to 4.
  EXPECT_EQ(t.Vals.Arms, 3);
  // The triangle wave comes with the pattern, since the statement names no wave.
  EXPECT_EQ(t.wave_type, TRIANGLE_WAVE);

  // agate makes the classic turbulence warp; the later modifiers reach that same warp.
  t = Pattern_Of(NO_PATTERN);
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  EXPECT_EQ(t.type, AGATE_PATTERN);
  EXPECT_EQ(t.Vals.Agate_Turb_Scale, 0.3f);
  ASSERT_NE(t.warps, nullptr);
  // A single warp shows that turbulence changed the one agate had made instead of adding a second.
  EXPECT_EQ(t.warps->next, nullptr);
  EXPECT_EQ(t.warps->kind, CLASSIC_TURB_WARP);
  EXPECT_VECTOR_NEAR(t.warps->Vals.Turb.turbulence, Vec(0.5, 0.5, 0.5), 0);
  Destroy_TPat(&t);

  t = Pattern_Of(NO_PATTERN);
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  // The statement has no turbulence keyword: octaves, omega or lambda is enough to create the
  // warp.
  ASSERT_NE(t.warps, nullptr);
  EXPECT_EQ(t.warps->Vals.Turb.octaves, 1);  // 20 held to 10, then 0 held to 1
  EXPECT_EQ(t.warps->Vals.Turb.omega, 0.3f);
  EXPECT_EQ(t.warps->Vals.Turb.lambda, 2.5f);
  Destroy_TPat(&t);

  t = Pattern_Of(NO_PATTERN);
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  EXPECT_EQ(t.type, GRADIENT_PATTERN);
  EXPECT_VECTOR_NEAR(t.Vals.Gradient, Vec(0, 1, 0), 0);
  EXPECT_EQ(t.wave_type, POLY_WAVE);
  EXPECT_EQ(t.exponent, 3.0f);
  EXPECT_EQ(t.frequency, 2.0f);
  EXPECT_EQ(t.phase, 0.1f);
  // Comparing the whole field also shows that no other flag was set.
  EXPECT_EQ(t.flags, DONT_SCALE_BUMPS_FLAG);

  // A list pattern of a pigment: the colours given, then the default list's.
  Pigment* p = Create_Pigment();
  // The mode tells the parser which record it is given: here a full Pigment, which can hold a
  // colour list, and not the bare TPATTERN used above.
  Parse_Pattern_Body(p, PIGMENT_MODE);
  ASSERT_NE(p->blend_map, nullptr);
  ASSERT_EQ(p->blend_map->Number_Of_Entries, 3);
  EXPECT_EQ(p->blend_map->Type, COLOUR_TYPE);
  EXPECT_COLOUR_NEAR(p->blend_map->Blend_Map_Entries[0].Vals.Colour, C(1, 1, 0), 0);
  EXPECT_COLOUR_NEAR(p->blend_map->Blend_Map_Entries[1].Vals.Colour, C(0, 1, 0), 0);
  EXPECT_COLOUR_NEAR(p->blend_map->Blend_Map_Entries[2].Vals.Colour, C(1, 0, 0), 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(p->blend_map->Blend_Map_Entries[i].Value, static_cast<float>(i));
  Destroy_Pigment(p);
}

// The record is already a brick, so the bare keyword must leave its settings alone instead of
// putting the defaults back.
TEST(PigmentStatements, BrickOnABrickKeepsItsSize) {
  OpenScene scene("brick\n");
  TPATTERN t = Pattern_Of(BRICK_PATTERN);
  t.Vals.Brick.Brick_Size = Vec(2, 2, 2);
  t.Vals.Brick.Mortar = 0.1f;
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  EXPECT_VECTOR_NEAR(t.Vals.Brick.Brick_Size, Vec(2, 2, 2), 0);
  // The mortar stays exactly 0.1, so the small reduction seen for a mortar read from the scene is
  // not applied to one already stored.
  EXPECT_EQ(t.Vals.Brick.Mortar, 0.1f);
}

// All seven warps go into one list, and each call puts its warp at the head, so list is the newest
// one after every call.
TEST(PigmentStatements, WarpBodies) {
  OpenScene scene(
      "repeat <0, 2, 0> offset <1, 2, 3> flip <1, 0, 0.5>\n"
      "black_hole <1, 2, 3>, 2 strength 3 falloff 4 inverse type 1\n"
      "planar <0, 0, 2>, 0.7\n"
      "toroidal orientation <0, 3, 0> dist_exp 2 major_radius 5\n"
      "turbulence <0.1, 0.2, 0.3> octaves 15 lambda 3 omega 0.4\n"
      "displace { rgb 1 type 1 }\n"
      "spherical scale 2 translate <1, 0, 0>\n");
  Warp* list = nullptr;
  Parse_Warp_List(&list);
  ASSERT_EQ(list->kind, REPEAT_WARP);
  // The only non-zero component of <0, 2, 0> gives both the axis, Y, and the width, 2.
  EXPECT_EQ(list->Vals.Repeat.axis, Y);
  EXPECT_EQ(list->Vals.Repeat.width, 2.0f);
  EXPECT_VECTOR_NEAR(list->Vals.Repeat.offset, Vec(1, 2, 3), 0);
  // Flip is stored as signs: a non-zero component becomes -1 and zero becomes 1, so <1, 0, 0.5>
  // gives <-1, 1, -1>.
  EXPECT_VECTOR_NEAR(list->Vals.Repeat.flip, Vec(-1, 1, -1), 0);

  Parse_Warp_List(&list);  // the new warp goes in front
  ASSERT_EQ(list->kind, BLACK_HOLE_WARP);
  EXPECT_EQ(list->next->kind, REPEAT_WARP);
  const Black_Hole_Warp_Data& b = list->Vals.Black_Hole;
  EXPECT_VECTOR_NEAR(b.center, Vec(1, 2, 3), 0);
  EXPECT_EQ(b.radius, 2);
  // The square and the inverse are derived from the radius: 2 * 2 = 4 and 1 / 2 = 0.5.
  EXPECT_EQ(b.radius_squared, 4);
  EXPECT_EQ(b.inverse_radius, 0.5);
  EXPECT_EQ(b.strength, 3);
  EXPECT_EQ(b.falloff, 4);
  EXPECT_EQ(b.inverse, 1);
  EXPECT_EQ(b.type, 1);
  EXPECT_EQ(b.repeat_on, 0);

  Parse_Warp_List(&list);
  ASSERT_EQ(list->kind, PLANAR_WARP);
  // The orientation is scaled to unit length, so <0, 0, 2> is stored as <0, 0, 1>.
  EXPECT_VECTOR_NEAR(list->Vals.Mapping.orientation, Vec(0, 0, 1), 0);
  EXPECT_EQ(list->Vals.Mapping.dist_exp, 0.7);

  Parse_Warp_List(&list);
  ASSERT_EQ(list->kind, TOROIDAL_WARP);
  EXPECT_VECTOR_NEAR(list->Vals.Mapping.orientation, Vec(0, 1, 0), 0);
  EXPECT_EQ(list->Vals.Mapping.dist_exp, 2);
  EXPECT_EQ(list->Vals.Mapping.major_radius, 5);

  Parse_Warp_List(&list);
  // Turbulence read as a warp gets a kind of its own, not the classic one that pattern modifiers
  // make, but its octaves are held to 10 in the same way.
  ASSERT_EQ(list->kind, EXTRA_TURB_WARP);
  EXPECT_VECTOR_NEAR(list->Vals.Turb.turbulence, Vec(0.1, 0.2, 0.3), 1e-15);
  EXPECT_EQ(list->Vals.Turb.octaves, 10);
  EXPECT_EQ(list->Vals.Turb.lambda, 3.0f);
  EXPECT_EQ(list->Vals.Turb.omega, 0.4f);

  Parse_Warp_List(&list);
  ASSERT_EQ(list->kind, DISPLACE_WARP);
  EXPECT_EQ(list->Vals.Displace.displace_type, 1);
  // The scene gives no step, so this is the default.
  EXPECT_EQ(list->Vals.Displace.step, 0.05);
  EXPECT_EQ(list->Vals.Displace.pigment->type, PLAIN_PATTERN);

  Parse_Warp_List(&list);
  ASSERT_EQ(list->kind, SPHERICAL_WARP);
  ASSERT_NE(list->warp_transform, nullptr);
  Vector p;
  Transform_Point(p, Vec(1, 1, 1), list->warp_transform);
  // Point <1, 1, 1> doubles to <2, 2, 2> and then moves to <3, 2, 2>; the opposite order would
  // give <4, 2, 2>.
  EXPECT_VECTOR_NEAR(p, Vec(3, 2, 2), 1e-15);  // scaled, then translated
  Destroy_Warps(list);
}

// The warp is filled in by hand, without a scene, and checked twice: with the repeat flag off and
// then on.
TEST(PigmentStatements, BlackHoleRepeatFitting) {
  WarningCapture warnings;
  Options.LanguageVersion = 310;
  Warp* w = Create_Warp(BLACK_HOLE_WARP);
  Black_Hole_Warp_Data& b = w->Vals.Black_Hole;
  b.center = Vec(0.5, 3, 0);
  b.radius = 1;
  b.repeat = Vec(1, 10, 0);
  b.uncertainty = Vec(0.25, 0, 0);
  Check_Black_Hole_Repeat(w);  // no repeat flag: nothing changes
  EXPECT_VECTOR_NEAR(b.repeat, Vec(1, 10, 0), 0);
  b.repeat_on = 1;
  Check_Black_Hole_Repeat(w);
  EXPECT_VECTOR_NEAR(b.center, Vec(1, 3, 0), 0);       // x raised to the radius; z not repeated
  EXPECT_VECTOR_NEAR(b.repeat, Vec(2.25, 10, 0), 0);   // 0.25 + 1 + 1
  // Matching the whole text shows that this is the only warning: raising the centre is silent, and
  // so is the call made before the flag was set.
  EXPECT_EQ(warnings.text(), "Black Hole repeat vector X too small ; increased to 2.25\n");
  Destroy_Warps(w);
}

}  // namespace
