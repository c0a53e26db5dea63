/*
 * Intersects rays with a profile turned about the y axis and answers inside, normal and
 * surface-coordinate queries for it. Compute_Sor fits one cubic of squared radius per profile
 * piece and builds the bounding cylinders, so it has to run before a ray, an inside test or a box
 * computation uses the surface. Queries carry points and rays into the profile's own space through
 * Trans, and a hit keeps its kind and segment so that the normal and coordinates can be worked out
 * later. Copies share the fitted data under a user count, while each owns its transform.
 */
#include "shapes/sor.h"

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
#include "shapes/lathe.h"

namespace {

constexpr double DEPTH_TOLERANCE = 1.0e-4;
constexpr double MAX_DISTANCE = 1.0e7;
constexpr double EPSILON = 1.0e-10;
// Squared radii up to this have no base or cap, and side hits this near the axis are on it.
constexpr double AXIS_TOLERANCE2 = 1.0e-4;
constexpr double HUGE_EXTENT = 2.0e10;
constexpr double PI = 3.14159265358979323846;

// Horner form of the cubic. The result is a squared radius and can be negative between profile
// points, so callers that need a real radius clamp it at 0 first.
double radius2_at(const SorSegment& s, double y) { return ((s.A * y + s.B) * y + s.C) * y + s.D; }

// Here depth is measured along the world ray, while t is the distance along the normalised local
// ray and is only stored. The entry is filled in place at the top of the stack before the push; a
// hit outside the depth window or rejected by the clip list leaves the stack as it was.
bool sor_record_hit(Sor* sor, const Ray* ray, double depth, double t, int kind, int segment, Istack* stack) {
  if (!(depth > DEPTH_TOLERANCE && depth < MAX_DISTANCE)) return false;
  Vector point;
  VAddScaled(point, ray->Origin, depth, ray->Direction);
  if (!Point_In_Clip_List(point, sor->Clip)) return false;
  Intersection& entry = stack->Entries[stack->Top];
  entry.Depth = depth;
  entry.IPoint = point;
  entry.Object = sor;
  entry.I1 = kind;
  entry.I2 = segment;
  entry.D1 = t;
  Push_Intersection(stack);
  return true;
}

int intersect_sor(const Ray* ray, Sor* sor, Istack* stack) {
  Vector p, d;
  Inverse_Transform_Point(p, ray->Origin, sor->Trans);
  Inverse_Transform_Direction(d, ray->Direction, sor->Trans);
  const double len = VLength(d);
  // With a unit direction, t is a true local distance, and t / len turns it back into world depth.
  // If Trans doubles the size, a unit world direction becomes 0.5 long, so a local distance of 3
  // is a world depth of 6.
  VScaleEq(d, 1.0 / len);
  Stats[Sor_Bound_Tests]++;

  // Cheap rejections: the ray starts beyond a limit and does not head back towards it.
  if (d[Y] >= 0.0 && p[Y] > sor->height_max) return 0;
  if (d[Y] <= 0.0 && p[Y] < sor->height_min) return 0;
  if (d[X] >= 0.0 && p[X] > sor->radius_max) return 0;
  if (d[X] <= 0.0 && p[X] < -sor->radius_max) return 0;
  const double a = d[X] * d[X] + d[Z] * d[Z];
  // Distance between the ray's line and the y axis, seen from above. For p = (3, 0, 4) and d = (1,
  // 0, 0) it is |3 * 0 - 4 * 1| / 1 = 4. A ray parallel to the axis has a = 0 and a numerator of
  // 0, so it passes here and is left to the bounding cylinders.
  double axis_distance = std::fabs(p[X] * d[Z] - p[Z] * d[X]);
  if (a > 0.0) axis_distance /= std::sqrt(a);
  if (axis_distance > sor->radius_max) return 0;

  double best = HUGE_EXTENT;
  int result = 0;
  auto record = [&](double t, int kind, int segment) {
    if (sor_record_hit(sor, ray, t / len, t, kind, segment, stack)) {
      result = 1;
      best = std::min(best, t);
    }
  };

  // A ray almost level with the end planes is kept out, since the plane distance divides by d[Y].
  if ((sor->Flags & CLOSED_FLAG) && std::fabs(d[Y]) > EPSILON) {
    const struct {
      double height, radius2;
      int kind;
    } ends[] = {{sor->height_min, sor->base_radius2, SOR_BASE_HIT}, {sor->height_max, sor->cap_radius2, SOR_CAP_HIT}};
    for (const auto& end : ends) {
      if (end.radius2 <= AXIS_TOLERANCE2) continue;
      const double t = (end.height - p[Y]) / d[Y];
      const double x = p[X] + t * d[X], z = p[Z] + t * d[Z];
      if (x * x + z * z <= end.radius2) record(t, end.kind, 0);
    }
  }

  // The regions of the pieces are rings about the axis: base and cap lie inside them, so
  // they are tried whether or not the ray enters a region.
  BCyl* bcyl = sor->data->bcyl;
  const int k = Intersect_BCyl(bcyl, p, d);
  if (k == 0) return result;
  Stats[Sor_Bound_Tests_Succeeded]++;

  const int sturm = (sor->Flags & STURM_FLAG) ? 1 : 0;
  const bool child = (sor->Type & CHILD_OBJECT) != 0;
  for (int i = 0; i < k; i++) {
    const BCylHit& entry = bcyl->hit_list[i];
    // A lone object needs just its nearest hit, so the search stops once a ring is entered beyond
    // it; this relies on hit_list being ordered by entry distance. A child object has to report
    // its further crossings too, so it goes through the whole list.
    if (!child && entry.d[0] > best) break;
    const int j = entry.n;
    const SorSegment& s = sor->data->segments[j];
    const double py = p[Y], dy = d[Y];
    // Puts y = py + t dy into r^2(y) - x^2 - z^2 and collects powers of t, highest first. For a
    // cylinder of radius 1 (D = 1, the rest 0), p = (-3, 0, 0) and d = (1, 0, 0) give 0, -1, 6,
    // -8, whose roots are t = 2 and t = 4.
    const double coef[4] = {
        dy * dy * dy * s.A,
        dy * dy * (3.0 * s.A * py + s.B) - a,
        dy * (py * (3.0 * s.A * py + 2.0 * s.B) + s.C) - 2.0 * (p[Z] * d[Z] + p[X] * d[X]),
        py * (py * (s.A * py + s.B) + s.C) + s.D - p[X] * p[X] - p[Z] * p[Z],
    };
    double roots[3];
    const int n = Solve_Polynomial(3, coef, roots, sturm, 0.0);
    // The cubic goes on beyond its piece, so roots outside the piece's heights are dropped. Both
    // ends are inclusive, which keeps a hit at the height shared by two pieces.
    const double lo = bcyl->levels[bcyl->entries[j].h1], hi = bcyl->levels[bcyl->entries[j].h2];
    for (int r = n - 1; r >= 0; r--) {
      const double y = py + roots[r] * dy;
      if (y >= lo && y <= hi) record(roots[r], SOR_CURVE_HIT, j);
    }
  }
  return result;
}

}  // namespace

