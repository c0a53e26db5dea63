// Scenes whose #debug output is computed from the language's rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "scene_run.h"

namespace {

// The expected text is a std::string because some cases compute it with stream_values. A null
// scene marks the case whose text the test body builds itself.
struct DebugCase {
  const char* name;
  const char* scene;
  std::string expected;
};

// The n-th value of a random stream seeded with seed: state = state * 1812433253 + 12345.
std::string stream_values(uint32_t seed, int count) {
  std::string text;
  uint32_t state = seed;
  for (int i = 0; i < count; i++) {
    // Unsigned 32-bit arithmetic wraps modulo 2^32, which the generator relies on. The state moves
    // on before the first value is taken, so seed 0 starts with state 12345 and prints
    // 0.000002874294.
    state = state * 1812433253u + 12345u;
    char buffer[64];
    // Twelve decimals and a trailing space, as the random stream scenes print each value.
    std::snprintf(buffer, sizeof buffer, "%.12f ", state * 2.3283064370807974e-10);
    text += buffer;
  }
  return text;
}


// Some results need a trace. In SwitchInLoop, I = 1 has no #break and falls into #else, giving
// "one other". A bare identifier goes to a macro by reference, so two Inc(X) calls give 3, while X
// + 0 passes a value and leaves 1. In Precedence the minus binds before the power, so -2 ^ 2 is 4,
// and 1 equals 1 + 1e-11 because comparison has a tolerance. In TransformMatrixAndBlocks, (1, 2,
// 3) becomes (3, 4, 6), then (1.5, 2, 3), and T used twice adds 2 to z.
const DebugCase debug_cases[] = {
    {"WhileLoop", "#declare I = 0;\n#while (I < 4)\n  #debug str(I, 0, 0)\n  #declare I = I + 1;\n#end\n", "0123"},
    {"NestedWhile",
     "#declare I = 0;\n#while (I < 2)\n #declare J = 0;\n #while (J < 2)\n  #debug concat(str(I,0,0), str(J,0,0), \" \")\n"
     "  #declare J = J + 1;\n #end\n #declare I = I + 1;\n#end\n",
     "00 01 10 11 "},
    {"WhileFalseAtStart", "#while (0) #debug \"never\" #end #debug \"after\"", "after"},
    {"SwitchFallThrough",
     "#declare S = 2;\n#switch (S)\n #case (1) #debug \"a\"\n #case (2) #debug \"b\"\n #case (3) #debug \"c\" #break\n"
     " #case (4) #debug \"d\"\n #else #debug \"e\"\n#end\n",
     "bc"},
    {"SwitchElse", "#switch (9) #case (1) #debug \"a\" #break #else #debug \"e\" #end", "e"},
    {"SwitchNoMatchNoElse", "#switch (9) #case (1) #debug \"a\" #end #debug \"z\"", "z"},
    {"SwitchRange",
     "#switch (5) #range (1, 3) #debug \"low\" #break #range (4, 6) #debug \"mid\" #break #else #debug \"hi\" #end",
     "mid"},
    {"SwitchCaseReadsIdentifiers", "#declare K = 3; #switch (K) #case (1) #debug \"1\" #break #case (K) #debug \"K\" #end",
     "K"},
    {"BreakInsideIfDoesNothing", "#switch (1) #case (1) #if (1) #break #end #debug \"x\" #break #end #debug \"y\"", "xy"},
    {"SwitchInLoop",
     "#declare I = 0;\n#while (I < 3)\n #switch (I)\n  #case (0) #debug \"zero \" #break\n  #case (1) #debug \"one \"\n"
     "  #else #debug \"other \"\n #end\n #declare I = I + 1;\n#end\n",
     "zero one other other "},
    {"IfElse", "#if (0) #debug \"a\" #else #debug \"b\" #end #if (1) #debug \"c\" #else #debug \"d\" #end", "bc"},
    {"NestedIfInSkippedBranch", "#if (0) #if (1) #debug \"a\" #else #debug \"b\" #end #else #debug \"c\" #end", "c"},
    {"IfdefIfndef", "#declare A = 1; #ifdef (A) #debug \"y\" #end #ifndef (B) #debug \"n\" #end", "yn"},
    {"SkippedDeclaration", "#if (0) #declare Z = 1; #end #ifdef (Z) #debug \"y\" #else #debug \"n\" #end", "n"},
    {"SkippedBranchIgnoresUnknownNames", "#if (0) nothing known here M(1,2,3) #end #debug \"ok\"", "ok"},
    {"Undef", "#declare A = 1; #undef A #ifdef (A) #debug \"y\" #else #debug \"n\" #end", "n"},
    {"MacroByReference",
     "#macro Inc(V) #declare V = V + 1; #end\n#declare X = 1;\nInc(X)\nInc(X)\n#debug str(X, 0, 0)\n", "3"},
    {"MacroByValue", "#macro Inc(V) #declare V = V + 1; #end\n#declare X = 1;\nInc(X + 0)\n#debug str(X, 0, 0)\n",
     "1"},
    {"NestedMacrosPassReferenceOn",
     "#macro Inc(V) #declare V = V + 1; #end\n#macro Twice(W) Inc(W) Inc(W) #end\n#declare X = 1;\nTwice(X)\n"
     "#debug str(X, 0, 0)\n",
     "3"},
    {"MacroLocalHidesGlobal",
     "#declare X = 5;\n#macro M() #local X = 7; #debug str(X, 0, 0) #end\nM()\n#debug str(X, 0, 0)\n", "75"},
    {"MacroDeclareChangesGlobal", "#declare X = 5;\n#macro M() #declare X = 7; #end\nM()\n#debug str(X, 0, 0)\n", "7"},
    {"MacroRecursion", "#macro F(N) #if (N > 0) #debug str(N, 0, 0) F(N - 1) #end #end\nF(3)\n", "321"},
    {"MacroWithHashCall", "#macro M(A) #debug A #end\n#M(\"h\")\n", "h"},
    {"MacroStringArgument", "#macro Say(T, N) #debug concat(T, str(N, 0, 0)) #end\nSay(\"n=\", 4)\n", "n=4"},
    {"MacroRedefined", "#macro M() #debug \"1\" #end\nM()\n#macro M() #debug \"2\" #end\nM()\n", "12"},
    {"MacroDefinedInsideMacro",
     "#macro Outer() #macro Inner() #debug \"inner\" #end #end\nOuter()\n#macro Outer() #end\nInner()\nInner()\n",
     "innerinner"},
    {"MacroWithLoopInBody",
     "#macro Count(N) #local I = 0; #while (I < N) #debug str(I, 0, 0) #local I = I + 1; #end #end\nCount(3)\nCount(2)\n",
     "01201"},
    {"MacroCalledInLoop",
     "#macro Star() #debug \"*\" #end\n#declare I = 0;\n#while (I < 3) Star() #declare I = I + 1; #end\n", "***"},
    {"RecursiveMacroInExpression",
     "#macro Fact(N) #if (N <= 1) 1 #else N * Fact(N - 1) #end #end\n#declare F = Fact(10)\n#debug str(F, 0, 0)\n",
     "3628800"},
    {"MacroInExpression", "#macro Sq(A) (A * A) #end\n#declare B = Sq(3) + 1;\n#debug str(B, 0, 0)\n", "10"},
    {"StringFunctions",
     "#debug concat(\"a\", \"b\", \"c\", \" \")\n#debug substr(\"hello\", 2, 3)\n#debug concat(\"[\", substr(\"hello\", 1, 0), \"]\")\n"
     "#debug strupr(\"abC\")\n#debug strlwr(\"AbC\")\n#debug chr(65)\n",
     "abc ell[]ABCabcA"},
    {"StrFormats",
     "#debug concat(str(3.14159, 0, 2), \"|\", str(3.14159, -8, 3), \"|\", str(3.14159, 8, 3), \"|\", str(5, 0, -1))\n",
     "3.14|0003.142|   3.142|5.000000"},
    {"StringProbes",
     "#debug concat(str(strlen(\"hello\"), 0, 0), \" \", str(asc(\"A\"), 0, 0), \" \", str(asc(\"\"), 0, 0), \" \","
     " str(val(\"2.5x\"), 0, 1), \" \", str(strcmp(\"a\", \"b\"), 0, 0), str(strcmp(\"b\", \"b\"), 0, 0))\n",
     "5 65 0 2.5 -10"},
    {"StringIdentifier", "#declare S = \"abc\"\n#declare T = concat(S, S)\n#debug T\n", "abcabc"},
    {"Escapes", "#debug \"a\\tb\\n100%\\n\"\n#debug \"q\\\"q\"\n", "a\tb\n100%\nq\"q"},
    {"RandomStreams",
     "#declare R = seed(0);\n#declare Q = seed(0);\n#debug concat(str(rand(R), 0, 12), \" \", str(rand(R), 0, 12), \" \")\n"
     "#debug concat(str(rand(Q), 0, 12), \" \")\n",
     stream_values(0, 2) + stream_values(0, 1)},
    {"RandomStreamSeeded", "#declare R = seed(12345);\n#debug concat(str(rand(R), 0, 12), \" \")\n",
     stream_values(12345, 1)},
    {"Precedence",
     "#debug concat(str(1 + 2 * 3, 0, 0), \" \", str(2 ^ 3 * 2, 0, 0), \" \", str(-2 ^ 2, 0, 0), \" \","
     " str((1 < 2) + (2 < 1), 0, 0), \" \", str((1 = 1 + 1e-11), 0, 0))\n",
     "7 16 4 1 1"},
    {"Vectors",
     "#declare V = <1, 2, 3> + 1;\n#declare W = <1, 2> + <1, 2, 3>;\n#debug concat(str(V.x, 0, 0), str(V.y, 0, 0), str(V.z, 0, 0),"
     " \" \", str(W.x, 0, 0), str(W.y, 0, 0), str(W.z, 0, 0), \" \", str(<1, 2, 3>.y, 0, 0), \" \", str(vlength(<3, 4, 0>), 0, 0))\n",
     "234 243 2 5"},
    {"VectorFunctions",
     "#declare C = vcross(x, y);\n#declare N = vnormalize(<0, 0, 0>);\n#debug concat(str(C.z, 0, 0), \" \", str(vdot(<1,2,3>, <4,5,6>), 0, 0),"
     " \" \", str(N.x, 0, 0), str(vlength(vnormalize(<3,0,4>)), 0, 0))\n",
     "1 32 01"},
    {"Colours",
     "#declare C = rgbt <1, 1, 1, 0.3>;\n#declare D = color 0.5;\n#declare E = rgb <1, 0, 0> filter 0.5;\n"
     "#declare F = <1, 2, 3, 4, 5>;\n#debug concat(str(C.transmit, 0, 1), str(C.filter, 0, 1), \" \", str(D.transmit, 0, 1), \" \","
     " str(E.red, 0, 1), str(E.filter, 0, 1), \" \", str(F.transmit, 0, 0))\n",
     "0.30.0 0.5 1.00.5 5"},
    {"DivideByZeroSigns",
     "#declare A = 1 / 0;\n#declare B = -1 / 0;\n#debug concat(str((A > 1e300), 0, 0), str((B < -1e300), 0, 0))\n", "11"},
    {"Conditional",
     "#declare X = -1;\n#declare A = (X > 0 ? sqrt(X) : 7);\n#declare V = (1 ? <1, 2, 3> : 0);\n"
     "#debug concat(str(A, 0, 0), \" \", str(V.z, 0, 0))\n",
     "7 3"},
    {"FloatFunctions",
     "#debug concat(str(div(7, 2), 0, 0), str(div(-7, 2), 0, 0), \" \", str(int(-2.5), 0, 0), \" \", str(pow(2, -2), 0, 2), \" \","
     " str(pow(-8, 1), 0, 0), \" \", str(mod(7, 3), 0, 0), \" \", str(atan2(0, 1e-9), 0, 0), \" \", str(degrees(pi), 0, 0))\n",
     "3-3 -2 0.25 -8 1 0 180"},
    {"Rotations",
     "#declare A = vrotate(<1, 0, 0>, <0, 0, 90>);\n#declare B = vaxis_rotate(<1, 0, 0>, <0, 0, 1>, 90);\n"
     "#declare C = vaxis_rotate(<1, 2, 3>, <0, 0, 0>, 45);\n"
     "#debug concat(str(((abs(A.x) < 1e-9) & (abs(A.y - 1) < 1e-9)), 0, 0), str((vlength(A - B) < 1e-9), 0, 0), str(C.z, 0, 0))\n",
     "113"},
    {"Transforms",
     "#version unofficial Quorvan 0.5;\n#declare P = vtransform(<1, 2, 3>, scale 2 translate <1, 0, 0>);\n"
     "#declare Q = vinv_transform(P, scale 2 translate <1, 0, 0>);\n"
     "#debug concat(str(P.x, 0, 0), str(P.y, 0, 0), str(P.z, 0, 0), \" \", str(Q.x, 0, 0), str(Q.y, 0, 0), str(Q.z, 0, 0))\n",
     "346 123"},
    {"TransformMatrixAndBlocks",
     "#version unofficial Quorvan 0.5;\n#declare T = transform { translate <0, 0, 1> }\n"
     "#declare P = vtransform(<1, 2, 3>, matrix <2,0,0, 0,2,0, 0,0,2, 1,0,0> transform { scale 0.5 } transform T T);\n"
     "#declare Q = vinv_transform(P, matrix <2,0,0, 0,2,0, 0,0,2, 1,0,0> transform { scale 0.5 } transform T T);\n"
     "#declare R = vtransform(<0, 0, 0>, transform { translate <1, 2, 3> inverse });\n"
     "#debug concat(str(P.x, 0, 1), \" \", str(P.y, 0, 1), \" \", str(P.z, 0, 1), \" \", str(Q.x, 0, 0), str(Q.y, 0, 0),"
     " str(Q.z, 0, 0), \" \", str(R.x + 2 * R.y + 3 * R.z, 0, 0))\n",
     "1.5 2.0 5.0 123 -14"},
    {"NoiseInRange",
     "#declare N = noise3d(<0.3, 1.7, -2.2>);\n#declare T = vturbulence(2, 0.5, 6, <0.3, 1.7, -2.2>);\n"
     "#debug concat(str(((N >= 0) & (N <= 1)), 0, 0), str((vlength(T) >= 0), 0, 0))\n",
     "11"},
    {"MinMaxPickSecond", "#debug concat(str(max(1, 2), 0, 0), str(min(1, 2), 0, 0), str(abs(-3), 0, 0), str(floor(2.5), 0, 0), str(ceil(2.5), 0, 0))",
     "21323"},
    {"Defined", "#declare A = 1;\n#debug concat(str(defined(A), 0, 0), str(defined(B), 0, 0))\n", "10"},
    {"UnofficialVersionValue",
     "#debug str(unofficial_version, 0, 2)\n#version unofficial Quorvan 0.7;\n#debug str(unofficial_version, 0, 2)\n",
     "-0.010.70"},
    {"EditionAllowsRedefinition",
     "#version unofficial Quorvan 0.7;\n#declare A = 1;\n#declare A = <1, 2, 3>;\n#debug str(A.y, 0, 0)\n", "2"},
    {"SetAndShorthands",
     "#version unofficial Quorvan 0.7;\n#declare Y = 1;\n#set Y = 2;\n$Z = 3;\n%L = 4;\n#debug concat(str(Y, 0, 0), str(Z, 0, 0), str(L, 0, 0))\n",
     "234"},
    {"HyperbolicWithEdition", "#version unofficial Quorvan 0.4;\n#debug str(cosh(0), 0, 0)\n", "1"},
    {"VersionSetsLanguage", "#version 3.5;\n#debug str(version * 100, 0, 0)\n", "350"},
    {"NestedComments", "/* a /* b */ c */ // line\n#debug \"ok\" /* x\n */\n", "ok"},
    {"CrLfAndCr", "#debug \"a\"\r\n#debug \"b\"\r#debug \"c\"", "abc"},
    {"NumberForms",
     "#declare A = 1.;\n#declare B = .5;\n#declare C = 1.5e-3;\n#declare D = 5;\n#debug concat(str(A + B, 0, 1), \" \", str(C * 1000, 0, 1), \" \", str(D, 0, 0))",
     "1.5 1.5 5"},
    {"DirectiveAfterValueWithoutSemicolon", "#declare A = 2 #debug str(A, 0, 0)\n", "2"},
    {"UndecoratedDeclare", "declare A = 3;\n#debug str(A, 0, 0)\n", "3"},
    {"LongestName", nullptr, "ok"},
    {"ColourComponentsOfVector", "#declare V = <1, 2, 3>;\n#declare U = V.x + V.y * V.z;\n#debug str(U, 0, 0)\n", "7"},
    {"UvAndFourD", "#declare P = <1, 2>;\n#declare Q = <1, 2, 3, 4>;\n#debug concat(str(P.v, 0, 0), str(Q.t, 0, 0), str((u + v).x, 0, 0))\n",
     "241"},
};

class DebugScenes : public ::testing::TestWithParam<DebugCase> {};

TEST_P(DebugScenes, DebugTextMatchesRules) {
  const DebugCase& c = GetParam();
  std::string scene;
  // The pointer must be tested first, since building a std::string from a null pointer is
  // undefined.
  if (c.scene != nullptr) {
    scene = c.scene;
  } else {
    // A name of 125 characters is declared and then read back. "ok" appears only if both uses lead
    // to the same identifier with a value that is not zero.
    const std::string name(125, 'n');
    scene = "#declare " + name + " = 1;\n#if (" + name + ") #debug \"ok\" #end\n";
  }
  const RenderResult r = Run_Scene_Text(scene);
  // The debug text is compared whole, so extra output fails a case just as missing output does.
  // The fatal text is shown to explain a scene that stopped early.
  EXPECT_EQ(r.debug, c.expected) << r.fatal;
  // No object statements exist yet: every scene ends at the object check.
  EXPECT_NE(r.fatal.find(NO_OBJECTS), std::string::npos) << r.fatal;
  // Code 1 is the normal end for these cases. A scene that contained an object would get past the
  // check and break this expectation.
  EXPECT_EQ(r.code, 1);
}

// The case name becomes the test name, so two cases must not share one and it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, DebugScenes, ::testing::ValuesIn(debug_cases),
                         [](const ::testing::TestParamInfo<DebugCase>& info) { return std::string(info.param.name); });

