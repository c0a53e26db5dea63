/*
 * Intersects rays with spheres and handles their inside tests, normals, surface coordinates and
 * transformations. A sphere stays a plain centre and radius in world space while its changes allow
 * it; a non-uniform scale or a general transform gives it a Trans and switches its method table to
 * the ellipsoid one. From then on centre and radius are local, and queries go through Trans.
 * Whether Trans is null is what tells the two kinds apart, and each transformation ends by
 * recomputing the box.
 */
#include "shapes/sphere.h"

#include <cmath>

#include "core/memory.h"
#include "core/portable_math.h"
#include "core/ray.h"
#include "core/statistics.h"

namespace {

// Hits nearer than this belong to the surface the ray starts on.
constexpr double DEPTH_TOLERANCE = 1.0e-6;
constexpr double MAX_DISTANCE = 1.0e7;
// Serves three tests: how far ahead the centre must be, how deep a ray must cut the sphere, and
// how near a direction is to a pole.
constexpr double GRAZE_TOLERANCE = 1.0e-10;
constexpr double PI = 3.14159265358979323846;

// Pushes a hit at the given world depth when the clipping list accepts its point.
bool push_hit(SceneObject* object, const Ray* ray, double depth, Istack* stack) {
  Vector point;
  // The point comes from the world ray, so an ellipsoid's depth has to be converted to world units
  // before it gets here.
  VAddScaled(point, ray->Origin, depth, ray->Direction);
  if (!Point_In_Clip_List(point, object->Clip)) return false;
  Intersection& entry = stack->Entries[stack->Top];
  entry.Depth = depth;
  entry.IPoint = point;
  entry.Object = object;
  Push_Intersection(stack);
  return true;
}

bool in_window(double depth) { return depth > DEPTH_TOLERANCE && depth < MAX_DISTANCE; }

// The one-way change of kind: an identity transform of its own and the ellipsoid table.
void make_ellipsoid(Sphere* sphere) {
  // A sphere already converted keeps its Trans, which holds the transformations gathered so far.
  if (sphere->Trans != nullptr) return;
  sphere->Methods = &Ellipsoid_Methods;
  sphere->Trans = Create_Transform();
}

// Both comparisons are strict, so a point exactly on the surface is inside neither the sphere nor
// its inverted form.
int inside_test(const Vector& point, const Sphere* sphere) {
  Vector d;
  VSub(d, sphere->Center, point);
  const double q = VDot(d, d);
  const double r2 = sphere->Radius * sphere->Radius;
  if (sphere->Flags & INVERTED_FLAG) return q > r2;
  return q < r2;
}

}  // namespace

const ObjectMethods Sphere_Methods = {
    All_Sphere_Intersections, Inside_Sphere,  Sphere_Normal,   Sphere_UVCoord,
    Copy_Sphere,              Translate_Sphere, Rotate_Sphere, Scale_Sphere,
    Transform_Sphere,         Toggle_Inverted, Destroy_Sphere,
};

const ObjectMethods Ellipsoid_Methods = {
    All_Ellipsoid_Intersections, Inside_Ellipsoid, Ellipsoid_Normal, Sphere_UVCoord,
    Copy_Sphere,                 Translate_Sphere, Rotate_Sphere,    Scale_Sphere,
    Transform_Sphere,            Toggle_Inverted,  Destroy_Sphere,
};

// The direction must have unit length, since the quadratic is solved with a leading coefficient of
// 1. For origin (0, 0, -5), direction +z and radius 2 about the origin, t = 5 and h = 25 + (4 -
// 25) = 4, giving depths 3 and 7. The depths are written only on success, the nearer first, and
// from inside the sphere the first is negative.
int Intersect_Sphere(const Ray* ray, const Vector& center, double radius_squared, double* depth1, double* depth2) {
  Stats[Ray_Sphere_Tests]++;
  Vector w;
  VSub(w, center, ray->Origin);
  const double oc2 = VDot(w, w);
  const double t = VDot(w, ray->Direction);
  // From on or outside the sphere, a centre that is not ahead cannot be reached.
  if (oc2 >= radius_squared && t < GRAZE_TOLERANCE) return 0;
  const double h = t * t + (radius_squared - oc2);
  // A ray that barely grazes counts as a miss, so a success has two distinct depths.
  if (h <= GRAZE_TOLERANCE) return 0;
  const double root = std::sqrt(h);
  *depth1 = t - root;
  *depth2 = t + root;
  Stats[Ray_Sphere_Tests_Succeeded]++;
  return 1;
}

