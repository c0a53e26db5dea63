/*
 * Finds where a ray meets a Bezier patch, plain or weighted, and the normal there. Each control
 * point is turned into its distances from two planes that contain the ray, and Bezier_Clip
 * searches these nets for parameters where both vanish, calling rational_bezier_hit with each
 * candidate. That callback stores its partial results in the intersection, and
 * Rational_Bezier_Normal later completes them. Weighted points are a cache beside the plain ones:
 * it is filled on demand and must be marked stale whenever the points move.
 */
#include "shapes/rational_bezier.h"

#include <cmath>
#include <cstring>

#include "core/bbox.h"
#include "core/memory.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "core/transform.h"
#include "shapes/bezier_clip.h"
#include "shapes/trim_shape.h"

namespace {

constexpr double BOX_LIMIT = 2.0e10;
constexpr double NORMAL_TOLERANCE = 1.0e-20;
// The window of the direction to clip first starts this much longer.
constexpr double FIRST_DIRECTION_NUDGE = 1.0e-8;

// A row takes four slots whatever Columns is, so point (i, j) is at 4 * i + j and a column is read
// with stride 4.
int slots(const RationalBezierPatch* patch) { return 4 * patch->Rows; }

// Rows first when there are at least as many rows as columns; the last stage of the
// evaluation then runs across the rows, in v.
bool rows_first(const RationalBezierPatch* patch) { return patch->Rows >= patch->Columns; }

// The weighted points of a rational patch, made once after the points last changed.
void rational_to_homogeneous(RationalBezierPatch* patch) {
  // Weights multiply the coordinates: a point at 2 with weight 3 is stored as 6. The block is
  // allocated once and refilled after later changes, so Rows must stay fixed once it exists.
  if (patch->Weights == nullptr || patch->Homogeneous) return;
  const int n = slots(patch);
  if (patch->Weighted_Block == nullptr)
    patch->Weighted_Block = MEM_NEW_ARRAY(double, 3 * static_cast<size_t>(n), "bezier patch");
  for (int axis = 0; axis < 3; axis++)
    for (int k = 0; k < n; k++)
      patch->Weighted_Block[axis * n + k] = patch->Coordinate_Block[axis * n + k] * patch->Weights[k];
  patch->Homogeneous = 1;
}

// The control values of one coordinate: weighted ones for a rational patch.
const double* coordinate_values(const RationalBezierPatch* patch, int axis) {
  // For a rational patch, rational_to_homogeneous must have run first, or this block is absent or
  // out of date.
  const double* block = patch->Weights != nullptr ? patch->Weighted_Block : patch->Coordinate_Block;
  return block + axis * slots(patch);
}

// The value lies between the last two de Casteljau values, and their difference is proportional to
// the derivative in the direction of that stage. One evaluation thus yields a point and a tangent
// component.
struct LastStage {
  double value, lower, upper;  // the value and the two values of the last level
};

// de Casteljau over the net in the given order: along every row at u and then across the
// rows at v, or across every column at v and then along the row at u.
LastStage rational_evaluate_coordinate(const RationalBezierPatch* patch, const double* values, bool by_rows,
                                       double u, double v) {
  // Four entries are enough because neither Rows nor Columns may exceed 4. The last stage runs in
  // v when by_rows is set and in u otherwise, which decides the tangent the caller gets.
  double q[4], a, b;
  LastStage r;
  if (by_rows) {
    for (int i = 0; i < patch->Rows; i++) q[i] = Bezier_Value(values + 4 * i, 1, patch->Columns - 1, u, &a, &b);
    r.value = Bezier_Value(q, 1, patch->Rows - 1, v, &r.lower, &r.upper);
  } else {
    for (int j = 0; j < patch->Columns; j++) q[j] = Bezier_Value(values + j, 4, patch->Rows - 1, v, &a, &b);
    r.value = Bezier_Value(q, 1, patch->Columns - 1, u, &r.lower, &r.upper);
  }
  return r;
}

// The last-stage difference of a coordinate: its tangent component in that stage.
double stage_difference(const LastStage& c, const LastStage* weights) {
  if (weights == nullptr) return c.upper - c.lower;
  // Each end is divided by its own weight before subtracting: 6 with weight 3 and 2 with weight 2
  // give 2 - 1 = 1, not 4. The result differs from the true derivative by a factor common to the
  // three axes, so the tangent keeps its line.
  return c.upper / weights->upper - c.lower / weights->lower;
}

// Carries the arguments of one ray through the untyped context pointer of Bezier_Clip.
struct RationalPass {
  RationalBezierPatch* patch;
  const Ray* ray;
  Istack* stack;
};

// Returns 1 only when a hit was pushed. The range test refuses NaN as well as parameters off the
// patch.
int rational_bezier_hit(void* context, double u, double v) {
  if (!(u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)) return 0;
  const RationalPass& p = *static_cast<const RationalPass*>(context);
  RationalBezierPatch* patch = p.patch;
  const Vector& o = p.ray->Origin;
  const Vector& d = p.ray->Direction;
  // The depth comes from a single coordinate, so the divisor must not be near 0. If a unit
  // direction has x and y of at most 0.5, its z is at least 0.7, so z needs no test.
  const int axis = std::fabs(d[X]) > 0.5 ? X : (std::fabs(d[Y]) > 0.5 ? Y : Z);
  const bool by_rows = rows_first(patch);
  const LastStage c = rational_evaluate_coordinate(patch, coordinate_values(patch, axis), by_rows, u, v);
  double value = c.value, delta = c.upper - c.lower;
  // Unit weights let a plain patch store the same fields as a rational one.
  LastStage w{1.0, 1.0, 1.0};
  if (patch->Weights != nullptr) {
    w = rational_evaluate_coordinate(patch, patch->Weights, by_rows, u, v);
    // A weight of 0 puts the point at infinity: no hit there.
    if (w.value == 0.0 || w.lower == 0.0 || w.upper == 0.0) return 0;
    value /= w.value;
    delta = stage_difference(c, &w);
  }
  const double t = (value - o[axis]) / d[axis];
  // The nearest accepted depth grows with the patch's accuracy: 0.01 gives 0.04. This keeps a ray
  // that leaves the surface from meeting it again at once.
  if (!(t >= 4.0 * patch->Accuracy)) return 0;
  // Trims are tested in (u, v), clips on the point in space, so the point is built in between.
  if (patch->Trim_Count > 0 && !point_in_trims(patch->Trims, patch->Trim_Count, patch->Accuracy, u, v)) return 0;
  Vector point;
  VAddScaled(point, o, t, d);
  if (!Point_In_Clip_List(point, patch->Clip)) return 0;
  // The free top entry is filled in place and must be complete before Push_Intersection takes it.
  Intersection& entry = p.stack->Entries[p.stack->Top];
  entry.Depth = t;
  entry.IPoint = point;
  entry.Object = patch;
  // From here on the fields are for Rational_Bezier_Normal: the axis, the evaluation order, the
  // tangent component on that axis, the parameters and the weights. Both functions must agree on
  // this layout.
  entry.I1 = axis;
  entry.I2 = by_rows ? 0 : 1;
  entry.D1 = value;
  entry.D2 = delta;
  entry.D3 = u;
  entry.D4 = v;
  entry.D7 = w.value;
  entry.D8 = w.lower;
  entry.D9 = w.upper;
  Push_Intersection(p.stack);
  return 1;
}

// Every change of the control points has to end here; otherwise a rational patch would go on being
// hit at its old place.
void points_changed(RationalBezierPatch* patch) {
  patch->Homogeneous = 0;
  Compute_Rational_Bezier_BBox(patch);
}

}  // namespace

