#include "core/bbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/frame.h"
#include "core/frontend.h"
#include "core/heap_sort.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "core/statistics.h"
#include "core/transform.h"

BBoxNode* BBoxRoot = nullptr;
PriorityQueue* BBoxQueue = nullptr;

namespace {

constexpr double BOX_CLAMP = 1.0e10;
constexpr int32_t MAX_QUEUE_COUNT = 1073741823;
constexpr int BBOX_QUEUE_CAPACITY = 256;
// Child_Count is 16 bits: a range that no split would improve (many equal boxes) is still
// split at its middle above this size.
constexpr long MAX_NODE_CHILDREN = 32767;

// The work list shared by every level of the recursive pass.  Levels keep indexes only, so
// growing the list never leaves one of them with a stale pointer.
struct WorkList {
  BBoxNode*** list;  // the caller's pointer, updated when the list grows
  long count;
  long capacity;
  BBoxNode* root;  // the last single node built
};

double half_area(double dx, double dy, double dz) { return dx * (dy + dz) + dy * dz; }

// Stores a box computed in doubles as floats that still hold it: rounding to the nearest
// float could shave a grazing hit off an object at the edge of its box.
void store_box(BBox& b, const double lo[3], const double hi[3]) {
  for (int a = 0; a < 3; a++) {
    float l = static_cast<float>(lo[a]);
    if (l > lo[a]) l = std::nextafter(l, -HUGE_VALF);
    float len = static_cast<float>(hi[a] - static_cast<double>(l));
    while (static_cast<double>(l) + static_cast<double>(len) < hi[a]) len = std::nextafter(len, HUGE_VALF);
    b.Lower_Left[a] = l;
    b.Lengths[a] = len;
  }
}

struct Extent {
  double lo[3] = {BOUND_HUGE, BOUND_HUGE, BOUND_HUGE};
  double hi[3] = {-BOUND_HUGE, -BOUND_HUGE, -BOUND_HUGE};
  void add(const BBox& b) {
    for (int a = 0; a < 3; a++) {
      const double l = b.Lower_Left[a];
      const double h = l + b.Lengths[a];
      if (l < lo[a]) lo[a] = l;
      if (h > hi[a]) hi[a] = h;
    }
  }
  double area() const { return half_area(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]); }
  void store(BBox& b) const { store_box(b, lo, hi); }
};

void union_of_children(BBoxNode* node) {
  Extent e;
  for (int i = 0; i < node->Child_Count; i++) e.add(node->Node[i]->BBox);
  e.store(node->BBox);
}

// The children array of an inner node with the copies of their boxes behind it.
void set_children(BBoxNode* node, BBoxNode* const* children, long count) {
  const int n = static_cast<int>(count);
  void* block = MEM_ALLOC(Children_Block_Size(n), "bounding box node");
  node->Node = static_cast<BBoxNode**>(block);
  std::memcpy(node->Node, children, sizeof(BBoxNode*) * static_cast<size_t>(n));
  node->Child_Count = static_cast<int16_t>(n);
  const int stride = Child_Box_Stride(n);
  float* rows = const_cast<float*>(Child_Box_Rows(node));
  node->Infinite_Children = 0;
  for (int i = 0; i < stride; i++) {
    // The padding column repeats the last child: its result is never used.
    const BBoxNode* child = children[i < n ? i : n - 1];
    for (int a = 0; a < 3; a++) {
      rows[a * stride + i] = child->BBox.Lower_Left[a];
      rows[(a + 3) * stride + i] = child->BBox.Lengths[a];
    }
    if (i < n && child->Infinite) node->Infinite_Children++;
  }
}

BBoxNode* make_inner_node(BBoxNode* const* children, long count) {
  BBoxNode* node = MEM_NEW(BBoxNode, "bounding box node");
  node->Infinite = 0;
  set_children(node, children, count);
  union_of_children(node);
  return node;
}

