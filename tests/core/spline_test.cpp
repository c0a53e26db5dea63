// Spline values: insertion order and evaluation by linear interpolation and by the blend of
// two parabolas, checked against the formulas computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/memory.h"
#include "core/spline.h"

namespace {

struct Point {
  double t, v;
};

// The parabola through three points, by Lagrange's form.
double parabola(const Point& a, const Point& b, const Point& c, double t) {
  // Each product is 1 at its own point and 0 at the other two, so the curve meets all three
  // values. The parameters must differ from one another because their differences are the
  // divisors.
  return a.v * (t - b.t) * (t - c.t) / ((a.t - b.t) * (a.t - c.t)) + b.v * (t - a.t) * (t - c.t) / ((b.t - a.t) * (b.t - c.t)) +
         c.v * (t - a.t) * (t - b.t) / ((c.t - a.t) * (c.t - b.t));
}

// The value the rules give: the end values outside, linear on the first and last segment and
// for linear splines, the blend of the two neighbouring parabolas on inner segments.
double expected_value(const std::vector<Point>& p, int kind, double t) {
  const int n = static_cast<int>(p.size());
  if (n == 1 || t <= p[0].t) return p[0].v;
  if (t >= p[n - 1].t) return p[n - 1].v;
  // The segment ends at i. The two returns above guarantee that t lies strictly inside the range,
  // so the search stops before the end of the vector; a t equal to an inner knot selects the
  // segment ending there, with f = 1.
  int i = 1;
  while (p[i].t < t) i++;
  const double f = (t - p[i - 1].t) / (p[i].t - p[i - 1].t);
  // The first segment has no point before it and the last none after it, so neither can form both
  // parabolas.
  if (kind == LINEAR_SPLINE || i == 1 || i == n - 1) return p[i - 1].v + (p[i].v - p[i - 1].v) * f;
  // Both parabolas pass through the two ends of the segment, so the blend meets the knots whatever
  // the weight. It starts as the left parabola at f = 0 and finishes as the right one at f = 1.
  const double p1 = parabola(p[i - 2], p[i - 1], p[i], t);
  const double p2 = parabola(p[i - 1], p[i], p[i + 1], t);
  return p1 + (p2 - p1) * f;
}

class SplineTest : public ::testing::Test {
 protected:
  // The count is taken relative to the start of the test, so blocks that were already alive do not
  // disturb the leak check in TearDown.
  void SetUp() override { live_ = Mem_Live_Count(); }
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), live_) << "the test left tracked blocks alive"; }
  long live_ = 0;
};

// The caller owns the result and has to pass it to Destroy_Spline, or the fixture's check fails.
Spline* make(int kind, const std::vector<Point>& points) {
  Spline* s = Create_Spline(kind);
  for (const Point& p : points) {
    // Every component follows its own rule, so mixing up or skipping one shows in the output:
    // doubled, negated, constant, and the parameter itself.
    const double value[SPLINE_COMPONENTS] = {p.v, 2 * p.v, -p.v, 0.5, p.t};
    Insert_Spline_Entry(s, p.t, value);
  }
  return s;
}

// The spacing is uneven on purpose of the check: a formula that assumed equal steps would give
// other values.
const std::vector<Point> knots = {{0, 1}, {1, 3}, {2.5, 2}, {3, -1}, {4.5, 0.5}, {6, 4}};

TEST_F(SplineTest, EveryKindAtKnotsAndBetween) {
  // The reference singles out only the linear kind, so quadratic and cubic splines are held to the
  // same blended values.
  for (int kind : {LINEAR_SPLINE, QUADRATIC_SPLINE, CUBIC_SPLINE}) {
    // Inserted out of order: the spline keeps parameter order.
    std::vector<Point> shuffled = {knots[3], knots[0], knots[5], knots[1], knots[4], knots[2]};
    Spline* s = make(kind, shuffled);
    ASSERT_EQ(s->Number_Of_Entries, 6);
    for (int i = 0; i < 6; i++) EXPECT_EQ(s->SplineEntries[i].par, knots[i].t);
    // Steps of 0.125 are exact in binary, so the loop lands exactly on each knot, and it also runs
    // past both ends.
    for (double t = -1.0; t <= 7.0; t += 0.125) {
      double out[SPLINE_COMPONENTS];
      const double v = Get_Spline_Value(s, t, out);
      const double e = expected_value(knots, kind, t);
      EXPECT_NEAR(v, e, 1e-12) << "kind " << kind << " t " << t;
      EXPECT_EQ(v, out[0]);
      EXPECT_NEAR(out[1], 2 * e, 1e-12);
      EXPECT_NEAR(out[2], -e, 1e-12);
      EXPECT_NEAR(out[3], 0.5, 1e-12);
    }
    Destroy_Spline(s);
  }
}

TEST_F(SplineTest, QuarterWayAndEnds) {
  Spline* s = make(LINEAR_SPLINE, {{0, 0}, {1, 4}});
  double out[SPLINE_COMPONENTS];
  EXPECT_DOUBLE_EQ(Get_Spline_Value(s, 0.25, out), 1.0);
  EXPECT_DOUBLE_EQ(Get_Spline_Value(s, -1, out), 0.0);
  EXPECT_DOUBLE_EQ(Get_Spline_Value(s, 2, out), 4.0);
  Destroy_Spline(s);
  // With a single entry there is no segment to interpolate, and its value holds on both sides.
  Spline* one = make(CUBIC_SPLINE, {{5, 7}});
  EXPECT_DOUBLE_EQ(Get_Spline_Value(one, -100, out), 7.0);
  EXPECT_DOUBLE_EQ(Get_Spline_Value(one, 100, out), 7.0);
  Destroy_Spline(one);
}

