/*
 * Traces and shades blobs whose density is built from functions, each confined to a sphere or
 * cylinder component. A ray is moved into isoblob space, the depths where it enters and leaves
 * components are sorted, and All_Isoblob_Intersections walks them with a linked list of active
 * components, testing each boundary for a jump and bisecting the stretches between with interval
 * bounds. Create_Isoblob_Data must run before Compute_Isoblob, which consumes the component list.
 * Copies share one counted IsoblobData but own their transform and textures. The interval list and
 * the components' ray fields are scratch space in that shared data, overwritten by each ray.
 */
#include "functions/isoblob.h"

#include <algorithm>
#include <cmath>

#include "core/bsphere.h"
#include "core/hooks.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "core/transform.h"
#include "functions/function.h"
#include "functions/function_gradient.h"
#include "functions/function_interval.h"
#include "functions/function_vm.h"

namespace {

// Entry and exit depths closer to the ray origin than this count as the origin itself.
constexpr double MIN_ISOBLOB_DEPTH = 0.01;
constexpr double DEPTH_TOLERANCE = 1e-10;
constexpr int STRETCH_STACK_SIZE = 50;
constexpr int INITIAL_QUEUE_SIZE = 1024;

// The queue of tree walks; a size reached by growing is kept for later frames.
BSphereQueue IsoblobQueue = {nullptr, INITIAL_QUEUE_SIZE, "isoblob queue", "Isoblob queue overflow!\n"};

template <typename Passes, typename Visit>
void walk_components(const IsoblobData* data, Passes&& passes, Visit&& visit) {
  Walk_Elements(IsoblobQueue, data->tree, data->elements, data->count, passes, visit);
}

// The components whose bounding spheres hold a point of isoblob space.
template <typename Visit>
void walk_point(const IsoblobData* data, const Vector& p, Visit&& visit) {
  walk_components(data, [&p](const BSphereNode* node) { return BSphere_Holds(node, p); }, visit);
}

void init_isoblob_element(IsoblobElement* e) {
  e->kind = 0;
  e->index = 0;
  e->length = 0.0;
  e->radius_squared = 0.0;
  e->strength = 0.0;
  e->function = nullptr;
  e->texture = nullptr;
  e->transform = nullptr;
  Make_Vector(e->local_origin, 0, 0, 0);
  Make_Vector(e->local_direction, 0, 0, 0);
  e->active_next = nullptr;
  e->next = nullptr;
}

// Local space puts a cylinder on the z axis from 0 to its length. Boundaries count as inside, and
// an unknown kind holds no point.
bool inside_element_shape(const IsoblobElement* e, const Vector& local) {
  if (e->kind == ISOBLOB_SPHERE) return VDot(local, local) <= e->radius_squared;
  if (e->kind == ISOBLOB_CYLINDER)
    return local[Z] >= 0.0 && local[Z] <= e->length && local[X] * local[X] + local[Y] * local[Y] <= e->radius_squared;
  return false;
}

// A built-in's value carries the sign; byte code reads its sign only where min and max
// need it, so its value is taken as it is.
double element_value(const IsoblobElement* e, const Vector& local, const Vector& point) {
  FunctionVariables.x = local[X];
  FunctionVariables.y = local[Y];
  FunctionVariables.z = local[Z];
  // A density function sees two points: x, y, z in the component's own space and r, s, t in
  // isoblob space, which stay comparable across components.
  FunctionVariables.r = point[X];
  FunctionVariables.s = point[Y];
  FunctionVariables.t = point[Z];
  return Evaluate_Function(e->function) - e->function->threshold;
}

// Outside the shape the field is 0 and the function is not run. The test is needed even after a
// bounding sphere has accepted the point, since the sphere may reach beyond the shape.
double calculate_isoblob_element_field(const IsoblobElement* e, const Vector& point) {
  Vector local;
  Inverse_Transform_Point(local, point, e->transform);
  if (!inside_element_shape(e, local)) return 0.0;
  return element_value(e, local, point);
}

// The value of an active component at depth t of the current (shifted) ray.
double value_at(const IsoblobElement* e, const Vector& p, const Vector& d, double t) {
  // Uses the local ray stored by element_local_ray, so that must have run for this component and
  // for the same shifted origin.
  Vector local, point;
  VAddScaled(local, e->local_origin, t, e->local_direction);
  VAddScaled(point, p, t, d);
  return element_value(e, local, point);
}

double density_at(const IsoblobData* data, const IsoblobElement* active, const Vector& p, const Vector& d,
                  double t) {
  // Starting from minus the threshold makes the surface the zero of the sum. With threshold 1 and
  // one component of strength 2 and value 0.75, the density is 0.5, which is inside.
  double sum = -data->threshold;
  for (const IsoblobElement* e = active; e != nullptr; e = e->active_next) sum += e->strength * value_at(e, p, d, t);
  return sum;
}

void finish_normal(Vector& n, const Transform* t) {
  // A zero normal marks a depth without a shape boundary and must stay zero, as Isoblob_Normal
  // then derives the normal from the field.
  if (n[X] == 0.0 && n[Y] == 0.0 && n[Z] == 0.0) return;
  Transform_Normal(n, n, t);
  VNormalize(n, n);
}

bool intersect_isoblob_sphere(const Vector& o, const Vector& d, double length, const IsoblobElement* e,
                              double min_depth, double* entry, double* exit, Vector& n1, Vector& n2) {
  const double b = VDot(o, d);
  // Half the usual quadratic: d has length 1, so its square drops out. Grazing rays with almost no
  // chord are rejected just below.
  const double disc = b * b - VDot(o, o) + e->radius_squared;
  if (disc < DEPTH_TOLERANCE) return false;
  const double root = std::sqrt(disc);
  double t1 = (-b - root), t2 = (root - b);
  // The sphere is centred on the local origin, so the hit point itself is the outward normal.
  VAddScaled(n1, o, t1, d);
  VAddScaled(n2, o, t2, d);
  *entry = t1 / length;
  *exit = t2 / length;
  // The origin lies inside or just at the boundary, so the stretch starts at 0 without a boundary
  // normal. A sphere wholly behind the ray has both depths set to 0 and is dropped by the equality
  // test.
  if (*entry < min_depth) {
    *entry = 0.0;
    Make_Vector(n1, 0, 0, 0);
  }
  if (*exit < min_depth) {
    *exit = 0.0;
    Make_Vector(n2, 0, 0, 0);
  }
  if (*entry == *exit) return false;
  if (*exit < *entry) {
    std::swap(*entry, *exit);
    std::swap(n1, n2);
  }
  return true;
}

bool intersect_isoblob_cylinder(const Vector& o, const Vector& d, double length, const IsoblobElement* e,
                                double min_depth, double* entry, double* exit, Vector& n1, Vector& n2) {
  // Keeps the nearest and farthest of up to four crossings with the side and the two caps, each
  // with its own normal, so the order of testing does not matter.
  const auto take = [&](double t, double nx, double ny, double nz) {
    if (t < *entry) {
      *entry = t;
      Make_Vector(n1, nx, ny, nz);
    }
    if (t > *exit) {
      *exit = t;
      Make_Vector(n2, nx, ny, nz);
    }
  };
  const double a = d[X] * d[X] + d[Y] * d[Y];
  // A ray along the axis has no usable side crossing, and dividing by a would blow up; the caps
  // alone then decide.
  if (a > DEPTH_TOLERANCE) {
    const double g = d[Y] * o[Y] + d[X] * o[X];
    const double disc = g * g - a * (o[X] * o[X] + o[Y] * o[Y] - e->radius_squared);
    if (disc > DEPTH_TOLERANCE) {
      const double root = std::sqrt(disc);
      for (double t : {(-root - g) / a, (root - g) / a}) {
        const double z = o[Z] + t * d[Z];
        // The quadratic describes an endless tube, so a crossing counts only between the two caps.
        if (z >= 0.0 && z <= e->length) take(t, o[X] + t * d[X], o[Y] + t * d[Y], 0.0);
      }
    }
  }
  if (std::fabs(d[Z]) > DEPTH_TOLERANCE) {
    for (int cap = 0; cap < 2; cap++) {
      const double z = cap == 0 ? 0.0 : e->length;
      const double t = (z - o[Z]) / d[Z];
      const double x = o[X] + t * d[X], y = o[Y] + t * d[Y];
      if (x * x + y * y <= e->radius_squared) take(t, 0.0, 0.0, cap == 0 ? -1.0 : 1.0);
    }
  }
  *entry /= length;
  *exit /= length;
  if (*entry < min_depth) {
    *entry = 0.0;
    Make_Vector(n1, 0, 0, 0);
  }
  if (*exit < min_depth) {
    *exit = 0.0;
    Make_Vector(n2, 0, 0, 0);
  }
  // With no crossing, entry still comes from 2e10 and exit from -2e10; exit is raised to 0 above,
  // entry is not below it, and the component is rejected.
  return *entry < *exit;
}

// Tests one component and gives its entry and exit as depths along the ray passed in, with normals
// in isoblob space.
bool intersect_isoblob_element(const Vector& origin, const Vector& direction, const IsoblobElement* e,
                               double min_depth, double* entry, double* exit, Vector& n1, Vector& n2) {
  Stats[IsoBlob_Element_Tests]++;
  *entry = 2e10;
  *exit = -2e10;
  Make_Vector(n1, 0, 0, 0);
  Make_Vector(n2, 0, 0, 0);
  Vector o, d;
  Inverse_Transform_Point(o, origin, e->transform);
  Inverse_Transform_Direction(d, direction, e->transform);
  // The shape tests need a unit direction, so they divide their local distances by this length to
  // return to ray depths. For a component scaled by 2, a unit ray has local length 0.5, and a
  // local distance of 1 becomes depth 2.
  const double length = VLength(d);
  if (!(length > 0.0)) return false;
  VScaleEq(d, 1.0 / length);
  bool found = false;
  if (e->kind == ISOBLOB_SPHERE) found = intersect_isoblob_sphere(o, d, length, e, min_depth, entry, exit, n1, n2);
  else if (e->kind == ISOBLOB_CYLINDER)
    found = intersect_isoblob_cylinder(o, d, length, e, min_depth, entry, exit, n1, n2);
  if (!found) return false;
  finish_normal(n1, e->transform);
  finish_normal(n2, e->transform);
  Stats[IsoBlob_Element_Tests_Succeeded]++;
  return true;
}

// Inserts both ends of one component and keeps the list sorted by depth. The list needs two places
// for each component, which is why the data allocates 2 * count.
void insert_isoblob_interval(IsoblobElement* e, double entry, double exit, const Vector& n1, const Vector& n2,
                             IsoblobInterval* list, int* count) {
  int i = 0;
  while (i < *count && list[i].depth < entry) i++;
  for (int k = *count; k > i; k--) list[k] = list[k - 1];
  list[i] = {e->kind, entry, e, n1};
  (*count)++;
  // The exit is deeper than the entry, so its search can start just after it. Adding 3 to 5 to the
  // depths 2 and 5 gives 2, 3, 5, 5, with the new exit ahead of the older 5.
  int j = i + 1;
  while (j < *count && list[j].depth < exit) j++;
  for (int k = *count; k > j; k--) list[k] = list[k - 1];
  // Bit 0 marks an exit. The component kinds must leave that bit clear, or their entries would be
  // taken for exits.
  list[j] = {e->kind | 1, exit, e, n2};
  (*count)++;
}

int determine_isoblob_intervals(const Vector& origin, const Vector& direction, const Isoblob* isoblob,
                                double min_depth, IsoblobInterval* list) {
  const IsoblobData* data = isoblob->data;
  int count = 0;
  Vector unit = direction;
  const double length = VLength(direction);
  // The bound test below needs a unit direction, while the component tests take the direction as
  // passed so that their depths match the caller's ray.
  if (length > 0.0) VScaleEq(unit, 1.0 / length);
  // A child is visited when its sphere reaches the ray's line.
  const auto meets_line = [&](const BSphereNode* node) {
    Stats[IsoBlob_Bound_Tests]++;
    Vector c;
    VSub(c, node->Centre, origin);
    const double along = VDot(c, unit);
    // Squared distance from the centre to the line, by Pythagoras. Spheres behind the origin pass
    // too; the depth limits in the component test remove those.
    if (VDot(c, c) - along * along > node->Radius_Squared) return false;
    Stats[IsoBlob_Bound_Tests_Succeeded]++;
    return true;
  };
  walk_components(data, meets_line, [&](IsoblobElement* e) {
    double entry, exit;
    Vector n1, n2;
    if (!intersect_isoblob_element(origin, direction, e, min_depth, &entry, &exit, n1, n2)) return;
    // Normals leave the component test in isoblob space; this second step takes them to the space
    // of the original ray.
    if (isoblob->trans != nullptr) {
      finish_normal(n1, isoblob->trans);
      finish_normal(n2, isoblob->trans);
    }
    insert_isoblob_interval(e, entry, exit, n1, n2, list, &count);
  });
  return count;
}

struct Stretch {
  double start, end, length;
};

// What one ray's walk carries through its helpers. Depths inside the walk count from the shifted
// origin p, and shift turns them back into depths on the original ray.
struct RayWalk {
  Isoblob* isoblob;
  const Ray* ray;
  Istack* stack;
  Vector p, d;  // shifted isoblob-space ray
  double shift;
  bool pushed;
};

// Records a hit at depth t of the shifted ray. A clipped hit returns false and leaves pushed
// unset, so the walk goes on to look for one that is visible.
bool push_isoblob_hit(RayWalk& w, double t, const Vector& normal) {
  const double depth = w.shift + t;
  Vector point;
  // The isoblob's transform maps the direction without normalising it, so the same depth holds on
  // the original ray.
  VAddScaled(point, w.ray->Origin, depth, w.ray->Direction);
  if (!Point_In_Clip_List(point, w.isoblob->Clip)) return false;
  Intersection& entry = w.stack->Entries[w.stack->Top];
  entry.Depth = depth;
  entry.IPoint = point;
  entry.INormal = normal;
  entry.PNormal = normal;
  entry.Object = w.isoblob;
  Push_Intersection(w.stack);
  w.pushed = true;
  return true;
}

// Finds surface hits between two depths while the set of active components stays the same. A
// stretch whose density bounds share a sign cannot hold the surface and is dropped; the others are
// halved down to the accuracy.
void search_stretch(RayWalk& w, const IsoblobElement* active, double a, double b) {
  const IsoblobData* data = w.isoblob->data;
  const double accuracy = data->accuracy;
  // Counts stretches that have shrunk to the accuracy, not halvings, so it limits the candidate
  // hits of one call. A candidate too near the ray origin also uses up one.
  int budget = data->max_trace;
  Stretch stack[STRETCH_STACK_SIZE];
  int top = 1;
  stack[0] = {a, b, b - a};
  const Vector zero{};
  while (top > 0 && budget > 0) {
    const Stretch s = stack[top - 1];
    Vector pu, pv;
    VAddScaled(pu, w.p, s.start, w.d);
    VAddScaled(pv, w.p, s.end, w.d);
    for (int axis = X; axis <= Z; axis++) {
      // Each coordinate changes steadily along a straight ray, so the two end points bound it over
      // the whole stretch.
      VariableBounds[axis].lower = std::min(pu[axis], pv[axis]);
      VariableBounds[axis].upper = std::max(pu[axis], pv[axis]);
    }
    double lower = -data->threshold, upper = -data->threshold;
    for (const IsoblobElement* e = active; e != nullptr; e = e->active_next) {
      Vector lu, lv;
      VAddScaled(lu, e->local_origin, s.start, e->local_direction);
      VAddScaled(lv, e->local_origin, s.end, e->local_direction);
      for (int axis = X; axis <= Z; axis++) {
        IntervalLower[axis] = std::min(lu[axis], lv[axis]);
        IntervalUpper[axis] = std::max(lu[axis], lv[axis]);
      }
      double lo, hi;
      FunctionRecord* f = e->function;
      Evaluate_Function_Interval(f, s.length, &lo, &hi);
      if (f->evaluator != nullptr && f->evaluator != CompiledFunctionMarker.evaluator) {
        // A built-in's bounds come without its sign, which its value carries.
        lo = lo * f->sign - f->threshold;
        hi = hi * f->sign - f->threshold;
        if (lo > hi) std::swap(lo, hi);
      }
      // A negative strength turns the bounds round: strength -2 with bounds 1 and 3 adds -6 to the
      // lower sum and -2 to the upper.
      if (e->strength >= 0.0) {
        lower += e->strength * lo;
        upper += e->strength * hi;
      } else {
        lower += e->strength * hi;
        upper += e->strength * lo;
      }
    }
    // A product of zero is kept, as a bound that touches zero may still be the surface.
    if (lower * upper > 0.0) {
      top--;
    } else if (s.length <= accuracy) {
      // The zero normal makes Isoblob_Normal work it out from the field. Hits nearer than the
      // accuracy are left out, so a ray starting on the surface does not find its own origin.
      if (accuracy <= w.shift + s.start) push_isoblob_hit(w, s.start, zero);
      budget--;
      top--;
    } else {
      if (top == STRETCH_STACK_SIZE) {
        // The two farthest entries become one, so no part of the stretch is lost.
        stack[0] = {stack[1].start < stack[0].start ? stack[1].start : stack[0].start,
                    std::max(stack[0].end, stack[1].end), 0.0};
        stack[0].length = stack[0].end - stack[0].start;
        for (int k = 1; k < top - 1; k++) stack[k] = stack[k + 1];
        top--;
      }
      // The far half replaces the current entry and the near half goes on top, so hits are found
      // from front to back. A stretch of length 1 with accuracy 1e-6 takes 20 halvings to get
      // small enough.
      Stretch& far = stack[top - 1];
      const double half = s.length / 2.0;
      const double middle = s.start + (s.end - s.start) / 2.0;
      far = {middle, s.end, half};
      stack[top] = {s.start, middle, half};
      top++;
    }
  }
}

// Stores the ray in component space once, so that later evaluations only step along it. It must be
// given the origin after the shift.
void element_local_ray(IsoblobElement* e, const Vector& p, const Vector& d) {
  Inverse_Transform_Point(e->local_origin, p, e->transform);
  Inverse_Transform_Direction(e->local_direction, d, e->transform);
}

// Adds one component's outward direction to the sum, made unit length and then weighted by its
// value and strength, so stronger components bend the normal more.
void isoblob_element_normal(Vector& sum, const Vector& point, const IsoblobElement* e, double accuracy,
                            int normal_mode) {
  Vector local;
  Inverse_Transform_Point(local, point, e->transform);
  if (!inside_element_shape(e, local)) return;
  const double v = element_value(e, local, point);
  if (std::fabs(v) < 1e-10) return;
  Vector g;
  if (normal_mode < 1) {
    // Central differences across twice the accuracy. Taking minus less plus gives the negated
    // gradient, which points to falling density and so out of the blob. The shifted samples skip
    // the shape test, so a point near the boundary still gets a full difference.
    const double h = accuracy;
    for (int axis = X; axis <= Z; axis++) {
      Vector q = point;
      q[axis] -= h;
      Vector lq;
      Inverse_Transform_Point(lq, q, e->transform);
      const double minus = element_value(e, lq, q);
      q[axis] += 2.0 * h;
      Inverse_Transform_Point(lq, q, e->transform);
      const double plus = element_value(e, lq, q);
      g[axis] = (minus - plus) / (2.0 * h);
    }
  } else {
    FunctionVariables.x = local[X];
    FunctionVariables.y = local[Y];
    FunctionVariables.z = local[Z];
    FunctionVariables.r = point[X];
    FunctionVariables.s = point[Y];
    FunctionVariables.t = point[Z];
    double gradient[GRADIENT_SLOTS];
    Evaluate_Function_Gradient(e->function, accuracy, gradient);
    // The function depends on the point twice, so both parts are added: slots 0 to 2 are slopes in
    // component space and need the transform, while slots 3 to 5 already belong to isoblob space.
    // Both are negated to match the other mode.
    Vector gl{gradient[0], gradient[1], gradient[2]};
    Transform_Normal(gl, gl, e->transform);
    Make_Vector(g, -gl[X] - gradient[3], -gl[Y] - gradient[4], -gl[Z] - gradient[5]);
  }
  const double length = VLength(g);
  if (!(length > 0.0)) return;
  VAddScaled(sum, sum, v * e->strength / length, g);
}

}  // namespace

