// The "mesh" and "mesh2" statements: merging, defaults, index checks with their messages,
// and textured faces rendered through the shading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../shapes/shape_support.h"
#include "../shapes/statement_reader.h"
#include "core/memory.h"
#include "image_probe.h"
#include "scene_host.h"
#include "shapes/mesh.h"

namespace {

// Groups the parsing tests on a shared reader fixture, whose parse() hands back an object to
// inspect and whose fatal_of() hands back the text of the error that stopped the scene.
class MeshStatement : public StatementReader {};

TEST_F(MeshStatement, ErrorsStopWithTheirMessages) {
  // The message is matched as a substring, so a row may give only its beginning, as "texture
  // identifier expected but" does. Several rows sit just past a bound: with 3 vertices the valid
  // face indices are 0 to 2, and the rows try 3 and -1. Two uv pairs or two normals for 3 vertices
  // can't be matched to corners by default, so those rows expect the demand for an index section.
  struct Case {
    const char* scene;
    const char* message;
  } cases[] = {
      {"mesh { }", "No triangles in triangle mesh.\n"},
      {"mesh { triangle { <0,0,10>, <1,1,10>, <2,2,10> } }", "No triangles in triangle mesh.\n"},
      {"mesh { smooth_color_triangle }",
       "smooth_color_triangle discontinued.  Use texture_list with three textures instead.\n"},
      {"mesh { triangle { <0,0,0>, <1,0,0>, <0,1,0> texture { 1 } } }", "texture identifier expected but"},
      {"mesh2 { face_indices { 1, <0,1,2> } }", "Vertex vectors not found in mesh2\n"},
      {"mesh2 { vertex_vectors { 0 } }", "No vertices in triangle mesh.\n"},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } }", "face_indices expected but"},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } face_indices { 0 } }",
       "No triangles in triangle mesh."},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } face_indices { 1, <0,1,3> } }",
       "Mesh face index out of range."},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } face_indices { 1, <-1,1,2> } }",
       "Mesh face index out of range."},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } face_indices { 1, <0,1,2>, 0 } }",
       "Texture index out of range in mesh2."},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } uv_vectors { 2, <0,0>, <1,1> } "
       "face_indices { 1, <0,1,2> } }",
       "Missing uv_indicies section in mesh2."},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } normal_vectors { 2, z, y } "
       "face_indices { 1, <0,1,2> } }",
       "Missing normal_indicies section in mesh2."},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } normal_vectors { 2, z, y } "
       "face_indices { 1, <0,1,2> } normal_indices { 1, <0,1,2> } }",
       "Mesh normal index out of range."},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } normal_vectors { 3, z, y, x } "
       "face_indices { 1, <0,1,2> } normal_indices { 2, <0,1,2>, <0,1,2> } }",
       "Number of normal indices cannot be more than the number of faces."},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } normal_vectors { 3, z, y, x } "
       "face_indices { 1, <0,1,2> } normal_indices { 1, <0,1,2> } normal_indices { 1, <0,1,2> } }",
       "Only one normal_indices section is allowed in mesh2\n"},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } uv_vectors { 2, <0,0>, <1,1> } "
       "face_indices { 1, <0,1,2> } uv_indices { 1, <0,1,2> } }",
       "Mesh UV index out of range."},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } face_indices { 2, <0,1,2>, <0,2,1> } "
       "uv_indices { 1, <0,0,0> } }",
       "Number of uv indices must equal number of faces."},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } face_indices { 1, <0,1,2> } "
       "uv_indices { 1, <0,0,0> } uv_indices { 1, <0,0,0> } }",
       "Only one uv_indices section is allowed in mesh2\n"},
      {"mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> } texture_list { 1, pigment { rgb 1 } } "
       "face_indices { 1, <0,1,2> } }",
       "texture expected but"},
  };
  for (const Case& c : cases) {
    // Names the failing scene in the output, since the rows share the same expectation lines and
    // the loop carries on after a mismatch.
    SCOPED_TRACE(c.scene);
    const std::string text = fatal_of(std::string(EDITION) + c.scene);
    EXPECT_NE(text.find(std::string("t.kln:2: error: ") + c.message), std::string::npos) << text;
  }
  // mesh2 belongs to the extended edition.
  const std::string text = fatal_of("mesh2 { }");
  EXPECT_NE(text.find("This feature requires"), std::string::npos) << text;
}

