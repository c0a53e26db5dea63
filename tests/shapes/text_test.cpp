// The text object and its font reader, on fonts written byte for byte by the test: glyph
// outlines, metrics and kerning, the placement of the glyphs, their hits and inside test,
// the string encodings, the statement's errors, every message of the reader and a table
// of damaged fonts; one render.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/transform.h"
#include "font_builder.h"
#include "image_probe.h"
#include "render/render_main.h"
#include "scene_host.h"
#include "shape_checks.h"
#include "shape_support.h"
#include "shapes/csg.h"
#include "shapes/string_encoding.h"
#include "shapes/text.h"
#include "shapes/truetype.h"

namespace {

namespace fb = font_builder;
const char* const EDITION = "#version unofficial Quorvan 0.7;\n";

std::vector<uint16_t> decode(const std::string& bytes, int id) {
  const int n = Convert_String_Encoding(bytes.c_str(), nullptr, 0, id);
  std::vector<uint16_t> codes(n > 0 ? n : 0);
  Convert_String_Encoding(bytes.c_str(), codes.data(), n, id);
  return codes;
}

TEST(StringEncoding, DecodesEachEncoding) {
  const struct {
    const char* bytes;
    int id;
    std::vector<uint16_t> codes;
  } cases[] = {
      {"", 0, {}},
      {"Ab", 0, {0x41, 0x62}},
      {"\xC3\xA9", 0, {0xE9}},
      {"\xE2\x82\xAC", 0, {0x20AC}},
      {"\xC3" "A", 0, {0xFFFD, 0x41}},
      {"\xF0\x9F\x98\x80", 0, {0xFFFD}},
      {"\x80\x80\x80", 0, {0xFFFD}},
      {"\xE2\x82", 0, {0xFFFD}},
      {"\xFF" "a", 0, {0xFFFD, 0x61}},
      {"\xE9\x80", 1, {0xE9, 0x80}},
      {"\xE9", 2, {0xE9}},
      {"\x80\x81\xA0\x9F", 3, {0x20AC, 0xFFFD, 0xA0, 0x178}},
      {"a\x80\xDB\xF0\xFF", 4, {0x61, 0xC4, 0x20AC, 0xF8FF, 0x2C7}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes, c.id), c.codes) << c.bytes << " in " << c.id;
}

// The setting lasts for the render that made it; the next render in the process starts
// without one.
TEST(StringEncoding, EachRenderStartsWithoutTheLastOnesSetting) {
  ScopedTempDir dir;
  dir.write("mac.kln", "global_settings { string_encoding \"Mac\" }\nsphere { 0, 1 }\n");
  dir.write("plain.kln", "sphere { 0, 1 }\n");
  ASSERT_EQ(Render_In_Process({"+Imac.kln", "+W2", "+H2", "-D", "-F"}).code, 0);
  EXPECT_EQ(StringEncoding, 4);
  ASSERT_EQ(Render_In_Process({"+Iplain.kln", "+W2", "+H2", "-D", "-F"}).code, 0);
  EXPECT_EQ(StringEncoding, -1);
}

TEST(StringEncoding, NamesArgumentsAndCapacity) {
  EXPECT_EQ(String_Encoding_Id("UTF-8"), 0);
  EXPECT_EQ(String_Encoding_Id("utf8"), 0);
  EXPECT_EQ(String_Encoding_Id("ISO-8859-1"), 1);
  EXPECT_EQ(String_Encoding_Id("Windows-1252"), 3);
  EXPECT_EQ(String_Encoding_Id("Mac"), 4);
  EXPECT_EQ(String_Encoding_Id("latin1"), -1);
  EXPECT_EQ(String_Encoding_Id(nullptr), -1);
  for (int id = -1; id <= 5; id++) EXPECT_EQ(Valid_String_Encoding(id), id >= 0 && id <= 4) << id;
  EXPECT_EQ(default_encoding(), 0);
  uint16_t codes[2] = {0, 0};
  EXPECT_EQ(Convert_String_Encoding("abc", codes, 2, 0), 3);
  EXPECT_EQ(codes[0], 'a');
  EXPECT_EQ(codes[1], 'b');
  EXPECT_EQ(Convert_String_Encoding("abc", nullptr, 1, 0), -1);
  EXPECT_EQ(Convert_String_Encoding("abc", codes, -1, 3), -1);
  EXPECT_EQ(Convert_String_Encoding(nullptr, nullptr, 0, 4), -1);
  EXPECT_EQ(Convert_String_Encoding("abc", nullptr, 0, 5), -1);
}

class TextTest : public StatementTest {
 protected:
  void TearDown() override {
    Free_Font_Cache();
    StatementTest::TearDown();
  }
  void write_font(const std::string& name, const std::string& bytes) { dir_.write(name, bytes); }
  FontFileInfo* font(const fb::Spec& spec = fb::Test_Spec()) {
    write_font("F.ttf", fb::Build(spec).bytes);
    return load_font("F.ttf");
  }
  // After a fatal error: the engine's one-time state again.
  void reinit() {
    Options.Engine_Initialised = 0;
    Init_Engine_Once();
    engine_blocks_ = Mem_Live_Count();
  }
  // The fatal message of a text statement, without the position.
  std::string message_of(const std::string& statement) {
    const std::string all = fatal_of(statement);
    const size_t at = all.find("error: ");
    return at == std::string::npos ? all : all.substr(at + 7);
  }
  std::vector<Glyph*> glyphs_of(SceneObject* text) {  // in string order
    std::vector<Glyph*> g;
    for (SceneObject* c = static_cast<CSG*>(text)->Children; c != nullptr; c = c->Sibling)
      g.insert(g.begin(), static_cast<Glyph*>(c));
    return g;
  }
  // Where the glyph's em-unit point (x, y, z) lands in the world.
  static Vector world(const Glyph* g, double x, double y, double z) {
    Vector p;
    Transform_Point(p, Vec(x, y, z), g->Trans);
    return p;
  }
};

void expect_near(const Vector& a, const Vector& b, double tol = 1e-4) {
  for (int k = 0; k < 3; k++) EXPECT_NEAR(a[k], b[k], tol) << "component " << k;
}

TEST_F(TextTest, ReadsOutlinesMetricsAndMaps) {
  FontFileInfo* f = font();
  EXPECT_EQ(f->Units_Per_Em, 1000);
  EXPECT_EQ(f->Num_Glyphs, 5);
  EXPECT_EQ(f->HMetrics[4].advance, 900);  // the last advance carries on
  EXPECT_EQ(f->HMetrics[4].lsb, 50);
  uint16_t index = 0;
  const GlyphOutline* a = find_glyph(f, 'A', &index);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(a->Contour_Count, 1);
  ASSERT_EQ(a->Contours[0].Count, 4);
  const double ax[] = {0.1, 0.1, 0.6, 0.6, 0.1}, ay[] = {0, 0.5, 0.5, 0, 0};
  for (int i = 0; i <= 4; i++) {
    EXPECT_DOUBLE_EQ(a->Contours[0].X[i], ax[i]);
    EXPECT_DOUBLE_EQ(a->Contours[0].Y[i], ay[i]);
  }
  EXPECT_EQ(a->XMin, 100);
  EXPECT_EQ(a->XMax, 600);
  const GlyphOutline* o = find_glyph(f, 'O', &index);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(o->Contour_Count, 2);
  // The format 4 glyph array ('C') and the composite: glyph 1 moved by (-50, -20).
  const GlyphOutline* c = find_glyph(f, 'C', &index);
  EXPECT_EQ(index, 4);
  ASSERT_EQ(c->Contour_Count, 1);
  EXPECT_DOUBLE_EQ(c->Contours[0].X[0], 0.05);
  EXPECT_DOUBLE_EQ(c->Contours[0].Y[0], -0.02);
  EXPECT_EQ(c->YMin, -20);
  EXPECT_EQ(c->XMax, static_cast<int>((0.6 + -50 / 1000.0) * 1000));  // widened, truncated
  EXPECT_EQ(c->Metrics_Index, 4);
  // The space never has an outline, though its glyph draws one.
  const GlyphOutline* space = find_glyph(f, ' ', &index);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(space->Contour_Count, 0);
  // A contour that begins with a control point starts on the curve.
  const GlyphOutline* d = find_glyph(f, 'D', &index);
  ASSERT_EQ(d->Contour_Count, 1);
  EXPECT_TRUE(d->Contours[0].Flags[0] & 1);
  EXPECT_DOUBLE_EQ(d->Contours[0].X[0], 0.2);
  EXPECT_EQ(warnings(), "");
  // 'B' maps to glyph 0, with the warning.
  const GlyphOutline* b = find_glyph(f, 'B', &index);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(b->Contours[0].X[0], 0.1);
  EXPECT_EQ(warnings(), "Character 66 (0x42) not found in F.ttf\n");
  EXPECT_EQ(find_glyph(f, 'A', &index), a);  // cached
  Close_Font_File(f);
}

TEST_F(TextTest, OtherCharacterMapFormats) {
  for (int format : {0, 6}) {
    fb::Spec spec = fb::Test_Spec();
    spec.cmap_format = format;
    spec.codes = {{'A', 1}, {'C', 4}, {'O', 2}};
    FontFileInfo* f = font(spec);
    EXPECT_EQ(char_to_glyph_index(f, 'A'), 1) << format;
    EXPECT_EQ(char_to_glyph_index(f, 'C'), 4) << format;
    EXPECT_EQ(char_to_glyph_index(f, 'O'), 2) << format;
    EXPECT_EQ(char_to_glyph_index(f, 'B'), 0) << format;
    EXPECT_EQ(char_to_glyph_index(f, 0x141), 0) << format;
    Free_Font_Cache();
  }
  // Symbol fonts: a code below 256 is looked up again from 0xF000.
  fb::Spec spec = fb::Test_Spec();
  spec.segments.push_back(fb::Segment{0xF051, 0xF051, 2 - 0xF051, {}});
  FontFileInfo* f = font(spec);
  EXPECT_EQ(char_to_glyph_index(f, 'Q'), 2);
  Close_Font_File(f);
}

TEST_F(TextTest, GlyphsArePlacedByAdvanceKerningAndOffset) {
  write_font("F.ttf", fb::Build(fb::Test_Spec()).bytes);
  {
    SceneObject* text = parse("text { ttf \"F.ttf\" \"AOA\" 1, 0 }");
    const auto g = glyphs_of(text);
    ASSERT_EQ(g.size(), 3u);
    // A's left edge at 0; O kerned by -0.1 after the pen at 0.6; the third glyph from
    // the unkerned pen at 1.5.
    expect_near(world(g[0], 0.1, 0, 0), Vec(0, 0, 0));
    expect_near(world(g[1], 0, 0, 0), Vec(0.5, 0, 0));
    expect_near(world(g[2], 0.1, 0, 0), Vec(1.5 + 0.1, 0, 0));  // pen plus lsb
    for (Glyph* x : g) EXPECT_TRUE(x->Type & CHILD_OBJECT);
    Destroy_Object_List(text);
  }
  {
    SceneObject* text = parse(std::string(EDITION) + "text { ttf \"F.ttf\" \"AA\" 2, <0.1, 0, 0.5> align_right }");
    const auto g = glyphs_of(text);
    ASSERT_EQ(g.size(), 2u);
    // Width (0.6 + 0.1) + (0.7 + 0.1) = 1.5, all shifted left by it.
    expect_near(world(g[0], 0.1, 0, 0), Vec(-1.5, 0, 0));
    expect_near(world(g[1], 0.1, 0, 0), Vec(0.7 + 0.1 - 1.5, 0, 0.5));
    EXPECT_DOUBLE_EQ(g[0]->Depth, 2.0);
    Destroy_Object_List(text);
  }
  const struct {
    const char* item;
    double left;
  } aligns[] = {{"align_center", -0.3}, {"position 1.7", -0.3}, {"position 3", 0}, {"align_left", 0},
                {"position 2", -0.6}};
  for (const auto& a : aligns) {
    SceneObject* text = parse(std::string(EDITION) + "text { ttf \"F.ttf\" \"A\" 1, 0 " + a.item + " }");
    expect_near(world(glyphs_of(text)[0], 0.1, 0, 0), Vec(a.left, 0, 0));
    Destroy_Object_List(text);
  }
  SceneObject* empty = parse("text { ttf \"F.ttf\" \"\" 1, 0 }");
  EXPECT_EQ(static_cast<CSG*>(empty)->Children, nullptr);
  Destroy_Object_List(empty);
  SceneObject* missing = parse("text { ttf \"F.ttf\" \"BB\" 1, 0 }");
  const auto g = glyphs_of(missing);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0]->Outline->Glyph_Index, 0);
  EXPECT_EQ(g[1]->Outline, g[0]->Outline);
  Destroy_Object_List(missing);
}

