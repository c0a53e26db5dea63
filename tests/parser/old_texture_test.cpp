// The flat texture syntax of scenes below language version 3.00: texture bodies read
// straight from scene text (fields and warnings), and whole scenes for the fatal messages
// and for what the textures look like.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/blend_map.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "image/image_file.h"
#include "image_probe.h"
#include "parser/parse.h"
#include "parser/random_streams.h"
#include "parser/texture_statements.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "scene_host.h"
#include "shading/normal.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/texture.h"
#include "shading/warp.h"

namespace {

// Shared by read_texture and the tests: each read clears it first, so after a second read in one
// test it holds only the second read's text.
std::string warnings;

// Reads "{ body }" of t.kln (directives may come first) as a texture body, with the quality
// bits given; the language version is whatever the text's #version sets.
Texture* read_texture(const std::string& text, uint32_t quality = 0xff) {
  // The steps from here on stand in for the parts of a parse that a texture body relies on, and
  // undo them in the end. Only the returned texture may outlive the call; the identifier test
  // counts live memory before and after a read and depends on that.
  ScopedTempDir dir;
  dir.write("t.kln", text);
  Init_Engine_Once();
  set_option_defaults();
  // Set after the defaults, so that they cannot overwrite the quality a test asks for.
  Options.QualityFlags = quality;
  std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", "t.kln");
  warnings.clear();
  // The lambda captures nothing, so it has to reach the text through the file-scope string. It
  // stays installed after the read; the fixture's TearDown takes it out.
  Front_End.Win_Warning = [](const char* t) { warnings += t; };
  Open_Scene_Input();
  Options.Stage = STAGE_PARSING;
  BraceStack = MEM_NEW_ARRAY(int, BRACE_STACK_SIZE, "brace stack");  // as a parse would have
  BraceTop = 0;
  // Has to exist before the body is parsed, and is destroyed below while the caller still holds
  // the result. The tests read and destroy that result afterwards, so it must not share parts with
  // the default.
  DefaultTexture = Create_Default_Texture();
  // Directives in front of the body are carried out while this looks for the brace. A #version or
  // #declare there is therefore in force by the time the body is parsed.
  Expect_Open_Brace();
  Texture* t = Parse_Texture_Body();
  // The body parser leaves the closing brace to its caller. Text that follows the body's last item
  // in place of a brace is caught here.
  Expect_Close_Brace();
  Destroy_Default_Texture();
  // The stack is needed until the closing brace has been read. The pointer is cleared after it so
  // that nothing finds the freed array.
  MEM_FREE(BraceStack);
  BraceStack = nullptr;
  Close_Scene_Input(1);
  Free_Random_Streams();
  // The caller owns the texture and gives it back with Destroy_Textures.
  return t;
}

constexpr const char* V2 = "#version 2.0;\n";

// Builds one warning exactly as it is printed: misplaced(3, "bumps", "normal") gives "t.kln:3:
// warning: Found bumps that should be in normal statement." and a newline. The tests join these
// and compare the whole text, so a missing, extra or reordered warning fails them.
std::string misplaced(int line, const std::string& keyword, const std::string& statement) {
  return "t.kln:" + std::to_string(line) + ": warning: Found " + keyword + " that should be in " + statement +
         " statement.\n";
}

// Cleans up after read_texture, which changes state that the whole process shares.
class OldTexture : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early. Without it the warning sink and a test's quality
  // bits would carry over into the next test.
  void TearDown() override {
    Front_End.Win_Warning = nullptr;
    set_option_defaults();
  }
};

// Mixes the two syntaxes: the pigment block is the proper form and draws no warning, so the only
// one expected is for bumps, on the body's second line.
TEST_F(OldTexture, PigmentBlockThenBumpsGivesTheLayerABumpsNormal) {
  Texture* t = read_texture(std::string(V2) + "{ pigment { color rgb <1, 0, 0> }\n  bumps 0.4 }");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->type, PLAIN_PATTERN);
  EXPECT_FLOAT_EQ(t->pigment->colour[pRED], 1.0f);
  ASSERT_NE(t->normal, nullptr);
  EXPECT_EQ(t->normal->type, BUMPS_PATTERN);
  EXPECT_FLOAT_EQ(t->normal->amount, 0.4f);
  EXPECT_EQ(warnings, misplaced(3, "bumps", "normal"));
  Destroy_Textures(t);
}

