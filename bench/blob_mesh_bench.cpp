// Blob and triangle mesh: nanoseconds per ray.
//  - blob: N sphere elements of radius 1 at random places in a cube of side 2 N^(1/3), rays
//    from outside through random points of the cube, with and without the sphere tree;
//  - mesh: a square grid of 2 k^2 triangles over a wavy height, rays from above through
//    random points of the grid, with and without the mesh's own box tree.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/memory.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray.h"
#include "shapes/blob.h"
#include "shapes/mesh.h"

namespace {

// Builds a ray of unit direction from o through towards. Both benchmarks prepare 1024 of these
// before calling run_rays, so that neither random numbers nor normalising enter the timing.
Ray make_ray(const Vector& o, const Vector& towards) {
  Ray r;
  r.Origin = o;
  VSub(r.Direction, towards, o);
  VNormalize(r.Direction, r.Direction);
  Reset_Ray_Interiors(&r);
  return r;
}

// Times one ray an iteration against a finished object, going through its method table so that
// blob and mesh share the loop. The rays must not be empty, since the first is read before the
// index is checked.
void run_rays(benchmark::State& state, SceneObject* object, const std::vector<Ray>& rays) {
  Istack* stack = Take_Istack();
  size_t i = 0;
  long hits = 0;
  for (auto _ : state) {
    // Drops the previous ray's intersections; without this they would pile up over the iterations.
    stack->Top = 0;
    hits += object->Methods->All_Intersections(object, &rays[i], stack);
    if (++i == rays.size()) i = 0;
  }
  state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  Return_Istack(stack);
}

void BM_Blob(benchmark::State& state) {
  Mem_Init();
  MaxIntersections = MAX_INTERSECTIONS_DEFAULT;
  const int n = static_cast<int>(state.range(0));
  const bool tree = state.range(1) != 0;
  // The cube's volume is 8 n, so the density stays at one element per 8 cubic units whatever the
  // count: n = 1000 gives a side of 20.
  const double side = 2.0 * std::cbrt(static_cast<double>(n));
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.0, side);
  Blob* blob = Create_Blob();
  // The flag has to be settled before the blob's data are computed below.
  if (!tree) blob->Flags &= ~HIERARCHY_FLAG;
  BlobComponent* list = nullptr;
  for (int k = 0; k < n; k++) {
    BlobComponent* c = Create_Blob_Element();
    c->Type = BLOB_SPHERE;
    Make_Vector(c->Center, u(rng), u(rng), u(rng));
    c->Rad2 = 1.0;
    c->Coeffs[2] = 1.0;
    // Elements are prepended, so the list ends up in reverse order of creation; its length must
    // match the n passed on below.
    c->Next = list;
    list = c;
  }
  Create_Blob_Data(blob, list, n);
  Compute_Blob(blob, 0.5, list, n);
  Init_Blob_Queue();
  std::vector<Ray> rays;
  // Origins lie on the plane x = -side, a full side away from the cube, which spans 0 to side on
  // each axis.
  for (int k = 0; k < 1024; k++) rays.push_back(make_ray(Vector{{-side, u(rng), u(rng)}}, Vector{{u(rng), u(rng), u(rng)}}));
  run_rays(state, blob, rays);
  Destroy_Object_List(blob);
  Free_Blob_Queue();
  Free_Istacks();
}
BENCHMARK(BM_Blob)->ArgsProduct({{10, 100, 1000}, {0, 1}});

// Builds the mesh data by hand, then its bounding box and tree, and fires rays down on it.
void BM_Mesh(benchmark::State& state) {
  Mem_Init();
  MaxIntersections = MAX_INTERSECTIONS_DEFAULT;
  const int k = static_cast<int>(state.range(0));
  const bool tree = state.range(1) != 0;
  Mesh* mesh = Create_Mesh();
  if (!tree) mesh->Flags &= ~HIERARCHY_FLAG;
  MeshData* data = MEM_NEW(MeshData, "triangle mesh data");
  data->Users = 1;
  // k = 8 gives 81 vertices and 128 triangles; k = 64 gives 4225 and 8192.
  const int nv = (k + 1) * (k + 1), nt = 2 * k * k;
  data->Vertex_Count = nv;
  data->Triangle_Count = nt;
  // Normals are flat, one for each triangle, so a triangle and its normal share the index t.
  data->Normal_Count = nt;
  // All corners refer to this single entry, index 0.
  data->UV_Count = 1;
  data->Vertices = MEM_NEW_ARRAY(SnglVector, static_cast<size_t>(nv), "triangle mesh data");
  data->Normals = MEM_NEW_ARRAY(SnglVector, static_cast<size_t>(nt), "triangle mesh data");
  data->UV_Coords = MEM_NEW_ARRAY(UV_Vector, 1, "triangle mesh data");
  data->Triangles = MEM_NEW_ARRAY(MeshTriangle, static_cast<size_t>(nt), "triangle mesh data");
  for (int j = 0; j <= k; j++)
    for (int i = 0; i <= k; i++) {
      float* v = data->Vertices[j * (k + 1) + i];
      v[0] = static_cast<float>(i);
      v[1] = static_cast<float>(0.5 * std::sin(0.3 * i) * std::cos(0.2 * j));
      v[2] = static_cast<float>(j);
    }
  int t = 0;
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      // Vertices are stored row by row, k + 1 to a row. With k = 8, j = 1 and i = 2 the corners
      // are 11, 12, 20 and 21, split along the diagonal a-d into (11, 12, 21) and (11, 21, 20).
      const int a = j * (k + 1) + i, b = a + 1, c = a + k + 1, d = c + 1;
      const int corners[2][3] = {{a, b, d}, {a, d, c}};
      for (const auto& corner : corners) {
        MeshTriangle* tri = &data->Triangles[t];
        Init_Mesh_Triangle(tri);
        Vector p[3];
        for (int m = 0; m < 3; m++) {
          tri->Vertex[m] = corner[m];
          tri->UV_Index[m] = 0;
          const float* v = data->Vertices[corner[m]];
          p[m] = Vector{{v[0], v[1], v[2]}};
        }
        Vector normal;
        Compute_Mesh_Triangle(tri, 0, p[0], p[1], p[2], normal);
        for (int m = 0; m < 3; m++) data->Normals[t][m] = static_cast<float>(normal[m]);
        tri->Normal_Index = t;
        t++;
      }
    }
  mesh->Data = data;
  // The box and the tree come after the data are attached, as both are given nothing but the mesh.
  Compute_Mesh_BBox(mesh);
  Build_Mesh_BBox_Tree(mesh);
  Init_Mesh_Queue();
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.0, k);
  std::vector<Ray> rays;
  // The surface stays within 0.5 of height 0, so every origin at height 10 is above it.
  for (int r = 0; r < 1024; r++)
    rays.push_back(make_ray(Vector{{u(rng), 10.0, u(rng)}}, Vector{{u(rng), 0.0, u(rng)}}));
  run_rays(state, mesh, rays);
  Destroy_Object_List(mesh);
  Free_Mesh_Queue();
  Free_Istacks();
}
BENCHMARK(BM_Mesh)->ArgsProduct({{8, 64}, {0, 1}});

}  // namespace
