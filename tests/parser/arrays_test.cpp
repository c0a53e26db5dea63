// Arrays: declarations, initialisers, subscripts, elements of every identifier kind, the
// array functions and the errors, with everything freed by the end of the run.
#include <gtest/gtest.h>

#include <string>

#include "reclaim_probe.h"
#include "scene_run.h"

namespace {

// The leading newline ends whatever directive line the scene text finishes with. The error table
// runs without this object.
const std::string OBJECT = "\nsphere { 0, 1 }\n";

// The file name given here is the one the expected messages start with, as in "scene.kln:2:".
// Every call is a complete run of its own, but all of them share this process, so something left
// over from one could show up in the next.
ReclaimRun run(const std::string& text) { return Run_Scene_Counting_Blocks({{"scene.kln", text}}); }

struct DebugCase {
  // Also becomes the last part of the test's name, so it must be unique in its table and use only
  // letters, digits and underscores.
  const char* name;
  std::string scene;
  std::string expected;
};

// Row-major order: element [i][j] of array[2][3] is element 3i + j; the test lists the
// values in that order and reads them back by subscripts.
std::string row_major_expected() {
  std::string text;
  // Element [1][0] is 3 * 1 + 0 + 1 = 4, and the whole text is "123456".
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 3; j++) text += std::to_string(3 * i + j + 1);
  return text;
}

// Each scene prints digits with no separators, so the expected text reads piece by piece. The
// subscript 2.9999999999 counts as 3 and picks 13, where plain truncation would pick 12. A[K + 1]
// + A[K] is 9 + 8 = 17. NestedArrays prints 5, then 2, then 3 as the length of the second inner
// array. Dimensions prints 3 for the count, sizes 2 and 3, then 4 because 3.9 is cut to dimension
// 3, and 0 for dimensions 0 and 4, which don't exist. Assigning to B[0] leaves A[0] at 1, whereas
// a macro's assignment to its array parameter reaches the caller's array.
const DebugCase debug_cases[] = {
    {"RowMajorInitialiser",
     "#declare A = array[2][3] {{1, 2, 3}, {4, 5, 6}}\n#declare I = 0;\n#while (I < 2) #declare J = 0;\n"
     " #while (J < 3) #debug str(A[I][J], 0, 0) #declare J = J + 1; #end\n #declare I = I + 1;\n#end\n",
     row_major_expected()},
    {"SubscriptAllowance", "#declare A = array[4] {10, 11, 12, 13}\n#debug str(A[2.9999999999], 0, 0)\n", "13"},
    {"SubscriptsAreExpressions", "#declare A = array[3] {7, 8, 9}\n#declare K = 1;\n#debug str(A[K + 1] + A[ K ], 0, 0)\n",
     "17"},
    {"ElementByElement",
     "#declare A = array[3]\n#declare I = 0;\n#while (I < 3) #declare A[I] = I * I; #declare I = I + 1; #end\n"
     "#debug concat(str(A[0], 0, 0), str(A[1], 0, 0), str(A[2], 0, 0))\n",
     "014"},
    {"ElementsReplaced", "#declare A = array[2] {1, 2}\n#declare A[0] = A[1] + 5;\n#debug str(A[0], 0, 0)\n", "7"},
    {"NestedArrays",
     "#declare N = array[2] { array[2] {1, 2}, array[3] {3, 4, 5} }\n"
     "#debug concat(str(N[1][2], 0, 0), str(N[0][1], 0, 0), str(dimension_size(N[1], 1), 0, 0))\n",
     "523"},
    {"ArrayCopyIsDeep",
     "#declare A = array[2] {1, 2}\n#declare B = A\n#declare B[0] = 9;\n#debug concat(str(A[0], 0, 0), str(B[0], 0, 0))\n",
     "19"},
    {"Dimensions",
     "#declare A = array[2][3][4]\n#debug concat(str(dimensions(A), 0, 0), str(dimension_size(A, 1), 0, 0),"
     " str(dimension_size(A, 2), 0, 0), str(dimension_size(A, 3.9), 0, 0), str(dimension_size(A, 0), 0, 0),"
     " str(dimension_size(A, 4), 0, 0))\n",
     "323400"},
    {"DefinedElements",
     "#declare A = array[2][2]\n#declare A[1][0] = 1;\n#debug concat(str(defined(A[1][0]), 0, 0), str(defined(A[0][1]), 0, 0),"
     " str(defined(A), 0, 0))\n#ifdef (A[1][0]) #debug \"y\" #end #ifndef (A[1][1]) #debug \"n\" #end\n",
     "101yn"},
    {"MacroFillsArrayByReference",
     "#macro Fill(Arr, V) #declare Arr[1] = V; #end\n#declare A = array[2] {0, 0}\nFill(A, 5)\n#debug str(A[1], 0, 0)\n",
     "5"},
    {"LocalElementIsTheArraysOwn",
     "#declare A = array[1] {1}\n#macro M() #local A[0] = 7; #end\nM()\n#debug str(A[0], 0, 0)\n", "7"},
    {"FiveDimensions", "#declare A = array[1][2][1][2][2]\n#declare A[0][1][0][1][1] = 3;\n#debug str(A[0][1][0][1][1], 0, 0)\n",
     "3"},
    {"VectorElementsSelect",
     "#declare V = array[2] {<1, 2, 3>, <4, 5, 6>}\n#debug concat(str(V[1].y, 0, 0), str(vlength(V[0] - V[0]), 0, 0))\n", "50"},
    {"StringElements", "#declare S = array[2] {\"ab\", concat(\"c\", \"d\")}\n#debug concat(S[1], S[0])\n", "cdab"},
};

