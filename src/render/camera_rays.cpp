/*
 * Turns a position in the image into a ray for the frame's camera, with a separate projection for
 * each camera type. The ray's origin and direction are built first, then the interiors around its
 * origin are attached, and last an optional normal pattern bends the direction. The camera scale
 * and the list of interiors persist from ray to ray, and some projections normalise the frame's
 * camera vectors in place. Start_Camera_Rays therefore has to run before the first ray of each
 * frame.
 */
#include "render/camera_rays.h"

#include <cmath>
#include <numbers>

#include "core/bbox.h"
#include "core/camera.h"
#include "core/frame.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/ray.h"
#include "core/transform.h"
#include "render/trace.h"
#include "shading/trace_services.h"

// Holds a ratio of Right and Up for the fisheye, omnimax and ultra wide cameras, and the original
// length of one vector for the cylinders. It stays 1 for types that never measure.
double Camera_Scale = 1.0;

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

// The first ray of a frame measures the camera and finds the interiors around it.
int First_Camera_Ray = 1;
// Kept apart from First_Camera_Ray: a first ray that falls outside a fisheye image gives
// no ray and must not leave the camera unmeasured, or the next ray would measure the
// already normalised vectors.
int Camera_Measured = 0;
int Camera_Inside_Warned = 0;
Interior* Camera_Interiors[MAX_CONTAINING_OBJECTS];
int Camera_Interior_Index = -1;

// Once per frame: Camera_Scale from the camera vectors, then R, U and D of the frame's
// camera made unit length for the rest of the frame.
void measure_camera(Camera* c, double scale) {
  // Callers work out the scale on every ray, but after the first the vectors have unit length, so
  // later values are meaningless and must be dropped here.
  if (Camera_Measured) return;
  Camera_Measured = 1;
  Camera_Scale = scale;
  VNormalize(c->Right, c->Right);
  VNormalize(c->Up, c->Up);
  VNormalize(c->Direction, c->Direction);
}

}  // namespace

void Start_Camera_Rays() {
  First_Camera_Ray = 1;
  Camera_Measured = 0;
  Camera_Inside_Warned = 0;
  Camera_Interior_Index = -1;
  Camera_Scale = 1.0;
}

void Init_Camera_Interiors(Ray* ray, int recompute) {
  // Without recompute the list found for an earlier ray is reused, which holds only while the
  // origin has not moved. The index is that of the last entry: 2 means three interiors, -1 none.
  if (recompute) Find_Containing_Interiors(ray->Origin, Camera_Interiors, &Camera_Interior_Index);
  ray->Index = Camera_Interior_Index;
  for (int i = 0; i <= Camera_Interior_Index; i++) ray->Interiors[i] = Camera_Interiors[i];

  if (!Camera_Inside_Warned) {
    for (int i = 0; i <= Camera_Interior_Index; i++) {
      if (!Interior_Is_Hollow(Camera_Interiors[i])) {
        Warning(0, "Camera is inside a non-hollow object.\nFog and participating media may not work as expected.\n");
        break;
      }
    }
    // Set even when nothing was reported, so only the first list of a frame is checked.
    Camera_Inside_Warned = 1;
  }
}

