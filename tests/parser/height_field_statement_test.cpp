// The height_field statement: heights from tiny PGM, PPM, Targa and PNG files written here
// and from pattern images, the modifiers the field takes, the refused image kinds with
// their messages, hf_height_at, and a small render.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../shapes/shape_checks.h"
#include "core/memory.h"
#include "image_probe.h"
#include "scene_host.h"
#include "shapes/height_field.h"

namespace {

class HFieldStatement : public StatementTest {};

using Bytes = std::string;
void le16(Bytes& b, unsigned v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void le32(Bytes& b, uint32_t v) {
  le16(b, v & 0xFFFF);
  le16(b, v >> 16);
}
void be16(Bytes& b, unsigned v) {
  b += static_cast<char>((v >> 8) & 0xFF);
  b += static_cast<char>(v & 0xFF);
}
void be32(Bytes& b, uint32_t v) {
  be16(b, v >> 16);
  be16(b, v & 0xFFFF);
}

// A 2 x 2 Targa, top row first in the file's own bottom-up order is avoided by the
// top-left origin bit.  Colour-mapped (type 1) with indices, or true colour (type 2) with
// (red, green) pairs.
Bytes targa_mapped(const std::vector<int>& indices) {
  Bytes b;
  b += static_cast<char>(0);  // id length
  b += static_cast<char>(1);  // colour map present
  b += static_cast<char>(1);  // colour-mapped
  le16(b, 0);
  le16(b, 256);
  b += static_cast<char>(24);
  le16(b, 0), le16(b, 0), le16(b, 2), le16(b, 2);
  b += static_cast<char>(8);
  b += static_cast<char>(0x20);  // top-left origin
  for (int i = 0; i < 256; i++) b += std::string(3, static_cast<char>(i));
  for (int i : indices) b += static_cast<char>(i);
  return b;
}
Bytes targa_rgb(const std::vector<std::pair<int, int>>& red_green) {
  Bytes b;
  b += std::string(2, '\0');
  b += static_cast<char>(2);
  b += std::string(5, '\0');
  le16(b, 0), le16(b, 0), le16(b, 2), le16(b, 2);
  b += static_cast<char>(24);
  b += static_cast<char>(0x20);
  for (const auto& [r, g] : red_green) {
    b += static_cast<char>(7);  // blue plays no part
    b += static_cast<char>(g);
    b += static_cast<char>(r);
  }
  return b;
}

// A 2 x 2 24-bit BMP.
Bytes bmp_2x2() {
  Bytes b = "BM";
  le32(b, 54 + 16);
  le32(b, 0);
  le32(b, 54);
  le32(b, 40);
  le32(b, 2), le32(b, 2);
  le16(b, 1), le16(b, 24);
  le32(b, 0), le32(b, 16), le32(b, 2835), le32(b, 2835), le32(b, 0), le32(b, 0);
  for (int row = 0; row < 2; row++) b += std::string(6, '\x40') + std::string(2, '\0');
  return b;
}

// A 2 x 2 ILBM with one plane and a two-entry colour map.
Bytes iff_2x2() {
  Bytes body;
  body += "ILBM";
  Bytes bmhd;
  be16(bmhd, 2), be16(bmhd, 2), be16(bmhd, 0), be16(bmhd, 0);
  bmhd += static_cast<char>(1);
  bmhd += std::string(3, '\0');
  be16(bmhd, 0);
  bmhd += "\x01\x01";
  be16(bmhd, 2), be16(bmhd, 2);
  body += "BMHD";
  be32(body, static_cast<uint32_t>(bmhd.size()));
  body += bmhd;
  body += "CMAP";
  be32(body, 6);
  body += std::string("\0\0\0\xff\xff\xff", 6);
  body += "BODY";
  be32(body, 4);
  body += std::string("\x80\0\x40\0", 4);
  Bytes b = "FORM";
  be32(b, static_cast<uint32_t>(body.size()));
  return b + body;
}

// A grey PNG of 8 or 16 bits through the library's simple interface; top row first.
void write_png(const std::string& path, int width, int height, const std::vector<int>& samples, bool sixteen) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = sixteen ? PNG_FORMAT_LINEAR_Y : PNG_FORMAT_GRAY;
  std::vector<uint16_t> wide(samples.begin(), samples.end());
  std::vector<uint8_t> narrow(samples.begin(), samples.end());
  const void* buffer = sixteen ? static_cast<const void*>(wide.data()) : static_cast<const void*>(narrow.data());
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, buffer, 0, nullptr)) << image.message;
}

