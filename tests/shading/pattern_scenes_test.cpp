// Pattern, pigment, map and warp statements through scenes: #debug of eval_pattern,
// eval_pigment and vwarp, with the expected values computed from the rules here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/noise.h"
#include "core/options.h"
#include "core/random.h"
#include "core/vector.h"
#include "parser/expressions.h"
#include "parser/parse.h"
#include "parser/pigment_statements.h"
#include "parser/random_streams.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "scene_host.h"
#include "shading/pattern.h"
#include "shading/warp.h"

namespace {

// Builds small scene texts that print pattern, pigment and warp results through #debug, runs each
// in process and compares the printed text with numbers worked out here. Helpers wrap an
// expression into a scene line and format the expected value the same way, so every comparison is
// one of strings with six decimals. Where a result rests on noise, the engine's own routines
// compute it under a guard that sets up the noise tables, and the guard's block closes before the
// scene is run. Two tests near the end call the parser's functions directly and check that the
// count of live memory blocks returns to its starting value.
constexpr const char* NO_OBJECTS = "No objects or glows in scene.";
// Has to stand ahead of any expression that needs the extended edition, such as vwarp or the cells
// pattern; without it those end in a fatal message.
constexpr const char* EDITION = "#version unofficial Quorvan 0.7;\n";

// The scene is named by a relative path and the result is made before the temporary directory goes
// out of scope. The default option merely repeats the -F that is passed anyway, so callers replace
// it only to add a switch such as +Q1.
RenderResult run_scene(const std::string& text, const std::string& option = "-F") {
  ScopedTempDir dir;
  dir.write("scene.kln", text);
  return Render_In_Process({"+Iscene.kln", "-F", option});
}

// Mirrors str(value, 0, 6) in the scene language. Since the results are compared as text, values
// count as equal when they round to the same six decimals, and a negative zero would print a sign
// and differ.
std::string f6(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", v);
  return buffer;
}

// The single spaces have to match those in the concat of debug_vector, and nothing follows the
// last number: the outputs of successive lines run straight into one another.
std::string colour_text(double r, double g, double b) { return f6(r) + " " + f6(g) + " " + f6(b); }

// The scene line that prints a vector expression as three numbers.
std::string debug_vector(const std::string& expression) {
  // C is declared anew by each line, so one scene can hold any number of these. The newline ends
  // the scene line and is not part of the printed text.
  return "#declare C = " + expression + ";\n#debug concat(str(C.x, 0, 6), \" \", str(C.y, 0, 6), \" \", str(C.z, 0, 6))\n";
}

// The newline belongs to the scene text only; the printed numbers follow each other with no
// separator.
std::string debug_float(const std::string& expression) { return "#debug str(" + expression + ", 0, 6)\n"; }

// Every scene here ends at the object check, after its #debug lines.
void expect_debug(const std::string& scene, const std::string& expected) {
  // Finding the missing-objects message matters as much as the printed text: it shows that the
  // parser read the whole scene and did not stop at an earlier error.
  const RenderResult r = run_scene(scene);
  EXPECT_EQ(r.debug, expected) << scene << r.fatal;
  EXPECT_NE(r.fatal.find(NO_OBJECTS), std::string::npos) << scene << r.fatal;
}

// The message is searched for as a substring, so the file and position that may surround it play
// no part. The exit code has to be 1 as well.
void expect_fatal(const std::string& scene, const std::string& message) {
  const RenderResult r = run_scene(scene);
  EXPECT_EQ(r.code, 1) << scene;
  EXPECT_NE(r.fatal.find(message), std::string::npos) << scene << "\n" << r.fatal;
}

double triangle(double v) {
  const double f = v - std::floor(v);
  return f <= 0.5 ? 2 * f : 2 * (1 - f);
}

// Noise values as the render computes them: the tables from seed 0, no edition level.
class NoiseValues {
 public:
  // Changes global state, so the object must live in a block that ends before a scene is rendered.
  // The level is saved first and set before Init_Noise runs.
  NoiseValues() {
    saved_ = UnofficialLevel;
    UnofficialLevel = -1;
    Init_Noise();
  }
  // Frees the tables and then puts the edition level back, the reverse of the constructor, so that
  // the next render starts from the state it would have had.
  ~NoiseValues() {
    Free_Noise();
    UnofficialLevel = saved_;
  }