class ArrayScenes : public ::testing::TestWithParam<DebugCase> {};

TEST_P(ArrayScenes, DebugTextFollowsTheRules) {
  const DebugCase& c = GetParam();
  const ReclaimRun r = run(c.scene + OBJECT);
  // The fatal text is attached to the checks because an unexpected parse error would otherwise
  // show only as a wrong code or missing output.
  EXPECT_EQ(r.result.code, 0) << r.result.fatal;
  // An exact match, so extra debug output fails as well as missing output.
  EXPECT_EQ(r.result.debug, c.expected) << r.result.fatal;
  EXPECT_EQ(r.live_at_reclaim, 0) << "the run left tracked blocks alive";
}

// Without this name function the cases would be numbered, and a failure would not tell which scene
// broke.
INSTANTIATE_TEST_SUITE_P(Arrays, ArrayScenes, ::testing::ValuesIn(debug_cases),
                         [](const ::testing::TestParamInfo<DebugCase>& info) { return std::string(info.param.name); });

// An element of every identifier kind: copied in and out, and a value of another kind is
// refused with the kind's name even where the edition lets identifiers change kind.
struct KindCase {
  const char* name;
  // Scene text for one value. It is pasted twice into a two-element initialiser, so it must parse
  // on its own and be complete before a comma or closing brace.
  const char* value;
  // Has to match the wording of the parser's message letter for letter, including "colour map"
  // with a space and "pigment_map" with an underscore.
  const char* kind_text;
};

// The number of components decides the kind of a plain vector: two make a uv vector, three a
// vector and four a 4d-vector. Each kind is copied and freed as an array element, so a new
// identifier kind needs a row here to have both checked.
const KindCase kind_cases[] = {
    {"Float", "1", "float identifier"},
    {"Vector", "<1, 2, 3>", "vector identifier"},
    {"Uv", "<1, 2>", "uv vector identifier"},
    {"FourD", "<1, 2, 3, 4>", "4d-vector identifier"},
    {"Colour", "rgb <1, 0, 0>", "colour identifier"},
    {"String", "\"s\"", "string identifier"},
    {"Object", "sphere { 0, 1 }", "object identifier"},
    {"Pigment", "pigment { rgb 1 }", "pigment identifier"},
    {"Finish", "finish { ambient 0.2 }", "finish identifier"},
    {"Texture", "texture { pigment { rgb 1 } }", "texture identifier"},
    {"Normal", "normal { bumps 0.5 }", "normal identifier"},
    {"Transform", "transform { scale 2 }", "transform identifier"},
    {"Camera", "camera { location <0, 0, -5> }", "camera identifier"},
    {"ColourMap", "color_map { [0 rgb 0] [1 rgb 1] }", "colour map identifier"},
    {"PigmentMap", "pigment_map { [0 rgb 0] [1 rgb 1] }", "pigment_map identifier"},
    {"Interior", "interior { ior 1.5 }", "interior identifier"},
    {"Material", "material { }", "material identifier"},
    {"Spline", "spline { 0, 1 1, 2 }", "spline identifier"},
    {"Array", "array[1] {1}", "array identifier"},
    {"Fog", "fog { distance 10 rgb 1 }", "fog identifier"},
    {"Rainbow", "rainbow { angle 42 width 5 distance 100 direction <0, 0, 1> color_map { [0 rgb 0] [1 rgb 1] } }",
     "rainbow identifier"},
    {"SkySphere", "sky_sphere { pigment { rgb 1 } }", "sky_sphere identifier"},
};

