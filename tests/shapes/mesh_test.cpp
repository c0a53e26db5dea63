// The triangle mesh as a shape: hits through its own tree, flat and interpolated normals,
// uv, the inside test along the inside vector, vertex-texture weights and shared data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "image_probe.h"
#include "scene_host.h"
#include "shape_support.h"
#include "shapes/mesh.h"
#include "statement_reader.h"

namespace {

std::string vec(const Vector& v) {
  char text[96];
  std::snprintf(text, sizeof text, "<%.17g,%.17g,%.17g>", v[X], v[Y], v[Z]);
  return text;
}

// The cube [-1,1]^3 about <0,0,10> as twelve triangles, then the extra text.
std::string cube_mesh(const std::string& extra) {
  const Vector c = Vec(0, 0, 10);
  std::string text = "mesh {\n";
  for (int axis = 0; axis < 3; axis++)
    for (double side : {-1.0, 1.0}) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      Vector corner[4];
      const double su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; k++) {
        corner[k] = c;
        corner[k][axis] += side;
        corner[k][u] += su[k];
        corner[k][v] += sv[k];
      }
      text += " triangle { " + vec(corner[0]) + ", " + vec(corner[1]) + ", " + vec(corner[2]) + " }\n";
      text += " triangle { " + vec(corner[0]) + ", " + vec(corner[2]) + ", " + vec(corner[3]) + " }\n";
    }
  return text + extra + "}\n";
}

std::vector<Intersection> sorted_hits(SceneObject* object, const Ray& ray) {
  std::vector<Intersection> hits = All_Hits(object, ray);
  std::sort(hits.begin(), hits.end(), [](const Intersection& a, const Intersection& b) { return a.Depth < b.Depth; });
  return hits;
}

class MeshShape : public StatementReader {};

TEST_F(MeshShape, CubeHitsAndFlatNormals) {
  struct Case {
    Ray ray;
    std::vector<double> depths;  // every crossing, nearest first
    Vector normal;               // at the nearest, up to its sign
  } cases[] = {
      {Make_Ray(Vec(0.2, 0.3, 0), Vec(0, 0, 1)), {9, 11}, Vec(0, 0, 1)},
      {Make_Ray(Vec(5, 0.1, 10.2), Vec(-1, 0, 0)), {4, 6}, Vec(1, 0, 0)},
      {Make_Ray(Vec(0.5, -4, 9.5), Vec(0, 1, 0)), {3, 5}, Vec(0, 1, 0)},
      {Make_Ray(Vec(3, 3, 0), Vec(0, 0, 1)), {}, Vec(0, 0, 0)},
  };
  for (const char* extra : {"", "hierarchy off"}) {
    SCOPED_TRACE(extra);
    auto* mesh = static_cast<Mesh*>(parse(cube_mesh(extra)));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Data->Triangle_Count, 12);
    EXPECT_EQ(mesh->Data->Vertex_Count, 8);
    EXPECT_EQ(mesh->Data->Tree != nullptr, std::string(extra).empty());
    Expect_Vector_Near(Box_Lower(mesh->BBox), Vec(-1, -1, 9), 0);
    Expect_Vector_Near(Box_Upper(mesh->BBox), Vec(1, 1, 11), 0);
    for (Case& c : cases) {
      // A top-level mesh needs only its nearest hit; inside a compound object it reports
      // every crossing.
      for (bool child : {false, true}) {
        if (child) mesh->Type |= CHILD_OBJECT;
        else mesh->Type &= ~CHILD_OBJECT;
        std::vector<Intersection> hits = sorted_hits(mesh, c.ray);
        if (c.depths.empty()) {
          EXPECT_TRUE(hits.empty());
          continue;
        }
        ASSERT_GE(hits.size(), child ? 2u : 1u);
        if (child) {
          ASSERT_EQ(hits.size(), 2u);
        }
        for (size_t i = 0; i < hits.size(); i++) EXPECT_NEAR(hits[i].Depth, c.depths[i], 1e-9);
        ASSERT_NE(hits[0].Pointer, nullptr);
        const Vector n = Normal_Of(mesh, hits[0]);
        EXPECT_NEAR(std::fabs(VDot(n, c.normal)), 1.0, 1e-7);
      }
    }
    Destroy_Object_List(mesh);
  }
}

