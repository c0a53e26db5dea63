// Hits shaded through a whole render: a plane at z = 10 seen by the ray of pixel (1, 0) of
// a 2 x 2 image (exactly along +z), lit by point, spot, cylinder, fading and shadowless
// lights, with opaque and transparent blockers between it and the light.  Every expected
// byte is worked out here from the lighting rules and the render loop's clipping, gamma and
// 8-bit conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/blend_map.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/ray_state.h"
#include "core/statistics.h"
#include "image_probe.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "scene_host.h"
#include "shading/interior.h"
#include "shading/light_source.h"
#include "shading/lighting.h"
#include "shading/normal.h"
#include "shading/pigment.h"
#include "shading/texture.h"
#include "shading/trace_services.h"
#include "shapes/plane.h"
#include "shapes/sphere.h"

namespace {

struct Rgb {
  double r, g, b;
};

// What the scene is made of; the hook builds it inside the render.
struct Scene {
  Rgb plane_colour{1, 1, 1};
  std::function<void(Finish*)> plane_finish;
  std::function<void()> extra;  // lights and blockers
  std::function<Texture*()> plane_texture;  // replaces the plain texture when given
};

Scene scene;
bool gamma_on = false;
double gamma_exponent = 1.0;

void add_object(SceneObject* o) {
  o->Sibling = Frame.objects;
  Frame.objects = o;
}

Texture* plain_texture(const Rgb& c, float filter, float transmit, const std::function<void(Finish*)>& finish) {
  Texture* t = Create_Texture();
  t->pigment = Create_Pigment();
  t->pigment->type = PLAIN_PATTERN;
  Make_ColourA(t->pigment->colour, static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), filter,
               transmit);
  t->finish = Create_Finish();
  if (finish) finish(t->finish);
  Post_Textures(t);
  return t;
}

LightSource* add_light(const Vector& at, const Rgb& colour) {
  LightSource* l = Create_Light_Source();
  l->Center = at;
  Make_Colour(l->Colour, static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b));
  l->Next_Light_Source = Frame.light_sources;
  Frame.light_sources = l;
  Frame.light_count++;
  add_object(l);
  return l;
}

// A ball between the plane and the light.  Opaque pigments make it an opaque object.
Sphere* add_blocker(const Vector& centre, double radius, const Rgb& c, float filter, float transmit) {
  Sphere* s = Create_Sphere();
  s->Center = centre;
  s->Radius = radius;
  Compute_Sphere_BBox(s);
  s->Texture = plain_texture(c, filter, transmit, nullptr);
  s->Interior = Create_Interior();
  if (Test_Opacity(s->Texture)) s->Flags |= OPAQUE_FLAG;
  add_object(s);
  return s;
}

void build_scene() {
  gamma_on = (Options.OptionFlags & OPT_GAMMA_CORRECT) != 0;
  gamma_exponent = Options.Gamma_Exponent;
  Plane* p = Create_Plane();
  Make_Vector(p->Normal_Vector, 0, 0, 1);
  p->Distance = -10;
  Set_Unbounded_BBox(p);
  p->Texture = scene.plane_texture ? scene.plane_texture()
                                    : plain_texture(scene.plane_colour, 0, 0, scene.plane_finish);
  add_object(p);
  if (scene.extra) scene.extra();
}

// The byte the render loop writes for a channel value.
int byte_of(double v) {
  v = std::clamp(v, 0.0, 1.0);
  if (gamma_on) v = std::pow(v, gamma_exponent);
  const double scaled = static_cast<float>(v) * 255.0;
  return scaled >= 255.0 ? 255 : static_cast<int>(scaled);
}

const Vector hit_point = {0, 0, 10};
const Vector normal = {0, 0, -1};  // the plane's normal turned towards the camera
const Vector eye_direction = {0, 0, 1};

Vector unit_towards(const Vector& from, const Vector& to) {
  Vector d;
  VSub(d, to, from);
  VNormalize(d, d);
  return d;
}

class ShadingRender : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = Scene{};
    Frame_Parse_Hook = build_scene;
  }
  void TearDown() override {
    Frame_Parse_Hook = nullptr;
    scene = Scene{};
    EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive";
  }
  // The colour bytes of the centre ray's pixel.
  std::vector<int> render(const std::vector<std::string>& extra_options = {}) {
    std::vector<std::string> args = {"+Iscene.kln", "+W2", "+H2", "-D", "+FP", "-A", "+Oout.ppm"};
    args.insert(args.end(), extra_options.begin(), extra_options.end());
    const RenderResult r = Render_In_Process(args);
    EXPECT_EQ(r.code, 0) << r.messages;
    const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
    if (!image.ok()) {
      ADD_FAILURE() << "no image";
      return {};
    }
    return {image.at(1, 0, 0), image.at(1, 0, 1), image.at(1, 0, 2)};
  }
  static std::vector<int> bytes(const Rgb& c) { return {byte_of(c.r), byte_of(c.g), byte_of(c.b)}; }
  ScopedTempDir dir;
};

