#pragma once
// Axis-aligned boxes and the bounding-box hierarchy over the frame's objects: a bottom-up
// tree with a surface-area split cost, traversed nearest-first through a heap of entry
// distances.  The triangle mesh reuses the build, the queue and the slab test.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "core/vector.h"

struct Interior;
struct Intersection;
struct Ray;
struct SceneObject;
struct Transform;

// Boxes are floats to keep nodes small.
struct BBox {
  float Lower_Left[3];
  float Lengths[3];
};

constexpr double BOUND_HUGE = 2.0e10;
constexpr float INFINITE_BOX_CORNER = -1.0e10f;
constexpr float INFINITE_BOX_LENGTH = 2.0e10f;

inline void Make_BBox(BBox& b, double llx, double lly, double llz, double lx, double ly, double lz) {
  b.Lower_Left[0] = static_cast<float>(llx);
  b.Lower_Left[1] = static_cast<float>(lly);
  b.Lower_Left[2] = static_cast<float>(llz);
  b.Lengths[0] = static_cast<float>(lx);
  b.Lengths[1] = static_cast<float>(ly);
  b.Lengths[2] = static_cast<float>(lz);
}
inline void Make_BBox_from_min_max(BBox& b, const Vector& mins, const Vector& maxs) {
  Make_BBox(b, mins[X], mins[Y], mins[Z], maxs[X] - mins[X], maxs[Y] - mins[Y], maxs[Z] - mins[Z]);
}
// The box of an object without finite bounds.
inline void Make_Infinite_BBox(BBox& b) {
  Make_BBox(b, INFINITE_BOX_CORNER, INFINITE_BOX_CORNER, INFINITE_BOX_CORNER, INFINITE_BOX_LENGTH,
            INFINITE_BOX_LENGTH, INFINITE_BOX_LENGTH);
}

struct BBoxNode {
  int16_t Infinite;     // every ray enters this node
  int16_t Child_Count;  // 0: a leaf
  ::BBox BBox;
  int32_t Infinite_Children;  // inner node: how many of its children are infinite
  union {
    // Inner node: Child_Count children, in the node's own block behind it, followed by a
    // copy of their boxes (Child_Box_Rows), so that a walk tests them without visiting them.
    BBoxNode** Node;
    SceneObject* Object;  // leaf: what it bounds (the mesh stores its own leaf data here)
  };
};

// The copy of the children's boxes: six rows of Child_Box_Stride floats, the corners' x, y
// and z, then the lengths' x, y and z, a child to a column; the stride is even so that the
// walk reads the columns two at a time.
inline int Child_Box_Stride(int child_count) { return (child_count + 1) & ~1; }
inline const float* Child_Box_Rows(const BBoxNode* node) {
  return reinterpret_cast<const float*>(node->Node + node->Child_Count);
}
inline size_t Children_Block_Size(int child_count) {
  return sizeof(BBoxNode*) * static_cast<size_t>(child_count) + 6 * sizeof(float) * static_cast<size_t>(Child_Box_Stride(child_count));
}

struct QElem {
  double Depth;
  BBoxNode* Node;
};

// A 1-based heap ordered by depth; slot 0 is unused.
struct PriorityQueue {
  int32_t Count;
  int32_t Capacity;
  QElem* Queue;
};

// A ray prepared for slab tests.
struct Rayinfo {
  Vector Slab_Origin;
  Vector Inverse_Direction;  // set only where the direction is not 0
  int Nonzero[3];
  int Positive[3];  // set only where the direction is not 0
  bool All_Nonzero;
};

extern BBoxNode* BBoxRoot;
extern PriorityQueue* BBoxQueue;

// Refits a box through a transform (null leaves it alone), clamped to +-1e10.
void Recompute_BBox(BBox* bbox, const Transform* transform);

PriorityQueue* Create_Priority_Queue(int capacity);
void Destroy_Priority_Queue(PriorityQueue* queue);  // null ignored
void Priority_Queue_Insert(PriorityQueue* queue, double depth, BBoxNode* node);
void Priority_Queue_Delete(PriorityQueue* queue, double* depth, BBoxNode** node);

// The scene traversal's queue, made and freed around each frame.
void Init_BBox_Queue();
void Free_BBox_Queue();

