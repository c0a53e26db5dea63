// Malformed and hostile scenes end with a message, never a crash or a hang; inputs the
// fuzzer found are kept here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/memory.h"
#include "scene_run.h"

namespace {

struct RobustCase {
  const char* name;
  std::string scene;
  const char* expected;  // a piece of the fatal text
};

const RobustCase robust_cases[] = {
    // A NUL inside a macro body ends the replayed text early; the error names a source
    // whose name was already freed when it is reported.
    {"NulInMacroBody",
     std::string("#macro Inc(V) #declare V =#undef V + 1; #end\n#macro Twice(W) Inc((W* Inc(W)") + std::string(20, '\0') +
         " #end\n#declare X = 1;\nTwice(X)\n",
     "error:"},
    // A declaration inside a macro called within an expression replaces a value whose
    // identifier token is waiting as the next token.
    {"ValueReplacedWhileTokenWaits",
     "#macro Inc(V) #declare V =2 V + 1; #end\n#declare V = <1, 2, 3> + 1 #macro Twice(W) Inc(W* Inc(W) #end\n"
     "#declare X = 1;\nTwice(X)\n",
     "error:"},
    // The condition of a #while runs on into the loop's own #end.
    {"WhileConditionReachesItsEnd",
     std::string("#declare I = 0;\n#while (I < <1, 2,1, 2, ") + std::string(15, '\0') + " <1, 2,1" + std::string(6, '\0') +
         " <1, 2,1, \n#end\n",
     "error:"},
    // The #end of a loop reached inside an expression of its own body restarts the body
    // inside that expression, again and again.
    {"WhileEndInsideBodyExpression",
     "#declare I = 0;\n#while (I < 4)\n  #debug str(I,//declare I = 0;\n#while (I < 4)\n  #debug str(I<// 0, 0)\n"
     "  #declare I =\n#while (I < 4)\n  #debug str(I,!#render#end\n",
     "nested too deeply."},
    {"DeeplyNestedExpression", "#declare A = " + std::string(100000, '(') + "1;\n", "Expression nested too deeply."},
    {"HugeStrPrecision", "#debug str(3.14159, -8, 1/0)\n", "No objects or glows in scene."},
    {"HugeVersion", "#version 1e13;\n", "No objects or glows in scene."},
    {"IncludeItself", "#include \"scene.kln\"\n", "Too many nested include files.\n"},
    {"EndlessMacroRecursion", "#macro M() M() #end\nM()\n", "Too many nested symbol tables"},
    {"IncludeNameRunsIntoEnd", "#include concat(\"a\"", "error:"},
    {"UnclosedConditionalInSkippedMacroBody", "#macro M() #if (1) #end\nM()\n", "error:"},
    {"MacroEndInsideInclude", "#macro M() #include \"scene.kln\" #end\n#if (0)\n", "error:"},
    {"HugeSubscriptLikeNumbers", "#declare A = chr(1e300);\n", "Value 2147483647 cannot be used in chr(...).\n"},
    {"StrOfHugeValueIsWhole", "#declare S = str(1e300, 0, 2)\n#debug S\n", "No objects or glows in scene."},
    {"ManyNestedParentheses", std::string(3000, '(') + "1", "error:"},
    {"DeclareWithMacroName", "#macro M() #end\n#declare M = 1;\n", "undeclared identifier expected but macro identifier"},
    {"VersionAtEnd", "#version", "error:"},
    {"CaseAtEnd", "#switch (1) #case", "error:"},
    {"WhileConditionAtEnd", "#while (", "error:"},
    {"PeriodAtEnd", "#declare A = <1,2,3>.", "error:"},
    {"StringEscapeAtEnd", "#debug \"\\", "Unterminated string literal."},
    {"ParameterNameIsReservedWord", "#macro M(sin) #end\n", "identifier or expression. expected but float function 'sin' found instead.\n"},
    {"RedefineMacroInsideItself", "#macro M() #macro M() #end #end\nM()\n", "Cannot redefine macro M while it is being called."},
    {"UndefTargetOfReference", "#declare A = 1;\n#macro M(P) #undef A #end\nM(A)\n", "Cannot undefine A while a macro parameter refers to it."},
    // The call holds its macro while it reads the arguments.
    {"UndefMacroInItsArguments", "#macro M(A) #end\nM(union { #undef M sphere { 0, 1 } sphere { 0, 1 } })\n",
     "Cannot undefine macro M while it is being called."},
    {"RedefineMacroInItsArguments", "#macro M(A) #end\nM(union { #macro M(B) #end sphere { 0, 1 } sphere { 0, 1 } })\n",
     "Cannot redefine macro M while it is being called."},
};

class RobustScenes : public ::testing::TestWithParam<RobustCase> {};

TEST_P(RobustScenes, EndWithAMessage) {
  const RobustCase& c = GetParam();
  const RenderResult r = Run_Scene_Text(c.scene);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find(c.expected), std::string::npos) << r.fatal;
}

INSTANTIATE_TEST_SUITE_P(Scenes, RobustScenes, ::testing::ValuesIn(robust_cases),
                         [](const ::testing::TestParamInfo<RobustCase>& info) { return std::string(info.param.name); });