// A node over any number of leaves, in groups where there are more than a node can hold.
BBoxNode* make_group_node(BBoxNode* const* leaves, long count) {
  if (count <= MAX_NODE_CHILDREN) return make_inner_node(leaves, count);
  const long groups = (count + MAX_NODE_CHILDREN - 1) / MAX_NODE_CHILDREN;
  BBoxNode** parts = MEM_NEW_ARRAY(BBoxNode*, static_cast<size_t>(groups), "bounding box node");
  for (long g = 0; g < groups; g++) {
    const long first = g * MAX_NODE_CHILDREN;
    parts[g] = make_group_node(leaves + first, std::min(MAX_NODE_CHILDREN, count - first));
  }
  BBoxNode* node = make_group_node(parts, groups);
  MEM_FREE(parts);
  return node;
}

void append_node(WorkList& w, BBoxNode* node) {
  if (w.count >= w.capacity) {
    const long grown = std::max(w.capacity * 3 / 2, w.capacity + 1);
    Debug_Info("Reallocing Finite to %d\n", static_cast<int>(grown));
    *w.list = static_cast<BBoxNode**>(
        MEM_REALLOC(*w.list, sizeof(BBoxNode*) * static_cast<size_t>(grown), "bounding boxes"));
    w.capacity = grown;
  }
  (*w.list)[w.count++] = node;
}

// One level of the build: the pass over the work list's range [first, last) that splits it
// again and again, each range sorted along the axis of its widest extent by the centres of
// the boxes, at the cheapest surface-area split, and builds a node over every range that no
// split improves.  The ranges are visited as a recursion would, first half first.
//
// The tree depends on the order the heap sort leaves boxes with equal centres in, so a range
// that needs sorting is heap sorted unless its order is already known: nothing moves when it
// is sorted already, and with no equal centres the order is the only sorted one, which the
// level keeps at hand for each axis (each range's elements sorted along each axis, kept
// through the splits by stable partitions).  A level costs O(n log n) for the sorts at its
// start, then O(n) for each depth of the splits, and the heap sorts of the ranges that equal
// centres leave open (meshes have many: neighbouring triangles often span the same extent).
class LevelSplit {
 public:
  LevelSplit(WorkList& w, long first, long last) : w_(w), size_(last - first) {
    const size_t n = static_cast<size_t>(size_);
    nodes_.resize(n);
    boxes_.resize(n);
    order_.resize(n);
    for (int a = 0; a < 3; a++) by_axis_[a].resize(n);
    side_.resize(n);
    scratch_.resize(n);
    left_area_.resize(n);
    right_area_.resize(n);
    rank_.resize(3 * n);
    packed_.resize(n);
    for (long i = 0; i < size_; i++) {
      BBoxNode* node = (*w.list)[first + i];
      nodes_[i] = node;
      boxes_[i] = node->BBox;
      order_[i] = static_cast<int32_t>(i);
      for (int a = 0; a < 3; a++)
        if (key(static_cast<int32_t>(i), a) != key(static_cast<int32_t>(i), a)) exact_only_ = true;  // NaN: equal to everything
    }
    if (!exact_only_)
      for (int a = 0; a < 3; a++) {
        std::vector<int32_t>& v = by_axis_[a];
        std::vector<std::pair<double, int32_t>> keyed(n);
        for (size_t k = 0; k < n; k++) keyed[k] = {key(static_cast<int32_t>(k), a), static_cast<int32_t>(k)};
        std::sort(keyed.begin(), keyed.end());
        for (size_t k = 0; k < n; k++) v[k] = keyed[k].second;
        uint32_t r = 0;
        for (size_t k = 0; k < n; k++) {
          if (k > 0 && keyed[k - 1].first < keyed[k].first) r++;
          rank_[3 * static_cast<size_t>(v[k]) + a] = r;
        }
      }
  }

