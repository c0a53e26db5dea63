/*
 * Turns the modelling spheres into polynomial segments and joint spheres, and tests rays and
 * points against their union. Compute_Sphere_Sweep must run before the box, a ray or a point test,
 * since those read only what it derives. A ray gathers the hits of joints and segments in the
 * sweep's own hits array, so one sweep serves one ray at a time; the hits are then sorted,
 * filtered, taken to world space and pushed. Until a Trans exists, translations, rotations and
 * uniform scales rewrite the modelling spheres and derive everything again.
 */
#include "shapes/sphere_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/bbox.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/polynomial.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shapes/lathe.h"

namespace {

constexpr double EPSILON = 1.0e-10;
constexpr double MAX_DISTANCE = 1.0e7;
// Below this |A(t)| the depth -N/A is unreliable and the sphere at t is used instead.
constexpr double ENVELOPE_TOLERANCE = 0.1;
// Two end discs, and two hits for each of up to ten envelope roots: 2 + 2 * 10 = 22.
constexpr int MAX_SEGMENT_HITS = 22;
constexpr double DEFAULT_DEPTH_TOLERANCE = 1.0e-6;

// Row k gives the weights of the four spheres in the coefficient of t^k.
constexpr double CATMULL_ROM[4][4] = {
    {0.0, 1.0, 0.0, 0.0}, {-0.5, 0.0, 0.5, 0.0}, {1.0, -2.5, 2.0, -0.5}, {-0.5, 1.5, -1.5, 0.5}};
// The row of t^0 blends three spheres, so a piece need not pass through any of them: radii 1, 1
// and 4 start it at 1/6 + 2/3 + 4/6 = 1.5.
constexpr double B_SPLINE[4][4] = {{1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0, 0.0},
                                   {-0.5, 0.0, 0.5, 0.0},
                                   {0.5, -1.0, 0.5, 0.0},
                                   {-1.0 / 6.0, 0.5, -0.5, 1.0 / 6.0}};

// A polynomial of degree up to 10, ascending powers.
struct SweepPoly {
  int degree;
  double c[11];
};

SweepPoly poly(int degree) {
  SweepPoly p;
  p.degree = degree;
  for (double& c : p.c) c = 0.0;
  return p;
}

// The degrees add up, and the sum must not pass 10, the last slot of c. The envelope of a spline
// piece reaches exactly that: a * a * g has degree 2 + 2 + 6.
SweepPoly mul(const SweepPoly& a, const SweepPoly& b) {
  SweepPoly r = poly(a.degree + b.degree);
  for (int i = 0; i <= a.degree; i++)
    for (int j = 0; j <= b.degree; j++) r.c[i + j] += a.c[i] * b.c[j];
  return r;
}

SweepPoly add(const SweepPoly& a, const SweepPoly& b, double kb = 1.0) {
  SweepPoly r = poly(std::max(a.degree, b.degree));
  for (int i = 0; i <= a.degree; i++) r.c[i] += a.c[i];
  for (int i = 0; i <= b.degree; i++) r.c[i] += kb * b.c[i];
  return r;
}

double value(const SweepPoly& p, double t) {
  double v = 0.0;
  for (int i = p.degree; i >= 0; i--) v = v * t + p.c[i];
  return v;
}

// Solve_Polynomial gets the highest power first, so the ascending coefficients are reversed. The
// degree must not exceed 10, and roots needs room for that many values.
int solve(const SweepPoly& p, int degree, double* roots) {
  double coef[11];
  for (int i = 0; i <= degree; i++) coef[i] = p.c[degree - i];
  return Solve_Polynomial(degree, coef, roots, 1, EPSILON);
}

// Roots of the quadratic envelope of a straight piece.  A ray square to the piece makes it
// a perfect square, whose double root rounding turns into a small negative discriminant:
// within a band relative to the terms it is still the double root.
int envelope_roots_linear(const SweepPoly& e, double roots[2]) {
  const double a = e.c[2], b = e.c[1], c = e.c[0];
  if (std::fabs(a) < EPSILON) return solve(e, 2, roots);
  const double disc = b * b - 4.0 * a * c;
  const double band = 1.0e-9 * (b * b + std::fabs(4.0 * a * c));
  if (disc < -band) return 0;
  // For a = 1, b = -2 and c = 1 + 1e-10, disc is -4e-10 and the band about 8e-9, so the answer is
  // the single root 1 instead of a miss.
  if (disc <= band) {
    roots[0] = -b / (2.0 * a);
    return 1;
  }
  const double root = std::sqrt(disc);
  roots[0] = (-b + root) / (2.0 * a);
  roots[1] = (-b - root) / (2.0 * a);
  return 2;
}

// The polynomials of one segment about a point o: G = |o - Q|^2 - R^2, N = G', and the
// centre and radius with their derivatives.
struct SegmentPolys {
  SweepPoly w[3], dq[3], r, dr, g, n;
};

// With w = o - Q, g is w.w - r * r and n is -2 (w.Q' + r * r'). For a centre running from (0, 0,
// 0) to (4, 0, 0) with radius 1 and o = (0, 3, 0), w is (-4t, 3, 0), so g = 16t^2 + 8 and n = 32t.
void segment_polys(const SweepSegment& s, const Vector& o, SegmentPolys& p) {
  const int deg = s.num_coefs - 1;
  p.r = poly(deg);
  p.dr = poly(std::max(deg - 1, 0));
  for (int k = 0; k < s.num_coefs; k++) p.r.c[k] = s.radius_coef[k];
  for (int k = 1; k < s.num_coefs; k++) p.dr.c[k - 1] = k * s.radius_coef[k];
  p.g = mul(p.r, p.r);
  for (double& c : p.g.c) c = -c;
  SweepPoly dot = mul(p.r, p.dr);
  for (int a = 0; a < 3; a++) {
    p.w[a] = poly(deg);
    p.dq[a] = poly(std::max(deg - 1, 0));
    for (int k = 0; k < s.num_coefs; k++) p.w[a].c[k] = -s.center_coef[k][a];
    p.w[a].c[0] += o[a];
    for (int k = 1; k < s.num_coefs; k++) p.dq[a].c[k - 1] = k * s.center_coef[k][a];
    p.g = add(p.g, mul(p.w[a], p.w[a]));
    dot = add(dot, mul(p.w[a], p.dq[a]));
  }
  p.n = poly(dot.degree);
  for (int i = 0; i <= dot.degree; i++) p.n.c[i] = -2.0 * dot.c[i];
}

Vector centre_at(const SweepSegment& s, double t) {
  Vector c{{0.0, 0.0, 0.0}};
  double tk = 1.0;
  for (int k = 0; k < s.num_coefs; k++, tk *= t) VAddScaled(c, c, tk, s.center_coef[k]);
  return c;
}

double radius_at(const SweepSegment& s, double t) {
  double r = 0.0, tk = 1.0;
  for (int k = 0; k < s.num_coefs; k++, tk *= t) r += tk * s.radius_coef[k];
  return r;
}

void unit(Vector& v) {
  const double len = VLength(v);
  if (len > 0.0) VScaleEq(v, 1.0 / len);
}

// Both hits of the ray with a sphere, or none.
bool intersect_sweep_sphere(const Vector& o, const Vector& d, const Vector& z, double r, SweepHit hits[2]) {
  Vector l;
  VSub(l, z, o);
  const double c2 = VDot(l, l);
  const double b = VDot(l, d);
  const double r2 = r * r;
  // From outside the sphere, a centre that does not lie ahead means no hit. An origin inside
  // passes this test, and its first depth comes out negative.
  if (c2 >= r2 && b < EPSILON) return false;
  // The quadratic in the depth is taken with a leading coefficient of 1, so d must have unit
  // length.
  const double disc = b * b - (c2 - r2);
  // A grazing ray counts as a miss, so a sphere gives an entry and an exit together, as the
  // counting in filter_sweep_hits expects.
  if (disc <= EPSILON) return false;
  const double root = std::sqrt(disc);
  const double depths[2] = {b - root, b + root};
  for (int i = 0; i < 2; i++) {
    hits[i].depth = depths[i];
    VAddScaled(hits[i].point, o, depths[i], d);
    VSub(hits[i].normal, hits[i].point, z);
    VScaleEq(hits[i].normal, 1.0 / r);
  }
  return true;
}

// A point of the envelope makes both G and its derivative in t zero. Along the ray that derivative
// is n + depth * a, so depth = -n / a. Put into depth^2 + depth * h + g = 0 and multiplied by a *
// a, this leaves one polynomial in t: e = a * a * g - a * h * n + n * n. The hits are written
// unsorted.
int intersect_sweep_segment(const Vector& o, const Vector& d, const SweepSegment& s, SweepHit* hits) {
  int count = 0;
  // The discs that close the segment at both ends.
  const struct {
    const Vector& centre;
    double radius;
    const Vector& deriv;
    double radius_deriv;
    double side;
  } discs[] = {{s.center_start, s.radius_start, s.center_deriv_start, s.radius_deriv_start, -1.0},
               {s.center_end, s.radius_end, s.center_deriv_end, s.radius_deriv_end, 1.0}};
  for (const auto& disc : discs) {
    // The disc lies in the plane where the derivative of G is zero at this end. A changing radius
    // moves it off the centre: for a centre at the origin, deriv (4, 0, 0), radius 1 and
    // radius_deriv 1, 4x + 1 = 0 puts it at x = -0.25.
    const double a = VDot(d, disc.deriv);
    if (std::fabs(a) <= EPSILON) continue;
    Vector w;
    VSub(w, o, disc.centre);
    const double depth = -(VDot(w, disc.deriv) + disc.radius * disc.radius_deriv) / a;
    // Written as a negation so that a NaN depth is dropped as well.
    if (!(depth > -MAX_DISTANCE && depth < MAX_DISTANCE)) continue;
    SweepHit& hit = hits[count];
    VAddScaled(hit.point, o, depth, d);
    Vector off;
    VSub(off, hit.point, disc.centre);
    if (VDot(off, off) >= disc.radius * disc.radius) continue;
    hit.depth = depth;
    // The normal must point out of the segment: against the path at its start, along it at its
    // end.
    VScale(hit.normal, disc.deriv, disc.side);
    unit(hit.normal);
    count++;
  }

  SegmentPolys p;
  segment_polys(s, o, p);
  SweepPoly a = poly(p.dq[0].degree), h = poly(p.w[0].degree);
  for (int k = 0; k < 3; k++) {
    a = add(a, p.dq[k], -2.0 * d[k]);
    h = add(h, p.w[k], 2.0 * d[k]);
  }
  const SweepPoly e = add(add(mul(mul(a, a), p.g), mul(mul(a, h), p.n), -1.0), mul(p.n, p.n));
  double roots[10];
  const int n = s.num_coefs == 2 ? envelope_roots_linear(e, roots) : solve(e, 10, roots);
  for (int i = 0; i < n; i++) {
    const double t = roots[i];
    if (t < 0.0 || t > 1.0) continue;
    const double at = value(a, t);
    // For a ray square to a straight path a is zero and e shrinks to n * n. Its root then gives no
    // depth, but it names the one sphere of the path that yields both hits.
    if (std::fabs(at) > ENVELOPE_TOLERANCE) {
      const double depth = -value(p.n, t) / at;
      if (!(depth > -MAX_DISTANCE && depth < MAX_DISTANCE)) continue;
      SweepHit& hit = hits[count++];
      hit.depth = depth;
      VAddScaled(hit.point, o, depth, d);
      VSub(hit.normal, hit.point, centre_at(s, t));
      unit(hit.normal);
    } else if (intersect_sweep_sphere(o, d, centre_at(s, t), radius_at(s, t), &hits[count])) {
      count += 2;
    }
  }
  return count;
}

// Drops the hits that lie inside another part of the sweep.
int filter_sweep_hits(SweepHit* hits, int count, const Vector& d) {
  // The hits must be sorted, with outward normals. The first opens the count and the last closes
  // it, so both stay. Between them an entry is boundary only from outside all parts, an exit only
  // when it leaves the last one. Two overlapping spheres met at 1, 2, 3 and 4 raise inside to 2
  // and lower it to 1, so only 1 and 4 remain.
  if (count <= 2) return count;
  int kept = 1;
  int inside = 1;
  for (int i = 1; i < count - 1; i++) {
    const bool entering = VDot(hits[i].normal, d) < 0.0;
    bool keep;
    if (entering) {
      keep = inside == 0;
      inside++;
    } else {
      keep = inside == 1;
      inside--;
    }
    // kept never runs ahead of i, so packing in place overwrites no hit that is still to be read.
    if (keep) hits[kept++] = hits[i];
  }
  hits[kept++] = hits[count - 1];
  return kept;
}

// The box is built from the segments, so they must be refilled first.
void recompute(SphereSweep* sweep) {
  Compute_Sphere_Sweep(sweep);
  Compute_Sphere_Sweep_BBox(sweep);
}

// The extremes over [0, 1] of a cubic (ascending coefficients) of num_coefs terms.
void cubic_extent(const double* k, int num_coefs, double& lo, double& hi) {
  auto at = [&](double t) {
    double v = 0.0;
    for (int i = num_coefs - 1; i >= 0; i--) v = v * t + k[i];
    return v;
  };
  lo = std::min(at(0.0), at(1.0));
  hi = std::max(at(0.0), at(1.0));
  if (num_coefs < 3) return;
  // Highest power first. For k = {0, 3, 0, -4} the ends give 0 and -1; the derivative -12t^2 + 3
  // has roots at -0.5 and 0.5, and the one in range gives 1, so the extent is -1 to 1.
  const double derivative[3] = {3.0 * (num_coefs > 3 ? k[3] : 0.0), 2.0 * k[2], k[1]};
  double roots[2];
  const int n = Solve_Polynomial(2, derivative, roots, 0, 0.0);
  for (int r = 0; r < n; r++) {
    if (roots[r] < 0.0 || roots[r] > 1.0) continue;
    lo = std::min(lo, at(roots[r]));
    hi = std::max(hi, at(roots[r]));
  }
}

}  // namespace

