#pragma once
// The bounding-sphere tree over the components of a blob or isoblob, built bottom-up with
// the same split cost as the bounding-box tree, squared radii standing in for areas, and
// walked through a work queue of the shape kind's own.  What a walk tests belongs to the
// shapes.
#include <cstdint>

#include "core/memory.h"
#include "core/vector.h"

struct BSphereNode {
  int16_t Child_Count;  // 0: a leaf
  Vector Centre;
  double Radius_Squared;
  union {
    BSphereNode** Node;  // inner node: Child_Count children
    void* Element;       // leaf: the component it bounds, owned by the shape
  };
};

// Builds a tree over count leaves held in *elements, a tracked work list of capacity
// 2 * count; the build may grow the list, so the caller frees *elements afterwards.
// Nothing is built for a count of 0 or less.
void Build_Bounding_Sphere_Tree(BSphereNode** root, int count, BSphereNode*** elements);
// Makes one leaf per element in a new tracked array *leaves, where fill(k, leaf) sets the
// sphere and the element of leaf k, and builds the tree over them.
template <typename Fill>
void Build_Leaf_Sphere_Tree(BSphereNode** root, BSphereNode** leaves, int count, const char* description, Fill&& fill) {
  *leaves = MEM_NEW_ARRAY(BSphereNode, static_cast<size_t>(count), description);
  BSphereNode** list = MEM_NEW_ARRAY(BSphereNode*, 2 * static_cast<size_t>(count), description);
  for (int k = 0; k < count; k++) {
    BSphereNode* leaf = &(*leaves)[k];
    leaf->Child_Count = 0;
    fill(k, *leaf);
    list[k] = leaf;
  }
  Build_Bounding_Sphere_Tree(root, count, &list);
  MEM_FREE(list);
}
// Frees the inner nodes and their child arrays; the leaves belong to their owner.
void Destroy_Bounding_Sphere_Tree(BSphereNode* node);
// The smallest sphere holding two spheres.
void merge_spheres(Vector& centre, double& radius_squared, const Vector& centre1, double radius_squared1,
                   const Vector& centre2, double radius_squared2);

// The work queue of one shape kind's tree walks.  It grows by doubling and keeps the size
// it reached for the walks of later frames; growing past 2^30 - 1 entries stops the render
// with the kind's message.
struct BSphereQueue {
  BSphereNode** Nodes;           // null until made
  int Size;                      // entries of Nodes, or of the first one made
  const char* Description;       // of the allocation
  const char* Overflow_Message;  // fatal
};
void Init_BSphere_Queue(BSphereQueue& queue);
void Free_BSphere_Queue(BSphereQueue& queue);
// Puts the node at *top (made first when needed) and raises *top.
void Insert_BSphere_Queue(BSphereQueue& queue, BSphereNode* node, int* top);

// Visits the leaf elements of the tree that the test lets through: the root is always
// entered, passes(child) decides which children are queued.
template <typename Passes, typename Visit>
void Walk_BSphere_Tree(BSphereQueue& queue, BSphereNode* root, Passes&& passes, Visit&& visit) {
  int top = 0;
  Insert_BSphere_Queue(queue, root, &top);
  while (top > 0) {
    BSphereNode* node = queue.Nodes[--top];
    if (node->Child_Count == 0) {
      visit(node->Element);
      continue;
    }
    for (int i = 0; i < node->Child_Count; i++)
      if (passes(node->Node[i])) Insert_BSphere_Queue(queue, node->Node[i], &top);
  }
}

// The elements of an array that the test lets through: down the tree when there is one,
// else every element in order.
template <typename Element, typename Passes, typename Visit>
void Walk_Elements(BSphereQueue& queue, BSphereNode* tree, Element* elements, int count, Passes&& passes,
                   Visit&& visit) {
  if (tree == nullptr) {
    for (int i = 0; i < count; i++) visit(&elements[i]);
    return;
  }
  Walk_BSphere_Tree(queue, tree, passes, [&](void* element) { visit(static_cast<Element*>(element)); });
}

// Whether the node's sphere holds the point: the test of a walk for a point.
inline bool BSphere_Holds(const BSphereNode* node, const Vector& p) {
  Vector d;
  VSub(d, node->Centre, p);
  return VDot(d, d) <= node->Radius_Squared;
}