TEST_F(MeshStatement, MeshMergesEqualPointsAndDropsDegenerateTriangles) {
  auto* mesh = static_cast<Mesh*>(
      parse("mesh { triangle { <0,0,0>, <1,0,0>, <0,1,0> }\n"
            "  triangle { <1e-11,0,0>, <0,-1,0>, <-1,0,0> }\n"
            "  triangle { <0,0,0>, <1,1,0>, <2,2,0> } }"));
  // Stops here on a null result, because the lines below dereference the mesh.
  ASSERT_NE(mesh, nullptr);
  // The third triangle's corners lie on the line y = x, so it has no area and isn't counted.
  EXPECT_EQ(mesh->Data->Triangle_Count, 2);
  // The first triangle gives 3 points. The second gives 2 more, as its corner at 1e-11 joins the
  // origin. The dropped triangle's <1,1,0> and <2,2,0> leave no vertices behind: 3 + 2 = 5.
  EXPECT_EQ(mesh->Data->Vertex_Count, 5);
  // Both faces lie in z = 0: their flat normals (opposite windings) are two entries.
  EXPECT_EQ(mesh->Data->Normal_Count, 2);
  // Dropping a degenerate triangle is silent.
  EXPECT_EQ(warnings(), "");
  Destroy_Object_List(mesh);
}

// Thousands of shared points, as a large mesh has them: each distinct point is one vertex
// however many faces name it, a point one float step away is another, and points closer
// than the tolerance near zero are one.
TEST_F(MeshStatement, MeshMergesTheSharedPointsOfALargeGrid) {
  constexpr int N = 60;
  // Writes a corner with fixed formatting, so the same i and j give the same text, and so the same
  // point, in every triangle that names it. The x steps of 0.37 and z steps of 0.41 keep different
  // corners well apart, whatever the sine does to y.
  auto corner = [](int i, int j) {
    char text[96];
    std::snprintf(text, sizeof text, "<%.6f, %.6f, %.6f>", 0.37 * i + 0.01, 2.0 + std::sin(0.3 * i + 0.2 * j), 0.41 * j - 7.5);
    return std::string(text);
  };
  std::string scene = "mesh {\n";
  for (int i = 0; i + 1 < N; i++)
    for (int j = 0; j + 1 < N; j++) {
      // The two triangles split a grid cell along the diagonal from (i, j) to (i+1, j+1), so a
      // corner inside the grid is named six times and must still end up as one vertex.
      scene += "triangle { " + corner(i, j) + ", " + corner(i + 1, j) + ", " + corner(i + 1, j + 1) + " }\n";
      scene += "triangle { " + corner(i, j) + ", " + corner(i + 1, j + 1) + ", " + corner(i, j + 1) + " }\n";
    }
  // 0.01 and the float after it; near zero, 0 and 1e-11 are one point.
  const float next = std::nextafter(0.01f, 1.0f);
  char nudged[96];
  // Nine significant digits are enough to identify a float. The six decimals used by corner()
  // would print this value as 0.010000 and lose the step being tested.
  std::snprintf(nudged, sizeof nudged, "<%.9g, 2.2, -7.5>", static_cast<double>(next));
  // Its y of 2.2 keeps this sliver off the grid corner <0.01, 2, -7.5>, so its three points are
  // all new. Two of them differ by a single float step in x, and the triangle must still count.
  scene += "triangle { <0.01, 2.2, -7.5>, " + std::string(nudged) + ", <0.01, 3, -6> }\n";
  scene += "triangle { <0, 0.001, 5>, <1, 0.001, 5>, <0, 1, 5> }\n";
  // Of these corners only <1, 1, 5> is new: the first joins <0, 0.001, 5> from the line above and
  // the last repeats <0, 1, 5>. Together the two triangles add 4 vertices.
  scene += "triangle { <1e-11, 0.001, 5>, <1, 1, 5>, <0, 1, 5> }\n}";
  auto* mesh = static_cast<Mesh*>(parse(scene));
  ASSERT_NE(mesh, nullptr);
  // With N = 60 this is 2 * 59 * 59 + 3 = 6965: the grid, the sliver and the two triangles near
  // zero.
  EXPECT_EQ(mesh->Data->Triangle_Count, 2 * (N - 1) * (N - 1) + 3);
  // 3600 grid corners, 3 points of the sliver and 4 of the last two triangles make 3607.
  EXPECT_EQ(mesh->Data->Vertex_Count, N * N + 3 + 4);
  Destroy_Object_List(mesh);
}

