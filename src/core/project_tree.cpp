/*
 * Builds, packs, clips and frees projection trees, and owns the node stack and queue that
 * traversals share through two globals. Build_Project_Tree recurses over a bounding tree, gathers
 * each inner node's children in a separate array, then has Pack_Project_Children move the finished
 * node into one block. Destroy_Project_Tree accepts either form, so it can release a half-built
 * tree too. Init_Node_Queue or Reset_Project_Traversal must run before a push, because growing the
 * stack reads NodeStack without a null test.
 */
#include "core/project_tree.h"

#include <algorithm>

#include "core/bbox.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"

ProjectNodeStack* NodeStack = nullptr;
PriorityQueue* NodeQueue = nullptr;

namespace {

constexpr int NODE_QUEUE_CAPACITY = 256;
constexpr int32_t MAX_NODE_STACK = 1073741823;

// True when Children points just past the node itself. The array is then part of the node's own
// allocation and must not be freed separately.
bool packed(const ProjectTreeNode* node) { return node->Children == reinterpret_cast<ProjectTreeNode* const*>(node + 1); }

void free_children_array(ProjectTreeNode* node) {
  if (node->Children != nullptr && !packed(node)) MEM_FREE(node->Children);
  node->Children = nullptr;
}

void union_rect(ProjectTreeNode* node, const ProjectTreeNode* child) {
  node->X1 = std::min(node->X1, child->X1);
  node->Y1 = std::min(node->Y1, child->Y1);
  node->X2 = std::max(node->X2, child->X2);
  node->Y2 = std::max(node->Y2, child->Y2);
}

}  // namespace

void Init_Node_Queue() {
  if (NodeStack == nullptr) {
    NodeStack = MEM_NEW(ProjectNodeStack, "vista/light buffer node queue");
    NodeStack->Count = 0;
    NodeStack->Capacity = NODE_QUEUE_CAPACITY;
    NodeStack->Nodes = MEM_NEW_ARRAY(ProjectTreeNode*, NODE_QUEUE_CAPACITY, "vista/light buffer node queue");
  }
  if (NodeQueue == nullptr) NodeQueue = Create_Priority_Queue(NODE_QUEUE_CAPACITY);
}

// The sum is taken in 64 bits, so a large `more` cannot wrap. Capacity doubles until it fits: with
// 250 nodes held in 256 places, 300 more need 550, so it goes to 512 and then 1024.
void Grow_Node_Stack(int64_t more) {
  ProjectNodeStack* s = NodeStack;
  const int64_t needed = static_cast<int64_t>(s->Count) + more;
  if (needed <= s->Capacity) return;
  if (needed > MAX_NODE_STACK) Fatal_Error("Node queue overflow.\n");
  int64_t grown = s->Capacity;
  while (grown < needed) grown = std::min<int64_t>(2 * grown, int64_t{MAX_NODE_STACK} + 1);
  s->Nodes = static_cast<ProjectTreeNode**>(MEM_REALLOC(s->Nodes, sizeof(ProjectTreeNode*) * static_cast<size_t>(grown),
                                                        "vista/light buffer node queue"));
  s->Capacity = static_cast<int32_t>(grown);
}

void Grow_Node_Queue() { Grow_Node_Stack(1); }

void Push_Project_Node(ProjectTreeNode* node) {
  Grow_Node_Queue();
  NodeStack->Nodes[NodeStack->Count++] = node;
}

// Only the counts are cleared; the allocated capacity stays for the next traversal.
void Reset_Project_Traversal() {
  if (NodeStack == nullptr || NodeQueue == nullptr) Init_Node_Queue();
  NodeStack->Count = 0;
  NodeQueue->Count = 0;
}

void Destroy_Node_Queue() {
  if (NodeStack != nullptr) {
    // The global is cleared before the memory goes, so it never points at a freed stack.
    ProjectNodeStack* s = NodeStack;
    NodeStack = nullptr;
    if (s->Nodes != nullptr) MEM_FREE(s->Nodes);
    MEM_FREE(s);
  }
  PriorityQueue* q = NodeQueue;
  NodeQueue = nullptr;
  Destroy_Priority_Queue(q);
}

// Each plane reads the polygon from points, writes the kept part to out and copies it back for the
// next plane. A convex polygon gains at most one vertex per plane, so the 16 places of out allow
// at most 12 points on entry.
void Clip_Polygon(Vector* points, int* count, const Vector normals[4], const double distances[4]) {
  Vector out[16];
  for (int plane = 0; plane < 4 && *count > 0; plane++) {
    const Vector& n = normals[plane];
    const double d = distances[plane];
    const int in_count = *count;
    int k = 0;
    for (int i = 0; i < in_count; i++) {
      const Vector& a = points[i];
      const Vector& b = points[(i + 1) % in_count];
      const double wa = VDot(n, a) - d;
      const double wb = VDot(n, b) - d;
      // A vertex exactly on the plane counts as inside and is kept.
      if (wa <= 0.0) out[k++] = a;
      if ((wa <= 0.0) != (wb <= 0.0)) {
        Vector e;
        VSub(e, b, a);
        // Fraction of the edge from a at which the plane is met: with wa = -1 and wb = 3, n.e is 4
        // and t is 0.25.
        const double t = -wa / VDot(n, e);
        VAddScaled(out[k], a, t, e);
        k++;
      }
    }
    for (int i = 0; i < k; i++) points[i] = out[i];
    *count = k;
  }
}

