// The expression functions that read objects: trace, min_extent and max_extent.  Expected
// hit points, normals and box corners are worked out here from the shapes' geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "scene_run.h"

namespace {

// Prints a vector to six places; values within rounding of zero print as 0 so that a
// -1e-17 left by a rotation does not show as "-0.000000".
const char* const SHOW_MACRO =
    "#macro R(A) (abs(A) < 5e-7 ? 0 : A) #end\n"
    "#macro Show(V) #debug concat(str(R(V.x), 0, 6), \" \", str(R(V.y), 0, 6), \" \", str(R(V.z), 0, 6), \";\") #end\n";

double tidy(double v) { return std::fabs(v) < 5e-7 ? 0.0 : v; }

std::string show(double x, double y, double z) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.6f %.6f %.6f;", tidy(x), tidy(y), tidy(z));
  return buffer;
}

// The hit point and the normal that trace stores, in that order.
std::string hit(double px, double py, double pz, double nx, double ny, double nz) {
  return show(px, py, pz) + show(nx, ny, nz);
}

std::string normalised(double x, double y, double z) {
  const double l = std::sqrt(x * x + y * y + z * z);
  return show(x / l, y / l, z / l);
}

const std::string miss = hit(0, 0, 0, 0, 0, 0);

struct FunctionCase {
  const char* name;
  std::string scene;  // after the Show macro
  std::string expected;
};

// A trace of object O from start along direction into N, then both shown.
std::string trace_scene(const std::string& object, const std::string& start, const std::string& direction) {
  return "#declare O = " + object + "\n#declare N = <9, 9, 9>;\n#declare P = trace(O, " + start + ", " + direction +
         ", N);\nShow(P) Show(N)\n";
}

const double sqrt2 = std::sqrt(2.0);
const double sqrt3 = std::sqrt(3.0);
const double s75 = std::sqrt(0.75);