TEST_F(MeshStatement, SmoothTriangleWithEqualNormalsIsFlat) {
  auto* mesh = static_cast<Mesh*>(parse("mesh { smooth_triangle { <0,0,5>, <1,1,1>, <1,0,5>, <1,1,1>, <0,1,5>, "
                                        "<2,2,2> } }"));
  const MeshTriangle& tri = mesh->Data->Triangles[0];
  // The given normals differ only in length, <2,2,2> against <1,1,1>, so interpolating them would
  // change nothing and the face is stored as flat.
  EXPECT_FALSE(tri.Triangle_Flags & MESH_SMOOTH_FLAG);
  // -1 stands in place of an index into the normals, so code that reads Vertex_Normal has to look
  // at the smooth flag first.
  EXPECT_EQ(tri.Vertex_Normal[0], -1);
  // The face lies in z = 5, so its geometric normal is along z. The given <1,1,1> would have a z
  // of about 0.577 once normalised, far outside the tolerance below.
  std::vector<Intersection> hits = All_Hits(mesh, Make_Ray(Vec(0.2, 0.2, 0), Vec(0, 0, 1)));
  ASSERT_EQ(hits.size(), 1u);
  // The geometric normal, not the given one.
  EXPECT_NEAR(std::fabs(Normal_Of(mesh, hits[0])[Z]), 1.0, 1e-9);
  Destroy_Object_List(mesh);
  // A zero normal drops the triangle.
  const std::string text = fatal_of("mesh { smooth_triangle { <0,0,5>, 0, <1,0,5>, z, <0,1,5>, z } }");
  // The mesh held only this triangle, so the complaint about an empty mesh is the evidence that it
  // was dropped.
  EXPECT_NE(text.find("No triangles in triangle mesh.\n"), std::string::npos) << text;
}

TEST_F(MeshStatement, UvPairsCarryOverToLaterTriangles) {
  auto* mesh = static_cast<Mesh*>(parse(std::string(EDITION) +
                                        "mesh { triangle { <0,0,0>, <1,0,0>, <0,1,0> }\n"
                                        "  triangle { <0,0,1>, <1,0,1>, <0,1,1> uv_vectors <0.5,0>, <1,0.5>, <0,1> }\n"
                                        "  triangle { <0,0,2>, <1,0,2>, <0,1,2> } }"));
  const MeshData* data = mesh->Data;
  // The first triangle's corners all map to <0,0>; the third repeats the second's pairs.
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(data->UV_Coords[data->Triangles[0].UV_Index[c]][U], 0.0);
    EXPECT_EQ(data->UV_Coords[data->Triangles[0].UV_Index[c]][V], 0.0);
    // Compares indices, not values: the third triangle refers to the very entries the second one
    // made.
    EXPECT_EQ(data->Triangles[2].UV_Index[c], data->Triangles[1].UV_Index[c]);
  }
  // One shared <0,0> from the first triangle plus the three pairs of the second; the third adds
  // none.
  EXPECT_EQ(data->UV_Count, 4);
  Destroy_Object_List(mesh);
}

TEST_F(MeshStatement, Mesh2DefaultIndicesAndDegenerateFaces) {
  const std::string vertices = "vertex_vectors { 4, <0,0,5>, <1,0,5>, <0,1,5>, <2,0,5> } ";
  // One uv pair: every corner maps to it.
  auto* one = static_cast<Mesh*>(parse(std::string(EDITION) + "mesh2 { " + vertices +
                                       "uv_vectors { 1, <0.25, 0.75> } face_indices { 1, <0,1,2> } }"));
  for (int c = 0; c < 3; c++) EXPECT_EQ(one->Data->Triangles[0].UV_Index[c], 0);
  Destroy_Object_List(one);
  // As many uv pairs and normals as vertices: the vertex indices serve for both.
  auto* many = static_cast<Mesh*>(parse(std::string(EDITION) + "mesh2 { " + vertices +
                                        "normal_vectors { 4, <0,0,-1>, <0,0.2,-1>, <0.2,0,-1>, z } "
                                        "uv_vectors { 4, <0,0>, <1,0>, <0,1>, <1,1> } "
                                        "face_indices { 2, <0,1,2>, <0,1,3> } }"));
  const MeshData* data = many->Data;
  // The 4 given normals come first, followed by one flat normal for each of the 2 faces.
  EXPECT_EQ(data->Normal_Count, 4 + 2);
  const MeshTriangle& tri = data->Triangles[0];
  EXPECT_TRUE(tri.Triangle_Flags & MESH_SMOOTH_FLAG);
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(tri.UV_Index[c], tri.Vertex[c]);
    EXPECT_EQ(tri.Vertex_Normal[c], tri.Vertex[c]);
  }
  // Face normals start right after the given ones at 0 to 3, so face 0 has entry 4 and face 1
  // entry 5.
  EXPECT_EQ(tri.Normal_Index, 4);
  // The second face is a line: it stays, with a zero normal, and is never hit.
  const MeshTriangle& line = data->Triangles[1];
  // Unlike the mesh statement, mesh2 keeps a face without area, so face numbers still follow the
  // order of face_indices. Vertices 0, 1 and 3 are <0,0,5>, <1,0,5> and <2,0,5>, all on one line.
  EXPECT_EQ(line.Normal_Index, 5);
  for (int a = 0; a < 3; a++) EXPECT_EQ(data->Normals[5][a], 0.0f);
  // Aimed at <1.5, 0, 5>, which is on the degenerate face's line but outside the first face, so a
  // hit could only come from the degenerate one.
  EXPECT_TRUE(All_Hits(many, Make_Ray(Vec(1.5, 0, 0), Vec(0, 0, 1))).empty());
  EXPECT_EQ(All_Hits(many, Make_Ray(Vec(0.2, 0.2, 0), Vec(0, 0, 1))).size(), 1u);
  Destroy_Object_List(many);
  // Equal normals named by normal_indices give a flat face.
  auto* flat = static_cast<Mesh*>(parse(std::string(EDITION) + "mesh2 { " + vertices +
                                        "normal_vectors { 2, z, <0,0,2> } face_indices { 1, <0,1,2> } "
                                        "normal_indices { 1, <0,1,1> } inside_vector x }"));
  // Corners name two different entries, 0 and 1, but both point along z. Flatness is therefore
  // decided by direction and not by equal indices.
  EXPECT_FALSE(flat->Data->Triangles[0].Triangle_Flags & MESH_SMOOTH_FLAG);
  EXPECT_EQ(flat->Has_Inside_Direction, 1);
  Destroy_Object_List(flat);
}

