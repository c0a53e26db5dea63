/*
 * Finds where a ray meets the zero level of a function, less its threshold and times its sign,
 * inside a box or sphere container. All_Isosurface_Intersections takes the depth range from the
 * container, moves the ray into object space, deals with the walls, then runs the recursive root
 * search or the interval subdivision. Negative values are inside. The searches keep sign, cache
 * and root depth in the Isosurface and the gradient estimate in its function record, so one object
 * serves one ray at a time. Each hit carries a side number in I1, from which Isosurface_Normal
 * picks its method.
 */
#include "functions/isosurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "core/statistics.h"
#include "functions/function.h"
#include "functions/function_gradient.h"
#include "functions/function_interval.h"
#include "functions/function_library.h"
#include "functions/function_vm.h"
#include "functions/isosurface_library.h"
#include "shapes/sphere.h"

namespace {

// Segments the interval subdivision keeps waiting; a full stack stops splitting and takes
// the segment's start as the hit instead of overrunning.
constexpr int SEGMENT_STACK_SIZE = 30;
// A hit point this close to the container sphere takes the sphere's radial normal.
constexpr double SPHERE_WALL_TOLERANCE = 1e-10;

// t1 and t2 are ray depths, p1 and p2 the same ends in object space. length is measured between
// the points, so it differs from t2 - t1 unless the direction has unit length.
struct Segment {
  double t1, t2;
  Vector p1, p2;
  double length;
};

// Value at p + t d times the ray's inside sign.
double signed_value(Isosurface* iso, const Vector& p, double t, const Vector& d) {
  // Outside the solid the next surface is a fall from positive to negative. Once inside,
  // inside_sign is -1, so leaving looks the same and one root test serves both.
  Vector q;
  VAddScaled(q, p, t, d);
  return Isosurface_Function_Value(iso->function, q) * iso->inside_sign;
}

void push_hit(Isosurface* iso, const Ray* ray, double depth, int side, Istack* stack) {
  Intersection& entry = stack->Entries[stack->Top];
  entry.Depth = depth;
  VAddScaled(entry.IPoint, ray->Origin, depth, ray->Direction);
  entry.Object = iso;
  entry.I1 = side;
  Push_Intersection(stack);
}

// Pushes the hit when it passes the clipping list; true when it was pushed.
bool push_clipped(Isosurface* iso, const Ray* ray, double depth, int side, Istack* stack) {
  Vector point;
  VAddScaled(point, ray->Origin, depth, ray->Direction);
  if (!Point_In_Clip_List(point, iso->Clip)) return false;
  push_hit(iso, ray, depth, side, stack);
  return true;
}

// Finds the first root between tl and th, whose signed values are fl and fh. bound is max_gradient
// x direction length x segment length and is halved with the segment. The nearer half goes first,
// so the first success is the smallest depth. Midpoints need search_start and search_dir set by
// isosurface_find_root.
int isosurface_interval_search(Isosurface* iso, double tl, double fl, double th, double fh, double bound,
                               double length) {
  FunctionRecord* f = iso->function;
  if (iso->eval_on) {
    // The slope measured over this segment. With eval[1] = 1.4, a slope of 10 against a
    // max_gradient of 12 gives 14 > 12, so the estimate rises to 10 x 1.4 x 1.4 = 19.6 and bound
    // is rebuilt for the test below.
    const double m = std::fabs(fh - fl) / (length * iso->dir_length);
    if (m > f->found_gradient) f->found_gradient = m;
    if (iso->adapt_gradient && m * iso->eval[1] > f->max_gradient) {
      f->max_gradient = m * iso->eval[1] * iso->eval[1];
      bound = length * f->max_gradient * iso->dir_length;
    }
  }
  if (length < iso->accuracy) {
    if (fh < 0.0) {
      iso->root_depth = th;
      return 1;
    }
    return 0;
  }
  // With its slope held to max_gradient the function cannot sink below (fl + fh - bound) / 2 here.
  // Ends of 1 and 1 with a bound of 1.5 leave 0.25 and the segment is skipped; a bound of 3 leaves
  // -0.5 and it is split. Too small a max_gradient loses surface.
  if (fl + fh - bound >= 0.0) return 0;
  length /= 2.0;
  bound /= 2.0;
  const double tm = tl + length;
  const double fm = signed_value(iso, iso->search_start, tm, iso->search_dir);
  iso->min_value = std::min(iso->min_value, fm);
  if (isosurface_interval_search(iso, tl, fl, tm, fm, bound, length)) return 1;
  return isosurface_interval_search(iso, tm, fm, th, fh, bound, length);
}

// On success *t0 moves to the root. On a miss search_start and search_dir change meaning: they
// keep the end points of the searched segment and, with min_value, form the cache that the next
// call reads.
int isosurface_find_root(Isosurface* iso, const Vector& p, const Vector& d, double* t0, double t1) {
  FunctionRecord* f = iso->function;
  iso->dir_length = VLength(d);
  Vector start, end;
  VAddScaled(start, p, *t0, d);
  VAddScaled(end, p, t1, d);
  if (iso->cache_valid) {
    Stats[Ray_IsoSurface_Cache]++;
    Vector a, b;
    VSub(a, start, iso->search_start);
    VSub(b, end, iso->search_dir);
    // The lowest sample is lowered by max_gradient times the larger end-point shift. With 0.5, a
    // gradient of 2 and shifts of 0.1 and 0.2 this leaves 0.5 - 0.4 = 0.1, so the call reports a
    // miss without evaluating the function.
    if (iso->min_value - f->max_gradient * std::max(VLength(a), VLength(b)) > 0.0) {
      Stats[Ray_IsoSurface_Cache_Succeeded]++;
      return 0;
    }
  }
  iso->search_start = p;
  iso->search_dir = d;
  iso->cache_valid = 0;

  const double f0 = signed_value(iso, p, *t0, d);
  iso->min_value = f0;
  if (!iso->closed && f0 < 0.0) iso->inside_sign = -iso->inside_sign;
  const double f1 = signed_value(iso, p, t1, d);
  iso->min_value = std::min(iso->min_value, f1);

  // Lets a raised estimate sink back by eval[2] per search while it is above the floor eval[0]: 10
  // becomes 9.9 with 0.99. Objects sharing the function record share the estimate.
  if (iso->adapt_gradient && f->max_gradient > iso->eval[0]) f->max_gradient *= iso->eval[2];

  const double length = t1 - *t0;
  if (isosurface_interval_search(iso, *t0, f0, t1, f1, f->max_gradient * iso->dir_length * length, length)) {
    *t0 = iso->root_depth;
    return 1;
  }
  if (!ShadowTestActive) {
    iso->cache_valid = 1;
    iso->search_start = start;
    iso->search_dir = end;
  }
  return 0;
}

bool point_in_container(const Isosurface* iso, const Vector& p) {
  const Vector& c1 = iso->container.Corner1;
  const Vector& c2 = iso->container.Corner2;
  if (iso->container_kind == ISOSURFACE_CONTAINER_SPHERE) {
    Vector w;
    VSub(w, p, c1);
    return VDot(w, w) <= c2[X] * c2[X];
  }
  for (int axis = X; axis <= Z; axis++)
    if (p[axis] < c1[axis] || p[axis] > c2[axis]) return false;
  return true;
}

// The interval subdivision from d1 to d2 along the object-space ray; returns the hits used.
int interval_subdivision(Isosurface* iso, const Ray* ray, const Vector& p, const Vector& d, double d1, double d2,
                         int found, bool& pushed, Istack* stack) {
  const double accuracy = iso->accuracy;
  if (d1 == d2) d1 = 0.0;
  // Steps off the start so that a ray leaving this surface does not find it again. With an
  // accuracy of 0.001 a start of 0 becomes 0.005, then 0.009 if the origin is in the container.
  if (d1 < accuracy) d1 += 5.0 * accuracy;
  if (d1 > d2) return found;
  if (point_in_container(iso, p)) {
    d1 += 4.0 * accuracy;
    if (d1 > d2) return found;
  }
  Stats[Ray_IsoSurface_Tests]++;
  Segment segments[SEGMENT_STACK_SIZE];
  int top = 0;
  Segment& first = segments[0];
  first.t1 = d1;
  first.t2 = d2;
  VAddScaled(first.p1, p, d1, d);
  VAddScaled(first.p2, p, d2, d);
  Vector span;
  VSub(span, first.p2, first.p1);
  first.length = VLength(span);
  top = 1;
  while (found < iso->max_trace && top > 0) {
    Segment& s = segments[top - 1];
    for (int axis = X; axis <= Z; axis++) {
      IntervalLower[axis] = std::min(s.p1[axis], s.p2[axis]);
      IntervalUpper[axis] = std::max(s.p1[axis], s.p2[axis]);
    }
    double lower, upper;
    Evaluate_Function_Interval(iso->function, s.length, &lower, &upper);
    FunctionRecord* f = iso->function;
    if (f->evaluator != nullptr && f->evaluator != CompiledFunctionMarker.evaluator) {
      // The bounds of a built-in come without threshold and sign; the surface is where the
      // signed value past the threshold is zero, so they are brought to that value here.
      lower = (lower - f->threshold) * f->sign;
      upper = (upper - f->threshold) * f->sign;
    }
    // Bounds of one sign mean no zero in the segment's box: 0.2 and 0.9 are dropped, -0.1 and 0.4
    // are kept. A negative sign swaps the bounds above, which does not change the product.
    if (lower * upper > 0.0) {
      top--;
    } else if (s.length > accuracy && top < SEGMENT_STACK_SIZE) {
      // The far half replaces the segment and the near half goes on top, so hits are found nearest
      // first. near must take t1 and p1 before s is overwritten. A segment 10 long at accuracy
      // 0.001 is halved 14 times and uses 15 entries.
      Segment& near = segments[top];
      const double tm = (s.t1 + s.t2) / 2.0;
      Vector pm;
      VAddScaled(pm, p, tm, d);
      near.t1 = s.t1;
      near.p1 = s.p1;
      near.t2 = tm;
      near.p2 = pm;
      near.length = s.length / 2.0;
      s.t1 = tm;
      s.p1 = pm;
      s.length /= 2.0;
      top++;
    } else {
      if (push_clipped(iso, ray, s.t1, 0, stack)) pushed = true;
      found++;
      top--;
    }
  }
  return found;
}

}  // namespace

