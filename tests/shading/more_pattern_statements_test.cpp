// The statements of the fractal, crackle, object, proximity, slope and pigment patterns read
// straight from an open scene, checking the records they fill and that a record given
// another kind keeps nothing of the old one.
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
#include "core/objects.h"
#include "core/options.h"
#include "parser/parse.h"
#include "parser/pigment_statements.h"
#include "parser/texture_statements.h"
#include "parser/tokenizer.h"
#include "pattern_support.h"
#include "render/render_main.h"
#include "scene_host.h"
#include "shading/colour_maps.h"
#include "shading/crackle_pattern.h"
#include "shading/object_patterns.h"
#include "shading/pigment.h"
#include "shading/texture.h"

namespace {

// The three statements are read one after another into the same record, so the values of one kind
// are still there when the next is parsed. The calls must stay in the order of the scene text,
// because the parser just reads on from where it stopped.
TEST(MorePatternStatements, FractalKindsSetTheirData) {
  OpenScene scene(
      "mandel 20.7\n"
      "julia <0.3, -0.5>, 40 fractal_exterior_type 6, 0.2 fractal_interior_type 2.9 3\n"
      "magnet2j <1, 2> 7\n");
  TPATTERN t = Pattern_Of(NO_PATTERN);
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  // For mandel the count 20.7 is cut to 20. Keywords the statement leaves out come back as
  // exterior type 1, interior type 0 and both factors 1.
  EXPECT_EQ(t.type, MANDEL_PATTERN);
  EXPECT_EQ(t.Vals.Fractal.Iterations, 20);
  EXPECT_EQ(t.Vals.Fractal.exterior_type, 1);
  EXPECT_EQ(t.Vals.Fractal.interior_type, 0);
  EXPECT_EQ(t.Vals.Fractal.efactor, 1.0);
  EXPECT_EQ(t.Vals.Fractal.ifactor, 1.0);
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  // The number after a colouring type is its factor, and the comma between them is optional: "6,
  // 0.2" and "2.9 3" both read as a type and a factor, with 2.9 cut to type 2.
  EXPECT_EQ(t.type, JULIA_PATTERN);
  EXPECT_EQ(t.Vals.Fractal.Coord[U], 0.3);
  EXPECT_EQ(t.Vals.Fractal.Coord[V], -0.5);
  EXPECT_EQ(t.Vals.Fractal.Iterations, 40);
  EXPECT_EQ(t.Vals.Fractal.exterior_type, 6);
  EXPECT_EQ(t.Vals.Fractal.efactor, 0.2);
  EXPECT_EQ(t.Vals.Fractal.interior_type, 2);
  EXPECT_EQ(t.Vals.Fractal.ifactor, 3.0);
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  // No comma stands between the parameter and the count here, and 7 must still be taken as the
  // iteration count.
  EXPECT_EQ(t.type, MAGNET2J_PATTERN);
  EXPECT_EQ(t.Vals.Fractal.Coord[V], 2.0);
  EXPECT_EQ(t.Vals.Fractal.Iterations, 7);
  Destroy_TPat(&t);
}

TEST(MorePatternStatements, CrackleSetsItsDataAndGetsACache) {
  OpenScene scene("crackle\ncrackle form <1, 2, 3> metric <3, 4, 5> offset 0.5 solid\n");
  TPATTERN t = Pattern_Of(NO_PATTERN);
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  // A bare crackle gets form <-1, 1, 0>, the second nearest distance minus the nearest, and metric
  // 2, the ordinary distance.
  EXPECT_EQ(t.type, CRACKLE_PATTERN);
  EXPECT_VECTOR_NEAR(t.Vals.Crackle.form, Vec(-1, 1, 0), 0);
  EXPECT_EQ(t.Vals.Crackle.metric, 2.0);
  EXPECT_EQ(t.Vals.Crackle.offset, 0.0);
  EXPECT_EQ(t.Vals.Crackle.IsSolid, 0);
  ASSERT_NE(t.Vals.Crackle.cache, nullptr);
  // A new cache carries the key that stands for no cell, so the first evaluation cannot take it
  // for a filled one.
  EXPECT_EQ(t.Vals.Crackle.cache->key, CRACKLE_NO_CELL);
  // Choosing crackle again gives a new cache; the old one is released.
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  EXPECT_VECTOR_NEAR(t.Vals.Crackle.form, Vec(1, 2, 3), 0);
  // The metric is a single number; of the vector <3, 4, 5> the 3 is kept.
  EXPECT_EQ(t.Vals.Crackle.metric, 3.0);
  EXPECT_EQ(t.Vals.Crackle.offset, 0.5);
  EXPECT_EQ(t.Vals.Crackle.IsSolid, 1);
  Destroy_TPat(&t);
}

TEST(MorePatternStatements, ObjectAndProximityHoldTheirObjects) {
  OpenScene scene(
      "object { sphere { 0, 1 } }\n"
      "object { sphere { 0, 1 }, rgb <1, 0, 0> }\n"
      "proximity { sphere { 0, 1 }, 2.5 }\n"
      "proximity { box { -1, 1 } 3 samples 4 sample_bailout 9 sides 1 method 3 type 3, 1.5 max_density 2 "
      "sample_weighting <0, 1, 0> }\n");
  Pigment* p = Create_Pigment();
  // Entry 0 of the map is the colour outside the object and entry 1 the colour inside. With no
  // colours in the statement they are blue and green.
  Parse_Pattern_Body(p, PIGMENT_MODE);
  EXPECT_EQ(p->type, OBJECT_PATTERN);
  EXPECT_NE(p->Vals.Object, nullptr);
  EXPECT_EQ(p->frequency, 0.0f);
  ASSERT_NE(p->blend_map, nullptr);
  ASSERT_EQ(p->blend_map->Number_Of_Entries, 2);
  EXPECT_COLOUR_NEAR(p->blend_map->Blend_Map_Entries[0].Vals.Colour, C(0, 0, 1), 0);
  EXPECT_COLOUR_NEAR(p->blend_map->Blend_Map_Entries[1].Vals.Colour, C(0, 1, 0), 0);
  Parse_Pattern_Body(p, PIGMENT_MODE);
  // One colour was given, so it replaces the outside entry and the inside entry keeps the default
  // green.
  EXPECT_COLOUR_NEAR(p->blend_map->Blend_Map_Entries[0].Vals.Colour, C(1, 0, 0), 0);
  EXPECT_COLOUR_NEAR(p->blend_map->Blend_Map_Entries[1].Vals.Colour, C(0, 1, 0), 0);

  // A copied pigment owns an object of its own. Equal Methods show it is still the same sort of
  // shape, and destroying the copy must leave the object of p usable, since the next parse has to
  // release that one.
  Pigment* copy = Copy_Pigment(p);
  EXPECT_NE(copy->Vals.Object, p->Vals.Object);
  EXPECT_EQ(copy->Vals.Object->Methods, p->Vals.Object->Methods);
  Destroy_Pigment(copy);

  Parse_Pattern_Body(p, PIGMENT_MODE);
  EXPECT_EQ(p->type, PROXIMITY_PATTERN);
  // This refers to storage inside p, so after the second proximity statement the same name reads
  // the new values.
  const auto& d = p->Vals.Proximity;
  EXPECT_NE(d.Object, nullptr);
  EXPECT_EQ(d.distance, 2.5);
  EXPECT_EQ(d.samples, 5);
  EXPECT_EQ(d.sample_bailout, 25);
  // Here max_density was not named and comes out as 0, a value with which the pattern gives 0, as
  // the scene tests in more_patterns_test.cpp show.
  EXPECT_EQ(d.max_density, 0.0);
  EXPECT_EQ(Proximity_Sides(p), 2);
  EXPECT_EQ(Proximity_Method(p), 2);
  EXPECT_EQ(Proximity_Type(p), 1);
  Parse_Pattern_Body(p, PIGMENT_MODE);
  EXPECT_EQ(d.distance, 3.0);
  EXPECT_EQ(d.samples, 4);
  EXPECT_EQ(d.sample_bailout, 9);
  EXPECT_EQ(Proximity_Sides(p), 1);
  EXPECT_EQ(Proximity_Method(p), 3);
  EXPECT_EQ(Proximity_Type(p), 3);
  // The number after the type is the exponent: "type 3, 1.5" sets type 3 and exponent 1.5.
  EXPECT_EQ(d.exponent, 1.5);
  EXPECT_EQ(d.max_density, 2.0);
  EXPECT_VECTOR_NEAR(d.sample_weighting, Vec(0, 1, 0), 0);
  copy = Copy_Pigment(p);
  EXPECT_NE(copy->Vals.Proximity.Object, d.Object);
  Destroy_Pigment(copy);
  Destroy_Pigment(p);
}

TEST(MorePatternStatements, SlopeDirectionsWeightsAxesAndRanges) {
  OpenScene scene(
      "slope y\n"
      "slope <0, 2, 0>, <-3, 0, 0>, <0.2, 0.6>, <1, 5>\n"
      "slope <1, 1, 0>, z * 0.5\n");
  TPATTERN t = Pattern_Of(NO_PATTERN);
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  // This reference stays valid over the later statements because they refill the same record.
  auto& s = t.Vals.Slope;
  EXPECT_EQ(t.type, SLOPE_PATTERN);
  // The base codes an axis as a signed number counted from 1: x, y and z are 1, 2 and 3, the sign
  // gives the direction, and 0 means no axis. A slope without an altitude takes the whole weight,
  // 1.
  EXPECT_EQ(s.Slope_Base, 2);
  EXPECT_EQ(s.Altit_Len, 0.0f);
  EXPECT_EQ(s.Slope_Len, 1.0f);
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  // Both directions are stored with length 1, and their given lengths become the weights: 2 and 3
  // give 2 / 5 = 0.4 and 3 / 5 = 0.6. A range is kept as its low end and width, so <0.2, 0.6>
  // becomes 0.2 and 0.4, and <1, 5> becomes 1 and 4.
  EXPECT_VECTOR_NEAR(s.Slope_Vector, Vec(0, 1, 0), 0);
  EXPECT_VECTOR_NEAR(s.Altit_Vector, Vec(-1, 0, 0), 0);
  EXPECT_EQ(s.Slope_Base, 2);
  EXPECT_EQ(s.Altit_Base, -1);
  EXPECT_FLOAT_EQ(s.Slope_Len, 0.4f);
  EXPECT_FLOAT_EQ(s.Altit_Len, 0.6f);
  EXPECT_DOUBLE_EQ(s.Slope_Low, 0.2);
  EXPECT_DOUBLE_EQ(s.Slope_Range, 0.4);
  EXPECT_DOUBLE_EQ(s.Altit_Low, 1.0);
  EXPECT_DOUBLE_EQ(s.Altit_Range, 4.0);
  Parse_Pattern_Body(&t, EVAL_PATTERN_MODE);
  EXPECT_EQ(s.Slope_Base, 0);  // not along an axis
  EXPECT_EQ(s.Altit_Base, 3);
  // The lengths are sqrt(2) and 0.5, so the slope weighs about 1.414 / 1.914 = 0.739.
  EXPECT_NEAR(s.Slope_Len, std::sqrt(2.0) / (std::sqrt(2.0) + 0.5), 1e-6);
  // This statement has no ranges, so the width 0.4 left by the one before must be gone.
  EXPECT_EQ(s.Slope_Range, 0.0);
  Destroy_TPat(&t);
}

TEST(MorePatternStatements, AKindChosenLaterReleasesTheOldKindsData) {
  OpenScene scene(
      "crackle\n"
      "object { sphere { 0, 1 } }\n"
      "pigment_pattern { crackle } frequency 2\n"
      "proximity { sphere { 0, 1 }, 1 }\n"
      "pigment_pattern { rgb <1, 0, 0> } bozo\n"
      "crackle quick_color rgb 1\n"
      "mandel 5\n");
  Pigment* p = Create_Pigment();
  // Crackle owns a cache, object and proximity own an object, and pigment_pattern owns a whole
  // pigment, so each step makes the parser release a different sort of data. The last of these
  // statements names two kinds: its inner pigment is made and then released by bozo within one
  // parse.
  const int kinds[] = {CRACKLE_PATTERN, OBJECT_PATTERN, PIGMENT_PATTERN, PROXIMITY_PATTERN, BOZO_PATTERN};
  for (int kind : kinds) {
    Parse_Pattern_Body(p, PIGMENT_MODE);
    EXPECT_EQ(p->type, kind);
    if (kind == PIGMENT_PATTERN) {
      ASSERT_NE(p->Vals.Pigment, nullptr);
      // The inner pigment is itself a crackle with a cache, so releasing the outer kind has to
      // reach down into it.
      EXPECT_EQ(p->Vals.Pigment->type, CRACKLE_PATTERN);
    }
  }
  const unsigned saved = Options.QualityFlags;
  // With quick colours on, quick_color turns the crackle just chosen into a plain pigment of that
  // colour. The flag is global and is put back straight after the parse, before the checks.
  Options.QualityFlags |= Q_QUICK_COLOURS;
  Parse_Pattern_Body(p, PIGMENT_MODE);
  Options.QualityFlags = saved;
  EXPECT_EQ(p->type, PLAIN_PATTERN);
  EXPECT_COLOUR_NEAR(p->colour, C(1, 1, 1), 0);
  // A pigment made plain by quick_color must still accept a new kind.
  Parse_Pattern_Body(p, PIGMENT_MODE);
  EXPECT_EQ(p->type, MANDEL_PATTERN);
  Destroy_Pigment(p);
}

TEST(MorePatternStatements, AnImageKindReleasesTheKindItReplaces) {
  ScopedTempDir images;
  // This is a picture of one red pixel in binary form. The bytes are added one character at a time
  // because a zero byte inside a string literal would end the text there.
  const std::string file = images.write("red.ppm", std::string("P6\n1 1\n255\n") + '\xff' + '\0' + '\0').string();
  OpenScene scene("crackle\nimage_pattern { ppm \"" + file + "\" }\nobject { sphere { 0, 1 } }\n");
  Pigment* p = Create_Pigment();
  // The image kind stands in the middle, so it first replaces a kind that owns data and is then
  // replaced itself.
  for (int kind : {CRACKLE_PATTERN, IMAGE_PATTERN, OBJECT_PATTERN}) {
    Parse_Pattern_Body(p, PIGMENT_MODE);
    EXPECT_EQ(p->type, kind);
  }
  Destroy_Pigment(p);
}

TEST(MorePatternStatements, TheFlatSyntaxReleasesTheKindItReplaces) {
  // Each layer starts from the default texture, whose pigment holds a crackle cache; the
  // flat keywords choose other kinds and the fractal keywords read as in a pigment.
  OpenScene scene("bozo }\nmandel 20 }\njulia <0.1, 0.2> 10 }\nchecker color red 1 color blue 1 }\ncolor_map { [0 rgb 0] [1 rgb 1] } }\n");
  // DefaultTexture is global, so the old pointer is kept for putting back at the end.
  Texture* saved = DefaultTexture;
  Texture* d = Create_Texture();
  d->pigment = Create_Pigment();
  Init_Crackle_Pattern(d->pigment);
  d->finish = Create_Finish();
  DefaultTexture = d;
  // The last statement has only a colour map and names no kind, so it keeps the crackle of the
  // default texture.
  const int kinds[] = {BOZO_PATTERN, MANDEL_PATTERN, JULIA_PATTERN, CHECKER_PATTERN, CRACKLE_PATTERN};
  for (int kind : kinds) {
    Texture* t = Parse_Old_Texture();
    ASSERT_NE(t->pigment, nullptr);
    EXPECT_EQ(t->pigment->type, kind);
    if (kind == JULIA_PATTERN) {
      EXPECT_EQ(t->pigment->Vals.Fractal.Iterations, 10);
      EXPECT_EQ(t->pigment->Vals.Fractal.Coord[V], 0.2);
    }
    if (kind == CRACKLE_PATTERN) {
      // If the layer shared the cache of the default, destroying the layer and later d would
      // release the same block twice.
      EXPECT_NE(t->pigment->Vals.Crackle.cache, d->pigment->Vals.Crackle.cache);
    }
    // The parser stops in front of this brace; left unread, it would be the first token of the
    // next round.
    Get_Token();  // the closing brace
    Destroy_Textures(t);
  }
  // The global is put back before d is destroyed, so it does not point at a released texture.
  DefaultTexture = saved;
  Destroy_Textures(d);
}

}  // namespace
