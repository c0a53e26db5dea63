/*
 * Finds where rays meet a patch of sixteen Bezier control points, by one of three routes chosen by
 * Patch_Type: halving the net anew for the ray, walking a tree of halvings built beforehand, or
 * Bezier clipping. The first two share split_step and intersect_leaf, so they cut the patch by the
 * same rules and hit the same kind of flat triangles. The tree and the bounding box are derived
 * from the control points, so a change to the points has to be followed by Compute_Bicubic_Patch
 * and Compute_Bicubic_Patch_BBox, as the transforming methods do. Hits are pushed on the caller's
 * stack with point, normal and uv already filled in.
 */
#include "shapes/bicubic_patch.h"

#include <cmath>
#include <cstdio>

#include "core/memory.h"
#include "core/messages.h"
#include "core/ray.h"
#include "core/statistics.h"

namespace {

// Compared with plain lengths in some places and with squared lengths in others; against a square
// it stands for a length of 1e-5.
constexpr double EPSILON = 1.0e-10;
constexpr double DEPTH_TOLERANCE = 1.0e-5;
constexpr double BOX_LIMIT = 2.0e10;

// ---------------------------------------------------------------------------------------
// Nets of sixteen points and their halving.

struct Net {
  Vector p[16];  // P[i][j] at 4i + j
};

// de Casteljau's construction at one half. The halves share the middle value m, so neighbouring
// pieces meet exactly. For one coordinate with values 0, 0, 0, 8, the lower half is 0, 0, 0, 1 and
// the upper is 1, 2, 4, 8.
void halve_line(const Vector& p0, const Vector& p1, const Vector& p2, const Vector& p3, Vector lower[4], Vector upper[4]) {
  Vector a, b, c, d, e, m;
  for (int k = 0; k < 3; k++) {
    a[k] = (p0[k] + p1[k]) * 0.5;
    b[k] = (p1[k] + p2[k]) * 0.5;
    c[k] = (p2[k] + p3[k]) * 0.5;
    d[k] = (a[k] + b[k]) * 0.5;
    e[k] = (b[k] + c[k]) * 0.5;
    m[k] = (d[k] + e[k]) * 0.5;
  }
  lower[0] = p0, lower[1] = a, lower[2] = d, lower[3] = m;
  upper[0] = m, upper[1] = e, upper[2] = c, upper[3] = p3;
}

// Across the rows (in v): each column split.
void bezier_halve_v(const Net& in, Net& lower, Net& upper) {
  for (int j = 0; j < 4; j++) {
    Vector lo[4], hi[4];
    halve_line(in.p[j], in.p[4 + j], in.p[8 + j], in.p[12 + j], lo, hi);
    for (int i = 0; i < 4; i++) {
      lower.p[4 * i + j] = lo[i];
      upper.p[4 * i + j] = hi[i];
    }
  }
}

// Along the rows (in u): each row split.
void bezier_halve_u(const Net& in, Net& lower, Net& upper) {
  for (int i = 0; i < 4; i++) {
    Vector lo[4], hi[4];
    halve_line(in.p[4 * i], in.p[4 * i + 1], in.p[4 * i + 2], in.p[4 * i + 3], lo, hi);
    for (int j = 0; j < 4; j++) {
      lower.p[4 * i + j] = lo[j];
      upper.p[4 * i + j] = hi[j];
    }
  }
}

double distance(const Vector& a, const Vector& b) {
  Vector d;
  VSub(d, a, b);
  return VLength(d);
}

// The greatest distance of the sixteen points from the plane through three corners, or -1 when
// those corners span no plane. The hull of the points encloses the surface, so the surface strays
// from the plane no further than this.
double bezier_flatness(const Net& net) {
  const Vector& a = net.p[0];
  // A patch may have its first row drawn together into one point; the opposite corner then stands
  // in for P03.
  const Vector& b = distance(net.p[0], net.p[3]) < EPSILON ? net.p[15] : net.p[3];
  const Vector& e = net.p[12];
  if (distance(a, b) < EPSILON || distance(b, e) < EPSILON) return -1.0;
  Vector ab, eb, n;
  VSub(ab, a, b);
  VSub(eb, e, b);
  VCross(n, ab, eb);
  const double len = VLength(n);
  // Also catches the case where a and e coincide, which the distance tests above do not look at.
  if (len < EPSILON) return -1.0;
  VScaleEq(n, 1.0 / len);
  const double d = VDot(n, a);
  double worst = 0.0;
  for (const Vector& p : net.p) worst = std::fmax(worst, std::fabs(VDot(n, p) - d));
  return worst;
}

// A net without a plane counts as not flat, so it is split further until the step limits stop it.
// With Flatness at 0 no net passes, and the step limits alone decide.
bool flat_enough(const BicubicPatch* patch, const Net& net) {
  const double f = bezier_flatness(net);
  return f >= 0.0 && f < patch->Flatness;
}

// The centre is the mean of the control points and the radius reaches the farthest of them. By the
// hull property the sphere holds the surface of the net, and the two leaf triangles as well, since
// their corners are control points.
void bezier_patch_sphere(const Net& net, Vector& centre, double* radius2) {
  Make_Vector(centre, 0.0, 0.0, 0.0);
  for (const Vector& p : net.p) VAddEq(centre, p);
  VScaleEq(centre, 1.0 / 16.0);
  double r2 = 0.0;
  for (const Vector& p : net.p) {
    Vector d;
    VSub(d, p, centre);
    r2 = std::fmax(r2, VDot(d, d));
  }
  *radius2 = r2;
}

// Relies on a ray direction of unit length: b - a * a is then the squared distance from the centre
// to the ray's line. With w = (3, 0, 4) and direction z, b is 25 and a is 4, so a sphere of
// squared radius below 9 is missed.
bool spherical_bounds_check(const Ray* ray, const Vector& centre, double radius2) {
  Vector w;
  VSub(w, centre, ray->Origin);
  const double b = VDot(w, w);
  if (b < radius2) return true;
  const double a = VDot(w, ray->Direction);
  // The origin is outside the sphere here. With a at zero the origin is itself the nearest point
  // of the line, so the sphere is missed. The sign of a is not looked at, so a sphere behind the
  // origin passes and its hits fall to the depth test in intersect_subpatch.
  if (!(a * a > 0.0) || b - a * a > radius2 + EPSILON) return false;
  return true;
}

// One splitting step: the children of a sub-net (0 when it is final), with their ranges
// [vmin, vmax] x [umin, umax].
struct Range {
  double v0, v1, u0, u1;
};

// Flatness is tested before depth, so a flat net ends early. The recursion goes no deeper than the
// larger of the two step counts, and with both at 0 the whole patch is one final net.
int split_step(const BicubicPatch* patch, const Net& net, const Range& r, int depth, Net children[4], Range ranges[4]) {
  if (flat_enough(patch, net)) return 0;
  const double vm = (r.v0 + r.v1) * 0.5, um = (r.u0 + r.u1) * 0.5;
  if (depth < patch->U_Steps && depth < patch->V_Steps) {
    Net lower, upper;
    bezier_halve_v(net, lower, upper);
    bezier_halve_u(lower, children[0], children[1]);
    bezier_halve_u(upper, children[2], children[3]);
    // The ranges must follow the order of the halving calls: lower v first, and within it lower u
    // first. From the full range, child 1 covers v from 0 to 0.5 and u from 0.5 to 1.
    ranges[0] = {r.v0, vm, r.u0, um};
    ranges[1] = {r.v0, vm, um, r.u1};
    ranges[2] = {vm, r.v1, r.u0, um};
    ranges[3] = {vm, r.v1, um, r.u1};
    return 4;
  }
  if (depth < patch->U_Steps) {
    bezier_halve_v(net, children[0], children[1]);
    ranges[0] = {r.v0, vm, r.u0, r.u1};
    ranges[1] = {vm, r.v1, r.u0, r.u1};
    return 2;
  }
  if (depth < patch->V_Steps) {
    bezier_halve_u(net, children[0], children[1]);
    ranges[0] = {r.v0, r.v1, r.u0, um};
    ranges[1] = {r.v0, r.v1, um, r.u1};
    return 2;
  }
  return 0;
}

// The results are dual to e1, e2 and n: d1 gives 1 on e1 and 0 on e2 and n, and likewise for the
// others. Dot products with them therefore read off a vector's coordinates in that frame. The det
// passed in must be e1 . (e2 x n) and not zero.
void invert_3x3_rows(const Vector& e1, const Vector& e2, const Vector& n, double det, Vector& d1, Vector& d2, Vector& d3) {
  VCross(d1, e2, n);
  VCross(d2, n, e1);
  VCross(d3, e1, e2);
  VScaleEq(d1, 1.0 / det);
  VScaleEq(d2, 1.0 / det);
  VScaleEq(d3, 1.0 / det);
}

int intersect_subpatch(BicubicPatch* patch, const Ray* ray, const Vector v[3], const UV_Vector uv[3], Istack* stack) {
  Vector e1, e2, n;
  VSub(e1, v[1], v[0]);
  VSub(e2, v[2], v[0]);
  VCross(n, e1, e2);
  const double n2 = VDot(n, n);
  // A triangle whose edge cross product is shorter than 1e-5 has no usable plane and gives no hit.
  if (n2 < EPSILON) return 0;
  VScaleEq(n, 1.0 / std::sqrt(n2));
  Vector c;
  VCross(c, e2, n);
  const double det = VDot(e1, c);
  if (std::fabs(det) < EPSILON) return 0;
  Vector d1, d2, d3;
  invert_3x3_rows(e1, e2, n, det, d1, d2, d3);
  // d3 lies along the triangle's normal, so k near zero means that the ray runs parallel to the
  // plane.
  const double k = VDot(d3, ray->Direction);
  if (std::fabs(k) < EPSILON) return 0;
  Vector to;
  VSub(to, v[0], ray->Origin);
  const double t = VDot(d3, to) / k;
  if (t < DEPTH_TOLERANCE) return 0;
  Vector x, rel;
  VAddScaled(x, ray->Origin, t, ray->Direction);
  VSub(rel, x, v[0]);
  // The weights of corners v[1] and v[2]; v[0] takes the rest. Points on an edge count as inside.
  const double b1 = VDot(d1, rel), b2 = VDot(d2, rel);
  if (b1 < 0.0 || b2 < 0.0 || b1 + b2 > 1.0) return 0;
  const double b0 = 1.0 - b1 - b2;
  const UV_Vector p{{b0 * uv[0][U] + b1 * uv[1][U] + b2 * uv[2][U], b0 * uv[0][V] + b1 * uv[1][V] + b2 * uv[2][V]}};
  Vector normal{}, nk;
  const double w[3] = {b0, b1, b2};
  // The shading normal blends the true surface normals at the three corners, so that the flat
  // triangles shade smoothly. It is evaluated from the control points of the whole patch, which is
  // why uv must be in the patch's range and not the sub-net's.
  for (int i = 0; i < 3; i++) {
    bicubic_patch_normal(nk, patch->Control_Points, uv[i][U], uv[i][V]);
    VAddScaled(normal, normal, w[i], nk);
  }
  const double len2 = VDot(normal, normal);
  // Corner normals can cancel out; a fixed axis then keeps the length at one.
  if (len2 > EPSILON) VScaleEq(normal, 1.0 / std::sqrt(len2));
  else Make_Vector(normal, 1.0, 0.0, 0.0);
  // The entry is filled in place at the top of the stack before the push.
  Intersection& entry = stack->Entries[stack->Top];
  entry.Depth = t;
  entry.IPoint = x;
  entry.INormal = normal;
  entry.Object = patch;
  Projective_UV_Map(p, patch->UV_Map, entry.Iuv);
  Push_Intersection(stack);
  return 1;
}

// The two triangles of a final sub-patch with corners P00, P03, P33, P30.
int intersect_leaf(BicubicPatch* patch, const Ray* ray, const Vector corner[4], const Range& r, Istack* stack) {
  // The corner order of corners_of goes round the patch, and these uv pairs must keep to it: u
  // grows from P00 to P03, v from P00 to P30. Both triangles share the diagonal from P00 to P33.
  const UV_Vector uv00{{r.u0, r.v0}}, uv03{{r.u1, r.v0}}, uv33{{r.u1, r.v1}}, uv30{{r.u0, r.v1}};
  const Vector t1[3] = {corner[0], corner[1], corner[2]}, t2[3] = {corner[0], corner[2], corner[3]};
  const UV_Vector p1[3] = {uv00, uv03, uv33}, p2[3] = {uv00, uv33, uv30};
  return intersect_subpatch(patch, ray, t1, p1, stack) + intersect_subpatch(patch, ray, t2, p2, stack);
}

void corners_of(const Net& net, Vector corner[4]) {
  corner[0] = net.p[0];
  corner[1] = net.p[3];
  corner[2] = net.p[15];
  corner[3] = net.p[12];
}

// Does the work of building and walking the tree in one go, with the nets held on the call stack:
// more arithmetic for each ray, but no memory kept in the patch.
int bezier_subdivider(BicubicPatch* patch, const Ray* ray, const Net& net, const Range& r, int depth, Istack* stack) {
  Vector centre;
  double radius2;
  bezier_patch_sphere(net, centre, &radius2);
  if (!spherical_bounds_check(ray, centre, radius2)) return 0;
  Net children[4];
  Range ranges[4];
  const int count = split_step(patch, net, r, depth, children, ranges);
  if (count == 0) {
    Vector corner[4];
    corners_of(net, corner);
    return intersect_leaf(patch, ray, corner, r, stack);
  }
  int hits = 0;
  for (int k = 0; k < count; k++) hits += bezier_subdivider(patch, ray, children[k], ranges[k], depth + 1, stack);
  return hits;
}

BezierNode* bezier_build_tree(const BicubicPatch* patch, const Net& net, const Range& r, int depth) {
  BezierNode* node = MEM_NEW(BezierNode, "bezier node");
  bezier_patch_sphere(net, node->Center, &node->Radius2);
  Net children[4];
  Range ranges[4];
  const int count = split_step(patch, net, r, depth, children, ranges);
  if (count == 0) {
    BezierLeaf* leaf = MEM_NEW(BezierLeaf, "bezier vertices");
    // The bounds come from halving 0 to 1, so they are multiples of a power of one half, and a
    // float holds them exactly down to depth 24.
    leaf->V_Min = static_cast<float>(r.v0);
    leaf->V_Max = static_cast<float>(r.v1);
    leaf->U_Min = static_cast<float>(r.u0);
    leaf->U_Max = static_cast<float>(r.u1);
    corners_of(net, leaf->Corner);
    node->Node_Type = BEZIER_LEAF_NODE;
    node->Node_Data = leaf;
    return node;
  }
  // Four slots are reserved even for a split in two; only the first Child_Count are filled and may
  // be read.
  auto** list = MEM_NEW_ARRAY(BezierNode*, 4, "bezier children");
  node->Node_Type = BEZIER_INTERIOR_NODE;
  node->Child_Count = count;
  node->Node_Data = list;
  for (int k = 0; k < count; k++) list[k] = bezier_build_tree(patch, children[k], ranges[k], depth + 1);
  return node;
}

// Children go before the list that points to them, and the list before its node. Null is accepted,
// so a patch without a tree can be passed through.
void bezier_tree_deleter(BezierNode* node) {
  if (node == nullptr) return;
  if (node->Node_Type == BEZIER_INTERIOR_NODE) {
    auto** list = static_cast<BezierNode**>(node->Node_Data);
    for (int k = 0; k < node->Child_Count; k++) bezier_tree_deleter(list[k]);
    MEM_FREE(list);
  } else if (node->Node_Data != nullptr) {
    MEM_FREE(node->Node_Data);
  }
  MEM_FREE(node);
}

int bezier_tree_walker(BicubicPatch* patch, const Ray* ray, const BezierNode* node, Istack* stack) {
  if (!spherical_bounds_check(ray, node->Center, node->Radius2)) return 0;
  if (node->Node_Type == BEZIER_INTERIOR_NODE) {
    BezierNode* const* list = static_cast<BezierNode* const*>(node->Node_Data);
    int hits = 0;
    // Children are visited in storage order, not by distance, so hits reach the stack unsorted.
    for (int k = 0; k < node->Child_Count; k++) hits += bezier_tree_walker(patch, ray, list[k], stack);
    return hits;
  }
  if (node->Node_Type == BEZIER_LEAF_NODE) {
    const auto* leaf = static_cast<const BezierLeaf*>(node->Node_Data);
    const Range r{leaf->V_Min, leaf->V_Max, leaf->U_Min, leaf->U_Max};
    return intersect_leaf(patch, ray, leaf->Corner, r, stack);
  }
  Fatal_Error("Bad Node type in bezier_tree_walker().\n");
}

Net net_of(const BicubicPatch* patch) {
  Net net;
  for (int k = 0; k < 16; k++) net.p[k] = patch->Control_Points[k];
  return net;
}

// Bernstein polynomials of degree 3 and their derivatives.
void bernstein(double t, double b[4], double db[4]) {
  const double s = 1.0 - t;
  b[0] = s * s * s;
  b[1] = 3.0 * t * s * s;
  b[2] = 3.0 * t * t * s;
  b[3] = t * t * t;
  // The derivatives sum to zero, so moving the whole net leaves the tangents alone. At t = 0.5 the
  // weights are 0.125, 0.375, 0.375, 0.125 and the derivatives -0.75, -0.75, 0.75, 0.75.
  db[0] = -3.0 * s * s;
  db[1] = 3.0 * s * s - 6.0 * t * s;
  db[2] = 6.0 * t * s - 3.0 * t * t;
  db[3] = 3.0 * t * t;
}

}  // namespace

