// The light buffers' structures: face coordinates, the rectangle an object projects to on
// a face, the culling of boxes outside a face, and which objects each face tree lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/bbox.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "core_support.h"
#include "render/vista_buffer.h"
#include "shading/light_buffer.h"
#include "shading/light_source.h"

namespace {

SceneObject box_object(double x1, double y1, double z1, double x2, double y2, double z2) {
  SceneObject o{};
  Make_BBox(o.BBox, x1, y1, z1, x2 - x1, y2 - y1, z2 - z1);
  return o;
}

const Vector ORIGIN = {0, 0, 0};

int scaled(double t) { return static_cast<int>(32000.0 * t); }

TEST(LightFace, CoordinatesRunAcrossTheFaceAndOutAlongItsAxis) {
  const Vector centre = {1, 2, 3};
  const Vector p = {4, 7, -1};  // relative (3, 5, -4)
  const double expected[6][3] = {{5, -4, 3}, {5, -4, -3}, {3, -4, 5}, {3, -4, -5}, {3, 5, -4}, {3, 5, 4}};
  for (int face = 0; face < 6; face++) {
    Vector f;
    Light_Face_Coordinates(f, face, p, centre);
    for (int k = 0; k < 3; k++) EXPECT_DOUBLE_EQ(f[k], expected[face][k]) << "face " << face;
  }
}

TEST(LightFace, ABoxInsideAFacePyramidProjectsItsCornersWidenedByTwo) {
  const SceneObject o = box_object(2, -0.5, -0.25, 3, 0.5, 0.75);
  const ProjectRect r = Light_Project_Object(&o, 0, ORIGIN);
  // On the +x face u = y, v = z, w = x; the extremes come from the nearest corners.
  EXPECT_EQ(r.X1, scaled(-0.5 / 2) - 2);
  EXPECT_EQ(r.X2, scaled(0.5 / 2) + 2);
  EXPECT_EQ(r.Y1, scaled(-0.25 / 2) - 2);
  EXPECT_EQ(r.Y2, scaled(0.75 / 2) + 2);
  // Behind the -x face it is not seen.
  EXPECT_TRUE(Light_Project_Object(&o, 1, ORIGIN).empty());
  EXPECT_TRUE(Light_BBox_Invisible(1, o.BBox, ORIGIN));
  EXPECT_FALSE(Light_BBox_Invisible(0, o.BBox, ORIGIN));
}

TEST(LightFace, ABoxReachingOutOfThePyramidIsClippedToIt) {
  const SceneObject o = box_object(2, 1, -0.5, 3, 4, 0.5);
  const ProjectRect r = Light_Project_Object(&o, 0, ORIGIN);
  EXPECT_EQ(r.X1, scaled(1.0 / 3) - 2);  // the corner nearest the axis
  EXPECT_GE(r.X2, 32000 + 1);             // clipped at the pyramid's side u = w
  EXPECT_LE(r.X2, 32000 + 2);
  EXPECT_EQ(r.Y1, scaled(-0.5 / 2) - 2);
  EXPECT_EQ(r.Y2, scaled(0.5 / 2) + 2);
}

TEST(LightFace, ABoxAroundTheLightCoversEveryFace) {
  const SceneObject o = box_object(-1, -1, -1, 1, 1, 1);
  for (int face = 0; face < 6; face++) {
    const ProjectRect r = Light_Project_Object(&o, face, ORIGIN);
    EXPECT_EQ(r.X1, -32002) << face;
    EXPECT_EQ(r.Y1, -32002) << face;
    EXPECT_EQ(r.X2, 32002) << face;
    EXPECT_EQ(r.Y2, 32002) << face;
  }
}

TEST(LightFace, AnInfiniteObjectCoversTheWholeFace) {
  SceneObject o{};
  Make_Infinite_BBox(o.BBox);
  o.Flags = INFINITE_FLAG;
  const ProjectRect r = Light_Project_Object(&o, 3, ORIGIN);
  EXPECT_EQ(r.X1, -32000);
  EXPECT_EQ(r.X2, 32000);
  EXPECT_EQ(r.Y1, -32000);
  EXPECT_EQ(r.Y2, 32000);
}

// ---- The face trees of a light ----

// True when some point of the box (sampled on a grid) lies strictly inside the face's
// pyramid: the rule by which a face must list an object.
bool seen_by_face(const SceneObject& o, int face, const Vector& centre) {
  constexpr int N = 12;
  for (int i = 0; i <= N; i++)
    for (int j = 0; j <= N; j++)
      for (int k = 0; k <= N; k++) {
        const int s[3] = {i, j, k};
        Vector p, f;
        for (int a = 0; a < 3; a++) p[a] = o.BBox.Lower_Left[a] + o.BBox.Lengths[a] * s[a] / N;
        Light_Face_Coordinates(f, face, p, centre);
        if (f[Z] > 0 && std::fabs(f[X]) < f[Z] && std::fabs(f[Y]) < f[Z]) return true;
      }
  return false;
}

void collect(const ProjectTreeNode* n, std::set<const SceneObject*>& out) {
  if (n == nullptr) return;
  if (n->Flags & PROJECT_LEAF) {
    out.insert(n->Node->Object);
    return;
  }
  for (int i = 0; i < n->Child_Count; i++) collect(n->Children[i], out);
}

class LightFaceTrees : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = Mem_Live_Count();
    saved_ = Options;
    Options.Bounding = 1;
    Options.QualityFlags |= Q_SHADOW;
    Options.OptionFlags |= OPT_LIGHT_BUFFER;
    light_ = Create_Light_Source();
    Make_Vector(light_->Center, 0.5, 0.25, 0);
    Frame.light_sources = light_;
    Init_Node_Queue();
  }
  void TearDown() override {
    Free_Light_Buffers();
    Free_Light_Buffers();
    Frame.light_sources = nullptr;
    Destroy_Object_List(light_);
    Destroy_BBox_Tree(BBoxRoot);
    BBoxRoot = nullptr;
    Destroy_Node_Queue();
    Options = saved_;
    EXPECT_EQ(Mem_Live_Count(), start_);
  }
  // The bounding tree over the objects, as the scene build makes it.
  void build_tree() {
    const long n = static_cast<long>(objects_.size());
    BBoxNode** finite = MEM_NEW_ARRAY(BBoxNode*, static_cast<size_t>(n), "bounding boxes");
    BBoxNode** infinite = MEM_NEW_ARRAY(BBoxNode*, static_cast<size_t>(n), "bounding boxes");
    long nf = 0, ni = 0;
    for (SceneObject& o : objects_) {
      BBoxNode* leaf = MEM_NEW(BBoxNode, "bounding box node");
      leaf->BBox = o.BBox;
      leaf->Object = &o;
      leaf->Infinite = (o.Flags & INFINITE_FLAG) ? 1 : 0;
      (leaf->Infinite ? infinite[ni++] : finite[nf++]) = leaf;
    }
    Build_BBox_Tree(&BBoxRoot, nf, finite, ni, infinite);
    MEM_FREE(finite);
    MEM_FREE(infinite);
  }
  LightSource* light_ = nullptr;
  std::vector<SceneObject> objects_;
  OptionsRecord saved_;
  long start_ = 0;
};

