// Participating media through whole renders.  An orthographic camera at z = -5 looks along
// +z; the ray of pixel (x, y) starts at (cx + x / 8 - 0.5, cy + (7 - y) / 8 - 0.5, -5).  A
// hollow box of media from z = 0 to z = 2, wide enough for every ray, has a fully
// transmitting surface that shades nothing itself, so each ray crosses exactly 2 units of
// media before it reaches the background.  Each expected byte is worked out here from the
// rules of the media: transmittance e^(-extinction x length), emission x length, light
// scattered in as light x scattering x phase x length.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/portable_math.h"
#include "image_probe.h"
#include "scene_host.h"

namespace {

constexpr int SIZE = 8;
constexpr double LENGTH = 2.0;  // of media along every ray
using C3 = std::array<double, 3>;
const C3 BACKGROUND = {0.8, 0.6, 0.4};
const std::string EDITION = "#version unofficial Quorvan 0.7;\n";

struct PixelRay {
  double x, y;  // where the ray starts (z = -5)
};

PixelRay ray_of(int x, int y, double cx, double cy) {
  return {cx + static_cast<double>(x) / SIZE - 0.5, cy + (SIZE - 1.0 - y) / SIZE - 0.5};
}

std::string scene_with(const std::string& media_block, const std::string& extra, double cx = 0, double cy = 0,
                       bool hollow = true) {
  char camera[160];
  std::snprintf(camera, sizeof camera,
                "camera { orthographic location <%g, %g, -5> direction z up y right x }\n", cx, cy);
  return EDITION + camera + "background { rgb <0.8, 0.6, 0.4> }\n" +
         "box { <-3, -3, 0>, <3, 3, 2> pigment { rgbt 1 } finish { ambient 0 diffuse 0 } " +
         (hollow ? "hollow " : "") + "interior { " + media_block + " } }\n" + extra;
}

// The 8-bit sample of a value; one within a hair of a step may fall either side of it,
// since the engine works in single precision.
void expect_sample(int got, double value, const std::string& where) {
  const double v = std::clamp(value, 0.0, 1.0) * 255.0;
  const int low = static_cast<int>(std::floor(v - 0.02));
  const int high = std::min(255, static_cast<int>(std::floor(v + 0.02)));
  EXPECT_TRUE(got >= low && got <= high) << where << ": got " << got << ", expected " << v;
}

C3 transmitted(const C3& colour, const C3& extinction, double length) {
  C3 c;
  for (int k = 0; k < 3; k++) c[k] = colour[k] * kmath::exp(-extinction[k] * length);
  return c;
}

C3 plus(const C3& a, const C3& b, double k = 1.0) {
  return {a[0] + k * b[0], a[1] + k * b[1], a[2] + k * b[2]};
}

struct MediaCase {
  const char* name;
  std::string scene;
  double cx, cy;
  std::function<C3(const PixelRay&)> expected;
};

// Henyey-Greenstein, Rayleigh and the two Mie phases as the renderer weighs them.
double phase(int type, double c, double g = 0.0) {
  switch (type) {
    case 2: return (9.0 * kmath::pow(0.5 * (1 + c), 8) + 1) * 0.576655375;
    case 3: return (50.0 * kmath::pow(0.5 * (1 + c), 32) + 1) * 0.495714547;
    case 4: return (c * c + 1) * 0.799372013;
    case 5: return (1 - g * g) / kmath::pow(1 + g * g - 2 * g * c, 1.5);
    default: return 1.0;
  }
}

// A parallel light shining along (0, -1, 1) / sqrt(2): every point of the media sees it
// from the same direction, so the scattering angle is the same all along the ray.
const std::string PARALLEL_LIGHT = "light_source { <0, 10, -9> rgb 1 parallel point_at <0, 0, 1> }\n";
const double PARALLEL_COSINE = -1.0 / std::sqrt(2.0);  // (0, 1, -1) / sqrt(2) . z

std::vector<MediaCase> cases() {
  const C3 absorb = {0.5, 1.0, 0.25};
  const C3 glow = {0.1, 0.2, 0.05};
  const C3 sigma = {0.08, 0.1, 0.05};
  std::vector<MediaCase> list = {
      {"absorption method 1", scene_with("media { absorption <0.5, 1, 0.25> }", ""), 0, 0,
       [=](const PixelRay&) { return transmitted(BACKGROUND, absorb, LENGTH); }},
      {"absorption method 2 with samples and intervals",
       scene_with("media { absorption <0.5, 1, 0.25> method 2 intervals 4 samples 3 jitter 0.5 }", ""), 0, 0,
       [=](const PixelRay&) { return transmitted(BACKGROUND, absorb, LENGTH); }},
      {"absorption method 3", scene_with("media { absorption <0.5, 1, 0.25> method 3 samples 4 aa_level 2 }", ""),
       0, 0, [=](const PixelRay&) { return transmitted(BACKGROUND, absorb, LENGTH); }},
      {"emission adds emission times length", scene_with("media { emission <0.1, 0.2, 0.05> }", ""), 0, 0,
       [=](const PixelRay&) { return plus(BACKGROUND, glow, LENGTH); }},
      {"emission method 3 refined", scene_with("media { emission <0.1, 0.2, 0.05> method 3 samples 1 }", ""), 0, 0,
       [=](const PixelRay&) { return plus(BACKGROUND, glow, LENGTH); }},
      {"emission type 2 dims by its brightness",
       scene_with("media { emission { type 2, rgb <0.1, 0.2, 0.05> extinction 2 } }", ""), 0, 0,
       [=](const PixelRay&) {
         const double grey = (0.3 * 0.1 + 0.59 * 0.2 + 0.11 * 0.05) * 2;
         return plus(transmitted(BACKGROUND, {grey, grey, grey}, LENGTH), glow, LENGTH);
       }},
      {"two media in one interior add their extinction",
       scene_with("media { absorption <0.5, 0, 0> } media { absorption <0, 1, 0.25> }", ""), 0, 0,
       [=](const PixelRay&) { return transmitted(BACKGROUND, absorb, LENGTH); }},
      {"constant density scales the absorption",
       scene_with("media { absorption <0.5, 1, 0.25> density { rgb 0.5 } density { rgb <1, 0.5, 0.25> } }", ""), 0,
       0,
       [=](const PixelRay&) {
         return transmitted(BACKGROUND, {0.5 * 0.5, 1 * 0.25, 0.25 * 0.125}, LENGTH);
       }},
      {"density pattern across the rays",
       scene_with("media { absorption 1 density { gradient x color_map { [0 rgb 0] [1 rgb 1] } } }", ""), 0, 0,
       [=](const PixelRay& r) {
         const double d = std::fabs(r.x);  // the gradient's value at |x| below 1
         return transmitted(BACKGROUND, {d, d, d}, LENGTH);
       }},
      {"scaled density pattern",
       scene_with("media { absorption 1 density { gradient x color_map { [0 rgb 0] [1 rgb 1] } } scale 2 }", ""),
       0, 0,
       [=](const PixelRay& r) {
         const double d = std::fabs(r.x) / 2;
         return transmitted(BACKGROUND, {d, d, d}, LENGTH);
       }},
      {"isotropic scattering from a point light",
       scene_with("media { scattering { 1, rgb <0.08, 0.1, 0.05> extinction 0 } }",
                  "light_source { <0, 10, 1> rgb 1 }\n"),
       0, 0, [=](const PixelRay&) { return plus(BACKGROUND, sigma, LENGTH); }},
      {"scattering from a light without media_interaction adds nothing",
       scene_with("media { scattering { 1, rgb <0.08, 0.1, 0.05> extinction 0 } }",
                  "light_source { <0, 10, 1> rgb 1 media_interaction off }\n"),
       0, 0, [=](const PixelRay&) { return BACKGROUND; }},
      {"scattering in a light group that excludes the light",
       scene_with("media { scattering { 1, rgb <0.08, 0.1, 0.05> extinction 0 } light_group \"other\" }",
                  "light_source { <0, 10, 1> rgb 1 }\n"),
       0, 0, [=](const PixelRay&) { return BACKGROUND; }},
      {"scattering also dims", scene_with("media { scattering { 1, rgb <0.08, 0.1, 0.05> } }", ""), 0, 0,
       [=](const PixelRay&) { return transmitted(BACKGROUND, sigma, LENGTH); }},
  };
  struct PhaseCase {
    const char* name;
    int type;
    double g;
  };
  static const PhaseCase phases[] = {{"Mie hazy phase", 2, 0},
                                     {"Mie murky phase", 3, 0},
                                     {"Rayleigh phase", 4, 0},
                                     {"Henyey-Greenstein phase", 5, 0.5},
                                     {"Henyey-Greenstein phase backwards", 5, -0.3}};
  for (const PhaseCase& p : phases) {
    char block[160];
    if (p.type == 5)
      std::snprintf(block, sizeof block,
                    "media { scattering { 5, rgb <0.08, 0.1, 0.05> eccentricity %g extinction 0 } }", p.g);
    else
      std::snprintf(block, sizeof block, "media { scattering { %d, rgb <0.08, 0.1, 0.05> extinction 0 } }", p.type);
    const double weight = phase(p.type, PARALLEL_COSINE, p.g);
    list.push_back({p.name, scene_with(block, PARALLEL_LIGHT), 0, 0,
                    [=](const PixelRay&) { return plus(BACKGROUND, sigma, LENGTH * weight); }});
  }
  // A cylinder light down the y axis through (0, 0, 1) with an even beam of radius 0.5: a ray
  // at x crosses the beam over 2 sqrt(0.25 - x^2) and scatters only there.
  list.push_back({"scattering only inside a cylinder light's beam",
                  scene_with("media { scattering { 1, rgb <0.08, 0.1, 0.05> extinction 0 } method 2 intervals 20 }",
                             "light_source { <0, 10, 1> rgb 1 cylinder point_at <0, 0, 1> radius 0.5 falloff 0.5 "
                             "tightness 0 }\n"),
                  0, 0, [=](const PixelRay& r) {
                    const double inside = r.x * r.x < 0.25 ? 2 * std::sqrt(0.25 - r.x * r.x) : 0.0;
                    return plus(BACKGROUND, sigma, inside);
                  }});
  // Moving the object moves its media's densities with it.
  list.push_back({"object translate moves the density",
                  scene_with("media { absorption 1 density { gradient x color_map { [0 rgb 0] [1 rgb 1] } } }",
                             "", 0, 0) ,
                  0, 0, [=](const PixelRay& r) {
                    const double d = std::fabs(r.x - 0.25);
                    return transmitted(BACKGROUND, {d, d, d}, LENGTH);
                  }});
  list.back().scene.insert(list.back().scene.rfind("}"), " translate <0.25, 0, 0> ");
  // Density maps: the pattern's value v picks between the entries' densities, and an entry
  // may be a patterned density of its own.
  const C3 far = {1.0, 0.5, 0.25};
  list.push_back({"density map blends its densities",
                  scene_with("media { absorption 1 density { gradient x density_map { [0 rgb 0.2] [1 rgb <1, 0.5, "
                             "0.25>] } } }",
                             ""),
                  0, 0, [=](const PixelRay& r) {
                    const double v = std::fabs(r.x);
                    C3 rho;
                    for (int k = 0; k < 3; k++) rho[k] = 0.2 + v * (far[k] - 0.2);
                    return transmitted(BACKGROUND, rho, LENGTH);
                  }});
  list.push_back({"declared density map",
                  scene_with("media { absorption 1 density { gradient x density_map { DM } } }", ""), 0, 0,
                  list.back().expected});
  list.back().scene.insert(EDITION.size(), "#declare DM = density_map { [0 rgb 0.2] [1 rgb <1, 0.5, 0.25>] }\n");
  list.push_back({"density map entry with a pattern of its own",
                  scene_with("media { absorption 1 density { gradient x density_map { [0 rgb 1] [1 gradient y "
                             "color_map { [0 rgb 0] [1 rgb 1] }] } } }",
                             ""),
                  0, 0, [=](const PixelRay& r) {
                    const double v = std::fabs(r.x), d = (1 - v) + v * std::fabs(r.y);
                    return transmitted(BACKGROUND, {d, d, d}, LENGTH);
                  }});
  // A checker of densities, its cells 0.5 wide in x, 1 in y and 4 in z: along each ray (z
  // from 0 to 2) one cell, the parity of floor(2x) + floor(y) with the pattern's small bias.
  auto checker_cell = [](const PixelRay& r) {
    const auto odd = [](double a) { return (static_cast<long>(std::floor(a + 0.001)) & 1) != 0; };
    return odd(r.x / 0.5) != odd(r.y);
  };
  list.push_back({"checker list of densities",
                  scene_with("media { absorption 1 density { checker density { rgb 0.2 } density { rgb <1, 0.5, "
                             "0.25> } scale <0.5, 1, 4> } }",
                             ""),
                  0, 0, [=](const PixelRay& r) {
                    return checker_cell(r) ? transmitted(BACKGROUND, far, LENGTH)
                                           : transmitted(BACKGROUND, {0.2, 0.2, 0.2}, LENGTH);
                  }});
  list.push_back({"checker list with one density given",
                  scene_with("media { absorption 1 density { checker density { rgb 0.2 } scale <0.5, 1, 4> } }", ""),
                  0, 0, [=](const PixelRay& r) {
                    return checker_cell(r) ? BACKGROUND : transmitted(BACKGROUND, {0.2, 0.2, 0.2}, LENGTH);
                  }});
  list.push_back({"media of an object that is not hollow are not seen",
                  scene_with("media { absorption <0.5, 1, 0.25> }", "", 0, 0, false), 0, 0,
                  [=](const PixelRay&) { return BACKGROUND; }});
  return list;
}

class MediaRender : public ::testing::TestWithParam<MediaCase> {
 protected:
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }
};

