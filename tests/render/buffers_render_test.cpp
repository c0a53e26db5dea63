// The vista buffer and the light buffers through the real engine: they only save work, so
// every scene renders to exactly the same image bytes with them on and off; they are used
// where the frame allows it and switched off where it does not; and whatever point a render
// stops or fails at, nothing of them is left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/engine_exit.h"
#include "core/memory.h"
#include "core/messages.h"
#include "image_probe.h"
#include "scene_host.h"

namespace {

// Two point lights and a spotlight, so the light buffers are tried with both kinds in the scenes
// that use this text.
const std::string LIGHTS =
    "light_source { <-6, 9, -7> rgb 1 }\n"
    "light_source { <5, 7, -3> rgb <0.5, 0.45, 0.4> }\n"
    "light_source { <0, 6, 0> rgb <0.6, 0.6, 0.7> spotlight point_at <0, 0, 0> radius 15 falloff 30 tightness 2 }\n";

const std::string PERSPECTIVE = "camera { location <0, 2.5, -7> look_at <0, 0.8, 0> angle 60 }\n";

// A plane has no finite extent, so the scenes mix an unbounded object with the bounded ones.
const std::string FLOOR = "plane { y, 0 pigment { checker rgb 0.9 rgb <0.2, 0.25, 0.3> } }\n";

// The turned box does not line up with the axes, so its bounds are looser than its shape.
const std::string SHAPES =
    "sphere { <0, 1, 0>, 1 pigment { rgb <0.9, 0.2, 0.1> } finish { phong 0.7 } }\n"
    "box { <-0.5, 0, -0.5>, <0.5, 1.1, 0.5> rotate y * 30 translate <2.2, 0, 0.4> pigment { rgb <0.2, 0.5, 0.9> } }\n"
    "sphere { <-2, 0.5, -0.5>, 0.5 pigment { rgb <0.3, 0.9, 0.3> } }\n";

// Covers the four ways of combining solids. The merge lets light through, so rays go on to what
// lies behind it.
const std::string CSG =
    "intersection { sphere { 0, 0.9 } box { -0.7, 0.7 } translate <-2.2, 0.8, 0.5> pigment { rgb <0.2, 0.7, 0.3> } }\n"
    "difference { box { -0.8, 0.8 } sphere { <0, 0, -0.8>, 0.6 } rotate y * 20 translate <2, 0.8, 0> "
    "pigment { rgb <0.8, 0.8, 0.2> } }\n"
    "union { sphere { <-0.4, 0, 0>, 0.5 } sphere { <0.4, 0, 0>, 0.5 } translate <0, 0.5, -1.5> "
    "pigment { rgb <0.7, 0.3, 0.8> } }\n"
    "merge { sphere { <-0.3, 0, 0>, 0.4 } sphere { <0.3, 0, 0>, 0.4 } translate <0, 2.3, 0.5> "
    "pigment { rgbf <0.9, 0.9, 1, 0.6> } }\n";

// A grid of small spheres and boxes: enough objects for a bounding tree of several levels.
std::string many_objects(int n) {
  std::string s;
  char line[200];
  // The index gives twelve columns in x, twelve rows in z and a new layer after 144 objects. For i
  // = 150 the column is 6, the row 0 and the layer 1, so the centre is at about <0.36, 0.9, -2>.
  // The smallest step, 6/11 or about 0.55 in z, is wider than a sphere's 0.44, so neighbours do
  // not touch.
  for (int i = 0; i < n; i++) {
    const double x = -4.0 + 8.0 * (i % 12) / 11.0;
    const double z = -2.0 + 6.0 * (i / 12 % 12) / 11.0;
    const double y = 0.3 + 0.6 * (i / 144);
    // One object in three is a box with sides of 0.4 around the same centre that a sphere would
    // have.
    if (i % 3 == 0)
      std::snprintf(line, sizeof line, "box { <%g, %g, %g>, <%g, %g, %g> pigment { rgb <%g, 0.5, 0.6> } }\n", x - 0.2,
                    y - 0.2, z - 0.2, x + 0.2, y + 0.2, z + 0.2, (i % 7) / 7.0);
    else
      std::snprintf(line, sizeof line, "sphere { <%g, %g, %g>, 0.22 pigment { rgb <0.8, %g, 0.3> } }\n", x, y, z,
                    (i % 5) / 5.0);
    s += line;
  }
  return s;
}

// Small triangles scattered over the floor, each leaning a different way.
std::string triangles(int n) {
  std::string s;
  char line[260];
  for (int i = 0; i < n; i++) {
    // The grid has 11 by 11 places, enough for 121 triangles before positions repeat.
    const double x = -4.0 + 8.0 * (i % 11) / 10.0, z = -2.0 + 6.0 * (i / 11 % 11) / 10.0;
    // The height runs from 0.3 to 0.6 and the lean from -0.4 to 0.4; i = 8 gives 0.3 and 0.2. The
    // tip stays above the base at 0.05, so no triangle collapses to a line.
    const double h = 0.3 + 0.1 * (i % 4), lean = 0.2 * ((i % 5) - 2);
    std::snprintf(line, sizeof line,
                  "triangle { <%g, 0.05, %g>, <%g, 0.05, %g>, <%g, %g, %g> pigment { rgb <0.4, %g, 0.7> } }\n", x - 0.2,
                  z, x + 0.2, z + lean, x + lean, h, z + 0.1, (i % 3) / 3.0);
    s += line;
  }
  return s;
}

// One scene with its extra options and what is expected of each buffer when both are asked for.
struct BufferCase {
  const char* name;
  std::string scene;
  // Added after the common options, so a size given here can replace the usual 40 by 30.
  std::vector<std::string> options;
  // Whether the statistics must have a vista buffer line; false for the fisheye camera and for
  // focal blur.
  bool vista_used;
  // Whether the statistics must have a light buffer line; false where the lights are parallel,
  // area, cylinder or shadowless, and at quality 2.
  bool light_used;
};

// Each case goes for a place where a buffer could leave out an object that a ray does hit: objects
// cut by the image edge, behind or around the camera, around a light, touching one another, or
// seen by rays that jitter moves off the pixel grid. The sizes 37 and 29 are odd, so halving the
// image does not give equal parts. A new case needs both flags set to what the engine should do
// with it.
std::vector<BufferCase> cases() {
  return {
      {"SpheresBoxesAndAPlane", PERSPECTIVE + LIGHTS + FLOOR + SHAPES, {}, true, true},
      {"ConstructiveSolids", PERSPECTIVE + LIGHTS + FLOOR + CSG, {}, true, true},
      {"ManyObjects", PERSPECTIVE + LIGHTS + FLOOR + many_objects(300), {}, true, true},
      {"ManyObjectsAntialiased", PERSPECTIVE + LIGHTS + FLOOR + many_objects(150), {"+A0.05", "+R3", "+J"}, true, true},
      {"ManyObjectsAdaptive", PERSPECTIVE + LIGHTS + FLOOR + many_objects(150), {"+A0.05", "+AM2", "+R2"}, true, true},
      {"WideJitterOddSize", PERSPECTIVE + LIGHTS + FLOOR + many_objects(150), {"+A0.0", "+R3", "+J8", "+W37", "+H29"},
       true, true},
      {"WideJitterAdaptiveOddSize", PERSPECTIVE + LIGHTS + FLOOR + many_objects(150),
       {"+A0.0", "+AM2", "+R1", "+J3", "+W37", "+H29"}, true, true},
      {"OrthographicOddSize",
       "camera { orthographic location <0, 2, -8> right x * 8 up y * 6 look_at <0, 1, 0> }\n" + LIGHTS + FLOOR +
           many_objects(60),
       {"+A0.0", "+AM2", "+R1", "+W37", "+H29"}, true, true},
      {"ObjectsCutByTheImageEdge",
       "camera { location <0, 1, -3> look_at <0, 1, 0> }\n" + LIGHTS + FLOOR + many_objects(100), {"+A0.1", "+R3"},
       true, true},
      {"CameraInsideAnObject",
       "camera { location <0, 1, -2> look_at <0, 1, 0> }\n" + LIGHTS + FLOOR + SHAPES +
           "sphere { <0, 1, -2>, 1.5 hollow pigment { rgbf <1, 1, 1, 0.8> } }\n",
       {}, true, true},
      {"ObjectsBehindTheCamera",
       PERSPECTIVE + LIGHTS + FLOOR + SHAPES + "sphere { <0, 2.5, -9>, 1 pigment { rgb 1 } }\n" +
           "box { <-1, 0, -12>, <1, 4, -6> pigment { rgbf <1, 1, 1, 0.5> } }\n",
       {}, true, true},
      {"Orthographic",
       "camera { orthographic location <0, 2, -8> right x * 8 up y * 6 look_at <0, 1, 0> }\n" + LIGHTS + FLOOR +
           SHAPES + many_objects(60) + "sphere { <0, 2, -7.7>, 0.25 pigment { rgb <1, 1, 0> } }\n",
       {}, true, true},
      {"OrthographicAntialiased",
       "camera { orthographic location <0, 2, -8> right x * 8 up y * 6 look_at <0, 1, 0> }\n" + LIGHTS + FLOOR +
           many_objects(60),
       {"+A0.05", "+R3"}, true, true},
      {"LightInsideAndAmongObjects",
       PERSPECTIVE + "light_source { <0, 3, 0> rgb 1 }\nlight_source { <-3, 5, -5> rgb 0.5 }\n" + FLOOR +
           many_objects(80) + "box { <-1, 2, -1>, <1, 4, 1> pigment { rgbf <1, 0.8, 0.8, 0.7> } }\n" +
           "sphere { <0, 3, 0>, 0.4 pigment { rgbf <0.8, 1, 0.8, 0.9> } }\n",
       {}, true, true},
      {"NoShadowObjects",
       PERSPECTIVE + LIGHTS + FLOOR + SHAPES + "sphere { <0, 3, 0>, 0.6 pigment { rgb 1 } no_shadow }\n" +
           "box { <-1, 2, -1>, <1, 2.2, 1> pigment { rgb 1 } no_shadow }\n" + many_objects(30),
       {}, true, true},
      {"TouchingObjects",
       PERSPECTIVE + LIGHTS + FLOOR +
           "sphere { <0, 1, 0>, 1 pigment { rgb 0.8 } }\nsphere { <0, 2.5, 0>, 0.5 pigment { rgb 0.8 } }\n"
           "box { <1, 0, -1>, <2, 1, 0> pigment { rgb 0.7 } }\nbox { <1, 1, -1>, <2, 2, 0> pigment { rgb 0.6 } }\n" +
           many_objects(30),
       {}, true, true},
      {"TrianglesAndTurnedBoxes",
       PERSPECTIVE + LIGHTS + FLOOR + triangles(120) +
           "triangle { <-3, 0.1, -9>, <3, 0.1, -9>, <0, 3, 2> pigment { rgb <0.9, 0.9, 0.3> } }\n"
           "smooth_triangle { <-1, 4, -1>, <0, 1, 0>, <1, 4, -1>, <0, 1, 0.2>, <0, 6.5, 1>, <0.2, 1, 0> "
           "pigment { rgb 1 } }\n"
           "box { <-0.5, -0.5, -0.5>, <0.5, 0.5, 0.5> rotate <30, 40, 50> translate <-1, 2, -2> pigment { rgb 0.7 } }\n"
           "box { <-3, -0.1, -0.1>, <3, 0.1, 0.1> rotate <0, 45, 20> translate <0, 1.5, -4> pigment { rgb 0.5 } }\n",
       {"+A0.1", "+R2"}, true, true},
      {"FogAndMedia",
       PERSPECTIVE + "light_source { <-6, 9, -7> rgb 1 media_attenuation on media_interaction on }\n" + LIGHTS +
           "fog { distance 12 rgb <0.6, 0.6, 0.7> }\n" + FLOOR + SHAPES + many_objects(30) +
           "box { <-3, 0, -3>, <3, 3, 3> pigment { rgbt 1 } hollow interior { media { scattering { 1, 0.05 } } } }\n",
       {}, true, true},
      {"LightsWithoutBuffers",
       PERSPECTIVE + FLOOR + SHAPES + many_objects(40) +
           "light_source { <2, 8, -3> rgb 0.5 parallel point_at <0, 0, 0> }\n"
           "light_source { <-4, 6, -4> rgb 0.4 area_light <1, 0, 0>, <0, 0, 1>, 3, 3 }\n"
           "light_source { <0, 6, 0> rgb 0.4 cylinder point_at <0, 0, 0> radius 2 falloff 3 }\n"
           "light_source { <3, 5, -6> rgb 0.3 shadowless }\n",
       {}, true, false},
      {"NoShadowsAtLowQuality", PERSPECTIVE + LIGHTS + FLOOR + SHAPES + many_objects(40), {"+Q2"}, true, false},
      {"FisheyeCamera",
       "camera { fisheye location <0, 2, -6> look_at <0, 1, 0> angle 180 }\n" + LIGHTS + FLOOR + many_objects(40), {},
       false, true},
      {"FocalBlur",
       "camera { location <0, 2, -6> look_at <0, 1, 0> aperture 0.3 blur_samples 7 focal_point <0, 1, 0> }\n" +
           LIGHTS + FLOOR + many_objects(40),
       {}, false, true},
  };
}

// googletest finds this by argument type, so it must stay in the namespace of BufferCase. Without
// it a failure would print the bytes of the struct.
void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

class BufferRender : public ::testing::TestWithParam<BufferCase> {
 protected:
  // Runs after both renders of a case, when their blocks must have been freed.
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }

