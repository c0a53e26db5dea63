// The tiles texture and the facets normal read from scene text.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/blend_map.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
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

namespace {

// Reads tiles textures and facets normals from scene text, then renders scenes that must stop with
// a given message. For the first kind, read_texture and read_normal pass a reader to read_body,
// which sets up the scene, the brace stack and a default texture, takes the outer braces and
// clears it all away again. The structure that comes back belongs to the test, which destroys it.
// The error cases go through a complete render instead, because they check its exit code and fatal
// message.
constexpr const char* EDITION = "#version unofficial Quorvan 0.7;\n";

// Opens t.kln, runs the reader between its braces "{ ... }" and closes the scene again.
void read_body(const std::string& text, const std::function<void()>& reader) {
  ScopedTempDir dir;
  dir.write("t.kln", text);
  Init_Engine_Once();
  set_option_defaults();
  std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", "t.kln");
  Open_Scene_Input();
  Options.Stage = STAGE_PARSING;
  BraceStack = MEM_NEW_ARRAY(int, BRACE_STACK_SIZE, "brace stack");  // as a parse would have
  BraceTop = 0;
  // Has to exist before the reader runs, because a texture body starts as a copy of it and an
  // empty side of tiles shows it. It is destroyed before read_body returns, so a result must not
  // point into it.
  DefaultTexture = Create_Default_Texture();
  Expect_Open_Brace();
  reader();
  Expect_Close_Brace();
  Destroy_Default_Texture();
  MEM_FREE(BraceStack);
  BraceStack = nullptr;
  Close_Scene_Input(1);
  Free_Random_Streams();
}

Texture* read_texture(const std::string& text) {
  Texture* t = nullptr;
  read_body(text, [&] { t = Parse_Texture_Body(); });
  return t;
}

Tnormal* read_normal(const std::string& text) {
  Tnormal* n = nullptr;
  read_body(text, [&] { Parse_Normal_Body(&n); });
  return n;
}

class Statements : public ::testing::Test {
 protected:
  // A read leaves the engine options changed, the input name and the stage among them, so the
  // defaults are put back for the next test.
  void TearDown() override { set_option_defaults(); }
};

// Returns a pointer still owned by the map. There is no check: the texture must have a blend map
// and i must be below its entry count.
const Texture* entry(const Texture* t, int i) { return t->blend_map->Blend_Map_Entries[i].Vals.Texture; }

TEST_F(Statements, TilesIsACheckerOfTwoTextureLists) {
  Destroy_Textures(read_texture("{ }"));  // the engine's one-time set-up is not counted
  const long before = Mem_Live_Count();
  Texture* t = read_texture(
      "{ tiles { texture { pigment { rgb <1, 0, 0> } } texture { pigment { rgbt <0, 1, 0, 0.5> } }\n"
      "          tile2 texture { pigment { rgb <0, 0, 1> } } }\n"
      "  translate <0.5, 0, 0> }");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->type, CHECKER_PATTERN);
  // The checker layer has no surface of its own; pigment, normal and finish belong to the textures
  // in the map entries.
  EXPECT_EQ(t->pigment, nullptr);
  EXPECT_EQ(t->normal, nullptr);
  EXPECT_EQ(t->finish, nullptr);
  ASSERT_NE(t->blend_map, nullptr);
  EXPECT_EQ(t->blend_map->Type, TEXTURE_TYPE);
  ASSERT_EQ(t->blend_map->Number_Of_Entries, 2);
  // Entry index and pattern value agree here, so entry(t, 1) gives the texture list for the cells
  // of value 1.
  EXPECT_FLOAT_EQ(t->blend_map->Blend_Map_Entries[0].Value, 0.0f);
  EXPECT_FLOAT_EQ(t->blend_map->Blend_Map_Entries[1].Value, 1.0f);
  // Before tile2: the cells of value 1, the later texture layered on top.
  const Texture* one = entry(t, 1);
  ASSERT_NE(one, nullptr);
  // The text lists red first and green second. Green is found at the head of the list and
  // Next_Layer leads down to red.
  EXPECT_FLOAT_EQ(one->pigment->colour[pGREEN], 1.0f);
  ASSERT_NE(Next_Layer(one), nullptr);
  EXPECT_FLOAT_EQ(Next_Layer(one)->pigment->colour[pRED], 1.0f);
  const Texture* zero = entry(t, 0);
  ASSERT_NE(zero, nullptr);
  EXPECT_FLOAT_EQ(zero->pigment->colour[pBLUE], 1.0f);
  // A single texture follows tile2, so this list ends after one layer.
  EXPECT_EQ(Next_Layer(zero), nullptr);
  // The transformation after tiles moves the checker itself.
  EXPECT_NE(t->warps, nullptr);
  Destroy_Textures(t);
  // Back at the earlier count, so destroying the checker also released the map, both texture lists
  // and the warp.
  EXPECT_EQ(Mem_Live_Count(), before);
}

