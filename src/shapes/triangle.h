#pragma once
// The flat triangle and the smooth triangle, which interpolates a normal given at each
// vertex across its face.  Both are open surfaces with no inside.  The vertices are kept in
// world space and moved by the transformations, after which the plane and the rest are
// derived again.  A ray meets the plane and then three edge tests in the projection that
// drops the normal's dominant axis.
#include "core/objects.h"

struct Ray;

struct Triangle : FlatObject {  // Normal_Vector: the unit face normal, read by Flat_Normal
  double Distance;              // d in Normal_Vector . p + d = 0
  // Bits 0-1: the normal's dominant axis; bits 2-3 (smooth triangle): the axis along which
  // the edge P2-P3 is longest.
  int Axes;
  Vector P1, P2, P3;
};

struct SmoothTriangle : Triangle {
  Vector N1, N2, N3;  // vertex normals of P1, P2, P3
  // From P1 across the face, scaled so that (X - P1) . Perp is 0 at P1 and 1 on P2-P3.
  Vector Perp;
};

extern const ObjectMethods Triangle_Methods;
extern const ObjectMethods Smooth_Triangle_Methods;

// Derives normal, plane, axes, vertex order (and with smooth the smooth data) and the box;
// 0 when the triangle is degenerate, which also marks it so.
int Compute_Triangle(Triangle* triangle, int smooth);
void Compute_Triangle_BBox(Triangle* triangle);

// The world depth of the ray's hit, within 1e-6 to 1e7; counted on the "Triangle" line.
int Intersect_Triangle(const Ray* ray, const Triangle* triangle, double* depth);

int All_Triangle_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
void Smooth_Triangle_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Triangle(SceneObject* object);
SceneObject* Copy_Smooth_Triangle(SceneObject* object);
void Translate_Triangle(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Triangle(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Triangle(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Triangle(SceneObject* object, const Transform* t);
void Translate_Smooth_Triangle(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Smooth_Triangle(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Smooth_Triangle(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Smooth_Triangle(SceneObject* object, const Transform* t);
void Destroy_Triangle(SceneObject* object);

// How far along the way from the vertex V to the edge E1-E2 the point Q lies, measured on
// the line from V through Q.
double Smooth_Interpolation_Param(const Vector& Q, const Vector& V, const Vector& E1, const Vector& E2);

Triangle* Create_Triangle();
SmoothTriangle* Create_Smooth_Triangle();
