// Shadow rays against constructive solid geometry: the blocker a light remembers is the
// CSG object the search tested, never one of its children on its own (a child alone shows
// surfaces the CSG has cut away), and a face of the object is lit wherever the light can
// see it, through in-memory shadow rays and through whole renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "core/bbox.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "core/statistics.h"
#include "core/transform.h"
#include "image_probe.h"
#include "scene_host.h"
#include "shading/light_source.h"
#include "shading/shadows.h"
#include "shading/trace_services.h"
#include "shapes/box.h"
#include "shapes/csg.h"
#include "shapes/sphere.h"

namespace {

// The scene of the fault report: a sphere of radius 0.9 and a box of half side 0.7 about
// the origin, moved to OFFSET, lit from LIGHT (up and towards -z, in front of the
// box's z = -0.7 face).
const Vector OFFSET = {-2.3, 0.7, 0.4};
const Vector LIGHT = {-6, 9, -7};
constexpr double RADIUS = 0.9, HALF = 0.7;

enum class Kind { Intersection, Difference, Merge };

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Intersection: return "intersection";
    case Kind::Difference: return "difference";
    case Kind::Merge: return "merge";
  }
  return "";
}

Vector add(const Vector& a, const Vector& b) {
  Vector r;
  VAdd(r, a, b);
  return r;
}

Vector unit_towards(const Vector& from, const Vector& to) {
  Vector d;
  VSub(d, to, from);
  VNormalize(d, d);
  return d;
}

// Whether a point (x, y) of the box's z = -0.7 face, about the object's centre, is on the
// surface of the kind, with a margin from every edge of that region.
bool on_face(Kind k, double x, double y, double margin) {
  if (std::fabs(x) > HALF - margin || std::fabs(y) > HALF - margin) return false;
  const double disk = RADIUS * RADIUS - HALF * HALF;  // the sphere cuts the face plane there
  const double r = std::sqrt(x * x + y * y);
  if (k == Kind::Intersection) return r < std::sqrt(disk) - margin;
  return r > std::sqrt(disk) + margin;  // the difference's and the merge's face is the ring
}

// ---------------------------------------------------------------------------------------
// Shadow rays in memory.

class CSGShadowRay : public ::testing::TestWithParam<std::tuple<Kind, bool>> {
 protected:
  void SetUp() override {
    start_ = Mem_Live_Count();
    MaxIntersections = MAX_INTERSECTIONS_DEFAULT;
    clear_stats(Stats);
    ReflectedRayFlag = ShadowRayFlag = PhotonPassFlag = 0;
    CurrentTimeStep = 0;
    Frame.objects = nullptr;
    light = Create_Light_Source();
    light->Center = LIGHT;
  }
  void TearDown() override {
    Destroy_Bounding_Slabs();
    Free_BBox_Queue();
    Destroy_Object_List(Frame.objects);
    Frame.objects = nullptr;
    light->Methods->Destroy(light);
    Free_Istacks();
    ReflectedRayFlag = ShadowRayFlag = PhotonPassFlag = 0;
    Options.Bounding = 0;
    EXPECT_EQ(Mem_Live_Count(), start_);
  }

  static SceneObject* opaque(SceneObject* o) {
    o->Flags |= OPAQUE_FLAG;
    return o;
  }
  static Sphere* sphere() {
    Sphere* s = Create_Sphere();
    s->Center = {0, 0, 0};
    s->Radius = RADIUS;
    Compute_Sphere_BBox(s);
    return static_cast<Sphere*>(opaque(s));
  }
  static Box* box() {
    Box* b = Create_Box();
    b->Corner1 = {-HALF, -HALF, -HALF};
    b->Corner2 = {HALF, HALF, HALF};
    Compute_Box_BBox(b);
    return static_cast<Box*>(opaque(b));
  }

