/*
 * Intersects rays with a triangle mesh, answers inside, normal, UV and texture-weight queries, and
 * manages the mesh's lifetime. World rays are carried into mesh space, so a transform changes the
 * matrix and the world box but leaves triangles and tree alone, which lets copies share one
 * counted MeshData. For set-up, Init_Mesh_Triangle clears a triangle, Compute_Mesh_Triangle then
 * fixes its plane and winding, and the tree is built over the finished triangles. A hit carries
 * the triangle's index in I1, from which the normal and UV queries start. Tree walks share one
 * queue, emptied at the start of a walk.
 */
#include "shapes/mesh.h"

#include <cmath>
#include <utility>

#include "core/bbox.h"
#include "core/hooks.h"
#include "core/memory.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "core/transform.h"
#include "shapes/triangle.h"

PriorityQueue* MeshQueue = nullptr;

namespace {

constexpr int MESH_QUEUE_CAPACITY = 256;
constexpr double PARALLEL_TOLERANCE = 1.0e-10;
constexpr double DEPTH_TOLERANCE = 1.0e-6;
constexpr double MAX_DISTANCE = 1.0e7;
constexpr double SMOOTH_TOLERANCE = 1.0e-10;

// The two coordinates left when the dominant axis is dropped.
constexpr int PLANE_A[3] = {Y, X, X};
// Compute_Mesh_Triangle and mesh_triangle_hit must read the same tables, since the winding chosen
// by the first is what the edge test in the second relies on.
constexpr int PLANE_B[3] = {Z, Z, Y};

int dominant_axis(const Vector& n) {
  const double x = std::fabs(n[X]), y = std::fabs(n[Y]), z = std::fabs(n[Z]);
  if (x > y && x > z) return X;
  if (y > z) return Y;
  return Z;
}

Vector as_vector(const SnglVector& v) { return Vector{{v[0], v[1], v[2]}}; }

Vector vertex(const MeshData* data, const MeshTriangle* t, int corner) {
  return as_vector(data->Vertices[t->Vertex[corner]]);
}

// A leaf's Object field holds a MeshTriangle pointer, put there by Build_Mesh_BBox_Tree, so it
// must not be used as a scene object.
MeshTriangle* leaf_triangle(const BBoxNode* node) { return reinterpret_cast<MeshTriangle*>(node->Object); }

// The ray in mesh space with a unit direction; returns the length the world direction has
// there.
double mesh_ray(Ray& local, const Mesh* mesh, const Vector& origin, const Vector& direction) {
  if (mesh->Trans == nullptr) {
    local.Origin = origin;
    local.Direction = direction;
    return 1.0;
  }
  Inverse_Transform_Point(local.Origin, origin, mesh->Trans);
  Inverse_Transform_Direction(local.Direction, direction, mesh->Trans);
  // A unit direction makes mesh-space depths true distances; dividing by len leads back to world
  // depth. Under a uniform scale of 2 a unit world direction shrinks to len 0.5, so mesh depth 3
  // is world depth 6.
  const double len = VLength(local.Direction);
  VScaleEq(local.Direction, 1.0 / len);
  return len;
}

// Mesh-space depth of the ray's hit on the triangle, if it has one.
bool mesh_triangle_hit(const MeshData* data, const MeshTriangle* tri, const Ray& ray, double* depth) {
  const SnglVector& n = data->Normals[tri->Normal_Index];
  // Both vectors are of unit length, so k is the cosine between ray and normal. Near zero the ray
  // runs along the plane and the division below would blow up.
  const double k = n[0] * ray.Direction[X] + n[1] * ray.Direction[Y] + n[2] * ray.Direction[Z];
  if (std::fabs(k) < PARALLEL_TOLERANCE) return false;
  const double t =
      -(n[0] * ray.Origin[X] + n[1] * ray.Origin[Y] + n[2] * ray.Origin[Z] + static_cast<double>(tri->Distance)) / k;
  if (t < DEPTH_TOLERANCE || t > MAX_DISTANCE) return false;
  Vector h;
  VAddScaled(h, ray.Origin, t, ray.Direction);
  const int axis = static_cast<int>((tri->Triangle_Flags >> MESH_AXIS_SHIFT) & 3);
  const int a = PLANE_A[axis], b = PLANE_B[axis];
  const Vector p[3] = {vertex(data, tri, 0), vertex(data, tri, 1), vertex(data, tri, 2)};
  // The hit must lie on the inner side of all three edges, given the corner order set by
  // Compute_Mesh_Triangle. For A = (0, 0), B = (1, 0) the test reads -h[b] > 0, so a hit below the
  // edge is refused. A hit exactly on an edge gives equality and is kept.
  for (int e = 0; e < 3; e++) {
    const Vector& A = p[e];
    const Vector& B = p[(e + 1) % 3];
    if ((B[a] - A[a]) * (B[b] - h[b]) > (B[b] - A[b]) * (B[a] - h[a])) return false;
  }
  *depth = t;
  return true;
}

// Works in world space: ray is the caller's ray and depth is measured along it. A clipped hit
// returns false before the stack is touched.
bool mesh_record_hit(MeshTriangle* tri, Mesh* mesh, const Ray* ray, double depth, Istack* stack) {
  Vector point;
  VAddScaled(point, ray->Origin, depth, ray->Direction);
  if (!Point_In_Clip_List(point, mesh->Clip)) return false;
  Intersection& entry = stack->Entries[stack->Top];
  entry.Depth = depth;
  entry.IPoint = point;
  entry.Object = mesh;
  entry.Pointer = tri;
  // A CSG with cutaway textures stamps itself into Pointer: the index keeps the triangle.
  entry.I1 = static_cast<int32_t>(tri - mesh->Data->Triangles);
  Push_Intersection(stack);
  return true;
}

PriorityQueue* mesh_queue() {
  if (MeshQueue == nullptr) Init_Mesh_Queue();
  // Drops the boxes left behind by a walk that stopped early; they belong to another ray.
  MeshQueue->Count = 0;
  return MeshQueue;
}

// Walks the tree nearest box first, handing every triangle whose box the ray enters to
// visit, which returns the mesh-space depth of a recorded hit or a negative number.  With
// early_stop the walk ends once the nearest box left lies beyond the nearest hit.
template <typename Visit>
void walk_tree(const MeshData* data, const Ray& local, bool early_stop, Visit&& visit) {
  Rayinfo info;
  Create_Rayinfo(&local, &info);
  PriorityQueue* queue = mesh_queue();
  Check_And_Enqueue(queue, data->Tree, &data->Tree->BBox, &info);
  BBoxTestCount count;
  double bound = BOUND_HUGE;
  while (queue->Count > 0) {
    const QElem e = Priority_Queue_Pop(queue);
    // bound and e.Depth are both mesh-space depths. With a hit at 5 and the next box at 6 nothing
    // nearer can remain, but a box entered at 4 is still opened, as its triangles may lie in front
    // of the hit.
    if (early_stop && bound < e.Depth) break;
    if (e.Node->Child_Count == 0) {
      count.flush();  // the visit may end the render
      const double t = visit(leaf_triangle(e.Node));
      if (t >= 0.0 && t < bound) bound = t;
      continue;
    }
    Enqueue_Children(queue, e.Node, info, count);
  }
  count.flush();
}

bool mesh_intersect(Mesh* mesh, const Ray* ray, Istack* stack) {
  const MeshData* data = mesh->Data;
  Ray local;
  const double len = mesh_ray(local, mesh, ray->Origin, ray->Direction);
  bool found = false;
  // Gives the walk the mesh depth t, while the stack receives t / len. A clipped hit counts as a
  // miss, so it can't end the walk ahead of a visible hit behind it.
  auto test = [&](MeshTriangle* tri) {
    double t;
    if (!mesh_triangle_hit(data, tri, local, &t)) return -1.0;
    if (!mesh_record_hit(tri, mesh, ray, t / len, stack)) return -1.0;
    found = true;
    return t;
  };
  if (data->Tree != nullptr) {
    // A CSG needs every hit of its children, and the inside test every crossing.
    const bool early_stop = !mesh->Has_Inside_Direction && !(mesh->Type & CHILD_OBJECT);
    walk_tree(data, local, early_stop, test);
  } else {
    for (int i = 0; i < data->Triangle_Count; i++) test(&data->Triangles[i]);
  }
  return found;
}

// Blends the vertex normals in two steps: r picks a point on the edge p2 to p3, and s moves from
// p1 towards it. With s = 0.5 and r = 0.25 the weights are 0.5 for n1, 0.375 for n2 and 0.125 for
// n3. The result need not be of unit length; Mesh_Normal normalises it.
void mesh_smooth_normal(Vector& result, const MeshData* data, const MeshTriangle* tri, const Vector& x) {
  const Vector p1 = vertex(data, tri, 0), p2 = vertex(data, tri, 1), p3 = vertex(data, tri, 2);
  const Vector n1 = as_vector(data->Normals[tri->Vertex_Normal[0]]);
  const Vector n2 = as_vector(data->Normals[tri->Vertex_Normal[1]]);
  const Vector n3 = as_vector(data->Normals[tri->Vertex_Normal[2]]);
  Vector w;
  VSub(w, x, p1);
  const double s = tri->Edge_Vector[0] * w[X] + tri->Edge_Vector[1] * w[Y] + tri->Edge_Vector[2] * w[Z];
  // s is 0 at p1 and 1 on the opposite edge. At p1 the division by s below would fail, so n1 is
  // taken as it is.
  if (s < SMOOTH_TOLERANCE) {
    result = n1;
    return;
  }
  const int c = static_cast<int>((tri->Triangle_Flags >> MESH_EDGE_AXIS_SHIFT) & 3);
  // p1 + w / s is where the line from p1 through x meets the edge. Measuring along the edge's
  // dominant axis gives the largest divisor.
  const double r = (p1[c] + w[c] / s - p2[c]) / (p3[c] - p2[c]);
  for (int a = 0; a < 3; a++) result[a] = n1[a] + s * ((n2[a] - n1[a]) + r * (n3[a] - n2[a]));
}

// The points must come in the stored corner order, since mesh_smooth_normal reads them back
// through Vertex. p2 and p3 must differ and p1 must lie off their line, or the lengths divided by
// here are zero.
void mesh_setup_smooth(MeshTriangle* tri, const Vector& p1, const Vector& p2, const Vector& p3) {
  tri->Triangle_Flags |= MESH_SMOOTH_FLAG;
  Vector edge;
  VSub(edge, p3, p2);
  tri->Triangle_Flags = (tri->Triangle_Flags & ~(3u << MESH_EDGE_AXIS_SHIFT)) |
                        (static_cast<uint32_t>(dominant_axis(edge)) << MESH_EDGE_AXIS_SHIFT);
  float e[3], w[3], g[3];
  for (int a = 0; a < 3; a++) {
    e[a] = static_cast<float>(p2[a] - p3[a]);
    w[a] = static_cast<float>(p1[a] - p3[a]);
  }
  const float elen = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  for (float& v : e) v /= elen;
  const float we = w[0] * e[0] + w[1] * e[1] + w[2] * e[2];
  for (int a = 0; a < 3; a++) g[a] = e[a] * we - w[a];
  const float glen = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  for (float& v : g) v /= glen;
  const float wg = -(w[0] * g[0] + w[1] * g[1] + w[2] * g[2]);
  // g points from p1 straight towards the edge and wg is the distance to it. At a distance of 4
  // the stored vector has length 0.25, so a point 1 unit that way from p1 gets s = 0.25.
  for (int a = 0; a < 3; a++) tri->Edge_Vector[a] = g[a] / wg;
}

void mesh_triangle_bbox(BBox& box, const MeshData* data, const MeshTriangle* tri) {
  Vector lo, hi;
  for (int a = 0; a < 3; a++) {
    lo[a] = BOUND_HUGE;
    hi[a] = -BOUND_HUGE;
  }
  for (int c = 0; c < 3; c++) {
    const Vector p = vertex(data, tri, c);
    for (int a = 0; a < 3; a++) {
      if (p[a] < lo[a]) lo[a] = p[a];
      if (p[a] > hi[a]) hi[a] = p[a];
    }
  }
  Make_BBox_from_min_max(box, lo, hi);
}

}  // namespace

