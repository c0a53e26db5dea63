#include "render/vista_buffer.h"

#include <algorithm>
#include <cmath>

#include "core/bbox.h"
#include "core/camera.h"
#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "core/statistics.h"
#include "core/transform.h"
#include "shapes/box.h"
#include "shapes/triangle.h"

ProjectTreeNode* VistaRoot = nullptr;

namespace {

constexpr double PERPENDICULAR_TOLERANCE = 1e-10;
constexpr double EYE_LIMIT = -0.9999999999;

// Projection state of the frame's camera.
Vector VistaCentre, VistaRight, VistaUp, VistaDir;
int Vista_Width = 0, Vista_Height = 0;
int Vista_Camera_Type = PERSPECTIVE_CAMERA;
bool Vista_Antialias = false;
// How far (in pixels) a sample of a pixel may lie from the pixel: supersamples reach half a
// pixel, and the jitter moves them up to half the jitter amount further.
double Vista_Reach = 0.0;
// The clipping pyramid reaches beyond the image by the samples' reach and a pixel: samples
// of the edge pixels look a little outside the image and must still find what they hit.
Vector Clip_Normals[4];
double Clip_Distances[4];

// Corner quads of a box, corner i taking the x extent for bit 0, y for bit 1, z for bit 2.
constexpr int Box_Faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 3, 7, 5}, {0, 2, 6, 4}};

void box_corners(const BBox& b, Vector corners[8]) {
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++)
      corners[i][a] = static_cast<double>(b.Lower_Left[a]) + (((i >> a) & 1) ? static_cast<double>(b.Lengths[a]) : 0.0);
}

void to_vista(Vector& v, const Vector& p) {
  Vector d;
  VSub(d, p, VistaCentre);
  Make_Vector(v, VDot(d, VistaRight), VDot(d, VistaUp), VDot(d, VistaDir));
}

int pixel_column(double x) { return static_cast<int>(Vista_Width * x) + Vista_Width / 2; }
int pixel_row(double y) { return Vista_Height / 2 - static_cast<int>(Vista_Height * y); }

void add_pixel(ProjectRect& r, int column, int row) {
  r.X1 = std::min(r.X1, column);
  r.X2 = std::max(r.X2, column);
  r.Y1 = std::min(r.Y1, row);
  r.Y2 = std::max(r.Y2, row);
}

void add_perspective_point(ProjectRect& r, const Vector& p) {
  double x = 0.0, y = 0.0;
  if (p[Z] >= EYE_LIMIT) {
    x = p[X] / (p[Z] + 1.0);
    y = p[Y] / (p[Z] + 1.0);
  }
  add_pixel(r, pixel_column(x), pixel_row(y));
}

bool in_view(const Vector& p, bool strictly_in_front) {
  const double w = p[Z] + 1.0;
  if (strictly_in_front ? !(w > 0.0) : !(w >= 0.0)) return false;
  return std::fabs(p[X]) <= w / 2.0 && std::fabs(p[Y]) <= w / 2.0;
}

ProjectRect project_perspective(const Vector* points) {
  ProjectRect r = EMPTY_PROJECT_RECT;
  bool all_in = true;
  for (int i = 0; i < 8 && all_in; i++) all_in = in_view(points[i], true);
  if (all_in) {
    for (int i = 0; i < 8; i++) add_perspective_point(r, points[i]);
    return r;
  }
  for (const auto& face : Box_Faces) {
    Vector polygon[12];
    int count = 4;
    for (int k = 0; k < 4; k++) polygon[k] = points[face[k]];
    Clip_Polygon(polygon, &count, Clip_Normals, Clip_Distances);
    for (int k = 0; k < count; k++) add_perspective_point(r, polygon[k]);
  }
  return r;
}

// A triangle: its three vertices, projected directly when all lie in view, else the
// triangle clipped to the view.
ProjectRect project_perspective_triangle(const Vector* points) {
  ProjectRect r = EMPTY_PROJECT_RECT;
  if (in_view(points[0], false) && in_view(points[1], false) && in_view(points[2], false)) {
    for (int i = 0; i < 3; i++) add_perspective_point(r, points[i]);
    return r;
  }
  Vector polygon[12] = {points[0], points[1], points[2]};
  int count = 3;
  Clip_Polygon(polygon, &count, Clip_Normals, Clip_Distances);
  for (int k = 0; k < count; k++) add_perspective_point(r, polygon[k]);
  return r;
}

