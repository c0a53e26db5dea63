// Scenes that nest as deep as the limits allow render; one level more stops with the
// message naming the construct, never by running out of stack.  Every deep input is made
// here, just past (or just at) its limit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/depth_limits.h"
#include "scene_run.h"

namespace {

const std::string SCENE_START = "#version unofficial Quorvan 0.7;\ncamera { location <0, 0, -5> look_at 0 }\n"
                                "light_source { <0, 5, -5> rgb 1 }\n";

std::string repeated(const std::string& text, int count) {
  std::string s;
  s.reserve(text.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; i++) s += text;
  return s;
}

// `levels` objects, each holding the next: open(i) + ... + leaf + ... + close(i).
std::string nested(int levels, const std::string& open, const std::string& leaf, const std::string& close) {
  return repeated(open, levels - 1) + leaf + repeated(close, levels - 1);
}

std::string too_deep(const std::string& construct, int limit) {
  return construct + " nested too deeply (more than " + std::to_string(limit) + " levels).\n";
}

struct Limit {
  const char* name;
  // The scene text at a nesting depth.
  std::function<std::string(int)> scene;
  int deepest;  // the depth that still renders
  const char* construct;
  int limit;  // as the message gives it
};

const Limit limits[] = {
    {"Unions", [](int n) { return nested(n, "union { sphere { 0, 1 } ", "sphere { 0, 1 }", " }"); },
     MAX_NESTING_LEVELS, "union", MAX_NESTING_LEVELS},
    // Merges are never split up: every ray goes down the whole nesting.
    {"Merges", [](int n) { return nested(n, "merge { sphere { 0, 1 } ", "sphere { 0, 1 }", " }"); },
     MAX_NESTING_LEVELS, "merge", MAX_NESTING_LEVELS},
    {"ClippedBy", [](int n) { return nested(n, "sphere { 0, 1 clipped_by { ", "sphere { 0, 1 }", " } }"); },
     MAX_NESTING_LEVELS, "clipped_by", MAX_NESTING_LEVELS},
    // A clip added by modify counts from the labelled object's place inside its union.
    {"ModifiedObjects",
     [](int n) {
       return "union { sphere { 0, 1 label s } label u }\nmodify { u.s clipped_by { " +
              nested(n - 2, "sphere { 0, 1 clipped_by { ", "sphere { 0, 1 }", " } }") + " } }";
     },
     MAX_NESTING_LEVELS, "modify", MAX_NESTING_LEVELS},
    {"BoundedBy", [](int n) { return nested(n, "sphere { 0, 1 bounded_by { ", "sphere { 0, 1 }", " } }"); },
     MAX_NESTING_LEVELS, "bounded_by", MAX_NESTING_LEVELS},
    {"ObjectPatterns",
     [](int n) {
       return nested(n, "sphere { 0, 1 pigment { object { ", "sphere { 0, 1 }", " rgb 0 rgb 1 } } }");
     },
     MAX_NESTING_LEVELS, "object", MAX_NESTING_LEVELS},
    // Levels of maps: the object that wears the outermost one is not a pattern.
    {"PigmentMaps",
     [](int n) {
       return "sphere { 0, 1 pigment { " + nested(n, "bozo pigment_map { [0 ", "rgb 1", "] }") + " } }";
     },
     MAX_NESTED_PATTERNS + 1, "pigment_map", MAX_NESTED_PATTERNS},
    {"NormalMaps",
     [](int n) { return "sphere { 0, 1 normal { " + nested(n, "bumps normal_map { [0 ", "bumps", "] }") + " } }"; },
     MAX_NESTED_PATTERNS + 1, "normal_map", MAX_NESTED_PATTERNS},
    {"TextureMaps",
     [](int n) {
       return "sphere { 0, 1 texture { " +
              nested(n, "bozo texture_map { [0 ", "pigment { rgb 1 }", "] [1 pigment { rgb 0 }] }") + " } }";
     },
     MAX_NESTED_PATTERNS + 1, "texture_map", MAX_NESTED_PATTERNS},
    {"PigmentPatterns",
     [](int n) {
       return "sphere { 0, 1 pigment { " + nested(n, "pigment_pattern { ", "bozo", " }") + " } }";
     },
     MAX_NESTED_PATTERNS + 1, "pigment_pattern", MAX_NESTED_PATTERNS},
    {"Checkers",
     [](int n) { return "sphere { 0, 1 pigment { " + nested(n, "checker pigment { ", "rgb 1", " } pigment { rgb 0 }") + " } }";
     },
     MAX_NESTED_PATTERNS + 1, "checker", MAX_NESTED_PATTERNS},
    {"DensityMaps",
     [](int n) {
       return "sphere { 0, 1 pigment { rgbt 1 } hollow interior { media { emission 1 density { " +
              nested(n, "bozo density_map { [0 ", "rgb 1", "] }") + " } } } }";
     },
     MAX_NESTED_PATTERNS + 1, "density_map", MAX_NESTED_PATTERNS},
    // Pigments inside warps and blob patterns are patterns inside patterns too.
    {"DisplaceWarps",
     [](int n) { return "sphere { 0, 1 pigment { " + nested(n, "bozo warp { displace { ", "rgb 1", " } }") + " } }"; },
     MAX_NESTED_PATTERNS + 1, "displace", MAX_NESTED_PATTERNS},
    {"BlobPatternPigments",
     [](int n) { return "sphere { 0, 1 pigment { " + nested(n, "blob { pigment { strength 1 ", "rgb 1", " } }") + " } }"; },
     MAX_NESTED_PATTERNS + 1, "blob", MAX_NESTED_PATTERNS},
    {"BlobPigmentComponents",
     [](int n) {
       return "sphere { 0, 1 pigment { " +
              nested(n, "blob_pigment { sphere { 0, 1, strength 1 pigment { ", "rgb 1", " } } }") + " } }";
     },
     MAX_NESTED_PATTERNS + 1, "blob_pigment", MAX_NESTED_PATTERNS},
    // A pattern image's pigment is rendered while it is read, and may hold pattern images.
    {"PatternImages",
     [](int n) { return "sphere { 0, 1 pigment { " + nested(n, "image_map { pattern 1, 1 { ", "rgb 1", " } }") + " } }"; },
     MAX_NESTED_PATTERNS + 1, "pattern", MAX_NESTED_PATTERNS},
    {"PigmentFunctions",
     [](int n) { return "sphere { 0, 1 pigment { " + nested(n, "function { pigment { ", "rgb 1", " } }") + " } }"; },
     MAX_FUNCTION_NESTING + 1, "Function calls", MAX_FUNCTION_NESTING},
    {"TransformBlocks",
     [](int n) { return "sphere { 0, 1 transform { " + nested(n, "transform { ", "scale 1", " }") + " } }"; },
     MAX_STATEMENT_NESTING, "transform", MAX_STATEMENT_NESTING},
    {"StringFunctions",
     [](int n) { return "#declare S = " + nested(n, "strupr(", "\"b\"", ")") + "\nsphere { 0, 1 }"; },
     MAX_STATEMENT_NESTING, "String functions", MAX_STATEMENT_NESTING},
    {"MacroCallsInArguments",
     [](int n) { return "#macro M(A) A #end\n#declare X = " + nested(n + 1, "M(", "1", ")") + ";\nsphere { 0, X }"; },
     MAX_MACRO_ARGUMENT_NESTING, "Macro calls in macro arguments", MAX_MACRO_ARGUMENT_NESTING},
    {"FunctionChains",
     [](int n) {
       std::string s = "#declare F1 = function { x }\n";
       for (int i = 2; i <= n; i++)
         s += "#declare F" + std::to_string(i) + " = function { F" + std::to_string(i - 1) + "(x, y, z) }\n";
       return s + "sphere { 0, 1 pigment { function { F" + std::to_string(n - 1) + "(x, y, z) } } }";
     },
     MAX_FUNCTION_NESTING, "Function calls", MAX_FUNCTION_NESTING},
};

class NestingLimits : public ::testing::TestWithParam<Limit> {};

TEST_P(NestingLimits, RenderAtTheLimitAndStopOneLevelPast) {
  const Limit& c = GetParam();
  // One pixel is enough to trace through the whole nesting.
  const std::vector<std::string> size = {"+W1", "+H1"};
  const RenderResult at = Run_Scene({{"scene.kln", SCENE_START + c.scene(c.deepest) + "\n"}}, size);
  EXPECT_EQ(at.code, 0) << at.fatal.substr(0, 600);
  const RenderResult past = Run_Scene({{"scene.kln", SCENE_START + c.scene(c.deepest + 1) + "\n"}}, size);
  EXPECT_EQ(past.code, 1);
  EXPECT_NE(past.fatal.find(too_deep(c.construct, c.limit)), std::string::npos) << past.fatal.substr(past.fatal.size() > 600 ? past.fatal.size() - 600 : 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, NestingLimits, ::testing::ValuesIn(limits),
                         [](const ::testing::TestParamInfo<Limit>& info) { return std::string(info.param.name); });

// Declared values copied into new ones nest deeper on every pass of a loop, with no
// nesting written out: the copies are measured too.
TEST(NestingLimits, LoopsThatNestDeclaredValuesStop) {
  struct Case {
    std::string scene;
    std::string message;
  } cases[] = {
      // 1000 more levels of union on each pass.
      {"#declare U = sphere { 0, 1 }\n#declare I = 0;\n#while (I < 11)\n  #declare U = " +
           nested(1000, "union { sphere { 0, 1 } ", "U", " }") +
           "\n  #declare I = I + 1;\n#end\nobject { U }\n",
       too_deep("union", MAX_NESTING_LEVELS)},
      // A shared map: nothing is copied, the map knows how deep it is.
      {"#declare P = pigment { rgb 1 }\n#declare I = 0;\n#while (I < 101)\n"
       "  #declare P = pigment { gradient x pigment_map { [0 P] [1 rgb 0] } }\n  #declare I = I + 1;\n#end\n"
       "sphere { 0, 1 pigment { P } }\n",
       too_deep("pigment_map", MAX_NESTED_PATTERNS)},
      {"#declare T = texture { pigment { rgb 1 } }\n#declare I = 0;\n#while (I < 101)\n"
       "  #declare T = texture { tiles { texture { T } tile2 texture { pigment { rgb 0 } } } }\n"
       "  #declare I = I + 1;\n#end\nsphere { 0, 1 texture { T } }\n",
       too_deep("tiles", MAX_NESTED_PATTERNS)},
      // A displaced pigment displaced again and again, and a blob pattern component's.
      {"#declare P = pigment { rgb 1 }\n#declare I = 0;\n#while (I < 101)\n"
       "  #declare P = pigment { bozo warp { displace { P } } }\n  #declare I = I + 1;\n#end\n"
       "sphere { 0, 1 pigment { P } }\n",
       too_deep("displace", MAX_NESTED_PATTERNS)},
      {"#declare P = pigment { rgb 1 }\n#declare I = 0;\n#while (I < 101)\n"
       "  #declare P = pigment { blob { pigment { strength 1 P } } }\n  #declare I = I + 1;\n#end\n"
       "sphere { 0, 1 pigment { P } }\n",
       too_deep("blob", MAX_NESTED_PATTERNS)},
      // Objects inside the patterns of objects.
      {"#declare O = sphere { 0, 1 }\n#declare I = 0;\n#while (I < 11)\n  #declare O = " +
           nested(1000, "sphere { 0, 1 pigment { object { ", "object { O }", " rgb 0 rgb 1 } } }") +
           "\n  #declare I = I + 1;\n#end\nobject { O }\n",
       too_deep("object", MAX_NESTING_LEVELS)},
  };
  for (const Case& c : cases) {
    const RenderResult r = Run_Scene({{"scene.kln", SCENE_START + c.scene}}, {"+W1", "+H1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.fatal.find(c.message), std::string::npos) << r.fatal.substr(r.fatal.size() > 400 ? r.fatal.size() - 400 : 0);
  }
}

// Pigment functions nest calls that the compiler cannot follow: the evaluation counts them.
TEST(NestingLimits, FunctionsNestedThroughPigmentsStopWhenEvaluated) {
  auto chain = [](int length) {
    std::string s = "#declare F0 = function { x }\n";
    for (int i = 1; i <= length; i++)
      s += "#declare F" + std::to_string(i) + " = function { pigment { function { F" + std::to_string(i - 1) +
           "(x, y, z) } } }\n";
    return s + "sphere { 0, 1 pigment { function { F" + std::to_string(length) + "(x, y, z) } } }\n";
  };
  const RenderResult at = Run_Scene({{"scene.kln", SCENE_START + chain(MAX_FUNCTION_NESTING)}}, {"+W4", "+H4"});
  EXPECT_EQ(at.code, 0) << at.fatal;
  const RenderResult past = Run_Scene({{"scene.kln", SCENE_START + chain(MAX_FUNCTION_NESTING + 1)}}, {"+W4", "+H4"});
  EXPECT_EQ(past.code, 1);
  EXPECT_NE(past.fatal.find(too_deep("Function calls", MAX_FUNCTION_NESTING)), std::string::npos) << past.fatal;
}

// Chains that nest one level per link: conditionals count as parentheses do, $ declarations
// inside $ declarations as directives do.  Short ones render; long ones stop with the message.
TEST(NestingLimits, ConditionalAndShorthandChainsStop) {
  struct Case {
    std::function<std::string(int)> scene;
    int fine, past;
    const char* message;
  } cases[] = {
      {[](int n) { return "#declare X = (" + repeated("1 ? 1 : ", n) + "1);\nsphere { 0, X }\n"; }, 100, 400,
       "Expression nested too deeply."},
      {[](int n) { return nested(n, "$P = pigment { ", "rgb 1", " } ") + "\nsphere { 0, 1 pigment { P } }\n"; }, 10, 200,
       "Directives nested too deeply."},
  };
  for (const Case& c : cases) {
    const RenderResult fine = Run_Scene({{"scene.kln", SCENE_START + c.scene(c.fine)}}, {"+W1", "+H1"});
    EXPECT_EQ(fine.code, 0) << fine.fatal;
    const RenderResult past = Run_Scene({{"scene.kln", SCENE_START + c.scene(c.past)}}, {"+W1", "+H1"});
    EXPECT_EQ(past.code, 1);
    EXPECT_NE(past.fatal.find(c.message), std::string::npos) << past.fatal.substr(past.fatal.size() > 400 ? past.fatal.size() - 400 : 0);
  }
}

// A pattern kind may follow a pigment_pattern and take its place: a run of a million of them
// is read one after another, not one inside the other.
TEST(NestingLimits, LongRunsOfReplacedPatternKindsTakeNoStack) {
  const RenderResult r = Run_Scene(
      {{"scene.kln", SCENE_START + "sphere { 0, 1 pigment { " + repeated("pigment_pattern { bozo } ", 1000000) + "} }\n"}},
      {"+W1", "+H1"});
  EXPECT_EQ(r.code, 0) << r.fatal.substr(0, 400);
}

// Two facing mirrors: every ray bounces until the trace level ends it.
TEST(NestingLimits, TraceLevelBeyondTheStackIsLowered) {
  const std::string mirrors =
      "camera { location <0, 0, 0> look_at <0, 0, 1> }\nlight_source { <0, 0, 0> rgb 1 }\n"
      "plane { z, 1 finish { reflection 1 ambient 0 diffuse 0 } }\n"
      "plane { z, -1 finish { reflection 1 ambient 0 diffuse 0 } }\n";
  const RenderResult r =
      Run_Scene({{"scene.kln", "global_settings { max_trace_level 3000 adc_bailout 0 }\n" + mirrors}}, {"+W2", "+H2"});
  EXPECT_EQ(r.code, 0) << r.fatal;
  EXPECT_NE(r.warning.find("scene.kln:1: warning: max_trace_level 3000 is more than the stack of a render holds; " +
                           std::to_string(MAX_TRACE_LEVEL_LIMIT) + " is used."),
            std::string::npos)
      << r.warning;
  const std::string level = std::to_string(MAX_TRACE_LEVEL_LIMIT);
  EXPECT_NE(r.statistics.find("Max Level: " + level + "/" + level), std::string::npos) << r.statistics;
  // At the limit nothing is said.
  const RenderResult at = Run_Scene(
      {{"scene.kln", "global_settings { max_trace_level " + level + " adc_bailout 0 }\n" + mirrors}}, {"+W2", "+H2"});
  EXPECT_EQ(at.warning.find("max_trace_level"), std::string::npos) << at.warning;
}

}  // namespace