  // The object as the scene statement builds it, moved to OFFSET, the frame's only object;
  // with the bounding tree on, the tree holds it.
  void place(Kind k, bool tree) {
    constexpr int INTERSECTION = 2, DIFFERENCE = 6, MERGE = 8;
    int bits = INTERSECTION;
    CSG* csg = nullptr;
    SceneObject* first = nullptr;
    SceneObject* second = nullptr;
    switch (k) {
      case Kind::Intersection: csg = Create_CSG_Intersection(), first = sphere(), second = box(); break;
      case Kind::Difference: bits = DIFFERENCE, csg = Create_CSG_Intersection(), first = box(), second = sphere(); break;
      case Kind::Merge: bits = MERGE, csg = Create_CSG_Merge(), first = sphere(), second = box(); break;
    }
    Add_CSG_Child(csg, first, bits, 1);
    Add_CSG_Child(csg, second, bits, 2);
    Compute_CSG_BBox(csg);
    Transform t;
    Translation_Transform(&t, OFFSET);
    Translate_Object(csg, OFFSET, &t);
    opaque(csg);
    object = csg;
    Frame.objects = csg;
    Options.Bounding = tree ? 1 : 0;
    Options.Bounding_Threshold = 1;
    Build_Bounding_Slabs();
    ASSERT_EQ(BBoxRoot != nullptr, tree);
  }

  // The light's colour after the shadow ray from the point (about the object's centre).
  Colour shadow_from(const Vector& local) {
    const Vector point = add(local, OFFSET);
    Ray ray;
    Reset_Ray_Interiors(&ray);
    ray.Origin = point;
    VSub(ray.Direction, LIGHT, point);
    double distance = VLength(ray.Direction);
    VInverseScale(ray.Direction, ray.Direction, distance);
    Colour c;
    Make_ColourA(c, 1, 1, 1, 0, 0);
    shadow_ray(light, distance, &ray, c);
    ShadowRayFlag = 0;
    return c;
  }

  LightSource* light = nullptr;
  SceneObject* object = nullptr;
  long start_ = 0;
};

