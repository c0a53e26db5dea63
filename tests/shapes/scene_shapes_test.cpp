// The cone, cylinder, disc, torus, polynomial, triangle, smooth triangle, polygon and
// superellipsoid statements in one scene file rendered through the whole engine: each
// shows where it stands, the bounding tree holds them (the two polynomials unbounded), each counts on its statistics
// line, and a declared shape can start another statement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/memory.h"
#include "image_probe.h"
#include "scene_host.h"

namespace {

constexpr int SIZE = 90;

// The pixel the default camera shows a point of the plane z = 10 in.
std::pair<int, int> pixel_of(double x, double y) {
  const double u = x / 10 / 1.33, v = y / 10;
  return {static_cast<int>(std::lround((u + 0.5) * SIZE)), static_cast<int>(std::lround(SIZE - 1 - (v + 0.5) * SIZE))};
}

const char* const SCENE = R"(
#declare Lit = texture { pigment { rgb <1,1,1> } finish { ambient 1 diffuse 0 } }
#declare Ring = torus { 1, 0.3 rotate x*90 }
cone { <-4,2,10>, 1, <-4,4,10>, 0.3 texture { Lit } }
cylinder { <-1,3,10>, <1,3,10>, 0.7 open texture { Lit } }
disc { <4,3,10>, -z, 1, 0.3 texture { Lit } }
torus { Ring translate <-4,0,10> texture { Lit } }
poly { 2, <1,0,0,0, 1,0,0, 1,0, -1> sturm translate <0,0,10> texture { Lit } }
quartic { <1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
            1,0,0,0,0,0,0,0,0,0, 1,0,0,0, -1>  // x^4 + y^4 + z^4 = 1
          translate <4,0,10> texture { Lit } }
triangle { <-5,-4,10>, <-3,-4,10>, <-4,-2,10> texture { Lit } }
smooth_triangle { <-1,-4,10>, -z, <1,-4,10>, -z, <0,-2,10>, -z texture { Lit } }
polygon { 4, <3,-4,10>, <5,-4,10>, <4,-2,10>, <3,-4,10> texture { Lit } }
superellipsoid { <0.5,0.5> scale 0.4 translate <0,-0.5,4> texture { Lit } }
)";

TEST(SceneShapes, EveryStatementRendersWhereItStands) {
  ScopedTempDir dir;
  dir.write("scene.kln", SCENE);
  const std::string size = std::to_string(SIZE);
  RenderResult r =
      Render_In_Process({"+Iscene.kln", "+W" + size, "+H" + size, "-D", "-A", "+FP", "+MB1", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(Mem_Live_Count(), 0);
  // The torus statement started from a declared torus.
  EXPECT_NE(r.warning.find("scene.kln:7: warning: Found object identifier that should be in object statement.\n"),
            std::string::npos)
      << r.warning;
  EXPECT_NE(r.render.find("Scene contains 10 frame level objects; 2 infinite."), std::string::npos) << r.render;
  ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  auto lit = [&](double x, double y) {
    const auto [c, row] = pixel_of(x, y);
    return image.at(c, row, 0) > 250;
  };
  struct Spot {
    const char* name;
    double x, y;
    bool shown;
  } spots[] = {
      {"cone, wide end", -4, 2.2, true},      {"beside the cone", -5.3, 3, false},
      {"cylinder", 0.5, 3.2, true},           {"above the cylinder", 0, 3.9, false},
      {"disc", 4.6, 3, true},                 {"disc's hole", 4, 3, false},
      {"torus tube", -3, 0, true},            {"torus hole", -4, 0, false},
      {"poly ball", 0, 0.5, true},            {"quartic ball", 4, 0.5, true},
      {"between the balls", 2, 0, false},     {"triangle", -4, -3.5, true},
      {"smooth triangle", 0.2, -3, true},     {"polygon", 4, -3.5, true},
      {"beside the polygon", 5.3, -2.5, false},
  };
  for (const Spot& s : spots) EXPECT_EQ(lit(s.x, s.y), s.shown) << s.name;
  // The superellipsoid, nearer the camera, covers the middle ball's lower half.
  const auto [c, row] = pixel_of(0, -1.25);  // its centre seen from the camera, at z = 10
  EXPECT_GT(image.at(c, row, 0), 250);
  for (const char* line : {"Cone/Cylinder", "Disc", "Polygon", "Quartic/Poly", "Superellipsoid", "Torus ",
                           "Torus Bound", "Triangle"})
    EXPECT_NE(r.statistics.find(line), std::string::npos) << line << "\n" << r.statistics;
}

}  // namespace
