// The function pattern through whole renders: a plane seen straight on by an orthographic
// camera, ambient light only, so each pixel is the pigment at the point its ray meets.  The
// expected pigment is built here with the engine's own pigment routines and a function record
// whose byte code is written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/blend_map.h"
#include "core/colour.h"
#include "core/memory.h"
#include "core/noise.h"
#include "core/portable_math.h"
#include "core/vector.h"
#include "functions/function.h"
#include "functions/function_library.h"
#include "image/image_file.h"
#include "image_probe.h"
#include "parser/tokenizer.h"
#include "scene_host.h"
#include "shading/pattern.h"
#include "shading/pigment.h"

namespace {

// rendered_bytes writes these four camera values again as literals in its scene text and options
// (+W8 +H8, location <0.13, 0.29, -5>, up y * 4, right x * 4). Both sets must change together, or
// the expected points drift away from the rays.
constexpr int SIZE = 8;
constexpr double CAMERA_X = 0.13;
constexpr double CAMERA_Y = 0.29;
constexpr double VIEW = 4.0;
constexpr double GAMMA_EXPONENT = 1.0 / 2.2;

// Both colours repeat the two color_map entries in the scene text, so a change to one side needs
// the same change on the other.
const Colour LOW = {{0.0f, 1.0f, 0.5f, 0.0f, 0.0f}};
const Colour HIGH = {{1.0f, 0.0f, 0.25f, 0.0f, 0.0f}};

// Row 0 is the top of the picture, and there is no half-pixel shift. Pixel (4, 4) gives u = 4/8 -
// 0.5 = 0 and v = 3/8 - 0.5 = -0.125, so its point is (0.13, 0.29 - 0.5) = (0.13, -0.21).
Vector point_of_pixel(int x, int y) {
  const double u = static_cast<double>(x) / SIZE - 0.5;
  const double v = (SIZE - 1.0 - y) / SIZE - 0.5;
  return Vector{{CAMERA_X + u * VIEW, CAMERA_Y + v * VIEW, 0.0}};
}

// The clamp comes before the power, so a negative channel never meets the fractional exponent.
int byte_of(float channel) {
  float c = channel < 0.0f ? 0.0f : (channel > 1.0f ? 1.0f : channel);
  c = static_cast<float>(kmath::pow(static_cast<double>(c), GAMMA_EXPONENT));
  return Colour_Byte(c);
}

// x * 0.3 - y * 0.2 + 0.5 in postfix: x 0.3 * y 0.2 * - 0.5 +
std::vector<int> expected_bytes() {
  unsigned char ops[] = {0, 8, 37, 1, 8, 37, 36, 8, 35};
  // Nine bytes stand for the nine postfix tokens, which leaves none to hold an index: the
  // constants have to be stored in the order the expression uses them.
  FunctionConstant constants[3];
  constants[0].value = 0.3;
  constants[1].value = 0.2;
  constants[2].value = 0.5;
  FunctionRecord f = {};
  f.op_codes = ops;
  f.constants = constants;
  f.op_count = static_cast<int>(sizeof ops);
  f.constant_count = 3;
  f.sign = 1.0;
  f.evaluator = Find_Builtin_Function("imp_func");
  CompiledFunctionMarker.evaluator = f.evaluator;

  // The level is a global shared with the render that the test runs next, so the old value is put
  // back before returning.
  const int saved = UnofficialLevel;
  UnofficialLevel = -1;
  Init_Noise();
  Pigment* p = Create_Pigment();
  p->type = FUNCTION_PATTERN;
  p->Vals.Function = &f;
  Blend_Map* map = Create_Blend_Map();
  map->Type = COLOUR_TYPE;
  map->Number_Of_Entries = 2;
  map->Blend_Map_Entries = Create_Blend_Map_Entries(2);
  map->Blend_Map_Entries[0].Value = 0.0f;
  map->Blend_Map_Entries[0].Vals.Colour = LOW;
  map->Blend_Map_Entries[1].Value = 1.0f;
  map->Blend_Map_Entries[1].Vals.Colour = HIGH;
  p->blend_map = map;
  Post_Pigment(p);
  std::vector<int> bytes;
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      Colour colour = {{0, 0, 0, 0, 0}};
      Compute_Pigment(colour, p, point_of_pixel(x, y), nullptr);
      // Three bytes per pixel, rows from the top, as rendered_bytes collects them; the two vectors
      // are compared element by element.
      for (int k = pRED; k <= pBLUE; k++) bytes.push_back(byte_of(colour[k]));
    }
  // The record, its byte code and its constants are locals of this function, so the pigment must
  // let go of them before it is destroyed.
  p->Vals.Function = nullptr;
  Destroy_Pigment(p);
  Free_Noise();
  UnofficialLevel = saved;
  return bytes;
}

std::vector<int> rendered_bytes(const std::string& declarations, const std::string& function_text) {
  ScopedTempDir dir;
  dir.write("scene.kln", declarations +
                             "global_settings { assumed_gamma 1 }\n"
                             "camera { orthographic location <0.13, 0.29, -5> direction z up y * 4 right x * 4 }\n"
                             "plane { z, 0 pigment { function " +
                             function_text +
                             " color_map { [0 rgb <0, 1, 0.5>] [1 rgb <1, 0, 0.25>] } } finish { ambient 1 diffuse 0 } }\n");
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W8", "+H8", "-D", "+FP", "-A", "+Oout.ppm"});
  EXPECT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(Mem_Live_Count(), 0) << "the render left tracked blocks alive";
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  std::vector<int> bytes;
  // An unreadable picture gives an empty vector, which the test's size check reports before any
  // bytes are compared.
  if (!image.ok()) return bytes;
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++)
      for (int k = 0; k < 3; k++) bytes.push_back(image.at(x, y, k));
  return bytes;
}

struct RenderCase {
  const char* name;
  std::string declarations;
  std::string function_text;
};

// Three spellings of one function, so a single expected picture serves them all. The last one adds
// the 0.5 outside the call, which mixes a call with further arithmetic.
const RenderCase render_cases[] = {
    {"Inline", "", "{ x * 0.3 - y * 0.2 + 0.5 }"},
    {"Declared", "#declare F = function { x * 0.3 - y * 0.2 + 0.5 }\n", "{ F }"},
    {"CallOfDeclared", "#declare F = function { x * 0.3 - y * 0.2 }\n", "{ F(x, y, z) + 0.5 }"},
};

class FunctionPatternRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(FunctionPatternRender, EveryPixelIsThePigmentAtItsPoint) {
  const std::vector<int> want = expected_bytes();
  const std::vector<int> got = rendered_bytes(GetParam().declarations, GetParam().function_text);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(Scenes, FunctionPatternRender, ::testing::ValuesIn(render_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
