/*
 * Finds where rays meet the surface on which the summed fields of spheres, ellipsoids and
 * round-capped cylinders equal a threshold, and answers inside, normal and field queries for it.
 * Setup runs in order: Create_Blob_Data sizes the arrays and copies textures from a component
 * list, then Compute_Blob turns that list into elements, frees it, and builds the bounding box and
 * sphere tree. A ray test sorts the depths at which elements are entered and left, keeps a running
 * sum of their quartics, and solves it segment by segment. Point queries walk the same tree and
 * add up element fields. Copies of a blob share one BlobData counted by Users, while each has its
 * own transform and textures.
 */
#include "shapes/blob.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/bsphere.h"
#include "core/hooks.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/polynomial.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "core/transform.h"

BSphereQueue BlobQueue = {nullptr, 1024, "blob queue", "Blob queue overflow!\n"};

namespace {

constexpr int MAX_BLOB_ELEMENTS = 1000000;
constexpr double BLOB_MIN_DEPTH = 0.01;       // nearer roots belong to the surface the ray left
constexpr double START_TOLERANCE = 0.001;     // a first entry this near is taken as the origin
constexpr double MAX_DISTANCE = 1.0e7;
constexpr double DEPTH_TOLERANCE = 1.0e-10;   // entries closer than this share one segment
constexpr double ROOT_TOLERANCE = 1.0e-11;
// Serves several roles below: the least discriminant that counts as a hit, the test for a ray
// parallel to an axis or plane, and the margin on transformed bounding spheres.
constexpr double GRAZE_TOLERANCE = 1.0e-10;
constexpr double INSIDE_TOLERANCE = 1.0e-6;
constexpr double LIMIT_HUGE = 2.0e10;

template <typename Passes, typename Visit>
void walk_elements(const BlobData* data, Passes&& passes, Visit&& visit) {
  Walk_Elements(BlobQueue, data->Tree, data->Elements, data->Count, passes, visit);
}

// A walk for a point: children whose sphere holds it.
template <typename Visit>
void walk_point(const BlobData* data, const Vector& p, Visit&& visit) {
  walk_elements(data, [&p](const BSphereNode* node) { return BSphere_Holds(node, p); }, visit);
}

// Here d is the squared distance from the element's centre or axis. With the coefficients set in
// Compute_Blob this equals s * (1 - d / Rad2)^2: for s = 1, Rad2 = 4 and d = 2 it gives 1 + 2 *
// (-0.5 + 0.125) = 0.25. It falls smoothly to 0 at d = Rad2 but rises again beyond, so callers
// must cut it off at the radius themselves.
double field(const BlobElement* e, double d) { return e->Coeffs[2] + d * (e->Coeffs[1] + e->Coeffs[0] * d); }

// The point in the element's own space.
void element_point(Vector& local, const Vector& p, const BlobElement* e) {
  if (e->Trans != nullptr) Inverse_Transform_Point(local, p, e->Trans);
  else local = p;
}

// A cylinder has been stored as three elements sharing one transform, under which its axis runs
// along z from 0 to Len. The body answers between those two planes, the base cap below z = 0 and
// the apex cap above z = Len, so together they form one round-ended shape.
double calculate_element_field(const BlobElement* e, const Vector& p) {
  Vector q;
  double d;
  switch (e->Type) {
    case BLOB_SPHERE:
      VSub(q, p, e->Center);
      d = VDot(q, q);
      return d < e->Rad2 ? field(e, d) : 0.0;
    case BLOB_ELLIPSOID:
      element_point(q, p, e);
      VSubEq(q, e->Center);
      d = VDot(q, q);
      return d < e->Rad2 ? field(e, d) : 0.0;
    case BLOB_CYLINDER:
      element_point(q, p, e);
      if (q[Z] < 0.0 || q[Z] > e->Len) return 0.0;
      d = q[X] * q[X] + q[Y] * q[Y];
      return d <= e->Rad2 ? field(e, d) : 0.0;
    case BLOB_BASE_HEMISPHERE:
      element_point(q, p, e);
      if (q[Z] > 0.0) return 0.0;
      d = VDot(q, q);
      return d <= e->Rad2 ? field(e, d) : 0.0;
    case BLOB_APEX_HEMISPHERE:
      element_point(q, p, e);
      q[Z] -= e->Len;
      if (q[Z] < 0.0) return 0.0;
      d = VDot(q, q);
      return d <= e->Rad2 ? field(e, d) : 0.0;
    default:
      return 0.0;
  }
}

double calculate_field_value(const BlobData* data, const Vector& p) {
  double sum = 0.0;
  walk_point(data, p, [&](const BlobElement* e) { sum += calculate_element_field(e, p); });
  return sum;
}

// Adds the element's share of the (outward) gradient at a blob-space point.
void element_normal(Vector& sum, const Vector& p, const BlobElement* e) {
  Vector g;
  double d;
  switch (e->Type) {
    case BLOB_SPHERE:
      VSub(g, p, e->Center);
      d = VDot(g, g);
      if (d >= e->Rad2) return;
      break;
    case BLOB_ELLIPSOID:
      element_point(g, p, e);
      VSubEq(g, e->Center);
      d = VDot(g, g);
      if (d >= e->Rad2) return;
      break;
    case BLOB_CYLINDER:
      element_point(g, p, e);
      if (g[Z] < 0.0 || g[Z] > e->Len) return;
      // The body's field depends only on the distance from the axis, so its gradient has no z
      // part.
      g[Z] = 0.0;
      d = g[X] * g[X] + g[Y] * g[Y];
      if (d > e->Rad2) return;
      break;
    case BLOB_BASE_HEMISPHERE:
      element_point(g, p, e);
      if (g[Z] > 0.0) return;
      d = VDot(g, g);
      if (d > e->Rad2) return;
      break;
    case BLOB_APEX_HEMISPHERE:
      element_point(g, p, e);
      g[Z] -= e->Len;
      if (g[Z] < 0.0) return;
      d = VDot(g, g);
      if (d > e->Rad2) return;
      break;
    default:
      return;
  }
  if (e->Trans != nullptr) Transform_Normal(g, g, e->Trans);
  // The bracket is the derivative of the field by squared distance, negative inside an element of
  // positive strength, hence the minus sign for an outward vector. The constant factor 2 of the
  // true gradient is left out for every element alike, which the normalising in Blob_Normal makes
  // harmless.
  VAddScaled(sum, sum, -(2.0 * e->Coeffs[0] * d + e->Coeffs[1]), g);
}

// The ray in the element's space with a unit direction; returns the length the direction
// had there.
double element_ray(Vector& p, Vector& d, const Vector& origin, const Vector& direction, const BlobElement* e) {
  // Unit length keeps the tolerances in the interval tests comparable between scaled elements.
  // Callers divide their depths by the returned length to get back to blob space: in an element
  // scaled by 2 the length is 0.5, so a depth of 3 there is 6 along the blob-space ray.
  Inverse_Transform_Point(p, origin, e->Trans);
  Inverse_Transform_Direction(d, direction, e->Trans);
  const double len = VLength(d);
  VScaleEq(d, 1.0 / len);
  return len;
}

// Solves the quadratic in its short form, which holds only for a unit direction d. From p = <0, 0,
// -5> along +z to a centre at the origin with rad2 = 4, b is -5 and h is 4, so entry is 3 and exit
// is 7. Both may be negative; callers deal with that.
bool sphere_interval(const Vector& p, const Vector& d, const Vector& centre, double rad2, double* entry,
                     double* exit) {
  Vector w;
  VSub(w, p, centre);
  const double b = VDot(w, d);
  const double h = b * b - VDot(w, w) + rad2;
  if (h < GRAZE_TOLERANCE) return false;
  const double root = std::sqrt(h);
  *entry = -root - b;
  *exit = root - b;
  return true;
}

int intersect_blob_sphere(const Vector& p, const Vector& d, const BlobElement* e, double m, double* entry,
                          double* exit) {
  if (!sphere_interval(p, d, e->Center, e->Rad2, entry, exit)) return 0;
  // Depths below m move to the ray's origin. An origin inside the sphere gives an interval
  // starting at 0, as -1 to 2 becomes 0 to 2; a sphere wholly behind ends as 0 to 0 and is
  // rejected.
  if (*entry < m) *entry = 0.0;
  if (*exit < m) *exit = 0.0;
  return *entry != *exit;
}

int intersect_blob_ellipsoid(const Vector& origin, const Vector& direction, const BlobElement* e, double m,
                             double* entry, double* exit) {
  Vector p, d;
  const double len = element_ray(p, d, origin, direction, e);
  if (!sphere_interval(p, d, e->Center, e->Rad2, entry, exit)) return 0;
  *entry /= len;
  *exit /= len;
  if (*entry < m) *entry = 0.0;
  if (*exit < m) *exit = 0.0;
  return *entry != *exit;
}

// Gathers the depths where the ray pierces the curved side or the two end discs and keeps the
// smallest and largest. Since a cylinder is convex, these two bound the whole stretch inside it.
int intersect_blob_cylinder(const Vector& origin, const Vector& direction, const BlobElement* e, double m,
                            double* entry, double* exit) {
  Vector p, d;
  const double len = element_ray(p, d, origin, direction, e);
  // Starting with lo above hi makes a ray that pierces nothing fail the final lo < hi test.
  double lo = LIMIT_HUGE, hi = -LIMIT_HUGE;
  auto extend = [&](double t) {
    if (t < lo) lo = t;
    if (t > hi) hi = t;
  };
  const double a = d[X] * d[X] + d[Y] * d[Y];
  // A ray parallel to the axis never crosses the side, and dividing by a near 0 would give useless
  // depths; the end discs alone decide then. The test on d[Z] below does the reverse for rays
  // parallel to the discs.
  if (a > GRAZE_TOLERANCE) {
    const double b = p[X] * d[X] + p[Y] * d[Y];
    const double disc = b * b - a * (p[X] * p[X] + p[Y] * p[Y] - e->Rad2);
    if (disc > GRAZE_TOLERANCE) {
      const double root = std::sqrt(disc);
      for (const double t : {(-b - root) / a, (-b + root) / a}) {
        const double z = p[Z] + t * d[Z];
        if (z >= 0.0 && z <= e->Len) extend(t);
      }
    }
  }
  if (std::fabs(d[Z]) > GRAZE_TOLERANCE) {
    for (const double plane : {0.0, e->Len}) {
      const double t = (plane - p[Z]) / d[Z];
      const double x = p[X] + t * d[X], y = p[Y] + t * d[Y];
      if (x * x + y * y <= e->Rad2) extend(t);
    }
  }
  lo /= len;
  hi /= len;
  if (lo < m) lo = 0.0;
  if (hi < m) hi = 0.0;
  if (!(lo < hi)) return 0;
  *entry = lo;
  *exit = hi;
  return 1;
}

// Intersects the full sphere first, then keeps the half beyond the cap's flat face. Shifting p by
// Len puts the apex cap's centre at the origin too, so both caps share the same code and differ
// only in the sign of z they accept.
int intersect_blob_hemisphere(const Vector& origin, const Vector& direction, const BlobElement* e, double m,
                              double* entry, double* exit) {
  Vector p, d;
  const double len = element_ray(p, d, origin, direction, e);
  const bool apex = e->Type == BLOB_APEX_HEMISPHERE;
  if (apex) p[Z] -= e->Len;
  const double b = VDot(p, d);
  const double h = e->Rad2 + b * b - VDot(p, p);
  if (h < GRAZE_TOLERANCE) return 0;
  const double root = std::sqrt(h);
  double t1 = -b - root, t2 = root - b;
  auto in_cap = [&](double t) {
    const double z = p[Z] + t * d[Z];
    return apex ? z > 0.0 : z < 0.0;
  };
  const bool in1 = in_cap(t1), in2 = in_cap(t2);
  if (!in1 && !in2) return 0;
  // With one crossing in the cap and one outside, the ray passes through the flat face, and that
  // depth replaces the outside one. The ends lie on different sides of z = 0, so d[Z] is not 0.
  // For a base cap with Rad2 = 4 and a ray from z = -5 along +z, the sphere gives 3 to 7 and the
  // face 5, leaving 3 to 5.
  if (in1 != in2) {
    double v = -p[Z] / d[Z];
    if (v < m) v = 0.0;
    if (in1) t2 = v;
    else t1 = v;
  }
  t1 /= len;
  t2 /= len;
  // A crossing behind the near end leaves nothing of the cap on the ray.
  if (!(t1 < t2)) return 0;
  *entry = t1;
  *exit = t2;
  return 1;
}

int intersect_blob_element(const Vector& p, const Vector& d, const BlobElement* e, double m, double* entry,
                           double* exit) {
  Stats[Blob_Element_Tests]++;
  *entry = LIMIT_HUGE;
  *exit = -LIMIT_HUGE;
  int found = 0;
  switch (e->Type) {
    case BLOB_SPHERE: found = intersect_blob_sphere(p, d, e, m, entry, exit); break;
    case BLOB_ELLIPSOID: found = intersect_blob_ellipsoid(p, d, e, m, entry, exit); break;
    case BLOB_CYLINDER: found = intersect_blob_cylinder(p, d, e, m, entry, exit); break;
    case BLOB_BASE_HEMISPHERE:
    case BLOB_APEX_HEMISPHERE: found = intersect_blob_hemisphere(p, d, e, m, entry, exit); break;
    default: break;
  }
  if (found) Stats[Blob_Element_Tests_Succeeded]++;
  return found;
}

// Puts an element's entry and exit into the depth-sorted list.
void insert_blob_interval(BlobElement* e, double entry, double exit, BlobInterval* list, int* count) {
  // Keeps the list ordered by depth with two records per element, the reason Create_Blob_Data
  // allocates 2 * elements. Adding 4 to 8 to a list holding 2 and 6 yields 2, 4, 6, 8.
  int n = *count;
  int i = 0;
  while (i < n && list[i].Depth < entry) i++;
  std::memmove(&list[i + 1], &list[i], sizeof(BlobInterval) * static_cast<size_t>(n - i));
  // An entry carries the element's type and an exit the type plus one. All_Blob_Intersections
  // tells them apart by the lowest bit, so the element type constants must be even.
  list[i] = BlobInterval{e->Type, entry, e};
  n++;
  // Searching from just past the new entry guarantees that an element's exit never comes before
  // its own entry, even at equal depths. Otherwise its quartic would be subtracted before it was
  // computed.
  int j = i + 1;
  while (j < n && list[j].Depth < exit) j++;
  std::memmove(&list[j + 1], &list[j], sizeof(BlobInterval) * static_cast<size_t>(n - j));
  list[j] = BlobInterval{e->Type + 1, exit, e};
  *count = n + 1;
}

int determine_blob_intervals(const Vector& p, const Vector& d, const BlobData* data, double m,
                             BlobInterval* list) {
  int count = 0;
  walk_elements(
      data,
      [&](const BSphereNode* node) {
        Stats[Blob_Bound_Tests]++;
        Vector w;
        VSub(w, node->Centre, p);
        const double along = VDot(w, d);
        // Squared distance of the sphere's centre from the ray's line, by Pythagoras, so d must be
        // of unit length. Spheres behind the origin can pass as well; this only prunes the walk,
        // and the element tests set the depths.
        if (VDot(w, w) - along * along > node->Radius_Squared) return false;
        Stats[Blob_Bound_Tests_Succeeded]++;
        return true;
      },
      [&](BlobElement* e) {
        double entry, exit;
        if (intersect_blob_element(p, d, e, m, &entry, &exit)) insert_blob_interval(e, entry, exit, list, &count);
      });
  return count;
}

// The element's quartic along the ray p + t d (d of unit length, in blob space).
void compute_element_poly(BlobElement* e, const Vector& p, const Vector& d) {
  double A, B, S;
  if (e->Type == BLOB_SPHERE) {
    Vector w;
    VSub(w, p, e->Center);
    A = 1.0;
    B = VDot(w, d);
    S = VDot(w, w);
  } else {
    Vector q, v;
    // The direction is deliberately not normalised here, unlike in element_ray: t then still
    // measures blob-space length, so the quartics of differently transformed elements can be added
    // together.
    Inverse_Transform_Point(q, p, e->Trans);
    Inverse_Transform_Direction(v, d, e->Trans);
    switch (e->Type) {
      case BLOB_ELLIPSOID:
        VSubEq(q, e->Center);
        break;
      case BLOB_CYLINDER:
        // Dropping z leaves the distance from the axis, which is all that the body's field depends
        // on.
        q[Z] = v[Z] = 0.0;
        break;
      case BLOB_BASE_HEMISPHERE:
        break;
      case BLOB_APEX_HEMISPHERE:
        q[Z] -= e->Len;
        break;
      default:
        Fatal_Error("Unknown blob component in All_Blob_Intersections().\n");
    }
    A = VDot(v, v);
    B = VDot(q, v);
    S = VDot(q, q);
  }
  // The squared distance along the ray is A t^2 + 2 B t + S; putting it into c2 d^2 + c1 d + c0
  // gives these five terms, highest power first. With s = 1, Rad2 = 4 and a ray starting on the
  // sphere towards its centre, A = 1, B = -2 and S = 4 give 1/16, -1/2, 1, 0, 0. At t = 2, the
  // centre, that sums to 1 - 4 + 4 = 1, the full strength.
  const double c2 = e->Coeffs[0], c1 = e->Coeffs[1], c0 = e->Coeffs[2];
  e->Poly[0] = c2 * A * A;
  e->Poly[1] = 4.0 * c2 * A * B;
  e->Poly[2] = 2.0 * c2 * (A * S + 2.0 * B * B) + c1 * A;
  e->Poly[3] = 2.0 * B * (2.0 * c2 * S + c1);
  e->Poly[4] = S * (c1 + c2 * S) + c0;
}

// Whether the quartic q can change sign on [t0, t1]: the Bernstein coefficients of q over
// the segment bound it, so when they all have one sign it has no root there.
bool segment_may_cross(const double q[5], double t0, double t1) {
  // The quartic is first expanded about t0 (v0 to v3 are its Taylor coefficients), then scaled so
  // that the segment becomes 0 to 1, and last converted to Bernstein form. A true result only
  // means that a root is possible: t^2 - t + 0.3 on 0 to 1 has a negative middle coefficient,
  // about -0.03, yet no real root. The solver settles such cases.
  const double dt = t1 - t0;
  const double v0 = (((q[0] * t0 + q[1]) * t0 + q[2]) * t0 + q[3]) * t0 + q[4];
  const double v1 = ((4.0 * q[0] * t0 + 3.0 * q[1]) * t0 + 2.0 * q[2]) * t0 + q[3];
  const double v2 = (6.0 * q[0] * t0 + 3.0 * q[1]) * t0 + q[2];
  const double v3 = 4.0 * q[0] * t0 + q[1];
  const double a0 = v0;
  const double a1 = dt * v1;
  const double a2 = dt * dt * v2;
  const double a3 = dt * dt * dt * v3;
  const double a4 = dt * dt * dt * dt * q[0];
  const double b[5] = {a0, a0 + a1 / 4.0, a0 + a1 / 2.0 + a2 / 6.0, a0 + 0.75 * a1 + a2 / 2.0 + a3 / 4.0,
                       a0 + a1 + a2 + a3 + a4};
  bool all_above = true, all_below = true;
  for (const double v : b) {
    if (v < 0.0) all_above = false;
    if (v > 0.0) all_below = false;
  }
  return !(all_above || all_below);
}

// An upper bound of the square of the largest factor by which the linear part of a
// transform stretches a vector: the largest absolute row sum of L L^T or of L^T L bounds
// their largest eigenvalue, and is exact when the transform scales along axes and turns
// (in either order).  A sphere of radius r is thus held by one of radius r times the root.
double largest_stretch_squared(const Matrix& m) {
  double best = HUGE_VAL;
  for (int form = 0; form < 2; form++) {
    double worst = 0.0;
    for (int i = 0; i < 3; i++) {
      double row = 0.0;
      for (int j = 0; j < 3; j++) {
        double g = 0.0;
        for (int k = 0; k < 3; k++) g += form == 0 ? m[i][k] * m[j][k] : m[k][i] * m[k][j];
        row += std::fabs(g);
      }
      if (row > worst) worst = row;
    }
    // Each form gives a valid bound, so the smaller one is kept. For a stretch by 2 along one axis
    // combined with a 30 degree turn, one form gives exactly 4 and the other about 4.55.
    if (worst < best) best = worst;
  }
  return best;
}

// Bounding sphere of an element in blob space.
void get_element_bounding_sphere(const BlobElement* e, Vector& centre, double* radius2) {
  double r2;
  switch (e->Type) {
    case BLOB_SPHERE:
    case BLOB_ELLIPSOID:
      centre = e->Center;
      r2 = e->Rad2;
      break;
    case BLOB_CYLINDER:
      Make_Vector(centre, 0.0, 0.0, 0.5 * e->Len);
      // The sphere sits at the middle of the axis and reaches the rims of the end discs: Len = 6
      // and Rad2 = 16 give 9 + 16 = 25, a radius of 5. The rounded ends need no room here because
      // the caps are elements with spheres of their own.
      r2 = 0.25 * e->Len * e->Len + e->Rad2;
      break;
    case BLOB_BASE_HEMISPHERE:
      Make_Vector(centre, 0.0, 0.0, 0.0);
      r2 = e->Rad2;
      break;
    case BLOB_APEX_HEMISPHERE:
      Make_Vector(centre, 0.0, 0.0, e->Len);
      r2 = e->Rad2;
      break;
    default:
      Make_Vector(centre, 0.0, 0.0, 0.0);
      r2 = 0.0;
      break;
  }
  if (e->Trans != nullptr) {
    Transform_Point(centre, centre, e->Trans);
    // The stretch factor is already squared, as r2 is. The small addition leaves room for
    // rounding.
    r2 = r2 * largest_stretch_squared(e->Trans->Matrix) + GRAZE_TOLERANCE;
  }
  *radius2 = r2;
}

void build_blob_hierarchy(Blob* blob) {
  BlobData* data = blob->Data;
  // Leaf k describes element k and keeps a pointer into data->Elements, so the elements must be
  // stored before this runs and the array must not move afterwards.
  Build_Leaf_Sphere_Tree(&data->Tree, &data->Leaves, data->Count, "blob bounding hierarchy",
                         [data](int k, BSphereNode& leaf) {
                           get_element_bounding_sphere(&data->Elements[k], leaf.Centre, &leaf.Radius_Squared);
                           leaf.Element = &data->Elements[k];
                         });
}

int count_elements(const BlobComponent* first, int count) {
  if (count < 1) Fatal_Error("Need at least one component in a blob.");
  long elements = 0;
  // A cylinder counts as three elements, its body and two caps, so the limit applies to elements
  // and not to components: 333334 cylinders make 1000002 and are refused. The total comes from
  // walking the list; the count argument is only checked to be at least 1.
  for (const BlobComponent* c = first; c != nullptr; c = c->Next) elements += (c->Type == BLOB_CYLINDER) ? 3 : 1;
  if (elements > MAX_BLOB_ELEMENTS)
    Fatal_Error("There are more than %d components in a blob.\n", MAX_BLOB_ELEMENTS);
  return static_cast<int>(elements);
}

// Gives a component without a transform one of its own and makes it an ellipsoid. A component that
// already has a transform keeps its type, so a cylinder with one stays a cylinder.
void make_component_ellipsoid(BlobComponent* c) {
  if (c->Trans != nullptr) return;
  c->Type = BLOB_ELLIPSOID;
  c->Trans = Create_Transform();
}

}  // namespace

