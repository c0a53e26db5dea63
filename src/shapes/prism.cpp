/*
 * Sweeps a 2-D spline outline along the y axis, either straight or as a cone from the origin, and
 * intersects rays with its walls and caps. Compute_Prism must run first: it cuts the control
 * points into cubic pieces, records their extents and sizes the hit buffer. A ray goes through
 * intersect_prism, which fills that buffer, and All_Prism_Intersections then filters by depth and
 * clipping and records on each hit the piece and spline parameter that Prism_Normal needs. Copies
 * share the pieces under a user count, but each prism has its own buffer, which every ray
 * overwrites.
 */
#include "shapes/prism.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/bbox.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/polynomial.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shapes/lathe.h"

namespace {

constexpr double DEPTH_TOLERANCE = 1.0e-4;
constexpr double MAX_DISTANCE = 1.0e7;
constexpr double EPSILON = 1.0e-10;
constexpr double HUGE_EXTENT = 2.0e10;

double eval(double k3, double k2, double k1, double k0, double t) { return ((k3 * t + k2) * t + k1) * t + k0; }
// The second coordinate of the outline, called y here, is the z axis of prism space; heights run
// along y there.
double x_at(const PrismSegment& s, double t) { return eval(s.A[X], s.B[X], s.C[X], s.D[X], t); }
double y_at(const PrismSegment& s, double t) { return eval(s.A[Y], s.B[Y], s.C[Y], s.D[Y], t); }

int degree_of(int32_t spline_type) {
  switch (spline_type) {
    case LINEAR_SPLINE: return 1;
    case QUADRATIC_SPLINE: return 2;
    default: return 3;
  }
}

// Roots of the wall equation c3 t^3 + c2 t^2 + c1 t + c0 of a piece of the given kind.
int wall_roots(const Prism* prism, const double c[4], double roots[3]) {
  switch (prism->spline_type) {
    case LINEAR_SPLINE:
      // No t dependence to speak of: the ray runs parallel to this wall.
      if (std::fabs(c[1]) <= EPSILON) return 0;
      roots[0] = -c[0] / c[1];
      return 1;
    case QUADRATIC_SPLINE: {
      const double q[3] = {c[2], c[1], c[0]};
      return Solve_Polynomial(2, q, roots, 0, 0.0);
    }
    default: {
      const double q[4] = {c[3], c[2], c[1], c[0]};
      return Solve_Polynomial(3, q, roots, (prism->Flags & STURM_FLAG) ? 1 : 0, 0.0);
    }
  }
}

// Crossing parity of the outline along the line from (x, y) towards +x.
bool inside_prism_test(const Prism* prism, double x, double y) {
  // The line runs towards +x, so a point beyond the right-hand extent has nothing left to cross.
  // The same reasoning skips single pieces below, while a piece lying wholly to the right must
  // still be counted.
  if (x < prism->outline_x1 || x > prism->outline_x2 || y < prism->outline_y1 || y > prism->outline_y2) return false;
  int crossings = 0;
  const int sturm = (prism->Flags & STURM_FLAG) ? 1 : 0;
  for (int j = 0; j < prism->number; j++) {
    const PrismSegment& s = prism->data->segments[j];
    if (y < s.outline_y1 || y > s.outline_y2 || x > s.outline_x2) continue;
    if (prism->spline_type == LINEAR_SPLINE) {
      // A straight piece crosses when its ends lie on both sides, an end on the line
      // counting as above it: a vertex shared by two pieces is crossed once.
      const double y0 = s.D[Y], y1 = s.D[Y] + s.C[Y];
      if ((y0 > y) == (y1 > y)) continue;
      // For the piece from (1, 0) to (1, 2) and the point (0, 1), t is 0.5 and the crossing lies
      // at x = 1, to the right, so it counts. The ends differ in height here, so the division is
      // by a nonzero value.
      const double t = (y - y0) / (y1 - y0);
      if (s.D[X] + t * s.C[X] >= x) crossings++;
      continue;
    }
    const double q[4] = {s.A[Y], s.B[Y], s.C[Y], s.D[Y] - y};
    double roots[3];
    const int n = Solve_Polynomial(3, q, roots, sturm, 0.0);
    for (int r = 0; r < n; r++) {
      // Half-open, so that a vertex shared by two pieces is crossed once.
      if (roots[r] < 0.0 || roots[r] >= 1.0) continue;
      if (x_at(s, roots[r]) >= x) crossings++;
    }
  }
  return (crossings & 1) != 0;
}

// Whether the ray (from p along d) passes the segment's xz box at a positive parameter.
bool prism_box_test(const Vector& p, const Vector& d, const PrismSegment& s) {
  // The interval of ray parameters inside both slabs; it is empty once lo passes hi. A direction
  // too flat to divide by is settled by whether the origin lies within the slab.
  double lo = -HUGE_EXTENT, hi = HUGE_EXTENT;
  const struct {
    int axis;
    double a, b;
  } slabs[] = {{X, s.box_x1, s.box_x2}, {Z, s.box_z1, s.box_z2}};
  for (const auto& slab : slabs) {
    if (std::fabs(d[slab.axis]) <= EPSILON) {
      if (p[slab.axis] < slab.a || p[slab.axis] > slab.b) return false;
      continue;
    }
    double t1 = (slab.a - p[slab.axis]) / d[slab.axis], t2 = (slab.b - p[slab.axis]) / d[slab.axis];
    if (t1 > t2) std::swap(t1, t2);
    if (t2 < EPSILON) return false;
    lo = std::max(lo, t1);
    hi = std::min(hi, t2);
  }
  return lo <= hi && hi >= EPSILON;
}

int intersect_prism(const Ray* ray, Prism* prism, PrismHit* hits) {
  if (prism->Flags & DEGENERATE_FLAG) return 0;
  Stats[Ray_Prism_Tests]++;
  int count = 0;
  auto add = [&](double depth, double t, int segment, int kind) {
    // Keeps the hits within the array allocated by Compute_Prism; any beyond its capacity are
    // dropped.
    if (count >= prism->hit_capacity) return;
    hits[count++] = PrismHit{depth, t, segment, kind};
  };

  Vector p, d;
  Inverse_Transform_Point(p, ray->Origin, prism->Trans);
  Inverse_Transform_Direction(d, ray->Direction, prism->Trans);
  const double len = VLength(d);
  VScaleEq(d, 1.0 / len);
  Stats[Prism_Bound_Tests]++;
  // Rejects rays that start beyond a side of the box and do not head back towards it. Height is
  // left to the cap and wall tests.
  if (d[X] >= 0.0 && p[X] > prism->box_x2) return 0;
  if (d[X] <= 0.0 && p[X] < prism->box_x1) return 0;
  if (d[Z] >= 0.0 && p[Z] > prism->box_z2) return 0;
  if (d[Z] <= 0.0 && p[Z] < prism->box_z1) return 0;
  Stats[Prism_Bound_Tests_Succeeded]++;

  const bool conic = prism->sweep_type == CONIC_SWEEP;
  const double h1 = prism->height1, h2 = prism->height2;
  if (std::fabs(d[Y]) >= EPSILON) {
    if (prism->Flags & CLOSED_FLAG) {
      const struct {
        double h;
        int kind;
      } caps[] = {{h2, PRISM_TOP_HIT}, {h1, PRISM_BOTTOM_HIT}};
      for (const auto& cap : caps) {
        // The parameter at which the ray reaches the height of the cap. Whether it hits depends on
        // the outline test at that point.
        const double s = (cap.h - p[Y]) / d[Y];
        if (!(s > DEPTH_TOLERANCE && s < MAX_DISTANCE)) continue;
        double x = p[X] + s * d[X], z = p[Z] + s * d[Z];
        if (conic) {
          // A conic cross-section at height h is the outline multiplied by h, so the point is
          // divided by h before the test: x = 3 on a cap at height 2 is tested as 1.5. At height 0
          // the section shrinks to a point, and the cap is skipped.
          if (std::fabs(cap.h) <= EPSILON) continue;
          x /= cap.h, z /= cap.h;
        }
        if (inside_prism_test(prism, x, z)) add(s / len, 0.0, 0, cap.kind);
      }
    }
  } else if (p[Y] < h1 || p[Y] > h2) {
    return count;
  }

  // Rays along the axis meet the walls of a conic sweep, not of a linear one.
  const bool across = std::fabs(d[X]) > EPSILON || std::fabs(d[Z]) > EPSILON;
  if (across || conic) {
    const bool linear_pieces = prism->spline_type == LINEAR_SPLINE || prism->spline_type == QUADRATIC_SPLINE;
    // d x p, the normal of the plane through the ray and the cone's apex at the origin. A wall
    // line through the apex with direction (x(t), 1, y(t)) meets the ray only if it lies in this
    // plane, which gives the conic coefficients below.
    const Vector n{{d[Y] * p[Z] - d[Z] * p[Y], d[Z] * p[X] - d[X] * p[Z], d[X] * p[Y] - d[Y] * p[X]}};
    for (int j = 0; j < prism->number; j++) {
      const PrismSegment& s = prism->data->segments[j];
      if (!conic) Stats[Prism_Bound_Tests]++;
      if (!((d[X] < 0.0 || p[X] <= s.box_x2) && (d[X] > 0.0 || p[X] >= s.box_x1) &&
            (d[Z] < 0.0 || p[Z] <= s.box_z2) && (d[Z] > 0.0 || p[Z] >= s.box_z1)))
        continue;
      double c[4];
      if (!conic) {
        if (!linear_pieces && !prism_box_test(p, d, s)) continue;
        Stats[Prism_Bound_Tests_Succeeded]++;
        // Seen from above, the wall point must lie on the ray: (x(t) - p.x) d.z - (y(t) - p.z) d.x
        // = 0. For the wall from (1, -1) to (1, 1) and a ray from the origin along +x, c1 is -2
        // and c0 is 1, so t = 0.5.
        c[3] = s.A[X] * d[Z] - s.A[Y] * d[X];
        c[2] = s.B[X] * d[Z] - s.B[Y] * d[X];
        c[1] = s.C[X] * d[Z] - s.C[Y] * d[X];
        c[0] = (s.D[X] - p[X]) * d[Z] - (s.D[Y] - p[Z]) * d[X];
      } else {
        c[3] = n[X] * s.A[X] + n[Z] * s.A[Y];
        c[2] = n[X] * s.B[X] + n[Z] * s.B[Y];
        c[1] = n[X] * s.C[X] + n[Z] * s.C[Y];
        c[0] = n[X] * s.D[X] + n[Y] + n[Z] * s.D[Y];
      }
      double roots[3];
      const int m = wall_roots(prism, c, roots);
      for (int r = m - 1; r >= 0; r--) {
        const double t = roots[r];
        if (t < 0.0 || t > 1.0) continue;
        double depth;
        if (!conic) {
          // Divides by d.x where it is large enough; otherwise d.z has to be, since a straight
          // sweep gets here only when one of them is.
          depth = std::fabs(d[X]) > EPSILON ? (x_at(s, t) - p[X]) / d[X] : (y_at(s, t) - p[Z]) / d[Z];
        } else {
          // At height y the wall stands at x = xo y, so p.x + s d.x = xo (p.y + s d.y) is solved
          // for s, or the same in z when the x equation degenerates. If both do, the ray runs
          // along the wall line and gives no hit.
          const double xo = x_at(s, t), yo = y_at(s, t);
          if (std::fabs(d[X] - xo * d[Y]) > EPSILON) depth = (xo * p[Y] - p[X]) / (d[X] - xo * d[Y]);
          else if (std::fabs(d[Z] - yo * d[Y]) > EPSILON) depth = (yo * p[Y] - p[Z]) / (d[Z] - yo * d[Y]);
          else continue;
        }
        const double y = p[Y] + depth * d[Y];
        // Only the height is checked here. Hits behind the origin or too far away are dropped by
        // All_Prism_Intersections.
        if (y >= h1 && y <= h2) add(depth / len, t, j, PRISM_WALL_HIT);
      }
    }
  }
  if (count > 0) Stats[Ray_Prism_Tests_Succeeded]++;
  return count;
}

// The extremes of one coordinate of a quadratic or cubic piece over [0, 1].
void piece_extent(double k3, double k2, double k1, double k0, double& lo, double& hi) {
  // Extremes lie at the ends or where the derivative is zero. For t - t^2 both ends are 0, the
  // derivative vanishes at t = 0.5, and the value 0.25 there becomes the upper bound.
  const double end = eval(k3, k2, k1, k0, 1.0);
  lo = std::min(k0, end);
  hi = std::max(k0, end);
  const double derivative[3] = {3.0 * k3, 2.0 * k2, k1};
  double roots[2];
  const int n = Solve_Polynomial(2, derivative, roots, 0, 0.0);
  for (int r = 0; r < n; r++) {
    if (roots[r] < 0.0 || roots[r] > 1.0) continue;
    const double v = eval(k3, k2, k1, k0, roots[r]);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}

}  // namespace

bool Prism_Same_Point(const UV_Vector& a, const UV_Vector& b) {
  return std::fabs(a[X] - b[X]) < EPSILON && std::fabs(a[Y] - b[Y]) < EPSILON;
}

const ObjectMethods Prism_Methods = {
    All_Prism_Intersections, Inside_Prism, Prism_Normal,    Default_UVCoord, Copy_Prism,   Translate_Prism,
    Rotate_Prism,            Scale_Prism,  Transform_Prism, Toggle_Inverted, Destroy_Prism,
};

// On entry number is the count of points in q; on return it is the count of pieces. The spline
// type, sweep type and heights must be set beforehand, as the extents and the buffer size depend
// on them.
void Compute_Prism(Prism* prism, const UV_Vector* q) {
  if (prism->data != nullptr) Fatal_Error("Prism segments are already defined.\n");
  const int n = prism->number;
  const int32_t kind = prism->spline_type;
  if (kind < LINEAR_SPLINE || kind > BEZIER_SPLINE) Fatal_Error("Unknown spline type in Compute_Prism().\n");
  prism->data = MEM_NEW(PrismData, "spline segments of prism");
  prism->data->users = 1;
  // One slot per point is enough, because each piece moves the loop on by at least one point.
  prism->data->segments = MEM_NEW_ARRAY(PrismSegment, n, "spline segments of prism");

  double x1 = HUGE_EXTENT, y1 = HUGE_EXTENT, x2 = -HUGE_EXTENT, y2 = -HUGE_EXTENT;
  // f is the point where the current loop closes. Quadratic and cubic loops begin with a control
  // point, so their outline starts at the second point.
  UV_Vector f = q[kind == LINEAR_SPLINE || kind == BEZIER_SPLINE ? 0 : 1];
  int m = 0;
  for (int o = 0; o < n - 1;) {
    const int needed = kind == LINEAR_SPLINE ? 1 : (kind == QUADRATIC_SPLINE ? 2 : 3);
    if (o + needed >= n) {
      // An outline that was found open is never hit: what it has is enough.
      if (prism->Flags & DEGENERATE_FLAG) break;
      if (kind == LINEAR_SPLINE || kind == BEZIER_SPLINE)
        Fatal_Error("Too few points in prism. Prism not closed? Control points missing?\n");
      Fatal_Error("Too few points in prism.\n");
    }
    PrismSegment& s = prism->data->segments[m];
    UV_Vector k[4];
    Spline_Segment_Coefficients(kind, &q[o], k);
    s.A = k[0], s.B = k[1], s.C = k[2], s.D = k[3];
    double lo[2], hi[2];
    for (int c = 0; c < 2; c++) {
      if (kind == LINEAR_SPLINE) {
        lo[c] = std::min(q[o][c], q[o + 1][c]);
        hi[c] = std::max(q[o][c], q[o + 1][c]);
      } else if (kind == BEZIER_SPLINE) {
        // A Bezier curve stays within the hull of its four control points, so their extremes bound
        // it without solving for the exact ones.
        lo[c] = std::min({q[o][c], q[o + 1][c], q[o + 2][c], q[o + 3][c]});
        hi[c] = std::max({q[o][c], q[o + 1][c], q[o + 2][c], q[o + 3][c]});
      } else {
        piece_extent(s.A[c], s.B[c], s.C[c], s.D[c], lo[c], hi[c]);
      }
    }
    // The box fields and the outline fields start out equal. A conic sweep later scales the box
    // for ray tests, while the outline keeps the size used by inside_prism_test.
    s.box_x1 = lo[X];
    s.box_x2 = s.outline_x2 = hi[X];
    s.box_z1 = s.outline_y1 = lo[Y];
    s.box_z2 = s.outline_y2 = hi[Y];
    x1 = std::min(x1, lo[X]), x2 = std::max(x2, hi[X]);
    y1 = std::min(y1, lo[Y]), y2 = std::max(y2, hi[Y]);
    m++;

    switch (kind) {
      case LINEAR_SPLINE:
        // Once a loop is closed, the next piece starts at the following point, with no wall
        // joining the two. In a closed 5-point square the piece at o = 3 ends on point 4, so o
        // becomes 5 and point 5 the new start.
        if (Prism_Same_Point(q[o + 1], f)) {
          o += 2;
          if (o < n) f = q[o];
        } else {
          o += 1;
        }
        break;
      case QUADRATIC_SPLINE:
        // A piece ends on its third point, so closing skips all three; the next loop then begins
        // with its own control point.
        if (Prism_Same_Point(q[o + 2], f)) {
          o += 3;
          if (o + 1 < n) f = q[o + 1];
        } else {
          o += 1;
        }
        break;
      case CUBIC_SPLINE:
        // Here a control point follows the closing point as well, hence a step of four.
        if (Prism_Same_Point(q[o + 2], f)) {
          o += 4;
          if (o + 1 < n) f = q[o + 1];
        } else {
          o += 1;
        }
        break;
      // Bezier pieces share no entries in q: each takes four points of its own.
      default: o += 4; break;
    }
  }
  prism->number = m;
  prism->box_x1 = prism->outline_x1 = x1;
  prism->box_z1 = prism->outline_y1 = y1;
  prism->box_x2 = prism->outline_x2 = x2;
  prism->box_z2 = prism->outline_y2 = y2;
  if (prism->sweep_type == CONIC_SWEEP) {
    const double ha = prism->height1, hb = prism->height2;
    auto scaled = [&](double& lo, double& hi) {
      // All four products are needed because heights and coordinates may be negative. An extent of
      // -1 to 2 between heights 1 and 3 gives -1, -3, 2 and 6, hence -3 to 6.
      const double v[4] = {lo * ha, lo * hb, hi * ha, hi * hb};
      lo = std::min({v[0], v[1], v[2], v[3]});
      hi = std::max({v[0], v[1], v[2], v[3]});
    };
    for (int j = 0; j < m; j++) {
      PrismSegment& s = prism->data->segments[j];
      scaled(s.box_x1, s.box_x2);
      scaled(s.box_z1, s.box_z2);
    }
    scaled(prism->box_x1, prism->box_x2);
    scaled(prism->box_z1, prism->box_z2);
  }
  // Two cap hits, and per piece as many wall hits as its degree.
  prism->hit_capacity = 2 + degree_of(kind) * m;
  prism->prism_hits = MEM_NEW_ARRAY(PrismHit, prism->hit_capacity, "prism intersection list");
}

// Starts again from the extents in prism space each time, so repeated transformations do not make
// the box grow. The extents must already have been set by Compute_Prism.
void Compute_Prism_BBox(Prism* prism) {
  Make_BBox(prism->BBox, prism->box_x1, prism->height1, prism->box_z1, prism->box_x2 - prism->box_x1,
            prism->height2 - prism->height1, prism->box_z2 - prism->box_z1);
  Recompute_BBox(&prism->BBox, prism->Trans);
}

int All_Prism_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* prism = static_cast<Prism*>(object);
  const int k = intersect_prism(ray, prism, prism->prism_hits);
  int pushed = 0;
  for (int i = 0; i < k; i++) {
    const PrismHit& hit = prism->prism_hits[i];
    // intersect_prism has already divided by len, so these limits apply to depths along the
    // caller's ray.
    if (!(hit.depth > DEPTH_TOLERANCE && hit.depth < MAX_DISTANCE)) continue;
    Vector point;
    VAddScaled(point, ray->Origin, hit.depth, ray->Direction);
    if (!Point_In_Clip_List(point, object->Clip)) continue;
    // The entry is filled in place before Push_Intersection is called. Prism_Normal reads I1, I2
    // and D1 back, so a change to their meaning has to be made in both.
    Intersection& entry = stack->Entries[stack->Top];
    entry.Depth = hit.depth;
    entry.IPoint = point;
    entry.Object = object;
    entry.I1 = hit.kind;
    entry.I2 = hit.segment;
    entry.D1 = hit.t;
    Push_Intersection(stack);
    pushed = 1;
  }
  return pushed;
}

