// The tree build and the children's test against straightforward forms of their rules: the
// build against one that sorts every range anew (equal centres in the order of the level's
// list; a level with a NaN key heap sorted), and the two-at-a-time slab test against the
// one-box test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/bbox.h"
#include "core/heap_sort.h"
#include "core/memory.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "core_support.h"

namespace {

// ---- The reference build.

struct RefNode {
  BBox box;
  long leaf = -1;  // >= 0: the leaf's index
  long place = 0;  // in the work list
  std::vector<RefNode*> children;
};

double half_area(double dx, double dy, double dz) { return dx * (dy + dz) + dy * dz; }

struct RefExtent {
  double lo[3] = {BOUND_HUGE, BOUND_HUGE, BOUND_HUGE};
  double hi[3] = {-BOUND_HUGE, -BOUND_HUGE, -BOUND_HUGE};
  void add(const BBox& b) {
    for (int a = 0; a < 3; a++) {
      const double l = b.Lower_Left[a], h = l + b.Lengths[a];
      if (l < lo[a]) lo[a] = l;
      if (h > hi[a]) hi[a] = h;
    }
  }
  double area() const { return half_area(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]); }
  BBox box() const {
    BBox b;
    for (int a = 0; a < 3; a++) {
      float l = static_cast<float>(lo[a]);
      if (l > lo[a]) l = std::nextafter(l, -HUGE_VALF);
      float len = static_cast<float>(hi[a] - static_cast<double>(l));
      while (static_cast<double>(l) + static_cast<double>(len) < hi[a]) len = std::nextafter(len, HUGE_VALF);
      b.Lower_Left[a] = l;
      b.Lengths[a] = len;
    }
    return b;
  }
};

struct RefBuild {
  std::vector<RefNode*> list;
  std::vector<RefNode*> made;
  RefNode* root = nullptr;
  bool heap_sorted = false;  // the level has a NaN key
  ~RefBuild() {
    for (RefNode* n : made) delete n;
  }
  bool split(long first, long last) {
    const long size = last - first;
    RefNode** nodes = list.data() + first;
    RefExtent e;
    for (long i = 0; i < size; i++) e.add(nodes[i]->box);
    int axis = 0;
    for (int a = 1; a < 3; a++)
      if (e.hi[a] - e.lo[a] > e.hi[axis] - e.lo[axis]) axis = a;
    auto key = [axis](const RefNode* n) { return 2.0 * n->box.Lower_Left[axis] + n->box.Lengths[axis]; };
    if (heap_sorted) {
      Heap_Sort(nodes, size, [key](const RefNode* a, const RefNode* b) { return key(a) < key(b); });
    } else {
      std::sort(nodes, nodes + size, [key](const RefNode* a, const RefNode* b) {
        return key(a) < key(b) || (key(a) == key(b) && a->place < b->place);
      });
    }
    long cut = -1;
    if (size > 4) {
      std::vector<double> left(size), right(size);
      RefExtent l, r;
      for (long k = 0; k < size; k++) l.add(nodes[k]->box), left[k] = l.area();
      for (long k = size - 1; k >= 0; k--) r.add(nodes[k]->box), right[k] = r.area();
      double best = static_cast<double>(size - 3) * right[0];
      for (long i = 0; i < size - 1; i++) {
        const double cost = static_cast<double>(i + 1) * left[i] + static_cast<double>(size - i - 1) * right[i + 1];
        if (cost < best) best = cost, cut = i;
      }
      if (cut < 0 && size > 32767) cut = size / 2 - 1;
    }
    if (cut >= 0) {
      split(first, first + cut + 1);
      split(first + cut + 1, last);
      return true;
    }
    RefNode* node = new RefNode;
    made.push_back(node);
    RefExtent u;
    for (long i = 0; i < size; i++) node->children.push_back(nodes[i]), u.add(nodes[i]->box);
    node->box = u.box();
    node->place = static_cast<long>(list.size());
    list.push_back(node);
    root = node;
    return false;
  }
};

bool same_box(const BBox& a, const BBox& b) { return std::memcmp(&a, &b, sizeof(BBox)) == 0; }

