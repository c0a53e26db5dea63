/*
 * Finds where a ray meets the surface on which superellipsoid_function is zero; inside, the
 * function is negative. The shape stays in object space and its Trans, which is never null, places
 * it, so rays and points first go through the inverse transform. A ray is clipped to a cube and
 * sampled where it crosses the planes of symmetry; between samples a change of sign goes to
 * solve_sq_hit1 and equal signs go to dip_search. A hit stores no normal: Superellipsoid_Normal
 * works it out later from the point.
 */
#include "shapes/superellipsoid.h"

#include <cmath>
#include <utility>

#include "core/memory.h"
#include "core/messages.h"
#include "core/portable_math.h"
#include "core/ray.h"
#include "core/statistics.h"

namespace {

// World depths nearer than this belong to the surface the ray starts on.
constexpr double DEPTH_TOLERANCE = 1.0e-4;
constexpr double MAX_DISTANCE = 1.0e7;
// Values of the function this small are on the surface.
constexpr double ZERO_TOLERANCE = 1.0e-10;
constexpr double PARALLEL_TOLERANCE = 1.0e-10;
// The search runs inside a cube a little larger than the shape's.
constexpr double CUBE = 1.01;
constexpr double BOX_SIDE = 1.0001;
constexpr int MAX_ITERATIONS = 20;
constexpr double DIP_STEP = 1.0e-4;
// The two ends of the clipped ray and one crossing for each of the nine planes.
constexpr int MAX_SAMPLES = 11;

// The nine planes of symmetry, through the origin.
constexpr double PLANES[9][3] = {{1, 1, 0}, {1, -1, 0}, {1, 0, 1}, {1, 0, -1}, {0, 1, 1},
                                 {0, 1, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// x^e for x >= 0: small whole exponents by multiplication.
double power(double x, double e) {
  // An exponent of 0 gives 1 for every x, zero included.
  if (e >= 0.0 && e <= 6.0 && e == std::floor(e)) {
    double r = 1.0;
    for (int i = static_cast<int>(e); i > 0; i--) r *= x;
    return r;
  }
  return kmath::pow(x, e);
}

double value_at(const Superellipsoid* s, const Vector& p, double t, const Vector& d) {
  Vector q;
  VAddScaled(q, p, t, d);
  return superellipsoid_function(q, s);
}

// Offers a hit at object-space distance t; true when pushed.
bool offer(SceneObject* object, const Ray* ray, double t, double len, Istack* stack) {
  // t runs along the unit object-space direction and len is the length before scaling, so the
  // quotient is the depth on the world ray: t = 3 with len = 0.5 gives 6.
  const double depth = t / len;
  if (!(depth > DEPTH_TOLERANCE && depth < MAX_DISTANCE)) return false;
  Vector point;
  VAddScaled(point, ray->Origin, depth, ray->Direction);
  if (!Point_In_Clip_List(point, object->Clip)) return false;
  Intersection& entry = stack->Entries[stack->Top];
  entry.Depth = depth;
  entry.IPoint = point;
  entry.Object = object;
  Push_Intersection(stack);
  return true;
}

// Searches between the distances a and c, where the function keeps its sign at both ends,
// for a point where it reaches zero; true with the distance when found.
bool dip_search(const Superellipsoid* s, const Vector& p, const Vector& d, double a, double fa, double c,
                double* found) {
  // A secant search that starts with a tiny step from a: the line through the last two values
  // predicts the zero. Values 4 at distance 0 and 2 at distance 1 give a step of -1, so the next
  // try is at 2. It gives up when the values stop heading for zero, when a step is longer than the
  // whole interval, or once a has reached c.
  const double span = c - a;
  double e = a + span * DIP_STEP;
  for (int i = 0; i < MAX_ITERATIONS && c > a; i++) {
    const double f = value_at(s, p, e, d);
    if (f * fa < 0.0) {
      Vector pa, pe, hit;
      VAddScaled(pa, p, a, d);
      VAddScaled(pe, p, e, d);
      solve_sq_hit1(s, fa, pa, f, pe, hit);
      *found = VDist(hit, p);
      return true;
    }
    if (std::fabs(f) < ZERO_TOLERANCE) {
      *found = e;
      return true;
    }
    // The test for equal values also keeps the division below from having a zero divisor.
    if ((fa > 0.0 && f > fa) || (fa < 0.0 && f < fa) || f == fa) return false;
    const double step = f * (e - a) / (f - fa);
    if (std::fabs(step) > span) return false;
    a = e;
    fa = f;
    e -= step;
  }
  return false;
}

// The component of the normal along one axis; a term that is 0 times infinity (a zero
// coordinate where the exponent falls below 1) adds nothing.
double normal_term(double v, double exponent, double k) {
  const double a = power(std::fabs(v), exponent);
  const double s = v >= 0.0 ? 1.0 : -1.0;
  if (a == 0.0 || k == 0.0) return 0.0;
  return a * s * k;
}

}  // namespace

const ObjectMethods Superellipsoid_Methods = {
    All_Superellipsoid_Intersections, Inside_Superellipsoid,     Superellipsoid_Normal,
    Default_UVCoord,                  Copy_Superellipsoid,       Translate_Superellipsoid,
    Rotate_Superellipsoid,            Scale_Superellipsoid,      Transform_Superellipsoid,
    Toggle_Inverted,                  Destroy_Superellipsoid,
};

// For Power (2, 1, 2) the point (0.6, 0, 0.8) gives 0.36 + 0.64 - 1 = 0, on the surface, and the
// origin gives -1.
double superellipsoid_function(const Vector& p, const Superellipsoid* s) {
  const double xy = power(std::fabs(p[X]), s->Power[X]) + power(std::fabs(p[Y]), s->Power[X]);
  return power(xy, s->Power[Y]) + power(std::fabs(p[Z]), s->Power[Z]) - 1.0;
}

int All_Superellipsoid_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  Stats[Ray_Superellipsoid_Tests]++;
  const int found = intersect_superellipsoid(ray, static_cast<Superellipsoid*>(object), stack);
  if (found) Stats[Ray_Superellipsoid_Tests_Succeeded]++;
  return found;
}

int intersect_superellipsoid(const Ray* ray, Superellipsoid* shape, Istack* stack) {
  Vector p, d;
  Inverse_Transform_Point(p, ray->Origin, shape->Trans);
  Inverse_Transform_Direction(d, ray->Direction, shape->Trans);
  const double len = VLength(d);
  VScaleEq(d, 1.0 / len);

  double tmin = -MAX_DISTANCE * 1e3, tmax = MAX_DISTANCE * 1e3;
  for (int a = 0; a < 3; a++) {
    // A ray parallel to this pair of faces misses if it runs outside them; between them it sets no
    // limit on t.
    if (std::fabs(d[a]) <= PARALLEL_TOLERANCE) {
      if (std::fabs(p[a]) > CUBE) return 0;
      continue;
    }
    double t1 = (-CUBE - p[a]) / d[a], t2 = (CUBE - p[a]) / d[a];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tmin) tmin = t1;
    if (t2 < tmax) tmax = t2;
  }
  if (tmin > tmax || tmax < PARALLEL_TOLERANCE) return 0;
  if (tmax < DEPTH_TOLERANCE) return 0;
  // This keeps every sample positive, so that VDist(hit, p), which has no sign, can stand for t
  // further down.
  if (tmin < DEPTH_TOLERANCE) tmin = DEPTH_TOLERANCE;

