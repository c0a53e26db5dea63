// Radiosity through whole renders: scenes whose gathered light is the same in every
// direction, so the expected pixel follows from the ambient rule alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "image_probe.h"
#include "scene_host.h"
#include "shading/radiosity.h"

namespace {

constexpr int SIZE = 8;

// A plane seen from its back with no lights and no ambient light: every gather ray over
// its hemisphere misses and brings the background, so the radiosity light is exactly the
// background colour (then desaturated and scaled).
std::string plane_scene(const std::string& radiosity) {
  return "global_settings { ambient_light 0 radiosity { count 20 " + radiosity +
         " } }\n"
         "camera { location <0, 0, -5> look_at <0, 0, 0> }\n"
         "background { rgb <0.6, 0.4, 0.2> }\n"
         "plane { z, 0 pigment { rgb <1, 0.5, 0.25> } finish { ambient 0 diffuse 0.8 } }\n";
}

constexpr double PIGMENT[3] = {1.0, 0.5, 0.25};
constexpr double BACKGROUND[3] = {0.6, 0.4, 0.2};
constexpr double DIFFUSE = 0.8;

void expect_sample(int got, double value, int slack, const std::string& where) {
  const double v = std::clamp(value, 0.0, 1.0) * 255.0;
  const int low = static_cast<int>(std::floor(v - 0.01)) - slack;
  const int high = std::min(255, static_cast<int>(std::floor(v + 0.01)) + slack);
  EXPECT_TRUE(got >= low && got <= high) << where << ": got " << got << ", expected " << v;
}

RenderResult render(const ScopedTempDir& dir, const std::string& scene, bool radiosity,
                    const std::string& output = "out.ppm") {
  dir.write("scene.kln", scene);
  return Render_In_Process({"+Iscene.kln", "+W8", "+H8", "-D", "+FP", "-A", radiosity ? "+QR" : "-QR",
                            "+O" + output});
}

class RadiosityRender : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0); }
};

struct UniformCase {
  const char* settings;
  double gray, brightness;
};

// The gathers on a wall 5 * 10^7 units to the left, reached from a sphere at the origin, make
// samples that no cell of the cache can join to the sphere's: they light their own points only.
TEST_F(RadiosityRender, SamplesFarBelowTheOriginAreNotCached) {
  ScopedTempDir dir;
  const RenderResult r = render(dir,
                                "global_settings { radiosity { count 20 recursion_limit 2 } }\n"
                                "camera { location <0, 0, -5> look_at 0 }\n"
                                "light_source { <0, 5, -5> rgb 1 }\n"
                                "sphere { 0, 1 pigment { rgb 1 } finish { diffuse 1 } }\n"
                                "box { <-6e7, -1e9, -1e9>, <-5e7, 1e9, 1e9> pigment { rgb 1 } finish { diffuse 1 } }\n",
                                true);
  EXPECT_EQ(r.code, 0) << r.messages;
  EXPECT_NE(r.statistics.find("Radiosity samples calculated:"), std::string::npos) << r.statistics;
}

// The cache file is the output file's name with ".rca" for its extension: a name that would
// not fit is refused, never cut (a cut name would be another file, removed at the end).
TEST_F(RadiosityRender, CacheFileNameTooLongIsRefused) {
  ScopedTempDir dir;
  const std::string folder = dir.path().string() + "/";
  // With a one-letter extension the cache name is two characters longer than the output path.
  for (const size_t path_length : {size_t{257}, size_t{258}}) {
    const std::string name = std::string(path_length - folder.size() - 2, 'o') + ".p";
    const RenderResult r = render(dir, plane_scene(""), true, name);
    const std::string too_long = "The radiosity cache file name is too long: " +
                                 std::to_string(path_length + 2) + " characters, at most 259.\n";
    if (path_length + 2 <= 259) {
      EXPECT_EQ(r.code, 0) << r.messages;
    } else {
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.fatal.find(too_long), std::string::npos) << r.fatal;
    }
  }
}

