/*
 * Speeds up the search for what blocks a light by keeping six trees for each suitable light, one
 * per face of a cube around it. Build_Light_Buffers projects the scene's bounding hierarchy from
 * the light's centre onto each face as integer rectangles. For a shadow ray, Light_Buffer_Lookup
 * picks the face and the position on it, and Intersect_Light_Tree follows the rectangles holding
 * that position and tests the objects it reaches. Building and lookup share the face tables and
 * SCALE, so a change to them must suit both.
 */
#include "shading/light_buffer.h"

#include <algorithm>
#include <cmath>

#include "core/bbox.h"
#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shading/light_source.h"
#include "shading/lighting.h"
#include "shapes/triangle.h"

int LightBuffersBuilt = 0;

namespace {

// On a face the ratios u/w and v/w run from -1 to 1, so rectangles span -32000 to 32000 and a
// ratio of 0.5 lies at 16000.
constexpr double SCALE = 32000.0;
constexpr double SMALL = 1e-10;
constexpr double HALF_SQRT2 = 0.7071067812;

// The four planes of a face pyramid in face coordinates (u, v, w): |u| <= w, |v| <= w.
const Vector Face_Normals[4] = {
    {-HALF_SQRT2, 0.0, -HALF_SQRT2}, {HALF_SQRT2, 0.0, -HALF_SQRT2}, {0.0, -HALF_SQRT2, -HALF_SQRT2}, {0.0, HALF_SQRT2, -HALF_SQRT2}};
// The four planes pass through the light, which is the origin of face coordinates.
const double Face_Distances[4] = {0.0, 0.0, 0.0, 0.0};

// Corner numbers are bit masks: bit 0 picks the upper X, bit 1 the upper Y, bit 2 the upper Z.
// Corners next to each other in a row differ in one bit, so each row walks round the edge of one
// side, as clipping needs.
constexpr int Box_Faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 3, 7, 5}, {0, 2, 6, 4}};

// The main axis of each face and the two axes of its (u, v).
constexpr int Face_Axis[6] = {X, X, Y, Y, Z, Z};
constexpr int Face_U[6] = {Y, Y, X, X, X, X};
constexpr int Face_V[6] = {Z, Z, Z, Z, Y, Y};

bool light_has_buffers(const LightSource* light) {
  return !light->Area_Light && light->Light_Type != SHADOWLESS_SOURCE && !light->Parallel;
}

bool object_counts(const SceneObject* object, const LightSource* light) {
  return Object_Shadows_Light(object, light) && Light_Lights_Object(light, object);
}

bool within(const Vector& p) { return p[Z] > 0.0 && std::fabs(p[X]) <= p[Z] && std::fabs(p[Y]) <= p[Z]; }

void add_projected(ProjectRect& r, const Vector& p) {
  // Points must lie within the pyramid, which keeps the ratios within 1 and the casts in range:
  // (1, -2, 4) becomes (8000, -16000). A point closer to the light than SMALL along w counts as
  // the centre instead of being divided.
  double x = 0.0, y = 0.0;
  if (p[Z] >= SMALL) {
    x = p[X] / p[Z];
    y = p[Y] / p[Z];
    if (std::fabs(x) < SMALL) x = 0.0;
    if (std::fabs(y) < SMALL) y = 0.0;
  }
  const int px = static_cast<int>(SCALE * x), py = static_cast<int>(SCALE * y);
  r.X1 = std::min(r.X1, px);
  r.X2 = std::max(r.X2, px);
  r.Y1 = std::min(r.Y1, py);
  r.Y2 = std::max(r.Y2, py);
}

// Projects a clipped polygon; false when nothing of it is left.
bool project_polygon(ProjectRect& r, Vector* polygon, int count) {
  // Clipping changes the polygon and its count in place. Each of the four planes adds at most one
  // vertex to a convex polygon, so the callers' 12 places are enough for a box side or a triangle.
  Clip_Polygon(polygon, &count, Face_Normals, Face_Distances);
  for (int k = 0; k < count; k++) add_projected(r, polygon[k]);
  return count > 0;
}

