// The blob: surfaces where the summed element fields reach the threshold, checked against
// the field function evaluated and solved here, independently of the shape's quartics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "image_probe.h"
#include "scene_host.h"
#include "shape_support.h"
#include "shapes/blob.h"
#include "statement_reader.h"

namespace {

// A sphere element of the test's own field: s (1 - d/r^2)^2 within r.
struct Ball {
  Vector centre;
  double radius, strength;
};

double field_of(const std::vector<Ball>& balls, const Vector& p) {
  double sum = 0.0;
  for (const Ball& b : balls) {
    Vector w;
    VSub(w, p, b.centre);
    const double d = VDot(w, w) / (b.radius * b.radius);
    if (d < 1.0) sum += b.strength * (1.0 - d) * (1.0 - d);
  }
  return sum;
}

// Every depth along the ray where field - threshold changes sign, by marching and bisection.
std::vector<double> crossings(const std::function<double(const Vector&)>& field, double threshold, const Ray& ray,
                              double far) {
  auto at = [&](double t) {
    Vector p;
    VAddScaled(p, ray.Origin, t, ray.Direction);
    return field(p) - threshold;
  };
  std::vector<double> out;
  const double step = 1e-3;
  double t0 = 0.02, f0 = at(t0);
  for (double t1 = t0 + step; t1 < far; t1 += step) {
    const double f1 = at(t1);
    if ((f0 < 0) != (f1 < 0)) {
      double lo = t1 - step, hi = t1;
      for (int i = 0; i < 60; i++) {
        const double mid = 0.5 * (lo + hi);
        if ((at(mid) < 0) == (f0 < 0)) lo = mid;
        else hi = mid;
      }
      out.push_back(0.5 * (lo + hi));
    }
    f0 = f1;
  }
  return out;
}

BlobComponent* component(const Ball& b) {
  BlobComponent* c = Create_Blob_Element();
  c->Type = BLOB_SPHERE;
  c->Center = b.centre;
  c->Rad2 = b.radius * b.radius;
  c->Coeffs[2] = b.strength;
  return c;
}

// A blob of sphere elements, as the statement builds it.
Blob* make_blob(double threshold, const std::vector<Ball>& balls, bool hierarchy = true) {
  Blob* blob = Create_Blob();
  if (!hierarchy) blob->Flags &= ~HIERARCHY_FLAG;
  BlobComponent* list = nullptr;
  for (const Ball& b : balls) {
    BlobComponent* c = component(b);
    c->Next = list;
    list = c;
  }
  const int n = static_cast<int>(balls.size());
  Create_Blob_Data(blob, list, n);
  Compute_Blob(blob, threshold, list, n);
  return blob;
}

// The hits in depth order (a blob pushes the roots of a segment in the solver's order).
std::vector<Intersection> sorted_hits(SceneObject* object, const Ray& ray) {
  std::vector<Intersection> hits = All_Hits(object, ray);
  std::sort(hits.begin(), hits.end(), [](const Intersection& a, const Intersection& b) { return a.Depth < b.Depth; });
  return hits;
}

void expect_depths(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); i++) EXPECT_NEAR(actual[i], expected[i], tolerance) << "hit " << i;
}

class BlobShape : public StatementReader {};

