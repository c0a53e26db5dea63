// Normals, textures, interiors and materials as object modifiers, as declared identifiers
// and as #default parts: what the parse leaves on the objects, the messages of the bad
// cases, and bumpy normals seen in rendered pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/blend_map.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "image_probe.h"
#include "scene_host.h"
#include "shading/interior.h"
#include "shading/normal.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/texture.h"

namespace {

// Ends in a newline, so a directive can follow directly. Cases without it check what a scene gets
// when it names no edition.
const std::string EDITION = "#version unofficial Quorvan 0.7;\n";
// parse adds this after every scene. record skips light sources, so a scene with one sphere still
// reports one shape.
const std::string LIGHT = "light_source { <0, 0, -10> rgb 1 }\n";

// Holds copies of the values and no pointers into the scene, so the tests can read it after the
// run has released its memory. A type or map_type of -1 means there was no normal or no map.
struct NormalSeen {
  int type = -1;  // -1: no normal
  float amount = 0, accuracy = 0;
  int map_type = -1, map_entries = 0;
  std::vector<float> entry_amounts;  // of a normal map's normals
};

// One texture layer. The map fields describe the map of the texture itself, not one of its
// pigment, and diffuse and phong stay at -1 when the layer has no finish.
struct LayerSeen {
  int type = 0;
  Colour colour{};  // of a plain pigment
  NormalSeen normal;
  float diffuse = -1, phong = -1;
  int map_type = -1, map_entries = 0;
  bool moved = false;  // the pigment carries a transformation
};

// The field order matters: record fills this by position in a braced list. hollow stays at -1
// without an interior and is 0 or 1 with one.
struct InteriorSeen {
  bool present = false;
  float ior = 0, dispersion = 0, caustics = 0, fade_distance = 0, fade_power = 0;
  int disp_nelems = 0;
  Colour fade_colour{};
  int hollow = -1;
};

// One object of the scene. In both lists entry 0 is the top layer and the last entry the bottom
// one.
struct ShapeSeen {
  int32_t type = 0;
  std::vector<LayerSeen> layers, interior_layers;
  InteriorSeen interior;
};

// Where record stores what it finds. It is set only while parse runs a scene; null makes the hook
// do nothing.
std::vector<ShapeSeen>* seen = nullptr;
// Lets record act once per run, however often the hook is called. parse clears it before each run.
bool recorded = false;

NormalSeen normal_of(const Tnormal* n) {
  NormalSeen s;
  if (n == nullptr) return s;
  s.type = n->type;
  s.amount = n->amount;
  s.accuracy = n->accuracy;
  if (n->blend_map != nullptr) {
    s.map_type = n->blend_map->Type;
    s.map_entries = n->blend_map->Number_Of_Entries;
    // Vals.Tnormal is read for normal maps alone. Slope maps report their type and number of
    // entries and leave entry_amounts empty.
    if (s.map_type == NORMAL_TYPE)
      for (int i = 0; i < s.map_entries; i++) s.entry_amounts.push_back(n->blend_map->Blend_Map_Entries[i].Vals.Tnormal->amount);
  }
  return s;
}

// Follows the layers from the top down; a null texture gives an empty list. That is how an object
// without an interior texture shows up in interior_layers.
std::vector<LayerSeen> layers_of(const Texture* t) {
  std::vector<LayerSeen> layers;
  for (; t != nullptr; t = Next_Layer(t)) {
    LayerSeen l;
    l.type = t->type;
    // Other pigments keep the zero colour, so a colour of zero does not by itself prove that the
    // pigment is black.
    if (t->pigment != nullptr && t->pigment->type == PLAIN_PATTERN) l.colour = t->pigment->colour;
    l.moved = t->pigment != nullptr && t->pigment->warps != nullptr;
    l.normal = normal_of(t->normal);
    if (t->finish != nullptr) {
      l.diffuse = t->finish->diffuse;
      l.phong = t->finish->phong;
    }
    if (t->blend_map != nullptr) {
      l.map_type = t->blend_map->Type;
      l.map_entries = t->blend_map->Number_Of_Entries;
    }
    layers.push_back(l);
  }
  return layers;
}

// Runs as the host's abort test, during the render. It waits for the rendering stage, when parsing
// is done and the objects still exist, and copies their data there, because after the run they are
// gone.
void record() {
  if (seen == nullptr || recorded || Options.Stage != STAGE_RENDERING) return;
  recorded = true;
  for (const SceneObject* o = Frame.objects; o != nullptr; o = o->Sibling) {
    if (o->Type & LIGHT_SOURCE_OBJECT) continue;
    ShapeSeen s;
    s.type = o->Type;
    s.layers = layers_of(o->Texture);
    s.interior_layers = layers_of(o->Interior_Texture);
    if (const Interior* i = o->Interior) {
      s.interior = {true, i->ior, i->dispersion, i->caustics, i->fade_distance, i->fade_power, i->disp_nelems,
                    i->fade_colour, i->hollow};
    }
    // Inserting at the front reverses the order in which the sibling list is walked.
    seen->insert(seen->begin(), s);  // in scene order
  }
}

struct Parsed {
  RenderResult result;
  std::vector<ShapeSeen> shapes;
};

// Renders a tiny image of the scene and returns the result together with the shapes record saw.
// Each call also checks that the run gives back its tracked blocks, for scenes that fail as well
// as for those that succeed.
Parsed parse(const std::string& text) {
  ScopedTempDir dir;
  dir.write("scene.kln", text + LIGHT);
  Parsed p;
  seen = &p.shapes;
  recorded = false;
  HostSettings settings;
  settings.on_abort_test = record;
  // Blocks may already be live in this process, so the check compares with the count before the
  // run and not with zero.
  const long live_before = Mem_Live_Count();
  p.result = Render_In_Process({"+Iscene.kln", "-F", "+W2", "+H2"}, settings);
  EXPECT_EQ(Mem_Live_Count(), live_before) << text << "\nthe run left tracked blocks alive";
  // The hook's target lies in a local of this function. Clearing the pointer keeps a later call of
  // record from writing to a vector that no longer exists.
  seen = nullptr;
  return p;
}

// The only shape of a scene that parses.
ShapeSeen shape_of(const std::string& text) {
  const Parsed p = parse(text);
  EXPECT_EQ(p.result.code, 0) << text << p.result.messages;
  // This function returns a value, so it cannot use ASSERT. It reports the failure and hands back
  // an empty shape, whose layer list callers test before they index it.
  if (p.shapes.size() != 1) {
    ADD_FAILURE() << text << "\nexpected one shape, got " << p.shapes.size();
    return ShapeSeen{};
  }
  return p.shapes.front();
}

// The top layer's normal of the only shape.
NormalSeen normal_seen(const std::string& text) {
  const ShapeSeen s = shape_of(text);
  // An empty result has type -1, so the caller's comparison fails plainly and front() is not
  // called on an empty list.
  if (s.layers.empty()) return NormalSeen{};
  return s.layers.front().normal;
}

// The message may stand anywhere in the fatal stream. Since the scene goes through parse, a run
// that stops early must also free everything it allocated.
void expect_fatal(const std::string& text, const std::string& message) {
  const Parsed p = parse(text);
  EXPECT_NE(p.result.code, 0) << text;
  EXPECT_NE(p.result.fatal.find(message), std::string::npos) << text << "\n" << p.result.fatal;
}

// ---- normals ----

TEST(NormalModifier, KindAmountAndAccuracy) {
  struct Case {
    std::string scene;
    int type;
    float amount, accuracy;
  };
  // The expected values also fix the defaults: a strength of 0.5 when none is given, as for the
  // plain dents, and an accuracy of 0.02. The strength may follow the kind, with or without a
  // comma, or come from bump_size, which also replaces the strength of a declared normal: 0.4
  // becomes 0.6.
  const Case cases[] = {
      {"sphere { 0, 1 normal { bumps 0.3 } }", BUMPS_PATTERN, 0.3f, 0.02f},
      {"sphere { 0, 1 normal { bumps, 0.3 scale 0.2 } }", BUMPS_PATTERN, 0.3f, 0.02f},
      {"sphere { 0, 1 normal { dents } }", DENTS_PATTERN, 0.5f, 0.02f},
      {"sphere { 0, 1 normal { wrinkles bump_size 0.7 } }", WRINKLES_PATTERN, 0.7f, 0.02f},
      {EDITION + "sphere { 0, 1 normal { ripples 0.2 accuracy 0.05 } }", RIPPLES_PATTERN, 0.2f, 0.05f},
      // A declared normal, changed where it is used.
      {"#declare N = normal { waves 0.4 }\nsphere { 0, 1 normal { N bump_size 0.6 } }", WAVES_PATTERN, 0.6f, 0.02f},
      // A normal starts from the default one.
      {"#default { normal { dents 0.8 } }\nsphere { 0, 1 normal { scale 2 } }", DENTS_PATTERN, 0.8f, 0.02f},
      // Inside a texture, and after a pigment in the object.
      {"sphere { 0, 1 texture { normal { bumps 0.25 } } }", BUMPS_PATTERN, 0.25f, 0.02f},
      {"sphere { 0, 1 pigment { rgb 1 } normal { bumps 0.35 } finish { phong 1 } }", BUMPS_PATTERN, 0.35f, 0.02f},
  };
  for (const Case& c : cases) {
    const NormalSeen n = normal_seen(c.scene);
    EXPECT_EQ(n.type, c.type) << c.scene;
    EXPECT_FLOAT_EQ(n.amount, c.amount) << c.scene;
    EXPECT_FLOAT_EQ(n.accuracy, c.accuracy) << c.scene;
  }
}

// A slope map shapes the bumps of one pattern, while a normal map blends whole normals. The
// entries of the normal map must keep their own strengths in map order, whether given after the
// kind or by bump_size.
TEST(NormalModifier, SlopeAndNormalMaps) {
  const NormalSeen slope = normal_seen("sphere { 0, 1 normal { bumps 0.2 slope_map { [0 <0, 1>] [0.5 <1, 0>] [1 <0, -1>] } } }");
  EXPECT_EQ(slope.map_type, SLOPE_TYPE);
  EXPECT_EQ(slope.map_entries, 3);

  const NormalSeen blended =
      normal_seen("sphere { 0, 1 normal { gradient x normal_map { [0 bumps 0.1] [1 dents bump_size 0.9] } } }");
  EXPECT_EQ(blended.type, GRADIENT_PATTERN);
  EXPECT_EQ(blended.map_type, NORMAL_TYPE);
  ASSERT_EQ(blended.entry_amounts.size(), 2u);
  EXPECT_FLOAT_EQ(blended.entry_amounts[0], 0.1f);
  EXPECT_FLOAT_EQ(blended.entry_amounts[1], 0.9f);
}

TEST(NormalModifier, NormalKeywordsOutsideNormalsStop) {
  struct Case {
    std::string scene, message;
  };
  // The first four put normal keywords into a pigment. The last three are inside a normal and
  // still stop: checker takes no blend map there, and texture_map belongs to textures.
  const Case cases[] = {
      {"sphere { 0, 1 pigment { bozo bump_size 1 } }", "Keyword 'bump_size' can only be used in a normal statement."},
      {"sphere { 0, 1 pigment { bozo slope_map { [0 <0, 1>] } } }",
       "Keyword 'slope_map' can only be used in a normal statement."},
      {"sphere { 0, 1 pigment { bozo normal_map { [0 bumps] } } }",
       "Keyword 'normal_map' can only be used in a normal statement."},
      {EDITION + "sphere { 0, 1 pigment { bozo accuracy 0.1 } }", "delta can only be used with normal patterns.\n"},
      {"sphere { 0, 1 normal { checker normal_map { [0 bumps] } } }",
       "Keyword 'normal_map' cannot be used with this normal type."},
      {"sphere { 0, 1 normal { checker slope_map { [0 <0, 1>] } } }",
       "Keyword 'slope_map' cannot be used with this normal type."},
      {"sphere { 0, 1 normal { bumps texture_map { [0 pigment { rgb 1 }] } } }",
       "Keyword 'texture_map' can only be used in a texture statement."},
  };
  for (const Case& c : cases) expect_fatal(c.scene, c.message);
}

// A plane facing the camera, lit from straight ahead by a light so far away that every
// ray meets it at the same angle: a flat plane is evenly bright, and any tilt of the normal
// can only darken a pixel (the diffuse term falls with the cosine).
ProbeImage render_plane(const std::string& normal) {
  // With ambient 0 and diffuse 1 the brightness comes from the diffuse term alone. At 5 units from
  // the centre the direction to the light turns by only 5 / 100000, far too little to change a
  // pixel value.
  ScopedTempDir dir;
  dir.write("scene.kln",
            "camera { location <0, 0, -5> look_at <0, 0, 0> }\n"
            "light_source { <0, 0, -100000> rgb 1 }\n"
            "plane { z, 0 pigment { rgb 1 } finish { ambient 0 diffuse 1 } " +
                normal + " }\n");
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W16", "+H16", "+FP", "-Oout.ppm", "-A"});
  // The function returns an image and cannot stop the test itself, so the callers check ok()
  // before they read pixels.
  EXPECT_EQ(r.code, 0) << r.messages;
  return Read_PPM_Probe((dir.path() / "out.ppm").string());
}

// Compares three renders of one plane: without a normal, with bumps of strength zero, and with
// strong bumps. The flat one supplies the brightness the others are measured against.
TEST(NormalModifier, BumpsTiltTheShadingNormal) {
  const ProbeImage flat = render_plane("");
  ASSERT_TRUE(flat.ok());
  const int full = flat.at(0, 0, 0);
  EXPECT_GT(full, 240);
  // ASSERT, because full is taken from a single pixel and stands for the whole image only if all
  // the others equal it.
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) ASSERT_EQ(flat.at(x, y, 0), full);

