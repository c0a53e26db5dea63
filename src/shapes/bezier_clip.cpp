// Bezier clipping: the ray is the meet of two planes; the patch's control points become
// their signed distances from those planes, and the parameter rectangle is narrowed,
// alternately along u and v, to the part whose convex hull can still hold a zero of both.
#include <cmath>

#include "core/ray.h"
#include "shapes/bicubic_patch.h"

namespace {

constexpr double REFERENCE_TOLERANCE = 1.0e-20;
constexpr double RANGE_TOLERANCE = 1.0e-10;
constexpr double HALVING_LIMIT = 0.8;
// One ray may take this many clipping steps at most, and halve this deep: enough for any
// patch that converges, and a bound on the work of one that does not.
constexpr int MAX_CLIP_STEPS = 20000;
constexpr int MAX_CLIP_DEPTH = 64;

enum Direction { U_DIRECTION = 0, V_DIRECTION = 1 };

// The distances of the sixteen control points from the two planes, index 4i + j.
struct Nets {
  double d[2][16];
};

// The pass in progress: the ray, the patch and the stack of one All_Intersections call.
struct ClipPass {
  const Ray* ray;
  BicubicPatch* patch;
  Istack* stack;
  int steps_left;
};
ClipPass pass;

// Index of value k on line l of the direction: rows for u, columns for v.
inline int at(int direction, int line, int k) { return direction == U_DIRECTION ? 4 * line + k : 4 * k + line; }

void split_line(const double* in, int direction, int line, double t, double* lower, double* upper) {
  const double s = 1.0 - t;
  const double p0 = in[at(direction, line, 0)], p1 = in[at(direction, line, 1)];
  const double p2 = in[at(direction, line, 2)], p3 = in[at(direction, line, 3)];
  const double a = s * p0 + t * p1, b = s * p1 + t * p2, c = s * p2 + t * p3;
  const double d = s * a + t * b, e = s * b + t * c;
  const double m = s * d + t * e;
  if (lower != nullptr) {
    lower[at(direction, line, 0)] = p0;
    lower[at(direction, line, 1)] = a;
    lower[at(direction, line, 2)] = d;
    lower[at(direction, line, 3)] = m;
  }
  if (upper != nullptr) {
    upper[at(direction, line, 0)] = m;
    upper[at(direction, line, 1)] = e;
    upper[at(direction, line, 2)] = c;
    upper[at(direction, line, 3)] = p3;
  }
}

// Both nets split at t in the direction; either part may be omitted.
void split_nets(const Nets& in, int direction, double t, Nets* lower, Nets* upper) {
  for (int plane = 0; plane < 2; plane++)
    for (int line = 0; line < 4; line++)
      split_line(in.d[plane], direction, line, t, lower ? lower->d[plane] : nullptr, upper ? upper->d[plane] : nullptr);
}


// The parameter interval of the lines' zeros; false when it is empty.
bool clip_interval(const double values[16], int direction, double* tmin, double* tmax) {
  constexpr int PAIRS[6][2] = {{0, 1}, {1, 2}, {0, 2}, {2, 3}, {0, 3}, {1, 3}};
  constexpr double n = 3.0;
  double lo = 2.0, hi = -2.0;
  int first_below = 0, last_below = 0;
  for (int line = 0; line < 4; line++) {
    for (const auto& pair : PAIRS) {
      const double da = values[at(direction, line, pair[0])], db = values[at(direction, line, pair[1])];
      if ((da > 0.0) == (db > 0.0)) continue;
      const double t = pair[0] / n + ((pair[1] - pair[0]) / n) * da / (da - db);
      if (t < lo) lo = t;
      if (t > hi) hi = t;
    }
    if (values[at(direction, line, 0)] < 0.0) first_below++;
    if (values[at(direction, line, 3)] < 0.0) last_below++;
  }
  if (first_below != 0 && first_below != 4) lo = 0.0;
  if (last_below != 0 && last_below != 4) hi = 1.0;
  *tmin = lo;
  *tmax = hi;
  return lo <= hi;
}

bool bezier_clip_range_u(const double values[16], double* tmin, double* tmax) {
  return clip_interval(values, U_DIRECTION, tmin, tmax);
}
bool bezier_clip_range_v(const double values[16], double* tmin, double* tmax) {
  return clip_interval(values, V_DIRECTION, tmin, tmax);
}

// The minimum and maximum of each plane's values; false when a plane's values all lie on
// one side of it.
bool control_value_range(const Nets& nets, double ranges[4]) {
  for (int plane = 0; plane < 2; plane++) {
    double lo = nets.d[plane][0], hi = lo;
    for (int k = 1; k < 16; k++) {
      lo = std::fmin(lo, nets.d[plane][k]);
      hi = std::fmax(hi, nets.d[plane][k]);
    }
    ranges[2 * plane] = lo;
    ranges[2 * plane + 1] = hi;
    if (lo > RANGE_TOLERANCE || hi < -RANGE_TOLERANCE) return false;
  }
  return true;
}

// A unit pair across the reference edge (a, b) + (c, e) of the projected net.
bool clip_direction(const Nets& nets, int a, int b, int c, int e, double out[2]) {
  const double e1 = (nets.d[0][b] - nets.d[0][a]) + (nets.d[0][e] - nets.d[0][c]);
  const double e2 = (nets.d[1][b] - nets.d[1][a]) + (nets.d[1][e] - nets.d[1][c]);
  const double len2 = e1 * e1 + e2 * e2;
  if (len2 < REFERENCE_TOLERANCE) return false;
  const double len = std::sqrt(len2);
  out[0] = e2 / len;
  out[1] = -e1 / len;
  return true;
}
bool clip_direction_u(const Nets& nets, double out[2]) { return clip_direction(nets, 0, 12, 3, 15, out); }
bool clip_direction_v(const Nets& nets, double out[2]) { return clip_direction(nets, 0, 3, 12, 15, out); }

bool reference_line(const Nets& nets, int direction, double c[2]) {
  auto first = direction == U_DIRECTION ? clip_direction_u : clip_direction_v;
  auto second = direction == U_DIRECTION ? clip_direction_v : clip_direction_u;
  if (first(nets, c)) return true;
  double t[2];
  if (!second(nets, t)) return false;
  c[0] = t[1];
  c[1] = -t[0];
  return true;
}

int bezier_clip_hit(double u, double v) {
  if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0) return 0;
  BicubicPatch* patch = pass.patch;
  Vector x, normal;
  if (patch->Patch_Type == 3) evaluate_rational_patch_point(patch->Control_Points, patch->Weights, u, v, x, normal);
  else evaluate_patch_point(patch->Control_Points, u, v, x, normal);
  const Vector& o = pass.ray->Origin;
  const Vector& d = pass.ray->Direction;
  double t;
  if (std::fabs(d[X]) > 0.5) t = (x[X] - o[X]) / d[X];
  else if (std::fabs(d[Y]) > 0.5) t = (x[Y] - o[Y]) / d[Y];
  else t = (x[Z] - o[Z]) / d[Z];
  if (t < 4.0 * patch->Accuracy) return 0;
  Intersection& entry = pass.stack->Entries[pass.stack->Top];
  entry.Depth = t;
  entry.IPoint = x;
  entry.INormal = normal;
  entry.Object = patch;
  Projective_UV_Map(UV_Vector{{u, v}}, patch->UV_Map, entry.Iuv);
  Push_Intersection(pass.stack);
  return 1;
}