// The entries are matched to the table's slots by position, so their order matters.
const ObjectMethods Bicubic_Patch_Methods = {
    All_Bicubic_Patch_Intersections, Never_Inside,          Stored_Normal,        Bicubic_Patch_UVCoord,
    Copy_Bicubic_Patch,              Translate_Bicubic_Patch, Rotate_Bicubic_Patch, Scale_Bicubic_Patch,
    Transform_Bicubic_Patch,         Do_Nothing,            Destroy_Bicubic_Patch,
};

// Only type 1 keeps a tree. The old one is freed first, so Tree must be null or owned by this
// patch alone on entry.
void Compute_Bicubic_Patch(BicubicPatch* patch) {
  if (patch->Patch_Type != 1) return;
  bezier_tree_deleter(patch->Tree);
  patch->Tree = bezier_build_tree(patch, net_of(patch), Range{0.0, 1.0, 0.0, 1.0}, 0);
}

// Bounds the control points, which by the hull property also bounds the surface, though often not
// tightly.
void Compute_Bicubic_Patch_BBox(BicubicPatch* patch) {
  Vector lo, hi;
  Make_Vector(lo, BOX_LIMIT, BOX_LIMIT, BOX_LIMIT);
  Make_Vector(hi, -BOX_LIMIT, -BOX_LIMIT, -BOX_LIMIT);
  for (const Vector& p : patch->Control_Points) {
    for (int k = 0; k < 3; k++) {
      lo[k] = std::fmin(lo[k], p[k]);
      hi[k] = std::fmax(hi[k], p[k]);
    }
  }
  Make_BBox_from_min_max(patch->BBox, lo, hi);
}

