// The render loop through the real engine: the lines it hands on and when, the window,
// the seed row, both antialiasing methods, field rendering, the mosaic preview, focal
// blur, motion-blur time steps and the abort poll.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/ray_state.h"
#include "core/user_abort.h"
#include "render/render.h"
#include "render/trace.h"
#include "scene_host.h"
#include "shading/radiosity.h"
#include "shading/trace_levels.h"
#include "shading/trace_ray.h"
#include "shading/trace_services.h"
#include "test_frames.h"

namespace {

using namespace test_frames;

class RenderLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    recorded = Recorded{};
    frame_setup = nullptr;
    Frame_Parse_Hook = recording_frame;
  }
  void TearDown() override {
    Frame_Parse_Hook = nullptr;
    frame_setup = nullptr;
    TimeStepCount = 1;
    EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive";
  }
  RenderResult render(std::vector<std::string> args, const HostSettings& settings = {}) {
    args.insert(args.begin(), "+Iscene.kln");
    return Render_In_Process(args, settings);
  }
  ScopedTempDir dir;
};

long stat(int slot) { return static_cast<long>(Stats[slot]); }

// ---- Background-only frames ----

struct BackgroundCase {
  Colour background;
  bool gamma;
};

class BackgroundLines : public RenderLoop, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundLines, EveryLineIsTheClippedGammaCorrectedBackgroundWithTransmitOne) {
  const BackgroundCase c = GetParam();
  frame_setup = [c] {
    Frame.background = c.background;
    if (c.gamma) Options.OptionFlags |= OPT_GAMMA_CORRECT;
  };
  RenderResult r = render({"+W7", "+H5", "-A"});
  ASSERT_EQ(r.code, 0) << r.messages;

  // A miss is the background with filter 0 and transmit 1, clipped to 0..1, and with the
  // display-gamma flag red, green and blue are raised to the gamma exponent.
  Colour expected = c.background;
  expected[pFILTER] = 0.0f;
  expected[pTRANSM] = 1.0f;
  for (int k = 0; k < 5; k++) expected[k] = std::fmin(1.0f, std::fmax(0.0f, expected[k]));
  if (c.gamma)
    for (int k = pRED; k <= pBLUE; k++)
      expected[k] = static_cast<float>(std::pow(static_cast<double>(expected[k]), 1.0 / 2.2));

  ASSERT_EQ(recorded.line_numbers, (std::vector<int>{0, 1, 2, 3, 4}));
  for (const auto& line : recorded.lines) {
    ASSERT_EQ(line.size(), 7u);
    for (const Colour& px : line)
      for (int k = 0; k < 5; k++) EXPECT_FLOAT_EQ(px[k], expected[k]) << "channel " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, BackgroundLines,
                         ::testing::Values(BackgroundCase{{{0.25f, 0.5f, 0.75f, 0.3f, 0.0f}}, false},
                                           BackgroundCase{{{0.25f, 0.5f, 0.75f, 0.3f, 0.0f}}, true},
                                           BackgroundCase{{{1.5f, -0.5f, 0.5f, 0.0f, 0.0f}}, false},
                                           BackgroundCase{{{1.5f, -0.5f, 0.04f, 0.9f, 0.2f}}, true}));

struct DisplayCase {
  const char* display_switch;
  bool grey;
};

class DisplayBytes : public RenderLoop, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayBytes, PixelsReachTheDisplayScaledTo255WithTransmitAsAlpha) {
  frame_setup = [] { Make_ColourA(Frame.background, 0.5f, 0.25f, 1.0f, 0.0f, 0.0f); };
  RenderResult r = render({"+W3", "+H2", "-A", GetParam().display_switch});
  ASSERT_EQ(r.code, 0) << r.messages;
  std::vector<int> expected = {127, 63, 255, 255};
  if (GetParam().grey) {
    const int grey = static_cast<int>((0.287 * 0.5 + 0.589 * 0.25 + 0.114 * 1.0) * 255.0);
    expected = {grey, grey, grey, 255};
  }
  ASSERT_EQ(recorded.displayed.size(), 6u);
  for (const auto& bytes : recorded.displayed_bytes) EXPECT_EQ(bytes, expected);
}

