// The image statements through scenes: image_map, bump_map, image_pattern and material_map
// with their file part, the pattern image, the refusals by their messages, and the release
// of every image with the patterns that hold it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/frame.h"
#include "core/objects.h"
#include "image/image_reader.h"
#include "scene_run.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/texture.h"

namespace {

// Prefixed to scenes that use image_pattern or frequency. The refusal table shows that both stop
// with a "This feature requires" message when this line is absent.
const char* const EDITION = "#version unofficial Quorvan 0.7;\n";
// A 2 x 1 P6 picture: red, then blue.
const SceneFile RED_BLUE = {"im.ppm", std::string("P6\n2 1\n255\n\xff\x00\x00\x00\x00\xff", 17)};
// The picture has two pixels, but its maximum of 255 gives it a palette of 256 entries, so
// register 200 is valid and 256 is the first one out of range.
const SceneFile GREY = {"g.pgm", "P2\n2 1\n255\n10 200\n"};
// A width of 0 with a sound header, so the file opens and the refusal comes from the dimension
// check.
const SceneFile EMPTY = {"z.ppm", "P3\n0 3\n255\n"};
const char* const OBJECT = "plane { y, 0 }\n";

// Builds scene text that evaluates the pigment at one point during the parse and prints three
// components with six decimals and a newline. C is declared anew by each call, so the results of
// several calls can be joined in one scene and the whole debug output compared.
std::string debug_colour(const std::string& pigment, const std::string& point) {
  return "#declare C = eval_pigment(pigment { " + pigment + " }, " + point + ");\n" +
         "#debug concat(str(C.x, 0, 6), \" \", str(C.y, 0, 6), \" \", str(C.z, 0, 6), \"\\n\")\n";
}

// Formats like str(v, 0, 6) in the scene, so a computed value can be compared as text with the
// debug output.
std::string f6(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6f", v);
  return b;
}

// The refusal tests derive from this fixture too, so the memory check in TearDown also covers
// scenes that stop in the middle of a statement.
class ImageStatements : public ::testing::Test {
 protected:
  // gtest runs this even after a failed ASSERT in the test body. An image that one holder forgot
  // to release shows up here as a count above zero.
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a run left tracked blocks alive"; }

