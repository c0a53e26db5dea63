#pragma once
// The camera record that the parser fills and the render loop turns into primary rays.
#include <cstdint>

#include "core/vector.h"

struct Tnormal;
struct Transform;

// Camera types as the camera statement sets them.
enum CameraType : int32_t {
  PERSPECTIVE_CAMERA = 1,
  ORTHOGRAPHIC_CAMERA = 2,
  FISHEYE_CAMERA = 3,
  ULTRA_WIDE_ANGLE_CAMERA = 4,
  OMNIMAX_CAMERA = 5,
  PANORAMIC_CAMERA = 6,
  CYL_1_CAMERA = 7,
  CYL_2_CAMERA = 8,
  CYL_3_CAMERA = 9,
  CYL_4_CAMERA = 10,
  SPHERICAL_CAMERA = 11,
};

struct Camera {
  Vector Location;
  Vector Direction;
  Vector Up;
  Vector Right;
  Vector Sky;
  Vector Look_At;
  double Focal_Distance;  // negative until a focal point is given
  double Aperture;        // 0: no focal blur
  int32_t Blur_Samples;
  double Confidence;
  double Variance;
  int32_t Type;
  double Angle;
  double H_Angle;
  double V_Angle;
  ::Tnormal* Tnormal;  // owned: each camera has its own perturbation
};

Camera* Create_Camera();
Camera* Copy_Camera(const Camera* camera);  // null for null
void Destroy_Camera(Camera* camera);        // null ignored

void Translate_Camera(Camera* camera, const Vector& v);
void Rotate_Camera(Camera* camera, const Vector& angles);
void Scale_Camera(Camera* camera, const Vector& s);
// Location as a point, Direction, Up and Right as directions; Sky and Look_At were used by
// the parser already and stay.
void Transform_Camera(Camera* camera, const Transform* t);