TEST_F(ShadingRender, AmbientAloneIsAmbientTimesPigmentTimesTheAmbientLight) {
  scene.plane_colour = {0.9, 0.5, 0.25};
  scene.plane_finish = [](Finish* f) {
    f->ambient[0] = 0.7f;
    f->ambient[1] = 0.4f;
    f->ambient[2] = 0.3f;
  };
  const std::vector<int> got = render();
  // No light: the frame's ambient light (1, 1, 1) only.
  EXPECT_EQ(got, bytes({0.7 * 0.9, 0.4 * 0.5, 0.3 * 0.25}));
}

// Each light term alone against its formula, from a white light off to one side.
TEST_F(ShadingRender, DiffusePhongAndSpecularFollowTheirFormulas) {
  const Vector light_at = {3, 4, 2};
  const Vector l = unit_towards(hit_point, light_at);
  const double cos_n = VDot(l, normal);
  struct Case {
    const char* name;
    std::function<void(Finish*)> finish;
    Rgb expected;
  };
  const Rgb pigment = {0.8, 0.6, 0.4};
  // phong: the eye direction mirrored about the normal, against the light direction.
  Vector r;
  VAddScaled(r, eye_direction, -2.0 * VDot(eye_direction, normal), normal);
  const double phong_c = VDot(r, l);
  // specular: the half-way vector of the eye vector and the light direction.
  Vector h = {0, 0, -1};
  VAdd(h, h, l);
  VScaleEq(h, 0.5);
  const double spec_c = VDot(h, normal) / VLength(h);
  const double diffuse = 0.7 * std::pow(cos_n, 2.5);
  const double phong = 0.9 * std::pow(phong_c, 3.0);
  const double specular = 0.8 * std::pow(spec_c, 1.0 / 0.5);
  const std::vector<Case> cases = {
      {"diffuse with brilliance",
       [](Finish* f) {
         f->ambient[0] = f->ambient[1] = f->ambient[2] = 0;
         f->diffuse = 0.7f;
         f->brilliance = 2.5f;
       },
       {pigment.r * diffuse, pigment.g * diffuse, pigment.b * diffuse}},
      {"phong",
       [](Finish* f) {
         f->ambient[0] = f->ambient[1] = f->ambient[2] = 0;
         f->diffuse = 0;
         f->phong = 0.9f;
         f->phong_size = 3;
       },
       {phong, phong, phong}},
      {"specular",
       [](Finish* f) {
         f->ambient[0] = f->ambient[1] = f->ambient[2] = 0;
         f->diffuse = 0;
         f->specular = 0.8f;
         f->roughness = 1.0f / 0.5f;
       },
       {specular, specular, specular}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene.plane_colour = pigment;
    scene.plane_finish = c.finish;
    scene.extra = [light_at] { add_light(light_at, {1, 1, 1}); };
    EXPECT_EQ(render(), bytes(c.expected));
  }
  // The cases must not be trivially black or white.
  EXPECT_GT(phong, 0.05);
  EXPECT_LT(phong, 0.95);
  EXPECT_GT(specular, 0.05);
}

TEST_F(ShadingRender, FadingLightsFollowTheFadeFormula) {
  const Vector light_at = {0, 6, 2};
  const double distance = VDist(light_at, hit_point);
  const double cos_n = VDot(unit_towards(hit_point, light_at), normal);
  for (double power : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE(power);
    scene.plane_finish = [](Finish* f) { f->ambient[0] = f->ambient[1] = f->ambient[2] = 0; };
    scene.extra = [light_at, power] {
      LightSource* l = add_light(light_at, {0.9, 0.7, 0.5});
      l->Fade_Distance = 4;
      l->Fade_Power = power;
    };
    const double fade = 2.0 / (1.0 + std::pow(distance / 4.0, power));
    const double d = 0.6 * cos_n * fade;
    EXPECT_EQ(render(), bytes({0.9 * d, 0.7 * d, 0.5 * d}));
  }
}

TEST_F(ShadingRender, SpotlightInsideAndBetweenItsConesAndCylinderLightAroundItsAxis) {
  const Vector light_at = {0, 0, 4};
  const double cos_n = 1.0;  // the light is straight in front of the point
  struct Case {
    const char* name;
    uint8_t type;
    Vector points_at;
    double radius, falloff, tightness;
    double factor;
  };
  // The spot points off the hit by an angle whose cosine lies between the two cone cosines.
  const Vector aim = {0, 0.5, 10};
  const Vector axis = unit_towards(light_at, aim);
  const Vector to_hit = unit_towards(light_at, hit_point);
  const double c = VDot(axis, to_hit);
  const double inner = std::cos(2.0 * std::numbers::pi / 180.0), outer = std::cos(10.0 * std::numbers::pi / 180.0);
  const double t = (c - outer) / (inner - outer);
  const std::vector<Case> cases = {
      {"spot on its axis", SPOT_SOURCE, hit_point, inner, outer, 1.0, 1.0},
      {"spot between the cones", SPOT_SOURCE, aim, inner, outer, 2.0, std::pow(c, 2.0) * t * t * (3 - 2 * t)},
      {"spot pointing away", SPOT_SOURCE, {0, 0, -5}, inner, outer, 1.0, 0.0},
  };
  ASSERT_GT(t, 0.1);
  ASSERT_LT(t, 0.9);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    scene.plane_finish = [](Finish* f) { f->ambient[0] = f->ambient[1] = f->ambient[2] = 0; };
    scene.extra = [light_at, k] {
      LightSource* l = add_light(light_at, {1, 1, 1});
      l->Light_Type = k.type;
      l->Points_At = k.points_at;
      l->Direction = unit_towards(light_at, k.points_at);
      l->Radius = k.radius;
      l->Falloff = k.falloff;
      l->Tightness = k.tightness;
    };
    const double d = 0.6 * cos_n * k.factor;
    EXPECT_EQ(render(), bytes({d, d, d}));
  }
}

