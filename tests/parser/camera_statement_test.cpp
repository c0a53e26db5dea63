// The camera statement: camera types, look_at, angle, focal blur values, transformations
// and the messages for wrong input, seen in the frame camera while the frame is traced.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame_probe.h"
#include "image_probe.h"
#include "scene_host.h"

namespace {

// Spelled out here because standard C++ does not promise an M_PI macro in cmath.
constexpr double PI = 3.14159265358979323846;

struct V3 {
  double x, y, z;
};
// These helpers work out the expected vectors apart from the engine's own vector code, so that one
// mistake cannot hide in both the result and the expectation.
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 scaled(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }

// The tolerance is absolute and applies to each component, so it suits the small coordinates of
// these scenes. The label tells which vector failed when a test checks several.
void expect_near(const Vector& actual, V3 expected, const char* what) {
  EXPECT_NEAR(actual[X], expected.x, 1e-9) << what;
  EXPECT_NEAR(actual[Y], expected.y, 1e-9) << what;
  EXPECT_NEAR(actual[Z], expected.z, 1e-9) << what;
}

// Gives back a copy, because callers often pass a temporary ProbeRun that is gone by the next
// statement. Failures are recorded with EXPECT and ADD_FAILURE, since ASSERT needs a function that
// returns void.
Camera camera_of(const ProbeRun& run) {
  EXPECT_EQ(run.result.code, 0) << run.result.messages;
  // front() on an empty vector is undefined, so a run without frames records a failure and yields
  // an empty Camera. The calling test then goes on and may report further mismatches that follow
  // from this one.
  if (run.frames.empty()) {
    ADD_FAILURE() << "the frame was never traced\n" << run.result.messages;
    return Camera{};
  }
  return run.frames.front().camera;
}

// Every scene needs an object: a light is one.
const std::string LIGHT = "light_source { <0, 10, 0> rgb 1 }\n";

struct TypeCase {
  // Pasted as it stands between the braces of a camera statement, so it may hold several words or
  // a word with its number.
  const char* keywords;
  int type;
};

class CameraType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(CameraType, KeywordSetsTheType) {
  const ProbeRun run = Probe_Scene(std::string("camera { ") + GetParam().keywords + " }\n" + LIGHT);
  EXPECT_EQ(camera_of(run).Type, GetParam().type);
}

// The cylinder number is cut to a whole number before it picks a type: 4.9 counts as 4 and gives
// 10. When two type words follow each other the later one wins, so "fisheye perspective" ends as
// 1. There is no name generator, so the tests are numbered by position and a case put in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Types, CameraType,
    ::testing::Values(TypeCase{"perspective", 1}, TypeCase{"orthographic", 2}, TypeCase{"fisheye", 3},
                      TypeCase{"ultra_wide_angle", 4}, TypeCase{"omnimax", 5}, TypeCase{"panoramic", 6},
                      TypeCase{"cylinder 1", 7}, TypeCase{"cylinder 2", 8}, TypeCase{"cylinder 3", 9},
                      TypeCase{"cylinder 4.9", 10}, TypeCase{"spherical_camera", 11}, TypeCase{"spherical", 11},
                      // Any other cylinder number leaves the type as it was.
                      TypeCase{"fisheye cylinder 5", 3}, TypeCase{"cylinder 0", 1},
                      TypeCase{"fisheye perspective", 1}));

TEST(CameraStatement, LookAtBuildsAnOrthogonalFrameKeepingLengths) {
  // The three vectors get different lengths, 2, 3 and 1.5, so a swapped or lost length shows up.
  // look_at stands last because it has to see all of them.
  const ProbeRun run = Probe_Scene(
      "camera { location <1, 2, -3> direction <0, 0, 2> up <0, 3, 0> right <1.5, 0, 0> look_at <4, -1, 2> }\n" +
      LIGHT);
  const Camera c = camera_of(run);
  const V3 location{1, 2, -3}, target{4, -1, 2}, sky{0, 1, 0};
  // The view vector is (3, -4, 5) with length sqrt(50). Dividing by it leaves a unit vector, which
  // is scaled later by the length the scene asked for.
  const V3 direction = scaled(sub(target, location), 1.0 / length(sub(target, location)));
  // The order of the operands fixes the sign: sky x direction points along (5, 0, -3) here, and
  // the reverse order would turn right around.
  V3 right = cross(sky, direction);
  right = scaled(right, 1.0 / length(right));
  // Both operands are perpendicular unit vectors, so this product already has length 1 and needs
  // no scaling.
  const V3 up = cross(direction, right);
  expect_near(c.Location, location, "location");
  expect_near(c.Look_At, target, "look_at");
  expect_near(c.Direction, scaled(direction, 2.0), "direction keeps its length 2");
  expect_near(c.Up, scaled(up, 3.0), "up keeps its length 3");
  expect_near(c.Right, scaled(right, 1.5), "right keeps its length 1.5");
  // The focal distance defaults to the direction length that look_at saw.
  EXPECT_NEAR(c.Focal_Distance, 2.0, 1e-12);
  // look_at has just rebuilt the three vectors at right angles, so the check at the end of the
  // camera has nothing to report.
  EXPECT_EQ(run.result.warning.find("perpendicular"), std::string::npos) << run.result.warning;
}

