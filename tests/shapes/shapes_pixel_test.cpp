// Silhouettes of the first shapes and of CSG objects rendered through the render core:
// every pixel of a small image is compared with the analytic answer for its camera ray
// (inside, outside and on both sides of every edge), leaving out only rays that pass
// within a hair of an edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "core/frame.h"
#include "core/memory.h"
#include "core/options.h"
#include "image_probe.h"
#include "render/render_main.h"
#include "scene_host.h"
#include "shape_support.h"
#include "shapes/box.h"
#include "shapes/csg.h"
#include "shapes/plane.h"
#include "shapes/quadric.h"
#include "shapes/sphere.h"
#include "white_texture.h"

namespace {

constexpr int SIZE = 64;
constexpr double PI = 3.14159265358979323846;
// Rays closer than this to an edge (in the measure of each predicate) are not judged.
constexpr double MARGIN = 1e-3;

enum Expect { MISS = 0, HIT = 1, EDGE = -1 };

// The default camera: at the origin looking along +z, up <0,1,0>, right <1.33,0,0>;
// column c and row r look along D + v U + u R with u = c / W - 0.5, v = (H - 1 - r) / H - 0.5.
Vector camera_direction(int column, int row) {
  const double u = static_cast<double>(column) / SIZE - 0.5;
  const double v = (SIZE - 1.0 - row) / SIZE - 0.5;
  Vector d = Vec(1.33 * u, v, 1.0);
  VNormalize(d, d);
  return d;
}

// Chord of the line o + t d (|d| = 1) through a sphere: false when it misses; the margin
// is the squared-distance slack.
struct Interval {
  double lo = 0.0, hi = 0.0;
};
Expect sphere_chord(const Vector& o, const Vector& d, const Vector& c, double r, Interval* chord) {
  Vector w;
  VSub(w, c, o);
  const double t = VDot(w, d);
  const double h = r * r - (VDot(w, w) - t * t);
  if (std::fabs(h) < MARGIN) return EDGE;
  if (h < 0) return MISS;
  chord->lo = t - std::sqrt(h);
  chord->hi = t + std::sqrt(h);
  return HIT;
}

// Slab chord of an axis-aligned box.
Expect box_chord(const Vector& o, const Vector& d, const Vector& a, const Vector& b, Interval* chord) {
  double lo = -1e30, hi = 1e30;
  for (int k = 0; k < 3; k++) {
    if (d[k] == 0) {
      if (o[k] < a[k] || o[k] > b[k]) return MISS;
      continue;
    }
    double t1 = (a[k] - o[k]) / d[k], t2 = (b[k] - o[k]) / d[k];
    if (t1 > t2) std::swap(t1, t2);
    lo = std::max(lo, t1);
    hi = std::min(hi, t2);
  }
  if (std::fabs(hi - lo) < MARGIN) return EDGE;
  if (hi < lo || hi <= 0) return MISS;
  chord->lo = lo, chord->hi = hi;
  return HIT;
}

struct Scene {
  const char* name;
  std::function<SceneObject*()> build;
  std::function<Expect(const Vector& direction)> expect;
};

Quadric* z_cylinder(double radius) {  // x^2 + y^2 <= r^2
  Quadric* q = Create_Quadric();
  q->Square_Terms = Vec(1, 1, 0);
  q->Constant = -radius * radius;
  Compute_Quadric_BBox(q, Vec(-2e10, -2e10, -2e10), Vec(2e10, 2e10, 2e10));
  return q;
}

CSG* csg(CSG* node, int kind_bits, std::initializer_list<SceneObject*> children) {
  int n = 0;
  for (SceneObject* child : children) Add_CSG_Child(node, child, kind_bits, ++n);
  Compute_CSG_BBox(node);
  return node;
}

const Vector ORIGIN = Vec(0, 0, 0);

// Chord of the cylinder x^2 + y^2 <= r^2 along z for a ray from the origin.
Expect cylinder_chord(const Vector& d, double r, Interval* chord) {
  const double a = d[X] * d[X] + d[Y] * d[Y];
  // From the origin on the axis the ray starts inside: it leaves at r / sqrt(a).
  if (a < 1e-12) {
    chord->lo = -1e30, chord->hi = 1e30;
    return HIT;
  }
  chord->lo = -r / std::sqrt(a), chord->hi = r / std::sqrt(a);
  return HIT;
}

const Scene scenes[] = {
    {"sphere", [] { return sphere(Vec(0.5, -0.5, 10), 2); },
     [](const Vector& d) {
       Interval c;
       return sphere_chord(ORIGIN, d, Vec(0.5, -0.5, 10), 2, &c);
     }},
    // The unit sphere stretched along x, turned about z and moved: an ellipsoid.
    {"ellipsoid",
     [] {
       SceneObject* s = sphere(Vec(0, 0, 0), 1);
       Scale(s, Vec(3, 1, 1));
       Rotate(s, Vec(0, 0, 30));
       Translate(s, Vec(0, 0, 10));
       return s;
     },
     [](const Vector& d) {
       // Into object space: translate back, turn by -30 degrees, unstretch.
       const double c = std::cos(-PI / 6), s = std::sin(-PI / 6);
       auto to_object = [&](const Vector& p) { return Vec((c * p[X] - s * p[Y]) / 3, s * p[X] + c * p[Y], p[Z]); };
       const Vector o = to_object(Vec(0, 0, -10));
       Vector od = to_object(d);
       VNormalize(od, od);
       Interval chord;
       return sphere_chord(o, od, Vec(0, 0, 0), 1, &chord);
     }},
    {"turned box",
     [] {
       SceneObject* b = box(Vec(-2, -1, -1), Vec(2, 1, 1));
       Rotate(b, Vec(0, 0, 30));
       Translate(b, Vec(0, 0, 10));
       return b;
     },
     [](const Vector& d) {
       const double c = std::cos(-PI / 6), s = std::sin(-PI / 6);
       const Vector od = Vec(c * d[X] - s * d[Y], s * d[X] + c * d[Y], d[Z]);
       Interval chord;
       return box_chord(Vec(0, 0, -10), od, Vec(-2, -1, -1), Vec(2, 1, 1), &chord);
     }},
    // A cube sheared by a matrix (x gains half of y) and moved to z = 10 by its last row.
    {"sheared box",
     [] {
       SceneObject* b = box(Vec(-1, -1, -1), Vec(1, 1, 1));
       Matrix m;
       Matrix_Identity(m);
       m[1][0] = 0.5;
       m[3][2] = 10;
       Apply_Matrix(b, m);
       return b;
     },
     [](const Vector& d) {
       auto to_object = [](const Vector& p) { return Vec(p[X] - 0.5 * p[Y], p[Y], p[Z]); };
       Interval chord;
       return box_chord(Vec(0, 0, -10), to_object(d), Vec(-1, -1, -1), Vec(1, 1, 1), &chord);
     }},
    {"floor plane",
     [] {
       Plane* p = Create_Plane();  // y = -1, solid below
       p->Distance = 1;
       Set_Unbounded_BBox(p);
       return static_cast<SceneObject*>(p);
     },
     [](const Vector& d) {
       if (std::fabs(d[Y]) < 1e-9) return EDGE;
       return d[Y] < 0 ? HIT : MISS;
     }},
    {"quadric cylinder across the view",
     [] {
       Quadric* q = Create_Quadric();  // x^2 + (z - 10)^2 <= 1, along y
       q->Square_Terms = Vec(1, 0, 1);
       q->Terms = Vec(0, 0, -20);
       q->Constant = 99;
       Compute_Quadric_BBox(q, Vec(-2e10, -2e10, -2e10), Vec(2e10, 2e10, 2e10));
       return static_cast<SceneObject*>(q);
     },
     [](const Vector& d) {
       // Distance of the axis point (0, 10) from the ray's line in the x-z plane.
       const double dist = std::fabs(10 * d[X]) / std::sqrt(d[X] * d[X] + d[Z] * d[Z]);
       if (std::fabs(dist - 1) < MARGIN) return EDGE;
       return dist < 1 ? HIT : MISS;
     }},
    // Two spheres side by side: the union shows both discs, the intersection the lens
    // where their chords overlap.  They are placed off symmetry, so that no camera ray
    // runs along the seam where the two surfaces meet.
    {"union",
     [] { return csg(Create_CSG_Union(), 1, {sphere(Vec(-1.2, 0, 10), 2), sphere(Vec(1.3, 0, 10), 2)}); },
     [](const Vector& d) {
       Interval a, b;
       const Expect ea = sphere_chord(ORIGIN, d, Vec(-1.2, 0, 10), 2, &a);
       const Expect eb = sphere_chord(ORIGIN, d, Vec(1.3, 0, 10), 2, &b);
       if (ea == HIT || eb == HIT) return HIT;
       return (ea == EDGE || eb == EDGE) ? EDGE : MISS;
     }},
    {"intersection",
     [] { return csg(Create_CSG_Intersection(), 2, {sphere(Vec(-1.2, 0, 10), 2), sphere(Vec(1.3, 0, 10), 2)}); },
     [](const Vector& d) {
       Interval a, b;
       const Expect ea = sphere_chord(ORIGIN, d, Vec(-1.2, 0, 10), 2, &a);
       const Expect eb = sphere_chord(ORIGIN, d, Vec(1.3, 0, 10), 2, &b);
       if (ea == EDGE || eb == EDGE) return EDGE;
       if (ea == MISS || eb == MISS) return MISS;
       const double overlap = std::min(a.hi, b.hi) - std::max(a.lo, b.lo);
       if (std::fabs(overlap) < MARGIN) return EDGE;
       return overlap > 0 ? HIT : MISS;
     }},
    // A box with a round hole bored along the view: the hole shows the background.
    {"difference",
     [] { return csg(Create_CSG_Intersection(), 6, {box(Vec(-2, -2, 9), Vec(2, 2, 11)), z_cylinder(1)}); },
     [](const Vector& d) {
       Interval b, c;
       const Expect eb = box_chord(ORIGIN, d, Vec(-2, -2, 9), Vec(2, 2, 11), &b);
       if (eb != HIT) return eb;
       cylinder_chord(d, 1, &c);
       // Seen when some of the box chord lies outside the cylinder.
       const double before = c.lo - b.lo, after = b.hi - c.hi;
       if (std::fabs(before) < MARGIN || std::fabs(after) < MARGIN) return EDGE;
       return (before > 0 || after > 0) ? HIT : MISS;
     }},
    // The same spheres merged and then inverted: an intersection of their outsides, whose
    // surfaces are the two outer caps seen from outside -- the silhouette of the union.
    {"inverted merge",
     [] {
       SceneObject* m = csg(Create_CSG_Merge(), 8, {sphere(Vec(-1.2, 0, 10), 2), sphere(Vec(1.3, 0, 10), 2)});
       Invert_Object(m);
       return m;
     },
     [](const Vector& d) {
       Interval a, b;
       const Expect ea = sphere_chord(ORIGIN, d, Vec(-1.2, 0, 10), 2, &a);
       const Expect eb = sphere_chord(ORIGIN, d, Vec(1.3, 0, 10), 2, &b);
       if (ea == HIT || eb == HIT) return HIT;
       return (ea == EDGE || eb == EDGE) ? EDGE : MISS;
     }},
};

const Scene* current = nullptr;

// The frame defaults give the default camera and a black background.
void place_scene() {
  Frame.objects = current->build();
  Give_White_Textures(Frame.objects);
}

class ShapePixels : public ::testing::Test {
 protected:
  void SetUp() override { Frame_Parse_Hook = place_scene; }
  void TearDown() override {
    Frame_Parse_Hook = nullptr;
    EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive";
  }
  ScopedTempDir dir;
};

TEST_F(ShapePixels, SilhouettesMatchTheAnalyticShapes) {
  const std::string size = std::to_string(SIZE);
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    current = &scene;
    RenderResult r = Render_In_Process({"+Iscene.kln", "+W" + size, "+H" + size, "-D", "-A", "+FP", "+Oout.ppm"});
    ASSERT_EQ(r.code, 0) << r.messages;
    ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
    ASSERT_TRUE(image.ok());
    int judged = 0, hits = 0, misses = 0, wrong = 0;
    for (int row = 0; row < SIZE; row++)
      for (int column = 0; column < SIZE; column++) {
        const Expect e = scene.expect(camera_direction(column, row));
        if (e == EDGE) continue;
        const bool lit = image.at(column, row, 0) + image.at(column, row, 1) + image.at(column, row, 2) > 0;
        judged++;
        (e == HIT ? hits : misses)++;
        if (lit != (e == HIT) && wrong++ < 5)
          ADD_FAILURE() << "pixel " << column << "," << row << (lit ? " shows the shape" : " shows the background");
      }
    EXPECT_EQ(wrong, 0);
    // Both sides of the silhouette were seen.
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);
    EXPECT_GT(judged, SIZE * SIZE * 9 / 10);
  }
}

}  // namespace
