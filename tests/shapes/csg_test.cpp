// Constructive solid geometry: which child hits each kind keeps, inside tests, De Morgan
// inversion, transformations passed to the children, the boxes and the statement's
// handling of its children.
#include <gtest/gtest.h>

#include <cmath>

#include "core/statistics.h"
#include "shape_support.h"
#include "shapes/box.h"
#include "shapes/csg.h"
#include "shapes/plane.h"
#include "shapes/quadric.h"
#include "shapes/sphere.h"

namespace {

class CSGTest : public ShapeTest {};

Plane* plane(const Vector& normal, double distance) {
  Plane* p = Create_Plane();
  VNormalize(p->Normal_Vector, normal);
  p->Distance = -distance;
  return p;
}

// Builds a CSG object as the statement does: children in scene order.
CSG* build(int kind_bits, std::initializer_list<SceneObject*> children) {
  CSG* csg = (kind_bits & CSG_UNION_TYPE)   ? Create_CSG_Union()
             : (kind_bits & CSG_MERGE_TYPE) ? Create_CSG_Merge()
                                            : Create_CSG_Intersection();
  int n = 0;
  for (SceneObject* child : children) Add_CSG_Child(csg, child, kind_bits, ++n);
  Mark_CSG_Lights_Only(csg);
  Compute_CSG_BBox(csg);
  return csg;
}
constexpr int UNION = 1, INTERSECTION = 2, DIFFERENCE = 6, MERGE = 8;

void destroy(SceneObject* object) { Destroy_Object_List(object); }

bool infinite(const BBox& b) {
  for (int a = 0; a < 3; a++)
    if (b.Lower_Left[a] != -1e10f || b.Lengths[a] != 2e10f) return false;
  return true;
}

const Ray ALONG_Z = Make_Ray(Vec(0, 0, -10), Vec(0, 0, 1));

TEST_F(CSGTest, ConstructorsSetTheCompoundBitAndTheirTables) {
  CSG* u = Create_CSG_Union();
  CSG* m = Create_CSG_Merge();
  CSG* i = Create_CSG_Intersection();
  EXPECT_EQ(u->Methods, &CSG_Union_Methods);
  EXPECT_EQ(m->Methods, &CSG_Merge_Methods);
  EXPECT_EQ(i->Methods, &CSG_Intersection_Methods);
  for (CSG* c : {u, m, i}) {
    EXPECT_EQ(c->Type, COMPOUND_OBJECT);
    EXPECT_EQ(c->Children, nullptr);
    EXPECT_EQ(c->Methods->Normal, nullptr);
    EXPECT_TRUE(infinite(c->BBox));
  }
  EXPECT_EQ(u->Split_Union, 1);
  EXPECT_EQ(m->Split_Union, 0);
  destroy(u);
  destroy(m);
  destroy(i);
}

TEST_F(CSGTest, ChildrenAreMarkedListedInReverseAndLendTheirBits) {
  Sphere* a = sphere(Vec(0, 0, 0), 1);
  Sphere* b = sphere(Vec(1, 0, 0), 1);
  Sphere* c = sphere(Vec(2, 0, 0), 1);
  b->Type |= TEXTURED_OBJECT | STURM_OK_OBJECT;
  CSG* u = build(UNION, {a, b, c});
  EXPECT_EQ(u->Children, c);
  EXPECT_EQ(c->Sibling, b);
  EXPECT_EQ(b->Sibling, a);
  EXPECT_EQ(a->Sibling, nullptr);
  for (SceneObject* s : {static_cast<SceneObject*>(a), static_cast<SceneObject*>(b), static_cast<SceneObject*>(c)})
    EXPECT_TRUE(s->Type & CHILD_OBJECT);
  EXPECT_EQ(u->Type, COMPOUND_OBJECT | TEXTURED_OBJECT);  // only patch, textured, motion-blur bits
  EXPECT_FALSE(u->Type & LIGHTS_ONLY_OBJECT);
  destroy(u);
}

TEST_F(CSGTest, DifferenceInvertsTheLaterChildrenAndPatchesAreReported) {
  Sphere* a = sphere(Vec(0, 0, 0), 1);
  Sphere* b = sphere(Vec(1, 0, 0), 1);
  Sphere* c = sphere(Vec(2, 0, 0), 1);
  CSG* d = Create_CSG_Intersection();
  EXPECT_FALSE(Add_CSG_Child(d, a, DIFFERENCE, 1));
  c->Type |= PATCH_OBJECT;
  EXPECT_FALSE(Add_CSG_Child(d, b, DIFFERENCE, 2));
  EXPECT_TRUE(Add_CSG_Child(d, c, DIFFERENCE, 3));  // the statement warns, the child stays
  EXPECT_EQ(a->Flags & INVERTED_FLAG, 0u);
  EXPECT_EQ(b->Flags & INVERTED_FLAG, INVERTED_FLAG);
  EXPECT_EQ(c->Flags & INVERTED_FLAG, INVERTED_FLAG);
  EXPECT_TRUE(d->Type & PATCH_OBJECT);
  Sphere* e = sphere(Vec(0, 0, 0), 1);
  e->Type |= PATCH_OBJECT;
  CSG* u = Create_CSG_Union();
  EXPECT_FALSE(Add_CSG_Child(u, e, UNION, 1));  // only intersection rules warn
  destroy(d);
  destroy(u);
}

TEST_F(CSGTest, LightsOnlyWhenEveryChildIsALightOrThereIsNone) {
  CSG* empty = Create_CSG_Union();
  Mark_CSG_Lights_Only(empty);
  EXPECT_TRUE(empty->Type & LIGHTS_ONLY_OBJECT);

  Sphere* a = sphere(Vec(0, 0, 0), 1);
  Sphere* b = sphere(Vec(1, 0, 0), 1);
  a->Type |= LIGHT_SOURCE_OBJECT;
  b->Type |= LIGHT_SOURCE_OBJECT;
  CSG* lights = build(UNION, {a, b});
  EXPECT_TRUE(lights->Type & LIGHTS_ONLY_OBJECT);

  Sphere* c = sphere(Vec(0, 0, 0), 1);
  c->Type |= LIGHT_SOURCE_OBJECT;
  CSG* mixed = build(UNION, {c, sphere(Vec(1, 0, 0), 1)});
  EXPECT_FALSE(mixed->Type & LIGHTS_ONLY_OBJECT);
  destroy(empty);
  destroy(lights);
  destroy(mixed);
}

// Two unit spheres at z = 0 and z = 1 along the z axis: surfaces at -1, 1 and 0, 2.
TEST_F(CSGTest, UnionShowsEverySurfaceMergeOnlyTheOuterOnes) {
  CSG* u = build(UNION, {sphere(Vec(0, 0, 0), 1), sphere(Vec(0, 0, 1), 1)});
  CSG* m = build(MERGE, {sphere(Vec(0, 0, 0), 1), sphere(Vec(0, 0, 1), 1)});
  clear_stats(Stats);
  EXPECT_EQ(Hit_Depths(u, ALONG_Z), std::vector<double>({9, 10, 11, 12}));
  std::vector<double> merged = Hit_Depths(m, ALONG_Z);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_NEAR(merged[0], 9, 1e-12);
  EXPECT_NEAR(merged[1], 12, 1e-12);
  EXPECT_EQ(Stats[Ray_CSG_Union_Tests], 1);
  EXPECT_EQ(Stats[Ray_CSG_Union_Tests_Succeeded], 1);
  EXPECT_EQ(Stats[Ray_CSG_Merge_Tests], 1);
  EXPECT_EQ(Stats[Ray_CSG_Merge_Tests_Succeeded], 1);
  // The hits name the child that was hit.
  for (const Intersection& hit : All_Hits(u, ALONG_Z)) EXPECT_EQ(hit.Object->Methods, &Sphere_Methods);
  EXPECT_TRUE(All_Hits(u, Make_Ray(Vec(0, 5, -10), Vec(0, 0, 1))).empty());
  EXPECT_TRUE(All_Hits(m, Make_Ray(Vec(0, 5, -10), Vec(0, 0, 1))).empty());
  destroy(u);
  destroy(m);
}

TEST_F(CSGTest, IntersectionKeepsTheLensBetweenTwoSpheres) {
  CSG* i = build(INTERSECTION, {sphere(Vec(0, 0, 0), 1), sphere(Vec(0, 0, 1), 1)});
  clear_stats(Stats);
  std::vector<double> d = Hit_Depths(i, ALONG_Z);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NEAR(d[0], 10, 1e-12);
  EXPECT_NEAR(d[1], 11, 1e-12);
  EXPECT_EQ(Stats[Ray_CSG_Intersection_Tests], 1);
  EXPECT_EQ(Stats[Ray_CSG_Intersection_Tests_Succeeded], 1);
  EXPECT_TRUE(All_Hits(i, Make_Ray(Vec(0, 0.9, -10), Vec(0, 0, 1))).empty());  // beside the lens
  EXPECT_EQ(Stats[Ray_CSG_Intersection_Tests_Succeeded], 1);
  destroy(i);
}

// A box with a spherical bite out of its front face: sphere hits survive only inside the
// box, box hits only outside the sphere, and the hole shows the inside of the sphere.
TEST_F(CSGTest, DifferenceOfABoxAndASphere) {
  Sphere* bite = sphere(Vec(0, 0, -2), 1);
  CSG* d = build(DIFFERENCE, {box(Vec(-2, -2, -2), Vec(2, 2, 2)), bite});
  std::vector<Intersection> hits = All_Hits(d, ALONG_Z);
  ASSERT_EQ(hits.size(), 2u);
  Intersection nearest;
  ASSERT_TRUE(Intersect_Object(&nearest, d, &ALONG_Z));
  EXPECT_NEAR(nearest.Depth, 9, 1e-12);  // the bottom of the bite at z = -1
  EXPECT_EQ(nearest.Object, bite);
  Expect_Vector_Near(Normal_Of(d, nearest), Vec(0, 0, 1), 1e-12);  // facing into the hole
  std::vector<double> depths = Hit_Depths(d, ALONG_Z);
  EXPECT_NEAR(depths[1], 12, 1e-12);  // the back face of the box

  // Beside the bite the box's front face is there.
  EXPECT_EQ(Hit_Depths(d, Make_Ray(Vec(1.5, 1.5, -10), Vec(0, 0, 1))), std::vector<double>({8, 12}));
  // Inside: in the box and not in the bite.
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 0), d));
  EXPECT_FALSE(Inside_Object(Vec(0, 0, -1.5), d));
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 3), d));
  destroy(d);
}

