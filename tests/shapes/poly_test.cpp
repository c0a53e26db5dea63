// Polynomial surfaces: the coefficient order, hits of orders 2, 3, 4 and 6 against shapes
// known in closed form, repeated and near roots, inside, normals, sturm, transformations,
// the statements with their errors and a rendered quartic torus.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <tuple>

#include "core/statistics.h"
#include "shape_checks.h"
#include "shapes/poly.h"

namespace {

class PolyTest : public ShapeTest {};
class PolyStatement : public StatementTest {};

void destroy(SceneObject* object) { Destroy_Object_List(object); }

using Term = std::tuple<int, int, int>;  // powers of x, y, z

// The coefficient list of a polynomial given term by term, in the statement's order.
std::vector<double> coefficients(int order, const std::map<Term, double>& terms) {
  std::vector<double> list;
  for (int i = order; i >= 0; i--)
    for (int j = order - i; j >= 0; j--)
      for (int k = order - i - j; k >= 0; k--) {
        auto it = terms.find({i, j, k});
        list.push_back(it == terms.end() ? 0.0 : it->second);
      }
  return list;
}

Poly* poly(int order, const std::map<Term, double>& terms, bool sturm = false) {
  Poly* p = Create_Poly(order);
  const std::vector<double> list = coefficients(order, terms);
  for (size_t i = 0; i < list.size(); i++) p->Coeffs[i] = list[i];
  if (sturm) p->Flags |= STURM_FLAG;
  return p;
}

// x^2 + y^2 + z^2 = 4.
Poly* ball() { return poly(2, {{{2, 0, 0}, 1}, {{0, 2, 0}, 1}, {{0, 0, 2}, 1}, {{0, 0, 0}, -4}}); }

// (x^2 + y^2 + z^2 + R^2 - r^2)^2 = 4 R^2 (x^2 + z^2), R = 2, r = 0.5, around y.
Poly* quartic_torus(bool sturm = false) {
  const double K = 4 - 0.25;
  return poly(4,
              {{{4, 0, 0}, 1}, {{0, 4, 0}, 1}, {{0, 0, 4}, 1}, {{2, 2, 0}, 2}, {{2, 0, 2}, 2}, {{0, 2, 2}, 2},
               {{2, 0, 0}, 2 * K - 16}, {{0, 2, 0}, 2 * K}, {{0, 0, 2}, 2 * K - 16}, {{0, 0, 0}, K * K}},
              sturm);
}

// (x^2 + y^2 + z^2)^3 = 8: the sphere of radius sqrt(2), as an order-6 polynomial.
Poly* sextic_ball() {
  return poly(6, {{{6, 0, 0}, 1}, {{0, 6, 0}, 1}, {{0, 0, 6}, 1}, {{4, 2, 0}, 3}, {{4, 0, 2}, 3}, {{2, 4, 0}, 3},
                  {{0, 4, 2}, 3}, {{2, 0, 4}, 3}, {{0, 2, 4}, 3}, {{2, 2, 2}, 6}, {{0, 0, 0}, -8}});
}

void expect_depths(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); i++) EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

