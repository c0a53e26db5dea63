// Splines in scenes: spline { } values and their calls, copies and kinds, the spline wave,
// and the named splines of #init_spline and #init_3d_spline, checked against the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "reclaim_probe.h"

namespace {

// Every scene run by numbers_of ends with this sphere. The leading newline puts it on a line of
// its own, and coming last it leaves the line numbers of the text before it unchanged.
const std::string OBJECT = "\nsphere { 0, 1 }\n";
const std::string EDITION = "#version unofficial Quorvan 0.7;\n";

// The numbers a scene printed with #debug, blank-separated.
std::vector<double> numbers_of(const std::string& scene, ReclaimRun* out = nullptr) {
  const ReclaimRun r = Run_Scene_Counting_Blocks({{"scene.kln", scene + OBJECT}});
  // EXPECT rather than ASSERT, because ASSERT macros need a function returning void. A failed run
  // therefore still returns its values, and the callers check the count before they index.
  EXPECT_EQ(r.result.code, 0) << r.result.fatal;
  EXPECT_EQ(r.live_at_reclaim, 0) << "the run left tracked blocks alive";
  if (out != nullptr) *out = r;
  std::vector<double> values;
  std::istringstream in(r.result.debug);
  // Splitting at blanks lets the output of several print_at texts come back as one flat list, in
  // the order the scene printed them. The tests find their values by offset in that list.
  std::string word;
  while (in >> word) values.push_back(std::strtod(word.c_str(), nullptr));
  return values;
}

// Prints F(T) for every T of the list; F is an expression text in T.
std::string print_at(const std::vector<double>& ts, const std::string& f) {
  std::string text = "#declare Ts = array[" + std::to_string(ts.size()) + "] {";
  for (size_t i = 0; i < ts.size(); i++) {
    std::ostringstream s;
    // 17 significant digits bring a double back exactly when it is read again. 1.0 / 3.0 needs
    // this in the chord length test, where it must land on a knot.
    s.precision(17);
    s << ts[i];
    text += (i ? ", " : " ") + s.str();
  }
  // Every value is printed with 14 decimals and a trailing blank. Without the blank, neighbouring
  // numbers would run together and numbers_of could not separate them.
  text += " }\n#declare I = 0;\n#while (I < " + std::to_string(ts.size()) +
          ")\n #declare T = Ts[I];\n #debug concat(str(" + f + ", 0, 14), \" \")\n #declare I = I + 1;\n#end\n";
  return text;
}

// One knot of a reference curve: position t and a single component v.
struct Point {
  double t, v;
};

// The parabola through three points in Lagrange form: each term equals its own point's value there
// and is zero at the other two. The three positions must differ, or a divisor is zero. Through (0,
// 1), (1, 3) and (2.5, 2) it gives -0.224 + 2.72 + 0.6347 = 3.1307 at 1.7.
double parabola(const Point& a, const Point& b, const Point& c, double t) {
  return a.v * (t - b.t) * (t - c.t) / ((a.t - b.t) * (a.t - c.t)) + b.v * (t - a.t) * (t - c.t) / ((b.t - a.t) * (b.t - c.t)) +
         c.v * (t - a.t) * (t - b.t) / ((c.t - a.t) * (c.t - b.t));
}

// Computes the expected value apart from the program under test. Positions must ascend and the
// list must not be empty. Outside the knots the end values hold; inside, the plain kind runs
// straight between neighbours and the blended kind mixes two parabolas.
double spline_rule(const std::vector<Point>& p, bool blended, double t) {
  const int n = static_cast<int>(p.size());
  if (t <= p[0].t) return p[0].v;
  if (t >= p[n - 1].t) return p[n - 1].v;
  // After this search, knot i is the first at or beyond t. The early returns guarantee that t is
  // below the last knot, so the search stops in range. On an inner knot f becomes 1 and the knot's
  // own value results.
  int i = 1;
  while (p[i].t < t) i++;
  const double f = (t - p[i - 1].t) / (p[i].t - p[i - 1].t);
  // The first interval has no knot i - 2 and the last no knot i + 1, so the blended kind is
  // straight there too. With three knots or fewer, both kinds give the same curve.
  if (!blended || i == 1 || i == n - 1) return p[i - 1].v + (p[i].v - p[i - 1].v) * f;
  // The left parabola rules at the start of the interval and the right one at its end. For the
  // knots below at 1.7 they give 3.1307 and 4.0267, and f = 0.7 / 1.5 mixes them to 3.5488, where
  // the straight line has 2.5333.
  const double p1 = parabola(p[i - 2], p[i - 1], p[i], t), p2 = parabola(p[i - 1], p[i], p[i + 1], t);
  return p1 + (p2 - p1) * f;
}

// The spacing is uneven on purpose of the rule: steps of 1, 1.5, 0.5 and 1.5 would expose a
// calculation that takes the knots as evenly spaced.
const std::vector<Point> knots = {{0, 1}, {1, 3}, {2.5, 2}, {3, -1}, {4.5, 0.5}};
// Covers positions before and after the spline, every knot itself, and a point within each of the
// four intervals.
const std::vector<double> probe_ts = {-1, 0, 0.25, 1, 1.7, 2.5, 2.75, 3, 3.2, 4.5, 6};

// The second component is twice the first and the third is constant, so one reference curve checks
// all three: e, 2 * e and 7. An empty kind leaves the kind word out of the scene.
std::string spline_text(const char* kind) {
  std::string text = std::string("spline { ") + kind;
  for (const Point& p : knots) {
    std::ostringstream s;
    s << " " << p.t << ", <" << p.v << ", " << 2 * p.v << ", 7>";
    text += s.str();
  }
  return text + " }";
}

TEST(SplineValues, EveryKindFollowsItsRuleInScenes) {
  struct Kind {
    const char* word;
    bool blended;
  };
  // A spline without a kind word must behave as linear_spline, and quadratic_spline and
  // cubic_spline are both held to the same blended rule.
  for (const Kind& k : {Kind{"", false}, Kind{"linear_spline", false}, Kind{"quadratic_spline", true},
                        Kind{"cubic_spline", true}}) {
    const std::string scene = EDITION + "#declare S = " + spline_text(k.word) + "\n" + print_at(probe_ts, "S(T).x") +
                              print_at(probe_ts, "S(T).y") + print_at(probe_ts, "S(T).z");
    const std::vector<double> v = numbers_of(scene);
    // The list holds all x values, then all y, then all z, 11 of each, so the offsets below are
    // multiples of probe_ts.size(). A short list has to stop the test before it is indexed.
    ASSERT_EQ(v.size(), 3 * probe_ts.size()) << k.word;
    for (size_t i = 0; i < probe_ts.size(); i++) {
      const double e = spline_rule(knots, k.blended, probe_ts[i]);
      EXPECT_NEAR(v[i], e, 1e-9) << k.word << " at " << probe_ts[i];
      EXPECT_NEAR(v[probe_ts.size() + i], 2 * e, 1e-9) << k.word << " at " << probe_ts[i];
      EXPECT_NEAR(v[2 * probe_ts.size() + i], 7, 1e-9);
    }
  }
}

// Checks where a spline's kind comes from: its own declaration, a kind word added while copying,
// or a word in a single call. D is read after S was called with cubic_spline and must still be
// linear. E extends a copy of C by one knot.
TEST(SplineValues, CopiesKindWordsAndCalls) {
  const std::string scene = EDITION + "#declare S = " + spline_text("") + "\n#declare C = spline { S cubic_spline }\n"
                            "#declare D = S\n#declare E = spline { C 5, <9, 0, 0> }\n" +
                            print_at({1.7, 3.2}, "S(T).x") + print_at({1.7, 3.2}, "S(T, cubic_spline).x") +
                            print_at({1.7, 3.2}, "C(T).x") + print_at({1.7, 3.2}, "D(T).x") +
                            print_at({4.75, 5}, "E(T).x") + print_at({1.7}, "C(T, linear_spline).x");
  const std::vector<double> v = numbers_of(scene);
  // Five pairs and one single value: S, S called as cubic, C, D, E, and C called as linear.
  ASSERT_EQ(v.size(), 11u);
  for (int i = 0; i < 2; i++) {
    // 1.7 lies in an inner interval and tells the kinds apart. 3.2 lies in the last interval of
    // knots, where both rules give -0.8.
    const double t = i == 0 ? 1.7 : 3.2;
    EXPECT_NEAR(v[i], spline_rule(knots, false, t), 1e-9);
    EXPECT_NEAR(v[2 + i], spline_rule(knots, true, t), 1e-9);
    EXPECT_NEAR(v[4 + i], spline_rule(knots, true, t), 1e-9);
    EXPECT_NEAR(v[6 + i], spline_rule(knots, false, t), 1e-9);
  }
  // E has a sixth knot at 5, so 4.75 falls in its last interval and the blended rule runs straight
  // there: 0.5 + 8.5 * 0.5 = 4.75. Without that knot the curve would end at 4.5 and stay at 0.5.
  std::vector<Point> more = knots;
  more.push_back({5, 9});
  EXPECT_NEAR(v[8], spline_rule(more, true, 4.75), 1e-9);
  EXPECT_NEAR(v[9], 9, 1e-9);
  EXPECT_NEAR(v[10], spline_rule(knots, false, 1.7), 1e-9);
}

// The knots carry plain floats, yet the call yields a vector. Half-way between 2 and 4 its x is 3,
// while y and z must be 0 and not repeat the float.
TEST(SplineValues, FloatValuesLeaveTheOtherComponentsZero) {
  const std::vector<double> v =
      numbers_of(EDITION + "#declare S = spline { 0, 2 1, 4 }\n#declare P = S(0.5);\n"
                           "#debug concat(str(P.x, 0, 3), \" \", str(P.y, 0, 3), \" \", str(P.z, 0, 3))\n");
  ASSERT_EQ(v.size(), 3u);
  EXPECT_DOUBLE_EQ(v[0], 3);
  EXPECT_DOUBLE_EQ(v[1], 0);
  EXPECT_DOUBLE_EQ(v[2], 0);
}

// A spline must stay callable as a macro parameter, as an array element, and as an element handed
// to a macro. The line from 0 to 4 makes the results 1, 3 and 2 at 0.25, 0.75 and 0.5.
TEST(SplineValues, PassedToMacrosAndHeldInArrays) {
  const std::vector<double> v = numbers_of(EDITION +
                                           "#macro At(Sp, X) Sp(X).x #end\n#declare S = spline { 0, 0 1, <4, 0, 0> }\n"
                                           "#declare A = array[1] { S }\n#debug concat(str(At(S, 0.25), 0, 3), \" \","
                                           " str(A[0](0.75).x, 0, 3), \" \", str(At(A[0], 0.5), 0, 3))\n");
  ASSERT_EQ(v.size(), 3u);
  EXPECT_DOUBLE_EQ(v[0], 1);
  EXPECT_DOUBLE_EQ(v[1], 3);
  EXPECT_DOUBLE_EQ(v[2], 2);
}

// The spline wave shapes a pattern value v by the first component of the spline at v.
TEST(SplineWave, ShapesThePatternValue) {
  // Must match the knots written in the scene text below. On this stretch gradient x yields T
  // itself, so at 0.1 the linear wave gives 0.2 + 0.7 * 0.2 = 0.34.
  const std::vector<Point> wave = {{0, 0.2}, {0.5, 0.9}, {1, 0.4}};
  const std::string scene = EDITION + print_at({0.1, 0.25, 0.6, 0.9},
                                               "eval_pattern(gradient x spline_wave { 0, 0.2 0.5, 0.9 1, 0.4 }, <T, 0, 0>)");
  const std::vector<double> v = numbers_of(scene);
  ASSERT_EQ(v.size(), 4u);
  const double ts[] = {0.1, 0.25, 0.6, 0.9};
  for (int i = 0; i < 4; i++) EXPECT_NEAR(v[i], spline_rule(wave, false, ts[i]), 1e-6) << ts[i];
}

TEST(SplineWave, PigmentsWithWavesCopyAndRender) {
  ReclaimRun r;
  // The colour map runs from black to white, so the red component of C is the waved value itself.
  // Q is a copy of P and is both evaluated directly and worn by the plane, which takes the copied
  // wave through rendering and release as well.
  const std::string scene = EDITION +
                            "#declare P = pigment { gradient x spline_wave { cubic_spline 0, 0 0.3, 0.8 0.6, 0.1 1, 1 }"
                            " color_map { [0 rgb 0] [1 rgb 1] } }\n#declare Q = P\n"
                            "#declare C = eval_pigment(Q, <0.1, 0, 0>);\n#debug str(C.x, 0, 14)\n"
                            "plane { z, 1 pigment { Q } }\nlight_source { <0, 0, -5> rgb 1 }\n";
  const std::vector<double> v = numbers_of(scene, &r);
  ASSERT_EQ(v.size(), 1u);
  // 0.1 lies in the first interval, where the cubic kind is straight too: 0.8 * 0.1 / 0.3 =
  // 0.2667.
  const double expected = spline_rule({{0, 0}, {0.3, 0.8}, {0.6, 0.1}, {1, 1}}, true, 0.1);
  EXPECT_NEAR(v[0], expected, 1e-6);
}

// ---- named splines ----

// The slopes of a named spline satisfy the rule of its type; the tests check that through
// the values: interpolation, continuity of the first and second derivative across the inner
// knots, and the end conditions.

TEST(NamedSplines, NaturalSplineThroughThreeKnots) {
  // Slopes 1.5, 0, -1.5 solve the natural rows; the Hermite piece at 0.5 is 0.6875 and
  // beyond the end the spline goes on along the end slope.
  const std::vector<double> v =
      numbers_of("#init_spline { \"n\", natural, <0, 0>, <1, 1>, <2, 0> }\n" +
                 print_at({0, 0.5, 1, 1.5, 2, 3, -1}, "eval_spline(\"n\", T)"));
  ASSERT_EQ(v.size(), 7u);
  EXPECT_NEAR(v[0], 0, 1e-9);
  EXPECT_NEAR(v[1], 0.6875, 1e-8);
  EXPECT_NEAR(v[2], 1, 1e-9);
  EXPECT_NEAR(v[3], 0.6875, 1e-8);
  EXPECT_NEAR(v[4], 0, 1e-9);
  // One unit past the last knot the value is 0 + 1 * -1.5. One unit before the first knot, where
  // the slope is 1.5, it is 0 - 1 * 1.5, so both ends give -1.5.
  EXPECT_NEAR(v[5], -1.5, 1e-8);
  EXPECT_NEAR(v[6], -1.5, 1e-8);
}

TEST(NamedSplines, NaturalSplineIsSmoothWithStraightEnds) {
  const double h = 1e-3;
  const double inner[] = {1, 2.5, 3};
  // Layout of the samples: five around each inner knot, from k - 2h to k + 2h, make entries 0 to
  // 14; three at each end make 15 to 20. The values at the five knots follow from at.size() on.
  std::vector<double> at;
  for (double k : inner)
    for (int j = -2; j <= 2; j++) at.push_back(k + j * h);
  for (double t : {0.0, h, 2 * h, 4 - 2 * h, 4 - h, 4.0}) at.push_back(t);
  const std::vector<double> v =
      numbers_of("#init_spline { \"s\", <0, 1>, <1, 3>, <2.5, 2>, <3, -1>, <4, 0.5> }\n" +
                 print_at(at, "eval_spline(\"s\", T)") + print_at({0, 1, 2.5, 3, 4}, "eval_spline(\"s\", T)"));
  ASSERT_EQ(v.size(), at.size() + 5);
  const double values[] = {1, 3, 2, -1, 0.5};
  for (int i = 0; i < 5; i++) EXPECT_NEAR(v[at.size() + i], values[i], 1e-9);
  for (int k = 0; k < 3; k++) {
    const double* w = &v[5 * k];
    // One-sided slopes and curvatures on both sides of the knot agree.
    EXPECT_NEAR((w[2] - w[1]) / h, (w[3] - w[2]) / h, 2e-2) << inner[k];
    // Each second difference uses three samples from one side of the knot, so it sees a single
    // cubic piece. The two are centred at k - h and k + h, so they differ by an amount of order h
    // even on a smooth spline, hence the tolerance.
    EXPECT_NEAR((w[0] - 2 * w[1] + w[2]) / (h * h), (w[2] - 2 * w[3] + w[4]) / (h * h), 5e-2) << inner[k];
  }
  // No curvature at the ends.
  const double* e = &v[15];
  // The difference is centred one step h inside the end, where the curvature is already slightly
  // off zero; the tolerance allows for that.
  EXPECT_NEAR((e[0] - 2 * e[1] + e[2]) / (h * h), 0, 5e-2);
  EXPECT_NEAR((e[3] - 2 * e[4] + e[5]) / (h * h), 0, 5e-2);
}

// The two numbers after start_end_direction are the slopes at the first and last knot. Differences
// over h = 1e-4 recover 2 and -3, and the value at 1 shows that the inner knot is still met.
TEST(NamedSplines, DirectedEndsHaveTheGivenSlopes) {
  const double h = 1e-4;
  const std::vector<double> v = numbers_of(
      "#init_spline { \"d\", start_end_direction = 2, -3, <0, 0>, <1, 1>, <3, 0> }\n" +
      print_at({0, h, 3 - h, 3, 1}, "eval_spline(\"d\", T)"));
  ASSERT_EQ(v.size(), 5u);
  EXPECT_NEAR((v[1] - v[0]) / h, 2, 1e-3);
  EXPECT_NEAR((v[3] - v[2]) / h, -3, 1e-3);
  EXPECT_NEAR(v[4], 1, 1e-9);
}

// closed = 3 sets the position of the closing knot, which is not listed, and with it the period.
// Positions one period later and two periods earlier must give the same values.
TEST(NamedSplines, ClosedSplineRepeats) {
  const std::vector<double> ts = {0.3, 1.2, 2.9};
  std::vector<double> shifted;
  for (double t : ts) shifted.push_back(t + 3);
  for (double t : ts) shifted.push_back(t - 6);
  const double h = 1e-3;
  const std::string spline = "#init_spline { \"c\", closed = 3, <0, 1>, <1, 2>, <2, 0> }\n";
  const std::vector<double> v =
      numbers_of(spline + print_at(ts, "eval_spline(\"c\", T)") + print_at(shifted, "eval_spline(\"c\", T)") +
                 print_at({3, 3 - h, h, 2 * h, 3 - 2 * h}, "eval_spline(\"c\", T)"));
  ASSERT_EQ(v.size(), 14u);
  for (size_t i = 0; i < ts.size(); i++) {
    EXPECT_NEAR(v[3 + i], v[i], 1e-8) << ts[i];
    EXPECT_NEAR(v[6 + i], v[i], 1e-8) << ts[i];
  }
  // The closing knot returns to the first value, smoothly: the slopes on both sides of the
  // seam agree.
  EXPECT_NEAR(v[9], 1, 1e-9);
  // The right slope starts from the value at 3, not at 0, so it relies on both being the same
  // point of the closed curve. The samples are v[9] at 3, v[10] just before it and v[11] at h.
  const double left = (v[9] - v[10]) / h, right = (v[11] - v[9]) / h;
  EXPECT_NEAR(left, right, 1e-2);
}

TEST(NamedSplines, ThreeDimensionalParametersByChordLength) {
  // Sides of 5 and 10: the middle point sits at a third of the way.
  const std::vector<double> v = numbers_of(
      "#init_3d_spline { \"p\", <0, 0, 0>, <3, 4, 0>, <3, 4, 10> }\n" +
      print_at({0, 1.0 / 3.0, 1}, "eval_3d_spline(\"p\", T).x") + print_at({0, 1.0 / 3.0, 1}, "eval_3d_spline(\"p\", T).y") +
      print_at({0, 1.0 / 3.0, 1}, "eval_3d_spline(\"p\", T).z"));
  ASSERT_EQ(v.size(), 9u);
  // Rows of x, y and z for the three points. The middle row entries match the point <3, 4, 0> if
  // its parameter is 5 / 15, the share of the total chord length.
  const double expected[9] = {0, 3, 3, 0, 4, 4, 0, 0, 10};
  for (int i = 0; i < 9; i++) EXPECT_NEAR(v[i], expected[i], 1e-8) << i;
}

// The closing side counts in the length, so the unit square has its corners at 0, 0.25, 0.5 and
// 0.75 and is back at the first corner at 1. That makes 0.1 and 1.1 the same point.
TEST(NamedSplines, ClosedThreeDimensionalSplineRepeats) {
  const std::vector<double> v = numbers_of(
      "#init_3d_spline { \"q\", closed, <0, 0, 0>, <1, 0, 0>, <1, 1, 0>, <0, 1, 0> }\n" +
      print_at({0.1, 1.1, 0, 1, 0.5}, "eval_3d_spline(\"q\", T).x") + print_at({0.5}, "eval_3d_spline(\"q\", T).y"));
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(v[0], v[1], 1e-8);
  EXPECT_NEAR(v[2], 0, 1e-9);
  EXPECT_NEAR(v[3], 0, 1e-9);
  // Four equal sides: the third point is half-way round.
  EXPECT_NEAR(v[4], 1, 1e-8);
  EXPECT_NEAR(v[5], 1, 1e-8);
}

// A name left over from the previous frame would stop the run, as the NameTwice case shows. The
// output has no separators, so three frames of "0.5" read as 0.50.50.5.
TEST(NamedSplines, LiveForOneFrame) {
  // Each frame of an animation defines the spline again.
  const ReclaimRun r = Run_Scene_Counting_Blocks(
      {{"scene.kln", "#init_spline { \"a\", <0, 0>, <1, 1> }\n#debug str(eval_spline(\"a\", 0.5), 0, 1)\n" + OBJECT}},
      {"+KFI1", "+KFF3"});
  EXPECT_EQ(r.result.code, 0) << r.result.fatal;
  EXPECT_EQ(r.result.debug, "0.50.50.5");
  EXPECT_EQ(r.live_at_reclaim, 0);
}

// One scene that must stop, with the text its fatal stream must contain. The name becomes part of
// the test's name, so it may hold only letters, digits and underscores and must be unique.
struct ErrorCase {
  const char* name;
  std::string scene;
  std::string expected;
  // A pigment whose declaration stops half-way is left to the allocator's final release by
  // the pigment reader itself; such cases are not counted here.
  bool counted = true;
};

// The level in the first line is the one the feature itself asks for, 0.3 for splines and 0.7 for
// the spline wave. The directive suggested in the second line stays the same.
std::string edition_text(const char* level) {
  return std::string("This feature requires Quorvan ") + level +
         ".\nSpecify '#version unofficial Quorvan 0.7;' IN THIS FILE to enable this feature.\n";
}

const ErrorCase error_cases[] = {
    {"NoEntry", EDITION + "#declare S = spline { }\n", "scene.kln:2: error: Spline must have at least one entry."},
    {"NeedsEdition", "#declare S = spline { 0, 1 }\n", "scene.kln:1: error: " + edition_text("0.3")},
    {"WaveNeedsEdition", "#version unofficial Quorvan 0.6;\n#declare P = pigment { gradient x spline_wave { 0, 1 } }\n",
     "scene.kln:2: error: " + edition_text("0.7"), false},
    {"BadKindWord", EDITION + "#declare S = spline { 0, 1 1, 2 }\n#declare A = S(0.5, natural);\n",
     "scene.kln:3: error: linear_spline, quadratic_spline, or cubic_spline expected."},
    {"MissingBrace", EDITION + "#declare S = spline 0, 1\n", "scene.kln:2: error: Missing { after spline,"},
    {"KnotsOutOfOrder", "#init_spline { \"k\", <1, 0>, <0, 1> }\n",
     "scene.kln:1: error: Knot values have to be sorted in ascending way."},
    {"OneKnot", "#init_spline { \"k\", <1, 0> }\n", "scene.kln:1: error: At least two knots per spline."},
    {"OneKnot3d", "#init_3d_spline { \"k\", <1, 0, 0> }\n", "scene.kln:1: error: At least two knots per spline."},
    {"NameTwice", "#init_spline { \"k\", <0, 0>, <1, 1> }\n#init_spline { \"k\", <0, 0>, <1, 1> }\n",
     "scene.kln:2: error: Spline named k does already exist."},
    {"UnknownName", "#declare A = eval_spline(\"none\", 1);\n", "scene.kln:1: error: Spline named none does no exist."},
    {"UnknownName3d", "#init_spline { \"k\", <0, 0>, <1, 1> }\n#declare A = eval_3d_spline(\"k\", 1);\n",
     "scene.kln:2: error: Spline named k does no exist."},
    {"ClosingBeforeLastKnot", "#init_spline { \"k\", closed = 1, <0, 0>, <1, 1> }\n",
     "scene.kln:1: error: Last knot of closed spline must be the biggest."},
    {"EqualPoints3d", "#init_3d_spline { \"k\", <0, 0, 0>, <0, 0, 0>, <1, 0, 0> }\n",
     "scene.kln:1: error: Successive knots of a 3d spline must differ."},
    {"FatalInsideBody", EDITION + "#declare S = spline { 0, 1 1, 2 2, foo }\n", "scene.kln:2: error: numeric expression expected"},
};

class SplineErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SplineErrors, StopWithTheMessageAndFreeEverything) {
  const ErrorCase& c = GetParam();
  const ReclaimRun r = Run_Scene_Counting_Blocks({{"scene.kln", c.scene}});
  EXPECT_EQ(r.result.code, 1);
  // A search for a part of the stream, so other text around the message does not matter.
  EXPECT_NE(r.result.fatal.find(c.expected), std::string::npos) << "fatal stream:\n" << r.result.fatal;
  if (c.counted) {
    EXPECT_EQ(r.live_at_reclaim, 0) << "the run left tracked blocks alive";
  }
}

INSTANTIATE_TEST_SUITE_P(Splines, SplineErrors, ::testing::ValuesIn(error_cases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
