// Glows through whole renders.  A perspective camera at the origin looks along +z with unit
// direction, up and right, so the ray of pixel (x, y) runs along (u, v, 1) made unit length,
// u = x / 8 - 0.5, v = (7 - y) / 8 - 0.5.  It meets a wall z = 10 lit by ambient light only,
// or nothing (then the trace's miss depth counts as an infinite ray).  Each expected byte is
// the wall or the black background plus the light of every glow, worked out here from the
// closest approach of that ray to the glow.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/ray.h"
#include "image_probe.h"
#include "render/trace.h"
#include "scene_host.h"

namespace {

// Picture width and height. The render command lines spell the size out as +W8 and +H8, so a
// change here must be made there too, or ray_of computes rays for other pixels than the ones
// rendered.
constexpr int SIZE = 8;
constexpr double WALL_Z = 10.0;
constexpr double PI = std::numbers::pi;

using C3 = std::array<double, 3>;

// Must stay equal to the pigment in WALL_TEXT. With ambient 1 and diffuse 0 the wall shows exactly
// this colour wherever no glow adds light.
const C3 WALL = {0.2, 0.1, 0.05};
const char* const PREAMBLE =
    "#version unofficial Quorvan 0.7;\n"
    "camera { location <0, 0, 0> direction z up y right x }\n";
const char* const WALL_TEXT = "plane { -z, -10 pigment { rgb <0.2, 0.1, 0.05> } finish { ambient 1 diffuse 0 } }\n";

// One expected glow, given in world space with every default written out. The location is the one
// left after the scene's own translate, scale or matrix has been applied, and radius 0 means no
// cut-off.
struct GlowRule {
  std::array<double, 3> location;
  C3 colour;
  int type;
  double size;
  double radius;
  double fade_power;
  double repeat_x = 0;  // width of a repeat warp along x; 0 for none
};

struct PixelRay {
  std::array<double, 3> d;  // unit length; the origin is 0
  double depth;
};

// Row 0 is the top of the picture, so v falls as y grows: y = 0 gives 0.375 and y = 7 gives -0.5.
// Pixel (4, 3) has u = v = 0 and looks straight along z, which is how a glow on the axis is hit
// through its very centre.
PixelRay ray_of(int x, int y, bool wall) {
  const double u = static_cast<double>(x) / SIZE - 0.5;
  const double v = (SIZE - 1.0 - y) / SIZE - 0.5;
  const double n = std::sqrt(u * u + v * v + 1.0);
  PixelRay r{{u / n, v / n, 1.0 / n}, 0.0};
  // Depth is measured along the unit ray and not along z, so a slanted ray reaches the wall later:
  // the distance is 10 / d[2], which is 10 only for the central pixel.
  r.depth = wall ? WALL_Z / r.d[2] : DEPTH_MISS;
  return r;
}

// The intensity of one glow seen along the ray.
double intensity(const GlowRule& g, const PixelRay& ray) {
  // Origin O = 0: e = (O - L) . D, the closest point P = O - e D.
  double e = 0;
  // With the origin at 0 this is -(L . D), so e is negative when the glow lies ahead. For a glow
  // at (0, 0, 5) and the central ray, e = -5 and the closest point below becomes (0, 0, 5).
  for (int i = 0; i < 3; i++) e -= g.location[i] * ray.d[i];
  std::array<double, 3> p;
  for (int i = 0; i < 3; i++) p[i] = -e * ray.d[i];
  // Only the closest point is folded into 0..repeat_x; e keeps the value of the unrepeated glow.
  // With width 1, x = -0.3 becomes 0.7, which is 0.2 away from a glow at x = 0.5.
  if (g.repeat_x != 0) p[0] -= std::floor(p[0] / g.repeat_x) * g.repeat_x;
  double r2 = 0;
  for (int i = 0; i < 3; i++) r2 += (p[i] - g.location[i]) * (p[i] - g.location[i]);
  const double r = std::sqrt(r2);
  // The cut-off is a hard edge: the light is not scaled down towards the radius but drops to 0 at
  // it. The test against 0 has to come first, since every distance is >= 0 and an unlimited glow
  // would otherwise vanish.
  if (g.radius != 0 && r >= g.radius) return 0;
  const double s = g.size, h = ray.depth;
  // This must return before the switch, because each type divides by the size.
  if (s == 0) return 0;  // a glow of no size is nowhere
  double v = 0;
  switch (g.type) {
    case 0: {
      // A ray through the very centre sees a light far above white.
      const double t = std::max(r / s, 1e-10);
      // The integral of 1 / (t^2 + x^2) along the ray, with x measured from the closest point: it
      // starts at e, the camera, and ends at h + e, the surface hit. A nearer wall therefore cuts
      // off part of the light.
      v = (std::atan((h + e) / t) - std::atan(e / t)) / t;
      break;
    }
    // The added 1 keeps t above 0 even through the centre, so no lower limit is needed here. For a
    // very deep ray the upper arctangent is replaced by its limit PI / 2. Example: r = 0, size 1,
    // e = -5 and no wall give PI / 2 + atan(5) = 2.944, which a colour of 0.2 turns into 0.589, or
    // byte 150.
    case 1: {
      const double t = std::sqrt(r2 + 1) / s;
      v = h >= 1e7 ? (PI / 2 - std::atan(e / t)) / t : (std::atan((h + e) / t) - std::atan(e / t)) / t;
      break;
    }
    // Types 2 and 3 depend only on how near the ray passes, not on its depth, so a closest point
    // behind the camera has to be excluded by the sign of e.
    case 2:
      if (e < 0) v = std::exp(-r / s);
      break;
    case 3:
      // Full strength at the centre, 0.707 at half the size, and 0 from r = size outwards, so the
      // size is also the visible radius of this type.
      if (e < 0 && r / s < 1) v = std::sin(std::max(0.0, 1 - r / s) * PI / 2);
      break;
  }
  // The power shapes the intensity before the colour is applied, so all three channels fade alike:
  // an intensity of 0.5 with power 2 becomes 0.25.
  if (g.fade_power != 1) v = std::pow(v, g.fade_power);
  return v;
}

// The wall flag must agree with whether the scene text contains WALL_TEXT, since it selects both
// the ray depth and the base colour. Names must stay distinct after every character that is not a
// letter or digit has become an underscore.
struct GlowCase {
  const char* name;
  std::string scene;  // after the preamble
  bool wall;
  std::vector<GlowRule> glows;
  bool lit = true;  // some pixel differs from the plain scene
};

// Several scenes share one rule, so different spellings must give the same picture. Transformed
// glows are worked by hand: (0, 0, 1) moved by (0.1, 0, 1) and scaled by (2, 1, 2.5) ends at (0.2,
// 0, 5), while its size stays 1.
std::vector<GlowCase> cases() {
  const GlowRule inverse{{0.3, 0.2, 5}, {0.05, 0.03, 0.01}, 0, 2, 0, 1};
  const GlowRule square{{0, 0, 5}, {0.2, 0.2, 0.2}, 1, 1, 0, 1};
  const GlowRule expo{{0, 0.1, 5}, {1, 0.5, 0.25}, 2, 0.2, 0, 1};
  const GlowRule sine{{0.2, 0, 4}, {0.6, 0.3, 0.9}, 3, 0.3, 0, 1};
  return {
      {"type 0 up to the wall", "glow { type 0 location <0.3, 0.2, 5> size 2 colour rgb <0.05, 0.03, 0.01> }\n" +
                                    std::string(WALL_TEXT),
       true, {inverse}},
      {"type 1 is the default and runs to infinity", "glow { location <0, 0, 5> colour rgb 0.2 }\n", false, {square}},
      {"type 1 up to the wall", "glow { location <0, 0, 5> colour rgb 0.2 type 1 }\n" + std::string(WALL_TEXT), true,
       {square}},
      {"type 2", "glow { type 2 size 0.2 location <0, 0.1, 5> colour rgb <1, 0.5, 0.25> }\n", false, {expo}},
      {"type 2 behind the camera adds nothing",
       "glow { type 2 size 0.2 location <0, 0.1, -5> colour rgb <1, 0.5, 0.25> }\n" + std::string(WALL_TEXT), true,
       {{{0, 0.1, -5}, {1, 0.5, 0.25}, 2, 0.2, 0, 1}}, false},
      {"type 3", "glow { type 3 size 0.3 location <0.2, 0, 4> colour rgb <0.6, 0.3, 0.9> }\n", false, {sine}},
      {"type 1 behind the camera adds a little", "glow { location <0, 0, -2> colour rgb 0.6 }\n", false,
       {{{0, 0, -2}, {0.6, 0.6, 0.6}, 1, 1, 0, 1}}},
      {"cut-off radius", "glow { location <0, 0, 5> colour rgb 0.2 radius 0.4 }\n", false,
       {{{0, 0, 5}, {0.2, 0.2, 0.2}, 1, 1, 0.4, 1}}},
      {"fade power 2", "glow { type 3 size 0.3 location <0.2, 0, 4> colour rgb <0.6, 0.3, 0.9> fade_power 2 }\n",
       false, {{{0.2, 0, 4}, {0.6, 0.3, 0.9}, 3, 0.3, 0, 2}}},
      {"fade power 0.5", "glow { location <0, 0, 5> colour rgb 0.2 fade_power 0.5 }\n", false,
       {{{0, 0, 5}, {0.2, 0.2, 0.2}, 1, 1, 0, 0.5}}},
      {"size", "glow { location <0, 0, 5> colour rgb 0.05 size 3 }\n", false, {{{0, 0, 5}, {0.05, 0.05, 0.05}, 1, 3, 0, 1}}},
      {"translate then scale", "glow { location <0, 0, 1> translate <0.1, 0, 1> scale <2, 1, 2.5> colour rgb 0.2 }\n",
       false, {{{0.2, 0, 5}, {0.2, 0.2, 0.2}, 1, 1, 0, 1}}},
      {"transform block and matrix",
       "glow { location <0, 0, 1> transform { translate <0, 0, 1> } matrix <1,0,0, 0,1,0, 0,0,1, 0.1,0,3> "
       "colour rgb 0.2 }\n",
       false, {{{0.1, 0, 5}, {0.2, 0.2, 0.2}, 1, 1, 0, 1}}},
      {"rotate", "glow { location <0, 0, -5> rotate <0, 180, 0> colour rgb 0.2 }\n", false, {square}},
      {"type 0 through its centre", "glow { type 0 location <0, 0, 5> size 0.5 colour rgb 0.01 }\n", false,
       {{{0, 0, 5}, {0.01, 0.01, 0.01}, 0, 0.5, 0, 1}}},
      {"size 0 adds nothing", "glow { type 2 location <0, 0, 5> size 0 }\n" + std::string(WALL_TEXT), true,
       {{{0, 0, 5}, {1, 1, 1}, 2, 0, 0, 1}}, false},
      {"repeat warp", "glow { type 3 size 0.3 location <0.5, 0, 5> colour rgb <0.6, 0.3, 0.9> warp { repeat x } }\n",
       false, {{{0.5, 0, 5}, {0.6, 0.3, 0.9}, 3, 0.3, 0, 1, 1.0}}},
      {"two glows add", "glow { location <0, 0, 5> colour rgb 0.2 }\nglow { type 3 size 0.3 location <0.2, 0, 4> "
                        "colour rgb <0.6, 0.3, 0.9> }\n",
       false, {square, sine}},
      {"glow of a light starts at the light with its colour",
       "light_source { <0.2, 0, 4> rgb <0.6, 0.3, 0.9> glow { type 3 size 0.3 } }\n", false, {sine}},
      {"glow of a light moves with the light",
       "light_source { <0, 0, 0> rgb <0.6, 0.3, 0.9> glow { type 3 size 0.3 colour rgb <1, 0.5, 0.25> } "
       "translate <0.2, 0, 4> }\n",
       false, {{{0.2, 0, 4}, {1, 0.5, 0.25}, 3, 0.3, 0, 1}}},
      {"two glows in one light",
       "light_source { <0, 0, 5> rgb 0.2 glow { } glow { type 3 size 0.3 location <0.2, 0, 4> colour rgb <0.6, 0.3, "
       "0.9> } }\n",
       false, {square, sine}},
  };
}

// The expected byte is the floor of 255 times the clamped value. Within 0.01 of a whole number
// both neighbours pass, so rounding noise cannot fail a test: 0.2 gives 51.0 and accepts 50 or 51,
// while 0.1 gives 25.5 and accepts only 25.
void expect_sample(int got, double value, const std::string& where) {
  const double v = std::clamp(value, 0.0, 1.0) * 255.0;
  const int low = static_cast<int>(std::floor(v - 0.01));
  const int high = std::min(255, static_cast<int>(std::floor(v + 0.01)));
  EXPECT_TRUE(got >= low && got <= high) << where << ": got " << got << ", expected " << v;
}

class GlowRender : public ::testing::TestWithParam<GlowCase> {
 protected:
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }
};

