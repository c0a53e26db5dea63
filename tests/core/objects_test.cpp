/*
 * Exercises the layer that all scene objects share: intersection with pooled hit stacks, bounds
 * and clips, transforms, copying and destruction. Small stand-alone kinds serve as subjects:
 * scripted objects report listed depths and a fixed inside answer, while test spheres and planes
 * have real geometry. Intersect_Object borrows a stack from IstackPool, lets the object push its
 * hits, reports the nearest and returns the stack. The tests observe this through the results, the
 * global Stats counters and the count of live memory blocks, so an object created in a test must
 * also be destroyed there.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/frontend.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/statistics.h"
#include "core_support.h"

namespace {

// Every test starts with the default stack size, an empty pool and clear counters, and
// must leave no tracked block behind.
class ObjectFramework : public ::testing::Test {
 protected:
  void SetUp() override {
    MaxIntersections = MAX_INTERSECTIONS_DEFAULT;
    // Lets the tests compare counters with absolute numbers instead of differences.
    clear_stats(Stats);
    start_ = Mem_Live_Count();
  }
  void TearDown() override {
    // Pooled stacks are live blocks too, so they must go before the count is compared. A stack
    // that was never returned is not in the pool and would show up as a leak.
    Free_Istacks();
    EXPECT_EQ(IstackPool, nullptr);
    EXPECT_EQ(Mem_Live_Count(), start_);
  }
  long start_ = 0;
};

TEST_F(ObjectFramework, NearestHitOfEqualDepthsIsTheLastPushed) {
  ScriptedObject* s = Create_Scripted({5, 2, 2});
  const Ray ray = Make_Ray(0, 0, 0, 0, 0, 1);
  Intersection hit{};
  EXPECT_EQ(Intersect_Object(&hit, s, &ray), 1);
  EXPECT_EQ(hit.Depth, 2);
  // I1 carries the position of the push, counted from 0, and so tells the two hits of depth 2
  // apart.
  EXPECT_EQ(hit.I1, 2);  // the second 2
  EXPECT_EQ(hit.Object, s);
  // The stack went back to the pool empty.
  ASSERT_NE(IstackPool, nullptr);
  EXPECT_EQ(IstackPool->Top, 0u);
  // A single stack in the pool means that the call took one and gave that same one back.
  EXPECT_EQ(IstackPool->Next, nullptr);
  Destroy_Object_List(s);
}

TEST_F(ObjectFramework, NoHitAndNullObjectGiveZero) {
  ScriptedObject* s = Create_Scripted({});
  const Ray ray = Make_Ray(0, 0, 0, 0, 0, 1);
  Intersection hit{};
  EXPECT_EQ(Intersect_Object(&hit, s, &ray), 0);
  EXPECT_EQ(Intersect_Object(&hit, nullptr, &ray), 0);
  // The empty object was really asked once, so its zero result is not just a skipped call.
  EXPECT_EQ(s->Calls, 1);
  Destroy_Object_List(s);
}

TEST_F(ObjectFramework, StacksArePooledAndReused) {
  Istack* a = Take_Istack();
  Istack* b = Take_Istack();  // nested use: a second stack
  EXPECT_NE(a, b);
  const long with_two = Mem_Live_Count();
  // Left dirty on purpose: the stack must come back empty when it is taken again.
  a->Top = 5;
  // The order matters, because the pool works last in, first out: returning b and then a leaves a
  // in front.
  Return_Istack(b);
  Return_Istack(a);
  Istack* again = Take_Istack();
  EXPECT_EQ(again, a);  // last returned, first taken
  EXPECT_EQ(again->Top, 0u);
  Istack* second = Take_Istack();
  EXPECT_EQ(second, b);
  EXPECT_EQ(Mem_Live_Count(), with_two);  // nothing new was made
  Return_Istack(again);
  Return_Istack(second);
}

struct OverflowCase {
  int max_intersections;
  int pushes;
};

// Found by the test library through the argument's type, so that a failing case is printed in
// words and not as raw bytes.
void PrintTo(const OverflowCase& c, std::ostream* os) {
  *os << c.pushes << " pushes into " << c.max_intersections;
}

class IstackOverflow : public ObjectFramework, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(IstackOverflow, HoldsOneFewerThanMaxAndCountsTheRest) {
  const OverflowCase c = GetParam();
  MaxIntersections = c.max_intersections;
  Istack* stack = Take_Istack();
  for (int i = 0; i < c.pushes; i++) {
    // The hit is written into the slot at Top first, and the push then just advances Top. On a
    // full stack Top stays at the last slot, which later hits overwrite, so the write stays within
    // the array. That is why one entry fewer than the maximum can be kept.
    stack->Entries[stack->Top].Depth = i;
    Push_Intersection(stack);
  }
  // 70 pushes into 64 keep 63 and count 7 overflows, while 3 pushes into 2 keep 1 and count 2.
  const int kept = std::min(c.pushes, c.max_intersections - 1);
  EXPECT_EQ(stack->Top, static_cast<unsigned>(kept));
  EXPECT_EQ(Stats[Istack_Overflows], c.pushes - kept);
  for (int i = 0; i < kept; i++) EXPECT_EQ(stack->Entries[i].Depth, i);
  Return_Istack(stack);
}

INSTANTIATE_TEST_SUITE_P(Cases, IstackOverflow,
                         ::testing::Values(OverflowCase{64, 70}, OverflowCase{64, 63}, OverflowCase{2, 3},
                                           OverflowCase{5, 4}));

TEST_F(ObjectFramework, OverflowThroughIntersectObjectKeepsTheFirstHits) {
  // 70 hits, nearest last: it is dropped, so the nearest kept is the 63rd.
  ScriptedObject* s = Create_Scripted({});
  // Depths run from 100 down to 31. The first 63 are kept, so the nearest survivor is at index 62
  // with depth 38, and the 7 nearer ones are lost.
  for (int i = 0; i < 70; i++) s->Depths[i] = 100 - i;
  s->Depth_Count = 70;
  const Ray ray = Make_Ray(0, 0, 0, 1, 0, 0);
  Intersection hit{};
  EXPECT_EQ(Intersect_Object(&hit, s, &ray), 1);
  EXPECT_EQ(hit.Depth, 100 - 62);
  EXPECT_EQ(Stats[Istack_Overflows], 7);
  Destroy_Object_List(s);
}

TEST_F(ObjectFramework, PooledStackFollowsANewMaxIntersections) {
  Istack* stack = Take_Istack();
  EXPECT_EQ(stack->Capacity, 64u);
  Return_Istack(stack);
  // Changed while a stack of 64 waits in the pool. The next take must adapt that stack to the new
  // limit, here downwards and further on upwards.
  MaxIntersections = 4;  // a later frame's global_settings
  stack = Take_Istack();
  EXPECT_EQ(stack->Capacity, 4u);
  for (int i = 0; i < 10; i++) Push_Intersection(stack);
  // Four slots keep three entries, so 7 of the 10 pushes overflow.
  EXPECT_EQ(stack->Top, 3u);
  EXPECT_EQ(Stats[Istack_Overflows], 7);
  Return_Istack(stack);
  MaxIntersections = 200;
  stack = Take_Istack();
  EXPECT_EQ(stack->Capacity, 200u);
  // More than the original 64 could hold, so it shows that the entries have really grown.
  for (int i = 0; i < 150; i++) Push_Intersection(stack);
  EXPECT_EQ(stack->Top, 150u);
  Return_Istack(stack);
}

// Without the ObjectFramework fixture, so the test has to restore MaxIntersections itself.
class MaxIntersectionsRefused : public ::testing::TestWithParam<int> {};

TEST_P(MaxIntersectionsRefused, BelowTwoStopsWithAClearMessage) {
  MaxIntersections = GetParam();
  // Of the entries that fit, one is always held back, so a limit of 1 would leave no room for a
  // hit. The refusal comes when a stack is taken.
  const std::string text = Fatal_Text_Of([] { Take_Istack(); });
  const std::string expected =
      "max_intersections must be at least 2; " + std::to_string(GetParam()) + " was given.\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  MaxIntersections = MAX_INTERSECTIONS_DEFAULT;
}

INSTANTIATE_TEST_SUITE_P(Values, MaxIntersectionsRefused, ::testing::Values(1, 0, -5));

TEST_F(ObjectFramework, FreeIstacksAcceptsAnEmptyPool) {
  Free_Istacks();
  Free_Istacks();
  EXPECT_EQ(IstackPool, nullptr);
}

TEST_F(ObjectFramework, BoundPassesWhenTheOriginIsInsideEvenIfTheRayMissesIt) {
  ScriptedObject* object = Create_Scripted({3});
  // Reports no hits but answers 1 when asked whether a point is inside, so the origin test alone
  // can let the ray pass.
  ScriptedObject* missed_but_inside = Create_Scripted({}, 1);
  object->Bound = missed_but_inside;
  const Ray ray = Make_Ray(0, 0, 0, 0, 0, 1);
  Intersection hit{};
  EXPECT_EQ(Intersect_Object(&hit, object, &ray), 1);
  EXPECT_EQ(hit.Depth, 3);
  EXPECT_EQ(Stats[Bounding_Region_Tests], 1);
  EXPECT_EQ(Stats[Bounding_Region_Tests_Succeeded], 1);
  // Destroys the bound as well, since the object owns it.
  Destroy_Object_List(object);
}

TEST_F(ObjectFramework, FailedBoundSkipsTheObject) {
  ScriptedObject* object = Create_Scripted({3});
  ScriptedObject* passed = Create_Scripted({1});
  ScriptedObject* missed = Create_Scripted({}, 0);
  object->Bound = passed;
  // The bounds form a list, and the ray must pass all of them. The first passes and the second
  // fails, giving two tests and one success.
  passed->Sibling = missed;
  const Ray ray = Make_Ray(0, 0, 0, 0, 0, 1);
  Intersection hit{};
  EXPECT_EQ(Intersect_Object(&hit, object, &ray), 0);
  // The point of a bound: after a failure the object's own intersection code is not run.
  EXPECT_EQ(object->Calls, 0);
  EXPECT_EQ(Stats[Bounding_Region_Tests], 2);
  EXPECT_EQ(Stats[Bounding_Region_Tests_Succeeded], 1);
  // An empty list bounds nothing, so it lets the ray through.
  EXPECT_EQ(Ray_Passes_Bounds(&ray, nullptr), 1);
  Destroy_Object_List(object);
}

TEST_F(ObjectFramework, InsideHonoursClipsOfClips) {
  TestSphere* a = Create_Test_Sphere(0, 0, 0, 2);
  TestSphere* b = Create_Test_Sphere(1, 0, 0, 2);
  TestSphere* c = Create_Test_Sphere(-1, 0, 0, 2);
  a->Clip = b;
  // c clips b, not a directly, so a point of a counts as inside when it is in b and b's own clip
  // accepts it too.
  b->Clip = c;
  struct Case {
    Vector p;
    int inside;
  };
  // The spheres have radius 2 and centres at x = 0, 1 and -1. The point (0, 1.9, 0) is about 2.15
  // from the centres of b and c and so outside, while (0, 1.5, 0) is about 1.80 away and inside.
  const Case cases[] = {
      {{{0, 0, 0}}, 1},      // in all three
      {{{1.5, 0, 0}}, 0},    // in a and b, outside c
      {{{-1.5, 0, 0}}, 0},   // in a and c, outside b
      {{{0, 1.9, 0}}, 0},    // outside b and c
      {{{0, 1.5, 0}}, 1},    // in all three
  };
  for (const Case& k : cases) EXPECT_EQ(Inside_Object(k.p, a), k.inside) << k.p[X] << "," << k.p[Y];
  EXPECT_EQ(Point_In_Clip_List(Vector{{1.5, 0, 0}}, a->Clip), 0);
  EXPECT_EQ(Point_In_Clip_List(Vector{{0, 0, 0}}, nullptr), 1);
  // Inverting swaps the inside and outside of a, so the origin, which gave 1 above, now gives 0.
  a->Flags |= INVERTED_FLAG;
  EXPECT_EQ(Inside_Object(Vector{{0, 0, 0}}, a), 0);
  EXPECT_EQ(Inside_Object(Vector{{1.9, 0.5, 0}}, a), 0);  // outside a, but c clips it away
  Destroy_Object_List(a);
}

TEST_F(ObjectFramework, ClippedHitsAreNotReported) {
  TestSphere* s = Create_Test_Sphere(0, 0, 0, 1);
  TestPlane* keep_below = Create_Test_Plane(0);
  s->Clip = keep_below;
  Intersection hit{};
  const Ray down = Make_Ray(0, 5, 0, 0, -1, 0);  // would hit the top at depth 4
  EXPECT_EQ(Intersect_Object(&hit, s, &down), 1);
  // The ray meets the sphere at y = 1 and y = -1, at depths 4 and 6. The clip rejects the upper
  // hit, so two clip tests bring one success and the farther hit is reported.
  EXPECT_NEAR(hit.Depth, 6, 1e-12);
  EXPECT_EQ(Stats[Clipping_Region_Tests], 2);
  EXPECT_EQ(Stats[Clipping_Region_Tests_Succeeded], 1);
  Destroy_Object_List(s);
}

TEST_F(ObjectFramework, TranslateMovesBoundsClipsAndAccumulates) {
  TestSphere* s = Create_Test_Sphere(0, 0, 0, 1);
  TestSphere* bound = Create_Test_Sphere(0, 0, 0, 2);
  TestSphere* clip = Create_Test_Sphere(0, 0, 0, 3);
  s->Bound = bound;
  s->Clip = clip;
  s->Flags |= UV_FLAG;
  Transform t;
  const Vector v{{1, 2, 3}};
  Translation_Transform(&t, v);
  Translate_Object(s, v, &t);
  // Repeated to show that the moves add up: twice (1, 2, 3) puts the centres at (2, 4, 6). The
  // stored matrix keeps the shift in row 3, with the opposite sign in its inverse.
  Translate_Object(s, v, &t);
  for (TestSphere* o : {s, bound, clip}) {
    EXPECT_EQ(o->Center[X], 2);
    EXPECT_EQ(o->Center[Z], 6);
    ASSERT_NE(o->Total_Trans, nullptr);
    EXPECT_EQ(o->Total_Trans->Matrix[3][1], 4);
    EXPECT_EQ(o->Total_Trans->Inverse[3][1], -4);
  }
  // The box follows the object: centre 2 less radius 1.
  EXPECT_EQ(s->BBox.Lower_Left[X], 1.0f);
  Translate_Object(nullptr, v, &t);
  Destroy_Object_List(s);
}

TEST_F(ObjectFramework, SharedBoundAndClipListMovesOnce) {
  TestSphere* s = Create_Test_Sphere(0, 0, 0, 1);
  TestSphere* both = Create_Test_Sphere(0, 0, 0, 2);
  // One list serves both roles, and a transform that walked the bounds and then the clips would
  // move it twice.
  s->Bound = s->Clip = both;
  Transform t;
  const Vector k{{2, 2, 2}};
  Scaling_Transform(&t, k);
  Scale_Object(s, k, &t);
  // 2 * 2 = 4. A second pass over the shared list would have given 8.
  EXPECT_EQ(both->Radius, 4);
  EXPECT_EQ(s->Radius, 2);
  // t still holds the scaling by 2, so this call and the next double the sizes again. The shared
  // sphere ends at 2 * 8 = 16 and the total matrix at 2 * 2 * 2 = 8.
  Rotate_Object(s, Vector{{0, 0, 90}}, &t);
  Transform_Object(s, &t);
  EXPECT_EQ(both->Radius, 16);
  EXPECT_EQ(s->Total_Trans->Matrix[0][0], 8);
  Destroy_Object_List(s);
}

TEST_F(ObjectFramework, InvertCallsTheKindsOperation) {
  TestSphere* s = Create_Test_Sphere(0, 0, 0, 1);
  Invert_Object(s);
  EXPECT_TRUE(s->Flags & INVERTED_FLAG);
  Invert_Object(s);
  EXPECT_FALSE(s->Flags & INVERTED_FLAG);
  Invert_Object(nullptr);
  ScriptedObject* patch = Create_Scripted({});
  Invert_Object(patch);  // Do_Nothing
  EXPECT_EQ(patch->Flags, 0u);
  Destroy_Object_List(s);
  Destroy_Object_List(patch);
}

TEST_F(ObjectFramework, CopyDuplicatesOwnedFieldsAndSharesGlows) {
  TestSphere* s = Create_Test_Sphere(1, 2, 3, 4);
  s->Sibling = nullptr;
  s->Type = TEXTURED_OBJECT;
  s->Flags = NO_SHADOW_FLAG | HOLLOW_FLAG;
  s->Label = Mem_Strdup("ball");
  s->Total_Trans = Create_Transform();
  s->Total_Trans->Matrix[3][0] = 7;
  // The addresses of these integers stand in for glows. They are compared as pointers and never
  // read, which works because copying shares glows and destroying an object leaves them alone.
  int glow_a = 0, glow_b = 0;
  s->Glow_Count = 2;
  s->Glows = MEM_NEW_ARRAY(Glow*, 3, "glow pointer array");
  s->Glows[0] = reinterpret_cast<Glow*>(&glow_a);
  s->Glows[1] = reinterpret_cast<Glow*>(&glow_b);
  s->Bound = Create_Test_Sphere(1, 2, 3, 5);
  // A second bound, to check that the whole list is copied and not just its head.
  s->Bound->Sibling = Create_Test_Sphere(1, 2, 3, 6);
  s->Clip = Create_Test_Sphere(0, 0, 0, 10);

  TestSphere* c = static_cast<TestSphere*>(Copy_Object(s));
  ASSERT_NE(c, s);
  EXPECT_EQ(c->Methods, &Test_Sphere_Methods);
  EXPECT_EQ(c->Radius, 4);
  EXPECT_EQ(c->Type, TEXTURED_OBJECT);
  EXPECT_EQ(c->Flags, s->Flags);
  EXPECT_EQ(std::memcmp(&c->BBox, &s->BBox, sizeof(BBox)), 0);
  EXPECT_NE(c->Label, s->Label);
  EXPECT_STREQ(c->Label, "ball");
  // A fatal check, because the next line reads through the pointer.
  ASSERT_NE(c->Total_Trans, s->Total_Trans);
  EXPECT_EQ(c->Total_Trans->Matrix[3][0], 7);
  ASSERT_NE(c->Glows, s->Glows);
  EXPECT_EQ(c->Glows[0], s->Glows[0]);
  EXPECT_EQ(c->Glows[1], s->Glows[1]);
  ASSERT_NE(c->Bound, nullptr);
  EXPECT_NE(c->Bound, s->Bound);
  ASSERT_NE(c->Bound->Sibling, nullptr);
  EXPECT_EQ(static_cast<TestSphere*>(c->Bound->Sibling)->Radius, 6);
  EXPECT_EQ(c->Bound->Sibling->Sibling, nullptr);
  ASSERT_NE(c->Clip, nullptr);
  EXPECT_NE(c->Clip, s->Clip);
  // Lists that were separate in the source must stay separate in the copy.
  EXPECT_NE(c->Clip, c->Bound);

  // Source and copy are destroyed one after the other, which works because neither owns the
  // other's label, matrix, pointer array or lists.
  Destroy_Object_List(c);
  Destroy_Object_List(s);
}

TEST_F(ObjectFramework, CopyKeepsASharedBoundAndClipListShared) {
  TestSphere* s = Create_Test_Sphere(0, 0, 0, 1);
  // The list hangs on two pointers. Copying each on its own would give the copy two lists where
  // the source has one.
  s->Bound = s->Clip = Create_Test_Sphere(0, 0, 0, 2);
  SceneObject* c = Copy_Object(s);
  EXPECT_EQ(c->Clip, c->Bound);
  EXPECT_NE(c->Bound, s->Bound);
  Destroy_Object_List(c);  // frees the shared list once (the sanitizer checks)
  Destroy_Object_List(s);
}

TEST_F(ObjectFramework, CopyOfNothingIsNothing) {
  EXPECT_EQ(Copy_Object(nullptr), nullptr);
  EXPECT_EQ(Copy_Object_List(nullptr), nullptr);
  Destroy_Object_List(nullptr);
  SceneObject* none = nullptr;
  // Takes the address of a link, not an object, and accepts a link that is already null.
  Destroy_Single_Object(&none);
}

int abort_tests = 0;
int count_abort_test(int value) {
  EXPECT_EQ(value, 0);
  // The comma expression counts the call and then yields 0, with which the copy runs to its end.
  return abort_tests++, 0;
}

TEST_F(ObjectFramework, EveryCopiedObjectPollsTheAbortTest) {
  TestSphere* a = Create_Test_Sphere(0, 0, 0, 1);
  a->Sibling = Create_Test_Sphere(0, 0, 0, 2);
  a->Bound = Create_Test_Sphere(0, 0, 0, 3);
  abort_tests = 0;
  Front_End.Win_Test_Abort = count_abort_test;
  SceneObject* c = Copy_Object_List(a);
  // Front_End is global, so the callback is removed before anything else can trigger it.
  Front_End.Win_Test_Abort = nullptr;
  // One poll each for a, its sibling and its bound, so nested copies are counted as well.
  EXPECT_EQ(abort_tests, 3);
  Destroy_Object_List(c);
  Destroy_Object_List(a);
}

TEST_F(ObjectFramework, ListCopyKeepsTheOrder) {
  TestSphere* a = Create_Test_Sphere(0, 0, 0, 1);
  a->Sibling = Create_Test_Sphere(0, 0, 0, 2);
  a->Sibling->Sibling = Create_Test_Sphere(0, 0, 0, 3);
  SceneObject* c = Copy_Object_List(a);
  double r = 1;
  // The radii 1, 2 and 3 mark the places in the list. r moves on once per node, so ending at 4
  // proves that there were exactly three.
  for (SceneObject* o = c; o != nullptr; o = o->Sibling, r++) EXPECT_EQ(static_cast<TestSphere*>(o)->Radius, r);
  EXPECT_EQ(r, 4);
  Destroy_Object_List(c);
  Destroy_Object_List(a);
}

TEST_F(ObjectFramework, DestroySingleObjectUnlinksIt) {
  TestSphere* first = Create_Test_Sphere(0, 0, 0, 1);
  TestSphere* middle = Create_Test_Sphere(0, 0, 0, 2);
  TestSphere* last = Create_Test_Sphere(0, 0, 0, 3);
  first->Sibling = middle;
  middle->Sibling = last;
  middle->Label = Mem_Strdup("middle");
  middle->Bound = Create_Test_Sphere(0, 0, 0, 4);
  // Given the link that points to middle, the call can redirect it to last. It must free middle's
  // label and bound but leave its sibling alive.
  Destroy_Single_Object(&first->Sibling);
  EXPECT_EQ(first->Sibling, last);
  EXPECT_EQ(last->Sibling, nullptr);
  SceneObject* head = first;
  // The same works for the head of a list, where the link is a plain variable.
  Destroy_Single_Object(&head);
  EXPECT_EQ(head, last);
  Destroy_Object_List(head);
}

TEST_F(ObjectFramework, SharedDefaultOperations) {
  Intersection hit{};
  Make_Vector(hit.IPoint, 0.25, -3, 9);
  Make_Vector(hit.INormal, 0, 0, -1);
  TestPlane* plane = Create_Test_Plane(0);
  // Differs from the normal stored in the hit, so the two normal functions cannot be mistaken for
  // each other.
  Make_Vector(plane->Normal_Vector, 0.6, 0.8, 0);

  UV_Vector uv;
  Default_UVCoord(uv, plane, &hit);
  // The default mapping takes x and y of the hit point as they are, without wrapping them into
  // 0..1.
  EXPECT_EQ(uv[U], 0.25);
  EXPECT_EQ(uv[V], -3);
  Vector n;
  Stored_Normal(n, plane, &hit);
  EXPECT_EQ(n[Z], -1);
  Flat_Normal(n, plane, &hit);
  EXPECT_EQ(n[X], 0.6);
  EXPECT_EQ(n[Y], 0.8);
  EXPECT_EQ(Never_Inside(hit.IPoint, plane), 0);
  Toggle_Inverted(plane);
  EXPECT_EQ(plane->Flags & INVERTED_FLAG, INVERTED_FLAG);
  // The flag set just above must survive, which shows that the call leaves the object's state
  // alone.
  Do_Nothing(plane);
  EXPECT_EQ(plane->Flags & INVERTED_FLAG, INVERTED_FLAG);
  Destroy_Object_List(plane);
}

}  // namespace
