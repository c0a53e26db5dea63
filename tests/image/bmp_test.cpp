/*
 * Checks the BMP output handle by comparing whole files with bytes built here from the layout
 * rules, so a wrong header field, row order or padding byte shows up as a plain inequality. The
 * main path is that of a continued render: open for writing, write some lines, close, read back
 * until the reader stops, then append the remaining lines. Rows not yet rendered carry a
 * placeholder pixel, and that mark is what ends the read back. Other tests feed the reader short,
 * damaged and foreign files and hand a finished file to outside decoders.
 */
#include "image/bmp.h"

#include "image_test_support.h"

namespace image_test {
namespace {

// The top byte is cast to unsigned before its shift, because a byte of 0x80 or more shifted by 24
// as a promoted int would run into the sign bit. The lower three bytes cannot reach it.
uint32_t le32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// The bytes a BMP of the test picture must hold, from the layout rules.
Bytes expected_bmp(int w, int h, int rendered_from, int rendered_to) {
  // BMP rows are padded to a multiple of 4 bytes. Adding w % 4 does it, since 3w + w is a multiple
  // of 4: width 5 gives 15 + 1 = 16, width 3 gives 9 + 3 = 12, and width 4 needs no padding.
  const size_t rowsize = static_cast<size_t>(3 * w + w % 4);
  Bytes b(54 + rowsize * h, 0);
  b[0] = 'B';
  b[1] = 'M';
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(2, static_cast<uint32_t>(54 + rowsize * h));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  b[26] = 1;
  b[28] = 24;
  put32(34, static_cast<uint32_t>(rowsize * h));
  for (int y = 0; y < h; y++) {
    unsigned char* row = &b[54 + (h - 1 - y) * rowsize];
    // Both ends of the rendered range are inclusive. A line outside it holds the placeholder: blue
    // 21, green 5, red 117 in the first pixel and zeros in the rest of the row.
    if (y < rendered_from || y > rendered_to) {
      row[0] = 21;
      row[1] = 5;
      row[2] = 117;
      continue;
    }
    for (int x = 0; x < w; x++) {
      row[3 * x] = static_cast<unsigned char>(level(x, y, pBLUE));
      row[3 * x + 1] = static_cast<unsigned char>(level(x, y, pGREEN));
      row[3 * x + 2] = static_cast<unsigned char>(level(x, y, pRED));
    }
  }
  return b;
}

class BmpTest : public HandleTest {};

TEST_F(BmpTest, LayoutForWidthsThatNeedPaddingOrNot) {
  struct Case {
    int width, rowsize;
  };
  // The four widths give every remainder modulo 4, so each possible padding of 0 to 3 bytes is met
  // once.
  for (Case c : {Case{1, 4}, Case{4, 12}, Case{5, 16}, Case{3, 12}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(BMP_Row_Size(c.width), c.rowsize);
    ImageFileHandle* h = make(Get_BMP_File_Handle);
    Picture p = test_picture(c.width, 3);
    write_picture(h, path("a.bmp"), p);
    const Bytes b = file_bytes(path("a.bmp"));
    ASSERT_EQ(b.size(), static_cast<size_t>(54 + c.rowsize * 3));
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le32(b, 18), static_cast<uint32_t>(c.width));
    EXPECT_EQ(le32(b, 22), 3u);
    EXPECT_EQ(le16(b, 28), 24);
    EXPECT_EQ(b, expected_bmp(c.width, 3, 0, 2));
  }
}

TEST_F(BmpTest, SinglePixelFile) {
  ImageFileHandle* h = make(Get_BMP_File_Handle);
  Picture p = {{rgb(1, 0, 1)}};
  write_picture(h, path("one.bmp"), p);
  const Bytes b = file_bytes(path("one.bmp"));
  // 54 header bytes plus one row of 4: three colour bytes and one padding byte, which must be
  // zero.
  ASSERT_EQ(b.size(), 58u);
  EXPECT_EQ(Bytes(b.begin() + 54, b.end()), (Bytes{0xFF, 0x00, 0xFF, 0x00}));
  EXPECT_EQ(le32(b, 34), 4u);
}

TEST_F(BmpTest, FreshFileIsAllPlaceholdersAndReadsBackAsNothing) {
  ImageFileHandle* h = make(Get_BMP_File_Handle);
  ASSERT_EQ(open(h, path("p.bmp"), 5, 4, IMAGE_WRITE), 1);
  h->Close_File(h);
  // The range 99 to -1 is empty, so every line is expected as a placeholder. Opening for writing
  // must therefore lay out the full file before any line is written.
  EXPECT_EQ(file_bytes(path("p.bmp")), expected_bmp(5, 4, 99, -1));

  ReadBack r = read_back(h, path("p.bmp"), 100, false);
  ASSERT_EQ(r.opened, 1);
  EXPECT_TRUE(r.lines.empty());
  // A last result of 0 is the clean end, as opposed to -1 for a failed read. With no line read,
  // last_line stays one before the first line, so that last_line + 1 is where rendering resumes.
  EXPECT_EQ(r.last, 0);
  EXPECT_EQ(r.last_line, -1);
  h->Close_File(h);
  int w = 5, ht = 4;
  ASSERT_EQ(h->Open_File(h, path("p.bmp").c_str(), &w, &ht, 0, IMAGE_APPEND), 1);
  Picture p = test_picture(5, 4);
  write_lines(h, p, 0, 4);
  h->Close_File(h);
  EXPECT_EQ(file_bytes(path("p.bmp")), expected_bmp(5, 4, 0, 3));
  EXPECT_TRUE(captured().status.empty()) << "BMP read back prints nothing";
}

TEST_F(BmpTest, InterruptedRenderContinuesToTheSameFile) {
  const int w = 7, ht = 6;
  Picture p = test_picture(w, ht);
  for (int k : {1, 3, 5}) {
    SCOPED_TRACE(k);
    ImageFileHandle* h = make(Get_BMP_File_Handle);
    ASSERT_EQ(open(h, path("c.bmp"), w, ht, IMAGE_WRITE), 1);
    write_lines(h, p, 0, k);
    h->Close_File(h);
    EXPECT_EQ(file_bytes(path("c.bmp")), expected_bmp(w, ht, 0, k - 1));

    ReadBack r = read_back(h, path("c.bmp"));
    ASSERT_EQ(r.opened, 1);
    ASSERT_EQ(static_cast<int>(r.lines.size()), k);
    for (int y = 0; y < k; y++) {
      EXPECT_EQ(r.lines[y], y);
      expect_picture_line(r.rows[y], y, "read back");
    }
    EXPECT_EQ(r.last, 0);
    EXPECT_EQ(r.last_line, k - 1);

    ASSERT_EQ(open(h, path("c.bmp"), w, ht, IMAGE_APPEND), 1);
    write_lines(h, p, k, ht - k);
    h->Close_File(h);
    EXPECT_EQ(file_bytes(path("c.bmp")), expected_bmp(w, ht, 0, ht - 1));
  }
}

TEST_F(BmpTest, CompleteFileReadsBackEveryLineThenTheEnd) {
  ImageFileHandle* h = make(Get_BMP_File_Handle);
  Picture p = test_picture(3, 4);
  write_picture(h, path("f.bmp"), p);
  ReadBack r = read_back(h, path("f.bmp"));
  EXPECT_EQ(r.lines, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(r.last, 0);
}

TEST_F(BmpTest, RegionRowsLandAtTheirLines) {
  Options.First_Line = 2;  // the region starts at line 2 (0-based)
  ImageFileHandle* h = make(Get_BMP_File_Handle);
  Picture p = test_picture(4, 6);
  ASSERT_EQ(open(h, path("r.bmp"), 4, 6, IMAGE_WRITE), 1);
  write_lines(h, p, 2, 2);
  h->Close_File(h);
  EXPECT_EQ(file_bytes(path("r.bmp")), expected_bmp(4, 6, 2, 3));
  ReadBack r = read_back(h, path("r.bmp"));
  EXPECT_EQ(r.lines, (std::vector<int>{2, 3}));
  EXPECT_EQ(r.last_line, 3);

  // Nothing rendered yet: the continued render starts at the region's first line.
  ASSERT_EQ(open(h, path("e.bmp"), 4, 6, IMAGE_WRITE), 1);
  h->Close_File(h);
  r = read_back(h, path("e.bmp"));
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.last_line, 1);
}

TEST_F(BmpTest, RowThatLooksLikeAPlaceholderCountsAsNotRendered) {
  ImageFileHandle* h = make(Get_BMP_File_Handle);
  Picture p(3, Row(4, rgb(0.1f, 0.2f, 0.3f)));
  p[1].assign(4, rgb(0, 0, 0));
  // The first pixel takes the placeholder's levels and the rest of the row is black, so the stored
  // row matches a placeholder exactly. The added half scales to 117.5, which keeps float error
  // from dropping the level to 116.
  p[1][0] = rgb((117 + 0.5f) / 255, (5 + 0.5f) / 255, (21 + 0.5f) / 255);
  write_picture(h, path("l.bmp"), p);
  ReadBack r = read_back(h, path("l.bmp"));
  EXPECT_EQ(r.lines, (std::vector<int>{0}));
  EXPECT_EQ(r.last, 0);
  EXPECT_EQ(r.last_line, 0);
}

TEST_F(BmpTest, UnbufferedLinesAreOnDiskAtOnce) {
  ImageFileHandle* h = make(Get_BMP_File_Handle);
  Picture p = test_picture(4, 3);
  ASSERT_EQ(open(h, path("u.bmp"), 4, 3, IMAGE_WRITE), 1);
  h->Write_Line(h, p[0].data(), 0);
  // The handle is still open here, so the bytes must have reached the file without the help of a
  // close.
  EXPECT_EQ(file_bytes(path("u.bmp")), expected_bmp(4, 3, 0, 0));
  h->Write_Line(h, p[1].data(), 1);
  EXPECT_EQ(file_bytes(path("u.bmp")), expected_bmp(4, 3, 0, 1));
  h->Close_File(h);

  // Buffered output gives the same file once closed.
  ASSERT_EQ(open(h, path("b.bmp"), 4, 3, IMAGE_WRITE, 4096), 1);
  write_lines(h, p, 0, 3);
  h->Close_File(h);
  EXPECT_EQ(file_bytes(path("b.bmp")), expected_bmp(4, 3, 0, 2));
}

TEST_F(BmpTest, ReadBackOfFilesThatCannotBeContinued) {
  ImageFileHandle* h = make(Get_BMP_File_Handle);
  Picture p = test_picture(4, 3);
  write_picture(h, path("good.bmp"), p);
  const Bytes good = file_bytes(path("good.bmp"));

  // Missing, empty and short-header files start a new file.
  EXPECT_EQ(read_back(h, path("missing.bmp")).opened, 0);
  write_bytes(path("empty.bmp"), {});
  EXPECT_EQ(read_back(h, path("empty.bmp")).opened, 0);
  write_bytes(path("short.bmp"), Bytes(good.begin(), good.begin() + 30));
  EXPECT_EQ(read_back(h, path("short.bmp")).opened, 0);

  // Pixel data cut short: the read fails, which the caller reports.
  write_bytes(path("cut.bmp"), Bytes(good.begin(), good.end() - 20));
  ReadBack r = read_back(h, path("cut.bmp"));
  EXPECT_EQ(r.opened, 1);
  EXPECT_EQ(r.last, -1);
}

// Unlike a missing or short file, which just fails to open, a complete file of another kind ends
// the run with a fatal message and exit code 1. Each case patches one field of a good file, so the
// refusal can only come from that field. The top-down height is -3 in little-endian two's
// complement.
TEST_F(BmpTest, ForeignFilesAreRefusedWithTheirMessages) {
  struct Case {
    const char* what;
    size_t at;
    std::vector<unsigned char> patch;
    const char* message;
  };
  const Case cases[] = {
      {"magic", 0, {'P', '6'}, "Error reading magic number of BMP image.\n"},
      {"32 bits", 28, {32, 0}, "Wrong BMP image format for completion.\n"},
      {"header size", 14, {12, 0, 0, 0}, "Wrong BMP image format for completion.\n"},
      {"compressed", 30, {1, 0, 0, 0}, "Wrong BMP image format for completion.\n"},
      {"top-down", 22, {0xFD, 0xFF, 0xFF, 0xFF}, "Wrong BMP image format for completion.\n"},
      {"zero width", 18, {0, 0, 0, 0}, "Wrong BMP image format for completion.\n"},
  };
  ImageFileHandle* h = make(Get_BMP_File_Handle);
  Picture p = test_picture(4, 3);
  write_picture(h, path("good.bmp"), p);
  const Bytes good = file_bytes(path("good.bmp"));
  release();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    std::copy(c.patch.begin(), c.patch.end(), bad.begin() + static_cast<long>(c.at));
    write_bytes(path("bad.bmp"), bad);
    // Emptied for each case, or the text of an earlier one could satisfy the search below.
    captured() = Captured{};
    // Each case needs a fresh engine: a fatal error ends the run and releases everything.
    SetUp();
    ImageFileHandle* handle = make(Get_BMP_File_Handle);
    const int code = run([&] { read_back(handle, path("bad.bmp")); });
    EXPECT_EQ(code, 1);
    EXPECT_NE(captured().fatal.find(c.message), std::string::npos) << captured().fatal;
  }
}

TEST_F(BmpTest, IndependentDecodersReadTheFile) {
  ImageFileHandle* h = make(Get_BMP_File_Handle);
  Picture p = test_picture(5, 3);
  write_picture(h, path("d.bmp"), p);
  if (!have_tool("bmptopnm") || !have_tool("identify")) GTEST_SKIP() << "netpbm or ImageMagick missing";
  ToolResult pam = run_tool("bmptopnm " + path("d.bmp") + " 2>/dev/null | pamfile");
  EXPECT_EQ(pam.status, 0);
  EXPECT_NE(pam.output.find("5 by 3"), std::string::npos) << pam.output;
  // The decoded pixels, top line first.
  ToolResult raw = run_tool("bmptopnm " + path("d.bmp") + " 2>/dev/null | tail -c 45 | od -An -v -tu1");
  std::vector<int> got;
  // stoi sets n to the number of digits it used, so the step jumps over a whole number; for a
  // space or line break n stays 1.
  for (size_t i = 0, n; i < raw.output.size(); i += n) {
    n = 1;
    if (isdigit(static_cast<unsigned char>(raw.output[i]))) {
      got.push_back(std::stoi(raw.output.substr(i), &n));
    }
  }
  std::vector<int> want;
  // The decoded stream is red, green, blue, while the BMP itself stores blue first.
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++)
      for (int ch : {pRED, pGREEN, pBLUE}) want.push_back(level(x, y, ch));
  EXPECT_EQ(got, want);
  ToolResult id = run_tool("identify -format '%w %h' " + path("d.bmp"));
  EXPECT_EQ(id.output, "5 3");
}

}  // namespace
}  // namespace image_test