const ObjectMethods Mesh_Methods = {
    All_Mesh_Intersections, Inside_Mesh,  Mesh_Normal,    Mesh_UVCoord, Copy_Mesh,    Translate_Mesh,
    Rotate_Mesh,            Scale_Mesh,   Transform_Mesh, Do_Nothing,   Destroy_Mesh,
};

void Init_Mesh_Queue() {
  if (MeshQueue == nullptr) MeshQueue = Create_Priority_Queue(MESH_QUEUE_CAPACITY);
}

void Free_Mesh_Queue() {
  Destroy_Priority_Queue(MeshQueue);
  MeshQueue = nullptr;
}

Mesh* Create_Mesh() {
  Mesh* mesh = MEM_NEW(Mesh, "mesh");
  mesh->Methods = &Mesh_Methods;
  mesh->Type = PATCH_OBJECT | HIERARCHY_OK_OBJECT;
  mesh->Flags = HIERARCHY_FLAG;
  Make_Infinite_BBox(mesh->BBox);
  return mesh;
}

void Init_Mesh_Triangle(MeshTriangle* t) {
  // Clears bits 0 to 5: the smooth bit, both axis fields and the vertex-texture bit. Call this
  // before setting the vertex-texture flag or running Compute_Mesh_Triangle, or their results are
  // wiped.
  t->Triangle_Flags &= ~0x3fu;
  for (int i = 0; i < 3; i++) {
    t->Vertex[i] = -1;
    t->Vertex_Normal[i] = -1;
    t->UV_Index[i] = -1;
    t->Edge_Vector[i] = 0.0f;
  }
  t->Normal_Index = -1;
  t->Texture_Index = -1;
  t->Texture_Index2 = -1;
  t->Texture_Index3 = -1;
  t->Distance = 0.0f;
}

