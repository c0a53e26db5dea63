#pragma once
// The sphere and the ellipsoid: one record, two method tables.  A sphere keeps a world
// centre and radius; the first transformation that a centre and radius cannot express
// gives it a transform of its own and the ellipsoid table, for good.
#include "core/objects.h"

struct Ray;

struct Sphere : SceneObject {
  Transform* Trans;  // null for a sphere; object space to world for an ellipsoid
  Vector Center;     // world space for a sphere, object space for an ellipsoid
  double Radius;     // any value; hits and the inside test use its square
};

extern const ObjectMethods Sphere_Methods;
extern const ObjectMethods Ellipsoid_Methods;

// Both depths (depth1 <= depth2) of a ray with unit direction through a sphere; 0 when it
// misses or only grazes it.  Counted on the "Sphere" line for every caller.
int Intersect_Sphere(const Ray* ray, const Vector& center, double radius_squared, double* depth1, double* depth2);

int All_Sphere_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int All_Ellipsoid_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Sphere(const Vector& point, SceneObject* object);
int Inside_Ellipsoid(const Vector& point, SceneObject* object);
void Sphere_Normal(Vector& result, SceneObject* object, Intersection* hit);
void Ellipsoid_Normal(Vector& result, SceneObject* object, Intersection* hit);
void Sphere_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Sphere(SceneObject* object);
void Translate_Sphere(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Sphere(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Sphere(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Sphere(SceneObject* object, const Transform* t);
void Destroy_Sphere(SceneObject* object);

void Compute_Sphere_BBox(Sphere* sphere);
Sphere* Create_Sphere();