TEST_F(PolyTest, TermCountsAndOrder) {
  EXPECT_EQ(Poly_Term_Count(2), 10);
  EXPECT_EQ(Poly_Term_Count(3), 20);
  EXPECT_EQ(Poly_Term_Count(4), 35);
  EXPECT_EQ(Poly_Term_Count(15), 816);
  // Order 2 runs x^2, xy, xz, x, y^2, yz, y, z^2, z, 1.
  const std::vector<double> list = coefficients(2, {{{2, 0, 0}, 1}, {{1, 1, 0}, 2}, {{1, 0, 1}, 3}, {{1, 0, 0}, 4},
                                                    {{0, 2, 0}, 5}, {{0, 1, 1}, 6}, {{0, 1, 0}, 7}, {{0, 0, 2}, 8},
                                                    {{0, 0, 1}, 9}, {{0, 0, 0}, 10}});
  EXPECT_EQ(list, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  Poly* p = Create_Poly(3);
  EXPECT_EQ(p->Type & STURM_OK_OBJECT, STURM_OK_OBJECT);
  EXPECT_EQ(p->BBox.Lengths[0], 2e10f);
  for (int i = 0; i < 20; i++) EXPECT_EQ(p->Coeffs[i], 0);
  destroy(p);
}

TEST_F(PolyTest, OrderTwoHitsInClosedForm) {
  Poly* b = ball();
  struct Case {
    Vector origin, direction;
    std::vector<double> depths;
  } cases[] = {
      {Vec(0, 0, -10), Vec(0, 0, 1), {8, 12}},
      {Vec(0, 1, -10), Vec(0, 0, 1), {10 - std::sqrt(3.0), 10 + std::sqrt(3.0)}},
      {Vec(0, 0, 0), Vec(1, 0, 0), {2}},    // from the centre: the exit only
      {Vec(0, 2, -10), Vec(0, 0, 1), {10}},  // tangent: the double root once
      {Vec(0, 2.1, -10), Vec(0, 0, 1), {}},
      {Vec(0, 0, -1.99995), Vec(0, 0, 1), {3.99995}},  // the entry lies within the window
  };
  for (const Case& c : cases) expect_depths(Hit_Depths(b, Make_Ray(c.origin, c.direction)), c.depths, 1e-9);
  // A ray along which the quadratic term vanishes: the plane-like z^2 - z... here x + z^2.
  Poly* parabola = poly(2, {{{1, 0, 0}, 1}, {{0, 0, 2}, 1}});  // x = -z^2
  expect_depths(Hit_Depths(parabola, Make_Ray(Vec(-5, 0, 1), Vec(1, 0, 0))), {4}, 1e-12);
  destroy(b);
  destroy(parabola);
}

TEST_F(PolyTest, HigherOrdersMatchTheirShapes) {
  for (bool sturm : {false, true}) {
    SCOPED_TRACE(sturm ? "sturm" : "closed forms");
    Poly* t = quartic_torus(sturm);
    expect_depths(Hit_Depths(t, Make_Ray(Vec(-5, 0, 0), Vec(1, 0, 0))), {2.5, 3.5, 6.5, 7.5}, 1e-7);
    expect_depths(Hit_Depths(t, Make_Ray(Vec(2, -5, 0), Vec(0, 1, 0))), {4.5, 5.5}, 1e-7);
    EXPECT_TRUE(All_Hits(t, Make_Ray(Vec(0, -5, 0), Vec(0, 1, 0))).empty());
    destroy(t);
  }
  Poly* s = sextic_ball();
  const Vector o = Vec(-5, 0.5, 0.3);
  const double h = std::sqrt(2 - 0.25 - 0.09);
  expect_depths(Hit_Depths(s, Make_Ray(o, Vec(1, 0, 0))), {5 - h, 5 + h}, 1e-7);
  destroy(s);
  // x^3 = z: along x at z = 8 the crossing is at x = 2.
  Poly* cubic = poly(3, {{{3, 0, 0}, 1}, {{0, 0, 1}, -1}});
  expect_depths(Hit_Depths(cubic, Make_Ray(Vec(-5, 0, 8), Vec(1, 0, 0))), {7}, 1e-7);
  // Along z the polynomial is linear in the depth; the crossing is still found.
  expect_depths(Hit_Depths(cubic, Make_Ray(Vec(1, 0, -5), Vec(0, 0, 1))), {6}, 1e-9);
  // Along y it is constant: no crossing.
  EXPECT_TRUE(All_Hits(cubic, Make_Ray(Vec(1, -5, 0), Vec(0, 1, 0))).empty());
  destroy(cubic);
}

TEST_F(PolyTest, StatisticsCountTestsAndRoots) {
  Poly* b = ball();
  All_Hits(b, Make_Ray(Vec(0, 0, -10), Vec(0, 0, 1)));
  All_Hits(b, Make_Ray(Vec(0, 3, -10), Vec(0, 0, 1)));
  All_Hits(b, Make_Ray(Vec(0, 0, 10), Vec(0, 0, 1)));  // roots behind the origin still count
  EXPECT_EQ(Stats[Ray_Poly_Tests], 3);
  EXPECT_EQ(Stats[Ray_Poly_Tests_Succeeded], 2);
  destroy(b);
}

TEST_F(PolyTest, InsideAndNormals) {
  Poly* b = ball();
  struct Case {
    Vector p;
    bool inside;
  } cases[] = {{Vec(0, 0, 0), true}, {Vec(0, 0, 2), true}, {Vec(0, 1.99, 0), true}, {Vec(0, 0, 2.01), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Inside_Object(c.p, b) != 0, c.inside);
    Invert_Object(b);
    EXPECT_EQ(Inside_Object(c.p, b) != 0, !c.inside);
    Invert_Object(b);
  }
  // The gradient is radial for both balls, and points out of the torus's tube.
  Poly* s = sextic_ball();
  Poly* t = quartic_torus();
  struct Normal_Case {
    Poly* shape;
    Vector point, normal;
  } normals[] = {
      {b, Vec(0, 2, 0), Vec(0, 1, 0)},
      {s, Vec(1, 1, 0), Vec(std::sqrt(0.5), std::sqrt(0.5), 0)},
      {t, Vec(2.5, 0, 0), Vec(1, 0, 0)},
      {t, Vec(0, 0.5, -2), Vec(0, 1, 0)},
  };
  for (Normal_Case& n : normals) {
    Intersection hit{};
    hit.IPoint = n.point;
    hit.Object = n.shape;
    Expect_Vector_Near(Normal_Of(n.shape, hit), n.normal, 1e-12);
  }
  // Where the gradient vanishes the normal is x.
  Poly* saddle = poly(3, {{{3, 0, 0}, 1}});
  Intersection origin{};
  origin.Object = saddle;
  Expect_Vector_Near(Normal_Of(saddle, origin), Vec(1, 0, 0), 0);
  destroy(b);
  destroy(s);
  destroy(t);
  destroy(saddle);
}

TEST_F(PolyTest, TransformationsMoveTheHits) {
  Check_Hits_Move_With([] { return quartic_torus(); }, Ray_Fan(Vec(0, 0, 0), 2.5));
  Check_Hits_Move_With([] { return ball(); }, Ray_Fan(Vec(0, 0, 0), 2));
}

TEST_F(PolyTest, CopiesAreIndependent) {
  Poly* b = ball();
  auto* copy = static_cast<Poly*>(Copy_Object(b));
  EXPECT_NE(copy->Coeffs, b->Coeffs);
  EXPECT_EQ(copy->Order, 2);
  copy->Coeffs[9] = -9;
  Translate(copy, Vec(0, 0, 10));
  EXPECT_EQ(b->Coeffs[9], -4);
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 12), b));
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 12.9), copy));
  destroy(b);
  destroy(copy);
}

