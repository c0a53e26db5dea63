// The vista buffer's structures: the screen rectangle an object projects to, the per-row
// pruning of the tree, the polygon clipper and the node stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "core/bbox.h"
#include "core/camera.h"
#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/statistics.h"
#include "render/vista_buffer.h"
#include "shapes/triangle.h"

namespace {

constexpr int W = 100, H = 80;

class VistaProjection : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = Mem_Live_Count();
    saved_camera_ = Frame.camera;
    Frame.camera = Create_Camera();
    Camera* c = Frame.camera;
    c->Type = PERSPECTIVE_CAMERA;
    Make_Vector(c->Location, 0, 0, 0);
    Make_Vector(c->Direction, 0, 0, 1);
    Make_Vector(c->Up, 0, 1, 0);
    Make_Vector(c->Right, 1, 0, 0);
    Frame.screen_width = W;
    Frame.screen_height = H;
    saved_flags_ = Options.OptionFlags;
    Options.OptionFlags &= ~OPT_ANTIALIAS;
  }
  void TearDown() override {
    Destroy_Camera(Frame.camera);
    Frame.camera = saved_camera_;
    Options.OptionFlags = saved_flags_;
    EXPECT_EQ(Mem_Live_Count(), start_);
  }
  static SceneObject box_object(double x1, double y1, double z1, double x2, double y2, double z2) {
    SceneObject o{};
    Make_BBox(o.BBox, x1, y1, z1, x2 - x1, y2 - y1, z2 - z1);
    return o;
  }
  ProjectRect project(const SceneObject& o) {
    EXPECT_TRUE(Init_Vista_Projection());
    return Vista_Project_Object(&o);
  }
  long start_ = 0;
  Camera* saved_camera_ = nullptr;
  uint32_t saved_flags_ = 0;
};

// The pixel of an image-plane position, as the projection maps it.
int column_of(double x) { return static_cast<int>(W * x) + W / 2; }
int row_of(double y) { return H / 2 - static_cast<int>(H * y); }