class ArrayElementKinds : public ::testing::TestWithParam<KindCase> {};

// One value travels from the initialiser to a plain identifier, into an element of a second array
// that had no values yet, and back over element 0 of the first. After these copies an element is
// assigned a value of another kind, which must stop the run.
TEST_P(ArrayElementKinds, CopiedAndKeptToOneKind) {
  const KindCase& c = GetParam();
  // The refused value must differ in kind from the elements, so floats are offered a string and
  // every other kind is offered the float 1.
  const bool is_float = std::string(c.kind_text) == "float identifier";
  const std::string other = is_float ? "\"x\"" : "1";
  const std::string other_text = is_float ? "string identifier" : "float identifier";
  const std::string scene = std::string("#version unofficial Quorvan 0.7;\n#declare A = array[2] { ") + c.value + ", " +
                            c.value + " }\n#declare B = A[1]\n#declare C = array[1]\n#declare C[0] = B\n"
                            "#declare A[0] = C[0]\n#debug \"copied\"\n#declare A[1] = " + other + ";\n";
  const ReclaimRun r = run(scene + OBJECT);
  EXPECT_EQ(r.result.debug, "copied") << r.result.fatal;
  EXPECT_NE(r.result.fatal.find("scene.kln:8: error: Attempted to redefine " + std::string(c.kind_text) + " as " +
                                other_text + "."),
            std::string::npos)
      << r.result.fatal;
  EXPECT_EQ(r.result.code, 1);
  // The error strikes while both arrays and the plain copy are alive, so this covers the release
  // of every element kind after a fatal stop.
  EXPECT_EQ(r.live_at_reclaim, 0) << "the run left tracked blocks alive";
}