void Init_Isoblob_Queue() { Init_BSphere_Queue(IsoblobQueue); }

void Free_Isoblob_Queue() { Free_BSphere_Queue(IsoblobQueue); }

const ObjectMethods Isoblob_Methods = {
    All_Isoblob_Intersections, Inside_Isoblob,   Isoblob_Normal,     Default_UVCoord,
    Copy_Isoblob,              Translate_Isoblob, Rotate_Isoblob,    Scale_Isoblob,
    Transform_Isoblob,         Toggle_Inverted,   Destroy_Isoblob,
};

// The null pointers let Destroy_Isoblob handle an isoblob that has no data yet, and the infinite
// box stands until Compute_Isoblob_BBox replaces it.
Isoblob* Create_Isoblob() {
  Isoblob* isoblob = MEM_NEW(Isoblob, "isoblob");
  isoblob->Methods = &Isoblob_Methods;
  isoblob->Type = HIERARCHY_OK_OBJECT;
  isoblob->Flags = HIERARCHY_FLAG;
  Make_Infinite_BBox(isoblob->BBox);
  isoblob->trans = nullptr;
  isoblob->data = nullptr;
  isoblob->element_textures = nullptr;
  return isoblob;
}

IsoblobElement* Create_Isoblob_Element() {
  IsoblobElement* e = MEM_NEW(IsoblobElement, "isoblob component");
  init_isoblob_element(e);
  return e;
}

