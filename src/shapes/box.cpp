/*
 * Intersects rays with a box by clipping them against three pairs of parallel planes, and supplies
 * the inside test, normals, surface coordinates and transformations for it. Intersect_Box brings
 * the ray into object space, takes the x slab first and lets clip_slab narrow the depth interval
 * for y and z, keeping the face at each end. All_Box_Intersections pushes those ends as hits, and
 * the face stored in I1 later selects the normal and the mapping. Translations and scales move the
 * corners directly until the box has a transform; from then on every change goes into that
 * transform.
 */
#include "shapes/box.h"

#include <cmath>
#include <utility>

#include "core/memory.h"
#include "core/messages.h"
#include "core/ray.h"
#include "core/statistics.h"

namespace {

// It serves both as the width of a tie between two slabs and as the least depth of a hit, below
// which a crossing counts as the surface the ray starts on.
constexpr double DEPTH_TOLERANCE = 1.0e-6;
// Direction components smaller than this count as parallel to the slab.
constexpr double PARALLEL_TOLERANCE = 1.0e-10;
// The exit depth starts here without a face, and crossings farther off leave it so.
constexpr double BOX_FAR = 2.0e10;

// The values matter: clip_slab computes them as 1 + 2 * axis and 2 + 2 * axis, so the y axis gives
// 3 and 4.
enum Side { SIDE_NONE = 0, SIDE_X_0 = 1, SIDE_X_1 = 2, SIDE_Y_0 = 3, SIDE_Y_1 = 4, SIDE_Z_0 = 5, SIDE_Z_1 = 6 };

// A slab crossing within DEPTH_TOLERANCE of the one already found is the same edge: the
// face whose axis the ray runs along most steeply takes it.
bool tie_goes_to(int axis, int current_face, const Vector& d) {
  if (axis == Y) return std::fabs(d[Y]) > std::fabs(d[X]);
  if (current_face == SIDE_X_0 || current_face == SIDE_X_1) return std::fabs(d[Z]) > std::fabs(d[X]);
  if (current_face == SIDE_Y_0 || current_face == SIDE_Y_1) return std::fabs(d[Z]) > std::fabs(d[Y]);
  return false;
}

// The y and z slabs: narrows [tmin, tmax] with tie rules; false when the ray misses.
bool clip_slab(int axis, const Vector& p, const Vector& d, const Box* box, double& tmin, double& tmax, int& side1,
               int& side2) {
  const int low_face = 1 + 2 * axis, high_face = 2 + 2 * axis;
  int exit_face, entry_face;
  double exit_plane, entry_plane;
  if (d[axis] < -PARALLEL_TOLERANCE) {
    exit_plane = box->Corner1[axis], exit_face = low_face;
    entry_plane = box->Corner2[axis], entry_face = high_face;
  } else if (d[axis] > PARALLEL_TOLERANCE) {
    exit_plane = box->Corner2[axis], exit_face = high_face;
    entry_plane = box->Corner1[axis], entry_face = low_face;
  } else {
    return p[axis] >= box->Corner1[axis] && p[axis] <= box->Corner2[axis];
  }

  // The exit is handled first so that the entry below is tested against the narrowed tmax. An exit
  // before tmin means the ray leaves this slab before it has entered another, or that the slab
  // lies behind the origin.
  double t = (exit_plane - p[axis]) / d[axis];
  if (t < tmin) return false;
  if (t <= tmax - DEPTH_TOLERANCE) {
    tmax = t;
    side2 = exit_face;
  } else if (t <= tmax + DEPTH_TOLERANCE) {
    if (tie_goes_to(axis, side2, d)) side2 = exit_face;
  }

  // With tmin still 0, a plane well behind the origin passes neither test, so an origin between
  // the planes keeps depth 0 and no face.
  t = (entry_plane - p[axis]) / d[axis];
  if (t >= tmin + DEPTH_TOLERANCE) {
    if (t > tmax) return false;
    tmin = t;
    side1 = entry_face;
  } else if (t >= tmin - DEPTH_TOLERANCE) {
    if (tie_goes_to(axis, side1, d)) side1 = entry_face;
  }
  return true;
}

// The record at Top is filled before Push_Intersection is called. A clipped point leaves the stack
// as it was.
bool push_hit(SceneObject* object, const Ray* ray, double depth, int side, Istack* stack) {
  Vector point;
  VAddScaled(point, ray->Origin, depth, ray->Direction);
  if (!Point_In_Clip_List(point, object->Clip)) return false;
  Intersection& entry = stack->Entries[stack->Top];
  entry.Depth = depth;
  entry.IPoint = point;
  entry.Object = object;
  entry.I1 = side;
  Push_Intersection(stack);
  return true;
}

}  // namespace

