/*
 * Finds where a ray first meets a surface given by three functions of u and v, and the normal
 * there. The search clips the ray to the container box in object space, then walks a stack of uv
 * cells depth first, halving a cell until it or its depth range is small. Cells are numbered like
 * a binary heap, and the optional precomputed tables use the same numbers, so both must split
 * alike. The search leaves its uv in the object for the normal, which must be taken before another
 * ray is tried. Work passes through shared globals, so two searches cannot overlap.
 */
#include "functions/parametric.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/memory.h"
#include "core/messages.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "functions/function.h"
#include "functions/function_gradient.h"
#include "functions/function_interval.h"
#include "functions/function_vm.h"

namespace {

// The exit depth the box test starts from; a slab exit beyond it does not extend the range.
constexpr double FAR_DEPTH = 2e10;
// Direction components this close to zero count as parallel to the slab, which keeps them out of
// the divisions.
constexpr double PARALLEL_TOLERANCE = 1e-10;
// The Y and Z slabs must narrow the range by at least this much to change it, and a box left
// sooner than this depth is a miss.
constexpr double SLAB_TOLERANCE = 1e-6;
// Cells waiting; a full stack takes its top cell as small enough instead of overrunning.
constexpr int CELL_STACK_SIZE = 32;
// Node numbers double at each split and would overflow an int in a deep search, so they stop here.
// The limit lies above the largest table, 2^20 nodes, so a capped number cannot pick a table
// entry.
constexpr int NODE_LIMIT = 10000000;
// At depth 20 each table has 2^20 doubles, 8 MB, and three axes need six tables.
constexpr int MAX_PRECOMPUTE_DEPTH = 20;

struct Cell {
  double ulo, uhi, vlo, vhi;
  // Heap number: the whole rectangle is 1, and the halves of n are 2n (lower) and 2n + 1 (upper).
  int node;
};

Cell Cells[CELL_STACK_SIZE];

void object_ray(const Parametric* par, const Ray* ray, Vector& o, Vector& d) {
  o = ray->Origin;
  d = ray->Direction;
  if (par->trans != nullptr) {
    Inverse_Transform_Point(o, ray->Origin, par->trans);
    Inverse_Transform_Direction(d, ray->Direction, par->trans);
  }
}

// Evaluates f at one uv point. The position is passed as zero because u and v travel through
// FunctionVariables, which this overwrites.
double value_at(FunctionRecord* f, double u, double v) {
  FunctionVariables.u = u;
  FunctionVariables.v = v;
  return Evaluate_Function_At(f, 0.0, 0.0, 0.0);
}

// Fills the tables bottom up. With depth 3, nodes 4 to 7 are leaves and are evaluated, then 2 and
// 3, and last 1, are merged from their halves.
void precompute_parametric_node(Parametric* par, ParametricPrecompute* data, int n, double ulo, double uhi,
                                double vlo, double vhi) {
  if (n >= (1 << (data->depth - 1))) {
    // Slots 3 and 4 carry the u and v ranges into the interval evaluation, so they must be set
    // before it.
    VariableBounds[3] = {ulo, uhi};
    VariableBounds[4] = {vlo, vhi};
    for (int axis = X; axis <= Z; axis++) {
      if (!(data->flags & (1 << axis))) continue;
      Evaluate_Function_Interval(par->function[axis], 0.0, &data->low[axis][n], &data->high[axis][n]);
    }
    return;
  }
  // The same choice as split_v in the search: the longer side is halved, and u on a tie. If the
  // two differed, a node number would name different rectangles in table and search, and cells
  // holding a hit could be dropped.
  if (vhi - vlo <= uhi - ulo) {
    const double mid = (ulo + uhi) / 2.0;
    precompute_parametric_node(par, data, 2 * n, ulo, mid, vlo, vhi);
    precompute_parametric_node(par, data, 2 * n + 1, mid, uhi, vlo, vhi);
  } else {
    const double mid = (vlo + vhi) / 2.0;
    precompute_parametric_node(par, data, 2 * n, ulo, uhi, vlo, mid);
    precompute_parametric_node(par, data, 2 * n + 1, ulo, uhi, mid, vhi);
  }
  // The union of the two halves encloses the whole cell, so an inner node needs no evaluation of
  // its own.
  for (int axis = X; axis <= Z; axis++) {
    if (!(data->flags & (1 << axis))) continue;
    data->high[axis][n] = std::max(data->high[axis][2 * n], data->high[axis][2 * n + 1]);
    data->low[axis][n] = std::min(data->low[axis][2 * n], data->low[axis][2 * n + 1]);
  }
}

}  // namespace