ProjectRect project_box(const Vector* p) {
  ProjectRect r = EMPTY_PROJECT_RECT;
  bool all_front = true, all_within = true;
  for (int i = 0; i < 8; i++) {
    if (!(p[i][Z] > 0.0)) all_front = false;
    if (!within(p[i])) all_within = false;
  }
  // With each corner in view, the corners alone bound the projection and no clipping is needed.
  if (all_front && all_within) {
    for (int i = 0; i < 8; i++) add_projected(r, p[i]);
    return r;
  }
  if (all_front) {
    // Wholly beyond one side of the pyramid.
    for (int axis = X; axis <= Y; axis++) {
      bool above = true, below = true;
      for (int i = 0; i < 8; i++) {
        if (!(p[i][axis] >= 0.0 && p[i][axis] > p[i][Z])) above = false;
        if (!(p[i][axis] <= 0.0 && -p[i][axis] > p[i][Z])) below = false;
      }
      if (above || below) return EMPTY_PROJECT_RECT;
    }
  }
  bool visible = false;
  // The box crosses the pyramid's edge or reaches behind the light, where dividing by w is
  // meaningless. The rectangle grows over whatever is left of the six sides, and is empty only if
  // nothing is left of them.
  for (const auto& face : Box_Faces) {
    Vector polygon[12];
    for (int k = 0; k < 4; k++) polygon[k] = p[face[k]];
    if (project_polygon(r, polygon, 4)) visible = true;
  }
  return visible ? r : EMPTY_PROJECT_RECT;
}

// A triangle by its vertices: directly when all lie within the pyramid, not at all when all
// lie beyond one of its sides, else clipped to it.
ProjectRect project_triangle(const Vector* p) {
  ProjectRect r = EMPTY_PROJECT_RECT;
  const bool all_front = p[0][Z] > 0.0 && p[1][Z] > 0.0 && p[2][Z] > 0.0;
  if (all_front) {
    if (within(p[0]) && within(p[1]) && within(p[2])) {
      for (int i = 0; i < 3; i++) add_projected(r, p[i]);
      return r;
    }
    for (int axis = X; axis <= Y; axis++) {
      bool above = true, below = true;
      for (int i = 0; i < 3; i++) {
        if (!(p[i][axis] > p[i][Z])) above = false;
        if (!(p[i][axis] < -p[i][Z])) below = false;
      }
      if (above || below) return EMPTY_PROJECT_RECT;
    }
  }
  // A triangle can cross the pyramid with no vertex inside it, so the vertices alone do not
  // decide.
  Vector polygon[12] = {p[0], p[1], p[2]};
  return project_polygon(r, polygon, 3) ? r : EMPTY_PROJECT_RECT;
}

struct FaceBuild {
  int face;
  const LightSource* light;
};

bool face_node_visible(const BBoxNode* node, void* context) {
  const FaceBuild* f = static_cast<const FaceBuild*>(context);
  return !Light_BBox_Invisible(f->face, node->BBox, f->light->Center);
}

ProjectRect face_project_leaf(const BBoxNode* leaf, void* context) {
  const FaceBuild* f = static_cast<const FaceBuild*>(context);
  const SceneObject* object = leaf->Object;
  // An object is left out only when both tests fail. One that fails a single test still enters the
  // tree, and object_counts drops it when the ray is tested.
  if (!Object_Shadows_Light(object, f->light) && !Light_Lights_Object(f->light, object)) return EMPTY_PROJECT_RECT;
  return Light_Project_Object(object, f->face, f->light->Center);
}

bool holds(const ProjectTreeNode* n, int x, int y) { return x >= n->X1 && x <= n->X2 && y >= n->Y1 && y <= n->Y2; }

}  // namespace

void Light_Face_Coordinates(Vector& result, int face, const Vector& point, const Vector& centre) {
  if (face < 0 || face > 5) Fatal_Error("Illegal axis in module calc_points() in lbuffer.c.\n");
  // Even faces look along the positive axis and odd ones along the negative, so w is positive in
  // front of the face. On face 3, which looks along -Y, the offset (1, -5, 2) becomes (1, 2, 5). u
  // and v are not mirrored, and the lookup relies on that.
  const double sign = (face % 2 == 0) ? 1.0 : -1.0;
  Make_Vector(result, point[Face_U[face]] - centre[Face_U[face]], point[Face_V[face]] - centre[Face_V[face]],
              sign * (point[Face_Axis[face]] - centre[Face_Axis[face]]));
}