void Order_Box_Corners(Box* box) {
  for (int a = 0; a < 3; a++)
    if (box->Corner1[a] > box->Corner2[a]) std::swap(box->Corner1[a], box->Corner2[a]);
}

const ObjectMethods Box_Methods = {
    All_Box_Intersections, Inside_Box, Box_Normal,    Box_UVCoord,     Copy_Box,   Translate_Box,
    Rotate_Box,            Scale_Box,  Transform_Box, Toggle_Inverted, Destroy_Box,
};

int Intersect_Box(const Ray* ray, const Box* box, double* depth1, double* depth2, int* side1, int* side2) {
  Vector p = ray->Origin, d = ray->Direction;
  if (box->Trans != nullptr) {
    Inverse_Transform_Point(p, p, box->Trans);
    Inverse_Transform_Direction(d, d, box->Trans);
  }
  double tmin = 0.0, tmax = BOX_FAR;
  int entry = SIDE_NONE, exit = SIDE_NONE;

  // The x slab sets the first interval; the others narrow it.
  if (d[X] < -PARALLEL_TOLERANCE || d[X] > PARALLEL_TOLERANCE) {
    const bool negative = d[X] < 0.0;
    // With corners at -1 and 1, an origin at x = -3 and direction (1, 0, 0), the exit is (1 + 3) /
    // 1 = 4 on SIDE_X_1 and the entry (-1 + 3) / 1 = 2 on SIDE_X_0.
    double t = ((negative ? box->Corner1[X] : box->Corner2[X]) - p[X]) / d[X];
    if (t < 0.0) return 0;
    if (t <= BOX_FAR) {
      tmax = t;
      exit = negative ? SIDE_X_0 : SIDE_X_1;
    }
    t = ((negative ? box->Corner2[X] : box->Corner1[X]) - p[X]) / d[X];
    if (t >= 0.0) {
      if (t > tmax) return 0;
      tmin = t;
      entry = negative ? SIDE_X_1 : SIDE_X_0;
    }
  } else if (p[X] < box->Corner1[X] || p[X] > box->Corner2[X]) {
    return 0;
  }
  if (!clip_slab(Y, p, d, box, tmin, tmax, entry, exit)) return 0;
  if (!clip_slab(Z, p, d, box, tmin, tmax, entry, exit)) return 0;
  if (tmax < DEPTH_TOLERANCE) return 0;

  *depth1 = tmin;
  *depth2 = tmax;
  *side1 = entry;
  *side2 = exit;
  return 1;
}

int All_Box_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  Stats[Ray_Box_Tests]++;
  double d1, d2;
  int s1, s2;
  if (!Intersect_Box(ray, static_cast<Box*>(object), &d1, &d2, &s1, &s2)) return 0;
  bool pushed = false;
  // The entry depth leaves 0 only together with a face, so an entry pushed here has one. From
  // inside the box only the exit can be pushed.
  if (d1 > DEPTH_TOLERANCE) pushed |= push_hit(object, ray, d1, s1, stack);
  // An exit without a face lies beyond the slab test's reach (a box larger than its far
  // limit, or one the ray runs along on every axis): no surface was found there.
  if (s2 != SIDE_NONE) pushed |= push_hit(object, ray, d2, s2, stack);
  if (!pushed) return 0;
  Stats[Ray_Box_Tests_Succeeded]++;
  return 1;
}

int Inside_Box(const Vector& point, SceneObject* object) {
  auto* box = static_cast<Box*>(object);
  Vector p = point;
  if (box->Trans != nullptr) Inverse_Transform_Point(p, p, box->Trans);
  const bool within = p[X] >= box->Corner1[X] && p[X] <= box->Corner2[X] && p[Y] >= box->Corner1[Y] &&
                      p[Y] <= box->Corner2[Y] && p[Z] >= box->Corner1[Z] && p[Z] <= box->Corner2[Z];
  if (box->Flags & INVERTED_FLAG) return !within;
  return within;
}

void Box_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* box = static_cast<Box*>(object);
  switch (hit->I1) {
    case SIDE_X_0: Make_Vector(result, -1.0, 0.0, 0.0); break;
    case SIDE_X_1: Make_Vector(result, 1.0, 0.0, 0.0); break;
    case SIDE_Y_0: Make_Vector(result, 0.0, -1.0, 0.0); break;
    case SIDE_Y_1: Make_Vector(result, 0.0, 1.0, 0.0); break;
    case SIDE_Z_0: Make_Vector(result, 0.0, 0.0, -1.0); break;
    case SIDE_Z_1: Make_Vector(result, 0.0, 0.0, 1.0); break;
    default: Fatal_Error("Unknown box side in Box_Normal().\n");
  }
  // The face normals above have unit length, but a transform can change that, so the result is
  // normalised again.
  if (box->Trans != nullptr) {
    Transform_Normal(result, result, box->Trans);
    VNormalize(result, result);
  }
}