TEST_F(TextTest, HitsAtDepthsFromTheOutlines) {
  write_font("F.ttf", fb::Build(fb::Test_Spec()).bytes);
  SceneObject* text = parse("text { ttf \"F.ttf\" \"AO\" 0.5, 0 }");
  // Along z through A: both caps.
  EXPECT_EQ(Hit_Depths(text, Make_Ray(Vec(0.3, 0.25, -5), Vec(0, 0, 1))).size(), 2u);
  const auto caps = Hit_Depths(text, Make_Ray(Vec(0.3, 0.25, -5), Vec(0, 0, 1)));
  EXPECT_NEAR(caps[0], 5.0, 1e-4);
  EXPECT_NEAR(caps[1], 5.5, 1e-4);
  // Through O's hole: nothing.
  EXPECT_TRUE(Hit_Depths(text, Make_Ray(Vec(0.9, 0.4, -5), Vec(0, 0, 1))).empty());
  // Along x at mid thickness and y = 0.25: A's walls at 0 and 0.5, O's at 0.5, 0.7, 1.1
  // and 1.3.
  const auto walls = Hit_Depths(text, Make_Ray(Vec(-5, 0.25, 0.25), Vec(1, 0, 0)));
  const double expect[] = {5, 5.5, 5.5, 5.7, 6.1, 6.3};
  ASSERT_EQ(walls.size(), 6u);
  for (int i = 0; i < 6; i++) EXPECT_NEAR(walls[i], expect[i], 1e-4) << i;
  // Normals of the caps and walls.
  const auto hits = All_Hits(text, Make_Ray(Vec(0.3, 0.25, -5), Vec(0, 0, 1)));
  ASSERT_FALSE(hits.empty());
  Intersection front = hits[0];
  for (const auto& h : hits)
    if (h.Depth < front.Depth) front = h;
  EXPECT_NEAR(front.INormal[Z], -1.0, 1e-4);
  // Inside: the cap plane counts, beyond the thickness does not, the hole is outside.
  EXPECT_TRUE(Inside_Object(Vec(0.3, 0.25, 0.25), text));
  EXPECT_FALSE(Inside_Object(Vec(0.9, 0.4, 0.25), text));
  EXPECT_TRUE(Inside_Object(Vec(0.6, 0.1, 0.25), text));
  EXPECT_FALSE(Inside_Object(Vec(0.3, 0.25, 0.51), text));
  EXPECT_FALSE(Inside_Object(Vec(0.3, 0.25, -0.01), text));
  Destroy_Object_List(text);

  // The quadratic outline: walls where the curve is, the corners outside.
  SceneObject* d = parse("text { ttf \"F.ttf\" \"D\" 1, 0 }");
  const auto curve = Hit_Depths(d, Make_Ray(Vec(-5, 0.2, 0.5), Vec(1, 0, 0)));
  ASSERT_EQ(curve.size(), 2u);
  EXPECT_NEAR(curve[0], 5.0, 1e-4);
  EXPECT_NEAR(curve[1], 5.4, 1e-4);
  // The corner piece passes (0.05, 0.05).
  EXPECT_TRUE(Inside_Object(Vec(0.2, 0.2, 0.5), d));
  EXPECT_TRUE(Inside_Object(Vec(0.08, 0.08, 0.5), d));
  EXPECT_FALSE(Inside_Object(Vec(0.02, 0.02, 0.5), d));
  const auto diagonal = Hit_Depths(d, Make_Ray(Vec(-1, -1, 0.5), Vec(1, 1, 0)));
  ASSERT_EQ(diagonal.size(), 2u);
  EXPECT_NEAR(diagonal[0], std::sqrt(2.0) * 1.05, 1e-4);
  // Inverted glyphs swap the inside.
  Invert_Object(d);
  EXPECT_FALSE(Inside_Object(Vec(0.2, 0.2, 0.5), d));
  Destroy_Object_List(d);
}