int All_Bicubic_Patch_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* patch = static_cast<BicubicPatch*>(object);
  Stats[Ray_Bicubic_Tests]++;
  int hits = 0;
  switch (patch->Patch_Type) {
    case 0: hits = bezier_subdivider(patch, ray, net_of(patch), Range{0.0, 1.0, 0.0, 1.0}, 0, stack); break;
    // A tree patch that has not been through Compute_Bicubic_Patch is simply missed.
    case 1: hits = patch->Tree != nullptr ? bezier_tree_walker(patch, ray, patch->Tree, stack) : 0; break;
    case 2:
    case 3: hits = intersect_patch_by_clipping(ray, patch, stack); break;
    default: Fatal_Error("Bad patch type in All_Bicubic_Patch_Intersections.\n");
  }
  if (hits > 0) {
    Stats[Ray_Bicubic_Tests_Succeeded]++;
    // The routes may report several hits; the caller is told only that there was one.
    return 1;
  }
  return 0;
}

void Bicubic_Patch_UVCoord(UV_Vector& result, SceneObject*, Intersection* hit) { result = hit->Iuv; }

// The cross product of the v and u tangents, in the same order as in the clipping route, so both
// kinds of patch face the same way. Weights are not considered. Where the tangents vanish or run
// parallel, the x axis is returned.
void bicubic_patch_normal(Vector& result, const Vector points[16], double u, double v) {
  double bu[4], dbu[4], bv[4], dbv[4];
  bernstein(u, bu, dbu);
  bernstein(v, bv, dbv);
  Vector tv{}, tu{};
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      VAddScaled(tv, tv, dbv[i] * bu[j], points[4 * i + j]);
      VAddScaled(tu, tu, bv[i] * dbu[j], points[4 * i + j]);
    }
  }
  VCross(result, tv, tu);
  const double len2 = VDot(result, result);
  if (len2 > EPSILON) VScaleEq(result, 1.0 / std::sqrt(len2));
  else Make_Vector(result, 1.0, 0.0, 0.0);
}

