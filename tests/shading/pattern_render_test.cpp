// Patterned planes through whole renders.  An orthographic camera looks straight at the plane
// z = 0, so every pixel's ray meets it at a point worked out here the way the camera makes
// its rays; the plane's finish is ambient light only and there is no light source, so each
// pixel is the pigment's colour, clipped, gamma-corrected and turned to bytes as the render
// loop does.  The expected pigment comes from the engine's own pattern and pigment routines
// with a pigment built here from the rules of each pattern keyword.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/blend_map.h"
#include "core/colour.h"
#include "core/memory.h"
#include "core/noise.h"
#include "core/portable_math.h"
#include "core/transform.h"
#include "core/vector.h"
#include "image/image_file.h"
#include "image_probe.h"
#include "parser/pigment_statements.h"
#include "parser/tokenizer.h"
#include "pattern_support.h"
#include "scene_host.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/warp.h"

namespace {

constexpr int SIZE = PATTERN_VIEW;
// The camera's place and the width of the square it sees.
constexpr double CAMERA_X = 0.13;
constexpr double CAMERA_Y = 0.29;
constexpr double VIEW = 4.0;
// assumed_gamma 1 against the display gamma of 2.2.
constexpr double GAMMA_EXPONENT = 1.0 / 2.2;

constexpr const char* EDITION = "#version unofficial Quorvan 0.7;\n";

std::string scene_of(const std::string& pigment, bool edition) {
  return std::string(edition ? EDITION : "") +
         "global_settings { assumed_gamma 1 }\n"
         "camera { orthographic location <0.13, 0.29, -5> direction z up y * 4 right x * 4 }\n"
         "plane { z, 0 pigment { " +
         pigment + " } finish { ambient 1 diffuse 0 } }\n";
}

// Where the ray of pixel (x, y) meets the plane: the orthographic camera moves the ray's
// origin by the pixel's offsets along up and right and sends it along z.
Vector point_of_pixel(int x, int y) {
  const double u = static_cast<double>(x) / SIZE - 0.5;
  const double v = (SIZE - 1.0 - y) / SIZE - 0.5;
  return Vector{{CAMERA_X + v * 0.0 + u * VIEW, CAMERA_Y + v * VIEW + u * 0.0, 0.0}};
}

int byte_of(float channel) {
  float c = channel < 0.0f ? 0.0f : (channel > 1.0f ? 1.0f : channel);
  c = static_cast<float>(kmath::pow(static_cast<double>(c), GAMMA_EXPONENT));
  return Colour_Byte(c);
}

const Colour LOW = {{0.0f, 1.0f, 0.5f, 0.0f, 0.0f}};
const Colour HIGH = {{1.0f, 0.0f, 0.25f, 0.0f, 0.0f}};
const char* const MAP = " color_map { [0 rgb <0, 1, 0.5>] [1 rgb <1, 0, 0.25>] }";
// The colours of the list kinds, in order.
const Colour LIST[] = {{{1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
                       {{0.0f, 0.0f, 1.0f, 0.0f, 0.0f}},
                       {{0.0f, 0.75f, 0.0f, 0.0f, 0.0f}},
                       {{0.5f, 0.5f, 0.5f, 0.0f, 0.0f}},
                       {{1.0f, 1.0f, 0.0f, 0.0f, 0.0f}},
                       {{0.0f, 0.25f, 1.0f, 0.0f, 0.0f}}};
const char* const LIST_TEXT[] = {"rgb <1, 0, 0>", "rgb <0, 0, 1>",       "rgb <0, 0.75, 0>",
                                 "rgb 0.5",       "rgb <1, 1, 0>", "rgb <0, 0.25, 1>"};

std::string list_of(int count) {
  std::string text;
  for (int i = 0; i < count; i++) text += std::string(i ? ", " : " ") + LIST_TEXT[i];
  return text;
}

struct PatternCase {
  const char* name;
  std::string pigment;  // the scene's pigment body
  int list_count;       // colours of a list kind, 0 for a colour map
  bool edition;         // needs the extended edition
  std::function<void(Pigment*)> build;  // the kind and its parameters as the keywords set them
};

auto kind(int k) {
  return [k](Pigment* p) { p->type = static_cast<uint16_t>(k); };
}
auto triangle_kind(int k) {
  return [k](Pigment* p) {
    p->type = static_cast<uint16_t>(k);
    p->wave_type = TRIANGLE_WAVE;
  };
}
auto list_kind(int k) {
  return [k](Pigment* p) {
    p->type = static_cast<uint16_t>(k);
    p->frequency = 0.0f;
  };
}

PatternCase mapped(const char* name, const std::string& words, std::function<void(Pigment*)> build,
                   bool edition = false) {
  return {name, words + MAP, 0, edition, std::move(build)};
}
PatternCase listed(const char* name, const std::string& word, int count, std::function<void(Pigment*)> build,
                   const std::string& after = "", bool edition = false) {
  return {name, word + list_of(count) + after, count, edition, std::move(build)};
}

std::vector<PatternCase> all_cases() {
  std::vector<PatternCase> cases = {
      listed("checker", "checker", 2, list_kind(CHECKER_PATTERN)),
      // The hexagons lie in the x-z plane: turned to face the camera.
      listed("hexagon", "hexagon", 3,
             [](Pigment* p) {
               list_kind(HEXAGON_PATTERN)(p);
               Rotate_TPat(p, Vector{{-90, 0, 0}});
               Scale_TPat(p, Vector{{0.5, 0.5, 0.5}});
             },
             " rotate x * -90 scale 0.5"),
      listed("brick", "brick", 2,
             [](Pigment* p) {
               p->type = BRICK_PATTERN;
               p->frequency = 0.0f;
               Make_Vector(p->Vals.Brick.Brick_Size, 0.7, 0.3, 1.0);
               p->Vals.Brick.Mortar = static_cast<float>(0.1 - 0.002);
               Translate_TPat(p, Vector{{0, 0, 0.5}});
             },
             // z = 0 is a mortar layer: moved to the middle of a course of bricks.
             " brick_size <0.7, 0.3, 1> mortar 0.1 translate z * 0.5"),
      listed("square", "square", 4, list_kind(SQUARE_PATTERN), "", true),
      listed("triangular", "triangular", 6, list_kind(TRIANGULAR_PATTERN), "", true),
      mapped("gradient", "gradient <1, 0.5, 0>",
             [](Pigment* p) {
               p->type = GRADIENT_PATTERN;
               Make_Vector(p->Vals.Gradient, 1.0, 0.5, 0.0);
             }),
      mapped("onion", "onion", kind(ONION_PATTERN)),
      mapped("radial", "radial", kind(RADIAL_PATTERN)),
      mapped("spiral1", "spiral1 3",
             [](Pigment* p) {
               triangle_kind(SPIRAL1_PATTERN)(p);
               p->Vals.Arms = 3;
             }),
      mapped("spiral2", "spiral2 2",
             [](Pigment* p) {
               triangle_kind(SPIRAL2_PATTERN)(p);
               p->Vals.Arms = 2;
             }),
      mapped("leopard", "leopard scale 0.3",
             [](Pigment* p) {
               p->type = LEOPARD_PATTERN;
               Scale_TPat(p, Vector{{0.3, 0.3, 0.3}});
             }),
      mapped("quilted", "quilted control0 0.5 control1 0.8",
             [](Pigment* p) {
               p->type = QUILTED_PATTERN;
               p->frequency = 0.0f;
               p->Vals.Quilted.Control0 = 0.5f;
               p->Vals.Quilted.Control1 = 0.8f;
             }),
      mapped("cells", "cells", kind(CELLS_PATTERN), true),
      mapped("planar", "planar", kind(PLANAR_PATTERN)),
      mapped("spherical", "spherical scale 2",
             [](Pigment* p) {
               p->type = SPHERICAL_PATTERN;
               Scale_TPat(p, Vector{{2, 2, 2}});
             }),
      mapped("boxed", "boxed scale 2",
             [](Pigment* p) {
               p->type = BOXED_PATTERN;
               Scale_TPat(p, Vector{{2, 2, 2}});
             }),
      mapped("cylindrical", "cylindrical scale 2",
             [](Pigment* p) {
               p->type = CYLINDRICAL_PATTERN;
               Scale_TPat(p, Vector{{2, 2, 2}});
             }),
      mapped("bozo", "bozo", kind(BOZO_PATTERN)),
      mapped("spotted", "spotted", kind(SPOTTED_PATTERN)),
      mapped("bumps", "bumps", kind(BUMPS_PATTERN)),
      mapped("dents", "dents", kind(DENTS_PATTERN)),
      mapped("wrinkles", "wrinkles", kind(WRINKLES_PATTERN)),
      mapped("granite", "granite", kind(GRANITE_PATTERN)),
      mapped("marble", "marble", triangle_kind(MARBLE_PATTERN)),
      mapped("wood", "wood", triangle_kind(WOOD_PATTERN)),
      mapped("agate", "agate",
             [](Pigment* p) {
               p->type = AGATE_PATTERN;
               p->Vals.Agate_Turb_Scale = 1.0f;
               last_turbulence_warp(&p->warps);
             }),
      mapped("waves", "waves", kind(WAVES_PATTERN)),
      mapped("ripples", "ripples", kind(RIPPLES_PATTERN)),
      // Modifiers: turbulence and a warp move the point, transform and matrix the pattern.
      mapped("bozo_turbulence", "bozo turbulence 0.5",
             [](Pigment* p) {
               p->type = BOZO_PATTERN;
               Make_Vector(last_turbulence_warp(&p->warps)->Vals.Turb.turbulence, 0.5, 0.5, 0.5);
             }),
      mapped("marble_turbulence", "marble turbulence <0.8, 0.3, 0> scale 1.5",
             [](Pigment* p) {
               triangle_kind(MARBLE_PATTERN)(p);
               Make_Vector(last_turbulence_warp(&p->warps)->Vals.Turb.turbulence, 0.8, 0.3, 0.0);
               Scale_TPat(p, Vector{{1.5, 1.5, 1.5}});
             }),
      mapped("gradient_transform", "gradient x transform { rotate z * 30 scale 2 }",
             [](Pigment* p) {
               p->type = GRADIENT_PATTERN;
               Make_Vector(p->Vals.Gradient, 1.0, 0.0, 0.0);
               Rotate_TPat(p, Vector{{0, 0, 30}});
               Scale_TPat(p, Vector{{2, 2, 2}});
             }),
      mapped("onion_matrix", "onion matrix <1, 0, 0, 0.5, 1, 0, 0, 0, 1, 0.3, -0.2, 0>",
             [](Pigment* p) {
               p->type = ONION_PATTERN;
               Matrix m = {{1, 0, 0, 0}, {0.5, 1, 0, 0}, {0, 0, 1, 0}, {0.3, -0.2, 0, 1}};
               Transform t;
               Matrix_To_Transform(&t, m);
               Transform_TPat(p, &t);
             }),
      mapped("gradient_warp_repeat", "gradient x warp { repeat <1.5, 0, 0> flip <1, 0, 0> }",
             [](Pigment* p) {
               p->type = GRADIENT_PATTERN;
               Make_Vector(p->Vals.Gradient, 1.0, 0.0, 0.0);
               Warp* w = Create_Warp(REPEAT_WARP);
               w->Vals.Repeat.axis = 0;
               w->Vals.Repeat.width = 1.5f;
               Make_Vector(w->Vals.Repeat.flip, -1.0, 1.0, 1.0);
               w->next = p->warps;
               p->warps = w;
             }),
  };
  return cases;
}

// Names the case in test output instead of its bytes.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

// The pigment of the case, with its colours, ready to evaluate.
Pigment* build_pigment(const PatternCase& c) {
  Pigment* p = Create_Pigment();
  c.build(p);
  if (c.list_count > 0) {
    Blend_Map* map = Create_Blend_Map();
    map->Type = COLOUR_TYPE;
    map->Transparency_Flag = 1;
    map->Number_Of_Entries = static_cast<int16_t>(c.list_count);
    map->Blend_Map_Entries = Create_Blend_Map_Entries(c.list_count);
    for (int i = 0; i < c.list_count; i++) {
      map->Blend_Map_Entries[i].Value = static_cast<float>(i);
      map->Blend_Map_Entries[i].Vals.Colour = LIST[i];
    }
    p->blend_map = map;
  } else {
    p->blend_map = Make_Colour_Map({{0.0f, LOW}, {1.0f, HIGH}});
  }
  Post_Pigment(p);
  return p;
}

std::vector<int> expected_bytes(const PatternCase& c) {
  const int saved = UnofficialLevel;
  UnofficialLevel = -1;
  Init_Noise();
  Pigment* p = build_pigment(c);
  std::vector<int> bytes;
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      Colour colour = {{0, 0, 0, 0, 0}};
      Compute_Pigment(colour, p, point_of_pixel(x, y), nullptr);
      for (int k = pRED; k <= pBLUE; k++) bytes.push_back(byte_of(colour[k]));
    }
  Destroy_Pigment(p);
  Free_Noise();
  UnofficialLevel = saved;
  return bytes;
}



class PatternRender : public ::testing::TestWithParam<PatternCase> {
 protected:
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }
};

TEST_P(PatternRender, EveryPixelIsThePigmentAtItsPoint) {
  const PatternCase& c = GetParam();
  ScopedTempDir dir;
  dir.write("scene.kln", scene_of(c.pigment, c.edition));
  const std::vector<int> got = Pattern_View_Bytes(dir, "out.ppm", Render_Pattern_View("out.ppm"));
  if (got.empty()) return;
  const std::vector<int> want = expected_bytes(c);
  Expect_Pattern_View(c.name, c.pigment, got, want);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PatternRender, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

TEST(PatternRenderRepeat, TwoRendersOfAPatternedSceneAreIdentical) {
  ScopedTempDir dir;
  dir.write("scene.kln", scene_of("bozo turbulence 0.6 warp { black_hole <0.5, 0, 0>, 1.5 } scale 0.7" +
                                      std::string(MAP),
                                  false));
  const std::vector<int> first = Pattern_View_Bytes(dir, "first.ppm", Render_Pattern_View("first.ppm"));
  const std::vector<int> second = Pattern_View_Bytes(dir, "second.ppm", Render_Pattern_View("second.ppm"));
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  EXPECT_EQ(dir.read("first.ppm"), dir.read("second.ppm"));
  EXPECT_EQ(Mem_Live_Count(), 0);
}

}  // namespace
