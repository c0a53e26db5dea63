/*
 * Tests the tree of bounding spheres made for the parts of a blob, from merging two spheres up to
 * building and freeing whole trees. Leaves supplies the leaf nodes and the work list, the build
 * adds inner nodes and a root, and check_tree confirms that parents enclose their children. The
 * tree must be destroyed while the leaves still exist; Leaves then frees them, and the live block
 * count must return to its starting value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/bsphere.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"

namespace {

// Leaves as a blob makes them: one per component, in a work list of twice the count.
struct Leaves {
  explicit Leaves(const std::vector<std::pair<Vector, double>>& spheres) : count(static_cast<int>(spheres.size())) {
    list = MEM_NEW_ARRAY(BSphereNode*, 2 * spheres.size(), "blob bounding hierarchy");
    for (int i = 0; i < count; i++) {
      BSphereNode* leaf = MEM_NEW(BSphereNode, "blob bounding hierarchy");
      leaf->Centre = spheres[i].first;
      leaf->Radius_Squared = spheres[i].second * spheres[i].second;
      leaf->Element = &components[i % 4];
      list[i] = leaf;
      // Kept apart from the work list, which the build is free to rearrange and reallocate, so the
      // destructor can still find the leaves.
      owned.push_back(leaf);
    }
  }
  ~Leaves() {
    // Destroying a tree frees the nodes the build added but not the leaves, which stay with the
    // caller.
    for (BSphereNode* leaf : owned) MEM_FREE(leaf);
    // The build receives the address of list, so after it has grown this is the new block.
    MEM_FREE(list);
  }
  int count;
  BSphereNode** list;
  std::vector<BSphereNode*> owned;
  int components[4] = {};
};

Vector V3(double x, double y, double z) { return Vector{{x, y, z}}; }

// Every node's sphere holds its children's spheres; returns the number of leaves below.
int check_tree(const BSphereNode* node) {
  if (node->Child_Count == 0) return 1;
  int leaves = 0;
  for (int i = 0; i < node->Child_Count; i++) {
    const BSphereNode* c = node->Node[i];
    const double d = VDist(node->Centre, c->Centre);
    // A child is enclosed when the distance between centres plus its radius does not exceed the
    // parent's radius. The relative and absolute margins absorb rounding in the square roots.
    EXPECT_LE(d + std::sqrt(c->Radius_Squared), std::sqrt(node->Radius_Squared) * (1 + 1e-9) + 1e-9);
    leaves += check_tree(c);
  }
  return leaves;
}

TEST(BoundingSpheres, MergeCases) {
  struct Case {
    Vector c1;
    double r1;
    Vector c2;
    double r2;
    Vector centre;
    double radius;
  };
  // When neither sphere holds the other, the radius is (distance + r1 + r2) / 2. In the last row
  // that is 3, and the centre lies 3 - 1 = 2 from the first centre towards the second. Equal
  // centres have distance 0, so no direction may be derived from it.
  const Case cases[] = {
      {V3(0, 0, 0), 1, V3(4, 0, 0), 1, V3(2, 0, 0), 3},          // 4 apart: radius 3, halfway
      {V3(0, 0, 0), 0.5, V3(0.2, 0, 0), 2, V3(0.2, 0, 0), 2},    // first inside second
      {V3(1, 1, 1), 3, V3(1.5, 1, 1), 1, V3(1, 1, 1), 3},        // second inside first
      {V3(2, 2, 2), 1, V3(2, 2, 2), 1, V3(2, 2, 2), 1},          // equal spheres, same centre
      {V3(0, 0, 0), 1, V3(0, 3, 0), 2, V3(0, 2, 0), 3},          // radius (3+1+2)/2
  };
  for (const Case& c : cases) {
    Vector centre;
    double r2;
    // Radii go in and come out squared.
    merge_spheres(centre, r2, c.c1, c.r1 * c.r1, c.c2, c.r2 * c.r2);
    for (int a = 0; a < 3; a++) EXPECT_NEAR(centre[a], c.centre[a], 1e-12);
    EXPECT_NEAR(r2, c.radius * c.radius, 1e-12);
  }
}

TEST(BoundingSpheres, OneSphereGivesARootWithOneChild) {
  // Read outside the inner block, so that the destructor of Leaves has run before the counts are
  // compared.
  const long start = Mem_Live_Count();
  {
    Leaves leaves({{V3(1, 2, 3), 0.5}});
    BSphereNode* root = nullptr;
    Build_Bounding_Sphere_Tree(&root, leaves.count, &leaves.list);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->Child_Count, 1);
    EXPECT_EQ(root->Node[0], leaves.owned[0]);
    EXPECT_EQ(root->Centre[Y], 2);
    EXPECT_EQ(root->Radius_Squared, 0.25);
    Destroy_Bounding_Sphere_Tree(root);
  }
  EXPECT_EQ(Mem_Live_Count(), start);
}

TEST(BoundingSpheres, FourSpheresGiveOneNode) {
  const long start = Mem_Live_Count();
  {
    Leaves leaves({{V3(0, 0, 0), 1}, {V3(9, 0, 0), 1}, {V3(3, 0, 0), 1}, {V3(6, 0, 0), 1}});
    BSphereNode* root = nullptr;
    Build_Bounding_Sphere_Tree(&root, leaves.count, &leaves.list);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->Child_Count, 4);
    // The spheres were given in the order 0, 9, 3, 6, so rising centres show that the build sorted
    // them along x.
    for (int i = 1; i < 4; i++) EXPECT_LT(root->Node[i - 1]->Centre[X], root->Node[i]->Centre[X]);
    EXPECT_EQ(check_tree(root), 4);
    Destroy_Bounding_Sphere_Tree(root);
  }
  EXPECT_EQ(Mem_Live_Count(), start);
}

TEST(BoundingSpheres, NothingIsBuiltForNoLeaves) {
  // A non-null start value shows that the build itself writes null when there are no leaves. The
  // pointer is not dereferenced.
  BSphereNode* root = reinterpret_cast<BSphereNode*>(1);
  BSphereNode** list = nullptr;
  Build_Bounding_Sphere_Tree(&root, 0, &list);
  EXPECT_EQ(root, nullptr);
  Destroy_Bounding_Sphere_Tree(nullptr);
}

TEST(BoundingSpheres, ManySpheresGiveAnEnclosingTree) {
  const long start = Mem_Live_Count();
  {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(-20, 20), radius(0.1, 2);
    std::vector<std::pair<Vector, double>> spheres;
    for (int i = 0; i < 500; i++) spheres.push_back({V3(pos(rng), pos(rng), 0.1 * pos(rng)), radius(rng)});
    // A few sharing a centre.
    for (int i = 0; i < 5; i++) spheres.push_back({V3(1, 1, 1), 0.5 + i});
    Leaves leaves(spheres);
    BSphereNode* root = nullptr;
    Build_Bounding_Sphere_Tree(&root, leaves.count, &leaves.list);
    ASSERT_NE(root, nullptr);
    EXPECT_GT(root->Child_Count, 0);
    EXPECT_EQ(check_tree(root), 505);
    Destroy_Bounding_Sphere_Tree(root);
  }
  EXPECT_EQ(Mem_Live_Count(), start);
}

}  // namespace

namespace {

// The debug hook receives nothing but the text, so the pieces are collected in a global.
std::string debug_text;
void on_debug(const char* t) { debug_text += t; }

TEST(BoundingSpheres, WorkListGrowsWhenPassesPeelOffOneSphereAtATime) {
  const long start = Mem_Live_Count();
  {
    std::vector<std::pair<Vector, double>> spheres;
    // Each centre is twice as far out as the one before, up to 2 to the power 29, so the farthest
    // sphere tends to be split off alone.
    for (int k = 0; k < 30; k++) spheres.push_back({V3(std::ldexp(1.0, k), 0, 0), 0.5});
    Leaves leaves(spheres);
    Init_Streams();
    Front_End.Win_Debug_Info = on_debug;
    debug_text.clear();
    BSphereNode* root = nullptr;
    Build_Bounding_Sphere_Tree(&root, leaves.count, &leaves.list);
    Front_End.Win_Debug_Info = nullptr;
    // The list began with 2 * 30 = 60 entries and grows to 3 * 30 = 90.
    EXPECT_NE(debug_text.find("Reallocing elements to 90\n"), std::string::npos) << debug_text;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(check_tree(root), 30);
    Destroy_Bounding_Sphere_Tree(root);
  }
  EXPECT_EQ(Mem_Live_Count(), start);
}

}  // namespace
