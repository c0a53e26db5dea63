/*
 * Intersects rays with the surface made by turning a profile of spline pieces about the y axis,
 * and tests points against it. Compute_Lathe turns the control points into polynomial pieces and
 * bounds them with cylinders, which must happen before the box is computed or a ray is traced. A
 * ray is moved into lathe space, filtered by those cylinders and solved against each remaining
 * piece for the spline parameter. That parameter and the piece number travel in the hit, where the
 * normal and uv routines pick them up. Copies share the piece data through a user count.
 */
#include "shapes/lathe.h"

#include <algorithm>
#include <cmath>

#include "core/bbox.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/polynomial.h"
#include "core/portable_math.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shapes/bounding_cylinders.h"

namespace {

constexpr double DEPTH_TOLERANCE = 1.0e-4;
constexpr double MAX_DISTANCE = 1.0e7;
constexpr double EPSILON = 1.0e-10;
// Starting value for the running minima and maxima.
constexpr double HUGE_EXTENT = 2.0e10;
constexpr double PI = 3.14159265358979323846;

double eval(const double* k, double t) { return ((k[3] * t + k[2]) * t + k[1]) * t + k[0]; }

// Coefficients of one coordinate, ascending powers.
void coordinate(const LatheSegment& s, int axis, double k[4]) {
  k[0] = s.D[axis];
  k[1] = s.C[axis];
  k[2] = s.B[axis];
  k[3] = s.A[axis];
}

// The product of two cubics (ascending powers).
void multiply(const double* p, const double* q, double out[7]) {
  for (int i = 0; i < 7; i++) out[i] = 0.0;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) out[i + j] += p[i] * q[j];
}

// The intersection equation squares both coordinates, so its degree is twice that of the spline.
int degree_of(int32_t spline_type) {
  switch (spline_type) {
    case LINEAR_SPLINE: return 2;
    case QUADRATIC_SPLINE: return 4;
    default: return 6;
  }
}

// Takes the depth in the ray's own units, not the lathe's. The negated range test also rejects
// NaN. The piece j and parameter t are kept because Lathe_Normal and Lathe_UVCoord cannot recover
// them from the point.
bool lathe_record_hit(Lathe* lathe, const Ray* ray, double depth, double t, int j, Istack* stack) {
  if (!(depth > DEPTH_TOLERANCE && depth < MAX_DISTANCE)) return false;
  Vector point;
  VAddScaled(point, ray->Origin, depth, ray->Direction);
  if (!Point_In_Clip_List(point, lathe->Clip)) return false;
  Intersection& entry = stack->Entries[stack->Top];
  entry.Depth = depth;
  entry.IPoint = point;
  entry.Object = lathe;
  entry.I1 = j;
  entry.D1 = t;
  Push_Intersection(stack);
  return true;
}