void Box_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit) {
  auto* box = static_cast<Box*>(object);
  Vector p = hit->IPoint;
  if (box->Trans != nullptr) Inverse_Transform_Point(p, p, box->Trans);
  // 0..1 across the box on each axis; a flat box has no extent to divide by and maps
  // its flat axis to 0.
  double f[3];
  for (int a = 0; a < 3; a++) {
    const double size = box->Corner2[a] - box->Corner1[a];
    f[a] = (size != 0.0) ? (p[a] - box->Corner1[a]) / size : 0.0;
  }
  // The faces unfold into a cross around SIDE_Z_0, which fills 0..1 in both coordinates. SIDE_X_0
  // lies to its left at u -1..0, SIDE_X_1 to its right at 1..2 and SIDE_Z_1 beyond that at 2..3,
  // while SIDE_Y_0 and SIDE_Y_1 take v -1..0 and 1..2. Shared edges agree: at x = 1, z = 0 both
  // SIDE_Z_0 and SIDE_X_1 give u = 1.
  const double x = f[X], y = f[Y], z = f[Z];
  switch (hit->I1) {
    case SIDE_X_0: Make_UV_Vector(result, -z, y); break;
    case SIDE_X_1: Make_UV_Vector(result, z + 1.0, y); break;
    case SIDE_Y_0: Make_UV_Vector(result, x, -z); break;
    case SIDE_Y_1: Make_UV_Vector(result, x, z + 1.0); break;
    case SIDE_Z_0: Make_UV_Vector(result, x, y); break;
    case SIDE_Z_1: Make_UV_Vector(result, 3.0 - x, y); break;
    default: Fatal_Error("Unknown box side in Box_Normal().\n");
  }
}

SceneObject* Copy_Box(SceneObject* object) {
  auto* source = static_cast<Box*>(object);
  Box* copy = Create_Box();
  *copy = *source;
  // The assignment above copied the pointer; the copy needs its own transform, since Destroy_Box
  // frees it with each box.
  copy->Trans = Copy_Transform(source->Trans);
  return copy;
}

void Translate_Box(SceneObject* object, const Vector& v, const Transform* t) {
  auto* box = static_cast<Box*>(object);
  // The corners are positions before the transform, so once there is one, moving them would apply
  // the translation in the wrong order. Scale_Box follows the same rule.
  if (box->Trans != nullptr) {
    Transform_Box(object, t);
    return;
  }
  VAddEq(box->Corner1, v);
  VAddEq(box->Corner2, v);
  Compute_Box_BBox(box);
}

// A turned box is in general no longer aligned with the axes, so a rotation cannot be put into the
// corners.
void Rotate_Box(SceneObject* object, const Vector&, const Transform* t) { Transform_Box(object, t); }

void Scale_Box(SceneObject* object, const Vector& v, const Transform* t) {
  auto* box = static_cast<Box*>(object);
  if (box->Trans != nullptr) {
    Transform_Box(object, t);
    return;
  }
  VEvaluate(box->Corner1, box->Corner1, v);
  VEvaluate(box->Corner2, box->Corner2, v);
  Order_Box_Corners(box);  // a negative scale mirrors the box
  Compute_Box_BBox(box);
}

void Transform_Box(SceneObject* object, const Transform* t) {
  auto* box = static_cast<Box*>(object);
  if (box->Trans == nullptr) box->Trans = Create_Transform();
  Compose_Transform(box->Trans, t);
  Compute_Box_BBox(box);
}

void Destroy_Box(SceneObject* object) {
  auto* box = static_cast<Box*>(object);
  if (box->Trans != nullptr) MEM_FREE(box->Trans);
  MEM_FREE(box);
}

void Compute_Box_BBox(Box* box) {
  const Vector& a = box->Corner1;
  const Vector& b = box->Corner2;
  // Make_BBox takes the lower corner and the extents, so the corners must be in order or the
  // extents turn negative. Run this after each change to the corners or the transform.
  Make_BBox(box->BBox, a[X], a[Y], a[Z], b[X] - a[X], b[Y] - a[Y], b[Z] - a[Z]);
  if (box->Trans != nullptr) Recompute_BBox(&box->BBox, box->Trans);
}

Box* Create_Box() {
  Box* box = MEM_NEW(Box, "box");
  box->Methods = &Box_Methods;
  Make_Vector(box->Corner1, -1.0, -1.0, -1.0);
  Make_Vector(box->Corner2, 1.0, 1.0, 1.0);
  Make_BBox(box->BBox, -1.0, -1.0, -1.0, 2.0, 2.0, 2.0);
  return box;
}
