// Camera rays: each camera type's direction and origin for chosen pixels, worked out in
// the test from the camera's formulas; the positions with no ray; the camera interiors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/bbox.h"
#include "core/camera.h"
#include "core/frame.h"
#include "core/options.h"
#include "core/ray.h"
#include "render/camera_rays.h"
#include "render/trace.h"
#include "scene_host.h"
#include "shading/interior.h"
#include "test_frames.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;

Vector unit(const Vector& v) {
  Vector r;
  VNormalize(r, v);
  return r;
}
// Gives a*A + b*B + c*C; with the last two arguments left out the third term is zero.
Vector lin(double a, const Vector& A, double b, const Vector& B, double c = 0, const Vector& C = Vector{}) {
  return Vector{{a * A[X] + b * B[X] + c * C[X], a * A[Y] + b * B[Y] + c * C[Y], a * A[Z] + b * B[Z] + c * C[Z]}};
}
// Right-handed rotation of v about the unit axis k.
Vector rotate(const Vector& v, const Vector& axis, double angle) {
  // The formula below holds for a unit axis, and callers pass camera vectors of other lengths.
  const Vector k = unit(axis);
  Vector kxv;
  VCross(kxv, k, v);
  // Rodrigues' formula: v*cos + (k x v)*sin + k*(k.v)*(1 - cos). Turning z about y by 90 degrees
  // leaves just the middle term, y x z = x.
  const double c = std::cos(angle), s = std::sin(angle), d = VDot(k, v) * (1 - c);
  return lin(c, v, s, kxv, d, k);
}

// Creates rays directly against a frame camera of a chosen shape.
class CameraRays : public ::testing::Test {
 protected:
  void SetUp() override {
    // Options and Frame are global, so the setting is kept here and put back in TearDown for the
    // tests that follow.
    saved_bounding = Options.Bounding;
    Options.Bounding = 0;
    // With no objects in the frame, the rays depend on the camera alone.
    Frame.objects = nullptr;
    Frame.camera = Create_Camera();
    Frame.screen_width = 80;
    Frame.screen_height = 60;
    Focal_Blur = 0;
    // A test that goes through several camera types calls this again after each change, because
    // making rays can alter the camera's vectors.
    Start_Camera_Rays();
  }
  void TearDown() override {
    Destroy_Camera(Frame.camera);
    Frame.camera = nullptr;
    Options.Bounding = saved_bounding;
  }
  Camera& cam() { return *Frame.camera; }
  void expect_ray(double x, double y, const Vector& direction, const Vector& origin) {
    Ray ray;
    // A failed ASSERT leaves this helper but not the test, so the remaining pixels are still
    // checked.
    ASSERT_EQ(create_ray(&ray, x, y, 0), 1) << "at " << x << ", " << y;
    // Callers may pass a direction of any length but zero; the ray's own direction is expected to
    // have length 1.
    const Vector d = unit(direction);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(ray.Direction[i], d[i], 1e-12) << "direction " << i << " at " << x << ", " << y;
      EXPECT_NEAR(ray.Origin[i], origin[i], 1e-12) << "origin " << i << " at " << x << ", " << y;
    }
  }
  int saved_bounding = 0;
};

TEST_F(CameraRays, DefaultPerspectiveCentreAndCorner) {
  Frame.screen_width = 100;
  Frame.screen_height = 100;
  // Rows count down from the top as 99 - y, so the centre is row 49: (99 - 49)/100 - 0.5 = 0.
  expect_ray(50, 49, Vector{{0, 0, 1}}, Vector{{0, 0, 0}});
  // Here u = -0.5 and v = 99/100 - 0.5 = 0.49. The x of -0.665 is -0.5 times the default right
  // length of 1.33.
  expect_ray(0, 0, Vector{{-0.665, 0.49, 1}}, Vector{{0, 0, 0}});
}

// Pixels used for every type: corners, centre, fractional positions.
const double Pixels[][2] = {{0, 0}, {79, 59}, {40, 29}, {12.25, 47.5}, {70, 3}, {-0.5, 30}};

// The lengths 1.5, 2 and 1.6 all differ from 1 and from one another, so a formula that drops a
// length or takes the wrong vector gives a different ray. The location lies off the origin for the
// same reason.
struct CameraVectors {
  Vector location{{1, 2, -3}}, direction{{0, 0, 1.5}}, up{{0, 2, 0}}, right{{1.6, 0, 0}};
};

// Sets the vectors afresh for each type, since an earlier type may have left them normalized in
// the frame's camera.
void apply(Camera& c, int type, const CameraVectors& s) {
  c.Type = type;
  c.Location = s.location;
  c.Direction = s.direction;
  c.Up = s.up;
  c.Right = s.right;
  // The three angles differ, so using one in place of another shows.
  c.Angle = 120.0;
  c.H_Angle = 270.0;
  c.V_Angle = 150.0;
}