const ObjectMethods Isosurface_Methods = {
    All_Isosurface_Intersections, Inside_Isosurface,     Isosurface_Normal,    Default_UVCoord,
    Copy_Isosurface,              Translate_Isosurface,  Rotate_Isosurface,    Scale_Isosurface,
    Transform_Isosurface,         Toggle_Inverted,       Destroy_Isosurface,
};

// The threshold comes off before the sign is applied: a value of 3 with threshold 1 and sign -1
// gives -2, which is inside.
double Isosurface_Function_Value(FunctionRecord* f, const Vector& p) {
  if (f->evaluator != nullptr && f->evaluator != CompiledFunctionMarker.evaluator) {
    double point[3] = {p[X], p[Y], p[Z]};
    return (f->evaluator(f, point) - f->threshold) * f->sign;
  }
  return (Evaluate_Function_At(f, p[X], p[Y], p[Z]) - f->threshold) * f->sign;
}

// Returns 1 when anything was pushed, not the number of hits. The exit wall is pushed before the
// roots in front of it, so entries may be out of depth order.
int All_Isosurface_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* iso = static_cast<Isosurface*>(object);
  const double accuracy = iso->accuracy;
  Stats[Ray_IsoSurface_Bound_Tests]++;

  double d1 = 0.0, d2 = 0.0;
  int side1 = 0, side2 = 0;
  bool meets;
  if (iso->container_kind == ISOSURFACE_CONTAINER_SPHERE) {
    const double radius = iso->container.Corner2[X];
    Ray local = *ray;
    double length = 1.0;
    if (iso->trans != nullptr) {
      Inverse_Transform_Point(local.Origin, ray->Origin, iso->trans);
      Inverse_Transform_Direction(local.Direction, ray->Direction, iso->trans);
      length = VLength(local.Direction);
      // With a unit direction d1 and d2 come back as object-space distances, and dividing by
      // length makes them ray depths again. In an object scaled by 2 a unit ray has length 0.5, so
      // a distance of 3 is depth 6.
      VScaleEq(local.Direction, 1.0 / length);
    }
    meets = Intersect_Sphere(&local, iso->container.Corner1, radius * radius, &d1, &d2) != 0;
    // The container is no sphere of the scene: its test stays off the "Sphere" line.
    Stats[Ray_Sphere_Tests]--;
    if (meets) Stats[Ray_Sphere_Tests_Succeeded]--;
    d1 /= length;
    d2 /= length;
  } else {
    meets = Intersect_Box(ray, &iso->container, &d1, &d2, &side1, &side2) != 0;
  }
  if (d1 < 0.0) d1 = 0.0;
  if (!meets || d2 < 0.0) return 0;
  Stats[Ray_IsoSurface_Bound_Tests_Succeeded]++;

  Vector p = ray->Origin, d = ray->Direction;
  if (iso->trans != nullptr) {
    Inverse_Transform_Point(p, ray->Origin, iso->trans);
    // d stays unnormalised, so p + t d matches the world ray at the same t and roots are pushed as
    // depths without conversion.
    Inverse_Transform_Direction(d, ray->Direction, iso->trans);
  }
  iso->inside_sign = 1;
  FunctionRecord* f = iso->function;
  bool pushed = false;
  int found = 0;

  if (iso->closed) {
    const double f1 = signed_value(iso, p, d1, d);
    if (d1 > accuracy) {
      // The ray comes from outside and the solid is cut open at the entry wall, so the wall is the
      // hit. The sign turns because the search goes on from inside.
      if (f1 < 0.0) {
        if (push_clipped(iso, ray, d1, side1, stack)) pushed = true;
        found++;
        iso->inside_sign = -iso->inside_sign;
      }
    } else {
      // A value this low, under 0.0044 for a gradient of 1.1 and an accuracy of 0.001, may belong
      // to the surface the ray has just left, so its side is judged a little further along.
      if (f1 < 4.0 * f->max_gradient * accuracy) {
        d1 = 5.0 * accuracy;
        if (signed_value(iso, p, d1, d) < 0.0) iso->inside_sign = -1;
      }
      // The exit wall is judged by the function alone: the ray's sign may already be turned.
      Vector exit;
      VAddScaled(exit, p, d2, d);
      if (Isosurface_Function_Value(f, exit) < 0.0 && push_clipped(iso, ray, d2, side2, stack)) pushed = true;
    }
  }

  if (iso->method > 0) {
    found = interval_subdivision(iso, ray, p, d, d1, d2, found, pushed, stack);
  } else {
    d2 = std::min(d2, std::min(2e10, IsosurfaceDepthLimit));
    if (d2 < d1) d1 = d2;
    double t = d1;
    if (d2 - d1 >= accuracy) {
      Stats[Ray_IsoSurface_Tests]++;
      // Serves the open container; after the closed case above, both tests cannot hold.
      if (d1 < accuracy && iso->inside_sign == 1) {
        if (std::fabs(signed_value(iso, p, d1, d)) < 4.0 * f->max_gradient * accuracy) {
          t = 5.0 * accuracy;
          if (signed_value(iso, p, t, d) < 0.0) iso->inside_sign = -1;
        }
      }
      while (found < iso->max_trace) {
        if (!isosurface_find_root(iso, p, d, &t, d2)) break;
        if (push_clipped(iso, ray, t, 0, stack)) pushed = true;
        // Steps past the root, or the same crossing would be found again: a root at 2 resumes at
        // 2.005 for an accuracy of 0.001. Roots removed by clipping still count against max_trace.
        t += 5.0 * accuracy;
        found++;
        if (d2 - t < accuracy) break;
        iso->inside_sign = -iso->inside_sign;
      }
    }
  }
  if (pushed) Stats[Ray_IsoSurface_Tests_Succeeded]++;
  return pushed ? 1 : 0;
}

