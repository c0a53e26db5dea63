/*
 * Intersects rays with a torus that circles the y axis of its own object space. Intersect_Torus
 * takes the ray there, rejects it early with a bounding ring, then solves a quartic and returns
 * world depths; All_Torus_Intersections filters these by range and passes them on for clipping.
 * Torus_Normal works from the hit point alone, so no state is carried over from the intersection.
 * The radii must be set before Compute_Torus_BBox runs, directly or through a transform.
 */
#include "shapes/torus.h"

#include <cmath>
#include <initializer_list>

#include "core/memory.h"
#include "core/polynomial.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shapes/clipped_hit.h"

namespace {

// World depths nearer than this belong to the surface the ray starts on.
constexpr double DEPTH_TOLERANCE = 1.0e-4;
constexpr double MAX_DISTANCE = 1.0e7;
// Serves both as the shortest distance that counts in the bound test and as the limit below which
// a direction is taken as level or as parallel to the axis.
constexpr double BOUND_TOLERANCE = 1.0e-10;
constexpr double ROOT_TOLERANCE = 1.0e-4;
constexpr double AXIS_TOLERANCE = 1.0e-10;

// The radii as lengths: a negative value describes the same torus.
double major_of(const Torus* t) { return std::fabs(t->R); }
double minor_of(const Torus* t) { return std::fabs(t->r); }

bool crosses(double t, double along, double lo, double hi) {
  return t > BOUND_TOLERANCE && t < MAX_DISTANCE && along >= lo && along <= hi;
}

}  // namespace

const ObjectMethods Torus_Methods = {
    All_Torus_Intersections, Inside_Torus, Torus_Normal,    Default_UVCoord, Copy_Torus,   Translate_Torus,
    Rotate_Torus,            Scale_Torus,  Transform_Torus, Toggle_Inverted, Destroy_Torus,
};

// Tests a ring with a square section; inner and outer are squared radii. A ray starting inside the
// ring still passes, since it has to leave through one of the faces. For radii 2 and 0.5 the
// limits are 2.25 and 6.25, so a ray straight down the axis meets both end planes at squared
// radius 0 and is rejected.
int test_thick_cylinder(const Vector& p, const Vector& d, double ymin, double ymax, double inner, double outer) {
  if (std::fabs(d[Y]) >= BOUND_TOLERANCE) {
    for (double plane : {ymax, ymin}) {
      const double t = (plane - p[Y]) / d[Y];
      if (t > BOUND_TOLERANCE && t < MAX_DISTANCE) {
        const double x = p[X] + t * d[X], z = p[Z] + t * d[Z];
        const double r2 = x * x + z * z;
        if (r2 >= inner && r2 <= outer) return 1;
      }
    }
  } else if (p[Y] < ymin || p[Y] > ymax) {
    return 0;
  }
  const double a = d[X] * d[X] + d[Z] * d[Z];
  // A ray parallel to the axis could only enter through the ends, which were tested above.
  if (a <= BOUND_TOLERANCE) return 0;
  const double b = p[X] * d[X] + p[Z] * d[Z];
  const double q = p[X] * p[X] + p[Z] * p[Z];
  for (double radius2 : {outer, inner}) {
    // Uses the form a t^2 + 2 b t + (q - radius2) = 0, so the usual factors 4 and 2 drop out.
    const double disc = b * b - a * (q - radius2);
    if (disc < 0.0) {
      if (radius2 == inner) return 0;
      continue;
    }
    const double root = std::sqrt(disc);
    const double t1 = (root - b) / a, t2 = (-b - root) / a;
    if (crosses(t1, p[Y] + t1 * d[Y], ymin, ymax) || crosses(t2, p[Y] + t2 * d[Y], ymin, ymax)) return 1;
  }
  return 0;
}

// Writes up to four depths and returns their number; it sets no depth range, which is left to the
// caller.
int Intersect_Torus(const Ray* ray, const Torus* torus, double* depths) {
  Stats[Ray_Torus_Tests]++;
  Vector p, d;
  Inverse_Transform_Point(p, ray->Origin, torus->Trans);
  Inverse_Transform_Direction(d, ray->Direction, torus->Trans);
  // The unit direction makes the quartic's leading coefficient 1. Roots are then object-space
  // lengths, and dividing by len turns them back into world depths.
  const double len = VLength(d);
  VScaleEq(d, 1.0 / len);

  const double R = major_of(torus), r = minor_of(torus);
  // A spindle torus (R < r) fills the axis: its bound has no hole.
  const double inner = R > r ? (R - r) * (R - r) : 0.0;
  Stats[Torus_Bound_Tests]++;
  if (!test_thick_cylinder(p, d, -r, r, inner, (R + r) * (R + r))) return 0;
  Stats[Torus_Bound_Tests_Succeeded]++;

  const double R2 = R * R, r2 = r * r;
  const double b = VDot(p, d);
  const double k = VDot(p, p) - R2 - r2;
  // Expands (|q|^2 - R2 - r2)^2 + 4 R2 (y^2 - r2) = 0 along q = p + t d. For radii 2 and 0.5 and a
  // ray from (-5, 0, 0) along +x, the coefficients are 1, -20, 141.5, -415 and 426.5625, with
  // roots 2.5, 3.5, 6.5 and 7.5.
  const double c[5] = {
      1.0,
      4.0 * b,
      2.0 * k + 4.0 * R2 * d[Y] * d[Y] + 4.0 * b * b,
      4.0 * k * b + 8.0 * R2 * p[Y] * d[Y],
      k * k + 4.0 * R2 * (p[Y] * p[Y] - r2),
  };
  double roots[4];
  const int n = Solve_Polynomial(4, c, roots, (torus->Flags & STURM_FLAG) != 0, ROOT_TOLERANCE);
  int count = 0;
  for (int i = n - 1; i >= 0; i--) {
    if (R < r) {
      // The quartic also holds the sheet a tube of the far side of the axis makes inside
      // the near one; that sheet lies within the solid and is no surface of it.
      Vector q;
      VAddScaled(q, p, roots[i], d);
      const double rho = std::sqrt(q[X] * q[X] + q[Z] * q[Z]);
      const double near = (rho - R) * (rho - R) + q[Y] * q[Y] - r2;
      const double far = (rho + R) * (rho + R) + q[Y] * q[Y] - r2;
      // The quartic is the product of near and far, so the one closer to zero tells which sheet
      // the root is on. With R = 1 and r = 2, the point x = 1 gives near = -4 and far = 0 and is
      // dropped, while x = 3 gives near = 0 and is kept.
      if (std::fabs(far) < std::fabs(near)) continue;
    }
    depths[count++] = roots[i] / len;
  }
  if (count > 0) Stats[Ray_Torus_Tests_Succeeded]++;
  return count;
}