INSTANTIATE_TEST_SUITE_P(Arrays, ArrayElementKinds, ::testing::ValuesIn(kind_cases),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(ArrayElements, ObjectElementsRender) {
  // A sphere and a box share one array because both are of the object kind. They are used in
  // reverse order, and OBJECT is not appended, so the two objects counted in the messages both
  // come from array elements.
  const ReclaimRun r = run("#declare O = array[2] { sphere { 0, 1 }, box { -1, 1 } }\nobject { O[1] }\nobject { O[0] }\n");
  EXPECT_EQ(r.result.code, 0) << r.result.fatal;
  EXPECT_NE(r.result.messages.find("Scene contains 2 frame level objects"), std::string::npos) << r.result.messages;
  EXPECT_EQ(r.live_at_reclaim, 0);
}

struct ErrorCase {
  const char* name;
  std::string scene;
  std::string expected;  // from the "file:line:" prefix on
};

// A subscript of -0.5 is refused as negative and not cut to 0. Infinity and NaN are reported as
// out of range; NaN needs care because every ordered comparison with it is false. In A[A[0]] the
// inner element is read before anything is assigned, hence the uninitialised error on an
// assignment. Six dimensions are one more than the five that work elsewhere, and 100000 * 100000
// elements would not fit in 32 bits. Messages are compared as written, "Insufficent" included, and
// some stop before the part that names the token found.
const ErrorCase error_cases[] = {
    {"OutOfRange", "#declare A = array[3]\n#declare A[3] = 1;\n", "scene.kln:2: error: Array subscript out of range"},
    {"OutOfRangeLaterDimension", "#declare A = array[3][2]\n#declare B = A[0][2];\n",
     "scene.kln:2: error: Array subscript out of range"},
    {"Negative", "#declare A = array[3] {1, 2, 3}\n#declare B = A[-0.5];\n", "scene.kln:2: error: Negative subscript"},
    {"InfiniteSubscript", "#declare A = array[3] {1, 2, 3}\n#declare B = A[1/0];\n",
     "scene.kln:2: error: Array subscript out of range"},
    {"NanSubscript", "#declare A = array[3] {1, 2, 3}\n#declare B = A[(1/0) - (1/0)];\n",
     "scene.kln:2: error: Array subscript out of range"},
    {"Uninitialised", "#declare A = array[3]\n#declare A[0] = 1;\n#declare B = A[1];\n",
     "scene.kln:3: error: Attempt to access uninitialized array element."},
    {"UninitialisedInSubscriptOfTarget", "#declare A = array[3]\n#declare A[A[0]] = 1;\n",
     "scene.kln:2: error: Attempt to access uninitialized array element."},
    {"TooFewInitialisers", "#declare A = array[3] {1, 2}\n", "scene.kln:1: error: Insufficent number of initializers"},
    {"TooManyInitialisers", "#declare A = array[2] {1, 2, 3}\n", "scene.kln:1: error: No matching } in array,"},
    {"TooManyDimensions", "#declare A = array[1][1][1][1][1][1]\n", "scene.kln:1: error: Too many array dimensions"},
    {"ZeroSize", "#declare A = array[0]\n", "scene.kln:1: error: Array dimensions must be at least 1."},
    {"HugeSize", "#declare A = array[100000][100000]\n", "scene.kln:1: error: Too many array elements."},
    {"NoDimension", "#declare A = array {1}\n", "scene.kln:1: error: [ expected but"},
    {"MixedKindsInInitialiser", "#version unofficial Quorvan 0.7;\n#declare A = array[2] {1, <1, 2, 3>}\n",
     "scene.kln:2: error: Attempted to redefine float identifier as vector identifier."},
    {"MissingSubscript", "#declare A = array[2][2]\n#declare B = A[1];\n", "scene.kln:2: error: [ expected but"},
    {"DimensionsOfFloat", "#declare A = 1;\n#declare B = dimensions(A);\n",
     "scene.kln:2: error: array identifier expected but"},
};

class ArrayErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ArrayErrors, StopWithTheMessageAndFreeEverything) {
  const ErrorCase& c = GetParam();
  // No object is added, since every scene here must stop at its own error.
  const ReclaimRun r = run(c.scene);
  EXPECT_EQ(r.result.code, 1);
  // A search and not an equality, because the expected text is only the beginning of some
  // messages.
  EXPECT_NE(r.result.fatal.find(c.expected), std::string::npos) << "fatal stream:\n" << r.result.fatal;
  EXPECT_EQ(r.live_at_reclaim, 0) << "the run left tracked blocks alive";
}

INSTANTIATE_TEST_SUITE_P(Arrays, ArrayErrors, ::testing::ValuesIn(error_cases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// A fatal error inside an initialiser: the half-built arrays (with the objects already in
// them) are freed by the run's cleanup, and the next run starts clean.
TEST(ArrayErrors, FatalInsideInitialiserLeavesNothingBehind) {
  // The undeclared foo stops the parser at three depths: after two finished objects; inside a
  // second inner array, when the first is complete and the outer one still open; and while a new A
  // is being built with the old A still defined.
  const char* const scenes[] = {
      "#declare A = array[3] { sphere { 0, 1 }, sphere { 0, 2 }, foo }\n",
      "#declare A = array[2] { array[2] { sphere { 0, 1 }, sphere { 0, 1 } }, array[2] { sphere { 0, 1 }, foo } }\n",
      "#declare A = array[2] {1, 2}\n#declare A = array[2] {3, foo}\n",
  };
  for (const char* scene : scenes) {
    const ReclaimRun r = run(scene);
    EXPECT_EQ(r.result.code, 1) << scene;
    EXPECT_NE(r.result.fatal.find("Cannot assign uninitialized identifier."), std::string::npos) << r.result.fatal;
    EXPECT_EQ(r.live_at_reclaim, 0) << scene << "\nthe run left tracked blocks alive";
  }
  // This run fails too, but for its own reason: the sphere in the first slot fixes the kind, so
  // the float is refused. Getting this message, with no blocks left, shows that the earlier
  // aborted initialisers did not disturb it.
  const ReclaimRun after = run("#declare A = array[2] { sphere { 0, 1 }, 1 }\n");
  EXPECT_NE(after.result.fatal.find("Attempted to redefine object identifier as float identifier."), std::string::npos)
      << after.result.fatal;
  EXPECT_EQ(after.live_at_reclaim, 0);
}

}  // namespace