const ObjectMethods Sor_Methods = {
    All_Sor_Intersections, Inside_Sor,    Sor_Normal,    Sor_UVCoord,     Copy_Sor,   Translate_Sor,
    Rotate_Sor,            Scale_Sor,     Transform_Sor, Toggle_Inverted, Destroy_Sor,
};

void Compute_Sor(Sor* sor, const UV_Vector* q) {
  // Segments may be shared with copies, so they are built once and never rebuilt in place.
  if (sor->data != nullptr) Fatal_Error("Surface of revolution segments are already defined.\n");
  const int m = sor->number;
  sor->data = MEM_NEW(SorData, "spline segments of surface of revoluion");
  sor->data->users = 1;
  sor->data->segments = MEM_NEW_ARRAY(SorSegment, m, "spline segments of surface of revoluion");
  auto* r1 = MEM_NEW_ARRAY(double, m, "temp lathe data");
  auto* r2 = MEM_NEW_ARRAY(double, m, "temp lathe data");
  auto* h1 = MEM_NEW_ARRAY(double, m, "temp lathe data");
  auto* h2 = MEM_NEW_ARRAY(double, m, "temp lathe data");
  double hmin = HUGE_EXTENT, hmax = -HUGE_EXTENT, rmax = -HUGE_EXTENT;
  // Piece i runs from point i + 1 to point i + 2. The first and last points of the profile are not
  // on the surface; they only set the slopes at its ends.
  for (int i = 0; i < m; i++) {
    if (std::fabs(q[i + 2][Y] - q[i][Y]) < EPSILON || std::fabs(q[i + 3][Y] - q[i + 1][Y]) < EPSILON)
      Fatal_Error("Incorrect point in surface of revolution.\n");
    const double y1 = q[i + 1][Y], y2 = q[i + 2][Y];
    const double x1 = q[i + 1][X], x2 = q[i + 2][X];
    // The slope at a point is taken from its two neighbours. The k2 of one piece equals the k1 of
    // the next, so adjoining pieces meet with the same radius and slope.
    const double k1 = (q[i + 2][X] - q[i][X]) / (q[i + 2][Y] - q[i][Y]);
    const double k2 = (q[i + 3][X] - q[i + 1][X]) / (q[i + 3][Y] - q[i + 1][Y]);
    Matrix mat = {{y1 * y1 * y1, y1 * y1, y1, 1.0},
                  {y2 * y2 * y2, y2 * y2, y2, 1.0},
                  {3.0 * y1 * y1, 2.0 * y1, 1.0, 0.0},
                  {3.0 * y2 * y2, 2.0 * y2, 1.0, 0.0}};
    Matrix inverse;
    MInvers(inverse, mat);
    // The four conditions are the squared radius at both ends and its derivative, 2 r r'. With
    // radius equal to height at 0, 1, 2 and 3, the piece from 1 to 2 has b = 1, 4, 2, 4 and solves
    // to r^2 = y^2, so B = 1 and the others are 0.
    const double b[4] = {x1 * x1, x2 * x2, 2.0 * x1 * k1, 2.0 * x2 * k2};
    double k[4];
    for (int r = 0; r < 4; r++) {
      k[r] = 0.0;
      for (int c = 0; c < 4; c++) k[r] += inverse[r][c] * b[c];
      if (std::fabs(k[r]) < EPSILON) k[r] = 0.0;
    }
    SorSegment& s = sor->data->segments[i];
    s.A = k[0], s.B = k[1], s.C = k[2], s.D = k[3];

    // The radius may bulge or narrow between the end points, so the extremes inside the piece,
    // where the derivative vanishes, widen the range too. A ring made from the end radii alone
    // could miss part of the surface.
    double lo = std::min(x1, x2), hi = std::max(x1, x2);
    const double derivative[3] = {3.0 * s.A, 2.0 * s.B, s.C};
    double roots[2];
    const int n = Solve_Polynomial(2, derivative, roots, 0, 0.0);
    for (int r = 0; r < n; r++) {
      if (roots[r] < y1 || roots[r] > y2) continue;
      // Between two points the squared radius may dip below 0: the surface pinches there.
      const double radius = std::sqrt(std::max(0.0, radius2_at(s, roots[r])));
      lo = std::min(lo, radius);
      hi = std::max(hi, radius);
    }
    r1[i] = lo, r2[i] = hi, h1[i] = y1, h2[i] = y2;
    hmin = std::min(hmin, y1);
    hmax = std::max(hmax, y2);
    rmax = std::max(rmax, hi);
  }
  sor->height_min = hmin;
  sor->height_max = hmax;
  sor->radius_max = rmax;
  // Evaluated at the outer ends of the first and last pieces, while h1 and h2 still exist.
  sor->cap_radius2 = std::max(0.0, radius2_at(sor->data->segments[m - 1], h2[m - 1]));
  sor->base_radius2 = std::max(0.0, radius2_at(sor->data->segments[0], h1[0]));
  // The ring order matches the segment order, so one index serves both bcyl->entries and segments.
  // The temporary arrays are freed right after this call.
  sor->data->bcyl = Create_BCyl(m, r1, r2, h1, h2);
  MEM_FREE(r1);
  MEM_FREE(r2);
  MEM_FREE(h1);
  MEM_FREE(h2);
}