int All_Sphere_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* sphere = static_cast<Sphere*>(object);
  double d1, d2;
  if (!Intersect_Sphere(ray, sphere->Center, sphere->Radius * sphere->Radius, &d1, &d2)) return 0;
  // Each crossing is judged by itself: when the near one is clipped away or behind the start, the
  // far one can still be pushed.
  bool pushed = false;
  if (in_window(d1)) pushed |= push_hit(object, ray, d1, stack);
  if (in_window(d2)) pushed |= push_hit(object, ray, d2, stack);
  return pushed;
}

int All_Ellipsoid_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* sphere = static_cast<Sphere*>(object);
  Ray local;
  Inverse_Transform_Point(local.Origin, ray->Origin, sphere->Trans);
  Inverse_Transform_Direction(local.Direction, ray->Direction, sphere->Trans);
  const double len = VLength(local.Direction);
  // Intersect_Sphere needs a unit direction, so its depths are local distances and are divided by
  // len for the world ray. If Trans doubles the size, len is 0.5 for a unit ray and a local 3
  // becomes a world depth of 6.
  VScaleEq(local.Direction, 1.0 / len);

  double d1, d2;
  if (!Intersect_Sphere(&local, sphere->Center, sphere->Radius * sphere->Radius, &d1, &d2)) return 0;
  bool pushed = false;
  if (in_window(d1)) pushed |= push_hit(object, ray, d1 / len, stack);
  if (in_window(d2)) pushed |= push_hit(object, ray, d2 / len, stack);
  return pushed;
}

int Inside_Sphere(const Vector& point, SceneObject* object) {
  return inside_test(point, static_cast<Sphere*>(object));
}

int Inside_Ellipsoid(const Vector& point, SceneObject* object) {
  auto* sphere = static_cast<Sphere*>(object);
  Vector local;
  Inverse_Transform_Point(local, point, sphere->Trans);
  return inside_test(local, sphere);
}

void Sphere_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* sphere = static_cast<Sphere*>(object);
  VSub(result, hit->IPoint, sphere->Center);
  // The hit lies one radius from the centre, so this division gives unit length without a square
  // root.
  VScaleEq(result, 1.0 / sphere->Radius);
}

void Ellipsoid_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* sphere = static_cast<Sphere*>(object);
  Vector local;
  // Center is local for an ellipsoid, so the point is brought there before subtracting. Carrying
  // the normal back through Trans can change its length, hence the final normalisation.
  Inverse_Transform_Point(local, hit->IPoint, sphere->Trans);
  VSubEq(local, sphere->Center);
  Transform_Normal(result, local, sphere->Trans);
  VNormalize(result, result);
}

void Sphere_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit) {
  auto* sphere = static_cast<Sphere*>(object);
  // The map is taken in the space the object was made in: the hit point and the world
  // centre both go back through every transformation applied since creation.
  Vector centre = sphere->Center;
  // A plain sphere's centre is already in world space; an ellipsoid's has to be taken there first,
  // so that both kinds go back through Total_Trans alike.
  if (sphere->Trans != nullptr) Transform_Point(centre, centre, sphere->Trans);
  Vector p = hit->IPoint;
  if (sphere->Total_Trans != nullptr) {
    Inverse_Transform_Point(p, p, sphere->Total_Trans);
    Inverse_Transform_Point(centre, centre, sphere->Total_Trans);
  }
  Vector e;
  VSub(e, p, centre);
  const double len = VLength(e);
  if (len == 0.0) return;
  VScaleEq(e, 1.0 / len);
  const double x = e[X], y = e[Y], z = e[Z];

  // v is 0 at y = -1, 0.5 on the equator and 1 at y = 1.
  const double v = kmath::asin(y) / PI + 0.5;
  double u;
  const double s = x * x + z * z;
  // At a pole the longitude is undefined and the division by sqrt(s) below would break down, so u
  // is fixed at 0.
  if (s <= GRAZE_TOLERANCE) {
    u = 0.0;
  } else if (z == 0.0) {
    u = (x > 0.0) ? 0.0 : 0.5;
  } else {
    // acos covers half a turn and the sign of z chooses the half: direction +z gives u = 0.25, -z
    // gives 0.75.
    double a = kmath::acos(x / std::sqrt(s));
    if (z < 0.0) a = 2.0 * PI - a;
    u = a / (2.0 * PI);
  }
  result[U] = u;
  result[V] = v;
}