 private:
  int saved_;
};

// One expression for eval_pattern with the number it has to print.
struct FloatCase {
  const char* expression;
  double expected;
};

TEST(PatternScenes, EvalPatternOfGeometricKinds) {
  // The point is moved by the inverse of the pattern's transformation: with translate 0.1 then
  // scale 2, x = 0.5 becomes 0.5 / 2 - 0.1 = 0.15. Values are then wrapped at 1.00001, not 1, so
  // 2.5 on the spiral leaves 2.5 - 2.00002 = 0.49998 and an exact 1 survives. Frequency 0 skips
  // both wrap and phase, which is why radial can print 1.25. The cubic wave of 0.25 is 0.0625 * (3
  // - 0.5) = 0.15625.
  const FloatCase cases[] = {
      {"eval_pattern(gradient x, <0.25, 0, 0>)", 0.25},
      {"eval_pattern(gradient x cubic_wave, <0.25, 0, 0>)", 0.15625},
      {"eval_pattern(gradient x scallop_wave, <0.25, 0, 0>)", std::sin(3.141592653589793 / 4)},
      {"eval_pattern(gradient x phase 0.5, <0.25, 0, 0>)", 0.75},
      {"eval_pattern(gradient x frequency 0 phase 0.5, <0.25, 0, 0>)", 0.25},
      {"eval_pattern(gradient x frequency 3, <0.25, 0, 0>)", std::fmod(0.75, 1.00001)},
      {"eval_pattern(gradient x poly_wave 2, <0.5, 0, 0>)", 0.25},
      {"eval_pattern(gradient <0, 2, 0>, <0, 1.25, 0>)", 0.25},
      {"eval_pattern(spiral1 1 ramp_wave, <0, 0, 2.5>)", 2.5 - 2 * 1.00001},
      {"eval_pattern(marble, <0.25, 0, 0>)", 0.5},
      {"eval_pattern(wood, <0.3, 0.4, 0>)", 1.0},
      {"eval_pattern(radial, <0, 0, 1>)", 0.75},
      {"eval_pattern(radial frequency 0, <0, 0, -1>)", 1.25},
      {"eval_pattern(boxed, <0.25, 0.5, 0>)", 0.5},
      {"eval_pattern(brick, <0, -0.3, 0>)", 0},
      {"eval_pattern(brick, <1, 1.5, 1>)", 1},
      {"eval_pattern(brick mortar 0.5 brick_size <8, 3, 4.5>, <1, 1.5, 1>)", 1},
      {"eval_pattern(checker, <0.9995, 0, 0>)", 1},
      {"eval_pattern(hexagon, <1.25, 0, 0>)", 2},
      {"eval_pattern(gradient x scale 2, <0.5, 0, 0>)", 0.25},
      {"eval_pattern(gradient x translate <0.1, 0, 0> scale 2, <0.5, 0, 0>)", 0.15},
      {"eval_pattern(onion, <0.3, 0.4, 0>)", 0.5},
      // transform and matrix move the pattern as the single transformations do.
      {"eval_pattern(gradient x transform { scale 2 }, <0.5, 0, 0>)", 0.25},
      {"eval_pattern(gradient x transform { translate <0.1, 0, 0> scale 2 }, <0.5, 0, 0>)", 0.15},
      {"eval_pattern(gradient x transform { scale 2 inverse }, <0.25, 0, 0>)", 0.5},
      {"eval_pattern(gradient x transform Shift, <0.5, 0, 0>)", 0.25},
      {"eval_pattern(gradient x matrix <2, 0, 0, 0, 1, 0, 0, 0, 1, 0.1, 0, 0>, <0.5, 0, 0>)", 0.2},
      {"eval_pattern(gradient x matrix <1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0>, <0.5, 0.25, 0>)", 0.25},
      // Applied after the rotation: the other order would give 0.25.
      {"eval_pattern(gradient x rotate <0, 0, 90> transform Shift, <-0.25, 0.5, 0>)", 0.5},
      // The warp written last is applied first: the black hole (no move at 2.5), then the
      // repeat (2.5 -> 0.5); the other order would give 0.625.
      {"eval_pattern(gradient x frequency 0 warp { repeat <2, 0, 0> } warp { black_hole <0, 0, 0>, 1 }, <2.5, 0, 0>)",
       0.5},
  };
  // Shift has to be declared ahead of the cases, since some of them name it.
  std::string scene = "#declare Shift = transform { translate <0.25, 0, 0> }\n", expected;
  // All cases share one run. Scene and expected text grow in the same order, so a failure shows
  // the two joined strings and the odd number has to be located by its position.
  for (const FloatCase& c : cases) {
    scene += debug_float(c.expression);
    expected += f6(c.expected);
  }
  expect_debug(scene, expected);
}

TEST(PatternScenes, EditionKinds) {
  // cells: one draw from the seed of the truncated cell's hash.
  double cells;
  {
    // The tables must exist before NoiseHashTable is read, and the block ends before the scene is
    // run.
    NoiseValues noise;
    const int16_t* H = NoiseHashTable;
    // The three zeros are the cell's truncated coordinates. Truncation goes towards zero, so 0.5
    // and -0.5 fall in the same cell 0, and the same value is expected for both points below.
    Set_Rand_Seed(static_cast<uint32_t>(H[H[H[0] ^ 0] ^ 0]));
    cells = Next_Rand() / 32767.0;
  }
  const std::string scene = std::string(EDITION) + debug_float("eval_pattern(cells, <0.5, 0.5, 0.5>)") +
                            debug_float("eval_pattern(cells, <-0.5, 0.5, 0.5>)") +
                            debug_float("eval_pattern(solid 0.375, <9, 9, 9>)") +
                            debug_float("eval_pattern(polarical, <1, 0, 0>)") +
                            debug_float("eval_pattern(square frequency 0, <-0.5, 0, -0.5>)") +
                            debug_float("eval_pattern(gradient x atan_wave, <0.5, 0, 0>)");
  // For 0.5 this gives about 0.7119: the arctangent scaled to 0.4238, then moved from the range -1
  // to 1 into 0 to 1.
  const double atan_wave = (std::atan(0.5 * 1.5707963267948966) * 0.6366197723675814 + 1) * 0.5;
  expect_debug(scene, f6(cells) + f6(cells) + f6(0.375) + f6(0.5) + f6(2) + f6(atan_wave));

  // The same kind without the edition line has to be refused.
  expect_fatal(debug_float("eval_pattern(cells, <0, 0, 0>)"), "This feature requires Quorvan 0.3");
}

TEST(PatternScenes, EvalPatternOfNoiseKindsAndTurbulence) {
  // Fractional coordinates, one of them negative, keep the point off the whole numbers and
  // exercise both signs.
  const Vector p = {{0.3, 1.7, -2.2}};
  double bozo, scaled, turbulent, marble;
  {
    NoiseValues noise;
    // Plain bozo is the noise at the point itself, with no wave or wrap changing it.
    bozo = Solid_Noise(p);
    Vector half;
    // A pattern scaled by 2 is read at half the point, the inverse of the scale.
    VScale(half, p, 0.5);
    scaled = Solid_Noise(half);
    // The classic turbulence moves the point for bozo; marble reads it itself.
    const TurbulenceParams turb{10, 2.0f, 0.5f};  // octaves 20 is held to 10
    Vector v;
    // The vector is scaled by the turbulence amount of 0.4 and added to the point, and the noise
    // is then read at the moved place.
    Vector_Turbulence(v, p, turb);
    Vector moved;
    VAddScaled(moved, p, 0.4, v);
    turbulent = Solid_Noise(moved);
    // The marble expression names no octaves, so the default of 6 stands here beside its lambda
    // and omega.
    const TurbulenceParams six{6, 3.0f, 0.25f};
    // Marble adds the scalar turbulence, times the x amount of 0.8, to x, then wraps the sum and
    // passes it through the triangle wave. The wrap comes before the wave.
    marble = triangle(std::fmod(p[X] + Scalar_Turbulence(p, six) * 0.8, 1.00001));
  }
  // Closes the parenthesis that each expression below leaves open.
  const std::string point = ", <0.3, 1.7, -2.2>)";
  const std::string scene = debug_float("eval_pattern(bozo" + point) + debug_float("eval_pattern(bozo scale 2" + point) +
                            debug_float("eval_pattern(bozo turbulence 0.4 octaves 20" + point) +
                            debug_float("eval_pattern(marble turbulence <0.8, 0, 0> lambda 3 omega 0.25" + point);
  expect_debug(scene, f6(bozo) + f6(scaled) + f6(turbulent) + f6(marble));
}

// A pattern's value as eval_pattern gives it: the warps, then the kind.
double value_of(const std::function<void(TPATTERN&)>& build, const Vector& point) {
  // The pattern lives on the stack, but warps added by build are allocated, so Destroy_TPat must
  // run before the return. Evaluate_TPat expects a point that has already been through Warp_Point;
  // leaving that step out would ignore every scale, translation and turbulence. Callers have to
  // hold a NoiseValues while this runs.
  TPATTERN t{};
  Init_TPat_Fields(&t);
  build(t);
  Vector warped;
  Warp_Point(warped, point, &t, 0);
  const double v = Evaluate_TPat(&t, warped, nullptr);
  Destroy_TPat(&t);
  return v;
}

// For kinds whose keyword changes nothing but the type and keeps the default wave and frequency.
std::function<void(TPATTERN&)> of_kind(int kind) {
  return [kind](TPATTERN& t) { t.type = static_cast<uint16_t>(kind); };
}

TEST(PatternScenes, EvalPatternOfTheRemainingKinds) {
  // A case gets its expected value in one of two ways: from a builder evaluated by value_of, or,
  // when build is empty, from the number in formula. The 0 given beside a builder is ignored.
  struct Case {
    const char* words;
    Vector point;
    std::function<void(TPATTERN&)> build;  // null: the value below is the formula's
    double formula;
  };
  // The leopard value is the square of the mean of three sines, here about 0.7434 squared, or
  // 0.5526.
  const double leopard = (std::sin(1.0) + std::sin(2.0) + std::sin(0.5)) / 3.0;
  const std::vector<Case> cases = {
      {"planar", {{5, 0.3, 7}}, nullptr, 0.7},
      {"planar", {{5, -1.5, 7}}, nullptr, 0.0},
      {"spherical", {{0.3, 0.4, 0}}, nullptr, 0.5},
      {"cylindrical", {{0.3, 9, 0.4}}, nullptr, 0.5},
      {"leopard", {{1, 2, 0.5}}, nullptr, leopard * leopard},
      {"spiral2 2", {{0.5, 0.2, 0.1}},
       [](TPATTERN& t) {
         // The builder has to set everything the keyword sets, not just the type: the arm count
         // and the triangle wave too.
         t.type = SPIRAL2_PATTERN;
         t.Vals.Arms = 2;
         t.wave_type = TRIANGLE_WAVE;
       },
       0},
      {"quilted control0 0.3 control1 0.9", {{0.2, 0.7, 0.45}},
       [](TPATTERN& t) {
         // Frequency 0 leaves the value unwrapped. The controls are given as floats so that they
         // carry the same rounding as the stored fields.
         t.type = QUILTED_PATTERN;
         t.frequency = 0.0f;
         t.Vals.Quilted.Control0 = 0.3f;
         t.Vals.Quilted.Control1 = 0.9f;
       },
       0},
      {"spotted", {{0.3, 1.7, -2.2}}, of_kind(SPOTTED_PATTERN), 0},
      {"bumps", {{0.3, 1.7, -2.2}}, of_kind(BUMPS_PATTERN), 0},
      {"dents", {{0.3, 1.7, -2.2}}, of_kind(DENTS_PATTERN), 0},
      {"wrinkles", {{0.3, 1.7, -2.2}}, of_kind(WRINKLES_PATTERN), 0},
      {"granite", {{0.3, 1.7, -2.2}}, of_kind(GRANITE_PATTERN), 0},
      {"waves", {{0.3, 1.7, -2.2}}, of_kind(WAVES_PATTERN), 0},
      {"ripples", {{0.3, 1.7, -2.2}}, of_kind(RIPPLES_PATTERN), 0},
      {"agate agate_turb 0.7", {{0.3, 1.7, -2.2}},
       [](TPATTERN& t) {
         // Agate is given a turbulence warp even though the statement has no turbulence word. The
         // returned warp is not needed here, only its place in the list.
         t.type = AGATE_PATTERN;
         t.Vals.Agate_Turb_Scale = 0.7f;
         last_turbulence_warp(&t.warps);
       },
       0},
      {"wrinkles turbulence 0.3 scale 0.5", {{0.3, 1.7, -2.2}},
       [](TPATTERN& t) {
         // Turbulence first and scale second, in the order of the words, because the scale has to
         // apply to a pattern that already holds the warp.
         t.type = WRINKLES_PATTERN;
         Make_Vector(last_turbulence_warp(&t.warps)->Vals.Turb.turbulence, 0.3, 0.3, 0.3);
         Scale_TPat(&t, Vector{{0.5, 0.5, 0.5}});
       },
       0},
  };
  std::string scene, expected;
  {
    // A single guard covers every case, since value_of needs the tables for the noise kinds.
    NoiseValues noise;
    for (const Case& c : cases) {
      char point[96];
      // %g writes these short decimals back as they stand in the table, so the scene reads the
      // same point that value_of is given.
      std::snprintf(point, sizeof point, "<%g, %g, %g>", c.point[X], c.point[Y], c.point[Z]);
      scene += debug_float(std::string("eval_pattern(") + c.words + ", " + point + ")");
      // An empty std::function tests false and selects the formula. The wrap leaves values up to 1
      // unchanged.
      expected += f6(c.build ? value_of(c.build, c.point) : std::fmod(c.formula, 1.00001));
    }
  }
  expect_debug(scene, expected);

  // triangular: the six triangles of a unit hexagon around the origin, read in x and z.
  double triangular[2];
  {
    // The earlier guard has gone out of scope and freed its tables, so a new one is needed.
    NoiseValues noise;
    // The second point has y = 5 to show that the height plays no part.
    const Vector points[2] = {{{0.3, 0, 0.1}}, {{-0.2, 5, -0.4}}};
    for (int i = 0; i < 2; i++)
      triangular[i] = value_of(
          [](TPATTERN& t) {
            // Frequency 0 keeps the triangle's number whole; the wrap would turn a 2 into 0.99998.
            t.type = TRIANGULAR_PATTERN;
            t.frequency = 0.0f;
          },
          points[i]);
  }
  expect_debug(std::string(EDITION) + debug_float("eval_pattern(triangular, <0.3, 0, 0.1>)") +
                   debug_float("eval_pattern(triangular, <-0.2, 5, -0.4>)"),
               f6(triangular[0]) + f6(triangular[1]));
}

TEST(PatternScenes, EvalPigmentWithDefaultAndGivenMaps) {
  std::string scene;
  std::string expected;
  // Adds one expression and its colour to both strings at once, which keeps them in step. The
  // order of the calls below is the order of the printed output.
  auto add = [&](const std::string& pigment, const std::string& point, double r, double g, double b) {
    scene += debug_vector("eval_pigment(" + pigment + ", " + point + ")");
    expected += colour_text(r, g, b);
  };
  add("pigment { rgb <1, 0, 0> }", "<3, 3, 3>", 1, 0, 0);
  add("rgb <0, 0.5, 1>", "<0, 0, 0>", 0, 0.5, 1);
  add("pigment { gradient x }", "<0.25, 0, 0>", 0.25, 0.25, 0.25);
  // Checker treats a point within a thousandth of the next cell as being in it: 0.9995 gives the
  // second default colour, green, while 0.9985 in the next line still gives the first, blue.
  add("pigment { checker }", "<0.9995, 0, 0>", 0, 1, 0);
  add("pigment { checker }", "<0.9985, 0, 0>", 0, 0, 1);
  // One colour given: the second comes from the default list.
  add("pigment { checker rgb <1, 0, 0> }", "<0.5, 0.5, 0.5>", 1, 0, 0);
  // x = 1.5 lies in the second cell, which has no colour of its own.
  add("pigment { checker rgb <1, 0, 0> }", "<1.5, 0.5, 0.5>", 0, 1, 0);
  // The chosen entry is evaluated at the point itself: 1.25 selects the second pigment, whose
  // gradient wraps to 0.25.
  add("pigment { checker pigment { rgb 1 } pigment { gradient x } }", "<1.25, 0.5, 0.5>", 0.25, 0.25, 0.25);
  // A pigment list with one pigment given: the other entry is the default colour.
  add("pigment { checker pigment { gradient x } }", "<1.5, 0.5, 0.5>", 0, 1, 0);
  add("pigment { checker pigment { gradient x } }", "<0.25, 0.5, 0.5>", 0.25, 0.25, 0.25);
  // This point is in the mortar, whose default colour is mid grey.
  add("pigment { brick }", "<0, -0.3, 0>", 0.5, 0.5, 0.5);
  add("pigment { gradient x color_map { [0 rgb <1, 0, 0>] [1 rgb <0, 0, 1>] } }", "<0.25, 0, 0>", 0.75, 0, 0.25);
  // The old two-colour entry form.
  add("pigment { gradient x color_map { [0, 0.5 color rgb <1, 0, 0> color rgb <0, 0, 1>] } }", "<0.25, 0, 0>", 0.5, 0,
      0.5);
  // 0.75 lies beyond the last entry at 0.5, so the last colour is held. At 0.25, in the line
  // above, the blend is halfway between the two.
  add("pigment { gradient x color_map { [0, 0.5 color rgb <1, 0, 0> color rgb <0, 0, 1>] } }", "<0.75, 0, 0>", 0, 0, 1);
  // An entry without a weight counts as 1, so both colours share equally.
  add("pigment { average pigment_map { [1 rgb <1, 0, 0>] [rgb <0, 0, 1>] } }", "<0, 0, 0>", 0.5, 0, 0.5);
  // Weights are divided by their sum: 1 / 4 red and 3 / 4 blue.
  add("pigment { average pigment_map { [1 rgb <1, 0, 0>] [3 rgb <0, 0, 1>] } }", "<0, 0, 0>", 0.25, 0, 0.75);
  // The inner gradient gives red 0.5 and the outer one blends it in by half, which makes 0.25.
  add("pigment { gradient x pigment_map { [0 rgb 0] [1 gradient x color_map { [0 rgb 0] [1 rgb <1, 0, 0>] }] } }",
      "<0.5, 0, 0>", 0.25, 0, 0);
  expect_debug(scene, expected);
}

TEST(PatternScenes, QuickColourReplacesThePigmentOnlyAtLowQuality) {
  // The gradient alone would be mid grey at 0.5, so the two results cannot be confused.
  const std::string scene = debug_vector("eval_pigment(pigment { gradient x quick_color rgb <1, 0, 0> }, <0.5, 0, 0>)");
  // Quality 9 leaves the pattern; quality 1 (quick colours) makes it the plain colour.
  RenderResult r = run_scene(scene, "+Q9");
  EXPECT_EQ(r.debug, colour_text(0.5, 0.5, 0.5)) << r.fatal;
  r = run_scene(scene, "+Q1");
  EXPECT_EQ(r.debug, colour_text(1, 0, 0)) << r.fatal;
}

TEST(PatternScenes, PigmentMapEntriesSeeOnlyTheWarpsBeforeResetChildren) {
  const std::string scene =
      std::string(EDITION) +
      debug_vector("eval_pigment(pigment { gradient x translate <0.1, 0, 0> warp { reset_children } "
                   "translate <0.2, 0, 0> pigment_map { [0 rgb 0] [1 gradient x] } }, <0.75, 0, 0>)");
  // Warps written last are applied first: 0.75 loses 0.2, then comes the reset, then another 0.1.
  // The entry sees 0.55 and the outer gradient 0.45.
  const double outer = 0.75 - 0.3, inner = 0.75 - 0.2;
  // The outer value is the weight of the second entry and the inner one its grey: 0.45 * 0.55 =
  // 0.2475, rounded to float as a colour channel is.
  const double grey = static_cast<float>(outer * inner);
  expect_debug(scene, colour_text(grey, grey, grey));
}

TEST(PatternScenes, Warps) {
  std::string scene = EDITION;
  std::string expected;
  // Each call prints the warped point as a vector, compared in the order of the calls.
  auto add = [&](const std::string& point, const std::string& warp, double x, double y, double z) {
    scene += debug_vector("vwarp(" + point + ", " + warp + ")");
    expected += colour_text(x, y, z);
  };
  // 3 lies in the second cell of width 2, at 1 from its start; the flip mirrors it to 2 - 1 = 1.
  add("<3, 0, 0>", "repeat <2, 0, 0> flip <-1, 1, 1>", 1, 0, 0);
  add("<-1, 0, 0>", "repeat <2, 0, 0> flip <-1, 0, 0>", 1, 0, 0);
  // 4.5 is two whole widths plus 0.5, so the offset along x is added twice.
  add("<0.5, 4.5, 0>", "repeat <0, 2, 0> offset <1, 0, 0>", 0.5 + 2, 0.5, 0);
  // Halfway to the rim of radius 1 the default falloff gives (1 - 0.5) squared = 0.25, and the
  // point moves by that share of its distance, to 0.625.
  add("<0.5, 0, 0>", "black_hole <0, 0, 0>, 1", 0.5 + 0.5 * 0.25, 0, 0);
  // Strength 2 times (1 - 0.5) to the power 1 is a full share, and inverse turns the direction, so
  // the point lands on the centre.
  add("<0.5, 0, 0>", "black_hole <0, 0, 0>, 1 inverse strength 2 falloff 1", 0.5 - 0.5 * 1.0, 0, 0);
  add("<0.5, 0, 0>", "black_hole <0, 0, 0>, 1 type 1", 0.5, 0, 0);
  // x becomes the angle as a part of a turn, 45 of 360 degrees or 0.125, y is kept and z becomes
  // the distance from the axis.
  add("<1, 2, 1>", "cylindrical", 0.125, 2, std::sqrt(2.0));
  // The angle is three quarters of a turn, the height lies midway between the poles and the last
  // number is the radius.
  add("<0, 0, -2>", "spherical", 0.75, 0.5, 2);
  add("<1, 0.5, 0>", "toroidal major_radius 1", 0, 0.75, 0.5);
  add("<1, 2, 3>", "planar <0, 0, 2>, 0.7", 1, 2, 0.7);
  add("<1, 2, 3>", "reset_children", 1, 2, 3);
  // Red, green and blue are added to x, y and z.
  add("<1, 1, 1>", "displace { rgb <0.25, 0.5, 0.75> }", 1.25, 1.5, 1.75);
  // Type 1 without a step uses 0.05; a gradient of the grey map gives the slope of its grey.
  const double g = 0.297 + 0.589 + 0.114;
  // Grey is read one step to either side of 0.5, at 0.45 and 0.55; their difference moves x to
  // about 0.4.
  add("<0.5, 0, 0>", "displace { gradient x type 1 }", 0.5 + g * static_cast<float>(0.45) - g * static_cast<float>(0.55),
      0, 0);
  // A warp's own transformations: into its frame and back out.
  add("<3, 0, 0>", "repeat <2, 0, 0> translate <0.5, 0, 0>", 1, 0, 0);
  // 5 / 2 = 2.5, repeated to 0.5 and scaled back to 1.
  add("<5, 0, 0>", "repeat <2, 0, 0> scale 2", 1, 0, 0);
  add("<3, 0, 0>", "repeat <2, 0, 0> matrix <1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 0, 0>", 1, 0, 0);
  add("<3, 0, 0>", "repeat <2, 0, 0> transform { translate <0.5, 0, 0> }", 1, 0, 0);
  add("<3, 0, 0>", "repeat <2, 0, 0> transform T", 1, 0, 0);
  add("<3, 0, 0>", "repeat <2, 0, 0> T", 1, 0, 0);
  // Composed in the order written (scale 2, then translate 1): 6 is at 2.5 in the warp's frame.
  add("<6, 0, 0>", "repeat <2, 0, 0> scale 2 transform T translate <0.5, 0, 0>", 2, 0, 0);
  // T is put in front of the whole text, so it is known to every line that names it.
  expect_debug("#declare T = transform { translate <0.5, 0, 0> }\n" + scene, expected);
}

TEST(PatternScenes, TurbulenceWarps) {
  const Vector p = {{0.3, 1.7, -2.2}};
  const TurbulenceParams one_octave{1, 2.0f, 0.5f};  // octaves 0 is held to 1
  Vector direct, moved;
  {
    NoiseValues noise;
    Vector v;
    Vector_Turbulence(v, p, one_octave);
    // Only the x amount is not zero, so y and z stay as they are.
    direct = Vector{{p[X] + v[X] * 0.5, p[Y], p[Z]}};
    // The translation, written after the warp, sits in front of it and is applied first.
    moved = Vector{{p[X] - 1, p[Y], p[Z]}};
    // The turbulence has to be sampled at the translated point, not at p, so v is computed afresh.
    Vector_Turbulence(v, moved, one_octave);
    moved[X] += v[X] * 0.5;
  }
  const std::string scene = std::string(EDITION) +
                            debug_vector("vwarp(<0.3, 1.7, -2.2>, turbulence <0.5, 0, 0> octaves 0)") +
                            debug_float("eval_pattern(gradient x warp { turbulence <0.5, 0, 0> octaves 0 } "
                                        "translate <1, 0, 0> frequency 0, <0.3, 1.7, -2.2>)");
  // With frequency 0 the gradient is the fractional part of the absolute value of x, and the moved
  // x is negative here.
  expect_debug(scene, colour_text(direct[X], direct[Y], direct[Z]) + f6(std::fmod(std::fabs(moved[X]), 1.0)));
}

TEST(PatternScenes, BlackHoleRepeatIsFittedWithWarnings) {
  const RenderResult r =
      run_scene(std::string(EDITION) + debug_vector("vwarp(<0, 0, 0>, black_hole <0.5, 0, 0>, 1 repeat <1, 0, 0>)"));
  // A cell of width 1 is too small for a hole of radius 1, so it is widened with a warning and the
  // run goes on.
  EXPECT_NE(r.warning.find("Black Hole repeat vector X too small ; increased to 2\n"), std::string::npos) << r.warning;
  // The centre moved to 1 and the cell of 0 has its hole there, at distance 1: no move.
  EXPECT_EQ(r.debug, colour_text(0, 0, 0)) << r.fatal;
}

TEST(PatternStatements, LastTurbulenceWarpIsFoundOrAppendedAtTheEnd) {
  // Taken before anything is allocated; the last check compares with it.
  const long live = Mem_Live_Count();
  Warp* list = nullptr;
  // An empty list gets a new warp, and the head pointer is set to it.
  Warp* first = last_turbulence_warp(&list);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(list, first);
  EXPECT_EQ(first->kind, CLASSIC_TURB_WARP);
  EXPECT_EQ(last_turbulence_warp(&list), first);  // found again, not made twice
  Warp* repeat = Create_Warp(REPEAT_WARP);
  repeat->next = list;
  list = repeat;
  EXPECT_EQ(last_turbulence_warp(&list), first);  // still the last warp
  // With another kind of warp at the end, the earlier turbulence warp no longer counts as last.
  first->next = Create_Warp(EXTRA_TURB_WARP);
  Warp* appended = last_turbulence_warp(&list);
  EXPECT_NE(appended, first);
  EXPECT_EQ(first->next->next, appended);
  // Frees all four warps through the head; first and appended must not be used afterwards.
  Destroy_Warps(list);
  EXPECT_EQ(Mem_Live_Count(), live);
}

// The expression functions called on an open scene: everything they build is freed before
// they return.
TEST(PatternStatements, ExpressionFunctionsFreeWhatTheyBuild) {
  ScopedTempDir dir;
  // One float expression followed by three vector ones, read below in that order.
  dir.write("t.kln", std::string(EDITION) +
                         "eval_pattern(bozo turbulence 0.5 warp { repeat <1, 0, 0> } scale 2, <1, 2, 3>)\n"
                         "eval_pigment(pigment { gradient x pigment_map { [0 checker rgb 1] "
                         "[1 marble color_map { [0 rgb 0] [1 rgb 1] }] } }, <0.5, 0, 0>)\n"
                         "eval_pigment(pigment { average pigment_map { [rgb 1] [bozo warp { displace { rgb 1 } }] } }, 0)\n"
                         "vwarp(<1, 2, 3>, black_hole <0, 0, 0>, 1 repeat <3, 3, 3> turbulence <0.1, 0.1, 0.1>)\n");
  // These steps set up by hand what the direct parser calls need: options, noise tables, an open
  // scene and a brace stack.
  Init_Engine_Once();
  set_option_defaults();
  std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", "t.kln");
  Init_Noise();
  Open_Scene_Input();
  Options.Stage = STAGE_PARSING;
  DirectivesEnabled = 1;
  // Allocated before the live count is taken, so that it belongs to the baseline.
  BraceStack = MEM_NEW_ARRAY(int, BRACE_STACK_SIZE, "brace stack");
  BraceTop = 0;
  // Taken once the scene is open, so that any growth comes from the expressions alone.
  const long live = Mem_Live_Count();
  Vector v;
  const double value = Parse_Float();
  EXPECT_TRUE(value >= 0 && value <= 1) << value;
  // Each call reads on from where the previous one stopped. The values do not matter here, only
  // what stays allocated.
  for (int i = 0; i < 3; i++) Parse_Vector(v);
  EXPECT_EQ(Mem_Live_Count(), live);
  // The stack is freed by hand, and the global pointer is cleared so that nothing later can use
  // it.
  MEM_FREE(BraceStack);
  BraceStack = nullptr;
  Close_Scene_Input(1);
  Free_Random_Streams();
  Free_Noise();
  // What the engine set up once goes as at the end of a run.
  Options.Terminated = 0;
  const FrontEndCallbacks saved = Front_End;
  // Front_End is global: it is emptied so that the exit calls none of its callbacks, and put back
  // afterwards for later tests.
  Front_End = FrontEndCallbacks{};
  try {
    Exit_Engine(0);
  } catch (const EngineExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  Front_End = saved;
  // Compared with zero, not with the baseline: after the exit not even the blocks from the setup
  // may remain.
  EXPECT_EQ(Mem_Live_Count(), 0);
}

TEST(PatternScenes, StatementErrors) {
  // A full scene and a part of the fatal message it has to end with.
  struct Case {
    std::string scene;
    const char* message;
  };
  // Put in front of the vwarp cases so that they get past the edition check and reach the error
  // they are about; one case leaves it out to meet that check.
  const std::string v = EDITION;
  const Case cases[] = {
      {debug_float("eval_pattern(gradient x color_map { [0 rgb 0] [1 rgb 1] }, <0, 0, 0>)"),
       "Keyword 'color_map' can only be used in a pigment statement."},
      {debug_float("eval_pattern(rgb 1, <0, 0, 0>)"), "Keyword 'color' can only be used in a pigment or density statement."},
      {debug_float("eval_pattern(bozo mortar 0.2, <0, 0, 0>)"), "Keyword 'mortar' cannot be used with non-brick."},
      {debug_float("eval_pattern(gradient x matrix <1, 0, 0>, <0, 0, 0>)"), "numeric expression expected but > found instead."},
      {debug_float("eval_pattern(gradient x transform { rotate }, 0)"), "numeric expression expected but } found instead."},
      // A warp's own transformations come with the later edition.
      {"#declare T = transform { scale 2 }\n" + debug_float("eval_pattern(gradient x warp { repeat <1, 0, 0> T }, 0)"),
       "This feature requires Quorvan 0.7."},
      {debug_float("eval_pattern(gradient x warp { repeat <1, 0, 0> matrix <1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0> }, 0)"),
       "This feature requires Quorvan 0.7."},
      {debug_float("eval_pattern(bozo pigment_map { [0 rgb 0] }, <0, 0, 0>)"),
       "Keyword 'pigment_map' can only be used in a pigment statement."},
      {debug_vector("eval_pigment(pigment { average }, <0, 0, 0>)"), "Average must have map."},
      {debug_vector("eval_pigment(pigment { checker color_map { [0 rgb 0] } }, <0, 0, 0>)"),
       "Cannot use color_map with this pattern type."},
      {debug_vector("eval_pigment(pigment { bozo color_map { } }, <0, 0, 0>)"), "Must have at least one color in color map."},
      {debug_vector("eval_pigment(pigment { bozo pigment_map { } }, <0, 0, 0>)"), "Must have at least one entry in map."},
      {debug_vector("eval_pigment(pigment { bozo color_map { [0 (<1, 0, 0>)] } }, <0, 0, 0>)"),
       "Illegal expression syntax in color_map."},
      {v + debug_vector("vwarp(<0, 0, 0>, repeat <1, 1, 0>)"), "Can only repeat along 1 axis."},
      {v + debug_vector("vwarp(<0, 0, 0>, repeat <0, 0, 0>)"), "No axis specified in repeat."},
      {v + debug_vector("vwarp(<0, 0, 0>, displace { rgb 1 type 2 })"), "\nOnly 0 and 1 allowed for type.\n"},
      {v + debug_vector("vwarp(<0, 0, 0>, bozo)"), "warp type expected"},
      {debug_vector("vwarp(<0, 0, 0>, repeat <1, 0, 0>)"), "This feature requires Quorvan 0.6"},
      {debug_float("eval_pattern(gradient x, <0, 0, 0>"), ") expected"},
  };
  // Each scene needs a run of its own, since the first fatal error ends the parse.
  for (const Case& c : cases) expect_fatal(c.scene, c.message);
}

}  // namespace
