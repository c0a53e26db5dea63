/*
 * Builds, frees and queues nodes for a tree of bounding spheres. The build works on one growing
 * list: each pass sorts and splits a range of nodes into groups, appends a parent for each group,
 * and the parents form the next range until one node remains as root. Radii are kept squared and
 * merge_spheres grows them. The queue functions serve tree walks, with the caller holding the fill
 * count.
 */
#include "core/bsphere.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/bbox.h"
#include "core/frontend.h"
#include "core/heap_sort.h"
#include "core/memory.h"
#include "core/messages.h"

namespace {

constexpr double CENTRE_TOLERANCE = 1.0e-10;
constexpr int MAX_QUEUE_SIZE = 1073741823;
// Child_Count is 16 bits; see the bounding-box build.
constexpr long MAX_NODE_CHILDREN = 32767;

struct WorkList {
  BSphereNode*** list;
  long count;
  long capacity;
  BSphereNode* root;
};

int find_sphere_split_axis(BSphereNode* const* nodes, long size) {
  double lo[3] = {BOUND_HUGE, BOUND_HUGE, BOUND_HUGE};
  double hi[3] = {-BOUND_HUGE, -BOUND_HUGE, -BOUND_HUGE};
  for (long i = 0; i < size; i++)
    for (int a = 0; a < 3; a++) {
      lo[a] = std::min(lo[a], nodes[i]->Centre[a]);
      hi[a] = std::max(hi[a], nodes[i]->Centre[a]);
    }
  int axis = 0;
  for (int a = 1; a < 3; a++)
    if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
  return axis;
}

// left[k]: the sphere of the first k + 1 spheres; right[k]: of those from k to the end.
void build_sphere_cost_table(BSphereNode* const* nodes, long size, double* left, double* right) {
  Vector c = nodes[0]->Centre;
  double r2 = nodes[0]->Radius_Squared;
  left[0] = r2;
  for (long k = 1; k < size; k++) {
    merge_spheres(c, r2, nodes[k]->Centre, nodes[k]->Radius_Squared, c, r2);
    left[k] = r2;
  }
  c = nodes[size - 1]->Centre;
  r2 = nodes[size - 1]->Radius_Squared;
  right[size - 1] = r2;
  for (long k = size - 2; k >= 0; k--) {
    merge_spheres(c, r2, nodes[k]->Centre, nodes[k]->Radius_Squared, c, r2);
    right[k] = r2;
  }
}

// Folds the children in one by one, so the result holds them all but depends on their order and
// need not be the smallest such sphere.
void recompute_sphere_node(BSphereNode* node) {
  Win_Test_Abort(1);
  node->Centre = node->Node[0]->Centre;
  node->Radius_Squared = node->Node[0]->Radius_Squared;
  for (int i = 1; i < node->Child_Count; i++)
    merge_spheres(node->Centre, node->Radius_Squared, node->Centre, node->Radius_Squared, node->Node[i]->Centre,
                  node->Node[i]->Radius_Squared);
}

void append_node(WorkList& w, BSphereNode* node) {
  if (w.count >= w.capacity) {
    // The + 1 matters for a capacity of 1, where 3/2 rounds back to 1. Growth may move the list,
    // so it is written back through w.list for the caller to free.
    const long grown = std::max(w.capacity * 3 / 2, w.capacity + 1);
    Debug_Info("Reallocing elements to %d\n", static_cast<int>(grown));
    *w.list = static_cast<BSphereNode**>(
        MEM_REALLOC(*w.list, sizeof(BSphereNode*) * static_cast<size_t>(grown), "blob bounding hierarchy"));
    w.capacity = grown;
  }
  (*w.list)[w.count++] = node;
}

bool sort_and_split_spheres(WorkList& w, long first, long last) {
  const long size = last - first;
  // Valid only until something is appended, which may move the list; the recursion below therefore
  // passes indices, not pointers.
  BSphereNode** nodes = *w.list + first;

  const int axis = find_sphere_split_axis(nodes, size);
  Heap_Sort(nodes, size, [axis](const BSphereNode* a, const BSphereNode* b) {
    return a->Centre[axis] < b->Centre[axis] - CENTRE_TOLERANCE;
  });

  long split = -1;
  if (size > 4) {
    const size_t table_size = sizeof(double) * static_cast<size_t>(size);
    double* left = static_cast<double*>(MEM_ALLOC(table_size, "blob bounding hierarchy"));
    double* right = static_cast<double*>(MEM_ALLOC(table_size, "blob bounding hierarchy"));
    build_sphere_cost_table(nodes, size, left, right);
    // right[0] is the squared radius around the whole range. A split must cost less than size - 3
    // times that: for 6 nodes and a whole of 10 the limit is 30, and two halves of 3 nodes at 2
    // each cost 12, so they split.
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
    // Too many children for Child_Count are halved even when no split pays: 40000 nodes give split
    // 19999, two parts of 20000.
    if (split < 0 && size > MAX_NODE_CHILDREN) split = size / 2 - 1;
  }

  if (split >= 0) {
    sort_and_split_spheres(w, first, first + split + 1);
    sort_and_split_spheres(w, first + split + 1, last);
    return true;
  }

  BSphereNode* node = MEM_NEW(BSphereNode, "blob bounding hierarchy");
  node->Child_Count = static_cast<int16_t>(size);
  node->Node = MEM_NEW_ARRAY(BSphereNode*, static_cast<size_t>(size), "blob bounding hierarchy");
  std::memcpy(node->Node, *w.list + first, sizeof(BSphereNode*) * static_cast<size_t>(size));
  recompute_sphere_node(node);
  // Each new node overwrites root; the final pass makes just one, so that one stays.
  w.root = node;
  append_node(w, node);
  return false;
}

}  // namespace