TEST_F(PolyTest, Silhouette) {
  const Vector c = Vec(0.2, -0.1, 10);
  Check_Silhouette(
      "quartic torus",
      [=] {
        Poly* t = quartic_torus();
        Rotate(t, Vec(90, 0, 0));
        Translate(t, c);
        return static_cast<SceneObject*>(t);
      },
      [=](const Vector& d) {
        return Line_Meets(
            [=](const Vector& p) { return std::hypot(std::hypot(p[X] - c[X], p[Y] - c[Y]) - 2, p[Z] - c[Z]) - 0.5; },
            Vec(0, 0, 0), d, 5, 15);
      });
}

std::string list_text(int count, double first = 1) {
  std::ostringstream text;
  text << "<" << first;
  for (int i = 1; i < count; i++) text << ", " << (i % 3 == 0 ? 1 : 0);
  text << ">";
  return text.str();
}

TEST_F(PolyStatement, StatementsReadOrderAndCoefficients) {
  struct Case {
    std::string text;
    int order;
  } cases[] = {
      {"poly { 2, <1,0,0,0, 1,0,0, 1,0, -4> }", 2},
      {"poly { 2 <1 0 0 0 1 0 0 1 0, -4> sturm }", 2},
      {"cubic { " + list_text(20) + " }", 3},
      {"quartic { " + list_text(35) + " }", 4},
      {"poly { 15.7, " + list_text(816) + " }", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    auto* p = static_cast<Poly*>(parse(c.text));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Methods, &Poly_Methods);
    EXPECT_EQ(p->Order, c.order);
    EXPECT_EQ(p->Coeffs[0], 1);
    const int n = Poly_Term_Count(c.order);
    if (c.order == 2) {
      EXPECT_EQ(p->Coeffs[n - 1], -4);
    } else {
      for (int i = 1; i < n; i++) ASSERT_EQ(p->Coeffs[i], i % 3 == 0 ? 1 : 0) << i;
    }
    destroy(p);
  }
  auto* s = static_cast<Poly*>(parse("poly { 2 <1 0 0 0 1 0 0 1 0, -4> sturm }"));
  EXPECT_EQ(s->Flags & STURM_FLAG, STURM_FLAG);
  destroy(s);
  EXPECT_TRUE(warnings().empty()) << warnings();
}

TEST_F(PolyStatement, BadOrdersAndListsAreErrors) {
  struct Case {
    std::string text, message;
  } cases[] = {
      {"poly { 1, <1,0,0,0> }", "t.kln:1: error: Order of poly is out of range."},
      {"poly { 16, <1> }", "t.kln:1: error: Order of poly is out of range."},
      {"poly { 1.99, <1> }", "t.kln:1: error: Order of poly is out of range."},
      {"poly { 2, 1,0,0,0,1,0,0,1,0,-4 }", "t.kln:1: error: < expected but float function 'float constant' found instead.\n"},
      {"quartic {\n " + list_text(36) + " }", "t.kln:2: error: > expected but , found instead.\n"},
      {"quartic {\n " + list_text(34) + " }", "t.kln:2: error: numeric expression expected but > found instead.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 30));
    const std::string text = fatal_of(c.text);
    EXPECT_EQ(text.substr(0, c.message.size()), c.message) << text;
  }
}

}  // namespace