  // The scene goes first in the list, followed by the pictures it may name. The message is
  // searched for as a substring, so any text around it in the fatal output does not matter.
  void expect_fatal(const std::string& scene, const std::string& message, const std::vector<SceneFile>& files = {}) {
    std::vector<SceneFile> all = {{"scene.kln", scene}};
    all.insert(all.end(), files.begin(), files.end());
    const RenderResult r = Run_Scene(all);
    EXPECT_EQ(r.code, 1) << scene;
    EXPECT_NE(r.fatal.find(message), std::string::npos) << scene << "\n" << r.fatal;
  }
};

TEST_F(ImageStatements, ImageMapColoursThroughEvalPigment) {
  // The picture fills 0..1 with two pixels: x = 0.25 falls in the red left half and 0.75 in the
  // blue right half. With once, x = 1.5 lies outside the picture and gives 1 in each component.
  // Frequency 2 turns 0.3 into 0.6, which is blue. The version line stands before the last call
  // because the first three need no edition.
  const std::string scene = debug_colour("image_map { ppm \"im.ppm\" }", "<0.25, 0.5, 0>") +
                            debug_colour("image_map { ppm \"im.ppm\" }", "<0.75, 0.5, 0>") +
                            debug_colour("image_map { ppm \"im.ppm\" once }", "<1.5, 0.5, 0>") +
                            // Frequency 2 repeats the picture twice over 0..1.
                            std::string(EDITION) +
                            debug_colour("image_map { ppm \"im.ppm\" frequency 2 }", "<0.3, 0.5, 0>");
  const RenderResult r = Run_Scene({{"scene.kln", scene}, RED_BLUE});
  EXPECT_EQ(r.debug, "1.000000 0.000000 0.000000\n0.000000 0.000000 1.000000\n1.000000 1.000000 1.000000\n"
                     "0.000000 0.000000 1.000000\n")
      << r.fatal;
  // The scene declares no object, so the run is expected to end in this error. The colours were
  // printed earlier, during the parse, and are still there to compare.
  EXPECT_NE(r.fatal.find(NO_OBJECTS), std::string::npos) << r.fatal;
}

TEST_F(ImageStatements, PatternImageSamplesThePigmentCornerToCorner) {
  // 3 x 2 samples: x = 0, 0.5, 1 across and y = 1 (top row), 0 (bottom row).
  // The gradient scaled by 2 runs from 0 to 0.5 over the samples.
  const std::string pattern = "image_map { pattern 3, 2 { gradient x color_map { [0 rgb 0] [1 rgb 1] } scale 2 } }";
  // Three columns divide 0..1 into thirds: 0.5 * 3 = 1.5 picks column 1, 0.9 * 3 = 2.7 picks
  // column 2 and 0.1 * 3 = 0.3 picks column 0.
  const std::string scene = std::string(EDITION) + debug_colour(pattern, "<0.5, 0.5, 0>") +
                            debug_colour(pattern, "<0.9, 0.5, 0>") + debug_colour(pattern, "<0.1, 0.5, 0>");
  const RenderResult r = Run_Scene({{"scene.kln", scene}});
  // Samples are stored as bytes with the fraction cut off: 0.25 * 255 = 63.75 becomes 63 and 0.5 *
  // 255 = 127.5 becomes 127. Rounding would give 64 and 128 and fail the comparison.
  const std::string quarter = f6(63 / 255.0), half = f6(127 / 255.0);
  EXPECT_EQ(r.debug, quarter + " " + quarter + " " + quarter + "\n" + half + " " + half + " " + half +
                         "\n0.000000 0.000000 0.000000\n")
      << r.fatal;
}

// What the parse left in the frame's first object, seen while the frame is traced.
struct ImageSeen {
  // Doubles as a latch: once it is true, later calls of the hook return at once and the first
  // snapshot stays.
  bool found = false;
  int kind = 0;
  int colours = 0;
  // The starting value of -1 cannot be mistaken for a stored amount, since 0 is itself an expected
  // result.
  int filter_200 = -1, transmit_200 = -1, filter_10 = -1, filter_11 = -1, transmit_10 = -1;
  double filter_all = -1;
  int interpolate = -1, map_type = -1, once = -1, use = -1;
};
// The hook captures nothing, so it hands its findings over through this object. Reset it before a
// run, or a found left over from an earlier one would make the hook skip its work.
ImageSeen seen;

TEST_F(ImageStatements, OptionsAndPaletteAmountsReachTheImage) {
  ScopedTempDir dir;
  dir.write("scene.kln",
            "plane { z, 0 pigment { image_map { pgm \"g.pgm\" transmit 200, 0.5 filter all 0.25 filter 10.995, 1 "
            "interpolate 2 map_type 1 once use_index } } }\n");
  dir.write("g.pgm", GREY.text);
  seen = ImageSeen{};
  HostSettings settings;
  // The values are copied out here because the frame's objects do not outlive the run: TearDown
  // expects no tracked block to be left afterwards.
  settings.on_abort_test = [] {
    // The hook may be called while there is no object or no texture to look at, so it waits for a
    // call where both exist.
    if (seen.found || Frame.objects == nullptr || Frame.objects->Texture == nullptr) return;
    const Pigment* p = Frame.objects->Texture->pigment;
    const Image* image = p->Vals.image;
    seen.found = true;
    seen.kind = p->type;
    seen.colours = image->colours;
    seen.filter_200 = image->palette[200].Filter;
    seen.transmit_200 = image->palette[200].Transmit;
    seen.filter_10 = image->palette[10].Filter;
    seen.filter_11 = image->palette[11].Filter;
    seen.transmit_10 = image->palette[10].Transmit;
    seen.filter_all = image->filter_all;
    seen.interpolate = image->interpolate;
    seen.map_type = image->map_type;
    seen.once = image->once;
    seen.use = image->use;
  };
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W2", "+H2", "-D", "-F"}, settings);
  EXPECT_EQ(r.code, 0) << r.fatal;
  // Stops here if the hook never saw the object, as the checks below would then just compare
  // starting values.
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.kind, BITMAP_PATTERN);
  EXPECT_EQ(seen.colours, 256);
  // Amounts are scaled to bytes and cut: 0.5 * 255 = 127.5 is kept as 127. Below, the filter all
  // amount of 0.25 gives 63.75, kept as 63.
  EXPECT_EQ(seen.transmit_200, 127);
  EXPECT_EQ(seen.filter_200, 63);
  // Register 10.995 is entry 11 (the integer part of the value + 0.01); entry 10 keeps the
  // filter all gave it.
  EXPECT_EQ(seen.filter_11, 255);
  EXPECT_EQ(seen.filter_10, 63);
  // The transmit amount named register 200 alone, so this entry stays at 0.
  EXPECT_EQ(seen.transmit_10, 0);
  // Besides being spread over the palette as bytes, the amount is kept on the image as written,
  // not scaled.
  EXPECT_DOUBLE_EQ(seen.filter_all, 0.25);
  EXPECT_EQ(seen.interpolate, 2);
  EXPECT_EQ(seen.map_type, 1);
  EXPECT_EQ(seen.once, 1);
  // use_index is expected to store 0, and the snapshot's starting -1 proves that the field was
  // really read.
  EXPECT_EQ(seen.use, 0);
}