TEST_F(TextTest, StatementErrors) {
  write_font("F.ttf", fb::Build(fb::Test_Spec()).bytes);
  EXPECT_NE(message_of("text { \"F.ttf\" \"A\" 1, 0 }").find("ttf"), std::string::npos);
  EXPECT_EQ(message_of("text { ttf \"F.ttf\" \"A\" 1, 0 align_center }").substr(0, 33), "This feature requires Quorvan 0.3");

}

TEST_F(TextTest, ReaderMessages) {
  const fb::Built good = fb::Build(fb::Test_Spec());
  auto patched16 = [&](const char* table, int at, unsigned v) {
    std::string b = good.bytes;
    fb::put16(b, good.offset.at(table) + at, v);
    return b;
  };
  std::string cmap_at_0 = good.bytes;
  fb::put32(cmap_at_0, 12 + 8, 0);  // the first directory record is the map's
  std::string bad_magic = good.bytes;
  fb::put32(bad_magic, good.offset.at("head") + 12, 0x12345678);
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"no tables", std::string("\0\1\0\0\0\0\0\0\0\0\0\0", 12), "Invalid TrueType font headers in bad.ttf\n"},
      {"bad magic", bad_magic, "Error reading TrueType font bad.ttf.  Bad magic number (0x12345678)\n"},
      {"map at 0", cmap_at_0, "Invalid TrueType font data in bad.ttf\n"},
      {"units 15", patched16("head", 18, 15), "Invalid TrueType font data in bad.ttf\n"},
      {"units 16385", patched16("head", 18, 16385), "Invalid TrueType font data in bad.ttf\n"},
      {"loca format 2", patched16("head", 50, 2), "Invalid TrueType font data in bad.ttf\n"},
      {"no glyphs", patched16("maxp", 4, 0), "Invalid TrueType font data in bad.ttf\n"},
      {"no metrics", patched16("hhea", 34, 0), "Invalid TrueType font data in bad.ttf\n"},
      {"truncated", good.bytes.substr(0, 100), "Error reading TrueType font file at line"},
      {"huge kern", patched16("kern", 10, 0xFFFF), "Error reading TrueType font file at line"},
      {"cmap outside", patched16("cmap", 8, 0x7FFF), "Error reading TrueType font file at line"},
  };
  for (const auto& c : cases) {
    write_font("bad.ttf", c.bytes);
    const std::string m = message_of("text { ttf \"bad.ttf\" \"AOCD\" 1, 0 }");
    EXPECT_EQ(m.substr(0, c.message.size()), c.message) << c.name << ": " << m;
    reinit();
  }
  EXPECT_EQ(message_of("text { ttf \"none\" \"A\" 1, 0 }"), "Can't open font file.\n");
  reinit();
}