TEST_F(SplineTest, CubicAndLinearAgreeOnlyOnTheEndSegments) {
  // Four points make three segments, of which only the middle one, from 1 to 2, has a neighbour on
  // both sides.
  const std::vector<Point> four = {{0, 0}, {1, 2}, {2, -1}, {3, 1}};
  Spline* cubic = make(CUBIC_SPLINE, four);
  Spline* linear = make(LINEAR_SPLINE, four);
  double out[SPLINE_COMPONENTS];
  EXPECT_DOUBLE_EQ(Get_Spline_Value(cubic, 0.5, out), Get_Spline_Value(linear, 0.5, out));
  EXPECT_DOUBLE_EQ(Get_Spline_Value(cubic, 2.5, out), Get_Spline_Value(linear, 2.5, out));
  // At 1.25 the linear value is 1.25. The parabolas give 1.71875 and 0.78125, and a quarter of the
  // way between them is 1.484375, about 0.23 higher.
  EXPECT_GT(std::fabs(Get_Spline_Value(cubic, 1.25, out) - Get_Spline_Value(linear, 1.25, out)), 0.1);
  Destroy_Spline(cubic);
  Destroy_Spline(linear);
}

TEST_F(SplineTest, EqualParametersKeepTheLaterInsertedFirst) {
  Spline* s = Create_Spline(LINEAR_SPLINE);
  const double a[SPLINE_COMPONENTS] = {1}, b[SPLINE_COMPONENTS] = {2}, c[SPLINE_COMPONENTS] = {3},
               d[SPLINE_COMPONENTS] = {4}, e[SPLINE_COMPONENTS] = {5};
  Insert_Spline_Entry(s, 0, a);
  Insert_Spline_Entry(s, 2, b);
  Insert_Spline_Entry(s, 1, c);
  Insert_Spline_Entry(s, 1, d);  // before the earlier entry at 1
  Insert_Spline_Entry(s, 2, e);  // equal to the last parameter: after it
  // By first component the list grows as 1; 1,2; 1,3,2; 1,4,3,2; and finally 1,4,3,2,5.
  const double order[] = {1, 4, 3, 2, 5};
  ASSERT_EQ(s->Number_Of_Entries, 5);
  for (int i = 0; i < 5; i++) EXPECT_EQ(s->SplineEntries[i].vec[0], order[i]) << i;
  Destroy_Spline(s);
}

TEST_F(SplineTest, RepeatedParametersNeverDivideByZero) {
  // Parabolas need three distinct parameters; where a neighbour repeats one, the segment is
  // interpolated linearly.
  Spline* s = make(CUBIC_SPLINE, {{0, 0}, {1, 1}, {1, 5}, {2, 2}, {3, 3}, {3, 0}, {4, 1}});
  double out[SPLINE_COMPONENTS];
  // The steps land exactly on the repeated parameters 1 and 3, where a zero-width segment would
  // divide by zero; the check rejects both infinity and NaN.
  for (double t = -0.5; t <= 4.5; t += 0.0625) EXPECT_TRUE(std::isfinite(Get_Spline_Value(s, t, out))) << t;
  Destroy_Spline(s);
}

TEST_F(SplineTest, CopyIsIndependent) {
  Spline* s = make(QUADRATIC_SPLINE, knots);
  Spline* c = Copy_Spline(s);
  const double v[SPLINE_COMPONENTS] = {100};
  // Growing the source after the copy must leave the copy at six entries.
  Insert_Spline_Entry(s, 7, v);
  EXPECT_EQ(c->Number_Of_Entries, 6);
  EXPECT_EQ(c->Type, QUADRATIC_SPLINE);
  double out[SPLINE_COMPONENTS];
  EXPECT_NEAR(Get_Spline_Value(c, 3.7, out), expected_value(knots, QUADRATIC_SPLINE, 3.7), 1e-12);
  // The source goes first, so the copy's own release still has to work with entries of its own.
  Destroy_Spline(s);
  Destroy_Spline(c);
  Destroy_Spline(nullptr);
  EXPECT_EQ(Copy_Spline(nullptr), nullptr);
}

TEST_F(SplineTest, LongSplinesKeepTheirCount) {
  // Far beyond a 16-bit count.
  Spline* s = Create_Spline(LINEAR_SPLINE);
  for (int i = 0; i < 40000; i++) {
    const double v[SPLINE_COMPONENTS] = {static_cast<double>(2 * i)};
    Insert_Spline_Entry(s, i, v);
  }
  EXPECT_EQ(s->Number_Of_Entries, 40000);
  double out[SPLINE_COMPONENTS];
  // Values are twice the parameter, so halfway between 39998 and 39999 the result is 79997.
  EXPECT_DOUBLE_EQ(Get_Spline_Value(s, 39998.5, out), 79997.0);
  Destroy_Spline(s);
}

}  // namespace
