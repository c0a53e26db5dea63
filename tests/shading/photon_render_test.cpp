// Photons through whole renders: a glass sphere's caustic, a mirror's light patch, the photon
// map file, the statistics and the photon keywords.  Pixels lit straight by the light are
// worked out from the diffuse rule at the plane point each pixel's camera ray meets
// (gamma correction off), so the photon light shows as what exceeds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/memory.h"
#include "image_probe.h"
#include "scene_host.h"

namespace {

namespace fs = std::filesystem;

constexpr int W = 64, H = 48;
constexpr double DIFFUSE = 0.8;

const std::string PREAMBLE = "#version unofficial Quorvan 0.7;\n";
const std::string CAMERA = "camera { location <0, 2, -6> look_at <0, 0, 0> angle 60 }\n";
const std::string FLOOR = "plane { y, 0 pigment { rgb 1 } finish { ambient 0 diffuse 0.8 } %s }\n";
const std::string GLASS =
    "sphere { <0, 1.5, 0>, 1 pigment { rgbf <1, 1, 1, 1> } finish { ambient 0 diffuse 0 }\n"
    "  interior { ior 1.5 } photons { target refraction on reflection off } }\n";
const std::string LIGHT = "light_source { <0, 10, 0> rgb 1 }\n";

std::string photons_block(const std::string& settings) {
  return "global_settings { assumed_gamma 2.2 photons { " + settings + " } }\n";
}

std::string with_floor(const std::string& floor_modifiers) {
  std::string floor = FLOOR;
  floor.replace(floor.find("%s"), 2, floor_modifiers);
  return floor;
}

// The glass sphere and the floor under the given light.
std::string lit_by(const std::string& light, const std::string& settings = "spacing 0.05",
                   const std::string& floor_modifiers = "") {
  return PREAMBLE + photons_block(settings) + CAMERA + light + with_floor(floor_modifiers) + GLASS;
}

// The glass sphere over the floor under a light straight above it.  A ball lens of index
// 1.5 and radius 1 focuses light 1.5 below its centre, that is on the floor right under it.
std::string caustic_scene(const std::string& settings, const std::string& floor_modifiers = "") {
  const std::string global =
      settings.empty() ? "global_settings { assumed_gamma 2.2 }\n" : photons_block(settings);
  return PREAMBLE + global + CAMERA + LIGHT + with_floor(floor_modifiers) + GLASS;
}

struct Render {
  RenderResult result;
  ProbeImage image;
  std::string bytes;
};

Render render(const ScopedTempDir& dir, const std::string& scene, const std::string& output = "out.ppm") {
  dir.write("scene.kln", scene);
  Render r;
  r.result = Render_In_Process({"+Iscene.kln", "+W" + std::to_string(W), "+H" + std::to_string(H), "-D", "-A",
                                "+FP", "+O" + output});
  r.image = Read_PPM_Probe((dir.path() / output).string());
  std::ifstream in(dir.path() / output, std::ios::binary);
  r.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

// The camera ray of pixel (x, y): location <0, 2, -6> looking at the origin, a 60 degree
// view over the default right vector 4/3 (the image's aspect).
struct Vec3 {
  double x, y, z;
};
Vec3 pixel_on_floor(int x, int y) {
  const double dl = std::sqrt(40.0);
  const Vec3 d = {0, -2 / dl, 6 / dl};  // unit direction
  const Vec3 up = {0, 6 / dl, 2 / dl};  // unit, perpendicular to it in the y-z plane
  const double right = 4.0 / 3.0;
  const double length = 0.5 * right / std::tan(30.0 * M_PI / 180.0);
  const double u = static_cast<double>(x) / W - 0.5;
  const double v = static_cast<double>(H - 1 - y) / H - 0.5;
  const Vec3 ray = {u * right, length * d.y + v * up.y, length * d.z + v * up.z};
  const double t = -2.0 / ray.y;
  return {ray.x * t, 0.0, -6.0 + ray.z * t};
}

// The byte of a floor point lit straight from <0, 10, 0>.
int lit_floor_byte(const Vec3& p) {
  const double dx = -p.x, dy = 10.0, dz = -p.z;
  const double c = dy / std::sqrt(dx * dx + dy * dy + dz * dz);
  return static_cast<int>(std::floor(static_cast<float>(DIFFUSE * c) * 255.0));
}

int red(const Render& r, int x, int y) { return r.image.at(x, y, 0); }

// The first number after a statistics label ("" when the line is absent: the counter is 0).
long counter(const RenderResult& r, const std::string& label) {
  const size_t at = r.statistics.find(label);
  if (at == std::string::npos) return 0;
  return std::strtol(r.statistics.c_str() + at + label.size(), nullptr, 10);
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int32_t map_count(const std::string& file, size_t offset) {
  int32_t n = -1;
  if (file.size() >= offset + 4) std::memcpy(&n, file.data() + offset, 4);
  return n;
}

// The caustic spot: the floor point right under the sphere, and a point beside the shadow.
constexpr int SPOT_X = 32, SPOT_Y = 24;
constexpr int BESIDE_X = 54, BESIDE_Y = 24;

class PhotonRender : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0); }
};