  // No strength: no tilt, the same image.
  const ProbeImage none = render_plane("normal { bumps 0 scale 0.2 }");
  ASSERT_TRUE(none.ok());
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) EXPECT_EQ(none.at(x, y, 0), full) << x << "," << y;

  const ProbeImage bumpy = render_plane("normal { bumps 0.8 scale 0.2 }");
  ASSERT_TRUE(bumpy.ok());
  // Counts pixels more than 10 levels below the flat plane, so rounding alone cannot pass for a
  // tilt. More than 16 of the 256 pixels have to be that dark.
  int darker = 0;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      EXPECT_LE(bumpy.at(x, y, 0), full) << x << "," << y;
      if (bumpy.at(x, y, 0) + 10 < full) darker++;
    }
  EXPECT_GT(darker, 16) << "most pixels see a tilted normal";
}

// ---- textures ----

TEST(TextureModifier, PlainTexturesLayerInOrder) {
  const ShapeSeen one =
      shape_of("sphere { 0, 1 texture { pigment { rgb <1, 0, 0> } normal { bumps 0.4 } finish { phong 0.6 } } }");
  ASSERT_EQ(one.layers.size(), 1u);
  // A texture of its own must also set the flag bit in the object's type. The other bits are
  // masked out.
  EXPECT_EQ(one.type & TEXTURED_OBJECT, TEXTURED_OBJECT);
  EXPECT_FLOAT_EQ(one.layers[0].colour[pRED], 1.0f);
  EXPECT_FLOAT_EQ(one.layers[0].colour[pGREEN], 0.0f);
  EXPECT_EQ(one.layers[0].normal.type, BUMPS_PATTERN);
  EXPECT_FLOAT_EQ(one.layers[0].phong, 0.6f);

  // A later texture goes on top; a pigment given first made a copy of the default below.
  const ShapeSeen two = shape_of(EDITION +
                                 "sphere { 0, 1 pigment { rgb <1, 0, 0> } texture { pigment { rgbt <0, 0, 1, 0.5> } } "
                                 "texture { pigment { rgbt <0, 1, 0, 0.5> } } }");
  // Layers from the top down: green was written last, blue before it, and the red pigment lies at
  // the bottom.
  ASSERT_EQ(two.layers.size(), 3u);
  EXPECT_FLOAT_EQ(two.layers[0].colour[pGREEN], 1.0f);
  EXPECT_FLOAT_EQ(two.layers[1].colour[pBLUE], 1.0f);
  EXPECT_FLOAT_EQ(two.layers[2].colour[pRED], 1.0f);
}