SceneObject* Copy_Bicubic_Patch(SceneObject* object) {
  auto* source = static_cast<BicubicPatch*>(object);
  BicubicPatch* copy = Create_Bicubic_Patch();
  *copy = *source;
  // The assignment above copied the source's pointer. It must be cleared before
  // Compute_Bicubic_Patch, which would otherwise free the source's tree.
  copy->Tree = nullptr;
  if (source->Weights != nullptr) {
    // The copy needs its own weights, because Destroy_Bicubic_Patch frees them with each patch.
    copy->Weights = MEM_NEW_ARRAY(double, 16, "bicubic patch");
    for (int k = 0; k < 16; k++) copy->Weights[k] = source->Weights[k];
  }
  Compute_Bicubic_Patch(copy);
  return copy;
}

void Translate_Bicubic_Patch(SceneObject* object, const Vector& v, const Transform*) {
  auto* patch = static_cast<BicubicPatch*>(object);
  for (Vector& p : patch->Control_Points) VAddEq(p, v);
  Compute_Bicubic_Patch(patch);
  Compute_Bicubic_Patch_BBox(patch);
}

void Rotate_Bicubic_Patch(SceneObject* object, const Vector&, const Transform* t) { Transform_Bicubic_Patch(object, t); }

void Scale_Bicubic_Patch(SceneObject* object, const Vector& v, const Transform*) {
  auto* patch = static_cast<BicubicPatch*>(object);
  for (Vector& p : patch->Control_Points)
    for (int k = 0; k < 3; k++) p[k] *= v[k];
  Compute_Bicubic_Patch(patch);
  Compute_Bicubic_Patch_BBox(patch);
}