// The normal depends on which part was hit, so the intersection method writes it into the entry
// and the table names Stored_Normal.
const ObjectMethods Sphere_Sweep_Methods = {
    All_Sphere_Sweep_Intersections, Inside_Sphere_Sweep,    Stored_Normal,          Default_UVCoord,
    Copy_Sphere_Sweep,              Translate_Sphere_Sweep, Rotate_Sphere_Sweep,    Scale_Sphere_Sweep,
    Transform_Sphere_Sweep,         Toggle_Inverted,        Destroy_Sphere_Sweep,
};

int Compare_Doubles(const void* a, const void* b) {
  const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
  if (x < y) return -1;
  if (x == y) return 0;
  return 1;
}

// The first call allocates the segments, joints and hit buffer, and later calls refill them at the
// same size. The number of modelling spheres and the kind of interpolation must therefore not
// change after it.
void Compute_Sphere_Sweep(SphereSweep* sweep) {
  const int n = sweep->num_modeling_spheres;
  const SweepSphere* m = sweep->modeling_spheres;
  const bool linear = sweep->interpolation == LINEAR_SPHERE_SWEEP;
  // A straight piece needs two neighbouring spheres and a spline piece four: five spheres give 4
  // straight pieces or 2 spline pieces.
  const int count = linear ? n - 1 : n - 3;
  if (count < 1) Fatal_Error("Too few spheres in sphere sweep.");
  if (sweep->segments == nullptr) {
    sweep->num_segments = count;
    sweep->segments = MEM_NEW_ARRAY(SweepSegment, count, "sphere sweep segments");
  }
  const double(*weights)[4] = sweep->interpolation == CATMULL_ROM_SPLINE_SPHERE_SWEEP ? CATMULL_ROM : B_SPLINE;
  for (int i = 0; i < sweep->num_segments; i++) {
    SweepSegment& s = sweep->segments[i];
    if (linear) {
      s.num_coefs = 2;
      s.center_coef[0] = m[i].center;
      VSub(s.center_coef[1], m[i + 1].center, m[i].center);
      s.radius_coef[0] = m[i].radius;
      s.radius_coef[1] = m[i + 1].radius - m[i].radius;
    } else {
      s.num_coefs = 4;
      for (int k = 0; k < 4; k++) {
        Make_Vector(s.center_coef[k], 0.0, 0.0, 0.0);
        s.radius_coef[k] = 0.0;
        for (int l = 0; l < 4; l++) {
          VAddScaled(s.center_coef[k], s.center_coef[k], weights[k][l], m[i + l].center);
          s.radius_coef[k] += weights[k][l] * m[i + l].radius;
        }
      }
    }
    s.center_start = s.center_coef[0];
    s.radius_start = s.radius_coef[0];
    s.center_deriv_start = s.center_coef[1];
    s.radius_deriv_start = s.radius_coef[1];
    Make_Vector(s.center_end, 0.0, 0.0, 0.0);
    Make_Vector(s.center_deriv_end, 0.0, 0.0, 0.0);
    s.radius_end = s.radius_deriv_end = 0.0;
    // At t = 1 every power is 1, so the value is the sum of the coefficients and the derivative
    // the sum of k times each. A Catmull-Rom piece starts at m[i + 1] and by this sum ends at m[i
    // + 2].
    for (int k = 0; k < s.num_coefs; k++) {
      VAddEq(s.center_end, s.center_coef[k]);
      s.radius_end += s.radius_coef[k];
      if (k > 0) {
        VAddScaled(s.center_deriv_end, s.center_deriv_end, k, s.center_coef[k]);
        s.radius_deriv_end += k * s.radius_coef[k];
      }
    }
  }
  if (sweep->spheres == nullptr) {
    sweep->num_spheres = sweep->num_segments + 1;
    sweep->spheres = MEM_NEW_ARRAY(SweepSphere, sweep->num_spheres, "sphere sweep spheres");
  }
  for (int i = 0; i < sweep->num_segments; i++) {
    sweep->spheres[i].center = sweep->segments[i].center_start;
    sweep->spheres[i].radius = sweep->segments[i].radius_start;
  }
  if (sweep->hits == nullptr) {
    // Four spheres joined by straight pieces make 4 joints and 3 segments: 2 * 4 + 22 * 3 = 74.
    // The code that writes hits relies on this bound, so a part that gives more must raise it
    // here.
    sweep->hit_capacity = 2 * sweep->num_spheres + MAX_SEGMENT_HITS * sweep->num_segments;
    sweep->hits = MEM_NEW_ARRAY(SweepHit, sweep->hit_capacity, "sphere sweep intersection list");
  }
  const SweepSegment& last = sweep->segments[sweep->num_segments - 1];
  sweep->spheres[sweep->num_segments].center = last.center_end;
  sweep->spheres[sweep->num_segments].radius = last.radius_end;
}

