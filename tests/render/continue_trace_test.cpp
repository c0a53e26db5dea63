// Continuing an interrupted render: the partial file is valid, and continuing it with +C
// gives the same file byte for byte as a render that was never stopped, in every format
// that can be continued.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/options.h"
#include "image/image_file.h"
#include "scene_host.h"
#include "test_frames.h"

namespace {

using namespace test_frames;

struct Format {
  const char* letter;
  const char* extension;
  ImageFileHandle* (*handle)();
};

constexpr int W = 16, H = 12;
// Abort tests per pixel without antialiasing: the loop's poll, the pixel's and the ray's.
constexpr long TESTS_PER_PIXEL = 3;

// The scenes of the fixtures: two overlapping rectangles, for a picture `width` wide, over
// a background that lets `transmit` through.
void use_two_rectangles(int width, float transmit) {
  frame_setup = [width, transmit] {
    add_rect(5.0, plane_x(3.5, width, 5.0), -0.8, plane_x(9.5, width, 5.0), 1.2);
    add_rect(4.0, plane_x(6.5, width, 4.0), -2.0, plane_x(12.5, width, 4.0), 0.3);
    Make_ColourA(Frame.background, 0.2f, 0.4f, 0.6f, 0.0f, transmit);
  };
  Frame_Parse_Hook = plain_frame;
}

class ContinueTrace : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    use_two_rectangles(W, 0.0f);
  }
  void TearDown() override {
    Frame_Parse_Hook = nullptr;
    frame_setup = nullptr;
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
  RenderResult render(const std::string& name, std::vector<std::string> extra, long stop_at = 0) {
    std::vector<std::string> args = {"+Iscene.kln", "+W16", "+H12", "-A", std::string("+F") + GetParam().letter,
                                     "+O" + name};
    args.insert(args.end(), extra.begin(), extra.end());
    HostSettings settings;
    settings.stop_at_abort_test = stop_at;
    return Render_In_Process(args, settings);
  }
  std::string file(const std::string& name) { return name + GetParam().extension; }
  // The lines a handle reads back from a file.
  std::vector<std::vector<Colour>> read_back(const std::string& name) {
    std::vector<std::vector<Colour>> lines;
    ImageFileHandle* h = GetParam().handle();
    int w = 0, hgt = 0;
    if (h->Open_File(h, file(name).c_str(), &w, &hgt, 0, IMAGE_READ) == 1) {
      std::vector<Colour> line(static_cast<size_t>(w) + 1);
      int number = 0;
      while (h->Read_Line(h, line.data(), &number) == 1) lines.emplace_back(line.begin(), line.begin() + w);
    }
    Free_Image_File_Handle(h);
    return lines;
  }
  void expect_continued_equal(const std::string& part) {
    RenderResult r = render(part, {"+C"});
    ASSERT_EQ(r.code, 0) << r.messages;
    EXPECT_EQ(dir.read(file(part)), dir.read(file("full")));
  }
  ScopedTempDir dir;
};

TEST_P(ContinueTrace, InterruptedThenContinuedEqualsUninterrupted) {
  ASSERT_EQ(render("full", {}).code, 0);
  const auto full_lines = read_back("full");
  ASSERT_EQ(full_lines.size(), static_cast<size_t>(H));

  // Stopped in row 5: rows 0 to 3 are in the file (row 4 waits for row 5).
  RenderResult r = render("part", {}, TESTS_PER_PIXEL * W * 5 + 7);
  ASSERT_EQ(r.code, -1) << r.messages;
  const auto partial = read_back("part");
  ASSERT_EQ(partial.size(), 4u);
  for (size_t y = 0; y < partial.size(); y++)
    for (int x = 0; x < W; x++)
      for (int k = 0; k < 3; k++) EXPECT_EQ(partial[y][x][k], full_lines[y][x][k]) << y << ", " << x;

  expect_continued_equal("part");
}

TEST_P(ContinueTrace, RegionRenderContinuesWithinItsWindow) {
  const std::vector<std::string> region = {"+SR4", "+ER10"};
  ASSERT_EQ(render("full", region).code, 0);
  for (long stop : {2L, TESTS_PER_PIXEL * W * 3 + 5}) {
    ASSERT_EQ(render("part", region, stop).code, -1);
    std::vector<std::string> continued = region;
    continued.push_back("+C");
    ASSERT_EQ(render("part", continued).code, 0);
    EXPECT_EQ(dir.read(file("part")), dir.read(file("full"))) << "stopped at " << stop;
  }
}

