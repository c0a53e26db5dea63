#pragma once
// The torus around the y axis of its object space: major radius R from the axis to the
// middle of the tube, minor radius r of the tube.  Rays are tested against a thick
// cylinder around it first; those that pass are solved as a quartic.
#include "core/objects.h"

struct Ray;

struct Torus : SceneObject {
  Transform* Trans;  // object space to world; always present
  double R;          // major radius
  double r;          // minor radius
};

extern const ObjectMethods Torus_Methods;

constexpr int MAX_TORUS_HITS = 4;

// The world depths of the ray's crossings (at most MAX_TORUS_HITS), counted on the "Torus"
// and "Torus Bound" lines.
int Intersect_Torus(const Ray* ray, const Torus* torus, double* depths);

// Whether the line p + t d (|d| = 1, 1e-10 < t < 1e7) meets the region ymin <= y <= ymax
// between the cylinders x^2 + z^2 = inner and x^2 + z^2 = outer (squared radii).
int test_thick_cylinder(const Vector& p, const Vector& d, double ymin, double ymax, double inner, double outer);

int All_Torus_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Torus(const Vector& point, SceneObject* object);
void Torus_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Torus(SceneObject* object);
void Translate_Torus(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Torus(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Torus(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Torus(SceneObject* object, const Transform* t);
void Destroy_Torus(SceneObject* object);

void Compute_Torus_BBox(Torus* torus);
Torus* Create_Torus();
