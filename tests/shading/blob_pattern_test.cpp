// The blob and blob_pigment patterns through the real engine: a scene prints eval_pattern
// and eval_pigment of a blob at a point with #debug, and each value is checked against the
// field worked out here from the component rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/memory.h"
#include "scene_host.h"

namespace {

// Works out expected blob values with a small local model and compares them with numbers that a
// rendered scene prints. falloff shapes a relative distance, sphere_field turns a real distance
// into a weighted contribution, and pattern_of limits a sum and maps it to 0..1. run_debug puts
// PREAMBLE before the scene text, renders it and hands back the debug output, where the tests find
// a "v=" or "c=" marker and parse what follows. Scenes meant to fail skip run_debug, because it
// expects exit code 0, and are checked for a nonzero code and a message.
constexpr const char* PREAMBLE = "#version unofficial Quorvan 0.7;\nsphere { <0, 0, 100>, 1 }\n";

// (1 - e^b)^b and the other falloffs.
double falloff(double e, double b, int type) {
  // With e = 0.5 and b = 2, type 0 gives (1 - 0.25)^2 = 0.5625. Type 1 grows without bound as e
  // nears 0, so its cases sample away from the centre. Type 4 ignores b.
  switch (type) {
    case 0: return std::pow(1 - std::pow(e, b), b);
    case 1: return 1 / std::pow(e, b);
    case 2: return 1 - std::pow(e, b);
    case 3: return std::pow(e, b);
    case 4: return e;
  }
  return 0;
}

// The value of a field sum s in threshold..max_density.
double pattern_of(double s, double threshold, double max_density) {
  // Limiting comes before scaling: a sum of 2 gives 1 in the range 0..1 but 0.5 in the range 0..4.
  const double d = s < threshold ? threshold : std::min(s, max_density);
  // A range of no width returns here, before the division by max_density - threshold could divide
  // by zero.
  if (max_density == threshold || d == threshold) return 0;
  return (d - threshold) / (max_density - threshold);
}

double sphere_field(double d, double radius, double strength, double b = 2, int type = 0, bool inverse = false) {
  // The cutoff uses the real distance and comes before the inverse flip, so a point outside the
  // radius stays at 0 for inverse components too.
  if (d >= radius) return 0;
  double e = d / radius;
  // Inverse measures from the surface inwards: d = 0.3 in radius 1 becomes e = 0.7, and the
  // default falloff gives (1 - 0.49)^2 = 0.2601.
  if (inverse) e = 1 - e;
  return falloff(e, b, type) * strength;
}

std::string run_debug(const std::string& scene) {
  ScopedTempDir dir;
  dir.write("scene.kln", PREAMBLE + scene);
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W2", "+H2", "-D", "-F", "-A"});
  // A non-fatal check, since ASSERT_EQ can't be used in a function that returns a value. After a
  // failed render the caller still gets the debug text, and its own search for the marker decides
  // whether to go on.
  EXPECT_EQ(r.code, 0) << r.messages;
  return r.debug;
}

struct BlobCase {
  const char* name;
  // Pasted in as the first argument of eval_pattern, so it may refer to the blobs B and BM that
  // the test declares ahead of it.
  const char* pattern;  // the blob block
  double x, y, z;
  double expected;
};

std::vector<BlobCase> cases() {
  // Distance from the point (1.5, 0.2, 0) to the cylinder's end at (1, 0, 0). Past the end the
  // field falls off around the end point, not the axis: (1 - 0.29)^2 = 0.5041.
  const double h = std::sqrt(0.5 * 0.5 + 0.2 * 0.2);
  // Expected values written without pattern_of are raw field sums, which is right only while the
  // sum lies in 0..1 and the scene sets no limits. The box case takes the largest relative offset,
  // max(0.3 / 1, 1.0 / 2) = 0.5. The blob object cases expect 0.5625 * 0.5 = 0.28125, so the inner
  // blob's threshold of 0.1 plays no part in the sum.
  return {
      {"sphere centre", "blob { sphere { <0, 0, 0>, 1, strength 1 } }", 0, 0, 0, 1.0},
      {"sphere half way", "blob { sphere { <0, 0, 0>, 1, strength 1 } }", 0.5, 0, 0, sphere_field(0.5, 1, 1)},
      {"sphere outside", "blob { sphere { <0, 0, 0>, 1, strength 1 } }", 1.2, 0, 0, 0},
      {"sphere strength and threshold", "blob { sphere { <1, 0, 0>, 2, strength 3 } threshold 0.5 max_density 2 }",
       0.2, 0.3, 0, pattern_of(sphere_field(std::sqrt(0.64 + 0.09), 2, 3), 0.5, 2)},
      {"falloff 1 exponent 1 limited", "blob { sphere { 0, 1, strength 1 density_function 1, 1 } }", 0.5, 0, 0,
       pattern_of(sphere_field(0.5, 1, 1, 1, 1), 0, 1)},
      {"falloff 1 exponent 1 wide range", "blob { sphere { 0, 1, strength 1 density_function 1, 1 } max_density 4 }",
       0.5, 0, 0, pattern_of(2.0, 0, 4)},
      {"falloff 2", "blob { sphere { 0, 1, strength 1 density_function 2, 3 } }", 0.4, 0, 0,
       sphere_field(0.4, 1, 1, 3, 2)},
      {"falloff 3", "blob { sphere { 0, 1, strength 0.5 density_function 3, 2 } }", 0, 0.6, 0,
       sphere_field(0.6, 1, 0.5, 2, 3)},
      {"falloff 4", "blob { sphere { 0, 1, strength 1 density_function 4, 7 } }", 0, 0, 0.3, 0.3},
      {"inverse", "blob { sphere { 0, 1, strength 1 inverse } }", 0.3, 0, 0, sphere_field(0.3, 1, 1, 2, 0, true)},
      {"cylinder middle", "blob { cylinder { <-1, 0, 0>, <1, 0, 0>, 1, strength 1 } }", 0.5, 0.2, 0,
       sphere_field(0.2, 1, 1)},
      {"cylinder beyond the end", "blob { cylinder { <-1, 0, 0>, <1, 0, 0>, 1, strength 1 } }", 1.5, 0.2, 0,
       sphere_field(h, 1, 1)},
      {"box centre", "blob { box { <-1, -1, -1>, <1, 1, 1>, strength 1 } }", 0, 0, 0, 1},
      {"box inside", "blob { box { <-1, -2, -1>, <1, 2, 1>, strength 1 } }", 0.3, 1.0, 0,
       falloff(0.5, 2, 0)},
      {"box face", "blob { box { <-1, -1, -1>, <1, 1, 1>, strength 1 } }", 1, 0, 0, 0},
      {"two components add", "blob { sphere { 0, 1, strength 0.3 } sphere { <0.5, 0, 0>, 1, strength 0.4 } }", 0.2, 0,
       0, sphere_field(0.2, 1, 0.3) + sphere_field(0.3, 1, 0.4)},
      {"negative strength", "blob { sphere { 0, 1, strength 1 } sphere { <0.5, 0, 0>, 1, strength -0.5 } }", 0.2, 0, 0,
       sphere_field(0.2, 1, 1) - sphere_field(0.3, 1, 0.5)},
      {"component translate", "blob { sphere { 0, 1, strength 1 translate <1, 0, 0> } }", 1.5, 0, 0,
       sphere_field(0.5, 1, 1)},
      {"component scale", "blob { sphere { 0, 1, strength 1 scale <2, 1, 1> } }", 1.0, 0, 0, sphere_field(0.5, 1, 1)},
      {"pigment component",
       "blob { pigment { , strength 1 rgb <0.5, 0.25, 1> } }", 3, 4, 5,
       falloff(0.297 * 0.5 + 0.589 * 0.25 + 0.114, 2, 0)},
      {"blob object component", "blob { blob { B, strength 1 } }", 0.5, 0, 0, sphere_field(0.5, 1, 0.5)},
      {"blob object moved", "blob { blob { BM, strength 1 } }", 2.5, 0, 0, sphere_field(0.5, 1, 0.5)},
  };
}

class BlobPattern : public ::testing::TestWithParam<BlobCase> {
 protected:
  // Runs after each case, when the render is over, and requires that no tracked block is still
  // alive.
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0); }
};