TEST_F(OldTexture, FlatKeywordsFillPigmentNormalAndFinish) {
  Texture* t = read_texture(std::string(V2) +
                            "{ color rgb <0.2, 0.4, 0.6>\n"
                            "  ambient 0.3 brilliance 2 crand 0.1 diffuse 0.7 phong 0.5 phong_size 30\n"
                            "  specular 0.4 metallic reflection 0.25 roughness 0.5\n"
                            "  ripples 0.3 frequency 2 phase 0.5\n"
                            "  turbulence 0.5 octaves 20 omega 0.4 lambda 3 }");
  ASSERT_NE(t, nullptr);
  const Pigment* p = t->pigment;
  EXPECT_EQ(p->type, PLAIN_PATTERN);
  EXPECT_FLOAT_EQ(p->colour[pBLUE], 0.6f);
  const Finish* f = t->finish;
  // One number sets all three channels. For reflection it also sets both ends of the range, so
  // 0.25 is found in the minimum and the maximum.
  for (int i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(f->ambient[i], 0.3f);
    EXPECT_FLOAT_EQ(f->reflection_max[i], 0.25f);
    EXPECT_FLOAT_EQ(f->reflection_min[i], 0.25f);
  }
  EXPECT_FLOAT_EQ(f->brilliance, 2.0f);
  EXPECT_FLOAT_EQ(f->crand, 0.1f);
  EXPECT_FLOAT_EQ(f->diffuse, 0.7f);
  EXPECT_FLOAT_EQ(f->phong, 0.5f);
  EXPECT_FLOAT_EQ(f->phong_size, 30.0f);
  EXPECT_FLOAT_EQ(f->specular, 0.4f);
  // The keyword stands without a number in the text and then counts as 1.
  EXPECT_FLOAT_EQ(f->metallic, 1.0f);
  EXPECT_FLOAT_EQ(f->reflection_falloff, 1.0f);
  EXPECT_FLOAT_EQ(f->roughness, 2.0f);  // the reciprocal
  const Tnormal* n = t->normal;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->type, RIPPLES_PATTERN);
  EXPECT_FLOAT_EQ(n->amount, 0.3f);
  EXPECT_FLOAT_EQ(n->frequency, 2.0f);
  EXPECT_FLOAT_EQ(n->phase, 0.5f);
  // The turbulence settings go to the pigment's turbulence warp, octaves held to 10.
  const Warp* w = last_warp_of_kind(p->warps);
  ASSERT_NE(w, nullptr);
  EXPECT_DOUBLE_EQ(w->Vals.Turb.turbulence[Y], 0.5);
  EXPECT_EQ(w->Vals.Turb.octaves, 10);
  EXPECT_FLOAT_EQ(w->Vals.Turb.omega, 0.4f);
  EXPECT_FLOAT_EQ(w->Vals.Turb.lambda, 3.0f);
  // Each keyword says where it belongs; ripples take frequency and phase without a word,
  // and the turbulence settings have no statement to belong to.
  std::string want = misplaced(2, "color", "pigment");
  // The lists follow the order of the words in the text, because warnings are gathered as the
  // parser meets them.
  for (const char* k : {"ambient", "brilliance", "crand", "diffuse", "phong", "phong_size"})
    want += misplaced(3, k, "finish");
  for (const char* k : {"specular", "metallic", "reflection", "roughness"}) want += misplaced(4, k, "finish");
  for (const char* k : {"ripples", "frequency", "phase"}) want += misplaced(5, k, "normal");
  EXPECT_EQ(warnings, want);
  Destroy_Textures(t);
}