TEST_P(MediaRender, EveryPixelFollowsTheRules) {
  const MediaCase& c = GetParam();
  ScopedTempDir dir;
  dir.write("scene.kln", c.scene);
  const ProbeImage image = Render_Scene_PPM(dir);
  ASSERT_TRUE(image.ok());
  ASSERT_EQ(image.width, SIZE);
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      const C3 want = c.expected(ray_of(x, y, c.cx, c.cy));
      for (int k = 0; k < 3; k++)
        expect_sample(image.at(x, y, k), want[k],
                      std::string(c.name) + " pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                          std::to_string(k));
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, MediaRender, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<MediaCase>& info) {
                           std::string s;
                           for (const char* p = info.param.name; *p != '\0'; p++)
                             s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return s;
                         });

// A plane z = 4 facing the camera, lit by a light at the origin through absorbing
// atmospheric media.  The camera ray crosses 9 units of media; with media_attenuation the
// light reaching a point P is dimmed over |P|, without it the light arrives whole.
class MediaAttenuation : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }
};

TEST_P(MediaAttenuation, LightRaysThroughAtmosphericMedia) {
  const bool attenuate = GetParam();
  const double a = 0.05;
  ScopedTempDir dir;
  dir.write("scene.kln", std::string("camera { orthographic location <0, 0, -5> direction z up y right x }\n") +
                             "media { absorption 0.05 }\n"
                             "plane { -z, -4 pigment { rgb 1 } finish { ambient 0 diffuse 1 } }\n"
                             "light_source { <0, 0, 0> rgb 1 " +
                             (attenuate ? "media_attenuation on" : "") + " }\n");
  const ProbeImage image = Render_Scene_PPM(dir);
  ASSERT_TRUE(image.ok());
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      const PixelRay p = ray_of(x, y, 0, 0);
      const double to_light = std::sqrt(p.x * p.x + p.y * p.y + 16.0);
      const double cosine = 4.0 / to_light;
      const double light = attenuate ? kmath::exp(-a * to_light) : 1.0;
      const double want = kmath::exp(-a * 9.0) * cosine * light;
      for (int k = 0; k < 3; k++)
        expect_sample(image.at(x, y, k), want,
                      "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + std::to_string(k));
    }
}