void Create_Rayinfo(const Ray* ray, Rayinfo* rayinfo);
// Enqueues node at the distance where the ray enters box, or not at all.
void Check_And_Enqueue(PriorityQueue* queue, BBoxNode* node, const BBox* box, const Rayinfo* rayinfo);

// The interiors of the frame's objects that contain the point, outermost first, into list
// (room for MAX_CONTAINING_OBJECTS); index becomes the last one's position (-1 for none).
void Find_Containing_Interiors(const Vector& point, Interior** list, int* index);

// ---- The walks' inner loop, inline.

constexpr double BBOX_DEPTH_TOLERANCE = 1.0e-10;  // a box left behind the origin is rejected
constexpr double INFINITE_NODE_DEPTH = -1.0e7;    // every ray visits infinite nodes first

// A ray with a direction component of 0: the slab test one axis at a time.
bool Ray_Enters_BBox_Axes(const BBox& box, const Rayinfo& rayinfo, double* depth);

// Where the ray enters the box (false: it does not, or only behind its origin).  Every
// axis is computed the same way whatever the others give, so the compiler keeps it free of
// branches; a rejection on an early axis is never undone by a later one.
inline bool Ray_Enters_BBox(const BBox& box, const Rayinfo& rayinfo, double* depth) {
  if (!rayinfo.All_Nonzero) return Ray_Enters_BBox_Axes(box, rayinfo, depth);
  double tmin = -BOUND_HUGE, tmax = BOUND_HUGE;
  for (int a = 0; a < 3; a++) {
    const double lower = box.Lower_Left[a];
    const double upper = lower + box.Lengths[a];
    const double origin = rayinfo.Slab_Origin[a];
    const double inv = rayinfo.Inverse_Direction[a];
    const bool positive = rayinfo.Positive[a] != 0;
    const double entry = ((positive ? lower : upper) - origin) * inv;
    const double exit = ((positive ? upper : lower) - origin) * inv;
    tmin = entry > tmin ? entry : tmin;
    tmax = exit < tmax ? exit : tmax;
  }
  if (tmax < BBOX_DEPTH_TOLERANCE || tmin > tmax) return false;
  *depth = tmin;
  return true;
}

// Makes room for `more` pushes without a check each (fatal past the largest queue).
void Grow_Priority_Queue(PriorityQueue* queue, int64_t more);
inline void Reserve_Priority_Queue(PriorityQueue* queue, int64_t more) {
  if (queue->Count + more >= queue->Capacity) Grow_Priority_Queue(queue, more);
}
// Insert and delete without the checks: room reserved, queue not empty.
inline void Priority_Queue_Push(PriorityQueue* queue, double depth, BBoxNode* node) {
  QElem* q = queue->Queue;
  int32_t i = ++queue->Count;
  while (i > 1 && depth < q[i / 2].Depth) {
    q[i] = q[i / 2];
    i /= 2;
  }
  q[i].Depth = depth;
  q[i].Node = node;
}
inline QElem Priority_Queue_Pop(PriorityQueue* queue) {
  QElem* q = queue->Queue;
  const QElem top = q[1];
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
  return top;
}

// Ray-box tests of a walk, counted where they happen and added to the statistics at once.
struct BBoxTestCount {
  int64_t tests = 0, succeeded = 0;
  void flush();
};

// Check_And_Enqueue with the room reserved here and the test counted in count.
inline void Enqueue_Node(PriorityQueue* queue, BBoxNode* node, const Rayinfo& rayinfo, BBoxTestCount& count) {
  Reserve_Priority_Queue(queue, 1);
  if (node->Infinite) {
    Priority_Queue_Push(queue, INFINITE_NODE_DEPTH, node);
    return;
  }
  count.tests++;
  double depth;
  if (!Ray_Enters_BBox(node->BBox, rayinfo, &depth)) return;
  count.succeeded++;
  Priority_Queue_Push(queue, depth, node);
}

void Enqueue_Children_Axes(PriorityQueue* queue, const BBoxNode* node, const Rayinfo& rayinfo, BBoxTestCount& count);

