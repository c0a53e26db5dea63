// The fractal, crackle, object, slope and pigment patterns through whole renders.  An
// orthographic camera looks straight at the plane z = 0; the finish is ambient light only and
// there is no light source, so each pixel is the pigment's colour at the pixel's point,
// clipped, gamma-corrected and turned to bytes as the render loop does.  The expected colour
// comes from a pigment built here from the rules of each keyword, or from the geometry.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/blend_map.h"
#include "core/colour.h"
#include "core/memory.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/portable_math.h"
#include "core/vector.h"
#include "image/image_file.h"
#include "image_probe.h"
#include "parser/tokenizer.h"
#include "pattern_support.h"
#include "scene_host.h"
#include "shading/colour_maps.h"
#include "shading/crackle_pattern.h"
#include "shading/fractal_patterns.h"
#include "shading/pattern.h"
#include "shading/pigment.h"

namespace {

constexpr int SIZE = PATTERN_VIEW;
// The camera position and the view width repeat numbers from the text of CAMERA. If one side
// changes, the other must follow, or the expected points slide away from the pixels.
constexpr double CAMERA_X = 0.13;
constexpr double CAMERA_Y = 0.29;
constexpr double VIEW = 4.0;
constexpr double GAMMA_EXPONENT = 1.0 / 2.2;
// This is the internal number for the edition 0.7 named below. The expected colours need it
// because the noise tables are built for an edition level.
constexpr int EDITION_LEVEL = 70;
constexpr const char* EDITION = "#version unofficial Quorvan 0.7;\n";
constexpr const char* CAMERA =
    "global_settings { assumed_gamma 1 }\n"
    "camera { orthographic location <0.13, 0.29, -5> direction z up y * 4 right x * 4 }\n";

// The pigment text is put in as it stands, so a case may carry its own scale and colour map.
std::string scene_of(const std::string& pigment) {
  return std::string(EDITION) + CAMERA + "plane { z, 0 pigment { " + pigment + " } finish { ambient 1 diffuse 0 } }\n";
}

// Pixels map to points without a half-pixel shift, and rows count from the top. Column 0 gives u =
// -0.5 and x = 0.13 - 2 = -1.87; the bottom row, y = SIZE - 1, gives v = -0.5 and y = 0.29 - 2 =
// -1.71.
Vector point_of_pixel(int x, int y) {
  const double u = static_cast<double>(x) / SIZE - 0.5;
  const double v = (SIZE - 1.0 - y) / SIZE - 0.5;
  return Vector{{CAMERA_X + u * VIEW, CAMERA_Y + v * VIEW, 0.0}};
}

int byte_of(float channel) {
  // The clipping has to come before the power, since a negative number raised to a fraction has no
  // real value.
  float c = channel < 0.0f ? 0.0f : (channel > 1.0f ? 1.0f : channel);
  c = static_cast<float>(kmath::pow(static_cast<double>(c), GAMMA_EXPONENT));
  return Colour_Byte(c);
}

// These two colours are the ends of MAP written as numbers, so the three constants must be changed
// together. The last two channels stay 0.
const Colour LOW = {{0.0f, 1.0f, 0.5f, 0.0f, 0.0f}};
const Colour HIGH = {{1.0f, 0.0f, 0.25f, 0.0f, 0.0f}};
// The leading space lets the map be joined directly to the end of a pigment statement.
const char* const MAP = " color_map { [0 rgb <0, 1, 0.5>] [1 rgb <1, 0, 0.25>] }";

struct RenderCase {
  // The name also ends up in the name of the test, so it must be unique and made of letters and
  // digits.
  const char* name;
  std::string pigment;
  // The colour at a point of the plane; the noise tables are those of the render.
  std::function<Colour(const Vector&)> colour;
};

// GoogleTest finds this function by the type of its argument and uses it to print the parameter of
// a failing case by name.
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

// The colour of a pigment that the builder gives a kind, with the two-colour map.
std::function<Colour(const Vector&)> of_pigment(std::function<void(Pigment*)> build) {
  // A new pigment is built for every point, so nothing a kind remembers, such as a crackle cache,
  // passes from one pixel to the next. The builder is captured by value because the returned
  // function outlives this call.
  return [build](const Vector& p) {
    Pigment* pigment = Create_Pigment();
    build(pigment);
    pigment->blend_map = Make_Colour_Map({{0.0f, LOW}, {1.0f, HIGH}});
    // The pigment is posted after the builder has set its kind and scale and after it has its map.
    Post_Pigment(pigment);
    // The hit as the shading sees it on this plane: the normal faces the camera.
    Intersection hit{};
    hit.IPoint = p;
    // The camera sits at z = -5, so the side of the plane it sees has the normal <0, 0, -1>. The
    // slope cases take their value from it.
    Make_Vector(hit.PNormal, 0, 0, -1);
    Colour c = {{0, 0, 0, 0, 0}};
    Compute_Pigment(c, pigment, p, &hit);
    Destroy_Pigment(pigment);
    return c;
  };
}

// Each case states one pattern twice: as scene text for the parser and as direct settings, or
// plain geometry, for the expected colour. The settings do not go through the parser, so a keyword
// that is misread shows up as a different picture.
std::vector<RenderCase> all_cases() {
  return {
      {"Mandel", "mandel 25 scale 1.2" + std::string(MAP), of_pigment([](Pigment* p) {
         Init_Fractal_Pattern(p, MANDEL_PATTERN, 25);
         Scale_TPat(p, Vec(1.2, 1.2, 1.2));
       })},
      {"JuliaWithColourings",
       "julia <0.3, 0.5>, 30 fractal_exterior_type 6, 0.2 fractal_interior_type 1, 2 scale 1.3" + std::string(MAP),
       of_pigment([](Pigment* p) {
         Init_Fractal_Pattern(p, JULIA_PATTERN, 30);
         Make_UV_Vector(p->Vals.Fractal.Coord, 0.3, 0.5);
         p->Vals.Fractal.exterior_type = 6;
         p->Vals.Fractal.efactor = 0.2;
         p->Vals.Fractal.interior_type = 1;
         p->Vals.Fractal.ifactor = 2;
         Scale_TPat(p, Vec(1.3, 1.3, 1.3));
       })},
      {"Magnet2m", "magnet2m 20 fractal_exterior_type 1, 1 scale 2" + std::string(MAP), of_pigment([](Pigment* p) {
         // The text names exterior type 1 and factor 1, which are what the initialiser already
         // leaves, so nothing more is set here.
         Init_Fractal_Pattern(p, MAGNET2M_PATTERN, 20);
         Scale_TPat(p, Vec(2, 2, 2));
       })},
      {"Crackle", "crackle scale 0.7" + std::string(MAP), of_pigment([](Pigment* p) {
         Init_Crackle_Pattern(p);
         Scale_TPat(p, Vec(0.7, 0.7, 0.7));
       })},
      {"CrackleForms", "crackle form <0.8, 0.2, 0> metric 1 offset 0.05 scale 0.6" + std::string(MAP),
       of_pigment([](Pigment* p) {
         Init_Crackle_Pattern(p);
         Make_Vector(p->Vals.Crackle.form, 0.8, 0.2, 0);
         // With metric 1 a distance is the plain sum of the differences along the three axes.
         p->Vals.Crackle.metric = 1;
         p->Vals.Crackle.offset = 0.05;
         Scale_TPat(p, Vec(0.6, 0.6, 0.6));
       })},
      {"CrackleSolid", "crackle solid scale 0.5" + std::string(MAP), of_pigment([](Pigment* p) {
         Init_Crackle_Pattern(p);
         p->Vals.Crackle.IsSolid = 1;
         Scale_TPat(p, Vec(0.5, 0.5, 0.5));
       })},
      // The object's list entries: the first outside, the second inside.
      {"Object", "object { sphere { <0.5, 0.2, 0>, 1.2 } rgb <1, 0, 0>, rgb <0, 0, 1> }",
       [](const Vector& p) {
         const double dx = p[X] - 0.5, dy = p[Y] - 0.2;
         // The plane lies at z = 0, as does the centre, so z drops out; 1.44 is the radius 1.2
         // squared.
         return dx * dx + dy * dy < 1.44 ? C(0, 0, 1) : C(1, 0, 0);
       }},
      {"ObjectDefaultColours", "object { box { <-1, -3, -1>, <0.4, 0.9, 1> } }",
       [](const Vector& p) {
         // The box reaches from z = -1 to 1 and so contains the plane. Its lower edge at y = -3
         // lies below the view, which ends at -1.71.
         const bool inside = p[X] > -1 && p[X] < 0.4 && p[Y] > -3 && p[Y] < 0.9;
         return inside ? C(0, 1, 0) : C(0, 0, 1);
       }},
      // The normal faces -z: -z is straight up the slope, and x the altitude.
      {"SlopeWithAltitude", "slope -z, x * 3" + std::string(MAP), of_pigment([](Pigment* p) {
         p->type = SLOPE_PATTERN;
         auto& s = p->Vals.Slope;
         Make_Vector(s.Slope_Vector, 0, 0, -1);
         Make_Vector(s.Altit_Vector, 1, 0, 0);
         // The axis codes are -3 for -z and 1 for x. The lengths 1 and 3 of the two vectors give
         // the weights 1 / 4 and 3 / 4; the altitude vector itself is stored with length 1.
         s.Slope_Base = -3;
         s.Altit_Base = 1;
         s.Slope_Len = 0.25f;
         s.Altit_Len = 0.75f;
       })},
      {"SlopeWithRanges", "slope <0, 1, -1>, <1, 1, 0>, <0.5, 1>, <-2, 2>" + std::string(MAP),
       of_pigment([](Pigment* p) {
         p->type = SLOPE_PATTERN;
         auto& s = p->Vals.Slope;
         // Both vectors have length sqrt(2), so they are scaled by r and weigh 0.5 each. Neither
         // lies along an axis, so no axis code is set.
         const double r = 1 / std::sqrt(2.0);
         Make_Vector(s.Slope_Vector, 0, r, -r);
         Make_Vector(s.Altit_Vector, r, r, 0);
         s.Slope_Len = 0.5f;
         s.Altit_Len = 0.5f;
         // Ranges are stored as low end and width: <0.5, 1> is 0.5 and 0.5, <-2, 2> is -2 and 4.
         s.Slope_Low = 0.5;
         s.Slope_Range = 0.5;
         s.Altit_Low = -2;
         s.Altit_Range = 4;
       })},
      {"PigmentPattern",
       "pigment_pattern { gradient x color_map { [0 rgb <1, 0, 0>] [1 rgb <0, 0, 1>] } scale 3 }" + std::string(MAP),
       of_pigment([](Pigment* p) {
         p->type = PIGMENT_PATTERN;
         // The inner pigment has its own map and scale and is posted by itself. Its grey runs from
         // 0.297 for red to 0.114 for blue, and that grey is what the outer map is read with.
         Pigment* inner = Create_Pigment();
         inner->type = GRADIENT_PATTERN;
         Make_Vector(inner->Vals.Gradient, 1, 0, 0);
         inner->blend_map = Make_Colour_Map({{0.0f, C(1, 0, 0)}, {1.0f, C(0, 0, 1)}});
         Scale_TPat(inner, Vec(3, 3, 3));
         Post_Pigment(inner);
         // From here the inner pigment belongs to p and is released with it.
         p->Vals.Pigment = inner;
       })},
  };
}

std::vector<int> expected_bytes(const RenderCase& c) {
  const int saved = UnofficialLevel;
  // The level is set before Init_Noise because the tables depend on it, and put back at the end so
  // that later tests see the old one.
  UnofficialLevel = EDITION_LEVEL;
  Init_Noise();
  Init_Default_Maps();
  std::vector<int> bytes;
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      const Colour colour = c.colour(point_of_pixel(x, y));
      // Three bytes are added for each pixel, row by row from the top, the order in which the
      // picture's bytes are compared.
      for (int k = pRED; k <= pBLUE; k++) bytes.push_back(byte_of(colour[k]));
    }
  Free_Noise();
  UnofficialLevel = saved;
  return bytes;
}