TEST_F(MeshShape, InsideVectorCountsCrossings) {
  auto* open = static_cast<Mesh*>(parse(cube_mesh("")));
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 10), open));
  Destroy_Object_List(open);

  auto* mesh = static_cast<Mesh*>(parse(std::string(EDITION) + cube_mesh("inside_vector <1, 0.37, 0.21>")));
  ASSERT_EQ(mesh->Has_Inside_Direction, 1);
  EXPECT_EQ(mesh->Type & PATCH_OBJECT, PATCH_OBJECT);
  struct Case {
    Vector point;
    bool inside;
  } cases[] = {{Vec(0, 0, 10), true},    {Vec(0.9, -0.8, 10.7), true}, {Vec(1.1, 0, 10), false},
               {Vec(0, 0, 8.9), false},  {Vec(-5, 0.1, 10), false},    {Vec(0.3, 0.95, 9.2), true}};
  const std::vector<float> before(&mesh->Data->Vertices[0][0], &mesh->Data->Vertices[0][0] + 3 * 8);
  for (int turn = 0; turn < 2; turn++) {
    for (const Case& c : cases) {
      Vector p = c.point;
      // After the turn the points turn with the mesh.
      if (turn == 1) {
        Transform t;
        Rotation_Transform(&t, Vec(0, 30, 0));
        Transform_Point(p, p, &t);
      }
      EXPECT_EQ(Inside_Object(p, mesh) != 0, c.inside) << c.point[X] << " " << c.point[Y] << " " << c.point[Z];
    }
    Rotate(mesh, Vec(0, 30, 0));
  }
  // Turning moved only the mesh's own transform, and a copy shares the data.
  EXPECT_EQ(std::memcmp(before.data(), mesh->Data->Vertices, sizeof(float) * before.size()), 0);
  auto* copy = static_cast<Mesh*>(Copy_Object(mesh));
  EXPECT_EQ(copy->Data, mesh->Data);
  EXPECT_EQ(mesh->Data->Users, 2);
  Destroy_Object_List(mesh);
  EXPECT_EQ(copy->Data->Users, 1);
  // The centre after the two turns.
  Vector centre = Vec(0, 0, 10);
  Transform t;
  Rotation_Transform(&t, Vec(0, 30, 0));
  Transform_Point(centre, centre, &t);
  Transform_Point(centre, centre, &t);
  EXPECT_TRUE(Inside_Object(centre, copy));
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 10), copy));
  Destroy_Object_List(copy);
}

TEST_F(MeshShape, SmoothTrianglesInterpolateTheirVertexNormals) {
  Vector n[3] = {Vec(0.2, 0, -1), Vec(0, 0.5, -1), Vec(-0.4, -0.3, -1)};
  for (Vector& v : n) VNormalize(v, v);
  auto* mesh = static_cast<Mesh*>(parse("mesh { smooth_triangle { <0,0,10>, " + vec(n[0]) + ", <1,0,10>, " +
                                        vec(n[1]) + ", <0,1,10>, " + vec(n[2]) + " } }"));
  ASSERT_NE(mesh, nullptr);
  ASSERT_TRUE(mesh->Data->Triangles[0].Triangle_Flags & MESH_SMOOTH_FLAG);
  // Along the line from the first corner through the point, s is how far the point lies
  // towards the far edge and r where that line meets it: N1 + s ((N2 - N1) + r (N3 - N2)).
  const double points[][2] = {{0, 0}, {0.5, 0.5}, {0.2, 0.3}, {0.7, 0.1}, {0.05, 0.9}};
  for (const auto& xy : points) {
    const double x = xy[0], y = xy[1];
    std::vector<Intersection> hits = All_Hits(mesh, Make_Ray(Vec(x, y, 0), Vec(0, 0, 1)));
    ASSERT_EQ(hits.size(), 1u) << x << "," << y;
    const double s = x + y;
    const double r = s > 0 ? y / s : 0;
    Vector expected;
    for (int a = 0; a < 3; a++) expected[a] = n[0][a] + s * ((n[1][a] - n[0][a]) + r * (n[2][a] - n[1][a]));
    VNormalize(expected, expected);
    Expect_Vector_Near(Normal_Of(mesh, hits[0]), expected, 1e-6);
  }
  Destroy_Object_List(mesh);
}

