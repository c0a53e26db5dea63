// Bezier clipping: the ray is the meet of two planes; the patch's control points become
// their signed distances from those planes, and the parameter rectangle is narrowed,
// alternately along u and v, to the part whose convex hull can still hold a zero of both.
#include "shapes/bezier_clip.h"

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

// ---------------------------------------------------------------------------------------
// Line operations, one per direction and degree.  Along u the lines are the rows (values
// one slot apart), across in v they are the columns (values four slots apart).

template <int N>
void split_line(const double* in, int stride, double t, double* lower, double* upper) {
  double p[N + 1];
  for (int k = 0; k <= N; k++) p[k] = in[k * stride];
  const double s = 1.0 - t;
  if (lower != nullptr) lower[0] = p[0];
  if (upper != nullptr) upper[N * stride] = p[N];
  for (int level = 1; level <= N; level++) {
    for (int k = 0; k <= N - level; k++) p[k] = s * p[k] + t * p[k + 1];
    if (lower != nullptr) lower[level * stride] = p[0];
    if (upper != nullptr) upper[(N - level) * stride] = p[N - level];
  }
}

using SplitNets = void (*)(const BezierNets& in, int lines, double t, BezierNets* lower, BezierNets* upper);
using ClipInterval = bool (*)(const double values[BEZIER_NET_SLOTS], int lines, double* tmin, double* tmax);

template <int N, int DIRECTION>
void split_nets(const BezierNets& in, int lines, double t, BezierNets* lower, BezierNets* upper) {
  const int stride = DIRECTION == U_DIRECTION ? 1 : 4;
  const int step = DIRECTION == U_DIRECTION ? 4 : 1;
  for (int plane = 0; plane < 2; plane++)
    for (int line = 0; line < lines; line++)
      split_line<N>(in.d[plane] + line * step, stride, t, lower ? lower->d[plane] + line * step : nullptr,
                    upper ? upper->d[plane] + line * step : nullptr);
}

// The parameter interval where the convex hulls of the lines can meet zero; false when
// it is empty.  The k-th value of a line stands at k / N.
template <int N, int DIRECTION>
bool clip_interval(const double values[BEZIER_NET_SLOTS], int lines, double* tmin, double* tmax) {
  const int stride = DIRECTION == U_DIRECTION ? 1 : 4;
  const int step = DIRECTION == U_DIRECTION ? 4 : 1;
  constexpr double n = N;
  double lo = 2.0, hi = -2.0;
  int first_below = 0, last_below = 0;
  for (int line = 0; line < lines; line++) {
    const double* v = values + line * step;
    for (int a = 0; a < N; a++) {
      for (int b = a + 1; b <= N; b++) {
        const double da = v[a * stride], db = v[b * stride];
        if ((da > 0.0) == (db > 0.0)) continue;
        const double t = a / n + ((b - a) / n) * da / (da - db);
        if (t < lo) lo = t;
        if (t > hi) hi = t;
      }
    }
    if (v[0] < 0.0) first_below++;
    if (v[N * stride] < 0.0) last_below++;
  }
  if (first_below != 0 && first_below != lines) lo = 0.0;
  if (last_below != 0 && last_below != lines) hi = 1.0;
  *tmin = lo;
  *tmax = hi;
  return lo <= hi;
}

constexpr SplitNets split_rows_deg1 = split_nets<1, U_DIRECTION>;
constexpr SplitNets split_rows_deg2 = split_nets<2, U_DIRECTION>;
constexpr SplitNets split_rows_deg3 = split_nets<3, U_DIRECTION>;
constexpr SplitNets split_cols_deg1 = split_nets<1, V_DIRECTION>;
constexpr SplitNets split_cols_deg2 = split_nets<2, V_DIRECTION>;
constexpr SplitNets split_cols_deg3 = split_nets<3, V_DIRECTION>;
constexpr ClipInterval clip_interval_deg1_u = clip_interval<1, U_DIRECTION>;
constexpr ClipInterval clip_interval_deg2_u = clip_interval<2, U_DIRECTION>;
constexpr ClipInterval clip_interval_deg3_u = clip_interval<3, U_DIRECTION>;
constexpr ClipInterval clip_interval_deg1_v = clip_interval<1, V_DIRECTION>;
constexpr ClipInterval clip_interval_deg2_v = clip_interval<2, V_DIRECTION>;
constexpr ClipInterval clip_interval_deg3_v = clip_interval<3, V_DIRECTION>;

// Indexed by degree - 1.
constexpr SplitNets Split_Rows[3] = {split_rows_deg1, split_rows_deg2, split_rows_deg3};
constexpr SplitNets Split_Cols[3] = {split_cols_deg1, split_cols_deg2, split_cols_deg3};
constexpr ClipInterval Interval_U[3] = {clip_interval_deg1_u, clip_interval_deg2_u, clip_interval_deg3_u};
constexpr ClipInterval Interval_V[3] = {clip_interval_deg1_v, clip_interval_deg2_v, clip_interval_deg3_v};

