/*
 * Intersects rays with flat and smooth triangles, moves them by transformations and interpolates
 * the smooth one's normal. Compute_Triangle is the centre: it turns the three vertices into the
 * unit normal, plane distance, dominant axis, vertex order and box, and Intersect_Triangle relies
 * on these results for each ray. Whoever changes a vertex therefore has to call it again, as the
 * Translate, Scale and Transform functions do. DEGENERATE_FLAG, once set there, makes both the ray
 * test and the transformations return early, and nothing here clears it.
 */
#include "shapes/triangle.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/memory.h"
#include "core/messages.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shapes/clipped_hit.h"

namespace {

constexpr double DEPTH_TOLERANCE = 1.0e-6;
constexpr double MAX_DISTANCE = 1.0e7;
constexpr double PARALLEL_TOLERANCE = 1.0e-10;
// Widens the box on both sides, so a triangle lying in an axis plane, say z = 0, gets a box 2e-10
// thick instead of a flat one.
constexpr double BOX_SLACK = 1.0e-10;
constexpr double SMOOTH_TOLERANCE = 1.0e-10;
constexpr double DETERMINANT_TOLERANCE = 1.0e-10;

constexpr int AXIS_MASK = 0x3;

// Compares strictly, so ties go to the later axis: (0.5, 0.5, 0.2) gives Y and three equal values
// give Z.
int dominant_axis(double ax, double ay, double az) {
  if (ay < ax) return ax > az ? X : Z;
  return ay > az ? Y : Z;
}

// The two coordinates left when the axis is dropped, in the order x, y, z.
void other_axes(int axis, int& a, int& b) {
  a = (axis == X) ? Y : X;
  b = (axis == Z) ? Y : Z;
}

// The smooth triangle's edge axis and Perp; false when its vertex normals lie on both sides
// of the face.
bool compute_smooth_data(SmoothTriangle* t) {
  const int edge_axis = dominant_axis(std::fabs(t->P3[X] - t->P2[X]), std::fabs(t->P3[Y] - t->P2[Y]),
                                      std::fabs(t->P3[Z] - t->P2[Z]));
  // Bits 0-1 hold the face normal's axis, which Compute_Triangle has stored before this call, so
  // only the bits above are replaced.
  t->Axes = (t->Axes & AXIS_MASK) | (edge_axis << 2);
  Vector e, w;
  VSub(e, t->P2, t->P3);
  VNormalize(e, e);
  VSub(w, t->P1, t->P3);
  // e (w . e) - w runs from P1 to its foot on the line P2-P3; the steps below give it the length 1
  // / height. With P1 = (0, 2, 0), P2 = (1, 0, 0), P3 = (-1, 0, 0) it starts as (0, -2, 0) and
  // ends as (0, -0.5, 0).
  VScale(t->Perp, e, VDot(w, e));
  VSubEq(t->Perp, w);
  VNormalize(t->Perp, t->Perp);
  VScaleEq(t->Perp, 1.0 / -VDot(w, t->Perp));
  const double d1 = VDot(t->Normal_Vector, t->N1), d2 = VDot(t->Normal_Vector, t->N2),
               d3 = VDot(t->Normal_Vector, t->N3);
  // All negative is as good as all positive, since the face normal's sign only follows from the
  // vertex order. A vertex normal lying in the face plane gives 0 and fails.
  if ((d1 > 0.0 && d2 > 0.0 && d3 > 0.0) || (d1 < 0.0 && d2 < 0.0 && d3 < 0.0)) return true;
  t->Flags |= DEGENERATE_FLAG;
  return false;
}

}  // namespace

const ObjectMethods Triangle_Methods = {
    All_Triangle_Intersections, Never_Inside,   Flat_Normal,        Default_UVCoord,
    Copy_Triangle,              Translate_Triangle, Rotate_Triangle, Scale_Triangle,
    Transform_Triangle,         Do_Nothing,     Destroy_Triangle,
};

const ObjectMethods Smooth_Triangle_Methods = {
    All_Triangle_Intersections,    Never_Inside,           Smooth_Triangle_Normal,
    Default_UVCoord,               Copy_Smooth_Triangle,   Translate_Smooth_Triangle,
    Rotate_Smooth_Triangle,        Scale_Smooth_Triangle,  Transform_Smooth_Triangle,
    Do_Nothing,                    Destroy_Triangle,
};

