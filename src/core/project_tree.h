#pragma once
// Projection trees: the scene's bounding tree projected onto a plane of integer
// coordinates (the image for the vista buffer, a face of a cube around a light for the
// light buffers), so that a ray tests only the leaves whose rectangle holds its point on
// the plane.  The tree nodes, their build and release, the polygon clipper and the node
// stack and queue of the traversals are shared by both buffers.
#include <emmintrin.h>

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
  // Child_Count children.  A finished inner node is one block: the node, its children and
  // a copy of their rectangles and flags (Project_Child_Rows), so that a walk tests them
  // without visiting the children, and a visit reads one block.
  ProjectTreeNode** Children;
};

// The copy of the children's rectangles and flags: rows of Project_Row_Stride int32s, the
// children's X1, Y1, X2, Y2 and Flags, a child to a column; the stride is a multiple of four
// so that a walk reads the columns four at a time, and the columns past the last child hold
// an empty rectangle.
enum ProjectRow { ROW_X1, ROW_Y1, ROW_X2, ROW_Y2, ROW_FLAGS, PROJECT_ROWS };
inline int Project_Row_Stride(int child_count) { return (child_count + 3) & ~3; }
inline int32_t* Project_Child_Rows(const ProjectTreeNode* node) {
  return reinterpret_cast<int32_t*>(node->Children + node->Child_Count);
}
// Moves an inner node into one block with its Child_Count children and the copy of their
// rectangles and flags, and returns it there (node is freed); the flags' copy must follow
// every change of a child's flags.
ProjectTreeNode* Pack_Project_Children(ProjectTreeNode* node);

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
// Makes room for `more` pushes at once, for the walks' inner loops.
void Grow_Node_Stack(int64_t more);
inline void Reserve_Node_Stack(int64_t more) {
  if (NodeStack->Count + more > NodeStack->Capacity) Grow_Node_Stack(more);
}
inline void Push_Reserved_Node(ProjectTreeNode* node) { NodeStack->Nodes[NodeStack->Count++] = node; }

// Pushes children of an inner node, four at a time from the copy of their rows:
// select(row), row(r) loading row r of the four columns, gives the mask of those to push
// (bit k for the k-th of the four), and they are pushed in order.  Returns how many.
template <class Select>
inline int64_t Push_Selected_Children(const ProjectTreeNode* node, Select select) {
  const int n = node->Child_Count, stride = Project_Row_Stride(n);
  Reserve_Node_Stack(n);
  ProjectTreeNode* const* children = node->Children;
  const int32_t* rows = Project_Child_Rows(node);
  int64_t pushed = 0;
  for (int i = 0; i < n; i += 4) {
    auto row = [rows, stride, i](int r) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + r * stride + i)); };
    for (int held = select(row); held != 0; held &= held - 1) {
      ProjectTreeNode* child = children[i + __builtin_ctz(static_cast<unsigned>(held))];
      __builtin_prefetch(child);  // popped soon: its fields and its children's rows are read then
      __builtin_prefetch(reinterpret_cast<const char*>(child) + 64);
      Push_Reserved_Node(child);
      pushed++;
    }
  }
  return pushed;
}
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