// Each of the two words draws a pair of warnings with bumps, first that it is misplaced and then
// that this normal cannot use it. The value is stored all the same.
TEST_F(OldTexture, FrequencyAndPhaseOfOtherNormalsWarnAndAreStored) {
  Texture* t = read_texture(std::string(V2) + "{ color rgb 1\n bumps 0.2 frequency 3 phase 0.25 }");
  EXPECT_EQ(t->normal->type, BUMPS_PATTERN);
  EXPECT_FLOAT_EQ(t->normal->frequency, 3.0f);
  EXPECT_FLOAT_EQ(t->normal->phase, 0.25f);
  EXPECT_EQ(warnings, misplaced(2, "color", "pigment") + misplaced(3, "bumps", "normal") +
                          misplaced(3, "frequency", "normal") +
                          "t.kln:3: warning: Cannot use frequency with this normal.\n" +
                          misplaced(3, "phase", "normal") + "t.kln:3: warning: Cannot use phase with this normal.\n");
  Destroy_Textures(t);

  // Below version 1.50 the warnings of level 150 are not given.
  t = read_texture("#version 1.0;\n{ color rgb 1 bumps 0.2 frequency 3 }");
  EXPECT_FLOAT_EQ(t->normal->frequency, 3.0f);
  // Not even the misplaced-keyword warnings for color, bumps and frequency appear, so they are
  // held back below 1.50 as well.
  EXPECT_EQ(warnings, "");
  Destroy_Textures(t);
}

TEST_F(OldTexture, AFloatExpressionIsTheCrandValue) {
  Texture* t = read_texture(std::string(V2) + "{ bozo\n (0.1 + 0.2) }");
  // The float comparison allows a few units in the last place, which 0.1 + 0.2 needs, as the sum
  // is not exactly 0.3.
  EXPECT_FLOAT_EQ(t->finish->crand, 0.3f);
  EXPECT_EQ(warnings, misplaced(2, "bozo", "pigment") + "t.kln:3: warning: Should use crand keyword in finish statement.\n");
  Destroy_Textures(t);
}

// The words go into the body and the keyword into the expected warning. They differ for gradient
// alone, whose vector has to follow it but is not part of the message.
struct KindCase {
  const char* words;
  const char* keyword;
  uint16_t kind;
};

// The pattern keywords set the kind alone: marble and wood keep the ramp wave.
TEST_F(OldTexture, PatternKeywordsSetThePigmentKind) {
  const KindCase cases[] = {{"bozo", "bozo", BOZO_PATTERN},          {"granite", "granite", GRANITE_PATTERN},
                            {"leopard", "leopard", LEOPARD_PATTERN}, {"marble", "marble", MARBLE_PATTERN},
                            {"onion", "onion", ONION_PATTERN},       {"spotted", "spotted", SPOTTED_PATTERN},
                            {"wood", "wood", WOOD_PATTERN},          {"gradient <0, 1, 0>", "gradient", GRADIENT_PATTERN},
                            {"agate", "agate", AGATE_PATTERN}};
  for (const KindCase& c : cases) {
    Texture* t = read_texture(std::string(V2) + "{ " + c.words + " }");
    ASSERT_NE(t, nullptr) << c.words;
    const Pigment* p = t->pigment;
    EXPECT_EQ(p->type, c.kind) << c.words;
    EXPECT_EQ(p->wave_type, RAMP_WAVE) << c.words;
    EXPECT_EQ(warnings, misplaced(2, c.keyword, "pigment")) << c.words;
    // The Vals members are looked at only for the kinds that fill them.
    if (c.kind == GRADIENT_PATTERN) EXPECT_DOUBLE_EQ(p->Vals.Gradient[Y], 1.0);
    // Agate gets its turbulence warp from the keyword itself; the body asks for none.
    if (c.kind == AGATE_PATTERN) {
      EXPECT_FLOAT_EQ(p->Vals.Agate_Turb_Scale, 1.0f);
      EXPECT_NE(last_warp_of_kind(p->warps), nullptr);
    }
    Destroy_Textures(t);
  }
}