INSTANTIATE_TEST_SUITE_P(Palettes, DisplayBytes,
                         ::testing::Values(DisplayCase{"+D", false}, DisplayCase{"+D0G", true}));

TEST_F(RenderLoop, VerboseStatusLineCountsTheRows) {
  RenderResult r = render({"+W3", "+H2", "+A", "+V"});
  ASSERT_EQ(r.code, 0) << r.messages;
  // The seed row counts as line 0 of 2.
  for (const char* text : {"Rendering line    0 of    2", "Rendering line    1 of    2", "Rendering line    2 of    2",
                           " supersampled 0 times.", "       \r"})
    EXPECT_NE(r.status.find(text), std::string::npos) << text;
  r = render({"+W3", "+H2", "-A", "+V"});
  EXPECT_NE(r.status.find("Rendering line    1 of    2. "), std::string::npos) << r.status;
}

// ---- The window and the order of the lines ----

TEST_F(RenderLoop, RegionTracesOnlyTheWindowAndWritesEachRowAfterTheNext) {
  RenderResult r = render({"+W12", "+H30", "+SR11", "+ER20", "+SC3", "+EC8", "-A"});
  ASSERT_EQ(r.code, 0) << r.messages;
  // Rows 10 to 19 and columns 2 to 7 (0-based), each pixel once.
  std::set<std::pair<int, int>> expected;
  for (int y = 10; y < 20; y++)
    for (int x = 2; x < 8; x++) expected.insert({x, y});
  EXPECT_EQ(recorded.traced.size(), expected.size());
  const std::set<std::pair<int, int>> traced(recorded.traced.begin(), recorded.traced.end());
  EXPECT_EQ(traced, expected);

  ASSERT_EQ(recorded.line_numbers.size(), 10u);
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(recorded.line_numbers[i], 10 + i);
    // Row y leaves when row y + 1 has been traced; the last one after the loop.
    const long traced_then = i < 9 ? (i + 2) * 6 : 60;
    EXPECT_EQ(recorded.pixels_at_write[i], traced_then) << "row " << 10 + i;
  }
}

TEST_F(RenderLoop, AntialiasingTracesTheSeedRowButNeitherWritesNorShowsIt) {
  RenderResult r = render({"+W6", "+H30", "+SR11", "+ER20", "+A", "+D"});
  ASSERT_EQ(r.code, 0) << r.messages;
  std::set<int> traced_rows, shown_rows;
  for (auto [x, y] : recorded.traced) traced_rows.insert(y);
  for (auto [x, y] : recorded.displayed) shown_rows.insert(y);
  EXPECT_EQ(*traced_rows.begin(), 9);
  EXPECT_EQ(traced_rows.size(), 11u);
  EXPECT_EQ(*shown_rows.begin(), 10);
  EXPECT_EQ(shown_rows.size(), 10u);
  EXPECT_EQ(recorded.line_numbers.front(), 10);
  EXPECT_EQ(recorded.line_numbers.back(), 19);
  // A uniform picture: one sample per traced pixel.
  EXPECT_EQ(stat(Number_Of_Samples), 11 * 6);
}

