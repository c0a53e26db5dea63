// The pattern record: defaults, frequency, phase and wave shaping, dispatch failures, the
// map search, transforms and the copy and release of what a record owns.
#include "shading/pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/blend_map.h"
#include "core/memory.h"
#include "core/noise.h"
#include "core/transform.h"
#include "pattern_support.h"
#include "shading/geometric_patterns.h"
#include "shading/noise_patterns.h"
#include "shading/warp.h"

namespace {

constexpr double PI = 3.141592653589793;

using PatternRecord = PatternTest;

// A solid pattern gives its stored value as the raw value, so the shaping steps can be
// checked on exact inputs.
double shaped(float raw, float frequency, float phase, int wave, float exponent = 1.0f) {
  // The record gets no warps and no map, so there is nothing to release after the call. The point
  // passed below has no bearing on a solid pattern.
  TPATTERN t = Pattern_Of(SOLID_PATTERN);
  t.Vals.Solid_Value = raw;
  t.frequency = frequency;
  t.phase = phase;
  t.wave_type = static_cast<uint16_t>(wave);
  t.exponent = exponent;
  return Evaluate_TPat(&t, Vec(0, 0, 0), nullptr);
}

TEST_F(PatternRecord, InitGivesTheDefaults) {
  TPATTERN t;
  // Filling the record with a nonzero byte first exposes a field that Init_TPat_Fields leaves
  // alone; in a zeroed record a forgotten null or 0 would pass unnoticed.
  std::memset(&t, 0xA5, sizeof t);
  Init_TPat_Fields(&t);
  EXPECT_EQ(t.type, NO_PATTERN);
  EXPECT_EQ(t.wave_type, RAMP_WAVE);
  EXPECT_EQ(t.flags, 0);
  EXPECT_EQ(t.references, 1);
  EXPECT_EQ(t.frequency, 1.0f);
  EXPECT_EQ(t.phase, 0.0f);
  EXPECT_EQ(t.exponent, 1.0f);
  EXPECT_EQ(t.warps, nullptr);
  EXPECT_EQ(t.wave_spline, nullptr);
  EXPECT_EQ(t.next, nullptr);
  EXPECT_EQ(t.blend_map, nullptr);
}

// Computes the expected value step by step: scale by frequency and add phase unless the frequency
// is 0, take the remainder, then lift a negative result into the range from 0 to 1. The wrap
// stands outside the frequency test, which is why -0.25 becomes 0.75 even at frequency 0.
TEST_F(PatternRecord, FrequencyPhaseAndNegativeWrap) {
  struct Case {
    float raw, frequency, phase;
  };
  const Case cases[] = {
      {1.0f, 1.0f, 0.0f},    // stays 1: the divisor is just above 1
      {2.5f, 1.0f, 0.0f},    // 2.5 - 2 * 1.00001
      {-0.25f, 1.0f, 0.0f},  // wraps to 0.75
      {-0.25f, 0.0f, 0.5f},  // wraps whatever the frequency
      {0.25f, 0.0f, 0.5f},   // frequency 0 ignores the phase
      {0.25f, 1.0f, 0.5f},   // 0.75
      {0.3f, 3.0f, 0.2f},    //
      {0.7f, -2.0f, 0.1f},   // negative remainder, then the wrap
      {7.25f, 0.0f, 0.0f},   // frequency 0 leaves values beyond 1
  };
  for (const Case& c : cases) {
    double expected = c.raw;
    // fmod keeps the sign of its first argument, so a negative frequency can leave a negative
    // remainder. For 0.7, -2 and 0.1 the sum is -1.3, the remainder about -0.29999, and the wrap
    // below gives about 0.70001.
    if (c.frequency != 0.0f) expected = std::fmod(double(c.raw) * c.frequency + c.phase, 1.00001);
    if (expected < 0) expected -= std::floor(expected);
    EXPECT_DOUBLE_EQ(shaped(c.raw, c.frequency, c.phase, RAMP_WAVE), expected)
        << c.raw << " " << c.frequency << " " << c.phase;
  }
  // Written out by hand so that the check does not rest on the formula in the loop alone. The
  // second one comes to 0.49998, not 0.5, because the divisor is 1.00001.
  EXPECT_DOUBLE_EQ(shaped(1.0f, 1.0f, 0.0f, RAMP_WAVE), 1.0);
  EXPECT_DOUBLE_EQ(shaped(2.5f, 1.0f, 0.0f, RAMP_WAVE), 2.5 - 2 * 1.00001);
  EXPECT_DOUBLE_EQ(shaped(-0.25f, 0.0f, 0.0f, RAMP_WAVE), 0.75);
}

TEST_F(PatternRecord, WaveShapes) {
  struct Case {
    int wave;
    // Lambdas without captures convert to this pointer type. The rules share one signature, though
    // the exponent matters to POLY_WAVE alone.
    double (*rule)(double v, double exponent);
  };
  const Case cases[] = {
      {RAMP_WAVE, [](double v, double) { return v; }},
      {SINE_WAVE, [](double v, double) { return (std::sin(2 * PI * v) + 1) * 0.5; }},
      {TRIANGLE_WAVE, [](double v, double) { return v <= 0.5 ? 2 * v : 2 * (1 - v); }},
      {SCALLOP_WAVE, [](double v, double) { return std::fabs(std::sin(PI * v)); }},
      {CUBIC_WAVE, [](double v, double) { return v * v * (3 - 2 * v); }},
      {POLY_WAVE, [](double v, double e) { return std::pow(v, e); }},
      {ATAN_WAVE, [](double v, double) { return (std::atan(v * PI / 2) * (2 / PI) + 1) * 0.5; }},
  };
  // The other shapes also run with exponent 2.5, which shows that they ignore it.
  for (const Case& c : cases)
    for (float v : {0.0f, 0.125f, 0.25f, 0.5f, 0.6f, 0.875f})
      for (float exponent : {1.0f, 2.5f}) {
        // The frequency step is skipped so that v reaches the shape unchanged.
        EXPECT_NEAR(shaped(v, 0.0f, 0.0f, c.wave, exponent), c.rule(v, exponent), 1e-12)
            << "wave " << c.wave << " at " << v;
      }
  // Values worth knowing by heart.
  EXPECT_DOUBLE_EQ(shaped(0.5f, 0.0f, 0.0f, CUBIC_WAVE), 0.5);
  // 0.25 * 0.25 * (3 - 0.5) = 0.0625 * 2.5 = 0.15625.
  EXPECT_DOUBLE_EQ(shaped(0.25f, 0.0f, 0.0f, CUBIC_WAVE), 0.15625);
  EXPECT_NEAR(shaped(0.5f, 0.0f, 0.0f, SCALLOP_WAVE), 1.0, 1e-12);
  EXPECT_NEAR(shaped(0.25f, 0.0f, 0.0f, SCALLOP_WAVE), std::sqrt(0.5), 1e-12);
  // Shows that the phase is added before the shape is applied: 0.25 + 0.5 = 0.75, where the sine
  // is -1 and the result is 0.
  EXPECT_NEAR(shaped(0.25f, 1.0f, 0.5f, SINE_WAVE), (std::sin(2 * PI * 0.75) + 1) * 0.5, 1e-12);
}

TEST_F(PatternRecord, DispatchFailures) {
  struct Case {
    int kind;
    const char* message;
  };
  const Case cases[] = {
      {FACETS_PATTERN, "Problem in Evaluate_TPat."},
      {NO_PATTERN, "Problem in Evaluate_TPat."},
      {PLAIN_PATTERN, "Problem in Evaluate_TPat."},
      {BLOB_PIGMENT_PATTERN, "Problem in Evaluate_TPat."},
      {56, "Problem in Evaluate_TPat."},
      {SLOPE_PATTERN, "Cannot use slope pattern for eval_pigment, eval_pattern, or sky_sphere.\n"},
  };
  for (const Case& c : cases) {
    // The record is made inside the lambda, and the message is searched for as a part of the
    // captured text, so other text around it does not matter.
    const std::string text = Fatal_Text_Of([&] {
      TPATTERN t = Pattern_Of(c.kind);
      Evaluate_TPat(&t, Vec(0, 0, 0), nullptr);
    });
    EXPECT_NE(text.find(c.message), std::string::npos) << c.kind << ": " << text;
  }
  // A valid kind with an unknown wave type gets through the dispatch and fails in the shaping
  // step, which names the number it was given.
  const std::string text = Fatal_Text_Of([] { shaped(0.5f, 1.0f, 0.0f, 9); });
  EXPECT_NE(text.find("Unknown Wave Type 9."), std::string::npos) << text;
  Init_Noise();  // the fatal errors released the tables
}

TEST_F(PatternRecord, EveryBuiltKindDispatchesToItsEvaluator) {
  struct Case {
    int kind;
    double (*evaluator)(const Vector&, const TPATTERN*);
  };
  // Bumps, bozo and spotted share bozo_pattern as their evaluator, so this table cannot tell a
  // mix-up among those three.
  const Case cases[] = {
      {WAVES_PATTERN, waves_pattern},           {RIPPLES_PATTERN, ripples_pattern},
      {WRINKLES_PATTERN, wrinkles_pattern},     {BUMPS_PATTERN, bozo_pattern},
      {QUILTED_PATTERN, quilted_pattern},       {DENTS_PATTERN, dents_pattern},
      {CELLS_PATTERN, cells_pattern},           {SQUARE_PATTERN, square_pattern},
      {TRIANGULAR_PATTERN, triangular_pattern}, {CHECKER_PATTERN, checker_pattern},
      {BRICK_PATTERN, brick_pattern},           {HEXAGON_PATTERN, hexagon_pattern},
      {BOZO_PATTERN, bozo_pattern},             {MARBLE_PATTERN, marble_pattern},
      {WOOD_PATTERN, wood_pattern},             {SPOTTED_PATTERN, bozo_pattern},
      {AGATE_PATTERN, agate_pattern},           {GRANITE_PATTERN, granite_pattern},
      {GRADIENT_PATTERN, gradient_pattern},     {ONION_PATTERN, onion_pattern},
      {LEOPARD_PATTERN, leopard_pattern},       {RADIAL_PATTERN, radial_pattern},
      {POLARICAL_PATTERN, polarical_pattern},   {SPIRAL1_PATTERN, spiral1_pattern},
      {SPIRAL2_PATTERN, spiral2_pattern},       {PLANAR_PATTERN, planar_pattern},
      {SPHERICAL_PATTERN, spherical_pattern},   {BOXED_PATTERN, boxed_pattern},
      {CYLINDRICAL_PATTERN, cylindrical_pattern}, {SOLID_PATTERN, solid_pattern},
  };
  // The points mix positive and negative coordinates, so evaluators are tried on both sides of the
  // origin.
  for (const Vector& p : {Vec(1.3, 0.6, -2.2), Vec(-0.4, 0.2, 0.7)})
    for (const Case& c : cases) {
      TPATTERN t = Pattern_Of(c.kind);
      t.frequency = 0.0f;  // the raw value passes, wrapped when negative
      // The brick values go in for every kind, and the kind's own parameters follow. Keep that
      // order, so that a kind's own values stand even if members of Vals share storage.
      t.Vals.Brick.Mortar = 0.498f;
      t.Vals.Brick.Brick_Size = Vec(8, 3, 4.5);
      if (c.kind == GRADIENT_PATTERN) t.Vals.Gradient = Vec(1, 0, 0);
      if (c.kind == QUILTED_PATTERN) t.Vals.Quilted = {1.0f, 0.5f};
      if (c.kind == SPIRAL1_PATTERN || c.kind == SPIRAL2_PATTERN) t.Vals.Arms = 2;
      if (c.kind == AGATE_PATTERN) t.Vals.Agate_Turb_Scale = 1.0f;
      if (c.kind == SOLID_PATTERN) t.Vals.Solid_Value = 0.375f;
      double raw = c.evaluator(p, &t);
      // Mirrors the wrap that Evaluate_TPat still applies at frequency 0: a raw value of -0.2 is
      // expected as 0.8.
      if (raw < 0) raw -= std::floor(raw);
      // Exact equality is meant here, since both sides come from the same function with the same
      // point and record.
      EXPECT_EQ(Evaluate_TPat(&t, p, nullptr), raw) << "kind " << c.kind;
    }
}

TEST_F(PatternRecord, SearchBlendMapAtBetweenAndBeyondEntries) {
  // Two entries at 0.5 form a hard step from green to blue. The indexes in the cases refer to this
  // order.
  Blend_Map* map = Make_Colour_Map({{0.25f, C(1, 0, 0)}, {0.5f, C(0, 1, 0)}, {0.5f, C(0, 0, 1)}, {0.75f, C(1, 1, 1)}});
  const Blend_Map_Entry* e = map->Blend_Map_Entries;
  struct Case {
    double value;
    int previous, current;
  };
  const Case cases[] = {
      {-1.0, 0, 0}, {0.25, 0, 0},  // below and at the first entry: the first twice
      {0.3, 0, 1},                // between
      {0.4999, 0, 1},             // just below the hard step
      {0.5, 1, 1},                // on a value shared by two entries: the first of them
      {0.5001, 2, 3},             // just above the step
      {0.75, 3, 3}, {5.0, 3, 3},   // at and above the last
  };
  for (const Case& c : cases) {
    // Both start as null, so a search that leaves one unset fails the comparison instead of
    // passing on a pointer from the case before.
    const Blend_Map_Entry* previous = nullptr;
    const Blend_Map_Entry* current = nullptr;
    Search_Blend_Map(c.value, map, &previous, &current);
    // Addresses are compared, not values, because entries 1 and 2 have the same Value and could
    // not be told apart otherwise.
    EXPECT_EQ(previous, &e[c.previous]) << c.value;
    EXPECT_EQ(current, &e[c.current]) << c.value;
  }
  // No pattern took over this map, so it is released directly.
  Destroy_Blend_Map(map);
}

// Three transforms in a row must end up in a single warp, whose effect on a point is the inverse
// of the whole sequence.
TEST_F(PatternRecord, ConsecutiveTransformsMergeIntoOneWarp) {
  TPATTERN t = Pattern_Of(GRADIENT_PATTERN);
  Translate_TPat(&t, Vec(1, 2, 3));
  Scale_TPat(&t, Vec(2, 2, 2));
  Rotate_TPat(&t, Vec(0, 0, 90));
  ASSERT_NE(t.warps, nullptr);
  EXPECT_EQ(t.warps->kind, TRANSFORM_WARP);
  EXPECT_EQ(t.warps->next, nullptr);

  // The pattern point undoes the rotation first, then the scaling, then the translation.
  const Vector world = Vec(0.5, -1.5, 4);
  Vector p;
  Warp_Point(p, world, &t, 0);
  // Undoing a quarter turn about z takes (x, y) to (y, -x). The world point (0.5, -1.5, 4) becomes
  // (-1.5, -0.5, 4), halving gives (-0.75, -0.25, 2), and subtracting (1, 2, 3) gives (-1.75,
  // -2.25, -1).
  const Vector unrotated = Vec(world[Y], -world[X], world[Z]);
  EXPECT_VECTOR_NEAR(p, Vec(unrotated[X] / 2 - 1, unrotated[Y] / 2 - 2, unrotated[Z] / 2 - 3), 1e-12);
  Destroy_TPat(&t);

  // A null pattern is left alone.
  Translate_TPat(nullptr, Vec(1, 0, 0));
  Rotate_TPat(nullptr, Vec(1, 0, 0));
  Scale_TPat(nullptr, Vec(1, 1, 1));
}

// New transforms enter at the head of the list, so classic turbulence keeps its place at the tail,
// where last_warp_of_kind looks for it.
TEST_F(PatternRecord, TransformGoesInFrontOfOtherWarps) {
  TPATTERN t = Pattern_Of(MARBLE_PATTERN);
  Warp* turb = Append_Classic_Turbulence(t, Vec(0.5, 0.5, 0.5));
  Scale_TPat(&t, Vec(3, 3, 3));
  ASSERT_NE(t.warps, turb);
  EXPECT_EQ(t.warps->kind, TRANSFORM_WARP);
  EXPECT_EQ(t.warps->next, turb);
  EXPECT_EQ(last_warp_of_kind(t.warps), turb);

  // A warp pushed in front ends the merging: the next transform makes a warp of its own.
  Push_Warp(t, REPEAT_WARP);
  Translate_TPat(&t, Vec(1, 0, 0));
  // The list now reads transform, repeat, transform, turbulence. Merging the translation into the
  // older transform would move it past the repeat and change the pattern.
  int transforms = 0;
  for (const Warp* w = t.warps; w != nullptr; w = w->next) transforms += w->kind == TRANSFORM_WARP;
  EXPECT_EQ(transforms, 2);
  EXPECT_EQ(t.warps->kind, TRANSFORM_WARP);
  Destroy_TPat(&t);
}

TEST_F(PatternRecord, LastWarpOfKindFindsOnlyATrailingClassicTurbulence) {
  TPATTERN t = Pattern_Of(WOOD_PATTERN);
  // An empty list is valid input and gives null.
  EXPECT_EQ(last_warp_of_kind(t.warps), nullptr);
  Push_Warp(t, REPEAT_WARP);
  Push_Warp(t, CLASSIC_TURB_WARP);
  EXPECT_EQ(last_warp_of_kind(t.warps), nullptr);  // classic turbulence not at the end
  // The list is now classic, repeat, classic. Comparing with the returned pointer shows that the
  // trailing one is found, not the earlier one of the same kind.
  Warp* last = Append_Classic_Turbulence(t, Vec(1, 1, 1));
  EXPECT_EQ(last_warp_of_kind(t.warps), last);
  // Linked by hand behind the tail, as the helpers either push in front or append classic
  // turbulence. With another kind at the end the answer goes back to null, and Destroy_TPat
  // releases the extra warp with the rest.
  Warp* extra = Create_Warp(EXTRA_TURB_WARP);
  last->next = extra;
  EXPECT_EQ(last_warp_of_kind(t.warps), nullptr);
  Destroy_TPat(&t);
}

TEST_F(PatternRecord, CopyOwnsItsWarpsAndSharesTheMap) {
  TPATTERN source = Pattern_Of(BOZO_PATTERN);
  // These fields differ from the defaults, so a copy that was merely initialised would fail the
  // comparisons below.
  source.frequency = 2.5f;
  source.phase = 0.25f;
  source.wave_type = CUBIC_WAVE;
  source.flags = DONT_SCALE_BUMPS_FLAG;
  Scale_TPat(&source, Vec(2, 2, 2));
  Warp* displace = Push_Warp(source, DISPLACE_WARP);
  // Create_Warp has already supplied the pigment of a displace warp, so its fields are filled in
  // place rather than replaced with a new pigment.
  displace->Vals.Displace.pigment->type = PLAIN_PATTERN;
  displace->Vals.Displace.pigment->colour = C(0.1f, 0.2f, 0.3f);
  Warp* repeat = Push_Warp(source, REPEAT_WARP);
  repeat->Vals.Repeat.axis = X;
  repeat->Vals.Repeat.width = 2.0f;
  // Gives a warp of another kind a transform as well, so the copy must duplicate warp_transform
  // for more than transform warps. The finished list is repeat, displace, transform, classic
  // turbulence.
  repeat->warp_transform = Create_Transform();
  Append_Classic_Turbulence(source, Vec(0.3, 0.3, 0.3));
  source.blend_map = Make_Colour_Map({{0.0f, C(1, 0, 0)}, {1.0f, C(0, 0, 1)}});

  // Left uninitialised on purpose of the call: Copy_TPat writes into a record without relying on
  // what it held.
  TPATTERN copy;
  Copy_TPat(&copy, &source);
  EXPECT_EQ(copy.type, source.type);
  EXPECT_EQ(copy.frequency, source.frequency);
  EXPECT_EQ(copy.phase, source.phase);
  EXPECT_EQ(copy.wave_type, source.wave_type);
  EXPECT_EQ(copy.flags, source.flags);
  EXPECT_EQ(copy.blend_map, source.blend_map);
  // The map is shared and counted: one user when made, two after the copy.
  EXPECT_EQ(source.blend_map->Users, 2);

  const Warp* a = source.warps;
  const Warp* b = copy.warps;
  // Stops at the end of the shorter list. The two null checks after the loop then prove that both
  // lists have the same length.
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    EXPECT_NE(a, b);
    EXPECT_EQ(a->kind, b->kind);
    if (a->warp_transform != nullptr) {
      EXPECT_NE(a->warp_transform, b->warp_transform);
    }
    if (a->kind == DISPLACE_WARP) {
      // Different pigment addresses with the same colour show a deep copy. If the pointer were
      // shared, destroying both records would release one pigment twice.
      EXPECT_NE(a->Vals.Displace.pigment, b->Vals.Displace.pigment);
      EXPECT_COLOUR_NEAR(b->Vals.Displace.pigment->colour, C(0.1f, 0.2f, 0.3f), 0);
    }
  }
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);

  // Both evaluate alike at any point.
  for (const Vector& p : {Vec(0.3, 1.7, -2.2), Vec(5.5, -0.1, 9.0)}) {
    // Evaluate_TPat is given a point that has already been warped, so the warps are applied
    // separately through each record's own list. Exact equality then covers the copied warps as
    // well as the shaping fields.
    Vector ps, pc;
    Warp_Point(ps, p, &source, 0);
    Warp_Point(pc, p, &copy, 0);
    EXPECT_EQ(Evaluate_TPat(&source, ps, nullptr), Evaluate_TPat(&copy, pc, nullptr));
  }

  // The source goes first to show that the copy does not depend on it. The count falls to 1, the
  // map survives, and the copy releases it as the last user. A block missed on either side shows
  // up in the fixture's balance check.
  Destroy_TPat(&source);
  EXPECT_EQ(copy.blend_map->Users, 1);
  Destroy_TPat(&copy);
  // Releasing an emptied record again is harmless.
  Destroy_TPat(&copy);
  // A null record is accepted too and does nothing.
  Destroy_TPat(nullptr);
}

}  // namespace
