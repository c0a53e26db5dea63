// Values of the noise-based pattern kinds, computed from their rules through the engine's
// lattice noise and turbulence.
#include "shading/noise_patterns.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/noise.h"
#include "pattern_support.h"

namespace {

constexpr double PI = 3.141592653589793;

using NoisePatterns = PatternTest;

// The points mix positive and negative coordinates, and the last is the centre of a unit cell.
const Vector points[] = {Vec(0.3, 1.7, -2.2), Vec(5.5, -0.1, 9.25), Vec(-13.1, 4.4, 0.05), Vec(0.5, 0.5, 0.5)};

Vector scaled(const Vector& p, double k) {
  Vector r;
  VScale(r, p, k);
  return r;
}

TEST_F(NoisePatterns, PlainNoiseKindsAndDents) {
  const TPATTERN t = Pattern_Of(BOZO_PATTERN);
  for (const Vector& p : points) {
    const double n = Solid_Noise(p);
    // The raw noise must come back unchanged, so equality is exact; the cube below may round
    // differently depending on multiplication order and gets a tolerance.
    EXPECT_EQ(bozo_pattern(p, &t), n);
    EXPECT_NEAR(dents_pattern(p, &t), n * n * n, 1e-15);
    EXPECT_GE(dents_pattern(p, &t), 0.0);
    EXPECT_LE(dents_pattern(p, &t), 1.0);
  }
  // spotted and bumps are the same noise.
  for (int kind : {SPOTTED_PATTERN, BUMPS_PATTERN, BOZO_PATTERN}) {
    TPATTERN k = Pattern_Of(kind);
    // A zero frequency makes Evaluate_TPat hand back the raw pattern value, so the result can be
    // compared with the noise itself.
    k.frequency = 0.0f;
    EXPECT_EQ(Evaluate_TPat(&k, points[0], nullptr), Solid_Noise(points[0])) << kind;
  }
}

TEST_F(NoisePatterns, FractalSums) {
  const TPATTERN t = Pattern_Of(WRINKLES_PATTERN);
  for (const Vector& p : points) {
    double wrinkles = 0;
    // Each octave doubles the scale and halves the weight. The ten weights sum to about 1.998, so
    // the factor 0.5 below keeps the total under 1.
    for (int i = 0; i < 10; i++) wrinkles += Solid_Noise(scaled(p, std::pow(2.0, i))) / std::pow(2.0, i);
    EXPECT_NEAR(wrinkles_pattern(p, &t), 0.5 * wrinkles, 1e-14);

    double granite = 0;
    // Granite folds the noise around 0.5 and starts at scale 4, ending at 128 with weight 1/32.
    for (int k = 0; k < 6; k++) granite += std::fabs(0.5 - Solid_Noise(scaled(p, 4 * std::pow(2.0, k)))) / std::pow(2.0, k);
    EXPECT_NEAR(granite_pattern(p, &t), granite, 1e-14);
  }
}

TEST_F(NoisePatterns, Marble) {
  TPATTERN t = Pattern_Of(MARBLE_PATTERN);
  t.wave_type = TRIANGLE_WAVE;
  // Without turbulence the raw value is x: with the triangle wave, bands of period 1.
  EXPECT_EQ(marble_pattern(Vec(0.25, 7, 3), &t), 0.25);
  // The triangle wave climbs from 0 to 1 over the first half period, so 0.25 becomes 0.5.
  EXPECT_NEAR(Evaluate_TPat(&t, Vec(0.25, 7, 3), nullptr), 0.5, 1e-12);
  EXPECT_NEAR(Evaluate_TPat(&t, Vec(1.5, 0, 0), nullptr), Evaluate_TPat(&t, Vec(0.5, 0, 0), nullptr), 1e-4);

  // The returned pointer refers to the warp attached to t, so edits through it change both the
  // pattern and the expected value.
  Warp* w = Append_Classic_Turbulence(t, Vec(0.8, 0.1, 0.1));
  w->Vals.Turb.octaves = 4;
  w->Vals.Turb.lambda = 2.5f;
  w->Vals.Turb.omega = 0.6f;
  for (const Vector& p : points)
    EXPECT_NEAR(marble_pattern(p, &t), p[X] + Scalar_Turbulence(p, w->Vals.Turb) * 0.8, 1e-14);
  Destroy_TPat(&t);
}

TEST_F(NoisePatterns, Wood) {
  TPATTERN t = Pattern_Of(WOOD_PATTERN);
  t.wave_type = TRIANGLE_WAVE;
  EXPECT_NEAR(wood_pattern(Vec(0.3, 0.4, 9), &t), 0.5, 1e-15);
  EXPECT_NEAR(Evaluate_TPat(&t, Vec(0.3, 0.4, 0), nullptr), 1.0, 1e-12);

  Warp* w = Append_Classic_Turbulence(t, Vec(0.3, 0.6, 0.1));
  for (const Vector& p : points) {
    Vector v;
    Vector_Turbulence(v, p, w->Vals.Turb);
    // The amount multiplies inside the sine, so turbulence shifts a coordinate by at most 1,
    // however large it is.
    const double sx = std::sin(2 * PI * ((p[X] + v[X]) * 0.3));
    const double sy = std::sin(2 * PI * ((p[Y] + v[Y]) * 0.6));
    EXPECT_NEAR(wood_pattern(p, &t), std::hypot(p[X] + sx, p[Y] + sy), 1e-9);
  }
  Destroy_TPat(&t);
}

TEST_F(NoisePatterns, Agate) {
  TPATTERN t = Pattern_Of(AGATE_PATTERN);
  t.Vals.Agate_Turb_Scale = 1.0f;
  // The amounts are zero, yet turbulence still counts: agate weights it by Agate_Turb_Scale
  // instead.
  Warp* w = Append_Classic_Turbulence(t, Vec(0, 0, 0));
  for (float scale : {1.0f, 0.3f})
    for (const Vector& p : points) {
      t.Vals.Agate_Turb_Scale = scale;
      const double s = std::sin(2 * PI * (1.1 * p[Z] + 1.3 * scale * Scalar_Turbulence(p, w->Vals.Turb)));
      // Clamping keeps the base of the power from going negative, which would give NaN. For s = 0,
      // a is 0.5 and the result about 0.586.
      const double a = std::fmin(1.0, std::fmax(0.0, (s + 1) / 2));
      const double v = agate_pattern(p, &t);
      EXPECT_NEAR(v, std::pow(a, 0.77), 1e-9);
      EXPECT_LE(v, 1.0);
    }
  Destroy_TPat(&t);
}

TEST_F(NoisePatterns, RipplesAndWaves) {
  TPATTERN t = Pattern_Of(RIPPLES_PATTERN);
  t.frequency = 2.0f;
  t.phase = 0.3f;
  const int n = Prepare_Wave_Tables();
  // Stops the test before an empty table is indexed or n divides the sums.
  ASSERT_GT(n, 0);
  // One point lies exactly on a source: that source counts at distance 1.
  const Vector on_source = Wave_Sources[0];
  for (const Vector& p : {points[0], points[1], on_source}) {
    double ripples = 0, waves = 0;
    for (int i = 0; i < n; i++) {
      double d = VDist(p, Wave_Sources[i]);
      if (d == 0) d = 1;
      // The phase is a float, so 0.3f is needed: a double 0.3 differs by about 1.2e-8, enough to
      // exceed the 1e-9 tolerance.
      ripples += std::sin(2 * PI * (d * 2.0 + 0.3f));
      waves += std::sin(2 * PI * (d * 2.0 * Wave_Frequencies[i] + 0.3f)) / Wave_Frequencies[i];
    }
    EXPECT_NEAR(ripples_pattern(p, &t), (ripples / n + 1) * 0.5, 1e-9);
    EXPECT_NEAR(waves_pattern(p, &t), (waves / n + 2.5) * 0.2, 1e-9);
  }
}

TEST_F(NoisePatterns, WavesWithoutSourcesGiveTheEmptyAverage) {
  const TPATTERN t = Pattern_Of(WAVES_PATTERN);
  // With no sources the mean counts as 0 instead of dividing by zero: (0 + 1) * 0.5 and (0 + 2.5)
  // * 0.2 both give 0.5.
  Number_Of_Waves = 0;
  EXPECT_EQ(ripples_pattern(points[0], &t), 0.5);
  EXPECT_EQ(waves_pattern(points[0], &t), 0.5);
  // The count is global and outlives this test, so it must not stay at zero.
  Number_Of_Waves = 10;
}

}  // namespace
