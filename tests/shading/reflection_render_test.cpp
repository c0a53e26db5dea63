// Reflected and refracted rays through whole renders of small scenes.  The ray of pixel
// (1, 0) of a 2 x 2 image runs exactly along +z from the origin; every expected byte is
// worked out here from the reflection, refraction and fade rules and the 8-bit conversion
// (gamma correction off: the scene's assumed gamma is the display gamma).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "core/memory.h"
#include "image_probe.h"
#include "scene_host.h"

namespace {

struct Rgb {
  double r, g, b;
};

Rgb operator*(const Rgb& a, const Rgb& b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb operator*(const Rgb& a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb operator+(const Rgb& a, const Rgb& b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

const char* const PREAMBLE = "#version unofficial Quorvan 0.7;\nglobal_settings { assumed_gamma 2.2 }\n";

std::string num(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.12g", v);
  return buffer;
}
std::string vec(double x, double y, double z) { return "<" + num(x) + ", " + num(y) + ", " + num(z) + ">"; }
std::string rgb(const Rgb& c) { return "rgb " + vec(c.r, c.g, c.b); }

int byte_of(double v) {
  v = std::clamp(v, 0.0, 1.0);
  const double scaled = static_cast<float>(v) * 255.0;
  return scaled >= 255.0 ? 255 : static_cast<int>(scaled);
}
std::vector<int> bytes(const Rgb& c) { return {byte_of(c.r), byte_of(c.g), byte_of(c.b)}; }

// The metallic tint factor for a cosine.
double metallic_factor(double c) {
  const double x = std::fabs(std::acos(c)) * 0.6366197723675814 - 1.12;
  return std::clamp(0.014567225 / (x * x) - 0.011612903, 0.0, 1.0);
}

// The share a boundary of index n reflects at cosine c.
double fresnel(double c, double n) {
  const double g = std::sqrt(n * n + c * c - 1.0);
  const double a = c * (g + c) - 1.0, b = c * (g - c) + 1.0;
  return std::clamp(0.5 * (g - c) * (g - c) / ((g + c) * (g + c)) * (1.0 + a * a / (b * b)), 0.0, 1.0);
}

// The fade through an interior for depth d (fade powers of 1000 and above: exponential).
Rgb fade(double d, double distance, double power, const Rgb& fc) {
  auto one = [&](double c) {
    if (power >= 1000.0) return std::exp(-(1.0 - c) * d / distance);
    return (1.0 - c) / (1.0 + std::pow(d / distance, power)) + c;
  };
  return {one(fc.r), one(fc.g), one(fc.b)};
}

class ReflectionRender : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }

  // The bytes of the centre ray's pixel.
  std::vector<int> render(const std::string& scene, const std::vector<std::string>& options = {}) {
    dir.write("scene.kln", PREAMBLE + scene);
    std::vector<std::string> args = {"+Iscene.kln", "+W2", "+H2", "-D", "+FP", "-A", "+Oout.ppm"};
    args.insert(args.end(), options.begin(), options.end());
    last = Render_In_Process(args);
    EXPECT_EQ(last.code, 0) << last.messages;
    const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
    if (!image.ok()) {
      ADD_FAILURE() << "no image";
      return {};
    }
    return {image.at(1, 0, 0), image.at(1, 0, 1), image.at(1, 0, 2)};
  }
  ScopedTempDir dir;
  RenderResult last;
};

// A mirror facing the camera at z = 10 and, behind the camera, a ball lit by its ambient
// term alone: the mirror shows the ball's colour times its reflection.
const Rgb BALL = {0.8, 0.4, 0.2};
std::string mirror_scene(const Rgb& mirror_pigment, const std::string& mirror_finish) {
  return "plane { <0, 0, -1>, -10 pigment { " + rgb(mirror_pigment) + " } finish { ambient 0 diffuse 0 " +
         mirror_finish + " } }\n" + "sphere { <0, 0, -10>, 2 pigment { " + rgb(BALL) +
         " } finish { ambient 1 diffuse 0 } }\n";
}

TEST_F(ReflectionRender, AMirrorShowsWhatItFacesScaledByItsReflection) {
  const Rgb tint_pigment = {1, 0.5, 0.25};
  const double f = metallic_factor(1.0);  // seen along the normal
  const Rgb tint = {(tint_pigment.r - 1) * (1 - f) + 1, (tint_pigment.g - 1) * (1 - f) + 1,
                    (tint_pigment.b - 1) * (1 - f) + 1};
  struct Case {
    const char* name;
    Rgb pigment;
    std::string finish;
    std::vector<std::string> options;
    Rgb expected;
  };
  const std::vector<Case> cases = {
      {"grey reflection", {0, 0, 0}, "reflection 0.6", {}, BALL * 0.6},
      {"coloured reflection", {0, 0, 0}, "reflection rgb <0.2, 0.5, 0.7>", {}, BALL * Rgb{0.2, 0.5, 0.7}},
      {"reflection exponent", {0, 0, 0}, "reflection 0.6 reflection_exponent 2", {},
       Rgb{std::sqrt(BALL.r), std::sqrt(BALL.g), std::sqrt(BALL.b)} * 0.6},
      {"metallic reflection takes the pigment's colour", tint_pigment, "reflection 0.6 reflect_metallic", {},
       BALL * tint * 0.6},
      {"no reflection below quality 8", {0, 0, 0}, "reflection 0.6", {"+Q7"}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render(mirror_scene(c.pigment, c.finish), c.options), bytes(c.expected));
  }
  EXPECT_NE(bytes(BALL * tint * 0.6), bytes(BALL * 0.6));  // the tint case is not the plain one
}

// no_reflection hides a ball from mirrors; no_image hides it from the camera only.
TEST_F(ReflectionRender, MirrorsSeeNoImageObjectsAndNotNoReflectionOnes) {
  const Rgb background = {0.2, 0.3, 0.4};
  const std::string mirror =
      "background { " + rgb(background) +
      " }\nplane { <0, 0, -1>, -10 pigment { rgb 0 } finish { ambient 0 diffuse 0 reflection 0.6 } }\n";
  const std::string ball = "pigment { " + rgb(BALL) + " } finish { ambient 1 diffuse 0 }";
  EXPECT_EQ(render(mirror + "sphere { <0, 0, -10>, 2 " + ball + " no_reflection }\n"), bytes(background * 0.6));
  // In front of the camera, on the way to the mirror and back.
  EXPECT_EQ(render(mirror + "sphere { <0, 0, 5>, 1 " + ball + " no_image }\n"), bytes(BALL * 0.6));
}

// A clear top layer reflecting red over an opaque layer lit by its ambient term: with
// conserve_energy the red the top layer reflects is not passed on to the layer below.
TEST_F(ReflectionRender, ConserveEnergyKeepsReflectedLightFromTheLayersBelow) {
  const Rgb background = {0.3, 0.3, 0.3};
  const Rgb below = {0.5, 0.5, 0.5};  // ambient 0.5 of a white pigment
  for (const bool conserve : {false, true}) {
    SCOPED_TRACE(conserve);
    const std::string scene = "background { " + rgb(background) +
                              " }\nplane { <0, 0, -1>, -10\n"
                              "texture { pigment { rgb 1 } finish { ambient 0.5 diffuse 0 } }\n"
                              "texture { pigment { rgbf <1, 1, 1, 1> } finish { ambient 0 diffuse 0 reflection "
                              "rgb <1, 0, 0> " +
                              std::string(conserve ? "conserve_energy" : "") + " } } }\n";
    const Rgb passed = conserve ? Rgb{0, 1, 1} : Rgb{1, 1, 1};
    EXPECT_EQ(render(scene), bytes(below * passed + background * Rgb{1, 0, 0}));
  }
}

// A mirror turned by 60 degrees about the x axis: the ray meets it at cosine 0.5 and is
// sent up to a white ambient ball.
TEST_F(ReflectionRender, FalloffAndFresnelReflectionAtAKnownAngle) {
  const double angle = 60.0 * std::numbers::pi / 180.0;
  const double c = std::cos(angle);
  // The outward normal faces the camera: (0, sin, -cos); the plane holds (0, 0, 10).
  const std::string plane_normal = vec(0, std::sin(angle), -c);
  const std::string plane_offset = num(-10 * c);
  // Mirrored direction (0, sin 2a... ) worked out from d - 2 (d . n) n with d = +z.
  const double rx = 0, ry = 2 * c * std::sin(angle), rz = 1 - 2 * c * c;
  const std::string ball = "sphere { " + vec(10 * rx, 10 * ry, 10 + 10 * rz) +
                           ", 3 pigment { rgb 1 } finish { ambient 1 diffuse 0 } }\n";
  struct Case {
    const char* name;
    std::string finish, interior;
    Rgb expected;
  };
  const double n = 1.5;
  const double d = 1.2;  // the interior's dispersion spreads the Fresnel index by channel
  auto fresnel_by_channel = [&](int k) { return fresnel(c, n / std::sqrt(d) * std::pow(d, 0.4 * k)); };
  const std::vector<Case> cases = {
      {"falloff 1 halfway between min and max", "reflection_min rgb 0.1 reflection_max rgb 1 reflection_falloff 1",
       "", Rgb{1, 1, 1} * (0.1 * 0.5 + 0.5)},
      {"falloff 2", "reflection_min rgb 0.1 reflection_max rgb 1 reflection_falloff 2", "",
       Rgb{1, 1, 1} * (0.1 * 0.75 + 0.25)},
      {"fresnel", "reflection_max rgb 1 reflection_type 1", "interior { ior 1.5 }",
       Rgb{1, 1, 1} * fresnel(c, n)},
      {"fresnel with dispersion", "reflection_max rgb 1 reflection_type 1",
       "interior { ior 1.5 dispersion " + num(d) + " }",
       {fresnel_by_channel(0), fresnel_by_channel(1), fresnel_by_channel(2)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string scene = "plane { " + plane_normal + ", " + plane_offset +
                              " pigment { rgb 0 } finish { ambient 0 diffuse 0 " + k.finish + " } " + k.interior +
                              " }\n" + ball;
    EXPECT_EQ(render(scene), bytes(k.expected));
  }
  // At normal incidence the falloff gives the minimum.
  EXPECT_EQ(render(mirror_scene({0, 0, 0}, "reflection_min rgb 0.1 reflection_max rgb 1")), bytes(BALL * 0.1));
  EXPECT_NE(bytes({fresnel_by_channel(0), 0, 0})[0], bytes({fresnel_by_channel(2), 0, 0})[0]);
}

// The camera inside a big clear ball of index 1.2 and inside a glass half-space of index
// 1.5 whose surface the ray meets at 50 degrees: the Fresnel share is that of light
// leaving the glass into the ball's interior, whichever of the two the camera's interior
// stack holds on top.
TEST_F(ReflectionRender, FresnelLeavingANestedInteriorUsesTheInteriorOutsideIt) {
  const double a = 50.0 * std::numbers::pi / 180.0;
  const double c = std::cos(a);
  const std::string glass = "plane { " + vec(0, std::sin(a), c) + ", " + num(10 * c) +
                            " pigment { rgb 0 } finish { ambient 0 diffuse 0 reflection_max rgb 1 reflection_type 1 }"
                            " interior { ior 1.5 } }\n";
  const std::string outer = "sphere { <0, 0, 0>, 1000 pigment { rgbt 1 } interior { ior 1.2 } }\n";
  // The mirrored ray, inside both, runs to a white ambient ball.
  const std::string ball = "sphere { " + vec(0, -10 * 2 * c * std::sin(a), 10 + 10 * (1 - 2 * c * c)) +
                           ", 3 pigment { rgb 1 } finish { ambient 1 diffuse 0 } }\n";
  const double expected = fresnel(c, 1.2 / 1.5);
  ASSERT_GT(expected, 0.05);
  EXPECT_EQ(render(glass + outer + ball), bytes(Rgb{1, 1, 1} * expected));
  EXPECT_EQ(render(outer + glass + ball), bytes(Rgb{1, 1, 1} * expected));
}

TEST_F(ReflectionRender, AnUnknownReflectionTypeStopsTheRender) {
  dir.write("scene.kln", std::string(PREAMBLE) + mirror_scene({0, 0, 0}, "reflection_type 2"));
  const RenderResult r = Render_In_Process({"+Iscene.kln", "-F"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("Illegal reflection_type."), std::string::npos) << r.fatal;
}

// A glass ball of radius 2 at z = 10, met along its axis: the ray passes straight through,
// filtered by the pigment at both surfaces and faded over the 4 units inside.
TEST_F(ReflectionRender, RefractionThroughABallAlongItsAxis) {
  const Rgb background = {0.9, 0.8, 0.6};
  const Rgb fade_colour = {0.5, 0.2, 1.0};
  const Rgb filter = {1, 0.5, 0.25};
  struct Case {
    const char* name;
    std::string pigment, interior;
    std::vector<std::string> options;
    Rgb expected;
  };
  const std::string fc = " fade_colour " + vec(fade_colour.r, fade_colour.g, fade_colour.b);
  const std::vector<Case> cases = {
      {"filter and fade power 2", "rgbf <1, 0.5, 0.25, 1>", "ior 1.5 fade_distance 2 fade_power 2" + fc, {},
       filter * filter * background * fade(4, 2, 2, fade_colour)},
      {"exponential fade", "rgbf <1, 0.5, 0.25, 1>", "ior 1.5 fade_distance 3 fade_power 1001" + fc, {},
       filter * filter * background * fade(4, 3, 1001, fade_colour)},
      {"fade power 0 halves towards the fade colour", "rgbf <1, 0.5, 0.25, 1>",
       "ior 1.5 fade_distance 2 fade_power 0" + fc, {},
       filter * filter * background * Rgb{(1 + fade_colour.r) / 2, (1 + fade_colour.g) / 2, (1 + fade_colour.b) / 2}},
      {"clear glass", "rgbt 1", "ior 1.5", {}, background},
      // The older finish value is the interior's refraction amount, applied at both surfaces.
      {"refraction amount", "rgbt 1 } finish { refraction 0.5", "ior 1.5", {}, background * 0.25},
      {"no refraction below quality 6", "rgbt 1", "ior 1.5", {"+Q5"}, {0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string scene = "background { " + rgb(background) + " }\nsphere { <0, 0, 10>, 2 pigment { " +
                              k.pigment + " } interior { " + k.interior + " } }\n";
    EXPECT_EQ(render(scene, k.options), bytes(k.expected));
  }
}

TEST_F(ReflectionRender, AnInteriorOfTheAtmospheresIndexPassesRaysOnAsTransmitted) {
  const std::string scene =
      "background { rgb <0.2, 0.4, 0.6> }\nsphere { <0, 0, 10>, 2 pigment { rgbt 1 } interior { ior 1 } }\n";
  EXPECT_EQ(render(scene, {"+V"}), bytes({0.2, 0.4, 0.6}));
  EXPECT_NE(last.statistics.find("Transmitted Rays:"), std::string::npos) << last.statistics;
  EXPECT_EQ(last.statistics.find("Refracted Rays:"), std::string::npos) << last.statistics;
}

// The camera inside a glass half-space whose surface the ray meets at (0, 0, 10): at 60
// degrees from the normal the ray cannot leave glass of index 1.5 and is mirrored back
// inside, where it sees the background without the pigment's filter; at 30 degrees it
// leaves, filtered.  Both fade over the 10 units travelled inside.  The half-filtering
// pigment is half opaque, so the surface adds half its ambient term.
TEST_F(ReflectionRender, TotalInternalReflectionSkipsThePigmentFilter) {
  const Rgb background = {0.9, 0.7, 0.5};
  const Rgb fade_colour = {0.2, 0.4, 0.6};
  const Rgb faded = background * fade(10, 5, 1, fade_colour);
  const Rgb ambient = Rgb{0.5, 0.5, 0.5} * (0.1 * 0.5);
  struct Case {
    double degrees;
    bool total;
    Rgb expected;
  };
  const double critical = std::asin(1 / 1.5) * 180 / std::numbers::pi;
  const std::vector<Case> cases = {{60, true, faded}, {30, false, faded * 0.5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.degrees);
    ASSERT_EQ(k.degrees > critical, k.total);
    const double a = k.degrees * std::numbers::pi / 180;
    const std::string scene = "background { " + rgb(background) + " }\nplane { " + vec(0, std::sin(a), std::cos(a)) +
                              ", " + num(10 * std::cos(a)) +
                              " pigment { rgbf <0.5, 0.5, 0.5, 1> } interior { ior 1.5 fade_distance 5 fade_power 1 "
                              "fade_colour " +
                              vec(fade_colour.r, fade_colour.g, fade_colour.b) + " } }\n";
    EXPECT_EQ(render(scene), bytes(ambient + k.expected));
  }
}

// Two mirrors facing each other at z = 10 and z = -10: every hit adds its ambient colour
// and reflects half of what lies beyond, until the trace level or the weight stops it.
TEST_F(ReflectionRender, TraceLevelAndBailoutCutTheMirrorRecursion) {
  const Rgb own = Rgb{0.6, 0.4, 0.2} * 0.5;
  const std::string mirror = " pigment { rgb <0.6, 0.4, 0.2> } finish { ambient 0.5 diffuse 0 reflection 0.5 } }\n";
  const std::string mirrors = "plane { <0, 0, -1>, -10" + mirror + "plane { <0, 0, 1>, -10" + mirror;
  struct Case {
    const char* name;
    std::string settings;
    int hits;
  };
  const std::vector<Case> cases = {
      {"one level", "max_trace_level 1", 1},
      {"three levels", "max_trace_level 3", 3},
      {"default: five levels", "", 5},
      // Reflected weights 0.5, 0.25, 0.125 pass a bailout of 0.1; 0.0625 does not.
      {"bailout before the level", "max_trace_level 10 adc_bailout 0.1", 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    double sum = 0, share = 1;
    for (int i = 0; i < k.hits; i++, share *= 0.5) sum += share;
    EXPECT_EQ(render("global_settings { " + k.settings + " }\n" + mirrors), bytes(own * sum));
  }
}

long counter(const std::string& statistics, const std::string& key) {
  const size_t at = statistics.find(key);
  return at == std::string::npos ? 0 : std::strtol(statistics.c_str() + at + key.size(), nullptr, 10);
}

// A blurred mirror in front of a plain background: whichever way each sample goes it sees
// the background, so the samples' average is the background times the reflection.  Facing
// a second blurred mirror, the reflections inside the first take one sample each.
TEST_F(ReflectionRender, BlurredReflectionAveragesItsSamplesAndDoesNotNest) {
  const Rgb background = {0.5, 0.7, 0.9};
  const std::string blurred = " pigment { rgb 0 } finish { ambient 0 diffuse 0 reflection 0.6 reflection_blur 0.2 "
                              "reflection_samples 8 } }\n";
  const std::string mirror = "plane { <0, 0, -1>, -10" + blurred;
  EXPECT_EQ(render("background { " + rgb(background) + " }\n" + mirror, {"+V"}), bytes(background * 0.6));
  EXPECT_EQ(counter(last.statistics, "Reflected Rays:"), 4 * 8) << last.statistics;

  // Per pixel: 8 blurred samples at level 2; each meets the other mirror and sends one ray
  // (level 3), which meets the first again and sends one more that the level cuts off.
  render("global_settings { max_trace_level 3 }\n" + mirror + "plane { <0, 0, 1>, -10" + blurred, {"+V"});
  EXPECT_EQ(counter(last.statistics, "Reflected Rays:"), 4 * (8 + 8 + 8)) << last.statistics;
}

// Dispersion along the axis of a clear ball: every coloured sample passes straight through,
// so the result is the background times the hues of the samples, scaled by 3 / count.
TEST_F(ReflectionRender, DispersionSumsItsColouredSamples) {
  const Rgb background = {0.5, 0.5, 0.5};
  auto hue = [](int i, int n) {
    const double t = static_cast<double>(i - 1) / (n - 1);
    double r = std::max(0.0, 0.9 - 2 * t), b = std::max(0.0, 1 - (1 - t) * 5 / 3);
    r = 1 - (1 - r) * (1 - r);
    b = 1 - (1 - b) * (1 - b);
    double g = 1 - r - b;
    if (t > 0.85) r = (t - 0.85) * 8;
    const double e = std::max(0.0, (t - 0.6) * (t - 0.1) * -4);
    return Rgb{r + e / 2, g + e, b};
  };
  for (int count : {3, 7}) {
    SCOPED_TRACE(count);
    Rgb sum = {0, 0, 0};
    for (int i = 1; i < count; i++) sum = sum + hue(i, count);  // count - 1 samples
    const std::string scene = "background { " + rgb(background) +
                              " }\nsphere { <0, 0, 10>, 2 pigment { rgbt 1 } interior { ior 1.5 dispersion 1.1 "
                              "disp_nelems " +
                              std::to_string(count) + " } }\n";
    EXPECT_EQ(render(scene), bytes(background * sum * (3.0 / count)));
  }
}

}  // namespace