int Compute_Triangle(Triangle* t, int smooth) {
  Vector u, w, n;
  VSub(u, t->P1, t->P2);
  VSub(w, t->P3, t->P2);
  VCross(n, u, w);
  const double len = VLength(n);
  // Coinciding or collinear vertices span no plane. The early return leaves normal, distance and
  // box as they were.
  if (len == 0.0) {
    t->Flags |= DEGENERATE_FLAG;
    return 0;
  }
  VScale(t->Normal_Vector, n, 1.0 / len);
  t->Distance = -VDot(t->Normal_Vector, t->P1);
  const Vector& m = t->Normal_Vector;
  // Dropping the normal's largest component keeps the projected triangle at no less than
  // 1/sqrt(3), about 0.58, of its true area, so the projection cannot collapse to a line.
  const int axis = dominant_axis(std::fabs(m[X]), std::fabs(m[Y]), std::fabs(m[Z]));
  t->Axes = (t->Axes & ~AXIS_MASK) | axis;

  // Wind the vertices so that the edge tests accept the inside.
  int a, b;
  other_axes(axis, a, b);
  // Turns a clockwise projection counter-clockwise. For P1 = (0, 0), P2 = (0, 1), P3 = (1, 0) the
  // two sides are 0 and -1, so P1 and P2 change places. N1 and N2 must follow their vertices; the
  // face normal keeps the sign it got from the order before the swap.
  if ((t->P2[a] - t->P1[a]) * (t->P2[b] - t->P3[b]) > (t->P2[b] - t->P1[b]) * (t->P2[a] - t->P3[a])) {
    std::swap(t->P1, t->P2);
    if (smooth) std::swap(static_cast<SmoothTriangle*>(t)->N1, static_cast<SmoothTriangle*>(t)->N2);
  }
  // Comes after the swap, because Perp is measured from whichever vertex is now P1.
  const int result = smooth ? compute_smooth_data(static_cast<SmoothTriangle*>(t)) : 1;
  Compute_Triangle_BBox(t);
  return result;
}

void Compute_Triangle_BBox(Triangle* t) {
  Vector lo, hi;
  for (int k = 0; k < 3; k++) {
    lo[k] = std::min({t->P1[k], t->P2[k], t->P3[k]}) - BOX_SLACK;
    hi[k] = std::max({t->P1[k], t->P2[k], t->P3[k]}) + BOX_SLACK;
  }
  Make_BBox_from_min_max(t->BBox, lo, hi);
}

int Intersect_Triangle(const Ray* ray, const Triangle* t, double* depth) {
  Stats[Ray_Triangle_Tests]++;
  if (t->Flags & DEGENERATE_FLAG) return 0;
  const double nd = VDot(t->Normal_Vector, ray->Direction);
  if (std::fabs(nd) < PARALLEL_TOLERANCE) return 0;
  // Solves Normal_Vector . (Origin + k Direction) + Distance = 0. For the plane z = 0, a ray from
  // z = -5 along +z gives k = 5 whichever way the normal points.
  const double k = -(VDot(t->Normal_Vector, ray->Origin) + t->Distance) / nd;
  if (k < DEPTH_TOLERANCE || k > MAX_DISTANCE) return 0;
  int a, b;
  other_axes(t->Axes & AXIS_MASK, a, b);
  const double s = ray->Origin[a] + k * ray->Direction[a];
  const double u = ray->Origin[b] + k * ray->Direction[b];
  const Vector* corners[4] = {&t->P1, &t->P2, &t->P3, &t->P1};
  for (int e = 0; e < 3; e++) {
    const Vector& A = *corners[e];
    const Vector& B = *corners[e + 1];
    // The hit lies to the right of the directed edge A-B, hence outside. Equality passes, so a hit
    // exactly on an edge or corner counts.
    if ((B[b] - u) * (B[a] - A[a]) > (B[a] - s) * (B[b] - A[b])) return 0;
  }
  Stats[Ray_Triangle_Tests_Succeeded]++;
  *depth = k;
  return 1;
}

