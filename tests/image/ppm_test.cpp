/*
 * Checks PPM writing and reading through image file handles by comparing whole files byte for byte
 * and reading them back line by line. Expected bytes are built here, apart from the writer, so a
 * fault shared by writer and reader still shows up. Tests set the global Options, which steer grey
 * output, the first line and standard output, before the handle work that depends on them. The
 * last test also runs Targa, PNG and BMP handles.
 */
#include "image/ppm.h"

#include "image/bmp.h"
#include "image/df3.h"
#include "image/png.h"
#include "image/targa.h"
#include "image_test_support.h"

namespace image_test {
namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The header gives the full height of p even when fewer lines follow, as in an interrupted render:
// an 11 by 7 picture with lines = 2 still says "11 7" but holds 66 sample bytes. Samples come from
// level(), not from p, so the result fits only pictures made by test_picture().
Bytes expected_ppm(const Picture& p, int lines) {
  Bytes b = text("P6\n" + std::to_string(p[0].size()) + " " + std::to_string(p.size()) + "\n255\n");
  for (int y = 0; y < lines; y++)
    for (size_t x = 0; x < p[0].size(); x++)
      for (int ch : {pRED, pGREEN, pBLUE}) b.push_back(static_cast<unsigned char>(level(static_cast<int>(x), y, ch)));
  return b;
}

class PpmTest : public HandleTest {};

TEST_F(PpmTest, BlackAndWhite) {
  ImageFileHandle* h = make(Get_PPM_File_Handle);
  Picture p = {{rgb(0, 0, 0), rgb(1, 1, 1)}};
  write_picture(h, path("bw.ppm"), p);
  Bytes want = text("P6\n2 1\n255\n");
  want.insert(want.end(), {0, 0, 0, 255, 255, 255});
  EXPECT_EQ(file_bytes(path("bw.ppm")), want);
}

TEST_F(PpmTest, GreyHeightData) {
  Options.OptionFlags |= OPT_HF_GRAY_16;
  ImageFileHandle* h = make(Get_PPM_File_Handle);
  Picture p = {{rgb(1, 0, 0), rgb(1, 1, 1)}};
  write_picture(h, path("g.ppm"), p);
  const Bytes b = file_bytes(path("g.ppm"));
  // Grey heights take 16 bits, high byte in red and low byte in green, with blue left 0. Pure red
  // gives 19660, stored as 76 and 204 (76 * 256 + 204); white gives 255 and 255.
  EXPECT_EQ(Bytes(b.end() - 6, b.end()), (Bytes{19660 >> 8, 19660 & 0xFF, 0, 255, 255, 0}));
}

TEST_F(PpmTest, InterruptedRenderContinuesToTheSameFile) {
  Picture p = test_picture(11, 7);
  // Stops before the first line, partway, and one line short of the end.
  for (int k : {0, 2, 6}) {
    SCOPED_TRACE(k);
    ImageFileHandle* h = make(Get_PPM_File_Handle);
    ASSERT_EQ(open(h, path("c.ppm"), 11, 7, IMAGE_WRITE), 1);
    write_lines(h, p, 0, k);
    h->Close_File(h);
    EXPECT_EQ(file_bytes(path("c.ppm")), expected_ppm(p, k));
    ReadBack r = read_back(h, path("c.ppm"));
    ASSERT_EQ(static_cast<int>(r.lines.size()), k);
    for (int y = 0; y < k; y++) {
      EXPECT_EQ(r.lines[y], y);
      expect_picture_line(r.rows[y], y, "read back");
    }
    // Stopping on a line boundary reads as a plain end (0), although the header promises 7 lines.
    EXPECT_EQ(r.last, 0);
    ASSERT_EQ(open(h, path("c.ppm"), 11, 7, IMAGE_APPEND), 1);
    write_lines(h, p, k, 7 - k);
    h->Close_File(h);
    EXPECT_EQ(file_bytes(path("c.ppm")), expected_ppm(p, 7));
  }
}

// The whole lines before a cut one read back; the cut one is an error, not the end, and
// reading leaves the file as it was.
TEST_F(PpmTest, LineCutShortIsAReadError) {
  Picture p = test_picture(5, 4);
  ImageFileHandle* h = make(Get_PPM_File_Handle);
  Bytes cut = expected_ppm(p, 3);
  // Lines are 15 bytes long, so taking 4 off three of them leaves two whole lines and 11 bytes of
  // the third.
  cut.resize(cut.size() - 4);
  write_bytes(path("cut.ppm"), cut);
  ReadBack r = read_back(h, path("cut.ppm"));
  EXPECT_EQ(r.lines, (std::vector<int>{0, 1}));
  EXPECT_EQ(r.last, -1);
  EXPECT_EQ(file_bytes(path("cut.ppm")), cut);
}

TEST_F(PpmTest, HeaderVariantsOnReadBack) {
  struct Case {
    const char* what;
    std::string header;
    int opened;
  };
  const Case cases[] = {
      {"ours", "P6\n3 2\n255\n", 1},
      {"comments after the magic", "P6\n# made here\n#\n3 2\n255\n", 1},
      {"long comment", "P6\n#" + std::string(2000, 'x') + "\n3 2\n255\n", 1},
      {"comment after the size", "P6\n3 2\n# no\n255\n", 0},
      {"grey magic", "P5\n3 2\n255\n", 0},
      {"16-bit samples", "P6\n3 2\n65535\n", 0},
      {"no size", "P6\n\n", 0},
      {"zero width", "P6\n0 2\n255\n", 0},
      {"huge size", "P6\n99999999 99999999\n255\n", 0},
      {"empty", "", 0},
  };
  ImageFileHandle* h = make(Get_PPM_File_Handle);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Even the "empty" case has the 18 pixel bytes (3 * 2 * 3) in its file; only its header is
    // empty.
    Bytes b = text(c.header);
    // First samples that are white-space bytes belong to the pixels.
    b.insert(b.end(), {'\n', ' ', '\t', 10, 20, 30, 40, 50, 60});
    b.insert(b.end(), 9, 7);
    write_bytes(path("v.ppm"), b);
    ReadBack r = read_back(h, path("v.ppm"));
    EXPECT_EQ(r.opened, c.opened);
    if (c.opened == 1) {
      ASSERT_EQ(r.rows.size(), 2u);
      EXPECT_EQ(r.width, 3);
      EXPECT_EQ(r.height, 2);
      // A reader that skipped all white space after 255, not just one byte, would lose the first
      // pixel and start at 10.
      EXPECT_EQ(stored(r.rows[0][0][pRED]), '\n');
      EXPECT_EQ(stored(r.rows[0][0][pGREEN]), ' ');
      EXPECT_EQ(stored(r.rows[0][2][pBLUE]), 60);
    }
  }
}

