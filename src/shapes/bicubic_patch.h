#pragma once
// The bicubic patch: a bicubic Bezier surface of sixteen control points P[i][j] (row i,
// parameter v across the rows; place j, parameter u along them).  Four ways to meet a ray:
// splitting into flat triangle pairs at every test (type 0) or once into a tree of spheres
// (type 1), and Bezier clipping of the plain (type 2) or the weighted rational patch (type 3).
#include <cstdint>

#include "core/objects.h"
#include "shapes/bezier_clip.h"

struct Ray;

struct BezierLeaf {
  float V_Min, V_Max, U_Min, U_Max;
  Vector Corner[4];  // P[0][0], P[0][3], P[3][3], P[3][0] of the sub-patch
};

struct BezierNode {
  int32_t Node_Type;  // BEZIER_INTERIOR_NODE or BEZIER_LEAF_NODE
  Vector Center;
  double Radius2;
  int32_t Child_Count;  // 2 or 4 for an inner node
  void* Node_Data;      // BezierNode*[4] for an inner node, BezierLeaf* for a leaf
};

enum : int32_t { BEZIER_INTERIOR_NODE = 0, BEZIER_LEAF_NODE = 1 };

// The most halvings a scene may ask for in each direction: beyond them a type-1 tree would
// take more memory than there is, and type 0 hours per pixel.
constexpr int MAX_BICUBIC_STEPS = 8;
// The finest clipping width: below it the clipping could never converge.
constexpr double MIN_BICUBIC_ACCURACY = 1.0e-7;

struct BicubicPatch : SceneObject {
  int32_t Patch_Type;
  int32_t U_Steps;
  int32_t V_Steps;
  Vector Control_Points[16];
  UV_Vector UV_Corners[4];
  double UV_Map[9];
  double Flatness;
  double Accuracy;
  BezierNode* Tree;
  double* Weights;  // 16 weights, type 3 only
};

extern const ObjectMethods Bicubic_Patch_Methods;

BicubicPatch* Create_Bicubic_Patch();
void Compute_Bicubic_Patch(BicubicPatch* patch);
void Compute_Bicubic_Patch_BBox(BicubicPatch* patch);

int All_Bicubic_Patch_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
void Bicubic_Patch_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Bicubic_Patch(SceneObject* object);
void Translate_Bicubic_Patch(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Bicubic_Patch(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Bicubic_Patch(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Bicubic_Patch(SceneObject* object, const Transform* t);
void Destroy_Bicubic_Patch(SceneObject* object);

// The unit normal Tv x Tu of the whole patch at (u, v); <1, 0, 0> where it vanishes.
void bicubic_patch_normal(Vector& result, const Vector points[16], double u, double v);

// Bezier clipping (types 2 and 3): 1 when at least one hit was pushed.
int intersect_patch_by_clipping(const Ray* ray, BicubicPatch* patch, Istack* stack);
// Point and unit normal Tv x Tu of a 4 x 4 patch (weighted when weights are given).
void evaluate_patch_point(const Vector points[16], double u, double v, Vector& point, Vector& normal);
void evaluate_rational_patch_point(const Vector points[16], const double weights[16], double u, double v,
                                   Vector& point, Vector& normal);