// Shadows: an opaque ball, a green glass ball, a no_shadow ball and a shadowless light.
// Each is rendered with and without the bounding tree.
TEST_F(ShadingRender, ShadowsBlockFilterOrIgnoreAsTheBlockerAndLightSay) {
  const Vector light_at = {0, 6, 4};
  const Vector blocker_at = {0, 3, 7};  // on the segment from the hit point to the light
  const double cos_n = VDot(unit_towards(hit_point, light_at), normal);
  const double ambient = 0.1;  // the default finish's ambient
  const double diffuse = 0.6 * cos_n;
  struct Case {
    const char* name;
    Rgb blocker_colour;
    float filter, transmit;
    bool no_shadow;
    bool shadowless;
    Rgb surface_filter;  // what one surface of the blocker lets through
  };
  const std::vector<Case> cases = {
      {"opaque blocker", {1, 1, 1}, 0, 0, false, false, {0, 0, 0}},
      {"green filter glass", {0.2, 0.9, 0.3}, 1, 0, false, false, {0.2, 0.9, 0.3}},
      {"white transmitting glass", {1, 1, 1}, 0, 1, false, false, {1, 1, 1}},
      {"half filter, quarter transmit", {0.2, 0.9, 0.3}, 0.5f, 0.25f, false, false,
       {0.5 * 0.2 + 0.25, 0.5 * 0.9 + 0.25, 0.5 * 0.3 + 0.25}},
      {"no_shadow blocker", {1, 1, 1}, 0, 0, true, false, {1, 1, 1}},
      {"shadowless light", {1, 1, 1}, 0, 0, false, true, {1, 1, 1}},
  };
  for (const char* bounding : {"-MB", "+MB1"}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + " " + bounding);
      scene.plane_finish = [](Finish* f) { f->phong = 0.5f; };
      scene.extra = [light_at, blocker_at, k] {
        LightSource* l = add_light(light_at, {1, 1, 1});
        if (k.shadowless) l->Light_Type = SHADOWLESS_SOURCE;
        Sphere* s = add_blocker(blocker_at, 0.5, k.blocker_colour, k.filter, k.transmit);
        if (k.no_shadow) s->Flags |= NO_SHADOW_FLAG;
      };
      // The phong highlight of the light that arrives (none from a shadowless light).
      Vector r;
      VAddScaled(r, eye_direction, -2.0 * VDot(eye_direction, normal), normal);
      const double c = VDot(r, unit_towards(hit_point, light_at));
      const double phong = k.shadowless ? 0.0 : 0.5 * std::pow(c, 40.0);
      // The shadow ray crosses the ball's surface twice, and each crossing filters.
      const Rgb& f = k.surface_filter;
      const Rgb a = {f.r * f.r, f.g * f.g, f.b * f.b};
      EXPECT_EQ(render({bounding}), bytes({ambient + a.r * (diffuse + phong), ambient + a.g * (diffuse + phong),
                                           ambient + a.b * (diffuse + phong)}));
    }
  }
}

