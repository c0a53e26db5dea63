/*
 * Drives the Targa file handle through writing, reading back and resuming a picture, and compares
 * the files it leaves with expected header and pixel bytes. The global Options choose the form
 * before a handle is opened: the letter 't' gives raw pixels and 'c' run-length packets, while
 * flags add alpha or grey height data. Reading works the other way round and puts values from the
 * file back into Options, so several tests change an option first to see it restored. Run-length
 * files are taken apart by packets_of, which knows nothing of the code under test. Damaged, cut
 * and missing files check how a failed read is reported.
 */
#include "image/targa.h"

#include "image_test_support.h"

namespace image_test {
namespace {

// One decoded packet of a run-length line: run or raw, its pixel count, and the first
// byte (blue) of each pixel it stands for.
struct Packet {
  bool run;
  int count;
  // A run holds one entry here whatever its count, while a raw packet holds count entries.
  std::vector<int> blues;
  bool operator==(const Packet&) const = default;
};

// The bytes after from must be whole packets, because the inner loop indexes b without checking
// its size. The tests pass 18, the length of a Targa header with no identification field.
std::vector<Packet> packets_of(const Bytes& b, size_t from, int pixel_bytes) {
  std::vector<Packet> out;
  size_t i = from;
  while (i < b.size()) {
    Packet p;
    p.run = (b[i] & 0x80) != 0;
    // The low seven bits hold the count less one, so 0x81 is a run of 2 and 0xFF a run of 128, the
    // longest possible.
    p.count = (b[i] & 0x7F) + 1;
    i++;
    // A run is followed by one pixel and a raw packet by count pixels; stepping by pixel_bytes
    // leaves i on the next packet's header.
    for (int k = 0; k < (p.run ? 1 : p.count); k++, i += pixel_bytes) p.blues.push_back(b[i]);
    out.push_back(p);
  }
  return out;
}

// A line of pixels told apart by blue level: 'A' = 10, 'B' = 20, ...
Row line_of(const std::string& pattern) {
  Row r;
  // Red and green stay fixed, so pixels differ by blue alone, the one channel packets_of records.
  for (char c : pattern) r.push_back(rgb(0.5f, 0.25f, mid(10 * (c - 'A' + 1))));
  return r;
}

class TargaTest : public HandleTest {
 protected:
  // Each call overwrites l.tga, so a test that reads the file back sees the latest line.
  Bytes write_line_file(const Row& row, char letter) {
    Options.Output_File_Type = letter;
    ImageFileHandle* h = make(Get_Targa_File_Handle);
    Picture p = {row};
    write_picture(h, path("l.tga"), p);
    return file_bytes(path("l.tga"));
  }
};

TEST_F(TargaTest, RawFileBytes) {
  Options.Output_File_Type = 't';
  ImageFileHandle* h = make(Get_Targa_File_Handle);
  Picture p(2, Row(3, rgb(1, 0, 1)));
  write_picture(h, path("r.tga"), p);
  // The header is type 2 (uncompressed true colour), width 3 and height 2 with the low byte first,
  // 24 bits per pixel, and 0x20 for lines stored from the top down.
  Bytes want = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20};
  for (int i = 0; i < 6; i++) want.insert(want.end(), {0xFF, 0x00, 0xFF});
  EXPECT_EQ(file_bytes(path("r.tga")), want);
}

TEST_F(TargaTest, RunLengthPackets) {
  const int A = 10, B = 20, C = 30;
  struct Case {
    const char* what;
    Row line;
    std::vector<Packet> packets;
  };
  Row distinct;
  std::vector<int> first_128, last_2;
  // 130 different pixels are two more than one packet can hold, so the raw data must split into
  // 128 and 2.
  for (int i = 0; i < 130; i++) {
    distinct.push_back(rgb(0.5f, 0.25f, mid(i)));
    (i < 128 ? first_128 : last_2).push_back(i);
  }
  // A pixel left alone at the end of a line becomes a run of one, as the B of AAB does, unless a
  // raw packet is already open to take it, as with the C of ABC. In ABCCD the raw packet closes
  // before the equal pair, and D (blue 40) then stands alone. 300 equal pixels split into 128 +
  // 128 + 44.
  const Case cases[] = {
      {"AAB", line_of("AAB"), {{true, 2, {A}}, {true, 1, {B}}}},
      {"ABB", line_of("ABB"), {{false, 1, {A}}, {true, 2, {B}}}},
      {"ABC", line_of("ABC"), {{false, 3, {A, B, C}}}},
      {"A", line_of("A"), {{true, 1, {A}}}},
      {"300 A", line_of(std::string(300, 'A')), {{true, 128, {A}}, {true, 128, {A}}, {true, 44, {A}}}},
      {"130 different", distinct, {{false, 128, first_128}, {false, 2, last_2}}},
      {"128 A, B, A", line_of(std::string(128, 'A') + "BA"), {{true, 128, {A}}, {false, 2, {B, A}}}},
      {"ABCCD", line_of("ABCCD"), {{false, 2, {A, B}}, {true, 2, {C}}, {true, 1, {40}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Row& row = c.line;
    const Bytes b = write_line_file(row, 'c');
    // Type 10 is run-length true colour.
    EXPECT_EQ(b[2], 10);
    EXPECT_EQ(packets_of(b, 18, 3), c.packets);
    // And it decodes to the line.
    ReadBack r = read_back(make(Get_Targa_File_Handle), path("l.tga"));
    ASSERT_EQ(r.rows.size(), 1u);
    // Compared as bytes, since the file keeps eight bits of each float level.
    for (size_t x = 0; x < row.size(); x++) ASSERT_EQ(stored(r.rows[0][x][pBLUE]), Colour_Byte(row[x][pBLUE]));
  }
}

TEST_F(TargaTest, FilterIsIgnoredButTransmitCounts) {
  Row row = {rgb(0.5f, 0.5f, 0.5f, 0, 0.1f), rgb(0.5f, 0.5f, 0.5f, 0, 0.9f)};
  // The pixels differ in filter alone and still merge into one run of 2.
  EXPECT_EQ(packets_of(write_line_file(row, 'C'), 18, 3), (std::vector<Packet>{{true, 2, {127}}}));
  row = {rgb(0.5f, 0.5f, 0.5f, 0.1f), rgb(0.5f, 0.5f, 0.5f, 0.2f)};
  // Transmit differs here, and although no alpha is written and both blues are 127, the pixels
  // stay apart in a raw packet.
  EXPECT_EQ(packets_of(write_line_file(row, 'C'), 18, 3), (std::vector<Packet>{{false, 2, {127, 127}}}));
}

TEST_F(TargaTest, AlphaOutput) {
  Options.OptionFlags |= OPT_OUTPUT_ALPHA;
  for (char letter : {'t', 'c'}) {
    SCOPED_TRACE(letter);
    Options.Output_File_Type = letter;
    ImageFileHandle* h = make(Get_Targa_File_Handle);
    Picture p = test_picture(3, 2, true);
    write_picture(h, path("a.tga"), p);
    const Bytes b = file_bytes(path("a.tga"));
    EXPECT_EQ(b[16], 32);
    // 0x28 is the top-down bit 0x20 plus 8, the number of alpha bits per pixel.
    EXPECT_EQ(b[17], 0x28);
    if (letter == 't') {
      ASSERT_EQ(b.size(), 18u + 3 * 2 * 4);
      // Alpha is the fourth byte of a pixel and measures opacity, so it falls as transmit rises: a
      // transmit level of 0 is stored as 254.
      EXPECT_EQ(b[18 + 3], 254 - level(0, 0, pTRANSM));
    }
    Options.OptionFlags &= ~OPT_OUTPUT_ALPHA;  // read back takes it from the file
    ReadBack r = read_back(h, path("a.tga"));
    // The flag was cleared just before, so it can only have come back from the 32-bit header.
    EXPECT_NE(Options.OptionFlags & OPT_OUTPUT_ALPHA, 0u);
    ASSERT_EQ(r.rows.size(), 2u);
    for (int y = 0; y < 2; y++) {
      expect_picture_line(r.rows[y], y, "alpha");
      for (int x = 0; x < 3; x++) EXPECT_EQ(stored(1.0f - r.rows[y][x][pTRANSM]), 254 - level(x, y, pTRANSM));
    }
  }
}

TEST_F(TargaTest, GreyHeightData) {
  Options.OptionFlags |= OPT_HF_GRAY_16 | OPT_OUTPUT_ALPHA;
  Options.Output_File_Type = 't';
  ImageFileHandle* h = make(Get_Targa_File_Handle);
  Picture p = {{rgb(1, 1, 1), rgb(1, 0, 0), rgb(0, 0, 0)}};
  write_picture(h, path("g.tga"), p);
  const Bytes b = file_bytes(path("g.tga"));
  // Grey pixels are three bytes, so the header says 24 bits even with alpha output.
  EXPECT_EQ(b[16], 24);
  // No alpha bits are declared either, unlike the 0x28 of a colour file with alpha.
  EXPECT_EQ(b[17], 0x20);
  // v = floor(0.30 * 65535) = 19660 for red.
  EXPECT_EQ(Bytes(b.begin() + 18, b.end()), (Bytes{0, 255, 255, 0, 19660 & 0xFF, 19660 >> 8, 0, 0, 0}));
}

TEST_F(TargaTest, RegionRenderRecordsItsOrigin) {
  Options.Output_File_Type = 't';
  Options.First_Line = 10;
  Options.First_Column = 3;
  ImageFileHandle* h = make(Get_Targa_File_Handle);
  Picture p = test_picture(100, 50);
  ASSERT_EQ(open(h, path("region.tga"), 100, 50, IMAGE_WRITE), 1);
  write_lines(h, p, 10, 10);
  h->Close_File(h);
  const Bytes b = file_bytes(path("region.tga"));
  ASSERT_EQ(b.size(), 18u + 10 * 300);
  // Bytes 8 and 10 are the low bytes of the x and y origin, which carry First_Column and
  // First_Line; width and height stay those of the whole picture.
  EXPECT_EQ(b[8], 3);
  EXPECT_EQ(b[10], 10);
  EXPECT_EQ(b[12] | (b[13] << 8), 100);
  EXPECT_EQ(b[14] | (b[15] << 8), 50);

  // All three options are set to wrong values, so the checks after the read prove that the file
  // supplied the right ones.
  Options.First_Line = 0;
  Options.First_Column = 0;
  Options.Output_File_Type = 'c';
  ReadBack r = read_back(h, path("region.tga"));
  EXPECT_EQ(Options.First_Line, 10);
  EXPECT_EQ(Options.First_Column, 3);
  EXPECT_EQ(Options.Output_File_Type, 'T');
  ASSERT_EQ(r.lines.size(), 10u);
  for (int i = 0; i < 10; i++) {
    // Lines come back numbered within the whole picture, with the origin added.
    EXPECT_EQ(r.lines[i], 10 + i);
    expect_picture_line(r.rows[i], 10 + i, "region");
  }
  EXPECT_EQ(r.last, 0);
  EXPECT_NE(captured().status.find("\nResuming interrupted trace from " + path("region.tga")), std::string::npos);
}

TEST_F(TargaTest, InterruptedRenderContinuesToTheSameFile) {
  const int w = 150, ht = 9;
  Picture p = test_picture(w, ht);
  // Long equal stretches so the run-length form has runs as well as raw packets.
  for (int y = 0; y < ht; y++)
    for (int x = 40; x < 120; x++) p[y][x] = p[y][40];
  for (char letter : {'t', 'c'}) {
    // With k = 0 the file holds no lines at all, and reading must still open it and end normally.
    for (int k : {0, 1, 4}) {
      SCOPED_TRACE(std::string(1, letter) + " after " + std::to_string(k));
      Options.Output_File_Type = letter;
      ImageFileHandle* h = make(Get_Targa_File_Handle);
      write_picture(h, path("whole.tga"), p);
      ASSERT_EQ(open(h, path("part.tga"), w, ht, IMAGE_WRITE), 1);
      write_lines(h, p, 0, k);
      h->Close_File(h);

      ReadBack r = read_back(h, path("part.tga"));
      ASSERT_EQ(r.opened, 1);
      ASSERT_EQ(static_cast<int>(r.lines.size()), k);
      for (int y = 0; y < k; y++) expect_row(r.rows[y], p[y], "read back");
      EXPECT_EQ(r.last, 0);
      ASSERT_EQ(open(h, path("part.tga"), w, ht, IMAGE_APPEND), 1);
      write_lines(h, p, k, ht - k);
      h->Close_File(h);
      // Equal bytes mean that stopping after k lines and appending the rest leaves no trace, in
      // packets or header.
      EXPECT_EQ(file_bytes(path("part.tga")), file_bytes(path("whole.tga")));
    }
  }
}

// Raw or run-length, the whole lines before a cut one read back; the cut one is an
// error, not the end, and reading leaves the file as it was.
TEST_F(TargaTest, LineCutShortIsAReadError) {
  Picture p = test_picture(20, 5);
  for (char letter : {'t', 'c'}) {
    SCOPED_TRACE(letter);
    Options.Output_File_Type = letter;
    ImageFileHandle* h = make(Get_Targa_File_Handle);
    ASSERT_EQ(open(h, path("cut.tga"), 20, 5, IMAGE_WRITE), 1);
    write_lines(h, p, 0, 3);
    h->Close_File(h);
    Bytes cut = file_bytes(path("cut.tga"));
    cut.resize(cut.size() - 7);  // a render killed inside line 2
    write_bytes(path("cut.tga"), cut);

    ReadBack r = read_back(h, path("cut.tga"));
    EXPECT_EQ(r.lines, (std::vector<int>{0, 1}));
    EXPECT_EQ(r.last, -1);
    EXPECT_EQ(file_bytes(path("cut.tga")), cut);
  }
}

TEST_F(TargaTest, DamagedFilesAreNotContinued) {
  Options.Output_File_Type = 'c';
  ImageFileHandle* h = make(Get_Targa_File_Handle);
  Picture p = test_picture(4, 2);
  write_picture(h, path("good.tga"), p);
  const Bytes good = file_bytes(path("good.tga"));
  struct Case {
    const char* what;
    size_t at;
    unsigned char value;
  };
  // Each case changes one header byte of a good 4 by 2 file. Clearing byte 12 makes the width 0
  // because its high byte is 0 already, and an origin of 9 lies beyond the height of 2.
  for (Case c : {Case{"colour-mapped type", 2, 1}, Case{"grey type", 2, 3}, Case{"16-bit depth", 16, 16},
                 Case{"zero width", 12, 0}, Case{"origin below the image", 10, 9}}) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    bad[c.at] = c.value;
    write_bytes(path("bad.tga"), bad);
    EXPECT_EQ(read_back(h, path("bad.tga")).opened, 0);
  }
  EXPECT_EQ(read_back(h, path("none.tga")).opened, 0);
  // Ten bytes are too few for the 18-byte header.
  write_bytes(path("short.tga"), Bytes(good.begin(), good.begin() + 10));
  EXPECT_EQ(read_back(h, path("short.tga")).opened, 0);

  // A run-length packet crossing the end of its line is an error.
  Bytes crossing(good.begin(), good.begin() + 18);
  // 0x84 is a run of 5 pixels, one more than the width of 4. The header is intact, so opening
  // succeeds and the error shows only when the line is decoded.
  crossing.insert(crossing.end(), {0x84, 1, 2, 3});
  write_bytes(path("crossing.tga"), crossing);
  ReadBack r = read_back(h, path("crossing.tga"));
  EXPECT_EQ(r.opened, 1);
  EXPECT_EQ(r.last, -1);
}

TEST_F(TargaTest, StandardOutputCannotBeReadBack) {
  Options.OptionFlags |= OPT_TO_STDOUT;
  ImageFileHandle* h = make(Get_Targa_File_Handle);
  EXPECT_EQ(read_back(h, path("x.tga")).opened, 0);
  EXPECT_EQ(captured().status, "\n");
}

TEST_F(TargaTest, IndependentDecoderReadsBothForms) {
  if (!have_tool("convert")) GTEST_SKIP() << "ImageMagick missing";
  Picture p = test_picture(6, 4);
  // Four equal pixels in row 2 give the 'c' form a run to decode.
  for (int x = 0; x < 4; x++) p[2][x] = p[2][0];
  for (char letter : {'t', 'c'}) {
    SCOPED_TRACE(letter);
    Options.Output_File_Type = letter;
    ImageFileHandle* h = make(Get_Targa_File_Handle);
    write_picture(h, path("d.tga"), p);
    ToolResult id = run_tool("identify -format '%w %h' " + path("d.tga"));
    EXPECT_EQ(id.output, "6 4");
    ToolResult raw = run_tool("convert " + path("d.tga") + " -depth 8 rgb:- | od -An -v -tu1");
    std::vector<int> got;
    for (size_t i = 0, n; i < raw.output.size(); i += n) {
      n = 1;
      // n is 1 for a separator; for a digit stoi sets it to the length of the number, so "255"
      // moves i on by 3.
      if (isdigit(static_cast<unsigned char>(raw.output[i]))) got.push_back(std::stoi(raw.output.substr(i), &n));
    }
    std::vector<int> want;
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 6; x++)
        for (int ch : {pRED, pGREEN, pBLUE}) want.push_back(Colour_Byte(p[y][x][ch]));
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace image_test