TEST_F(PhotonRender, RefractingSphereThrowsACausticOnlyWithPhotons) {
  ScopedTempDir dir;
  const Render off = render(dir, caustic_scene(""));
  ASSERT_EQ(off.result.code, 0) << off.result.messages;
  const Render on = render(dir, caustic_scene("spacing 0.01"));
  ASSERT_EQ(on.result.code, 0) << on.result.messages;
  ASSERT_TRUE(off.image.ok() && on.image.ok());

  const int beside = lit_floor_byte(pixel_on_floor(BESIDE_X, BESIDE_Y));
  const int under = lit_floor_byte(pixel_on_floor(SPOT_X, SPOT_Y));
  // Without photons the clear glass lets the light through unbent: the spot is lit like
  // the floor beside it, by the diffuse rule alone.
  EXPECT_NEAR(red(off, BESIDE_X, BESIDE_Y), beside, 1);
  EXPECT_NEAR(red(off, SPOT_X, SPOT_Y), under, 1);
  // With photons the floor beside the shadow is unchanged and the spot is far brighter.
  EXPECT_NEAR(red(on, BESIDE_X, BESIDE_Y), beside, 1);
  EXPECT_GT(red(on, SPOT_X, SPOT_Y), red(on, BESIDE_X, BESIDE_Y) + 25);
  EXPECT_GT(red(on, SPOT_X, SPOT_Y), red(off, SPOT_X, SPOT_Y) + 25);
  // The target's shadow is left to the photons: the rim of the shadow, where the lens
  // sends no light, is dark.
  bool dark = false;
  for (int x = SPOT_X - 14; x < SPOT_X; x++) dark = dark || red(on, x, SPOT_Y) < 20;
  EXPECT_TRUE(dark);

  EXPECT_GT(counter(on.result, "Number of photons shot:"), 0);
  EXPECT_GT(counter(on.result, "Surface photons stored:"), 0);
  EXPECT_GT(counter(on.result, "Gather function called:"), 0);
  EXPECT_NE(on.result.statistics.find("Time For Photon: "), std::string::npos);
  EXPECT_EQ(counter(off.result, "Number of photons shot:"), 0);
}

TEST_F(PhotonRender, FloorThatIgnoresPhotonsKeepsItsPlainShadow) {
  ScopedTempDir dir;
  const Render off = render(dir, caustic_scene(""));
  const Render ignoring = render(dir, caustic_scene("spacing 0.02", "photons { ignore_photons }"));
  ASSERT_EQ(ignoring.result.code, 0) << ignoring.result.messages;
  EXPECT_EQ(ignoring.bytes, off.bytes);
}

