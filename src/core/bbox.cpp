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

// The smallest and largest coordinates of the boxes added.  Boxes with NaN leave out what
// is NaN, so the result does not depend on the order the boxes come in.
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
  // The axis of the widest extent, the first of equal ones.
  int widest_axis() const {
    int axis = 0;
    double best = hi[0] - lo[0];
    for (int a = 1; a < 3; a++) {
      const double d = hi[a] - lo[a];
      if (d > best) {
        best = d;
        axis = a;
      }
    }
    return axis;
  }
};

// Extent's running form for the sweeps over a range: x and y side by side in one register,
// z in another, each lane computing exactly what Extent does for its axis.
struct SweptExtent {
  __m128d lo_xy = _mm_set1_pd(BOUND_HUGE), lo_z = _mm_set1_pd(BOUND_HUGE);
  __m128d hi_xy = _mm_set1_pd(-BOUND_HUGE), hi_z = _mm_set1_pd(-BOUND_HUGE);
  void add(const BBox& b) {
    const __m128d l_xy = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b.Lower_Left))));
    const __m128d n_xy = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b.Lengths))));
    const __m128d l_z = _mm_set_sd(b.Lower_Left[2]);
    const __m128d h_z = _mm_add_sd(l_z, _mm_set_sd(b.Lengths[2]));
    lo_xy = _mm_min_pd(l_xy, lo_xy);  // l < lo ? l : lo
    hi_xy = _mm_max_pd(_mm_add_pd(l_xy, n_xy), hi_xy);  // h > hi ? h : hi
    lo_z = _mm_min_sd(l_z, lo_z);
    hi_z = _mm_max_sd(h_z, hi_z);
  }
  double area() const {
    const __m128d d_xy = _mm_sub_pd(hi_xy, lo_xy);
    const double dz = _mm_cvtsd_f64(_mm_sub_sd(hi_z, lo_z));
    return half_area(_mm_cvtsd_f64(d_xy), _mm_cvtsd_f64(_mm_unpackhi_pd(d_xy, d_xy)), dz);
  }
  void store(Extent& e) const {
    _mm_storeu_pd(e.lo, lo_xy);
    _mm_storeu_pd(e.hi, hi_xy);
    e.lo[2] = _mm_cvtsd_f64(lo_z);
    e.hi[2] = _mm_cvtsd_f64(hi_z);
  }
};

void union_of_children(BBoxNode* node) {
  Extent e;
  for (int i = 0; i < node->Child_Count; i++) e.add(node->Node[i]->BBox);
  e.store(node->BBox);
}

// An inner node over count children (child(i) gives each), in one block with its children
// array and the copies of their boxes behind it.
template <typename Child>
BBoxNode* new_inner_node(long count, Child child) {
  const int n = static_cast<int>(count);
  BBoxNode* node = static_cast<BBoxNode*>(MEM_ALLOC(sizeof(BBoxNode) + Children_Block_Size(n), "bounding box node"));
  node->Infinite = 0;
  node->Child_Count = static_cast<int16_t>(n);
  node->Node = reinterpret_cast<BBoxNode**>(node + 1);
  for (int i = 0; i < n; i++) node->Node[i] = child(i);
  const int stride = Child_Box_Stride(n);
  float* rows = const_cast<float*>(Child_Box_Rows(node));
  node->Infinite_Children = 0;
  for (int i = 0; i < stride; i++) {
    // The padding column repeats the last child: its result is never used.
    const BBoxNode* c = node->Node[i < n ? i : n - 1];
    for (int a = 0; a < 3; a++) {
      rows[a * stride + i] = c->BBox.Lower_Left[a];
      rows[(a + 3) * stride + i] = c->BBox.Lengths[a];
    }
    if (i < n && c->Infinite) node->Infinite_Children++;
  }
  union_of_children(node);
  return node;
}

BBoxNode* make_inner_node(BBoxNode* const* children, long count) {
  return new_inner_node(count, [children](int i) { return children[i]; });
}

// A node over any number of leaves, in groups where there are more than a node can hold.
BBoxNode* make_group_node(BBoxNode* const* leaves, long count) {
  if (count <= MAX_NODE_CHILDREN) return make_inner_node(leaves, count);
  const long groups = (count + MAX_NODE_CHILDREN - 1) / MAX_NODE_CHILDREN;
  std::vector<BBoxNode*> parts(static_cast<size_t>(groups));
  for (long g = 0; g < groups; g++) {
    const long first = g * MAX_NODE_CHILDREN;
    parts[static_cast<size_t>(g)] = make_group_node(leaves + first, std::min(MAX_NODE_CHILDREN, count - first));
  }
  return make_group_node(parts.data(), groups);
}