void Compute_Sphere_Sweep_BBox(SphereSweep* sweep) {
  // The box of every segment's centre path grown by its largest radius: a spline path may
  // swing well beyond its modelling spheres.
  Vector lo{{BOUND_HUGE, BOUND_HUGE, BOUND_HUGE}}, hi{{-BOUND_HUGE, -BOUND_HUGE, -BOUND_HUGE}};
  for (int i = 0; i < sweep->num_segments; i++) {
    const SweepSegment& s = sweep->segments[i];
    double rlo, rhi;
    cubic_extent(s.radius_coef, s.num_coefs, rlo, rhi);
    const double reach = std::max(std::fabs(rlo), std::fabs(rhi));
    for (int a = 0; a < 3; a++) {
      double k[4] = {0.0, 0.0, 0.0, 0.0}, clo, chi;
      for (int c = 0; c < s.num_coefs; c++) k[c] = s.center_coef[c][a];
      cubic_extent(k, s.num_coefs, clo, chi);
      lo[a] = std::min(lo[a], clo - reach);
      hi[a] = std::max(hi[a], chi + reach);
    }
  }
  Make_BBox_from_min_max(sweep->BBox, lo, hi);
  // So far the box is in object space, like the segments.
  if (sweep->Trans != nullptr) Recompute_BBox(&sweep->BBox, sweep->Trans);
}