// A shadowed point keeps only what does not come from the blocked light: the difference
// to the unshadowed point is exactly that light's diffuse term.
TEST_F(ShadingRender, ShadowedAndUnshadowedPointsDifferByTheBlockedLight) {
  const Vector lit_from = {-5, 0, 3};
  const Vector blocked_from = {0, 6, 4};
  auto lights = [=](bool with_blocker) {
    return [=] {
      add_light(lit_from, {0.3, 0.3, 0.3});
      add_light(blocked_from, {0.5, 0.4, 0.3});
      if (with_blocker) add_blocker({0, 3, 7}, 0.5, {1, 1, 1}, 0, 0);
    };
  };
  const double lit = 0.6 * VDot(unit_towards(hit_point, lit_from), normal);
  const double blocked = 0.6 * VDot(unit_towards(hit_point, blocked_from), normal);
  scene.extra = lights(false);
  EXPECT_EQ(render(), bytes({0.1 + 0.3 * lit + 0.5 * blocked, 0.1 + 0.3 * lit + 0.4 * blocked,
                             0.1 + 0.3 * lit + 0.3 * blocked}));
  scene.extra = lights(true);
  EXPECT_EQ(render(), bytes({0.1 + 0.3 * lit, 0.1 + 0.3 * lit, 0.1 + 0.3 * lit}));
}

TEST_F(ShadingRender, ALightBelowTheSurfaceAddsNothing) {
  scene.extra = [] { add_light({0, 0, 20}, {1, 1, 1}); };
  EXPECT_EQ(render(), bytes({0.1, 0.1, 0.1}));
}

// ---------------------------------------------------------------------------------------
// Texture layers and textures that hold textures.  No light: each layer shows its ambient
// light, 0.1 of its pigment (the default finish) times what the layers above let through.

// A texture whose map holds the given textures at the given values.
Texture* texture_with_map(uint16_t kind, std::initializer_list<std::pair<float, Texture*>> entries) {
  Texture* t = Create_Texture();
  t->type = kind;
  Blend_Map* map = Create_Blend_Map();
  map->Type = TEXTURE_TYPE;
  map->Number_Of_Entries = static_cast<int16_t>(entries.size());
  map->Blend_Map_Entries = Create_Blend_Map_Entries(static_cast<int>(entries.size()));
  int i = 0;
  for (const auto& [value, texture] : entries) {
    map->Blend_Map_Entries[i].Value = value;
    map->Blend_Map_Entries[i].Vals.Texture = texture;
    i++;
  }
  t->blend_map = map;
  Post_Textures(t);
  return t;
}

TEST_F(ShadingRender, ALayerWithFilterPassesOnlyItsColourToTheLayerBelow) {
  scene.plane_texture = [] {
    Texture* top = plain_texture({1, 0.2, 0}, 1, 0, nullptr);  // fully filtering: no light of its own
    top->next = plain_texture({0.8, 0.8, 0.8}, 0, 0, nullptr);
    return top;
  };
  EXPECT_EQ(render(), bytes({0.1 * 0.8 * 1.0, 0.1 * 0.8 * 0.2, 0.0}));
}

TEST_F(ShadingRender, AnOpaqueFirstLayerHidesTheLayersBelow) {
  scene.plane_texture = [] {
    Texture* top = plain_texture({0.2, 0.9, 0.4}, 0, 0, nullptr);
    top->next = plain_texture({1, 1, 1}, 0, 0, [](Finish* f) { f->ambient[0] = f->ambient[1] = f->ambient[2] = 1; });
    return top;
  };
  EXPECT_EQ(render(), bytes({0.1 * 0.2, 0.1 * 0.9, 0.1 * 0.4}));
}

TEST_F(ShadingRender, AveragedTextureWeighsItsEntries) {
  auto bright = [](Finish* f) { f->ambient[0] = f->ambient[1] = f->ambient[2] = 1; };
  scene.plane_texture = [bright] {
    return texture_with_map(AVERAGE_PATTERN, {{1.0f, plain_texture({1, 0, 0}, 0, 0, bright)},
                                              {3.0f, plain_texture({0, 0.8, 0.4}, 0, 0, bright)}});
  };
  EXPECT_EQ(render(), bytes({0.25, 0.75 * 0.8, 0.75 * 0.4}));
}

TEST_F(ShadingRender, PatternedTextureBlendsTheTwoEntriesAroundItsValue) {
  auto bright = [](Finish* f) { f->ambient[0] = f->ambient[1] = f->ambient[2] = 1; };
  for (float value : {0.25f, 0.0f, 1.0f}) {
    SCOPED_TRACE(value);
    scene.plane_texture = [bright, value] {
      Texture* t = texture_with_map(SOLID_PATTERN, {{0.0f, plain_texture({1, 0, 0}, 0, 0, bright)},
                                                   {1.0f, plain_texture({0, 0, 1}, 0, 0, bright)}});
      t->Vals.Solid_Value = value;
      return t;
    };
    EXPECT_EQ(render(), bytes({1.0 - value, 0.0, value}));
  }
}