int All_Triangle_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  double depth;
  if (!Intersect_Triangle(ray, static_cast<Triangle*>(object), &depth)) return 0;
  return Push_Clipped_Hit(object, ray, depth, stack);
}

void Smooth_Triangle_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* t = static_cast<SmoothTriangle*>(object);
  Vector v;
  VSub(v, hit->IPoint, t->P1);
  const double f = VDot(v, t->Perp);
  // At P1 itself f is 0 and the division by f below would fail, so the vertex normal is used
  // directly.
  if (f < SMOOTH_TOLERANCE) {
    result = t->N1;
    return;
  }
  const int k = (t->Axes >> 2) & AXIS_MASK;
  // Where the line from P1 through the hit meets the edge P2-P3, as a share of that edge.
  const double s = (t->P1[k] + v[k] / f - t->P2[k]) / (t->P3[k] - t->P2[k]);
  Vector edge;
  VLinComb2(edge, 1.0 - s, t->N2, s, t->N3);
  // With f = 0.5 and s = 0.25 the weights are 0.5 for N1, 0.375 for N2 and 0.125 for N3.
  VLinComb2(result, 1.0 - f, t->N1, f, edge);
  VNormalize(result, result);
}

SceneObject* Copy_Triangle(SceneObject* object) {
  Triangle* copy = Create_Triangle();
  *copy = *static_cast<Triangle*>(object);
  return copy;
}

SceneObject* Copy_Smooth_Triangle(SceneObject* object) {
  // Needs a SmoothTriangle of its own: copying through Copy_Triangle would lose the vertex normals
  // and Perp.
  SmoothTriangle* copy = Create_Smooth_Triangle();
  *copy = *static_cast<SmoothTriangle*>(object);
  return copy;
}

void Translate_Triangle(SceneObject* object, const Vector& v, const Transform*) {
  auto* t = static_cast<Triangle*>(object);
  if (t->Flags & DEGENERATE_FLAG) return;
  VAddEq(t->P1, v);
  VAddEq(t->P2, v);
  VAddEq(t->P3, v);
  Compute_Triangle(t, 0);
}

void Rotate_Triangle(SceneObject* object, const Vector&, const Transform* t) { Transform_Triangle(object, t); }

void Scale_Triangle(SceneObject* object, const Vector& v, const Transform*) {
  auto* t = static_cast<Triangle*>(object);
  if (t->Flags & DEGENERATE_FLAG) return;
  VEvaluate(t->P1, t->P1, v);
  VEvaluate(t->P2, t->P2, v);
  VEvaluate(t->P3, t->P3, v);
  Compute_Triangle(t, 0);
}

void Transform_Triangle(SceneObject* object, const Transform* m) {
  auto* t = static_cast<Triangle*>(object);
  if (t->Flags & DEGENERATE_FLAG) return;
  Transform_Point(t->P1, t->P1, m);
  Transform_Point(t->P2, t->P2, m);
  Transform_Point(t->P3, t->P3, m);
  Compute_Triangle(t, 0);
}

void Translate_Smooth_Triangle(SceneObject* object, const Vector& v, const Transform*) {
  auto* t = static_cast<SmoothTriangle*>(object);
  if (t->Flags & DEGENERATE_FLAG) return;
  VAddEq(t->P1, v);
  VAddEq(t->P2, v);
  VAddEq(t->P3, v);
  Compute_Triangle(t, 1);
}

void Rotate_Smooth_Triangle(SceneObject* object, const Vector&, const Transform* t) {
  Transform_Smooth_Triangle(object, t);
}

void Scale_Smooth_Triangle(SceneObject* object, const Vector& v, const Transform*) {
  auto* t = static_cast<SmoothTriangle*>(object);
  if (t->Flags & DEGENERATE_FLAG) return;
  VEvaluate(t->P1, t->P1, v);
  VEvaluate(t->P2, t->P2, v);
  VEvaluate(t->P3, t->P3, v);
  // Normals scale by the inverse factors to stay perpendicular. Stretching x by 2 turns the
  // tangent (1, -1, 0) into (2, -1, 0); the normal (1, 1, 0) becomes (0.5, 1, 0), and their
  // product is still 0. Each factor must be nonzero.
  for (Vector* n : {&t->N1, &t->N2, &t->N3}) {
    for (int k = 0; k < 3; k++) (*n)[k] /= v[k];
    VNormalize(*n, *n);
  }
  Compute_Triangle(t, 1);
}