// ---------------------------------------------------------------------------------------
// The clipping of one pass.

struct ClipState {
  const BezierClipPass* pass;
  int steps_left;
  int last_row;    // 4 (rows - 1): the first slot of the last row
  int last_place;  // columns - 1
  SplitNets split[2];        // by direction
  ClipInterval interval[2];  // by direction
  int lines[2];              // lines of each direction: rows for u, columns for v
};

// The minimum and maximum of each plane's values over the used slots; false when a
// plane's values all lie on one side of it.
bool control_value_range(const ClipState& s, const BezierNets& nets, double ranges[4]) {
  for (int plane = 0; plane < 2; plane++) {
    double lo = nets.d[plane][0], hi = lo;
    for (int i = 0; i <= s.last_row; i += 4) {
      for (int j = 0; j <= s.last_place; j++) {
        lo = std::fmin(lo, nets.d[plane][i + j]);
        hi = std::fmax(hi, nets.d[plane][i + j]);
      }
    }
    ranges[2 * plane] = lo;
    ranges[2 * plane + 1] = hi;
    if (lo > RANGE_TOLERANCE || hi < -RANGE_TOLERANCE) return false;
  }
  return true;
}

// A unit pair across the reference edge (a, b) + (c, e) of the projected net.
bool clip_direction(const BezierNets& nets, int a, int b, int c, int e, double out[2]) {
  const double e1 = (nets.d[0][b] - nets.d[0][a]) + (nets.d[0][e] - nets.d[0][c]);
  const double e2 = (nets.d[1][b] - nets.d[1][a]) + (nets.d[1][e] - nets.d[1][c]);
  const double len2 = e1 * e1 + e2 * e2;
  if (len2 < REFERENCE_TOLERANCE) return false;
  const double len = std::sqrt(len2);
  out[0] = e2 / len;
  out[1] = -e1 / len;
  return true;
}
// For u the edges across the rows, at the first and the last place.
bool clip_direction_u(const ClipState& s, const BezierNets& nets, double out[2]) {
  return clip_direction(nets, 0, s.last_row, s.last_place, s.last_row + s.last_place, out);
}
// For v the edges along the rows, in the first and the last row.
bool clip_direction_v(const ClipState& s, const BezierNets& nets, double out[2]) {
  return clip_direction(nets, 0, s.last_place, s.last_row, s.last_row + s.last_place, out);
}

bool reference_line(const ClipState& s, const BezierNets& nets, int direction, double c[2]) {
  auto first = direction == U_DIRECTION ? clip_direction_u : clip_direction_v;
  auto second = direction == U_DIRECTION ? clip_direction_v : clip_direction_u;
  if (first(s, nets, c)) return true;
  double t[2];
  if (!second(s, nets, t)) return false;
  c[0] = t[1];
  c[1] = -t[0];
  return true;
}

