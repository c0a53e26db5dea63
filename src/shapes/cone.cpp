/*
 * Intersects rays with cones and cylinders in a local frame where the shape has a fixed form: a
 * cylinder of radius 1 from z = 0 to 1, or the cone x^2 + y^2 = z^2 cut between z = Dist and z =
 * 1. Compute_Cone_Data and Compute_Cylinder_Data build that frame from the end points and radii.
 * After that the intersection, inside test, normal and bounding box use only the transform, Dist
 * and the flags, so later transformations need only compose the transform and refresh the bounding
 * box.
 */
#include "shapes/cone.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/memory.h"
#include "core/messages.h"
#include "core/ray.h"
#include "core/statistics.h"

namespace {

// Local depths nearer than this belong to the surface the ray starts on.
constexpr double DEPTH_TOLERANCE = 1.0e-6;
constexpr double MAX_DISTANCE = 1.0e7;
// Smaller direction components, quadratic terms and radius differences count as zero.
constexpr double EPSILON = 1.0e-10;
// The inside test's slack: closed shapes keep their surface out, open ones take it in.
constexpr double INSIDE_TOLERANCE = 1.0e-10;

// The depth is in units of the local frame along the normalised direction, not a world depth.
bool in_window(double t) { return t > DEPTH_TOLERANCE && t < MAX_DISTANCE; }

// A zero radius gives the local frame no width: such a shape is kept but is empty, with a
// frame of unit width so that its transform stays invertible.
double frame_radius(Cone* cone) {
  // The flag is cleared as well as set, so data computed again with a usable radius brings the
  // shape back.
  if (std::fabs(cone->Base_Radius) < EPSILON) {
    cone->Flags |= DEGENERATE_FLAG;
    return 1.0;
  }
  cone->Flags &= ~DEGENERATE_FLAG;
  return cone->Base_Radius;
}

void make_frame(Cone* cone, const Vector& origin, Vector& axis, double radius, double length) {
  if (cone->Trans == nullptr) cone->Trans = Create_Transform();
  Axis_Align_Transform(cone->Trans, origin, axis, radius, length);
}

// Apex_Radius and Flags are left to the caller, as they tell the cone and the cylinder apart.
Cone* create_record() {
  Cone* cone = MEM_NEW(Cone, "cone");
  cone->Methods = &Cone_Methods;
  cone->Trans = Create_Transform();
  Make_Vector(cone->Base, 0.0, 0.0, 1.0);
  Make_Vector(cone->Apex, 0.0, 0.0, 0.0);
  cone->Base_Radius = 1.0;
  cone->Dist = 0.0;
  Make_BBox(cone->BBox, -1.0, -1.0, 0.0, 2.0, 2.0, 1.0);
  return cone;
}

}  // namespace

const ObjectMethods Cone_Methods = {
    All_Cone_Intersections, Inside_Cone, Cone_Normal,    Default_UVCoord, Copy_Cone,   Translate_Cone,
    Rotate_Cone,            Scale_Cone,  Transform_Cone, Toggle_Inverted, Destroy_Cone,
};