void Transform_Smooth_Triangle(SceneObject* object, const Transform* m) {
  auto* t = static_cast<SmoothTriangle*>(object);
  if (t->Flags & DEGENERATE_FLAG) return;
  Transform_Point(t->P1, t->P1, m);
  Transform_Point(t->P2, t->P2, m);
  Transform_Point(t->P3, t->P3, m);
  Transform_Normal(t->N1, t->N1, m);
  Transform_Normal(t->N2, t->N2, m);
  Transform_Normal(t->N3, t->N3, m);
  // Runs after the vertex normals are moved as well, since it checks them against the new face
  // normal and may swap N1 with N2.
  Compute_Triangle(t, 1);
}

void Destroy_Triangle(SceneObject* object) { MEM_FREE(object); }

double Smooth_Interpolation_Param(const Vector& Q, const Vector& V, const Vector& E1, const Vector& E2) {
  // The meeting point's share u of the edge, from the first pair of coordinates whose
  // determinant is not too small.
  static constexpr int pairs[3][2] = {{X, Y}, {X, Z}, {Y, Z}};
  double u = 0.0;
  bool found = false;
  for (const auto& pair : pairs) {
    const int i = pair[0], j = pair[1];
    // Solves V + l (Q - V) = E1 + u (E2 - E1) for u in two coordinates. For V = (0, 0, 0), E1 =
    // (2, 0, 0), E2 = (0, 2, 0), Q = (0.5, 0.5, 0): det = -2, u = 0.5, the meeting point is (1, 1,
    // 0) and the result 0.5.
    const double det = (Q[i] - V[i]) * (E1[j] - E2[j]) - (Q[j] - V[j]) * (E1[i] - E2[i]);
    if (det * det < DETERMINANT_TOLERANCE) continue;
    u = ((Q[i] - V[i]) * (E1[j] - V[j]) - (E1[i] - V[i]) * (Q[j] - V[j])) / det;
    found = true;
    break;
  }
  if (!found) {
    Debug_Info("all determinants too small\n");
    return 0.0;
  }
  Vector meet;
  VLinComb2(meet, 1.0 - u, E1, u, E2);
  for (int k = 0; k < 3; k++) {
    const double span = meet[k] - V[k];
    if (span * span >= DETERMINANT_TOLERANCE) return (Q[k] - V[k]) / span;
  }
  return 0.0;
}

Triangle* Create_Triangle() {
  Triangle* t = MEM_NEW(Triangle, "triangle");
  t->Methods = &Triangle_Methods;
  t->Type = PATCH_OBJECT;
  // Normal, distance and box are starting values until Compute_Triangle derives them from the real
  // vertices.
  Make_Infinite_BBox(t->BBox);
  Make_Vector(t->Normal_Vector, 0.0, 1.0, 0.0);
  t->Distance = 0.0;
  Make_Vector(t->P1, 0.0, 0.0, 0.0);
  Make_Vector(t->P2, 1.0, 0.0, 0.0);
  Make_Vector(t->P3, 0.0, 1.0, 0.0);
  return t;
}

SmoothTriangle* Create_Smooth_Triangle() {
  SmoothTriangle* t = MEM_NEW(SmoothTriangle, "smooth triangle");
  t->Methods = &Smooth_Triangle_Methods;
  t->Type = PATCH_OBJECT;
  Make_Infinite_BBox(t->BBox);
  Make_Vector(t->Normal_Vector, 0.0, 1.0, 0.0);
  t->Distance = 0.0;
  Make_Vector(t->P1, 0.0, 0.0, 0.0);
  Make_Vector(t->P2, 1.0, 0.0, 0.0);
  Make_Vector(t->P3, 0.0, 1.0, 0.0);
  for (Vector* n : {&t->N1, &t->N2, &t->N3}) Make_Vector(*n, 0.0, 1.0, 0.0);
  return t;
}