TEST(TextureModifier, DeclaredTexturesAndNormals) {
  // A declaration takes further texture blocks as layers, and a directive right after it
  // still runs.
  const ShapeSeen s = shape_of(EDITION +
                               "#declare T = texture { pigment { rgb <1, 0, 0> } } texture { pigment { rgbt <0, 1, 0, 0.5> } }\n"
                               "#declare D = 0.3;\n"
                               "sphere { 0, 1 texture { T finish { diffuse D } } }");
  // Two layers come from T. The finish given at the point of use changes the top one, and its
  // value D proves that the #declare after the last texture block was carried out.
  ASSERT_EQ(s.layers.size(), 2u);
  EXPECT_FLOAT_EQ(s.layers[0].colour[pGREEN], 1.0f);
  EXPECT_FLOAT_EQ(s.layers[0].diffuse, 0.3f) << "the top layer is the one changed";
  EXPECT_FLOAT_EQ(s.layers[1].colour[pRED], 1.0f);

  // A normal identifier standing directly in a texture is taken with a warning.
  const Parsed p = parse("#declare N = normal { dents 0.45 }\nsphere { 0, 1 texture { N } }");
  ASSERT_EQ(p.result.code, 0) << p.result.messages;
  ASSERT_EQ(p.shapes.size(), 1u);
  ASSERT_FALSE(p.shapes[0].layers.empty());
  EXPECT_EQ(p.shapes[0].layers[0].normal.type, DENTS_PATTERN);
  EXPECT_FLOAT_EQ(p.shapes[0].layers[0].normal.amount, 0.45f);
}