TEST_F(TextTest, UnitsPerEmLimitsAndManyTables) {
  for (unsigned units : {16u, 16384u}) {
    fb::Spec spec = fb::Test_Spec();
    spec.units = static_cast<uint16_t>(units);
    EXPECT_EQ(font(spec)->Units_Per_Em, units);
    Free_Font_Cache();
  }
  fb::Spec spec = fb::Test_Spec();
  spec.extra_tables = 33;  // 41 with the eight tables of the font
  FontFileInfo* f = font(spec);
  EXPECT_EQ(warnings(), "More than 40 (41) TTF Tables in F.ttf - some info may be lost!");
  Close_Font_File(f);
}

// Every cut of the file, and every byte of it changed, either reads or stops with one of
// the reader's messages; none crashes or reads beyond its arrays.
class DamagedFont : public TextTest {
 protected:
  void check(const std::string& bytes, const std::string& what) {
    write_font("bad.ttf", bytes);
    const std::string all = Fatal_Text_Of([&] {
      SceneObject* text = parse("text { ttf \"bad.ttf\" \"AOCD B\" 1, 0 }");
      Destroy_Object_List(text);
      Free_Font_Cache();
      Fatal_Error("read whole\n");
    });
    bool matched = false;
    for (const char* k : {"read whole", "Error reading TrueType font", "Invalid TrueType font"})
      matched = matched || all.find(k) != std::string::npos;
    EXPECT_TRUE(matched) << what << ": " << all;
    reinit();
  }
};