  // Sample distances: the ends and the crossings of the planes of symmetry, ascending.
  double samples[MAX_SAMPLES];
  int count = 0;
  samples[count++] = tmin;
  samples[count++] = tmax;
  const double eps = (tmax - tmin) * 1.0e-10;
  // Between neighbouring crossings no coordinate changes sign and no two change their order of
  // magnitude, so the absolute values in the function put no kink inside an interval.
  for (const auto& n : PLANES) {
    const double nd = n[0] * d[X] + n[1] * d[Y] + n[2] * d[Z];
    if (std::fabs(nd) < PARALLEL_TOLERANCE) continue;
    const double t = -(n[0] * p[X] + n[1] * p[Y] + n[2] * p[Z]) / nd;
    if (t >= tmin - eps && t <= tmax + eps) samples[count++] = t;
  }
  for (int i = 1; i < count; i++)
    for (int j = i; j > 0 && samples[j] < samples[j - 1]; j--) std::swap(samples[j], samples[j - 1]);

  // A child object goes on searching after a hit. Otherwise the first accepted hit ends the
  // search, which is why the samples must be in ascending order.
  const bool all_hits = (shape->Type & CHILD_OBJECT) != 0;
  bool pushed = false;
  auto accept = [&](double t) {
    if (!offer(shape, ray, t, len, stack)) return false;
    pushed = true;
    return true;
  };