const ObjectMethods Blob_Methods = {
    All_Blob_Intersections, Inside_Blob,   Blob_Normal, Default_UVCoord, Copy_Blob,    Translate_Blob,
    Rotate_Blob,            Scale_Blob,    Transform_Blob, Toggle_Inverted, Destroy_Blob,
};

void Init_Blob_Queue() { Init_BSphere_Queue(BlobQueue); }

void Free_Blob_Queue() { Free_BSphere_Queue(BlobQueue); }

void Translate_Blob_Element(BlobComponent* c, const Vector& v) {
  Transform t;
  Translation_Transform(&t, v);
  if (c->Trans != nullptr) {
    // Transform_Blob_Element also transforms the textures, so returning here keeps them from being
    // moved twice. The rotate and scale versions follow the same pattern.
    Transform_Blob_Element(c, &t);
    return;
  }
  VAddEq(c->Center, v);
  Shading_Hooks.Transform_Textures(c->Texture, &t);
}

void Rotate_Blob_Element(BlobComponent* c, const Vector& v) {
  Transform t;
  Rotation_Transform(&t, v);
  if (c->Trans != nullptr) {
    Transform_Blob_Element(c, &t);
    return;
  }
  Transform_Point(c->Center, c->Center, &t);
  Shading_Hooks.Transform_Textures(c->Texture, &t);
}