  // Renders the scene with both buffers on or both off; returns the image's bytes.
  std::string render(const BufferCase& c, bool buffers, RenderResult* result) {
    // Both renders of a case use the same file names, so the second replaces the first image. That
    // is why the bytes are returned and not the path.
    dir.write("scene.kln", c.scene);
    std::vector<std::string> args = {"+Iscene.kln", "+W40", "+H30", "-D", "+FP", "+Oout.ppm", "+MB0"};
    // The two switches change together and nothing else differs between the renders, so a
    // difference in the image comes from the buffers.
    args.push_back(buffers ? "+UV" : "-UV");
    args.push_back(buffers ? "+UL" : "-UL");
    // Must come last, so that +W37 follows +W40 and can take its place.
    args.insert(args.end(), c.options.begin(), c.options.end());
    *result = Render_In_Process(args);
    // A failed check does not leave the function; the caller still gets what was read and makes
    // its own checks.
    EXPECT_EQ(result->code, 0) << result->messages;
    EXPECT_TRUE(Read_PPM_Probe((dir.path() / "out.ppm").string()).ok());
    return dir.read("out.ppm");
  }

  // The scene and the image have relative names, so the folder has to last as long as the renders
  // do.
  ScopedTempDir dir;
};

// The line end in front and the blank behind tie the label to the start of a line, so the same
// words within a line do not count. A label on the very first line would not be found.
bool has_line(const std::string& statistics, const char* label) {
  return statistics.find(std::string("\n") + label + " ") != std::string::npos;
}