  // True when the range was split; false when one node was built over all of it.
  bool run() {
    struct Range {
      long first, last;
    };
    std::vector<Range> pending{{0, size_}};
    bool split_top = false;
    bool top = true;
    while (!pending.empty()) {
      const Range r = pending.back();
      pending.pop_back();
      const long split = sort_and_split(r.first, r.last);
      if (top) split_top = split >= 0;
      top = false;
      if (split >= 0) {
        pending.push_back({r.first + split + 1, r.last});
        pending.push_back({r.first, r.first + split + 1});
      }
    }
    return split_top;
  }

 private:
  // Twice the centre along the axis, the sort key.
  double key(int32_t id, int axis) const {
    const BBox& b = boxes_[static_cast<size_t>(id)];
    return 2.0 * b.Lower_Left[axis] + b.Lengths[axis];
  }
  uint32_t rank(int32_t id, int axis) const { return rank_[3 * static_cast<size_t>(id) + axis]; }

  int split_axis(long first, long last) const {
    Extent e;
    for (long i = first; i < last; i++) e.add(boxes_[order_[i]]);
    int axis = 0;
    double best = e.hi[0] - e.lo[0];
    for (int a = 1; a < 3; a++) {
      const double d = e.hi[a] - e.lo[a];
      if (d > best) {
        best = d;
        axis = a;
      }
    }
    return axis;
  }

  // By the ranks, which order as the keys do.
  bool strictly_ascending(const int32_t* ids, long size, int axis) const {
    for (long i = 0; i + 1 < size; i++)
      if (!(rank(ids[i], axis) < rank(ids[i + 1], axis))) return false;
    return true;
  }

  void sort_range(long first, long last, int axis) {
    int32_t* ids = order_.data() + first;
    const long size = last - first;
    if (exact_only_) {
      Heap_Sort(ids, size, [this, axis](int32_t a, int32_t b) { return key(a, axis) < key(b, axis); });
      return;
    }
    if (strictly_ascending(ids, size, axis)) return;
    const int32_t* sorted = by_axis_[axis].data() + first;
    if (strictly_ascending(sorted, size, axis)) {
      std::copy(sorted, sorted + size, ids);
      return;
    }
    // The centres' ranks order as the centres do: sorting rank and element packed together
    // into one word, by the rank alone, leaves the same order.
    uint64_t* packed = packed_.data();
    for (long k = 0; k < size; k++)
      packed[k] = (static_cast<uint64_t>(rank(ids[k], axis)) << 32) | static_cast<uint32_t>(ids[k]);
    Heap_Sort_Bottom_Up(packed, size, [](uint64_t a, uint64_t b) { return (a >> 32) < (b >> 32); });
    for (long k = 0; k < size; k++) ids[k] = static_cast<int32_t>(packed[k] & 0xffffffffu);
  }

  // Sorts [first, last) and returns the last position of the left half of its split, counted
  // from first, or -1 after building one node over the range.
  long sort_and_split(long first, long last) {
    const long size = last - first;
    const int axis = split_axis(first, last);
    sort_range(first, last, axis);
    const int32_t* ids = order_.data() + first;

    long split = -1;
    if (size > 4) {
      double* left = left_area_.data();
      double* right = right_area_.data();
      Extent l;
      for (long k = 0; k < size; k++) {
        l.add(boxes_[ids[k]]);
        left[k] = l.area();
      }
      Extent r;
      for (long k = size - 1; k >= 0; k--) {
        r.add(boxes_[ids[k]]);
        right[k] = r.area();
      }
      double best = static_cast<double>(size - 3) * right[0];
      for (long i = 0; i < size - 1; i++) {
        const double cost = static_cast<double>(i + 1) * left[i] + static_cast<double>(size - i - 1) * right[i + 1];
        if (cost < best) {
          best = cost;
          split = i;
        }
      }
      if (split < 0 && size > MAX_NODE_CHILDREN) split = size / 2 - 1;
    }

    if (split >= 0) {
      if (!exact_only_) partition(first, last, split);
      return split;
    }
    BBoxNode** children = MEM_NEW_ARRAY(BBoxNode*, static_cast<size_t>(size), "bounding boxes");
    for (long k = 0; k < size; k++) children[k] = nodes_[ids[k]];
    BBoxNode* node = make_inner_node(children, size);
    MEM_FREE(children);
    w_.root = node;
    append_node(w_, node);
    return -1;
  }