// The box is built afresh from the untransformed extent and then carried through the whole of
// Trans, so it does not depend on the previous box.
void Compute_Sor_BBox(Sor* sor) {
  const double r = sor->radius_max;
  Make_BBox(sor->BBox, -r, sor->height_min, -r, 2.0 * r, sor->height_max - sor->height_min, 2.0 * r);
  Recompute_BBox(&sor->BBox, sor->Trans);
}

int All_Sor_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  Stats[Ray_Sor_Tests]++;
  if (!intersect_sor(ray, static_cast<Sor*>(object), stack)) return 0;
  Stats[Ray_Sor_Tests_Succeeded]++;
  return 1;
}

int Inside_Sor(const Vector& point, SceneObject* object) {
  auto* sor = static_cast<Sor*>(object);
  Vector p;
  Inverse_Transform_Point(p, point, sor->Trans);
  const double rho2 = p[X] * p[X] + p[Z] * p[Z];
  bool inside = false;
  // Base and cap close the volume whether the surface shows them or not.
  if (p[Y] >= sor->height_min && p[Y] <= sor->height_max && rho2 <= sor->radius_max * sor->radius_max) {
    const BCyl* bcyl = sor->data->bcyl;
    for (int j = 0; j < sor->number; j++) {
      // The first piece whose height range holds the point decides; at a joint either neighbour
      // gives the same radius.
      const BCylEntry& e = bcyl->entries[j];
      if (p[Y] < bcyl->levels[e.h1] || p[Y] > bcyl->levels[e.h2]) continue;
      inside = rho2 <= radius2_at(sor->data->segments[j], p[Y]);
      break;
    }
  }
  if (sor->Flags & INVERTED_FLAG) return !inside;
  return inside;
}

