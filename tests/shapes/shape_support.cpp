/*
 * Runs shape operations without a frame and captures what the engine says meanwhile. The fixture
 * installs callbacks in Front_End that append to two file-level strings; warnings() reads one and
 * Fatal_Text_Of the other. Hits are gathered on a pooled stack and handed back as copies, which
 * the depth and normal helpers work on. The pool holds tracked blocks, so it is freed before the
 * live count is checked.
 */
#include "shape_support.h"

#include <algorithm>
#include <cmath>

#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/statistics.h"

namespace {

std::string warning_text, fatal_text;

void on_warning(const char* t) { warning_text += t; }
void on_fatal(const char* t) { fatal_text += t; }

// Shared by SetUp and the recovery after a fatal error. It leaves both captured strings alone, so
// Fatal_Text_Of can call it and still return its text.
void prepare_engine_state() {
  Init_Streams();
  Front_End = FrontEndCallbacks{};
  Front_End.Win_Warning = on_warning;
  Front_End.Win_Fatal = on_fatal;
  Options.LanguageVersion = 310;
  Options.Terminated = 0;
  Options.Stage = STAGE_RENDERING;
  MaxIntersections = MAX_INTERSECTIONS_DEFAULT;
}

}  // namespace

void ShapeTest::SetUp() {
  Mem_Init();
  prepare_engine_state();
  warning_text.clear();
  fatal_text.clear();
  clear_stats(Stats);
}

void ShapeTest::TearDown() {
  Free_Istacks();
  EXPECT_EQ(Mem_Live_Count(), 0) << "the test left tracked blocks alive";
  Front_End = FrontEndCallbacks{};
}

std::string ShapeTest::warnings() const { return warning_text; }

Ray Make_Ray(const Vector& origin, const Vector& direction) {
  Ray ray;
  ray.Origin = origin;
  VNormalize(ray.Direction, direction);
  Reset_Ray_Interiors(&ray);
  return ray;
}

std::vector<Intersection> All_Hits(SceneObject* object, const Ray& ray) {
  Istack* stack = Take_Istack();
  const int result = object->Methods->All_Intersections(object, &ray, stack);
  // Copied while the stack is still held, since a later user of the pooled stack may overwrite its
  // entries.
  std::vector<Intersection> hits(stack->Entries, stack->Entries + stack->Top);
  stack->Top = 0;
  Return_Istack(stack);
  EXPECT_EQ(result != 0, !hits.empty()) << "All_Intersections result disagrees with its hits";
  return hits;
}

std::vector<double> Hit_Depths(SceneObject* object, const Ray& ray) {
  std::vector<double> depths;
  for (const Intersection& hit : All_Hits(object, ray)) depths.push_back(hit.Depth);
  std::sort(depths.begin(), depths.end());
  return depths;
}

// Walks in steps of 0.001 and halves each step whose ends differ. For a unit sphere centred 5
// straight ahead of o, the result is about 4 and 6. Two crossings inside one step cancel and go
// unseen, and a start inside the solid adds no entry of its own.
std::vector<double> Boundary_Crossings(const std::function<bool(const Vector&)>& inside, const Vector& o,
                                       const Vector& d, double far, double start) {
  std::vector<double> out;
  auto at = [&](double s) {
    Vector p;
    VAddScaled(p, o, s, d);
    return inside(p);
  };
  const double step = 1e-3;
  bool was = at(start);
  for (double s = start; s < far; s += step) {
    const bool now = at(s + step);
    if (now == was) continue;
    // Through the halving, lo stays on the old side of the boundary and hi on the new one.
    double lo = s, hi = s + step;
    for (int i = 0; i < 60; i++) {
      const double mid = 0.5 * (lo + hi);
      (at(mid) == was ? lo : hi) = mid;
    }
    out.push_back(0.5 * (lo + hi));
    was = now;
  }
  return out;
}

// Only neighbours are compared, so the depths must already be sorted.
std::vector<double> Merge_Equal_Depths(std::vector<double> depths) {
  depths.erase(std::unique(depths.begin(), depths.end(), [](double a, double b) { return std::fabs(a - b) < 1e-9; }),
               depths.end());
  return depths;
}

void Expect_Depths(const std::vector<double>& got, const std::vector<double>& expected, double tolerance) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], expected[i], tolerance) << "hit " << i;
}

Vector Normal_Of(SceneObject* object, Intersection& hit) {
  Vector n{};
  // The object recorded in the hit answers, which need not be the one passed in.
  hit.Object->Methods->Normal(n, hit.Object, &hit);
  (void)object;
  return n;
}

std::string Fatal_Text_Of(const std::function<void()>& f) {
  fatal_text.clear();
  bool exited = false;
  try {
    f();
  } catch (const EngineExit& e) {
    exited = true;
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_TRUE(exited) << "no fatal error";
  // The exit released every block, the pooled stacks included.
  IstackPool = nullptr;
  prepare_engine_state();
  return fatal_text;
}

// The vector and the transform handed on must describe the same motion.
void Translate(SceneObject* object, const Vector& v) {
  Transform t;
  Translation_Transform(&t, v);
  Translate_Object(object, v, &t);
}

void Rotate(SceneObject* object, const Vector& degrees) {
  Transform t;
  Rotation_Transform(&t, degrees);
  Rotate_Object(object, degrees, &t);
}

void Scale(SceneObject* object, const Vector& s) {
  Transform t;
  Scaling_Transform(&t, s);
  Scale_Object(object, s, &t);
}

void Apply_Matrix(SceneObject* object, const Matrix& m) {
  Transform t;
  Matrix_To_Transform(&t, m);
  Transform_Object(object, &t);
}

Vector Box_Lower(const BBox& box) { return Vec(box.Lower_Left[0], box.Lower_Left[1], box.Lower_Left[2]); }

Vector Box_Upper(const BBox& box) {
  // Widened before adding, so the sum is not rounded to float.
  return Vec(static_cast<double>(box.Lower_Left[0]) + box.Lengths[0],
             static_cast<double>(box.Lower_Left[1]) + box.Lengths[1],
             static_cast<double>(box.Lower_Left[2]) + box.Lengths[2]);
}

bool Box_Holds(const BBox& box, const Vector& p) {
  const Vector lo = Box_Lower(box), hi = Box_Upper(box);
  for (int a = 0; a < 3; a++) {
    // The slack is 1e-6 up to a coordinate of size 1 and grows in proportion beyond it: 1e-4 at
    // 100.
    const double slack = 1e-6 * std::max(1.0, std::fabs(p[a]));
    if (p[a] < lo[a] - slack || p[a] > hi[a] + slack) return false;
  }
  return true;
}

void Expect_Vector_Near(const Vector& actual, const Vector& expected, double tolerance) {
  for (int a = 0; a < 3; a++) EXPECT_NEAR(actual[a], expected[a], tolerance) << "component " << a;
}