int lathe_intersect(const Ray* ray, Lathe* lathe, Istack* stack) {
  Vector p, d;
  Inverse_Transform_Point(p, ray->Origin, lathe->Trans);
  Inverse_Transform_Direction(d, ray->Direction, lathe->Trans);
  const double len = VLength(d);
  // From here depths are in lathe units along a unit direction; dividing by len converts them back
  // for the hit.
  VScaleEq(d, 1.0 / len);
  Stats[Lathe_Bound_Tests]++;

  if (d[Y] >= 0.0 && p[Y] > lathe->height_max) return 0;
  if (d[Y] <= 0.0 && p[Y] < lathe->height_min) return 0;
  if (d[X] >= 0.0 && p[X] > lathe->radius_max) return 0;
  if (d[X] <= 0.0 && p[X] < -lathe->radius_max) return 0;
  const double a = d[X] * d[X] + d[Z] * d[Z];
  // Distance between the ray's line and the y axis, seen from above. For p = (3, 0, -5) and d =
  // (0, 0, 1) it is 3. A vertical ray has a = 0 and gives 0, which leaves the decision to the
  // cylinders.
  double axis_distance = std::fabs(p[X] * d[Z] - p[Z] * d[X]);
  if (a > 0.0) axis_distance /= std::sqrt(a);
  if (axis_distance > lathe->radius_max) return 0;

  BCyl* bcyl = lathe->data->bcyl;
  const int k = Intersect_BCyl(bcyl, p, d);
  if (k == 0) return 0;
  Stats[Lathe_Bound_Tests_Succeeded]++;

  const double b = p[X] * d[X] + p[Z] * d[Z];
  const double c = p[X] * p[X] + p[Z] * p[Z];
  const double w = d[Y] * d[Y];
  const int degree = degree_of(lathe->spline_type);
  const int sturm = (degree > 2 && (lathe->Flags & STURM_FLAG)) ? 1 : 0;
  const bool child = (lathe->Type & CHILD_OBJECT) != 0;
  double best = HUGE_EXTENT;
  int result = 0;

  for (int i = 0; i < k; i++) {
    const BCylHit& entry = bcyl->hit_list[i];
    // Stopping here relies on hit_list being ordered by entry depth: no later piece can then beat
    // the best hit. A child object needs every crossing, so it does not stop.
    if (!child && entry.d[0] > best) break;
    const int j = entry.n;
    const LatheSegment& s = lathe->data->segments[j];
    double yc[4], rc[4], yy[7], rr[7], e[7];
    coordinate(s, Y, yc);
    coordinate(s, X, rc);
    yc[0] -= p[Y];
    multiply(yc, yc, yy);
    multiply(rc, rc, rr);
    // At height Y(t) the ray has depth (Y - p.y) / d.y. Putting that into a*s*s + 2*b*s + c =
    // R(t)^2 and multiplying by d.y^2 gives e(t) = 0. Take a ray straight down from (1, 5, 0) and
    // a piece R = Y = 2t: e = 1 - 4t^2, so t = 0.5, y = -4 and the depth is 4.
    for (int m = 0; m < 7; m++) e[m] = a * yy[m] - w * rr[m] + (m < 4 ? 2.0 * b * d[Y] * yc[m] : 0.0);
    e[0] += w * c;
    double coef[7], roots[6];
    // Solve_Polynomial takes the highest power first, while e is in ascending order.
    for (int m = 0; m <= degree; m++) coef[m] = e[degree - m];
    const int n = Solve_Polynomial(degree, coef, roots, sturm, 0.0);
    for (int r = n - 1; r >= 0; r--) {
      const double t = roots[r];
      // Both ends are accepted, so a joint belongs to each of the pieces that meet there.
      if (t < 0.0 || t > 1.0) continue;
      const double y = eval(yc, t);  // already relative to the origin's height
      if (std::fabs(d[Y]) > EPSILON) {
        const double depth = y / d[Y];
        if (lathe_record_hit(lathe, ray, depth / len, t, j, stack)) {
          result = 1;
          best = std::min(best, depth);
        }
      } else {
        // A level ray cannot get its depth from the height, so it is cut with the circle of radius
        // R(t) instead. From (-5, 1, 0) along x with radius 1, s^2 - 10s + 24 = 0 gives depths 4
        // and 6.
        const double radius = eval(rc, t);
        const double q[3] = {a, 2.0 * b, c - radius * radius};
        double depths[2];
        const int m = Solve_Polynomial(2, q, depths, 0, 0.0);
        for (int h = m - 1; h >= 0; h--) {
          if (lathe_record_hit(lathe, ray, depths[h] / len, t, j, stack)) {
            result = 1;
            best = std::min(best, depths[h]);
          }
        }
      }
    }
  }
  return result;
}

// Extremes of one coordinate of a quadratic or cubic piece: its ends and the roots of the
// derivative within the piece.
void piece_extent(const double* k, double& lo, double& hi) {
  lo = std::min(k[0], eval(k, 1.0));
  hi = std::max(k[0], eval(k, 1.0));
  // For a quadratic piece the leading coefficient is 0. The interior roots matter: 4t - 4t^2 is 0
  // at both ends but reaches 1 at t = 0.5.
  const double derivative[3] = {3.0 * k[3], 2.0 * k[2], k[1]};
  double roots[2];
  const int n = Solve_Polynomial(2, derivative, roots, 0, 0.0);
  for (int r = 0; r < n; r++) {
    if (roots[r] < 0.0 || roots[r] > 1.0) continue;
    const double v = eval(k, roots[r]);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}

}  // namespace

const ObjectMethods Lathe_Methods = {
    All_Lathe_Intersections, Inside_Lathe,    Lathe_Normal, Lathe_UVCoord,    Copy_Lathe,    Translate_Lathe,
    Rotate_Lathe,            Scale_Lathe,     Transform_Lathe, Toggle_Inverted, Destroy_Lathe,
};