// The normal goes back to the caller; Normal_Index is not set here. MESH_VERTEX_TEXTURES_FLAG must
// already be set where it applies, because the swap below consults it.
int Compute_Mesh_Triangle(MeshTriangle* t, int smooth, const Vector& p1_in, const Vector& p2_in,
                          const Vector& p3_in, Vector& normal) {
  Vector p1 = p1_in, p2 = p2_in;
  const Vector& p3 = p3_in;
  Vector e1, e2;
  VSub(e1, p3, p1);
  VSub(e2, p2, p1);
  VCross(normal, e1, e2);
  const double len = VLength(normal);
  if (len == 0.0) return 0;
  VScaleEq(normal, 1.0 / len);
  t->Distance = static_cast<float>(-VDot(normal, p1));
  const int axis = dominant_axis(normal);
  t->Triangle_Flags = (t->Triangle_Flags & ~(3u << MESH_AXIS_SHIFT)) | (static_cast<uint32_t>(axis) << MESH_AXIS_SHIFT);
  const int a = PLANE_A[axis], b = PLANE_B[axis];
  // The side test of mesh_triangle_hit, with p3 as the point. For p1 = (0, 0), p2 = (0, 1), p3 =
  // (1, 0) it reads 0 > -1, so the first two corners change places. Whatever belongs to a corner
  // must move with it, and the local points too, for the smooth set-up. The normal is not flipped.
  if ((p2[a] - p1[a]) * (p2[b] - p3[b]) > (p2[b] - p1[b]) * (p2[a] - p3[a])) {
    std::swap(t->Vertex[0], t->Vertex[1]);
    std::swap(t->UV_Index[0], t->UV_Index[1]);
    if (t->Triangle_Flags & MESH_VERTEX_TEXTURES_FLAG) std::swap(t->Texture_Index, t->Texture_Index2);
    if (smooth) std::swap(t->Vertex_Normal[0], t->Vertex_Normal[1]);
    std::swap(p1, p2);
  }
  if (smooth) mesh_setup_smooth(t, p1, p2, p3);
  return 1;
}