// Formats whose partial file ends where the render stopped (a BMP file is written at its
// full size from the start, so it is never cut short).
class CutContinueTrace : public ContinueTrace {
 protected:
  // A partial file whose last line lost its last five bytes.
  void cut_partial_file() {
    ASSERT_EQ(render("full", {}).code, 0);
    ASSERT_EQ(render("part", {}, TESTS_PER_PIXEL * W * 7 + 1).code, -1);
    const auto path = dir.path() / file("part");
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5);
  }
};
// Line formats: reading the cut line fails, so the run stops and the file stays as it was.
class CutLineContinueTrace : public CutContinueTrace {};

TEST_P(CutContinueTrace, ACutLastLineIsDroppedAndTracedAgain) {
  cut_partial_file();
  expect_continued_equal("part");
}

TEST_P(CutLineContinueTrace, ACutLastLineStopsTheRunAndKeepsTheFile) {
  cut_partial_file();
  const std::string before = dir.read(file("part"));
  RenderResult r = render("part", {"+C"});
  EXPECT_EQ(r.code, 1) << r.messages;
  EXPECT_NE(r.fatal.find("Error reading aborted data file.\n"), std::string::npos) << r.messages;
  EXPECT_TRUE(dir.read(file("part")) == before) << "the partial file was changed";
}

TEST_P(ContinueTrace, LinesReadBackAreShownOnTheDisplay) {
  ASSERT_EQ(render("part", {"+D"}, TESTS_PER_PIXEL * W * 5 + 7).code, -1);
  const auto setup = frame_setup;
  frame_setup = [setup] {
    setup();
    Front_End.Display_Plot = rec_plot;
  };
  recorded = Recorded{};
  ASSERT_EQ(render("part", {"+D", "+C"}).code, 0);
  // Rows 0 to 3 from the file, the rest as they are traced: every pixel once.
  std::set<std::pair<int, int>> shown(recorded.displayed.begin(), recorded.displayed.end());
  EXPECT_EQ(recorded.displayed.size(), static_cast<size_t>(W * H));
  EXPECT_EQ(shown.size(), static_cast<size_t>(W * H));
  EXPECT_EQ(recorded.displayed.front(), std::make_pair(0, 0));
}

TEST_P(ContinueTrace, NoCompleteLineStartsFromTheFirstLine) {
  ASSERT_EQ(render("full", {}).code, 0);
  ASSERT_EQ(render("part", {}, 2).code, -1);
  expect_continued_equal("part");
}

INSTANTIATE_TEST_SUITE_P(Formats, ContinueTrace,
                         ::testing::Values(Format{"T", ".tga", Get_Targa_File_Handle},
                                           Format{"C", ".tga", Get_Targa_File_Handle},
                                           Format{"P", ".ppm", Get_PPM_File_Handle},
                                           Format{"N", ".png", Get_PNG_File_Handle},
                                           Format{"S", ".bmp", Get_BMP_File_Handle}),
                         [](const auto& info) { return std::string(info.param.letter); });

// A PNG row is only kept when its compressed data decode: a cut row is never read back.
INSTANTIATE_TEST_SUITE_P(Formats, CutContinueTrace, ::testing::Values(Format{"N", ".png", Get_PNG_File_Handle}),
                         [](const auto& info) { return std::string(info.param.letter); });

INSTANTIATE_TEST_SUITE_P(Formats, CutLineContinueTrace,
                         ::testing::Values(Format{"T", ".tga", Get_Targa_File_Handle},
                                           Format{"C", ".tga", Get_Targa_File_Handle},
                                           Format{"P", ".ppm", Get_PPM_File_Handle}),
                         [](const auto& info) { return std::string(info.param.letter); });


// ---- Byte identity across depths, alpha, grey, flush points and render windows ----

