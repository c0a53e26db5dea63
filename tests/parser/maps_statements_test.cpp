// Colour maps as a light's colour map gives them back: entries, merging, the old
// two-colour form, declared maps and the messages for wrong maps.
#include <gtest/gtest.h>

#include <string>

#include "frame_probe.h"

namespace {

const std::string EDITION = "#version unofficial Quorvan 0.7;\n";

// The light colour a map gives: the sum of value times colour over the map's entries.
Colour light_colour(const std::string& map, const std::string& before = "") {
  const ProbeRun run = Probe_Scene(EDITION + before + "light_source { 0 rgb 1 color_map { " + map + " } }\n");
  EXPECT_EQ(run.result.code, 0) << run.result.messages;
  if (run.frames.empty() || run.frames.front().lights.empty()) {
    ADD_FAILURE() << "no light\n" << run.result.messages;
    return Colour{};
  }
  return run.frames.front().lights.front().colour;
}

void expect_rgb(const Colour& c, float r, float g, float b, const char* what) {
  EXPECT_FLOAT_EQ(c[pRED], r) << what;
  EXPECT_FLOAT_EQ(c[pGREEN], g) << what;
  EXPECT_FLOAT_EQ(c[pBLUE], b) << what;
}

TEST(ColourMap, EqualNeighboursMergeIntoOneEntry) {
  // Unmerged the first colour would count twice: 0.5 + 0.5.
  expect_rgb(light_colour("[0.5 rgb 1] [0.5 rgb 1] [1 rgb 0]"), 0.5f, 0.5f, 0.5f, "merged");
  // Equal values with different colours stay apart.
  expect_rgb(light_colour("[0.5 rgb <1, 0, 0>] [0.5 rgb <0, 1, 0>]"), 0.5f, 0.5f, 0.0f, "kept");
}

TEST(ColourMap, OldTwoColourForm) {
  // [first, second colour A colour B]: A at the first value, B at the second.
  expect_rgb(light_colour("[0.25, 0.5 color rgb <1, 0, 0> colour rgb <0, 0, 1>]"), 0.25f, 0.0f, 0.5f, "old form");
}

TEST(ColourMap, ColourExpressionsAndIdentifiers) {
  const std::string declarations = "#declare Green = rgb <0, 1, 0>;\n#declare M = color_map { [1 Green] }\n";
  expect_rgb(light_colour("M", declarations), 0.0f, 1.0f, 0.0f, "declared map");
  expect_rgb(light_colour("[0.5 Green] [1 (<1, 0, 0, 0, 0>)]", declarations), 1.0f, 0.5f, 0.0f, "expressions");
}

TEST(ColourMap, EveryFrameFreesItsMaps) {
  const ProbeRun run = Probe_Scene(EDITION +
                                       "#declare M = color_map { [0 rgb 0] [1 rgb 1] }\n"
                                       "light_source { 0 rgb 1 color_map { M } color_map { [0.5 rgb 1] } }\n",
                                   {"+KFI1", "+KFF3"});
  EXPECT_EQ(run.result.code, 0) << run.result.messages;
  ASSERT_EQ(run.frames.size(), 3u);
  // The first traced frame fills pools that later frames reuse: compare the later ones.
  EXPECT_EQ(run.frames[1].live_blocks, run.frames[2].live_blocks);
}

std::string entries(int n) {
  std::string text;
  for (int i = 0; i < n; i++) text += "[" + std::to_string(i) + " rgb 1] ";
  return text;
}

struct ErrorCase {
  const char* name;
  std::string map;
  std::string expected;
};

class ColourMapError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ColourMapError, StopsWithTheMessage) {
  const ProbeRun run = Probe_Scene(EDITION + "light_source { 0 rgb 1 color_map {\n" + GetParam().map + " } }\n");
  EXPECT_EQ(run.result.code, 1);
  EXPECT_NE(run.result.fatal.find(GetParam().expected), std::string::npos) << run.result.fatal;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ColourMapError,
    ::testing::Values(ErrorCase{"Empty", "", "scene.kln:3: error: Must have at least one color in color map."},
                      ErrorCase{"TooLong", entries(257), "error: Blend_Map too long."},
                      // The two entries of the old form count against the limit each.
                      ErrorCase{"TooLongByTheOldForm", entries(255) + "[300, 301 rgb 1 color rgb 0]",
                                "error: Blend_Map too long."},
                      ErrorCase{"VectorExpression", "[0.5 (<1, 0, 0>)]",
                                "scene.kln:3: error: Illegal expression syntax in color_map."},
                      ErrorCase{"NoColour", "[0.5 ]", "scene.kln:3: error: color expected but ] found instead.\n"},
                      ErrorCase{"NoColourBeforeTheBrace", "[0.5", "scene.kln:3: error: color expected but } found instead.\n"},
                      // Both colour keywords belong to the first colour: the word color is missing.
                      ErrorCase{"MissingSecondColourWord", "[0, 1 rgb 1 rgb 0]",
                                "scene.kln:3: error: color expected but ] found instead.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColourMap, Length256IsAccepted) {
  const ProbeRun run = Probe_Scene(EDITION + "light_source { 0 rgb 1 color_map { " + entries(256) + " } }\n");
  EXPECT_EQ(run.result.code, 0) << run.result.messages;
}

}  // namespace

namespace {

// Skipping towards an entry's colour stops at the end of the file.
TEST(ColourMap, UnfinishedEntryAtTheEndOfTheFile) {
  const ProbeRun run = Probe_Scene(EDITION + "light_source { 0 rgb 1 color_map { [0.5");
  EXPECT_EQ(run.result.code, 1);
  EXPECT_NE(run.result.fatal.find("error: color expected but End of File found instead.\n"), std::string::npos)
      << run.result.fatal;
}

}  // namespace