bool Light_BBox_Invisible(int face, const BBox& box, const Vector& centre) {
  if (face < 0 || face > 5) Fatal_Error("Illegal axis in bbox_invisible() in lbuffer.c.\n");
  const int axis = Face_Axis[face];
  const double lower = box.Lower_Left[axis], upper = lower + box.Lengths[axis];
  // u is the box's farthest reach along the face's direction. The pyramid is widest there, from -u
  // to u, so a box wholly outside that range on another axis cannot be seen. For face 0 and a
  // light at the origin, a box with X 1..4 and Y 5..6 is rejected, but one with Y 3..6 is kept.
  const double u = (face % 2 == 0) ? upper - centre[axis] : centre[axis] - lower;
  if (u <= 0.0) return true;
  for (const int other : {Face_U[face], Face_V[face]}) {
    const double lo = box.Lower_Left[other] - centre[other];
    const double hi = static_cast<double>(box.Lower_Left[other]) + box.Lengths[other] - centre[other];
    if (lo > u || hi < -u) return true;
  }
  return false;
}

ProjectRect Light_Project_Object(const SceneObject* object, int face, const Vector& centre) {
  if (object->Flags & INFINITE_FLAG) return FULL_PROJECT_RECT;
  Vector p[8];
  // Triangles are projected by their own vertices, which gives a tighter rectangle than their
  // bounding box.
  if (object->Methods == &Triangle_Methods || object->Methods == &Smooth_Triangle_Methods) {
    const Triangle* t = static_cast<const Triangle*>(object);
    Light_Face_Coordinates(p[0], face, t->P1, centre);
    Light_Face_Coordinates(p[1], face, t->P2, centre);
    Light_Face_Coordinates(p[2], face, t->P3, centre);
    ProjectRect r = project_triangle(p);
    if (r.empty()) return EMPTY_PROJECT_RECT;
    // The margin of 2 covers rounding: both this projection and the lookup cut to whole numbers,
    // so a tiny difference can move a coordinate by one and miss the object.
    r.X1 -= 2, r.Y1 -= 2, r.X2 += 2, r.Y2 += 2;
    return r;
  }
  for (int i = 0; i < 8; i++) {
    Vector corner;
    for (int a = 0; a < 3; a++)
      corner[a] = static_cast<double>(object->BBox.Lower_Left[a]) +
                  (((i >> a) & 1) ? static_cast<double>(object->BBox.Lengths[a]) : 0.0);
    Light_Face_Coordinates(p[i], face, corner, centre);
  }
  ProjectRect r = project_box(p);
  if (r.empty()) return EMPTY_PROJECT_RECT;
  r.X1 -= 2, r.Y1 -= 2, r.X2 += 2, r.Y2 += 2;
  return r;
}

void Build_Light_Buffers() {
  OptionsRecord& o = Options;
  // The trees serve shadow rays and are built from the bounding hierarchy, so without either the
  // option is switched off, which also makes the lookup decline.
  if (!(o.QualityFlags & Q_SHADOW) || !o.Bounding) o.OptionFlags &= ~OPT_LIGHT_BUFFER;
  if (!(o.OptionFlags & OPT_LIGHT_BUFFER)) return;
  Free_Light_Buffers();
  Status_Info("\nCreating light buffers");
  // Set before the first tree is built, so that Free_Light_Buffers also releases the trees of a
  // build that stopped halfway.
  LightBuffersBuilt = 1;
  for (LightSource* light = Frame.light_sources; light != nullptr; light = light->Next_Light_Source) {
    if (!light_has_buffers(light)) continue;
    Status_Info(".");
    for (int face = 0; face < 6; face++) {
      FaceBuild f{face, light};
      const ProjectTreeBuild build = {"light tree leaf", "light tree node", face_node_visible, face_project_leaf, &f};
      if (BBoxRoot != nullptr) Build_Project_Tree(BBoxRoot, &light->Light_Buffer[face], build);
    }
  }
}