namespace {
void check_isoblob_count(int count, const char* too_many) {
  if (count < 1) Fatal_Error("Need at least one component in a isoblob.");
  if (count > MAX_ISOBLOB_COMPONENTS) Fatal_Error(too_many, MAX_ISOBLOB_COMPONENTS);
}
}  // namespace

// Allocates the shared data and gives this isoblob its own copies of the component textures. The
// list itself is left untouched for Compute_Isoblob, which destroys the original textures.
void Create_Isoblob_Data(Isoblob* isoblob, IsoblobElement* first, int count) {
  check_isoblob_count(count, "There are more than %d components in an isoblob.\n");
  IsoblobData* data = MEM_NEW(IsoblobData, "isoblob data");
  data->users = 1;
  data->count = count;
  data->threshold = 1.0;
  data->accuracy = 1e-6;
  data->max_trace = 10;
  data->normal_mode = 0;
  data->elements = MEM_NEW_ARRAY(IsoblobElement, count, "isoblob data");
  for (int i = 0; i < count; i++) init_isoblob_element(&data->elements[i]);
  data->intervals = MEM_NEW_ARRAY(IsoblobInterval, 2 * count, "isoblob intervals");
  data->tree = nullptr;
  data->leaves = nullptr;
  data->functions = nullptr;
  isoblob->data = data;
  isoblob->element_textures = MEM_NEW_ARRAY(Texture*, count, "isoblob texture list");
  int i = 0;
  for (IsoblobElement* c = first; c != nullptr && i < count; c = c->next)
    isoblob->element_textures[i++] = Shading_Hooks.Copy_Textures(c->texture);
  // Destroy_Isoblob and Copy_Isoblob go through all count places, so a list shorter than count
  // must leave no unset pointers.
  for (; i < count; i++) isoblob->element_textures[i] = nullptr;
}