const FunctionCase function_cases[] = {
    // Sphere: centre C, radius r; the normal is (hit - C) / r.
    {"SphereFront", trace_scene("sphere { <0, 0, 5>, 1 }", "<0, 0, 0>", "<0, 0, 2>"), hit(0, 0, 4, 0, 0, -1)},
    // Centre <1,2,5>, radius 2, a ray at y = 3: (z - 5)^2 = 4 - 1.
    {"SphereOffAxis", trace_scene("sphere { <1, 2, 5>, 2 }", "<1, 3, 0>", "z"),
     show(1, 3, 5 - sqrt3) + show(0, 0.5, -sqrt3 / 2)},
    {"SphereFromInside", trace_scene("sphere { <0, 0, 5>, 1 }", "<0, 0, 5>", "x"), hit(1, 0, 5, 1, 0, 0)},
    {"SphereBehindStart", trace_scene("sphere { <0, 0, 5>, 1 }", "<0, 0, 10>", "z"), miss},
    {"SphereMissedBeside", trace_scene("sphere { <0, 0, 5>, 1 }", "<0, 1.5, 0>", "z"), miss},
    // Scaled by <2,2,1>: local point <0.5, 0, -sqrt(0.75)>; the normal is the local one
    // divided by the scale, normalised.
    {"Ellipsoid", trace_scene("sphere { 0, 1 scale <2, 2, 1> translate <0, 0, 5> }", "<1, 0, 0>", "z"),
     show(1, 0, 5 - s75) + normalised(0.5 / 2, 0, -s75)},
    {"BoxFront", trace_scene("box { <-1, -1, -1>, <1, 1, 1> translate <0, 0, 5> }", "<0.5, 0.25, 0>", "z"),
     hit(0.5, 0.25, 4, 0, 0, -1)},
    {"BoxSide", trace_scene("box { <-1, -1, 4>, <1, 1, 6> }", "<5, 0.5, 4.5>", "-x"), hit(1, 0.5, 4.5, 1, 0, 0)},
    // Turned 45 degrees about z: in the xy plane a diamond |x| + |y| <= sqrt 2 (near the
    // +x corner), whose face there faces <1, 1, 0>.
    {"RotatedBoxSide", trace_scene("box { <-1, -1, -1>, <1, 1, 1> rotate <0, 0, 45> translate <0, 0, 5> }", "<5, 0.2, 5>", "-x"),
     show(sqrt2 - 0.2, 0.2, 5) + normalised(1, 1, 0)},
    {"BoxMissed", trace_scene("box { <-1, -1, 4>, <1, 1, 6> }", "<0, 0, 0>", "y"), miss},
    // The sphere (centre z = 4, radius 0.5) hollows the box's front face: the hit is the
    // sphere's far side, with the sphere's own outward normal there.
    {"DifferenceHole",
     trace_scene("difference { box { <-1, -1, -1>, <1, 1, 1> } sphere { <0, 0, -1>, 0.5 } translate <0, 0, 5> }", "<0, 0, 0>",
                 "z"),
     hit(0, 0, 4.5, 0, 0, 1)},
    {"DifferenceBesideHole",
     trace_scene("difference { box { <-1, -1, -1>, <1, 1, 1> } sphere { <0, 0, -1>, 0.5 } translate <0, 0, 5> }",
                 "<0.75, 0, 0>", "z"),
     hit(0.75, 0, 4, 0, 0, -1)},
    {"UnionNearest", trace_scene("union { sphere { <0, 0, 5>, 1 } sphere { <0, 0, 3>, 0.5 } }", "<0, 0, 0>", "z"),
     hit(0, 0, 2.5, 0, 0, -1)},
    // The sphere's entry (z = 4) lies outside the box; the box's face at z = 4.5 inside it.
    {"IntersectionFace",
     trace_scene("intersection { sphere { <0, 0, 5>, 1 } box { <-2, -2, 4.5>, <2, 2, 7> } }", "<0, 0, 0>", "z"),
     hit(0, 0, 4.5, 0, 0, -1)},
    {"CsgMissed", trace_scene("union { sphere { <0, 0, 5>, 1 } sphere { <0, 0, 3>, 0.5 } }", "<5, 5, 0>", "z"), miss},
    {"NormalOmittedCommasOptional",
     "#declare O = sphere { <0, 0, 5>, 1 }\n#declare P = trace(O <0, 0, 0> z);\n#declare Q = trace(O, <0, 0, 0>, z,);\nShow(P) Show(Q)\n",
     show(0, 0, 4) + show(0, 0, 4)},
    // The unchosen branch of a conditional stores no normal.
    {"UnchosenBranchStoresNothing",
     "#declare O = sphere { <0, 0, 5>, 1 }\n#declare N = <9, 9, 9>;\n#declare P = (0 ? trace(O, 0, z, N) : <1, 2, 3>);\n"
     "#declare Q = (0 ? trace(O, 0, <0, 0, 0>) : <4, 5, 6>);\nShow(P) Show(N) Show(Q)\n",
     show(1, 2, 3) + show(9, 9, 9) + show(4, 5, 6)},
    // Extents: the lower corner, then the lower corner plus the lengths.
    {"SphereExtents", "#declare O = sphere { <1, 2, 3>, 2 }\nShow(min_extent(O)) Show(max_extent(O))\n",
     show(-1, 0, 1) + show(3, 4, 5)},
    {"ScaledSphereExtents",
     "#declare O = sphere { 0, 1 scale <1, 2, 3> translate <1, 1, 1> }\nShow(min_extent(O)) Show(max_extent(O))\n",
     show(0, -1, -2) + show(2, 3, 4)},
    // 90 degrees about z swaps the x and y spans: [-2, 2] x [-1, 1], then x moves by 1.
    {"RotatedBoxExtents",
     "#declare O = box { <-1, -2, -3>, <1, 2, 3> rotate <0, 0, 90> translate <1, 0, 0> }\nShow(min_extent(O)) Show(max_extent(O))\n",
     show(-1, -1, -3) + show(3, 1, 3)},
    // 45 degrees about y: the x and z spans reach the corners' distance sqrt 2.
    {"TurnedBoxExtents",
     "#declare O = box { <-1, -1, -1>, <1, 1, 1> rotate <0, 45, 0> }\nShow(min_extent(O)) Show(max_extent(O))\n",
     show(-sqrt2, -1, -sqrt2) + show(sqrt2, 1, sqrt2)},
    {"UnionExtents",
     "#declare O = union { sphere { <-2, 0, 0>, 1 } sphere { <3, 0, 0>, 1 } translate <0, 1, 0> }\n"
     "Show(min_extent(O)) Show(max_extent(O))\n",
     show(-3, 0, -1) + show(4, 2, 1)},
    {"IntersectionExtents",
     "#declare O = intersection { box { <-1, -1, -1>, <1, 1, 1> } sphere { <1, 0, 0>, 1 } }\nShow(min_extent(O)) Show(max_extent(O))\n",
     show(0, -1, -1) + show(1, 1, 1)},
    // An unbounded object has the infinite box: corner -1e10, lengths 2e10.
    {"PlaneExtents",
     "#declare O = plane { y, 0 }\n#declare L = min_extent(O);\n#declare H = max_extent(O);\n"
     "#debug concat(str(L.x, 0, 0), \" \", str(H.y, 0, 0))\n",
     "-10000000000 10000000000"},
};