class MorePatternRender : public ::testing::TestWithParam<RenderCase> {
 protected:
  // This runs after the body of the test, so it counts blocks left by the render as well as by the
  // pigments built for the expected colours.
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }
};

TEST_P(MorePatternRender, EveryPixelIsThePigmentAtItsPoint) {
  const RenderCase& c = GetParam();
  ScopedTempDir dir;
  dir.write("scene.kln", scene_of(c.pigment));
  const std::vector<int> got = Pattern_View_Bytes(dir, "out.ppm", Render_Pattern_View("out.ppm"));
  if (got.empty()) return;
  // The render has finished by now, so the change of the global edition level and noise tables in
  // here cannot touch it.
  const std::vector<int> want = expected_bytes(c);
  Expect_Pattern_View(c.name, c.pigment, got, want);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MorePatternRender, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

// The flat texture syntax reads the fractal keywords as a pigment body does.
TEST(MorePatternRenderFlat, FractalKeywordsOfTheFlatSyntaxMakeTheSamePicture) {
  // These are the colours of MAP again, written channel by channel.
  const std::string map = " color_map { [0 color red 0 green 1 blue 0.5] [1 color red 1 green 0 blue 0.25] }";
  const std::string camera =
      "camera { orthographic location <0.13, 0.29, -5> direction z up y * 4 right x * 4 }\n";
  struct Pair {
    std::string flat, block;
  };
  // Both members of a pair hold the same words; the files differ in what stands around them. The
  // two pictures are compared with each other, so no expected colour is needed.
  const Pair pairs[] = {
      {"mandel 25" + map, "mandel 25" + map},
      {"julia <0.3, 0.5> 30" + map, "julia <0.3, 0.5> 30" + map},
      {"magnet1m 20" + map, "magnet1m 20" + map},
  };
  for (const Pair& p : pairs) {
    ScopedTempDir dir;
    dir.write("flat.kln", "#version 2.0;\n" + camera + "plane { z, 0 texture { " + p.flat +
                              " ambient 1 diffuse 0 } }\n");
    dir.write("block.kln", "#version 2.0;\n" + camera + "plane { z, 0 texture { pigment { " + p.block +
                               " } finish { ambient 1 diffuse 0 } } }\n");
    const RenderResult a = Render_In_Process({"+Iflat.kln", "+W8", "+H8", "-D", "+FP", "-A", "+Oflat.ppm"});
    const RenderResult b = Render_In_Process({"+Iblock.kln", "+W8", "+H8", "-D", "+FP", "-A", "+Oblock.ppm"});
    EXPECT_EQ(a.code, 0) << a.messages;
    EXPECT_EQ(b.code, 0) << b.messages;
    const std::string flat = dir.read("flat.ppm");
    // Two empty files would compare equal, so the first one must hold something.
    EXPECT_FALSE(flat.empty());
    EXPECT_EQ(flat, dir.read("block.ppm")) << p.flat;
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
}

TEST(MorePatternRenderWarnings, AnEmptySlopeRangeIsIgnoredWithAWarning) {
  ScopedTempDir dir;
  // Both ranges start and end at the same number, so their width is 0 and could not serve as a
  // divisor.
  dir.write("scene.kln", scene_of("slope -z, x, <0.5, 0.5>, <1, 1>" + std::string(MAP)));
  const RenderResult r = Render_Pattern_View("out.ppm");
  EXPECT_EQ(r.code, 0) << r.messages;
  EXPECT_NE(r.warning.find("Zero slope range, ignoring."), std::string::npos) << r.warning;
  EXPECT_NE(r.warning.find("Zero gradient range, ignoring."), std::string::npos) << r.warning;
  // With the ranges dropped: 0.5 * 1 + 0.5 * x, wrapped, then the map.
  const std::vector<int> got = Pattern_View_Bytes(dir, "out.ppm", r);
  ASSERT_EQ(got.size(), static_cast<size_t>(SIZE * SIZE * 3));
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      const Vector p = point_of_pixel(x, y);
      // The vectors -z and x have length 1 and weigh 0.5 each, and the normal points straight
      // along -z, which gives slope 1. At x = -1.87 the sum is 0.5 - 0.935 = -0.435, which the
      // next line wraps to 0.565.
      double f = 0.5 + 0.5 * p[X];
      f = f >= 0 ? std::fmod(f, 1.0) : std::fmod(f, 1.0) + 1.0;
      f = std::fmod(f, 1.00001);
      Colour want;
      // The map has two entries at 0 and 1, so a colour is a straight mix of LOW and HIGH.
      for (int k = 0; k < 5; k++) want[k] = static_cast<float>(LOW[k] + f * (HIGH[k] - LOW[k]));
      // One byte of tolerance allows this sum to round differently from the render.
      for (int k = 0; k < 3; k++)
        EXPECT_NEAR(got[(y * SIZE + x) * 3 + k], byte_of(want[k]), 1) << x << "," << y;
    }
  EXPECT_EQ(Mem_Live_Count(), 0);
}

}  // namespace