int bezier_clip_recursive(Nets nets, double us, double ul, double vs, double vl, double ranges[4], int depth) {
  const double accuracy = pass.patch->Accuracy;
  for (;;) {
    if (ranges[3] - ranges[2] < accuracy && ranges[1] - ranges[0] < accuracy)
      return bezier_clip_hit(us + ul * 0.5, vs + vl * 0.5);
    if (--pass.steps_left < 0) return 0;
    const int direction = ul > vl ? U_DIRECTION : V_DIRECTION;
    double c[2];
    const bool has_line = reference_line(nets, direction, c);
    double tmin = 0.0, tmax = 1.0;
    if (has_line) {
      double combined[16];
      for (int k = 0; k < 16; k++) combined[k] = c[0] * nets.d[0][k] + c[1] * nets.d[1][k];
      const bool found = direction == U_DIRECTION ? bezier_clip_range_u(combined, &tmin, &tmax)
                                                  : bezier_clip_range_v(combined, &tmin, &tmax);
      if (!found) return 0;
    }
    if (!has_line || tmax - tmin > HALVING_LIMIT) {
      if (depth >= MAX_CLIP_DEPTH) return 0;
      Nets lower, upper;
      split_nets(nets, direction, 0.5, &lower, &upper);
      double lower_ranges[4], upper_ranges[4];
      int result = 0;
      if (direction == U_DIRECTION) {
        const double half = ul * 0.5;
        if (control_value_range(lower, lower_ranges))
          result |= bezier_clip_recursive(lower, us, half, vs, vl, lower_ranges, depth + 1);
        if (control_value_range(upper, upper_ranges))
          result |= bezier_clip_recursive(upper, us + half, half, vs, vl, upper_ranges, depth + 1);
      } else {
        const double half = vl * 0.5;
        if (control_value_range(lower, lower_ranges))
          result |= bezier_clip_recursive(lower, us, ul, vs, half, lower_ranges, depth + 1);
        if (control_value_range(upper, upper_ranges))
          result |= bezier_clip_recursive(upper, us, ul, vs + half, half, upper_ranges, depth + 1);
      }
      return result;
    }
    Nets part, clipped;
    if (tmin >= 0.5) {
      split_nets(nets, direction, tmax, &part, nullptr);
      split_nets(part, direction, tmin / tmax, nullptr, &clipped);
    } else {
      split_nets(nets, direction, tmin, nullptr, &part);
      split_nets(part, direction, (tmax - tmin) / (1.0 - tmin), &clipped, nullptr);
    }
    if (!control_value_range(clipped, ranges)) return 0;
    nets = clipped;
    if (direction == U_DIRECTION) {
      us += tmin * ul;
      ul *= tmax - tmin;
    } else {
      vs += tmin * vl;
      vl *= tmax - tmin;
    }
  }
}

