// Normal perturbation records, slope maps and the gradient method.
#include <gtest/gtest.h>

#include <cmath>

#include "core/blend_map.h"
#include "core/memory.h"
#include "core/noise.h"
#include "parser/tokenizer.h"
#include "shading/normal.h"

namespace {

// Checks that each test releases what it allocates, and puts back the global UnofficialLevel that
// some tests change.
class NormalRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taking a baseline keeps blocks that were already live from counting as leaks.
    live = Mem_Live_Count();
    saved_level = UnofficialLevel;
  }
  void TearDown() override {
    UnofficialLevel = saved_level;
    EXPECT_EQ(Mem_Live_Count(), live);
  }
  long live = 0;
  int saved_level = 0;
};

TEST_F(NormalRecords, NewAndCopiedNormalsKeepAmountAndAccuracy) {
  Tnormal* t = Create_Tnormal();
  EXPECT_FLOAT_EQ(t->amount, 0.5f);
  EXPECT_FLOAT_EQ(t->accuracy, 0.02f);
  t->accuracy = 0.01f;
  t->type = BUMPS_PATTERN;
  // The copy is a separate record with its own lifetime, so both are destroyed below; copying null
  // yields null.
  Tnormal* c = Copy_Tnormal(t);
  EXPECT_NE(c, t);
  EXPECT_FLOAT_EQ(c->accuracy, 0.01f);
  EXPECT_EQ(c->type, BUMPS_PATTERN);
  EXPECT_EQ(Copy_Tnormal(nullptr), nullptr);
  Tnormal_Add_Flags(c, DONT_SCALE_BUMPS_FLAG);
  Post_Tnormal(c);
  // Post_Tnormal must add its done flag without clearing flags set earlier; the mask ignores any
  // others.
  EXPECT_EQ(c->flags & (DONT_SCALE_BUMPS_FLAG | POST_DONE), DONT_SCALE_BUMPS_FLAG | POST_DONE);
  Destroy_Tnormal(c);
  Destroy_Tnormal(t);
  Destroy_Tnormal(nullptr);
}

TEST_F(NormalRecords, SlopeMapsFollowTheHermiteCurve) {
  Blend_Map* map = Create_Blend_Map();
  map->Type = SLOPE_TYPE;
  map->Number_Of_Entries = 2;
  map->Blend_Map_Entries = Create_Blend_Map_Entries(2);
  map->Blend_Map_Entries[0].Value = 0;
  // Each pair is height, then slope. Heights 0 and 1 with both slopes 1 cancel the cubic and
  // square terms, leaving the straight line y = x.
  Make_UV_Vector(map->Blend_Map_Entries[0].Vals.Point_Slope, 0, 1);
  map->Blend_Map_Entries[1].Value = 1;
  Make_UV_Vector(map->Blend_Map_Entries[1].Vals.Point_Slope, 1, 1);
  EXPECT_DOUBLE_EQ(slope_map_value(0.5, map), 0.5);
  EXPECT_DOUBLE_EQ(slope_map_value(0.25, map), 0.25);
  EXPECT_DOUBLE_EQ(slope_map_value(2.0, map), 1.0);  // beyond the last entry: its height
  // Without a map the input passes through unchanged.
  EXPECT_DOUBLE_EQ(slope_map_value(0.3, nullptr), 0.3);
  // The entries array is not freed separately; destroying the map has to cover it for the leak
  // count to match.
  Destroy_Blend_Map(map);
  // h0 + (2D + s0 + s1) x^3 - (3D + 2 s0 + s1) x^2 + s0 x with D = h0 - h1.
  const double x = 0.3, h0 = 0.2, s0 = -1, h1 = 0.9, s1 = 2, d = h0 - h1;
  EXPECT_DOUBLE_EQ(hermite_slope(x, UV_Vector{h0, s0}, UV_Vector{h1, s1}),
                   h0 + (2 * d + s0 + s1) * x * x * x - (3 * d + 2 * s0 + s1) * x * x + s0 * x);
}