int All_Sphere_Sweep_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* sweep = static_cast<SphereSweep*>(object);
  Stats[Ray_Sphere_Sweep_Tests]++;
  Vector o = ray->Origin, d = ray->Direction;
  double len = 1.0;
  if (sweep->Trans != nullptr) {
    Inverse_Transform_Point(o, ray->Origin, sweep->Trans);
    Inverse_Transform_Direction(d, ray->Direction, sweep->Trans);
    // The parts need a unit direction, so their depths are object distances, divided by len again
    // below: under a scale of 2, len is 0.5 and a hit at 3 has world depth 6.
    len = VLength(d);
    VScaleEq(d, 1.0 / len);
  }

  SweepHit* hits = sweep->hits;
  int count = 0;
  for (int i = 0; i < sweep->num_spheres; i++) {
    SweepHit pair[2];
    if (!intersect_sweep_sphere(o, d, sweep->spheres[i].center, sweep->spheres[i].radius, pair)) continue;
    for (const SweepHit& h : pair)
      if (h.depth > -MAX_DISTANCE && h.depth < MAX_DISTANCE) hits[count++] = h;
  }
  for (int i = 0; i < sweep->num_segments; i++) {
    const int k = intersect_sweep_segment(o, d, sweep->segments[i], &hits[count]);
    count += k;
  }
  if (count == 0) return 0;

  // The filter counts along the ray and needs the order. It must also run before the depth test
  // below, because hits behind the origin still count as entries and exits.
  std::qsort(hits, static_cast<size_t>(count), sizeof(SweepHit), Compare_Doubles);
  count = filter_sweep_hits(hits, count, d);

  int result = 0;
  for (int i = 0; i < count; i++) {
    SweepHit& h = hits[i];
    if (sweep->Trans != nullptr) {
      h.depth /= len;
      Transform_Point(h.point, h.point, sweep->Trans);
      Transform_Normal(h.normal, h.normal, sweep->Trans);
      unit(h.normal);
    }
    if (!(h.depth > sweep->depth_tolerance) || !Point_In_Clip_List(h.point, sweep->Clip)) continue;
    Intersection& entry = stack->Entries[stack->Top];
    entry.Depth = h.depth;
    entry.IPoint = h.point;
    entry.INormal = h.normal;
    entry.PNormal = h.normal;
    entry.Object = sweep;
    Push_Intersection(stack);
    result = 1;
  }
  if (result) Stats[Ray_Sphere_Sweep_Tests_Succeeded]++;
  return result;
}

