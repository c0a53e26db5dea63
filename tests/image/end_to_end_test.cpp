// Whole renders through the engine run: the frame driver opens the output handle, the
// render loop writes every line through it, and the file comes out whole.
#include <gtest/gtest.h>

#include "core/frame.h"
#include "core/memory.h"
#include "image_probe.h"
#include "image_test_support.h"
#include "render/render_main.h"

namespace image_test {
namespace {

// Takes the place of a scene description: no objects, only a background, so every ray leaves the
// scene and each 8-bit pixel comes out as 255, 0, 255.
void magenta_scene() { Make_Colour(Frame.background, 1.0f, 0.0f, 1.0f); }

// The parse hook is a global, so it is set before each test and cleared afterwards to keep it from
// reaching other tests in the same process. The live block count must then be exactly zero.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { Frame_Parse_Hook = magenta_scene; }
  void TearDown() override {
    Frame_Parse_Hook = nullptr;
    EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive";
  }
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
  // Renders name their output without a folder while path() looks in here, so this has to be the
  // current folder while they run.
  ScopedTempDir dir_;
};

TEST_F(EndToEnd, EveryFormatWritesAWholeFileOfTheImageSize) {
  struct Case {
    const char* letter;
    const char* file;
    const char* identify;  // what ImageMagick says, or null
  };
  // Both Targa letters write out.tga, the second over the first, so each file is checked inside
  // the loop before the next render.
  for (Case c : {Case{"N", "out.png", "16 8"}, Case{"S", "out.bmp", "16 8"}, Case{"T", "out.tga", "16 8"},
                 Case{"C", "out.tga", "16 8"}, Case{"P", "out.ppm", "16 8"}, Case{"D", "out.df3", nullptr}}) {
    SCOPED_TRACE(c.letter);
    const RenderResult r = Render_In_Process({"+W16", "+H8", std::string("+F") + c.letter, std::string("+O") + c.file});
    ASSERT_EQ(r.code, 0) << r.messages;
    ASSERT_TRUE(std::filesystem::exists(path(c.file)));
    if (c.identify != nullptr && have_tool("identify")) {
      EXPECT_EQ(run_tool("identify -format '%w %h' " + path(c.file)).output, c.identify);
    }
    const Bytes b = file_bytes(path(c.file));
    switch (c.letter[0]) {
      // 16 pixels take 48 bytes, already a multiple of 4, so these rows have no padding.
      case 'S': EXPECT_EQ(b.size(), 54u + 48 * 8); break;
      case 'T': EXPECT_EQ(b.size(), 18u + 48 * 8); break;
      // A run is one count byte and one 3-byte pixel, hence 4 bytes per line.
      case 'C': EXPECT_EQ(b.size(), 18u + 4 * 8); break;  // one run of 16 per line
      case 'P': EXPECT_EQ(b.size(), std::string("P6\n16 8\n255\n").size() + 48 * 8); break;
      case 'D': {
        // A still image is one slice; magenta's grey is 0.30 + 0.11.
        Bytes want = {0, 16, 0, 8, 0, 1};
        // One voxel byte for each of the 16 x 8 pixels. The grey is 0.41 * 255 = 104.55, cut to
        // 104.
        want.insert(want.end(), 128, static_cast<unsigned char>((0.30f + 0.11f) * 255.0f));
        EXPECT_EQ(b, want);
        break;
      }
      default: break;
    }
  }
  ProbeImage png = Read_PNG_Probe(path("out.png"));
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.width, 16);
  EXPECT_EQ(png.height, 8);
  EXPECT_EQ(png.at(15, 7, 0), 255);
  EXPECT_EQ(png.at(15, 7, 1), 0);
  EXPECT_EQ(png.at(0, 0, 2), 255);
  if (have_tool("pngcheck")) {
    EXPECT_EQ(run_tool("pngcheck -q " + path("out.png")).status, 0);
  }
  ProbeImage ppm = Read_PPM_Probe(path("out.ppm"));
  ASSERT_TRUE(ppm.ok());
  EXPECT_EQ(ppm.at(3, 4, 0), 255);
  EXPECT_EQ(ppm.at(3, 4, 1), 0);
}

TEST_F(EndToEnd, PngWithAlphaAndDepth) {
  const RenderResult r = Render_In_Process({"+W5", "+H3", "+FN16", "+UA", "+Oa.png"});
  ASSERT_EQ(r.code, 0) << r.messages;
  ProbeImage png = Read_PNG_Probe(path("a.png"));
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.channels, 4);
  EXPECT_EQ(png.max_value, 65535);
  // Full colour next to zero alpha shows that the colour is not multiplied by the coverage.
  EXPECT_EQ(png.at(4, 2, 0), 65535);
  // Rays that leave the scene see the background fully transmitted: no coverage.
  EXPECT_EQ(png.at(4, 2, 3), 0);
}

TEST_F(EndToEnd, RegionRenderPlacesItsLines) {
  // Rows 3 to 5 (1-based): lines 2 to 4.
  RenderResult r = Render_In_Process({"+W4", "+H6", "+SR3", "+ER5", "+FP", "+Or.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  Bytes want = {'P', '6', '\n', '4', ' ', '6', '\n', '2', '5', '5', '\n'};
  want.insert(want.end(), 24, 0);
  for (int i = 0; i < 12; i++) want.insert(want.end(), {255, 0, 255});
  EXPECT_EQ(file_bytes(path("r.ppm")), want);

  r = Render_In_Process({"+W4", "+H6", "+SR3", "+ER5", "+FT", "+Or.tga"});
  ASSERT_EQ(r.code, 0) << r.messages;
  const Bytes tga = file_bytes(path("r.tga"));
  // Targa stores only the three region lines of 12 bytes and gives their position in the header,
  // where PPM needs filler lines.
  ASSERT_EQ(tga.size(), 18u + 3 * 12);
  EXPECT_EQ(tga[10], 2) << "y origin";
}

TEST_F(EndToEnd, StandardOutput) {
  RenderResult r;
  {
    // The inner block ends the capture before the file is read. Since the whole content is
    // compared, a single message printed to standard output would fail the test.
    StdoutCapture capture(path("captured"));
    r = Render_In_Process({"+W3", "+H2", "+FP", "+O-"});
  }
  ASSERT_EQ(r.code, 0) << r.messages;
  Bytes want = {'P', '6', '\n', '3', ' ', '2', '\n', '2', '5', '5', '\n'};
  for (int i = 0; i < 6; i++) want.insert(want.end(), {255, 0, 255});
  EXPECT_EQ(file_bytes(path("captured")), want);
}

}  // namespace
}  // namespace image_test
