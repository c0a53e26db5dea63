#pragma once
// The infinite plane n.p + d = 0, solid behind its normal.  It keeps no transform: every
// transformation rewrites the equation, and inversion flips it.
#include "core/objects.h"

struct Ray;

struct Plane : FlatObject {  // Normal_Vector: the unit normal n, read by Flat_Normal
  double Distance;           // d: minus the distance written in the statement
};

extern const ObjectMethods Plane_Methods;

// The depth at which the ray meets the plane, within 1e-6 to 1e7; 0 when it does not.
int Intersect_Plane(const Ray* ray, const Plane* plane, double* depth);

int All_Plane_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Plane(const Vector& point, SceneObject* object);
SceneObject* Copy_Plane(SceneObject* object);
void Translate_Plane(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Plane(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Plane(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Plane(SceneObject* object, const Transform* t);
void Invert_Plane(SceneObject* object);
void Destroy_Plane(SceneObject* object);

// The box of an unbounded shape: infinite, or the box of its first clipping object.
void Set_Unbounded_BBox(SceneObject* object);
Plane* Create_Plane();