  // Splits each axis order of the range into the halves' elements, each still in order.
  void partition(long first, long last, long split) {
    for (long k = first; k < last; k++) side_[order_[k]] = k <= first + split ? 1 : 0;
    for (int a = 0; a < 3; a++) {
      int32_t* v = by_axis_[a].data();
      long l = first, r = 0;
      for (long k = first; k < last; k++) {
        if (side_[v[k]]) v[l++] = v[k];
        else scratch_[r++] = v[k];
      }
      std::copy(scratch_.data(), scratch_.data() + r, v + l);
    }
  }

  WorkList& w_;
  long size_;
  bool exact_only_ = false;
  std::vector<BBoxNode*> nodes_;
  std::vector<BBox> boxes_;
  std::vector<int32_t> order_;  // the range's elements in the order a heap sort leaves them
  std::vector<int32_t> by_axis_[3];
  std::vector<uint8_t> side_;
  std::vector<int32_t> scratch_;
  std::vector<double> left_area_, right_area_;
  std::vector<uint32_t> rank_;  // per element, the rank of its centre key on x, y and z
  std::vector<uint64_t> packed_;
};

bool sort_and_split_level(WorkList& w, long first, long last) { return LevelSplit(w, first, last).run(); }

// The object of a frame-level entry that the tree bounds: a light source is bounded by the
// shape it was given, if any.
SceneObject* bounded_object(SceneObject* object) {
  if (object->Type & LIGHT_SOURCE_OBJECT) return static_cast<CompoundObject*>(object)->Children;
  return object;
}

void add_containing_interior(SceneObject* object, const Vector& point, Interior** list, int& index) {
  if (object->Interior == nullptr || !Inside_Object(point, object)) return;
  if (index + 1 >= MAX_CONTAINING_OBJECTS) Fatal_Error("Too many nested objects\n");
  list[++index] = object->Interior;
}

bool box_holds(const BBox& b, const Vector& p) {
  for (int i = 0; i < 3; i++)
    if (p[i] < b.Lower_Left[i] || p[i] > b.Lower_Left[i] + b.Lengths[i]) return false;
  return true;
}

void find_in_tree(BBoxNode* node, const Vector& point, Interior** list, int& index) {
  if (!box_holds(node->BBox, point)) return;
  if (node->Child_Count == 0) {
    add_containing_interior(node->Object, point, list, index);
    return;
  }
  for (int i = 0; i < node->Child_Count; i++) find_in_tree(node->Node[i], point, list, index);
}

}  // namespace