void Compute_Mesh_BBox(Mesh* mesh) {
  const MeshData* data = mesh->Data;
  Vector lo, hi;
  for (int a = 0; a < 3; a++) {
    lo[a] = BOUND_HUGE;
    hi[a] = -BOUND_HUGE;
  }
  for (int i = 0; i < data->Triangle_Count; i++)
    for (int c = 0; c < 3; c++) {
      const Vector p = vertex(data, &data->Triangles[i], c);
      for (int a = 0; a < 3; a++) {
        if (p[a] < lo[a]) lo[a] = p[a];
        if (p[a] > hi[a]) hi[a] = p[a];
      }
    }
  Make_BBox_from_min_max(mesh->BBox, lo, hi);
  // The corners gave a mesh-space box; BBox is kept in world space, so the mesh's transform is
  // applied last.
  Recompute_BBox(&mesh->BBox, mesh->Trans);
}

void Build_Mesh_BBox_Tree(Mesh* mesh) {
  if (!(mesh->Flags & HIERARCHY_FLAG)) return;
  MeshData* data = mesh->Data;
  const long count = data->Triangle_Count;
  // An existing tree is kept, so a call on a copy sharing the data adds nothing.
  if (count == 0 || data->Tree != nullptr) return;
  BBoxNode* leaves = MEM_NEW_ARRAY(BBoxNode, static_cast<size_t>(count), "mesh bbox tree");
  BBoxNode** list = MEM_NEW_ARRAY(BBoxNode*, static_cast<size_t>(count), "mesh bbox tree");
  for (long i = 0; i < count; i++) {
    BBoxNode* leaf = &leaves[i];
    mesh_triangle_bbox(leaf->BBox, data, &data->Triangles[i]);
    // Leaves point into the Triangles array and hits store an index into it, so the array must not
    // be moved or reordered once the tree exists.
    leaf->Object = reinterpret_cast<SceneObject*>(&data->Triangles[i]);
    list[i] = leaf;
  }
  data->Leaves = leaves;
  Build_BBox_Tree(&data->Tree, count, list, 0, nullptr);
  MEM_FREE(list);
}