TEST_F(PhotonRender, SavedMapLoadsToTheSamePicture) {
  ScopedTempDir dir;
  const Render saved = render(dir, caustic_scene("spacing 0.02 save_file \"caustic.phm\""), "saved.ppm");
  ASSERT_EQ(saved.result.code, 0) << saved.result.messages;
  const std::string file = file_bytes(dir.path() / "caustic.phm");
  ASSERT_FALSE(file.empty());
  // Surface photons in the file as counted by the statistics, then empty global and media maps.
  const long stored = counter(saved.result, "Surface photons stored:");
  EXPECT_GT(stored, 0);
  EXPECT_EQ(map_count(file, 0), stored);
  EXPECT_EQ(file.size(), 3 * 12 + 20 * static_cast<size_t>(stored));
  EXPECT_EQ(map_count(file, 12 + 20 * static_cast<size_t>(stored)), 0);

  const Render loaded = render(dir, caustic_scene("spacing 0.02 load_file \"caustic.phm\""), "loaded.ppm");
  ASSERT_EQ(loaded.result.code, 0) << loaded.result.messages;
  EXPECT_NE(loaded.result.status.find("Loading Photon Maps..."), std::string::npos);
  EXPECT_EQ(counter(loaded.result, "Number of photons shot:"), 0);
  EXPECT_EQ(loaded.bytes, saved.bytes);

  // A file that ends after the surface map loads with empty global and media maps.
  dir.write("surface.phm", file.substr(0, 12 + 20 * static_cast<size_t>(stored)));
  const Render surface_only = render(dir, caustic_scene("spacing 0.02 load_file \"surface.phm\""), "surface.ppm");
  ASSERT_EQ(surface_only.result.code, 0) << surface_only.result.messages;
  EXPECT_EQ(surface_only.bytes, saved.bytes);
}

TEST_F(PhotonRender, PhotonFileMessages) {
  ScopedTempDir dir;
  // Nothing to shoot at: no photons, so nothing is saved.
  const std::string no_target = PREAMBLE + photons_block("save_file \"none.phm\"") + CAMERA + LIGHT + with_floor("");
  const Render nothing = render(dir, no_target);
  ASSERT_EQ(nothing.result.code, 0) << nothing.result.messages;
  EXPECT_NE(nothing.result.warning.find("Could not save photon map - no photons!\n"), std::string::npos)
      << nothing.result.warning;
  EXPECT_FALSE(fs::exists(dir.path() / "none.phm"));

  // A save into a folder that does not exist warns and the render goes on.
  const Render unsaved = render(dir, caustic_scene("spacing 0.05 save_file \"no/such/dir/x.phm\""));
  EXPECT_EQ(unsaved.result.code, 0);
  EXPECT_NE(unsaved.result.warning.find("Could not save photon map.\n"), std::string::npos);

  const Render good = render(dir, caustic_scene("spacing 0.05 save_file \"good.phm\""));
  ASSERT_EQ(good.result.code, 0);
  const std::string file = file_bytes(dir.path() / "good.phm");
  ASSERT_GT(file.size(), 100u);
  std::string bad_axis = file;
  bad_axis[12 + 16] = 7;  // the first photon's split axis
  std::string bad_count = file;
  const int32_t negative = -5;
  std::memcpy(bad_count.data(), &negative, 4);
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {{"short.phm", file.substr(0, file.size() / 2)},
                 {"header.phm", file.substr(0, 6)},
                 {"axis.phm", bad_axis},
                 {"count.phm", bad_count},
                 {"empty.phm", ""}};
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.name);
    dir.write(d.name, d.bytes);
    const Render r = render(dir, caustic_scene(std::string("load_file \"") + d.name + "\""));
    EXPECT_EQ(r.result.code, 1);
    EXPECT_NE(r.result.fatal.find(std::string("Could not load photon map (") + d.name + ")\n"), std::string::npos)
        << r.result.fatal;
  }
  const Render missing = render(dir, caustic_scene("load_file \"missing.phm\""));
  EXPECT_EQ(missing.result.code, 1);
  EXPECT_NE(missing.result.fatal.find("Could not load photon map (missing.phm)\n"), std::string::npos);
}

