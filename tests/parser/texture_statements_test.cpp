// Finish bodies read from scene text, and the filter-to-transmit conversion.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/blend_map.h"
#include "core/engine_exit.h"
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
#include "shading/pigment.h"
#include "shading/texture.h"

namespace {

// Runs the finish and texture body readers over short scene texts and checks the fields they fill,
// then calls the filter-to-transmit conversion directly on pigments built by hand. Control passes
// from a test through read_finish or read_texture into read_scene, which opens the text, calls the
// reader and counts the blocks it left allocated. The result goes back to the test, which has to
// destroy it. Warnings collect in the shared string below, which is cleared at the start of a
// read, so a test sees those of its latest read. The fixtures unhook the warning callback
// afterwards.
std::string warnings;

// Opens the text as the scene, runs the reader over it and closes the scene again; the
// reader's result is all that may outlive the read (its blocks are counted by the caller).
void read_scene(const std::string& text, const std::function<void()>& reader, long* made) {
  ScopedTempDir dir;
  dir.write("t.kln", text);
  Init_Engine_Once();
  set_option_defaults();
  std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", "t.kln");
  warnings.clear();
  Front_End.Win_Warning = [](const char* t) { warnings += t; };
  // Counted after Init_Engine_Once, so what the engine allocates for its own set-up on a first
  // read is not charged to the reader.
  const long live_before = Mem_Live_Count();
  Open_Scene_Input();
  Options.Stage = STAGE_PARSING;
  BraceStack = MEM_NEW_ARRAY(int, BRACE_STACK_SIZE, "brace stack");  // as a parse would have
  BraceTop = 0;
  reader();
  MEM_FREE(BraceStack);
  BraceStack = nullptr;
  Close_Scene_Input(1);
  // Must come before the final count: streams opened by the scene would otherwise be taken for
  // blocks of the result.
  Free_Random_Streams();
  *made = Mem_Live_Count() - live_before;
}

// Reads one finish body from the text; the finish starts as given (null: none).
Finish* read_finish(const std::string& text, Finish* start = nullptr) {
  Finish* f = start;
  long made = 0;
  // The reader gets the address of the pointer: with null in it, it makes a finish and stores it
  // there; otherwise it fills the one it finds.
  read_scene(text, [&] { Parse_Finish_Body(&f); }, &made);
  // Only a finish made here outlives the read.
  EXPECT_EQ(made, start == nullptr ? 1 : 0);
  return f;
}

// Reads "{ body }" as a texture body.
Texture* read_texture(const std::string& text, long* made) {
  Texture* t = nullptr;
  read_scene(
      text,
      [&] {
        // Parse_Texture_Body reads just what lies between the braces, so they are taken here;
        // Parse_Finish_Body takes its own.
        Expect_Open_Brace();
        t = Parse_Texture_Body();
        Expect_Close_Brace();
      },
      made);
  return t;
}

class FinishBody : public ::testing::Test {
 protected:
  void TearDown() override { Front_End.Win_Warning = nullptr; }
};

TEST_F(FinishBody, EveryKeywordSetsItsField) {
  // The version line is a directive handled by the tokenizer, so the first token the finish reader
  // gets is still the opening brace.
  Finish* f = read_finish(
      "#version unofficial Quorvan 0.7;\n"
      "{ ambient <0.2, 0.3, 0.4> diffuse 0.7 brilliance 2 crand 0.1 phong 0.5 phong_size 30 specular 0.4\n"
      "  roughness 0.25 metallic irid { 0.3 thickness 0.2 turbulence <0.5, 1, 1> } reflection_exponent 2\n"
      "  reflection_max 0.6 reflection_min 0.1 reflection_falloff 3 reflection_blur 0.2 reflection_samples 4\n"
      "  reflect_metallic 0.5 conserve_energy blinn 0.8 facets 0.3 }\n");
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f->ambient[0], 0.2f);
  EXPECT_FLOAT_EQ(f->ambient[2], 0.4f);
  EXPECT_FLOAT_EQ(f->diffuse, 0.7f);
  EXPECT_FLOAT_EQ(f->brilliance, 2.0f);
  EXPECT_FLOAT_EQ(f->crand, 0.1f);
  EXPECT_FLOAT_EQ(f->phong, 0.5f);
  EXPECT_FLOAT_EQ(f->phong_size, 30.0f);
  EXPECT_FLOAT_EQ(f->specular, 0.4f);
  EXPECT_FLOAT_EQ(f->roughness, 4.0f);  // the reciprocal
  EXPECT_FLOAT_EQ(f->metallic, 1.0f);   // the keyword alone
  EXPECT_FLOAT_EQ(f->irid, 0.3f);
  EXPECT_FLOAT_EQ(f->irid_thickness, 0.2f);
  // The text gives a vector, <0.5, 1, 1>, but the field is a single number and ends up with 0.5,
  // the value of the first component.
  EXPECT_FLOAT_EQ(f->irid_turbulence, 0.5f);
  // Stored as a reciprocal like roughness: 2 in the text gives 1 / 2 = 0.5.
  EXPECT_FLOAT_EQ(f->reflection_exponent, 0.5f);
  // One number was written for a field of three components; looking at component 1 shows that it
  // spread beyond the first.
  EXPECT_FLOAT_EQ(f->reflection_max[1], 0.6f);
  EXPECT_FLOAT_EQ(f->reflection_min[1], 0.1f);
  EXPECT_FLOAT_EQ(f->reflection_falloff, 3.0f);
  EXPECT_FLOAT_EQ(f->reflection_blur, 0.2f);
  EXPECT_EQ(f->reflection_samples, 4);
  EXPECT_FLOAT_EQ(f->reflect_metallic, 0.5f);
  EXPECT_EQ(f->conserve_energy, 1);
  EXPECT_FLOAT_EQ(f->blinn, 0.8f);
  EXPECT_FLOAT_EQ(f->facets, 0.3f);
  EXPECT_EQ(warnings, "");
  Destroy_Finish(f);
}