// de Casteljau of four homogeneous points at t, with the two points of the last level.
void casteljau(const double p[4][4], double t, double result[4], double d[4], double e[4]) {
  const double s = 1.0 - t;
  for (int c = 0; c < 4; c++) {
    const double a = s * p[0][c] + t * p[1][c], b = s * p[1][c] + t * p[2][c], f = s * p[2][c] + t * p[3][c];
    d[c] = s * a + t * b;
    e[c] = s * b + t * f;
    result[c] = s * d[c] + t * e[c];
  }
}

void evaluate(const Vector points[16], const double* weights, double u, double v, Vector& point, Vector& normal) {
  double h[16][4];
  for (int k = 0; k < 16; k++) {
    const double w = weights != nullptr ? weights[k] : 1.0;
    for (int c = 0; c < 3; c++) h[k][c] = w * points[k][c];
    h[k][3] = w;
  }
  // Rows at u, then across at v: the point and Tv.
  double rows[4][4], cols[4][4], d[4], e[4], r[4], unused[4];
  for (int i = 0; i < 4; i++) {
    const double line[4][4] = {{h[4 * i][0], h[4 * i][1], h[4 * i][2], h[4 * i][3]},
                               {h[4 * i + 1][0], h[4 * i + 1][1], h[4 * i + 1][2], h[4 * i + 1][3]},
                               {h[4 * i + 2][0], h[4 * i + 2][1], h[4 * i + 2][2], h[4 * i + 2][3]},
                               {h[4 * i + 3][0], h[4 * i + 3][1], h[4 * i + 3][2], h[4 * i + 3][3]}};
    casteljau(line, u, rows[i], d, e);
  }
  casteljau(rows, v, r, d, e);
  Vector tv, tu;
  for (int c = 0; c < 3; c++) tv[c] = e[c] / e[3] - d[c] / d[3];
  for (int c = 0; c < 3; c++) point[c] = r[c] / r[3];
  // Columns at v, then along at u: Tu.
  for (int j = 0; j < 4; j++) {
    const double line[4][4] = {{h[j][0], h[j][1], h[j][2], h[j][3]},
                               {h[4 + j][0], h[4 + j][1], h[4 + j][2], h[4 + j][3]},
                               {h[8 + j][0], h[8 + j][1], h[8 + j][2], h[8 + j][3]},
                               {h[12 + j][0], h[12 + j][1], h[12 + j][2], h[12 + j][3]}};
    casteljau(line, v, cols[j], d, e);
  }
  casteljau(cols, u, unused, d, e);
  for (int c = 0; c < 3; c++) tu[c] = e[c] / e[3] - d[c] / d[3];
  VCross(normal, tv, tu);
  const double len = VLength(normal);
  if (len >= REFERENCE_TOLERANCE) VScaleEq(normal, 1.0 / len);
  else Make_Vector(normal, 0.0, 0.0, 1.0);
}

}  // namespace

