/*
 * Turns a list of points in space into a plane frame plus 2-D outline, and intersects rays with
 * the area inside. Compute_Polygon must run once before a polygon is traced: it picks the frame,
 * projects the points into it and derives the normal and the box. A ray is then taken into polygon
 * space, where the plane is z = 0, and the point where it crosses is handed to in_polygon.
 * Transformations touch only Trans and what is derived from it, which is what lets copies share
 * one set of points under a user count.
 */
#include "shapes/polygon.h"

#include <algorithm>
#include <cmath>

#include "core/memory.h"
#include "core/messages.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shapes/clipped_hit.h"

namespace {

constexpr double DEPTH_TOLERANCE = 1.0e-8;
constexpr double MAX_DISTANCE = 1.0e7;
constexpr double PARALLEL_TOLERANCE = 1.0e-10;
constexpr double PLANE_TOLERANCE = 1.0e-10;
// A box thinner than this on an axis gets this much on either side.
constexpr double MIN_BOX_SIDE = 1.0e-3;

// The frame of the plane: world = o + x X + y Y + z N.
void set_frame(Transform* t, const Vector& o, const Vector& ax, const Vector& ay, const Vector& an) {
  Matrix_Identity(t->Matrix);
  Matrix_Identity(t->Inverse);
  const Vector* rows[3] = {&ax, &ay, &an};
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) {
      t->Matrix[r][c] = (*rows[r])[c];
      t->Inverse[c][r] = (*rows[r])[c];
    }
  for (int c = 0; c < 3; c++) {
    t->Matrix[3][c] = o[c];
    t->Inverse[3][c] = -VDot(o, *rows[c]);
  }
}

void world_normal(Polygon* polygon) {
  const Vector up{{0.0, 0.0, 1.0}};
  Transform_Normal(polygon->Normal_Vector, up, polygon->Trans);
  VNormalize(polygon->Normal_Vector, polygon->Normal_Vector);
}

void mark_colinear(Polygon* polygon, const Vector& o) {
  polygon->Flags |= DEGENERATE_FLAG;
  Warning(0, "Points in polygon are co-linear. Ignoring polygon.\n");
  // No plane to speak of: the polygon keeps a frame at its first point, so that its box
  // stays a small finite one there.
  Translation_Transform(polygon->Trans, o);
}

}  // namespace

// The polygon encloses no volume, so no point is inside it and inverting it changes nothing.
const ObjectMethods Polygon_Methods = {
    All_Polygon_Intersections, Never_Inside,    Flat_Normal,       Default_UVCoord,
    Copy_Polygon,              Translate_Polygon, Rotate_Polygon,  Scale_Polygon,
    Transform_Polygon,         Do_Nothing,      Destroy_Polygon,
};

void Compute_Polygon(Polygon* polygon, int n, const Vector* points) {
  if (polygon->Data != nullptr) Fatal_Error("Polygon data already computed.");
  PolygonData* data = MEM_NEW(PolygonData, "polygon points");
  data->Users = 1;
  data->Count = n;
  data->Points = MEM_NEW_ARRAY(UV_Vector, static_cast<size_t>(n), "polygon points");
  polygon->Data = data;

  // The first point becomes the origin of the frame, so at least one point is required.
  const Vector& o = points[0];
  Vector u{}, w{}, cross{};
  int j = 1;
  // u runs to the first point that is apart from o. If there is none, j reaches n and the search
  // below does not start.
  for (; j < n; j++) {
    VSub(u, points[j], o);
    if (VDot(u, u) > POLYGON_POINT_TOLERANCE) break;
  }
  bool found = false;
  // Looks for a point off the line through o and u, since only then does the cross product give
  // the plane a normal.
  for (int i = j + 1; i < n && j < n; i++) {
    VSub(w, points[i], o);
    if (VDot(w, w) <= POLYGON_POINT_TOLERANCE) continue;
    VCross(cross, u, w);
    if (VDot(cross, cross) > POLYGON_POINT_TOLERANCE) {
      found = true;
      break;
    }
  }
  if (!found) {
    mark_colinear(polygon, o);
    world_normal(polygon);
    Compute_Polygon_BBox(polygon);
    return;
  }
  Vector N, Xa, Ya;
  VNormalize(N, cross);
  // For the square (0,0,0), (1,0,0), (1,1,0), (0,1,0), u is (1,0,0), w is (1,1,0) and N is
  // (0,0,1). Xa is then (1,-1,0) / sqrt 2 and Ya is (1,1,0) / sqrt 2, so the frame lies turned
  // within the plane.
  VCross(Xa, w, N);
  VNormalize(Xa, Xa);
  VCross(Ya, N, Xa);
  VNormalize(Ya, Ya);
  set_frame(polygon->Trans, o, Xa, Ya, N);

  for (int k = 0; k < n; k++) {
    Vector d;
    VSub(d, points[k], o);
    // The loop goes on after a point off the plane, because the box computed below reads every
    // projected point, even those of a degenerate polygon.
    if (std::fabs(VDot(d, N)) > PLANE_TOLERANCE) {
      polygon->Flags |= DEGENERATE_FLAG;
      Warning(0, "Points in polygon are not co-planar. Ignoring polygons.\n");
    }
    Make_UV_Vector(data->Points[k], VDot(d, Xa), VDot(d, Ya));
  }
  world_normal(polygon);
  Compute_Polygon_BBox(polygon);
}