int clip_recursive(ClipState& s, BezierNets nets, double us, double ul, double vs, double vl, double ranges[4],
                   int depth) {
  const double accuracy = s.pass->accuracy;
  for (;;) {
    if (ranges[3] - ranges[2] < accuracy && ranges[1] - ranges[0] < accuracy)
      return s.pass->hit(s.pass->context, us + ul * 0.5, vs + vl * 0.5);
    if (--s.steps_left < 0) return 0;
    const int direction = ul > vl ? U_DIRECTION : V_DIRECTION;
    double c[2];
    const bool has_line = reference_line(s, nets, direction, c);
    double tmin = 0.0, tmax = 1.0;
    if (has_line) {
      double combined[BEZIER_NET_SLOTS] = {};
      for (int i = 0; i <= s.last_row; i += 4)
        for (int j = 0; j <= s.last_place; j++)
          combined[i + j] = c[0] * nets.d[0][i + j] + c[1] * nets.d[1][i + j];
      if (!s.interval[direction](combined, s.lines[direction], &tmin, &tmax)) return 0;
    }
    const SplitNets split = s.split[direction];
    const int lines = s.lines[direction];
    if (!has_line || tmax - tmin > HALVING_LIMIT) {
      if (depth >= MAX_CLIP_DEPTH) return 0;
      BezierNets lower, upper;
      split(nets, lines, 0.5, &lower, &upper);
      double lower_ranges[4], upper_ranges[4];
      int result = 0;
      if (direction == U_DIRECTION) {
        const double half = ul * 0.5;
        if (control_value_range(s, lower, lower_ranges))
          result |= clip_recursive(s, lower, us, half, vs, vl, lower_ranges, depth + 1);
        if (control_value_range(s, upper, upper_ranges))
          result |= clip_recursive(s, upper, us + half, half, vs, vl, upper_ranges, depth + 1);
      } else {
        const double half = vl * 0.5;
        if (control_value_range(s, lower, lower_ranges))
          result |= clip_recursive(s, lower, us, ul, vs, half, lower_ranges, depth + 1);
        if (control_value_range(s, upper, upper_ranges))
          result |= clip_recursive(s, upper, us, ul, vs + half, half, upper_ranges, depth + 1);
      }
      return result;
    }
    BezierNets part, clipped;
    if (tmin >= 0.5) {
      split(nets, lines, tmax, &part, nullptr);
      split(part, lines, tmin / tmax, nullptr, &clipped);
    } else {
      split(nets, lines, tmin, nullptr, &part);
      split(part, lines, (tmax - tmin) / (1.0 - tmin), &clipped, nullptr);
    }
    if (!control_value_range(s, clipped, ranges)) return 0;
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

// ---------------------------------------------------------------------------------------
// The bicubic patch's use: a 4 x 4 net, plain or weighted.

struct BicubicHit {
  const Ray* ray;
  BicubicPatch* patch;
  Istack* stack;
};

int bezier_clip_hit(void* context, double u, double v) {
  if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0) return 0;
  const BicubicHit& h = *static_cast<const BicubicHit*>(context);
  BicubicPatch* patch = h.patch;
  Vector x, normal;
  if (patch->Patch_Type == 3) evaluate_rational_patch_point(patch->Control_Points, patch->Weights, u, v, x, normal);
  else evaluate_patch_point(patch->Control_Points, u, v, x, normal);
  const Vector& o = h.ray->Origin;
  const Vector& d = h.ray->Direction;
  double t;
  if (std::fabs(d[X]) > 0.5) t = (x[X] - o[X]) / d[X];
  else if (std::fabs(d[Y]) > 0.5) t = (x[Y] - o[Y]) / d[Y];
  else t = (x[Z] - o[Z]) / d[Z];
  if (t < 4.0 * patch->Accuracy) return 0;
  Intersection& entry = h.stack->Entries[h.stack->Top];
  entry.Depth = t;
  entry.IPoint = x;
  entry.INormal = normal;
  entry.Object = patch;
  Projective_UV_Map(UV_Vector{{u, v}}, patch->UV_Map, entry.Iuv);
  Push_Intersection(h.stack);
  return 1;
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

bool Bezier_Nets_Straddle(const BezierNets& nets, int columns, int rows) {
  for (int plane = 0; plane < 2; plane++) {
    double lo = 1e300, hi = -1e300;
    for (int i = 0; i < rows; i++) {
      for (int j = 0; j < columns; j++) {
        lo = std::fmin(lo, nets.d[plane][4 * i + j]);
        hi = std::fmax(hi, nets.d[plane][4 * i + j]);
      }
    }
    if (lo > 0.0 || hi < 0.0) return false;
  }
  return true;
}

int Bezier_Clip(const BezierClipPass& pass, const BezierNets& nets, double u_length, double v_length) {
  ClipState s;
  s.pass = &pass;
  s.steps_left = MAX_CLIP_STEPS;
  s.last_row = 4 * (pass.rows - 1);
  s.last_place = pass.columns - 1;
  s.split[U_DIRECTION] = Split_Rows[pass.columns - 2];
  s.split[V_DIRECTION] = Split_Cols[pass.rows - 2];
  s.interval[U_DIRECTION] = Interval_U[pass.columns - 2];
  s.interval[V_DIRECTION] = Interval_V[pass.rows - 2];
  s.lines[U_DIRECTION] = pass.rows;
  s.lines[V_DIRECTION] = pass.columns;
  double ranges[4] = {-1e100, 1e100, -1e100, 1e100};
  return clip_recursive(s, nets, 0.0, u_length, 0.0, v_length, ranges, 0);
}

void Split_Bezier_Values(const double* values, int degree, double t, double* lower, double* upper) {
  switch (degree) {
    case 1: split_line<1>(values, 1, t, lower, upper); break;
    case 2: split_line<2>(values, 1, t, lower, upper); break;
    default: split_line<3>(values, 1, t, lower, upper); break;
  }
}

double Bezier_Value(const double* values, int stride, int degree, double t, double* last_lower, double* last_upper) {
  double p[4];
  for (int k = 0; k <= degree; k++) p[k] = values[k * stride];
  const double s = 1.0 - t;
  for (int level = 1; level < degree; level++)
    for (int k = 0; k <= degree - level; k++) p[k] = s * p[k] + t * p[k + 1];
  *last_lower = p[0];
  *last_upper = p[1];
  return s * p[0] + t * p[1];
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
  BezierNets nets;
  for (int plane = 0; plane < 2; plane++) {
    for (int k = 0; k < 16; k++) {
      double value = VDot(n[plane], patch->Control_Points[k]) + dist[plane];
      if (patch->Patch_Type == 3 && patch->Weights != nullptr) value *= patch->Weights[k];
      nets.d[plane][k] = value;
    }
  }
  if (!Bezier_Nets_Straddle(nets, 4, 4)) return 0;
  BicubicHit context{ray, patch, stack};
  const BezierClipPass pass{4, 4, patch->Accuracy, bezier_clip_hit, &context};
  return Bezier_Clip(pass, nets, 1.0, 1.0);
}