// A mirror beside the light's place reflects it onto the floor: a patch of extra light.
std::string mirror_scene(bool photons) {
  return PREAMBLE + (photons ? photons_block("spacing 0.02") : "global_settings { assumed_gamma 2.2 }\n") +
         "camera { location <0, 3, -8> look_at <0, 0, 0> angle 60 }\n"
         "light_source { <-5, 5, 0> rgb 1 }\n" +
         with_floor("") +
         "box { <2, 0, -2>, <2.2, 4, 2> pigment { rgb 0 } finish { ambient 0 diffuse 0 reflection 1 }\n"
         "  photons { target reflection on } }\n";
}

TEST_F(PhotonRender, MirrorThrowsALightPatch) {
  ScopedTempDir dir;
  const Render off = render(dir, mirror_scene(false));
  const Render on = render(dir, mirror_scene(true));
  ASSERT_EQ(on.result.code, 0) << on.result.messages;
  EXPECT_GT(counter(on.result, "Surface photons stored:"), 0);
  // The origin of the floor sees the light's mirror image at <9, 5, 0> through the mirror
  // (the line from it meets x = 2 at height 1.1): it is lit twice with photons.
  const int x = W / 2, y = H / 2;
  EXPECT_GT(red(on, x, y), red(off, x, y) + 15);
}

TEST_F(PhotonRender, MatteTargetStoresNothing) {
  ScopedTempDir dir;
  const std::string scene = PREAMBLE + photons_block("spacing 0.05") + CAMERA + LIGHT + with_floor("") +
                            "sphere { <0, 1.5, 0>, 1 pigment { rgb 1 } photons { target reflection on } }\n";
  const Render r = render(dir, scene);
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  EXPECT_GT(counter(r.result, "Number of photons shot:"), 0);
  EXPECT_EQ(counter(r.result, "Surface photons stored:"), 0);
}

TEST_F(PhotonRender, ObjectsBetweenTheLightAndTheTarget) {
  ScopedTempDir dir;
  // A thin box over the sphere stops its photons unless it lets them pass.
  const auto scene = [](const std::string& box_photons) {
    return caustic_scene("spacing 0.05") + "box { <-3, 5, -3>, <3, 5.1, 3> pigment { rgbf <1, 1, 1, 1> } " +
           box_photons + " }\n";
  };
  const Render blocked = render(dir, scene(""));
  const Render passing = render(dir, scene("photons { pass_through }"));
  ASSERT_EQ(blocked.result.code, 0) << blocked.result.messages;
  ASSERT_EQ(passing.result.code, 0) << passing.result.messages;
  EXPECT_EQ(counter(blocked.result, "Surface photons stored:"), 0);
  EXPECT_GT(counter(passing.result, "Surface photons stored:"), 0);
}