const ObjectMethods Rational_Bezier_Methods = {
    All_Rational_Bezier_Intersections, Never_Inside,         Rational_Bezier_Normal,    Default_UVCoord,
    Copy_Rational_Bezier,              Translate_Rational_Bezier, Rotate_Rational_Bezier, Scale_Rational_Bezier,
    Transform_Rational_Bezier,         Do_Nothing,           Destroy_Rational_Bezier,
};

RationalBezierPatch* Create_Rational_Bezier() {
  RationalBezierPatch* patch = MEM_NEW(RationalBezierPatch, "bezier patch");
  patch->Methods = &Rational_Bezier_Methods;
  patch->Type = PATCH_OBJECT;
  patch->Flags = 0;
  Make_Infinite_BBox(patch->BBox);
  // Rows must have its final value before the points are allocated, since it sets the block sizes.
  // Until then the patch has no points, and the ray test and the transformations return early.
  patch->Columns = patch->Rows = 4;
  patch->Accuracy = 0.01;
  return patch;
}

void Allocate_Rational_Bezier_Points(RationalBezierPatch* patch, bool rational) {
  const size_t n = static_cast<size_t>(slots(patch));
  patch->Coordinate_Block = MEM_NEW_ARRAY(double, 3 * n, "bezier patch");
  // These three point into the one block and are never freed themselves.
  patch->X_Values = patch->Coordinate_Block;
  patch->Y_Values = patch->Coordinate_Block + n;
  patch->Z_Values = patch->Coordinate_Block + 2 * n;
  if (rational) patch->Weights = MEM_NEW_ARRAY(double, n, "bezier patch");
}