int Inside_Sphere_Sweep(const Vector& point, SceneObject* object) {
  auto* sweep = static_cast<SphereSweep*>(object);
  Vector p = point;
  if (sweep->Trans != nullptr) Inverse_Transform_Point(p, point, sweep->Trans);
  bool inside = false;
  for (int i = 0; i < sweep->num_segments && !inside; i++) {
    const SweepSegment& s = sweep->segments[i];
    SegmentPolys polys;
    segment_polys(s, p, polys);
    // Inside the sphere at some t in [0, 1]: at an end, or where G changes sign.
    if (value(polys.g, 0.0) <= 0.0 || value(polys.g, 1.0) <= 0.0) {
      inside = true;
      break;
    }
    // Both ends are outside here. For a centre running from (0, 0, 0) to (4, 0, 0), radius 1 and
    // the point (2, 0.5, 0), g = 16t^2 - 16t + 3.25 is positive at both ends but has roots near
    // 0.28 and 0.72, so the point is inside.
    double roots[10];
    const int n = solve(polys.g, s.num_coefs == 2 ? 2 : 6, roots);
    for (int r = 0; r < n; r++)
      if (roots[r] >= 0.0 && roots[r] <= 1.0) inside = true;
  }
  if (sweep->Flags & INVERTED_FLAG) return !inside;
  return inside;
}