const ObjectMethods Parametric_Methods = {
    All_Parametric_Intersections, Never_Inside,          Parametric_Normal, Default_UVCoord,
    Copy_Parametric,              Translate_Parametric,  Rotate_Parametric, Scale_Parametric,
    Transform_Parametric,         Do_Nothing,            Destroy_Parametric,
};

// Slab test in object space; it expects corner1 to be no greater than corner2 on each axis. For a
// box from -1 to 1 and a ray from x = -3 along +x, X gives an entry at 2 and an exit at 4. An
// origin inside the box leaves the entry depth at 0.
bool Intersect_Parametric_Box(const Ray* ray, const Parametric* par, double* near_depth, double* far_depth) {
  Vector o, d;
  object_ray(par, ray, o, d);
  double far = FAR_DEPTH, near = 0.0;
  for (int axis = X; axis <= Z; axis++) {
    const double c1 = par->corner1[axis], c2 = par->corner2[axis];
    if (d[axis] >= -PARALLEL_TOLERANCE && d[axis] <= PARALLEL_TOLERANCE) {
      // A parallel ray keeps its coordinate: outside the slab it misses, inside it the axis sets
      // no limit.
      if (o[axis] < c1 || o[axis] > c2) return false;
      continue;
    }
    // The direction's sign tells which corner is met last, so tf is the exit and tn the entry
    // without a swap.
    const double tf = ((d[axis] > 0.0 ? c2 : c1) - o[axis]) / d[axis];
    const double tn = ((d[axis] > 0.0 ? c1 : c2) - o[axis]) / d[axis];
    if (axis == X) {
      if (tf < 0.0) return false;
      if (tf <= FAR_DEPTH) far = tf;
      if (tn >= 0.0) {
        if (tn > far) return false;
        near = tn;
      }
    } else {
      if (tf < near) return false;
      if (tf <= far - SLAB_TOLERANCE) far = tf;
      if (tn >= near + SLAB_TOLERANCE) {
        if (tn > far) return false;
        near = tn;
      }
    }
  }
  if (far < SLAB_TOLERANCE) return false;
  *near_depth = near;
  *far_depth = far;
  return true;
}