// The name becomes part of the gtest test name, so it must be unique and made of letters, digits
// and underscores.
struct Refusal {
  const char* name;
  std::string scene;
  const char* message;
};
// gtest finds this by argument lookup and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class ImageRefusal : public ImageStatements, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ImageRefusal, StopsWithTheMessage) {
  const Refusal& c = GetParam();
  // All three pictures are supplied to each case, so a "cannot open" error can arise just for
  // names outside this set, such as "none".
  expect_fatal(c.scene, c.message, {RED_BLUE, GREY, EMPTY});
}

std::string in_pigment(const std::string& body) { return "plane { y, 0 pigment { " + body + " } }\n"; }

// Some cases turn on order or limits. The gif and pot files do not exist, so the keyword must be
// refused before any file is opened. The pgm reader is given a P6 file to reject by its header. A
// pattern width of 0.5 is cut to 0 and meets the same message as 0. The two needs_edition cases
// leave out the version line on purpose.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageRefusal,
    ::testing::Values(
        Refusal{"gif", in_pigment("image_map { gif \"a.gif\" }"), "Support for GIF and POT images has been removed"},
        Refusal{"pot", in_pigment("image_map { pot \"a.pot\" }"), "Support for GIF and POT images has been removed"},
        Refusal{"material_map_gif", "plane { y, 0 texture { material_map { gif \"a.gif\" texture { } } } }\n",
                "Support for GIF and POT images has been removed"},
        Refusal{"no_file_kind", in_pigment("image_map { \"im.ppm\" }"), "map file spec expected but"},
        Refusal{"missing_file", in_pigment("image_map { tga \"none\" }"), "Error opening TGA image.\n"},
        Refusal{"reader_error", in_pigment("image_map { pgm \"im.ppm\" }"), "File is not in PGM format.\n"},
        Refusal{"zero_pattern", std::string(EDITION) + in_pigment("image_map { pattern 0, 10 { rgb 1 } }"),
                "Image file has a dimension of 0."},
        Refusal{"zero_width_file", in_pigment("image_map { ppm \"z.ppm\" }"), "Image file has a dimension of 0."},
        Refusal{"half_pixel_pattern", std::string(EDITION) + in_pigment("image_map { pattern 0.5, 10 { rgb 1 } }"),
                "Image file has a dimension of 0."},
        Refusal{"filter_true_colour", in_pigment("image_map { ppm \"im.ppm\" filter 0, 0.5 }"),
                "Keyword 'filter' cannot be used with images without a color palette."},
        Refusal{"transmit_true_colour", in_pigment("image_map { ppm \"im.ppm\" transmit 0, 0.5 }"),
                "Keyword 'transmit' cannot be used with non color-mapped image."},
        Refusal{"filter_register", in_pigment("image_map { pgm \"g.pgm\" filter 256, 0.5 }"),
                "FILTER color register value out of range."},
        Refusal{"negative_register", in_pigment("image_map { pgm \"g.pgm\" transmit -3, 0.5 }"),
                "TRANSMIT color register value out of range."},
        Refusal{"other_colour_keyword", in_pigment("image_map { ppm \"im.ppm\" red 1 }"), "filter or transmit expected"},
        Refusal{"image_map_in_normal", "plane { y, 0 normal { image_map { ppm \"im.ppm\" } } }\n",
                "Keyword 'image_map' can only be used in a pigment statement."},
        Refusal{"bump_map_in_pigment", in_pigment("bump_map { ppm \"im.ppm\" }"),
                "Keyword 'bump_map' can only be used in a normal statement."},
        Refusal{"image_pattern_needs_edition", in_pigment("image_pattern { ppm \"im.ppm\" }"),
                "This feature requires Quorvan 0.1"},
        Refusal{"frequency_needs_edition", in_pigment("image_map { ppm \"im.ppm\" frequency 2 }"),
                "This feature requires Quorvan 0.6"},
        Refusal{"material_map_without_texture", "plane { y, 0 texture { material_map { ppm \"im.ppm\" } } }\n",
                "texture expected but"},
        Refusal{"color_map_on_image_map", in_pigment("image_map { ppm \"im.ppm\" } color_map { [0 rgb 0] [1 rgb 1] }"),
                "Cannot use color_map with this pattern type."}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The vector and the number 1 before the file kind are two separate values, each skipped with its
// own warning. The colour check shows that the rest of the statement is still read normally.
TEST_F(ImageStatements, OldStyleOrientationValuesAreSkippedWithAWarning) {
  const std::string scene = debug_colour("image_map { <1, 0, 0> 1 ppm \"im.ppm\" }", "<0.75, 0.5, 0>");
  const RenderResult r = Run_Scene({{"scene.kln", scene}, RED_BLUE});
  EXPECT_EQ(r.debug, "0.000000 0.000000 1.000000\n") << r.fatal;
  const std::string warning = "Old style orientation vector or map type not supported.  Ignoring value.";
  const size_t first = r.warning.find(warning);
  EXPECT_NE(first, std::string::npos) << r.warning;
  // Searching from one past the first hit makes sure that a second, separate warning is found.
  EXPECT_NE(r.warning.find(warning, first + 1), std::string::npos) << "one warning per value";
}

// The image of P ends up with several holders: P itself, the copy Q, the first texture inside T
// and, for a while, R and S until their own pattern replaces it.
TEST_F(ImageStatements, ImagesAreReleasedWithTheirHolders) {
  // Copies share the image; a replaced kind and a replaced image release it once each.
  const std::string scene = std::string(EDITION) +
                            "#declare P = pigment { image_map { ppm \"im.ppm\" } }\n"
                            "#declare Q = pigment { P }\n"
                            "#declare R = pigment { P gradient x }\n"
                            "#declare S = pigment { P image_pattern { pgm \"g.pgm\" } }\n"
                            "#declare T = texture { material_map { pgm \"g.pgm\" texture { pigment { P } } "
                            "texture { pigment { rgb 1 } } } }\n"
                            "#declare N = normal { bump_map { ppm \"im.ppm\" } }\n"
                            "plane { y, 0 texture { T } }\n"
                            "plane { x, 0 pigment { Q } normal { N } }\n"
                            "plane { z, 0 pigment { S } }\n";
  const RenderResult r = Run_Scene({{"scene.kln", scene}, RED_BLUE, GREY}, {"+W4", "+H4"});
  // Success means that the scene parsed and rendered. The balance of the releases is checked
  // afterwards by TearDown.
  EXPECT_EQ(r.code, 0) << r.fatal;
}

// The planes cover both forms of replacement: by a different kind (gradient, color, bumps) and by
// a new image of the same kind. T and B must keep their own image throughout, since later planes
// copy them again.
TEST_F(ImageStatements, FlatSyntaxKindWordsReleaseTheImageOnce) {
  // In the flat syntax of old scenes a kind word replaces a copied image_map or bump_map.
  const std::string scene = "#version 2.0;\n"
                            "#declare T = texture { image_map { ppm \"im.ppm\" } }\n"
                            "#declare B = texture { color rgb 1 bump_map { ppm \"im.ppm\" } }\n"
                            "plane { y, 0 texture { T gradient x } }\n"
                            "plane { y, 1 texture { T image_map { ppm \"im.ppm\" once } } }\n"
                            "plane { y, 2 texture { T color rgb 1 } }\n"
                            "plane { y, 3 texture { B bumps 0.5 } }\n"
                            "plane { y, 4 texture { B bump_map { ppm \"im.ppm\" } } }\n";
  const RenderResult r = Run_Scene({{"scene.kln", scene}, RED_BLUE}, {"+W4", "+H4"});
  EXPECT_EQ(r.code, 0) << r.fatal;
}

}  // namespace
