#pragma once
// The bounding-sphere tree over the components of a blob or isoblob, built bottom-up with
// the same split cost as the bounding-box tree, squared radii standing in for areas.  The
// traversal belongs to the shapes.
#include <cstdint>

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
// Frees the inner nodes and their child arrays; the leaves belong to their owner.
void Destroy_Bounding_Sphere_Tree(BSphereNode* node);
// The smallest sphere holding two spheres.
void merge_spheres(Vector& centre, double& radius_squared, const Vector& centre1, double radius_squared1,
                   const Vector& centre2, double radius_squared2);
