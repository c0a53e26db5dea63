#include "core/bbox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
constexpr double DEPTH_TOLERANCE = 1.0e-10;    // a box left behind the origin is rejected
constexpr double INFINITE_NODE_DEPTH = -1.0e7;  // every ray visits infinite nodes first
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

int find_split_axis(BBoxNode* const* nodes, long size) {
  Extent e;
  for (long i = 0; i < size; i++) e.add(nodes[i]->BBox);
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

// left[k]: area of the first k + 1 boxes; right[k]: area of the boxes from k to the end.
void build_area_table(BBoxNode* const* nodes, long size, double* left, double* right) {
  Extent l;
  for (long k = 0; k < size; k++) {
    l.add(nodes[k]->BBox);
    left[k] = l.area();
  }
  Extent r;
  for (long k = size - 1; k >= 0; k--) {
    r.add(nodes[k]->BBox);
    right[k] = r.area();
  }
}

BBoxNode* make_inner_node(BBoxNode* const* children, long count) {
  BBoxNode* node = MEM_NEW(BBoxNode, "bounding box node");
  node->Infinite = 0;
  node->Child_Count = static_cast<int16_t>(count);
  node->Node = MEM_NEW_ARRAY(BBoxNode*, static_cast<size_t>(count), "bounding box node");
  std::memcpy(node->Node, children, sizeof(BBoxNode*) * static_cast<size_t>(count));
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

// One pass over [first, last): true when it split the range (its halves were passed on in
// turn), false when it built one node over the whole range.
bool sort_and_split(WorkList& w, long first, long last) {
  const long size = last - first;
  BBoxNode** nodes = *w.list + first;

  const int axis = find_split_axis(nodes, size);
  Heap_Sort(nodes, size, [axis](const BBoxNode* a, const BBoxNode* b) {
    return 2.0 * a->BBox.Lower_Left[axis] + a->BBox.Lengths[axis] <
           2.0 * b->BBox.Lower_Left[axis] + b->BBox.Lengths[axis];
  });

  long split = -1;  // last position of the left half
  if (size > 4) {
    double* left = static_cast<double*>(MEM_ALLOC(sizeof(double) * static_cast<size_t>(size), "bounding boxes"));
    double* right = static_cast<double*>(MEM_ALLOC(sizeof(double) * static_cast<size_t>(size), "bounding boxes"));
    build_area_table(nodes, size, left, right);
    double best = static_cast<double>(size - 3) * right[0];
    for (long i = 0; i < size - 1; i++) {
      const double cost = static_cast<double>(i + 1) * left[i] + static_cast<double>(size - i - 1) * right[i + 1];
      if (cost < best) {
        best = cost;
        split = i;
      }
    }
    MEM_FREE(left);
    MEM_FREE(right);
    if (split < 0 && size > MAX_NODE_CHILDREN) split = size / 2 - 1;
  }

  if (split >= 0) {
    sort_and_split(w, first, first + split + 1);
    sort_and_split(w, first + split + 1, last);
    return true;
  }

  BBoxNode* node = make_inner_node(*w.list + first, size);
  w.root = node;
  append_node(w, node);
  return false;
}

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

void Priority_Queue_Insert(PriorityQueue* queue, double depth, BBoxNode* node) {
  if (queue->Count + 1 >= queue->Capacity) {
    if (queue->Count + 1 >= MAX_QUEUE_COUNT) Fatal_Error("Priority queue overflow.\n");
    const int64_t grown = std::min<int64_t>(2 * static_cast<int64_t>(queue->Capacity), int64_t{MAX_QUEUE_COUNT} + 1);
    queue->Queue = static_cast<QElem*>(
        MEM_REALLOC(queue->Queue, sizeof(QElem) * static_cast<size_t>(grown), "priority queue"));
    queue->Capacity = static_cast<int32_t>(grown);
  }
  QElem* q = queue->Queue;
  int32_t i = ++queue->Count;
  while (i > 1 && depth < q[i / 2].Depth) {
    q[i] = q[i / 2];
    i /= 2;
  }
  q[i].Depth = depth;
  q[i].Node = node;
}

void Priority_Queue_Delete(PriorityQueue* queue, double* depth, BBoxNode** node) {
  if (queue->Count == 0) Fatal_Error("priority queue is empty.\n");
  QElem* q = queue->Queue;
  *depth = q[1].Depth;
  *node = q[1].Node;
  const QElem last = q[queue->Count--];
  const int32_t count = queue->Count;
  int32_t i = 1;
  while (2 * i <= count) {
    int32_t child = 2 * i;
    // The right child unless the left one is strictly nearer.
    if (child + 1 <= count && !(q[child].Depth < q[child + 1].Depth)) child++;
    if (!(last.Depth > q[child].Depth)) break;
    q[i] = q[child];
    i = child;
  }
  q[i] = last;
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
  for (int a = 0; a < 3; a++) {
    const double d = ray->Direction[a];
    rayinfo->Nonzero[a] = (d != 0.0);
    rayinfo->Positive[a] = (d > 0.0);
    rayinfo->Inverse_Direction[a] = (d != 0.0) ? 1.0 / d : 0.0;
  }
}

void Check_And_Enqueue(PriorityQueue* queue, BBoxNode* node, const BBox* box, const Rayinfo* rayinfo) {
  if (node->Infinite) {
    Priority_Queue_Insert(queue, INFINITE_NODE_DEPTH, node);
    return;
  }
  Stats[BBox_Tests]++;
  double tmin = -BOUND_HUGE, tmax = BOUND_HUGE;
  for (int a = 0; a < 3; a++) {
    const double lower = box->Lower_Left[a];
    const double upper = lower + box->Lengths[a];
    const double origin = rayinfo->Slab_Origin[a];
    if (rayinfo->Nonzero[a]) {
      const double inv = rayinfo->Inverse_Direction[a];
      double entry = (lower - origin) * inv;
      double exit = (upper - origin) * inv;
      if (!rayinfo->Positive[a]) std::swap(entry, exit);
      if (entry > tmin) tmin = entry;
      if (exit < tmax) tmax = exit;
      if (tmax < DEPTH_TOLERANCE || tmin > tmax) return;
    } else if (origin < lower || origin > upper) {
      return;
    }
  }
  Stats[BBox_Tests_Succeeded]++;
  Priority_Queue_Insert(queue, tmin, node);
}

// ---------------------------------------------------------------------------------------
// Build and destroy.

void Build_BBox_Tree(BBoxNode** root, long finite_count, BBoxNode*** finite, long infinite_count,
                     BBoxNode** infinite) {
  BBoxNode* r = nullptr;
  if (finite_count > 0) {
    WorkList w{finite, finite_count, 2 * finite_count, nullptr};
    long first = 0, last = finite_count;
    while (sort_and_split(w, first, last)) {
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
      BBoxNode** grown = static_cast<BBoxNode**>(
          MEM_REALLOC(r->Node, sizeof(BBoxNode*) * (static_cast<size_t>(n) + 1), "composite"));
      std::memmove(grown + 1, grown, sizeof(BBoxNode*) * static_cast<size_t>(n));
      grown[0] = all_infinite;
      r->Node = grown;
      r->Child_Count = static_cast<int16_t>(n + 1);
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

  bool found = false;
  Intersection hit;
  while (queue->Count > 0) {
    double depth;
    BBoxNode* node;
    Priority_Queue_Delete(queue, &depth, &node);
    if (depth > best->Depth) break;

    if (node->Child_Count > 0) {
      for (int i = 0; i < node->Child_Count; i++)
        Check_And_Enqueue(queue, node->Node[i], &node->Node[i]->BBox, &rayinfo);
      continue;
    }

    SceneObject* object = node->Object;
    const bool photons_or_shadow = ShadowRayFlag || PhotonPassFlag;
    if ((object->Flags & NO_IMAGE_FLAG) && !ReflectedRayFlag && !photons_or_shadow) continue;
    if ((object->Flags & NO_REFLECTION_FLAG) && ReflectedRayFlag && !photons_or_shadow) continue;

    if (Intersect_Object(&hit, object, ray) && hit.Depth < best->Depth) {
      *best = hit;
      *best_object = object;
      found = true;
    }
  }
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