TEST_F(CameraRays, PerspectiveAndOrthographic) {
  const CameraVectors s;
  const double W = 80, H = 60;
  for (int type : {PERSPECTIVE_CAMERA, ORTHOGRAPHIC_CAMERA}) {
    apply(cam(), type, s);
    Start_Camera_Rays();
    for (const auto& p : Pixels) {
      // Pixel (40, 29) gives u = 0 and v = 30/60 - 0.5 = 0; pixel (-0.5, 30) lies just outside the
      // left edge.
      const double u = p[0] / W - 0.5, v = (H - 1 - p[1]) / H - 0.5;
      if (type == PERSPECTIVE_CAMERA) {
        expect_ray(p[0], p[1], lin(1, s.direction, v, s.up, u, s.right), s.location);
      } else {
        // The roles are swapped here: the origin moves over the image plane and the direction
        // stays the same.
        Vector o = lin(v, s.up, u, s.right);
        VAdd(o, o, s.location);
        expect_ray(p[0], p[1], s.direction, o);
      }
    }
  }
}

TEST_F(CameraRays, FisheyeAndOmnimax) {
  const CameraVectors s;
  const double W = 80, H = 60;
  for (int type : {FISHEYE_CAMERA, OMNIMAX_CAMERA}) {
    apply(cam(), type, s);
    Start_Camera_Rays();
    // Width over height, 1.6 / 2 = 0.8. It has to be taken from the local vectors, because the
    // camera's own become unit vectors.
    const double scale = VLength(s.right) / VLength(s.up);
    const Vector Ru = unit(s.right), Uu = unit(s.up), Du = unit(s.direction);
    int rays = 0, none = 0;
    for (const auto& p : Pixels) {
      const double uu = 2 * p[0] / W - 1, vv = 2 * (H - 1 - p[1]) / H - 1;
      const double a = scale * uu, r = std::sqrt(vv * vv + a * a);
      double phi = 0;
      // The arcsine covers the right half; the left half is its mirror image. At the centre r is 0
      // and the division would fail, so phi stays 0.
      if (r != 0) phi = a >= 0 ? std::asin(vv / r) : PI - std::asin(vv / r);
      double theta = type == FISHEYE_CAMERA ? r * 120.0 * PI / 360.0
                                            : 1.411269 * r - 0.09439 * std::pow(r, 3) + 0.25674 * std::pow(r, 5);
      // Outside the unit circle there is no ray: pixel (0, 0) has a = -0.8 and vv = 0.967, so r is
      // about 1.25.
      bool exists = r <= 1;
      // Omnimax also drops directions whose downward part is greater than their forward part.
      if (type == OMNIMAX_CAMERA && std::sin(theta) * std::sin(phi) < -std::cos(theta)) exists = false;
      if (!exists) {
        Ray ray;
        EXPECT_EQ(create_ray(&ray, p[0], p[1], 0), 0) << p[0] << ", " << p[1];
        none++;
        continue;
      }
      rays++;
      const Vector d = lin(std::cos(theta), Du, std::sin(theta) * std::cos(phi), Ru, std::sin(theta) * std::sin(phi), Uu);
      expect_ray(p[0], p[1], d, s.location);
    }
    // Both counts must be above zero, or the pixels would have tested just one of the two
    // outcomes.
    EXPECT_GT(rays, 0);
    EXPECT_GT(none, 0);
    // The frame's camera now holds unit vectors and the measured ratio.
    EXPECT_NEAR(VLength(cam().Right), 1.0, 1e-12);
    EXPECT_NEAR(Camera_Scale, scale, 1e-12);
  }
}

TEST_F(CameraRays, FisheyeOf180DegreesMapsTheCircleEdgeAtRightAngles) {
  Frame.screen_width = 100;
  Frame.screen_height = 100;
  cam().Type = FISHEYE_CAMERA;
  cam().Angle = 180;
  cam().Right = Vector{{1, 0, 0}};  // a round image
  Ray ray;
  // Corners lie outside the circle: uu = -1 and vv = 0.98 give r of about 1.4.
  EXPECT_EQ(create_ray(&ray, 0, 0, 0), 0);
  EXPECT_EQ(create_ray(&ray, 99, 99, 0), 0);
  // Column 0 of the middle row lies on the circle (uu = -1, vv = 0).
  ASSERT_EQ(create_ray(&ray, 0, 49, 0), 1);
  // At r = 1 the angle is half of 180 degrees, so the ray is at right angles to the view
  // direction.
  EXPECT_NEAR(VDot(ray.Direction, Vector{{0, 0, 1}}), 0.0, 1e-12);
}

