// The prism: outlines of straight and Bezier pieces that make boxes and square tubes, a
// conic sweep that makes a pyramid, each checked against the same solid computed directly;
// caps, inside, normals, bounds, transforms, copies, the statement and a render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/statistics.h"
#include "image_probe.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/random_streams.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "scene_host.h"
#include "shape_checks.h"
#include "shape_support.h"
#include "shapes/lathe.h"
#include "shapes/prism.h"
#include "white_texture.h"

namespace {

// The second coordinate of an outline point becomes z in space, because a prism's height runs
// along y.
UV_Vector P(double x, double y) { return UV_Vector{{x, y}}; }

// Builds a prism without the parser. The type, heights and point count are filled in before
// Compute_Prism, which gets just a pointer to the points and so must take their number from the
// object.
Prism* make_prism(int32_t kind, int32_t sweep, double h1, double h2, const std::vector<UV_Vector>& points,
                  bool sturm = false) {
  Prism* prism = Create_Prism();
  prism->spline_type = kind;
  prism->sweep_type = sweep;
  prism->height1 = h1;
  prism->height2 = h2;
  prism->number = static_cast<int>(points.size());
  Compute_Prism(prism, points.data());
  Compute_Prism_BBox(prism);
  // The flag is or-ed in, so whatever flags creation and the two computations left in place
  // survive.
  if (sturm) prism->Flags |= STURM_FLAG;
  return prism;
}

// Five points give four walls, because the first point is repeated to close the outline. The order
// is counter-clockwise with x to the right and z up, and the normal test below relies on that.
const std::vector<UV_Vector> SQUARE = {P(-1, -1), P(1, -1), P(1, 1), P(-1, 1), P(-1, -1)};
// Writes each side of the square as one Bezier piece of four control points, 16 points in all.
// Evenly spaced control points on a line make the cubic trace that line, so the result must match
// SQUARE exactly in shape. Each corner where two sides meet appears twice, as the end of one piece
// and the start of the next.
std::vector<UV_Vector> bezier_square() {
  std::vector<UV_Vector> q;
  const UV_Vector corners[] = {P(-1, -1), P(1, -1), P(1, 1), P(-1, 1), P(-1, -1)};
  for (int e = 0; e < 4; e++)
    for (int k = 0; k < 4; k++) {
      // f takes the values 0, 1/3, 2/3 and 1, so the first side gets x = -1, -1/3, 1/3, 1 at z =
      // -1.
      const double f = k / 3.0;
      q.push_back(P(corners[e][0] + f * (corners[e + 1][0] - corners[e][0]),
                    corners[e][1] + f * (corners[e + 1][1] - corners[e][1])));
    }
  return q;
}
// Two closed outlines in one list, each ended by repeating its own first point. Both run in the
// same direction, so the hole comes from counting crossings and not from an opposite winding.
const std::vector<UV_Vector> SQUARE_TUBE = {P(-2, -2), P(2, -2), P(2, 2),  P(-2, 2), P(-2, -2),
                                            P(-1, -1), P(1, -1), P(1, 1), P(-1, 1), P(-1, -1)};

// Counts the top height as inside, while Inside_Object leaves y = 2 out. The depth at which a ray
// crosses the face is the same either way.
bool in_box(const Vector& p) { return std::fabs(p[X]) <= 1 && std::fabs(p[Z]) <= 1 && p[Y] >= 0 && p[Y] <= 2; }
// The strict comparison for the hole keeps the inner wall itself in the solid.
bool in_tube(const Vector& p) {
  return std::fabs(p[X]) <= 2 && std::fabs(p[Z]) <= 2 && !(std::fabs(p[X]) < 1 && std::fabs(p[Z]) < 1) && p[Y] >= 0 &&
         p[Y] <= 2;
}
// A conic sweep scales the outline by the height, so at y = 0.5 the square reaches from -0.5 to
// 0.5. The apex at y = 0 is left out.
bool in_pyramid(const Vector& p) {
  return p[Y] > 0 && p[Y] <= 1 && std::fabs(p[X]) <= p[Y] && std::fabs(p[Z]) <= p[Y];
}

class PrismShape : public MadeObjectsTest {};

struct Probe {
  const char* name;
  Vector origin, direction;
};

// Each outline meets each probe, and the expected depths come from a plain point test that shares
// no code with the prism. The probe along x, for example, crosses the box at depths 4 and 6, the
// tube at 3, 4, 6 and 7, and the pyramid, which is 0.7 wide to each side at y = 0.7, at 4.3 and
// 5.7.
TEST_F(PrismShape, OutlinesMeetRaysWhereTheirSolidsDo) {
  const std::vector<UV_Vector> bezier = bezier_square();
  struct Kind {
    const char* name;
    int32_t spline, sweep;
    const std::vector<UV_Vector>* points;
    double h1, h2;
    bool sturm;
    std::function<bool(const Vector&)> inside;
  } kinds[] = {
      {"linear box", LINEAR_SPLINE, LINEAR_SWEEP, &SQUARE, 0, 2, false, in_box},
      {"bezier box", BEZIER_SPLINE, LINEAR_SWEEP, &bezier, 0, 2, false, in_box},
      {"bezier box sturm", BEZIER_SPLINE, LINEAR_SWEEP, &bezier, 0, 2, true, in_box},
      {"square tube", LINEAR_SPLINE, LINEAR_SWEEP, &SQUARE_TUBE, 0, 2, false, in_tube},
      {"pyramid", LINEAR_SPLINE, CONIC_SWEEP, &SQUARE, 0, 1, false, in_pyramid},
      {"bezier pyramid", BEZIER_SPLINE, CONIC_SWEEP, &bezier, 0, 1, true, in_pyramid},
  };
  // The probe from inside starts within the box and the pyramid but in the hole of the tube. The
  // last two miss every solid here, so both depth lists must be empty for them.
  const Probe probes[] = {
      {"along x", Vec(-5, 0.7, 0.3), Vec(1, 0, 0)},
      {"along z", Vec(0.2, 0.6, -5), Vec(0, 0, 1)},
      {"along z through the tube wall", Vec(1.5, 0.5, -5), Vec(0, 0, 1)},
      {"down the axis", Vec(0.2, 5, 0.1), Vec(0, -1, 0)},
      {"down through the tube wall", Vec(1.5, 5, -1.5), Vec(0, -1, 0)},
      {"slanted", Vec(-4, 3, 0.4), Vec(4, -2.5, 0.3)},
      {"slanted upwards", Vec(0.3, -2, -4), Vec(0.1, 1.1, 4)},
      {"from inside", Vec(0.5, 0.8, 0.6), Vec(1, 0.3, -0.4)},
      {"above the slab", Vec(-5, 3, 0), Vec(1, 0, 0)},
      {"beside", Vec(-5, 0.5, 2.5), Vec(1, 0, 0)},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Prism* prism = keep(make_prism(kind.spline, kind.sweep, kind.h1, kind.h2, *kind.points, kind.sturm));
    for (const Probe& probe : probes) {
      SCOPED_TRACE(probe.name);
      const Ray ray = Make_Ray(probe.origin, probe.direction);
      // Equal depths are merged because two neighbouring surfaces can both report a point they
      // share, where the point test sees a single crossing. The solid is walked with the origin
      // and direction stored in the ray, so both sides measure depth in the same unit.
      Expect_Depths(Merge_Equal_Depths(Hit_Depths(prism, ray)), Boundary_Crossings(kind.inside, ray.Origin, ray.Direction));
    }
  }
}

// A point is inside when a line from it crosses the outline an odd number of times. From the
// middle of the tube the line meets the inner and the outer wall, two crossings, so the point is
// outside; from x = 1.5 it meets an odd number.
TEST_F(PrismShape, InsideIsTheOutlinesParity) {
  Prism* box = keep(make_prism(LINEAR_SPLINE, LINEAR_SWEEP, 0, 2, SQUARE));
  Prism* tube = keep(make_prism(LINEAR_SPLINE, LINEAR_SWEEP, 0, 2, SQUARE_TUBE));
  Prism* pyramid = keep(make_prism(LINEAR_SPLINE, CONIC_SWEEP, 0, 1, SQUARE));
  // A diamond: lines through its side vertices pass a vertex shared by two pieces.
  Prism* diamond = keep(make_prism(LINEAR_SPLINE, LINEAR_SWEEP, 0, 1, {P(1, 0), P(0, 1), P(-1, 0), P(0, -1), P(1, 0)}));
  // The diamond's points have z = 0, level with its vertices at x = 1 and x = -1. A vertex counted
  // for both of its pieces, or for neither, would flip the answer. The pyramid's point at x = 0.6
  // fails because the square reaches just 0.5 at that height.
  struct Case {
    Prism* prism;
    Vector point;
    bool inside;
  } cases[] = {
      {box, Vec(0, 1, 0), true},        {box, Vec(0.9, 1.9, -0.9), true}, {box, Vec(1.1, 1, 0), false},
      {box, Vec(0, 2.1, 0), false},     {box, Vec(0, 2, 0), false},  // the top height is outside
      {tube, Vec(0, 1, 0), false},      {tube, Vec(1.5, 1, 0), true},     {tube, Vec(0, 1, -1.5), true},
      {pyramid, Vec(0, 0.5, 0), true},  {pyramid, Vec(0.6, 0.5, 0), false}, {pyramid, Vec(0, 0, 0), false},
      {diamond, Vec(-0.5, 0.5, 0), true}, {diamond, Vec(0.5, 0.5, 0), true}, {diamond, Vec(1.5, 0.5, 0), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Inside_Object(c.point, c.prism) != 0, c.inside) << c.point[X] << "," << c.point[Y] << "," << c.point[Z];
  // Inversion swaps the answer on both sides: the middle is now outside, and a point above the top
  // is inside.
  Invert_Object(box);
  EXPECT_FALSE(Inside_Object(Vec(0, 1, 0), box));
  EXPECT_TRUE(Inside_Object(Vec(0, 3, 0), box));
}

TEST_F(PrismShape, WallNormalsPointOutOfACounterClockwiseOutline) {
  Prism* prism = keep(make_prism(LINEAR_SPLINE, LINEAR_SWEEP, 0, 2, SQUARE));
  // Every ray starts outside the box, so its nearest hit is the face it enters by. For the last
  // one that is the lower cap, whose normal points into the solid.
  struct Case {
    Vector origin, direction, normal;
  } cases[] = {
      {Vec(-5, 1, 0.2), Vec(1, 0, 0), Vec(-1, 0, 0)},
      {Vec(5, 1, 0.2), Vec(-1, 0, 0), Vec(1, 0, 0)},
      {Vec(0.1, 1, -5), Vec(0, 0, 1), Vec(0, 0, -1)},
      {Vec(0.1, 5, 0.3), Vec(0, -1, 0), Vec(0, 1, 0)},
      {Vec(0.1, -5, 0.3), Vec(0, 1, 0), Vec(0, 1, 0)},  // both caps report +y
  };
  for (const Case& c : cases) {
    std::vector<Intersection> hits = All_Hits(prism, Make_Ray(c.origin, c.direction));
    ASSERT_FALSE(hits.empty());
    // The nearest hit is searched for, so the test does not depend on the order in which hits are
    // reported. The assertion before it matters, because an empty list would give an iterator that
    // can't be dereferenced.
    Intersection& first = *std::min_element(hits.begin(), hits.end(),
                                            [](const auto& a, const auto& b) { return a.Depth < b.Depth; });
    Expect_Vector_Near(Normal_Of(prism, first), c.normal, 1e-9);
  }
  // A pyramid face leans towards the axis: the face x = y has the normal (1, -1, 0) / sqrt 2.
  Prism* pyramid = keep(make_prism(LINEAR_SPLINE, CONIC_SWEEP, 0, 1, SQUARE));
  // At y = 0.5 the ray meets the face x = y at x = 0.5, depth 4.5, before the opposite face at
  // depth 5.5.
  std::vector<Intersection> hits = All_Hits(pyramid, Make_Ray(Vec(5, 0.5, 0.1), Vec(-1, 0, 0)));
  ASSERT_FALSE(hits.empty());
  Intersection& first =
      *std::min_element(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.Depth < b.Depth; });
  Expect_Vector_Near(Normal_Of(pyramid, first), Vec(1 / std::sqrt(2.0), -1 / std::sqrt(2.0), 0), 1e-9);
}

TEST_F(PrismShape, BoundsTransformsAndCopies) {
  // This prism is not handed to keep, because the test destroys it itself further down while its
  // copy is still in use.
  Prism* prism = make_prism(LINEAR_SPLINE, LINEAR_SWEEP, 0, 2, SQUARE);
  Expect_Vector_Near(Box_Lower(prism->BBox), Vec(-1, 0, -1), 0);
  Expect_Vector_Near(Box_Upper(prism->BBox), Vec(1, 2, 1), 0);
  // The pyramid's box takes the outline at the larger height, 1, where the square has its full
  // size; at 0.5 it is half as wide.
  Prism* pyramid = keep(make_prism(LINEAR_SPLINE, CONIC_SWEEP, 0.5, 1, SQUARE));
  Expect_Vector_Near(Box_Lower(pyramid->BBox), Vec(-1, 0.5, -1), 0);
  Expect_Vector_Near(Box_Upper(pyramid->BBox), Vec(1, 1, 1), 0);
  // The scale stretches x to -2..2, the quarter turn moves that extent onto z, and the translation
  // makes it 8..12. In any other order the final box would differ.
  Scale(prism, Vec(2, 1, 1));
  Rotate(prism, Vec(0, 90, 0));  // x goes to -z
  Translate(prism, Vec(0, 0, 10));
  Expect_Vector_Near(Box_Lower(prism->BBox), Vec(-1, 0, 8), 1e-5);
  Expect_Vector_Near(Box_Upper(prism->BBox), Vec(1, 2, 12), 1e-5);
  auto* copy = keep(static_cast<Prism*>(Copy_Object(prism)));
  // Copies share the computed outline and count its users, but each has its own prism_hits array.
  // Destroying the original must therefore lower the count and leave the outline alive for the
  // copy, which the ray and the inside tests then use.
  EXPECT_EQ(copy->data, prism->data);
  EXPECT_NE(copy->prism_hits, prism->prism_hits);
  EXPECT_EQ(prism->data->users, 2);
  Destroy_Object_List(prism);
  EXPECT_EQ(copy->data->users, 1);
  Expect_Depths(Merge_Equal_Depths(Hit_Depths(copy, Make_Ray(Vec(0, 1, 0), Vec(0, 0, 1)))), {8, 12});
  EXPECT_TRUE(Inside_Object(Vec(0.5, 1, 11.5), copy));
  // x = 1.5 would be inside if the stretch still lay along x; after the turn x reaches just 1.
  EXPECT_FALSE(Inside_Object(Vec(1.5, 1, 10), copy));
}

TEST_F(PrismShape, CountsTestsAndHitsOnItsLines) {
  Prism* prism = keep(make_prism(LINEAR_SPLINE, LINEAR_SWEEP, 0, 2, SQUARE));
  clear_stats(Stats);
  EXPECT_FALSE(Hit_Depths(prism, Make_Ray(Vec(-5, 1, 0.2), Vec(1, 0, 0))).empty());
  // The second ray starts at the same point but heads away, so it fails at the prism's own box and
  // no wall is tested for it.
  EXPECT_TRUE(Hit_Depths(prism, Make_Ray(Vec(-5, 1, 0.2), Vec(-1, 0, 0))).empty());
  EXPECT_EQ(Stats[Ray_Prism_Tests], 2);
  EXPECT_EQ(Stats[Ray_Prism_Tests_Succeeded], 1);
  // The prism's box for both rays, then each of its four walls for the first.
  EXPECT_EQ(Stats[Prism_Bound_Tests], 2 + 4);
  EXPECT_EQ(Stats[Prism_Bound_Tests_Succeeded], 1 + 2);  // the box, the two walls across the ray
}

// ---------------------------------------------------------------------------------------
// The statement.

class PrismStatement : public StatementTest {};

TEST_F(PrismStatement, ReadsKindsHeightsPointsAndClosesOutlines) {
  // closed is false just for the row with the word open, although its points do close: the flag
  // follows the keyword, not the points. That row also gives its heights as 1, 0.5 and expects
  // them back in ascending order. segments counts pieces: three linear points gain a closing side
  // and make 3.
  struct Case {
    const char* text;
    int32_t spline, sweep;
    double h1, h2;
    int segments;
    bool closed, degenerate;
    const char* warning;
  } cases[] = {
      {"prism { 0, 1, 5, <-1,-1>, <1,-1>, <1,1>, <-1,1>, <-1,-1> }", LINEAR_SPLINE, LINEAR_SWEEP, 0, 1, 4, true, false,
       ""},
      {"prism { conic_sweep linear_spline 1, 0.5 5 <-1,-1> <1,-1> <1,1> <-1,1> <-1,-1> open sturm }", LINEAR_SPLINE,
       CONIC_SWEEP, 0.5, 1, 4, false, false, ""},
      {"prism { linear_spline 0, 1, 3, <0,0>, <1,0>, <0,1> }", LINEAR_SPLINE, LINEAR_SWEEP, 0, 1, 3, true, false,
       "t.kln:1: warning: Linear prism not closed. Closing it.\n"},
      {"prism { quadratic_spline 0, 1, 5, <0,0>, <1,0>, <1,1>, <0,1>, <0.5,0.5> }", QUADRATIC_SPLINE, LINEAR_SWEEP, 0,
       1, 3, true, true, "t.kln:1: warning: Prism not closed. Ignoring it.\n"},
      {"prism { quadratic_spline 0, 1, 6, <0,-1>, <1,0>, <0,1>, <-1,0>, <1,0>, <0,1> }", QUADRATIC_SPLINE,
       LINEAR_SWEEP, 0, 1, 3, true, false, ""},
      {"prism { cubic_spline 0, 1, 7, <0,-1>, <1,0>, <0,1>, <-1,0>, <1,0>, <0,1>, <-1,0> }", CUBIC_SPLINE,
       LINEAR_SWEEP, 0, 1, 3, true, false, ""},
      {"prism { bezier_spline linear_sweep 0, 1, 4, <0,0>, <1,0>, <1,1>, <0,0> }", BEZIER_SPLINE, LINEAR_SWEEP, 0, 1,
       1, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The warning text piles up over the cases, so each case compares just what was added after
    // this mark.
    const std::string before = warnings();
    auto* prism = static_cast<Prism*>(parse(c.text));
    ASSERT_NE(prism, nullptr);
    EXPECT_EQ(prism->Methods, &Prism_Methods);
    EXPECT_EQ(prism->spline_type, c.spline);
    EXPECT_EQ(prism->sweep_type, c.sweep);
    EXPECT_EQ(prism->height1, c.h1);
    EXPECT_EQ(prism->height2, c.h2);
    EXPECT_EQ(prism->number, c.segments);
    EXPECT_EQ((prism->Flags & CLOSED_FLAG) != 0, c.closed);
    EXPECT_EQ((prism->Flags & DEGENERATE_FLAG) != 0, c.degenerate);
    EXPECT_EQ(warnings().substr(before.size()), c.warning);
    // An ignored prism is still returned as an object, so it must behave as empty: no ray hits it
    // and no point is inside.
    if (c.degenerate) {
      EXPECT_TRUE(Hit_Depths(prism, Make_Ray(Vec(0.5, 5, 0.5), Vec(0, -1, 0))).empty());
      EXPECT_FALSE(Inside_Object(Vec(0.5, 0.5, 0.5), prism));
      Free_Istacks();
    }
    Destroy_Object_List(prism);
  }
}

TEST_F(PrismStatement, BadCountsAreFatal) {
  // The Bezier rows refuse 5, which is not a multiple of four, and also 0, which is one. The last
  // row has the six points that the cubic count check demands, and fails later with a different
  // message.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"prism { 0, 1, 2, <0,0>, <1,0> }", "Prism with linear splines must have at least three points."},
      {"prism { quadratic_spline 0, 1, 4, <0,0>, <1,0>, <1,1>, <0,0> }",
       "Prism with quadratic splines must have at least five points."},
      {"prism { cubic_spline 0, 1, 5, <0,0>, <1,0>, <1,1>, <0,1>, <0,0> }",
       "Prism with cubic splines must have at least six points."},
      {"prism { bezier_spline 0, 1, 5, <0,0>, <1,0>, <1,1>, <0,1>, <0,0> }",
       "Prism with Bezier splines must have four points per segment."},
      {"prism { bezier_spline 0, 1, 0 }", "Prism with Bezier splines must have four points per segment."},
      // Closed by its last point, with no control point after it to end the piece.
      {"prism { cubic_spline 0, 1, 6, <0,0>, <1,0>, <1,1>, <0,1>, <0,0>, <1,0> }", "Too few points in prism.\n"},
  };
  for (const Case& c : cases) expect_fatal(c.text, c.message);
}

// ---------------------------------------------------------------------------------------
// A render: the default camera at the origin looks along +z.

constexpr int SIZE = 48;

void place_prism() {
  // The box from (-2, -1.5, 8) to (2, 1.5, 12).
  Prism* prism = make_prism(LINEAR_SPLINE, LINEAR_SWEEP, -1.5, 1.5, SQUARE);
  // The scale comes before the move; the other way round it would double the 10 as well and put
  // the centre at z = 20.
  Scale(prism, Vec(2, 1, 2));
  Translate(prism, Vec(0, 0, 10));
  Frame.objects = prism;
  Give_White_Textures(Frame.objects);
}

TEST(PrismRender, SilhouetteIsTheBoxes) {
  Check_Placed_Silhouette(place_prism, SIZE, [&](const Vector& d) {
    // Seen when the ray from the origin passes the box grown by g on every side.
    auto seen = [&](double g) {
      // lo starts at 0, so a part of the box behind the origin can't count as seen.
      double lo = 0, hi = 1e30;
      const double a[3] = {-2 - g, -1.5 - g, 8 - g}, b[3] = {2 + g, 1.5 + g, 12 + g};
      for (int k = 0; k < 3; k++) {
        // A ray with no component on this axis stays at 0 there, so it passes if the slab contains
        // 0 and misses otherwise. Dividing by the zero would give no usable range.
        if (d[k] == 0) {
          if (0 < a[k] || 0 > b[k]) return false;
          continue;
        }
        double t1 = a[k] / d[k], t2 = b[k] / d[k];
        // A negative component meets the far side first, so the two distances are put in order
        // before the ranges are intersected.
        if (t1 > t2) std::swap(t1, t2);
        lo = std::max(lo, t1), hi = std::min(hi, t2);
      }
      return lo <= hi;
    };
    const bool expect = seen(0);
    // Pixels whose answer changes when the box shrinks or grows by 0.02 are too close to the
    // outline to judge. On the right side that covers directions with x / z from about 1.98 / 8.02
    // = 0.247 to 2.02 / 7.98 = 0.253.
    if (seen(-0.02) != expect || seen(0.02) != expect) return EDGE;
    return expect ? HIT : MISS;
  });
}

// ---------------------------------------------------------------------------------------
// A scene file: a declared shape placed twice through object statements, seen by an
// orthographic camera whose pixel (x, y) looks along +z from (x / 4 - 2, (15 - y) / 4 - 2).

TEST(PrismScene, DeclaredShapeIsPlacedTwice) {
  // The quarter turn about x lays the prism's height along z, so the camera looks straight at the
  // unit square of its outline.
  Check_Declared_Shape_Placed_Twice("prism { 0, 1, 5, <-0.5,-0.5>, <0.5,-0.5>, <0.5,0.5>, <-0.5,0.5>, <-0.5,-0.5> rotate x*-90");
}

}  // namespace