TEST(TextureModifier, PatternedTextures) {
  // The map belongs to the texture itself, so the pattern shows up as the layer's type and the
  // whole statement counts as one layer.
  const ShapeSeen s = shape_of(
      "sphere { 0, 1 texture { gradient x texture_map { [0 pigment { rgb 0 }] [1 pigment { rgb 1 }] } scale 2 } }");
  ASSERT_EQ(s.layers.size(), 1u);
  EXPECT_EQ(s.layers[0].type, GRADIENT_PATTERN);
  EXPECT_EQ(s.layers[0].map_type, TEXTURE_TYPE);
  EXPECT_EQ(s.layers[0].map_entries, 2);

  const std::string patterned = "texture { gradient x texture_map { [0 pigment { rgb 0 }] [1 pigment { rgb 1 }] } }";
  struct Case {
    std::string scene, message;
  };
  // A patterned texture can have nothing above it and nothing below it: the first two cases put a
  // pigment and a texture on top, the third puts the patterned one over a plain one. The last
  // gives a pattern without a map to blend.
  const Case cases[] = {
      {"sphere { 0, 1 " + patterned + " pigment { rgb 1 } }", "Cannot layer over a patterned texture.\n"},
      {"sphere { 0, 1 " + patterned + " texture { pigment { rgb 1 } } }", "Cannot layer over a patterned texture.\n"},
      {"sphere { 0, 1 texture { pigment { rgb 1 } } " + patterned + " }",
       "Cannot layer a patterned texture over another.\n"},
      {"sphere { 0, 1 texture { bozo } }", "Patterned texture must have texture_map."},
  };
  for (const Case& c : cases) expect_fatal(c.scene, c.message);
}