// Same shape, same leaves in the same places, same boxes, bit for bit, and the children's
// box copies equal to the children's boxes.
void expect_same_tree(const BBoxNode* node, const RefNode* ref, const std::vector<BBoxNode*>& leaves, int& mismatches) {
  if (mismatches > 0) return;
  if (!same_box(node->BBox, ref->box) || (ref->leaf >= 0) != (node->Child_Count == 0) ||
      (ref->leaf >= 0 && node != leaves[static_cast<size_t>(ref->leaf)]) ||
      (ref->leaf < 0 && static_cast<size_t>(node->Child_Count) != ref->children.size())) {
    mismatches++;
    ADD_FAILURE() << "trees differ";
    return;
  }
  if (ref->leaf >= 0) return;
  const int n = node->Child_Count, stride = Child_Box_Stride(n);
  const float* rows = Child_Box_Rows(node);
  for (int i = 0; i < n; i++) {
    for (int a = 0; a < 3; a++) {
      EXPECT_EQ(std::memcmp(&rows[a * stride + i], &node->Node[i]->BBox.Lower_Left[a], sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(&rows[(a + 3) * stride + i], &node->Node[i]->BBox.Lengths[a], sizeof(float)), 0);
    }
    expect_same_tree(node->Node[i], ref->children[static_cast<size_t>(i)], leaves, mismatches);
  }
}

// side_by_side: the leaves in one block, as a mesh has them, else each in its own.
void expect_build_matches_reference(const std::vector<BBox>& boxes, bool side_by_side = false) {
  const long start = Mem_Live_Count();
  const long n = static_cast<long>(boxes.size());
  std::vector<BBoxNode*> leaves;
  BBoxNode** finite = MEM_NEW_ARRAY(BBoxNode*, static_cast<size_t>(n), "bounding boxes");
  BBoxNode* block = side_by_side ? MEM_NEW_ARRAY(BBoxNode, static_cast<size_t>(n), "bounding boxes") : nullptr;
  RefBuild ref;
  for (long i = 0; i < n; i++) {
    BBoxNode* leaf = side_by_side ? &block[i] : MEM_NEW(BBoxNode, "bounding box node");
    leaf->BBox = boxes[static_cast<size_t>(i)];
    finite[i] = leaf;
    leaves.push_back(leaf);
    RefNode* r = new RefNode;
    r->box = leaf->BBox;
    r->leaf = i;
    r->place = i;
    ref.made.push_back(r);
    ref.list.push_back(r);
  }
  long first = 0, last = n;
  auto level_has_nan = [&ref](long first, long last) {
    for (long i = first; i < last; i++)
      for (int a = 0; a < 3; a++) {
        const BBox& b = ref.list[static_cast<size_t>(i)]->box;
        if (std::isnan(2.0 * b.Lower_Left[a] + b.Lengths[a])) return true;
      }
    return false;
  };
  while ((ref.heap_sorted = level_has_nan(first, last), ref.split(first, last))) {
    first = last;
    last = static_cast<long>(ref.list.size());
  }
  BBoxNode* root = nullptr;
  Build_BBox_Tree(&root, n, finite, 0, nullptr);
  MEM_FREE(finite);
  int mismatches = 0;
  expect_same_tree(root, ref.root, leaves, mismatches);
  if (side_by_side) {
    Destroy_BBox_Inner_Nodes(root);
    MEM_FREE(block);
  } else {
    Destroy_BBox_Tree(root);
  }
  EXPECT_EQ(Mem_Live_Count(), start);
}

// Two triangles to each cell of a grid, as a mesh has them: the pairs share a diagonal, so
// that many boxes have equal centres along x or z.
std::vector<BBox> grid_triangles(int cells, double bump) {
  std::vector<BBox> boxes;
  auto corner = [bump](int i, int j) {
    return Vector{{double(i), bump * std::sin(0.7 * i) * std::cos(1.3 * j), double(j)}};
  };
  auto add = [&boxes](const Vector& a, const Vector& b, const Vector& c) {
    Vector lo, hi;
    for (int k = 0; k < 3; k++) {
      lo[k] = std::min({a[k], b[k], c[k]});
      hi[k] = std::max({a[k], b[k], c[k]});
    }
    BBox box;
    Make_BBox_from_min_max(box, lo, hi);
    boxes.push_back(box);
  };
  for (int i = 0; i < cells; i++)
    for (int j = 0; j < cells; j++) {
      add(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
      add(corner(i, j), corner(i + 1, j + 1), corner(i, j + 1));
    }
  return boxes;
}

std::vector<BBox> random_boxes(int count, unsigned seed, double size) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(-50, 50), len(0.01, size);
  std::vector<BBox> boxes(static_cast<size_t>(count));
  for (BBox& b : boxes) Make_BBox(b, pos(rng), pos(rng), pos(rng), len(rng), len(rng), len(rng));
  return boxes;
}

TEST(TreeBuild, SameTreeAsSortingEveryRangeAnew) {
  struct Case {
    const char* name;
    std::vector<BBox> boxes;
  };
  std::vector<BBox> with_nan = random_boxes(300, 5, 3);
  with_nan[17].Lower_Left[1] = std::numeric_limits<float>::quiet_NaN();
  with_nan[201].Lengths[0] = std::numeric_limits<float>::quiet_NaN();
  std::vector<BBox> coarse = random_boxes(3000, 9, 4);
  for (BBox& b : coarse)
    for (float& v : b.Lower_Left) v = std::floor(v / 8) * 8;  // few distinct corners
  std::vector<BBox> signed_zeros(40);  // one point, its centres -0 and +0: equal
  for (size_t i = 0; i < signed_zeros.size(); i++)
    for (int a = 0; a < 3; a++) {
      signed_zeros[i].Lower_Left[a] = i % 3 == 0 ? -0.0f : 0.0f;
      signed_zeros[i].Lengths[a] = i % 3 == 0 ? -0.0f : 0.0f;
    }
  const std::vector<Case> cases = {
      {"one box", random_boxes(1, 1, 2)},
      {"four boxes", random_boxes(4, 2, 2)},
      {"random boxes", random_boxes(5000, 3, 2)},
      {"large overlapping boxes", random_boxes(2000, 4, 60)},
      {"flat grid of triangles", grid_triangles(40, 0.0)},
      {"bumpy grid of triangles", grid_triangles(60, 0.5)},
      {"boxes on a coarse lattice", coarse},
      {"boxes with NaN", with_nan},
      {"equal boxes", std::vector<BBox>(50, random_boxes(1, 6, 2)[0])},
      {"points at -0 and +0", signed_zeros},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_build_matches_reference(c.boxes);
  }
}

// A mesh's leaves, read where they lie in their block, as many as a mid-sized mesh has.
TEST(TreeBuild, SameTreeOverAMeshsLeavesInOneBlock) {
  SCOPED_TRACE("bumpy grid of triangles in one block");
  expect_build_matches_reference(grid_triangles(60, 0.5), true);
  SCOPED_TRACE("large bumpy grid of triangles in one block");
  expect_build_matches_reference(grid_triangles(200, 0.3), true);
}

// More equal boxes than a node can hold: split at the middle, as sorting anew does.
TEST(TreeBuild, SameTreeForMoreEqualBoxesThanANodeHolds) {
  expect_build_matches_reference(std::vector<BBox>(33000, random_boxes(1, 7, 2)[0]));
  std::vector<BBox> many(70000, random_boxes(1, 8, 2)[0]);
  for (size_t i = 0; i < many.size(); i += 7) many[i].Lower_Left[0] += 1.0f;
  expect_build_matches_reference(many);
}

// ---- The children's slab test.

// The rule axis by axis, rejecting as soon as an axis rules the box out.
bool reference_slab(const BBox& box, const Ray& ray, double* depth) {
  double tmin = -BOUND_HUGE, tmax = BOUND_HUGE;
  for (int a = 0; a < 3; a++) {
    const double lower = box.Lower_Left[a], upper = lower + box.Lengths[a], origin = ray.Origin[a];
    const double d = ray.Direction[a];
    if (d == 0.0) {
      if (origin < lower || origin > upper) return false;
      continue;
    }
    double entry = (lower - origin) * (1.0 / d), exit = (upper - origin) * (1.0 / d);
    if (!(d > 0.0)) std::swap(entry, exit);
    if (entry > tmin) tmin = entry;
    if (exit < tmax) tmax = exit;
    if (tmax < 1e-10 || tmin > tmax) return false;
  }
  *depth = tmin;
  return true;
}

// zero_axes: a bit for each direction component set to 0; tiny: a y component whose inverse
// is infinite, from y = tiny_y, so that a box side there gives 0 times infinity.
Ray ray_from(std::mt19937& rng, int zero_axes, bool tiny, double tiny_y) {
  std::uniform_real_distribution<double> pos(-60, 60), dir(-1, 1);
  Ray r{};
  Make_Vector(r.Origin, pos(rng), pos(rng), pos(rng));
  Make_Vector(r.Direction, dir(rng), dir(rng), dir(rng));
  for (int a = 0; a < 3; a++)
    if (zero_axes & (1 << a)) r.Direction[a] = 0.0;
  if (tiny) {
    r.Direction[1] = 1e-310;
    r.Origin[1] = tiny_y;
  }
  return r;
}

TEST(ChildrenSlabTest, SameQueueAndCountsAsTheRuleForEachChild) {
  std::mt19937 rng(11);
  std::vector<BBox> boxes = random_boxes(4000, 12, 30);
  // Flat, point-like and ray-grazing boxes, and an infinite child.
  Make_BBox(boxes[3], 0, 0, 0, 0, 0, 0);
  Make_BBox(boxes[8], -10, -10, 5, 20, 20, 0);
  for (int count : {1, 2, 3, 7, 8, 31}) {
    SCOPED_TRACE(count);
    std::vector<BBoxNode*> leaves;
    BBoxNode** finite = MEM_NEW_ARRAY(BBoxNode*, static_cast<size_t>(count), "bounding boxes");
    for (int i = 0; i < count; i++) {
      BBoxNode* leaf = MEM_NEW(BBoxNode, "bounding box node");
      leaf->BBox = boxes[static_cast<size_t>(i * 97 % 4000)];
      finite[i] = leaf;
      leaves.push_back(leaf);
    }
    BBoxNode* infinite_leaf = MEM_NEW(BBoxNode, "bounding box node");
    Make_Infinite_BBox(infinite_leaf->BBox);
    infinite_leaf->Infinite = 1;
    // Ranges of up to four boxes are never split: one node over all of them, the children
    // in sorted order.  Larger ones are tested at every inner node of their tree.
    BBoxNode* root = nullptr;
    BBoxNode* infinite[1] = {infinite_leaf};
    Build_BBox_Tree(&root, count, finite, count % 2, infinite);
    MEM_FREE(finite);
    if (count % 2 == 0) MEM_FREE(infinite_leaf);  // not in the tree
    PriorityQueue* fast = Create_Priority_Queue(2);
    PriorityQueue* slow = Create_Priority_Queue(2);
    for (int r = 0; r < 400; r++) {
      const Ray ray = ray_from(rng, r % 8 == 5 ? 2 : r % 8 == 6 ? 5 : 0, r % 4 == 3, leaves[0]->BBox.Lower_Left[1]);
      Rayinfo info;
      Create_Rayinfo(&ray, &info);
      std::vector<const BBoxNode*> inner = {root};
      for (size_t k = 0; k < inner.size(); k++) {
        const BBoxNode* node = inner[k];
        fast->Count = slow->Count = 0;
        clear_stats(Stats);
        BBoxTestCount counted;
        Enqueue_Children(fast, node, info, counted);
        counted.flush();
        const long tests = Stats[BBox_Tests], succeeded = Stats[BBox_Tests_Succeeded];
        long reference_tests = 0, reference_succeeded = 0;
        for (int i = 0; i < node->Child_Count; i++) {
          BBoxNode* child = node->Node[i];
          double depth;
          if (child->Infinite) {
            Priority_Queue_Insert(slow, -1e7, child);
          } else if (reference_tests++, reference_slab(child->BBox, ray, &depth)) {
            reference_succeeded++;
            Priority_Queue_Insert(slow, depth, child);
          }
          if (child->Child_Count > 0) inner.push_back(child);
        }
        EXPECT_EQ(tests, reference_tests);
        EXPECT_EQ(succeeded, reference_succeeded);
        ASSERT_EQ(fast->Count, slow->Count);
        for (int i = 1; i <= fast->Count; i++) {
          EXPECT_EQ(std::memcmp(&fast->Queue[i].Depth, &slow->Queue[i].Depth, sizeof(double)), 0);
          EXPECT_EQ(fast->Queue[i].Node, slow->Queue[i].Node);
        }
      }
    }
    Destroy_Priority_Queue(fast);
    Destroy_Priority_Queue(slow);
    Destroy_BBox_Tree(root);
  }
}

}  // namespace