TEST_F(RadiosityRender, UniformSkyGivesTheFormulaAmbient) {
  const UniformCase cases[] = {{"", 0.0, 1.0}, {"gray_threshold 1", 1.0, 1.0}, {"brightness 0.5", 0.0, 0.5},
                               {"gray_threshold 0.5 always_sample 0 nearest_count 1", 0.5, 1.0}};
  for (const UniformCase& c : cases) {
    ScopedTempDir dir;
    const RenderResult r = render(dir, plane_scene(c.settings), true);
    ASSERT_EQ(r.code, 0) << r.messages;
    EXPECT_NE(r.statistics.find("Radiosity samples calculated:"), std::string::npos) << r.statistics;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.rca")) << "a finished frame keeps no cache file";
    const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
    ASSERT_TRUE(image.ok());
    const double grey = (BACKGROUND[0] + BACKGROUND[1] + BACKGROUND[2]) / 3.0;
    for (int y = 0; y < SIZE; y++)
      for (int x = 0; x < SIZE; x++)
        for (int k = 0; k < 3; k++) {
          const double light = ((1.0 - c.gray) * BACKGROUND[k] + c.gray * grey) * c.brightness;
          expect_sample(image.at(x, y, k), DIFFUSE * PIGMENT[k] * light, 0,
                        std::string(c.settings) + " pixel " + std::to_string(x) + "," + std::to_string(y));
        }
  }
}

TEST_F(RadiosityRender, OffLeavesOnlyTheConstantAmbient) {
  ScopedTempDir dir;
  const RenderResult off = render(dir, plane_scene(""), false);
  ASSERT_EQ(off.code, 0) << off.messages;
  EXPECT_EQ(off.statistics.find("Radiosity samples"), std::string::npos);
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  for (int k = 0; k < 3; k++) EXPECT_EQ(image.at(3, 3, k), 0);
  const RenderResult on = render(dir, plane_scene(""), true);
  ASSERT_EQ(on.code, 0) << on.messages;
  const ProbeImage lit = Read_PPM_Probe((dir.path() / "out.ppm").string());
  EXPECT_GT(lit.at(3, 3, 0), 100);
}

// Inside a closed ball whose surface glows with its own ambient: with radiosity only at
// the first bounce, every gather ray brings that ambient colour.
TEST_F(RadiosityRender, ClosedBallLitOnlyByItsOwnGlow) {
  ScopedTempDir dir;
  const std::string scene =
      "global_settings { ambient_light 1 radiosity { recursion_limit 1 } }\n"
      "camera { location <0, 0, 0> look_at <0, 0, 1> }\n"
      "sphere { 0, 10 pigment { rgb 0.5 } finish { ambient 0.6 diffuse 0.5 } }\n";
  const RenderResult r = render(dir, scene, true);
  ASSERT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  const double glow = 0.6 * 0.5;
  // The reuse gradients of a finite gather are not exactly zero: allow a step or two.
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++)
      for (int k = 0; k < 3; k++) expect_sample(image.at(x, y, k), glow + 0.5 * 0.5 * glow, 2, "ball");
}

TEST_F(RadiosityRender, SavedCacheLoadsBackToTheSameImage) {
  ScopedTempDir dir;
  const RenderResult first = render(dir, plane_scene("save_file \"saved.rca\""), true, "first.ppm");
  ASSERT_EQ(first.code, 0) << first.messages;
  const std::string saved = dir.read("saved.rca");
  EXPECT_EQ(saved.rfind("C1\t", 0), 0u) << saved;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "first.rca"));

  const RenderResult second = render(dir, plane_scene("load_file \"saved.rca\""), true, "second.ppm");
  ASSERT_EQ(second.code, 0) << second.messages;
  EXPECT_NE(second.status.find("\nReloaded "), std::string::npos) << second.status;
  EXPECT_NE(second.status.find(" values from radiosity cache file."), std::string::npos);
  const ProbeImage a = Read_PPM_Probe((dir.path() / "first.ppm").string());
  const ProbeImage b = Read_PPM_Probe((dir.path() / "second.ppm").string());
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a.samples, b.samples);
}

TEST_F(RadiosityRender, MalformedCacheFileIsReportedAndTheRenderGoesOn) {
  ScopedTempDir dir;
  dir.write("bad.rca", "\nC1\t0\t0\t0\t7f7ffe\t1\t1\t1\t1\t1\t7f7ffe\n");
  dir.write("junk.rca", "C1 nan 0 0 zz 0.5 0.5 0.5 0 0 zz\nB-\n" + std::string(500, 'x') + "\n");
  const RenderResult bad = render(dir, plane_scene("load_file \"bad.rca\""), true);
  ASSERT_EQ(bad.code, 0) << bad.messages;
  EXPECT_NE(bad.status.find("\nError processing the radiosity cache file at line 1"), std::string::npos)
      << bad.status;
  const RenderResult junk = render(dir, plane_scene("load_file \"junk.rca\""), true);
  ASSERT_EQ(junk.code, 0) << junk.messages;
  EXPECT_NE(junk.status.find("\nUnable to read any values from the radiosity cache file."), std::string::npos)
      << junk.status;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  expect_sample(image.at(2, 5, 0), DIFFUSE * PIGMENT[0] * BACKGROUND[0], 0, "after junk cache");
}

