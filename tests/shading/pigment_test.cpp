// Pigments: default colour maps, colour maps and pigment maps, averages, noise colours,
// the post pass, and copy and release.
#include "shading/pigment.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/memory.h"
#include "core/options.h"
#include "core/random.h"
#include "pattern_support.h"
#include "shading/colour_maps.h"

namespace {

using Pigments = PatternTest;

// Asserts that Compute_Pigment reports a colour found, then returns it. The check is an EXPECT, so
// a failed lookup marks the test and the colour comparison still runs.
Colour colour_at(const Pigment* p, const Vector& point) {
  Colour c;
  EXPECT_EQ(Compute_Pigment(c, p, point, nullptr), 1);
  return c;
}

// A solid pigment places its value exactly, so a map can be probed at chosen values.
Pigment* solid_pigment(float value, Blend_Map* map) {
  // The caller owns the pigment, and Destroy_Pigment on it lets go of the map as well. The
  // frequency stays at the 1 that Create_Pigment sets; tests that probe exact map values set it to
  // 0 themselves.
  Pigment* p = Create_Pigment();
  p->type = SOLID_PATTERN;
  p->Vals.Solid_Value = value;
  p->blend_map = map;
  return p;
}

TEST_F(Pigments, NewPigmentHasThePatternDefaults) {
  Pigment* p = Create_Pigment();
  EXPECT_EQ(p->type, NO_PATTERN);
  EXPECT_EQ(p->references, 1);
  EXPECT_EQ(p->frequency, 1.0f);
  EXPECT_EQ(p->blend_map, nullptr);
  EXPECT_EQ(p->warps, nullptr);
  EXPECT_COLOUR_NEAR(p->colour, C(0, 0, 0), 0);
  // Even before the post pass, a pigment without a kind answers black and counts as found.
  EXPECT_COLOUR_NEAR(colour_at(p, Vec(1, 2, 3)), C(0, 0, 0), 0);
  Destroy_Pigment(p);
  Destroy_Pigment(nullptr);
}

TEST_F(Pigments, DefaultMapsByKind) {
  struct Case {
    int kind;
    std::vector<MapEntry> entries;
  };
  // Patterns that number their cells, such as square or hexagon, have entry values 0, 1, 2 and so
  // on. Two entries with the same value, such as the pair at 0.4 in the bozo map, make a hard
  // step: the colour changes there without a blend.
  const Case cases[] = {
      {GRADIENT_PATTERN, {{0, C(0, 0, 0)}, {1, C(1, 1, 1)}}},
      {SQUARE_PATTERN, {{0, C(0, 0, 0)}, {1, C(0, 1, 0)}, {2, C(1, 0, 0)}, {3, C(1, 1, 1)}}},
      {TRIANGULAR_PATTERN,
       {{0, C(0, 0, 1)}, {1, C(1, 0, 0)}, {2, C(1, 0, 1)}, {3, C(0, 1, 0)}, {4, C(0, 1, 1)}, {5, C(1, 1, 0)}}},
      {CHECKER_PATTERN, {{0, C(0, 0, 1)}, {1, C(0, 1, 0)}}},
      {OBJECT_PATTERN, {{0, C(0, 0, 1)}, {1, C(0, 1, 0)}}},
      {BRICK_PATTERN, {{0, C(0.5f, 0.5f, 0.5f)}, {1, C(0.6f, 0.15f, 0.15f)}}},
      {HEXAGON_PATTERN, {{0, C(0, 0, 1)}, {1, C(0, 1, 0)}, {2, C(1, 0, 0)}}},
      {BOZO_PATTERN,
       {{0.4f, C(1, 1, 1)}, {0.4f, C(0, 1, 0)}, {0.6f, C(0, 1, 0)}, {0.6f, C(0, 0, 1)}, {0.8f, C(0, 0, 1)},
        {0.8f, C(1, 0, 0)}}},
      {MARBLE_PATTERN, {{0, C(0.9f, 0.8f, 0.8f)}, {0.9f, C(0.9f, 0.08f, 0.08f)}, {0.9f, C(0, 0, 0)}}},
      {WOOD_PATTERN, {{0.6f, C(0.666f, 0.312f, 0.2f)}, {0.6f, C(0.4f, 0.1333f, 0.066f)}}},
      {AGATE_PATTERN,
       {{0, C(1, 1, 1)}, {0.5f, C(0.95f, 0.75f, 0.5f)}, {0.5f, C(0.9f, 0.7f, 0.5f)}, {0.6f, C(0.9f, 0.7f, 0.4f)},
        {0.6f, C(1, 0.7f, 0.4f)}, {1, C(0.6f, 0.3f, 0)}}},
      {MANDEL_PATTERN,
       {{0.001f, C(0, 0, 0)}, {0.001f, C(0, 1, 1)}, {0.012f, C(1, 1, 0)}, {0.015f, C(1, 0, 1)}, {0.1f, C(0, 1, 1)}}},
      {MAGNET2J_PATTERN,
       {{0.001f, C(0, 0, 0)}, {0.001f, C(0, 1, 1)}, {0.012f, C(1, 1, 0)}, {0.015f, C(1, 0, 1)}, {0.1f, C(0, 1, 1)}}},
      {RADIAL_PATTERN, {{0, C(0, 1, 1)}, {0.333f, C(1, 1, 0)}, {0.666f, C(1, 0, 1)}, {1, C(0, 1, 1)}}},
      {SPOTTED_PATTERN, {{0, C(0, 0, 0)}, {1, C(1, 1, 1)}}},
      {BLOB_PIGMENT_PATTERN, {{0, C(0, 0, 0)}, {1, C(1, 1, 1)}}},
  };
  for (const Case& c : cases) {
    const Blend_Map* map = Default_Colour_Map(c.kind);
    // A Users count of -1 marks a map that is shared by everyone and never counted, which is why
    // the copy and release further down must leave it at -1.
    EXPECT_EQ(map->Users, -1) << c.kind;
    EXPECT_EQ(map->Type, COLOUR_TYPE) << c.kind;
    // This has to be an ASSERT: the loop below indexes the map by the expected length, so a
    // shorter map would be read past its end.
    ASSERT_EQ(map->Number_Of_Entries, static_cast<int>(c.entries.size())) << c.kind;
    for (size_t i = 0; i < c.entries.size(); i++) {
      EXPECT_EQ(map->Blend_Map_Entries[i].Value, c.entries[i].value) << c.kind << " entry " << i;
      EXPECT_COLOUR_NEAR(map->Blend_Map_Entries[i].Vals.Colour, c.entries[i].colour, 0);
    }
  }
  // Sharing and releasing never touch a default map.
  Blend_Map* gray = Default_Colour_Map(GRADIENT_PATTERN);
  EXPECT_EQ(Copy_Blend_Map(gray), gray);
  Destroy_Blend_Map(gray);
  EXPECT_EQ(gray->Users, -1);
  EXPECT_EQ(gray->Number_Of_Entries, 2);
  Init_Default_Maps();  // a second call changes nothing
  EXPECT_EQ(Default_Colour_Map(BOZO_PATTERN), &Bozo_Default_Map);
}

TEST_F(Pigments, PatternedPigmentsWithoutAMapTakeTheirDefault) {
  Pigment* gradient = Create_Pigment();
  gradient->type = GRADIENT_PATTERN;
  gradient->Vals.Gradient = Vec(1, 0, 0);
  // The 0 means that nothing in the pigment lets light through. The same pass fills in the missing
  // blend_map, so it has to run before the colours are looked up.
  EXPECT_EQ(Post_Pigment(gradient), 0);
  EXPECT_EQ(gradient->blend_map, &Gray_Default_Map);
  // The gradient runs along x only: x = 0.25 gives the value 0.25, a quarter of the way from black
  // to white. In the next lookup y = 4 has no influence, so x = 0 stays black.
  EXPECT_COLOUR_NEAR(colour_at(gradient, Vec(0.25, 0, 0)), C(0.25f, 0.25f, 0.25f), 1e-6);
  EXPECT_COLOUR_NEAR(colour_at(gradient, Vec(0.0, 4, 0)), C(0, 0, 0), 1e-6);

  // The checker's values are exact indices (frequency 0): blue and green, never a blend.
  Pigment* checker = Create_Pigment();
  checker->type = CHECKER_PATTERN;
  checker->frequency = 0.0f;
  Post_Pigment(checker);
  // The cell border lies slightly below the whole number: 0.9995 already belongs to the next cell
  // and is green, while 0.9985 is still in the first and is blue.
  EXPECT_COLOUR_NEAR(colour_at(checker, Vec(0.9995, 0, 0)), C(0, 1, 0), 0);
  EXPECT_COLOUR_NEAR(colour_at(checker, Vec(0.9985, 0, 0)), C(0, 0, 1), 0);
  EXPECT_COLOUR_NEAR(colour_at(checker, Vec(0.5, 0.5, 0.5)), C(0, 0, 1), 0);
  Destroy_Pigment(gradient);
  Destroy_Pigment(checker);
}

TEST_F(Pigments, ColourMapSearchAndBlend) {
  struct Case {
    float value;
    Colour expected;
  };
  // The bozo map: hard steps at 0.4, 0.6 and 0.8.
  const Case bozo[] = {
      {0.3f, C(1, 1, 1)},  {0.4f, C(1, 1, 1)},  {0.41f, C(0, 1, 0)}, {0.5f, C(0, 1, 0)},
      {0.6f, C(0, 1, 0)},  {0.61f, C(0, 0, 1)}, {0.7f, C(0, 0, 1)},  {0.79f, C(0, 0, 1)},
      {0.8f, C(1, 0, 0)},  // on the last value: the last entry
      {0.85f, C(1, 0, 0)}, {0.99f, C(1, 0, 0)},
  };
  // On a doubled value the first entry of the pair wins: 0.4 is still white and 0.41 is green.
  // Below the first value, as at 0.3, the first entry's colour holds. 0.8 is also a doubled value,
  // but it is the last in the map, so there the last entry answers.
  for (const Case& c : bozo) {
    Pigment* p = solid_pigment(c.value, &Bozo_Default_Map);
    p->frequency = 0.0f;
    EXPECT_COLOUR_NEAR(colour_at(p, Vec(0, 0, 0)), c.expected, 1e-6) << c.value;
    Destroy_Pigment(p);
  }

  // All five channels blend linearly between the bracketing entries.
  const Colour a = C(1, 0, 0, 0, 0), b = C(0, 0.5f, 1, 0.5f, 0.2f);
  // For v = 0.25 the expected colour is 0.75, 0.125, 0.25, 0.125, 0.05: red falls from 1 towards 0
  // and the other four channels cover a quarter of their way.
  for (float v : {0.0f, 0.25f, 0.5f, 0.9f}) {
    Pigment* p = solid_pigment(v, Make_Colour_Map({{0.0f, a}, {1.0f, b}}));
    p->frequency = 0.0f;
    Colour expected;
    for (int i = 0; i < 5; i++) expected[i] = a[i] + v * (b[i] - a[i]);
    EXPECT_COLOUR_NEAR(colour_at(p, Vec(0, 0, 0)), expected, 1e-6) << v;
    Destroy_Pigment(p);
  }
}

TEST_F(Pigments, PigmentMapEntriesSeeOnlyTheWarpsBeforeResetChildren) {
  // inner: a gradient along x with its grey default map.
  Pigment* inner = Create_Pigment();
  inner->type = GRADIENT_PATTERN;
  inner->Vals.Gradient = Vec(1, 0, 0);
  Pigment* outer = Create_Pigment();
  outer->type = GRADIENT_PATTERN;
  outer->Vals.Gradient = Vec(1, 0, 0);
  // The map takes over inner, so destroying outer at the end releases it too. The black entry at 0
  // makes the result simply the outer value times inner's grey, which lets one number show both
  // warp chains.
  outer->blend_map = Make_Pigment_Map({{0.0f, Make_Plain_Pigment(C(0, 0, 0))}, {1.0f, inner}});
  // Warps in evaluation order: translate by 0.2 (written last), reset_children, translate by 0.1.
  Translate_TPat(outer, Vec(0.1, 0, 0));
  Push_Warp(*outer, RESET_CHILDREN_WARP);
  Translate_TPat(outer, Vec(0.2, 0, 0));
  EXPECT_EQ(Post_Pigment(outer), 0);
  EXPECT_EQ(inner->blend_map, &Gray_Default_Map);  // the post pass reached the entries

  const double x = 0.75;
  const double outer_value = x - 0.2 - 0.1;  // every warp
  const double inner_value = x - 0.2;        // warps before reset_children only
  // 0.45 times 0.55 gives 0.2475. If the entries saw every warp it would be 0.45 times 0.45, or
  // 0.2025; if they saw none, 0.45 times 0.75, or 0.3375.
  const float grey = static_cast<float>(outer_value * inner_value);
  EXPECT_COLOUR_NEAR(colour_at(outer, Vec(x, 0, 0)), C(grey, grey, grey), 1e-6);
  Destroy_Pigment(outer);
}

TEST_F(Pigments, PigmentMapFoundFlagFollowsTheEntries) {
  // A map whose entries are plain colours finds a colour at and between entries.
  Pigment* p = solid_pigment(0.5f, Make_Pigment_Map({{0.0f, Make_Plain_Pigment(C(1, 0, 0))},
                                                     {1.0f, Make_Plain_Pigment(C(0, 0, 1, 0, 1))}}));
  Post_Pigment(p);
  EXPECT_COLOUR_NEAR(colour_at(p, Vec(0, 0, 0)), C(0.5f, 0, 0.5f, 0, 0.5f), 1e-6);
  // The pigment's own colour has no transparency; the flag comes from the fifth channel of the
  // second entry, so the post pass must carry it up from the map.
  EXPECT_EQ(p->flags & HAS_FILTER, HAS_FILTER);
  Destroy_Pigment(p);
}

TEST_F(Pigments, AveragePigment) {
  struct Case {
    float w1, w2;
    Colour expected;
  };
  const Case cases[] = {
      {1, 1, C(0.5f, 0, 0.5f)},
      {1, 3, C(0.25f, 0, 0.75f)},
      {0, 0, C(0, 0, 0)},  // weights that sum to 0: black
  };
  // In an average map the entry value is a weight, not a position, so equal values are no step
  // here. Weights 1 and 3 give red 1/4 and blue 3/4. Weights 0 and 0 leave nothing to divide by,
  // hence the fixed answer black.
  for (const Case& c : cases) {
    Pigment* p = Create_Pigment();
    p->type = AVERAGE_PATTERN;
    p->blend_map = Make_Pigment_Map({{c.w1, Make_Plain_Pigment(C(1, 0, 0))}, {c.w2, Make_Plain_Pigment(C(0, 0, 1))}});
    Post_Pigment(p);
    EXPECT_COLOUR_NEAR(colour_at(p, Vec(3, 2, 1)), c.expected, 1e-6) << c.w1 << " " << c.w2;
    Destroy_Pigment(p);
  }

  // The entries are evaluated at the point warped up to the first reset_children.
  Pigment* g = Create_Pigment();
  g->type = GRADIENT_PATTERN;
  g->Vals.Gradient = Vec(1, 0, 0);
  Pigment* p = Create_Pigment();
  p->type = AVERAGE_PATTERN;
  p->blend_map = Make_Pigment_Map({{1.0f, g}, {1.0f, Make_Plain_Pigment(C(1, 1, 1))}});
  Translate_TPat(p, Vec(0.25, 0, 0));
  Post_Pigment(p);
  // The translation moves x = 0.75 to 0.5, where the gradient is grey 0.5; the mean with white is
  // 0.75. Without the warp it would be 0.875.
  const float v = static_cast<float>((0.75 - 0.25 + 1.0) / 2);  // gradient at 0.5 and white
  EXPECT_COLOUR_NEAR(colour_at(p, Vec(0.75, 0, 0)), C(v, v, v), 1e-6);
  Destroy_Pigment(p);

  // An average has no default map to fall back on, unlike the gradient and checker above, so the
  // post pass must stop with a fatal error when the map is absent.
  const std::string text = Fatal_Text_Of([] {
    Pigment* q = Create_Pigment();
    q->type = AVERAGE_PATTERN;
    Post_Pigment(q);
  });
  EXPECT_NE(text.find("Missing pigment_map in average pigment"), std::string::npos) << text;
  Init_Noise();
}

// Works out the expected colour by drawing from the generator in the order the kind calls for,
// then sets the same seed again and lets the pigment draw. Both must end with the same colour and
// the same generator state.
TEST_F(Pigments, NoisePigmentDrawsFromTheEngineGenerator) {
  auto u = [] { return Next_Rand() / 32767.0; };
  const Colour lo = C(0.1f, 0.2f, 0.3f), hi = C(0.9f, 0.4f, 0.8f);
  // Maps a draw between 0 and 1 linearly onto the channel's range: 0.5 gives red 0.1 + 0.5 * 0.8 =
  // 0.5.
  auto range = [&](int c, double v) { return static_cast<float>(lo[c] + v * (hi[c] - lo[c])); };
  for (int kind : {0, 1, 2, 3, 7}) {
    Pigment* p = Create_Pigment();
    p->type = NOISE_PIGMENT_PATTERN;
    p->Vals.Noise_Pigment.Noise_Kind = kind;
    p->Vals.Noise_Pigment.Min = lo;
    p->Vals.Noise_Pigment.Max = hi;
    Post_Pigment(p);
    for (uint32_t seed : {5u, 123456u}) {
      Set_Rand_Seed(seed);
      Colour expected = C(0, 0, 0);
      // Kinds 0 and 2 draw afresh for each channel, while 1 and 3 use one result for the three
      // channels; 2 and 3 take the mean of three draws. The default, reached here by 7, ignores
      // Min and Max.
      switch (kind) {
        case 0:
          for (int c = 0; c < 3; c++) expected[c] = range(c, u());
          break;
        case 1: {
          const double v = u();
          for (int c = 0; c < 3; c++) expected[c] = range(c, v);
          break;
        }
        case 2:
          for (int c = 0; c < 3; c++) {
            const double a = u(), b = u(), d = u();
            expected[c] = range(c, (a + b + d) / 3);
          }
          break;
        case 3: {
          const double a = u(), b = u(), d = u();
          for (int c = 0; c < 3; c++) expected[c] = range(c, (a + b + d) / 3);
          break;
        }
        default:
          for (int c = 0; c < 3; c++) expected[c] = static_cast<float>(u());
          break;
      }
      const uint32_t after = Get_Rand_Seed();
      Set_Rand_Seed(seed);
      EXPECT_COLOUR_NEAR(colour_at(p, Vec(1, 1, 1)), expected, 1e-6) << "kind " << kind;
      // Comparing the seeds checks the number of draws, which the colour alone can't show. A stray
      // extra draw would shift every random number that follows.
      EXPECT_EQ(Get_Rand_Seed(), after) << "kind " << kind;
    }
    Destroy_Pigment(p);
  }
}

TEST_F(Pigments, PostPigment) {
  // A pigment never given a kind becomes plain black, with a warning for later scenes.
  const int saved_version = Options.LanguageVersion;
  for (int version : {310, 150}) {
    Options.LanguageVersion = version;
    WarningCapture warnings;
    Pigment* p = Create_Pigment();
    // A colour that isn't black, so the check below shows that the pass resets it.
    p->colour = C(0.3f, 0.3f, 0.3f);
    EXPECT_EQ(Post_Pigment(p), 0);
    EXPECT_EQ(p->type, PLAIN_PATTERN);
    EXPECT_COLOUR_NEAR(p->colour, C(0, 0, 0), 0);
    EXPECT_EQ(warnings.text(), version > 150 ? "No pigment type given.\n" : "") << version;
    Destroy_Pigment(p);
  }
  Options.LanguageVersion = saved_version;

  // A plain pigment drops its warps; running the pass again does no work.
  Pigment* plain = Make_Plain_Pigment(C(1, 0, 0, 0.5f));
  Translate_TPat(plain, Vec(1, 1, 1));
  EXPECT_EQ(Post_Pigment(plain), 1);
  // A plain colour is the same at every point, so its warps can have no effect.
  EXPECT_EQ(plain->warps, nullptr);
  EXPECT_EQ(plain->flags & (POST_DONE | HAS_FILTER), POST_DONE | HAS_FILTER);
  plain->colour = C(1, 0, 0);  // not looked at again
  // The answer is still 1 although the colour is now opaque: once POST_DONE is set, the stored
  // HAS_FILTER flag decides. A colour changed after the pass does not update it.
  EXPECT_EQ(Post_Pigment(plain), 1);
  Destroy_Pigment(plain);

  struct Case {
    Colour own;
    Colour entry;
    int expected;
  };
  const Case cases[] = {
      {C(0, 0, 0), C(1, 1, 1), 0},           {C(0, 0, 0, 0, 1e-9f), C(1, 1, 1), 1},
      {C(0, 0, 0), C(1, 1, 1, 0.2f), 1},     {C(0, 0, 0), C(1, 1, 1, 0, 0.2f), 1},
      {C(0, 0, 0), C(1, 1, 1, 1e-12f), 0},   {C(0, 0, 0), C(1, 1, 1, -0.5f), 1},
  };
  // Either the pigment's own colour or a map entry can set the flag. An entry's channel counts by
  // its size, so -0.5 does, while 1e-12 is small enough to be taken as zero.
  for (const Case& c : cases) {
    Pigment* p = solid_pigment(0.5f, Make_Colour_Map({{0.0f, C(0, 0, 0)}, {1.0f, c.entry}}));
    p->colour = c.own;
    EXPECT_EQ(Post_Pigment(p), c.expected);
    EXPECT_EQ((p->flags & HAS_FILTER) != 0, c.expected == 1);
    Destroy_Pigment(p);
  }

  // Later layers are posted too; their answer is their own.
  Pigment* top = Make_Plain_Pigment(C(1, 1, 1));
  Pigment* below = Create_Pigment();
  below->type = BOZO_PATTERN;
  below->colour = C(0, 0, 0, 0, 1);
  top->next = below;
  // The layer below is transparent, yet the return value is 0, because it speaks for the top layer
  // only. The lower layer's result has to be read from its own flags.
  EXPECT_EQ(Post_Pigment(top), 0);
  EXPECT_EQ(below->flags & (POST_DONE | HAS_FILTER), POST_DONE | HAS_FILTER);
  EXPECT_EQ(below->blend_map, &Bozo_Default_Map);
  // Releases the whole chain through next, so below must not be destroyed separately.
  Destroy_Pigment(top);

  // Null is fatal here, whereas Copy_Pigment and Destroy_Pigment accept it.
  const std::string text = Fatal_Text_Of([] { Post_Pigment(nullptr); });
  EXPECT_NE(text.find("Missing pigment"), std::string::npos) << text;
  Init_Noise();
}

TEST_F(Pigments, CopyIsDeepAndReleasesCleanly) {
  Pigment* top = solid_pigment(0.25f, Make_Colour_Map({{0.0f, C(1, 0, 0)}, {1.0f, C(0, 1, 0)}}));
  Scale_TPat(top, Vec(2, 2, 2));
  Pigment* middle = Create_Pigment();
  middle->type = MARBLE_PATTERN;
  middle->blend_map = Make_Pigment_Map({{0.0f, Make_Plain_Pigment(C(0, 0, 1))}, {1.0f, Make_Plain_Pigment(C(1, 1, 1))}});
  Append_Classic_Turbulence(*middle, Vec(0.5, 0.5, 0.5));
  Pigment* bottom = Make_Plain_Pigment(C(0.2f, 0.4f, 0.6f, 0.1f, 0.3f));
  top->next = middle;
  middle->next = bottom;
  Post_Pigment(top);

  Pigment* copy = Copy_Pigment(top);
  const Pigment* a = top;
  const Pigment* b = copy;
  int layers = 0;
  // The walk ends at the shorter chain. The checks after the loop, three layers and both pointers
  // null, catch a copy that has lost or gained a layer.
  for (; a != nullptr && b != nullptr;
       a = static_cast<const Pigment*>(a->next), b = static_cast<const Pigment*>(b->next), layers++) {
    EXPECT_NE(a, b);
    EXPECT_EQ(a->type, b->type);
    EXPECT_EQ(a->blend_map, b->blend_map);  // maps are shared
    if (a->warps != nullptr) {
      // Separate warp lists let one pigment be transformed without moving the other. The bottom
      // layer is plain and has no warps, which is why the test for null is needed.
      EXPECT_NE(a->warps, b->warps);
    }
    EXPECT_COLOUR_NEAR(b->colour, a->colour, 0);
    for (const Vector& p : {Vec(0.3, 0.1, 0.2), Vec(-4, 2, 7.5)}) {
      Colour ca, cb;
      EXPECT_EQ(Compute_Pigment(ca, a, p, nullptr), Compute_Pigment(cb, b, p, nullptr));
      EXPECT_COLOUR_NEAR(ca, cb, 0);
    }
  }
  EXPECT_EQ(layers, 3);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  // One user is the original and one the copy. Destroying the original brings the count down to 1
  // and leaves the map alive for the copy.
  EXPECT_EQ(top->blend_map->Users, 2);
  EXPECT_EQ(Copy_Pigment(nullptr), nullptr);

  Destroy_Pigment(top);
  EXPECT_EQ(copy->blend_map->Users, 1);
  Destroy_Pigment(copy);
}

TEST_F(Pigments, PigmentsInMapsAreReleasedWithTheMap) {
  // The blend map's release in core reaches Destroy_Pigment through the shading hooks.
  Blend_Map* map = Make_Pigment_Map({{0.0f, Make_Plain_Pigment(C(1, 0, 0))}, {1.0f, solid_pigment(0.5f, nullptr)}});
  Pigment* p = solid_pigment(0.5f, map);
  Pigment* q = Copy_Pigment(p);
  // The map is shared with q, so this only gives up one use. The entries must live until q, the
  // last holder, is destroyed.
  Destroy_Pigment(p);
  Destroy_Pigment(q);
}

}  // namespace