TEST_P(CSGShadowRay, TheRememberedBlockerIsTheCSGObjectAndTheFaceStaysLit) {
  const auto [kind, tree] = GetParam();
  place(kind, tree);
  // From behind the object, opposite the light, through its centre: the object blocks.
  Vector away = unit_towards(OFFSET, LIGHT);
  VScaleEq(away, -2.0);
  const Colour behind = shadow_from(away);
  EXPECT_EQ(behind[pRED], 0.0f);
  EXPECT_EQ(light->Shadow_Cached_Object, object) << "a child was remembered instead of the CSG object";

  // Points of the lit face, above and below its centre: the ray leaves the object at once.
  const double points[][2] = {{0.0, 0.3}, {0.0, -0.3}, {0.2, -0.45}, {-0.6, 0.6}, {0.6, -0.6}, {-0.6, -0.6}};
  for (const auto& xy : points) {
    if (!on_face(kind, xy[0], xy[1], 0.01)) continue;
    const Colour c = shadow_from(Vector{xy[0], xy[1], -HALF});
    EXPECT_EQ(c[pRED], 1.0f) << "face point (" << xy[0] << ", " << xy[1] << ") shadowed";
    EXPECT_EQ(c[pGREEN], 1.0f);
    EXPECT_EQ(c[pBLUE], 1.0f);
  }
  // The blocker still blocks the points behind it after the face points were tested.
  EXPECT_EQ(shadow_from(away)[pGREEN], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(KindsAndSearches, CSGShadowRay,
                         ::testing::Combine(::testing::Values(Kind::Intersection, Kind::Difference, Kind::Merge),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(kind_name(std::get<0>(info.param))) +
                                  (std::get<1>(info.param) ? "_Tree" : "_List");
                         });

// ---------------------------------------------------------------------------------------
// Whole renders of the reported scene.

constexpr int WIDTH = 160, HEIGHT = 120;
const Vector CAMERA = {-2.3, 1.2, -3};
const Vector LOOK_AT = {-2.3, 0.7, 0.4};
constexpr double ANGLE = 40, RIGHT_LENGTH = 1.33;
constexpr double PIGMENT[3] = {0.2f, 0.6f, 0.3f};
// The default finish under the frame's default ambient light (1, 1, 1).
constexpr double AMBIENT = 0.1f, DIFFUSE = 0.6f;

std::string scene_text(Kind k) {
  const char* body = k == Kind::Intersection ? "intersection {\n  sphere { <0, 0, 0>, 0.9 }\n"
                                               "  box { <-0.7, -0.7, -0.7>, <0.7, 0.7, 0.7> }\n"
                     : k == Kind::Difference ? "difference {\n  box { <-0.7, -0.7, -0.7>, <0.7, 0.7, 0.7> }\n"
                                               "  sphere { <0, 0, 0>, 0.9 }\n"
                                             : "merge {\n  sphere { <0, 0, 0>, 0.9 }\n"
                                               "  box { <-0.7, -0.7, -0.7>, <0.7, 0.7, 0.7> }\n";
  return std::string("camera { location <-2.3, 1.2, -3> look_at <-2.3, 0.7, 0.4> angle 40 }\n"
                     "background { rgb <0.35, 0.5, 0.75> }\n"
                     "light_source { <-6, 9, -7> color rgb <1, 1, 1> }\n") +
         body +
         "  translate <-2.3, 0.7, 0.4>\n"
         "  pigment { color rgb <0.2, 0.6, 0.3> }\n"
         "}\n"
         "plane { y, 0 pigment { color rgb 1 } }\n";
}

// The byte the render writes for a channel value.
int byte_of(double v) {
  v = std::clamp(v, 0.0, 1.0);
  if (Options.OptionFlags & OPT_GAMMA_CORRECT) v = std::pow(v, Options.Gamma_Exponent);
  const double scaled = static_cast<float>(v) * 255.0;
  return scaled >= 255.0 ? 255 : static_cast<int>(scaled);
}

// Where the camera ray of a pixel meets the plane of the box's front face, about the
// object's centre: the look_at camera with its default right (1.33) and up (1) vectors.
Vector face_point_of_pixel(int px, int py, double face_z = OFFSET[Z] - HALF) {
  const Vector d0 = unit_towards(CAMERA, LOOK_AT);
  const Vector sky = {0, 1, 0};
  Vector right, up;
  VCross(right, sky, d0);
  VNormalize(right, right);
  VCross(up, d0, right);
  const double length = 0.5 * RIGHT_LENGTH / std::tan(ANGLE * std::numbers::pi / 360.0);
  const double u = static_cast<double>(px) / WIDTH - 0.5;
  const double v = (HEIGHT - 1.0 - py) / HEIGHT - 0.5;
  Vector d;
  for (int i = 0; i < 3; i++) d[i] = length * d0[i] + v * up[i] + u * RIGHT_LENGTH * right[i];
  const double t = (face_z - CAMERA[Z]) / d[Z];
  Vector p;
  VAddScaled(p, CAMERA, t, d);
  VSubEq(p, OFFSET);
  return p;
}

class CSGShadowRender : public ::testing::TestWithParam<Kind> {
 protected:
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }
  ScopedTempDir dir;
};

TEST_P(CSGShadowRender, TheFrontFaceHasTheDiffuseTermInBothHalves) {
  const Kind kind = GetParam();
  dir.write("scene.kln", scene_text(kind));
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W" + std::to_string(WIDTH),
                                           "+H" + std::to_string(HEIGHT), "-D", "-A", "+FP", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());

  int upper = 0, lower = 0;
  for (int py = 0; py < HEIGHT; py++) {
    for (int px = 0; px < WIDTH; px++) {
      const Vector q = face_point_of_pixel(px, py);
      // A margin of several pixels keeps every checked pixel off the region's edges.
      if (!on_face(kind, q[X], q[Y], 0.05)) continue;
      if (kind == Kind::Merge) {
        // The merge's sphere cap stands up to 0.2 in front of the face: the ray must pass it.
        const Vector c = face_point_of_pixel(px, py, OFFSET[Z] - RADIUS);
        if (std::sqrt(c[X] * c[X] + c[Y] * c[Y]) < std::sqrt(RADIUS * RADIUS - HALF * HALF) + 0.05) continue;
      }
      (q[Y] > 0 ? upper : lower)++;
      const Vector world = add(q, OFFSET);
      const double lambert = -unit_towards(world, LIGHT)[Z];  // the face's normal is -z
      for (int ch = 0; ch < 3; ch++) {
        const int expected = byte_of(PIGMENT[ch] * (AMBIENT + DIFFUSE * lambert));
        const int got = image.at(px, py, ch);
        ASSERT_NEAR(got, expected, 1) << kind_name(kind) << " pixel (" << px << ", " << py << ") face point ("
                                      << q[X] << ", " << q[Y] << ") channel " << ch;
      }
    }
  }
  // Both halves of the face were checked, with many pixels each.
  EXPECT_GT(upper, 50);
  EXPECT_GT(lower, 50);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CSGShadowRender,
                         ::testing::Values(Kind::Intersection, Kind::Difference, Kind::Merge),
                         [](const auto& info) { return std::string(kind_name(info.param)); });

}  // namespace