TEST_F(PhotonRender, LightsThatShootAndLightsThatDoNot) {
  ScopedTempDir dir;
  const Render none = render(dir, lit_by("light_source { <0, 10, 0> rgb 1 shadowless }\n"));
  ASSERT_EQ(none.result.code, 0) << none.result.messages;
  EXPECT_EQ(counter(none.result, "Number of photons shot:"), 0);

  const Render p = render(dir, lit_by("light_source { <0, 10, 0> rgb 1 parallel point_at <0, 0, 0> }\n"));
  ASSERT_EQ(p.result.code, 0) << p.result.messages;
  EXPECT_NE(p.result.warning.find("Parallel lights not supported by photons. Using a point source instead.\n"),
            std::string::npos);
  EXPECT_GT(counter(p.result, "Surface photons stored:"), 0);

  const Render c =
      render(dir, lit_by("light_source { <0, 10, 0> rgb 1 cylinder point_at <0, 0, 0> radius 2 falloff 3 }\n"));
  ASSERT_EQ(c.result.code, 0) << c.result.messages;
  EXPECT_NE(c.result.warning.find("Cylinder lights do not work perfectly with photons.\n"), std::string::npos);

  // A spot light aimed away from the target shoots photons that carry nothing.
  const Render s =
      render(dir, lit_by("light_source { <0, 10, 0> rgb 1 spotlight point_at <0, 20, 0> radius 10 falloff 20 }\n"));
  ASSERT_EQ(s.result.code, 0) << s.result.messages;
  EXPECT_GT(counter(s.result, "Number of photons shot:"), 0);
  EXPECT_EQ(counter(s.result, "Surface photons stored:"), 0);

  // A light that does not light the floor leaves no photons on it.
  const Render g =
      render(dir, lit_by("light_source { <0, 10, 0> rgb 1 groups \"glass\" }\n", "spacing 0.05", "light_group \"floor\""));
  ASSERT_EQ(g.result.code, 0) << g.result.messages;
  const Render all = render(dir, lit_by(LIGHT));
  EXPECT_LT(counter(g.result, "Surface photons stored:"), counter(all.result, "Surface photons stored:"));
}

TEST_F(PhotonRender, SplitUnionsAreShotAtPartByPart) {
  ScopedTempDir dir;
  const auto run = [&](const std::string& split) {
    dir.write("scene.kln", PREAMBLE + photons_block("spacing 0.05") + CAMERA + LIGHT + with_floor("") +
                               "union { sphere { <-1.5, 1.5, 0>, 1 } sphere { <1.5, 1.5, 0>, 1 }\n"
                               "  bounded_by { box { <-2.6, 0.4, -1.1>, <2.6, 2.6, 1.1> } } " +
                               split +
                               "\n  pigment { rgbf 1 } interior { ior 1.5 } photons { target refraction on } }\n");
    const RenderResult r = Render_In_Process({"+Iscene.kln", "+W16", "+H12", "-D", "-A", "-F", "+SU"});
    EXPECT_EQ(r.code, 0) << r.messages;
    return r;
  };
  const RenderResult split = run("");
  const RenderResult whole = run("split_union off");
  EXPECT_NE(split.warning.find("Bounded CSG union split."), std::string::npos) << split.warning;
  // Split, each sphere is a target of its own, aimed at by a cone of its own.
  EXPECT_GT(counter(split, "Surface photons stored:"), 0);
  EXPECT_GT(counter(whole, "Surface photons stored:"), 0);
  EXPECT_NE(counter(split, "Number of photons shot:"), counter(whole, "Number of photons shot:"));
}

TEST_F(PhotonRender, CountSetsTheSpacing) {
  ScopedTempDir dir;
  const Render small = render(dir, caustic_scene("count 2000"));
  const Render large = render(dir, caustic_scene("count 4000"));
  ASSERT_EQ(small.result.code, 0) << small.result.messages;
  const double a = counter(small.result, "Number of photons shot:");
  const double b = counter(large.result, "Number of photons shot:");
  ASSERT_GT(a, 0);
  EXPECT_NEAR(b / a, 2.0, 0.3);
}