// ---------------------------------------------------------------------------------------
// Textured faces.  Ambient-only textures, so a pixel's bytes are the mixed pigment itself.

const char* const PREAMBLE =
    "#version unofficial Quorvan 0.7;\n"
    "global_settings { assumed_gamma 2.2 }\n"
    "camera { orthographic location <0, 0, -5> direction z up y * 1e-7 right x * 1e-7 }\n"
    "#declare Red = texture { pigment { rgb <1, 0, 0> } finish { ambient 1 diffuse 0 } }\n"
    "#declare Green = texture { pigment { rgb <0, 1, 0> } finish { ambient 1 diffuse 0 } }\n"
    "#declare Blue = texture { pigment { rgb <0, 0, 1> } finish { ambient 1 diffuse 0 } }\n";

// The byte expected for a channel value: narrowed to float, scaled by 255 and truncated. For
// example 5/12 gives 106.25 and so 106, and 1/4 gives 63.75 and so 63.
double byte_of(double v) { return static_cast<int>(static_cast<float>(v) * 255.0); }

// One rendered scene. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores. The scene text is appended to PREAMBLE, and the colours are
// channel values from 0 to 1 that byte_of() converts.
struct TexturedCase {
  const char* name;
  const char* scene;
  double red, green, blue;
};

class TexturedFaces : public ::testing::TestWithParam<TexturedCase> {};

// The centre ray meets the triangle <-1,-1,0>, <3,-1,0>, <-1,2,0> at the origin, whose
// barycentric coordinates are 1 - 1/4 - 1/3, 1/4 and 1/3.
constexpr double W1 = 1.0 - 0.25 - 1.0 / 3.0, W2 = 0.25, W3 = 1.0 / 3.0;

TEST_P(TexturedFaces, PixelShowsTheBlend) {
  const TexturedCase& c = GetParam();
  ScopedTempDir dir;
  dir.write("scene.kln", std::string(PREAMBLE) + c.scene);
  // A single pixel covers the camera's whole view, which is only 1e-7 wide, so the ray meets the
  // triangle practically at the origin and the weights W1, W2 and W3 apply.
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W1", "+H1", "-D", "-A", "+FP", "+Oout.ppm"});
  // Without a successful render there is no image worth reading, so the test ends here and shows
  // the messages.
  ASSERT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  EXPECT_NEAR(image.at(0, 0, 0), byte_of(c.red), 1);
  EXPECT_NEAR(image.at(0, 0, 1), byte_of(c.green), 1);
  EXPECT_NEAR(image.at(0, 0, 2), byte_of(c.blue), 1);
  // Checked after a successful render: the textures, mesh data and copies the scene made must all
  // have been released.
  EXPECT_EQ(Mem_Live_Count(), 0);
}