int intersect_cone(const Ray* ray, const Cone* cone, Cone_Hit* hits) {
  Stats[Ray_Cone_Tests]++;
  if (cone->Flags & DEGENERATE_FLAG) return 0;
  Vector p, d;
  Inverse_Transform_Point(p, ray->Origin, cone->Trans);
  Inverse_Transform_Direction(d, ray->Direction, cone->Trans);
  // Dividing a local depth by this length gives the world depth. For a cylinder of radius 2, a
  // world direction of length 1 across the axis has local length 0.5, so a hit at local depth 3
  // lies at world depth 6.
  const double len = VLength(d);
  VScaleEq(d, 1.0 / len);

  // At most four hits are written, two on the side and two on the caps, and they are not sorted by
  // depth.
  int count = 0;
  const bool cylinder = (cone->Flags & CYLINDER_FLAG) != 0;
  const double z_low = cylinder ? 0.0 : cone->Dist;
  auto side = [&](double t) {
    if (!in_window(t)) return;
    const double z = p[Z] + t * d[Z];
    if (z >= z_low && z <= 1.0) hits[count++] = {t / len, CONE_SIDE};
  };

  if (cylinder) {
    const double a = d[X] * d[X] + d[Y] * d[Y];
    // A ray parallel to the axis never crosses the side and can only meet the caps.
    if (a > EPSILON) {
      const double b = p[X] * d[X] + p[Y] * d[Y];
      const double disc = b * b - a * (p[X] * p[X] + p[Y] * p[Y] - 1.0);
      if (disc >= 0.0) {
        const double root = std::sqrt(disc);
        side((-b + root) / a);
        side((-b - root) / a);
      }
    }
  } else {
    // The equation covers both nappes of the cone; the z limits in side() keep the part that
    // belongs to the shape.
    const double qa = d[X] * d[X] + d[Y] * d[Y] - d[Z] * d[Z];
    const double qb = p[X] * d[X] + p[Y] * d[Y] - p[Z] * d[Z];
    const double qc = p[X] * p[X] + p[Y] * p[Y] - p[Z] * p[Z];
    if (std::fabs(qa) < EPSILON) {
      // Parallel to one of the cone's lines: the equation is linear.
      if (std::fabs(qb) > EPSILON) side(-qc / (2.0 * qb));
    } else {
      const double disc = qb * qb - qa * qc;
      if (disc >= 0.0) {
        const double root = std::sqrt(disc);
        side((-qb - root) / qa);
        side((-qb + root) / qa);
      }
    }
  }

  if ((cone->Flags & CLOSED_FLAG) && std::fabs(d[Z]) > EPSILON) {
    auto cap = [&](double plane, double radius2, int face) {
      const double t = (plane - p[Z]) / d[Z];
      if (!in_window(t)) return;
      const double x = p[X] + t * d[X], y = p[Y] + t * d[Y];
      if (x * x + y * y <= radius2) hits[count++] = {t / len, face};
    };
    cap(1.0, 1.0, CONE_BASE_CAP);
    // At z = Dist the cone's radius is |Dist|, so a pointed cone, with Dist 0, has a cap shrunk to
    // its tip.
    cap(cone->Dist, cylinder ? 1.0 : cone->Dist * cone->Dist, CONE_APEX_CAP);
  }

  if (count > 0) Stats[Ray_Cone_Tests_Succeeded]++;
  return count;
}

int All_Cone_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  Cone_Hit hits[MAX_CONE_HITS];
  const int count = intersect_cone(ray, static_cast<Cone*>(object), hits);
  int pushed = 0;
  for (int i = 0; i < count; i++) {
    Vector point;
    VAddScaled(point, ray->Origin, hits[i].Depth, ray->Direction);
    if (!Point_In_Clip_List(point, object->Clip)) continue;
    Intersection& entry = stack->Entries[stack->Top];
    entry.Depth = hits[i].Depth;
    entry.IPoint = point;
    entry.Object = object;
    entry.I1 = hits[i].Face;
    Push_Intersection(stack);
    pushed = 1;
  }
  return pushed;
}

int Inside_Cone(const Vector& point, SceneObject* object) {
  auto* cone = static_cast<Cone*>(object);
  bool within = false;
  // A degenerate shape contains no point, so when inverted it contains every point.
  if (!(cone->Flags & DEGENERATE_FLAG)) {
    Vector p;
    Inverse_Transform_Point(p, point, cone->Trans);
    const double e = (cone->Flags & CLOSED_FLAG) ? -INSIDE_TOLERANCE : INSIDE_TOLERANCE;
    const double r2 = p[X] * p[X] + p[Y] * p[Y];
    if (cone->Flags & CYLINDER_FLAG) within = r2 <= 1.0 + e && p[Z] >= -e && p[Z] <= 1.0 + e;
    else within = r2 <= p[Z] * p[Z] + e && p[Z] >= cone->Dist - e && p[Z] <= 1.0 + e;
  }
  if (cone->Flags & INVERTED_FLAG) return !within;
  return within;
}

void Cone_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* cone = static_cast<Cone*>(object);
  Vector p;
  Inverse_Transform_Point(p, hit->IPoint, cone->Trans);
  switch (hit->I1) {
    case CONE_APEX_CAP: Make_Vector(result, 0.0, 0.0, -1.0); break;
    case CONE_BASE_CAP: Make_Vector(result, 0.0, 0.0, 1.0); break;
    default:
      if (cone->Flags & CYLINDER_FLAG) Make_Vector(result, p[X], p[Y], 0.0);
      else Make_Vector(result, p[X], p[Y], -p[Z]);
      break;
  }
  Transform_Normal(result, result, cone->Trans);
  VNormalize(result, result);
}