int All_Torus_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  double depths[MAX_TORUS_HITS];
  const int count = Intersect_Torus(ray, static_cast<Torus*>(object), depths);
  int pushed = 0;
  for (int i = 0; i < count; i++) {
    const double depth = depths[i];
    if (!(depth > DEPTH_TOLERANCE && depth < MAX_DISTANCE)) continue;
    pushed |= Push_Clipped_Hit(object, ray, depth, stack);
  }
  return pushed;
}

// Measures the distance to the nearest point of the core circle, with the surface itself counted
// as inside. For radii 2 and 0.5, the point (2.3, 0.3, 0) gives 0.09 + 0.09 = 0.18, below 0.25.
int Inside_Torus(const Vector& point, SceneObject* object) {
  auto* torus = static_cast<Torus*>(object);
  Vector p;
  Inverse_Transform_Point(p, point, torus->Trans);
  const double s = std::sqrt(p[X] * p[X] + p[Z] * p[Z]) - major_of(torus);
  const bool within = torus->r * torus->r >= s * s + p[Y] * p[Y];
  if (torus->Flags & INVERTED_FLAG) return !within;
  return within;
}

// The normal points from the nearest point of the core circle to the hit. With major radius 2, a
// hit at (0, 0, 2.5) has its core at (0, 0, 2). On the axis no core point is nearest, so the core
// stays at the origin, which also avoids dividing by zero.
void Torus_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* torus = static_cast<Torus*>(object);
  Vector p;
  Inverse_Transform_Point(p, hit->IPoint, torus->Trans);
  const double s = std::sqrt(p[X] * p[X] + p[Z] * p[Z]);
  Vector core{};
  if (s > AXIS_TOLERANCE) {
    const double k = major_of(torus) / s;
    Make_Vector(core, p[X] * k, 0.0, p[Z] * k);
  }
  VSub(result, p, core);
  Transform_Normal(result, result, torus->Trans);
  VNormalize(result, result);
}

SceneObject* Copy_Torus(SceneObject* object) {
  auto* source = static_cast<Torus*>(object);
  Torus* copy = Create_Torus();
  // Frees the transform from Create_Torus before the assignment overwrites its pointer; the copy
  // then gets one of its own, so both objects can be destroyed separately.
  MEM_FREE(copy->Trans);
  *copy = *source;
  copy->Trans = Copy_Transform(source->Trans);
  return copy;
}

void Translate_Torus(SceneObject* object, const Vector&, const Transform* t) { Transform_Torus(object, t); }
void Rotate_Torus(SceneObject* object, const Vector&, const Transform* t) { Transform_Torus(object, t); }
void Scale_Torus(SceneObject* object, const Vector&, const Transform* t) { Transform_Torus(object, t); }

// The box is rebuilt from the radii and the full transform, so it does not grow with repeated
// calls.
void Transform_Torus(SceneObject* object, const Transform* t) {
  auto* torus = static_cast<Torus*>(object);
  Compose_Transform(torus->Trans, t);
  Compute_Torus_BBox(torus);
}

void Destroy_Torus(SceneObject* object) {
  auto* torus = static_cast<Torus*>(object);
  MEM_FREE(torus->Trans);
  MEM_FREE(torus);
}

void Compute_Torus_BBox(Torus* torus) {
  const double R = major_of(torus), r = minor_of(torus);
  const double outer = R + r;
  // Make_BBox takes a corner and lengths: radii 2 and 0.5 span -2.5 to 2.5 in x and z, and -0.5 to
  // 0.5 in y.
  Make_BBox(torus->BBox, -outer, -r, -outer, 2.0 * outer, 2.0 * r, 2.0 * outer);
  Recompute_BBox(&torus->BBox, torus->Trans);
}

Torus* Create_Torus() {
  Torus* torus = MEM_NEW(Torus, "torus");
  torus->Methods = &Torus_Methods;
  torus->Type = STURM_OK_OBJECT;
  // With both radii still zero, an infinite box keeps the torus from being culled until the real
  // one is computed.
  Make_Infinite_BBox(torus->BBox);
  torus->Trans = Create_Transform();
  torus->R = 0.0;
  torus->r = 0.0;
  return torus;
}
