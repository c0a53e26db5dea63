#pragma once
// The prism: a closed 2-D outline (made of linear, quadratic, cubic or Bezier spline pieces,
// possibly several sub-outlines) swept along the y axis between two heights.  The outline's
// (x, y) are the object's (x, z).  A linear sweep keeps the outline at every height; a conic
// sweep scales it by the height, so that the point (x, y) lies at (x h, h, y h).
#include <cstdint>

#include "core/objects.h"

struct Ray;

enum : int32_t { LINEAR_SWEEP = 1, CONIC_SWEEP = 2 };
// Hit kinds (Intersection::I1).
enum : int32_t { PRISM_BOTTOM_HIT = 1, PRISM_TOP_HIT = 2, PRISM_WALL_HIT = 3 };

struct PrismSegment {
  double box_x1, box_z1, box_x2, box_z2;  // object-space xz box (scaled by the heights when conic)
  double outline_y1, outline_x2, outline_y2;  // 2-D bounds for the inside test
  UV_Vector A, B, C, D;                       // K3, K2, K1, K0
};

// Shared by the copies of one prism.
struct PrismData {
  int32_t users;
  PrismSegment* segments;
};

struct PrismHit {
  double depth;  // along the world ray
  double t;
  int32_t segment;
  int32_t kind;
};

struct Prism : SceneObject {
  int32_t number;  // points given, then segments once computed
  int32_t spline_type;
  int32_t sweep_type;
  Transform* Trans;
  double height1, height2;
  double box_x1, box_z1, box_x2, box_z2;
  PrismData* data;
  PrismHit* prism_hits;  // scratch of one ray, owned by each copy
  int32_t hit_capacity;  // entries of prism_hits: every hit one ray can give
  double outline_x1, outline_y1, outline_x2, outline_y2;
};

extern const ObjectMethods Prism_Methods;

// Two outline points closer than the prism's tolerance on both axes (a closed outline
// repeats its first point).
bool Prism_Same_Point(const UV_Vector& a, const UV_Vector& b);

int All_Prism_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Prism(const Vector& point, SceneObject* object);
void Prism_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Prism(SceneObject* object);
void Translate_Prism(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Prism(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Prism(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Prism(SceneObject* object, const Transform* t);
void Destroy_Prism(SceneObject* object);

Prism* Create_Prism();
// Segments, boxes and the hit list from prism->number points.
void Compute_Prism(Prism* prism, const UV_Vector* points);
void Compute_Prism_BBox(Prism* prism);