int All_Parametric_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* par = static_cast<Parametric*>(object);
  Stats[Ray_Par_Bound_Tests]++;
  double near, far;
  if (!Intersect_Parametric_Box(ray, par, &near, &far)) return 0;
  Stats[Ray_Par_Bound_Tests_Succeeded]++;
  Stats[Ray_Parametric_Tests]++;
  Vector o, d;
  object_ray(par, ray, o, d);
  // An accepted depth must lie strictly between near and far, which is impossible when they are
  // equal, so the search is opened from the ray's origin.
  if (near == far) near = 0.0;
  bool inside = true;
  for (int axis = X; axis <= Z; axis++)
    if (o[axis] < par->corner1[axis] || o[axis] > par->corner2[axis]) inside = false;
  // A ray starting in the box may start on the surface itself. Moving near on, from 0 to 0.004 at
  // an accuracy of 0.001, keeps it from meeting its own starting point.
  if (inside) {
    near += 4.0 * par->accuracy;
    if (near > far) return 0;
  }

  const ParametricPrecompute* pre = par->precompute;
  const int table_nodes = pre != nullptr ? (1 << pre->depth) : 0;
  double best = std::numeric_limits<double>::infinity();
  int top = 0;
  Cells[top++] = {par->u_min, par->u_max, par->v_min, par->v_max, 1};
  while (top > 0) {
    Cell& cell = Cells[top - 1];
    // Set even when tables exist, since an axis without a table, or a cell below its last level,
    // is still evaluated here.
    VariableBounds[3] = {cell.ulo, cell.uhi};
    VariableBounds[4] = {cell.vlo, cell.vhi};
    const double du = cell.uhi - cell.ulo, dv = cell.vhi - cell.vlo;
    const double size = std::max(du, dv);
    const bool split_v = dv > du;
    double width = 0.0, candidate = 0.0;
    double range_min[3] = {0, 0, 0}, range_max[3] = {0, 0, 0};
    bool parallel[3] = {false, false, false};
    bool dropped = false;
    for (int axis = X; axis <= Z && !dropped; axis++) {
      double low, high;
      if (pre != nullptr && (pre->flags & (1 << axis)) && cell.node < table_nodes) {
        low = pre->low[axis][cell.node];
        high = pre->high[axis][cell.node];
      } else {
        Evaluate_Function_Interval(par->function[axis], 0.0, &low, &high);
      }
      if (std::fabs(d[axis]) < PARALLEL_TOLERANCE) {
        parallel[axis] = true;
        // With no movement along this axis the cell can be met only if the origin's coordinate
        // lies within its bounds.
        if (o[axis] < low || o[axis] > high) dropped = true;
        continue;
      }
      // The depths at which the ray enters and leaves the cell's bounds on this axis.
      const double t1 = (high - o[axis]) / d[axis], t2 = (low - o[axis]) / d[axis];
      const double tmin = std::min(t1, t2), tmax = std::max(t1, t2);
      range_min[axis] = tmin;
      range_max[axis] = tmax;
      // Outside the box range, or starting beyond the best hit so far, the cell cannot give a
      // nearer one.
      if (tmin > far || tmax < near || tmin > best) dropped = true;
      // The ranges of the axes must overlap pairwise; for intervals on one line that means they
      // share a depth. An x range of 2 to 3 and a y range of 3.5 to 4 drop the cell.
      for (int other = X; other < axis && !dropped; other++)
        if (!parallel[other] && (tmin > range_max[other] || tmax < range_min[other])) dropped = true;
      // After the loop this is the entry depth of the last axis that is not parallel, while width
      // is the widest range of them all.
      candidate = tmin;
      width = std::max(width, tmax - tmin);
    }
    if (dropped) {
      top--;
      continue;
    }
    if (std::min(size, width) < par->accuracy || top >= CELL_STACK_SIZE) {
      if (candidate > near && candidate < best) {
        best = candidate;
        par->last_u = cell.ulo;
        par->last_v = cell.vlo;
      }
      top--;
      continue;
    }
    // Node 4999999 still gives 9999998 and 9999999; from 5000000 on, the lower half gets the limit
    // itself.
    const int lower_node = cell.node > NODE_LIMIT / 2 - 1 ? NODE_LIMIT : 2 * cell.node;
    Cell lower = cell;
    lower.node = lower_node;
    if (split_v) {
      const double mid = (cell.vlo + cell.vhi) / 2.0;
      lower.vhi = mid;
      cell.vlo = mid;
    } else {
      const double mid = (cell.ulo + cell.uhi) / 2.0;
      lower.uhi = mid;
      cell.ulo = mid;
    }
    // The upper half replaces the cell in its own slot and the lower half goes on top, so the
    // lower is searched first and a split adds just one entry.
    cell.node = lower_node + 1;
    Cells[top++] = lower;
  }
  // Without a hit best is still infinite and fails here too.
  if (!(best < far)) return 0;
  Stats[Ray_Parametric_Tests_Succeeded]++;
  Vector point;
  // The depth was found along the object-space ray and is applied to the untransformed one, so
  // object_ray must not rescale the direction to unit length.
  VAddScaled(point, ray->Origin, best, ray->Direction);
  if (!Point_In_Clip_List(point, par->Clip)) return 0;
  Intersection& entry = stack->Entries[stack->Top];
  entry.Depth = best;
  entry.IPoint = point;
  entry.Object = par;
  Push_Intersection(stack);
  return 1;
}

// Crosses the u and v tangents at the uv left by the last search. Mode 0 or below takes forward
// differences one accuracy step away; they are not divided by the step, since only their direction
// counts.
void Parametric_Normal(Vector& result, SceneObject* object, Intersection*) {
  auto* par = static_cast<Parametric*>(object);
  const double u = par->last_u, v = par->last_v;
  Vector du, dv;
  if (par->normal_mode <= 0) {
    for (int axis = X; axis <= Z; axis++) {
      const double p = value_at(par->function[axis], u, v);
      du[axis] = value_at(par->function[axis], u + par->accuracy, v) - p;
      dv[axis] = value_at(par->function[axis], u, v + par->accuracy) - p;
    }
  } else {
    for (int axis = X; axis <= Z; axis++) {
      FunctionVariables.u = u;
      FunctionVariables.v = v;
      double gradient[GRADIENT_SLOTS];
      Evaluate_Function_Gradient(par->function[axis], par->accuracy, gradient);
      // Slots 6 and 7 are the derivatives by u and by v.
      du[axis] = gradient[6];
      dv[axis] = gradient[7];
    }
  }
  Vector n;
  VCross(n, du, dv);
  if (par->trans != nullptr) Transform_Normal(n, n, par->trans);
  VNormalize(result, n);
}

SceneObject* Copy_Parametric(SceneObject* object) {
  auto* source = static_cast<Parametric*>(object);
  Parametric* copy = Create_Parametric();
  *copy = *source;
  // The assignment above copied bare pointers. Functions and transform are replaced by copies, and
  // the tables gain a user, so that destroying one object leaves the other intact.
  for (int axis = X; axis <= Z; axis++) copy->function[axis] = Copy_Function(source->function[axis]);
  copy->trans = Copy_Transform(source->trans);
  copy->precompute = Copy_Precompute_Data(source->precompute);
  return copy;
}