TEST_F(ShadingRender, TheBackOfAnObjectWearsItsInteriorTexture) {
  // The camera inside a large ball sees its inside; from outside, the same ball its outside.
  for (bool inside : {true, false}) {
    SCOPED_TRACE(inside);
    scene.extra = [inside] {
      Sphere* s = Create_Sphere();
      s->Center = inside ? Vector{0, 0, 0} : Vector{0, 0, 5};
      s->Radius = inside ? 8 : 1;  // nearer than the plane either way
      Compute_Sphere_BBox(s);
      s->Texture = plain_texture({0.6, 0.6, 0.6}, 0, 0, nullptr);
      s->Interior_Texture = plain_texture({0.2, 0.4, 0.8}, 0, 0, nullptr);
      add_object(s);
    };
    EXPECT_EQ(render(), inside ? bytes({0.02, 0.04, 0.08}) : bytes({0.06, 0.06, 0.06}));
  }
}

TEST_F(ShadingRender, QuickColourShowsThePigmentWithoutLighting) {
  scene.plane_colour = {0.3, 0.6, 0.9};
  scene.extra = [] { add_light({3, 4, 2}, {1, 1, 1}); };
  EXPECT_EQ(render({"+Q1"}), bytes({0.3, 0.6, 0.9}));
}

// Every pixel of a 4 x 4 image lies in the shadow of one big opaque ball: after the first
// blocked shadow ray the ball is the light's cached blocker, and later tests stop there.
TEST_F(ShadingRender, AnOpaqueBlockerIsCachedByTheLight) {
  scene.extra = [] {
    add_light({0, 0, -20}, {1, 1, 1});
    add_blocker({0, 0, -10}, 5, {1, 1, 1}, 0, 0);
  };
  for (const char* bounding : {"-MB", "+MB1"}) {
    SCOPED_TRACE(bounding);
    clear_stats(Stats);
    const RenderResult r = Render_In_Process({"+Iscene.kln", "+W4", "+H4", "-D", "+FP", "-A", "+Oout.ppm", bounding});
    ASSERT_EQ(r.code, 0) << r.messages;
    const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
    ASSERT_TRUE(image.ok());
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 4; x++) EXPECT_EQ(image.at(x, y, 0), byte_of(0.1)) << x << " " << y;
    // 16 shadow tests; all but the first are settled by the cached ball.
    EXPECT_EQ(Stats[Shadow_Cache_Hits], 15);
  }
}

// ---------------------------------------------------------------------------------------
// Cylinder and parallel lights, microfacet highlights and iridescence.