bool is_triangle(const SceneObject* object) {
  return object->Methods == &Triangle_Methods || object->Methods == &Smooth_Triangle_Methods;
}

// The points that bound the object for a perspective camera: a box shape's own corners
// through its transform, a triangle's vertices, or the corners of the world box.
ProjectRect project_perspective_object(const SceneObject* object) {
  Vector points[8];
  if (is_triangle(object)) {
    const Triangle* t = static_cast<const Triangle*>(object);
    to_vista(points[0], t->P1);
    to_vista(points[1], t->P2);
    to_vista(points[2], t->P3);
    return project_perspective_triangle(points);
  }
  if (object->Methods == &Box_Methods) {
    const Box* b = static_cast<const Box*>(object);
    for (int i = 0; i < 8; i++) {
      Vector p;
      for (int a = 0; a < 3; a++) p[a] = ((i >> a) & 1) ? b->Corner2[a] : b->Corner1[a];
      if (b->Trans != nullptr) Transform_Point(p, p, b->Trans);
      to_vista(points[i], p);
    }
  } else {
    box_corners(object->BBox, points);
    for (Vector& p : points) to_vista(p, p);
  }
  return project_perspective(points);
}

ProjectRect project_orthographic(const Vector* points) {
  ProjectRect r = EMPTY_PROJECT_RECT;
  bool visible = false;
  // Orthographic rays leave from the camera's plane (z = -1), so an object in front of that
  // plane can be seen even when it lies before the image plane.
  for (int i = 0; i < 8; i++)
    if (points[i][Z] >= -1.0) visible = true;
  if (!visible) return r;
  for (int i = 0; i < 8; i++) {
    const double x = std::clamp(points[i][X], -0.5, 0.5);
    const double y = std::clamp(points[i][Y], -0.5, 0.5);
    add_pixel(r, pixel_column(x), pixel_row(y));
  }
  return r;
}

void widen(ProjectRect& r) {
  const int w = Vista_Width, h = Vista_Height;
  if (Vista_Antialias) {
    // A sample's pixel and the pixel its point maps to differ by the reach, the truncation
    // and the half pixel of odd image sizes (a row further down: the mapping is one row off
    // against the camera rays).  Two pixels hold samples within half a pixel; a larger
    // jitter widens every side by as much more.
    const int grow = static_cast<int>(std::ceil(Vista_Reach + 1.5));
    r.X1 = std::max(r.X1 - grow, 0);
    r.X2 = std::min(r.X2 + grow, w - 1);
    r.Y1 = std::max(r.Y1 - grow, -1);  // antialiasing traces one row above the image
    r.Y2 = std::min(r.Y2 + grow, h - 1);
  } else {
    r.X1 = std::max(r.X1 - 1, 0);
    r.X2 = std::min(r.X2 + 1, w - 1);
    r.Y1 = std::max(r.Y1 - 1, 0);
    r.Y2 = std::min(r.Y2 + 1, h - 1);
  }
}

ProjectRect project_vista_leaf(const BBoxNode* leaf, void*) { return Vista_Project_Object(leaf->Object); }

bool holds_column(const ProjectTreeNode* n, int column) { return column >= n->X1 && column <= n->X2; }

bool row_active(ProjectTreeNode* n, int row) {
  Stats[VBuffer_Tests]++;
  if (row >= n->Y1 && row <= n->Y2) {
    n->Flags &= static_cast<uint16_t>(~PROJECT_INACTIVE);
    Stats[VBuffer_Tests_Succeeded]++;
    return true;
  }
  n->Flags |= PROJECT_INACTIVE;
  return false;
}

void outline(int x1, int y1, int x2, int y2, int r, int g, int b) {
  for (int x = x1; x <= x2; x++) {
    Display_Plot(x, y1, r, g, b, 0);
    Display_Plot(x, y2, r, g, b, 0);
  }
  for (int y = y1; y <= y2; y++) {
    Display_Plot(x1, y, r, g, b, 0);
    Display_Plot(x2, y, r, g, b, 0);
  }
}