INSTANTIATE_TEST_SUITE_P(Both, MediaAttenuation, ::testing::Bool());

// A light whose rays cross a hollow box of absorbing media: the shadow filter dims the light
// by e^(-absorption x the length inside the box), whatever media_attenuation says.
TEST(MediaShadow, LightRaysThroughInteriorMedia) {
  ScopedTempDir dir;
  dir.write("scene.kln",
            EDITION + "camera { orthographic location <0, 0, -5> direction z up y right x }\n" +
                "plane { -z, -4 pigment { rgb 1 } finish { ambient 0 diffuse 1 } }\n"
                "box { <-3, -3, 1>, <3, 3, 2> pigment { rgbt 1 } finish { ambient 0 diffuse 0 } hollow no_image "
                "interior { media { absorption <0.5, 0.25, 1> } } }\n"
                "light_source { <0, 0, 0> rgb 1 }\n");
  const ProbeImage image = Render_Scene_PPM(dir);
  ASSERT_TRUE(image.ok());
  const double absorption[3] = {0.5, 0.25, 1.0};
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      const PixelRay p = ray_of(x, y, 0, 0);
      const double to_light = std::sqrt(p.x * p.x + p.y * p.y + 16.0);
      const double cosine = 4.0 / to_light;
      const double inside = to_light / 4.0;  // the slab z = 1..2 along the ray to the light
      for (int k = 0; k < 3; k++)
        expect_sample(image.at(x, y, k), cosine * kmath::exp(-absorption[k] * inside),
                      "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + std::to_string(k));
    }
  EXPECT_EQ(Mem_Live_Count(), 0);
}