// Red, green and blue at the three corners make the pixel's channels equal to the corner weights,
// so a swapped texture shows up as swapped channels. In Mesh2VertexTextures the list is Blue, Red,
// Green and the indices 1, 2, 0 pick Red, Green, Blue for the corners. A single index after a
// face, as in Mesh2FaceTexture, textures the whole face: index 1 is Green, giving 0, 1, 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TexturedFaces,
    ::testing::Values(
        TexturedCase{"MeshVertexTextures",
                     "mesh { triangle { <-1,-1,0>, <3,-1,0>, <-1,2,0> texture_list { Red Green Blue } } }\n", W1, W2,
                     W3},
        // The other winding: the textures stay with their corners.
        TexturedCase{"MeshVertexTexturesReversed",
                     "mesh { triangle { <3,-1,0>, <-1,-1,0>, <-1,2,0> texture_list { Green Red Blue } } }\n", W1,
                     W2, W3},
        TexturedCase{"Mesh2VertexTextures",
                     "mesh2 { vertex_vectors { 3, <-1,-1,0>, <3,-1,0>, <-1,2,0> }\n"
                     "  texture_list { 3, texture { Blue } texture { Red } texture { Green } }\n"
                     "  face_indices { 1, <0,1,2>, 1, 2, 0 } }\n",
                     W1, W2, W3},
        TexturedCase{"Mesh2FaceTexture",
                     "mesh2 { vertex_vectors { 3, <-1,-1,0>, <3,-1,0>, <-1,2,0> }\n"
                     "  texture_list { 2, texture { Blue } texture { Green } } face_indices { 1, <0,1,2>, 1 } }\n",
                     0, 1, 0},
        // A CSG with cutaway textures stamps its hits: the mesh still finds its triangle.
        TexturedCase{"MeshInCutawayIntersection",
                     "intersection { mesh { triangle { <-1,-1,0>, <3,-1,0>, <-1,2,0> texture_list { Red Green Blue } }\n"
                     "  inside_vector -z } sphere { 0, 2 } cutaway_textures }\n",
                     W1, W2, W3},
        // Copies of a declared mesh share its data and keep their own textures.
        TexturedCase{"DeclaredCopies",
                     "#declare M = mesh { triangle { <-1,-1,0>, <3,-1,0>, <-1,2,0> texture_list { Red Green Blue } } }\n"
                     "object { M } object { M translate z * 2 }\n",
                     W1, W2, W3},
        // A face without a texture of its own wears the mesh's.
        TexturedCase{"MeshOwnTexture",
                     "mesh { triangle { <-1,-1,0>, <3,-1,0>, <-1,2,0> } triangle { <5,5,0>, <6,5,0>, <5,6,0> "
                     "texture { Red } } texture { Blue } }\n",
                     0, 0, 1}),
    [](const ::testing::TestParamInfo<TexturedCase>& info) { return std::string(info.param.name); });

// A statement that stops half way leaves nothing behind, and the next render starts clean.
TEST(MeshStatementRender, FatalErrorMidStatementLeavesNothing) {
  ScopedTempDir dir;
  dir.write("bad.kln", std::string(PREAMBLE) +
                           "mesh { triangle { <-1,-1,0>, <3,-1,0>, <-1,2,0> texture { Red } } triangle { 1 } }\n");
  // The first triangle and its texture have been read by the time "triangle { 1 }" fails, so a
  // half-built mesh has to be released along with the rest of the scene.
  RenderResult r = Render_In_Process({"+Ibad.kln", "+W1", "+H1", "-D", "-A", "+FP", "+Oout.ppm"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(Mem_Live_Count(), 0);
  dir.write("bad2.kln", std::string(PREAMBLE) +
                            "blob { sphere { 0, 1, 1 texture { Red } } cylinder { 0, 0, 1, 1 } }\n");
  // The same check for a blob: its textured sphere is already read when the cylinder, with both
  // ends at 0, is refused.
  r = Render_In_Process({"+Ibad2.kln", "+W1", "+H1", "-D", "-A", "+FP", "+Oout.ppm"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("Degenerate cylindrical component in blob.\n"), std::string::npos) << r.fatal;
  EXPECT_EQ(Mem_Live_Count(), 0);
  dir.write("good.kln", std::string(PREAMBLE) + "mesh { triangle { <-1,-1,0>, <3,-1,0>, <-1,2,0> texture { Red } } }\n");
  // Runs in the same process after two failed renders, so state they left behind could spoil this
  // one.
  r = Render_In_Process({"+Igood.kln", "+W1", "+H1", "-D", "-A", "+FP", "+Oout.ppm"});
  EXPECT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(Mem_Live_Count(), 0);
}

}  // namespace
