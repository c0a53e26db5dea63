/*
 * Decides whether a (u, v) point survives a patch's trimming curves, and manages the shared shapes
 * that hold them. point_in_trims asks trim_crossings about one shape after another; that moves the
 * segments into the frame of a ray leaving the point and counts crossings with line_crossing or
 * curve_crossings, of which only the parity matters. The box is derived state: after points are
 * filled in or moved, Compute_Trim_BBox has to run before the next test.
 */
#include "shapes/trim_shape.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "core/messages.h"
#include "core/portable_math.h"
#include "shapes/bezier_clip.h"

namespace {

constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;
constexpr double HALVING_LIMIT = 0.8;
// The crossing search narrows geometrically; this many levels are far beyond any
// accuracy the patch accepts, and bound the work of a degenerate curve.
constexpr int MAX_CROSSING_DEPTH = 64;

enum ExitSide { MINUS_V, PLUS_V, MINUS_U, PLUS_U };

// The doubles come first and the type bytes last, so no padding is needed for alignment. 3
// segments, 7 points and 4 weights take 8 * (14 + 4) + 3 = 147 bytes.
size_t block_size(int segments, int points, int weights) {
  return sizeof(double) * (2 * static_cast<size_t>(points) + static_cast<size_t>(weights)) +
         static_cast<size_t>(segments);
}

void point_arrays(TrimShape* shape, void* block, int segments, int points, int weights) {
  auto* doubles = static_cast<double*>(block);
  shape->U_Values = doubles;
  shape->V_Values = doubles + points;
  shape->Point_Weights = doubles + 2 * static_cast<size_t>(points);
  shape->Segment_Types = reinterpret_cast<uint8_t*>(shape->Point_Weights + weights);
  shape->Segment_Count = segments;
  shape->Point_Count = points;
}

// The number of weights is not stored in the shape, so it is recovered from the type bytes: a
// rational cubic, 0x14, adds 4.
int weight_count(const TrimShape* shape) {
  int n = 0;
  for (int s = 0; s < shape->Segment_Count; s++)
    if (shape->Segment_Types[s] & TRIM_RATIONAL) n += shape->Segment_Types[s] & TRIM_POINT_COUNT_MASK;
  return n;
}

// The side of the shape's box nearest to (u, v), which the test ray leaves by.
ExitSide trim_exit_side(const TrimShape* shape, double u, double v, bool* inside_box) {
  const double a = v - shape->V_Min, b = shape->V_Max - v, c = shape->U_Max - u, e = u - shape->U_Min;
  *inside_box = !(a < 0.0 || b < 0.0 || c < 0.0 || e < 0.0);
  if (a < b && a < c && a < e) return MINUS_V;
  if (b < c && b < e) return PLUS_V;
  if (c > e) return MINUS_U;
  return PLUS_U;
}

// Point k moved and turned so that the test ray starts at the origin and runs along +x.
void trim_points_to_ray_frame(const TrimShape* shape, ExitSide side, double u, double v, int k, double* x,
                              double* y) {
  const double pu = shape->U_Values[k], pv = shape->V_Values[k];
  // The two V cases also mirror the plane, which leaves the number of crossings unchanged.
  switch (side) {
    case PLUS_U: *x = pu - u, *y = pv - v; break;
    case PLUS_V: *x = pv - v, *y = pu - u; break;
    case MINUS_U: *x = u - pu, *y = v - pv; break;
    case MINUS_V: *x = v - pv, *y = u - pu; break;
  }
}

int line_crossing(const double x[2], const double y[2]) {
  // Zero counts as positive, so a joint lying on the axis is counted once where the curve passes
  // through, and zero or two times where it only touches. Differing signs also keep the divisor
  // below from being 0.
  if ((y[0] < 0.0) == (y[1] < 0.0)) return 0;
  const int left = (x[0] < 0.0) + (x[1] < 0.0);
  if (left == 0) return 1;
  // From (-1, 1) to (3, -1) the axis is met at x = -1 + 1 * 4 / 2 = 1, a crossing.
  return left == 1 && x[0] + y[0] * (x[1] - x[0]) / (y[0] - y[1]) > 0.0 ? 1 : 0;
}

// Crossings of the +x axis by a quadratic or cubic curve of control values x and y.
int curve_crossings(const double* x, const double* y, int n, double accuracy, int depth) {
  // The curve stays within the hull of its control points: all on one side of the axis, or all
  // left of the origin, means no crossing. With none on the left, the signs of the end points give
  // the parity, which is enough even if a cubic crosses three times.
  int below_y = 0, below_x = 0;
  for (int k = 0; k <= n; k++) {
    below_y += y[k] < 0.0;
    below_x += x[k] < 0.0;
  }
  if (below_y == 0 || below_y == n + 1) return 0;
  if (below_x == n + 1) return 0;
  if (below_x == 0) return ((y[0] < 0.0) != (y[n] < 0.0)) ? 1 : 0;
  double tmin = 2.0, tmax = -2.0;
  for (int a = 0; a < n; a++) {
    for (int b = a + 1; b <= n; b++) {
      if ((y[a] < 0.0) == (y[b] < 0.0)) continue;
      // Where the line between control values a and b, placed at a/n and b/n, meets zero; the
      // extremes bound the roots. y = (1, 1, -1) gives 0.5 and 0.75, around the root 0.707.
      const double t = static_cast<double>(a) / n + (static_cast<double>(b - a) / n) * y[a] / (y[a] - y[b]);
      if (t < tmin) tmin = t;
      if (t > tmax) tmax = t;
    }
  }
  if (tmin > tmax || depth >= MAX_CROSSING_DEPTH) return 0;
  double xl[4], xu[4], yl[4], yu[4];
  if (tmax - tmin >= accuracy) {
    if (tmax - tmin > HALVING_LIMIT) {
      Split_Bezier_Values(x, n, 0.5, xl, xu);
      Split_Bezier_Values(y, n, 0.5, yl, yu);
      return curve_crossings(xl, yl, n, accuracy, depth + 1) + curve_crossings(xu, yu, n, accuracy, depth + 1);
    }
    double xp[4], yp[4];
    // The order of the two cuts keeps the divisor at 0.5 or more. For the range 0.5 to 0.75 the
    // second cut falls at 0.5 / 0.75 = 0.667 of the piece left by the first.
    if (tmin >= 0.5) {
      Split_Bezier_Values(x, n, tmax, xp, nullptr);
      Split_Bezier_Values(y, n, tmax, yp, nullptr);
      Split_Bezier_Values(xp, n, tmin / tmax, nullptr, xl);
      Split_Bezier_Values(yp, n, tmin / tmax, nullptr, yl);
    } else {
      Split_Bezier_Values(x, n, tmin, nullptr, xp);
      Split_Bezier_Values(y, n, tmin, nullptr, yp);
      Split_Bezier_Values(xp, n, (tmax - tmin) / (1.0 - tmin), xl, nullptr);
      Split_Bezier_Values(yp, n, (tmax - tmin) / (1.0 - tmin), yl, nullptr);
    }
    return curve_crossings(xl, yl, n, accuracy, depth + 1);
  }
  // The range is narrow enough now; the first control value of the upper part is the curve's point
  // at tmin.
  Split_Bezier_Values(x, n, tmin, nullptr, xu);
  Split_Bezier_Values(y, n, tmin, nullptr, yu);
  return xu[0] >= 0.0 && std::fabs(yu[0]) < accuracy ? 1 : 0;
}

}  // namespace