void Sor_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* sor = static_cast<Sor*>(object);
  Vector n;
  switch (hit->I1) {
    case SOR_BASE_HIT: Make_Vector(n, 0.0, -1.0, 0.0); break;
    case SOR_CAP_HIT: Make_Vector(n, 0.0, 1.0, 0.0); break;
    default: {
      Vector p;
      Inverse_Transform_Point(p, hit->IPoint, sor->Trans);
      // For r^2 = y^2 the point (2, 2, 0) gives (2, -2, 0): outward, and down because the surface
      // widens upwards.
      const SorSegment& s = sor->data->segments[hit->I2];
      // The gradient of x^2 + z^2 - r^2(y), halved; it holds near the axis too, where only
      // a flat profile leaves no direction, and the axis direction is taken.
      Make_Vector(n, p[X], -(3.0 * s.A * p[Y] * p[Y] + 2.0 * s.B * p[Y] + s.C) / 2.0, p[Z]);
      if (VDot(n, n) <= EPSILON * EPSILON) Make_Vector(n, 0.0, 1.0, 0.0);
      break;
    }
  }
  Transform_Normal(result, n, sor->Trans);
  const double len = VLength(result);
  if (len > 0.0) VScaleEq(result, 1.0 / len);
}

void Sor_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit) {
  auto* sor = static_cast<Sor*>(object);
  Vector p;
  Inverse_Transform_Point(p, hit->IPoint, sor->Trans);
  const double rho2 = p[X] * p[X] + p[Z] * p[Z];
  const double rho = std::sqrt(rho2);
  double u = 0.0;
  if (rho2 > EPSILON) {
    if (p[Z] == 0.0) {
      u = p[X] > 0.0 ? 0.0 : 0.5;
    } else {
      // Rounding can push the ratio slightly past 1, outside the domain of acos. The angle covers
      // only half a turn, so the sign of z picks the half: +z gives u = 0.25 and -z gives 0.75.
      const double angle = kmath::acos(std::clamp(p[X] / rho, -1.0, 1.0));
      u = (p[Z] > 0.0 ? angle : 2.0 * PI - angle) / (2.0 * PI);
    }
  }
  double v;
  switch (hit->I1) {
    // v runs from -1 at the base centre to 0 at its rim, from 0 to 1 up the side, and from 1 to 2
    // at the cap centre. Recorded base and cap hits have a radius above the tolerance, so the
    // divisor is not 0.
    case SOR_BASE_HIT: v = rho / std::sqrt(sor->base_radius2) - 1.0; break;
    case SOR_CAP_HIT: v = 2.0 - rho / std::sqrt(sor->cap_radius2); break;
    default: {
      const BCyl* bcyl = sor->data->bcyl;
      const BCylEntry& e = bcyl->entries[hit->I2];
      const double lo = bcyl->levels[e.h1], hi = bcyl->levels[e.h2];
      // Each piece takes an equal share of v whatever its height: halfway up segment 1 of 4 is (1
      // + 0.5) / 4 = 0.375.
      v = (hit->I2 + (p[Y] - lo) / (hi - lo)) / sor->number;
      break;
    }
  }
  result[U] = u;
  result[V] = v;
}