TEST_F(ShadingRender, CylinderLightFadesAcrossItsRadiusAndStopsAtItsFalloff) {
  struct Case {
    const char* name;
    double offset;  // distance of the axis from the hit point
    double radius, falloff, tightness;
    double factor;
  };
  // k = 1 - r / falloff; inside the radius the smooth step is 1, between radius and
  // falloff it eases out.
  const double k1 = 1.0 - 0.3 / 0.5;
  const double t1 = k1 / (1.0 - 0.1 / 0.5);
  const std::vector<Case> cases = {
      {"no radius", 0.3, 0.0, 0.5, 2.0, k1 * k1},
      {"between radius and falloff", 0.3, 0.1, 0.5, 1.0, k1 * t1 * t1 * (3 - 2 * t1)},
      {"beyond the falloff", 0.6, 0.1, 0.5, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene.plane_finish = [](Finish* f) { f->ambient[0] = f->ambient[1] = f->ambient[2] = 0; };
    scene.extra = [c] {
      LightSource* l = add_light({c.offset, 0, 4}, {1, 1, 1});
      l->Light_Type = CYLINDER_SOURCE;
      l->Points_At = {c.offset, 0, 10};
      l->Direction = {0, 0, 1};
      l->Radius = c.radius;
      l->Falloff = c.falloff;
      l->Tightness = c.tightness;
    };
    const double d = 0.6 * c.factor;  // the light comes straight along the normal
    EXPECT_EQ(render(), bytes({d, d, d}));
  }
}

TEST_F(ShadingRender, ParallelLightShinesAlongItsDirectionFromEveryPoint) {
  const Vector centre = {0, 6, 4}, points_at = {0, 3, 10};
  scene.plane_finish = [](Finish* f) { f->ambient[0] = f->ambient[1] = f->ambient[2] = 0; };
  scene.extra = [=] {
    LightSource* l = add_light(centre, {1, 1, 1});
    l->Parallel = 1;
    l->Points_At = points_at;
    l->Direction = unit_towards(centre, points_at);
  };
  Vector towards_light = unit_towards(points_at, centre);
  const double d = 0.6 * VDot(towards_light, normal);
  EXPECT_EQ(render(), bytes({d, d, d}));
  // A point light at the same place lights the point from another angle.
  EXPECT_NE(d, 0.6 * VDot(unit_towards(hit_point, centre), normal));
}

TEST_F(ShadingRender, MicrofacetHighlightFollowsItsFacetDistributionAndFresnel) {
  const Vector light_at = {0.5, 0.5, 2};
  scene.plane_colour = {0.5, 0.5, 0.5};
  scene.plane_finish = [](Finish* f) {
    f->ambient[0] = f->ambient[1] = f->ambient[2] = 0;
    f->diffuse = 0;
    f->blinn = 0.9f;
    f->facets = 0.2f;
  };
  scene.extra = [light_at] {
    add_light(light_at, {1, 1, 1});
    Frame.objects->Sibling->Interior = Create_Interior();  // the plane (added first)
    Frame.objects->Sibling->Interior->ior = 4.0f;
  };
  const Vector v = {0, 0, -1};
  const Vector l = unit_towards(hit_point, light_at);
  Vector h;
  VAdd(h, v, l);
  VNormalize(h, h);
  const double nl = VDot(normal, l), nh = VDot(normal, h), nv = VDot(normal, v), lh = VDot(l, h);
  const double m = 0.2f;
  const double alpha = std::acos(nh);
  const double D = std::exp(-std::pow(std::tan(alpha), 2) / (m * m)) / (4 * m * std::pow(nh, 4));
  const double G = std::min({1.0, 2 * nh * nv / lh, 2 * nh * nl / lh});
  const double n = 4.0;  // outside, entering the plane's interior of ior 4
  const double g = std::sqrt(n * n + lh * lh - 1);
  const double F = 0.5 * std::pow(g - lh, 2) / std::pow(g + lh, 2) *
                   (1 + std::pow(lh * (g + lh) - 1, 2) / std::pow(lh * (g - lh) + 1, 2));
  const double i = 0.9 * F * G * D / (nv * nl * std::numbers::pi);
  EXPECT_GT(i, 0.01);
  EXPECT_EQ(render(), bytes({i, i, i}));
}

TEST_F(ShadingRender, IridescenceAddsAThinFilmTermPerWavelength) {
  const Vector light_at = {0, 6, 4};
  scene.plane_finish = [](Finish* f) {
    f->ambient[0] = f->ambient[1] = f->ambient[2] = 0;
    f->irid = 0.4f;
    f->irid_thickness = 0.3f;
  };
  scene.extra = [light_at] { add_light(light_at, {1, 1, 1}); };
  const double c = VDot(unit_towards(hit_point, light_at), normal);
  const double diffuse = 0.6 * c;
  const double phase = c * 0.3f * 4 * std::numbers::pi;
  const double k = c * 0.4f;
  auto film = [&](double wavelength) { return (1 - 0.5 * std::cos(phase / wavelength)) * k * 0.4f; };
  EXPECT_EQ(render(), bytes({diffuse + film(0.25f), diffuse + film(0.18f), diffuse + film(0.14f)}));
}

// ---------------------------------------------------------------------------------------
// Which lights light which side, metallic highlights, and the textures the shading refuses.

TEST_F(ShadingRender, DoubleIlluminateLetsALightBehindTheSurfaceLightIt) {
  const Vector behind = {0, 3, 14};
  const double c = std::fabs(VDot(unit_towards(hit_point, behind), normal));
  for (bool both_sides : {false, true}) {
    SCOPED_TRACE(both_sides);
    scene.extra = [behind, both_sides] {
      add_light(behind, {1, 1, 1});
      if (both_sides) Frame.objects->Sibling->Flags |= DOUBLE_ILLUMINATE_FLAG;  // the plane
    };
    EXPECT_EQ(render(), both_sides ? bytes({0.1 + 0.6 * c, 0.1 + 0.6 * c, 0.1 + 0.6 * c}) : bytes({0.1, 0.1, 0.1}));
  }
}

TEST_F(ShadingRender, AnObjectInALightGroupIsLitOnlyByThatGroupsLights) {
  const Vector in_group = {0, 6, 4}, outside = {-5, 0, 3};
  const double a = 0.6 * VDot(unit_towards(hit_point, in_group), normal);
  const double b = 0.6 * VDot(unit_towards(hit_point, outside), normal);
  for (bool negated : {false, true}) {
    SCOPED_TRACE(negated);
    scene.extra = [=] {
      LightSource* l = add_light(in_group, {0.5, 0.5, 0.5});
      l->Light_Group_Membership[2] = 1;
      add_light(outside, {0.25, 0.25, 0.25});
      SceneObject* plane = Frame.objects->Sibling->Sibling;
      plane->Light_Group = 2;
      if (negated) plane->Flags |= LIGHT_GROUP_INVERTED_FLAG;
    };
    const double v = negated ? 0.1 + 0.25 * b : 0.1 + 0.5 * a;
    EXPECT_EQ(render(), bytes({v, v, v}));
  }
}

TEST_F(ShadingRender, MetallicTintsThePhongHighlightWithThePigment) {
  const Vector light_at = {0.5, 0, 3};
  const Vector l = unit_towards(hit_point, light_at);
  Vector r;
  VAddScaled(r, eye_direction, -2.0 * VDot(eye_direction, normal), normal);
  const double i = 0.8 * std::pow(VDot(r, l), 40.0);
  const double cos_n = VDot(l, normal);
  const double f = std::clamp(0.014567225 / std::pow(std::fabs(std::acos(cos_n)) * 0.6366197723675814 - 1.12, 2) -
                                  0.011612903,
                              0.0, 1.0);
  const Rgb pigment = {0.9, 0.1, 0.1};
  for (float metallic : {0.0f, 1.0f}) {
    SCOPED_TRACE(metallic);
    scene.plane_colour = pigment;
    scene.plane_finish = [metallic](Finish* fin) {
      fin->ambient[0] = fin->ambient[1] = fin->ambient[2] = 0;
      fin->diffuse = 0;
      fin->phong = 0.8f;
      fin->metallic = metallic;
    };
    scene.extra = [light_at] { add_light(light_at, {1, 1, 1}); };
    auto tint = [&](double p) { return ((p - 1.0) * (1.0 - f) * metallic + 1.0) * i; };
    EXPECT_EQ(render(), bytes({tint(pigment.r), tint(pigment.g), tint(pigment.b)}));
  }
  EXPECT_LT(f, 0.9);  // the tint shows
}

TEST_F(ShadingRender, TexturesTheShadingCannotUseStopTheRender) {
  struct Case {
    const char* name;
    std::function<Texture*()> texture;
    const char* fatal;
  };
  const std::vector<Case> cases = {
      {"21 layers",
       [] {
         Texture* top = nullptr;
         for (int i = 0; i < 21; i++) {
           Texture* t = plain_texture({1, 1, 1}, 0, 1, nullptr);  // transmits everything
           t->next = top;
           top = t;
         }
         return top;
       },
       "Too many texture layers."},
      {"reflection type 1 without interior",
       [] { return plain_texture({1, 1, 1}, 0, 0, [](Finish* f) { f->reflection_type = 1; }); },
       "Reflection_Type 1 used with no interior.\n"},
      {"texture kind 4",
       [] {
         Texture* t = plain_texture({1, 1, 1}, 0, 0, nullptr);
         t->type = 4;
         return t;
       },
       "Bad texture type in do_texture_map()\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene.plane_texture = c.texture;
    const RenderResult r = Render_In_Process({"+Iscene.kln", "+W2", "+H2", "-D", "+FP", "-A", "+Oout.ppm"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.fatal.find(c.fatal), std::string::npos) << r.fatal;
  }
}

TEST_F(ShadingRender, AnObjectWhoseTexturesComeFromItsComponentsNeedsThem) {
  scene.plane_texture = [] { return static_cast<Texture*>(nullptr); };
  scene.extra = [] { Frame.objects->Flags |= MULTITEXTURE_FLAG; };  // the plane
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W2", "+H2", "-D", "+FP", "-A", "+Oout.ppm"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("Object has no texture"), std::string::npos) << r.fatal;
}

// ---------------------------------------------------------------------------------------
// A normal pattern tilts the normal the light sees.

TEST_F(ShadingRender, AGradientNormalTiltsTheNormalByTheNumericalGradient) {
  const Vector light_at = {5, 0, 4};
  scene.plane_finish = [](Finish* f) { f->ambient[0] = f->ambient[1] = f->ambient[2] = 0; };
  scene.plane_texture = [] {
    Texture* t = plain_texture({1, 1, 1}, 0, 0, [](Finish* f) { f->ambient[0] = f->ambient[1] = f->ambient[2] = 0; });
    Tnormal* n = Create_Tnormal();
    n->type = GRADIENT_PATTERN;
    Make_Vector(n->Vals.Gradient, 1, 0, 1);
    Translate_TPat(n, Vector{0.3, 0, 0.5});  // |x - 0.3| and |z - 0.5| are linear near the hit
    t->normal = n;
    Post_Textures(t);
    return t;
  };
  scene.extra = [light_at] { add_light(light_at, {1, 1, 1}); };
  // The pattern near the hit is (0.3 - x) + (z - 9.5): sampled at the tetrahedron's corners
  // around the hit, each corner adds value x k x direction.
  const Vector corners[4] = {{0.942809041, -0.333333333, 0.0},
                             {-0.471404521, -0.333333333, 0.816496581},
                             {-0.471404521, -0.333333333, -0.816496581},
                             {0.0, 1.0, 0.0}};
  const double accuracy = 0.02f, amount = 0.5f;
  const double k = amount * -5.0 * (0.02 / accuracy);
  Vector n = normal;
  for (const Vector& d : corners) {
    const double v = (0.3 - accuracy * d[X]) + (0.5 + accuracy * d[Z]);
    VAddScaled(n, n, v * k, d);
  }
  VNormalize(n, n);  // a scene without an extended-edition level renormalises
  const double diffuse = 0.6 * VDot(unit_towards(hit_point, light_at), n);
  EXPECT_GT(std::fabs(n[X]), 0.03);
  EXPECT_EQ(render(), bytes({diffuse, diffuse, diffuse}));
}

// Light that crosses a glass ball fades inside it by the interior's fade rule: the second
// crossing (from inside) carries the fade of the chord travelled, here the ball's diameter.
TEST_F(ShadingRender, LightThroughGlassFadesWithTheDistanceInsideTheInterior) {
  const Vector light_at = {0, 6, 4};
  const double cos_n = VDot(unit_towards(hit_point, light_at), normal);
  struct Case {
    double fade_power;
    double factor;  // for a chord of 1 and fade distance 2
  };
  const double fc = 0.5;
  for (Case k : {Case{2.0, (1 - fc) / (1 + std::pow(0.5, 2.0)) + fc}, Case{1000.0, std::exp(-(1 - fc) * 1.0 / 2.0)},
                 Case{0.0, 1.0}}) {
    SCOPED_TRACE(k.fade_power);
    scene.extra = [light_at, k] {
      add_light(light_at, {1, 1, 1});
      Sphere* s = add_blocker({0, 3, 7}, 0.5, {1, 1, 1}, 0, 1);  // on the shadow ray: a chord of 1
      s->Interior->fade_distance = 2;
      s->Interior->fade_power = static_cast<float>(k.fade_power);
      Make_ColourA(s->Interior->fade_colour, 0.5f, 0.5f, 0.5f, 0, 0);
    };
    const double v = 0.1 + 0.6 * cos_n * k.factor;
    EXPECT_EQ(render(), bytes({v, v, v}));
  }
}

// Averaged textures nested inside each other: an extended-edition scene (level 0.30 and
// up) walks at most 101 of them; without a level any depth is shaded.
TEST_F(ShadingRender, NestedTexturesAreLimitedOnlyAtAnExtendedEditionLevel) {
  struct Case {
    int level;
    int depth;
    bool fatal;
  };
  for (Case k : {Case{30, 50, false}, Case{30, 102, true}, Case{-1, 102, false}}) {
    SCOPED_TRACE(std::to_string(k.level) + " " + std::to_string(k.depth));
    scene.plane_texture = [k] {
      UnofficialLevel = k.level;  // what the scene would have declared
      Texture* t = plain_texture({0.4, 0.8, 0.2}, 0, 0, nullptr);
      for (int i = 0; i < k.depth; i++) t = texture_with_map(AVERAGE_PATTERN, {{1.0f, t}});
      return t;
    };
    const RenderResult r = Render_In_Process({"+Iscene.kln", "+W2", "+H2", "-D", "+FP", "-A", "+Oout.ppm"});
    UnofficialLevel = -1;
    if (k.fatal) {
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.fatal.find("Too many nested textures."), std::string::npos) << r.fatal;
    } else {
      ASSERT_EQ(r.code, 0) << r.messages;
      const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
      ASSERT_TRUE(image.ok());
      EXPECT_EQ(image.at(1, 0, 1), byte_of(0.1 * 0.8));
    }
  }
}

// A light inside a motion-blur container exists only at its own time step: the pixel is
// traced at both steps and averaged, so it gets half the light.
TEST_F(ShadingRender, ALightOfOneTimeStepLightsOnlyAtThatStep) {
  const Vector light_at = {0, 6, 4};
  const double d = 0.6 * VDot(unit_towards(hit_point, light_at), normal);
  scene.extra = [light_at] {
    TimeStepCount = 2;
    LightSource* l = add_light(light_at, {1, 1, 1});
    l->Time_Step = 2;
  };
  const std::vector<int> got = render();
  TimeStepCount = 1;
  EXPECT_EQ(got, bytes({0.1 + d / 2, 0.1 + d / 2, 0.1 + d / 2}));
}

}  // namespace