int All_Mesh_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  Stats[Ray_Mesh_Tests]++;
  if (!mesh_intersect(static_cast<Mesh*>(object), ray, stack)) return 0;
  Stats[Ray_Mesh_Tests_Succeeded]++;
  return 1;
}

int Inside_Mesh(const Vector& point, SceneObject* object) {
  auto* mesh = static_cast<Mesh*>(object);
  if (!mesh->Has_Inside_Direction) return 0;
  const MeshData* data = mesh->Data;
  Ray local;
  mesh_ray(local, mesh, point, data->Inside_Direction);
  int crossings = 0;
  // A point is inside when the ray crosses the surface an odd number of times: 3 crossings give 1,
  // 2 give 0. No crossing may be skipped, hence early_stop is false. Clip objects are not
  // consulted and nothing is pushed.
  auto count = [&](const MeshTriangle* tri) {
    double t;
    if (mesh_triangle_hit(data, tri, local, &t)) crossings++;
    return -1.0;
  };
  if (data->Tree != nullptr) walk_tree(data, local, false, count);
  else
    for (int i = 0; i < data->Triangle_Count; i++) count(&data->Triangles[i]);
  return crossings & 1;
}

void Mesh_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  auto* mesh = static_cast<Mesh*>(object);
  const MeshData* data = mesh->Data;
  const MeshTriangle* tri = Mesh_Hit_Triangle(mesh, hit);
  const Vector flat = as_vector(data->Normals[tri->Normal_Index]);
  if (tri->Triangle_Flags & MESH_SMOOTH_FLAG) {
    Vector p = hit->IPoint;
    if (mesh->Trans != nullptr) Inverse_Transform_Point(p, hit->IPoint, mesh->Trans);
    mesh_smooth_normal(result, data, tri, p);
    // Opposed vertex normals can cancel out; the face then shows its flat normal.
    if (VLength(result) == 0.0) result = flat;
    if (mesh->Trans != nullptr) Transform_Normal(result, result, mesh->Trans);
    VNormalize(result, result);
    return;
  }
  result = flat;
  if (mesh->Trans != nullptr) {
    Transform_Normal(result, result, mesh->Trans);
    // Stored normals are already of unit length, so only the transformed one needs this.
    VNormalize(result, result);
  }
}

