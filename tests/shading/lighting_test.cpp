// The attenuation of a light at a point and the test whether any of it arrives.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/frame.h"
#include "core/memory.h"
#include "core/options.h"
#include "core/ray.h"
#include "shading/light_source.h"
#include "shading/lighting.h"

namespace {

// Checks how much of a light arrives at a point, first as a bare factor and then as a colour with
// a dark-or-lit result. Each test gets a fresh light from the fixture, so settings made in one do
// not reach the next. Expected values are worked out by hand from the cone, fade and distance
// rules.
double cos_deg(double d) { return std::cos(d * std::numbers::pi / 180.0); }

class LightAttenuation : public ::testing::Test {
 protected:
  void SetUp() override {
    light = Create_Light_Source();
    Reset_Ray_Interiors(&eye);
  }
  void TearDown() override { light->Methods->Destroy(light); }
  // The light's factor at a point seen at the given angle off the spot's axis, 10 away.
  double spot_at(double degrees) {
    light->Light_Type = SPOT_SOURCE;
    light->Center = {0, 0, 0};
    light->Direction = {0, 0, 1};
    // Cone limits are cosines, so the wider falloff angle has the smaller value: about 0.866 for
    // 30 degrees against 0.707 for 45.
    light->Radius = cos_deg(30);
    light->Falloff = cos_deg(45);
    light->Tightness = 0;
    Ray r;
    const double a = degrees * std::numbers::pi / 180.0;
    r.Origin = {10 * std::sin(a), 0, 10 * std::cos(a)};
    // Runs from the point back to the light, so at 0 degrees it is exactly opposite to the light's
    // direction.
    r.Direction = {-std::sin(a), 0, -std::cos(a)};
    return Attenuate_Light(light, &r, 10);
  }
  LightSource* light = nullptr;
  Ray eye;
};

TEST_F(LightAttenuation, SpotlightIsFullInsideItsRadiusDarkOutsideItsFalloffAndSmoothBetween) {
  EXPECT_DOUBLE_EQ(spot_at(0), 1.0);
  EXPECT_DOUBLE_EQ(spot_at(29), 1.0);
  EXPECT_DOUBLE_EQ(spot_at(46), 0.0);
  const double c = cos_deg(40);
  // Interpolates between the cosines, not the angles: (0.766 - 0.707) / (0.866 - 0.707) is about
  // 0.371, which the smooth step turns into about 0.311.
  const double t = (c - cos_deg(45)) / (cos_deg(30) - cos_deg(45));
  EXPECT_NEAR(spot_at(40), t * t * (3 - 2 * t), 1e-12);
  EXPECT_DOUBLE_EQ(spot_at(120), 0.0);  // pointing away
}

TEST_F(LightAttenuation, FadeKeepsTheColourAtTheFadeDistanceAndDoublesItAtTheLight) {
  light->Fade_Distance = 10;
  light->Fade_Power = 2;
  Ray r;
  r.Origin = {0, 0, 0};
  r.Direction = {0, 0, 1};
  EXPECT_DOUBLE_EQ(Attenuate_Light(light, &r, 10), 1.0);
  EXPECT_DOUBLE_EQ(Attenuate_Light(light, &r, 0), 2.0);
  // The factor is 2 / (1 + (distance / Fade_Distance) ^ Fade_Power), here 2 / (1 + 2 ^ 2) = 0.4.
  EXPECT_DOUBLE_EQ(Attenuate_Light(light, &r, 20), 2.0 / 5.0);
  light->Fade_Power = 0;  // no fading
  EXPECT_DOUBLE_EQ(Attenuate_Light(light, &r, 20), 1.0);
}

TEST_F(LightAttenuation, LightReachingAPointReportsADarkLight) {
  Frame.objects = nullptr;
  // A 3-4-5 triangle from the origin, giving distance 5 and a unit direction with y = 3 / 5.
  light->Center = {0, 3, 4};
  Make_Colour(light->Colour, 0.5f, 0.25f, 1.0f);
  double distance = 0;
  Ray r;
  Colour c;
  EXPECT_EQ(Light_Reaching_Point(light, distance, &r, &eye, Vector{0, 0, 0}, c), 0);
  EXPECT_DOUBLE_EQ(distance, 5.0);
  EXPECT_DOUBLE_EQ(r.Direction[Y], 0.6);
  EXPECT_FLOAT_EQ(c[pGREEN], 0.25f);
  // Small but not zero: a colour this faint already counts as dark, and the result is 1.
  Make_Colour(light->Colour, 0.001f, 0.002f, 0.0f);
  EXPECT_EQ(Light_Reaching_Point(light, distance, &r, &eye, Vector{0, 0, 0}, c), 1);
}

}  // namespace
