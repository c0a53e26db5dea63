/*
 * Tests the tree of bounding boxes built over a frame's objects by comparing its nearest hits with
 * a plain walk of the object list. The fixture resets global settings, statistics and ray flags,
 * and its teardown frees tree, queue, objects and stacks before comparing the count of live memory
 * blocks. Its tests link objects into Frame.objects, call Build_Bounding_Slabs, which leaves the
 * tree in BBoxRoot, then search with Intersect_BBox_Tree, whose Depth must hold the cut-off
 * beforehand. Other tests drive the slab test, the priority queue and box refitting alone, and the
 * last renders small frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/bbox.h"
#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray_state.h"
#include "core/statistics.h"
#include "core_support.h"
#include "render/render_main.h"
#include "white_texture.h"

namespace {

// A light source kind: a compound whose first child, if any, gives it a shape.
int light_intersections(SceneObject*, const Ray*, Istack*) { return 0; }
SceneObject* light_copy(SceneObject* o) {
  auto* c = MEM_NEW(CompoundObject, "test light");
  *c = *static_cast<CompoundObject*>(o);
  // The struct assignment above copied the pointer to the original's children. The copy needs its
  // own list, or light_destroy would free the same children twice.
  c->Children = Copy_Object_List(c->Children);
  return c;
}
void light_move(SceneObject*, const Vector&, const Transform*) {}
void light_transform(SceneObject*, const Transform*) {}
void light_destroy(SceneObject* o) {
  // The children go first, because the pointer to them lives in the block freed next.
  Destroy_Object_List(static_cast<CompoundObject*>(o)->Children);
  MEM_FREE(o);
}
// Filled by position, so the entries must keep the member order of ObjectMethods. light_move
// stands in three neighbouring slots because it ignores its arguments.
const ObjectMethods Test_Light_Methods = {light_intersections, Never_Inside, nullptr,    Default_UVCoord,
                                          light_copy,          light_move,   light_move, light_move,
                                          light_transform,     Do_Nothing,   light_destroy};

// Takes over the shape, which light_destroy later frees; null makes a light without a shape. The
// light's own box is infinite, yet the first test counts just its two planes as infinite, so the
// shape is what the tree has to bound.
CompoundObject* Create_Test_Light(SceneObject* shape) {
  auto* l = MEM_NEW(CompoundObject, "test light");
  l->Methods = &Test_Light_Methods;
  l->Type = LIGHT_SOURCE_OBJECT | COMPOUND_OBJECT;
  l->Children = shape;
  Make_Infinite_BBox(l->BBox);
  return l;
}

int abort_tests = 0;
// The comma expression counts the call and then yields 0, an answer that lets the build run to its
// end.
int count_abort_test(int) { return abort_tests++, 0; }

class BoundingTree : public ::testing::Test {
 protected:
  void SetUp() override {
    MaxIntersections = MAX_INTERSECTIONS_DEFAULT;
    clear_stats(Stats);
    // One test leaves Bounding at 0, and the build then makes no tree, so the setting has to be
    // restored for each test.
    Options.Bounding = 1;
    Options.Bounding_Threshold = 25;
    Frame.objects = nullptr;
    ReflectedRayFlag = ShadowRayFlag = PhotonPassFlag = 0;
    // Taken before the queue is created, so that a queue left over at the end would also show up
    // as a difference.
    start_ = Mem_Live_Count();
    Init_BBox_Queue();
  }
  void TearDown() override {
    // Each of these two releases runs twice to check that a second call with nothing left to free
    // does no harm. The tree goes before the objects, since its leaves point at them.
    Destroy_Bounding_Slabs();
    Destroy_Bounding_Slabs();
    Free_BBox_Queue();
    Free_BBox_Queue();
    Destroy_Object_List(Frame.objects);
    Frame.objects = nullptr;
    // The pooled stacks have to be gone before the block counts are compared below.
    Free_Istacks();
    ReflectedRayFlag = ShadowRayFlag = PhotonPassFlag = 0;
    EXPECT_EQ(Mem_Live_Count(), start_);
  }
  // Links the object in at the head and hands it to the frame list, which TearDown destroys.
  // Frame.objects is therefore the object added last.
  void add(SceneObject* o) {
    o->Sibling = Frame.objects;
    Frame.objects = o;
  }
  long start_ = 0;
};

// Nearest hit by testing every frame-level object in turn.
bool nearest_by_testing_all(const Ray& ray, Intersection* best, SceneObject** best_object) {
  bool found = false;
  for (SceneObject* o = Frame.objects; o != nullptr; o = o->Sibling) {
    // For a light, the shape is tested and reported instead of the light itself, matching what a
    // leaf of the tree refers to.
    SceneObject* shape = (o->Type & LIGHT_SOURCE_OBJECT) ? static_cast<CompoundObject*>(o)->Children : o;
    if (shape == nullptr) continue;
    Intersection hit;
    // The caller sets best->Depth to the cut-off first. With the strict comparison, the earlier
    // object in the list wins when two depths are equal.
    if (Intersect_Object(&hit, shape, &ray) && hit.Depth < best->Depth) {
      *best = hit;
      *best_object = shape;
      found = true;
    }
  }
  return found;
}

// Every inner box holds its children; every object is at exactly one leaf.
void check_tree(const BBoxNode* node, std::vector<const SceneObject*>& leaves) {
  if (node->Child_Count == 0) {
    leaves.push_back(node->Object);
    // The flag on the node has to agree with the object's own flag, because the search treats
    // infinite nodes differently.
    EXPECT_EQ(node->Infinite, (node->Object->Flags & INFINITE_FLAG) ? 1 : 0);
    return;
  }
  for (int i = 0; i < node->Child_Count; i++) {
    const BBoxNode* c = node->Node[i];
    for (int a = 0; a < 3; a++) {
      EXPECT_LE(node->BBox.Lower_Left[a], c->BBox.Lower_Left[a]);
      // The far side is summed in double so that rounding in the addition neither hides a child
      // that sticks out nor reports one that doesn't.
      EXPECT_GE(static_cast<double>(node->BBox.Lower_Left[a]) + node->BBox.Lengths[a],
                static_cast<double>(c->BBox.Lower_Left[a]) + c->BBox.Lengths[a]);
    }
    check_tree(c, leaves);
  }
}

TEST_F(BoundingTree, NearestHitEqualsTestingEveryObject) {
  // The fixed seed gives the same scene and rays on each run, so a ray number in a failure message
  // can be looked up again.
  std::mt19937 rng(20261231);
  std::uniform_real_distribution<double> pos(-50, 50), radius(0.3, 4), unit(-1, 1);
  for (int i = 0; i < 400; i++) add(Create_Test_Sphere(pos(rng), pos(rng), pos(rng), radius(rng)));
  add(Create_Test_Plane(-45));
  add(Create_Test_Plane(47));
  add(Create_Test_Light(Create_Test_Sphere(1, 2, 3, 2.5)));
  add(Create_Test_Light(nullptr));  // a light without a shape is not bounded
  // A few clipped and bounded spheres.
  for (int i = 0; i < 5; i++) {
    TestSphere* s = Create_Test_Sphere(10 * i - 20, 0, 0, 3);
    s->Clip = Create_Test_Plane(0.5 * i);
    add(s);
  }

  StreamCapture streams;
  Build_Bounding_Slabs();
  // 400 spheres, 2 planes, the shape of the first light and 5 clipped spheres make 408. The light
  // without a shape is missing from the count, and the planes are the 2 infinite ones.
  EXPECT_EQ(streams.render(), "\nScene contains 408 frame level objects; 2 infinite.\n");
  ASSERT_NE(BBoxRoot, nullptr);
  EXPECT_EQ(BBoxRoot->Infinite, 1);
  // Infinite objects are gathered under the root's first child, which makes the root infinite too.
  EXPECT_EQ(BBoxRoot->Node[0]->Infinite, 1);
  std::vector<const SceneObject*> leaves;
  check_tree(BBoxRoot, leaves);
  EXPECT_EQ(leaves.size(), 408u);

  int hits = 0;
  for (int i = 0; i < 4000; i++) {
    Vector d{{unit(rng), unit(rng), unit(rng)}};
    if (i % 10 == 1) d[X] = 0;  // rays parallel to a slab
    if (i % 20 == 3) d[Y] = d[Z] = 0;
    // Zeroing two components can leave a vector of almost no length, which could not be normalised
    // reliably.
    if (VLength(d) < 1e-3) d[Z] = 1;
    VNormalize(d, d);
    // Origins reach 60 in each axis while sphere centres stop at 50, so rays start both among the
    // spheres and outside them.
    const Ray ray = Make_Ray(1.2 * pos(rng), 1.2 * pos(rng), 1.2 * pos(rng), d[X], d[Y], d[Z]);

    Intersection tree_hit{}, all_hit{};
    // Depth is both input and output: hits beyond it are ignored, so both searches must begin with
    // the same limit.
    tree_hit.Depth = all_hit.Depth = BOUND_HUGE;
    SceneObject *tree_object = nullptr, *all_object = nullptr;
    const bool by_tree = Intersect_BBox_Tree(BBoxRoot, &ray, &tree_hit, &tree_object);
    const bool by_all = nearest_by_testing_all(ray, &all_hit, &all_object);
    ASSERT_EQ(by_tree, by_all) << "ray " << i;
    if (!by_all) continue;
    hits++;
    // The comparisons are exact, because both searches should end at the same intersection of the
    // same object.
    ASSERT_EQ(tree_object, all_object) << "ray " << i;
    ASSERT_EQ(tree_hit.Depth, all_hit.Depth) << "ray " << i;
  }
  // Guards against a scene that the rays mostly miss, where the comparisons above would prove
  // little.
  EXPECT_GT(hits, 1000);
  EXPECT_GT(Stats[BBox_Tests], 0);
  EXPECT_LE(Stats[BBox_Tests_Succeeded], Stats[BBox_Tests]);
}

TEST_F(BoundingTree, CutOffDepthLimitsTheSearch) {
  // Centres lie at z = 10, 20, up to 300 with radius 1, so the ray from the origin first meets a
  // surface at depth 9.
  for (int i = 0; i < 30; i++) add(Create_Test_Sphere(0, 0, 10.0 * (i + 1), 1));
  Build_Bounding_Slabs();
  const Ray ray = Make_Ray(0, 0, 0, 0, 0, 1);
  Intersection best{};
  SceneObject* object = nullptr;
  best.Depth = 8.5;  // nearer than the first sphere
  EXPECT_FALSE(Intersect_BBox_Tree(BBoxRoot, &ray, &best, &object));
  // A search that finds nothing leaves the caller's cut-off as it was.
  EXPECT_EQ(best.Depth, 8.5);
  best.Depth = 9.5;
  EXPECT_TRUE(Intersect_BBox_Tree(BBoxRoot, &ray, &best, &object));
  EXPECT_NEAR(best.Depth, 9, 1e-12);
  EXPECT_EQ(static_cast<TestSphere*>(object)->Center[Z], 10);
}

TEST_F(BoundingTree, FewerObjectsThanTheThresholdSwitchBoundingOff) {
  for (int i = 0; i < 3; i++) add(Create_Test_Sphere(i, 0, 0, 0.5));
  StreamCapture streams;
  Build_Bounding_Slabs();
  EXPECT_EQ(streams.render(), "\nScene contains 3 frame level objects; 0 infinite.\n");
  // The build itself clears this global option when 3 objects fall short of the threshold of 25.
  // It then stays 0, so the second build makes no tree although the list holds 43 objects.
  EXPECT_EQ(Options.Bounding, 0);
  EXPECT_EQ(BBoxRoot, nullptr);
  // A later frame with enough objects still has no tree.
  for (int i = 0; i < 40; i++) add(Create_Test_Sphere(i, 5, 0, 0.5));
  Build_Bounding_Slabs();
  EXPECT_EQ(BBoxRoot, nullptr);
  EXPECT_EQ(Options.Bounding, 0);
}

TEST_F(BoundingTree, ThresholdZeroBuildsATreeForOneObject) {
  Options.Bounding_Threshold = 0;
  add(Create_Test_Sphere(0, 0, 5, 1));
  Build_Bounding_Slabs();
  ASSERT_NE(BBoxRoot, nullptr);
  // Even a single object gets a root above its leaf; the root is not the leaf itself.
  EXPECT_EQ(BBoxRoot->Child_Count, 1);
  EXPECT_EQ(BBoxRoot->Infinite, 0);
  const Ray ray = Make_Ray(0, 0, 0, 0, 0, 1);
  Intersection best{};
  best.Depth = BOUND_HUGE;
  SceneObject* object = nullptr;
  EXPECT_TRUE(Intersect_BBox_Tree(BBoxRoot, &ray, &best, &object));
  EXPECT_EQ(object, Frame.objects);
}

TEST_F(BoundingTree, EmptySceneWithThresholdZeroHasNoTree) {
  Options.Bounding_Threshold = 0;
  Build_Bounding_Slabs();
  EXPECT_EQ(BBoxRoot, nullptr);
  const Ray ray = Make_Ray(0, 0, 0, 0, 0, 1);
  Intersection best{};
  best.Depth = BOUND_HUGE;
  SceneObject* object = nullptr;
  // With no objects BBoxRoot is null, and the search has to accept that and report a miss.
  EXPECT_FALSE(Intersect_BBox_Tree(BBoxRoot, &ray, &best, &object));
}

TEST_F(BoundingTree, OnlyAPlaneGivesAnInfiniteRootVisitedFirst) {
  Options.Bounding_Threshold = 1;
  add(Create_Test_Plane(0));
  Build_Bounding_Slabs();
  ASSERT_NE(BBoxRoot, nullptr);
  EXPECT_EQ(BBoxRoot->Infinite, 1);
  ASSERT_EQ(BBoxRoot->Child_Count, 1);
  EXPECT_EQ(BBoxRoot->Node[0]->Object, Frame.objects);

  Rayinfo info;
  const Ray ray = Make_Ray(0, 5, 0, 0, -1, 0);
  Create_Rayinfo(&ray, &info);
  PriorityQueue* q = Create_Priority_Queue(4);
  Check_And_Enqueue(q, BBoxRoot, &BBoxRoot->BBox, &info);
  // An infinite node goes into the queue without a slab test, so the counter stays at 0.
  EXPECT_EQ(Stats[BBox_Tests], 0);  // untested, uncounted
  double depth;
  BBoxNode* node;
  ASSERT_EQ(q->Count, 1);
  Priority_Queue_Delete(q, &depth, &node);
  // This fixed depth puts infinite nodes ahead of ordinary ones. Entry depths can be negative too,
  // as for a ray starting inside a box, so 0 would not be low enough.
  EXPECT_EQ(depth, -1e7);
  EXPECT_EQ(node, BBoxRoot);
  Destroy_Priority_Queue(q);

  Intersection best{};
  best.Depth = BOUND_HUGE;
  SceneObject* object = nullptr;
  EXPECT_TRUE(Intersect_BBox_Tree(BBoxRoot, &ray, &best, &object));
  // The ray starts at height 5 and points straight down at the plane at height 0, giving depth 5.
  EXPECT_EQ(best.Depth, 5);
}

TEST_F(BoundingTree, FourObjectsShareOneNodeUnderTheInfiniteRoot) {
  Options.Bounding_Threshold = 0;
  for (int i = 0; i < 4; i++) add(Create_Test_Sphere(100.0 * i, 0, 0, 1));
  Build_Bounding_Slabs();
  ASSERT_NE(BBoxRoot, nullptr);
  ASSERT_EQ(BBoxRoot->Child_Count, 4);
  // Four boxes fit in one node, so the leaves hang directly below the root with no level between.
  for (int i = 0; i < 4; i++) EXPECT_EQ(BBoxRoot->Node[i]->Child_Count, 0);
  // Sorted along x, the widest axis.
  for (int i = 1; i < 4; i++)
    EXPECT_LT(BBoxRoot->Node[i - 1]->BBox.Lower_Left[X], BBoxRoot->Node[i]->BBox.Lower_Left[X]);
  // The first tree has to be released before the next build puts a new one in BBoxRoot.
  Destroy_Bounding_Slabs();

  add(Create_Test_Plane(-3));
  Build_Bounding_Slabs();
  // Five children: one node that gathers the infinite objects, here just the plane, followed by
  // the four sphere leaves.
  ASSERT_EQ(BBoxRoot->Child_Count, 5);
  EXPECT_EQ(BBoxRoot->Infinite, 1);
  EXPECT_EQ(BBoxRoot->Node[0]->Infinite, 1);
  EXPECT_EQ(BBoxRoot->Node[0]->Child_Count, 1);
  // The root must enclose the plane as well, so its box takes the infinite size.
  EXPECT_EQ(BBoxRoot->BBox.Lengths[X], INFINITE_BOX_LENGTH);
  for (int i = 1; i < 5; i++) EXPECT_EQ(BBoxRoot->Node[i]->Child_Count, 0);
}

TEST_F(BoundingTree, ManyEqualBoxesStillFitTheChildCount) {
  // No split improves a pile of equal boxes; the node size limit splits it anyway.
  Options.Bounding_Threshold = 0;
  const int n = 40000;
  for (int i = 0; i < n; i++) add(Create_Test_Sphere(0, 0, 0, 1));
  Build_Bounding_Slabs();
  std::vector<const SceneObject*> leaves;
  check_tree(BBoxRoot, leaves);
  // If a node had more children than its count can hold, the walk would miss some and the total
  // would fall below n.
  EXPECT_EQ(leaves.size(), static_cast<size_t>(n));
}

TEST_F(BoundingTree, WorkListGrowsWhenPassesPeelOffOneBoxAtATime) {
  // Small boxes along a line, each six times as far out as the one before: every split
  // cuts the farthest box off alone, so each pass makes almost as many nodes as it was
  // given and the list outgrows twice the leaves.
  Options.Bounding_Threshold = 0;
  for (int k = 0; k < 12; k++) add(Create_Test_Sphere(std::pow(6.0, k), 0, 0, 0.5));
  StreamCapture streams;
  Build_Bounding_Slabs();
  // The list starts with room for twice the 12 leaves, 24 entries, and grows to three times that
  // number, 36.
  EXPECT_NE(streams.debug().find("Reallocing Finite to 36\n"), std::string::npos) << streams.debug();
  std::vector<const SceneObject*> leaves;
  check_tree(BBoxRoot, leaves);
  EXPECT_EQ(leaves.size(), 12u);
  // Each sphere is still found from above.
  for (int k = 0; k < 12; k += 3) {
    // The same pow call placed the sphere, so its centre can be compared exactly below. Spheres of
    // radius 0.5 at 1, 6, 36 and so on do not overlap, so each ray has one possible target.
    const double x = std::pow(6.0, k);
    const Ray ray = Make_Ray(x, 5, 0, 0, -1, 0);
    Intersection best{};
    best.Depth = BOUND_HUGE;
    SceneObject* object = nullptr;
    ASSERT_TRUE(Intersect_BBox_Tree(BBoxRoot, &ray, &best, &object)) << k;
    EXPECT_EQ(static_cast<TestSphere*>(object)->Center[X], x);
  }
}

TEST_F(BoundingTree, BuildPollsTheAbortTestBetweenPasses) {
  abort_tests = 0;
  Front_End.Win_Test_Abort = count_abort_test;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(-100, 100);
  for (int i = 0; i < 2000; i++) add(Create_Test_Sphere(pos(rng), pos(rng), pos(rng), 1));
  Build_Bounding_Slabs();
  // Front_End is global, so the hook comes off before later code could call it.
  Front_End.Win_Test_Abort = nullptr;
  // More than one call shows that the polling is repeated during the build, not done once at its
  // start.
  EXPECT_GT(abort_tests, 1);
  std::vector<const SceneObject*> leaves;
  check_tree(BBoxRoot, leaves);
  EXPECT_EQ(leaves.size(), 2000u);
}

TEST_F(BoundingTree, NoImageAndNoReflectionFollowTheRayKind) {
  Options.Bounding_Threshold = 0;
  TestSphere* hidden = Create_Test_Sphere(0, 0, 5, 1);
  hidden->Flags |= NO_IMAGE_FLAG;
  TestSphere* unreflected = Create_Test_Sphere(0, 0, 10, 1);
  unreflected->Flags |= NO_REFLECTION_FLAG;
  TestSphere* plain = Create_Test_Sphere(0, 0, 15, 1);
  add(hidden);
  add(unreflected);
  add(plain);
  Build_Bounding_Slabs();
  const Ray ray = Make_Ray(0, 0, 0, 0, 0, 1);
  struct Case {
    int reflected, shadow, photons;
    const SceneObject* expected;
  };
  // The ray meets hidden at depth 4, unreflected at 9 and plain at 14, so each row names the
  // nearest sphere that its ray kind may see.
  const Case cases[] = {
      {0, 0, 0, unreflected},  // camera ray: no_image hidden
      {1, 0, 0, hidden},       // reflected ray sees no_image but not no_reflection
      {0, 1, 0, hidden},       // shadow ray
      {1, 1, 0, hidden},
      {0, 0, 1, hidden},  // photons
  };
  for (const Case& c : cases) {
    ReflectedRayFlag = c.reflected;
    ShadowRayFlag = c.shadow;
    PhotonPassFlag = c.photons;
    Intersection best{};
    best.Depth = BOUND_HUGE;
    SceneObject* object = nullptr;
    EXPECT_TRUE(Intersect_BBox_Tree(BBoxRoot, &ray, &best, &object));
    EXPECT_EQ(object, c.expected) << c.reflected << c.shadow << c.photons;
  }
  // A reflected ray with only the two flagged objects ahead of it still finds the plain one.
  ReflectedRayFlag = 1;
  ShadowRayFlag = PhotonPassFlag = 0;
  // hidden now carries both flags. A reflected ray must pass over the hits at 4 and 9 and go on to
  // plain at 14, so a rejected hit may not end the search or shorten its limit.
  hidden->Flags |= NO_REFLECTION_FLAG;
  Intersection best{};
  best.Depth = BOUND_HUGE;
  SceneObject* object = nullptr;
  EXPECT_TRUE(Intersect_BBox_Tree(BBoxRoot, &ray, &best, &object));
  EXPECT_EQ(object, plain);
}

TEST_F(BoundingTree, LeavesAtTheSameEntryDepthAreBothExamined) {
  Options.Bounding_Threshold = 0;
  ScriptedObject* a = Create_Scripted({1});
  ScriptedObject* b = Create_Scripted({1});
  for (ScriptedObject* s : {a, b}) {
    // Both boxes are set by hand to the same unit cube, so neither leaf comes nearer than the
    // other.
    Make_BBox(s->BBox, 0, 0, 0, 1, 1, 1);
    add(s);
  }
  Build_Bounding_Slabs();
  const Ray ray = Make_Ray(-1, 0.5, 0.5, 1, 0, 0);  // enters both boxes at depth 1
  Intersection best{};
  best.Depth = BOUND_HUGE;
  SceneObject* object = nullptr;
  EXPECT_TRUE(Intersect_BBox_Tree(BBoxRoot, &ray, &best, &object));
  EXPECT_EQ(best.Depth, 1);
  // After the first hit the best depth is 1, equal to the other leaf's entry depth. The search may
  // stop at a greater entry depth but not at an equal one.
  EXPECT_EQ(a->Calls, 1);
  EXPECT_EQ(b->Calls, 1);
}

struct SlabCase {
  const char* name;
  Ray ray;
  bool enqueued;
  // Compared just when enqueued is true; rejected rays carry 0 here as a filler.
  double depth;
};

TEST(SlabTest, EntersRejectsAndCounts) {
  BBox box;
  Make_BBox(box, 0, 0, 0, 2, 2, 2);
  // The box spans 0 to 2 on each axis. Head on, the ray goes from x = -3 to the face at 0, depth
  // 3. From inside, it would have entered at z = 2, one step behind it, so the depth is -1 and the
  // node still counts as hit. The ray behind the origin leaves the box at -3 and is rejected. When
  // passing by, y is within 0 to 2 from depth -30 to -10 but x from 3 to 5, so the ranges never
  // meet.
  const SlabCase cases[] = {
      {"head on", Make_Ray(-3, 1, 1, 1, 0, 0), true, 3},
      {"from inside", Make_Ray(1, 1, 1, 0, 0, -1), true, -1},
      {"diagonal", Make_Ray(-1, -1, -1, 1, 1, 1), true, 1},
      {"parallel outside the slab", Make_Ray(-3, 3, 1, 1, 0, 0), false, 0},
      {"parallel on the slab face", Make_Ray(-3, 2, 1, 1, 0, 0), true, 3},
      {"behind the origin", Make_Ray(5, 1, 1, 1, 0, 0), false, 0},
      {"passing by", Make_Ray(-3, 3, 1, 1, 0.1, 0), false, 0},
      {"backwards", Make_Ray(3, 1, 1, -1, 0, 0), true, 1},
  };
  for (const SlabCase& c : cases) {
    clear_stats(Stats);
    PriorityQueue* q = Create_Priority_Queue(4);
    // Zero-initialised, so Infinite is 0 and the node goes through the slab test instead of the
    // shortcut for infinite nodes.
    BBoxNode node{};
    node.BBox = box;
    Rayinfo info;
    Create_Rayinfo(&c.ray, &info);
    Check_And_Enqueue(q, &node, &box, &info);
    EXPECT_EQ(Stats[BBox_Tests], 1) << c.name;
    EXPECT_EQ(Stats[BBox_Tests_Succeeded], c.enqueued ? 1 : 0) << c.name;
    ASSERT_EQ(q->Count, c.enqueued ? 1 : 0) << c.name;
    if (c.enqueued) {
      // The queue stores its entries from index 1 on, so the single entry is not at 0.
      EXPECT_NEAR(q->Queue[1].Depth, c.depth, 1e-12) << c.name;
    }
    Destroy_Priority_Queue(q);
  }
}

TEST(Rayinfo, InverseAndSignsOnlyWhereTheDirectionIsNotZero) {
  const Ray ray = Make_Ray(1, 2, 3, 0.5, 0, -4);
  Rayinfo info;
  Create_Rayinfo(&ray, &info);
  EXPECT_EQ(info.Slab_Origin[Y], 2);
  EXPECT_EQ(info.Nonzero[X], 1);
  EXPECT_EQ(info.Nonzero[Y], 0);
  EXPECT_EQ(info.Nonzero[Z], 1);
  EXPECT_EQ(info.Positive[X], 1);
  EXPECT_EQ(info.Positive[Z], 0);
  // 1 / 0.5 and 1 / -4 are exact in binary, which allows plain equality. Inverse and sign for Y
  // are not checked, since its direction is zero and Nonzero tells users to skip them.
  EXPECT_EQ(info.Inverse_Direction[X], 2);
  EXPECT_EQ(info.Inverse_Direction[Z], -0.25);
}

TEST(PriorityQueue, DeliversNearestFirstAndGrows) {
  const long start = Mem_Live_Count();
  PriorityQueue* q = Create_Priority_Queue(4);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> depth(-10, 10);
  std::vector<double> depths;
  static BBoxNode nodes[1000];
  for (int i = 0; i < 1000; i++) {
    // Rounding down leaves about twenty different values for 1000 entries, which forces many ties.
    depths.push_back(std::floor(depth(rng)));  // many equal depths
    Priority_Queue_Insert(q, depths.back(), &nodes[i]);
  }
  const std::vector<double> inserted = depths;
  EXPECT_EQ(q->Count, 1000);
  // Starting from 4, the queue must have grown, and as entries begin at index 1, room for exactly
  // 1000 would be too little.
  EXPECT_GT(q->Capacity, 1000);
  std::sort(depths.begin(), depths.end());
  for (double expected : depths) {
    double d;
    BBoxNode* n;
    Priority_Queue_Delete(q, &d, &n);
    ASSERT_EQ(d, expected);
    // Entries of equal depth may come out in any order, so the node is traced back by its index in
    // the array to the depth it was inserted with.
    EXPECT_EQ(inserted[n - nodes], d);  // the node travels with its depth
  }
  EXPECT_EQ(q->Count, 0);
  Destroy_Priority_Queue(q);
  Destroy_Priority_Queue(nullptr);
  EXPECT_EQ(Mem_Live_Count(), start);
}

TEST(PriorityQueue, DeletingFromAnEmptyQueueIsFatal) {
  PriorityQueue* q = Create_Priority_Queue(4);
  const std::string text = Fatal_Text_Of([&] {
    double d;
    BBoxNode* n;
    Priority_Queue_Delete(q, &d, &n);
  });
  EXPECT_NE(text.find("priority queue is empty.\n"), std::string::npos);
}

TEST(RecomputeBBox, RefitsThroughATransform) {
  BBox box;
  Make_BBox(box, -1, -1, 0, 2, 2, 1);
  // A null transform leaves the box as it is.
  Recompute_BBox(&box, nullptr);
  EXPECT_EQ(box.Lower_Left[X], -1);
  Transform t, m;
  Rotation_Transform(&t, Vector{{0, 0, 45}});
  Translation_Transform(&m, Vector{{10, 0, 0}});
  // Adds the move after the rotation. The other way round, the box centre would be turned to about
  // (7.07, 7.07) instead of staying at x = 10.
  Compose_Transform(&t, &m);
  Recompute_BBox(&box, &t);
  // The box reaches from -1 to 1 in x and y, so its corners are sqrt(2) from the axis. After a
  // turn of 45 degrees they point along the axes, and x runs from 10 - 1.414 to 10 + 1.414, while
  // z keeps 0 to 1.
  const float r = static_cast<float>(std::sqrt(2.0));
  EXPECT_NEAR(box.Lower_Left[X], 10 - r, 1e-5);
  EXPECT_NEAR(box.Lengths[X], 2 * r, 1e-5);
  EXPECT_NEAR(box.Lower_Left[Y], -r, 1e-5);
  EXPECT_NEAR(box.Lengths[Y], 2 * r, 1e-5);
  EXPECT_NEAR(box.Lower_Left[Z], 0, 1e-6);
  EXPECT_NEAR(box.Lengths[Z], 1, 1e-6);
}

TEST(RecomputeBBox, StaysWithinTheInfiniteBox) {
  BBox box;
  Make_Infinite_BBox(box);
  Transform t;
  Scaling_Transform(&t, Vector{{3, 3, 3}});
  Recompute_BBox(&box, &t);
  for (int a = 0; a < 3; a++) {
    // Scaling by 3 would put the corner at -3e10; the result is held at the infinite box's own
    // limits instead.
    EXPECT_EQ(box.Lower_Left[a], -1e10f);
    EXPECT_EQ(box.Lengths[a], 2e10f);
  }
}

}  // namespace

#include "scene_host.h"

namespace {

// The parse hook takes no arguments, so the number of spheres reaches it through this variable.
int placed_count = 0;

// Stands in for parsing a scene. placed_count must be at least 1, because the list head is used
// after the loop.
void place_spheres() {
  for (int i = 0; i < placed_count; i++) {
    TestSphere* s = Create_Test_Sphere(3.0 * i, 0, 10, 1);
    s->Sibling = Frame.objects;
    Frame.objects = s;
  }
  // Marks one sphere, the last one placed, as infinite, which accounts for the "1 infinite" in the
  // expected message.
  Frame.objects->Flags |= INFINITE_FLAG;
  Give_White_Textures(Frame.objects);
}

struct RenderCase {
  int objects;
  int bounding_after;
};

TEST(BoundingTreeInARender, FrameDriverBuildsAndFreesTheTree) {
  // 30 objects are enough for a tree and leave Bounding on; 20 are too few, and the build switches
  // it off.
  for (const RenderCase c : {RenderCase{30, 1}, RenderCase{20, 0}}) {
    ScopedTempDir dir;
    placed_count = c.objects;
    Frame_Parse_Hook = place_spheres;
    const RenderResult r = Render_In_Process({"+W2", "+H2", "-F"});
    Frame_Parse_Hook = nullptr;
    EXPECT_EQ(r.code, 0) << r.messages;
    const std::string line = "\nScene contains " + std::to_string(c.objects) + " frame level objects; 1 infinite.\n";
    EXPECT_NE(r.render.find(line), std::string::npos) << r.render;
    EXPECT_EQ(Options.Bounding, c.bounding_after);
    // The frame driver has to clear these globals itself, whether or not it built a tree.
    EXPECT_EQ(BBoxRoot, nullptr);
    EXPECT_EQ(BBoxQueue, nullptr);
    EXPECT_EQ(IstackPool, nullptr);
  }
}

}  // namespace