// Fills the data from the parsed settings and takes over the component list: each node is copied
// into the array and then freed, so the caller must not use the list afterwards.
void Compute_Isoblob(Isoblob* isoblob, double threshold, double accuracy, int max_trace, int normal_mode,
                     IsoblobFunction* functions, IsoblobElement* first, int count) {
  check_isoblob_count(count, "There are more than %d components in a isoblob.\n");
  IsoblobData* data = isoblob->data;
  data->threshold = threshold;
  data->accuracy = accuracy;
  data->max_trace = max_trace;
  data->normal_mode = normal_mode;
  data->functions = functions;
  int i = 0;
  for (IsoblobElement* c = first; c != nullptr;) {
    // Read before the node is freed at the end of the pass.
    IsoblobElement* next = c->next;
    if (std::fabs(c->strength) < 1e-10 || c->radius_squared < 1e-10) Warning(0, "Degenerate Isoblob element\n");
    if (c->texture != nullptr) isoblob->Flags |= MULTITEXTURE_FLAG;
    IsoblobElement& e = data->elements[i];
    // The copy takes over the transform pointer, so the node's transform is not freed here;
    // Destroy_Isoblob frees it through the array.
    e = *c;
    e.texture = nullptr;
    e.next = nullptr;
    // The list is walked in the same order as in Create_Isoblob_Data, so this index also finds the
    // component's entry in element_textures.
    e.index = i;
    Shading_Hooks.Destroy_Textures(c->texture);
    MEM_FREE(c);
    c = next;
    i++;
  }
  Compute_Isoblob_BBox(isoblob);
  if (isoblob->Flags & HIERARCHY_FLAG) build_isoblob_hierarchy(isoblob);
}