void Mesh_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit) {
  auto* mesh = static_cast<Mesh*>(object);
  const MeshData* data = mesh->Data;
  const MeshTriangle* tri = Mesh_Hit_Triangle(mesh, hit);
  Vector x = hit->IPoint;
  if (mesh->Trans != nullptr) Inverse_Transform_Point(x, hit->IPoint, mesh->Trans);
  float p[3][3];
  for (int c = 0; c < 3; c++)
    for (int a = 0; a < 3; a++) p[c][a] = data->Vertices[tri->Vertex[c]][a];
  float u = 0.0f, v = 0.0f;
  for (int i = 0; i < 3; i++) {
    const float* pi = p[i];
    const float* pj = p[(i + 1) % 3];
    const float* pk = p[(i + 2) % 3];
    // q runs from the foot of the perpendicular on the opposite edge to the corner.
    float edge[3], rel[3], q[3];
    for (int a = 0; a < 3; a++) {
      edge[a] = pk[a] - pj[a];
      rel[a] = pi[a] - pj[a];
    }
    const float ee = edge[0] * edge[0] + edge[1] * edge[1] + edge[2] * edge[2];
    const float along = (rel[0] * edge[0] + rel[1] * edge[1] + rel[2] * edge[2]) / ee;
    for (int a = 0; a < 3; a++) q[a] = rel[a] - along * edge[a];
    float qx = 0.0f, qq = 0.0f;
    for (int a = 0; a < 3; a++) {
      qx += q[a] * (static_cast<float>(x[a]) - pi[a]);
      qq += q[a] * q[a];
    }
    // The corner's barycentric share: 1 at the corner, 0 on the opposite edge. With q of length 4
    // and x 1 unit from the corner straight towards that edge, qx = -4 and qq = 16, giving 0.75.
    const float weight = 1.0f + qx / qq;
    const UV_Vector& uv = data->UV_Coords[tri->UV_Index[i]];
    u += weight * static_cast<float>(uv[U]);
    v += weight * static_cast<float>(uv[V]);
  }
  result[U] = u;
  result[V] = v;
}

SceneObject* Copy_Mesh(SceneObject* object) {
  auto* source = static_cast<Mesh*>(object);
  Mesh* copy = MEM_NEW(Mesh, "mesh");
  *copy = *source;
  // The assignment above left both meshes with one transform and one texture list. Destroy_Mesh
  // frees these per mesh, so the copy gets its own; Data stays shared and gains a user.
  copy->Trans = Copy_Transform(source->Trans);
  copy->Data->Users++;
  copy->Texture_List = nullptr;
  if (source->Texture_List != nullptr) {
    copy->Texture_List =
        MEM_NEW_ARRAY(Texture*, static_cast<size_t>(source->Texture_Count), "triangle mesh data");
    for (int i = 0; i < source->Texture_Count; i++) copy->Texture_List[i] = Shading_Hooks.Copy_Textures(source->Texture_List[i]);
  }
  return copy;
}