// Writes the coefficients with the cubic one first in k[0] and the constant in k[3]. Except for
// Bezier pieces, t runs between two neighbouring points of the window: q[0] to q[1] for linear,
// q[1] to q[2] for quadratic and cubic, where the other points just shape the curve. Quadratic
// values 0, 1, 3 give 0.5t^2 + 1.5t + 1, which is 1 at t = 0 and 3 at t = 1.
void Spline_Segment_Coefficients(int32_t spline_type, const UV_Vector* q, UV_Vector k[4]) {
  for (int c = 0; c < 2; c++) {
    double k3 = 0.0, k2 = 0.0, k1 = 0.0, k0 = 0.0;
    switch (spline_type) {
      case LINEAR_SPLINE:
        k1 = q[1][c] - q[0][c];
        k0 = q[0][c];
        break;
      case QUADRATIC_SPLINE:
        k2 = 0.5 * q[0][c] - q[1][c] + 0.5 * q[2][c];
        k1 = 0.5 * q[2][c] - 0.5 * q[0][c];
        k0 = q[1][c];
        break;
      case CUBIC_SPLINE:
        k3 = -0.5 * q[0][c] + 1.5 * q[1][c] - 1.5 * q[2][c] + 0.5 * q[3][c];
        k2 = q[0][c] - 2.5 * q[1][c] + 2.0 * q[2][c] - 0.5 * q[3][c];
        k1 = 0.5 * q[2][c] - 0.5 * q[0][c];
        k0 = q[1][c];
        break;
      default:  // Bezier, running from q[3] (t = 0) to q[0] (t = 1)
        k3 = q[0][c] - 3.0 * q[1][c] + 3.0 * q[2][c] - q[3][c];
        k2 = 3.0 * q[1][c] - 6.0 * q[2][c] + 3.0 * q[3][c];
        k1 = 3.0 * q[2][c] - 3.0 * q[3][c];
        k0 = q[3][c];
        break;
    }
    k[0][c] = k3;
    k[1][c] = k2;
    k[2][c] = k1;
    k[3][c] = k0;
  }
}

// On entry number counts control points, on return it counts pieces, so this runs once per lathe.
// There must be enough points for one piece: two for linear, three for quadratic, four for the
// others. Windows overlap by all but one point, except that Bezier pieces take four fresh points
// each: 8 points make 5 cubic pieces but 2 Bezier ones.
void Compute_Lathe(Lathe* lathe, const UV_Vector* q) {
  const int n = lathe->number;
  int m;
  int step = 1;
  switch (lathe->spline_type) {
    case LINEAR_SPLINE: m = n - 1; break;
    case QUADRATIC_SPLINE: m = n - 2; break;
    case CUBIC_SPLINE: m = n - 3; break;
    case BEZIER_SPLINE: m = n / 4, step = 4; break;
    default: Fatal_Error("Unknown lathe type in Compute_Lathe().\n");
  }
  if (lathe->data != nullptr) Fatal_Error("Lathe segments are already defined.\n");
  lathe->data = MEM_NEW(LatheData, "spline segments of lathe");
  lathe->data->users = 1;
  lathe->data->segments = MEM_NEW_ARRAY(LatheSegment, m, "spline segments of lathe");

  auto* r1 = MEM_NEW_ARRAY(double, m, "temp lathe data");
  auto* r2 = MEM_NEW_ARRAY(double, m, "temp lathe data");
  auto* h1 = MEM_NEW_ARRAY(double, m, "temp lathe data");
  auto* h2 = MEM_NEW_ARRAY(double, m, "temp lathe data");
  double rmin = HUGE_EXTENT, rmax = -HUGE_EXTENT, hmin = HUGE_EXTENT, hmax = -HUGE_EXTENT;
  for (int i = 0; i < m; i++) {
    const UV_Vector* points = &q[i * step];
    UV_Vector k[4];
    Spline_Segment_Coefficients(lathe->spline_type, points, k);
    LatheSegment& s = lathe->data->segments[i];
    s.A = k[0], s.B = k[1], s.C = k[2], s.D = k[3];

    double lo[2], hi[2];
    for (int c = 0; c < 2; c++) {
      if (lathe->spline_type == LINEAR_SPLINE) {
        lo[c] = std::min(points[0][c], points[1][c]);
        hi[c] = std::max(points[0][c], points[1][c]);
      } else if (lathe->spline_type == BEZIER_SPLINE) {
        // The piece lies in the hull of its control points.
        lo[c] = std::min({points[0][c], points[1][c], points[2][c], points[3][c]});
        hi[c] = std::max({points[0][c], points[1][c], points[2][c], points[3][c]});
      } else {
        double kc[4];
        coordinate(s, c, kc);
        piece_extent(kc, lo[c], hi[c]);
      }
    }
    r1[i] = lo[X], r2[i] = hi[X], h1[i] = lo[Y], h2[i] = hi[Y];
    // Radii are distances from the axis: a piece that crosses it reaches the axis.
    const double inner = (lo[X] <= 0.0 && hi[X] >= 0.0) ? 0.0 : std::min(std::fabs(lo[X]), std::fabs(hi[X]));
    // A piece spanning -3 to -1 gives inner 1 and outer 3; one spanning -1 to 3 gives 0 and 3.
    const double outer = std::max(std::fabs(lo[X]), std::fabs(hi[X]));
    rmin = std::min(rmin, inner);
    rmax = std::max(rmax, outer);
    hmin = std::min(hmin, lo[Y]);
    hmax = std::max(hmax, hi[Y]);
  }
  lathe->radius_min = rmin;
  lathe->radius_max = rmax;
  lathe->height_min = hmin;
  lathe->height_max = hmax;
  lathe->number = m;
  lathe->data->bcyl = Create_BCyl(m, r1, r2, h1, h2);
  MEM_FREE(r1);
  MEM_FREE(r2);
  MEM_FREE(h1);
  MEM_FREE(h2);
}