SceneObject* Copy_Sphere_Sweep(SceneObject* object) {
  auto* source = static_cast<SphereSweep*>(object);
  SphereSweep* copy = Create_Sphere_Sweep();
  static_cast<SceneObject&>(*copy) = static_cast<const SceneObject&>(*source);
  copy->interpolation = source->interpolation;
  copy->num_modeling_spheres = source->num_modeling_spheres;
  copy->modeling_spheres = MEM_NEW_ARRAY(SweepSphere, source->num_modeling_spheres, "modeling sphere");
  for (int i = 0; i < source->num_modeling_spheres; i++) copy->modeling_spheres[i] = source->modeling_spheres[i];
  copy->depth_tolerance = source->depth_tolerance;
  // The copy's derived arrays are still null, so this allocates its own. Shared ones would be
  // freed twice and would mix the hits of two objects.
  Compute_Sphere_Sweep(copy);
  copy->Trans = Copy_Transform(source->Trans);
  return copy;
}

void Translate_Sphere_Sweep(SceneObject* object, const Vector& v, const Transform* t) {
  auto* sweep = static_cast<SphereSweep*>(object);
  // Once there is a Trans the spheres are in object space, where the world vector v does not
  // apply.
  if (sweep->Trans != nullptr) {
    Transform_Sphere_Sweep(object, t);
    return;
  }
  for (int i = 0; i < sweep->num_modeling_spheres; i++) VAddEq(sweep->modeling_spheres[i].center, v);
  recompute(sweep);
}

