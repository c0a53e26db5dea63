#pragma once
// The lathe: a plane profile of 2-D points (radius, height) joined by linear, quadratic,
// cubic or Bezier spline pieces and turned about the y axis.  Each piece is a cubic
// polynomial P(t) = K3 t^3 + K2 t^2 + K1 t + K0, t in [0, 1] (x = radius, y = height).
#include <cstdint>

#include "core/objects.h"
#include "core/spline.h"

struct BCyl;
struct Ray;

// The piece kinds: linear, quadratic and cubic as for spline values, and Bezier pieces.
constexpr int32_t BEZIER_SPLINE = 4;

struct LatheSegment {
  UV_Vector A, B, C, D;  // K3, K2, K1, K0
};

// Shared by the copies of one lathe.
struct LatheData {
  int32_t users;
  LatheSegment* segments;
  BCyl* bcyl;
};

struct Lathe : SceneObject {
  Transform* Trans;
  int32_t spline_type;
  int32_t number;  // points given, then segments once computed
  LatheData* data;
  double height_min, height_max;
  double radius_min, radius_max;  // distances from the axis
};

extern const ObjectMethods Lathe_Methods;

int All_Lathe_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Lathe(const Vector& point, SceneObject* object);
void Lathe_Normal(Vector& result, SceneObject* object, Intersection* hit);
void Lathe_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Lathe(SceneObject* object);
void Translate_Lathe(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Lathe(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Lathe(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Lathe(SceneObject* object, const Transform* t);
void Destroy_Lathe(SceneObject* object);

Lathe* Create_Lathe();
// Segments, ranges and bounding cylinders from lathe->number points.
void Compute_Lathe(Lathe* lathe, const UV_Vector* points);
void Compute_Lathe_BBox(Lathe* lathe);

// Shared with the prism, whose outline pieces are built the same way: the coefficients
// K3, K2, K1, K0 of one piece from its points q (two for linear, three for quadratic, four
// for cubic and Bezier pieces).
void Spline_Segment_Coefficients(int32_t spline_type, const UV_Vector* q, UV_Vector k[4]);