TEST_F(CSGTest, UnionWithAClipPassesOnOnlyClippedHitsAndStampsThem) {
  CSG* u = build(UNION, {sphere(Vec(0, 0, 0), 1), sphere(Vec(0, 0, 1), 1)});
  Plane* clip = plane(Vec(0, 0, 1), 0.5);  // keeps z <= 0.5
  u->Clip = clip;
  std::vector<double> d = Hit_Depths(u, ALONG_Z);
  EXPECT_EQ(d, std::vector<double>({9, 10}));
  for (const Intersection& hit : All_Hits(u, ALONG_Z)) EXPECT_EQ(hit.Pointer, nullptr);
  // With cutaway textures the hits carry the CSG object.
  u->Flags |= MULTITEXTURE_FLAG;
  for (const Intersection& hit : All_Hits(u, ALONG_Z)) EXPECT_EQ(hit.Pointer, u);
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 1), u));  // clipped away
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 0.4), u));
  destroy(u);
}

TEST_F(CSGTest, UnionWithoutClipPassesChildHitsThroughUnstamped) {
  CSG* u = build(UNION, {sphere(Vec(0, 0, 0), 1)});
  u->Flags |= MULTITEXTURE_FLAG;
  Istack* stack = Take_Istack();
  stack->Entries[0].Pointer = nullptr;
  stack->Entries[1].Pointer = nullptr;
  ASSERT_TRUE(u->Methods->All_Intersections(u, &ALONG_Z, stack));
  ASSERT_EQ(stack->Top, 2u);
  EXPECT_EQ(stack->Entries[0].Pointer, nullptr);
  EXPECT_EQ(stack->Entries[1].Pointer, nullptr);
  stack->Top = 0;
  Return_Istack(stack);

  CSG* i = build(INTERSECTION, {sphere(Vec(0, 0, 0), 1), sphere(Vec(0, 0, 0), 2)});
  i->Flags |= MULTITEXTURE_FLAG;
  for (const Intersection& hit : All_Hits(i, ALONG_Z)) EXPECT_EQ(hit.Pointer, i);
  destroy(u);
  destroy(i);
}

