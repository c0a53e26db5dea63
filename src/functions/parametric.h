#pragma once
// The parametric surface: the points (X(u, v), Y(u, v), Z(u, v)) over a uv rectangle, cut
// to a container box.  A ray splits the rectangle, keeping only the cells whose interval
// bounds leave room for a meeting; a cell small enough is the hit, and only the nearest
// one is reported.
#include "core/objects.h"

struct Ray;
struct FunctionRecord;

// Interval bounds of the top cells of the splitting, computed once and shared by copies.
struct ParametricPrecompute {
  int users;
  int depth;
  unsigned char flags;  // 1 x, 2 y, 4 z
  double* low[3];
  double* high[3];
};

constexpr int PRECOMPUTE_X = 1;
constexpr int PRECOMPUTE_Y = 2;
constexpr int PRECOMPUTE_Z = 4;

struct Parametric : SceneObject {
  double last_u, last_v;  // lower corner of the cell of the last accepted hit
  Transform* trans;       // null until first transformed
  Vector corner1, corner2;
  FunctionRecord* function[3];  // X, Y, Z
  double u_min, u_max, v_min, v_max;
  double accuracy;
  signed char normal_mode;
  ParametricPrecompute* precompute;
};

extern const ObjectMethods Parametric_Methods;

// Entry and exit depths of the ray in the container box.
bool Intersect_Parametric_Box(const Ray* ray, const Parametric* par, double* near, double* far);

int All_Parametric_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
void Parametric_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Parametric(SceneObject* object);
void Translate_Parametric(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Parametric(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Parametric(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Parametric(SceneObject* object, const Transform* t);
void Destroy_Parametric(SceneObject* object);

void Compute_Parametric_BBox(Parametric* par);
Parametric* Create_Parametric();

ParametricPrecompute* Precompute_Parametric_Bounds(Parametric* par, int flags, int depth);
ParametricPrecompute* Copy_Precompute_Data(ParametricPrecompute* data);
void Destroy_Precompute_Data(ParametricPrecompute* data);