struct IdentityCase {
  const char* label;
  Format format;
  int width, height;
  std::vector<std::string> args;  // besides the size, the format and the output name
  int first_line, first_column, last_column;  // the render window, 0-based, last excluded
  // Window rows in which the render is stopped: each once on its own, then the first two
  // in turn on the same file (stopped, continued and stopped again, continued to the end).
  std::vector<int> stop_rows;
  bool grey = false;         // 16-bit grey output, as a scene's hf_gray_16 sets it
  bool see_through = false;  // a background with transmit, for the alpha channel
};

// Stops in window row r (counted from the row the render starts at), two tests into it:
// rows before r - 1 are in the file, r - 1 waits for r.
long stop_in_row(const IdentityCase& c, int r) {
  return TESTS_PER_PIXEL * (c.last_column - c.first_column) * r + 2;
}

const Format TGA_RAW{"T", ".tga", Get_Targa_File_Handle}, TGA_RLE{"C", ".tga", Get_Targa_File_Handle},
    PPM{"P", ".ppm", Get_PPM_File_Handle}, PNG{"N", ".png", Get_PNG_File_Handle},
    BMP{"S", ".bmp", Get_BMP_File_Handle};

// +B1 gives PNG a flush distance of 1024 / row bytes rows (when that is at least 5), so the
// compressed data is flushed inside the picture: at 8 rows for 16-bit RGBA of width 16, 16 for
// 16-bit grey with alpha, 21 for 8-bit RGB; an unbuffered width of 700 flushes every 10 rows.
const IdentityCase IDENTITY_CASES[] = {
    {"png5", PNG, 16, 12, {"+FN5"}, 0, 0, 16, {3, 7}},
    {"png8_alpha", PNG, 16, 12, {"+FN8", "+UA"}, 0, 0, 16, {2, 9}, false, true},
    {"png12_alpha_flushed", PNG, 16, 24, {"+FN12", "+UA", "+B1"}, 0, 0, 16, {10, 17}, false, true},
    {"png16", PNG, 16, 12, {"+FN16"}, 0, 0, 16, {4, 11}},
    {"png16_alpha_flush_edge", PNG, 16, 24, {"+FN16", "+UA", "+B1"}, 0, 0, 16, {9, 18}, false, true},
    {"png_grey8", PNG, 16, 12, {"+FN8"}, 0, 0, 16, {3, 6}, true},
    {"png_grey16_alpha_flushed", PNG, 16, 24, {"+FN16", "+UA", "+B1"}, 0, 0, 16, {17, 20}, true, true},
    {"png8_flushed", PNG, 16, 48, {"+FN8", "+B1"}, 0, 0, 16, {23, 44}},
    {"png_wide_unbuffered", PNG, 700, 24, {"+FN8"}, 0, 0, 700, {12, 21}},
    {"png_region", PNG, 16, 12, {"+FN8", "+SR4", "+ER10", "+SC3", "+EC12"}, 3, 2, 12, {1, 4}},
    {"png16_alpha_region", PNG, 16, 24, {"+FN16", "+UA", "+B1", "+SR5", "+ER22", "+SC2", "+EC15"}, 4, 1, 15, {6, 13},
     false, true},
    {"tga_raw_alpha", TGA_RAW, 16, 12, {"+UA"}, 0, 0, 16, {3, 8}, false, true},
    {"tga_rle_alpha", TGA_RLE, 16, 12, {"+UA"}, 0, 0, 16, {2, 10}, false, true},
    {"tga_raw_region", TGA_RAW, 16, 12, {"+SR3", "+ER11", "+SC4", "+EC13"}, 2, 3, 13, {1, 5}},
    {"tga_rle_region", TGA_RLE, 16, 12, {"+SR2", "+ER9", "+SC5", "+EC16"}, 1, 4, 16, {3, 6}},
    {"ppm", PPM, 16, 12, {}, 0, 0, 16, {5, 10}},
    {"ppm_region", PPM, 16, 12, {"+SR4", "+ER12", "+SC2", "+EC9"}, 3, 1, 9, {2, 7}},
    {"bmp", BMP, 16, 12, {}, 0, 0, 16, {6, 11}},
    {"bmp_odd_width_region", BMP, 13, 12, {"+SR3", "+ER10", "+SC4", "+EC11"}, 2, 3, 11, {2, 5}},
};