TEST_P(BlobPattern, ValueFollowsTheField) {
  const BlobCase& c = GetParam();
  char point[96];
  // %g keeps six significant digits, which is enough for the short decimals in the table. A
  // coordinate needing more would be rounded here, and the scene would sample a different point
  // from the expected value.
  std::snprintf(point, sizeof point, "<%g, %g, %g>", c.x, c.y, c.z);
  const std::string scene =
      "#declare B = blob { threshold 0.1 sphere { 0, 1, 0.5 } }\n"
      "#declare BM = blob { threshold 0.1 sphere { 0, 1, 0.5 } translate <2, 0, 0> }\n"
      "#debug concat(\"v=\", str(eval_pattern(" + std::string(c.pattern) + ", " + point + "), 0, 9), \"\\n\")\n";
  const std::string out = run_debug(scene);
  const size_t at = out.find("v=");
  ASSERT_NE(at, std::string::npos) << out;
  // stod stops at the newline after the number. The scene prints nine decimals, so rounding in the
  // text stays well below the 1e-6 tolerance.
  EXPECT_NEAR(std::stod(out.substr(at + 2)), c.expected, 1e-6) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Fields, BlobPattern, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<BlobCase>& info) {
                           std::string s;
                           // Test names may hold only letters, digits and underscores, so "sphere
                           // half way" becomes "sphere_half_way". Two case names must not become
                           // equal after this replacement.
                           for (const char* p = info.param.name; *p != '\0'; p++)
                             s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return s;
                         });