class ObjectFunctions : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(ObjectFunctions, DebugTextMatchesGeometry) {
  const FunctionCase& c = GetParam();
  const RenderResult r = Run_Scene_Text(std::string(SHOW_MACRO) + c.scene);
  EXPECT_EQ(r.debug, c.expected) << r.fatal;
  // Only declared objects: the scene itself is empty.
  EXPECT_NE(r.fatal.find(NO_OBJECTS), std::string::npos) << r.fatal;
}

INSTANTIATE_TEST_SUITE_P(Scenes, ObjectFunctions, ::testing::ValuesIn(function_cases),
                         [](const ::testing::TestParamInfo<FunctionCase>& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* name;
  const char* scene;
  const char* expected;
};

// Line 1 declares S, line 2 a float F and a vector V; the calls start on line 3.
const ErrorCase error_cases[] = {
    {"TraceOfFloat", "#declare P = trace(\n  F, 0, z);\n", "scene.kln:4: error: Object Identifier Expected."},
    {"TraceOfVector", "#declare P = trace(V, 0, z);\n", "scene.kln:3: error: Object Identifier Expected."},
    {"TraceOfNumber", "\n#declare P = trace(1, 0, z);\n", "scene.kln:4: error: Object Identifier Expected."},
    {"TraceOfUndeclared", "#declare P = trace(Nope, 0, z);\n", "scene.kln:3: error: Object Identifier Expected."},
    {"TraceZeroDirection", "#declare P = trace(S, 0,\n <0, 0, 0>);\n", "scene.kln:4: error: trace() direction vector has zero length."},
    {"TraceNormalIntoFloat", "#declare P = trace(S, 0, z, F);\n",
     "scene.kln:3: error: ) expected but float function 'float identifier' found instead.\n"},
    {"TraceNormalUndeclared", "#declare P = trace(S, 0, z, Nope);\n",
     "scene.kln:3: error: ) expected but undeclared identifier 'Nope' found instead.\n"},
    {"TraceUnclosed", "#declare P = trace(S, 0, z;\n", "scene.kln:3: error: ) expected but ; found instead.\n"},
    {"MinExtentOfFloat", "#declare P = min_extent(F);\n", "scene.kln:3: error: Object Identifier Expected."},
    {"MaxExtentOfVector", "#declare P =\n max_extent(V);\n", "scene.kln:4: error: Object Identifier Expected."},
    {"ExtentWithoutParenthesis", "#declare P = max_extent S;\n",
     "scene.kln:3: error: ( expected but object identifier found instead.\n"},
};

class ObjectFunctionErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ObjectFunctionErrors, StopWithTheMessageAtItsLine) {
  const ErrorCase& c = GetParam();
  const RenderResult r =
      Run_Scene_Text(std::string("#declare S = sphere { 0, 1 }\n#declare F = 1; #declare V = <1, 2, 3>;\n") + c.scene);
  EXPECT_NE(r.fatal.find(c.expected), std::string::npos) << r.fatal;
  EXPECT_EQ(r.code, 1);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ObjectFunctionErrors, ::testing::ValuesIn(error_cases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// A traced point can place an object of the scene itself, which then renders.
TEST(ObjectFunctionsRender, TracedPointPlacesAnObject) {
  const RenderResult r = Run_Scene(
      {{"scene.kln",
        "#declare Ground = box { <-5, -1, 0>, <5, 0, 10> }\n#declare N = <0, 0, 0>;\n"
      "#declare P = trace(Ground, <1, 5, 5>, -y, N);\n"
      "object { Ground }\nsphere { P + N * 0.5, 0.5 }\n#debug concat(str(P.y, 0, 1), str(N.y, 0, 1))\n"}},
      {"+W8", "+H8"});
  EXPECT_EQ(r.code, 0) << r.fatal;
  EXPECT_EQ(r.debug, "0.01.0");
}

}  // namespace