TEST_F(MeshShape, UvFollowsTheBarycentricWeights) {
  const double uv[3][2] = {{0.1, 0.2}, {0.9, 0.3}, {0.4, 0.8}};
  // Written in both windings: the uv pairs stay with their corners.
  for (bool reversed : {false, true}) {
    std::string text = reversed ? "mesh { triangle { <0,0,10>, <0,1,10>, <1,0,10> uv_vectors <0.1,0.2>, <0.4,0.8>, "
                                  "<0.9,0.3> } }"
                                : "mesh { triangle { <0,0,10>, <1,0,10>, <0,1,10> uv_vectors <0.1,0.2>, <0.9,0.3>, "
                                  "<0.4,0.8> } }";
    auto* mesh = static_cast<Mesh*>(parse(std::string(EDITION) + text));
    const double points[][2] = {{0.2, 0.3}, {0.6, 0.1}, {0.01, 0.02}};
    for (const auto& xy : points) {
      std::vector<Intersection> hits = All_Hits(mesh, Make_Ray(Vec(xy[0], xy[1], 0), Vec(0, 0, 1)));
      ASSERT_EQ(hits.size(), 1u);
      const double w[3] = {1 - xy[0] - xy[1], xy[0], xy[1]};
      UV_Vector result;
      Mesh_UVCoord(result, mesh, &hits[0]);
      EXPECT_NEAR(result[U], w[0] * uv[0][0] + w[1] * uv[1][0] + w[2] * uv[2][0], 1e-6);
      EXPECT_NEAR(result[V], w[0] * uv[0][1] + w[1] * uv[1][1] + w[2] * uv[2][1], 1e-6);
    }
    Destroy_Object_List(mesh);
  }
}

TEST_F(MeshShape, VertexTextureWeightsAreTheBarycentricCoordinates) {
  // The corners in the winding that the set-up turns round: the texture indices must turn
  // with the corners.
  const Vector corner[3] = {Vec(0, 0, 10), Vec(0, 2, 10), Vec(3, 0, 10)};
  auto* mesh = static_cast<Mesh*>(
      parse(std::string(EDITION) + "mesh2 { vertex_vectors { 3, " + vec(corner[0]) + ", " + vec(corner[1]) + ", " +
            vec(corner[2]) +
            " } texture_list { 3, texture { pigment { rgb 1 } } texture { pigment { rgb 1 } } texture { pigment "
            "{ rgb 1 } } } face_indices { 1, <0, 1, 2>, 0, 1, 2 } }"));
  ASSERT_NE(mesh, nullptr);
  const MeshTriangle* tri = &mesh->Data->Triangles[0];
  ASSERT_TRUE(tri->Triangle_Flags & MESH_VERTEX_TEXTURES_FLAG);
  const int texture_of_slot[3] = {tri->Texture_Index, tri->Texture_Index2, tri->Texture_Index3};
  const double points[][2] = {{0, 0}, {0, 2}, {3, 0}, {1, 2.0 / 3}, {0.5, 0.4}, {2, 0.1}};
  for (const auto& xy : points) {
    // Texture k sits at corner k: its weight is the barycentric coordinate of that corner.
    const double b1 = xy[0] / 3.0, b2 = xy[1] / 2.0;
    const double bary[3] = {1 - b1 - b2, b2, b1};
    Vector w;
    ASSERT_EQ(Mesh_Texture_Weights(w, Vec(xy[0], xy[1], 10), mesh, tri), 1);
    for (int slot = 0; slot < 3; slot++) EXPECT_NEAR(w[slot], bary[texture_of_slot[slot]], 1e-6) << slot;
  }
  Destroy_Object_List(mesh);
}

// A silhouette through the render core, with and without the mesh's own tree.
TEST(MeshRender, TriangleSilhouette) {
  constexpr int SIZE = 24;
  for (const char* hierarchy : {"", "hierarchy off"}) {
    ScopedTempDir dir;
    dir.write("scene.kln", std::string("global_settings { assumed_gamma 2.2 }\n"
                                       "mesh { triangle { <-2,-2,10>, <2,-2,10>, <0,2,10> } ") +
                               hierarchy + " pigment { rgb <1,0,0> } finish { ambient 1 diffuse 0 } }\n");
    const RenderResult r = Render_In_Process({"+Iscene.kln", "-D", "-A", "+FP", "+Oout.ppm", "+W24", "+H24"});
    ASSERT_EQ(r.code, 0) << r.messages;
    EXPECT_EQ(Mem_Live_Count(), 0);
    const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
    ASSERT_TRUE(image.ok());
    int hits = 0;
    for (int row = 0; row < SIZE; row++)
      for (int col = 0; col < SIZE; col++) {
        // The ray meets z = 10 at 10 * (u 1.33, v).
        const double x = 10 * 1.33 * (static_cast<double>(col) / SIZE - 0.5);
        const double y = 10 * ((SIZE - 1.0 - row) / SIZE - 0.5);
        // Inside the triangle: above y = -2 and within both slanted edges |x| <= (2 - y) / 2.
        const double margin = std::min(y + 2, (2 - y) / 2 - std::fabs(x));
        if (std::fabs(margin) < 1e-3) continue;
        const bool hit = margin > 0;
        hits += hit;
        EXPECT_EQ(image.at(col, row, 0), hit ? 255 : 0) << col << "," << row;
      }
    EXPECT_GT(hits, 20);
  }
}

}  // namespace