TEST_F(RenderLoop, InvertedWindowWritesNothing) {
  RenderResult r = render({"+W6", "+H30", "+SR20", "+ER10", "-A"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_TRUE(recorded.line_numbers.empty());
  EXPECT_TRUE(recorded.traced.empty());
}

// ---- Sample counts of the antialiasing methods ----

struct SamplingCase {
  const char* method;  // "+AM1" or "+AM2"
  int depth;
  double edge;  // pixel coordinate of a vertical black/white edge; negative: none
  long expected_samples(int w, int h) const {
    if (method[3] == '1') {
      // One sample per pixel and per pixel of the seed row; both pixels at the edge of
      // every row are supersampled on a grid of depth x depth points (an even depth adds
      // the centre), the pixel's own sample being one of them.
      const long base = static_cast<long>(w) * (h + 1);
      if (edge < 0 || depth < 2) return base;
      const long extra = depth % 2 == 0 ? depth * depth : depth * depth - 1;
      return base + 2L * (h + 1) * extra;
    }
    // Every corner of the pixel grid once; at depth 1 the pixel holding the edge is split
    // once: its centre, bottom, left and right midpoints (and top in the first row).
    const long corners = static_cast<long>(w + 1) * (h + 1);
    return edge < 0 ? corners : corners + 4L * h + 1;
  }
};

class SampleCounts : public RenderLoop, public ::testing::WithParamInterface<SamplingCase> {};

TEST_P(SampleCounts, MatchTheMethodsRules) {
  const SamplingCase c = GetParam();
  constexpr int W = 10, H = 6;
  frame_setup = [c] {
    if (c.edge >= 0) add_rect(5.0, plane_x(c.edge, W, 5.0), -100, 100, 100);
  };
  RenderResult r = render({"+W10", "+H6", "+A0.3", "-J", c.method, "+R" + std::to_string(c.depth)});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(stat(Number_Of_Samples), c.expected_samples(W, H));
  EXPECT_EQ(stat(Number_Of_Pixels), c.method[3] == '1' ? W * (H + 1) : W * H);
  if (c.method[3] == '1') {
    const long supersampled = c.edge >= 0 && c.depth >= 2 ? 2 * (H + 1) : 0;
    EXPECT_EQ(stat(Number_Of_Pixels_Supersampled), supersampled);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, SampleCounts,
                         ::testing::Values(SamplingCase{"+AM1", 3, -1}, SamplingCase{"+AM1", 1, 4.5},
                                           SamplingCase{"+AM1", 2, 4.5}, SamplingCase{"+AM1", 3, 4.5},
                                           SamplingCase{"+AM1", 4, 4.5}, SamplingCase{"+AM1", 9, 4.5},
                                           SamplingCase{"+AM2", 3, -1}, SamplingCase{"+AM2", 1, 4.25}));

TEST_F(RenderLoop, AntialiasingInAWindowComparesOnlyPixelsOfTheWindow) {
  // Columns 5 to 9 are all white; column 4, outside the window, is never traced.
  frame_setup = [] { add_rect(5.0, plane_x(4.5, 10, 5.0), -100, 100, 100); };
  RenderResult r = render({"+W10", "+H6", "+A0.3", "-J", "+SC6", "+EC10", "+SR2", "+ER5"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(stat(Number_Of_Pixels_Supersampled), 0);
  EXPECT_EQ(stat(Number_Of_Samples), 5 * (4 + 1));
  for (auto [x, y] : recorded.traced) EXPECT_GE(x, 5);

  r = render({"+W10", "+H6", "+A0.3", "-J", "+AM2", "+SC6", "+EC10", "+SR2", "+ER5"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(stat(Number_Of_Samples), (5 + 1) * (4 + 1));
  EXPECT_EQ(recorded.line_numbers.back(), 4);
}

TEST_F(RenderLoop, WithoutAntialiasingOneSamplePerPixel) {
  frame_setup = [] { add_rect(5.0, plane_x(4.5, 10, 5.0), -100, 100, 100); };
  for (const char* method : {"+AM1", "+AM2"}) {
    RenderResult r = render({"+W10", "+H6", "-A", method});
    ASSERT_EQ(r.code, 0) << r.messages;
    EXPECT_EQ(stat(Number_Of_Samples), 60) << method;
    EXPECT_EQ(stat(Number_Of_Pixels), 60) << method;
  }
}

TEST_F(RenderLoop, SupersampledEdgePixelsBlendTowardsTheirNeighbours) {
  // The edge runs through the middle of column 4: its samples fall on both sides.
  frame_setup = [] { add_rect(5.0, plane_x(4.0, 10, 5.0), -100, 100, 100); };
  RenderResult r = render({"+W10", "+H4", "+A0.3", "-J", "+R3"});
  ASSERT_EQ(r.code, 0) << r.messages;
  for (const auto& line : recorded.lines) {
    EXPECT_FLOAT_EQ(line[0][pRED], 0.0f);
    EXPECT_FLOAT_EQ(line[9][pRED], 1.0f);
    // Three of nine samples (x offset +1/3) and the centre lie right of or on the edge.
    EXPECT_GT(line[4][pRED], 0.0f);
    EXPECT_LT(line[4][pRED], 1.0f);
  }
}

TEST_F(RenderLoop, JitterMovesTheSupersamplesOnlyWithinTheirCells) {
  // Samples on the edge itself (offset 0 of column 4) fall to either side once jittered;
  // those a third of a pixel away stay on theirs (the jitter is below a sixth).
  frame_setup = [] { add_rect(5.0, plane_x(4.0, 10, 5.0), -100, 100, 100); };
  ASSERT_EQ(render({"+W10", "+H8", "+A0.3", "-J", "+R3"}).code, 0);
  const auto still = recorded.lines;
  recorded = Recorded{};
  ASSERT_EQ(render({"+W10", "+H8", "+A0.3", "+J", "+R3"}).code, 0);
  bool moved = false;
  for (size_t y = 0; y < still.size(); y++) {
    const float red = recorded.lines[y][4][pRED];
    if (red != still[y][4][pRED]) moved = true;
    // At least the three samples right of the edge, at most all but the three left of it.
    EXPECT_GE(red, 3.0f / 9.0f - 1e-6f);
    EXPECT_LE(red, 6.0f / 9.0f + 1e-6f);
    EXPECT_FLOAT_EQ(recorded.lines[y][3][pRED], still[y][3][pRED]);
  }
  EXPECT_TRUE(moved);
}

TEST_F(RenderLoop, JitteredAntialiasingRepeatsFromRenderToRender) {
  frame_setup = [] { add_rect(5.0, plane_x(4.5, 10, 5.0), -100, 100, 100); };
  ASSERT_EQ(render({"+W10", "+H4", "+A0.3", "+J", "+R3"}).code, 0);
  const auto first = recorded.lines;
  recorded = Recorded{};
  ASSERT_EQ(render({"+W10", "+H4", "+A0.3", "+J", "+R3"}).code, 0);
  ASSERT_EQ(recorded.lines.size(), first.size());
  for (size_t i = 0; i < first.size(); i++)
    for (size_t x = 0; x < first[i].size(); x++)
      for (int k = 0; k < 5; k++) EXPECT_EQ(recorded.lines[i][x][k], first[i][x][k]);
}

TEST_F(RenderLoop, BoundingTreeAndObjectListFindTheSameHits) {
  frame_setup = [] {
    for (int i = 0; i < 6; i++) add_rect(3.0 + i, plane_x(1.5 * i, 10, 3.0 + i), -0.5 * i, 100, 0.2 * i + 0.1);
  };
  ASSERT_EQ(render({"+W10", "+H8", "-A", "-MB"}).code, 0);
  const auto listed = recorded.lines;
  recorded = Recorded{};
  ASSERT_EQ(render({"+W10", "+H8", "-A", "+MB1"}).code, 0);
  EXPECT_GT(stat(BBox_Tests), 0);
  ASSERT_EQ(recorded.lines.size(), listed.size());
  int white = 0;
  for (size_t y = 0; y < listed.size(); y++)
    for (int x = 0; x < 10; x++) {
      EXPECT_EQ(recorded.lines[y][x][pRED], listed[y][x][pRED]) << x << ", " << y;
      white += listed[y][x][pRED] == 1.0f;
    }
  EXPECT_GT(white, 0);
  EXPECT_LT(white, 80);
}

// ---- Field rendering ----

TEST_F(RenderLoop, FieldRenderingTracesOneFieldAndRepeatsEachRowBelow) {
  // Frame 0 with Odd_Field off: the even rows are traced; row 2 holds a white band.
  frame_setup = [] { add_rect(5.0, -100, -0.1, 100, 0.1); };
  RenderResult r = render({"+W3", "+H6", "-A", "+UF"});
  ASSERT_EQ(r.code, 0) << r.messages;
  std::set<int> rows;
  for (auto [x, y] : recorded.traced) rows.insert(y);
  EXPECT_EQ(rows, (std::set<int>{0, 2, 4}));
  ASSERT_EQ(recorded.line_numbers, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  const float expected_red[6] = {0, 0, 1, 1, 0, 0};
  for (int y = 0; y < 6; y++) EXPECT_FLOAT_EQ(recorded.lines[y][1][pRED], expected_red[y]) << "row " << y;
}

// ---- Mosaic preview ----

TEST_F(RenderLoop, MosaicPreviewDrawsEachBlockOnceAtItsCoarsestSize) {
  RenderResult r = render({"+W16", "+H16", "+D", "+SP8", "+EP2", "-A"});
  ASSERT_EQ(r.code, 0) << r.messages;
  int by_size[9] = {};
  std::set<std::pair<int, int>> corners;
  for (const auto& rect : recorded.rects) {
    const int size = rect[2] - rect[0] + 1;
    ASSERT_EQ(rect[3] - rect[1] + 1, size);
    ASSERT_LE(size, 8);
    by_size[size]++;
    EXPECT_TRUE(corners.insert({rect[0], rect[1]}).second) << "block drawn twice";
  }
  EXPECT_EQ(by_size[8], 4);
  EXPECT_EQ(by_size[4], 16 - 4);
  EXPECT_EQ(by_size[2], 64 - 16);
  // The preview's samples, then the render proper; only the latter is written.
  EXPECT_EQ(recorded.traced.size(), 64u + 256u);
  EXPECT_EQ(recorded.line_numbers.size(), 16u);
}

// ---- Radiosity pretrace ----

double error_bound_seen = 0.0;
int pretrace_flag_seen = 0;
void record_pretrace_state(int x, int y, Colour* c) {
  rec_pre_pixel(x, y, c);
  if (recorded.traced.size() == 1) {
    error_bound_seen = Options.Radiosity.Error_Bound;
    pretrace_flag_seen = RadiosityPretraceFlag;
  }
}

void radiosity_frame() {
  Options.Radiosity.Radiosity_Block_Given = 1;
  Front_End.Win_Pre_Pixel = record_pretrace_state;
}

TEST_F(RenderLoop, RadiosityPretraceSamplesEveryBlockOfEachPassBeforeTheRender) {
  frame_setup = radiosity_frame;
  RenderResult r = render({"+W32", "+H16", "-A", "+QR", "+SP8", "+EP2"});
  ASSERT_EQ(r.code, 0) << r.messages;
  // Blocks of 8, 4 and 2, each sampled near its centre, then the render proper.
  const size_t per_pass[3] = {4 * 2, 8 * 4, 16 * 8};
  ASSERT_EQ(recorded.traced.size(), per_pass[0] + per_pass[1] + per_pass[2] + 32 * 16);
  size_t at = 0;
  for (int pass = 0, a = 8; pass < 3; pass++, a /= 2) {
    for (size_t i = 0; i < per_pass[pass]; i++, at++) {
      const auto [x, y] = recorded.traced[at];
      const int bx = static_cast<int>(i) % (32 / a) * a, by = static_cast<int>(i) / (32 / a) * a;
      EXPECT_GE(x, bx + a / 2 - 1);
      EXPECT_LE(x, bx + a / 2 + 1);
      EXPECT_GE(y, by + a / 2 - 1);
      EXPECT_LE(y, by + a / 2 + 1);
    }
  }
  // The pretrace ran with the lowered error bound, which is back afterwards.
  EXPECT_DOUBLE_EQ(error_bound_seen, 1.8 * 0.5);
  EXPECT_EQ(pretrace_flag_seen, 1);
  EXPECT_DOUBLE_EQ(Options.Radiosity.Error_Bound, 1.8);
  EXPECT_EQ(RadiosityPretraceFlag, 0);
  EXPECT_EQ(recorded.line_numbers.size(), 16u);
}

TEST_F(RenderLoop, RadiosityPretraceSizesFromTheImageWhenNoPreviewSizeIsGiven) {
  frame_setup = radiosity_frame;
  // 64 x 0.08 = 5 and 64 x 0.04 = 2: passes of 5 and 2 (5 / 2).
  RenderResult r = render({"+W64", "+H10", "-A", "+QR"});
  ASSERT_EQ(r.code, 0) << r.messages;
  const size_t blocks5 = 13 * 2, blocks2 = 32 * 5;
  EXPECT_EQ(recorded.traced.size(), blocks5 + blocks2 + 640);
}

TEST_F(RenderLoop, RadiosityPretraceDrawsLargeBlocksWholeAndSmallOnesBlended) {
  frame_setup = radiosity_frame;
  RenderResult r = render({"+W32", "+H32", "-A", "+QR", "+SP16", "+EP8", "+D"});
  ASSERT_EQ(r.code, 0) << r.messages;
  // Blocks of 16 as rectangles; blocks of 8 pixel by pixel, then the render's own pixels.
  EXPECT_EQ(recorded.rects.size(), 4u);
  EXPECT_EQ(recorded.displayed.size(), 2u * 32 * 32);
}

// What the frame's open cache file held (only the end mark, or more) when the render proper reached its first pixel.
std::string cache_text_seen;
bool cache_checked = false;

void record_cache_after_pretrace(int x, int y, Colour* c) {
  rec_pre_pixel(x, y, c);
  if (cache_checked || RadiosityPretraceFlag || RadiosityCacheFile == nullptr) return;
  cache_checked = true;
  // The file is open for writing only: its length tells what was written.
  std::fflush(RadiosityCacheFile);
  cache_text_seen = std::ftell(RadiosityCacheFile) == 2 ? "P\n" : "other text";
}

TEST_F(RenderLoop, RadiosityPretraceMarksAnOpenCacheFile) {
  cache_text_seen.clear();
  cache_checked = false;
  frame_setup = [] {
    radiosity_frame();
    Front_End.Win_Pre_Pixel = record_cache_after_pretrace;
  };
  RenderResult r = render({"+W8", "+H8", "-A", "+QR", "+SP4", "+EP2"});
  ASSERT_EQ(r.code, 0) << r.messages;
  // No first-level gathers were made: no brightness line, only the end mark.
  EXPECT_TRUE(cache_checked);
  EXPECT_EQ(cache_text_seen, "P\n");
}

// ---- Focal blur ----

struct BlurCase {
  int blur_samples;
  long per_pixel;  // on a uniform picture every group is stable at once
};

class FocalBlurSamples : public RenderLoop, public ::testing::WithParamInterface<BlurCase> {};

TEST_P(FocalBlurSamples, UniformPictureStopsAfterTheFirstGroup) {
  const BlurCase c = GetParam();
  frame_setup = [c] {
    Frame.camera->Aperture = 0.5;
    Frame.camera->Blur_Samples = c.blur_samples;
    Frame.camera->Focal_Distance = 5.0;
  };
  RenderResult r = render({"+W4", "+H3", "-A"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(stat(Number_Of_Samples), 12 * c.per_pixel);
}

INSTANTIATE_TEST_SUITE_P(Patterns, FocalBlurSamples,
                         ::testing::Values(BlurCase{1, 1}, BlurCase{3, 3}, BlurCase{5, 4}, BlurCase{7, 7},
                                           BlurCase{20, 7}, BlurCase{50, 7}));

TEST_F(RenderLoop, FocalBlurSwitchesAntialiasingOffAndApertureZeroHasNone) {
  frame_setup = [] {
    Frame.camera->Aperture = 0.5;
    Frame.camera->Blur_Samples = 7;
    Frame.camera->Focal_Distance = 5.0;
  };
  RenderResult r = render({"+W4", "+H3", "+A"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_NE(r.warning.find("Focal blur is used. Standard antialiasing is switched off.\n"), std::string::npos);

  frame_setup = [] {
    Frame.camera->Aperture = 0.0;
    Frame.camera->Blur_Samples = 7;
  };
  r = render({"+W4", "+H3", "-A"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(stat(Number_Of_Samples), 12);
}

TEST_F(RenderLoop, FocalBlurOnAnEdgeTakesMoreGroupsUpToTheLimit) {
  // Half the aperture samples of a pixel at the edge see the rectangle: the variance stays
  // high, so sampling goes on group by group (7, 13, 19, 23, ...) up to Blur_Samples.
  frame_setup = [] {
    Frame.camera->Aperture = 2.0;
    Frame.camera->Blur_Samples = 50;
    Frame.camera->Focal_Distance = 50.0;
    add_rect(5.0, plane_x(2.0, 4, 5.0), -100, 100, 100);
  };
  RenderResult r = render({"+W4", "+H1", "-A"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_GT(stat(Number_Of_Samples), 4 * 7);
  EXPECT_LE(stat(Number_Of_Samples), 4 * 50);
}

// ---- Motion-blur time steps ----

TEST_F(RenderLoop, TimeStepsRetraceOnlyRaysThatMetAMotionBlurCopy) {
  frame_setup = [] {
    TimeStepCount = 4;
    add_rect(5.0, -100, -100, 100, 100)->Time_Step = 2;
  };
  ASSERT_EQ(render({"+W5", "+H4", "-A"}).code, 0);
  EXPECT_EQ(stat(Number_Of_Rays), 4 * 20);

  frame_setup = [] { TimeStepCount = 4; };
  ASSERT_EQ(render({"+W5", "+H4", "-A"}).code, 0);
  EXPECT_EQ(stat(Number_Of_Rays), 20);
}

TEST(TraceRayOnce, CutOffRaysReturnTheCutOffDepthAndTheDefaultColour) {
  Ray ray{};
  ray.Direction = Vector{{0, 0, 1}};
  ray.Index = -1;
  const int level = TraceLevel;
  const double bailout = ADCBailout;
  const long saved = stat(ADC_Saves);

  TraceLevel = MaxTraceLevel + 1;
  Colour c;
  Make_ColourA(c, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
  EXPECT_EQ(Trace_Ray_Once(&ray, c, 1.0, nullptr), 2e10);
  const float default_colour[5] = {0, 0, 0, 0, 1};
  for (int k = 0; k < 5; k++) EXPECT_EQ(c[k], default_colour[k]);
  EXPECT_EQ(stat(ADC_Saves), saved);

  TraceLevel = 1;
  ADCBailout = 0.5;
  EXPECT_EQ(Trace_Ray_Once(&ray, c, 0.25, nullptr), 2e10);
  EXPECT_EQ(stat(ADC_Saves), saved + 1);

  TraceLevel = level;
  ADCBailout = bailout;
}

// ---- Memory ----

long peak_after_frame = 0;
void record_peak() { peak_after_frame = Mem_Peak_Total(); }

TEST_F(RenderLoop, TrackedMemoryDoesNotGrowWithTheNumberOfRows) {
  frame_setup = [] {
    Front_End.Display_Finished = record_peak;
    add_rect(5.0, plane_x(4.5, 10, 5.0), -100, 100, 100);
  };
  for (const char* method : {"+AM1", "+AM2"}) {
    ASSERT_EQ(render({"+W10", "+H4", "+A0.3", method}).code, 0);
    const long short_frame = peak_after_frame;
    ASSERT_EQ(render({"+W10", "+H64", "+A0.3", method}).code, 0);
    EXPECT_EQ(peak_after_frame, short_frame) << method;
  }
}

// ---- Photon rays shot at a target ----

class PhotonTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_bounding = Options.Bounding;
    Options.Bounding = 0;
    Frame.objects = nullptr;
    target = add_rect(5.0, -1, -1, 1, 1);
    target->Photon_Flags = PH_TARGET_FLAG;
    PhotonPassFlag = 1;
    PhotonTarget = target;
    PhotonHitTarget = 0;
    PhotonPassThrough = 0;
    TraceLevel = 1;
    ray.Origin = Vector{{0, 0, 0}};
    ray.Direction = Vector{{0, 0, 1}};
    ray.Index = -1;
  }
  void TearDown() override {
    PhotonPassFlag = 0;
    PhotonTarget = nullptr;
    PhotonHitTarget = 0;
    PhotonPassThrough = 0;
    Destroy_Object_List(Frame.objects);
    Frame.objects = nullptr;
    Options.Bounding = saved_bounding;
  }
  double trace() {
    Make_ColourA(energy, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f);
    return Trace_Ray_Once(&ray, energy, 1.0, nullptr);
  }
  TestRect* target = nullptr;
  Ray ray;
  Colour energy;
  int saved_bounding = 0;
};

TEST_F(PhotonTrace, ReachingTheTargetSetsTheHitFlag) {
  EXPECT_DOUBLE_EQ(trace(), 5.0);
  EXPECT_EQ(PhotonHitTarget, 1);
}

TEST_F(PhotonTrace, AnObjectInTheWayEndsThePhoton) {
  add_rect(3.0, -1, -1, 1, 1);
  EXPECT_EQ(trace(), 2e10);
  EXPECT_EQ(PhotonHitTarget, 0);
  // The photon's energy is not reset to the default colour.
  EXPECT_FLOAT_EQ(energy[pRED], 0.5f);
}

TEST_F(PhotonTrace, APassThroughObjectLetsThePhotonOnAndRestoresTheCallersMark) {
  add_rect(3.0, -1, -1, 1, 1)->Photon_Flags = PH_PASSTHRU_FLAG;
  EXPECT_DOUBLE_EQ(trace(), 3.0);
  EXPECT_EQ(PhotonHitTarget, 1);
  EXPECT_EQ(PhotonPassThrough, 0);
}

TEST(ObjectInTree, FindsObjectsThroughCompoundChildren) {
  TestRect a{}, b{}, c{};
  CompoundObject inner{}, outer{};
  inner.Type = COMPOUND_OBJECT;
  outer.Type = COMPOUND_OBJECT;
  inner.Children = &a;
  a.Sibling = &b;
  outer.Children = &inner;
  EXPECT_EQ(object_in_tree(&b, &outer), 1);
  EXPECT_EQ(object_in_tree(&inner, &outer), 1);
  EXPECT_EQ(object_in_tree(&outer, &outer), 1);
  EXPECT_EQ(object_in_tree(&c, &outer), 0);
  EXPECT_EQ(object_in_tree(&a, &b), 0);
}

// ---- The abort poll ----

TEST_F(RenderLoop, AbortPollAsksTheFrontEndEveryTestAbortCountPixels) {
  ASSERT_EQ(render({"+W20", "+H10", "-A", "+X1"}).code, 0);
  const long every_pixel = Abort_Test_Calls();
  ASSERT_EQ(render({"+W20", "+H10", "-A", "+X100"}).code, 0);
  const long every_hundred = Abort_Test_Calls();
  // 200 pixels: the countdown asks 200 times, or twice.
  EXPECT_EQ(every_pixel - every_hundred, 200 - 2);
}

long stop_after_pixels = 0;
void stop_at_pixel(int x, int y, Colour* c) {
  rec_pre_pixel(x, y, c);
  if (static_cast<long>(recorded.traced.size()) == stop_after_pixels) Stop_Flag = 1;
}

TEST_F(RenderLoop, EngineStopPrintsTheStatisticsAndEndsAsUserAbort) {
  stop_after_pixels = 7;
  frame_setup = [] { Front_End.Win_Pre_Pixel = stop_at_pixel; };
  RenderResult r = render({"+W5", "+H5", "-A"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.render.find("\nAborting render...\n"), std::string::npos);
  EXPECT_NE(r.status.find("User abort.\n"), std::string::npos);
  EXPECT_FALSE(r.statistics.empty());
  // The poll at the next pixel noticed it.
  EXPECT_EQ(recorded.traced.size(), 7u);
}

TEST_F(RenderLoop, FrontEndStopEndsWithMinusOneAndLeavesNoBlocks) {
  HostSettings stop;
  stop.stop_at_abort_test = 25;
  RenderResult r = render({"+W8", "+H8", "+A"}, stop);
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(Abort_Test_Calls(), 25);
}

}  // namespace