SceneObject* Copy_Sor(SceneObject* object) {
  auto* source = static_cast<Sor*>(object);
  Sor* copy = Create_Sor();
  // The assignment below overwrites the pointer to the new object's own transform, so that one is
  // released first.
  MEM_FREE(copy->Trans);
  *copy = *source;
  copy->Trans = Copy_Transform(source->Trans);
  // The shared data holds only the untransformed profile, so moving one copy does not disturb the
  // others.
  if (copy->data != nullptr) copy->data->users++;
  return copy;
}

void Translate_Sor(SceneObject* object, const Vector&, const Transform* t) { Transform_Sor(object, t); }
void Rotate_Sor(SceneObject* object, const Vector&, const Transform* t) { Transform_Sor(object, t); }
void Scale_Sor(SceneObject* object, const Vector&, const Transform* t) { Transform_Sor(object, t); }

// Only Trans and the box change; the segments stay in their own space.
void Transform_Sor(SceneObject* object, const Transform* t) {
  auto* sor = static_cast<Sor*>(object);
  Compose_Transform(sor->Trans, t);
  Compute_Sor_BBox(sor);
}

void Destroy_Sor(SceneObject* object) {
  auto* sor = static_cast<Sor*>(object);
  if (sor->Trans != nullptr) MEM_FREE(sor->Trans);
  SorData* data = sor->data;
  // The last user frees the segments and cylinders. A surface destroyed before Compute_Sor has no
  // data to release.
  if (data != nullptr && --data->users == 0) {
    Destroy_BCyl(data->bcyl);
    MEM_FREE(data->segments);
    MEM_FREE(data);
  }
  MEM_FREE(sor);
}

// Starts closed, with an infinite box. The caller sets number, then calls Compute_Sor and
// Compute_Sor_BBox.
Sor* Create_Sor() {
  Sor* sor = MEM_NEW(Sor, "surface of revolution");
  sor->Methods = &Sor_Methods;
  sor->Type = STURM_OK_OBJECT;
  sor->Flags = CLOSED_FLAG;
  Make_Infinite_BBox(sor->BBox);
  sor->Trans = Create_Transform();
  return sor;
}