TEST_F(NormalRecords, AConstantPatternLeavesTheNormalAndScenesWithoutLevelGetUnitNormals) {
  Tnormal* t = Create_Tnormal();
  t->type = SOLID_PATTERN;
  // The value is the same everywhere, so its gradient is zero whatever number is chosen.
  t->Vals.Solid_Value = 0.7f;
  UnofficialLevel = -1;
  // Length 2 makes renormalising visible: the direction stays and z goes from -2 to -1.
  Vector n = {0, 0, -2};
  Perturb_Normal(n, t, Vector{1, 2, 3}, nullptr);
  EXPECT_NEAR(n[X], 0.0, 1e-8);
  EXPECT_NEAR(n[Y], 0.0, 1e-8);
  EXPECT_NEAR(n[Z], -1.0, 1e-8);  // renormalised
  UnofficialLevel = 30;
  t->flags |= DONT_SCALE_BUMPS_FLAG;  // the warps keep the length too
  // Perturb_Normal writes its result into n, so the start vector must be set again.
  n = {0, 0, -2};
  Perturb_Normal(n, t, Vector{1, 2, 3}, nullptr);
  EXPECT_NEAR(n[Z], -2.0, 1e-8);  // not renormalised at an extended-edition level
  Destroy_Tnormal(t);
}

TEST_F(NormalRecords, NullNormalLeavesTheVectorAlone) {
  Vector n = {0.1, 0.2, 0.3};
  Perturb_Normal(n, nullptr, Vector{0, 0, 0}, nullptr);
  EXPECT_DOUBLE_EQ(n[Y], 0.2);
}

// The noise kinds add their noise vector scaled by the amount (at an extended-edition level
// with no_bump_scale nothing else touches the vector, so the sum shows as it is).
TEST_F(NormalRecords, NoiseKindsAddTheirNoiseVectors) {
  // The noise functions are called directly below, so their tables have to exist first.
  Init_Noise();
  const Vector p = {1.3, -0.7, 2.9};
  Vector noise;
  Vector_Noise(noise, p);
  const double s = Solid_Noise(p);
  Vector octaves = {0, 0, 0};
  for (int i = 0; i < 10; i++) {
    const double m = std::pow(2.0, i);
    Vector w, q = {p[X] * m, p[Y] * m, p[Z] * m};
    Vector_Noise(w, q);
    // Absolute values make every octave push towards positive. Unlike the scalar wrinkles pattern,
    // the sum is not halved.
    for (int k = 0; k < 3; k++) octaves[k] += std::fabs(w[k] / m);
  }
  struct Case {
    uint16_t kind;
    Vector added;
  };
  // 0.75 is exact in a float, so the expected products carry no rounding from the stored amount.
  const float a = 0.75f;
  // Dents uses the bumps vector weighted by the cube of the scalar noise, so low noise leaves the
  // surface nearly flat.
  for (Case c : {Case{BUMPS_PATTERN, {a * noise[X], a * noise[Y], a * noise[Z]}},
                 Case{DENTS_PATTERN, {a * s * s * s * noise[X], a * s * s * s * noise[Y], a * s * s * s * noise[Z]}},
                 Case{WRINKLES_PATTERN, {a * octaves[X], a * octaves[Y], a * octaves[Z]}}}) {
    SCOPED_TRACE(c.kind);
    Tnormal* t = Create_Tnormal();
    t->type = c.kind;
    t->amount = a;
    t->flags |= DONT_SCALE_BUMPS_FLAG;
    UnofficialLevel = 30;
    Vector n = {0, 0, -1};
    Perturb_Normal(n, t, p, nullptr);
    EXPECT_NEAR(n[X], c.added[X], 1e-12);
    EXPECT_NEAR(n[Y], c.added[Y], 1e-12);
    EXPECT_NEAR(n[Z], -1 + c.added[Z], 1e-12);
    Destroy_Tnormal(t);
  }
  // Has to come before TearDown compares the live count with the baseline taken ahead of
  // Init_Noise.
  Free_Noise();
}

}  // namespace