// Reading on past a value (a declaration without its `;`, a lone identifier passed to a
// macro) can end the macro body or include file the declared or passed identifier lives in.
TEST(RobustRuns, ValuesThatEndTheirBodyOrFile) {
  for (const std::string value : {"1", "<1, 2, 3>", "rgb <1, 0, 0>", "\"a\"", "sphere { 0, 1 }"}) {
    SCOPED_TRACE(value);
    const std::string local = "#local D = " + value;
    const std::string no_leak = "#ifdef (D) #error \"the local outlived its body\" #end\n";
    RenderResult r = Run_Scene_Text("#macro M() " + local + " #end\nM()\n" + no_leak + "sphere { 0, 1 }\n");
    EXPECT_EQ(r.code, 0) << r.fatal;
    r = Run_Scene({{"scene.kln", "#include \"d.inc\"\n" + no_leak + "sphere { 0, 1 }\n"}, {"d.inc", local}});
    EXPECT_EQ(r.code, 0) << r.fatal;
  }
  // A global declared last in an include file is kept; a local array element is dropped.
  RenderResult r = Run_Scene({{"scene.kln", "#include \"g.inc\"\n#debug str(G, 0, 0)\nsphere { 0, 1 }\n"},
                              {"g.inc", "#local A = array[2]\n#local A[0] = 1\n#declare G = 7"}});
  EXPECT_EQ(r.code, 0) << r.fatal;
  EXPECT_EQ(r.debug, "7");
  // Each inner call's body ends while the outer call reads its argument: the parameter
  // refers to a local that is gone, so it takes the value instead.
  std::string nested = "1";
  for (int i = 0; i < 50; i++) nested = "M(" + nested + ")";
  r = Run_Scene_Text("#macro M(A) A #end\n#declare X = " + nested + ";\n#debug str(X, 0, 0)\n"
                     "#macro R() #local Q = sphere { 0, 1 } Q #end\n#macro Use(O) object { O } #end\nUse(R())\n");
  EXPECT_EQ(r.code, 0) << r.fatal;
  EXPECT_EQ(r.debug, "1");
}

// Scenes that grow without bound stop at the tracked allocator's limit with its message,
// before the machine runs out of memory.
TEST(RobustRuns, GrowingScenesStopAtTheMemoryLimit) {
  struct Limit {
    Limit() { Mem_Set_Total_Limit(size_t{32} << 20); }
    ~Limit() { Mem_Set_Total_Limit(0); }
  } limit;
  RenderResult r = Run_Scene_Text("#declare A = array[1000000000];\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("Out of memory.  Cannot allocate 8000000000 bytes for array.\n"), std::string::npos) << r.fatal;
  // Each union holds two copies of the one before.
  r = Run_Scene_Text(
      "#declare U = sphere { 0, 1 }\n#declare I = 0;\n#while (I < 40)\n  #declare U = union { object { U } object { U } }\n"
      "  #declare I = I + 1;\n#end\nobject { U }\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("Out of memory.  Cannot allocate "), std::string::npos) << r.fatal;
}

TEST(RobustRuns, StopDuringParseThenRunAgain) {
  // An endless loop on one line still reaches the abort test through the token count.
  Stop_At_Abort_Test = 3;
  const RenderResult stopped = Run_Scene_Text("#declare I = 0; #while (1) #declare I = I + 1; #end\n");
  Stop_At_Abort_Test = 0;
  EXPECT_EQ(stopped.code, -1);
  // Nothing of the stopped run is used by the next one.
  const RenderResult next = Run_Scene_Text("#declare I = 5;\n#debug str(I, 0, 0)\n");
  EXPECT_EQ(next.debug, "5") << next.fatal;
}

TEST(RobustRuns, AbortTestOncePerLineAndPerThousandTokens) {
  std::string lines;
  for (int i = 0; i < 50; i++) lines += "// line\n";
  Run_Scene_Text(lines);
  const long per_line = Last_Abort_Test_Calls;
  EXPECT_GE(per_line, 50);
  // 3000 tokens on one line: three more calls from the token count.
  std::string tokens = "#declare A = 0";
  for (int i = 0; i < 1500; i++) tokens += "+1";
  tokens += ";";
  const RenderResult r = Run_Scene_Text(tokens);
  EXPECT_GE(Last_Abort_Test_Calls, 3);
  EXPECT_NE(r.status.find("..."), std::string::npos);
}

TEST(RobustRuns, StopInsideMacroAndInclude) {
  Stop_At_Abort_Test = 2;
  const RenderResult stopped = Run_Scene({{"scene.kln", "#macro M() #include \"loop.inc\" #end\nM()\n"},
                                          {"loop.inc", "#while (1)\n#end\n"}});
  Stop_At_Abort_Test = 0;
  EXPECT_EQ(stopped.code, -1);
  const RenderResult next = Run_Scene_Text("#debug \"again\"\n");
  EXPECT_EQ(next.debug, "again");
}

}  // namespace

namespace {

TEST(StandardInput, LoopsAndMacrosInAPipedScene) {
  // Standard input cannot seek: the scene is held in memory so that #while and macros work.
  // A byte-order mark before the text is skipped there too.
  ScopedTempDir dir;
  dir.write("piped.txt",
            "\xEF\xBB\xBF#macro M(N) #local I = 0; #while (I < N) #debug str(I, 0, 0) #local I = I + 1; #end #end\nM(3)\n"
            "#debug \"|\"\n");
  const std::string command = std::string("cat piped.txt | '") + KELNA_BINARY + "' +I- -F 2> out.txt";
  const int status = std::system(command.c_str());
  EXPECT_NE(status, 0);  // no objects in the scene
  const std::string out = dir.read("out.txt");
  EXPECT_NE(out.find("012|"), std::string::npos) << out;
  EXPECT_NE(out.find("stdin:"), std::string::npos) << out;
  EXPECT_NE(out.find("error: No objects or glows in scene."), std::string::npos) << out;
}

}  // namespace