void Compute_Ray_Planes(const Vector& origin, const Vector& d, Vector& n1, double* d1, Vector& n2, double* d2) {
  // Tested on the size of x, not its sign, so that a ray along -x still has two planes.
  if (std::fabs(d[X]) >= 0.5) {
    const double len = std::sqrt(d[X] * d[X] + d[Z] * d[Z]);
    Make_Vector(n1, -d[Z] / len, 0.0, d[X] / len);
  } else {
    const double len = std::sqrt(d[Y] * d[Y] + d[Z] * d[Z]);
    Make_Vector(n1, 0.0, d[Z] / len, -d[Y] / len);
  }
  VCross(n2, d, n1);
  *d1 = -VDot(n1, origin);
  *d2 = -VDot(n2, origin);
}

void evaluate_patch_point(const Vector points[16], double u, double v, Vector& point, Vector& normal) {
  evaluate(points, nullptr, u, v, point, normal);
}

void evaluate_rational_patch_point(const Vector points[16], const double weights[16], double u, double v,
                                   Vector& point, Vector& normal) {
  evaluate(points, weights, u, v, point, normal);
}

int intersect_patch_by_clipping(const Ray* ray, BicubicPatch* patch, Istack* stack) {
  Vector n[2];
  double dist[2];
  Compute_Ray_Planes(ray->Origin, ray->Direction, n[0], &dist[0], n[1], &dist[1]);
  Nets nets;
  for (int plane = 0; plane < 2; plane++) {
    double lo = 1e300, hi = -1e300;
    for (int k = 0; k < 16; k++) {
      double value = VDot(n[plane], patch->Control_Points[k]) + dist[plane];
      if (patch->Patch_Type == 3 && patch->Weights != nullptr) value *= patch->Weights[k];
      nets.d[plane][k] = value;
      lo = std::fmin(lo, value);
      hi = std::fmax(hi, value);
    }
    if (lo > 0.0 || hi < 0.0) return 0;
  }
  pass = {ray, patch, stack, MAX_CLIP_STEPS};
  double ranges[4] = {-1e100, 1e100, -1e100, 1e100};
  const int result = bezier_clip_recursive(nets, 0.0, 1.0, 0.0, 1.0, ranges, 0);
  pass = {};
  return result;
}