// The grid's heights, row 0 first.
std::vector<std::vector<int>> heights_of(const HField* f) {
  std::vector<std::vector<int>> rows;
  for (int z = 0; z < f->data->max_z + 2; z++) {
    rows.emplace_back();
    for (int x = 0; x < f->data->max_x + 2; x++) rows.back().push_back(f->data->heights[z][x]);
  }
  return rows;
}

void destroy(SceneObject* o) { Destroy_Object_List(o); }

const char* const EDITION = "#version unofficial Quorvan 0.7;\n";

TEST_F(HFieldStatement, EveryImageKindGivesItsHeights) {
  dir_.write("p8.pgm", "P2\n2 2\n255\n1 2\n3 4\n");
  dir_.write("p16.pgm", "P2\n2 2\n65535\n1 2\n300 65535\n");
  dir_.write("c.ppm", "P3\n2 2\n255\n10 20 30  40 50 60\n70 80 90  100 110 120\n");
  dir_.write("m.tga", targa_mapped({5, 6, 7, 8}));
  dir_.write("t.tga", targa_rgb({{1, 2}, {3, 4}, {5, 6}, {255, 255}}));
  write_png((dir_.path() / "g8.png").string(), 2, 2, {9, 10, 11, 12}, false);
  write_png((dir_.path() / "g16.png").string(), 2, 2, {1, 513, 40000, 65535}, true);
  struct Case {
    const char* spec;
    std::vector<std::vector<int>> grid;  // row 0 is the image's last row
  } cases[] = {
      {"pgm \"p8.pgm\"", {{3 * 256, 4 * 256}, {1 * 256, 2 * 256}}},
      {"pgm \"p16.pgm\"", {{300, 65535}, {1, 2}}},
      {"ppm \"c.ppm\"", {{70 * 256 + 80, 100 * 256 + 110}, {10 * 256 + 20, 40 * 256 + 50}}},
      {"tga \"m.tga\"", {{7 * 256, 8 * 256}, {5 * 256, 6 * 256}}},
      {"tga \"t.tga\"", {{5 * 256 + 6, 65535}, {1 * 256 + 2, 3 * 256 + 4}}},
      {"png \"g8.png\"", {{11 * 256, 12 * 256}, {9 * 256, 10 * 256}}},
      {"png \"g16.png\"", {{40000, 65535}, {1, 513}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    auto* f = As_HField(parse(std::string("height_field { ") + c.spec + " }"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(heights_of(f), c.grid);
    destroy(f);
  }
  EXPECT_TRUE(warnings().empty()) << warnings();
}

TEST_F(HFieldStatement, PatternImagesRenderThePigmentIntoHeights) {
  // Samples at x = 0, 1/2 of the gradient scaled by 2 (0, 0.25, 0.5), every row alike.
  const std::string pigment = "gradient x color_map { [0 rgb 0] [1 rgb 1] } scale 2 }";
  auto* grey = As_HField(parse(std::string(EDITION) + "height_field { pattern 3, 2 { hf_gray_16 " + pigment + " }"));
  ASSERT_NE(grey, nullptr);
  const std::vector<int> wide = {0, 16383, 32767};
  EXPECT_EQ(heights_of(grey), std::vector<std::vector<int>>(2, wide));
  destroy(grey);
  auto* colour = As_HField(parse(std::string(EDITION) + "height_field { pattern 3, 2 { " + pigment + " }"));
  ASSERT_NE(colour, nullptr);
  const std::vector<int> bytes = {0, 63 * 257, 127 * 257};  // red and green bytes alike
  EXPECT_EQ(heights_of(colour), std::vector<std::vector<int>>(2, bytes));
  destroy(colour);
}

TEST_F(HFieldStatement, ModifiersSetSmoothingWaterAndHierarchyInAnyOrder) {
  // 8 x 7 samples (2 x 2 blocks), the lowest 20 and the highest found here.
  std::string samples;
  int lowest = 255, highest = 0;
  for (int i = 0; i < 56; i++) {
    const int v = (i * 37) % 200 + 20;
    samples += std::to_string(v) + " ";
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  dir_.write("h.pgm", "P2\n8 7\n255\n" + samples);
  const double dry = lowest * 256 - 0.001, top = highest * 256 - 0.001;
  struct Case {
    const char* modifiers;
    int language;
    uint32_t smoothed;
    int mode;
    double floor;  // container floor, grid units
    int block_columns;
  } cases[] = {
      {"", 310, 0, 0, dry, 2},
      {"smooth", 310, SMOOTHED_FLAG, 1, dry, 2},
      {"smooth 3 water_level 0.5", 310, SMOOTHED_FLAG, 3, 32768 - 0.001, 2},
      {"smooth 0", 310, 0, 0, dry, 2},
      {"smooth 2 smooth 0", 310, SMOOTHED_FLAG, 0, dry, 2},
      {"hierarchy 0 translate y water_level 0.5", 310, 0, 0, 32768 - 0.001, 1},
      {"water_level 0.5", 100, 0, 0, dry, 2},  // old scenes: 0.5 / 256 of the height
      {"water_level 100", 100, 0, 0, 25600 - 0.001, 2},
      // Above the top the floor stays at the highest height.
      {"water_level 2 hierarchy off hierarchy", 310, 0, 0, top, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifiers);
    auto* f = As_HField(parse(std::string("height_field { pgm \"h.pgm\" ") + c.modifiers + " }", c.language));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Flags & SMOOTHED_FLAG, c.smoothed);
    EXPECT_EQ(f->smooth_mode, c.mode);
    EXPECT_EQ(f->data->vertex_normals != nullptr, c.smoothed != 0);
    EXPECT_DOUBLE_EQ(f->container->Corner1[Y], c.floor);
    EXPECT_EQ(f->data->block_columns, c.block_columns);
    destroy(f);
  }
}

TEST_F(HFieldStatement, RefusedImagesStopWithTheirMessages) {
  dir_.write("a.bmp", bmp_2x2());
  dir_.write("a.iff", iff_2x2());
  dir_.write("thin.pgm", "P2\n1 3\n255\n1 2 3\n");
  dir_.write("low.pgm", "P2\n3 1\n255\n1 2 3\n");
  dir_.write("ok.pgm", "P2\n2 2\n255\n1 2 3 4\n");
  struct Case {
    std::string text, message;
  } cases[] = {
      {"height_field { sys \"a.bmp\" }", "t.kln:1: error: File type not supported here."},
      {"height_field { iff \"a.iff\" }", "t.kln:1: error: File type not supported here."},
      {"height_field {\n gif \"a.gif\" }",
       "t.kln:2: error: Support for GIF and POT images has been removed.  Convert such images to PNG."},
      {"height_field { pot \"a.pot\" }",
       "t.kln:1: error: Support for GIF and POT images has been removed.  Convert such images to PNG."},
      {"height_field { pgm \"thin.pgm\" }", "t.kln:1: error: Height field image must be at least 2 x 2 pixels."},
      {"height_field { pgm \"low.pgm\" }", "t.kln:1: error: Height field image must be at least 2 x 2 pixels."},
      {std::string(EDITION) + "height_field { pattern 1, 4 { rgb 1 } }",
       "t.kln:2: error: Height field image must be at least 2 x 2 pixels."},
      {"height_field {\n\n  box { 0, 1 } }", "t.kln:3: error: map file spec expected but"},
      // A failure in the modifiers, after the image was read: nothing is left behind.
      {"height_field { pgm \"ok.pgm\" sturm }", "t.kln:1: error: Keyword 'sturm' cannot be used with this object."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = fatal_of(c.text);
    EXPECT_EQ(text.substr(0, c.message.size()), c.message) << text;
  }
}

// The whole engine: a flat field stood up before the camera, and hf_height_at over a grid.
TEST(HFieldScene, RendersAndAnswersHeightQueries) {
  ScopedTempDir dir;
  dir.write("flat.pgm", "P2\n3 3\n255\n128 128 128\n128 128 128\n128 128 128\n");
  // Three columns, two rows; grid row 0 is the file's last line.
  dir.write("g.pgm", "P2\n3 2\n65535\n100 200 300\n65535 0 7\n");
  dir.write("scene.kln", R"(
#declare H = height_field { pgm "g.pgm" }
#declare S = sphere { 0, 1 }
#debug concat(str(hf_height_at(0, 0, H) * 65536, 0, 1), " ", str(hf_height_at(1, 1, H) * 65536, 0, 1), " ",
              str(hf_height_at(0.5, 0.99, H) * 65536, 0, 1), " ", str(hf_height_at(0.2, 1, H) * 65536, 0, 1),
              "\n")
height_field { pgm "flat.pgm" translate <-0.5, 0, -0.5> scale <4, 1, 4> rotate x*-90 translate z*10
               texture { pigment { rgb <1, 0, 0> } finish { ambient 1 diffuse 0 } } }
)");
  RenderResult r = Render_In_Process({"+Iscene.kln", "+W100", "+H100", "-D", "-A", "+FP", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(Mem_Live_Count(), 0);
  // (0,0): row 0 column 0; (1,1): row 1 column 2; (0.5,0.99): row 0 column 1; (0.2,1):
  // row 1 column 0.
  EXPECT_EQ(r.debug, "65535.0 300.0 0.0 100.0\n");
  // The field stands at z = 9.5 over x and y in [-2, 2]: column c sees x = 1.33 (c/100 - 0.5) 9.5.
  ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  struct Spot {
    int column, row;
    bool red;
  } spots[] = {{50, 49, true}, {65, 49, true}, {36, 49, true}, {75, 49, false}, {50, 20, false}, {50, 30, true}};
  for (const Spot& s : spots) {
    SCOPED_TRACE(testing::Message() << s.column << "," << s.row);
    EXPECT_EQ(image.at(s.column, s.row, 0), s.red ? 255 : 0);
    EXPECT_EQ(image.at(s.column, s.row, 1), 0);
  }
}

TEST(HFieldScene, HeightQueriesOutsideTheGridOrOfOtherObjectsStop) {
  struct Case {
    const char* query;
    const char* message;
  } cases[] = {
      {"hf_height_at(1.0000001, 0, H)", "Height-field index out of bounds [0 1].\n"},
      {"hf_height_at(0.5, -0.1, H)", "Height-field index out of bounds [0 1].\n"},
      {"hf_height_at(0.5, 0.5, S)", "hf_height_at needs a height field object.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    ScopedTempDir dir;
    dir.write("g.pgm", "P2\n2 2\n255\n1 2 3 4\n");
    dir.write("scene.kln", std::string("#declare H = height_field { pgm \"g.pgm\" }\n#declare S = sphere { 0, 1 }\n"
                                       "#declare V = ") +
                               c.query + ";\n");
    RenderResult r = Render_In_Process({"+Iscene.kln", "+W8", "+H8", "-D", "-F"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.fatal.find(c.message), std::string::npos) << r.fatal;
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
}

}  // namespace