class ContinueIdentity : public ::testing::TestWithParam<IdentityCase> {
 protected:
  void SetUp() override {
    const IdentityCase& c = GetParam();
    const int w = c.width;
    const bool grey = c.grey, see_through = c.see_through;
    frame_setup = [w, grey, see_through] {
      add_rect(5.0, plane_x(3.5, w, 5.0), -0.8, plane_x(9.5, w, 5.0), 1.2);
      add_rect(4.0, plane_x(6.5, w, 4.0), -2.0, plane_x(12.5, w, 4.0), 0.3);
      Make_ColourA(Frame.background, 0.2f, 0.4f, 0.6f, 0.0f, see_through ? 0.3f : 0.0f);
      if (grey) Options.OptionFlags |= OPT_HF_GRAY_16;
    };
    Frame_Parse_Hook = plain_frame;
  }
  void TearDown() override {
    Frame_Parse_Hook = nullptr;
    frame_setup = nullptr;
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
  RenderResult render(const std::string& name, bool continuing, long stop_at = 0) {
    const IdentityCase& c = GetParam();
    std::vector<std::string> args = {"+Iscene.kln", "+W" + std::to_string(c.width), "+H" + std::to_string(c.height),
                                     "-A", std::string("+F") + c.format.letter, "+O" + name};
    args.insert(args.end(), c.args.begin(), c.args.end());  // a depth given there follows the plain +F
    if (continuing) args.push_back("+C");
    HostSettings settings;
    settings.stop_at_abort_test = stop_at;
    return Render_In_Process(args, settings);
  }
  std::string file(const std::string& name) const { return name + GetParam().format.extension; }
  // The number of the last line a handle reads back from a file (-1: none).
  int last_line_read(const std::string& name) {
    ImageFileHandle* h = GetParam().format.handle();
    int w = 0, hgt = 0, number = -1, last = -1;
    if (h->Open_File(h, file(name).c_str(), &w, &hgt, 0, IMAGE_READ) == 1) {
      std::vector<Colour> line(static_cast<size_t>(w) + 1);
      while (h->Read_Line(h, line.data(), &number) == 1) last = number;
    }
    Free_Image_File_Handle(h);
    return last;
  }
  // Stops the render of name in window row r (relative to where it starts); the file then
  // ends with the line before the one that was waiting.
  void stop(const std::string& name, bool continuing, int start_row, int r) {
    const IdentityCase& c = GetParam();
    RenderResult res = render(name, continuing, stop_in_row(c, r - start_row));
    ASSERT_EQ(res.code, -1) << res.messages;
    // Formats that keep no blank rows above the window read back nothing before it.
    const int last = last_line_read(name);
    if (r >= 2) EXPECT_EQ(last, c.first_line + r - 2) << "stopped in row " << r;
    else EXPECT_LT(last, c.first_line) << "stopped in row " << r;
  }
  void expect_continues_to_full(const std::string& name) {
    RenderResult res = render(name, true);
    ASSERT_EQ(res.code, 0) << res.messages;
    EXPECT_TRUE(dir.read(file(name)) == dir.read(file("full"))) << name << " differs from the uninterrupted file";
  }
  ScopedTempDir dir;
};

TEST_P(ContinueIdentity, ContinuedFileEqualsUninterruptedByteForByte) {
  const IdentityCase& c = GetParam();
  RenderResult full = render("full", false);
  ASSERT_EQ(full.code, 0) << full.messages;
  if (c.format.handle == Get_PNG_File_Handle) {
    // The file is of the kind the case is about: bit depth and colour type of its header.
    int bits = 8;
    bool alpha = false;
    for (const std::string& a : c.args) {
      if (a.rfind("+FN", 0) == 0) bits = std::stoi(a.substr(3));
      if (a == "+UA") alpha = true;
    }
    const std::string bytes = dir.read(file("full"));
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], bits > 8 ? 16 : 8);
    EXPECT_EQ(bytes[25], (c.grey ? 0 : 2) + (alpha ? 4 : 0));
  }
  for (int r : c.stop_rows) {
    SCOPED_TRACE("stopped in row " + std::to_string(r));
    stop("part", false, 0, r);
    expect_continues_to_full("part");
  }
  // Stopped twice: the second render starts at the window row after the last line kept.
  ASSERT_GE(c.stop_rows.size(), 2u);
  const int first = c.stop_rows[0], second = c.stop_rows[1];
  stop("twice", false, 0, first);
  stop("twice", true, first - 1 < 0 ? 0 : first - 1, second);
  expect_continues_to_full("twice");
}