int Inside_Prism(const Vector& point, SceneObject* object) {
  auto* prism = static_cast<Prism*>(object);
  Vector p;
  Inverse_Transform_Point(p, point, prism->Trans);
  bool inside = false;
  // The lower height belongs to the solid and the upper one does not. A degenerate prism contains
  // no point, so its inverse contains every point.
  if (!(prism->Flags & DEGENERATE_FLAG) && p[Y] >= prism->height1 && p[Y] < prism->height2) {
    double x = p[X], z = p[Z];
    if (prism->sweep_type == CONIC_SWEEP) {
      if (std::fabs(p[Y]) > EPSILON) {
        x /= p[Y];
        z /= p[Y];
      } else {
        // Dividing by a height near 0 would be meaningless; infinite coordinates fail the extent
        // check, and the point counts as outside the outline.
        x = z = std::numeric_limits<double>::infinity();
      }
    }
    inside = inside_prism_test(prism, x, z);
  }
  if (prism->Flags & INVERTED_FLAG) return !inside;
  return inside;
}

void Prism_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* prism = static_cast<Prism*>(object);
  Vector n;
  // Both caps get the same upward normal.
  if (hit->I1 != PRISM_WALL_HIT) {
    Make_Vector(n, 0.0, 1.0, 0.0);
  } else {
    const PrismSegment& s = prism->data->segments[hit->I2];
    const double t = hit->D1;
    // The outline's tangent at the hit. Turning it by a right angle gives (dy, 0, -dx): the wall
    // from (1, -1) to (1, 1) has dx = 0 and dy = 2, so its normal points along +x.
    const double dx = (3.0 * s.A[X] * t + 2.0 * s.B[X]) * t + s.C[X];
    const double dy = (3.0 * s.A[Y] * t + 2.0 * s.B[Y]) * t + s.C[Y];
    switch (prism->sweep_type) {
      case LINEAR_SWEEP: Make_Vector(n, dy, 0.0, -dx); break;
      case CONIC_SWEEP: {
        Vector p;
        Inverse_Transform_Point(p, hit->IPoint, prism->Trans);
        // The y component is chosen to make the normal perpendicular to p, since a conic wall
        // contains the line from the origin to the hit. At height 0 that would divide by zero, so
        // the axis is used instead.
        if (std::fabs(p[Y]) > EPSILON) Make_Vector(n, dy, -(p[Z] * -dx + p[X] * dy) / p[Y], -dx);
        else Make_Vector(n, 0.0, 1.0, 0.0);
        break;
      }
      default: Fatal_Error("Unknown sweep type in Prism_Normal().\n");
    }
  }
  Transform_Normal(result, n, prism->Trans);
  const double len = VLength(result);
  // A normal of zero length, as where the outline's tangent vanishes, is left as it is.
  if (len > 0.0) VScaleEq(result, 1.0 / len);
}