// A camera inside an object that is not hollow is warned about; its media are not seen.
TEST(MediaHollow, CameraInsideANonHollowObjectWarns) {
  ScopedTempDir dir;
  dir.write("scene.kln", "camera { location <0, 0, 0> direction z up y right x }\n"
                         "background { rgb <0.8, 0.6, 0.4> }\n"
                         "sphere { 0, 5 pigment { rgbt 1 } finish { ambient 0 diffuse 0 } "
                         "interior { media { absorption 1 } } }\n");
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W2", "+H2", "-D", "+FP", "-A", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_NE(r.warning.find("Camera is inside a non-hollow object.\nFog and participating media may not work as "
                           "expected.\n"),
            std::string::npos)
      << r.warning;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  for (int k = 0; k < 3; k++) expect_sample(image.at(0, 0, k), BACKGROUND[k], "channel " + std::to_string(k));
  EXPECT_EQ(Mem_Live_Count(), 0);
}

}  // namespace

namespace {

// A density file of 2 x 1 x 1 voxels, 64 and 255, stretched over x = -1..1 of the box:
// nearest sampling gives the left half of the picture 64 / 255 of the absorption and the
// right half all of it; trilinear sampling runs from 64 / 255 at x = -1 to 1 at x = 1.
// The interpolation may be given anywhere in the density, as may the density_file itself.
struct DensityFileCase {
  const char* name;
  const char* density;
  bool trilinear;
  const char* declarations = "";
};

class MediaDensityFile : public ::testing::TestWithParam<DensityFileCase> {};

TEST_P(MediaDensityFile, VoxelsScaleTheAbsorption) {
  ScopedTempDir dir;
  dir.write("grid.df3", std::string("\0\2\0\1\0\1", 6) + std::string(1, static_cast<char>(64)) +
                            std::string(1, static_cast<char>(255)));
  std::string scene = scene_with(std::string("media { absorption 1 density { ") + GetParam().density + " } }", "");
  scene.insert(EDITION.size(), GetParam().declarations);
  dir.write("scene.kln", scene);
  const ProbeImage image = Render_Scene_PPM(dir);
  ASSERT_TRUE(image.ok());
  // The grid covers y and z 0..1 only: rays through it run at y in 0..0.375 (rows 0 to 3
  // from the bottom), and each crosses z 0..1 of it, one unit.
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      const PixelRay p = ray_of(x, y, 0, 0);
      double rho = 0.0;
      const double along = (p.x + 1.0) / 2.0;  // across the grid
      if (p.y >= 0.0) rho = GetParam().trilinear ? (64.0 * (1 - along) + 255.0 * along) / 255.0 : p.x < 0.0 ? 64.0 / 255.0 : 1.0;
      for (int k = 0; k < 3; k++)
        expect_sample(image.at(x, y, k), BACKGROUND[k] * kmath::exp(-rho * 1.0),
                      "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + std::to_string(k));
    }
  EXPECT_EQ(Mem_Live_Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Densities, MediaDensityFile,
    ::testing::Values(
        DensityFileCase{"Nearest", "density_file df3 \"grid\" interpolate 0 scale <2, 1, 1> translate <-1, 0, 0>", false},
        DensityFileCase{"TrilinearAfterTheTransforms",
                        "density_file df3 \"grid\" scale <2, 1, 1> translate <-1, 0, 0> interpolate 1", true},
        DensityFileCase{"OnACopyOfADeclaredDensity", "D scale <2, 1, 1> interpolate 1 translate <-1, 0, 0>", true,
                        "#declare D = density { density_file df3 \"grid\" }\n"},
        DensityFileCase{"InADensityMap",
                        "gradient y density_map { [0 density_file df3 \"grid\" interpolate 1] [1 density_file df3 "
                        "\"grid\" interpolate 1] } scale <2, 1, 1> translate <-1, 0, 0>",
                        true}),
    [](const ::testing::TestParamInfo<DensityFileCase>& info) { return std::string(info.param.name); });

}  // namespace