// The weights stay as they are: moving the points of a weighted patch by an affine transform moves
// its surface likewise.
void Transform_Bicubic_Patch(SceneObject* object, const Transform* t) {
  auto* patch = static_cast<BicubicPatch*>(object);
  for (Vector& p : patch->Control_Points) Transform_Point(p, p, t);
  Compute_Bicubic_Patch(patch);
  Compute_Bicubic_Patch_BBox(patch);
}

void Destroy_Bicubic_Patch(SceneObject* object) {
  auto* patch = static_cast<BicubicPatch*>(object);
  bezier_tree_deleter(patch->Tree);
  if (patch->Weights != nullptr) MEM_FREE(patch->Weights);
  MEM_FREE(patch);
}

BicubicPatch* Create_Bicubic_Patch() {
  BicubicPatch* patch = MEM_NEW(BicubicPatch, "bicubic patch");
  patch->Methods = &Bicubic_Patch_Methods;
  patch->Type = PATCH_OBJECT;
  patch->Flags = 0;
  Make_Infinite_BBox(patch->BBox);
  // Matches none of the types, so a patch must be given its type before a ray is tested against
  // it; otherwise the intersection method ends in Fatal_Error.
  patch->Patch_Type = -1;
  patch->U_Steps = patch->V_Steps = 0;
  patch->Flatness = 0.0;
  patch->Accuracy = 0.01;
  // The unit square, in the order in which the patch corners are walked.
  const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; k++) {
    patch->UV_Corners[k][U] = corners[k][0];
    patch->UV_Corners[k][V] = corners[k][1];
  }
  Projective_UV_From_Corners(patch->UV_Corners, patch->UV_Map);
  patch->Tree = nullptr;
  patch->Weights = nullptr;
  return patch;
}