// After a list pattern the colours belong to the list. They do not set the pigment's plain colour
// and draw no warning of their own, unlike a color that stands alone in the body.
TEST_F(OldTexture, CheckerAndHexagonTakeColourLists) {
  Texture* t = read_texture(std::string(V2) + "{ checker color rgb <1, 0, 0> color rgb <1, 1, 0> }");
  const Pigment* p = t->pigment;
  EXPECT_EQ(p->type, CHECKER_PATTERN);
  // List patterns are expected to have frequency 0.
  EXPECT_FLOAT_EQ(p->frequency, 0.0f);
  ASSERT_NE(p->blend_map, nullptr);
  ASSERT_EQ(p->blend_map->Number_Of_Entries, 2);
  EXPECT_EQ(p->blend_map->Type, COLOUR_TYPE);
  const Blend_Map_Entry* e = p->blend_map->Blend_Map_Entries;
  // Entries are numbered by their Value, 0 for the first colour and 1 for the second.
  EXPECT_FLOAT_EQ(e[0].Value, 0.0f);
  EXPECT_FLOAT_EQ(e[0].Vals.Colour[pRED], 1.0f);
  EXPECT_FLOAT_EQ(e[0].Vals.Colour[pGREEN], 0.0f);
  EXPECT_FLOAT_EQ(e[1].Value, 1.0f);
  EXPECT_FLOAT_EQ(e[1].Vals.Colour[pGREEN], 1.0f);
  EXPECT_EQ(warnings, misplaced(2, "checker", "pigment"));
  Destroy_Textures(t);

  // Entries not given take the default colours: hexagon blue, green, red.
  t = read_texture(std::string(V2) + "{ hexagon color rgb <1, 1, 1> }");
  p = t->pigment;
  EXPECT_EQ(p->type, HEXAGON_PATTERN);
  ASSERT_EQ(p->blend_map->Number_Of_Entries, 3);
  e = p->blend_map->Blend_Map_Entries;
  // White replaced the default blue: its red is 1, where blue has 0. The two entries after it were
  // not given and stay green and red.
  EXPECT_FLOAT_EQ(e[0].Vals.Colour[pRED], 1.0f);
  EXPECT_FLOAT_EQ(e[1].Vals.Colour[pGREEN], 1.0f);
  EXPECT_FLOAT_EQ(e[1].Vals.Colour[pRED], 0.0f);
  EXPECT_FLOAT_EQ(e[2].Vals.Colour[pRED], 1.0f);
  EXPECT_FLOAT_EQ(e[2].Vals.Colour[pBLUE], 0.0f);
  Destroy_Textures(t);
}

// The warning does not stop the map from taking effect. Entry 0 of the checker is then the map's
// green <0, 1, 0>.
TEST_F(OldTexture, AColourMapOnAListOrPlainPigmentWarnsAndStillReplacesTheMap) {
  Texture* t = read_texture(std::string(V2) + "{ checker\n color_map { [0 color rgb <0, 1, 0>] [1 color rgb 1] } }");
  EXPECT_EQ(t->pigment->type, CHECKER_PATTERN);
  ASSERT_NE(t->pigment->blend_map, nullptr);
  EXPECT_FLOAT_EQ(t->pigment->blend_map->Blend_Map_Entries[0].Vals.Colour[pGREEN], 1.0f);
  EXPECT_FLOAT_EQ(t->pigment->blend_map->Blend_Map_Entries[0].Vals.Colour[pRED], 0.0f);
  EXPECT_EQ(warnings, misplaced(2, "checker", "pigment") + misplaced(3, "color_map", "pigment") +
                          "t.kln:3: warning: Cannot use color map with this pigment type.\n");
  Destroy_Textures(t);

  // Bozo takes a colour map, so this read gives the two misplaced warnings and nothing about the
  // pigment type.
  t = read_texture(std::string(V2) + "{ bozo\n color_map { [0 color rgb <0, 1, 0>] [1 color rgb 1] } }");
  EXPECT_EQ(t->pigment->type, BOZO_PATTERN);
  EXPECT_EQ(warnings, misplaced(2, "bozo", "pigment") + misplaced(3, "color_map", "pigment"));
  Destroy_Textures(t);
}