TEST(DebugScenesFiles, IncludeReturnsToIncluderAndDropsItsLocals) {
  // The rest of the #include line is read after the included file ends, so "c" comes after "b". B
  // was made with #declare and is still there, while L was made with #local and is gone when the
  // file ends, so the #ifdef prints nothing.
  const RenderResult r = Run_Scene({{"scene.kln",
                                     "#debug \"a\"\n#include \"part.inc\" #debug \"c\"\n#debug str(B, 0, 0)\n"
                                     "#ifdef (L) #debug \"L\" #end\n"},
                                    {"part.inc", "#declare B = 2;\n#local L = 1;\n#debug \"b\""}});
  EXPECT_EQ(r.debug, "abc2") << r.fatal;
}

TEST(DebugScenesFiles, IncludeFoundWithoutExtension) {
  // The scene names "part" and only part.inc exists, so the extension has to be added during the
  // search.
  const RenderResult r = Run_Scene({{"scene.kln", "#include \"part\"\n"}, {"part.inc", "#debug \"p\"\n"}});
  EXPECT_EQ(r.debug, "p") << r.fatal;
}

TEST(DebugScenesFiles, MacroDefinedInIncludeFileCalledFromScene) {
  // By the time of the calls the include file has been read to its end, so the macro body must
  // still be reachable. The calls give 2 * 10 and 5 * 10, hence "2050".
  const RenderResult r = Run_Scene({{"scene.kln", "#include \"m.inc\"\nM(2)\nM(5)\n"},
                                    {"m.inc", "#macro M(N)\n #debug str(N * 10, 0, 0)\n#end\n"}});
  EXPECT_EQ(r.debug, "2050") << r.fatal;
}