TrimShape* Create_Trim(int segment_count, int point_count, int weights, const char* description) {
  TrimShape* shape = MEM_NEW(TrimShape, description);
  shape->Users = 1;
  void* block = MEM_CALLOC(1, block_size(segment_count, point_count, weights), "trimming shape");
  point_arrays(shape, block, segment_count, point_count, weights);
  return shape;
}

TrimShape* Share_Trim(TrimShape* shape) {
  if (shape != nullptr) shape->Users++;
  return shape;
}

void Release_Trim(TrimShape* shape) {
  if (shape == nullptr || --shape->Users > 0) return;
  // U_Values is the start of the block that holds all four arrays.
  MEM_FREE(shape->U_Values);
  MEM_FREE(shape);
}

TrimShape* Copy_Trim(const TrimShape* source) {
  const int weights = weight_count(source);
  TrimShape* copy = MEM_NEW(TrimShape, "trimming shape");
  *copy = *source;
  copy->Users = 1;
  const size_t bytes = block_size(source->Segment_Count, source->Point_Count, weights);
  void* block = MEM_ALLOC(bytes, "trimming shape");
  std::memcpy(block, source->U_Values, bytes);
  // The struct copy still points into the source's block; without this both shapes would free it.
  point_arrays(copy, block, source->Segment_Count, source->Point_Count, weights);
  return copy;
}