// A Bezier surface stays within the hull of its control points as long as no weight is negative,
// so their extremes bound it without evaluating the surface.
void Compute_Rational_Bezier_BBox(RationalBezierPatch* patch) {
  if (patch->Coordinate_Block == nullptr) return;
  Vector lo, hi;
  Make_Vector(lo, BOX_LIMIT, BOX_LIMIT, BOX_LIMIT);
  Make_Vector(hi, -BOX_LIMIT, -BOX_LIMIT, -BOX_LIMIT);
  const double* axes[3] = {patch->X_Values, patch->Y_Values, patch->Z_Values};
  for (int k = 0; k < slots(patch); k++) {
    for (int axis = 0; axis < 3; axis++) {
      lo[axis] = std::fmin(lo[axis], axes[axis][k]);
      hi[axis] = std::fmax(hi[axis], axes[axis][k]);
    }
  }
  Make_BBox_from_min_max(patch->BBox, lo, hi);
}

int All_Rational_Bezier_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* patch = static_cast<RationalBezierPatch*>(object);
  Stats[Ray_Bezier_Tests]++;
  if (patch->Coordinate_Block == nullptr) return 0;
  Vector n[2];
  double dist[2];
  Compute_Ray_Planes(ray->Origin, ray->Direction, n[0], &dist[0], n[1], &dist[1]);
  rational_to_homogeneous(patch);
  const double* x = coordinate_values(patch, X);
  const double* y = coordinate_values(patch, Y);
  const double* z = coordinate_values(patch, Z);
  BezierNets nets{};
  for (int i = 0; i < patch->Rows; i++) {
    for (int j = 0; j < patch->Columns; j++) {
      const int k = 4 * i + j;
      const double w = patch->Weights != nullptr ? patch->Weights[k] : 1.0;
      // The distance of a weighted point has to be scaled as a whole: n.(w P) + dist w = w (n.P +
      // dist). Adding the plain dist to weighted coordinates would move the zero.
      for (int plane = 0; plane < 2; plane++)
        nets.d[plane][k] = n[plane][X] * x[k] + n[plane][Y] * y[k] + n[plane][Z] * z[k] + dist[plane] * w;
    }
  }
  if (!Bezier_Nets_Straddle(nets, patch->Columns, patch->Rows)) return 0;
  // With 3 rows and 4 columns u starts at 1.00000001 and v at 1, so u is clipped first; equal
  // counts start with v.
  const bool u_first = patch->Rows < patch->Columns;
  RationalPass context{patch, ray, stack};
  const BezierClipPass pass{patch->Columns, patch->Rows, patch->Accuracy, rational_bezier_hit, &context};
  const int result = Bezier_Clip(pass, nets, u_first ? 1.0 + FIRST_DIRECTION_NUDGE : 1.0,
                                 u_first ? 1.0 : 1.0 + FIRST_DIRECTION_NUDGE);
  if (result) Stats[Ray_Bezier_Tests_Succeeded]++;
  return result;
}

// Crosses two tangents, each taken from the last stage of one evaluation order. The first order is
// the one used for the hit, so its component on axis I1 and its weights are read back instead of
// being computed again.
void Rational_Bezier_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* patch = static_cast<RationalBezierPatch*>(object);
  rational_to_homogeneous(patch);
  const bool by_rows = hit->I2 == 0;
  const bool rational = patch->Weights != nullptr;
  const double u = hit->D3, v = hit->D4;
  const LastStage stored{hit->D7, hit->D8, hit->D9};
  const LastStage other_weights =
      rational ? rational_evaluate_coordinate(patch, patch->Weights, !by_rows, u, v) : LastStage{1.0, 1.0, 1.0};
  Vector t1, t2;
  for (int axis = 0; axis < 3; axis++) {
    const double* values = coordinate_values(patch, axis);
    if (axis == hit->I1) {
      t1[axis] = hit->D2;
    } else {
      const LastStage c = rational_evaluate_coordinate(patch, values, by_rows, u, v);
      t1[axis] = stage_difference(c, rational ? &stored : nullptr);
    }
    const LastStage c = rational_evaluate_coordinate(patch, values, !by_rows, u, v);
    t2[axis] = stage_difference(c, rational ? &other_weights : nullptr);
  }
  // With I2 = 0 this is the v tangent crossed with the u tangent, otherwise the reverse. Where the
  // tangents are parallel or vanish, the length is too small to divide by and a fixed +z is used.
  VCross(result, t1, t2);
  const double len = VLength(result);
  if (len >= NORMAL_TOLERANCE) VScaleEq(result, 1.0 / len);
  else Make_Vector(result, 0.0, 0.0, 1.0);
}