void Destroy_Project_Tree(ProjectTreeNode* node) {
  if (node == nullptr) return;
  if (node->Flags & PROJECT_LEAF) {
    Win_Test_Abort(1);
    MEM_FREE(node);
    return;
  }
  // Children leave from the end, each only once freed, so the tree is whole at every
  // abort test.
  while (node->Child_Count > 0) {
    Destroy_Project_Tree(node->Children[node->Child_Count - 1]);
    node->Child_Count--;
  }
  free_children_array(node);
  MEM_FREE(node);
}

ProjectTreeNode* Pack_Project_Children(ProjectTreeNode* node) {
  const int n = node->Child_Count;
  // Five children give a stride of 8, so the five rows take 40 int32s after the five pointers.
  const int stride = Project_Row_Stride(n);
  const size_t bytes = sizeof(ProjectTreeNode) + sizeof(ProjectTreeNode*) * static_cast<size_t>(n) +
                       sizeof(int32_t) * PROJECT_ROWS * static_cast<size_t>(stride);
  auto* block = static_cast<ProjectTreeNode*>(MEM_ALLOC(bytes, "vista/light buffer node"));
  *block = *node;
  // Must come before Project_Child_Rows, which finds the rows from Children and Child_Count.
  block->Children = reinterpret_cast<ProjectTreeNode**>(block + 1);
  for (int i = 0; i < n; i++) block->Children[i] = node->Children[i];
  int32_t* rows = Project_Child_Rows(block);
  for (int i = 0; i < stride; i++) {
    const ProjectTreeNode* c = i < n ? block->Children[i] : nullptr;
    rows[ROW_X1 * stride + i] = c != nullptr ? c->X1 : PROJECT_LIMIT;
    rows[ROW_Y1 * stride + i] = c != nullptr ? c->Y1 : PROJECT_LIMIT;
    rows[ROW_X2 * stride + i] = c != nullptr ? c->X2 : -PROJECT_LIMIT;
    rows[ROW_Y2 * stride + i] = c != nullptr ? c->Y2 : -PROJECT_LIMIT;
    rows[ROW_FLAGS * stride + i] = c != nullptr ? static_cast<int32_t>(c->Flags) : int32_t{PROJECT_INACTIVE};
  }
  free_children_array(node);
  MEM_FREE(node);
  return block;
}

void Build_Project_Tree(BBoxNode* bnode, ProjectTreeNode** slot, const ProjectTreeBuild& build) {
  *slot = nullptr;
  if (build.node_visible != nullptr) {
    Win_Test_Abort(1);
    if (!build.node_visible(bnode, build.context)) return;
  }
  if (bnode->Child_Count == 0) {
    // With a node_visible callback the abort test has already run above, so each leaf tests once.
    if (build.node_visible == nullptr) Win_Test_Abort(1);
    const ProjectRect r = build.project_leaf(bnode, build.context);
    if (r.empty()) return;
    ProjectTreeNode* leaf = MEM_NEW(ProjectTreeNode, build.leaf_description);
    leaf->Flags = PROJECT_LEAF;
    leaf->Node = bnode;
    leaf->X1 = r.X1, leaf->Y1 = r.Y1, leaf->X2 = r.X2, leaf->Y2 = r.Y2;
    *slot = leaf;
    return;
  }

  ProjectTreeNode* node = MEM_NEW(ProjectTreeNode, build.node_description);
  // Starting from the empty rectangle lets the first union take over the child's bounds.
  node->X1 = EMPTY_PROJECT_RECT.X1, node->Y1 = EMPTY_PROJECT_RECT.Y1;
  node->X2 = EMPTY_PROJECT_RECT.X2, node->Y2 = EMPTY_PROJECT_RECT.Y2;
  *slot = node;
  node->Children = MEM_NEW_ARRAY(ProjectTreeNode*, static_cast<size_t>(bnode->Child_Count), build.node_description);
  for (int i = 0; i < bnode->Child_Count; i++) {
    // Counted before it is built, so the child's partial subtree is always reachable.
    ProjectTreeNode** child = &node->Children[node->Child_Count++];
    Build_Project_Tree(bnode->Node[i], child, build);
    // A child that gave no node returns its place to the next one, so Children has no gaps: if the
    // second of three is dropped, the third lands at index 1.
    if (*child == nullptr) node->Child_Count--;
    else union_rect(node, *child);
  }
  // A lone child takes its parent's place, so inner nodes that get packed here have at least two
  // children.
  if (node->Child_Count <= 1) {
    *slot = node->Child_Count == 1 ? node->Children[0] : nullptr;
    free_children_array(node);
    MEM_FREE(node);
    return;
  }
  *slot = Pack_Project_Children(node);
}