TEST_F(LightFaceTrees, EachFaceListsTheObjectsItsPyramidSees) {
  objects_.reserve(64);
  // Spread over every side of the light, some straddling two or three faces.
  for (int i = 0; i < 40; i++) {
    const double a = i * 0.7, b = i * 1.3;
    const double x = 4 * std::cos(a) * std::cos(b), y = 4 * std::sin(b), z = 4 * std::sin(a) * std::cos(b);
    const double s = 0.2 + 0.05 * (i % 9);
    objects_.push_back(box_object(x - s, y - s, z - s, x + s, y + s, z + s));
  }
  objects_.push_back(box_object(-1, -1, -1, 2, 1, 1));  // around the light
  objects_.push_back(box_object(3, 3, -0.5, 4, 4, 0.5));  // on the edge between +x and +y
  SceneObject plane{};
  Make_Infinite_BBox(plane.BBox);
  plane.Flags = INFINITE_FLAG;
  objects_.push_back(plane);
  // Casts no shadow but is lit: still listed; casts no shadow and is not lit: left out.
  SceneObject no_shadow = box_object(5, -0.5, -0.5, 6, 0.5, 0.5);
  no_shadow.Flags |= NO_SHADOW_FLAG;
  objects_.push_back(no_shadow);
  SceneObject unlit = no_shadow;
  unlit.Light_Group = 5;  // a group the light is not in
  objects_.push_back(unlit);
  build_tree();

  Build_Light_Buffers();
  ASSERT_EQ(LightBuffersBuilt, 1);
  for (int face = 0; face < 6; face++) {
    std::set<const SceneObject*> listed;
    collect(light_->Light_Buffer[face], listed);
    for (const SceneObject& o : objects_) {
      const bool expected = (o.Flags & INFINITE_FLAG) || (&o != &objects_.back() && seen_by_face(o, face, light_->Center));
      EXPECT_EQ(listed.count(&o) == 1, expected) << "face " << face << " object " << (&o - objects_.data());
    }
  }
  Free_Light_Buffers();
  EXPECT_EQ(LightBuffersBuilt, 0);
  for (ProjectTreeNode* root : light_->Light_Buffer) EXPECT_EQ(root, nullptr);
}