TEST_P(BufferRender, GivesTheSameImageWithTheBuffersOnAndOff) {
  const BufferCase& c = GetParam();
  RenderResult with, without;
  const std::string on = render(c, true, &with);
  const std::string off = render(c, false, &without);
  // Two empty results would be equal, so the comparison below means something once there are bytes
  // to compare.
  ASSERT_FALSE(on.empty());
  // Compared as a bool, so a failure does not print two binary images.
  EXPECT_TRUE(on == off) << "the buffers changed the image";

  // Used where the frame allows it (each counts its tests on its statistics line), and
  // never without being asked for.
  EXPECT_EQ(has_line(with.statistics, "Vista Buffer"), c.vista_used) << with.statistics;
  EXPECT_EQ(has_line(with.statistics, "Light Buffer"), c.light_used) << with.statistics;
  // With -UV and -UL neither line may appear, which also shows that the second render really ran
  // without the buffers.
  EXPECT_FALSE(has_line(without.statistics, "Vista Buffer"));
  EXPECT_FALSE(has_line(without.statistics, "Light Buffer"));
  // The status must agree with the statistics: a frame that cannot use the vista buffer does not
  // announce one either.
  EXPECT_EQ(with.status.find("Creating vista buffer.") != std::string::npos, c.vista_used) << with.status;
  // This does not follow light_used: lights that take no buffer still get the announcement, as in
  // LightsWithoutBuffers, and it is missing at quality 2 alone. Just the first option is looked
  // at, so +Q2 has to stay first in its case; the empty() test comes before the index for cases
  // without options.
  EXPECT_EQ(with.status.find("Creating light buffers") != std::string::npos,
            c.options.empty() || c.options[0] != "+Q2")
      << with.status;
}