TEST_F(PhotonRender, ShootingSettings) {
  ScopedTempDir dir;
  const auto stats = [&](const std::string& settings) {
    const Render r = render(dir, lit_by(LIGHT, settings));
    EXPECT_EQ(r.result.code, 0) << r.result.messages;
    return r.result;
  };
  // The outer rings of the target's bounding sphere miss the sphere: autostop 0 ends there,
  // autostop 1 never does.
  EXPECT_LT(counter(stats("spacing 0.05 autostop 0"), "Number of photons shot:"),
            counter(stats("spacing 0.05 autostop 1"), "Number of photons shot:"));
  // One trace level: the refracted photon is never traced, so nothing is stored.
  const RenderResult shallow = stats("spacing 0.05 max_trace_level 1");
  EXPECT_GT(counter(shallow, "Number of photons shot:"), 0);
  EXPECT_EQ(counter(shallow, "Surface photons stored:"), 0);
  // A bailout above every photon's weight stops them at the first refraction too.
  EXPECT_EQ(counter(stats("spacing 0.05 adc_bailout 2"), "Surface photons stored:"), 0);
  // Shot twice, the same photons land in the same places.
  EXPECT_EQ(stats("spacing 0.05").statistics, stats("spacing 0.05").statistics);
}

TEST_F(PhotonRender, DispersionSplitsPhotonsByTheLightsColours) {
  ScopedTempDir dir;
  const auto stored = [&](const std::string& interior) {
    const Render r = render(dir, PREAMBLE + photons_block("spacing 0.05") + CAMERA +
                                     "light_source { <0, 10, 0> rgb 1 color_map { [0.4 rgb <1, 0, 0>] "
                                     "[0.3 rgb <0, 1, 0>] [0.3 rgb <0, 0, 1>] } }\n" +
                                     with_floor("") +
                                     "sphere { <0, 1.5, 0>, 1 pigment { rgbf 1 } interior { " + interior +
                                     " } photons { target refraction on reflection off } }\n");
    EXPECT_EQ(r.result.code, 0) << r.result.messages;
    return static_cast<double>(counter(r.result, "Surface photons stored:"));
  };
  const double plain = stored("ior 1.5");
  const double dispersed = stored("ior 1.5 dispersion 1.1");
  ASSERT_GT(plain, 0);
  // Each photon that enters the glass goes on as one photon per entry of the colour map.
  EXPECT_NEAR(dispersed / plain, 3.0, 0.4);
}

TEST_F(PhotonRender, GlobalPhotonsSteerTheRadiosityGather) {
  ScopedTempDir dir;
  const auto scene = [](bool global) {
    return PREAMBLE + "global_settings { assumed_gamma 2.2 ambient_light 0 radiosity { count 30 } " +
           (global ? "photons { global 3000 } " : "") + "}\n" +
           "camera { location <0, 0, -4> look_at <0, -1, 0> angle 90 }\n"
           "light_source { <0, 4, 0> rgb 1 photons { global } }\n"
           "sphere { 0, 5 pigment { rgb 1 } finish { ambient 0 diffuse 0.7 } }\n"
           "box { <-1, -5, -1>, <1, 1, 1> pigment { rgb 1 } finish { ambient 0 diffuse 0.7 } }\n";
  };
  const auto run = [&](bool global) {
    dir.write("scene.kln", scene(global));
    const RenderResult r = Render_In_Process({"+Iscene.kln", "+W16", "+H12", "-D", "-A", "+QR", "+FP", "+Oout.ppm"});
    EXPECT_EQ(r.code, 0) << r.messages;
    EXPECT_NE(r.statistics.find("Radiosity samples calculated:"), std::string::npos);
    return file_bytes(dir.path() / "out.ppm");
  };
  const std::string table = run(false);
  const std::string steered = run(true);
  EXPECT_TRUE(steered != table) << "the global photons changed no gather";
  EXPECT_TRUE(run(true) == steered);
}

