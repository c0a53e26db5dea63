// Malformed functions stop the render with their message at the line of the fault, and a
// stop in the middle of a function leaves no tracked block behind.
#include <gtest/gtest.h>

#include <string>

#include "function_scene.h"

namespace {

struct ErrorCase {
  const char* name;
  std::string scene;
  std::string expected;  // from the "file:line:" prefix on
};

std::string nested_parentheses(int n) { return std::string(n, '(') + "x" + std::string(n, ')'); }
std::string long_sum(int n) {
  std::string text = "x";
  for (int i = 0; i < n; i++) text += " + 1";
  return text;
}

const ErrorCase error_cases[] = {
    {"TooFewArguments", "#declare F = function {\n min(1) }\n", "scene.kln:2: error: Too few arguments"},
    {"TooManyArgumentsOfFunction", "#declare F = function {\n sin(1, 2) }\n", "scene.kln:2: error: Too many arguments"},
    {"TooManyArgumentsInParentheses", "#declare F = function { (1\n, 2) }\n", "scene.kln:2: error: Too many arguments"},
    {"TooManyArgumentsOfCall", "#declare F = function { x }\n#declare G = function { F(1, 2, 3\n, 4) }\n",
     "scene.kln:3: error: Too many arguments"},
    {"MissingParenthesis", "#declare F = function { (x + 1\n }\n", "scene.kln:2: error: Missing parenthesis"},
    {"CloseWithoutOpen", "#declare F = function { x + 1) }\n", "scene.kln:1: error: To many right parentheses"},
    {"FunctionWordWithoutParenthesis", "#declare F = function { sin x }\n",
     "scene.kln:1: error: ( expected but"},
    {"OperandMissing", "#declare F = function { x +\n }\n", "scene.kln:2: error: float factor expected but"},
    {"ReservedCallWord", "#declare F = function { func3d }\n", "scene.kln:1: error: float factor expected but"},
    {"TwoOperands", "#declare F = function { x y }\n", "scene.kln:1: error: No matching } in function"},
    {"BuiltInWithoutParameters", "#declare F = function { \"sphere\" }\n",
     "scene.kln:1: error: Function 'sphere' needs at least one parameter\n"},
    {"BuiltInNotBuiltIn", "#declare F = function { \"func_15\", <1> }\n#debug str(F(1, 2, 3), 0, 3)\n",
     "scene.kln:2: error: Function 'func_15' not build in! Cannot load function func_15."},
    {"LoneIdentifierUnclosed", "#declare F = function { x }\n#declare G = function { F, <1> x }\n",
     "scene.kln:2: error: No matching  in function"},
    {"PigmentUnclosed", "#declare F = function { pigment { rgb 1 } x }\n",
     "scene.kln:1: error: No matching right brace in function"},
    {"TooDeeplyNested", "#declare F = function { " + nested_parentheses(257) + " }\n",
     "scene.kln:1: error: To many right parentheses"},
    {"TooLong", "#declare F = function { " + long_sum(200) + " }\n",
     "scene.kln:1: error: Too long function - parser is bored"},
    {"CallWithoutParenthesisInScene", "#declare F = function { x }\n#declare A = F(1, 2;\n",
     "scene.kln:2: error: ) expected but"},
};

class FunctionErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FunctionErrors, StopWithTheMessageAtItsLine) {
  const ErrorCase& c = GetParam();
  const FunctionRun r = Run_Function_Scene(c.scene + "sphere { 0, 1 }\n");
  EXPECT_EQ(r.result.code, 1);
  EXPECT_NE(r.result.fatal.find(c.expected), std::string::npos) << "fatal stream:\n" << r.result.fatal;
  EXPECT_EQ(r.live_blocks, 0) << "the stop left tracked blocks alive";
}

INSTANTIATE_TEST_SUITE_P(Scenes, FunctionErrors, ::testing::ValuesIn(error_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A render that uses functions in a pigment and in expressions leaves nothing behind, and
// the next render starts from an empty function list.
TEST(FunctionLife, RendersLeaveNoFunctionBehind) {
  const std::string scene =
      "#declare F = function { x * y }\n#declare G = function { F(x, y, 2) + F }\n"
      "#declare P = function { pigment { rgb 0.5 } }\n"
      "#declare S = function { \"sphere\", <1> }\n#declare T = function { S, <2> }\n"
      "plane { z, 0 pigment { function { G(x, y, z) * 0.1 } } finish { ambient 1 } }\n" +
      std::string("#debug str(T(3, 0, 0) + G(1, 2, 3), 0, 6)\n");
  for (int run = 0; run < 2; run++) {
    const FunctionRun r = Run_Function_Scene(scene);
    ASSERT_EQ(r.result.code, 0) << r.result.messages;
    // T is 3 - 2; G is F(1, 2, 2) + F(1, 2, 3).
    EXPECT_EQ(r.result.debug, "5.000000");
    EXPECT_EQ(r.live_blocks, 0);
  }
}

}  // namespace

namespace {

// In a persistent animation the identifiers and labelled objects of the first frame live on:
// the functions they hold must too, and the end of the render frees them all.
TEST(FunctionLife, PersistentAnimationKeepsFunctionsAcrossFrames) {
  const std::string scene =
      "#version unofficial Quorvan 0.7;\n"
      "#if (frame_number = 1)\n"
      "  #declare F = function { x * 2 + y }\n"
      "  plane { z, 0 pigment { function { F(x, y, 0) * 0.1 } } label kept }\n"
      "#end\n"
      "#debug concat(str(F(frame_number, 1, 0), 0, 3), \" \")\n"
      "sphere { 0, 1 }\n";
  const FunctionRun r = Run_Function_Scene(scene, {"+KFI1", "+KFF2", "Persistent_Animation=on"});
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  EXPECT_EQ(r.result.debug, "3.000 5.000 ");
  EXPECT_EQ(r.live_blocks, 0);
}

}  // namespace

namespace {

// A chain of calls deeper than the evaluation stack stops with a message, not an overrun,
// and leaves nothing behind.
TEST(FunctionLife, CallChainDeeperThanTheStackStops) {
  const std::string scene =
      "#version unofficial Quorvan 0.7;\n"
      "#declare F = function { x }\n"
      "#declare I = 0;\n"
      "#while (I < 400)\n"
      "  #declare F = function { 1 + (1 + (1 + F(x, y, z))) }\n"
      "  #declare I = I + 1;\n"
      "#end\n"
      "#debug str(F(0, 0, 0), 0, 0)\n"
      "sphere { 0, 1 }\n";
  const FunctionRun r = Run_Function_Scene(scene);
  EXPECT_EQ(r.result.code, 1);
  EXPECT_NE(r.result.fatal.find("Function evaluation stack overflow."), std::string::npos) << r.result.fatal;
  EXPECT_EQ(r.live_blocks, 0);
}

// A chain that fits gives its value.
TEST(FunctionLife, CallChainWithinTheStack) {
  const std::string scene =
      "#version unofficial Quorvan 0.7;\n"
      "#declare F = function { x }\n"
      "#declare I = 0;\n"
      "#while (I < 50)\n"
      "  #declare F = function { 1 + (1 + (1 + F(x, y, z))) }\n"
      "  #declare I = I + 1;\n"
      "#end\n"
      "#debug str(F(0.5, 0, 0), 0, 1)\n"
      "sphere { 0, 1 }\n";
  const FunctionRun r = Run_Function_Scene(scene);
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  EXPECT_EQ(r.result.debug, "150.5");
  EXPECT_EQ(r.live_blocks, 0);
}

}  // namespace