void Rotate_Trim_Points(double degrees, double* u, double* v, int count) {
  const double a = degrees * DEGREES_TO_RADIANS;
  const double c = kmath::cos(a), s = kmath::sin(a);
  for (int k = 0; k < count; k++) {
    const double pu = u[k], pv = v[k];
    u[k] = pu * c - pv * s;
    v[k] = pv * c + pu * s;
  }
}

void Scale_Trim_Points(const double factor[2], double* u, double* v, int count) {
  for (int k = 0; k < count; k++) {
    u[k] *= factor[0];
    v[k] *= factor[1];
  }
}

void Translate_Trim_Points(const double offset[2], double* u, double* v, int count) {
  for (int k = 0; k < count; k++) {
    u[k] += offset[0];
    v[k] += offset[1];
  }
}

// Uses the control points, whose hull also contains the curved segments as long as the weights are
// positive. Without points the box stays as it was.
void Compute_Trim_BBox(TrimShape* shape) {
  if (shape->Point_Count < 1) return;
  shape->U_Min = shape->U_Max = shape->U_Values[0];
  shape->V_Min = shape->V_Max = shape->V_Values[0];
  for (int k = 1; k < shape->Point_Count; k++) {
    shape->U_Min = std::fmin(shape->U_Min, shape->U_Values[k]);
    shape->U_Max = std::fmax(shape->U_Max, shape->U_Values[k]);
    shape->V_Min = std::fmin(shape->V_Min, shape->V_Values[k]);
    shape->V_Max = std::fmax(shape->V_Max, shape->V_Values[k]);
  }
}

int trim_crossings(const TrimShape* shape, double accuracy, double u, double v) {
  int r = shape->Trim_Type;
  bool inside_box;
  const ExitSide side = trim_exit_side(shape, u, v, &inside_box);
  // Outside the box there is nothing to cross: type 0 gives 0 and rejects, type 1 gives 1 and
  // accepts.
  if (!inside_box) return r;
  int k = 0, w = 0;
  for (int s = 0; s < shape->Segment_Count; s++) {
    const int type = shape->Segment_Types[s];
    const int n = type & TRIM_POINT_COUNT_MASK;
    if (n < 2 || n > 4) Fatal_Error("This trim is not implemented yet");
    if (k + n > shape->Point_Count) break;
    double x[4], y[4];
    for (int i = 0; i < n; i++) trim_points_to_ray_frame(shape, side, u, v, k + i, &x[i], &y[i]);
    if (type & TRIM_RATIONAL) {
      for (int i = 0; i < n; i++) {
        // A positive denominator cannot change the sign of a coordinate, so the weighted values
        // can be tested as a plain Bezier curve. This works only because the points are already
        // relative to the ray's origin.
        x[i] *= shape->Point_Weights[w + i];
        y[i] *= shape->Point_Weights[w + i];
      }
      w += n;
    }
    r += n == 2 ? line_crossing(x, y) : curve_crossings(x, y, n - 1, accuracy, 0);
    // Neighbouring segments share an end point, so a line, a quadratic and a cubic start at points
    // 0, 1 and 3. Weights are not shared, hence the full step of w.
    k += n - 1;
  }
  return r;
}

int point_in_trims(TrimShape* const* shapes, int count, double accuracy, double u, double v) {
  for (int i = 0; i < count; i++)
    if (trim_crossings(shapes[i], accuracy, u, v) % 2 == 0) return 0;
  return 1;
}