// A render stopped after its pretrace keeps its cache file; a continued render reloads it
// and skips the pretrace.
TEST_F(RadiosityRender, StoppedRenderKeepsItsCacheForTheContinuedOne) {
  ScopedTempDir dir;
  static long pretrace_end_call = 0;
  static long calls = 0;
  pretrace_end_call = 0;
  calls = 0;
  RadiosityPretraceDone = 0;  // an earlier render's flag stays until the frame starts
  HostSettings watch;
  watch.on_abort_test = [] {
    calls++;
    if (pretrace_end_call == 0 && RadiosityPretraceDone) pretrace_end_call = calls;
  };
  dir.write("scene.kln", plane_scene(""));
  const std::vector<std::string> args = {"+Iscene.kln", "+W8", "+H8", "-D", "+FP", "-A", "+QR", "+Oout.ppm"};
  const RenderResult whole = Render_In_Process(args, watch);
  ASSERT_EQ(whole.code, 0) << whole.messages;
  ASSERT_GT(pretrace_end_call, 0);

  HostSettings stop;
  stop.stop_at_abort_test = pretrace_end_call + 20;
  const RenderResult aborted = Render_In_Process(args, stop);
  EXPECT_NE(aborted.code, 0);
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "out.rca")) << aborted.messages;
  const std::string cache = dir.read("out.rca");
  EXPECT_NE(cache.find("C1\t"), std::string::npos) << cache;
  EXPECT_NE(cache.find("\nP\n"), std::string::npos) << cache;

  std::vector<std::string> continue_args = args;
  continue_args.push_back("+C");
  const RenderResult continued = Render_In_Process(continue_args);
  ASSERT_EQ(continued.code, 0) << continued.messages;
  EXPECT_NE(continued.status.find("\nReloaded "), std::string::npos) << continued.status;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.rca"));
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  for (int k = 0; k < 3; k++)
    expect_sample(image.at(7, 7, k), DIFFUSE * PIGMENT[k] * BACKGROUND[k], 0, "continued");
}

// A plane lit only by radiosity, facing a wall that glows at full white.  The wall is a
// motion-blurred object of three time steps: at the first and the last it stands behind
// the camera, where every gather ray from the plane meets it; at the middle one it stands
// behind the plane, where none goes.  The plane itself belongs to no step.
std::string blurred_wall_scene(const std::string& radiosity) {
  return "#version unofficial Quorvan 0.7;\n"
         "global_settings { motion_blur 3, 1 radiosity { count 40 nearest_count 1 recursion_limit 1 " +
         radiosity +
         " } }\n"
         "plane { -z, -10 pigment { rgb 1 } finish { ambient 0 diffuse 1 } }\n"
         "motion_blur { box { <-1000, -1000, -20>, <1000, 1000, -10> translate z * (200 - 400 * abs(clock))\n"
         "  pigment { rgb 1 } finish { ambient 1 diffuse 0 } } }\n";
}

// Without the motion_blur setting a gather sees the middle step only, as the one scene the
// point belongs to; with it, the gather averages the three steps: two thirds white.
TEST_F(RadiosityRender, GatherRaysSeeTheMiddleTimeStepUnlessTheyAverage) {
  struct Case {
    const char* settings;
    double light;
  } cases[] = {{"", 0.0}, {"motion_blur on", 2.0 / 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    ScopedTempDir dir;
    const RenderResult r = render(dir, blurred_wall_scene(c.settings), true);
    ASSERT_EQ(r.code, 0) << r.messages;
    const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
    ASSERT_TRUE(image.ok());
    for (int y = 0; y < SIZE; y++)
      for (int x = 0; x < SIZE; x++)
        expect_sample(image.at(x, y, 0), c.light, 0, "pixel " + std::to_string(x) + "," + std::to_string(y));
  }
}

}  // namespace