void Scale_Blob_Element(BlobComponent* c, const Vector& v) {
  Transform t;
  Scaling_Transform(&t, v);
  // Unequal factors turn a sphere into an ellipsoid, which needs a transform. Equal factors leave
  // it a plain sphere, spared the transforms in each test: scaling by 3 triples the centre and
  // takes Rad2 from 4 to 36.
  if (v[X] != v[Y] || v[X] != v[Z]) make_component_ellipsoid(c);
  if (c->Trans != nullptr) {
    Transform_Blob_Element(c, &t);
    return;
  }
  VScaleEq(c->Center, v[X]);
  c->Rad2 *= v[X] * v[X];
  Shading_Hooks.Transform_Textures(c->Texture, &t);
}

void Transform_Blob_Element(BlobComponent* c, const Transform* t) {
  make_component_ellipsoid(c);
  Compose_Transform(c->Trans, t);
  Shading_Hooks.Transform_Textures(c->Texture, t);
}

Blob* Create_Blob() {
  Blob* blob = MEM_NEW(Blob, "blob");
  blob->Methods = &Blob_Methods;
  blob->Type = HIERARCHY_OK_OBJECT | STURM_OK_OBJECT;
  blob->Flags = HIERARCHY_FLAG;
  Make_Infinite_BBox(blob->BBox);
  return blob;
}