  double t_prev = samples[0];
  double f_prev = value_at(shape, p, t_prev, d);
  if (std::fabs(f_prev) < ZERO_TOLERANCE && accept(t_prev) && !all_hits) return 1;
  for (int i = 1; i < count; i++) {
    const double t = samples[i];
    const double f = value_at(shape, p, t, d);
    if (std::fabs(f) < ZERO_TOLERANCE) {
      if (accept(t) && !all_hits) return 1;
    } else if (f_prev * f < 0.0) {
      Vector a, b, hit;
      VAddScaled(a, p, t_prev, d);
      VAddScaled(b, p, t, d);
      solve_sq_hit1(shape, f_prev, a, f, b, hit);
      if (accept(VDist(hit, p)) && !all_hits) return 1;
    } else {
      double found;
      if (dip_search(shape, p, d, t_prev, f_prev, t, &found)) {
        if (!accept(found)) break;
        if (!all_hits) return 1;
      }
    }
    t_prev = t;
    f_prev = f;
  }
  return pushed;
}

void solve_sq_hit1(const Superellipsoid* shape, double va, const Vector& p1_in, double vb, const Vector& p2_in,
                   Vector& result) {
  if (std::fabs(va) < ZERO_TOLERANCE) {
    result = p1_in;
    return;
  }
  if (std::fabs(vb) < ZERO_TOLERANCE) {
    result = p2_in;
    return;
  }
  // p1 stays on the side of va and p2 on the side of vb or on zero. va and vb remain the values at
  // the first ends, so m is the same in every pass: 3 and -1 give 0.75. Each pass evaluates s and
  // the midpoint and keeps a stretch with the change of sign, at most half as long as before.
  Vector p1 = p1_in, p2 = p2_in;
  for (int i = 0; i < MAX_ITERATIONS; i++) {
    const double m = std::fabs(va) / std::fabs(vb - va);
    Vector s, mid;
    VLinComb2(s, 1.0 - m, p1, m, p2);
    VLinComb2(mid, 0.5, p1, 0.5, p2);
    const double fs = superellipsoid_function(s, shape);
    const double fm = superellipsoid_function(mid, shape);
    if (va * fs <= 0.0) {
      if (va * fm > 0.0) {
        p1 = mid;
        p2 = s;
      } else {
        p2 = (m >= 0.5) ? mid : s;
      }
    } else {
      // s can agree in sign with both ends only if the caller passed two ends of the same sign.
      if (vb * fs > 0.0) Fatal_Error("internal failure in function solve_sq_hit1: %d, %g, %g, %g", i, va, vb, fs);
      if (va * fm > 0.0) {
        p1 = (m >= 0.5) ? s : mid;
      } else {
        p1 = s;
        p2 = mid;
      }
    }
  }
  // Picks the side whose starting value was nearer to zero.
  result = (std::fabs(va) >= std::fabs(vb)) ? p2 : p1;
}

int Inside_Superellipsoid(const Vector& point, SceneObject* object) {
  auto* shape = static_cast<Superellipsoid*>(object);
  Vector p;
  Inverse_Transform_Point(p, point, shape->Trans);
  // The tolerance counts points on the surface as inside.
  const bool within = superellipsoid_function(p, shape) < ZERO_TOLERANCE;
  if (shape->Flags & INVERTED_FLAG) return !within;
  return within;
}