// Uses the function's own sign and not inside_sign, so the answer does not depend on the last ray.
// A value of exactly zero counts as inside.
int Inside_Isosurface(const Vector& point, SceneObject* object) {
  auto* iso = static_cast<Isosurface*>(object);
  Vector p = point;
  if (iso->trans != nullptr) Inverse_Transform_Point(p, point, iso->trans);
  bool inside = point_in_container(iso, p);
  if (inside && iso->function->evaluator != nullptr && Isosurface_Function_Value(iso->function, p) > 0.0)
    inside = false;
  if (iso->Flags & INVERTED_FLAG) return !inside;
  return inside;
}

void Isosurface_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* iso = static_cast<Isosurface*>(object);
  FunctionRecord* f = iso->function;
  // Indexed by I1: 1 is -x, 2 is +x, up to 6 for +z. Entry 0 is a filler, as 0 marks hits without
  // a box face.
  static constexpr double face_normals[7][3] = {{0, 0, 0},  {-1, 0, 0}, {1, 0, 0}, {0, -1, 0},
                                                {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
  Vector n{};
  if (hit->I1 >= 1 && hit->I1 <= 6) {
    Make_Vector(n, face_normals[hit->I1][0], face_normals[hit->I1][1], face_normals[hit->I1][2]);
  } else {
    Vector p = hit->IPoint;
    if (iso->trans != nullptr) Inverse_Transform_Point(p, hit->IPoint, iso->trans);
    bool done = false;
    if (iso->container_kind == ISOSURFACE_CONTAINER_SPHERE) {
      Vector w;
      VSub(w, p, iso->container.Corner1);
      const double radius = iso->container.Corner2[X];
      // Sphere walls are pushed with side 0 like function hits, so only the distance from the
      // centre tells them apart.
      if (std::fabs(VLength(w) - radius) < SPHERE_WALL_TOLERANCE) {
        VScale(n, w, 1.0 / radius);
        done = true;
      }
    }
    if (!done && iso->normal_mode > 0) {
      FunctionVariables.x = p[X];
      FunctionVariables.y = p[Y];
      FunctionVariables.z = p[Z];
      double gradient[GRADIENT_SLOTS];
      Evaluate_Function_Gradient(f, iso->accuracy, gradient);
      Make_Vector(n, gradient[0], gradient[1], gradient[2]);
      // The gradient of byte code is that of the bare expression; a built-in's already
      // carries the sign, which must not be applied twice.
      const bool compiled = f->evaluator == nullptr || f->evaluator == CompiledFunctionMarker.evaluator;
      if (compiled && !(f->sign > 0.0)) VScaleEq(n, -1.0);
    } else if (!done) {
      // Forward differences of the signed function alone: the threshold cancels out.
      const double base = Isosurface_Function_Value(f, p);
      for (int axis = X; axis <= Z; axis++) {
        Vector q = p;
        q[axis] += iso->accuracy;
        n[axis] = Isosurface_Function_Value(f, q) - base;
      }
    }
  }
  // A flat spot gives no direction; the x axis stands in so that normalising does not divide by
  // zero.
  if (n[X] == 0.0 && n[Y] == 0.0 && n[Z] == 0.0) n[X] = 1.0;
  VNormalize(result, n);
  if (iso->trans != nullptr) {
    Transform_Normal(result, result, iso->trans);
    VNormalize(result, result);
  }
}

SceneObject* Copy_Isosurface(SceneObject* object) {
  auto* source = static_cast<Isosurface*>(object);
  Isosurface* copy = Create_Isosurface();
  *copy = *source;
  copy->trans = Copy_Transform(source->trans);
  // The assignment copied the source's pointer into the container, which must follow the copy's
  // own transform.
  copy->container.Trans = copy->trans;
  if (source->function != nullptr) {
    copy->function = Copy_Function(source->function);
    copy->function->owner = copy;
    Load_Function(copy->function, copy->function->name);
    copy->function->library = source->function->library;
  }
  return copy;
}

void Translate_Isosurface(SceneObject* object, const Vector&, const Transform* t) { Transform_Isosurface(object, t); }
void Rotate_Isosurface(SceneObject* object, const Vector&, const Transform* t) { Transform_Isosurface(object, t); }
void Scale_Isosurface(SceneObject* object, const Vector&, const Transform* t) { Transform_Isosurface(object, t); }

void Transform_Isosurface(SceneObject* object, const Transform* t) {
  auto* iso = static_cast<Isosurface*>(object);
  if (iso->trans == nullptr) iso->trans = Create_Transform();
  iso->container.Trans = iso->trans;
  Compose_Transform(iso->trans, t);
  // The box is rebuilt from the container corners and not from the last box, so repeated moves do
  // not loosen it step by step.
  Compute_Isosurface_BBox(iso);
}

// The function stays on FunctionList, which frees it with the frame's other functions: a
// function named by identifier may be shared with other objects, so freeing it here could
// leave them pointing at a freed record.
void Destroy_Isosurface(SceneObject* object) {
  auto* iso = static_cast<Isosurface*>(object);
  // Functions outlive the objects of their frame; only its own can point at this one.
  if (iso->function != nullptr && iso->function->owner == iso) iso->function->owner = nullptr;
  // container.Trans is the same pointer and must not be freed again.
  if (iso->trans != nullptr) MEM_FREE(iso->trans);
  MEM_FREE(iso);
}

void Compute_Isosurface_BBox(Isosurface* iso) {
  const Vector& c1 = iso->container.Corner1;
  const Vector& c2 = iso->container.Corner2;
  if (iso->container_kind == ISOSURFACE_CONTAINER_SPHERE) {
    const double r = std::fabs(c2[X]);
    Make_BBox(iso->BBox, c1[X] - r, c1[Y] - r, c1[Z] - r, 2.0 * r, 2.0 * r, 2.0 * r);
  } else {
    Make_BBox(iso->BBox, c1[X], c1[Y], c1[Z], c2[X] - c1[X], c2[Y] - c1[Y], c2[Z] - c1[Z]);
  }
  if (iso->trans != nullptr) Recompute_BBox(&iso->BBox, iso->trans);
}

Isosurface* Create_Isosurface() {
  Isosurface* iso = MEM_NEW(Isosurface, "Isosrf");
  iso->Methods = &Isosurface_Methods;
  iso->Type = 0;
  iso->Flags = 0;
  // Stands until the container corners are set and Compute_Isosurface_BBox has run.
  Make_Infinite_BBox(iso->BBox);
  iso->trans = nullptr;
  iso->container.Trans = nullptr;
  iso->container.Methods = &Box_Methods;
  iso->function = nullptr;
  iso->accuracy = 0.001;
  iso->max_trace = 1;
  iso->normal_mode = 0;
  iso->cache_valid = 0;
  iso->eval[0] = 1.1;
  iso->eval[1] = 1.4;
  iso->eval[2] = 0.99;
  iso->adapt_gradient = 1;
  iso->eval_on = 0;
  iso->closed = 1;
  iso->inside_sign = 1;
  iso->library = nullptr;
  iso->method = 0;
  iso->container_kind = ISOSURFACE_CONTAINER_BOX;
  return iso;
}

// Caps the recursive root search only. That search also stops at 2e10, so just smaller values have
// an effect.
double IsosurfaceDepthLimit = 2e10;