SceneObject* Copy_Cone(SceneObject* object) {
  auto* source = static_cast<Cone*>(object);
  Cone* copy = Create_Cone();
  // Create_Cone made a transform of its own; it has to be freed before the assignment overwrites
  // the only pointer to it.
  MEM_FREE(copy->Trans);
  *copy = *source;
  copy->Trans = Copy_Transform(source->Trans);
  return copy;
}

void Translate_Cone(SceneObject* object, const Vector&, const Transform* t) { Transform_Cone(object, t); }
void Rotate_Cone(SceneObject* object, const Vector&, const Transform* t) { Transform_Cone(object, t); }
void Scale_Cone(SceneObject* object, const Vector&, const Transform* t) { Transform_Cone(object, t); }

void Transform_Cone(SceneObject* object, const Transform* t) {
  auto* cone = static_cast<Cone*>(object);
  // Base, Apex and the radii keep their old values here and no longer describe where the shape is.
  Compose_Transform(cone->Trans, t);
  Compute_Cone_BBox(cone);
}

void Destroy_Cone(SceneObject* object) {
  auto* cone = static_cast<Cone*>(object);
  MEM_FREE(cone->Trans);
  MEM_FREE(cone);
}

void Compute_Cone_Data(Cone* cone) {
  if (std::fabs(cone->Base_Radius - cone->Apex_Radius) < EPSILON) {
    cone->Flags |= CYLINDER_FLAG;
    Compute_Cylinder_Data(cone);
    return;
  }
  if (cone->Base_Radius < cone->Apex_Radius) {
    // The wider end must be the base, at z = 1 of the frame. This also keeps the divisor below
    // positive.
    std::swap(cone->Base, cone->Apex);
    std::swap(cone->Base_Radius, cone->Apex_Radius);
  }
  Vector axis;
  VSub(axis, cone->Base, cone->Apex);
  const double len = VLength(axis);
  if (len < EPSILON) Fatal_Error("Degenerate cone/cylinder.\n");
  VScaleEq(axis, 1.0 / len);
  const double radius = frame_radius(cone);
  if (cone->Flags & DEGENERATE_FLAG) {
    cone->Dist = 0.0;
    make_frame(cone, cone->Apex, axis, radius, len);
    return;
  }
  // From the apex back to the tip, where the radius would reach zero.
  const double extra = len * cone->Apex_Radius / (cone->Base_Radius - cone->Apex_Radius);
  // For radii 2 and 1 with len 3, extra is 3 * 1 / (2 - 1) = 3, total is 6 and Dist 0.5: halfway
  // from the tip the radius is half the base's.
  Vector tip;
  VAddScaled(tip, cone->Apex, -extra, axis);
  const double total = len + extra;
  cone->Dist = extra / total;
  make_frame(cone, tip, axis, radius, total);
}

// Only Base_Radius is read, and CYLINDER_FLAG must already be set by Create_Cylinder or
// Compute_Cone_Data.
void Compute_Cylinder_Data(Cone* cone) {
  Vector axis;
  VSub(axis, cone->Base, cone->Apex);
  const double len = VLength(axis);
  if (len < EPSILON) Fatal_Error("Degenerate cylinder, base point = apex point.\n");
  VScaleEq(axis, 1.0 / len);
  make_frame(cone, cone->Apex, axis, frame_radius(cone), len);
  cone->Dist = 0.0;
}

void Compute_Cone_BBox(Cone* cone) {
  // A negative apex radius makes a double cone whose far nappe may be wider than the base.
  const double w = std::max(1.0, std::fabs(cone->Dist));
  // With Dist = -3 the box spans -3..3 in x and y and runs from z = -3 over a length of 4. Dist
  // and the transform must be up to date, so this comes after the data is computed.
  Make_BBox(cone->BBox, -w, -w, cone->Dist, 2.0 * w, 2.0 * w, 1.0 - cone->Dist);
  Recompute_BBox(&cone->BBox, cone->Trans);
}

Cone* Create_Cone() {
  Cone* cone = create_record();
  cone->Apex_Radius = 0.0;
  cone->Flags = CLOSED_FLAG;
  return cone;
}

Cone* Create_Cylinder() {
  Cone* cone = create_record();
  cone->Apex_Radius = 1.0;
  // Without CYLINDER_FLAG the same frame would be intersected as a cone with its tip at z = 0.
  cone->Flags = CLOSED_FLAG | CYLINDER_FLAG;
  return cone;
}