// The vector is unused in these three: the matrix carries the whole change.
void Translate_Parametric(SceneObject* object, const Vector&, const Transform* t) { Transform_Parametric(object, t); }
void Rotate_Parametric(SceneObject* object, const Vector&, const Transform* t) { Transform_Parametric(object, t); }
void Scale_Parametric(SceneObject* object, const Vector&, const Transform* t) { Transform_Parametric(object, t); }

// Only the matrix and the bounding box change. Functions, corners and precomputed tables stay in
// object space and remain valid.
void Transform_Parametric(SceneObject* object, const Transform* t) {
  auto* par = static_cast<Parametric*>(object);
  if (par->trans == nullptr) par->trans = Create_Transform();
  Compose_Transform(par->trans, t);
  Compute_Parametric_BBox(par);
}

// The functions stay on FunctionList, which frees them with the frame's other functions:
// one declared function may serve several coordinates or objects.
void Destroy_Parametric(SceneObject* object) {
  auto* par = static_cast<Parametric*>(object);
  if (par->trans != nullptr) MEM_FREE(par->trans);
  Destroy_Precompute_Data(par->precompute);
  MEM_FREE(par);
}

// Starts again from the object-space corners with the whole matrix, so repeated transforms do not
// pile up looser boxes.
void Compute_Parametric_BBox(Parametric* par) {
  const Vector& a = par->corner1;
  const Vector& b = par->corner2;
  Make_BBox(par->BBox, static_cast<float>(a[X]), static_cast<float>(a[Y]), static_cast<float>(a[Z]),
            static_cast<float>(b[X] - a[X]), static_cast<float>(b[Y] - a[Y]), static_cast<float>(b[Z] - a[Z]));
  if (par->trans != nullptr) Recompute_BBox(&par->BBox, par->trans);
}

// The uv rectangle is empty and the functions are null here, so both must be set before bounds are
// precomputed or a ray is traced.
Parametric* Create_Parametric() {
  Parametric* par = MEM_NEW(Parametric, "parametric");
  par->Methods = &Parametric_Methods;
  par->Type = PATCH_OBJECT;
  par->Flags = 0;
  Make_BBox(par->BBox, -1e10, -1e10, -1e10, 2e10, 2e10, 2e10);
  par->last_u = par->last_v = 0.0;
  par->trans = nullptr;
  Make_Vector(par->corner1, -1, -1, -1);
  Make_Vector(par->corner2, 1, 1, 1);
  par->function[0] = par->function[1] = par->function[2] = nullptr;
  par->u_min = par->u_max = par->v_min = par->v_max = 0.0;
  par->accuracy = 0.001;
  par->normal_mode = 0;
  par->precompute = nullptr;
  return par;
}

// Needs the functions of the flagged axes and the uv rectangle to be set already. The result is
// returned with one user and is not stored in par.
ParametricPrecompute* Precompute_Parametric_Bounds(Parametric* par, int flags, int depth) {
  if (depth < 1 || depth > MAX_PRECOMPUTE_DEPTH) Fatal_Error("Precompute: invalid depth");
  ParametricPrecompute* data = MEM_NEW(ParametricPrecompute, "precompute");
  data->users = 1;
  data->depth = depth;
  data->flags = static_cast<unsigned char>(flags);
  for (int axis = X; axis <= Z; axis++) {
    data->low[axis] = data->high[axis] = nullptr;
    if (!(flags & (1 << axis))) continue;
    // Nodes run from 1 to 2^depth - 1, so slot 0 stays unused.
    data->low[axis] = MEM_NEW_ARRAY(double, 1 << depth, "precompute");
    data->high[axis] = MEM_NEW_ARRAY(double, 1 << depth, "precompute");
  }
  precompute_parametric_node(par, data, 1, par->u_min, par->u_max, par->v_min, par->v_max);
  return data;
}

ParametricPrecompute* Copy_Precompute_Data(ParametricPrecompute* data) {
  if (data != nullptr) data->users++;
  return data;
}

// Gives up one user; the tables go only with the last. Axes that were not flagged hold null.
void Destroy_Precompute_Data(ParametricPrecompute* data) {
  if (data == nullptr || --data->users > 0) return;
  for (int axis = X; axis <= Z; axis++) {
    if (data->low[axis] != nullptr) MEM_FREE(data->low[axis]);
    if (data->high[axis] != nullptr) MEM_FREE(data->high[axis]);
  }
  MEM_FREE(data);
}