TEST(CameraStatement, LeftHandedRightStaysLeftHanded) {
  const Camera c = camera_of(Probe_Scene("camera { right <-1.33, 0, 0> location <0, 0, -5> look_at <0, 0, 0> }\n" + LIGHT));
  // sky x direction is +x for this view, so the negative sign must be carried over from the right
  // vector given in the scene.
  expect_near(c.Right, {-1.33, 0, 0}, "right");
  // direction x right would point to -y with this right vector. Up must stay +y, otherwise the
  // picture would be upside down as well as mirrored.
  expect_near(c.Up, {0, 1, 0}, "up");
}

TEST(CameraStatement, SkyAlongTheViewKeepsThePreviousRight) {
  // Sky and view are both along z, so their cross product is zero and gives no sideways direction.
  // The right vector written before look_at has to serve instead.
  const Camera c =
      camera_of(Probe_Scene("camera { sky <0, 0, 1> right <2, 0, 0> location <0, 0, -5> look_at <0, 0, 0> }\n" + LIGHT));
  expect_near(c.Right, {2, 0, 0}, "right");
  expect_near(c.Direction, {0, 0, 1}, "direction");
  // up = direction x right
  expect_near(c.Up, {0, 1, 0}, "up");
}

TEST(CameraStatement, AngleSetsTheDirectionLengthAndFocalDistance) {
  const Camera c = camera_of(Probe_Scene("camera { angle 90 }\n" + LIGHT));
  // Half the length of the default right vector over the tangent of half the angle: 0.665 /
  // tan(45) = 0.665.
  const double expected = 0.5 * 1.33 / std::tan(45.0 * PI / 180.0);
  EXPECT_NEAR(VLength(c.Direction), expected, 1e-9);
  EXPECT_NEAR(c.Focal_Distance, expected, 1e-9);
  EXPECT_DOUBLE_EQ(c.Angle, 90.0);
}