// Needs the extents from Compute_Lathe. Starting from them each time, rather than from the
// previous box, keeps the box from swelling over several transforms.
void Compute_Lathe_BBox(Lathe* lathe) {
  const double r = lathe->radius_max;
  Make_BBox(lathe->BBox, -r, lathe->height_min, -r, 2.0 * r, lathe->height_max - lathe->height_min, 2.0 * r);
  Recompute_BBox(&lathe->BBox, lathe->Trans);
}

int All_Lathe_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  Stats[Ray_Lathe_Tests]++;
  if (!lathe_intersect(ray, static_cast<Lathe*>(object), stack)) return 0;
  Stats[Ray_Lathe_Tests_Succeeded]++;
  return 1;
}

// Looks outward from the point at its own height and counts where the profile lies at or beyond
// its radius; an odd count means inside. With profile radii 1 and 3 at that height, a point at
// radius 2 counts one and is inside, and one at 0.5 counts two and is outside.
int Inside_Lathe(const Vector& point, SceneObject* object) {
  auto* lathe = static_cast<Lathe*>(object);
  Vector p;
  Inverse_Transform_Point(p, point, lathe->Trans);
  const double rho = std::sqrt(p[X] * p[X] + p[Z] * p[Z]);
  bool inside = false;
  if (p[Y] >= lathe->height_min && p[Y] <= lathe->height_max && rho >= lathe->radius_min &&
      rho <= lathe->radius_max) {
    const BCyl* bcyl = lathe->data->bcyl;
    const int sturm = (lathe->Flags & STURM_FLAG) ? 1 : 0;
    int crossings = 0;
    for (int j = 0; j < lathe->number; j++) {
      const BCylEntry& e = bcyl->entries[j];
      // Skips pieces that do not reach this height. This needs the cylinder entries to be numbered
      // like the segments.
      if (p[Y] < bcyl->levels[e.h1] - EPSILON || p[Y] > bcyl->levels[e.h2] + EPSILON) continue;
      const LatheSegment& s = lathe->data->segments[j];
      double yc[4], rc[4];
      coordinate(s, Y, yc);
      coordinate(s, X, rc);
      const double coef[4] = {yc[3], yc[2], yc[1], yc[0] - p[Y]};
      double roots[3];
      const int n = Solve_Polynomial(3, coef, roots, sturm, 0.0);
      for (int r = 0; r < n; r++) {
        // Half-open: a vertex shared by two pieces is counted by one of them only.
        if (roots[r] < 0.0 || roots[r] >= 1.0) continue;
        if (eval(rc, roots[r]) >= rho) crossings++;
      }
    }
    inside = (crossings & 1) != 0;
  }
  if (lathe->Flags & INVERTED_FLAG) return !inside;
  return inside;
}