// Finds the trees through the frame's light list, so the lights must still be there. A second call
// does nothing.
void Free_Light_Buffers() {
  if (!LightBuffersBuilt) return;
  for (LightSource* light = Frame.light_sources; light != nullptr; light = light->Next_Light_Source) {
    for (ProjectTreeNode*& root : light->Light_Buffer) {
      // Cleared only once freed: a stop inside the release leaves the rest for the cleanup.
      Destroy_Project_Tree(root);
      root = nullptr;
    }
  }
  LightBuffersBuilt = 0;
}

bool Light_Buffer_Lookup(const LightSource* light, const Ray* ray, ProjectTreeNode** tree, int* x, int* y) {
  if (!LightBuffersBuilt || !(Options.OptionFlags & OPT_LIGHT_BUFFER)) return false;
  // Only rays towards the light's centre match the projection: not area, cylinder or
  // parallel lights, and not lights that were given no buffers.
  if (!light_has_buffers(light) || light->Light_Type == CYLINDER_SOURCE) return false;
  Vector v;
  // The ray runs towards the light, while the faces are seen from the light, so the direction is
  // reversed. The direction (-2, 1, 0) becomes (2, -1, 0), which gives face 0 and the position
  // (-16000, 0).
  VScale(v, ray->Direction, -1.0);
  const double ax = std::fabs(v[X]), ay = std::fabs(v[Y]), az = std::fabs(v[Z]);
  int face;
  if (ax > ay && ax > az) face = v[X] > 0.0 ? 0 : 1;
  else if (ay > az) face = v[Y] > 0.0 ? 2 : 3;
  else face = v[Z] > 0.0 ? 4 : 5;
  const double main = std::fabs(v[Face_Axis[face]]);
  // A zero direction hits no face. The outputs are set only when the result is true.
  if (!(main > 0.0)) return false;
  *x = static_cast<int>(SCALE * v[Face_U[face]] / main);
  *y = static_cast<int>(SCALE * v[Face_V[face]] / main);
  *tree = light->Light_Buffer[face];
  return true;
}

// best must come in holding the depth limit; it and best_object change only when a nearer blocker
// is found. The stack and queue are shared between calls, so they are reset first.
bool Intersect_Light_Tree(const Ray* ray, ProjectTreeNode* root, int x, int y, Intersection* best,
                          SceneObject** best_object, LightSource* light) {
  if (root == nullptr) return false;
  Reset_Project_Traversal();
  Rayinfo rayinfo;
  Create_Rayinfo(ray, &rayinfo);

  Stats[LBuffer_Tests]++;
  if (holds(root, x, y)) {
    Stats[LBuffer_Tests_Succeeded]++;
    Push_Project_Node(root);
  }
  while (NodeStack->Count > 0) {
    ProjectTreeNode* node = NodeStack->Nodes[--NodeStack->Count];
    if (node->Flags & PROJECT_LEAF) {
      // Leaves are queued by the depth of their bounding box, so objects are tested from near to
      // far.
      Check_And_Enqueue(NodeQueue, node->Node, &node->Node->BBox, &rayinfo);
      continue;
    }
    for (int i = 0; i < node->Child_Count; i++) {
      ProjectTreeNode* child = node->Children[i];
      Stats[LBuffer_Tests]++;
      if (holds(child, x, y)) {
        Stats[LBuffer_Tests_Succeeded]++;
        Push_Project_Node(child);
      }
    }
  }

  bool found = false;
  Intersection hit;
  while (NodeQueue->Count > 0) {
    double depth;
    BBoxNode* bnode;
    Priority_Queue_Delete(NodeQueue, &depth, &bnode);
    // The remaining boxes start beyond the best hit, so none of them can hold a nearer one. What
    // stays in the queue is left for the next reset.
    if (depth > best->Depth) break;
    SceneObject* object = bnode->Object;
    // Every hit the bounding tree would report counts, however near the ray's origin: the
    // buffer may only save work, never change which object blocks the light.
    if (!Intersect_Object(&hit, object, ray) || !object_counts(object, light)) continue;
    if (hit.Depth < best->Depth) {
      *best = hit;
      *best_object = object;
      found = true;
    }
  }
  return found;
}