SceneObject* Copy_Sphere(SceneObject* object) {
  auto* source = static_cast<Sphere*>(object);
  Sphere* copy = Create_Sphere();
  *copy = *source;
  // The assignment also copies the method table, so a copied ellipsoid stays one. It needs a Trans
  // of its own because Destroy_Sphere frees it.
  copy->Trans = Copy_Transform(source->Trans);
  return copy;
}

// v and t must describe the same move: a plain sphere uses v and an ellipsoid uses t.
void Translate_Sphere(SceneObject* object, const Vector& v, const Transform* t) {
  auto* sphere = static_cast<Sphere*>(object);
  if (sphere->Trans != nullptr) {
    Transform_Sphere(object, t);
    return;
  }
  VAddEq(sphere->Center, v);
  Compute_Sphere_BBox(sphere);
}

void Rotate_Sphere(SceneObject* object, const Vector&, const Transform* t) {
  auto* sphere = static_cast<Sphere*>(object);
  if (sphere->Trans != nullptr) {
    Transform_Sphere(object, t);
    return;
  }
  // Turning a sphere leaves its surface unchanged, so only the centre moves and no Trans is
  // needed.
  Transform_Point(sphere->Center, sphere->Center, t);
  Compute_Sphere_BBox(sphere);
}

void Scale_Sphere(SceneObject* object, const Vector& v, const Transform* t) {
  auto* sphere = static_cast<Sphere*>(object);
  const bool uniform = v[X] == v[Y] && v[X] == v[Z];
  // Unequal factors cannot be held in one radius. The conversion has to come before the test of
  // Trans below, so that the scale then goes through Transform_Sphere.
  if (!uniform) make_ellipsoid(sphere);
  if (sphere->Trans != nullptr) {
    Transform_Sphere(object, t);
    return;
  }
  VScaleEq(sphere->Center, v[X]);
  // Scaling by (-2, -2, -2) takes centre (1, 0, 0) and radius 1 to (-2, 0, 0) and 2: the centre is
  // mirrored, while the radius keeps its sign.
  sphere->Radius *= std::fabs(v[X]);
  Compute_Sphere_BBox(sphere);
}

// Converts even a plain sphere, whatever t holds, which is why the translate, rotate and scale
// methods come here only when they must. The conversion comes first because it supplies the Trans
// to compose into.
void Transform_Sphere(SceneObject* object, const Transform* t) {
  auto* sphere = static_cast<Sphere*>(object);
  make_ellipsoid(sphere);
  Compose_Transform(sphere->Trans, t);
  Compute_Sphere_BBox(sphere);
}

void Destroy_Sphere(SceneObject* object) {
  auto* sphere = static_cast<Sphere*>(object);
  if (sphere->Trans != nullptr) MEM_FREE(sphere->Trans);
  MEM_FREE(sphere);
}

void Compute_Sphere_BBox(Sphere* sphere) {
  // A negative radius describes the same sphere; the box must still have positive sides
  // or the bounding tree would not hold the sphere.
  const double r = std::fabs(sphere->Radius);
  const Vector& c = sphere->Center;
  Make_BBox(sphere->BBox, c[X] - r, c[Y] - r, c[Z] - r, 2.0 * r, 2.0 * r, 2.0 * r);
  // The box above is in the space of Center and Radius; for an ellipsoid it is local and still has
  // to be carried into the world.
  if (sphere->Trans != nullptr) Recompute_BBox(&sphere->BBox, sphere->Trans);
}

// A unit sphere of the plain kind. The box stays infinite until Compute_Sphere_BBox runs, so code
// that sets Center or Radius directly should call it afterwards.
Sphere* Create_Sphere() {
  Sphere* sphere = MEM_NEW(Sphere, "sphere");
  sphere->Methods = &Sphere_Methods;
  Make_Infinite_BBox(sphere->BBox);
  Make_Vector(sphere->Center, 0.0, 0.0, 0.0);
  sphere->Radius = 1.0;
  return sphere;
}