// blob_pigment: the components' colours weighted by their field, scaled by the limited sum.
TEST(BlobPigment, ColoursWeightedByTheField) {
  // The point x = 0.2 is 0.2 from the first centre and 0.3 from the second, giving w1 = 0.96^2 =
  // 0.9216 and w2 = 0.91^2 * 0.5 = 0.41405.
  const double w1 = sphere_field(0.2, 1, 1), w2 = sphere_field(0.3, 1, 0.5);
  const double s = w1 + w2;
  // The sum 1.33565 is limited to 1, so this case shows the limit at work. The weights are not
  // divided by the sum: red is 0.9216 and green 0.41405.
  const double d = std::clamp(s, 0.0, 1.0);
  const double r = (w1 * 1 + w2 * 0) * d, g = (w1 * 0 + w2 * 1) * d, b = (w1 * 0.5 + w2 * 0.5) * d;
  const std::string out = run_debug(
      "#declare C = eval_pigment(pigment { blob_pigment { sphere { 0, 1, strength 1 pigment { rgb <1, 0, 0.5> } } "
      "sphere { <0.5, 0, 0>, 1, strength 0.5 pigment { rgb <0, 1, 0.5> } } } }, <0.2, 0, 0>);\n"
      "#debug concat(\"c=\", str(C.x, 0, 9), \" \", str(C.y, 0, 9), \" \", str(C.z, 0, 9), \"\\n\")\n");
  const size_t at = out.find("c=");
  ASSERT_NE(at, std::string::npos) << out;
  double got[3];
  // Fatal on purpose: with fewer than three numbers parsed, the comparisons below would read unset
  // elements of got.
  ASSERT_EQ(std::sscanf(out.c_str() + at + 2, "%lf %lf %lf", &got[0], &got[1], &got[2]), 3) << out;
  EXPECT_NEAR(got[0], r, 1e-6);
  EXPECT_NEAR(got[1], g, 1e-6);
  EXPECT_NEAR(got[2], b, 1e-6);
}

struct BlobError {
  const char* name;
  const char* scene;
  // Matched as a substring of the render's messages. Newlines written in it must match too.
  const char* message;
};

class BlobPatternError : public ::testing::TestWithParam<BlobError> {};

TEST_P(BlobPatternError, StopsWithTheMessage) {
  const BlobError& c = GetParam();
  ScopedTempDir dir;
  dir.write("scene.kln", std::string(PREAMBLE) + c.scene);
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W2", "+H2", "-D", "-F", "-A"});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
}