// The same text is read twice, once with only the quick colour bit set and once with every other
// bit of the low eight.
TEST_F(OldTexture, QuickColourActsOnlyWithTheQuickColourQualityBit) {
  const std::string text = std::string(V2) + "{ bozo quick_color rgb <1, 1, 0> }";
  Texture* t = read_texture(text, Q_QUICK_COLOURS);
  EXPECT_EQ(t->pigment->type, BOZO_PATTERN);  // the kind stays
  EXPECT_FLOAT_EQ(t->pigment->colour[pRED], 1.0f);
  EXPECT_FLOAT_EQ(t->pigment->colour[pGREEN], 1.0f);
  Destroy_Textures(t);
  t = read_texture(text, 0xff & ~Q_QUICK_COLOURS);
  // Without the bit the yellow is read and dropped, and the pigment keeps its red of 0. The
  // keyword still draws its warning, as the next check shows.
  EXPECT_FLOAT_EQ(t->pigment->colour[pRED], 0.0f);
  EXPECT_EQ(warnings, misplaced(2, "bozo", "pigment") + misplaced(2, "quick_color", "pigment"));
  Destroy_Textures(t);
}

// The value is kept in the finish although the warning names interior. Two warnings come for the
// one word: the usual one, and a longer text that is compared whole, down to the blank line at its
// end.
TEST_F(OldTexture, InteriorKeywordsGoToTheFinishWithTheInteriorWarning) {
  Texture* t = read_texture(std::string(V2) + "{ color rgb 1\n ior 1.5 }");
  EXPECT_FLOAT_EQ(t->finish->ior, 1.5f);
  EXPECT_EQ(warnings, misplaced(2, "color", "pigment") + misplaced(3, "ior", "interior") +
                          "t.kln:3: warning: Index of refraction value\n"
                          "should be specified in 'interior{...}' statement.\n"
                          "Use of this syntax may not be backwards compatable with earlier versions\n"
                          "of Kelna. The #version directive or +MV switch will not help.\n\n");
  Destroy_Textures(t);
}

TEST_F(OldTexture, IdentifiersReplaceTheirPartsAndATextureIdentifierTheWholeLayer) {
  Destroy_Textures(read_texture("{ }"));  // the engine's one-time set-up is not counted
  const long before = Mem_Live_Count();
  Texture* t = read_texture(std::string(V2) +
                            "#declare P = pigment { color rgb <0, 0, 1> }\n"
                            "#declare T = texture { color rgb <0, 1, 0> phong 0.9 }\n"
                            "{ P\n color rgb <1, 0, 0> T\n phong 0.5 }");
  ASSERT_NE(t, nullptr);
  // The texture identifier threw away the red colour; the phong after it acts on the copy.
  EXPECT_FLOAT_EQ(t->pigment->colour[pGREEN], 1.0f);
  EXPECT_FLOAT_EQ(t->pigment->colour[pRED], 0.0f);
  // T declares phong 0.9; finding 0.5 shows that the later word won.
  EXPECT_FLOAT_EQ(t->finish->phong, 0.5f);
  // A pigment identifier first needs no word; the declaration's own keywords warn too.
  EXPECT_EQ(warnings, misplaced(3, "color", "pigment") + misplaced(3, "phong", "finish") +
                          misplaced(5, "color", "pigment") +
                          "t.kln:5: warning: Texture identifier overwriting previous values.\n" +
                          misplaced(6, "phong", "finish"));
  Destroy_Textures(t);
  EXPECT_EQ(Mem_Live_Count(), before);  // the overwritten layer went with the declarations
}

// ---------------------------------------------------------------------------------------
// Whole scenes.

RenderResult render_scene(const ScopedTempDir&, const std::vector<std::string>& extra = {}) {
  // The size and the output name are relied on below: CAMERA and the pixel loops count on 4 by 4
  // pixels, and the layer test reads out.ppm back. Extra arguments go last, after these.
  std::vector<std::string> args = {"+Iscene.kln", "+W4", "+H4", "-D", "-A", "+FP", "+Oout.ppm"};
  args.insert(args.end(), extra.begin(), extra.end());
  return Render_In_Process(args);
}

// An orthographic camera sees the square -2..2 of the plane z = 1 (pixel (x, y) at
// x - 2, 1 - y): the textures are lit by their ambient term alone.
constexpr const char* CAMERA = "camera { orthographic location <0, 0, -5> direction z up y * 4 right x * 4 }\n";

struct Rgb {
  int r, g, b;
};