// The blocker search against the bounding tree's, for shadow rays from points around a
// sphere towards the light: the same object at the same depth, however near the point
// lies to the surface, and never an object that casts no shadow.
TEST_F(LightFaceTrees, FindsTheBlockerTheBoundingTreeFinds) {
  Make_Vector(light_->Center, 0, 10, 0);
  TestSphere* sphere = Create_Test_Sphere(0, 5, 0, 1);
  TestSphere* ghost = Create_Test_Sphere(0, 7, 0, 0.5);
  ghost->Flags |= NO_SHADOW_FLAG;
  sphere->Sibling = ghost;
  Frame.objects = sphere;
  Options.Bounding_Threshold = 0;
  clear_stats(Stats);
  Init_BBox_Queue();
  Build_Bounding_Slabs();
  Build_Light_Buffers();

  for (const double gap : {1.0, 0.01, 0.0005, 0.00001}) {
    for (const double x : {0.0, 0.3, 0.7}) {
      // A point below the sphere, gap from its surface along the way to the light.
      Vector point = {x, 5 - std::sqrt(1 - x * x) - gap, 0.1};
      Ray ray;
      VSub(ray.Direction, light_->Center, point);
      const double distance = VLength(ray.Direction);
      VNormalize(ray.Direction, ray.Direction);
      ray.Origin = point;
      ProjectTreeNode* tree = nullptr;
      int u = 0, v = 0;
      ASSERT_TRUE(Light_Buffer_Lookup(light_, &ray, &tree, &u, &v));
      Intersection by_buffer, by_tree;
      by_buffer.Depth = by_tree.Depth = distance;
      SceneObject *buffer_object = nullptr, *tree_object = nullptr;
      ASSERT_TRUE(Intersect_Light_Tree(&ray, tree, u, v, &by_buffer, &buffer_object, light_)) << gap << " " << x;
      ASSERT_TRUE(Intersect_BBox_Tree(BBoxRoot, &ray, &by_tree, &tree_object));
      EXPECT_EQ(buffer_object, sphere);
      EXPECT_EQ(tree_object, sphere);
      EXPECT_EQ(by_buffer.Depth, by_tree.Depth);
    }
  }
  EXPECT_GT(Stats[LBuffer_Tests], 0);

  // Between the two spheres only the one that casts no shadow is in the way: the bounding
  // tree meets it, the light buffer reports nothing.
  Ray ray;
  Make_Vector(ray.Origin, 0, 6.2, 0);
  Make_Vector(ray.Direction, 0, 1, 0);
  ProjectTreeNode* tree = nullptr;
  int u = 0, v = 0;
  ASSERT_TRUE(Light_Buffer_Lookup(light_, &ray, &tree, &u, &v));
  Intersection by_buffer, by_tree;
  by_buffer.Depth = by_tree.Depth = 3.8;
  SceneObject *buffer_object = nullptr, *tree_object = nullptr;
  EXPECT_FALSE(Intersect_Light_Tree(&ray, tree, u, v, &by_buffer, &buffer_object, light_));
  EXPECT_TRUE(Intersect_BBox_Tree(BBoxRoot, &ray, &by_tree, &tree_object));
  EXPECT_EQ(tree_object, ghost);

  Free_Light_Buffers();
  Destroy_Bounding_Slabs();
  Free_BBox_Queue();
  Destroy_Object_List(Frame.objects);
  Frame.objects = nullptr;
  Free_Istacks();
}

TEST_F(LightFaceTrees, LightsThatCannotUseThemGetNoTrees) {
  objects_.push_back(box_object(2, -1, -1, 3, 1, 1));
  build_tree();
  for (int kind = 0; kind < 3; kind++) {
    light_->Area_Light = kind == 0;
    light_->Light_Type = kind == 1 ? SHADOWLESS_SOURCE : POINT_SOURCE;
    light_->Parallel = kind == 2;
    Build_Light_Buffers();
    for (ProjectTreeNode* root : light_->Light_Buffer) EXPECT_EQ(root, nullptr) << kind;
    Free_Light_Buffers();
  }
}

TEST_F(LightFaceTrees, WithoutShadowsOrBoundingTheOptionIsSwitchedOff) {
  objects_.push_back(box_object(2, -1, -1, 3, 1, 1));
  build_tree();
  Options.QualityFlags &= ~Q_SHADOW;
  Build_Light_Buffers();
  EXPECT_FALSE(Options.OptionFlags & OPT_LIGHT_BUFFER);
  EXPECT_EQ(LightBuffersBuilt, 0);
  Options.QualityFlags |= Q_SHADOW;
  Build_Light_Buffers();  // stays off
  EXPECT_EQ(LightBuffersBuilt, 0);
  for (ProjectTreeNode* root : light_->Light_Buffer) EXPECT_EQ(root, nullptr);
}

}  // namespace