// Bounds of the direct perspective projection of the box's eight corners (camera at the
// origin looking along +z with unit vectors: a point p lands at (p.x / p.z, p.y / p.z)).
ProjectRect corner_bounds(const SceneObject& o) {
  ProjectRect r = {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  for (int i = 0; i < 8; i++) {
    double p[3];
    for (int a = 0; a < 3; a++)
      p[a] = static_cast<double>(o.BBox.Lower_Left[a]) + (((i >> a) & 1) ? static_cast<double>(o.BBox.Lengths[a]) : 0.0);
    const int c = column_of(p[0] / p[2]), row = row_of(p[1] / p[2]);
    r.X1 = std::min(r.X1, c), r.X2 = std::max(r.X2, c);
    r.Y1 = std::min(r.Y1, row), r.Y2 = std::max(r.Y2, row);
  }
  return r;
}

void expect_rect(const ProjectRect& got, int x1, int y1, int x2, int y2) {
  EXPECT_EQ(got.X1, x1);
  EXPECT_EQ(got.Y1, y1);
  EXPECT_EQ(got.X2, x2);
  EXPECT_EQ(got.Y2, y2);
}

TEST_F(VistaProjection, ABoxInViewCoversItsCornersWidenedByOnePixel) {
  const SceneObject o = box_object(-0.2, 0.1, 1, 0.25, 0.3, 2);
  const ProjectRect b = corner_bounds(o);
  expect_rect(project(o), b.X1 - 1, b.Y1 - 1, b.X2 + 1, b.Y2 + 1);
}

TEST_F(VistaProjection, WithAntialiasingTheRectangleGrowsByTwoAndMayReachTheSeedRow) {
  Options.OptionFlags |= OPT_ANTIALIAS;
  Options.OptionFlags &= ~OPT_JITTER;
  const SceneObject o = box_object(-0.2, 0.1, 1, 0.25, 0.3, 2);
  const ProjectRect b = corner_bounds(o);
  expect_rect(project(o), b.X1 - 2, b.Y1 - 2, b.X2 + 2, b.Y2 + 2);
  // Jitter moves samples up to half its amount further: the rectangle grows by as much.
  const double saved_amount = Options.Jitter_Amount;
  Options.OptionFlags |= OPT_JITTER;
  for (const double amount : {1.0, 2.5}) {
    Options.Jitter_Amount = amount;
    const int grow = static_cast<int>(std::ceil(0.5 + 0.5 * amount + 1.5));
    expect_rect(project(o), b.X1 - grow, b.Y1 - grow, b.X2 + grow, b.Y2 + grow);
  }
  Options.Jitter_Amount = saved_amount;
  Options.OptionFlags &= ~OPT_JITTER;
  // A box reaching the top of the image extends to row -1, no further.
  const SceneObject top = box_object(-0.1, 0.3, 1, 0.1, 0.49, 1.2);
  EXPECT_EQ(row_of(0.49 / 1.0), 1);
  EXPECT_EQ(project(top).Y1, -1);
}

TEST_F(VistaProjection, APartlyVisibleBoxGetsTheRectangleOfItsVisiblePart) {
  // Reaching behind the eye: near the eye the box spreads to the right edge and over the
  // whole height; its far end fixes the left side.
  const SceneObject o = box_object(0.1, -0.1, -5, 0.3, 0.1, 2);
  expect_rect(project(o), column_of(0.1f / 2.0) - 1, 0, W - 1, H - 1);
  // A box around the eye covers the whole image.
  expect_rect(project(box_object(-1, -1, -1, 1, 1, 1)), 0, 0, W - 1, H - 1);
}

TEST_F(VistaProjection, ABoxOutsideTheViewOrBehindTheEyeIsNotVisible) {
  EXPECT_TRUE(project(box_object(5, -0.1, 1, 6, 0.1, 2)).empty());
  EXPECT_TRUE(project(box_object(-1, -1, -5, 1, 1, -2)).empty());
  EXPECT_TRUE(project(box_object(-0.1, 3, 1, 0.1, 4, 2)).empty());
}

TEST_F(VistaProjection, AnInfiniteObjectCoversTheWholeImage) {
  SceneObject o = box_object(-1, -1, -1, 1, 1, 1);
  o.Flags |= INFINITE_FLAG;
  Make_Infinite_BBox(o.BBox);
  expect_rect(project(o), 0, 0, W - 1, H - 1);
}

TEST_F(VistaProjection, OrthographicKeepsObjectsBetweenTheCameraAndTheImagePlane) {
  Camera* c = Frame.camera;
  c->Type = ORTHOGRAPHIC_CAMERA;
  Make_Vector(c->Right, 4, 0, 0);
  Make_Vector(c->Up, 0, 4, 0);
  // The image plane is z = 1 and the rays leave from z = 0: a box at z 0.2 .. 0.5 is seen.
  const SceneObject o = box_object(-1, 0.5, 0.2, 1, 1.5, 0.5);
  // Orthographic coordinates are the box's x and y over the right and up lengths.
  expect_rect(project(o), column_of(-0.25) - 1, row_of(1.5 / 4) - 1, column_of(0.25) + 1, row_of(0.5 / 4) + 1);
  EXPECT_TRUE(project(box_object(-1, 0.5, -3, 1, 1.5, -0.5)).empty());
  // Points beyond the image edge are held to it.
  expect_rect(project(box_object(-10, -10, 2, 10, 10, 3)), 0, 0, W - 1, H - 1);
}

TEST_F(VistaProjection, ATriangleProjectsItsVerticesNotItsBox) {
  Triangle t{};
  t.Methods = &Triangle_Methods;
  Make_Vector(t.P1, -0.2, 0.1, 1);
  Make_Vector(t.P2, 0.25, 0.1, 2);
  Make_Vector(t.P3, 0, 0.3, 1.5);
  Make_BBox(t.BBox, -0.2, 0.1, 1, 0.45, 0.2, 1);  // its box would reach (0.25, 0.3) at z = 1
  const double u[3] = {-0.2 / 1, 0.25 / 2, 0 / 1.5}, v[3] = {0.1 / 1, 0.1 / 2, 0.3 / 1.5};
  const int x1 = column_of(*std::min_element(u, u + 3)), x2 = column_of(*std::max_element(u, u + 3));
  const int y1 = row_of(*std::max_element(v, v + 3)), y2 = row_of(*std::min_element(v, v + 3));
  expect_rect(project(t), x1 - 1, y1 - 1, x2 + 1, y2 + 1);
}

TEST_F(VistaProjection, SkewedCameraVectorsAreRefused) {
  Make_Vector(Frame.camera->Right, 1, 0.01, 0);
  EXPECT_FALSE(Init_Vista_Projection());
}

// ---- Pruning and the node stack ----

class VistaTree : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = Mem_Live_Count();
    clear_stats(Stats);
    Init_Node_Queue();
  }
  void TearDown() override {
    Destroy_Vista_Buffer();
    Destroy_Node_Queue();
    Destroy_Node_Queue();
    EXPECT_EQ(Mem_Live_Count(), start_);
  }
  static ProjectTreeNode* leaf(int x1, int y1, int x2, int y2) {
    ProjectTreeNode* n = MEM_NEW(ProjectTreeNode, "vista tree leaf");
    n->Flags = PROJECT_LEAF;
    n->X1 = x1, n->Y1 = y1, n->X2 = x2, n->Y2 = y2;
    return n;
  }
  static ProjectTreeNode* inner(std::initializer_list<ProjectTreeNode*> children) {
    ProjectTreeNode* n = MEM_NEW(ProjectTreeNode, "vista tree node");
    n->Children = MEM_NEW_ARRAY(ProjectTreeNode*, children.size(), "vista tree node");
    n->X1 = n->Y1 = 1 << 20;
    n->X2 = n->Y2 = -(1 << 20);
    for (ProjectTreeNode* c : children) {
      n->Children[n->Child_Count++] = c;
      n->X1 = std::min(n->X1, c->X1), n->Y1 = std::min(n->Y1, c->Y1);
      n->X2 = std::max(n->X2, c->X2), n->Y2 = std::max(n->Y2, c->Y2);
    }
    return Pack_Project_Children(n);
  }
  long start_ = 0;
};