// Returns 0 when the position lies outside a round image; Direction is then not written, and the
// ray must not be traced.
int create_ray(Ray* ray, double x, double y, int sample) {
  Camera* c = Frame.camera;
  const double W = Frame.screen_width;
  const double H = Frame.screen_height;

  ray->Origin = c->Location;
  Reset_Ray_Interiors(ray);

  // Both run over about -0.5 to 0.5, with v growing upwards: for W = 800, x = 0 gives u = -0.5 and
  // x = 400 gives 0; for H = 600, y = 599 gives v = -0.5.
  const double u = x / W - 0.5;
  const double v = (H - 1.0 - y) / H - 0.5;
  const double uu = 2.0 * x / W - 1.0;
  const double vv = 2.0 * (H - 1.0 - y) / H - 1.0;

  Vector& D = ray->Direction;
  int recompute = First_Camera_Ray;
  double p = 0.0, q = 0.0;  // where a camera normal pattern is evaluated

  switch (c->Type) {
    case PERSPECTIVE_CAMERA:
      for (int i = 0; i < 3; i++) D[i] = c->Direction[i] + v * c->Up[i] + u * c->Right[i];
      p = u;
      q = v;
      if (Focal_Blur) {
        // The ray leaves from a point on the aperture and passes through the focal plane.
        aperture_offset(ray, sample);
        recompute = 1;
      }
      break;

    case ORTHOGRAPHIC_CAMERA:
      D = c->Direction;
      for (int i = 0; i < 3; i++) ray->Origin[i] = c->Location[i] + v * c->Up[i] + u * c->Right[i];
      p = u;
      q = v;
      // Each ray starts at its own point, so an interior list from another ray does not apply.
      recompute = 1;
      break;

    case FISHEYE_CAMERA:
    case OMNIMAX_CAMERA: {
      measure_camera(c, VLength(c->Right) / VLength(c->Up));
      const double a = Camera_Scale * uu;
      const double r = std::sqrt(vv * vv + a * a);
      if (r > 1.0) return 0;
      double phi = 0.0;
      // asin covers only the right half of the circle, so the left half is mirrored: a = -0.5 with
      // vv = 0 gives phi = pi, which points along -Right.
      if (r != 0.0) phi = a >= 0.0 ? kmath::asin(vv / r) : std::numbers::pi - kmath::asin(vv / r);
      double theta;
      if (c->Type == FISHEYE_CAMERA) {
        // With Angle 180, the rim at r = 1 gives theta = pi/2, at right angles to Direction.
        theta = r * c->Angle * std::numbers::pi / 360.0;
      } else {
        theta = 1.411269 * r - 0.09439 * r * r * r + 0.25674 * r * r * r * r * r;
        // The tangent is -1, so this drops rays that point more than 45 degrees below Direction.
        if (kmath::sin(theta) * kmath::sin(phi) < kmath::tan(3.0 * std::numbers::pi / 4.0) * kmath::cos(theta)) return 0;
      }
      const double st = kmath::sin(theta), ct = kmath::cos(theta);
      for (int i = 0; i < 3; i++)
        D[i] = ct * c->Direction[i] + st * kmath::cos(phi) * c->Right[i] + st * kmath::sin(phi) * c->Up[i];
      p = phi;
      q = theta;
      break;
    }

    case ULTRA_WIDE_ANGLE_CAMERA: {
      measure_camera(c, VLength(c->Up) / VLength(c->Right));
      const double ax = u * c->Angle * DEG;
      const double ay = Camera_Scale * v * c->Angle * DEG;
      for (int i = 0; i < 3; i++)
        D[i] = kmath::cos(ax) * kmath::cos(ay) * c->Direction[i] + kmath::sin(ay) * c->Up[i] + kmath::sin(ax) * c->Right[i];
      p = ax;
      q = ay;
      break;
    }

    case PANORAMIC_CAMERA: {
      const double ax = (1.0 - x / W) * std::numbers::pi;
      const double ay = (2.0 * (H - 1.0 - y) / H - 1.0) * std::numbers::pi / 2.0;
      double t;
      // The bottom row, y = H - 1, gives ay = -pi/2, where the tangent has no finite value.
      if (std::fabs(std::numbers::pi / 2.0 - std::fabs(ay)) < 1e-10) t = ay > 0.0 ? 2e10 : -2e10;
      else t = kmath::tan(ay);
      for (int i = 0; i < 3; i++) D[i] = t * c->Up[i] + kmath::cos(ax) * c->Right[i] + kmath::sin(ax) * c->Direction[i];
      p = ax;
      q = ay;
      break;
    }

    case CYL_1_CAMERA:
    case CYL_3_CAMERA: {
      measure_camera(c, VLength(c->Up));
      const double ax = u * c->Angle * DEG;
      const double h = v * Camera_Scale;
      for (int i = 0; i < 3; i++) D[i] = kmath::sin(ax) * c->Right[i] + kmath::cos(ax) * c->Direction[i];
      // Type 1 tilts the rays from one fixed origin; type 3 slides the origin along Up and keeps
      // the rays level.
      if (c->Type == CYL_1_CAMERA) {
        for (int i = 0; i < 3; i++) D[i] += h * c->Up[i];
      } else {
        for (int i = 0; i < 3; i++) ray->Origin[i] = c->Location[i] + h * c->Up[i];
        recompute = 1;
      }
      p = ax;
      q = h;
      break;
    }

    case CYL_2_CAMERA:
    case CYL_4_CAMERA: {
      measure_camera(c, VLength(c->Right));
      const double ay = v * c->Angle * DEG;
      const double w = u * Camera_Scale;
      for (int i = 0; i < 3; i++) D[i] = kmath::sin(ay) * c->Up[i] + kmath::cos(ay) * c->Direction[i];
      if (c->Type == CYL_2_CAMERA) {
        for (int i = 0; i < 3; i++) D[i] += w * c->Right[i];
      } else {
        for (int i = 0; i < 3; i++) ray->Origin[i] = c->Location[i] + w * c->Right[i];
        recompute = 1;
      }
      p = w;
      q = ay;
      break;
    }

    case SPHERICAL_CAMERA: {
      const double ay = v * c->V_Angle * DEG;
      const double ax = u * c->H_Angle * DEG;
      Transform t;
      // Elevation about Right comes first, then the turn about Up; swapping them would give other
      // directions.
      Axis_Angle_Transform(&t, c->Right, -ay);
      Transform_Point(D, c->Direction, &t);
      Axis_Angle_Transform(&t, c->Up, ax);
      Transform_Point(D, D, &t);
      p = ax;
      q = ay;
      break;
    }

    default:
      Fatal_Error("Unknown camera type in create_ray().\n");
  }

  Init_Camera_Interiors(ray, recompute);
  First_Camera_Ray = 0;

  if (c->Tnormal != nullptr) {
    // The pattern gets a unit vector, and its result is normalised again below because bending can
    // change the length.
    VNormalize(D, D);
    Intersection scratch;
    const Vector point{{p, q, 0.0}};
    Perturb_Normal(D, c->Tnormal, point, &scratch);
  }
  VNormalize(D, D);
  return 1;
}
