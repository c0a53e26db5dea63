#pragma once
// The superquadric ellipsoid (|x|^(2/e) + |y|^(2/e))^(e/n) + |z|^(2/n) = 1 inside the cube
// -1..1 of its object space, placed by a transform of its own.  Rays are searched
// numerically: clipped to a slightly larger cube, cut at the shape's nine planes of
// symmetry, and each piece searched for a sign change of the implicit function or for a
// dip that touches zero.  Alone it stops at the first hit; as a CSG component it reports
// every hit.
#include "core/objects.h"

struct Ray;

struct Superellipsoid : SceneObject {
  Transform* Trans;  // object space to world; always present
  Vector Power;      // 2/e, e/n, 2/n
};

extern const ObjectMethods Superellipsoid_Methods;

// (|x|^Power.x + |y|^Power.x)^Power.y + |z|^Power.z - 1 at an object-space point: negative
// inside.
double superellipsoid_function(const Vector& p, const Superellipsoid* shape);

int All_Superellipsoid_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int intersect_superellipsoid(const Ray* ray, Superellipsoid* shape, Istack* stack);
// Refines a sign change of the function between p1 (value v1) and p2 (value v2).
void solve_sq_hit1(const Superellipsoid* shape, double v1, const Vector& p1, double v2, const Vector& p2,
                   Vector& result);

int Inside_Superellipsoid(const Vector& point, SceneObject* object);
void Superellipsoid_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Superellipsoid(SceneObject* object);
void Translate_Superellipsoid(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Superellipsoid(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Superellipsoid(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Superellipsoid(SceneObject* object, const Transform* t);
void Destroy_Superellipsoid(SceneObject* object);

void Compute_Superellipsoid_BBox(Superellipsoid* shape);
Superellipsoid* Create_Superellipsoid();