TEST(CameraStatement, AngleActsOnlyOnAPerspectiveCamera) {
  // The type in force when angle is read decides. Here the camera is still perspective at that
  // point, so the direction becomes 0.665 / tan(30), about 1.152, and the later orthographic
  // leaves it so.
  const Camera before = camera_of(Probe_Scene("camera { angle 60 orthographic }\n" + LIGHT));
  EXPECT_NEAR(VLength(before.Direction), 0.5 * 1.33 / std::tan(30.0 * PI / 180.0), 1e-9);
  const Camera after = camera_of(Probe_Scene("camera { orthographic angle 60 }\n" + LIGHT));
  // With orthographic first the direction keeps its default length 1, yet the angle itself is
  // still stored.
  EXPECT_NEAR(VLength(after.Direction), 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(after.Angle, 60.0);
  // An orthographic camera may have a wide angle.
  EXPECT_EQ(Probe_Scene("camera { orthographic angle 200 }\n" + LIGHT).result.code, 0);
}

TEST(CameraStatement, OrthographicScalesRightAndUpByTheViewDistance) {
  const Camera c = camera_of(Probe_Scene("camera { location <0, 0, -10> look_at <0, 0, 0> orthographic }\n" + LIGHT));
  // The location is 10 away from look_at, so the default right length 1.33 becomes 13.3 and the
  // default up length 1 becomes 10. In this scene look_at comes before orthographic.
  expect_near(c.Right, {13.3, 0, 0}, "right");
  expect_near(c.Up, {0, 10, 0}, "up");
}

TEST(CameraStatement, FocalBlurValues) {
  // A variance of 1 and an h_angle of 0 are accepted, so these limits belong to the legal values.
  const Camera c = camera_of(Probe_Scene(
      "camera { location <0, 0, -5> aperture 0.4 blur_samples 12.7 focal_point <0, 3, -1> confidence 0.5 "
      "variance 1 h_angle 0 v_angle 45 }\n" +
      LIGHT));
  EXPECT_DOUBLE_EQ(c.Aperture, 0.4);
  // The fraction is dropped, not rounded: 12.7 gives 12.
  EXPECT_EQ(c.Blur_Samples, 12);
  // From (0, 0, -5) to (0, 3, -1) is (0, 3, 4), so the distance is 5. The depth along the view
  // alone would be 4.
  EXPECT_NEAR(c.Focal_Distance, 5.0, 1e-12);
  EXPECT_DOUBLE_EQ(c.Confidence, 0.5);
  EXPECT_DOUBLE_EQ(c.Variance, 1.0);
  EXPECT_DOUBLE_EQ(c.H_Angle, 0.0);
  EXPECT_DOUBLE_EQ(c.V_Angle, 45.0);
}

TEST(CameraStatement, IllegalConfidenceAndVarianceWarnAndKeepTheDefaults) {
  const ProbeRun run = Probe_Scene("camera {\n confidence 1 variance\n 1.5 }\n" + LIGHT);
  const Camera c = camera_of(run);
  EXPECT_DOUBLE_EQ(c.Confidence, 0.9);
  EXPECT_DOUBLE_EQ(c.Variance, 1.0 / 128.0);
  EXPECT_NE(run.result.warning.find("scene.kln:2: warning: Illegal confidence value. Default is used."), std::string::npos)
      << run.result.warning;
  EXPECT_NE(run.result.warning.find("scene.kln:3: warning: Illegal variance value. Default is used."), std::string::npos)
      << run.result.warning;
}

TEST(CameraStatement, PerpendicularityWarningOnlyWhenLookAtIsNotLast) {
  const char* text = "Camera vectors are not perpendicular. Making look_at the last statement may help.";
  const ProbeRun early = Probe_Scene("camera {\n look_at <0, 0, 1>\n right <1, 1, 0>\n}\n" + LIGHT);
  EXPECT_NE(early.result.warning.find(std::string("scene.kln:4: warning: ") + text), std::string::npos)
      << early.result.warning;
  // The same right vector is harmless here: look_at comes after it and replaces it with one at
  // right angles to the view.
  const ProbeRun last = Probe_Scene("camera {\n right <1, 1, 0>\n look_at <0, 0, 1>\n}\n" + LIGHT);
  EXPECT_EQ(last.result.warning.find(text), std::string::npos) << last.result.warning;
}

TEST(CameraStatement, TransformationsInOrder) {
  const Camera c = camera_of(Probe_Scene("camera { location <0, 0, -5> translate <1, 2, 3> rotate <0, 90, 0> }\n" + LIGHT));
  // (1, 2, -2) turned 90 degrees about y: x' = z, z' = -x.
  expect_near(c.Location, {-2, 2, -1}, "location");
  // Only the rotation acts on the direction. Were it translated too, it would not come out as the
  // unit vector x.
  expect_near(c.Direction, {1, 0, 0}, "direction");
  const Camera m = camera_of(Probe_Scene(
      "camera { location <1, 1, 1> matrix <2,0,0, 0,2,0, 0,0,2, 1,0,0> transform { scale 0.5 } }\n" + LIGHT));
  // The matrix doubles and shifts (1, 1, 1) to (3, 2, 2), then the scale halves it to (1.5, 1, 1).
  // In the other order the x value would be 2.
  expect_near(m.Location, {1.5, 1, 1}, "matrix then transform");
}

TEST(CameraStatement, DeclaredCameraStartsFromTheDefaultCameraAndIsCopied) {
  const ProbeRun run = Probe_Scene(
      "#default { camera { location <1, 2, 3> } }\n"
      "#declare C = camera { angle 60 }\n"
      "camera { C up <0, 2, 0> }\n" +
      LIGHT);
  const Camera c = camera_of(run);
  expect_near(c.Location, {1, 2, 3}, "from the default camera");
  // Nothing but C sets an angle, so 60 proves that the declared camera was copied in.
  EXPECT_DOUBLE_EQ(c.Angle, 60.0);
  expect_near(c.Up, {0, 2, 0}, "changed after the copy");
}

// The camera's normal bends every ray as if the direction were a surface normal at (u, v, 0)
// of the image plane.  An orthographic camera at the origin sees the plane z = 10, whose grey
// is (x + 2) / 4 where the ray meets it.  The normal is a gradient along x: its value at a
// point q is |q.x|, and the direction D gains k times the sum over the four pyramid vectors
// d of value(c + accuracy d) d, with k = -5 amount (0.02 / accuracy).
TEST(CameraStatement, NormalBendsTheRays) {
  ScopedTempDir dir;
  // Ambient 1 and diffuse 0 make the plane show its pigment unchanged, so the scene needs no light
  // and a pixel value can be turned straight back into a hit position.
  dir.write("scene.kln",
            "camera { orthographic location 0 direction z up y right x normal { gradient x bump_size 0.5 } }\n"
            "plane { -z, -10 pigment { gradient x color_map { [0 rgb 0] [1 rgb 1] } scale 4 translate <-2, 0, 0> } "
            "finish { ambient 1 diffuse 0 } }\n");
  const ProbeImage image = Render_Scene_PPM(dir);
  ASSERT_TRUE(image.ok());
  // The four vectors add up to zero, so a normal with the same value at all four points would not
  // bend the ray.
  const double pyramid[4][3] = {{0.942809041, -0.333333333, 0.0},
                                {-0.471404521, -0.333333333, 0.816496581},
                                {-0.471404521, -0.333333333, -0.816496581},
                                {0.0, 1.0, 0.0}};
  const double amount = 0.5, accuracy = 0.02, k = -5.0 * amount * (0.02 / accuracy);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      // Pixel columns 0 to 7 map to -0.5 to 0.375. Column 4 lies at u = 0, where the absolute
      // value has its kink and the four samples fall on both sides of it.
      const double u = x / 8.0 - 0.5;
      V3 d = {0, 0, 1};
      for (const auto& p : pyramid) {
        const double value = std::fabs(u + accuracy * p[0]);
        d = {d.x + k * value * p[0], d.y + k * value * p[1], d.z + k * value * p[2]};
      }
      // The ray starts at (u, v, 0) and needs 10 / d.z steps to reach the plane. For column 7, d.x
      // is about -0.0667, so the hit moves from 0.375 to -0.292 and the expected value is about
      // 108.9. Without the normal it would be 151.4.
      const double hit_x = u + 10.0 * d.x / d.z;
      const double want = (hit_x + 2.0) / 4.0 * 255.0;
      const int got = image.at(x, y, 0);
      // One level of tolerance covers the rounding to whole numbers, while the bend shifts column
      // 7 by more than 40 levels. The expected value does not depend on y, so every row must
      // agree.
      EXPECT_NEAR(got, want, 1.0) << "pixel (" << x << ", " << y << ")";
    }
}