TEST_F(BlobShape, SingleComponentSurfaceLiesWhereTheFieldMeetsTheThreshold) {
  struct Case {
    double strength, radius, threshold;
  } cases[] = {{1, 1, 0.5}, {2, 1.5, 0.3}, {1, 2, 0.9}, {3, 0.5, 2.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    // s (1 - d/r^2)^2 = t at the distance r sqrt(1 - sqrt(t/s)).
    const double surface = c.radius * std::sqrt(1.0 - std::sqrt(c.threshold / c.strength));
    for (bool hierarchy : {true, false}) {
      Blob* blob = make_blob(c.threshold, {{Vec(0, 0, 0), c.radius, c.strength}}, hierarchy);
      EXPECT_EQ(blob->Data->Tree != nullptr, hierarchy);
      const Ray ray = Make_Ray(Vec(0.0, 0.0, -5.0), Vec(0, 0, 1));
      expect_depths(Hit_Depths(blob, ray), {5.0 - surface, 5.0 + surface}, 1e-7);
      std::vector<Intersection> hits = sorted_hits(blob, ray);
      ASSERT_FALSE(hits.empty());
      Expect_Vector_Near(Normal_Of(blob, hits[0]), Vec(0, 0, -1), 1e-9);
      // Moved, the blob keeps its surface: the ray goes into blob space.
      Translate(blob, Vec(0, 0, 10));
      expect_depths(Hit_Depths(blob, Make_Ray(Vec(0, 0, 4), Vec(0, 0, 1))), {6.0 - surface, 6.0 + surface}, 1e-7);
      Destroy_Object_List(blob);
    }
  }
  EXPECT_EQ(warnings(), "");
}

TEST_F(BlobShape, ElementsMergeAndCarve) {
  struct Case {
    const char* name;
    double threshold;
    std::vector<Ball> balls;
    std::vector<Ray> rays;
  };
  const std::vector<Case> cases = {
      // Two equal components merge: on the y axis the field is 2 (0.75 - y^2)^2, which is
      // 0.5 at y = 0.5 exactly.
      {"merged", 0.5, {{Vec(-0.5, 0, 0), 1, 1}, {Vec(0.5, 0, 0), 1, 1}},
       {Make_Ray(Vec(0, -5, 0), Vec(0, 1, 0)), Make_Ray(Vec(-5, 0, 0), Vec(1, 0, 0)),
        Make_Ray(Vec(0.3, -4, -3), Vec(-0.1, 1, 0.8))}},
      // A negative component hollows the centre of a positive one.
      {"carved", 0.5, {{Vec(0, 0, 0), 1, 1}, {Vec(0, 0, 0), 0.5, -1}},
       {Make_Ray(Vec(0, 0, -5), Vec(0, 0, 1)), Make_Ray(Vec(0.1, -5, 0.05), Vec(0, 1, 0))}},
      // A segment whose quartic crosses the threshold although a cruder sign test on five
      // values near its Bernstein coefficients would have it skipped.
      {"narrow crossing", 0.9390345075290129,
       {{Vec(0.5321836518215253, 0.9802558452105612, -0.03569613421070228), 0.9924877346729204, -0.5445721788164479},
        {Vec(0.5716500138428606, 0.886804656450336, -0.8663441636887133), 0.46467485865827907, 1.2640443459343984},
        {Vec(0.604143647432906, 0.8420885684459685, 0.35065501869059745), 1.4718359435314152, 1.6348304901268624}},
       {Make_Ray(Vec(0, 0, -5), Vec(0.04442320774673725, 0.7373907797498851, 5))}},
      {"apart", 0.4, {{Vec(-1.2, 0, 0), 1, 1}, {Vec(1.2, 0, 0), 1, 1.5}, {Vec(0, 0.8, 0), 0.7, -0.5}},
       {Make_Ray(Vec(-5, 0.1, 0), Vec(1, 0, 0)), Make_Ray(Vec(1, -5, 0), Vec(0, 1, 0.02))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = [&](const Vector& p) { return field_of(c.balls, p); };
    for (bool hierarchy : {true, false}) {
      Blob* blob = make_blob(c.threshold, c.balls, hierarchy);
      for (const Ray& ray : c.rays) {
        const std::vector<double> expected = crossings(f, c.threshold, ray, 12.0);
        ASSERT_FALSE(expected.empty());
        // A top-level blob reports the roots of the first segment that has any; a child of
        // a compound object reports them all.
        const std::vector<double> first = Hit_Depths(blob, ray);
        ASSERT_FALSE(first.empty());
        EXPECT_NEAR(first[0], expected[0], 1e-6);
        blob->Type |= CHILD_OBJECT;
        expect_depths(Hit_Depths(blob, ray), expected, 1e-6);
        blob->Type &= ~CHILD_OBJECT;
        // The inside test agrees with the field just past each crossing.
        for (double t : expected) {
          Vector p;
          VAddScaled(p, ray.Origin, t + 1e-4, ray.Direction);
          EXPECT_EQ(Inside_Object(p, blob) != 0, f(p) > c.threshold) << t;
        }
      }
      Destroy_Object_List(blob);
    }
  }
  // The merged surface's normal at (0, 0.5, 0) points along -y by symmetry.
  Blob* blob = make_blob(0.5, {{Vec(-0.5, 0, 0), 1, 1}, {Vec(0.5, 0, 0), 1, 1}});
  std::vector<Intersection> hits = sorted_hits(blob, Make_Ray(Vec(0, -5, 0), Vec(0, 1, 0)));
  ASSERT_FALSE(hits.empty());
  EXPECT_NEAR(hits[0].Depth, 4.5, 1e-9);
  Expect_Vector_Near(Normal_Of(blob, hits[0]), Vec(0, -1, 0), 1e-9);
  Destroy_Object_List(blob);
}

TEST_F(BlobShape, InsideFollowsTheThresholdAndInversion) {
  Blob* blob = make_blob(0.5, {{Vec(1, 0, 0), 1, 1}});
  const double surface = std::sqrt(1.0 - std::sqrt(0.5));
  EXPECT_TRUE(Inside_Object(Vec(1 + surface - 1e-3, 0, 0), blob));
  EXPECT_FALSE(Inside_Object(Vec(1 + surface + 1e-3, 0, 0), blob));
  EXPECT_FALSE(Inside_Object(Vec(5, 0, 0), blob));
  Invert_Object(blob);
  EXPECT_FALSE(Inside_Object(Vec(1, 0, 0), blob));
  EXPECT_TRUE(Inside_Object(Vec(5, 0, 0), blob));
  Destroy_Object_List(blob);
}

TEST_F(BlobShape, OnlyPositiveElementsBoundTheBlob) {
  Blob* blob = make_blob(0.5, {{Vec(1, 2, 3), 2, 1}, {Vec(10, 0, 0), 3, -1}});
  Expect_Vector_Near(Box_Lower(blob->BBox), Vec(-1, 0, 1), 0);
  Expect_Vector_Near(Box_Upper(blob->BBox), Vec(3, 4, 5), 0);
  Destroy_Object_List(blob);
  Blob* empty = make_blob(0.5, {{Vec(0, 0, 0), 1, -1}});
  EXPECT_EQ(empty->BBox.Lower_Left[0], 2e10f);
  EXPECT_EQ(empty->BBox.Lengths[0], -4e10f);
  Destroy_Object_List(empty);
}

TEST_F(BlobShape, CylindricalComponentsHaveABodyAndTwoCaps) {
  auto* blob = static_cast<Blob*>(parse("blob { threshold 0.5 cylinder { <0,0,0>, <0,0,4>, 1, strength 1 } }"));
  ASSERT_NE(blob, nullptr);
  ASSERT_EQ(blob->Data->Count, 3);
  const double surface = std::sqrt(1.0 - std::sqrt(0.5));
  struct Case {
    Ray ray;
    double depth;
    Vector normal;
  } cases[] = {
      {Make_Ray(Vec(-5, 0, 2), Vec(1, 0, 0)), 5.0 - surface, Vec(-1, 0, 0)},
      {Make_Ray(Vec(0, 0, 10), Vec(0, 0, -1)), 6.0 - surface, Vec(0, 0, 1)},
      {Make_Ray(Vec(0, 0, -10), Vec(0, 0, 1)), 10.0 - surface, Vec(0, 0, -1)},
  };
  for (Case& c : cases) {
    std::vector<Intersection> hits = sorted_hits(blob, c.ray);
    ASSERT_FALSE(hits.empty());
    EXPECT_NEAR(hits[0].Depth, c.depth, 1e-7);
    Expect_Vector_Near(Normal_Of(blob, hits[0]), c.normal, 1e-7);
  }
  // The bounds hold the body and the caps.
  EXPECT_TRUE(Box_Holds(blob->BBox, Vec(0, 0, 4 + surface)));
  EXPECT_TRUE(Box_Holds(blob->BBox, Vec(surface, 0, 2)));
  Destroy_Object_List(blob);

  // A tilted axis: the ray crosses it at right angles at its middle.
  blob = static_cast<Blob*>(parse("blob { threshold 0.5 cylinder { <0,0,0>, <3,4,0>, 1, 1 } }"));
  expect_depths(Hit_Depths(blob, Make_Ray(Vec(1.5, 2, -5), Vec(0, 0, 1))), {5.0 - surface, 5.0 + surface}, 1e-7);
  Destroy_Object_List(blob);
}

TEST_F(BlobShape, ComponentTransformationsMakeEllipsoids) {
  auto* uniform = static_cast<Blob*>(parse("blob { sphere { <1,0,0>, 1, 1 scale 2 } }"));
  EXPECT_EQ(uniform->Data->Elements[0].Type, BLOB_SPHERE);
  Expect_Vector_Near(uniform->Data->Elements[0].Center, Vec(2, 0, 0), 0);
  EXPECT_EQ(uniform->Data->Elements[0].Rad2, 4.0);
  Destroy_Object_List(uniform);

  // Stretched three times along x and turned 45 degrees: the tip of the support lies at
  // distance 3 along the turned axis.  The element's bounds must reach it, or the tree walk
  // (here over two elements, so the element's sphere is tested) loses the surface there.
  auto* blob = static_cast<Blob*>(
      parse("blob { threshold 0.001 sphere { 0, 1, 1 scale <3,1,1> rotate z*45 } sphere { <0,0,30>, 1, 1 } }"));
  const BlobElement& e = blob->Data->Elements[1];
  EXPECT_EQ(e.Type, BLOB_ELLIPSOID);
  const double c = std::sqrt(0.5);
  // f = (1 - d)^2 = 0.001 at d = 1 - sqrt(0.001): the surface on the axis is 3 sqrt(d) out.
  const double tip = 3.0 * std::sqrt(1.0 - std::sqrt(0.001));
  EXPECT_TRUE(Box_Holds(blob->BBox, Vec(tip * c, tip * c, 0)));
  const double probe = tip - 0.03;
  EXPECT_FALSE(Hit_Depths(blob, Make_Ray(Vec(probe * c, probe * c, -5), Vec(0, 0, 1))).empty());
  EXPECT_TRUE(Hit_Depths(blob, Make_Ray(Vec((tip + 0.03) * c, (tip + 0.03) * c, -5), Vec(0, 0, 1))).empty());
  Destroy_Object_List(blob);
}

TEST_F(BlobShape, CopiesShareTheElements) {
  Blob* blob = make_blob(0.5, {{Vec(0, 0, 0), 1, 1}});
  auto* copy = static_cast<Blob*>(Copy_Object(blob));
  EXPECT_EQ(copy->Data, blob->Data);
  EXPECT_EQ(blob->Data->Users, 2);
  Translate(copy, Vec(0, 0, 3));
  EXPECT_EQ(blob->Trans, nullptr);
  Destroy_Object_List(blob);
  EXPECT_EQ(copy->Data->Users, 1);
  EXPECT_FALSE(Hit_Depths(copy, Make_Ray(Vec(0, 0, -5), Vec(0, 0, 1))).empty());
  Destroy_Object_List(copy);
}

TEST_F(BlobShape, DegenerateElementsWarnAndStatementErrorsStop) {
  Destroy_Object_List(parse("blob { sphere { <0,0,10>, 1, 0 } component 1, 0, <0,0,0> }"));
  EXPECT_EQ(warnings(), "Degenerate Blob element\nDegenerate Blob element\n");
  struct Case {
    const char* scene;
    const char* message;
  } cases[] = {
      {"blob { threshold 0.5 }", "Need at least one component in a blob."},
      {"blob { cylinder { <0,0,0>, <0,0,0>, 1, 1 } }", "Degenerate cylindrical component in blob.\n"},
  };
  for (const Case& c : cases) {
    const std::string text = fatal_of(c.scene);
    EXPECT_NE(text.find(std::string("t.kln:1: error: ") + c.message), std::string::npos) << text;
  }
}

// ---------------------------------------------------------------------------------------
// Renders.

int byte_of(double v) { return static_cast<int>(static_cast<float>(v) * 255.0); }

constexpr const char* AMBIENT_PREAMBLE =
    "global_settings { assumed_gamma 2.2 }\n"
    "#declare Red = texture { pigment { rgb <1, 0, 0> } finish { ambient 1 diffuse 0 } }\n"
    "#declare Blue = texture { pigment { rgb <0, 0, 1> } finish { ambient 1 diffuse 0 } }\n";

ProbeImage render(const ScopedTempDir& dir, const std::string& scene, const std::vector<std::string>& size) {
  dir.write("scene.kln", scene);
  std::vector<std::string> args = {"+Iscene.kln", "-D", "-A", "+FP", "+Oout.ppm"};
  args.insert(args.end(), size.begin(), size.end());
  const RenderResult r = Render_In_Process(args);
  EXPECT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive";
  return Read_PPM_Probe((dir.path() / "out.ppm").string());
}

// The element textures mix by the fields at the hit.
TEST(BlobRender, ElementTexturesMixByField) {
  const std::vector<Ball> balls = {{Vec(-0.5, 0, 0), 1, 1}, {Vec(0.5, 0, 0), 1, 1}};
  for (double x : {-0.9, 0.2, 0.0, 0.9}) {
    SCOPED_TRACE(x);
    ScopedTempDir dir;
    char camera[160];
    std::snprintf(camera, sizeof camera,
                  "camera { orthographic location <%.17g, 0, -5> direction z up y * 1e-7 right x * 1e-7 }\n", x);
    const ProbeImage image = render(dir,
                                    std::string(AMBIENT_PREAMBLE) + camera +
                                        "blob { threshold 0.5 sphere { <-0.5,0,0>, 1, 1 texture { Red } }\n"
                                        "  sphere { <0.5,0,0>, 1, 1 texture { Blue } } }\n",
                                    {"+W1", "+H1"});
    ASSERT_TRUE(image.ok());
    // The hit on the near side, and each element's field there.
    const Ray ray = Make_Ray(Vec(x, 0, -5), Vec(0, 0, 1));
    const std::vector<double> t = crossings([&](const Vector& p) { return field_of(balls, p); }, 0.5, ray, 10);
    ASSERT_FALSE(t.empty());
    Vector p;
    VAddScaled(p, ray.Origin, t[0], ray.Direction);
    const double red = field_of({balls[0]}, p), blue = field_of({balls[1]}, p);
    EXPECT_NEAR(image.at(0, 0, 0), byte_of(red / (red + blue)), 1);
    EXPECT_EQ(image.at(0, 0, 1), 0);
    EXPECT_NEAR(image.at(0, 0, 2), byte_of(blue / (red + blue)), 1);
  }
}

// A silhouette through the render core: the default camera at the origin looks along +z;
// column c and row r look along <1.33 (c/W - 0.5), (H - 1 - r)/H - 0.5, 1>.
TEST(BlobRender, SilhouetteMatchesTheSurfaceRadius) {
  constexpr int SIZE = 24;
  const double surface = std::sqrt(1.0 - std::sqrt(0.5));
  for (const char* hierarchy : {"", "hierarchy off"}) {
    ScopedTempDir dir;
    const ProbeImage image = render(dir,
                                    std::string(AMBIENT_PREAMBLE) +
                                        "blob { threshold 0.5 sphere { <0.2,-0.1,6>, 1, 1 } component 1, 1, "
                                        "<0, 0, 30> texture { Red } " +
                                        hierarchy + " }\n",
                                    {"+W24", "+H24"});
    ASSERT_TRUE(image.ok());
    int hits = 0;
    for (int row = 0; row < SIZE; row++)
      for (int col = 0; col < SIZE; col++) {
        Vector d = Vec(1.33 * (static_cast<double>(col) / SIZE - 0.5), (SIZE - 1.0 - row) / SIZE - 0.5, 1.0);
        VNormalize(d, d);
        const Vector c = Vec(0.2, -0.1, 6);
        const double along = VDot(c, d);
        const double miss = std::sqrt(VDot(c, c) - along * along);
        if (std::fabs(miss - surface) < 1e-3) continue;
        const bool hit = miss < surface;
        hits += hit;
        EXPECT_EQ(image.at(col, row, 0), hit ? 255 : 0) << col << "," << row;
      }
    EXPECT_GT(hits, 8);
  }
}

}  // namespace
