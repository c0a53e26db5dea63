#pragma once
// The trimmed rational bezier patch: 2 to 4 control points in each direction (degree 1 to 3
// each way), optionally with a weight per point and trimming shapes in its parameter plane.
// It is met by Bezier clipping with the line operations of its degrees; a converged
// parameter pair is a hit when the trims accept it, and the normal is worked out later from
// what the hit kept.  Row i (parameter v across the rows) and place j (parameter u along a
// row) sit in slot 4i + j; every row has four slots whatever the number of columns.
#include <cstdint>

#include "core/objects.h"

struct Ray;
struct TrimShape;

// The most trimming shapes one patch holds.
constexpr int MAX_PATCH_TRIMS = 1023;
// The finest convergence width: below it the clipping could never converge.
constexpr double MIN_RATIONAL_BEZIER_ACCURACY = 1.0e-7;

struct RationalBezierPatch : SceneObject {
  int32_t Columns;  // points per row, 2 to 4
  int32_t Rows;     // 2 to 4
  double Accuracy;
  double* Coordinate_Block;  // 12 x Rows doubles: the x, y and z arrays below
  double* X_Values;
  double* Y_Values;
  double* Z_Values;
  double* Weights;  // 4 x Rows, rational patches only
  // The weighted points (w x, w y, w z) of a rational patch, 12 x Rows doubles, made from
  // the points at the first intersection test after they last changed; the points
  // themselves are never replaced, so copies and transformations stay exact.
  double* Weighted_Block;
  uint8_t Homogeneous;  // 1 while Weighted_Block matches the points
  TrimShape** Trims;
  int32_t Trim_Count;
};

extern const ObjectMethods Rational_Bezier_Methods;

// A patch with Columns and Rows 4, accuracy 0.01, no points, weights or trims.
RationalBezierPatch* Create_Rational_Bezier();
// The coordinate block (and weights for a rational patch) for the patch's Rows, all 0.
void Allocate_Rational_Bezier_Points(RationalBezierPatch* patch, bool rational);
void Compute_Rational_Bezier_BBox(RationalBezierPatch* patch);

int All_Rational_Bezier_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
void Rational_Bezier_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Rational_Bezier(SceneObject* object);
void Translate_Rational_Bezier(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Rational_Bezier(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Rational_Bezier(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Rational_Bezier(SceneObject* object, const Transform* t);
void Destroy_Rational_Bezier(SceneObject* object);