TEST_F(CSGTest, ChildBoundsAreHonoured) {
  Sphere* child = sphere(Vec(0, 0, 0), 1);
  child->Bound = sphere(Vec(0, 5, 0), 0.5);  // a bound the ray never meets
  CSG* u = build(UNION, {child, sphere(Vec(0, 0, 3), 1)});
  EXPECT_EQ(Hit_Depths(u, ALONG_Z), std::vector<double>({12, 14}));
  destroy(u);
}

TEST_F(CSGTest, InsideRulesOfEachKind) {
  CSG* u = build(UNION, {sphere(Vec(0, 0, 0), 1), sphere(Vec(0, 0, 1.5), 1)});
  CSG* m = build(MERGE, {sphere(Vec(0, 0, 0), 1), sphere(Vec(0, 0, 1.5), 1)});
  CSG* i = build(INTERSECTION, {sphere(Vec(0, 0, 0), 1), sphere(Vec(0, 0, 1.5), 1)});
  CSG* empty = Create_CSG_Intersection();
  struct Case {
    Vector p;
    int in_union, in_intersection;
  } cases[] = {{Vec(0, 0, -0.5), 1, 0}, {Vec(0, 0, 0.75), 1, 1}, {Vec(0, 0, 2), 1, 0}, {Vec(0, 0, 5), 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Inside_Object(c.p, u), c.in_union);
    EXPECT_EQ(Inside_Object(c.p, m), c.in_union);
    EXPECT_EQ(Inside_Object(c.p, i), c.in_intersection);
    EXPECT_TRUE(Inside_Object(c.p, empty));  // no children: everywhere
  }
  destroy(u);
  destroy(m);
  destroy(i);
  destroy(empty);
}