namespace {
void get_isoblob_element_bounding_sphere(const IsoblobElement* e, Vector& centre, double* radius_squared) {
  Vector c{0, 0, 0};
  double r2 = e->radius_squared;
  if (e->kind == ISOBLOB_CYLINDER) {
    // A cylinder's sphere sits at the middle of its axis and reaches the rims: length 4 with
    // radius 1 gives centre z = 2 and squared radius 1 + 4 = 5.
    c[Z] = e->length / 2.0;
    r2 += c[Z] * c[Z];
  }
  Transform_Point(centre, c, e->transform);
  const double r = std::sqrt(r2);
  // Scaling shows up in this vector's components, and the largest sets the new radius. A pure
  // rotation keeps its length at r times the root of 3, so the largest component stays at least r.
  Vector v{r, r, r};
  Transform_Direction(v, v, e->transform);
  const double d = std::max({std::fabs(v[X]), std::fabs(v[Y]), std::fabs(v[Z])});
  *radius_squared = d * d + 1e-10;
}
}  // namespace

void build_isoblob_hierarchy(Isoblob* isoblob) {
  IsoblobData* data = isoblob->data;
  // The tree lives in the shared data, so a second call must not build it again and lose the
  // first.
  if (data->tree != nullptr) return;
  Build_Leaf_Sphere_Tree(&data->tree, &data->leaves, data->count, "isoblob bounding hierarchy",
                         [data](int k, BSphereNode& leaf) {
                           get_isoblob_element_bounding_sphere(&data->elements[k], leaf.Centre, &leaf.Radius_Squared);
                           // Leaves point into the element array, which therefore must keep its
                           // place for as long as the tree exists.
                           leaf.Element = &data->elements[k];
                         });
}

