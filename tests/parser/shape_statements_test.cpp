// The statements of the first shapes and of CSG, read from scene text through the
// tokenizer and the expression parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../shapes/shape_checks.h"
#include "../shapes/shape_support.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/random_streams.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "scene_host.h"
#include "shapes/box.h"
#include "shapes/csg.h"
#include "shapes/plane.h"
#include "shapes/quadric.h"
#include "shapes/sphere.h"

namespace {

// The shapes' statement fixture: the engine's one-time state is made afresh for each test
// and released after it; every test must leave nothing else behind.
class ShapeStatement : public StatementTest {};

// Taking the base type lets each test pass its own shape pointer without a cast.
void destroy(SceneObject* object) { Destroy_Object_List(object); }

TEST_F(ShapeStatement, SphereReadsCentreAndRadius) {
  // The second text drops the comma and the spaces: both spellings must give the same sphere.
  for (const char* text : {"sphere { <1,2,3>, 4 }", "sphere{<1,2,3> 4}"}) {
    // The static_cast checks nothing at run time; the comparison of Methods below is what shows
    // that the statement built a Sphere.
    auto* s = static_cast<Sphere*>(parse(text));
    ASSERT_NE(s, nullptr) << text;
    EXPECT_EQ(s->Methods, &Sphere_Methods);
    Expect_Vector_Near(s->Center, Vec(1, 2, 3), 0);
    EXPECT_EQ(s->Radius, 4);
    // The box is the centre minus and plus the radius: 1 - 4 = -3 up to 1 + 4 = 5 on x, and
    // likewise on y and z.
    Expect_Vector_Near(Box_Lower(s->BBox), Vec(-3, -2, -1), 0);
    Expect_Vector_Near(Box_Upper(s->BBox), Vec(5, 6, 7), 0);
    destroy(s);
  }
  // No check of the radius: zero and negative radii are taken as written.
  auto* s = static_cast<Sphere*>(parse("sphere { 0, -1 }"));
  EXPECT_EQ(s->Radius, -1);
  destroy(s);
  EXPECT_TRUE(warnings().empty());
}

// The corners are sorted axis by axis, not swapped as whole points. Here x (2, -2) and z (11, 9)
// change places while y (-2, 2) is already in order, so neither written corner survives intact.
TEST_F(ShapeStatement, BoxPutsTheCornersInOrder) {
  auto* b = static_cast<Box*>(parse("box { <2,-2,11>, <-2,2,9> }"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Methods, &Box_Methods);
  Expect_Vector_Near(b->Corner1, Vec(-2, -2, 9), 0);
  Expect_Vector_Near(b->Corner2, Vec(2, 2, 11), 0);
  Expect_Vector_Near(Box_Lower(b->BBox), Vec(-2, -2, 9), 0);
  destroy(b);
  // Equal z values are kept as they are: a box of no thickness is accepted and not widened.
  auto* flat = static_cast<Box*>(parse("box { <-2,-2,10> <2,2,10> }"));
  Expect_Vector_Near(flat->Corner1, Vec(-2, -2, 10), 0);
  Expect_Vector_Near(flat->Corner2, Vec(2, 2, 10), 0);
  destroy(flat);
}

// The normal <0,2,0> is scaled to length 1, but the distance is not divided by that length: 1 only
// changes sign and is stored as -1. The inside is the side the normal points away from, here y
// below 1, so 0.5 is inside and 1.5 is outside.
TEST_F(ShapeStatement, PlaneNormalisesAndNegatesTheDistance) {
  auto* p = static_cast<Plane*>(parse("plane { <0,2,0>, 1 }"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Methods, &Plane_Methods);
  Expect_Vector_Near(p->Normal_Vector, Vec(0, 1, 0), 0);
  EXPECT_EQ(p->Distance, -1);
  EXPECT_TRUE(Inside_Object(Vec(0, 0.5, 0), p));
  EXPECT_FALSE(Inside_Object(Vec(0, 1.5, 0), p));
  // A plane has no end along x, so its box gets a huge finite length instead of a fitted one.
  EXPECT_EQ(p->BBox.Lengths[0], 2e10f);
  destroy(p);
}

TEST_F(ShapeStatement, DegeneratePlaneNormalIsFatal) {
  // A zero vector cannot be scaled to length 1, so the statement ends in a fatal error. The parse
  // yields no object, and there is nothing to destroy here.
  const std::string text = Fatal_Text_Of([this] { parse("plane { <0,0,0>, 1 }"); });
  engine_blocks_ = 0;  // the exit released the engine's one-time state too
  EXPECT_NE(text.find("t.kln:1: error: Degenerate plane normal."), std::string::npos) << text;
}

TEST_F(ShapeStatement, QuadricReadsItsTenCoefficientsAndBoxesItself) {
  // These coefficients mean x² + y² + z² - 4 = 0, a sphere of radius 2 about the origin, hence the
  // box from -2 to 2. The box is calculated from the equation, so it is compared with a small
  // tolerance, unlike the terms that are read.
  auto* q = static_cast<Quadric*>(parse("quadric { <1,1,1>, <0,0,0>, <0,0,0>, -4 }"));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Methods, &Quadric_Methods);
  Expect_Vector_Near(q->Square_Terms, Vec(1, 1, 1), 0);
  EXPECT_EQ(q->Constant, -4);
  Expect_Vector_Near(Box_Lower(q->BBox), Vec(-2, -2, -2), 1e-6);
  Expect_Vector_Near(Box_Upper(q->BBox), Vec(2, 2, 2), 1e-6);
  destroy(q);
  // Ten different values make a swap between the groups show up, which the mostly equal numbers of
  // the first quadric would hide.
  auto* g = static_cast<Quadric*>(parse("quadric { <1,2,3> <4,5,6> <7,8,9> 10 }"));
  Expect_Vector_Near(g->Mixed_Terms, Vec(4, 5, 6), 0);
  Expect_Vector_Near(g->Terms, Vec(7, 8, 9), 0);
  EXPECT_EQ(g->Constant, 10);
  destroy(g);
}

// Each keyword is told apart by its method table and by whether the children after the first are
// inverted. Difference shares the intersection's table, so only the inversion separates the two: A
// minus B is A intersected with the outside of B.
TEST_F(ShapeStatement, CsgStatementsChooseTheirKindAndKeepChildrenReversed) {
  struct Case {
    const char* keyword;
    const ObjectMethods* methods;
    bool second_inverted;
  } cases[] = {{"union", &CSG_Union_Methods, false},
               {"intersection", &CSG_Intersection_Methods, false},
               {"difference", &CSG_Intersection_Methods, true},
               {"merge", &CSG_Merge_Methods, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    auto* csg = static_cast<CSG*>(
        parse(std::string(c.keyword) + " { sphere { <0,0,0>, 2 } box { <0,0,0>, <3,3,3> } plane { y, 1 } }"));
    ASSERT_NE(csg, nullptr);
    EXPECT_EQ(csg->Methods, c.methods);
    // The children in reverse scene order: plane, box, sphere.
    SceneObject* first = csg->Children;
    // These are ASSERTs because the lines below follow the Sibling links; a short list must end
    // the test before a null is read.
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->Sibling, nullptr);
    ASSERT_NE(first->Sibling->Sibling, nullptr);
    EXPECT_EQ(first->Methods, &Plane_Methods);
    EXPECT_EQ(first->Sibling->Methods, &Box_Methods);
    EXPECT_EQ(first->Sibling->Sibling->Methods, &Sphere_Methods);
    for (SceneObject* child = first; child != nullptr; child = child->Sibling) EXPECT_TRUE(child->Type & CHILD_OBJECT);
    // A difference inverts the box (its flag) and the plane (its equation).
    EXPECT_EQ((first->Sibling->Flags & INVERTED_FLAG) != 0, c.second_inverted);
    // The child is plane { y, 1 }, whose normal has y = 1; inverting it turns the normal round to
    // -1.
    EXPECT_EQ(static_cast<Plane*>(first)->Normal_Vector[Y], c.second_inverted ? -1 : 1);
    // The sphere is written first, so it is the body the others are cut from and keeps its inside
    // in all four kinds.
    EXPECT_EQ(first->Sibling->Sibling->Flags & INVERTED_FLAG, 0u);
    destroy(csg);
  }
  EXPECT_TRUE(warnings().empty()) << warnings();
}

// The sphere alone spans x from -2 to 2 and z from 8 to 12. The plane keeps x up to 0, so only the
// upper x of the box moves, from 2 to 0.
TEST_F(ShapeStatement, IntersectionOfSphereAndPlaneIsBoxedAtThePlane) {
  auto* csg = static_cast<CSG*>(parse("intersection { sphere { <0,0,10>, 2 } plane { x, 0 } }"));
  Expect_Vector_Near(Box_Lower(csg->BBox), Vec(-2, -2, 8), 1e-6);
  Expect_Vector_Near(Box_Upper(csg->BBox), Vec(0, 2, 12), 1e-6);
  destroy(csg);
}

TEST_F(ShapeStatement, FewerThanTwoChildrenWarnFromVersionOnePointFiveOn) {
  const std::string few = "t.kln:1: warning: Should have at least 2 objects in csg.\n";
  destroy(parse("union { sphere { 0, 1 } }"));
  EXPECT_EQ(warnings(), few);
  // The second argument is the language version the text is parsed under. The warning text piles
  // up over the whole test, so finding a single copy of it afterwards proves that neither 100 nor
  // 150 added one.
  destroy(parse("union { sphere { 0, 1 } }", 100));
  destroy(parse("union { sphere { 0, 1 } }", 150));  // a level-150 warning needs a later version
  EXPECT_EQ(warnings(), few);
  // No child at all: lights only, and a union or merge has no box to take.
  auto* empty = static_cast<CSG*>(parse("merge { }"));
  EXPECT_TRUE(empty->Type & LIGHTS_ONLY_OBJECT);
  // The first copy comes from the union at the top of the test; the empty merge adds the second
  // and then the box warning.
  EXPECT_EQ(warnings(), few + few + "Degenerate CSG bounding box (not used!).\n");
  destroy(empty);
}

// The old keyword still gives a full union; the warning is the only difference, and two children
// keep the warning about too few objects out of the text.
TEST_F(ShapeStatement, CompositeIsAUnionWithAWarning) {
  auto* csg = static_cast<CSG*>(parse("composite { sphere { 0, 1 } sphere { x, 1 } }"));
  ASSERT_NE(csg, nullptr);
  EXPECT_EQ(csg->Methods, &CSG_Union_Methods);
  EXPECT_EQ(warnings(), "t.kln:1: warning: Use union instead of composite.\n");
  destroy(csg);
}

// The boxes span 0 to 1 and 2 to 3 on each axis, so their overlap would run from 2 down to 1. The
// statement warns about that and still finishes.
TEST_F(ShapeStatement, DisjointIntersectionWarnsOfItsBox) {
  destroy(parse("intersection { box { <0,0,0>, <1,1,1> } box { <2,2,2>, <3,3,3> } }"));
  EXPECT_EQ(warnings(), "Degenerate CSG bounding box (not used!).\n");
}

// The box starts at z = 0.5 and is cut from the two joined spheres. The origin lies in the first
// sphere and in front of the box, so it stays inside; <0,0,1> is the centre of the second sphere
// but lies in the box, so it is removed.
TEST_F(ShapeStatement, NestedCsgParsesInside) {
  auto* csg = static_cast<CSG*>(
      parse("difference { union { sphere { <0,0,0>, 1 } sphere { <0,0,1>, 1 } } box { <-5,-5,0.5>, <5,5,5> } }"));
  ASSERT_NE(csg, nullptr);
  // The subtracted box comes first because children are held in reverse scene order; the nested
  // union remains one child with its own list.
  EXPECT_EQ(csg->Children->Methods, &Box_Methods);
  EXPECT_EQ(csg->Children->Sibling->Methods, &CSG_Union_Methods);
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 0), csg));
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 1), csg));
  destroy(csg);
}

}  // namespace