void Superellipsoid_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* shape = static_cast<Superellipsoid*>(object);
  const Vector& e = shape->Power;
  Vector p;
  Inverse_Transform_Point(p, hit->IPoint, shape->Trans);
  const double xy = power(std::fabs(p[X]), e[X]) + power(std::fabs(p[Y]), e[X]);
  // k is the factor that x and y share in the gradient. The constants e[X] * e[Y] and e[Z] are
  // left out, which keeps the direction when the two are equal, as for (2, 1, 2).
  const double k = power(xy, e[Y] - 1.0);
  Vector n{{normal_term(p[X], e[X] - 1.0, k), normal_term(p[Y], e[X] - 1.0, k), normal_term(p[Z], e[Z] - 1.0, 1.0)}};
  // Where a term grows without bound (an edge or a pole of a pointed shape) it alone gives
  // the direction.
  bool infinite = false;
  for (int a = 0; a < 3; a++) infinite |= std::isinf(n[a]);
  if (infinite)
    for (int a = 0; a < 3; a++) n[a] = std::isinf(n[a]) ? (n[a] > 0.0 ? 1.0 : -1.0) : 0.0;
  if (VDot(n, n) == 0.0) n = p;  // no term at all: the direction from the centre
  Transform_Normal(result, n, shape->Trans);
  VNormalize(result, result);
}

SceneObject* Copy_Superellipsoid(SceneObject* object) {
  auto* source = static_cast<Superellipsoid*>(object);
  Superellipsoid* copy = Create_Superellipsoid();
  // The assignment below overwrites this pointer, so the transform made by Create_Superellipsoid
  // must be freed first. Afterwards the copy needs a transform of its own, because
  // Destroy_Superellipsoid frees one for each object.
  MEM_FREE(copy->Trans);
  *copy = *source;
  copy->Trans = Copy_Transform(source->Trans);
  return copy;
}

// Trans always exists, so there is no simpler form to adjust in place: this and the next two
// ignore the vector and compose t.
void Translate_Superellipsoid(SceneObject* object, const Vector&, const Transform* t) {
  Transform_Superellipsoid(object, t);
}
void Rotate_Superellipsoid(SceneObject* object, const Vector&, const Transform* t) {
  Transform_Superellipsoid(object, t);
}
void Scale_Superellipsoid(SceneObject* object, const Vector&, const Transform* t) {
  Transform_Superellipsoid(object, t);
}

void Transform_Superellipsoid(SceneObject* object, const Transform* t) {
  auto* shape = static_cast<Superellipsoid*>(object);
  Compose_Transform(shape->Trans, t);
  Compute_Superellipsoid_BBox(shape);
}

void Destroy_Superellipsoid(SceneObject* object) {
  auto* shape = static_cast<Superellipsoid*>(object);
  MEM_FREE(shape->Trans);
  MEM_FREE(shape);
}

void Compute_Superellipsoid_BBox(Superellipsoid* shape) {
  // With positive exponents the function is above zero wherever a coordinate passes 1 in
  // magnitude, so this box holds the shape for any such Power. The arguments are the low corner
  // and the side lengths.
  Make_BBox(shape->BBox, -BOX_SIDE, -BOX_SIDE, -BOX_SIDE, 2.0 * BOX_SIDE, 2.0 * BOX_SIDE, 2.0 * BOX_SIDE);
  Recompute_BBox(&shape->BBox, shape->Trans);
}

// The box stays infinite until a transformation or a direct call of Compute_Superellipsoid_BBox.
// It does not depend on Power, so a caller may change Power without rebuilding it.
Superellipsoid* Create_Superellipsoid() {
  Superellipsoid* shape = MEM_NEW(Superellipsoid, "superellipsoid");
  shape->Methods = &Superellipsoid_Methods;
  Make_Infinite_BBox(shape->BBox);
  shape->Trans = Create_Transform();
  Make_Vector(shape->Power, 2.0, 2.0, 2.0);
  return shape;
}
