#pragma once
// A flat polygon given by points in space, possibly several closed loops: holes and
// separate pieces follow the even-odd rule.  Its own transform maps the plane z = 0 of a
// polygon space onto the plane of the points, which are kept as 2-D points of that space,
// shared between copies.
#include "core/objects.h"

struct Ray;

struct PolygonData {
  int Users;  // polygons sharing the points
  int Count;
  UV_Vector* Points;
};

struct Polygon : FlatObject {  // Normal_Vector: the unit world normal, read by Flat_Normal
  Transform* Trans;            // polygon space to world; always present
  PolygonData* Data;           // null until computed
};

// Points this close count as the same; squared lengths below it as no length at all.
constexpr double POLYGON_POINT_TOLERANCE = 1.0e-10;

extern const ObjectMethods Polygon_Methods;

// Builds Data, Trans, Normal_Vector and the box from the points; loops end where a point
// repeats the loop's first.  Points off one plane (or all on one line) leave it degenerate.
void Compute_Polygon(Polygon* polygon, int count, const Vector* points);
void Compute_Polygon_BBox(Polygon* polygon);

// The world depth of the ray's hit; counted on the "Polygon" line.
int Intersect_Polygon(const Ray* ray, const Polygon* polygon, double* depth);
// Even-odd test of (x, y) against the loops of the 2-D points.
int in_polygon(int count, const UV_Vector* points, double x, double y);

int All_Polygon_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
SceneObject* Copy_Polygon(SceneObject* object);
void Translate_Polygon(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Polygon(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Polygon(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Polygon(SceneObject* object, const Transform* t);
void Destroy_Polygon(SceneObject* object);

Polygon* Create_Polygon();
