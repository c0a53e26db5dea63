#pragma once
// Projection trees: the scene's bounding tree projected onto a plane of integer
// coordinates (the image for the vista buffer, a face of a cube around a light for the
// light buffers), so that a ray tests only the leaves whose rectangle holds its point on
// the plane.  The tree nodes, their build and release, the polygon clipper and the node
// stack and queue of the traversals are shared by both buffers.
#include <cstdint>

#include "core/vector.h"

struct BBoxNode;
struct PriorityQueue;

enum : uint16_t {
  PROJECT_LEAF = 0x1,
  PROJECT_INACTIVE = 0x80,  // vista node whose rectangle misses the current row
};

struct ProjectTreeNode {
  uint16_t Flags;
  BBoxNode* Node;  // leaf: the bounding-tree leaf it stands for
  int32_t X1, Y1, X2, Y2;  // inclusive; X2 < X1 or Y2 < Y1 is empty
  uint16_t Child_Count;
  ProjectTreeNode** Children;
};

// An inclusive rectangle of a projection.
struct ProjectRect {
  int32_t X1, Y1, X2, Y2;
  bool empty() const { return X2 < X1 || Y2 < Y1; }
};
constexpr int32_t PROJECT_LIMIT = 32000;
constexpr ProjectRect FULL_PROJECT_RECT = {-PROJECT_LIMIT, -PROJECT_LIMIT, PROJECT_LIMIT, PROJECT_LIMIT};
constexpr ProjectRect EMPTY_PROJECT_RECT = {PROJECT_LIMIT, PROJECT_LIMIT, -PROJECT_LIMIT, -PROJECT_LIMIT};

// A growable stack of projection nodes shared by both buffers' traversals.
struct ProjectNodeStack {
  int32_t Count;
  int32_t Capacity;
  ProjectTreeNode** Nodes;
};

extern ProjectNodeStack* NodeStack;
extern PriorityQueue* NodeQueue;

// The node stack and queue, made and freed around each frame.
void Init_Node_Queue();
void Grow_Node_Queue();  // room for one more push
void Destroy_Node_Queue();
// Pushes a node on the node stack, growing it first when full.
void Push_Project_Node(ProjectTreeNode* node);
// Empties the node stack and queue before a traversal (making them when missing).
void Reset_Project_Traversal();

// Clips a convex polygon (count points, room for at least count + 4) against four planes
// n.p - d <= 0, in order; count may drop to 0.
void Clip_Polygon(Vector* points, int* count, const Vector normals[4], const double distances[4]);

// Frees a projection tree.  The tree stays whole up to each abort test, so a stop raised
// there leaves it for the end-of-render cleanup to free.
void Destroy_Project_Tree(ProjectTreeNode* node);

// Builds a projection tree over a bounding tree into *slot.  Every node made is reachable
// from *slot at all times, so a stop or a fatal error during the build leaves nothing the
// release cannot find.
struct ProjectTreeBuild {
  const char* leaf_description;
  const char* node_description;
  // Called for every node before anything else (light buffers); null: leaves only call the
  // abort test.
  bool (*node_visible)(const BBoxNode* node, void* context);
  // The rectangle of a leaf; an empty one gives no node.
  ProjectRect (*project_leaf)(const BBoxNode* leaf, void* context);
  void* context;
};
void Build_Project_Tree(BBoxNode* node, ProjectTreeNode** slot, const ProjectTreeBuild& build);
