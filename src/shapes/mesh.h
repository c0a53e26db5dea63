#pragma once
// The triangle mesh: many triangles as one object, intersected in its own space through a
// bounding-box tree over the triangles.  The geometry is shared by the copies of a mesh;
// each copy has its own transform and texture list.
#include <cstdint>

#include "core/objects.h"

struct BBoxNode;
struct PriorityQueue;
struct Ray;
struct Texture;

using SnglVector = float[3];

// Triangle_Flags bits.
enum : uint32_t {
  MESH_SMOOTH_FLAG = 0x1,            // vertex normals are interpolated
  MESH_AXIS_SHIFT = 1,               // bits 1-2: dominant axis of the flat normal
  MESH_EDGE_AXIS_SHIFT = 3,          // bits 3-4: dominant axis of the edge p2 -> p3
  MESH_VERTEX_TEXTURES_FLAG = 0x20,  // three textures blended over the triangle
};

struct MeshTriangle {
  uint32_t Triangle_Flags;
  int32_t Vertex[3];
  int32_t Normal_Index;   // the flat normal
  int32_t Texture_Index;  // -1: the object's own texture
  float Distance;         // d of the plane n.p + d = 0
  int32_t Vertex_Normal[3];
  int32_t UV_Index[3];
  float Edge_Vector[3];  // gradient of the smooth-normal interpolation parameter
  int32_t Texture_Index2, Texture_Index3;
};

struct MeshData {
  int32_t Users;
  int32_t UV_Count;
  int32_t Normal_Count;
  int32_t Triangle_Count;
  int32_t Vertex_Count;
  SnglVector* Normals;  // vertex normals, then the flat normals; all of unit length
  SnglVector* Vertices;
  UV_Vector* UV_Coords;
  MeshTriangle* Triangles;
  BBoxNode* Tree;    // over the triangles, in mesh space; may be null
  BBoxNode* Leaves;  // the tree's leaves, one to a triangle, in one block
  Vector Inside_Direction;
};

struct Mesh : SceneObject {
  Transform* Trans;  // mesh space to world; may be null
  MeshData* Data;
  int32_t Texture_Count;
  ::Texture** Texture_List;  // triangles refer to these by index
  int16_t Has_Inside_Direction;
};

extern const ObjectMethods Mesh_Methods;

// The queue of every mesh tree walk, made for each frame.
extern PriorityQueue* MeshQueue;
void Init_Mesh_Queue();
void Free_Mesh_Queue();

Mesh* Create_Mesh();
void Init_Mesh_Triangle(MeshTriangle* triangle);
// Plane, dominant axis and winding of a triangle (and the smooth set-up when asked);
// returns 0, with the unnormalised normal written, for a degenerate triangle.
int Compute_Mesh_Triangle(MeshTriangle* triangle, int smooth, const Vector& p1, const Vector& p2,
                          const Vector& p3, Vector& normal);
void Compute_Mesh_BBox(Mesh* mesh);
void Build_Mesh_BBox_Tree(Mesh* mesh);

int All_Mesh_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Mesh(const Vector& point, SceneObject* object);
void Mesh_Normal(Vector& result, SceneObject* object, Intersection* hit);
void Mesh_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Mesh(SceneObject* object);
void Translate_Mesh(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Mesh(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Mesh(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Mesh(SceneObject* object, const Transform* t);
void Destroy_Mesh(SceneObject* object);

// The triangle of a hit on the mesh.
const MeshTriangle* Mesh_Hit_Triangle(const Mesh* mesh, const Intersection* hit);
// The weights of the three vertex textures of a triangle at a world point; 0 (nothing
// written) for a triangle without vertex textures.
int Mesh_Texture_Weights(Vector& result, const Vector& point, const Mesh* mesh, const MeshTriangle* triangle);