BlobComponent* Create_Blob_Element() { return MEM_NEW(BlobComponent, "blob component"); }

// Must run before Compute_Blob, which fills these arrays and then frees the components whose
// textures are copied here.
void Create_Blob_Data(Blob* blob, BlobComponent* first, int count) {
  const int elements = count_elements(first, count);
  BlobData* data = MEM_NEW(BlobData, "blob data");
  data->Users = 1;
  data->Count = elements;
  data->Elements = MEM_NEW_ARRAY(BlobElement, static_cast<size_t>(elements), "blob data");
  // Scratch space for one ray test at a time, overwritten by the next. It belongs to BlobData, so
  // all copies of a blob use the same array.
  data->Intervals = MEM_NEW_ARRAY(BlobInterval, 2 * static_cast<size_t>(elements), "blob intervals");
  blob->Data = data;
  blob->Element_Textures = MEM_NEW_ARRAY(Texture*, static_cast<size_t>(elements), "blob texture list");
  int i = 0;
  for (const BlobComponent* c = first; c != nullptr; c = c->Next) {
    const int copies = (c->Type == BLOB_CYLINDER) ? 3 : 1;
    // A cylinder fills three slots in a row, matching the three elements that Compute_Blob stores
    // for it, so one index serves both arrays.
    for (int k = 0; k < copies; k++) blob->Element_Textures[i++] = Shading_Hooks.Copy_Textures(c->Texture);
  }
}