// The names go to the test framework unchanged, so they must already be valid identifiers. The
// last scene sets its own #version after the one in PREAMBLE, which puts the older version in
// force when the box component is parsed.
INSTANTIATE_TEST_SUITE_P(
    Errors, BlobPatternError,
    ::testing::Values(
        BlobError{"no_strength", "#declare V = eval_pattern(blob { sphere { 0, 1, 2 } }, 0);\n", "strength expected"},
        BlobError{"not_a_blob", "#declare S = sphere { 0, 1 }\n#declare V = eval_pattern(blob { blob { S, strength 1 } }, 0);\n",
                  "\nOnly blob allowed.\n"},
        BlobError{"density_function_5", "#declare V = eval_pattern(blob { sphere { 0, 1, strength 1 density_function 5, 1 } }, 0);\n",
                  "\nUnkonw density function.\n"},
        BlobError{"pigment_density_function_5",
                  "#declare V = eval_pigment(pigment { blob_pigment { sphere { 0, 1, strength 1 density_function 5, 1 } } }, 0);\n",
                  "\nOnly 0,1,2,3 and 4 allowed for density function.\n"},
        BlobError{"pigment_in_pigment_component",
                  "#declare V = eval_pigment(pigment { blob_pigment { pigment { strength 1 rgb 1 pigment { rgb 0 } } } }, 0);\n",
                  "Can't use pigment in blob_pigment pigment components."},
        BlobError{"blob_pigment_in_normal", "sphere { 0, 1 normal { blob_pigment { } } }\n",
                  "Keyword 'blob_pigment' can only be used in a pigment statement."},
        BlobError{"box_needs_060", "#version unofficial Quorvan 0.5;\n#declare V = eval_pattern(blob { box { 0, 1, strength 1 } }, 0);\n",
                  "This feature requires Quorvan 0.6.\n"}),
    [](const ::testing::TestParamInfo<BlobError>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A pigment component weighs its own grey; a range of no width gives black.
TEST(BlobPigment, PigmentComponentsAndAnEmptyRange) {
  struct Case {
    const char* pigment;
    double r, g, b;
  };
  const double grey = 0.297 * 0.5 + 0.589 * 0.25 + 0.114 * 1;
  // The grey, 0.40975, is used twice: once as the relative distance for the falloff (0.6924) and
  // once as a factor on the result, giving w = 0.2837.
  const double w = falloff(grey, 2, 0) * grey;
  // Here w is already within 0..1, so d equals w and the colour is scaled by w squared: red is 0.5
  // * 0.0805 = 0.0402.
  const double d = std::clamp(w, 0.0, 1.0);
  // In the second case the field at x = 0.1 is 0.9801, well above the threshold, so black comes
  // from the zero-width range and not from a weak field.
  const Case cases[] = {
      {"blob_pigment { pigment { strength 1 rgb <0.5, 0.25, 1> } }", w * 0.5 * d, w * 0.25 * d, w * 1 * d},
      {"blob_pigment { sphere { 0, 1, strength 1 pigment { rgb 1 } } threshold 0.5 max_density 0.5 }", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string out = run_debug(std::string("#declare C = eval_pigment(pigment { ") + c.pigment +
                                      " }, <0.1, 0, 0>);\n"
                                      "#debug concat(\"c=\", str(C.x, 0, 9), \" \", str(C.y, 0, 9), \" \", "
                                      "str(C.z, 0, 9), \"\\n\")\n");
    const size_t at = out.find("c=");
    // A fatal failure leaves the whole test, so later cases in the loop are not run.
    ASSERT_NE(at, std::string::npos) << out;
    double got[3];
    ASSERT_EQ(std::sscanf(out.c_str() + at + 2, "%lf %lf %lf", &got[0], &got[1], &got[2]), 3) << out;
    EXPECT_NEAR(got[0], c.r, 1e-6) << c.pigment;
    EXPECT_NEAR(got[1], c.g, 1e-6) << c.pigment;
    EXPECT_NEAR(got[2], c.b, 1e-6) << c.pigment;
  }
}

}  // namespace