TEST_F(CSGTest, InversionFollowsDeMorgan) {
  CSG* u = build(UNION, {sphere(Vec(0, 0, 0), 1), sphere(Vec(0, 0, 1.5), 1)});
  const Vector probes[] = {Vec(0, 0, -0.5), Vec(0, 0, 0.75), Vec(0, 0, 2), Vec(0, 0, 5)};
  int before[4];
  for (int k = 0; k < 4; k++) before[k] = Inside_Object(probes[k], u);

  Invert_Object(u);
  EXPECT_EQ(u->Methods, &CSG_Intersection_Methods);
  EXPECT_EQ(u->Flags & INVERTED_FLAG, INVERTED_FLAG);
  for (SceneObject* c = u->Children; c != nullptr; c = c->Sibling) EXPECT_EQ(c->Flags & INVERTED_FLAG, INVERTED_FLAG);
  for (int k = 0; k < 4; k++) EXPECT_EQ(Inside_Object(probes[k], u), !before[k]);
  // The inverted union shows the same four surfaces from the other side.
  EXPECT_EQ(Hit_Depths(u, ALONG_Z).size(), 2u);  // only the outer ones bound the complement

  Invert_Object(u);  // twice: a merge, not a union
  EXPECT_EQ(u->Methods, &CSG_Merge_Methods);
  EXPECT_EQ(u->Flags & INVERTED_FLAG, 0u);
  for (int k = 0; k < 4; k++) EXPECT_EQ(Inside_Object(probes[k], u), before[k]);

  CSG* d = build(DIFFERENCE, {sphere(Vec(0, 0, 0), 2), sphere(Vec(0, 0, 0), 1)});
  Invert_Object(d);  // a merge of the outside of the big sphere and the small one
  EXPECT_EQ(d->Methods, &CSG_Merge_Methods);
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 0), d));
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 1.5), d));
  EXPECT_TRUE(Inside_Object(Vec(0, 0, 3), d));
  destroy(u);
  destroy(d);
}

// Every transformation reaches the children; the CSG box is refitted, not rebuilt.
TEST_F(CSGTest, TransformationsMoveTheChildren) {
  CSG* d = build(DIFFERENCE, {box(Vec(-2, -2, -2), Vec(2, 2, 2)), sphere(Vec(0, 0, -2), 1)});
  Scale(d, Vec(1, 1, 2));     // the box now runs from z -4 to 4, the bite is an ellipsoid
  Rotate(d, Vec(0, 180, 0));  // front and back swap
  Translate(d, Vec(0, 0, 10));
  std::vector<double> depths = Hit_Depths(d, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1)));
  ASSERT_EQ(depths.size(), 2u);
  EXPECT_NEAR(depths[0], 6, 1e-9);   // the front face, no bite here now
  EXPECT_NEAR(depths[1], 12, 1e-9);  // the bottom of the bite, now at the back
  Expect_Vector_Near(Box_Lower(d->BBox), Vec(-2, -2, 6), 1e-5);
  Expect_Vector_Near(Box_Upper(d->BBox), Vec(2, 2, 14), 1e-5);

  Matrix m;
  Matrix_Identity(m);
  m[3][0] = 100;  // a translation written as a matrix
  Apply_Matrix(d, m);
  EXPECT_EQ(Hit_Depths(d, Make_Ray(Vec(100, 0, 0), Vec(0, 0, 1))).size(), 2u);
  EXPECT_TRUE(All_Hits(d, Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1))).empty());
  for (SceneObject* c = d->Children; c != nullptr; c = c->Sibling) EXPECT_NE(c->Total_Trans, nullptr);
  destroy(d);
}