// Takes over the component list and frees each node as it goes, so the caller must not use the
// list afterwards. Coeffs[2] of a component arrives holding its strength.
void Compute_Blob(Blob* blob, double threshold, BlobComponent* first, int count) {
  count_elements(first, count);
  BlobData* data = blob->Data;
  data->Threshold = threshold;
  int i = 0;
  BlobComponent* next;
  for (BlobComponent* c = first; c != nullptr; c = next) {
    // Read before the node is freed at the end of the loop body.
    next = c->Next;
    const double s = c->Coeffs[2];
    if (std::fabs(s) < GRAZE_TOLERANCE || c->Rad2 < GRAZE_TOLERANCE) Warning(0, "Degenerate Blob element\n");
    if (c->Texture != nullptr) blob->Flags |= MULTITEXTURE_FLAG;
    // These expand s * (1 - d / Rad2)^2 in powers of d, highest first; s = 1 and Rad2 = 4 give
    // 1/16, -1/2 and 1.
    const double coeffs[3] = {s / (c->Rad2 * c->Rad2), -2.0 * s / c->Rad2, s};
    auto store = [&](int16_t type) {
      BlobElement& e = data->Elements[i++];
      // Copies only the element part of the component, pointers included. The three parts of a
      // cylinder therefore hold the same Trans, which Destroy_Blob must free only once.
      e = static_cast<const BlobElement&>(*c);
      e.Type = type;
      std::memcpy(e.Coeffs, coeffs, sizeof coeffs);
    };
    switch (c->Type) {
      case BLOB_SPHERE:
      case BLOB_ELLIPSOID:
        store(c->Type);
        break;
      case BLOB_CYLINDER:
        store(BLOB_CYLINDER);
        store(BLOB_BASE_HEMISPHERE);
        store(BLOB_APEX_HEMISPHERE);
        break;
      default:
        Fatal_Error("Unknown blob component.\n");
    }
    Shading_Hooks.Destroy_Textures(c->Texture);
    MEM_FREE(c);
  }
  for (int k = 0; k < data->Count; k++) data->Elements[k].Index = k;
  Compute_Blob_BBox(blob);
  if (blob->Flags & HIERARCHY_FLAG) build_blob_hierarchy(blob);
}

