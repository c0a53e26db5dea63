#pragma once
// The vista buffer: screen-space bounding of the camera rays.  Every leaf of the scene's
// bounding tree is projected onto the image, giving the rectangle of pixels outside which
// its object cannot be seen; a camera ray tests only the leaves whose rectangle holds its
// pixel.  The projection tree, its node stack, the polygon clipper and the tree release
// are shared with the light buffers.
#include <cstdint>

#include "core/vector.h"

struct BBoxNode;
struct Intersection;
struct PriorityQueue;
struct Ray;
struct SceneObject;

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

extern ProjectTreeNode* VistaRoot;
extern ProjectNodeStack* NodeStack;
extern PriorityQueue* NodeQueue;

// The node stack and queue, made and freed around each frame.
void Init_Node_Queue();
void Grow_Node_Queue();  // room for one more push
void Destroy_Node_Queue();

// Decides whether the frame's camera can use the vista buffer (switching the option off for
// the rest of the render when not) and builds it.
void Init_Vista_Buffer();
void Destroy_Vista_Buffer();
void Draw_Vista_Buffer();

// Marks the nodes whose rectangle misses the row before it is traced.
void Prune_Vista_Tree(int row);
// The nearest hit of the camera ray for this column through the active vista nodes.
bool Intersect_Vista_Tree(const Ray* ray, ProjectTreeNode* root, int column, Intersection* best);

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

// Vista projection of one object for the frame's camera, as the build uses it; exposed for
// tests.  Init_Vista_Projection returns false for camera vectors that are not perpendicular.
bool Init_Vista_Projection();
ProjectRect Vista_Project_Object(const SceneObject* object);
