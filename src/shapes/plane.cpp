/*
 * Intersects, tests and transforms an infinite plane held as nothing more than a unit normal and a
 * distance. Each transformation must leave the normal at unit length with the distance scaled to
 * match, because the ray test, the inside test and later transformations read the pair directly.
 * Moves, rotations, scalings and general transforms finish by resetting the box through
 * Set_Unbounded_BBox; inversion does not, since it moves no point of the surface.
 */
#include "shapes/plane.h"

#include <cmath>

#include "core/memory.h"
#include "core/messages.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shapes/clipped_hit.h"

namespace {

constexpr double DEPTH_TOLERANCE = 1.0e-6;
constexpr double MAX_DISTANCE = 1.0e7;
constexpr double PARALLEL_TOLERANCE = 1.0e-10;
// Points this close in front of the plane still count as inside.
constexpr double INSIDE_TOLERANCE = 1.0e-10;

}  // namespace

const ObjectMethods Plane_Methods = {
    All_Plane_Intersections, Inside_Plane, Flat_Normal,     Default_UVCoord, Copy_Plane,    Translate_Plane,
    Rotate_Plane,            Scale_Plane,  Transform_Plane, Invert_Plane,    Destroy_Plane,
};

int Intersect_Plane(const Ray* ray, const Plane* plane, double* depth) {
  Stats[Ray_Plane_Tests]++;
  const double nd = VDot(plane->Normal_Vector, ray->Direction);
  if (std::fabs(nd) < PARALLEL_TOLERANCE) return 0;
  // Solves n.(o + t d) + Distance = 0 for t. With the plane y = 2 (Distance -2) and a ray going
  // straight down from y = 5, nd is -1 and t = -(5 - 2) / -1 = 3.
  const double t = -(VDot(plane->Normal_Vector, ray->Origin) + plane->Distance) / nd;
  if (t < DEPTH_TOLERANCE || t > MAX_DISTANCE) return 0;
  *depth = t;
  Stats[Ray_Plane_Tests_Succeeded]++;
  return 1;
}

int All_Plane_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  double depth;
  if (!Intersect_Plane(ray, static_cast<Plane*>(object), &depth)) return 0;
  return Push_Clipped_Hit(object, ray, depth, stack);
}

int Inside_Plane(const Vector& point, SceneObject* object) {
  auto* plane = static_cast<Plane*>(object);
  // The inverted flag plays no part: inversion flips the equation itself.
  return VDot(plane->Normal_Vector, point) + plane->Distance < INSIDE_TOLERANCE;
}

SceneObject* Copy_Plane(SceneObject* object) {
  Plane* copy = Create_Plane();
  *copy = *static_cast<Plane*>(object);
  return copy;
}

void Translate_Plane(SceneObject* object, const Vector& v, const Transform*) {
  auto* plane = static_cast<Plane*>(object);
  // Moving the plane y = 0 by (0, 3, 0) gives Distance -3, the plane y = 3.
  plane->Distance -= VDot(plane->Normal_Vector, v);
  Set_Unbounded_BBox(object);
}

void Rotate_Plane(SceneObject* object, const Vector&, const Transform* t) {
  auto* plane = static_cast<Plane*>(object);
  Transform_Direction(plane->Normal_Vector, plane->Normal_Vector, t);
  Set_Unbounded_BBox(object);
}

void Scale_Plane(SceneObject* object, const Vector& v, const Transform*) {
  auto* plane = static_cast<Plane*>(object);
  Vector& n = plane->Normal_Vector;
  // Points are multiplied by v, so the normal is divided by it, and no component of v may be zero.
  // Dividing both parts by the new length keeps the equation true: y = 2 scaled by 2 gives a
  // normal of length 0.5 and Distance -2 / 0.5 = -4.
  for (int a = 0; a < 3; a++) n[a] /= v[a];
  const double len = VLength(n);
  VScaleEq(n, 1.0 / len);
  plane->Distance /= len;
  Set_Unbounded_BBox(object);
}

void Transform_Plane(SceneObject* object, const Transform* t) {
  auto* plane = static_cast<Plane*>(object);
  // p0 is the point of the plane nearest the origin. It has to be taken before the normal changes,
  // as the new distance is read off its image.
  Vector p0;
  VScale(p0, plane->Normal_Vector, -plane->Distance);
  Transform_Point(p0, p0, t);
  Transform_Normal(plane->Normal_Vector, plane->Normal_Vector, t);
  VNormalize(plane->Normal_Vector, plane->Normal_Vector);
  plane->Distance = -VDot(p0, plane->Normal_Vector);
  Set_Unbounded_BBox(object);
}

void Invert_Plane(SceneObject* object) {
  auto* plane = static_cast<Plane*>(object);
  VScaleEq(plane->Normal_Vector, -1.0);
  plane->Distance = -plane->Distance;
}

void Destroy_Plane(SceneObject* object) { MEM_FREE(object); }

void Set_Unbounded_BBox(SceneObject* object) {
  if (object->Clip != nullptr) object->BBox = object->Clip->BBox;
  else Make_Infinite_BBox(object->BBox);
}

Plane* Create_Plane() {
  Plane* plane = MEM_NEW(Plane, "plane");
  plane->Methods = &Plane_Methods;
  Make_Infinite_BBox(plane->BBox);
  Make_Vector(plane->Normal_Vector, 0.0, 1.0, 0.0);
  plane->Distance = 0.0;
  return plane;
}