void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.label; }

INSTANTIATE_TEST_SUITE_P(Cases, ContinueIdentity, ::testing::ValuesIn(IDENTITY_CASES),
                         [](const auto& info) { return std::string(info.param.label); });


// ---- Damaged partial files ----

using Bytes = std::string;

// What continuing a damaged partial file does.
enum class Outcome {
  NewFile,  // the file is not taken for a partial render: warnings, then a whole new render
  Resumed,  // the sound lines before the damage are kept, the rest traced again
  Fatal,    // the run ends with the message
};

struct DamageCase {
  const char* label;
  Format format;
  std::vector<std::string> args;
  void (*damage)(Bytes& file);
  Outcome outcome;
  const char* message = nullptr;  // of a fatal outcome
};

struct PngChunk {
  size_t offset;  // of the length field
  size_t length;
  std::string type;
};
std::vector<PngChunk> png_chunks(const Bytes& b) {
  std::vector<PngChunk> chunks;
  for (size_t at = 8; at + 12 <= b.size();) {
    const auto u = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(b[i])); };
    const size_t length = (u(at) << 24) | (u(at + 1) << 16) | (u(at + 2) << 8) | u(at + 3);
    chunks.push_back({at, length, b.substr(at + 4, 4)});
    at += 12 + length;
  }
  return chunks;
}
// The n-th chunk of a type (0 = first).
PngChunk png_chunk(const Bytes& b, const char* type, int n = 0) {
  for (const PngChunk& c : png_chunks(b))
    if (c.type == type && n-- == 0) return c;
  ADD_FAILURE() << "no chunk " << type;
  return {8, 0, ""};
}
// Recomputes a chunk's check sum after its data were changed.
void png_fix_check_sum(Bytes& b, const PngChunk& c) {
  const auto* data = reinterpret_cast<const Bytef*>(b.data() + c.offset + 4);
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(4 + c.length));
  for (int i = 0; i < 4; i++) b[c.offset + 8 + c.length + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
}
void png_set_header_byte(Bytes& b, size_t field, char value) {
  const PngChunk ihdr = png_chunk(b, "IHDR");
  b[ihdr.offset + 8 + field] = value;
  png_fix_check_sum(b, ihdr);
}
size_t png_data_middle(const Bytes& b, int n) {
  const PngChunk c = png_chunk(b, "IDAT", n);
  return c.offset + 8 + c.length / 2;
}