bool active(const ProjectTreeNode* n) { return !(n->Flags & PROJECT_INACTIVE); }

TEST_F(VistaTree, PruningMarksTheNodesWhoseRowsMissTheRow) {
  ProjectTreeNode* a = leaf(0, 0, 10, 5);
  ProjectTreeNode* b = leaf(5, 10, 20, 20);
  ProjectTreeNode* c = leaf(0, 3, 4, 12);
  ProjectTreeNode* sub = inner({b, c});
  VistaRoot = inner({a, sub});

  Prune_Vista_Tree(4);
  EXPECT_TRUE(active(VistaRoot) && active(a) && active(sub) && active(c));
  EXPECT_FALSE(active(b));
  Prune_Vista_Tree(15);
  EXPECT_TRUE(active(sub) && active(b));
  EXPECT_FALSE(active(a) || active(c));
  // Below every node: the root goes inactive and the walk stops there.
  Prune_Vista_Tree(30);
  EXPECT_FALSE(active(VistaRoot));
  EXPECT_TRUE(active(sub) && active(b));
  EXPECT_GT(Stats[VBuffer_Tests], Stats[VBuffer_Tests_Succeeded]);
}

TEST_F(VistaTree, TheNodeStackDoublesWhenFull) {
  ASSERT_NE(NodeStack, nullptr);
  EXPECT_EQ(NodeStack->Capacity, 256);
  for (int i = 0; i < 600; i++) {
    Grow_Node_Queue();
    NodeStack->Nodes[NodeStack->Count++] = nullptr;
  }
  EXPECT_EQ(NodeStack->Capacity, 1024);
}

std::map<std::pair<int, int>, std::tuple<int, int, int>>* Plotted = nullptr;
int Plot_Calls = 0;