TEST_F(CameraRays, UltraWideAngle) {
  const CameraVectors s;
  const double W = 80, H = 60;
  apply(cam(), ULTRA_WIDE_ANGLE_CAMERA, s);
  // Height over width, 2 / 1.6 = 1.25, the inverse of the fisheye ratio.
  const double scale = VLength(s.up) / VLength(s.right);
  const Vector Ru = unit(s.right), Uu = unit(s.up), Du = unit(s.direction);
  for (const auto& p : Pixels) {
    const double u = p[0] / W - 0.5, v = (H - 1 - p[1]) / H - 0.5;
    // For pixel (0, 0) ax is -60 degrees and ay is 1.25 * 0.4833 * 120 = 72.5 degrees.
    const double ax = u * 120 * DEG, ay = scale * v * 120 * DEG;
    expect_ray(p[0], p[1], lin(std::cos(ax) * std::cos(ay), Du, std::sin(ay), Uu, std::sin(ax), Ru), s.location);
  }
}

TEST_F(CameraRays, PanoramicUsesTheVectorsAsGivenAndNearlyVerticalAtTheBottom) {
  const CameraVectors s;
  const double W = 80, H = 60;
  apply(cam(), PANORAMIC_CAMERA, s);
  for (const auto& p : Pixels) {
    // Column 0 looks along minus right, at 180 degrees, and column 40 straight ahead, at 90.
    const double ax = (1 - p[0] / W) * PI, ay = (2 * (H - 1 - p[1]) / H - 1) * PI / 2;
    const double t = std::fabs(PI / 2 - std::fabs(ay)) < 1e-10 ? (ay > 0 ? 2e10 : -2e10) : std::tan(ay);
    expect_ray(p[0], p[1], lin(t, s.up, std::cos(ax), s.right, std::sin(ax), s.direction), s.location);
  }
  // The bottom row reaches -90 degrees: the tangent is replaced by -2e10.
  Ray ray;
  ASSERT_EQ(create_ray(&ray, 10, 59, 0), 1);
  EXPECT_NEAR(ray.Direction[Y], -1.0, 1e-12);
  // Checks that this type leaves the camera's up vector at its own length, unlike the fisheye.
  EXPECT_EQ(VLength(cam().Up), 2.0);
}

TEST_F(CameraRays, FourCylinders) {
  const CameraVectors s;
  const double W = 80, H = 60;
  const Vector Ru = unit(s.right), Uu = unit(s.up), Du = unit(s.direction);
  for (int type : {CYL_1_CAMERA, CYL_2_CAMERA, CYL_3_CAMERA, CYL_4_CAMERA}) {
    apply(cam(), type, s);
    Start_Camera_Rays();
    for (const auto& p : Pixels) {
      const double u = p[0] / W - 0.5, v = (H - 1 - p[1]) / H - 0.5;
      Vector d, o = s.location;
      // Types 1 and 3 curve across the width, types 2 and 4 across the height. In the straight
      // direction, types 1 and 2 tilt the ray while types 3 and 4 move its origin.
      if (type == CYL_1_CAMERA || type == CYL_3_CAMERA) {
        const double ax = u * 120 * DEG, h = v * VLength(s.up);
        d = lin(std::sin(ax), Ru, std::cos(ax), Du);
        if (type == CYL_1_CAMERA) d = lin(1, d, h, Uu);
        else o = lin(1, o, h, Uu);
      } else {
        const double ay = v * 120 * DEG, w = u * VLength(s.right);
        d = lin(std::sin(ay), Uu, std::cos(ay), Du);
        if (type == CYL_2_CAMERA) d = lin(1, d, w, Ru);
        else o = lin(1, o, w, Ru);
      }
      expect_ray(p[0], p[1], d, o);
    }
  }
}

TEST_F(CameraRays, CylinderThreeSpreadsOriginsOverTheUpLength) {
  cam().Type = CYL_3_CAMERA;
  cam().Up = Vector{{0, 2, 0}};
  Ray top, bottom;
  // Rows -0.5 and 59.5 are 60 rows apart, the full image height, so v changes by exactly 1 and the
  // origins by the up length of 2.
  ASSERT_EQ(create_ray(&top, 40, -0.5, 0), 1);
  ASSERT_EQ(create_ray(&bottom, 40, 59.5, 0), 1);
  EXPECT_NEAR(top.Origin[Y] - bottom.Origin[Y], 2.0, 1e-12);
}

