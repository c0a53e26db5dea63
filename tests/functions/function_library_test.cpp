// The built-in function library in scenes: each named function with its parameters, called at
// points, against its formula worked out here; names shared by two rows; every name loads.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "function_scene.h"

namespace {

// Goes at the end of each scene so that there is an object in it; the leading newline keeps it off
// the line of the last directive.
const std::string OBJECT = "\nsphere { 0, 1 }\n";
using Params = std::vector<double>;
using Formula = std::function<double(const Params&, double, double, double)>;

// Limits a value to -10..10, so 12.5 becomes 10. A NaN also comes out as 10, because std::min
// keeps its first argument when the comparison fails.
double clamp10(double v) { return std::max(-10.0, std::min(10.0, v)); }

// One row of the table: the scene text and the expected value are both made from the same params,
// so p[i] in a formula is the i-th number written between the angle brackets.
struct BuiltinCase {
  const char* name;
  Params params;
  Formula formula;
};

// Rows are declared in the scene by index, not by name, so a name may appear twice with other
// parameters, as Pillow does. Formulas are written out here independently of the library; a row's
// parameters must stay in the order its formula reads them.
const std::vector<BuiltinCase> builtin_cases = {
    {"R", {}, [](const Params&, double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }},
    {"TH", {}, [](const Params&, double x, double, double z) { return std::atan2(x, z); }},
    {"PH", {}, [](const Params&, double x, double y, double z) { return std::atan2(std::sqrt(x * x + z * z), y); }},
    {"sphere", {1.5}, [](const Params& p, double x, double y, double z) { return std::sqrt(x * x + y * y + z * z) - p[0]; }},
    {"torus", {2, 0.5},
     [](const Params& p, double x, double y, double z) {
       // Distance from the ring of radius p[0] around the y axis, measured in the plane of the
       // ring; it is negative inside the ring, and squaring it below drops the sign.
       const double a = std::sqrt(x * x + z * z) - p[0];
       return std::sqrt(a * a + y * y) - p[1];
     }},
    {"superellipsoid", {0.5, 1.5},
     [](const Params& p, double x, double y, double z) {
       const double e = p[0], n = p[1];
       // fabs keeps the base from going negative: std::pow gives NaN for a negative base with a
       // fractional exponent, such as the 2 / n = 4/3 used for z.
       const double a = std::pow(std::fabs(x), 2 / e) + std::pow(std::fabs(y), 2 / e);
       return 1 - std::pow(std::pow(a, e / n) + std::pow(std::fabs(z), 2 / n), n / 2);
     }},
    {"rounded_box", {0.25, 1, 2, 0.5},
     [](const Params& p, double x, double y, double z) {
       const double v[3] = {x, y, z};
       double s = 0;
       for (int i = 0; i < 3; i++) {
         // How far the point lies outside the box shrunk by the radius p[0] on this axis, or 0
         // between its two faces. At the first point z gives 0.7 - (0.5 - 0.25) = 0.45 while x and
         // y give 0, so the result is 0.45 - 0.25 - 1e-6 = 0.199999.
         const double e = std::max({0.0, v[i] - (p[i + 1] - p[0]), (-p[i + 1] + p[0]) - v[i]});
         s += e * e;
       }
       // The 1e-6 is far above the test's tolerance of 1e-11, so it has to be part of the formula.
       return std::sqrt(s) - p[0] - 1e-6;
     }},
    {"Bicorn", {0.5, 1.5},
     [](const Params& p, double x, double y, double z) {
       const double X = x * x, Y = y * y, Z = z * z, a = p[1], t = X + Z + 2 * a * y - a * a;
       return clamp10(p[0] * (Y * (a * a - X - Z) - t * t));
     }},
    {"Bifolia", {0.5, 1.5},
     [](const Params& p, double x, double y, double z) {
       const double X = x * x, Y = y * y, Z = z * z, s = X + Y + Z;
       return clamp10(p[0] * (p[1] * y * (X + Z) - s * s));
     }},
    {"Cubic_saddle", {0.5},
     [](const Params& p, double x, double y, double z) { return clamp10(p[0] * (y * y * y - x * x * x + z)); }},
    {"Devils_curve", {0.5},
     [](const Params& p, double x, double y, double z) {
       const double X = x * x, Y = y * y, Z = z * z;
       return clamp10(-p[0] * (X * X + 2 * X * Z - 0.36 * X - Y * Y + 0.25 * Y + Z * Z));
     }},
    {"Heart", {0.5},
     [](const Params& p, double x, double y, double z) {
       const double X = x * x, Y = y * y, Z = z * z, f = Y + Z + 2 * X - 1;
       return clamp10(-p[0] * (f * f * f - 0.1 * X * z * z * z - Y * z * z * z));
     }},
    {"Pillow", {0.5},
     [](const Params& p, double x, double y, double z) {
       const double X = x * x, Y = y * y, Z = z * z;
       return clamp10(p[0] * (X * X + Y * Y + Z * Z - X - Y - Z));
     }},
    {"Glob", {0.5},
     [](const Params& p, double x, double y, double z) {
       const double X = x * x;
       return clamp10(p[0] * (X * X * (x + 1) / 2 - y * y - z * z));
     }},
    {"Paraboloid", {0.5}, [](const Params& p, double x, double y, double z) { return clamp10(-p[0] * (x * x - y + z * z)); }},
    {"Steiners_Roman", {0.5},
     [](const Params& p, double x, double y, double z) {
       const double X = x * x, Y = y * y, Z = z * z;
       return clamp10(-p[0] * (Z * (X + Y) + x * y * z + X * Y));
     }},
    {"Nodal_cubic", {0.5},
     [](const Params& p, double, double y, double z) { return clamp10(-p[0] * (z * z * z + y * y * y - 6 * y * z)); }},
    {"Umbrella", {0.5}, [](const Params& p, double x, double y, double z) { return clamp10(-p[0] * (x * x - z * z * y)); }},
    {"Mitre", {0.5},
     [](const Params& p, double x, double y, double z) {
       const double X = x * x, Y = y * y, Z = z * z;
       return clamp10(-p[0] * (4 * X * (X + Y + Z) - Y * (1 - Y - Z)));
     }},
    {"Kummer_Surface_V1", {0.5},
     [](const Params& p, double x, double y, double z) {
       const double X = x * x, Y = y * y, Z = z * z;
       return clamp10(-p[0] * (X * X + Y * Y + Z * Z - X - Y - Z - X * Y - X * Z - Y * Z + 1));
     }},
    // A huge strength gives exactly 10 or -10 away from the surface.
    {"Pillow", {1e9},
     [](const Params&, double x, double y, double z) {
       // At both test points this sum is negative, about -0.493 and -0.0147, so multiplied by 1e9
       // it passes the limit by far and -10 is expected each time.
       const double X = x * x, Y = y * y, Z = z * z;
       return X * X + Y * Y + Z * Z - X - Y - Z > 0 ? 10.0 : -10.0;
     }},
    {"Algbr_Cyl1", {0.5, 2, 0, 0, 0},
     [](const Params& p, double x, double y, double) {
       const double a = std::fabs(x);
       // The limit here is the row's own p[1] = 2, not the fixed 10 of clamp10. The formula leaves
       // out z and the three zero parameters.
       return std::max(-p[1], std::min(p[1], p[0] * (a * a * a - a * a + y * y)));
     }},
    {"Devils_curve2D", {0.5, 0.7, 0.9, 1, 0.25, 0},
     [](const Params& p, double x, double y, double z) {
       // The curve is turned around the y axis: the distance from the axis, less the offset p[4],
       // takes the place of x. p[3] and p[5] are not read, so the row says nothing about their
       // effect.
       const double r = std::sqrt(x * x + z * z) - p[4];
       const double X = r * r, Y = y * y;
       return clamp10(-p[0] * (X * (X - p[1] * p[1]) - Y * (Y - p[2] * p[2])));
     }},
    {"func_0", {0.5, 1.5, 2},
     [](const Params& p, double x, double y, double z) {
       return std::sqrt(p[0] * p[0] * x * x + p[1] * p[1] * y * y + p[2] * p[2] * z * z);
     }},
    {"func_2", {0.5, 1.5, 2, 0.25},
     [](const Params& p, double x, double y, double z) {
       const double X = x * x, Y = y * y, Z = z * z, a = p[0], k = p[1];
       // The three terms are one expression with the coordinates exchanged in turn, each axis once
       // standing without the factor a.
       return p[3] - p[2] * (std::exp(-k * (Z + a * (X + Y))) + std::exp(-k * (X + a * (Y + Z))) +
                             std::exp(-k * (Y + a * (X + Z))));
     }},
    {"func_9", {0.5, 0.25, -0.1, 0.05, 0.01},
     [](const Params& p, double x, double y, double z) {
       // A polynomial in y with its coefficients in rising order, p[0] being the constant. At y =
       // 0.6 it gives 0.6261, well above the floor of -5 applied below.
       const double c = p[4] * std::pow(y, 4) + p[3] * y * y * y + p[2] * y * y + p[1] * y + p[0];
       return std::sqrt(x * x + z * z) - std::max(c, -5.0);
     }},
    {"func_10", {0.5, 1.5, 2, 0.25},
     [](const Params& p, double x, double y, double z) {
       return y - p[0] * std::exp(-p[3] * (x * x + z * z)) * std::cos(p[1] * x) * std::cos(p[2] * z);
     }},
    {"func_16", {3, 0.5, 0.1, 0, 0, 0},
     [](const Params& p, double x, double y, double z) {
       const double c = p[2] * y + p[1];
       double best = 1e300;
       // The 3 repeats p[0] of this row, so the two have to change together. The centres lie at 0,
       // 120 and 240 degrees on a circle of radius c, and the nearest one wins: at the second
       // point c is 0.56 and the third centre gives about 0.780.
       for (int i = 0; i < 3; i++) {
         const double t = i * 6.283185307179586 / p[0];
         best = std::min(best, std::hypot(z - c * std::cos(t), x - c * std::sin(t)));
       }
       return best;
     }},
    {"data_3D_3", {1}, [](const Params&, double, double, double) { return -1e6; }},
};

// The tests below count on exactly two points: the literal 2 and 4 in their size checks and index
// sums follow from it. No coordinate is zero, and x and y each take both signs.
const double points[][3] = {{0.3, -0.45, 0.7}, {-1.1, 0.6, 0.2}};

// Writes the parameters as the tail of a function body, so {0.5, 1.5} becomes ", <0.5, 1.5>". An
// empty list gives no brackets at all, as R, TH and PH need.
std::string params_text(const Params& p) {
  if (p.empty()) return "";
  std::string text = ", <";
  for (size_t i = 0; i < p.size(); i++) {
    char b[40];
    // Seventeen significant digits bring back the same double when read, so the scene and the
    // formula work on equal numbers. The longest such number has 24 characters and fits the buffer
    // with its separator.
    std::snprintf(b, sizeof b, "%s%.17g", i ? ", " : "", p[i]);
    text += b;
  }
  return text + ">";
}

std::string call_at(const std::string& name, const double* p) {
  // Three numbers of at most 24 characters with their punctuation need 79 bytes including the end
  // mark.
  char b[96];
  std::snprintf(b, sizeof b, "(%.17g, %.17g, %.17g)", p[0], p[1], p[2]);
  return name + b;
}

TEST(FunctionLibrary, BuiltInsFollowTheirFormulas) {
  std::string text;
  for (size_t i = 0; i < builtin_cases.size(); i++) {
    const std::string name = "B" + std::to_string(i);
    text += "#declare " + name + " = function { \"" + builtin_cases[i].name + "\"" + params_text(builtin_cases[i].params) +
            " }\n";
    // The calls follow their declaration directly, so the output holds both points of row 0, then
    // both of row 1, and so on.
    for (const auto& p : points) text += Debug_Value(call_at(name, p));
  }
  const FunctionRun r = Run_Function_Scene(text + OBJECT);
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  EXPECT_EQ(r.live_blocks, 0);
  const std::vector<double> got = Debug_Numbers(r.result.debug);
  // Has to hold before the loop: a missing number would shift all later ones onto the wrong row
  // and let the index run past the end.
  ASSERT_EQ(got.size(), builtin_cases.size() * 2);
  for (size_t i = 0; i < builtin_cases.size(); i++) {
    for (int k = 0; k < 2; k++) {
      const double want = builtin_cases[i].formula(builtin_cases[i].params, points[k][0], points[k][1], points[k][2]);
      // The tolerance is absolute up to a value of 1 and relative above it: an expected 10 allows
      // 1e-10, and the -1e6 of data_3D_3 allows 1e-5.
      EXPECT_NEAR(got[i * 2 + k], want, 1e-11 * std::max(1.0, std::fabs(want))) << builtin_cases[i].name << " at " << k;
    }
  }
}

// Rows that share one evaluator give the same values; a name in capitals finds its row.
TEST(FunctionLibrary, SharedRowsAndCaseOfNames) {
  // One list of seven serves every pair, also where the formula needs fewer, as torus does with
  // two.
  const std::string params = "<0.7, 1.3, 0.2, 1.5, 0.8, 1, 30>";
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Odd", "Cushion"}, {"func_6", "helix1"}, {"func_14", "mesh1"}, {"TORUS", "torus"}, {"func_8", "spiral"}};
  std::string text;
  for (size_t i = 0; i < pairs.size(); i++) {
    text += "#declare A" + std::to_string(i) + " = function { \"" + pairs[i].first + "\", " + params + " }\n";
    text += "#declare B" + std::to_string(i) + " = function { \"" + pairs[i].second + "\", " + params + " }\n";
    for (const auto& p : points) {
      // A and B are printed side by side for each point, which is what lets the check below
      // compare neighbours.
      text += Debug_Value(call_at("A" + std::to_string(i), p));
      text += Debug_Value(call_at("B" + std::to_string(i), p));
    }
  }
  const FunctionRun r = Run_Function_Scene(text + OBJECT);
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  const std::vector<double> got = Debug_Numbers(r.result.debug);
  ASSERT_EQ(got.size(), pairs.size() * 4);
  // Exact equality is meant, since both names should run the same code on the same numbers. A pair
  // prints four values, so i = 6 is the second point of pairs[1].
  for (size_t i = 0; i < got.size(); i += 2) EXPECT_EQ(got[i], got[i + 1]) << pairs[i / 4].first;
}

// Every name of the library loads and evaluates at a point.
TEST(FunctionLibrary, EveryNameLoads) {
  const char* const names[] = {
      "imp_func", "R", "TH", "PH", "sphere", "helix1", "helix2", "spiral", "mesh1", "rounded_box", "torus",
      "superellipsoid", "Algbr_Cyl1", "Algbr_Cyl2", "Algbr_Cyl3", "Algbr_Cyl4", "Bicorn", "Bifolia", "Boy_surface",
      "Ovals_of_Cassini", "Cubic_saddle", "Cushion", "Devils_curve", "Devils_curve2D", "Dupin_Cyclid",
      "Folium_surface", "Folium_surface2D", "Torus_gumdrop", "Hunt_surface", "Hyperbolic_torus",
      "Kampyle_of_Eudoxus", "Kampyle_of_Eudoxus2D", "Klein_Bottle", "Kummer_Surface_V1", "Kummer_Surface_V2",
      "Lemniscate_of_Gerono", "Lemniscate_of_Gerono2D", "Paraboloid", "Parabolic_Torus", "Piriform", "Piriform2D",
      "Quartic_paraboloid", "Quartic_saddle", "Quartic_Cylinder", "Steiners_Roman", "Strophoid", "Strophoid2D",
      "Glob", "Pillow", "Crossed_Trough", "Witch_of_Agnesi", "Witch_of_Agnesi2D", "Mitre", "Odd", "Heart", "Torus2",
      "Nodal_cubic", "Umbrella", "Enneper", "func_0", "func_1", "func_2", "func_2b", "func_3", "func_4", "func_5",
      "func_6", "func_7", "func_8", "func_9", "func_10", "func_11", "func_12", "func_13", "func_14", "func_16",
      "hex_x", "hex_y", "ridge", "data_3D_3", "data_2D_3", "data_3D_1", "data_2D_1", "odd_sphere", "iso_pigment",
      "ridgedMF", "heteroMF"};
  std::string text;
  int i = 0;
  for (const char* n : names) {
    // Numbered identifiers avoid clashes, since some library names, such as sphere, are words of
    // the scene language themselves.
    const std::string id = "N" + std::to_string(i++);
    // All names get the same ten parameters. Only the exit code, the tracked blocks and the count
    // of printed numbers are checked, not the values.
    text += "#declare " + id + " = function { \"" + n + "\", <0.5, 2, 3.5, 0.25, 0.75, 1, 0.5, 2, 1, 0.5> }\n";
    text += Debug_Value(call_at(id, points[0]));
  }
  const FunctionRun r = Run_Function_Scene(text + OBJECT);
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  EXPECT_EQ(r.live_blocks, 0);
  EXPECT_EQ(Debug_Numbers(r.result.debug).size(), std::size(names));
}

// ridgedMF with one octave is (offset - |2N - 1|)^2 of the noise at the point.
TEST(FunctionLibrary, RidgedMultifractalOfOneOctave) {
  // The noise is read from the same scene at the same point, so no copy of the noise function is
  // needed here. The third parameter is the single octave and the fourth the offset 0.8.
  const std::string text = "#declare M = function { \"ridgedMF\", <0.5, 2, 1, 0.8, 1> }\n" +
                           Debug_Value("M(0.3, 1.7, 2.9)") + Debug_Value("noise3d(<0.3, 1.7, 2.9>)");
  const FunctionRun r = Run_Function_Scene(text + OBJECT);
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  const std::vector<double> got = Debug_Numbers(r.result.debug);
  ASSERT_EQ(got.size(), 2u);
  // got[0] is the multifractal and got[1] the noise, in the order they were printed. A noise of
  // 0.5 would give s = 0.8 and a result of 0.64.
  const double s = 0.8 - std::fabs(2 * got[1] - 1);
  EXPECT_NEAR(got[0], s * s, 1e-12);
}

}  // namespace
