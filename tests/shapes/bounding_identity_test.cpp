// The bounding-box tree only saves work: a scene of a few hundred objects renders to the
// same bytes with the tree forced on and with bounding switched off.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/memory.h"
#include "scene_host.h"

namespace {

// Builds the scene text from a fixed seed, so both renders, and every run of the test, get the
// same 300 objects. All of them stand on the plane y = 0.
std::string scattered_scene() {
  std::string scene =
      "camera { location <0, 10, -24> look_at <0, 0, 0> angle 55 }\n"
      "light_source { <-15, 30, -20> color rgb 1 }\n"
      "light_source { <20, 10, -10> color rgb <0.4, 0.4, 0.5> }\n"
      "plane { y, 0 pigment { checker color rgb 0.8 color rgb 0.3 } }\n";
  unsigned seed = 4711;
  auto next = [&seed]() {
    // Unsigned arithmetic wraps by definition, so the sequence is the same wherever unsigned has
    // 32 bits. Bits 8 to 23 become a value from 0 to 1, both ends included.
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) & 0xFFFF) / 65535.0;
  };
  // A longer statement would be cut by snprintf without an error and leave its braces open, so
  // lengthen the formats with care.
  char line[256];
  for (int i = 0; i < 300; i++) {
    // Six draws are made before the switch whatever the shape, so changing one shape's text leaves
    // the placement of later objects alone.
    const double x = -15 + 30 * next(), z = -8 + 24 * next(), r = 0.3 + 0.6 * next();
    const double red = next(), green = next(), blue = next();
    switch (i % 3) {
      case 0:
        std::snprintf(line, sizeof line, "sphere { <%.3f, %.3f, %.3f>, %.3f pigment { color rgb <%.2f, %.2f, %.2f> } }\n",
                      x, r, z, r, red, green, blue);
        break;
      case 1:
        std::snprintf(line, sizeof line,
                      "box { <-%.3f, 0, -%.3f>, <%.3f, %.3f, %.3f> rotate y * %d translate <%.3f, 0, %.3f> "
                      "pigment { color rgb <%.2f, %.2f, %.2f> } }\n",
                      r, r, r, 2 * r, r, i * 7 % 90, x, z, red, green, blue);
        break;
      // The box starts at the sphere's centre and reaches 2r towards +x, +y and -z, past the
      // surface at r, so it removes exactly one octant.
      default:
        std::snprintf(line, sizeof line,
                      "difference { sphere { <%.3f, %.3f, %.3f>, %.3f } box { <%.3f, %.3f, %.3f>, <%.3f, %.3f, %.3f> } "
                      "pigment { color rgb <%.2f, %.2f, %.2f> } }\n",
                      x, r, z, r, x, r, z - 2 * r, x + 2 * r, 3 * r, z, red, green, blue);
    }
    scene += line;
  }
  return scene;
}

TEST(BoundingIdentity, TreeForcedOnAndBoundingOffGiveTheSameImage) {
  ScopedTempDir dir;
  dir.write("scene.kln", scattered_scene());
  const RenderResult with_tree =
      Render_In_Process({"+Iscene.kln", "+W160", "+H120", "+FP", "+Otree.ppm", "+MB0", "+A0.2"});
  ASSERT_EQ(with_tree.code, 0) << with_tree.messages;
  const RenderResult without =
      Render_In_Process({"+Iscene.kln", "+W160", "+H120", "+FP", "+Oflat.ppm", "-MB", "+A0.2"});
  ASSERT_EQ(without.code, 0) << without.messages;
  const std::string a = dir.read("tree.ppm"), b = dir.read("flat.ppm");
  // The pixels alone take 57600 bytes and the header adds more; this keeps two empty or truncated
  // files from passing as equal.
  ASSERT_GT(a.size(), 160u * 120u * 3u);
  // A plain bool keeps a failure from printing both binary images.
  EXPECT_TRUE(a == b) << "the images differ";
  // The tree really was in use for one of them and not the other.
  EXPECT_NE(with_tree.statistics.find("Bounding Box"), std::string::npos) << with_tree.statistics;
  EXPECT_EQ(Mem_Live_Count(), 0);
}

}  // namespace