SceneObject* Copy_Prism(SceneObject* object) {
  auto* source = static_cast<Prism*>(object);
  Prism* copy = Create_Prism();
  MEM_FREE(copy->Trans);
  *copy = *source;
  copy->Trans = Copy_Transform(source->Trans);
  if (copy->data != nullptr) copy->data->users++;
  // The buffer must not be shared, or each prism would overwrite and free the other's. Its
  // contents are not copied, because the next ray fills it anew.
  copy->prism_hits = nullptr;
  if (source->prism_hits != nullptr)
    copy->prism_hits = MEM_NEW_ARRAY(PrismHit, source->hit_capacity, "prism intersection list");
  return copy;
}

void Translate_Prism(SceneObject* object, const Vector&, const Transform* t) { Transform_Prism(object, t); }
void Rotate_Prism(SceneObject* object, const Vector&, const Transform* t) { Transform_Prism(object, t); }
void Scale_Prism(SceneObject* object, const Vector&, const Transform* t) { Transform_Prism(object, t); }

void Transform_Prism(SceneObject* object, const Transform* t) {
  auto* prism = static_cast<Prism*>(object);
  Compose_Transform(prism->Trans, t);
  // The extents in prism space are unaffected, so only the world box has to be rebuilt.
  Compute_Prism_BBox(prism);
}

void Destroy_Prism(SceneObject* object) {
  auto* prism = static_cast<Prism*>(object);
  if (prism->Trans != nullptr) MEM_FREE(prism->Trans);
  if (prism->prism_hits != nullptr) MEM_FREE(prism->prism_hits);
  PrismData* data = prism->data;
  // The transform and the buffer belong to this prism alone, but the pieces are freed only with
  // their last user.
  if (data != nullptr && --data->users == 0) {
    MEM_FREE(data->segments);
    MEM_FREE(data);
  }
  MEM_FREE(prism);
}

// Gives a closed, straight sweep with linear pieces by default. It has no outline until
// Compute_Prism is called.
Prism* Create_Prism() {
  Prism* prism = MEM_NEW(Prism, "prism");
  prism->Methods = &Prism_Methods;
  prism->Type = STURM_OK_OBJECT;
  prism->Flags = CLOSED_FLAG;
  Make_Infinite_BBox(prism->BBox);
  prism->spline_type = LINEAR_SPLINE;
  prism->sweep_type = LINEAR_SWEEP;
  prism->Trans = Create_Transform();
  return prism;
}