// The bits of a double (not NaN) as an unsigned number that orders as the double does, -0
// and +0 alike.
uint64_t ordered_bits(double value) {
  if (value == 0) value = 0;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

// Sorts ids by keys, equal keys in the order they come, eleven bits at a time from the
// lowest; a digit all keys share moves nothing.  keys and ids end sorted; the other two are
// room of the same size.
void radix_sort(std::vector<uint64_t>& keys, std::vector<int32_t>& ids, std::vector<uint64_t>& keys_room,
                std::vector<int32_t>& ids_room) {
  constexpr int DIGIT_BITS = 11, DIGITS = (64 + DIGIT_BITS - 1) / DIGIT_BITS;
  constexpr size_t BUCKETS = size_t{1} << DIGIT_BITS;
  const size_t n = keys.size();
  std::vector<size_t> counts(DIGITS * BUCKETS, 0);
  for (size_t k = 0; k < n; k++)
    for (int d = 0; d < DIGITS; d++) counts[d * BUCKETS + ((keys[k] >> (d * DIGIT_BITS)) & (BUCKETS - 1))]++;
  for (int d = 0; d < DIGITS; d++) {
    size_t* count = counts.data() + d * BUCKETS;
    const int shift = d * DIGIT_BITS;
    if (n == 0 || count[(keys[0] >> shift) & (BUCKETS - 1)] == n) continue;
    size_t place = 0;
    for (size_t b = 0; b < BUCKETS; b++) {
      const size_t c = count[b];
      count[b] = place;
      place += c;
    }
    for (size_t k = 0; k < n; k++) {
      const size_t to = count[(keys[k] >> shift) & (BUCKETS - 1)]++;
      keys_room[to] = keys[k];
      ids_room[to] = ids[k];
    }
    keys.swap(keys_room);
    ids.swap(ids_room);
  }
}

// One level of the build: the pass over the level's elements that splits them again and
// again, each range sorted along the axis of its widest extent by the centres of the boxes,
// at the cheapest surface-area split, and builds a node over every range that no split
// improves.  The ranges are visited as a recursion would, first half first; the nodes built
// are the next level's elements, in the order they were built.
//
// Boxes with equal centres keep the order of the level's list, so that every range has one
// sorted order along each axis: the level sorts its elements along each axis once, and a
// split keeps each axis order in both halves by stable partitions.  A level with a NaN among
// its keys has no such order: its ranges are heap sorted as they come, which is safe for any
// comparison.  The extent of a range, which picks its axis, does not depend on the order of
// its boxes: the right half's comes from the sweep that chose the split.
class LevelSplit {
 public:
  LevelSplit(BBoxNode* const* nodes, long count) : nodes_(nodes), size_(count) {
    const size_t n = static_cast<size_t>(size_);
    // Nodes side by side in one block (a mesh's leaves) are read where they are; others'
    // boxes are copied side by side.
    bool side_by_side = true;
    const uintptr_t first_node = reinterpret_cast<uintptr_t>(nodes[0]);
    for (long i = 1; i < size_ && side_by_side; i++)
      side_by_side = reinterpret_cast<uintptr_t>(nodes[i]) == first_node + static_cast<uintptr_t>(i) * sizeof(BBoxNode);
    if (side_by_side) {
      box_base_ = reinterpret_cast<const char*>(&nodes[0]->BBox);
      box_stride_ = sizeof(BBoxNode);
    } else {
      boxes_.resize(n);
      for (size_t i = 0; i < n; i++) boxes_[i] = nodes[i]->BBox;
      box_base_ = reinterpret_cast<const char*>(boxes_.data());
      box_stride_ = sizeof(BBox);
    }
    for (long i = 0; i < size_ && !heap_sorted_; i++)
      for (int a = 0; a < 3; a++)
        if (key(static_cast<int32_t>(i), a) != key(static_cast<int32_t>(i), a)) heap_sorted_ = true;
    if (heap_sorted_) {
      order_.resize(n);
      for (long i = 0; i < size_; i++) order_[static_cast<size_t>(i)] = static_cast<int32_t>(i);
    } else {
      std::vector<uint64_t> keys(n), keys_room(n);
      std::vector<int32_t> ids_room(n);
      for (int a = 0; a < 3; a++) {
        for (size_t k = 0; k < n; k++) keys[k] = ordered_bits(key(static_cast<int32_t>(k), a));
        by_axis_[a].resize(n);
        for (size_t k = 0; k < n; k++) by_axis_[a][k] = static_cast<int32_t>(k);
        radix_sort(keys, by_axis_[a], keys_room, ids_room);
      }
      side_.resize(n);
      right_.resize(n);
    }
    left_area_.resize(n);
  }

  // True when the elements were split; false when one node was built over all of them.
  bool run() {
    struct Range {
      long first, last;
      bool known;  // extent holds the range's extent
      Extent extent;
    };
    std::vector<Range> pending{{0, size_, false, Extent{}}};
    bool split_top = false;
    bool top = true;
    Extent right;
    while (!pending.empty()) {
      const Range r = pending.back();
      pending.pop_back();
      const long split = sort_and_split(r.first, r.last, r.known ? &r.extent : nullptr, right);
      if (top) split_top = split >= 0;
      top = false;
      if (split >= 0) {
        pending.push_back({r.first + split + 1, r.last, right_known_, right});
        pending.push_back({r.first, r.first + split + 1, false, Extent{}});
      }
    }
    return split_top;
  }

  const std::vector<BBoxNode*>& made() const { return made_; }

 private:
  const BBox& box(int32_t id) const {
    return *reinterpret_cast<const BBox*>(box_base_ + static_cast<size_t>(id) * box_stride_);
  }
  // The loops over a range read the elements' boxes and flags in the range's order, all over
  // the level: each asks for the one it reads AHEAD elements later.
  static constexpr long AHEAD = 16;
  void fetch_box(const int32_t* ids, long k, long size) const {
    if (k + AHEAD < size) __builtin_prefetch(&box(ids[k + AHEAD]));
  }
  template <typename T>
  static void fetch(const T* by_element, const int32_t* ids, long k, long size) {
    if (k + AHEAD < size) __builtin_prefetch(&by_element[ids[k + AHEAD]]);
  }
  // Twice the centre along the axis, the sort key.
  double key(int32_t id, int axis) const {
    const BBox& b = box(id);
    return 2.0 * b.Lower_Left[axis] + b.Lengths[axis];
  }

  // The elements of [first, last) in some order, for what does not depend on it.
  const int32_t* range_ids(long first) const {
    return (heap_sorted_ ? order_.data() : by_axis_[0].data()) + first;
  }

  // The elements of [first, last) sorted along the axis.
  const int32_t* sorted_range(long first, long last, int axis) {
    if (!heap_sorted_) return by_axis_[axis].data() + first;
    int32_t* ids = order_.data() + first;
    Heap_Sort(ids, last - first, [this, axis](int32_t a, int32_t b) { return key(a, axis) < key(b, axis); });
    return ids;
  }

  // Sorts [first, last) and returns the last position of the left half of its split, counted
  // from first, or -1 after building one node over the range.  extent is the range's, when
  // known; right becomes the right half's, when right_known_ is set.
  long sort_and_split(long first, long last, const Extent* extent, Extent& right) {
    const long size = last - first;
    right_known_ = false;
    Extent all;
    if (extent == nullptr) {
      const int32_t* ids = range_ids(first);
      SweptExtent e;
      for (long k = 0; k < size; k++) {
        fetch_box(ids, k, size);
        e.add(box(ids[k]));
      }
      e.store(all);
      extent = &all;
    }
    const int axis = extent->widest_axis();
    const int32_t* ids = sorted_range(first, last, axis);

    long split = -1;
    if (size > 4) {
      // Each split's cost from the left part's area and the right part's, the cheapest first
      // one, below the cost of no split.  The sweep runs from the right, so that the right
      // part's extent at the chosen split is at hand.
      double* left = left_area_.data();
      SweptExtent l;
      for (long k = 0; k < size; k++) {
        fetch_box(ids, k, size);
        l.add(box(ids[k]));
        left[k] = l.area();
      }
      const double no_split = static_cast<double>(size - 3) * left[size - 1];
      double best = HUGE_VAL;
      long best_split = -1;
      SweptExtent r, best_right;
      for (long i = size - 2; i >= 0; i--) {
        if (i >= AHEAD) __builtin_prefetch(&box(ids[i + 1 - AHEAD]));
        r.add(box(ids[i + 1]));
        const double cost = static_cast<double>(i + 1) * left[i] + static_cast<double>(size - i - 1) * r.area();
        if (cost <= best) {
          best = cost;
          best_split = i;
          best_right = r;
        }
      }
      best_right.store(right);
      if (best_split >= 0 && best < no_split) {
        split = best_split;
        right_known_ = true;
      } else if (size > MAX_NODE_CHILDREN) {
        split = size / 2 - 1;
      }
    }

    if (split >= 0) {
      if (!heap_sorted_) partition(first, last, split, axis);
      return split;
    }
    BBoxNode* node = new_inner_node(size, [this, ids](int i) { return nodes_[ids[i]]; });
    made_.push_back(node);
    return -1;
  }

  // Splits the other two axis orders of the range into the halves' elements, each still in
  // order; the sorted axis's order is split already.
  void partition(long first, long last, long split, int sorted_axis) {
    const long size = last - first;
    const int32_t* ids = by_axis_[sorted_axis].data() + first;
    for (long k = 0; k < size; k++) {
      fetch(side_.data(), ids, k, size);
      side_[ids[k]] = k <= split ? 1 : 0;
    }
    int32_t* right = right_.data();
    for (int a = 0; a < 3; a++) {
      if (a == sorted_axis) continue;
      int32_t* v = by_axis_[a].data();
      long l = first, r = 0;
      for (long k = first; k < last; k++) {
        fetch(side_.data(), v + first, k - first, size);
        // Free of branches: the sides of a split along another axis come in no order.
        const int32_t id = v[k];
        const long left_side = side_[id];
        v[l] = id;
        right[r] = id;
        l += left_side;
        r += 1 - left_side;
      }
      std::copy(right, right + r, v + l);
    }
  }

  BBoxNode* const* nodes_;
  long size_;
  bool heap_sorted_ = false;
  bool right_known_ = false;
  std::vector<BBox> boxes_;
  const char* box_base_ = nullptr;  // the element's box is at id * box_stride_
  size_t box_stride_ = 0;
  std::vector<int32_t> order_;       // a heap-sorted level's elements, as its sorts leave them
  std::vector<int32_t> by_axis_[3];  // the others': each range's elements sorted along each axis
  std::vector<uint8_t> side_;
  std::vector<int32_t> right_;       // a partition's right half, for a moment
  std::vector<double> left_area_;    // a sweep's areas of the left parts
  std::vector<BBoxNode*> made_;
};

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

void Build_BBox_Tree(BBoxNode** root, long finite_count, BBoxNode** finite, long infinite_count,
                     BBoxNode** infinite) {
  BBoxNode* r = nullptr;
  // The debug stream tells where a work list holding the leaves and then every level's
  // nodes, twice the leaves long at first, would grow by half: here a level's nodes take the
  // place of its elements, which are never more, so the list keeps one entry per leaf.
  long listed = finite_count, capacity = 2 * finite_count;
  for (long count = finite_count; count > 0;) {
    bool split;
    {
      LevelSplit level(finite, count);
      split = level.run();
      const std::vector<BBoxNode*>& made = level.made();
      std::copy(made.begin(), made.end(), finite);
      count = static_cast<long>(made.size());
      r = made.back();
    }
    for (long k = 0; k < count; k++, listed++) {
      if (listed < capacity) continue;
      capacity = std::max(capacity * 3 / 2, capacity + 1);
      Debug_Info("Reallocing Finite to %d\n", static_cast<int>(capacity));
    }
    if (!split) break;
    Win_Test_Abort(0);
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
      BBoxNode* finite_root = r;
      r = new_inner_node(finite_root->Child_Count + 1,
                         [=](int i) { return i == 0 ? all_infinite : finite_root->Node[i - 1]; });
      MEM_FREE(finite_root);
    }
    r->Infinite = 1;
  }
  *root = r;
}

void Destroy_BBox_Tree(BBoxNode* node) {
  if (node == nullptr) return;
  for (int i = 0; i < node->Child_Count; i++) Destroy_BBox_Tree(node->Node[i]);
  MEM_FREE(node);
}

void Destroy_BBox_Inner_Nodes(BBoxNode* node) {
  if (node == nullptr || node->Child_Count == 0) return;
  for (int i = 0; i < node->Child_Count; i++) Destroy_BBox_Inner_Nodes(node->Node[i]);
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
  if (finite > 0) finite_list = MEM_NEW_ARRAY(BBoxNode*, static_cast<size_t>(finite), "bounding boxes");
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

  Build_BBox_Tree(&BBoxRoot, nf, finite_list, ni, infinite_list);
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
