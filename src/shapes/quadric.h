#pragma once
// The general second-order surface
//   sx x^2 + sy y^2 + sz z^2 + mxy xy + mxz xz + myz yz + lx x + ly y + lz z + k = 0,
// solid where the left side is not positive.  It keeps no transform: every transformation
// rewrites the ten coefficients.
#include "core/objects.h"

struct Ray;
struct Plane;

struct Quadric : SceneObject {
  Vector Square_Terms;  // sx, sy, sz
  Vector Mixed_Terms;   // mxy, mxz, myz
  Vector Terms;         // lx, ly, lz
  double Constant;      // k
};

extern const ObjectMethods Quadric_Methods;

int Intersect_Quadric(const Ray* ray, const Quadric* quadric, double* depth1, double* depth2);

int All_Quadric_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Quadric(const Vector& point, SceneObject* object);
void Quadric_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Quadric(SceneObject* object);
void Translate_Quadric(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Quadric(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Quadric(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Quadric(SceneObject* object, const Transform* t);
void Invert_Quadric(SceneObject* object);
void Destroy_Quadric(SceneObject* object);

// Narrows the box of an axis-aligned quadric to the part of its surface within the limits
// (or within its clipping objects, when it has any); other quadrics keep their box.
// Returns true when the box found by this call also holds the quadric's inside within
// those limits -- only such a box may bound an intersection that the quadric belongs to --
// and then stores it in inside_box when given.
bool Compute_Quadric_BBox(Quadric* quadric, const Vector& lower, const Vector& upper, BBox* inside_box = nullptr);

// The box limits implied by a plane whose normal is an axis (+-1e10 on the other axes).
void quadric_plane_box(const Plane* plane, Vector& lower, Vector& upper);

Quadric* Create_Quadric();