void Compute_Blob_BBox(Blob* blob) {
  Vector lo, hi;
  Make_Vector(lo, LIMIT_HUGE, LIMIT_HUGE, LIMIT_HUGE);
  Make_Vector(hi, -LIMIT_HUGE, -LIMIT_HUGE, -LIMIT_HUGE);
  const BlobData* data = blob->Data;
  for (int i = 0; i < data->Count; i++) {
    const BlobElement& e = data->Elements[i];
    // An element without positive strength can only lower the field, so it cannot push the surface
    // outwards and need not widen the box.
    if (!(e.Coeffs[2] > 0.0)) continue;
    Vector c;
    double r2;
    get_element_bounding_sphere(&e, c, &r2);
    const double r = std::sqrt(r2);
    for (int a = 0; a < 3; a++) {
      if (c[a] - r < lo[a]) lo[a] = c[a] - r;
      if (c[a] + r > hi[a]) hi[a] = c[a] + r;
    }
  }
  Make_BBox_from_min_max(blob->BBox, lo, hi);
  // An empty box (no element of positive strength) is not refitted: it bounds nothing.
  if (lo[X] <= hi[X]) Recompute_BBox(&blob->BBox, blob->Trans);
}

int All_Blob_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* blob = static_cast<Blob*>(object);
  BlobData* data = blob->Data;
  Stats[Ray_Blob_Tests]++;

  Vector p, d;
  double len = 1.0;
  if (blob->Trans != nullptr) {
    Inverse_Transform_Point(p, ray->Origin, blob->Trans);
    Inverse_Transform_Direction(d, ray->Direction, blob->Trans);
    len = VLength(d);
    VScaleEq(d, 1.0 / len);
  } else {
    // The direction is used as it is with len = 1, so a ray must come with a unit direction; the
    // bounding and sphere tests depend on it.
    p = ray->Origin;
    d = ray->Direction;
  }

  BlobInterval* list = data->Intervals;
  const int count = determine_blob_intervals(p, d, data, BLOB_MIN_DEPTH, list);
  if (count == 0) return 0;

  // Moves the origin to the first entry and makes the listed depths relative to it. Small values
  // of t keep the quartic's coefficients small, which preserves precision for distant blobs.
  double start = list[0].Depth;
  if (start < START_TOLERANCE) start = 0.0;
  for (int i = 0; i < count; i++) list[i].Depth -= start;
  VAddScaled(p, p, start, d);

  // Starting the sum at minus the threshold makes the roots of q the surface itself. Between two
  // neighbouring list records the set of active elements is fixed, so q is valid for that segment
  // only.
  double q[5] = {0.0, 0.0, 0.0, 0.0, -data->Threshold};
  int active = 0;
  bool pushed = false;
  const int sturm = (blob->Flags & STURM_FLAG) ? 1 : 0;
  const bool stop_at_first = !(blob->Type & CHILD_OBJECT);
  for (int i = 0; i < count; i++) {
    BlobElement* e = list[i].Element;
    if (list[i].Kind & 1) {
      // The element's quartic was stored in Poly at its entry and is taken out again here. When no
      // element remains, the stretch up to the next entry is empty and is skipped.
      for (int k = 0; k < 5; k++) q[k] -= e->Poly[k];
      if (--active == 0) continue;
    } else {
      compute_element_poly(e, p, d);
      for (int k = 0; k < 5; k++) q[k] += e->Poly[k];
      active++;
    }
    if (i + 1 >= count) break;
    const double t0 = list[i].Depth, t1 = list[i + 1].Depth;
    // Comes after q has been updated, so even a segment too short to solve leaves the sum right
    // for the next one.
    if (std::fabs(t1 - t0) < DEPTH_TOLERANCE) continue;
    if (!segment_may_cross(q, t0, t1)) continue;
    double roots[4];
    const int n = Solve_Polynomial(4, q, roots, sturm, ROOT_TOLERANCE);
    for (int r = 0; r < n; r++) {
      const double t = roots[r];
      // Outside its segment q describes a different set of elements, so such a root is not on the
      // surface.
      if (t < t0 || t > t1) continue;
      // Undoes the shift of the origin, then the scaling of the direction: t = 2 with start = 10
      // and len = 0.5 is a depth of 24 on the original ray.
      const double depth = (t + start) / len;
      if (!(depth > BLOB_MIN_DEPTH && depth < MAX_DISTANCE)) continue;
      Vector point;
      VAddScaled(point, ray->Origin, depth, ray->Direction);
      if (!Point_In_Clip_List(point, blob->Clip)) continue;
      Intersection& entry = stack->Entries[stack->Top];
      entry.Depth = depth;
      entry.IPoint = point;
      entry.Object = blob;
      entry.Pointer = nullptr;
      Push_Intersection(stack);
      pushed = true;
    }
    // Segments run in order of depth, so the first one with a hit holds the nearest. An object
    // marked CHILD_OBJECT goes on to collect the hits further along as well.
    if (pushed && stop_at_first) break;
  }
  if (pushed) Stats[Ray_Blob_Tests_Succeeded]++;
  return pushed ? 1 : 0;
}