void Rotate_Sphere_Sweep(SceneObject* object, const Vector&, const Transform* t) {
  auto* sweep = static_cast<SphereSweep*>(object);
  if (sweep->Trans != nullptr) {
    Transform_Sphere_Sweep(object, t);
    return;
  }
  // A rotation leaves the radii as they are, so only the centres move.
  for (int i = 0; i < sweep->num_modeling_spheres; i++)
    Transform_Point(sweep->modeling_spheres[i].center, sweep->modeling_spheres[i].center, t);
  recompute(sweep);
}

void Scale_Sphere_Sweep(SceneObject* object, const Vector& v, const Transform* t) {
  auto* sweep = static_cast<SphereSweep*>(object);
  // Only one factor for all axes keeps the spheres round. A factor of -2 mirrors the centres
  // through the origin but doubles the radii, which take its magnitude.
  const bool uniform = v[X] == v[Y] && v[X] == v[Z];
  if (!uniform || sweep->Trans != nullptr) {
    Transform_Sphere_Sweep(object, t);
    return;
  }
  for (int i = 0; i < sweep->num_modeling_spheres; i++) {
    VScaleEq(sweep->modeling_spheres[i].center, v[X]);
    sweep->modeling_spheres[i].radius *= std::fabs(v[X]);
  }
  recompute(sweep);
}

// Segments and joints stay as they are, since rays and points are brought into their space; only
// the box changes. The segments must already exist, because the box is made from them.
void Transform_Sphere_Sweep(SceneObject* object, const Transform* t) {
  auto* sweep = static_cast<SphereSweep*>(object);
  if (sweep->Trans == nullptr) sweep->Trans = Create_Transform();
  Compose_Transform(sweep->Trans, t);
  Compute_Sphere_Sweep_BBox(sweep);
}

void Destroy_Sphere_Sweep(SceneObject* object) {
  auto* sweep = static_cast<SphereSweep*>(object);
  if (sweep->Trans != nullptr) MEM_FREE(sweep->Trans);
  if (sweep->modeling_spheres != nullptr) MEM_FREE(sweep->modeling_spheres);
  if (sweep->spheres != nullptr) MEM_FREE(sweep->spheres);
  if (sweep->segments != nullptr) MEM_FREE(sweep->segments);
  if (sweep->hits != nullptr) MEM_FREE(sweep->hits);
  MEM_FREE(sweep);
}

// The caller sets the interpolation and the modelling spheres, then runs Compute_Sphere_Sweep and
// after it the box. The array pointers and Trans must be null on return from MEM_NEW, because
// later calls test them to decide what to allocate or free.
SphereSweep* Create_Sphere_Sweep() {
  SphereSweep* sweep = MEM_NEW(SphereSweep, "sphere sweep");
  sweep->Methods = &Sphere_Sweep_Methods;
  Make_Infinite_BBox(sweep->BBox);
  sweep->interpolation = -1;
  sweep->depth_tolerance = DEFAULT_DEPTH_TOLERANCE;
  return sweep;
}