TEST(DebugScenesFiles, ConditionalMayOpenInOneFileAndCloseInAnother) {
  const RenderResult r =
      Run_Scene({{"scene.kln", "#if (1)\n#include \"close.inc\"\n#debug \"after\"\n"}, {"close.inc", "#debug \"in\"\n#end\n"}});
  EXPECT_EQ(r.debug, "inafter") << r.fatal;
}

TEST(DebugScenesFiles, TwoNamesInOneBucketAreBothFound) {
  // Find two short names whose hashes share a bucket: h = (h + h) ^ c, modulo 257.
  auto bucket = [](const std::string& name) {
    uint32_t h = 0;
    // The detour through signed char makes characters above 127 negative on every platform. The
    // names tried here are plain ASCII, so for them it changes nothing.
    for (char c : name) h = (h + h) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    return h % 257;
  };
  std::string a, b;
  // Holds the first name met for each bucket, with an empty string for a bucket not yet used.
  std::string seen[257];
  // b stays empty until a pair is found, so testing it in all three conditions ends the nested
  // loops together. With 257 buckets, 258 different names are enough to force a pair, and the
  // loops offer 17576.
  for (char c1 = 'A'; c1 <= 'Z' && b.empty(); c1++)
    for (char c2 = 'a'; c2 <= 'z' && b.empty(); c2++)
      for (char c3 = 'a'; c3 <= 'z' && b.empty(); c3++) {
        const std::string n = std::string(1, c1) + c2 + c3 + "q";
        // A reference, so that storing the name below changes the table itself.
        std::string& other = seen[bucket(n)];
        if (other.empty()) {
          other = n;
        } else {
          a = other;
          b = n;
        }
      }
  // Without a pair the scene below would declare empty names and fail for a reason that has
  // nothing to do with the lookup.
  ASSERT_FALSE(b.empty());
  // The values differ, so "12" shows that the second declaration neither replaced nor hid the
  // first.
  const RenderResult r = Run_Scene_Text("#declare " + a + " = 1;\n#declare " + b + " = 2;\n#debug concat(str(" + a +
                                        ", 0, 0), str(" + b + ", 0, 0))\n");
  EXPECT_EQ(r.debug, "12") << r.fatal;
}

