#pragma once
// The axis-aligned box between two corners, with an optional transform of its own.  Faces
// are numbered 1 to 6: -x, +x, -y, +y, -z, +z; a hit keeps its face in I1.  The height
// field and the isosurface share the slab test and records laid out as Trans, Corner1,
// Corner2 after the header.
#include "core/objects.h"

struct Ray;

struct Box : SceneObject {
  Transform* Trans;  // may be null
  Vector Corner1;    // lower corner, object space
  Vector Corner2;    // upper corner; Corner1 <= Corner2 on every axis
};

extern const ObjectMethods Box_Methods;

// Entry and exit depths and faces of the ray through the box; 0 on a miss.  Depths are world
// depths (the object-space direction is not normalised); an origin inside gives entry
// depth 0 and face 0.
int Intersect_Box(const Ray* ray, const Box* box, double* depth1, double* depth2, int* side1, int* side2);

int All_Box_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Box(const Vector& point, SceneObject* object);
void Box_Normal(Vector& result, SceneObject* object, Intersection* hit);
void Box_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Box(SceneObject* object);
void Translate_Box(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Box(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Box(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Box(SceneObject* object, const Transform* t);
void Destroy_Box(SceneObject* object);

void Compute_Box_BBox(Box* box);
Box* Create_Box();
// Swaps the corners' coordinates where Corner1 is not the lower one.
void Order_Box_Corners(Box* box);