// Check_And_Enqueue for every child of an inner node, in order.  Two children at a time, one
// to each half of the SSE2 registers, each half computing exactly what Ray_Enters_BBox does
// for its child.
inline void Enqueue_Children(PriorityQueue* queue, const BBoxNode* node, const Rayinfo& rayinfo, BBoxTestCount& count) {
  if (node->Infinite_Children != 0 || !rayinfo.All_Nonzero) {
    Enqueue_Children_Axes(queue, node, rayinfo, count);
    return;
  }
  const int n = node->Child_Count;
  Reserve_Priority_Queue(queue, n);
  const int stride = Child_Box_Stride(n);
  const float* rows = Child_Box_Rows(node);
  BBoxNode* const* children = node->Node;
  const __m128d low_bound = _mm_set1_pd(BBOX_DEPTH_TOLERANCE);
  __m128d origin[3], inverse[3], positive[3];
  for (int a = 0; a < 3; a++) {
    origin[a] = _mm_set1_pd(rayinfo.Slab_Origin[a]);
    inverse[a] = _mm_set1_pd(rayinfo.Inverse_Direction[a]);
    positive[a] = _mm_castsi128_pd(_mm_set1_epi32(rayinfo.Positive[a] ? -1 : 0));
  }
  int64_t succeeded = 0;
  for (int i = 0; i < n; i += 2) {
    __m128d tmin = _mm_set1_pd(-BOUND_HUGE), tmax = _mm_set1_pd(BOUND_HUGE);
    for (int a = 0; a < 3; a++) {
      const float* lo = rows + a * stride + i;
      const float* len = rows + (a + 3) * stride + i;
      const __m128d lower = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lo))));
      const __m128d length = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(len))));
      const __m128d upper = _mm_add_pd(lower, length);
      const __m128d near = _mm_or_pd(_mm_and_pd(positive[a], lower), _mm_andnot_pd(positive[a], upper));
      const __m128d far = _mm_or_pd(_mm_and_pd(positive[a], upper), _mm_andnot_pd(positive[a], lower));
      const __m128d entry = _mm_mul_pd(_mm_sub_pd(near, origin[a]), inverse[a]);
      const __m128d exit = _mm_mul_pd(_mm_sub_pd(far, origin[a]), inverse[a]);
      tmin = _mm_max_pd(entry, tmin);  // entry > tmin ? entry : tmin
      tmax = _mm_min_pd(exit, tmax);   // exit < tmax ? exit : tmax
    }
    const __m128d rejected = _mm_or_pd(_mm_cmplt_pd(tmax, low_bound), _mm_cmpgt_pd(tmin, tmax));
    const int miss = _mm_movemask_pd(rejected) | (i + 1 < n ? 0 : 2);
    if (!(miss & 1)) {
      succeeded++;
      Priority_Queue_Push(queue, _mm_cvtsd_f64(tmin), children[i]);
    }
    if (!(miss & 2)) {
      succeeded++;
      Priority_Queue_Push(queue, _mm_cvtsd_f64(_mm_unpackhi_pd(tmin, tmin)), children[i + 1]);
    }
  }
  count.tests += n;
  count.succeeded += succeeded;
}

// The scene tree over Frame.objects into BBoxRoot; switches the Bounding option off for the
// rest of the render when the scene has fewer objects than Bounding_Threshold.
void Build_Bounding_Slabs();
void Destroy_Bounding_Slabs();

// Builds a tree over prepared leaves: finite holds finite_count finite leaves (its entries
// are overwritten; the caller frees it afterwards, and the infinite list, not the nodes).
void Build_BBox_Tree(BBoxNode** root, long finite_count, BBoxNode** finite, long infinite_count,
                     BBoxNode** infinite);
// Frees a tree: the inner nodes (each in one block with its children array) and the leaves;
// the leaf objects are not touched.
void Destroy_BBox_Tree(BBoxNode* node);
// Frees the inner nodes of a tree whose leaves the caller holds in a block of its own.
void Destroy_BBox_Inner_Nodes(BBoxNode* node);

// Nearest hit through the tree.  best->Depth is preset to the cut-off distance; on success
// best and *best_object are replaced and true is returned.
bool Intersect_BBox_Tree(BBoxNode* root, const Ray* ray, Intersection* best, SceneObject** best_object);