TEST_F(CameraRays, Spherical) {
  const CameraVectors s;
  const double W = 80, H = 60;
  apply(cam(), SPHERICAL_CAMERA, s);
  for (const auto& p : Pixels) {
    const double u = p[0] / W - 0.5, v = (H - 1 - p[1]) / H - 0.5;
    const double ay = v * 150 * DEG, ax = u * 270 * DEG;
    // The tilt about right comes first and the turn about up second; the other order would give
    // different rays. The tilt is negative because a positive turn about x takes z towards -y.
    const Vector d = rotate(rotate(s.direction, s.right, -ay), s.up, ax);
    expect_ray(p[0], p[1], d, s.location);
  }
}

TEST_F(CameraRays, FocalBlurRaysOfAPixelMeetInTheFocalPlane) {
  cam().Aperture = 0.8;
  cam().Blur_Samples = 12;
  cam().Focal_Distance = 4.0;
  // Comes after the aperture and sample count are set, since the blur is prepared from them.
  Init_Focal_Blur();
  ASSERT_EQ(Focal_Blur, 1);
  // Where the unblurred ray of pixel (20, 10) crosses the focal plane.
  const double u = 20.0 / 80 - 0.5, v = (59.0 - 10) / 60 - 0.5;
  // The default camera stands at the origin, so no location is added; the point lies in the plane
  // z = 4.
  Vector focus = lin(4.0, cam().Direction, 4.0 * v, cam().Up, 4.0 * u, cam().Right);
  for (int i = 0; i < 12; i++) {
    Ray ray;
    ASSERT_EQ(create_ray(&ray, 20, 10, i), 1);
    Vector to_focus, cross;
    VSub(to_focus, focus, ray.Origin);
    // The cross product is zero when the ray points along the line from its origin to the focus.
    VCross(cross, to_focus, ray.Direction);
    EXPECT_NEAR(VLength(cross), 0.0, 1e-9) << "sample " << i;
    EXPECT_NEAR(ray.Origin[Z], 0.0, 1e-12);  // the aperture lies across the view
    // The origins must stay within the aperture's radius.
    EXPECT_LE(VLength(ray.Origin), 0.8);
  }
  Free_Focal_Blur();
}

// ---- Through the engine ----

class CameraFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    test_frames::frame_setup = nullptr;
    // Installs the frame through the hook, so these tests name scene.kln without writing one.
    Frame_Parse_Hook = test_frames::plain_frame;
  }
  void TearDown() override {
    // The hook and the setup function are global and would otherwise act on later renders.
    Frame_Parse_Hook = nullptr;
    test_frames::frame_setup = nullptr;
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
  ScopedTempDir dir;
};

// A solid interior of the object's own (the object frees it with itself).
Interior* fake_interior() { return Create_Interior(); }

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST_F(CameraFrames, CameraInsideANonHollowObjectWarnsOncePerFrame) {
  test_frames::frame_setup = [] {
    // The rectangle gets a radius and an interior, so that the engine takes the camera to be
    // inside it.
    auto* r = test_frames::add_rect(5, -1, -1, 1, 1);
    r->Radius = 1.0;
    r->Interior = fake_interior();
  };
  // Two frames of 16 pixels each: a warning for each ray would give far more than the two
  // expected.
  RenderResult res = Render_In_Process({"+Iscene.kln", "-F", "+W4", "+H4", "+KFI1", "+KFF2", "-MB"});
  ASSERT_EQ(res.code, 0) << res.messages;
  EXPECT_EQ(count(res.warning, "Camera is inside a non-hollow object.\nFog and participating media may not work as "
                               "expected.\n"),
            2u);
}

TEST_F(CameraFrames, TooManyContainingObjectsAreFatal) {
  test_frames::frame_setup = [] {
    // Each object gets an interior of its own, because it frees the one it holds. The 101 objects
    // must exceed the number of containing objects the engine can track.
    for (int i = 0; i < 101; i++) {
      auto* r = test_frames::add_rect(5, -1, -1, 1, 1);
      r->Radius = 1.0;
      r->Interior = fake_interior();
    }
  };
  RenderResult res = Render_In_Process({"+Iscene.kln", "-F", "+W4", "+H4", "-MB"});
  EXPECT_EQ(res.code, 1);
  EXPECT_NE(res.fatal.find("Too many nested objects\n"), std::string::npos);
}

TEST_F(CameraFrames, UnknownCameraTypeIsFatal) {
  // The camera already exists when the setup function runs, so just its type is replaced.
  test_frames::frame_setup = [] { Frame.camera->Type = 12; };
  RenderResult res = Render_In_Process({"+Iscene.kln", "-F", "+W4", "+H4"});
  EXPECT_EQ(res.code, 1);
  EXPECT_NE(res.fatal.find("Unknown camera type in create_ray().\n"), std::string::npos);
}

}  // namespace