TEST_F(PpmTest, RegionRenderWritesTheLinesAboveItBlank) {
  Options.First_Line = 2;
  Picture p = test_picture(3, 5);
  ImageFileHandle* h = make(Get_PPM_File_Handle);
  ASSERT_EQ(open(h, path("r.ppm"), 3, 5, IMAGE_WRITE), 1);
  write_lines(h, p, 2, 2);
  h->Write_Line(h, p[3].data(), 3);  // a line already written is not repeated
  h->Close_File(h);
  Bytes want = text("P6\n3 5\n255\n");
  want.insert(want.end(), 18, 0);
  const Bytes all = expected_ppm(p, 4);
  want.insert(want.end(), all.end() - 18, all.end());
  EXPECT_EQ(file_bytes(path("r.ppm")), want);
  ReadBack r = read_back(h, path("r.ppm"));
  EXPECT_EQ(r.lines, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(PpmTest, IndependentDecoders) {
  if (!have_tool("pamfile") || !have_tool("identify")) GTEST_SKIP() << "netpbm or ImageMagick missing";
  ImageFileHandle* h = make(Get_PPM_File_Handle);
  Picture p = test_picture(8, 3);
  write_picture(h, path("d.ppm"), p);
  ToolResult pam = run_tool("pamfile " + path("d.ppm"));
  EXPECT_NE(pam.output.find("8 by 3"), std::string::npos) << pam.output;
  EXPECT_EQ(run_tool("identify -format '%w %h' " + path("d.ppm")).output, "8 3");
}

TEST_F(PpmTest, StandardOutputGetsTheSameBytesAsAFile) {
  Picture p = test_picture(6, 4);
  struct Format {
    const char* name;
    ImageFileHandle* (*get)();
    char letter;
  };
  for (Format f : {Format{"ppm", Get_PPM_File_Handle, 'p'}, Format{"tga", Get_Targa_File_Handle, 'c'},
                   Format{"png", Get_PNG_File_Handle, 'n'}, Format{"bmp", Get_BMP_File_Handle, 's'}}) {
    SCOPED_TRACE(f.name);
    Options.Output_File_Type = f.letter;
    // The previous pass left this flag set, and the reference copy must go to a real file.
    Options.OptionFlags &= ~OPT_TO_STDOUT;
    ImageFileHandle* h = make(f.get);
    write_picture(h, path(std::string("file.") + f.name), p);
    Options.OptionFlags |= OPT_TO_STDOUT;
    {
      // The inner block ends the capture before out.bin is compared.
      StdoutCapture capture(path("out.bin"));
      write_picture(h, path("stdout"), p);
    }
    EXPECT_EQ(file_bytes(path("out.bin")), file_bytes(path(std::string("file.") + f.name)));
    EXPECT_FALSE(std::filesystem::exists(path("stdout")));
    EXPECT_EQ(read_back(h, path("stdout")).opened, 0);
  }
}

}  // namespace
}  // namespace image_test