// A bare sphere wears the default texture as its one layer. Parts can be set separately too: an
// object that gives a pigment of its own still gets the default normal with it.
TEST(TextureModifier, DefaultTexture) {
  const ShapeSeen s = shape_of("#default { texture { pigment { rgb <0, 1, 0> } finish { diffuse 0.3 } } }\n"
                               "sphere { 0, 1 }");
  ASSERT_EQ(s.layers.size(), 1u);
  EXPECT_FLOAT_EQ(s.layers[0].colour[pGREEN], 1.0f);
  EXPECT_FLOAT_EQ(s.layers[0].diffuse, 0.3f);

  const ShapeSeen n = shape_of("#default { normal { bumps 0.15 } }\nsphere { 0, 1 pigment { rgb 1 } }");
  ASSERT_EQ(n.layers.size(), 1u);
  EXPECT_EQ(n.layers[0].normal.type, BUMPS_PATTERN);
  EXPECT_FLOAT_EQ(n.layers[0].normal.amount, 0.15f);

  // The default has to be a single plain texture. L is declared with two layers and is refused
  // when used; the second scene fails because its texture is patterned.
  expect_fatal("#declare L = texture { pigment { rgb 1 } } texture { pigment { rgbt 0.5 } }\n"
               "#default { texture { L } }\nsphere { 0, 1 }",
               "Default texture cannot be layered.");
  expect_fatal("#default { texture { gradient x texture_map { [0 pigment { rgb 0 }] [1 pigment { rgb 1 }] } } }\n"
               "sphere { 0, 1 }",
               "Default texture cannot be material map or tiles.");
}