int Inside_Blob(const Vector& point, SceneObject* object) {
  auto* blob = static_cast<Blob*>(object);
  Vector p = point;
  if (blob->Trans != nullptr) Inverse_Transform_Point(p, point, blob->Trans);
  // The tolerance lets a point on the surface count as inside despite rounding. Inversion is
  // applied afterwards, so such a point is outside an inverted blob.
  const bool inside = calculate_field_value(blob->Data, p) > blob->Data->Threshold - INSIDE_TOLERANCE;
  if (blob->Flags & INVERTED_FLAG) return !inside;
  return inside;
}

void Blob_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* blob = static_cast<Blob*>(object);
  Vector p = hit->IPoint;
  if (blob->Trans != nullptr) Inverse_Transform_Point(p, hit->IPoint, blob->Trans);
  Make_Vector(result, 0.0, 0.0, 0.0);
  walk_point(blob->Data, p, [&](const BlobElement* e) { element_normal(result, p, e); });
  const double len = VLength(result);
  // Opposing contributions can cancel, and no element may reach the point; a fixed direction then
  // avoids dividing by 0.
  if (len == 0.0) {
    Make_Vector(result, 1.0, 0.0, 0.0);
  } else {
    VScaleEq(result, 1.0 / len);
  }
  if (blob->Trans != nullptr) {
    Transform_Normal(result, result, blob->Trans);
    // Transform_Normal need not preserve length under scaling, so the result is normalised again.
    VNormalize(result, result);
  }
}