TEST_F(CSGTest, UnionBoxWidensOverEveryChildIncludingInvertedOnes) {
  Sphere* inverted = sphere(Vec(5, 0, 0), 1);
  Invert_Object(inverted);
  CSG* u = build(UNION, {box(Vec(-1, -1, -1), Vec(1, 1, 1)), inverted});
  Expect_Vector_Near(Box_Lower(u->BBox), Vec(-1, -1, -1), 0);
  Expect_Vector_Near(Box_Upper(u->BBox), Vec(6, 1, 1), 0);
  EXPECT_TRUE(warnings().empty());
  destroy(u);
}

TEST_F(CSGTest, IntersectionBoxNarrowsOverSolidChildren) {
  CSG* i = build(INTERSECTION, {box(Vec(-1, -1, -1), Vec(1, 1, 1)), box(Vec(0, 0, 0), Vec(3, 3, 3))});
  Expect_Vector_Near(Box_Lower(i->BBox), Vec(0, 0, 0), 0);
  Expect_Vector_Near(Box_Upper(i->BBox), Vec(1, 1, 1), 0);

  // A plane whose normal is an axis cuts the box; another plane leaves it.
  CSG* cut = build(INTERSECTION, {sphere(Vec(0, 0, 10), 2), plane(Vec(1, 0, 0), 0)});
  Expect_Vector_Near(Box_Lower(cut->BBox), Vec(-2, -2, 8), 1e-6);
  Expect_Vector_Near(Box_Upper(cut->BBox), Vec(0, 2, 12), 1e-6);
  CSG* slant = build(INTERSECTION, {sphere(Vec(0, 0, 10), 2), plane(Vec(1, 1, 0), 0)});
  Expect_Vector_Near(Box_Upper(slant->BBox), Vec(2, 2, 12), 1e-6);

  // An inverted sphere bounds nothing; an inverted plane turns its equation, so it bounds
  // the other half-space.
  CSG* d = build(DIFFERENCE, {sphere(Vec(0, 0, 10), 2), sphere(Vec(0, 0, 10), 1)});
  Expect_Vector_Near(Box_Lower(d->BBox), Vec(-2, -2, 8), 1e-6);
  Expect_Vector_Near(Box_Upper(d->BBox), Vec(2, 2, 12), 1e-6);
  CSG* half = build(DIFFERENCE, {sphere(Vec(0, 0, 10), 2), plane(Vec(1, 0, 0), 0)});
  Expect_Vector_Near(Box_Lower(half->BBox), Vec(0, -2, 8), 1e-6);
  Expect_Vector_Near(Box_Upper(half->BBox), Vec(2, 2, 12), 1e-6);
  EXPECT_TRUE(warnings().empty());
  destroy(i);
  destroy(cut);
  destroy(slant);
  destroy(d);
  destroy(half);
}

TEST_F(CSGTest, QuadricChildrenAreBoxedWithinTheLimitsFoundSoFar) {
  Quadric* cylinder = Create_Quadric();  // x^2 + y^2 <= 1, unbounded along z
  cylinder->Square_Terms = Vec(1, 1, 0);
  cylinder->Constant = -1;
  CSG* i = build(INTERSECTION, {cylinder, box(Vec(-5, -5, 2), Vec(5, 5, 3))});
  Expect_Vector_Near(Box_Lower(i->BBox), Vec(-1, -1, 2), 1e-6);
  Expect_Vector_Near(Box_Upper(i->BBox), Vec(1, 1, 3), 1e-6);
  // The quadric's own box was rewritten on the way.
  Expect_Vector_Near(Box_Lower(cylinder->BBox), Vec(-1, -1, 2), 1e-6);
  destroy(i);
}

