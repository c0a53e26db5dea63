#pragma once
// The surface of revolution: a profile of points (radius, height) turned about the y axis,
// each piece giving the squared radius as a cubic of the height,
// r^2(y) = K3 y^3 + K2 y^2 + K1 y + K0, so that a ray meets a piece where a cubic in the
// ray depth vanishes.  Heights must rise along the profile; a flat base and cap close it
// unless it is open.
#include <cstdint>

#include "core/objects.h"

struct BCyl;
struct Ray;

struct SorSegment {
  double A, B, C, D;  // K3, K2, K1, K0
};

// Shared by the copies of one surface.
struct SorData {
  int32_t users;
  SorSegment* segments;
  BCyl* bcyl;
};

// Hit kinds (Intersection::I1).
enum : int32_t { SOR_BASE_HIT = 1, SOR_CAP_HIT = 2, SOR_CURVE_HIT = 3 };

struct Sor : SceneObject {
  Transform* Trans;
  int32_t number;  // segments once computed
  SorData* data;
  double height_min, height_max;
  double radius_max;
  double base_radius2, cap_radius2;
};

extern const ObjectMethods Sor_Methods;

int All_Sor_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Sor(const Vector& point, SceneObject* object);
void Sor_Normal(Vector& result, SceneObject* object, Intersection* hit);
void Sor_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Sor(SceneObject* object);
void Translate_Sor(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Sor(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Sor(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Sor(SceneObject* object, const Transform* t);
void Destroy_Sor(SceneObject* object);

Sor* Create_Sor();
// Segments, ranges, base and cap and the bounding cylinders from sor->number + 3 points
// (number already holds the segment count).
void Compute_Sor(Sor* sor, const UV_Vector* points);
void Compute_Sor_BBox(Sor* sor);