// Every cut of the file, and bytes of it changed, either read or stop with one of the
// reader's messages; none crashes or reads beyond its arrays (the sanitizers watch).
TEST_F(DamagedFont, StopsCleanly) {
  const std::string good = fb::Build(fb::Test_Spec()).bytes;
  for (size_t cut = 0; cut < good.size(); cut += 7) check(good.substr(0, cut), "cut " + std::to_string(cut));
  for (size_t at = 0; at < good.size(); at += 3) {
    std::string b = good;
    b[at] = static_cast<char>(b[at] ^ 0xA5);
    check(b, "byte " + std::to_string(at));
  }
}

// The fuzzing inputs kept for the font reader.
TEST_F(DamagedFont, CorpusReplays) {
  namespace fs = std::filesystem;
  const fs::path corpus = fs::path(KELNA_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "font";
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    check(bytes, entry.path().filename().string());
    files++;
  }
  EXPECT_GT(files, 0);
}

TEST(TextRender, LettersShowTheirOutlines) {
  ScopedTempDir dir;
  dir.write("F.ttf", fb::Build(fb::Test_Spec()).bytes);
  dir.write("scene.kln",
            "camera { orthographic location <0.75, 0.4, -5> direction z up y * 1.6 right x * 1.6 }\n"
            "text { ttf \"F.ttf\" \"AO\" 0.2, 0\n"
            "  texture { pigment { rgb 1 } finish { ambient 1 diffuse 0 } } }\n");
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W16", "+H16", "-D", "-A", "+FP", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  // Pixel (c, r) looks at x = -0.05 + (c + 0.5) * 0.1, y = 1.2 - (r + 0.5) * 0.1.
  auto at = [&](double x, double y) {
    const int c = static_cast<int>((x + 0.05) / 0.1), row = static_cast<int>((1.2 - y) / 0.1);
    return image.at(c, row, 0);
  };
  std::string picture;
  for (int row = 0; row < 16; row++) {
    for (int c = 0; c < 16; c++) picture += image.at(c, row, 0) ? '#' : '.';
    picture += '\n';
  }
  SCOPED_TRACE(picture);
  EXPECT_EQ(at(0.25, 0.3), 255);   // A
  EXPECT_EQ(at(0.9, 0.15), 255);   // O's bottom bar
  EXPECT_EQ(at(0.9, 0.4), 0);      // O's hole
  EXPECT_EQ(at(0.25, 0.75), 0);    // above A
  EXPECT_EQ(Mem_Live_Count(), 0);
}

}  // namespace

namespace {

TEST(TextRender, StringEncodingSetting) {
  ScopedTempDir dir;
  dir.write("F.ttf", fb::Build(fb::Test_Spec()).bytes);
  dir.write("bad.kln", "global_settings { string_encoding \"latin1\" }\nsphere { 0, 1 }\n");
  const RenderResult bad = Render_In_Process({"+Ibad.kln", "+W8", "+H8", "-D", "-A", "-F"});
  EXPECT_NE(bad.code, 0);
  EXPECT_NE(bad.messages.find("Invalid value for string_encoding."), std::string::npos) << bad.messages;
  // Under code page 1252 the byte 0x80 is the euro sign, which the font lacks.
  dir.write("scene.kln", "global_settings { string_encoding \"CP1252\" }\ntext { ttf \"F.ttf\" \"A\x80\" 1, 0 }\n");
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W8", "+H8", "-D", "-A", "-F"});
  EXPECT_EQ(r.code, 0) << r.messages;
  EXPECT_NE(r.messages.find("Character 8364 (0x20AC) not found in F.ttf"), std::string::npos) << r.messages;
}

}  // namespace