INSTANTIATE_TEST_SUITE_P(Scenes, BufferRender, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses one small image with both buffers on, since its tests render the same scene many times.
class BufferLifetime : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }
  // Returns a new list at each call, so a test can add options, as the animation does, without
  // changing another render.
  std::vector<std::string> args() const {
    return {"+Iscene.kln", "+W12", "+H10", "-D", "+FP", "+Oout.ppm", "+MB0", "+UV", "+UL", "-A"};
  }
  ScopedTempDir dir;
};

std::string lifetime_scene() { return PERSPECTIVE + LIGHTS + FLOOR + SHAPES + many_objects(60); }

// A stop at any abort test (during the parse, the build of either buffer, the trace, or
// the release at the end of the frame) leaves no block behind.
TEST_F(BufferLifetime, AStopAnywhereLeavesNothingBehind) {
  dir.write("scene.kln", lifetime_scene());
  // An undisturbed render comes first, to show that the scene is good and to count its abort
  // tests. The later renders use the same scene and options, so the n-th test falls at the same
  // point of the work.
  const RenderResult full = Render_In_Process(args());
  ASSERT_EQ(full.code, 0) << full.messages;
  // Read before another render starts, so that the count belongs to the full one.
  const long calls = Abort_Test_Calls();
  // With too few abort tests the stops would not reach the different stages of a render.
  ASSERT_GT(calls, 100);
  std::vector<long> stops;
  // The step grows with n: 1 to 8 one by one, then 10, 12, 14, 16, 19, 22, 25, 29. Early stages
  // are covered closely, while the number of renders grows far more slowly than the number of
  // abort tests.
  for (long n = 1; n < calls; n += 1 + n / 8) stops.push_back(n);
  // The growing step can jump over the end of the frame, so a stop close to the last abort test is
  // added.
  stops.push_back(calls - 1);
  for (long n : stops) {
    HostSettings s;
    s.stop_at_abort_test = n;
    const RenderResult r = Render_In_Process(args(), s);
    EXPECT_NE(r.code, 0) << "stop at abort test " << n;
    // Checked inside the loop, so a leak is reported with the stop that caused it.
    EXPECT_EQ(Mem_Live_Count(), 0) << "stop at abort test " << n;
  }
}

