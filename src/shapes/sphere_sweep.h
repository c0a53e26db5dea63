#pragma once
// The sphere sweep: the solid traced by a sphere whose centre and radius move along a path
// through modelling spheres, in straight pieces, a Catmull-Rom spline through the inner
// spheres or a uniform cubic B-spline.  Each segment's surface is the envelope of its moving
// sphere closed by flat discs at both ends; spheres at the joints close the solid between
// segments.  A ray meets every part separately; of the hits sorted along the ray, those
// inside another part are dropped, which leaves the boundary of the union.
#include <cstdint>

#include "core/objects.h"

struct Ray;

enum : int32_t { LINEAR_SPHERE_SWEEP = 0, CATMULL_ROM_SPLINE_SPHERE_SWEEP = 1, B_SPLINE_SPHERE_SWEEP = 2 };

struct SweepSphere {
  Vector center;
  double radius;
};

struct SweepSegment {
  Vector center_start;
  double radius_start;
  Vector center_end;
  double radius_end;
  Vector center_deriv_start;
  Vector center_deriv_end;
  double radius_deriv_start, radius_deriv_end;
  int32_t num_coefs;  // 2 linear, 4 spline
  Vector center_coef[4];
  double radius_coef[4];
};

struct SweepHit {
  double depth;  // first, for Compare_Doubles
  Vector point;
  Vector normal;
};

struct SphereSweep : SceneObject {
  Transform* Trans;  // null until a general transform or a non-uniform scale
  int32_t interpolation;  // -1 unset
  int32_t num_modeling_spheres;
  SweepSphere* modeling_spheres;  // world space while Trans is null, else object space
  int32_t num_spheres;
  SweepSphere* spheres;  // joints: the start of each segment, then the end of the last
  int32_t num_segments;
  SweepSegment* segments;
  double depth_tolerance;
  // Scratch of one ray, owned by each copy: room for every hit the parts can give (two per
  // joint sphere, up to 22 per segment), so that no hit of a long sweep is dropped.
  int32_t hit_capacity;
  SweepHit* hits;
};

extern const ObjectMethods Sphere_Sweep_Methods;

int All_Sphere_Sweep_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Sphere_Sweep(const Vector& point, SceneObject* object);
SceneObject* Copy_Sphere_Sweep(SceneObject* object);
void Translate_Sphere_Sweep(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Sphere_Sweep(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Sphere_Sweep(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Sphere_Sweep(SceneObject* object, const Transform* t);
void Destroy_Sphere_Sweep(SceneObject* object);

SphereSweep* Create_Sphere_Sweep();
// Segments and joint spheres from the modelling spheres (refilled in place when they exist).
void Compute_Sphere_Sweep(SphereSweep* sweep);
void Compute_Sphere_Sweep_BBox(SphereSweep* sweep);

// Sort comparison on the first double of two elements: -1, 0 or 1.
int Compare_Doubles(const void* a, const void* b);