SceneObject* Copy_Rational_Bezier(SceneObject* object) {
  auto* source = static_cast<RationalBezierPatch*>(object);
  RationalBezierPatch* copy = Create_Rational_Bezier();
  *copy = *source;
  // The assignment above copied the source's pointers. They are cleared so that the copy gets its
  // own blocks and destroying one patch leaves the other intact.
  copy->Coordinate_Block = copy->X_Values = copy->Y_Values = copy->Z_Values = nullptr;
  copy->Weights = copy->Weighted_Block = nullptr;
  // Weighted points are not copied; the copy builds them at its first use.
  copy->Homogeneous = 0;
  copy->Trims = nullptr;
  if (source->Coordinate_Block != nullptr) {
    Allocate_Rational_Bezier_Points(copy, source->Weights != nullptr);
    const size_t n = static_cast<size_t>(slots(source));
    std::memcpy(copy->Coordinate_Block, source->Coordinate_Block, 3 * n * sizeof(double));
    if (source->Weights != nullptr) std::memcpy(copy->Weights, source->Weights, n * sizeof(double));
  }
  if (source->Trim_Count > 0) {
    copy->Trims = MEM_NEW_ARRAY(TrimShape*, static_cast<size_t>(source->Trim_Count), "trimming curves");
    // The array belongs to the copy, but the trims are shared, each Share_Trim being matched by a
    // Release_Trim on destruction.
    for (int i = 0; i < source->Trim_Count; i++) copy->Trims[i] = Share_Trim(source->Trims[i]);
  }
  return copy;
}

void Translate_Rational_Bezier(SceneObject* object, const Vector& v, const Transform*) {
  auto* patch = static_cast<RationalBezierPatch*>(object);
  if (patch->Coordinate_Block == nullptr) return;
  double* axes[3] = {patch->X_Values, patch->Y_Values, patch->Z_Values};
  // The plain points are moved, never the weighted ones: a point at 2 with weight 3 moved by 1
  // must become 9 when weighted, while 6 + 1 would give 7.
  for (int axis = 0; axis < 3; axis++)
    for (int k = 0; k < slots(patch); k++) axes[axis][k] += v[axis];
  points_changed(patch);
}

void Rotate_Rational_Bezier(SceneObject* object, const Vector&, const Transform* t) {
  Transform_Rational_Bezier(object, t);
}

void Scale_Rational_Bezier(SceneObject* object, const Vector& v, const Transform*) {
  auto* patch = static_cast<RationalBezierPatch*>(object);
  if (patch->Coordinate_Block == nullptr) return;
  double* axes[3] = {patch->X_Values, patch->Y_Values, patch->Z_Values};
  for (int axis = 0; axis < 3; axis++)
    for (int k = 0; k < slots(patch); k++) axes[axis][k] *= v[axis];
  points_changed(patch);
}

void Transform_Rational_Bezier(SceneObject* object, const Transform* t) {
  auto* patch = static_cast<RationalBezierPatch*>(object);
  if (patch->Coordinate_Block == nullptr) return;
  // An affine map of the control points maps the whole surface, so no transform is kept and the
  // weights stay as they are.
  for (int k = 0; k < slots(patch); k++) {
    Vector p{patch->X_Values[k], patch->Y_Values[k], patch->Z_Values[k]};
    Transform_Point(p, p, t);
    patch->X_Values[k] = p[X];
    patch->Y_Values[k] = p[Y];
    patch->Z_Values[k] = p[Z];
  }
  points_changed(patch);
}

void Destroy_Rational_Bezier(SceneObject* object) {
  auto* patch = static_cast<RationalBezierPatch*>(object);
  if (patch->Coordinate_Block != nullptr) MEM_FREE(patch->Coordinate_Block);
  if (patch->Weights != nullptr) MEM_FREE(patch->Weights);
  if (patch->Weighted_Block != nullptr) MEM_FREE(patch->Weighted_Block);
  // The trims are released while the array that lists them still exists.
  for (int i = 0; i < patch->Trim_Count; i++) Release_Trim(patch->Trims[i]);
  if (patch->Trims != nullptr) MEM_FREE(patch->Trims);
  MEM_FREE(patch);
}
