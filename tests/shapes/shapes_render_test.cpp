// The shapes through the render core: a frame placed in memory with the first shapes and
// CSG objects renders cleanly, and the statistics report names each shape's line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/options.h"
#include "core/statistics.h"
#include "render/render_main.h"
#include "render/statistics_report.h"
#include "scene_host.h"
#include "shape_support.h"
#include "shapes/box.h"
#include "shapes/csg.h"
#include "shapes/plane.h"
#include "shapes/quadric.h"
#include "shapes/sphere.h"
#include "white_texture.h"

namespace {

CSG* csg(CSG* node, int kind_bits, std::initializer_list<SceneObject*> children) {
  int n = 0;
  for (SceneObject* child : children) Add_CSG_Child(node, child, kind_bits, ++n);
  Mark_CSG_Lights_Only(node);
  Compute_CSG_BBox(node);
  return node;
}

// One object of every kind built here, strung along the z axis from z = 10 to z = 73:
// a sphere, a box, a plane clipped by a sphere, a quadric ball, a union, an intersection
// and a merge.  Returns the head of the list.
SceneObject* shape_row() {
  Sphere* s = sphere(Vec(0, 0, 10), 1);
  Box* b = box(Vec(-1, -1, 19), Vec(1, 1, 21));
  Plane* p = Create_Plane();
  Make_Vector(p->Normal_Vector, 0, 0, 1);
  p->Distance = -30;
  p->Clip = sphere(Vec(0, 0, 30), 2);
  Set_Unbounded_BBox(p);
  Quadric* q = Create_Quadric();
  q->Constant = -1;
  Compute_Quadric_BBox(q, Vec(-2e10, -2e10, -2e10), Vec(2e10, 2e10, 2e10));
  Translate(q, Vec(0, 0, 40));
  CSG* u = csg(Create_CSG_Union(), 1, {sphere(Vec(0, 0, 50), 1), box(Vec(-1, -1, 52), Vec(1, 1, 54))});
  CSG* i = csg(Create_CSG_Intersection(), 2, {sphere(Vec(0, 0, 60), 1), sphere(Vec(0, 0, 60.5), 1)});
  CSG* m = csg(Create_CSG_Merge(), 8, {box(Vec(-1, -1, 70), Vec(1, 1, 72)), box(Vec(-1, -1, 71), Vec(1, 1, 73))});
  SceneObject* list[] = {s, b, p, q, u, i, m};
  for (int k = 0; k + 1 < 7; k++) list[k]->Sibling = list[k + 1];
  return s;
}

// ---------------------------------------------------------------------------------------
// Statistics lines.

class ShapeStatistics : public ShapeTest {};

std::string statistics_text;

// Each kind counts one test per ray and one success when it found a hit.  Along +z every
// object is hit; along -z none is (the quadric still counts a success: its equation has
// roots, both behind the origin).
TEST_F(ShapeStatistics, EveryShapeCountsOnItsOwnLine) {
  SceneObject* row = shape_row();
  const Ray forward = Make_Ray(Vec(0, 0, 0), Vec(0, 0, 1));
  const Ray backward = Make_Ray(Vec(0, 0, 0), Vec(0, 0, -1));
  clear_stats(Stats);
  for (SceneObject* o = row; o != nullptr; o = o->Sibling) {
    Intersection hit;
    EXPECT_TRUE(Intersect_Object(&hit, o, &forward));
    EXPECT_FALSE(Intersect_Object(&hit, o, &backward));
  }
  Destroy_Object_List(row);

  statistics_text.clear();
  Front_End.Win_Statistics = [](const char* t) { statistics_text += t; };
  Frame.screen_width = Frame.screen_height = 1;
  std::snprintf(Options.Input_File_Name, sizeof Options.Input_File_Name, "%s", "row.kln");
  Print_Render_Statistics(Stats);

  auto line = [](const char* label, int tests, int successes) {
    char text[128];
    std::snprintf(text, sizeof text, "%-22s  %14d  %14d  %8.2f\n", label, tests, successes, 100.0 * successes / tests);
    return std::string(text);
  };
  // The union, intersection and merge children count on their own shapes' lines: three
  // more spheres and three more boxes.
  const std::string expected[] = {
      line("Box", 8, 4),         line("CSG Intersection", 2, 1), line("CSG Merge", 2, 1),
      line("CSG Union", 2, 1),   line("Plane", 2, 1),            line("Quadric", 2, 2),
      line("Sphere", 8, 4),
      line("Clipping Object", 1, 1),  // the plane's clip, tested at its one hit
  };
  size_t at = 0;
  for (const std::string& e : expected) {
    const size_t found = statistics_text.find(e);
    EXPECT_NE(found, std::string::npos) << "missing: " << e << statistics_text;
    if (found != std::string::npos) {
      EXPECT_GT(found, at) << "out of order: " << e;
      at = found;
    }
  }
}

// ---------------------------------------------------------------------------------------
// A frame in memory.

// A sphere whose Destroy is recorded: it tells whether the frame cleanup released the
// frame's objects.
ObjectMethods probe_methods;
bool probe_destroyed = false;
void destroy_probe(SceneObject* object) {
  probe_destroyed = true;
  Destroy_Sphere(object);
}
SceneObject* make_probe() {
  probe_methods = Sphere_Methods;
  probe_methods.Destroy = destroy_probe;
  Sphere* probe = sphere(Vec(0, 0, -100), 1);
  probe->Methods = &probe_methods;
  return probe;
}

SceneObject* kept = nullptr;
long baseline = 0;

// Tracked blocks held by the pooled intersection stacks (a header and its entries each),
// which rightly live for the whole render.
long istack_blocks() {
  long blocks = 0;
  for (Istack* s = IstackPool; s != nullptr; s = s->Next) blocks += 2;
  return blocks;
}
int frames_parsed = 0;

// Frame 1 places the row; frame 2 checks that nothing but the row outlived frame 1.
void place_row() {
  frames_parsed++;
  if (frames_parsed == 1) {
    baseline = Mem_Live_Count() - istack_blocks();
    probe_destroyed = false;
    kept = make_probe();
    kept->Sibling = shape_row();
    Frame.objects = kept;
    Give_White_Textures(Frame.objects);
    return;
  }
  // The frame cleanup released the row (the probe with it) and the frame's camera; the
  // frame defaults made this frame's camera afresh.
  EXPECT_TRUE(probe_destroyed);
  if (!probe_destroyed) Destroy_Object_List(kept);
  kept = nullptr;
  EXPECT_EQ(Mem_Live_Count() - istack_blocks(), baseline) << "the first frame left tracked blocks alive";
}

class ShapeFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    frames_parsed = 0;
    Frame_Parse_Hook = place_row;
  }
  void TearDown() override {
    Frame_Parse_Hook = nullptr;
    EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive";
  }
  ScopedTempDir dir;
};

TEST_F(ShapeFrame, FrameOfShapesRendersAndLeavesNothingBehind) {
  RenderResult r =
      Render_In_Process({"+Iscene.kln", "+W8", "+H8", "+KFI1", "+KFF2", "-D", "+FP", "+MB1", "+Oframe.ppm"});
  EXPECT_EQ(r.code, 0) << r.messages;
  EXPECT_TRUE(r.fatal.empty()) << r.fatal;
  EXPECT_EQ(frames_parsed, 2);
  // The bounding tree was built over the probe and the row: all finite, the plane by its clip.
  EXPECT_NE(r.render.find("\nScene contains 8 frame level objects; 0 infinite.\n"), std::string::npos) << r.render;
}

}  // namespace