TEST_P(GlowRender, EveryPixelFollowsTheRules) {
  const GlowCase& c = GetParam();
  ScopedTempDir dir;
  dir.write("scene.kln", PREAMBLE + c.scene);
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W8", "+H8", "-D", "+FP", "-A", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  ASSERT_EQ(image.width, SIZE);
  bool changed = false;
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      const PixelRay ray = ray_of(x, y, c.wall);
      C3 want = c.wall ? WALL : C3{0, 0, 0};
      const C3 plain = want;
      for (const GlowRule& g : c.glows) {
        const double v = intensity(g, ray);
        // Glows simply add to the wall or background and to each other. The sum may pass 1 here;
        // expect_sample clamps it once at the end, as clamping after each glow could hide an
        // excess.
        for (int k = 0; k < 3; k++) want[k] += g.colour[k] * v;
      }
      for (int k = 0; k < 3; k++) {
        expect_sample(image.at(x, y, k), want[k],
                      std::string(c.name) + " pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                          std::to_string(k));
        // Computed from the expected values, not from the picture. It checks the case table
        // itself: a glow that lit no pixel would otherwise pass without testing anything. The sum
        // is capped at 1 because light above white cannot be seen.
        changed = changed || std::fabs(std::min(want[k], 1.0) - plain[k]) > 0.01;
      }
    }
  EXPECT_EQ(changed, c.lit) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlowRender, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<GlowCase>& info) {
                           std::string s;
                           // GoogleTest does not accept spaces or dots in parameter names, so
                           // "fade power 0.5" becomes fade_power_0_5. The cast to unsigned char is
                           // needed because isalnum is undefined for negative values.
                           for (const char* p = info.param.name; *p != '\0'; p++)
                             s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return s;
                         });