void Translate_Mesh(SceneObject* object, const Vector&, const Transform* t) { Transform_Mesh(object, t); }
void Rotate_Mesh(SceneObject* object, const Vector&, const Transform* t) { Transform_Mesh(object, t); }
void Scale_Mesh(SceneObject* object, const Vector&, const Transform* t) { Transform_Mesh(object, t); }

void Transform_Mesh(SceneObject* object, const Transform* t) {
  auto* mesh = static_cast<Mesh*>(object);
  if (mesh->Trans == nullptr) mesh->Trans = Create_Transform();
  // BBox is already in world space, so it takes just the new t, not the composed matrix.
  Recompute_BBox(&mesh->BBox, t);
  Compose_Transform(mesh->Trans, t);
  if (!(mesh->Flags & UV_FLAG))
    for (int i = 0; i < mesh->Texture_Count; i++) Shading_Hooks.Transform_Textures(mesh->Texture_List[i], t);
}

void Destroy_Mesh(SceneObject* object) {
  auto* mesh = static_cast<Mesh*>(object);
  if (mesh->Trans != nullptr) MEM_FREE(mesh->Trans);
  if (mesh->Texture_List != nullptr) {
    for (int i = 0; i < mesh->Texture_Count; i++) Shading_Hooks.Destroy_Textures(mesh->Texture_List[i]);
    MEM_FREE(mesh->Texture_List);
  }
  MeshData* data = mesh->Data;
  // The geometry goes with its last user. The leaves are one block of their own, so they are freed
  // separately from the inner nodes.
  if (data != nullptr && --data->Users == 0) {
    Destroy_BBox_Inner_Nodes(data->Tree);
    if (data->Leaves != nullptr) MEM_FREE(data->Leaves);
    if (data->Normals != nullptr) MEM_FREE(data->Normals);
    if (data->UV_Coords != nullptr) MEM_FREE(data->UV_Coords);
    if (data->Vertices != nullptr) MEM_FREE(data->Vertices);
    if (data->Triangles != nullptr) MEM_FREE(data->Triangles);
    MEM_FREE(data);
  }
  MEM_FREE(mesh);
}

const MeshTriangle* Mesh_Hit_Triangle(const Mesh* mesh, const Intersection* hit) {
  return &mesh->Data->Triangles[hit->I1];
}

int Mesh_Texture_Weights(Vector& result, const Vector& point, const Mesh* mesh, const MeshTriangle* tri) {
  if (!(tri->Triangle_Flags & MESH_VERTEX_TEXTURES_FLAG)) return 0;
  const MeshData* data = mesh->Data;
  Vector x = point;
  if (mesh->Trans != nullptr) Inverse_Transform_Point(x, point, mesh->Trans);
  const Vector p1 = vertex(data, tri, 0), p2 = vertex(data, tri, 1), p3 = vertex(data, tri, 2);
  // The corners rotate so that each comes first in turn. The weights follow the order of Vertex,
  // which is why Compute_Mesh_Triangle swaps the texture indices along with the corners.
  const double w1 = 1.0 - Smooth_Interpolation_Param(x, p1, p2, p3);
  const double w2 = 1.0 - Smooth_Interpolation_Param(x, p2, p3, p1);
  const double w3 = 1.0 - Smooth_Interpolation_Param(x, p3, p1, p2);
  const double sum = w1 + w2 + w3;
  if (sum == 0.0) {
    Make_Vector(result, 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0);
    return 1;
  }
  // Scales the weights to a total of 1: 0.9, 0.6 and 0.5 become 0.45, 0.3 and 0.25. A zero sum was
  // given equal thirds above.
  Make_Vector(result, w1 / sum, w2 / sum, w3 / sum);
  return 1;
}