void merge_spheres(Vector& centre, double& radius_squared, const Vector& centre1, double radius_squared1,
                   const Vector& centre2, double radius_squared2) {
  const double r1 = std::sqrt(radius_squared1);
  const double r2 = std::sqrt(radius_squared2);
  const double d = VDist(centre1, centre2);
  if (d + r1 <= r2) {
    centre = centre2;
    radius_squared = radius_squared2;
  } else if (r1 < d + r2) {
    // Neither sphere holds the other here, so d exceeds the difference of the radii and is not 0.
    // Radii 1 and 2 with centres at 0 and 5 give h 0.4, l 0.6, centre 3 and radius 4, spanning -1
    // to 7.
    const double h = ((r1 - r2) / d + 1.0) * 0.5;
    const double l = ((r2 - r1) / d + 1.0) * 0.5;
    // Built apart because callers pass the same vector as both result and input.
    Vector c;
    VLinComb2(c, h, centre1, l, centre2);
    const double r = (d + r1 + r2) * 0.5;
    centre = c;
    radius_squared = r * r;
  } else {
    centre = centre1;
    radius_squared = radius_squared1;
  }
}

void Build_Bounding_Sphere_Tree(BSphereNode** root, int count, BSphereNode*** elements) {
  *root = nullptr;
  if (count <= 0) return;
  WorkList w{elements, count, 2L * count, nullptr};
  long first = 0, last = count;
  // Ranges of four or fewer are not split, so each pass makes fewer parents than it had nodes and
  // the loop ends. A single leaf still gets an inner node above it as root.
  while (sort_and_split_spheres(w, first, last)) {
    first = last;
    last = w.count;
  }
  *root = w.root;
}

void Destroy_Bounding_Sphere_Tree(BSphereNode* node) {
  if (node == nullptr || node->Child_Count == 0) return;
  for (int i = 0; i < node->Child_Count; i++) Destroy_Bounding_Sphere_Tree(node->Node[i]);
  MEM_FREE(node->Node);
  MEM_FREE(node);
}

void Init_BSphere_Queue(BSphereQueue& queue) {
  if (queue.Nodes == nullptr) queue.Nodes = MEM_NEW_ARRAY(BSphereNode*, static_cast<size_t>(queue.Size), queue.Description);
}

void Free_BSphere_Queue(BSphereQueue& queue) {
  if (queue.Nodes != nullptr) MEM_FREE(queue.Nodes);
  queue.Nodes = nullptr;
}

void Insert_BSphere_Queue(BSphereQueue& queue, BSphereNode* node, int* top) {
  Init_BSphere_Queue(queue);
  if (*top >= queue.Size) {
    // A Size below this limit doubles to at most 2147483644, which still fits an int.
    if (queue.Size >= MAX_QUEUE_SIZE) Fatal_Error("%s", queue.Overflow_Message);
    queue.Size *= 2;
    queue.Nodes = static_cast<BSphereNode**>(
        MEM_REALLOC(queue.Nodes, sizeof(BSphereNode*) * static_cast<size_t>(queue.Size), queue.Description));
  }
  queue.Nodes[(*top)++] = node;
}