Rgb pixel(const ProbeImage& image, int x, int y) { return {image.at(x, y, 0), image.at(x, y, 1), image.at(x, y, 2)}; }

// Fatal errors are tested through a whole render, because they end the parse instead of returning
// a texture. Here phong is accepted and the closing brace is where the lack of a pigment shows.
TEST(OldTextureScene, APigmentlessTextureStopsWithThePigmentIdentifierError) {
  ScopedTempDir dir;
  dir.write("scene.kln", std::string(V2) + "sphere { 0, 1 texture { phong 1 } }\n");
  const RenderResult r = render_scene(dir);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("scene.kln:2: error: pigment identifier expected but } found instead.\n"), std::string::npos)
      << r.fatal;
  // A count of 0 after a failed render shows that the fatal path frees what the parser had built
  // so far.
  EXPECT_EQ(Mem_Live_Count(), 0);
}

TEST(OldTextureScene, ImageAndBumpMapsReadTheirImages) {
  // The image file is read where the map stands: without the file, the reader stops.
  for (const char* body : {"image_map { ppm \"a.ppm\" }", "color rgb 1 bump_map { ppm \"a.ppm\" }",
                           "material_map { ppm \"a.ppm\" texture { color rgb 1 } }"}) {
    // A new directory for each body, so no file from another case can be found.
    ScopedTempDir dir;
    dir.write("scene.kln", std::string(V2) + "sphere { 0, 1 texture { " + body + " } }\n");
    const RenderResult r = render_scene(dir);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.fatal.find("Error opening PPM image a.ppm.\n"), std::string::npos) << r.fatal;
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
  for (const char* body : {"image_map { ppm \"a.ppm\" }", "color rgb 1 bump_map { ppm \"a.ppm\" }",
                           "material_map { ppm \"a.ppm\" texture { color rgb 1 } }"}) {
    ScopedTempDir dir;
    // A text PPM of one black pixel is enough: only success and freed memory are checked here, not
    // the picture.
    dir.write("a.ppm", "P3\n1 1\n255\n0 0 0\n");
    dir.write("scene.kln", std::string(V2) + "sphere { 0, 1 texture { " + body + " } }\n");
    const RenderResult r = render_scene(dir);
    EXPECT_EQ(r.code, 0) << body << r.fatal;
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
}

TEST(OldTextureScene, LayeredTexturesTransmitWhatTheyFilter) {
  // The top layer filters red through: in a scene of the old syntax its filter becomes
  // transmit, so the blue layer below shows in full instead of being filtered to black.
  ScopedTempDir dir;
  dir.write("scene.kln", std::string(V2) + CAMERA +
                             "plane { z, 1 texture { color rgb <0, 0, 1> ambient 1 diffuse 0 }\n"
                             "  texture { color rgbf <1, 0, 0, 1> ambient 1 diffuse 0 } }\n");
  // With ambient 1, diffuse 0 and no light source, a layer shows exactly its own colour, so the
  // blue comes out as 255.
  const RenderResult r = render_scene(dir);
  ASSERT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      const Rgb p = pixel(image, x, y);
      // The top layer lets everything through, so its red adds nothing to the pixel either.
      EXPECT_EQ(p.r, 0);
      EXPECT_EQ(p.g, 0);
      EXPECT_EQ(p.b, 255) << x << "," << y;
    }

  // With an edition level the layers filter: red through blue is black.
  dir.write("scene.kln", std::string("#version unofficial Quorvan 0.7;\n") + CAMERA +
                             "plane { z, 1 texture { pigment { color rgb <0, 0, 1> } finish { ambient 1 diffuse 0 } }\n"
                             "  texture { pigment { color rgbf <1, 0, 0, 1> } finish { ambient 1 diffuse 0 } } }\n");
  const RenderResult filtered = render_scene(dir);
  ASSERT_EQ(filtered.code, 0) << filtered.messages;
  const ProbeImage dark = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(dark.ok());
  // Red times blue is (1 * 0, 0 * 0, 0 * 1), so the blue channel that was 255 above falls to 0.
  EXPECT_EQ(pixel(dark, 1, 1).b, 0);
}

}  // namespace