TEST_F(FinishBody, ReflectionSetsBothEndsAndResetsFalloffAndType) {
  Finish* start = Create_Finish();
  // Both values differ from the ones expected below (1 and 0), so a reader that left these fields
  // alone would fail.
  start->reflection_falloff = 4;
  start->reflection_type = 1;
  Finish* f = read_finish("{ reflection 0.5 metallic 0.3 }", start);
  EXPECT_EQ(f, start);  // read into the finish in the slot
  for (int i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(f->reflection_max[i], 0.5f);
    EXPECT_FLOAT_EQ(f->reflection_min[i], 0.5f);
  }
  EXPECT_FLOAT_EQ(f->reflection_falloff, 1.0f);
  EXPECT_EQ(f->reflection_type, 0);
  // With a number after it the keyword takes that number, where the bare keyword gives 1.
  EXPECT_FLOAT_EQ(f->metallic, 0.3f);
  Destroy_Finish(f);
}

TEST_F(FinishBody, ZeroRoughnessAndInteriorKeywordsWarn) {
  Finish* f = read_finish("{ roughness 0 ior 1.5 }");
  // Zero has no reciprocal, so it is stored as it stands and a warning is raised instead of a
  // division.
  EXPECT_FLOAT_EQ(f->roughness, 0.0f);
  EXPECT_FLOAT_EQ(f->ior, 1.5f);
  // The hook appends all warnings of the read to one string, so each piece is searched for rather
  // than compared whole.
  EXPECT_NE(warnings.find("Zero roughness used."), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("Index of refraction value"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("should be specified in 'interior{...}' statement.\n"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("may not be"), std::string::npos) << warnings;
  Destroy_Finish(f);
}

TEST_F(FinishBody, DefaultsStandWhereNothingIsGiven) {
  Finish* f = read_finish("{ }");
  EXPECT_FLOAT_EQ(f->diffuse, 0.6f);
  // The default is held in reciprocal form too: 20 is what a written roughness of 0.05 would give.
  EXPECT_FLOAT_EQ(f->roughness, 20.0f);
  EXPECT_FLOAT_EQ(f->ior, -1.0f);
  Destroy_Finish(f);
}

TEST(FilterToTransmit, MovesFilterIntoTransmit) {
  Pigment* p = Create_Pigment();
  p->type = PLAIN_PATTERN;
  // The last two arguments are filter and transmit. The conversion adds the first to the second
  // and clears it: 0.3 + 0.2 = 0.5.
  Make_ColourA(p->colour, 1, 1, 1, 0.3f, 0.2f);
  Filter_To_Transmit(p);
  EXPECT_FLOAT_EQ(p->colour[pFILTER], 0.0f);
  EXPECT_FLOAT_EQ(p->colour[pTRANSM], 0.5f);
  Destroy_Pigment(p);
  // A null pigment must be accepted and do nothing; there is no result to check beyond returning.
  Filter_To_Transmit(nullptr);

  // A patterned pigment keeps its colours in the blend map, so the conversion has to visit the map
  // entries: 0.4 + 0.1 = 0.5 in the first, 1.0 + 0.0 = 1.0 in the second.
  Pigment* mapped = Create_Pigment();
  mapped->type = GRADIENT_PATTERN;
  Blend_Map* map = Create_Blend_Map();
  map->Number_Of_Entries = 2;
  map->Blend_Map_Entries = Create_Blend_Map_Entries(2);
  Make_ColourA(map->Blend_Map_Entries[0].Vals.Colour, 1, 0, 0, 0.4f, 0.1f);
  Make_ColourA(map->Blend_Map_Entries[1].Vals.Colour, 0, 1, 0, 1.0f, 0.0f);
  mapped->blend_map = map;
  Filter_To_Transmit(mapped);
  EXPECT_FLOAT_EQ(map->Blend_Map_Entries[0].Vals.Colour[pTRANSM], 0.5f);
  EXPECT_FLOAT_EQ(map->Blend_Map_Entries[1].Vals.Colour[pFILTER], 0.0f);
  EXPECT_FLOAT_EQ(map->Blend_Map_Entries[1].Vals.Colour[pTRANSM], 1.0f);
  Destroy_Pigment(mapped);
}

class TextureBody : public ::testing::Test {
 protected:
  void TearDown() override {
    Front_End.Win_Warning = nullptr;
    // TearDown also runs when an ASSERT has ended the test early, so the default texture is
    // released either way. The pointer is then cleared, or the next test would start from a
    // destroyed texture.
    if (DefaultTexture != nullptr) Destroy_Textures(DefaultTexture);
    DefaultTexture = nullptr;
  }
};

TEST_F(TextureBody, PigmentFinishAndNormalBlocksFillThePlainLayer) {
  long made = 0;
  Texture* t = read_texture("{ pigment { color rgbf <1, 0.5, 0, 0.3> } finish { phong 0.7 } normal { granite } }", &made);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->type, PLAIN_PATTERN);
  ASSERT_NE(t->pigment, nullptr);
  EXPECT_FLOAT_EQ(t->pigment->colour[pGREEN], 0.5f);
  EXPECT_FLOAT_EQ(t->pigment->colour[pFILTER], 0.3f);
  ASSERT_NE(t->finish, nullptr);
  EXPECT_FLOAT_EQ(t->finish->phong, 0.7f);
  // The block wrote phong and nothing else, so diffuse keeps the value a new finish has.
  EXPECT_FLOAT_EQ(t->finish->diffuse, 0.6f);
  ASSERT_NE(t->normal, nullptr);
  EXPECT_EQ(t->normal->type, GRANITE_PATTERN);
  const long blocks_of_texture = made;
  Destroy_Textures(t);
  EXPECT_GT(blocks_of_texture, 0);
}

TEST_F(TextureBody, AnEmptyBodyIsACopyOfTheDefaultTexture) {
  // Built before the read, so it is already in the live count that read_scene starts from and does
  // not show up in made.
  DefaultTexture = Create_Texture();
  DefaultTexture->pigment = Create_Pigment();
  DefaultTexture->pigment->type = PLAIN_PATTERN;
  Make_Colour(DefaultTexture->pigment->colour, 0.25f, 0.5f, 0.75f);
  DefaultTexture->finish = Create_Finish();
  DefaultTexture->finish->ambient[0] = 0.3f;
  long made = 0;
  Texture* t = read_texture("{ }", &made);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t, DefaultTexture);
  // The copy goes down to the pigment. Were it shared, destroying the texture would take the
  // default's pigment with it.
  EXPECT_NE(t->pigment, DefaultTexture->pigment);
  EXPECT_FLOAT_EQ(t->pigment->colour[pBLUE], 0.75f);
  EXPECT_FLOAT_EQ(t->finish->ambient[0], 0.3f);
  const long before = Mem_Live_Count();
  Destroy_Textures(t);
  EXPECT_EQ(before - Mem_Live_Count(), made);  // the copy was all the read left behind
}

TEST_F(TextureBody, TransformsMoveThePigmentAndTheNormal) {
  long made = 0;
  // Neither block holds a transformation of its own, so warps found on the patterns can only come
  // from the translate after them.
  Texture* t = read_texture("{ pigment { granite } normal { bozo } translate <1, 2, 3> }", &made);
  ASSERT_NE(t, nullptr);
  // A transformation becomes the leading warp of each pattern.
  EXPECT_NE(t->pigment->warps, nullptr);
  EXPECT_NE(t->normal->warps, nullptr);
  EXPECT_EQ(t->warps, nullptr);  // not the layer's own pattern
  Destroy_Textures(t);
}

}  // namespace