// Older scenes layer transmitted light: in a list of layers every layer but the bottom one
// has its filter moved into transmit, and the bottom one too when it goes over a texture.
TEST(TextureModifier, OldScenesTurnFilterIntoTransmit) {
  // The scene text has no version of its own, so the two runs below differ in nothing but the line
  // put before it.
  const std::string scene =
      "#declare T = texture { pigment { rgbft <1, 1, 1, 0.3, 0.2> } } texture { pigment { rgbft <1, 0, 0, 0.4, 0> } }\n"
      "sphere { 0, 1 pigment { rgb 1 } texture { T } }";
  const ShapeSeen old = shape_of("#version 3.1;\n" + scene);
  ASSERT_EQ(old.layers.size(), 3u);
  // The amounts are added: the top layer's filter 0.4 goes to its transmit of 0, and the lower
  // layer of T gets 0.3 + 0.2 = 0.5. That lower layer is converted as well because T lies over the
  // object's own pigment.
  EXPECT_FLOAT_EQ(old.layers[0].colour[pFILTER], 0.0f);
  EXPECT_FLOAT_EQ(old.layers[0].colour[pTRANSM], 0.4f);
  EXPECT_FLOAT_EQ(old.layers[1].colour[pFILTER], 0.0f);
  EXPECT_FLOAT_EQ(old.layers[1].colour[pTRANSM], 0.5f);

  const ShapeSeen current = shape_of(EDITION + scene);
  ASSERT_EQ(current.layers.size(), 3u);
  // With the current edition the same layers keep filter and transmit as written.
  EXPECT_FLOAT_EQ(current.layers[0].colour[pFILTER], 0.4f);
  EXPECT_FLOAT_EQ(current.layers[1].colour[pFILTER], 0.3f);
  EXPECT_FLOAT_EQ(current.layers[1].colour[pTRANSM], 0.2f);
}

// ---- interiors and materials ----

TEST(InteriorModifier, EveryValue) {
  const ShapeSeen s = shape_of(
      "sphere { 0, 1 interior { ior 1.5 dispersion 1.1 disp_nelems 7.9 caustics 0.5 fade_distance 2 fade_power 3 "
      "fade_colour rgb <1, 0.5, 0> } }");
  ASSERT_TRUE(s.interior.present);
  EXPECT_FLOAT_EQ(s.interior.ior, 1.5f);
  EXPECT_FLOAT_EQ(s.interior.dispersion, 1.1f);
  // The count is cut down to a whole number, not rounded: 7.9 gives 7.
  EXPECT_EQ(s.interior.disp_nelems, 7);
  // The interior stores the scene's value times 45, here 22.5.
  EXPECT_FLOAT_EQ(s.interior.caustics, 0.5f * 45.0f);
  EXPECT_FLOAT_EQ(s.interior.fade_distance, 2.0f);
  EXPECT_FLOAT_EQ(s.interior.fade_power, 3.0f);
  EXPECT_FLOAT_EQ(s.interior.fade_colour[pGREEN], 0.5f);

  // A declared interior, changed where it is used; the atmosphere's ior when none is given.
  const ShapeSeen d = shape_of("#declare I = interior { ior 1.33 fade_power 2 }\nsphere { 0, 1 interior { I fade_power 1 } }");
  EXPECT_FLOAT_EQ(d.interior.ior, 1.33f);
  EXPECT_FLOAT_EQ(d.interior.fade_power, 1.0f);
  const ShapeSeen a = shape_of("sphere { 0, 1 interior { fade_distance 4 } }");
  EXPECT_FLOAT_EQ(a.interior.ior, 1.0f);
  EXPECT_FLOAT_EQ(a.interior.fade_distance, 4.0f);
  EXPECT_EQ(a.interior.hollow, 0);

  // The hollow keyword reaches a given interior, before or after it.
  EXPECT_EQ(shape_of("sphere { 0, 1 interior { ior 1.2 } hollow }").interior.hollow, 1);
  EXPECT_EQ(shape_of("sphere { 0, 1 hollow interior { ior 1.2 } }").interior.hollow, 1);
  // The last hollow setting counts, even when the interior was given between the two.
  EXPECT_EQ(shape_of("sphere { 0, 1 hollow interior { ior 1.2 } hollow off }").interior.hollow, 0);
}

// The old keyword is still accepted inside an interior. The scene must parse, and both notes must
// reach the warning stream, not the fatal one.
TEST(InteriorModifier, RefractionWarns) {
  const Parsed p = parse("sphere { 0, 1 interior { refraction 1 } }");
  EXPECT_EQ(p.result.code, 0) << p.result.messages;
  EXPECT_NE(p.result.warning.find("Refraction value unnecessary to turn on refraction."), std::string::npos)
      << p.result.warning;
  EXPECT_NE(p.result.warning.find("should be specified in 'interior{...}' statement."), std::string::npos);
}