TEST_F(PhotonRender, GlobalPhotonsBounceOffDiffuseSurfaces) {
  ScopedTempDir dir;
  const auto scene = [](double diffuse) {
    return PREAMBLE + photons_block("global 2000") + CAMERA +
           "light_source { <0, 10, 0> rgb 1 photons { global } }\n"
           "sphere { 0, 20 pigment { rgb 1 } finish { ambient 0 diffuse " +
           std::to_string(diffuse) + " } }\n";
  };
  const Render full = render(dir, scene(1.0));
  const Render half = render(dir, scene(0.5));
  ASSERT_EQ(full.result.code, 0) << full.result.messages;
  const double shot = counter(full.result, "Number of photons shot:");
  const double stored_full = counter(full.result, "Global photons stored:");
  const double stored_half = counter(half.result, "Global photons stored:");
  ASSERT_GT(shot, 0);
  // Every photon lands inside the white sphere; with diffuse 1 it always bounces on (its
  // first landing is never stored), with 0.5 half of the time.  Its path ends at the trace
  // level limit.
  EXPECT_GT(stored_full, shot * 3.5);
  EXPECT_NEAR(stored_half / shot, 1.0, 0.15);
}

TEST_F(PhotonRender, MediaTargetsHoldMediaPhotons) {
  ScopedTempDir dir;
  const std::string scene =
      PREAMBLE + photons_block("spacing 0.05 media 20") + CAMERA + LIGHT + with_floor("") + GLASS +
      "box { <-3, 0.01, -3>, <3, 0.4, 3> pigment { rgbf 1 } hollow\n"
      "  interior { media { scattering { 1, rgb 0.5 } } } photons { target refraction on } }\n";
  const Render r = render(dir, scene);
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  EXPECT_GT(counter(r.result, "Media photons stored:"), 0);
}

TEST_F(PhotonRender, EveryRenderStartsFromCleanPhotonState) {
  ScopedTempDir dir;
  // A faint mirror shows whether the scene's bailout is the one in force.
  const std::string scene = caustic_scene("spacing 0.03") +
                            "sphere { <2, 1, 1>, 0.8 pigment { rgb 0 } finish { ambient 0 diffuse 0 reflection 0.3 } }\n";
  const Render first = render(dir, scene);
  ASSERT_EQ(first.result.code, 0) << first.result.messages;
  const Render again = render(dir, scene);
  EXPECT_EQ(again.bytes, first.bytes);

  // Stopped while shooting, with the photon trace limits in force: the next render has the
  // scene's own limits and none of the stopped render's photons.
  std::string layers;
  for (int i = 0; i < 21; i++) layers += " texture { pigment { rgbt 1 } }";
  const std::string fatal = PREAMBLE + photons_block("spacing 0.05 adc_bailout 0.5 max_trace_level 2") + CAMERA +
                            LIGHT + with_floor("") + "sphere { <0, 1.5, 0>, 1" + layers +
                            " interior { ior 1.5 } photons { target refraction on } }\n";
  const Render stopped = render(dir, fatal);
  EXPECT_EQ(stopped.result.code, 1);
  EXPECT_NE(stopped.result.fatal.find("Too many texture layers."), std::string::npos) << stopped.result.fatal;
  const Render after = render(dir, scene);
  EXPECT_EQ(after.bytes, first.bytes);

  const Render missing = render(dir, caustic_scene("load_file \"missing.phm\""));
  EXPECT_EQ(missing.result.code, 1);
  const Render after_missing = render(dir, scene);
  EXPECT_EQ(after_missing.bytes, first.bytes);

  // Stopped by the user while the photons fly.
  dir.write("scene.kln", scene);
  HostSettings stop;
  stop.stop_at_abort_test = 200;
  const RenderResult stopped_by_user = Render_In_Process(
      {"+Iscene.kln", "+W" + std::to_string(W), "+H" + std::to_string(H), "-D", "-A", "+FP", "+Ostop.ppm"}, stop);
  EXPECT_NE(stopped_by_user.code, 0);
  EXPECT_NE(stopped_by_user.status.find("Building Photon Maps"), std::string::npos);
  EXPECT_EQ(stopped_by_user.status.find("Rendering..."), std::string::npos) << "the stop came after the photons";
  const Render after_stop = render(dir, scene);
  EXPECT_EQ(after_stop.bytes, first.bytes);
}

}  // namespace