TEST(DebugScenesFiles, MacroInFalseBranchIsNeverDefined) {
  // The skipped text holds two #end words, one for the macro and one for the #if. They must be
  // paired even while skipping, otherwise the second would be left over.
  const RenderResult r = Run_Scene_Text("#if (0)\n#macro M() #debug \"m\" #end\n#end\n#ifdef (M) #debug \"y\" #else #debug \"n\" #end\n");
  EXPECT_EQ(r.debug, "n") << r.fatal;
}

TEST(DebugScenesFiles, MacroBodyIncludesAFile) {
  // The included file reads the macro's parameter N, giving 3 and then 6. The bar comes from the
  // macro body after the #include, so each call must come back to the body once the file ends.
  const RenderResult r = Run_Scene({{"scene.kln", "#macro M(N) #include \"body.inc\" #debug \"|\" #end\nM(1)\nM(2)\n"},
                                    {"body.inc", "#debug str(N * 3, 0, 0)\n"}});
  EXPECT_EQ(r.debug, "3|6|") << r.fatal;
}

TEST(DebugScenesFiles, PlainVersionAbove310GivesEditionLevel30) {
  const RenderResult r = Run_Scene_Text("#version 3.5;\n#declare A = 1;\n#declare A = \"s\"\n#debug A\n#declare B = cosh(0);\n");
  EXPECT_EQ(r.debug, "s") << r.fatal;
  EXPECT_NE(r.fatal.find("scene.kln:5: error: This feature requires Quorvan 0.4."), std::string::npos) << r.fatal;
}