TEST(InteriorModifier, InteriorTexture) {
  const ShapeSeen s = shape_of(EDITION +
                               "sphere { 0, 1 texture { pigment { rgb 1 } } interior_texture { pigment { rgb <1, 0, 0> } } }");
  // The interior texture is kept in a list of its own. The outer layer's green of 1 shows that the
  // red one did not replace it or go on top of it.
  ASSERT_EQ(s.interior_layers.size(), 1u);
  EXPECT_FLOAT_EQ(s.interior_layers[0].colour[pRED], 1.0f);
  EXPECT_FLOAT_EQ(s.interior_layers[0].colour[pGREEN], 0.0f);
  ASSERT_EQ(s.layers.size(), 1u);
  EXPECT_FLOAT_EQ(s.layers[0].colour[pGREEN], 1.0f);

  // An interior texture needs an outer texture beside it; without one the parse stops.
  expect_fatal(EDITION + "sphere { 0, 1 interior_texture { pigment { rgb 1 } } }",
               "Interior texture given but no exterior texture.");
}

TEST(MaterialModifier, TexturesAndInteriorFromAMaterial) {
  const ShapeSeen s = shape_of(EDITION +
                               "#declare M = material { texture { pigment { rgb <1, 0, 0> } } interior { ior 1.3 } }\n"
                               "sphere { 0, 1 material { M texture { pigment { rgbt <0, 0, 1, 0.5> } } "
                               "interior_texture { pigment { rgb <0, 1, 0> } } translate x } }");
  // The red texture comes from M, and the blue one added inside the material block goes on top of
  // it. The interior is taken over from M although the block does not mention it.
  ASSERT_EQ(s.layers.size(), 2u);
  EXPECT_FLOAT_EQ(s.layers[0].colour[pBLUE], 1.0f);
  EXPECT_FLOAT_EQ(s.layers[1].colour[pRED], 1.0f);
  ASSERT_EQ(s.interior_layers.size(), 1u);
  EXPECT_FLOAT_EQ(s.interior_layers[0].colour[pGREEN], 1.0f);
  EXPECT_FLOAT_EQ(s.interior.ior, 1.3f);
  // The material's translate moves its textures but not the interior texture.
  const ShapeSeen t = shape_of(EDITION +
                               "sphere { 0, 1 material { texture { pigment { gradient x } } "
                               "interior_texture { pigment { gradient y } } translate x } }");
  // Both pigments are gradients without a transformation of their own, so moved can come from the
  // material's translate and from nothing else.
  ASSERT_EQ(t.layers.size(), 1u);
  ASSERT_EQ(t.interior_layers.size(), 1u);
  EXPECT_TRUE(t.layers[0].moved);
  EXPECT_FALSE(t.interior_layers[0].moved);

  // The material's parts add to what the object already wears.
  const ShapeSeen m = shape_of("sphere { 0, 1 pigment { rgb <1, 0, 0> } material { interior { ior 2 } } }");
  // A material that brings only an interior must leave the red texture in place, neither replacing
  // it nor adding a layer.
  ASSERT_EQ(m.layers.size(), 1u);
  EXPECT_FLOAT_EQ(m.layers[0].colour[pRED], 1.0f);
  EXPECT_FLOAT_EQ(m.interior.ior, 2.0f);
}

}  // namespace