// The message is searched for as a substring of the render's output, so it may be only the stable
// beginning of a longer text. Scenes here carry their own version line, since two of the cases
// depend on its absence.
struct GlowError {
  const char* name;
  const char* scene;
  const char* message;
};

class GlowStatementError : public ::testing::TestWithParam<GlowError> {};

TEST_P(GlowStatementError, StopsWithTheMessage) {
  const GlowError& c = GetParam();
  ScopedTempDir dir;
  dir.write("scene.kln", c.scene);
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W8", "+H8", "-D", "+FP", "-A", "+Oout.ppm"});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
}

// The last case needs a scene with neither objects nor glows. A glow alone is enough to render,
// which many of the cases above rely on.
INSTANTIATE_TEST_SUITE_P(
    Errors, GlowStatementError,
    ::testing::Values(
        GlowError{"type_4", "#version unofficial Quorvan 0.7;\nglow { type 4 }\n", "\nUnknown glow type.\n"},
        GlowError{"type_minus_1", "#version unofficial Quorvan 0.7;\nglow { type -1 }\n", "\nUnknown glow type.\n"},
        GlowError{"without_edition", "glow { location <0, 0, 5> }\n",
                  "This feature requires Quorvan 0.6.\nSpecify '#version unofficial Quorvan 0.7;' IN THIS FILE to "
                  "enable this feature.\n"},
        GlowError{"in_light_without_edition", "light_source { <0, 0, 5> rgb 1 glow { } }\n",
                  "This feature requires Quorvan 0.6."},
        GlowError{"unclosed", "#version unofficial Quorvan 0.7;\nglow { size 2 sphere { 0, 1 } }\n",
                  "No matching } in glow,"},
        GlowError{"empty_scene", "#version unofficial Quorvan 0.7;\n", "No objects or glows in scene."}),
    [](const ::testing::TestParamInfo<GlowError>& info) { return std::string(info.param.name); });

}  // namespace