// PNG: 16-bit RGBA of width 16 with +B1 flushes every 8 rows, so a file stopped in row 20
// holds rows 0 to 7, 8 to 15 and 16 to 18 in three data chunks.
const std::vector<std::string> PNG_ARGS = {"+FN16", "+UA", "+B1"};
const DamageCase DAMAGE_CASES[] = {
    {"png_empty", PNG, PNG_ARGS, [](Bytes& b) { b.clear(); }, Outcome::NewFile},
    {"png_signature", PNG, PNG_ARGS, [](Bytes& b) { b[1] = 'Q'; }, Outcome::NewFile},
    {"png_cut_in_header", PNG, PNG_ARGS, [](Bytes& b) { b.resize(20); }, Outcome::NewFile},
    {"png_header_check_sum", PNG, PNG_ARGS, [](Bytes& b) { b[png_chunk(b, "IHDR").offset + 8 + 13] ^= 1; },
     Outcome::NewFile},
    {"png_zero_width", PNG, PNG_ARGS, [](Bytes& b) { for (int i = 0; i < 4; i++) png_set_header_byte(b, i, 0); },
     Outcome::NewFile},
    {"png_huge_height", PNG, PNG_ARGS, [](Bytes& b) { png_set_header_byte(b, 4, 0x7F); }, Outcome::NewFile},
    {"png_palette", PNG, PNG_ARGS, [](Bytes& b) { png_set_header_byte(b, 9, 3); }, Outcome::NewFile},
    {"png_interlaced", PNG, PNG_ARGS, [](Bytes& b) { png_set_header_byte(b, 12, 1); }, Outcome::NewFile},
    {"png_cut_in_second_data_chunk", PNG, PNG_ARGS, [](Bytes& b) { b.resize(png_data_middle(b, 1)); },
     Outcome::Resumed},
    {"png_cut_in_a_check_sum", PNG, PNG_ARGS, [](Bytes& b) { b.resize(b.size() - 2); }, Outcome::Resumed},
    // Rows decoded from a chunk whose check sum fails are never kept.
    {"png_first_data_chunk_damaged", PNG, PNG_ARGS, [](Bytes& b) { b[png_data_middle(b, 0)] ^= 0x21; },
     Outcome::Resumed},
    {"png_second_data_chunk_damaged", PNG, PNG_ARGS, [](Bytes& b) { b[png_data_middle(b, 1)] ^= 0x21; },
     Outcome::Resumed},
    {"png_huge_chunk_length", PNG, PNG_ARGS, [](Bytes& b) { b[png_chunk(b, "IDAT", 1).offset] = 0x7F; },
     Outcome::Resumed},
    {"png_bad_compressed_data_with_fitting_check_sum", PNG, PNG_ARGS,
     [](Bytes& b) {
       const PngChunk c = png_chunk(b, "IDAT", 1);
       for (size_t i = 0; i < 4; i++) b[c.offset + 8 + i] = static_cast<char>(0xFF);
       png_fix_check_sum(b, c);
     },
     Outcome::Resumed},
    // Targa: header fields at 2 (type), 8 and 10 (origin), 12 and 14 (size), 16 (depth).
    {"tga_empty", TGA_RAW, {}, [](Bytes& b) { b.clear(); }, Outcome::NewFile},
    {"tga_cut_in_header", TGA_RAW, {}, [](Bytes& b) { b.resize(10); }, Outcome::NewFile},
    {"tga_colour_mapped_type", TGA_RAW, {}, [](Bytes& b) { b[2] = 1; }, Outcome::NewFile},
    {"tga_16_bit_depth", TGA_RLE, {"+UA"}, [](Bytes& b) { b[16] = 16; }, Outcome::NewFile},
    {"tga_zero_width", TGA_RLE, {}, [](Bytes& b) { b[12] = b[13] = 0; }, Outcome::NewFile},
    {"tga_origin_below_image", TGA_RAW, {}, [](Bytes& b) { b[11] = 0x7F; }, Outcome::NewFile},
    {"tga_raw_cut_in_a_line", TGA_RAW, {"+UA"}, [](Bytes& b) { b.resize(b.size() - 7); }, Outcome::Fatal,
     "Error reading aborted data file.\n"},
    {"tga_rle_cut_in_a_packet", TGA_RLE, {}, [](Bytes& b) { b.resize(b.size() - 2); }, Outcome::Fatal,
     "Error reading aborted data file.\n"},
    {"tga_rle_packet_past_the_line_end", TGA_RLE, {}, [](Bytes& b) { b[18] = static_cast<char>(0xFF); },
     Outcome::Fatal, "Error reading aborted data file.\n"},
    // PPM.
    {"ppm_empty", PPM, {}, [](Bytes& b) { b.clear(); }, Outcome::NewFile},
    {"ppm_text_magic", PPM, {}, [](Bytes& b) { b[1] = '3'; }, Outcome::NewFile},
    {"ppm_no_size", PPM, {}, [](Bytes& b) { b = "P6\n# nothing more\n"; }, Outcome::NewFile},
    {"ppm_zero_size", PPM, {}, [](Bytes& b) { b[3] = '0'; b[4] = ' '; }, Outcome::NewFile},
    {"ppm_cut_in_a_line", PPM, {}, [](Bytes& b) { b.resize(b.size() - 5); }, Outcome::Fatal,
     "Error reading aborted data file.\n"},
    // BMP: its rows are written at full size from the start; the header is what can break.
    {"bmp_magic", BMP, {}, [](Bytes& b) { b[0] = 'X'; }, Outcome::Fatal, "Error reading magic number of BMP image.\n"},
    {"bmp_32_bits", BMP, {}, [](Bytes& b) { b[28] = 32; }, Outcome::Fatal, "Wrong BMP image format for completion.\n"},
    {"bmp_compressed", BMP, {}, [](Bytes& b) { b[30] = 1; }, Outcome::Fatal, "Wrong BMP image format for completion.\n"},
    {"bmp_cut_in_header", BMP, {}, [](Bytes& b) { b.resize(30); }, Outcome::NewFile},
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

class DamagedPartialFile : public ::testing::TestWithParam<DamageCase> {
 protected:
  static constexpr int DW = 16, DH = 24;
  void SetUp() override {
    use_two_rectangles(DW, 0.3f);
  }
  void TearDown() override {
    Frame_Parse_Hook = nullptr;
    frame_setup = nullptr;
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
  RenderResult render(const std::string& name, bool continuing, long stop_at = 0) {
    const DamageCase& c = GetParam();
    std::vector<std::string> args = {"+Iscene.kln", "+W16", "+H24", "-A", std::string("+F") + c.format.letter,
                                     "+O" + name};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (continuing) args.push_back("+C");
    HostSettings settings;
    settings.stop_at_abort_test = stop_at;
    return Render_In_Process(args, settings);
  }
  std::string file(const std::string& name) const { return name + GetParam().format.extension; }
  ScopedTempDir dir;
};

TEST_P(DamagedPartialFile, GivesTheMessageOrStartsOverNeverACrash) {
  const DamageCase& c = GetParam();
  ASSERT_EQ(render("full", false).code, 0);
  ASSERT_EQ(render("part", false, TESTS_PER_PIXEL * DW * 20 + 2).code, -1);
  Bytes bytes = dir.read(file("part"));
  c.damage(bytes);
  dir.write(file("part"), bytes);

  RenderResult r = render("part", true);
  const bool new_file = r.warning.find("Error opening continue trace output file.\n") != std::string::npos;
  switch (c.outcome) {
    case Outcome::NewFile:
      ASSERT_EQ(r.code, 0) << r.messages;
      EXPECT_TRUE(new_file) << r.messages;
      EXPECT_NE(r.warning.find("Opening new output file "), std::string::npos) << r.messages;
      EXPECT_TRUE(dir.read(file("part")) == dir.read(file("full"))) << "the new file differs from a whole render";
      break;
    case Outcome::Resumed:
      ASSERT_EQ(r.code, 0) << r.messages;
      EXPECT_FALSE(new_file) << r.messages;
      EXPECT_TRUE(dir.read(file("part")) == dir.read(file("full"))) << "the continued file differs from a whole render";
      break;
    case Outcome::Fatal:
      EXPECT_EQ(r.code, 1) << r.messages;
      EXPECT_NE(r.fatal.find(c.message), std::string::npos) << r.messages;
      EXPECT_TRUE(dir.read(file("part")) == bytes) << "the partial file was changed";
      break;
  }
  // The temporary copy of a PNG append never outlives the run.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_NE(entry.path().extension(), ".tpn") << entry.path();
}

// The PNG append moves the partial file aside first; when that cannot be done the run
// ends with the message and the partial file stays as it was.
TEST(ContinueTracePng, TemporaryCopyThatCannotBeMadeLeavesThePartialFile) {
  ScopedTempDir dir;
  frame_setup = [] { add_rect(5.0, plane_x(3.5, W, 5.0), -0.8, plane_x(9.5, W, 5.0), 1.2); };
  Frame_Parse_Hook = plain_frame;
  const std::vector<std::string> args = {"+Iscene.kln", "+W16", "+H12", "-A", "+FN", "+Opart"};
  HostSettings stop;
  stop.stop_at_abort_test = TESTS_PER_PIXEL * W * 6 + 2;
  ASSERT_EQ(Render_In_Process(args, stop).code, -1);
  const std::string before = dir.read("part.png");
  // A folder that is not empty holds the temporary name.
  std::filesystem::create_directory(dir.path() / "scene.tpn");
  dir.write("scene.tpn/keep", "x");
  std::vector<std::string> continued = args;
  continued.push_back("+C");
  RenderResult r = Render_In_Process(continued);
  EXPECT_EQ(r.code, 1) << r.messages;
  EXPECT_NE(r.fatal.find("\nError making temporary PNG file for continuing trace.\n"), std::string::npos) << r.messages;
  EXPECT_TRUE(dir.read("part.png") == before);
  EXPECT_EQ(dir.read("scene.tpn/keep"), "x");
  Frame_Parse_Hook = nullptr;
  frame_setup = nullptr;
  EXPECT_EQ(Mem_Live_Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedPartialFile, ::testing::ValuesIn(DAMAGE_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