// The same for a fatal error raised at an abort test.
TEST_F(BufferLifetime, AFatalErrorAnywhereLeavesNothingBehind) {
  dir.write("scene.kln", lifetime_scene());
  const RenderResult full = Render_In_Process(args());
  ASSERT_EQ(full.code, 0) << full.messages;
  const long calls = Abort_Test_Calls();
  // Spreads the points in the same way with a wider step: 1 to 6, then 8, 10, 12, 15, 18.
  for (long n = 1; n < calls; n += 1 + n / 6) {
    // Starts again from zero for each render and is captured by reference, so it has to outlive
    // the call that runs the hook.
    long seen = 0;
    HostSettings s;
    s.on_abort_test = [&seen, n] {
      // Equality raises the error once. Abort tests made while the engine cleans up count past n
      // and do not raise a second one.
      if (++seen == n) Fatal_Error("Test failure.\n");
    };
    const RenderResult r = Render_In_Process(args(), s);
    // A fatal error must give exactly 1, whereas the test above accepts any code but 0 for a stop.
    EXPECT_EQ(r.code, 1) << "fatal error at abort test " << n;
    EXPECT_EQ(Mem_Live_Count(), 0) << "fatal error at abort test " << n;
  }
}

// Frames of an animation each build and free their own buffers.
TEST_F(BufferLifetime, EveryFrameOfAnAnimationBuildsAndFreesItsBuffers) {
  // The camera turns with the clock, so its view differs from frame to frame and a buffer kept
  // from the previous frame would not fit.
  dir.write("scene.kln", "camera { location <0, 2.5, -7> look_at <0, 0.8, 0> rotate y * clock * 20 }\n" + LIGHTS +
                             FLOOR + SHAPES + many_objects(40));
  std::vector<std::string> a = args();
  a.push_back("+KFI1");
  a.push_back("+KFF3");
  const RenderResult r = Render_In_Process(a);
  ASSERT_EQ(r.code, 0) << r.messages;
  size_t count = 0;
  // Starts each search one character after the last match, so repeated messages are counted one by
  // one; frames 1 to 3 must give three.
  for (size_t at = r.status.find("Creating vista buffer."); at != std::string::npos;
       at = r.status.find("Creating vista buffer.", at + 1))
    count++;
  EXPECT_EQ(count, 3u);
}

// A skewed camera renders without the vista buffer instead of stopping.
TEST_F(BufferLifetime, ASkewedCameraRendersWithoutTheVistaBuffer) {
  // The product of up and right is 1 * 0.3, not 0, so these two vectors are not perpendicular.
  dir.write("scene.kln", "camera { location <0, 2, -6> direction <0, 0, 1> up <0, 1, 0> right <1.2, 0.3, 0> }\n" +
                             LIGHTS + FLOOR + many_objects(40));
  const RenderResult r = Render_In_Process(args());
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_NE(r.warning.find("Cannot use non-perpendicular camera vectors with vista buffer.\n"), std::string::npos)
      << r.warning;
  EXPECT_FALSE(has_line(r.statistics, "Vista Buffer"));
  // The light buffers do not depend on the camera's shape and stay in use.
  EXPECT_TRUE(has_line(r.statistics, "Light Buffer"));
}

}  // namespace