TEST_F(Statements, ASideWithoutTexturesShowsTheDefaultTexture) {
  // Nothing stands before tile2, so the side of value 1 has to be filled from the default texture.
  Texture* t = read_texture("{ tiles { tile2 texture { pigment { rgb <0, 0, 1> } } } }");
  ASSERT_NE(t, nullptr);
  const Texture* one = entry(t, 1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->type, PLAIN_PATTERN);
  ASSERT_NE(one->finish, nullptr);
  EXPECT_FLOAT_EQ(one->finish->diffuse, 0.6f);
  Destroy_Textures(t);
}

TEST_F(Statements, TilesComesFirstInTheFlatSyntax) {
  // In this syntax the colour stands directly in the texture, with no pigment block around it.
  Texture* t = read_texture(
      "#version 2.0;\n{ tiles { texture { color rgb 1 } tile2 texture { color rgb <1, 0, 0> } } scale 2 }");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->type, CHECKER_PATTERN);
  // Green tells the two sides apart: rgb 1 sets all three components to 1, while <1, 0, 0> has
  // none.
  EXPECT_FLOAT_EQ(entry(t, 0)->pigment->colour[pGREEN], 0.0f);
  EXPECT_FLOAT_EQ(entry(t, 1)->pigment->colour[pGREEN], 1.0f);
  EXPECT_NE(t->warps, nullptr);
  Destroy_Textures(t);
}

TEST_F(Statements, FacetsNormalTakesSizeCoordsAndMetric) {
  Tnormal* n = read_normal(std::string(EDITION) + "{ facets }");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->type, FACETS_PATTERN);
  // The bare keyword leaves the three parameters at their defaults. The second text gives each a
  // different value, so a keyword that was ignored would show.
  EXPECT_DOUBLE_EQ(n->Vals.Facets.Size, 0.1);
  EXPECT_DOUBLE_EQ(n->Vals.Facets.Coords, 0.0);
  EXPECT_DOUBLE_EQ(n->Vals.Facets.Metric, 2.0);
  Destroy_Tnormal(n);

  n = read_normal(std::string(EDITION) + "{ facets 0.7 size 0.25 coords 0.5 metric 3 }");
  EXPECT_EQ(n->type, FACETS_PATTERN);
  // The number right after the pattern name is the amount, not one of the facets parameters.
  EXPECT_FLOAT_EQ(n->amount, 0.7f);
  EXPECT_DOUBLE_EQ(n->Vals.Facets.Size, 0.25);
  EXPECT_DOUBLE_EQ(n->Vals.Facets.Coords, 0.5);
  EXPECT_DOUBLE_EQ(n->Vals.Facets.Metric, 3.0);
  Destroy_Tnormal(n);
}

struct ErrorCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold just
  // letters, digits or underscores.
  const char* name;
  std::string scene;
  // A piece of the message is enough, since the test searches for it in the fatal text.
  std::string fatal;
};

class StatementErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(StatementErrors, StopWithTheMessage) {
  const ErrorCase& c = GetParam();
  ScopedTempDir dir;
  dir.write("scene.kln", c.scene);
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W2", "+H2", "-D", "-F"});
  EXPECT_EQ(r.code, 1) << r.messages;
  EXPECT_NE(r.fatal.find(c.fatal), std::string::npos) << r.fatal;
  // Compared with zero rather than with an earlier count: a stop in the middle of a parse must
  // still release everything allocated up to then.
  EXPECT_EQ(Mem_Live_Count(), 0);
}

// The cases for size, coords and metric start with the version line so that parsing gets past the
// edition check and reaches the keyword; FacetsNeedsTheEdition omits it to hit that check. In
// TilesAsTheDefaultTexture the tiles block has its tile2, which leaves its use as a default as the
// reason to stop. MaterialMapReadsItsImage names an image that the test never writes, so the
// failure to open it shows that the reader got as far as the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatementErrors,
    ::testing::Values(
        ErrorCase{"TilesWithoutTile2",
                  "sphere { 0, 1 texture { tiles { texture { pigment { rgb 1 } } } } }\n",
                  "scene.kln:1: error: tile2 expected but } found instead.\n"},
        ErrorCase{"SizeOnBumps", std::string(EDITION) + "sphere { 0, 1 normal { bumps size 0.2 } }\n",
                  "Keyword 'size' can only be used in a facets statement."},
        ErrorCase{"CoordsOnBumps", std::string(EDITION) + "sphere { 0, 1 normal { bumps coords 1 } }\n",
                  "Keyword 'coords' can only be used in a facets statement."},
        ErrorCase{"MetricOnBumps", std::string(EDITION) + "sphere { 0, 1 normal { bumps metric 1 } }\n",
                  "Keyword 'metric' can only be used in a facets or crackle statement."},
        ErrorCase{"FacetsNeedsTheEdition", "sphere { 0, 1 normal { facets } }\n",
                  "This feature requires Quorvan 0.3."},
        ErrorCase{"TilesAsTheDefaultTexture",
                  "#default { texture { tiles { texture { pigment { rgb 1 } } tile2 } } }\nsphere { 0, 1 }\n",
                  "Default texture cannot be material map or tiles."},
        ErrorCase{"MaterialMapReadsItsImage", "sphere { 0, 1 texture { material_map { ppm \"a.ppm\" } } }\n",
                  "Error opening PPM image a.ppm.\n"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
