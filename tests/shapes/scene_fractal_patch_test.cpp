// The julia_fractal and bicubic_patch statements in one scene file rendered through the
// whole engine: each shows where it stands, a declared fractal starts another statement, a
// fractal in a union, every patch type, and their statistics lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/memory.h"
#include "image_probe.h"
#include "scene_host.h"

namespace {

constexpr int SIZE = 90;

std::pair<int, int> pixel_of(double x, double y) {
  const double u = x / 10 / 1.33, v = y / 10;
  return {static_cast<int>(std::lround((u + 0.5) * SIZE)), static_cast<int>(std::lround(SIZE - 1 - (v + 0.5) * SIZE))};
}

// A flat patch 2 wide centred at (x, y) on the plane z = 10, of the given type.
std::string flat_patch(int type, double x, double y) {
  std::string text = "bicubic_patch { type " + std::to_string(type);
  text += type < 2 ? " u_steps 2 v_steps 2" : "";
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, " <%.6f, %.6f, 10%s>", x - 1 + 2.0 * j / 3, y - 1 + 2.0 * i / 3,
                    type == 3 ? ", 1" : "");
      text += buffer;
    }
  return text + " texture { Lit } }\n";
}

TEST(SceneFractalPatch, EveryStatementRendersWhereItStands) {
  std::string scene = R"(
#declare Lit = texture { pigment { rgb <1,1,1> } finish { ambient 1 diffuse 0 } }
#declare Ball = julia_fractal { <0,0,0,0> quaternion sqr max_iteration 12 precision 50 }
julia_fractal { Ball scale 1.2 translate <-4,3,10> texture { Lit } }
julia_fractal { <0,0,0,0> hypercomplex sqr translate <0,3,10> texture { Lit } }
union { julia_fractal { <0,0,0,0> } sphere { <0,-1.5,0>, 0.5 } translate <4,3,10> texture { Lit } }
)";
  const double xs[4] = {-4.5, -1.5, 1.5, 4.5};
  for (int type = 0; type < 4; type++) scene += flat_patch(type, xs[type], -3);
  ScopedTempDir dir;
  dir.write("scene.kln", scene);
  const std::string size = std::to_string(SIZE);
  RenderResult r =
      Render_In_Process({"+Iscene.kln", "+W" + size, "+H" + size, "-D", "-A", "+FP", "+MB1", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(Mem_Live_Count(), 0);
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
      {"quaternion ball", -4, 3, true},          {"its rim", -4.9, 3.5, true},
      {"beside the ball", -5.4, 3, false},       {"hypercomplex slice", 0, 3, true},
      // In the slice w = 0 the set needs a^2 + (b +- c)^2 <= 1: its silhouette along z is the
      // unit disc, seen through b and c both.
      {"hypercomplex edge", 0.6, 3.6, true},     {"beside the slice", 1.2, 3, false},
      {"fractal in a union", 4, 3, true},        {"the union's sphere", 4, 1.6, true},
      {"between union parts", 4.8, 1.6, false},
      {"patch type 0", -4.5, -3, true},          {"patch type 1", -1.5, -3.5, true},
      {"patch type 2", 1.5, -2.5, true},         {"patch type 3", 4.5, -3, true},
      {"between patches", 0, -3, false},         {"below the patches", 1.5, -4.4, false},
  };
  for (const Spot& s : spots) EXPECT_EQ(lit(s.x, s.y), s.shown) << s.name;
  for (const char* line : {"Fractal", "Bicubic Patch"})
    EXPECT_NE(r.statistics.find(line), std::string::npos) << line << "\n" << r.statistics;
}

}  // namespace