void Recompute_BBox(BBox* bbox, const Transform* transform) {
  if (transform == nullptr) return;
  double lo[3] = {BOUND_HUGE, BOUND_HUGE, BOUND_HUGE};
  double hi[3] = {-BOUND_HUGE, -BOUND_HUGE, -BOUND_HUGE};
  for (int corner = 0; corner < 8; corner++) {
    Vector p;
    for (int a = 0; a < 3; a++)
      p[a] = static_cast<double>(bbox->Lower_Left[a]) + ((corner >> a) & 1 ? bbox->Lengths[a] : 0.0f);
    Transform_Point(p, p, transform);
    for (int a = 0; a < 3; a++) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
  for (int a = 0; a < 3; a++) {
    if (lo[a] < -BOX_CLAMP) lo[a] = -BOX_CLAMP;
    if (hi[a] > BOX_CLAMP) hi[a] = BOX_CLAMP;
  }
  store_box(*bbox, lo, hi);
}

// ---------------------------------------------------------------------------------------
// Priority queue.

PriorityQueue* Create_Priority_Queue(int capacity) {
  PriorityQueue* q = MEM_NEW(PriorityQueue, "priority queue");
  q->Count = 0;
  q->Capacity = std::max(capacity, 2);
  q->Queue = MEM_NEW_ARRAY(QElem, static_cast<size_t>(q->Capacity), "priority queue");
  return q;
}

void Destroy_Priority_Queue(PriorityQueue* queue) {
  if (queue == nullptr) return;
  MEM_FREE(queue->Queue);
  MEM_FREE(queue);
}

void Grow_Priority_Queue(PriorityQueue* queue, int64_t more) {
  const int64_t needed = static_cast<int64_t>(queue->Count) + more;
  if (needed >= MAX_QUEUE_COUNT) Fatal_Error("Priority queue overflow.\n");
  int64_t grown = queue->Capacity;
  while (needed >= grown) grown = std::min<int64_t>(2 * grown, int64_t{MAX_QUEUE_COUNT} + 1);
  queue->Queue = static_cast<QElem*>(MEM_REALLOC(queue->Queue, sizeof(QElem) * static_cast<size_t>(grown), "priority queue"));
  queue->Capacity = static_cast<int32_t>(grown);
}

void Priority_Queue_Insert(PriorityQueue* queue, double depth, BBoxNode* node) {
  Reserve_Priority_Queue(queue, 1);
  Priority_Queue_Push(queue, depth, node);
}

void Priority_Queue_Delete(PriorityQueue* queue, double* depth, BBoxNode** node) {
  if (queue->Count == 0) Fatal_Error("priority queue is empty.\n");
  const QElem top = Priority_Queue_Pop(queue);
  *depth = top.Depth;
  *node = top.Node;
}

void Init_BBox_Queue() {
  if (BBoxQueue == nullptr) BBoxQueue = Create_Priority_Queue(BBOX_QUEUE_CAPACITY);
}

void Free_BBox_Queue() {
  Destroy_Priority_Queue(BBoxQueue);
  BBoxQueue = nullptr;
}

// ---------------------------------------------------------------------------------------
// Slab test.

void Create_Rayinfo(const Ray* ray, Rayinfo* rayinfo) {
  rayinfo->Slab_Origin = ray->Origin;
  rayinfo->All_Nonzero = true;
  for (int a = 0; a < 3; a++) {
    const double d = ray->Direction[a];
    rayinfo->Nonzero[a] = (d != 0.0);
    rayinfo->Positive[a] = (d > 0.0);
    rayinfo->Inverse_Direction[a] = (d != 0.0) ? 1.0 / d : 0.0;
    if (d == 0.0) rayinfo->All_Nonzero = false;
  }
}

bool Ray_Enters_BBox_Axes(const BBox& box, const Rayinfo& rayinfo, double* depth) {
  double tmin = -BOUND_HUGE, tmax = BOUND_HUGE;
  for (int a = 0; a < 3; a++) {
    const double lower = box.Lower_Left[a];
    const double upper = lower + box.Lengths[a];
    const double origin = rayinfo.Slab_Origin[a];
    if (rayinfo.Nonzero[a]) {
      const double inv = rayinfo.Inverse_Direction[a];
      double entry = (lower - origin) * inv;
      double exit = (upper - origin) * inv;
      if (!rayinfo.Positive[a]) std::swap(entry, exit);
      if (entry > tmin) tmin = entry;
      if (exit < tmax) tmax = exit;
      if (tmax < BBOX_DEPTH_TOLERANCE || tmin > tmax) return false;
    } else if (origin < lower || origin > upper) {
      return false;
    }
  }
  *depth = tmin;
  return true;
}

void BBoxTestCount::flush() {
  Stats[BBox_Tests] += tests;
  Stats[BBox_Tests_Succeeded] += succeeded;
  tests = succeeded = 0;
}

void Enqueue_Children_Axes(PriorityQueue* queue, const BBoxNode* node, const Rayinfo& rayinfo, BBoxTestCount& count) {
  const int n = node->Child_Count;
  Reserve_Priority_Queue(queue, n);
  const int stride = Child_Box_Stride(n);
  const float* rows = Child_Box_Rows(node);
  for (int i = 0; i < n; i++) {
    BBoxNode* child = node->Node[i];
    if (child->Infinite) {
      Priority_Queue_Push(queue, INFINITE_NODE_DEPTH, child);
      continue;
    }
    count.tests++;
    BBox box;
    for (int a = 0; a < 3; a++) {
      box.Lower_Left[a] = rows[a * stride + i];
      box.Lengths[a] = rows[(a + 3) * stride + i];
    }
    double depth;
    if (!Ray_Enters_BBox(box, rayinfo, &depth)) continue;
    count.succeeded++;
    Priority_Queue_Push(queue, depth, child);
  }
}

void Check_And_Enqueue(PriorityQueue* queue, BBoxNode* node, const BBox* box, const Rayinfo* rayinfo) {
  if (node->Infinite) {
    Priority_Queue_Insert(queue, INFINITE_NODE_DEPTH, node);
    return;
  }
  Stats[BBox_Tests]++;
  double depth;
  if (!Ray_Enters_BBox(*box, *rayinfo, &depth)) return;
  Stats[BBox_Tests_Succeeded]++;
  Priority_Queue_Insert(queue, depth, node);
}

// ---------------------------------------------------------------------------------------
// Build and destroy.

void Build_BBox_Tree(BBoxNode** root, long finite_count, BBoxNode*** finite, long infinite_count,
                     BBoxNode** infinite) {
  BBoxNode* r = nullptr;
  if (finite_count > 0) {
    WorkList w{finite, finite_count, 2 * finite_count, nullptr};
    long first = 0, last = finite_count;
    while (sort_and_split_level(w, first, last)) {
      Win_Test_Abort(0);
      first = last;
      last = w.count;
    }
    r = w.root;
  }
  if (infinite_count > 0) {
    BBoxNode* all_infinite = make_group_node(infinite, infinite_count);
    all_infinite->Infinite = 1;
    if (r == nullptr) {
      r = all_infinite;
    } else if (r->Child_Count + 1 > MAX_NODE_CHILDREN) {
      // No room for one more child: the finite tree moves under a new root.
      BBoxNode* pair[2] = {all_infinite, r};
      r = make_inner_node(pair, 2);
    } else {
      const int n = r->Child_Count;
      BBoxNode** old = r->Node;
      BBoxNode** grown = MEM_NEW_ARRAY(BBoxNode*, static_cast<size_t>(n) + 1, "composite");
      grown[0] = all_infinite;
      std::memcpy(grown + 1, old, sizeof(BBoxNode*) * static_cast<size_t>(n));
      set_children(r, grown, n + 1);
      MEM_FREE(grown);
      MEM_FREE(old);
      union_of_children(r);
    }
    r->Infinite = 1;
  }
  *root = r;
}

void Destroy_BBox_Tree(BBoxNode* node) {
  if (node == nullptr) return;
  if (node->Child_Count > 0) {
    for (int i = 0; i < node->Child_Count; i++) Destroy_BBox_Tree(node->Node[i]);
    MEM_FREE(node->Node);
  }
  MEM_FREE(node);
}

void Build_Bounding_Slabs() {
  Destroy_Bounding_Slabs();  // a tree left from an earlier frame would point at freed objects
  long total = 0, infinite = 0;
  for (SceneObject* o = Frame.objects; o != nullptr; o = o->Sibling) {
    SceneObject* b = bounded_object(o);
    if (b == nullptr) continue;
    total++;
    if (b->Flags & INFINITE_FLAG) infinite++;
  }
  Render_Info("\nScene contains %ld frame level objects; %ld infinite.\n", total, infinite);

  // Too few objects to gain from a tree: every ray tests every object, for the whole render.
  if (!Options.Bounding || total < Options.Bounding_Threshold) {
    Options.Bounding = 0;
    return;
  }
  if (total == 0) return;

  const long finite = total - infinite;
  BBoxNode** finite_list = nullptr;
  BBoxNode** infinite_list = nullptr;
  if (finite > 0)
    finite_list = MEM_NEW_ARRAY(BBoxNode*, 2 * static_cast<size_t>(finite), "bounding boxes");
  if (infinite > 0) infinite_list = MEM_NEW_ARRAY(BBoxNode*, static_cast<size_t>(infinite), "bounding boxes");

  long nf = 0, ni = 0;
  for (SceneObject* o = Frame.objects; o != nullptr; o = o->Sibling) {
    SceneObject* b = bounded_object(o);
    if (b == nullptr) continue;
    BBoxNode* leaf = MEM_NEW(BBoxNode, "bounding box node");
    leaf->Child_Count = 0;
    leaf->BBox = b->BBox;
    leaf->Object = b;
    if (b->Flags & INFINITE_FLAG) {
      leaf->Infinite = 1;
      infinite_list[ni++] = leaf;
    } else {
      leaf->Infinite = 0;
      finite_list[nf++] = leaf;
    }
  }

  Build_BBox_Tree(&BBoxRoot, nf, &finite_list, ni, infinite_list);
  if (finite_list != nullptr) MEM_FREE(finite_list);
  if (infinite_list != nullptr) MEM_FREE(infinite_list);
}

void Destroy_Bounding_Slabs() {
  Destroy_BBox_Tree(BBoxRoot);
  BBoxRoot = nullptr;
}

// ---------------------------------------------------------------------------------------
// Nearest hit.

bool Intersect_BBox_Tree(BBoxNode* root, const Ray* ray, Intersection* best, SceneObject** best_object) {
  if (root == nullptr) return false;
  if (BBoxQueue == nullptr) Init_BBox_Queue();
  PriorityQueue* queue = BBoxQueue;

  Rayinfo rayinfo;
  Create_Rayinfo(ray, &rayinfo);
  queue->Count = 0;
  Check_And_Enqueue(queue, root, &root->BBox, &rayinfo);

  BBoxTestCount count;
  bool found = false;
  Intersection hit;
  while (queue->Count > 0) {
    const QElem e = Priority_Queue_Pop(queue);
    if (e.Depth > best->Depth) break;
    BBoxNode* node = e.Node;

    if (node->Child_Count > 0) {
      Enqueue_Children(queue, node, rayinfo, count);
      continue;
    }

    SceneObject* object = node->Object;
    const bool photons_or_shadow = ShadowRayFlag || PhotonPassFlag;
    if ((object->Flags & NO_IMAGE_FLAG) && !ReflectedRayFlag && !photons_or_shadow) continue;
    if ((object->Flags & NO_REFLECTION_FLAG) && ReflectedRayFlag && !photons_or_shadow) continue;

    count.flush();  // the object's own tests may end the render
    if (Intersect_Object(&hit, object, ray) && hit.Depth < best->Depth) {
      *best = hit;
      *best_object = object;
      found = true;
    }
  }
  count.flush();
  return found;
}

void Find_Containing_Interiors(const Vector& point, Interior** list, int* index) {
  *index = -1;
  if (Options.Bounding && BBoxRoot != nullptr) {
    find_in_tree(BBoxRoot, point, list, *index);
  } else {
    for (SceneObject* o = Frame.objects; o != nullptr; o = o->Sibling) add_containing_interior(o, point, list, *index);
  }
}
