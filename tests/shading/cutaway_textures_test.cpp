// Cutaway textures: an untextured cutting object of an intersection or difference shows
// the textures of the components that contain the hit, in equal shares.
#include <gtest/gtest.h>

#include <string>

#include "core/memory.h"
#include "image_probe.h"
#include "scene_host.h"

namespace {

// Ambient-only textures, so a pixel's bytes are the mixed pigment itself (assumed gamma
// equal to the display gamma: no correction).
const char* const PREAMBLE =
    "#version unofficial Quorvan 0.7;\n"
    "global_settings { assumed_gamma 2.2 }\n"
    "camera { orthographic location <0, 0, -5> direction z up y * 0.1 right x * 0.1 }\n"
    "#declare Red = texture { pigment { rgb <1, 0, 0> } finish { ambient 1 diffuse 0 } }\n"
    "#declare Blue = texture { pigment { rgb <0, 0, 1> } finish { ambient 1 diffuse 0 } }\n";

int byte_of(double v) { return static_cast<int>(static_cast<float>(v) * 255.0); }

struct CutawayCase {
  const char* name;
  const char* scene;  // the centre ray meets the hole the cutting sphere leaves at z = -0.5
  double red, blue;
};

class CutawayTextures : public ::testing::TestWithParam<CutawayCase> {};

TEST_P(CutawayTextures, TheHoleShowsTheTexturesAroundIt) {
  const CutawayCase& c = GetParam();
  ScopedTempDir dir;
  dir.write("scene.kln", std::string(PREAMBLE) + c.scene);
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W1", "+H1", "-D", "-A", "+FP", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image.at(0, 0, 0), byte_of(c.red));
  EXPECT_EQ(image.at(0, 0, 1), 0);
  EXPECT_EQ(image.at(0, 0, 2), byte_of(c.blue));
  EXPECT_EQ(Mem_Live_Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutawayTextures,
    ::testing::Values(
        CutawayCase{"Difference",
                    "difference { box { -1, 1 texture { Red } } sphere { <0, 0, -1>, 0.5 } cutaway_textures }\n", 1,
                    0},
        // Inside both boxes: each gives half.
        CutawayCase{"TwoComponents",
                    "intersection { box { -1, 1 texture { Red } } box { <-2, -2, -1.5>, <2, 2, 1> texture { Blue } }\n"
                    "  sphere { <0, 0, -1>, 0.5 inverse } cutaway_textures }\n",
                    0.5, 0.5},
        // Components are found inside nested CSG objects too.
        CutawayCase{"Nested",
                    "difference { union { box { -1, 1 texture { Blue } } sphere { 5, 1 texture { Red } } }\n"
                    "  sphere { <0, 0, -1>, 0.5 } cutaway_textures }\n",
                    0, 1},
        // Without cutaway textures the cutting object keeps the default texture's pigment (black).
        CutawayCase{"Off", "difference { box { -1, 1 texture { Red } } sphere { <0, 0, -1>, 0.5 } }\n", 0, 0}),
    [](const ::testing::TestParamInfo<CutawayCase>& info) { return std::string(info.param.name); });

}  // namespace