SceneObject* Copy_Blob(SceneObject* object) {
  auto* source = static_cast<Blob*>(object);
  Blob* copy = MEM_NEW(Blob, "blob");
  *copy = *source;
  copy->Trans = Copy_Transform(source->Trans);
  // The plain assignment copied every pointer. The element data stays shared and gains a user,
  // while the transform and textures must be replaced by own copies, since Destroy_Blob frees
  // those for each blob.
  copy->Data->Users++;
  const int n = source->Data->Count;
  copy->Element_Textures = MEM_NEW_ARRAY(Texture*, static_cast<size_t>(n), "blob texture list");
  for (int i = 0; i < n; i++) copy->Element_Textures[i] = Shading_Hooks.Copy_Textures(source->Element_Textures[i]);
  return copy;
}

void Translate_Blob(SceneObject* object, const Vector&, const Transform* t) { Transform_Blob(object, t); }
void Rotate_Blob(SceneObject* object, const Vector&, const Transform* t) { Transform_Blob(object, t); }
void Scale_Blob(SceneObject* object, const Vector&, const Transform* t) { Transform_Blob(object, t); }

void Transform_Blob(SceneObject* object, const Transform* t) {
  auto* blob = static_cast<Blob*>(object);
  if (blob->Trans == nullptr) blob->Trans = Create_Transform();
  // The box already includes earlier transforms, so only the new one is applied. The elements are
  // left alone: changing them would move every copy sharing the data.
  Recompute_BBox(&blob->BBox, t);
  Compose_Transform(blob->Trans, t);
  if (blob->Data != nullptr && blob->Element_Textures != nullptr)
    for (int i = 0; i < blob->Data->Count; i++) Shading_Hooks.Transform_Textures(blob->Element_Textures[i], t);
}

void Destroy_Blob(SceneObject* object) {
  auto* blob = static_cast<Blob*>(object);
  if (blob->Trans != nullptr) MEM_FREE(blob->Trans);
  BlobData* data = blob->Data;
  if (blob->Element_Textures != nullptr) {
    // The number of textures is kept in the shared data, so they must be released before that data
    // can go.
    const int n = data != nullptr ? data->Count : 0;
    for (int i = 0; i < n; i++) Shading_Hooks.Destroy_Textures(blob->Element_Textures[i]);
    MEM_FREE(blob->Element_Textures);
  }
  // Only the last user frees the tree, the elements and the scratch list.
  if (data != nullptr && --data->Users == 0) {
    Destroy_Bounding_Sphere_Tree(data->Tree);
    if (data->Leaves != nullptr) MEM_FREE(data->Leaves);
    for (int i = 0; i < data->Count; i++) {
      BlobElement& e = data->Elements[i];
      // The caps share the body's transform.
      if (e.Trans != nullptr && (e.Type == BLOB_SPHERE || e.Type == BLOB_CYLINDER || e.Type == BLOB_ELLIPSOID))
        MEM_FREE(e.Trans);
      e.Trans = nullptr;
      e.Texture = nullptr;
    }
    MEM_FREE(data->Elements);
    MEM_FREE(data->Intervals);
    MEM_FREE(data);
  }
  MEM_FREE(blob);
}

double Blob_Field_Value(const SceneObject* object, const Vector& point) {
  // Applies no transform, so the point must already be in blob space, unlike the points given to
  // Inside_Blob and Visit_Blob_Fields.
  return calculate_field_value(static_cast<const Blob*>(object)->Data, point);
}

void Visit_Blob_Fields(const Blob* blob, const Vector& point, Element_Field_Visit visit, void* context) {
  Vector p = point;
  if (blob->Trans != nullptr) Inverse_Transform_Point(p, point, blob->Trans);
  // The index passed to visit is the element's place in Elements, and so also in Element_Textures.
  // A reported value can be 0, because an element's bounding sphere may hold points its field does
  // not reach.
  walk_point(blob->Data, p, [&](const BlobElement* e) { visit(context, e->Index, calculate_element_field(e, p)); });
}
