#pragma once
// Axis-aligned boxes and the bounding-box hierarchy over the frame's objects: a bottom-up
// tree with a surface-area split cost, traversed nearest-first through a heap of entry
// distances.  The triangle mesh reuses the build, the queue and the slab test.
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
  union {
    BBoxNode** Node;      // inner node: Child_Count children
    SceneObject* Object;  // leaf: what it bounds (the mesh stores its own leaf data here)
  };
};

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

// The scene tree over Frame.objects into BBoxRoot; switches the Bounding option off for the
// rest of the render when the scene has fewer objects than Bounding_Threshold.
void Build_Bounding_Slabs();
void Destroy_Bounding_Slabs();

// Builds a tree over prepared leaves.  *finite is a tracked work list of capacity
// 2 * finite_count whose first finite_count entries are the finite leaves; the build may
// grow it, so the caller frees *finite afterwards (and the infinite list), not the nodes.
void Build_BBox_Tree(BBoxNode** root, long finite_count, BBoxNode*** finite, long infinite_count,
                     BBoxNode** infinite);
// Frees a tree: children, their arrays, the nodes; the leaf objects are not touched.
void Destroy_BBox_Tree(BBoxNode* node);

// Nearest hit through the tree.  best->Depth is preset to the cut-off distance; on success
// best and *best_object are replaced and true is returned.
bool Intersect_BBox_Tree(BBoxNode* root, const Ray* ray, Intersection* best, SceneObject** best_object);