void Lathe_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* lathe = static_cast<Lathe*>(object);
  Vector p;
  Inverse_Transform_Point(p, hit->IPoint, lathe->Trans);
  const double rho2 = p[X] * p[X] + p[Z] * p[Z];
  Vector n;
  if (rho2 > EPSILON) {
    const LatheSegment& s = lathe->data->segments[hit->I1];
    const double t = hit->D1;
    const double dr = (3.0 * s.A[X] * t + 2.0 * s.B[X]) * t + s.C[X];
    const double dy = (3.0 * s.A[Y] * t + 2.0 * s.B[Y]) * t + s.C[Y];
    // The profile's tangent (dr, dy) has the normal (dy, -dr), turned to the point's angle.
    // Scaling it by the radius avoids a division. A vertical wall with dr = 0 and dy = 1 gives (2,
    // 0, 0) at x = 2, pointing away from the axis.
    Make_Vector(n, dy * p[X], -dr * std::sqrt(rho2), dy * p[Z]);
  } else {
    // On the axis the angle is undefined, so the normal is taken along the axis.
    Make_Vector(n, 0.0, 1.0, 0.0);
  }
  Transform_Normal(result, n, lathe->Trans);
  const double len = VLength(result);
  if (len > 0.0) VScaleEq(result, 1.0 / len);
}

void Lathe_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit) {
  auto* lathe = static_cast<Lathe*>(object);
  Vector p;
  Inverse_Transform_Point(p, hit->IPoint, lathe->Trans);
  const double rho2 = p[X] * p[X] + p[Z] * p[Z];
  double u = 0.0;
  if (rho2 > EPSILON) {
    if (p[Z] == 0.0) {
      u = p[X] > 0.0 ? 0.0 : 0.5;
    } else {
      // acos covers half a turn and the sign of z picks the half: +x gives 0, +z 0.25, -x 0.5 and
      // -z 0.75. The clamp stops rounding from pushing the argument out of acos's domain.
      const double angle = kmath::acos(std::clamp(p[X] / std::sqrt(rho2), -1.0, 1.0));
      u = (p[Z] > 0.0 ? angle : 2.0 * PI - angle) / (2.0 * PI);
    }
  }
  result[U] = u;
  // v runs over the whole profile with an equal share per piece: t = 0.5 on piece 2 of 4, counted
  // from 0, gives 0.625.
  result[V] = std::min(1.0, (hit->I1 + hit->D1) / lathe->number);
}

SceneObject* Copy_Lathe(SceneObject* object) {
  auto* source = static_cast<Lathe*>(object);
  Lathe* copy = Create_Lathe();
  // Create_Lathe allocated this transform, and the assignment below overwrites the pointer to it.
  MEM_FREE(copy->Trans);
  *copy = *source;
  copy->Trans = Copy_Transform(source->Trans);
  // The segments and cylinders are shared, not duplicated, so they must not be altered through one
  // copy.
  if (copy->data != nullptr) copy->data->users++;
  return copy;
}

void Translate_Lathe(SceneObject* object, const Vector&, const Transform* t) { Transform_Lathe(object, t); }
void Rotate_Lathe(SceneObject* object, const Vector&, const Transform* t) { Transform_Lathe(object, t); }
void Scale_Lathe(SceneObject* object, const Vector&, const Transform* t) { Transform_Lathe(object, t); }

void Transform_Lathe(SceneObject* object, const Transform* t) {
  auto* lathe = static_cast<Lathe*>(object);
  Compose_Transform(lathe->Trans, t);
  Compute_Lathe_BBox(lathe);
}

void Destroy_Lathe(SceneObject* object) {
  auto* lathe = static_cast<Lathe*>(object);
  if (lathe->Trans != nullptr) MEM_FREE(lathe->Trans);
  LatheData* data = lathe->data;
  // The last user frees the shared data; the transform belongs to each lathe alone.
  if (data != nullptr && --data->users == 0) {
    Destroy_BCyl(data->bcyl);
    MEM_FREE(data->segments);
    MEM_FREE(data);
  }
  MEM_FREE(lathe);
}

Lathe* Create_Lathe() {
  Lathe* lathe = MEM_NEW(Lathe, "lathe");
  lathe->Methods = &Lathe_Methods;
  lathe->Type = STURM_OK_OBJECT;
  Make_Infinite_BBox(lathe->BBox);
  lathe->Trans = Create_Transform();
  lathe->spline_type = LINEAR_SPLINE;
  return lathe;
}