void draw_leaves(const ProjectTreeNode* node, bool& whole_red, bool& whole_blue) {
  if (!(node->Flags & PROJECT_LEAF)) {
    for (int i = 0; i < node->Child_Count; i++) draw_leaves(node->Children[i], whole_red, whole_blue);
    return;
  }
  Win_Test_Abort(1);
  const int w = Frame.screen_width, h = Frame.screen_height;
  const int x1 = std::max(node->X1, 0), y1 = std::max(node->Y1, 0);
  const int x2 = std::min(node->X2, w - 1), y2 = std::min(node->Y2, h - 1);
  if (x2 < x1 || y2 < y1) return;
  const bool compound = (node->Node->Object->Type & COMPOUND_OBJECT) != 0;
  const bool whole = x1 == 0 && y1 == 0 && x2 == w - 1 && y2 == h - 1;
  if (whole) {
    bool& drawn = compound ? whole_blue : whole_red;
    if (drawn) return;
    drawn = true;
  }
  if (Options.Palette == 'G') outline(x1, y1, x2, y2, 255, 255, 255);
  else if (compound) outline(x1, y1, x2, y2, 0, 0, 255);
  else outline(x1, y1, x2, y2, 255, 0, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Vista buffer.

bool Init_Vista_Projection() {
  const Camera* c = Frame.camera;
  Vista_Width = Frame.screen_width;
  Vista_Height = Frame.screen_height;
  Vista_Camera_Type = c->Type;
  Vista_Antialias = (Options.OptionFlags & OPT_ANTIALIAS) != 0;
  VAdd(VistaCentre, c->Location, c->Direction);
  Vector r, u, d;
  VNormalize(r, c->Right);
  VNormalize(u, c->Up);
  VNormalize(d, c->Direction);
  if (std::fabs(VDot(u, r)) > PERPENDICULAR_TOLERANCE || std::fabs(VDot(d, r)) > PERPENDICULAR_TOLERANCE ||
      std::fabs(VDot(d, u)) > PERPENDICULAR_TOLERANCE)
    return false;
  VInverseScale(VistaRight, r, VLength(c->Right));
  VInverseScale(VistaUp, u, VLength(c->Up));
  VInverseScale(VistaDir, d, VLength(c->Direction));

  Vista_Reach = 0.0;
  if (Vista_Antialias) {
    Vista_Reach = 0.5;
    if ((Options.OptionFlags & OPT_JITTER) && Options.Jitter_Amount > 0.0) Vista_Reach += 0.5 * Options.Jitter_Amount;
  }
  const double hx = 0.5 + (Vista_Reach + 1.0) / std::max(Vista_Width, 1);
  const double hy = 0.5 + (Vista_Reach + 1.0) / std::max(Vista_Height, 1);
  // x >= -hx (z + 1), x <= hx (z + 1), and the same for y.
  Make_Vector(Clip_Normals[0], -1.0, 0.0, -hx);
  Make_Vector(Clip_Normals[1], 1.0, 0.0, -hx);
  Make_Vector(Clip_Normals[2], 0.0, -1.0, -hy);
  Make_Vector(Clip_Normals[3], 0.0, 1.0, -hy);
  Clip_Distances[0] = Clip_Distances[1] = hx;
  Clip_Distances[2] = Clip_Distances[3] = hy;
  return true;
}

ProjectRect Vista_Project_Object(const SceneObject* object) {
  ProjectRect r = FULL_PROJECT_RECT;
  if (!(object->Flags & INFINITE_FLAG)) {
    switch (Vista_Camera_Type) {
      case PERSPECTIVE_CAMERA: r = project_perspective_object(object); break;
      case ORTHOGRAPHIC_CAMERA: {
        Vector corners[8];
        box_corners(object->BBox, corners);
        for (Vector& p : corners) to_vista(p, p);
        r = project_orthographic(corners);
        break;
      }
      default: Fatal_Error("Wrong camera type in project_object().\n");
    }
    if (r.empty()) return EMPTY_PROJECT_RECT;
  }
  widen(r);
  return r;
}

void Init_Vista_Buffer() {
  OptionsRecord& o = Options;
  Destroy_Vista_Buffer();  // a tree left from an earlier frame would point at freed nodes
  const Camera* c = Frame.camera;
  const bool usable = o.Bounding && c != nullptr && c->Tnormal == nullptr &&
                      (c->Type == PERSPECTIVE_CAMERA || c->Type == ORTHOGRAPHIC_CAMERA) &&
                      !(c->Aperture != 0.0 && c->Blur_Samples > 0);
  if (!usable) o.OptionFlags &= ~OPT_VISTA_BUFFER;
  if (!(o.OptionFlags & OPT_VISTA_BUFFER)) return;

  Status_Info("\nCreating vista buffer.");
  if (!Init_Vista_Projection()) {
    // The buffer only saves time: a skewed camera renders without it.
    Warning(0, "Cannot use non-perpendicular camera vectors with vista buffer.\n");
    o.OptionFlags &= ~OPT_VISTA_BUFFER;
    return;
  }
  if (BBoxRoot == nullptr) return;
  const ProjectTreeBuild build = {"vista tree leaf", "vista tree node", nullptr, project_vista_leaf, nullptr};
  Build_Project_Tree(BBoxRoot, &VistaRoot, build);
}

void Destroy_Vista_Buffer() {
  // The root is cleared only once the whole tree is gone (see Destroy_Project_Tree).
  Destroy_Project_Tree(VistaRoot);
  VistaRoot = nullptr;
}

void Draw_Vista_Buffer() {
  if (VistaRoot == nullptr || !(Options.OptionFlags & OPT_DRAW_VISTAS)) return;
  bool whole_red = false, whole_blue = false;
  draw_leaves(VistaRoot, whole_red, whole_blue);
}

void Prune_Vista_Tree(int row) {
  if (VistaRoot == nullptr) return;
  Reset_Project_Traversal();
  if (row_active(VistaRoot, row)) Push_Project_Node(VistaRoot);
  while (NodeStack->Count > 0) {
    ProjectTreeNode* node = NodeStack->Nodes[--NodeStack->Count];
    if (node->Flags & PROJECT_LEAF) {
      row_active(node, row);
      continue;
    }
    for (int i = 0; i < node->Child_Count; i++) {
      ProjectTreeNode* child = node->Children[i];
      if (row_active(child, row)) Push_Project_Node(child);
    }
  }
}

bool Intersect_Vista_Tree(const Ray* ray, ProjectTreeNode* root, int column, Intersection* best) {
  if (root == nullptr) return false;
  Reset_Project_Traversal();
  Rayinfo rayinfo;
  Create_Rayinfo(ray, &rayinfo);

  Stats[VBuffer_Tests]++;
  if (holds_column(root, column)) {
    Stats[VBuffer_Tests_Succeeded]++;
    Push_Project_Node(root);
  }
  while (NodeStack->Count > 0) {
    ProjectTreeNode* node = NodeStack->Nodes[--NodeStack->Count];
    if (node->Flags == 0) {
      for (int i = 0; i < node->Child_Count; i++) {
        ProjectTreeNode* child = node->Children[i];
        if (child->Flags >= PROJECT_INACTIVE) continue;
        Stats[VBuffer_Tests]++;
        if (holds_column(child, column)) {
          Stats[VBuffer_Tests_Succeeded]++;
          Push_Project_Node(child);
        }
      }
    } else if (node->Flags == PROJECT_LEAF) {
      Check_And_Enqueue(NodeQueue, node->Node, &node->Node->BBox, &rayinfo);
    }
  }

  bool found = false;
  Intersection hit;
  while (NodeQueue->Count > 0) {
    double depth;
    BBoxNode* bnode;
    Priority_Queue_Delete(NodeQueue, &depth, &bnode);
    if (depth > best->Depth) break;
    SceneObject* object = bnode->Object;
    if (!PhotonPassFlag) {
      if ((object->Flags & NO_IMAGE_FLAG) && ReflectedRayFlag != 1) continue;
      if ((object->Flags & NO_REFLECTION_FLAG) && ReflectedRayFlag != 0) continue;
    }
    if (Intersect_Object(&hit, object, ray) && hit.Depth < best->Depth) {
      *best = hit;
      found = true;
    }
  }
  return found;
}