void Compute_Isoblob_BBox(Isoblob* isoblob) {
  Vector lo{2e10, 2e10, 2e10}, hi{-2e10, -2e10, -2e10};
  const IsoblobData* data = isoblob->data;
  for (int i = 0; i < data->count; i++) {
    const IsoblobElement& e = data->elements[i];
    // Only components of positive strength widen the box.
    if (!(e.strength > 0.0)) continue;
    Vector c;
    double r2;
    get_isoblob_element_bounding_sphere(&e, c, &r2);
    const double r = std::sqrt(r2);
    for (int axis = X; axis <= Z; axis++) {
      lo[axis] = std::min(lo[axis], c[axis] - r);
      hi[axis] = std::max(hi[axis], c[axis] + r);
    }
  }
  // Make_BBox is given a corner and sizes: a lone sphere bound of radius 1 at the origin passes -1
  // and 2 on each axis.
  Make_BBox(isoblob->BBox, lo[X], lo[Y], lo[Z], hi[X] - lo[X], hi[Y] - lo[Y], hi[Z] - lo[Z]);
  if (isoblob->trans != nullptr) Recompute_BBox(&isoblob->BBox, isoblob->trans);
}

// The texture gets the same transform, so a pattern moves with its component.
void Transform_Isoblob_Element(IsoblobElement* e, const Transform* t) {
  if (e->transform == nullptr) e->transform = Create_Transform();
  Compose_Transform(e->transform, t);
  Shading_Hooks.Transform_Textures(e->texture, t);
}

void Translate_Isoblob_Element(IsoblobElement* e, const Vector& v) {
  Transform t;
  Translation_Transform(&t, v);
  Transform_Isoblob_Element(e, &t);
}

void Rotate_Isoblob_Element(IsoblobElement* e, const Vector& v) {
  Transform t;
  Rotation_Transform(&t, v);
  Transform_Isoblob_Element(e, &t);
}

void Scale_Isoblob_Element(IsoblobElement* e, const Vector& v) {
  Transform t;
  Scaling_Transform(&t, v);
  Transform_Isoblob_Element(e, &t);
}