// A box with a spherical cavity written as a quadric (the outside of a ball): the
// quadric's box bounds only the cavity's surface, so it must not shrink the box of the
// intersection, whose outer faces would then be culled.
TEST_F(CSGTest, QuadricWhoseSolidIsUnboundedDoesNotShrinkTheBox) {
  Quadric* outside = Create_Quadric();
  outside->Square_Terms = Vec(-1, -1, -1);
  outside->Constant = 1;
  CSG* i = build(INTERSECTION, {box(Vec(-10, -10, -10), Vec(10, 10, 10)), outside});
  Expect_Vector_Near(Box_Lower(i->BBox), Vec(-10, -10, -10), 1e-6);
  Expect_Vector_Near(Box_Upper(i->BBox), Vec(10, 10, 10), 1e-6);
  EXPECT_EQ(Hit_Depths(i, Make_Ray(Vec(5, 5, -20), Vec(0, 0, 1))), std::vector<double>({10, 30}));
  destroy(i);
}

TEST_F(CSGTest, DegenerateBoxesWarnAndKeepTheCurrentBox) {
  const std::string message = "Degenerate CSG bounding box (not used!).\n";
  CSG* disjoint = build(INTERSECTION, {box(Vec(0, 0, 0), Vec(1, 1, 1)), box(Vec(2, 2, 2), Vec(3, 3, 3))});
  EXPECT_EQ(warnings(), message);
  EXPECT_TRUE(infinite(disjoint->BBox));

  CSG* empty_union = build(UNION, {});
  EXPECT_EQ(warnings(), message + message);
  EXPECT_TRUE(infinite(empty_union->BBox));
  EXPECT_TRUE(empty_union->Type & LIGHTS_ONLY_OBJECT);
  CSG* empty_merge = build(MERGE, {});
  EXPECT_EQ(warnings(), message + message + message);
  CSG* empty_intersection = build(INTERSECTION, {});  // everywhere: no warning, still infinite
  EXPECT_EQ(warnings(), message + message + message);
  EXPECT_TRUE(infinite(empty_intersection->BBox));
  destroy(disjoint);
  destroy(empty_union);
  destroy(empty_merge);
  destroy(empty_intersection);
}

TEST_F(CSGTest, BoxesWithASideOverAMillionAreInfinite) {
  CSG* wide = build(UNION, {sphere(Vec(-6e5, 0, 0), 1), sphere(Vec(6e5, 0, 0), 1)});
  EXPECT_TRUE(infinite(wide->BBox));
  CSG* narrow = build(UNION, {sphere(Vec(-4e5, 0, 0), 1), sphere(Vec(4e5, 0, 0), 1)});
  EXPECT_FALSE(infinite(narrow->BBox));
  // A union with an infinite child keeps the infinite box.
  CSG* with_plane = build(UNION, {sphere(Vec(0, 0, 0), 1), plane(Vec(0, 1, 0), 0)});
  EXPECT_TRUE(infinite(with_plane->BBox));
  destroy(wide);
  destroy(narrow);
  destroy(with_plane);
}

TEST_F(CSGTest, NestedCSGAndCopiesFreeEverything) {
  CSG* inner = build(UNION, {sphere(Vec(0, 0, 0), 1), box(Vec(-0.5, -0.5, 0), Vec(0.5, 0.5, 2))});
  CSG* outer = build(DIFFERENCE, {inner, sphere(Vec(0, 0, -1), 0.5)});
  Rotate(outer, Vec(0, 0, 30));
  outer->Clip = sphere(Vec(0, 0, 0), 10);
  auto* copy = static_cast<CSG*>(Copy_Object(outer));
  EXPECT_EQ(copy->Methods, outer->Methods);
  ASSERT_NE(copy->Children, nullptr);
  EXPECT_NE(copy->Children, outer->Children);
  // Same children in the same order.
  SceneObject* a = outer->Children;
  SceneObject* b = copy->Children;
  for (; a != nullptr && b != nullptr; a = a->Sibling, b = b->Sibling) EXPECT_EQ(a->Methods, b->Methods);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Hit_Depths(outer, ALONG_Z), Hit_Depths(copy, ALONG_Z));
  Translate(copy, Vec(0, 0, 100));
  EXPECT_NE(Hit_Depths(outer, ALONG_Z), Hit_Depths(copy, ALONG_Z));
  destroy(outer);
  destroy(copy);
}

}  // namespace
