/*
 * Intersects rays with a flat ring or disc by taking the ray into a local frame where the shape
 * lies in the plane z = 0. Compute_Disc must run after centre, normal or radii are set, as it
 * builds the transform and box the tests rely on. Later transformations update transform, normal
 * and box together.
 */
#include "shapes/disc.h"

#include <cmath>

#include "core/memory.h"
#include "core/messages.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shapes/clipped_hit.h"

namespace {

// A ray leaving the disc's surface must not meet the same disc again at once.
constexpr double DEPTH_TOLERANCE = 1.0e-3;
constexpr double MAX_DISTANCE = 1.0e7;
// Compared with the z part of a unit direction, so it is a limit on the angle to the plane.
constexpr double PARALLEL_TOLERANCE = 1.0e-10;
// Gives the bounding box some depth, as the disc itself has none.
constexpr double HALF_THICKNESS = 1.0e-3;

}  // namespace

const ObjectMethods Disc_Methods = {
    All_Disc_Intersections, Inside_Disc, Disc_Normal,    Default_UVCoord, Copy_Disc,   Translate_Disc,
    Rotate_Disc,            Scale_Disc,  Transform_Disc, Toggle_Inverted, Destroy_Disc,
};

int intersect_disc(const Ray* ray, const Disc* disc, double* depth) {
  Stats[Ray_Disc_Tests]++;
  Vector p, d;
  Inverse_Transform_Point(p, ray->Origin, disc->Trans);
  Inverse_Transform_Direction(d, ray->Direction, disc->Trans);
  // The length is kept because t is measured along the unit local direction; dividing by it
  // returns to world depth. With len 2, a local distance of 6 is depth 3.
  const double len = VLength(d);
  VScaleEq(d, 1.0 / len);
  if (std::fabs(d[Z]) <= PARALLEL_TOLERANCE) return 0;
  const double t = -p[Z] / d[Z];
  if (t < 0.0) return 0;
  const double x = p[X] + t * d[X], y = p[Y] + t * d[Y];
  const double r2 = x * x + y * y;
  // Both rims belong to the disc.
  if (r2 < disc->iradius2 || r2 > disc->oradius2) return 0;
  const double world = t / len;
  // Written as a negation so that a depth that is not a number is refused too.
  if (!(world > DEPTH_TOLERANCE && world < MAX_DISTANCE)) return 0;
  Stats[Ray_Disc_Tests_Succeeded]++;
  *depth = world;
  return 1;
}

int All_Disc_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  double depth;
  if (!intersect_disc(ray, static_cast<Disc*>(object), &depth)) return 0;
  return Push_Clipped_Hit(object, ray, depth, stack);
}

int Inside_Disc(const Vector& point, SceneObject* object) {
  auto* disc = static_cast<Disc*>(object);
  Vector p;
  Inverse_Transform_Point(p, point, disc->Trans);
  // Radii play no part here. A point exactly in the plane is not within, so it counts as inside
  // once the disc is inverted.
  const bool within = p[Z] < 0.0;
  if (disc->Flags & INVERTED_FLAG) return !within;
  return within;
}

void Disc_Normal(Vector& result, SceneObject* object, Intersection*) { result = static_cast<Disc*>(object)->Normal; }

SceneObject* Copy_Disc(SceneObject* object) {
  auto* source = static_cast<Disc*>(object);
  Disc* copy = Create_Disc();
  // Create_Disc made a transform that the record copy would overwrite and leak.
  MEM_FREE(copy->Trans);
  *copy = *source;
  copy->Trans = Copy_Transform(source->Trans);
  return copy;
}

void Translate_Disc(SceneObject* object, const Vector&, const Transform* t) { Transform_Disc(object, t); }
void Rotate_Disc(SceneObject* object, const Vector&, const Transform* t) { Transform_Disc(object, t); }
void Scale_Disc(SceneObject* object, const Vector&, const Transform* t) { Transform_Disc(object, t); }

void Transform_Disc(SceneObject* object, const Transform* t) {
  auto* disc = static_cast<Disc*>(object);
  Transform_Normal(disc->Normal, disc->Normal, t);
  VNormalize(disc->Normal, disc->Normal);
  Compose_Transform(disc->Trans, t);
  // The box is rebuilt from the radii under the full transform, so repeated rotations do not
  // inflate it.
  Compute_Disc_BBox(disc);
}

void Destroy_Disc(SceneObject* object) {
  auto* disc = static_cast<Disc*>(object);
  MEM_FREE(disc->Trans);
  MEM_FREE(disc);
}

void Compute_Disc(Disc* disc) {
  Vector axis = disc->Normal;  // the frame builder may square up a nearly vertical axis
  Axis_Align_Transform(disc->Trans, disc->Center, axis, 1.0, 1.0);
  Compute_Disc_BBox(disc);
}

void Compute_Disc_BBox(Disc* disc) {
  const double r = std::sqrt(disc->oradius2);
  Make_BBox(disc->BBox, -r, -r, -HALF_THICKNESS, 2.0 * r, 2.0 * r, 2.0 * HALF_THICKNESS);
  Recompute_BBox(&disc->BBox, disc->Trans);
}

Disc* Create_Disc() {
  Disc* disc = MEM_NEW(Disc, "disc");
  disc->Methods = &Disc_Methods;
  disc->Trans = Create_Transform();
  Make_Vector(disc->Center, 0.0, 0.0, 0.0);
  Make_Vector(disc->Normal, 0.0, 0.0, 1.0);
  disc->iradius2 = 0.0;
  disc->oradius2 = 1.0;
  Make_BBox(disc->BBox, -1.0, -1.0, -HALF_THICKNESS, 2.0, 2.0, 2.0 * HALF_THICKNESS);
  return disc;
}