void Compute_Polygon_BBox(Polygon* polygon) {
  const PolygonData* data = polygon->Data;
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  for (int k = 0; k < data->Count; k++) {
    Vector p{{data->Points[k][U], data->Points[k][V], 0.0}};
    Transform_Point(p, p, polygon->Trans);
    for (int a = 0; a < 3; a++) {
      lo[a] = std::min(lo[a], static_cast<double>(static_cast<float>(p[a])));
      hi[a] = std::max(hi[a], static_cast<double>(static_cast<float>(p[a])));
    }
  }
  double corner[3], length[3];
  for (int a = 0; a < 3; a++) {
    corner[a] = lo[a];
    length[a] = hi[a] - lo[a];
    // A polygon lying in z = 0 has no thickness there; its box becomes -0.001 to 0.001 on that
    // axis.
    if (std::fabs(length[a]) < MIN_BOX_SIDE) {
      corner[a] -= MIN_BOX_SIDE;
      length[a] += 2.0 * MIN_BOX_SIDE;
    }
  }
  Make_BBox(polygon->BBox, corner[X], corner[Y], corner[Z], length[X], length[Y], length[Z]);
}

int in_polygon(int n, const UV_Vector* P, double x, double y) {
  int start = 0;
  bool inside = false;
  // A point at the height of y or higher counts as above, so an edge crosses the line only when
  // its ends fall on different sides, and a vertex exactly on the line is not counted twice.
  bool above = y <= P[0][V];
  const UV_Vector* A = &P[0];
  for (int i = 1; i < n;) {
    const UV_Vector& B = P[i];
    const bool above_b = y <= B[V];
    if (above != above_b) {
      // Decides without a division whether the edge meets the line at y to the right of x. For
      // (0.5, 0.5) in the unit square, the edge at x = 1 toggles the parity and the edge at x = 0
      // does not, leaving the point inside.
      const bool right = ((*A)[V] - B[V]) * (B[U] - x) > ((*A)[U] - B[U]) * (B[V] - y);
      if ((y > B[V]) == right) inside = !inside;
    }
    // The closing edge has already been tested at this point. In a 5-point square followed by a
    // 5-point hole, the first loop closes at i = 4, the second starts at 5, and the next edge ends
    // at 6. The bound on i leaves the last loop to end with the array.
    if (i < n - 2 && B[U] == P[start][U] && B[V] == P[start][V]) {
      // The loop is closed: the next starts afresh, with no edge between the two.
      start = i + 1;
      A = &P[start];
      above = y <= (*A)[V];
      i += 2;
    } else {
      above = above_b;
      A = &B;
      i += 1;
    }
  }
  return inside;
}

int Intersect_Polygon(const Ray* ray, const Polygon* polygon, double* depth) {
  if (polygon->Flags & DEGENERATE_FLAG) return 0;
  Stats[Ray_Polygon_Tests]++;
  Vector p, d;
  Inverse_Transform_Point(p, ray->Origin, polygon->Trans);
  Inverse_Transform_Direction(d, ray->Direction, polygon->Trans);
  const double len = VLength(d);
  // The tolerances apply to lengths in polygon space; dividing by len on success gives the depth
  // along the caller's ray.
  VScaleEq(d, 1.0 / len);
  if (std::fabs(d[Z]) < PARALLEL_TOLERANCE) return 0;
  const double t = -p[Z] / d[Z];
  if (t < DEPTH_TOLERANCE || t > MAX_DISTANCE) return 0;
  const PolygonData* data = polygon->Data;
  if (!in_polygon(data->Count, data->Points, p[X] + t * d[X], p[Y] + t * d[Y])) return 0;
  Stats[Ray_Polygon_Tests_Succeeded]++;
  *depth = t / len;
  return 1;
}

int All_Polygon_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  double depth;
  if (!Intersect_Polygon(ray, static_cast<Polygon*>(object), &depth)) return 0;
  return Push_Clipped_Hit(object, ray, depth, stack);
}

SceneObject* Copy_Polygon(SceneObject* object) {
  auto* source = static_cast<Polygon*>(object);
  Polygon* copy = Create_Polygon();
  // The transform made by Create_Polygon is freed before the assignment overwrites its pointer.
  // Trans is duplicated while the points are shared, so the user count must rise with each copy.
  MEM_FREE(copy->Trans);
  *copy = *source;
  copy->Trans = Copy_Transform(source->Trans);
  if (copy->Data != nullptr) copy->Data->Users++;
  return copy;
}

void Translate_Polygon(SceneObject* object, const Vector&, const Transform* t) { Transform_Polygon(object, t); }
void Rotate_Polygon(SceneObject* object, const Vector&, const Transform* t) { Transform_Polygon(object, t); }
void Scale_Polygon(SceneObject* object, const Vector&, const Transform* t) { Transform_Polygon(object, t); }

void Transform_Polygon(SceneObject* object, const Transform* t) {
  auto* polygon = static_cast<Polygon*>(object);
  Compose_Transform(polygon->Trans, t);
  // The normal and the box both depend on Trans, so they follow the composition. Before the points
  // exist, the box stays infinite.
  world_normal(polygon);
  if (polygon->Data != nullptr) Compute_Polygon_BBox(polygon);
}

void Destroy_Polygon(SceneObject* object) {
  auto* polygon = static_cast<Polygon*>(object);
  // The points go with the last polygon that uses them.
  if (PolygonData* data = polygon->Data; data != nullptr && --data->Users == 0) {
    MEM_FREE(data->Points);
    MEM_FREE(data);
  }
  MEM_FREE(polygon->Trans);
  MEM_FREE(polygon);
}

Polygon* Create_Polygon() {
  Polygon* polygon = MEM_NEW(Polygon, "polygon");
  polygon->Methods = &Polygon_Methods;
  Make_Infinite_BBox(polygon->BBox);
  polygon->Trans = Create_Transform();
  Make_Vector(polygon->Normal_Vector, 0.0, 0.0, 1.0);
  polygon->Data = nullptr;
  return polygon;
}