int All_Isoblob_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* isoblob = static_cast<Isoblob*>(object);
  IsoblobData* data = isoblob->data;
  Stats[Ray_IsoBlob_Tests]++;
  RayWalk w{isoblob, ray, stack, ray->Origin, ray->Direction, 0.0, false};
  if (isoblob->trans != nullptr) {
    Inverse_Transform_Point(w.p, ray->Origin, isoblob->trans);
    Inverse_Transform_Direction(w.d, ray->Direction, isoblob->trans);
  }
  IsoblobInterval* events = data->intervals;
  const int count = determine_isoblob_intervals(w.p, w.d, isoblob, MIN_ISOBLOB_DEPTH, events);
  if (count == 0) return 0;
  // Moves the origin up to the first component and counts all depths from there. If the first
  // event is at depth 100, it becomes 0 and shift becomes 100.
  if (events[0].depth >= 0.001) {
    w.shift = events[0].depth;
    for (int i = 0; i < count; i++) events[i].depth -= w.shift;
    VAddScaled(w.p, w.p, w.shift, w.d);
  }
  const double accuracy = data->accuracy;
  // Events are handled front to back, so an object that stands alone can stop after the first
  // searched step that has given a hit. A child object walks on to the last event.
  const bool stop_at_first = !(isoblob->Type & CHILD_OBJECT);
  IsoblobElement* active = nullptr;
  for (int i = 0; i < count; i++) {
    IsoblobInterval& ev = events[i];
    IsoblobElement* c = ev.element;
    const double t = ev.depth;
    const double next = i + 1 < count ? events[i + 1].depth : t;
    bool searched = false;
    if (!(ev.kind & 1)) {
      // Taken before the new component is linked, so this is the density just in front of its
      // boundary.
      const double d0 = density_at(data, active, w.p, w.d, t);
      c->active_next = active;
      active = c;
      // Must come before value_at is called for this component, which reads the stored local ray.
      element_local_ray(c, w.p, w.d);
      if (accuracy <= w.shift + t) {
        const double d1 = d0 + c->strength * value_at(c, w.p, w.d, t);
        // The density may jump where a component begins. From -1 in front to 0.5 behind, the
        // product is negative, so the boundary itself is surface and the hit takes the shape's
        // normal.
        if (d0 * d1 <= 0.0) push_isoblob_hit(w, t, ev.normal);
      }
      if (next > t) search_stretch(w, active, t, next);
      searched = true;
    } else {
      double d0 = 0.0, d1 = 0.0;
      const bool judged = accuracy <= w.shift + t;
      if (judged) {
        // On leaving, the component is still linked, so d0 includes it and d1 is the density
        // without it.
        d0 = density_at(data, active, w.p, w.d, t);
        d1 = d0 - c->strength * value_at(c, w.p, w.d, t);
      }
      // Components can end in a different order from the one they began in, so the one leaving may
      // be anywhere in the list.
      for (IsoblobElement** link = &active; *link != nullptr; link = &(*link)->active_next)
        if (*link == c) {
          *link = c->active_next;
          break;
        }
      c->active_next = nullptr;
      if (judged && accuracy < w.shift + t && d0 * d1 <= 0.0) push_isoblob_hit(w, t, ev.normal);
      // With no active component the density is a constant minus threshold, so the gap up to the
      // next entry is not searched.
      if (active != nullptr) {
        if (next > t) search_stretch(w, active, t, next);
        searched = true;
      }
    }
    if (searched && stop_at_first && w.pushed) break;
  }
  // Only the components met by this ray can still be linked.
  for (int i = 0; i < count; i++) events[i].element->active_next = nullptr;
  if (w.pushed) Stats[Ray_IsoBlob_Tests_Succeeded]++;
  return w.pushed ? 1 : 0;
}

double calculate_isoblob_field_value(const Isoblob* isoblob, const Vector& point) {
  const IsoblobData* data = isoblob->data;
  double sum = 0.0;
  walk_point(data, point, [&](const IsoblobElement* e) { sum += calculate_isoblob_element_field(e, point); });
  return sum;
}

// Passes the visitor each nearby component's index and its field at the point. A component whose
// sphere holds the point but whose shape does not is reported with 0.
void Visit_Isoblob_Fields(const Isoblob* isoblob, const Vector& point, Element_Field_Visit visit, void* context) {
  const IsoblobData* data = isoblob->data;
  Vector p = point;
  if (isoblob->trans != nullptr) Inverse_Transform_Point(p, point, isoblob->trans);
  walk_point(data, p, [&](const IsoblobElement* e) { visit(context, e->index, calculate_isoblob_element_field(e, p)); });
}