TEST_F(VistaTree, DrawingOutlinesEveryLeafOnceInItsColour) {
  Plotted = new std::map<std::pair<int, int>, std::tuple<int, int, int>>;
  const FrontEndCallbacks saved = Front_End;
  Front_End = {};
  Front_End.Display_Plot = [](int x, int y, int r, int g, int b, int) {
    (*Plotted)[{x, y}] = {r, g, b};
    Plot_Calls++;
  };
  const int saved_w = Frame.screen_width, saved_h = Frame.screen_height;
  const uint32_t saved_flags = Options.OptionFlags;
  const char saved_palette = Options.Palette;
  Frame.screen_width = 20, Frame.screen_height = 10;
  Options.OptionFlags |= OPT_DRAW_VISTAS;
  Options.Palette = '3';

  SceneObject plain{}, compound{};
  compound.Type = COMPOUND_OBJECT;
  BBoxNode plain_leaf{}, compound_leaf{};
  plain_leaf.Object = &plain;
  compound_leaf.Object = &compound;
  ProjectTreeNode* a = leaf(2, 3, 5, 6);
  a->Node = &plain_leaf;
  ProjectTreeNode* b = leaf(-1, -1, 25, 12);  // clamped to the image
  b->Node = &compound_leaf;
  ProjectTreeNode* c = leaf(0, 0, 19, 9);  // the whole image in blue again: drawn once
  c->Node = &compound_leaf;
  VistaRoot = inner({a, b, c});

  Draw_Vista_Buffer();
  const auto at = [](int x, int y) { return (*Plotted)[std::make_pair(x, y)]; };
  const std::tuple<int, int, int> red{255, 0, 0}, blue{0, 0, 255}, white{255, 255, 255};
  EXPECT_EQ(at(2, 3), red);
  EXPECT_EQ(at(5, 6), red);
  EXPECT_EQ(Plotted->count(std::make_pair(3, 4)), 0u);  // inside the outline
  EXPECT_EQ(at(19, 9), blue);
  EXPECT_EQ(at(0, 5), blue);
  const int whole = 2 * 20 + 2 * 10;  // one outline of the whole image, four corners twice
  const int small = 2 * 4 + 2 * 4;
  EXPECT_EQ(Plot_Calls, whole + small);

  Options.Palette = 'G';
  Plotted->clear();
  Draw_Vista_Buffer();
  ASSERT_FALSE(Plotted->empty());
  for (const auto& entry : *Plotted) EXPECT_EQ(entry.second, white);
  // Nothing is drawn unless asked for.
  Options.OptionFlags &= ~OPT_DRAW_VISTAS;
  Plot_Calls = 0;
  Draw_Vista_Buffer();
  EXPECT_EQ(Plot_Calls, 0);

  Front_End = saved;
  Frame.screen_width = saved_w, Frame.screen_height = saved_h;
  Options.OptionFlags = saved_flags;
  Options.Palette = saved_palette;
  delete Plotted;
  Plotted = nullptr;
}

TEST(ClipPolygon, KeepsTheInsidePartOfAPolygon) {
  // The unit square [0, 1]^2 in z = 0 clipped by x <= 0.5 and three planes that hold it.
  Vector p[12] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  int count = 4;
  const Vector normals[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  const double distances[4] = {0.5, 2, 2, 2};
  Clip_Polygon(p, &count, normals, distances);
  ASSERT_EQ(count, 4);
  double max_x = -1, min_x = 2;
  for (int i = 0; i < count; i++) max_x = std::max(max_x, p[i][X]), min_x = std::min(min_x, p[i][X]);
  EXPECT_DOUBLE_EQ(max_x, 0.5);
  EXPECT_DOUBLE_EQ(min_x, 0.0);
  // Wholly outside one plane: nothing is left.
  const double away[4] = {-1, 2, 2, 2};
  count = 4;
  Clip_Polygon(p, &count, normals, away);
  EXPECT_EQ(count, 0);
}

}  // namespace