struct ErrorCase {
  // Becomes part of the test name, so it must be unique and hold letters, digits or underscores
  // only.
  const char* name;
  const char* scene;
  const char* expected;
};

class CameraError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CameraError, StopsWithTheMessageAtItsLine) {
  // The light goes after the case's text, so the line numbers in the messages count from the start
  // of that text.
  const ProbeRun run = Probe_Scene(std::string(GetParam().scene) + LIGHT);
  EXPECT_EQ(run.result.code, 1);
  EXPECT_NE(run.result.fatal.find(GetParam().expected), std::string::npos) << run.result.fatal;
}

// A value is read together with the token after it, whose line the message gives: the
// cases keep both on one line.
INSTANTIATE_TEST_SUITE_P(
    Messages, CameraError,
    ::testing::Values(
        ErrorCase{"SameLocationAndLookAt", "camera {\n location <0, 0, -5>\n look_at <0, 0, -5> }\n",
                  "scene.kln:3: error: Camera location and look_at point must be different.\n"},
        ErrorCase{"NegativeAngle", "camera {\n angle -1 }\n", "scene.kln:2: error: Negative viewing angle."},
        ErrorCase{"AngleOf180", "camera {\n\n angle 180 }\n",
                  "scene.kln:3: error: Viewing angle has to be smaller than 180 degrees."},
        ErrorCase{"NegativeHAngle", "camera { h_angle -0.5 }\n", "scene.kln:1: error: Negative h_angle."},
        ErrorCase{"NegativeVAngle", "camera { v_angle -2 }\n", "scene.kln:1: error: Negative v_angle."},
        ErrorCase{"NoBlurSamples", "camera {\n blur_samples 0.9 }\n",
                  "scene.kln:2: error: Illegal number of focal blur samples.\n"},
        ErrorCase{"NormalWithoutAKind", "camera { normal { bump_size 0.5 } }\n", "No normal type given."},
        ErrorCase{"UnknownKeyword", "camera { sphere }\n",
                  "scene.kln:1: error: No matching } in camera, sphere found instead.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
