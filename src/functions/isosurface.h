#pragma once
// The isosurface: the points where a function equals its threshold, cut to a container box
// or sphere.  Hits come from a root search bounded by the function's max_gradient (with the
// eval adaptation and a cache of the last failed search) or from interval subdivision.
#include "core/objects.h"
#include "shapes/box.h"

struct Ray;
struct FunctionRecord;
struct IsosurfaceLibrary;

constexpr int ISOSURFACE_MAXTRACE = 20;
constexpr int ISOSURFACE_CONTAINER_BOX = 0;
constexpr int ISOSURFACE_CONTAINER_SPHERE = 1;

struct Isosurface : SceneObject {
  Transform* trans;  // object space to world; may be null
  // The container as a box record sharing trans, so the slab test applies to it; for a
  // sphere container Corner1 is the centre and Corner2[X] the radius.
  Box container;
  FunctionRecord* function;
  double accuracy;
  int max_trace;
  signed char normal_mode;
  Vector search_start;
  Vector search_dir;
  int cache_valid;
  double eval[3];  // floor, raise factor, decay factor of max_gradient
  double dir_length;
  double root_depth;
  double min_value;
  int adapt_gradient;
  int eval_on;
  int closed;
  int inside_sign;
  IsosurfaceLibrary* library;
  int method;
  int container_kind;
};

extern const ObjectMethods Isosurface_Methods;

int All_Isosurface_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Isosurface(const Vector& point, SceneObject* object);
void Isosurface_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Isosurface(SceneObject* object);
void Translate_Isosurface(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Isosurface(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Isosurface(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Isosurface(SceneObject* object, const Transform* t);
void Destroy_Isosurface(SceneObject* object);

void Compute_Isosurface_BBox(Isosurface* iso);
Isosurface* Create_Isosurface();

// The value the surface is drawn at zero of: (function - threshold) x sign at the point.
double Isosurface_Function_Value(FunctionRecord* function, const Vector& p);
