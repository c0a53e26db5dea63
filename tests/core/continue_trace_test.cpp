// Continuing an interrupted render: the partial file is valid, and continuing it with +C
// gives the same file byte for byte as a render that was never stopped.
#include <gtest/gtest.h>

#include <filesystem>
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

class ContinueTrace : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    frame_setup = [] {
      add_rect(5.0, plane_x(3.5, W, 5.0), -0.8, plane_x(9.5, W, 5.0), 1.2);
      add_rect(4.0, plane_x(6.5, W, 4.0), -2.0, plane_x(12.5, W, 4.0), 0.3);
      Make_ColourA(Frame.background, 0.2f, 0.4f, 0.6f, 0.0f, 0.0f);
    };
    Frame_Parse_Hook = plain_frame;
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
  // PNG output continued from a partial file keeps the partial file's compressed data
  // and appends to it, so its bytes differ from an uninterrupted file's: there the
  // decoded lines must agree.
  bool compressed_append() const { return GetParam().letter[0] == 'N'; }
  void expect_continued_equal(const std::string& part) {
    RenderResult r = render(part, {"+C"});
    ASSERT_EQ(r.code, 0) << r.messages;
    if (!compressed_append()) {
      EXPECT_EQ(dir.read(file(part)), dir.read(file("full")));
      return;
    }
    const auto continued = read_back(part), full = read_back("full");
    ASSERT_EQ(continued.size(), full.size());
    for (size_t y = 0; y < full.size(); y++)
      for (int x = 0; x < W; x++)
        for (int k = 0; k < 5; k++) EXPECT_EQ(continued[y][x][k], full[y][x][k]) << y << ", " << x;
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
    if (!compressed_append()) EXPECT_EQ(dir.read(file("part")), dir.read(file("full"))) << "stopped at " << stop;
    else EXPECT_EQ(read_back("part").size(), read_back("full").size());
  }
}

// Formats whose partial file ends where the render stopped (a BMP file is written at its
// full size from the start, so it is never cut short).
class CutContinueTrace : public ContinueTrace {};

TEST_P(CutContinueTrace, ACutLastLineIsDroppedAndTracedAgain) {
  ASSERT_EQ(render("full", {}).code, 0);
  ASSERT_EQ(render("part", {}, TESTS_PER_PIXEL * W * 7 + 1).code, -1);
  const auto path = dir.path() / file("part");
  const auto size = std::filesystem::file_size(path);
  std::filesystem::resize_file(path, size - 5);
  expect_continued_equal("part");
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

INSTANTIATE_TEST_SUITE_P(Formats, CutContinueTrace,
                         ::testing::Values(Format{"T", ".tga", Get_Targa_File_Handle},
                                           Format{"C", ".tga", Get_Targa_File_Handle},
                                           Format{"P", ".ppm", Get_PPM_File_Handle},
                                           Format{"N", ".png", Get_PNG_File_Handle}),
                         [](const auto& info) { return std::string(info.param.letter); });

}  // namespace