TEST(DebugScenesFiles, IncludedFileHasNoEditionOfItsOwn) {
  // The included file prints -0.01, the value seen where no edition is set, although the scene has
  // set one before the #include. Back in the scene the value is 0.70 again, so the edition must be
  // restored on return.
  const RenderResult r = Run_Scene({{"scene.kln", "#version unofficial Quorvan 0.7;\n#include \"e.inc\"\n#debug str(unofficial_version, 0, 2)\n"},
                                    {"e.inc", "#debug str(unofficial_version, 0, 2)\n"}});
  EXPECT_EQ(r.debug, "-0.010.70") << r.fatal;
}

TEST(DebugScenesFiles, MacroRunsAtCallersEdition) {
  // The macro is defined in a file without an edition and called from one with it.
  const RenderResult r = Run_Scene({{"scene.kln", "#include \"m.inc\"\n#version unofficial Quorvan 0.7;\nM()\n"},
                                    {"m.inc", "#macro M() #declare A = 1; #declare A = \"s\" #debug A #end\n"}});
  EXPECT_EQ(r.debug, "s") << r.fatal;
}

}  // namespace

namespace {

TEST(SceneObjects, ObjectStatementsReachTheFrame) {
  // The declared spheres S and T are not frame objects, nor is the background. S is handed to a
  // macro as an argument and removed afterwards, and none of this may disturb the count.
  const RenderResult r = Run_Scene_Text(
      "#declare S = sphere { <0, 1, 5>, 0.5 }\n#declare T = S\n#macro Keep(O) #debug \"kept \" #end\nKeep(S)\n#undef S\n"
      "background { rgb <0.2, 0.3, 0.4> }\nsphere { <0, 0, 5>, 1 }\nunion { sphere { <1, 0, 5>, 1 } box { <-3, -3, 6>, <-1, -1, 7> } }\n"
      "#debug \"done\"\n");
  // This scene has objects, so unlike the debug cases it runs to the end with code 0.
  EXPECT_EQ(r.code, 0) << r.fatal;
  EXPECT_EQ(r.debug, "kept done");
  // The unbounded union is split into its two children: three frame-level objects.
  EXPECT_NE(r.render.find("Scene contains 3 frame level objects"), std::string::npos) << r.render;
}

TEST(SceneObjects, UnknownStatementAfterObjects) {
  const RenderResult r = Run_Scene_Text("sphere { <0, 0, 5>, 1 }\nnot_a_thing\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("scene.kln:2: error: object or directive expected but undeclared identifier 'not_a_thing' found instead.\n"),
            std::string::npos)
      << r.fatal;
}

}  // namespace