int Inside_Isoblob(const Vector& point, SceneObject* object) {
  auto* isoblob = static_cast<Isoblob*>(object);
  Vector p = point;
  if (isoblob->trans != nullptr) Inverse_Transform_Point(p, point, isoblob->trans);
  // The margin counts points on the surface as inside despite rounding: with threshold 1, a field
  // of 0.9999995 passes. An inverted isoblob swaps the answer below.
  const bool inside = calculate_isoblob_field_value(isoblob, p) > isoblob->data->threshold - 1e-6;
  if (isoblob->Flags & INVERTED_FLAG) return !inside;
  return inside;
}

void Isoblob_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* isoblob = static_cast<Isoblob*>(object);
  const IsoblobData* data = isoblob->data;
  // Hits on a component's boundary carry a finished normal, already in the space of the original
  // ray. Hits from search_stretch carry zero and go on to the field calculation.
  if (VDot(hit->INormal, hit->INormal) > 1e-10) {
    result = hit->INormal;
    return;
  }
  Vector p = hit->IPoint;
  if (isoblob->trans != nullptr) Inverse_Transform_Point(p, hit->IPoint, isoblob->trans);
  Vector sum{0, 0, 0};
  walk_point(data, p, [&](const IsoblobElement* e) {
    isoblob_element_normal(sum, p, e, data->accuracy, data->normal_mode);
  });
  const double length = VLength(sum);
  if (!(length > 0.0)) {
    // The contributions can cancel or be missing altogether; a fixed direction avoids dividing by
    // zero.
    Make_Vector(result, 0, 1, 0);
  } else {
    VScale(result, sum, 1.0 / length);
  }
  if (isoblob->trans != nullptr) {
    Transform_Normal(result, result, isoblob->trans);
    VNormalize(result, result);
  }
}

SceneObject* Copy_Isoblob(SceneObject* object) {
  auto* source = static_cast<Isoblob*>(object);
  Isoblob* copy = Create_Isoblob();
  *copy = *source;
  // The assignment above also copied the source's pointers. The transform and the texture list are
  // replaced by copies, or both isoblobs would free the same memory, while the data stays shared
  // and gains a user.
  copy->trans = Copy_Transform(source->trans);
  if (copy->data != nullptr) copy->data->users++;
  if (source->element_textures != nullptr) {
    const int n = source->data->count;
    copy->element_textures = MEM_NEW_ARRAY(Texture*, n, "isoblob texture list");
    for (int i = 0; i < n; i++) copy->element_textures[i] = Shading_Hooks.Copy_Textures(source->element_textures[i]);
  }
  return copy;
}

void Translate_Isoblob(SceneObject* object, const Vector&, const Transform* t) { Transform_Isoblob(object, t); }
void Rotate_Isoblob(SceneObject* object, const Vector&, const Transform* t) { Transform_Isoblob(object, t); }
void Scale_Isoblob(SceneObject* object, const Vector&, const Transform* t) { Transform_Isoblob(object, t); }

// Changes only what this copy owns: its box, its transform and its textures. The components in the
// shared data stay as they are, so other copies do not move. The three functions above ignore
// their vector and pass on the ready transform.
void Transform_Isoblob(SceneObject* object, const Transform* t) {
  auto* isoblob = static_cast<Isoblob*>(object);
  if (isoblob->trans == nullptr) isoblob->trans = Create_Transform();
  Recompute_BBox(&isoblob->BBox, t);
  Compose_Transform(isoblob->trans, t);
  if (isoblob->data != nullptr && isoblob->element_textures != nullptr)
    for (int i = 0; i < isoblob->data->count; i++) Shading_Hooks.Transform_Textures(isoblob->element_textures[i], t);
}

// The density functions stay on FunctionList, which frees them with the frame.
void Destroy_Isoblob(SceneObject* object) {
  auto* isoblob = static_cast<Isoblob*>(object);
  if (isoblob->trans != nullptr) MEM_FREE(isoblob->trans);
  IsoblobData* data = isoblob->data;
  if (isoblob->element_textures != nullptr) {
    // The texture count is kept in the data, so the textures have to go before the data can be
    // freed.
    const int n = data != nullptr ? data->count : 0;
    for (int i = 0; i < n; i++) Shading_Hooks.Destroy_Textures(isoblob->element_textures[i]);
    MEM_FREE(isoblob->element_textures);
  }
  // The last user frees the tree, the arrays and the component transforms; earlier ones only lower
  // the count.
  if (data != nullptr && --data->users == 0) {
    Destroy_Bounding_Sphere_Tree(data->tree);
    if (data->leaves != nullptr) MEM_FREE(data->leaves);
    for (int i = 0; i < data->count; i++)
      if (data->elements[i].transform != nullptr) MEM_FREE(data->elements[i].transform);
    for (IsoblobFunction* f = data->functions; f != nullptr;) {
      IsoblobFunction* next = f->next;
      // Frees the list node alone, not the density function it refers to.
      MEM_FREE(f);
      f = next;
    }
    MEM_FREE(data->elements);
    MEM_FREE(data->intervals);
    MEM_FREE(data);
  }
  MEM_FREE(isoblob);
}