namespace {

TEST(NormalModifier, ListPatternsTakeNormals) {
  // Listed normals are stored like the entries of a normal map, one for each kind of checker cell,
  // in the order given.
  const NormalSeen two = normal_seen("sphere { 0, 1 normal { checker normal { bumps 0.5 } normal { dents 0.3 } } }");
  EXPECT_EQ(two.type, CHECKER_PATTERN);
  EXPECT_EQ(two.map_type, NORMAL_TYPE);
  ASSERT_EQ(two.entry_amounts.size(), 2u);
  EXPECT_FLOAT_EQ(two.entry_amounts[0], 0.5f);
  EXPECT_FLOAT_EQ(two.entry_amounts[1], 0.3f);
  // Entries not given are the default normal, which needs a kind by then; no normal at all
  // leaves no map.
  const NormalSeen one =
      normal_seen("#default { normal { wrinkles 0.2 } }\nsphere { 0, 1 normal { hexagon normal { bumps 0.9 } } }");
  // hexagon has three entries. The first is the one given and the last is filled from the default
  // normal, 0.2.
  ASSERT_EQ(one.entry_amounts.size(), 3u);
  EXPECT_FLOAT_EQ(one.entry_amounts[0], 0.9f);
  EXPECT_FLOAT_EQ(one.entry_amounts[2], 0.2f);
  // The same hexagon without a #default: the missing entries fall back to a default normal that
  // has no kind yet, and that stops the parse.
  expect_fatal("sphere { 0, 1 normal { hexagon normal { bumps 0.9 } } }", "No normal type given.");
  // With no listed normals at all the pattern itself acts as the normal. The number is then its
  // strength, and there is no map.
  const NormalSeen none = normal_seen("sphere { 0, 1 normal { checker 0.4 } }");
  EXPECT_EQ(none.map_type, -1);
  EXPECT_FLOAT_EQ(none.amount, 0.4f);
}

// A checker texture of a red and a blue texture, ten units to a cell, on a plane just behind
// the origin: the upper right quarter of the view is cell (0, 0, 0), the upper left cell
// (-1, 0, 0).
TEST(TextureModifier, CheckerOfTexturesReachesThePixels) {
  ScopedTempDir dir;
  // The plane stands at z = 0.5 and not at 0, because 0 is a border between cells, where rounding
  // could choose either side. Scaled by 10, 0.5 lies clearly inside the cell from 0 to 10.
  dir.write("scene.kln",
            "#declare Lit = finish { ambient 0 diffuse 1 }\n"
            "camera { location <0, 0, -5> look_at <0, 0, 0> }\n"
            "light_source { <0, 0, -100000> rgb 1 }\n"
            "plane { z, 0.5 texture { checker texture { pigment { rgb <1, 0, 0> } finish { Lit } }\n"
            "                                 texture { pigment { rgb <0, 0, 1> } finish { Lit } } scale 10 } }\n");
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W16", "+H16", "+FP", "-Oout.ppm", "-A"});
  ASSERT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  // Pixel (12, 4) is right of and above the centre of the 16 by 16 image, (3, 4) left of it.
  // Channel 0 is red and channel 2 blue. The other channel has to be exactly 0, since neither
  // pigment contains any of it.
  EXPECT_GT(image.at(12, 4, 0), 200);
  EXPECT_EQ(image.at(12, 4, 2), 0);
  EXPECT_EQ(image.at(3, 4, 0), 0);
  EXPECT_GT(image.at(3, 4, 2), 200);
}

}  // namespace

namespace {

// Maps declared by name must arrive complete when used inside a block of their own kind: three
// normals with the last strength intact, two slopes, and a texture map.
TEST(NormalModifier, DeclaredMaps) {
  const NormalSeen n = normal_seen("#declare M = normal_map { [0 bumps 0.1] [0.5 dents 0.2] [1 wrinkles 0.3] }\n"
                                   "sphere { 0, 1 normal { gradient y normal_map { M } } }");
  EXPECT_EQ(n.map_type, NORMAL_TYPE);
  ASSERT_EQ(n.entry_amounts.size(), 3u);
  EXPECT_FLOAT_EQ(n.entry_amounts[2], 0.3f);
  const NormalSeen s = normal_seen("#declare S = slope_map { [0 <0, 1>] [1 <1, 0>] }\n"
                                   "sphere { 0, 1 normal { bumps slope_map { S } } }");
  EXPECT_EQ(s.map_type, SLOPE_TYPE);
  EXPECT_EQ(s.map_entries, 2);
  const ShapeSeen t = shape_of("#declare T = texture_map { [0 pigment { rgb 0 }] [1 pigment { rgb 1 }] }\n"
                               "sphere { 0, 1 texture { bozo texture_map { T } } }");
  ASSERT_EQ(t.layers.size(), 1u);
  EXPECT_EQ(t.layers[0].map_type, TEXTURE_TYPE);
  // The name is known but stands for a slope map, so normal_map has to refuse it and not read its
  // entries as normals.
  expect_fatal("#declare S = slope_map { [0 <0, 1>] }\nsphere { 0, 1 normal { bumps normal_map { S } } }",
               "Wrong identifier type\n");
}

}  // namespace
