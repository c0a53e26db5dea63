// The media and density statements: what they put in an interior and in the atmosphere
// (seen while the frame is traced), their warnings and their fatal errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/blend_map.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "scene_host.h"
#include "shading/interior.h"
#include "shading/media.h"
#include "shading/pattern.h"
#include "shading/pigment.h"

namespace {

const std::string EDITION = "#version unofficial Quorvan 0.7;\n";

// A copy of one media block that outlives the render. The three vectors on densities run in
// parallel: index i of each belongs to the i-th density of the list.
struct MediaSeen {
  Media media;  // pointers cleared
  int density_count = 0;
  std::vector<int> density_types;
  // The map of each density: its type (-1: none) and the kinds of its entries' densities.
  std::vector<int> map_types;
  // A density without a density map still gets an empty vector here, so the indices stay in step.
  std::vector<std::vector<int>> entry_kinds;
  // One value for each of the max_samples samples, or empty when the media has no threshold array.
  std::vector<double> thresholds;
};

// Filled by record while a frame is traced. After a parse error it stays empty, so tests check the
// result code and the sizes before they index into it.
struct Seen {
  bool traced = false;
  std::vector<MediaSeen> interior;    // of the first object, in list order
  std::vector<MediaSeen> atmosphere;  // in list order
};

// record takes no arguments, so it finds its target through this pointer. It is null outside run.
Seen* seen = nullptr;

// Copies a linked media list into values, front first. A null list gives an empty vector.
std::vector<MediaSeen> list_of(const Media* list) {
  std::vector<MediaSeen> out;
  for (const Media* m = list; m != nullptr; m = m->next) {
    MediaSeen s;
    s.media = *m;
    // The struct copy above also copied the pointers. Their targets are freed by the end of the
    // run, so they are cleared here, and what the tests need from them is read through m instead.
    s.media.density = nullptr;
    s.media.next = nullptr;
    s.media.sample_threshold = nullptr;
    for (const TPATTERN* p = m->density; p != nullptr; p = p->next) {
      s.density_count++;
      s.density_types.push_back(p->type);
      const Blend_Map* map = p->blend_map;
      s.map_types.push_back(map != nullptr ? map->Type : -1);
      std::vector<int> kinds;
      // Vals.Pigment is read for density maps alone; a map of another type reports its type and no
      // kinds.
      if (map != nullptr && map->Type == DENSITY_TYPE)
        for (int i = 0; i < map->Number_Of_Entries; i++) kinds.push_back(map->Blend_Map_Entries[i].Vals.Pigment->type);
      s.entry_kinds.push_back(kinds);
    }
    // The array has no length of its own; max_samples is its size.
    if (m->sample_threshold != nullptr)
      for (int i = 0; i < m->max_samples; i++) s.thresholds.push_back(m->sample_threshold[i]);
    out.push_back(s);
  }
  return out;
}

// Takes its picture of the frame once, at the first call in the rendering stage. Earlier stages
// are passed over because the values under test include prepared ones, such as the extinction and
// a light group of none turned into all. Later calls return at once.
void record() {
  if (seen == nullptr || seen->traced || Options.Stage != STAGE_RENDERING) return;
  seen->traced = true;
  // There is no break, so a later object with media would overwrite an earlier one. The scenes
  // here give media to one object at most; a test with two would need a different record.
  for (const SceneObject* o = Frame.objects; o != nullptr; o = o->Sibling)
    if (o->Interior != nullptr && o->Interior->media != nullptr) seen->interior = list_of(o->Interior->media);
  seen->atmosphere = list_of(Frame.atmosphere_media);
}

// Keeps the messages and codes of a run together with the media seen in it.
struct MediaRun {
  RenderResult result;
  Seen seen;
};

// Renders the text in-process with record as the abort test. The order matters: seen must point at
// the result before the render starts and be cleared before the function returns, or it would be
// left pointing at a local variable. Two by two pixels are enough, as the tests look at scene data
// and not at the picture.
MediaRun run(const std::string& text) {
  ScopedTempDir dir;
  dir.write("scene.kln", text);
  MediaRun r;
  seen = &r.seen;
  HostSettings settings;
  settings.on_abort_test = record;
  r.result = Render_In_Process({"+Iscene.kln", "-F", "+W2", "+H2"}, settings);
  seen = nullptr;
  // Checked after failed parses as well, so each case in FatalErrors also proves that its error
  // path frees what was built up to that point.
  EXPECT_EQ(Mem_Live_Count(), 0) << text << "\nthe run left tracked blocks alive";
  return r;
}

// Wraps media statements in a box that has an interior to hold them. The edition line comes along,
// so a test of behaviour without the edition must write its own box.
std::string in_box(const std::string& media) {
  return EDITION + "box { -1, 1 pigment { rgbt 1 } hollow interior { " + media + " } }\n";
}

// An empty block must still come out complete. With max_samples at 1 the threshold array has a
// single entry, 0, and with no density the media counts as constant.
TEST(MediaStatement, DefaultsOfAnEmptyBlock) {
  const MediaRun r = run(in_box("media { }"));
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  ASSERT_EQ(r.seen.interior.size(), 1u);
  const Media& m = r.seen.interior[0].media;
  EXPECT_EQ(m.type, 1);
  EXPECT_EQ(m.intervals, 10);
  EXPECT_EQ(m.min_samples, 1);
  EXPECT_EQ(m.max_samples, 1);
  EXPECT_EQ(m.sample_method, 1);
  EXPECT_DOUBLE_EQ(m.ratio, 0.9);
  EXPECT_DOUBLE_EQ(m.confidence, 0.9);
  EXPECT_DOUBLE_EQ(m.variance, 1.0 / 128.0);
  EXPECT_DOUBLE_EQ(m.aa_threshold, 0.1);
  EXPECT_EQ(m.aa_level, 3);
  EXPECT_DOUBLE_EQ(m.sc_ext, 1.0);
  EXPECT_EQ(m.light_group, 1);  // "none" is prepared as "all"
  EXPECT_EQ(m.is_constant, 1);
  EXPECT_EQ(m.use_extinction, 0);
  ASSERT_EQ(r.seen.interior[0].thresholds.size(), 1u);
  EXPECT_EQ(r.seen.interior[0].thresholds[0], 0.0);
}

// Nearly every value differs from its default, so a keyword that was read but not stored shows up.
// The three colours have unequal channels and a different channel is checked in each, which would
// reveal a mix-up of channels.
TEST(MediaStatement, EveryKeywordIsStored) {
  const MediaRun r = run(in_box(
      "media { intervals 4 samples 2, 6 method 2 jitter 0.25 ratio 0.5 variance 0.01 confidence 0.8 "
      "absorption <0.1, 0.2, 0.3> emission <0.4, 0.5, 0.6> scattering { 5, rgb <0.7, 0.8, 0.9> eccentricity 0.3 "
      "extinction 0.5 } aa_level 4 aa_threshold 0.2 ignore_photons sample_spacing 0.5 sample_jitter 0.1 "
      "emission_type 2 emission_extinction 0.75 density { rgb 1 } density { bozo } }"));
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  ASSERT_EQ(r.seen.interior.size(), 1u);
  const MediaSeen& s = r.seen.interior[0];
  const Media& m = s.media;
  EXPECT_EQ(m.intervals, 4);
  EXPECT_EQ(m.min_samples, 2);
  EXPECT_EQ(m.max_samples, 6);
  EXPECT_EQ(m.sample_method, 2);
  EXPECT_DOUBLE_EQ(m.jitter, 0.25);
  EXPECT_DOUBLE_EQ(m.ratio, 0.5);
  EXPECT_DOUBLE_EQ(m.variance, 0.01);
  EXPECT_DOUBLE_EQ(m.confidence, 0.8);
  EXPECT_FLOAT_EQ(m.absorption[pBLUE], 0.3f);
  EXPECT_FLOAT_EQ(m.emission[pRED], 0.4f);
  // The scattering type lands in the media's own type. It is 5 here because eccentricity is
  // refused for type 1, as a case in FatalErrors checks.
  EXPECT_EQ(m.type, 5);
  EXPECT_FLOAT_EQ(m.scattering[pGREEN], 0.8f);
  EXPECT_DOUBLE_EQ(m.eccentricity, 0.3);
  EXPECT_DOUBLE_EQ(m.sc_ext, 0.5);
  EXPECT_EQ(m.aa_level, 4);
  EXPECT_DOUBLE_EQ(m.aa_threshold, 0.2);
  EXPECT_EQ(m.ignore_photons, 1);
  EXPECT_DOUBLE_EQ(m.sample_spacing, 0.5);
  EXPECT_DOUBLE_EQ(m.sample_jitter, 0.1);
  // Written as 2 and stored as 1; the emission block in the next test does the same.
  EXPECT_EQ(m.emission_type, 1);
  EXPECT_DOUBLE_EQ(m.emission_extinction, 0.75);
  // Prepared: extinction = absorption + extinction factor x scattering.
  EXPECT_FLOAT_EQ(m.extinction[pRED], 0.1f + 0.5f * 0.7f);
  EXPECT_EQ(m.use_absorption, 1);
  EXPECT_EQ(m.use_emission, 1);
  EXPECT_EQ(m.use_scattering, 1);
  EXPECT_EQ(m.use_extinction, 1);
  // The bozo density varies from point to point, so the media is no longer constant as it was in
  // the empty block.
  EXPECT_EQ(m.is_constant, 0);
  // Each density goes in front: the last given comes first.
  ASSERT_EQ(s.density_count, 2);
  EXPECT_EQ(s.density_types[0], BOZO_PATTERN);
  EXPECT_EQ(s.density_types[1], PLAIN_PATTERN);
  // samples 2, 6 makes max_samples 6, hence six thresholds, and each must be greater than the one
  // before.
  ASSERT_EQ(s.thresholds.size(), 6u);
  for (size_t i = 1; i < s.thresholds.size(); i++) EXPECT_GT(s.thresholds[i], s.thresholds[i - 1]);
}

// Inside an emission block the type and the extinction are given by the short words type and
// extinction; they must reach the same fields as emission_type and emission_extinction.
TEST(MediaStatement, EmissionBlockAndListOrder) {
  const MediaRun r = run(in_box("media { emission { type 2, rgb 1 extinction 3 } } media { intervals 7 }"));
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  ASSERT_EQ(r.seen.interior.size(), 2u);
  EXPECT_EQ(r.seen.interior[0].media.intervals, 7);  // the newer block is in front
  EXPECT_EQ(r.seen.interior[1].media.emission_type, 1);
  EXPECT_DOUBLE_EQ(r.seen.interior[1].media.emission_extinction, 3.0);
}

// The second media on the line of M is a statement of its own and goes straight to the atmosphere.
// Being older than the copy of M it comes last, with intervals 2 and no density. Declaring M adds
// nothing to the list, so two blocks are expected and not three.
TEST(MediaStatement, DeclaredMediaAndDensityAreCopied) {
  const MediaRun r = run(EDITION +
                    "#declare D = density { rgb 0.5 }\n"
                    "#declare M = media { intervals 3 } media { intervals 2 }\n"
                    "media { M absorption 1 density { D } }\n"
                    "sphere { 0, 1 }\n");
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  // The declared media is copied; its keywords change the copy, which goes in front of the
  // atmosphere's list.
  ASSERT_EQ(r.seen.atmosphere.size(), 2u);
  EXPECT_EQ(r.seen.atmosphere[1].media.intervals, 2);
  EXPECT_EQ(r.seen.atmosphere[1].density_count, 0);
  EXPECT_EQ(r.seen.atmosphere[0].media.intervals, 3);
  EXPECT_EQ(r.seen.atmosphere[0].density_count, 1);
  EXPECT_FLOAT_EQ(r.seen.atmosphere[0].media.absorption[pRED], 1.0f);
}

// Both blocks start as copies of M. Changing intervals to 5 in the second must leave 3 in the
// first, which would fail if they shared one block.
TEST(MediaStatement, DeclaredListOfTwo) {
  const MediaRun r = run(EDITION +
                    "#declare M = media { intervals 3 }\n"
                    "box { -1, 1 pigment { rgbt 1 } hollow interior { media { M } media { M intervals 5 } } }\n");
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  ASSERT_EQ(r.seen.interior.size(), 2u);
  EXPECT_EQ(r.seen.interior[0].media.intervals, 5);
  EXPECT_EQ(r.seen.interior[1].media.intervals, 3);
}

TEST(MediaStatement, Warnings) {
  struct Case {
    std::string media;
    std::string warning;
    // An unknown scattering type is stored as written, so 7 is expected. The other case says
    // nothing about scattering and keeps the default 1.
    int stored_type;
  };
  const std::vector<Case> cases = {
      {"media { scattering { 7, rgb 1 } }", "Unknown atmospheric scattering type.", 7},
      {"media { light_group \"none\" }", "Light_Group of none is a special case, changed to All.\n", 1},
  };
  for (const Case& c : cases) {
    const MediaRun r = run(in_box(c.media));
    ASSERT_EQ(r.result.code, 0) << c.media << r.result.messages;
    EXPECT_NE(r.result.warning.find(c.warning), std::string::npos) << c.media << "\n" << r.result.warning;
    ASSERT_EQ(r.seen.interior.size(), 1u);
    EXPECT_EQ(r.seen.interior[0].media.type, c.stored_type);
    // Holds for both cases: an explicit none and a missing light_group each end up as all, which
    // is number 1.
    EXPECT_EQ(r.seen.interior[0].media.light_group, 1);
  }
}

// The exclamation mark becomes a flag and is no part of the name. The group's number must be above
// 1, since 0 and 1 belong to none and all.
TEST(MediaStatement, NegatedLightGroup) {
  const MediaRun r = run(in_box("media { light_group \"!lamps\" }"));
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  ASSERT_EQ(r.seen.interior.size(), 1u);
  EXPECT_EQ(r.seen.interior[0].media.invert_light_group, 1);
  EXPECT_GT(r.seen.interior[0].media.light_group, 1);
}

// Each scene must stop the run with its message. confidence is tried at 0 and at 1 because both
// ends are refused, while 0.8 and the default 0.9 pass in the tests above.
TEST(MediaStatement, FatalErrors) {
  struct Case {
    std::string scene;
    std::string message;
  };
  const std::vector<Case> cases = {
      {in_box("media { intervals 0 }"), "At least one interval is needed in media.\n"},
      {in_box("media { samples 0 }"), "At least one sample per interval is needed in media.\n"},
      {in_box("media { samples 3, 2 }"), "Maximum number of samples per interval smaller than minimum number.\n"},
      {in_box("media { method 4 }"), "Sample method choices are 1, 2, or 3. \n"},
      {in_box("media { confidence 1 }"), "Illegal confidence value in media.\n"},
      {in_box("media { confidence 0 }"), "Illegal confidence value in media.\n"},
      {in_box("media { emission { 3, rgb 1 } }"), "Emission type must be 1 (default) or 2.\n"},
      {in_box("media { emission_type 0 }"), "Emission type must be 1 (default) or 2.\n"},
      {in_box("media { scattering { 1, rgb 1 eccentricity 0.5 } }"),
       "Eccentricity cannot be used with this scattering type."},
      {in_box("media { aa_level 0 }"), "aa_level in media must be at least one.\n"},
      {in_box("media { aa_threshold 0 }"), "aa_threshold in media must be greater than zero.\n"},
      {in_box("media { density { density_file df3 \"nothere\" } }"), "Cannot read media density file.\n"},
      {in_box("media { density { density_file \"nothere\" } }"), "df3 expected"},
      {in_box("media { density { rgb 1 density_map { [0 rgb 0] } } }"),
       "Keyword 'density_map' cannot be used with this density type."},
      {in_box("media { density { checker density_map { [0 rgb 0] } } }"),
       "Keyword 'density_map' cannot be used with this density type."},
      {in_box("media { density { bozo density_map { } } }"), "Must have at least one entry in map."},
      {in_box("media { density { bozo interpolate 1 } }"),
       "Keyword 'interpolate' cannot be used with non-density_file."},
      {EDITION + "#declare M = pigment_map { [0 rgb 0] }\n" + in_box("media { density { bozo density_map { M } } }"),
       "Wrong identifier type\n"},
      {EDITION + "sphere { 0, 1 pigment { bozo density_map { [0 rgb 0] } } }\n",
       "Keyword 'density_map' can only be used in a density statement."},
      // Method 3 is a feature of the extended edition.
      {"box { -1, 1 interior { media { method 3 } } }", "This feature requires Quorvan 0.3."},
  };
  // EXPECT instead of ASSERT lets the remaining cases run after one fails; the scene text in the
  // output tells which one it was.
  for (const Case& c : cases) {
    const MediaRun r = run(c.scene);
    EXPECT_NE(r.result.code, 0) << c.scene;
    EXPECT_NE(r.result.fatal.find(c.message), std::string::npos) << c.scene << "\n" << r.result.fatal;
  }
}

// The counterpart of the last case above, where method 3 is refused without the edition. in_box
// cannot be used, as it would bring the edition line in.
TEST(MediaStatement, MethodsOneAndTwoNeedNoEdition) {
  for (const char* method : {"1", "2"}) {
    const MediaRun r = run(std::string("box { -1, 1 interior { media { method ") + method + " } } }\n");
    EXPECT_EQ(r.result.code, 0) << method << r.result.messages;
  }
}

// One number sets both limits, so 3 means exactly three samples and three thresholds.
TEST(MediaStatement, SamplesAloneGiveMinimumAndMaximum) {
  const MediaRun r = run(in_box("media { samples 3 }"));
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  ASSERT_EQ(r.seen.interior.size(), 1u);
  EXPECT_EQ(r.seen.interior[0].media.min_samples, 3);
  EXPECT_EQ(r.seen.interior[0].media.max_samples, 3);
  EXPECT_EQ(r.seen.interior[0].thresholds.size(), 3u);
}

// The emission block counts its braces like every other block: a sound scene gives no
// brace warning, and a later missing brace names the statement it belongs to.
TEST(MediaStatement, EmissionBlockKeepsTheBracesBalanced) {
  // Both items must be std::string: a braced list in a range for needs one common type, so a plain
  // literal beside in_box would not compile.
  for (const std::string& scene :
       {in_box("media { emission { 1, rgb 0.1 } }"), EDITION + "media { emission { 2, rgb 0.1 extinction 1 } }\nsphere { 0, 1 }\n"}) {
    const MediaRun r = run(scene);
    ASSERT_EQ(r.result.code, 0) << scene << r.result.messages;
    // A search that expects no hit also passes when its text is misspelt, so this must stay letter
    // for letter the wording of the warning.
    EXPECT_EQ(r.result.warning.find("brace missmatch"), std::string::npos) << scene << "\n" << r.result.warning;
  }
  const MediaRun r = run(EDITION + "box { -1, 1 hollow interior {\n media { emission { 1, rgb 0.1 } sphere } } }\n");
  EXPECT_EQ(r.result.code, 1);
  EXPECT_NE(r.result.fatal.find("scene.kln:3: error: No matching } in media, sphere found instead."), std::string::npos)
      << r.result.fatal;
}

// Density maps and lists: the kinds of the densities they hold, and declared maps.
TEST(MediaStatement, DensityMapsAndListsHoldDensities) {
  // DM2 is a copy of a declared map, so the gradient density must show the entries of DM, plain
  // and bozo. checker takes a list of densities, since density_map is refused for it in
  // FatalErrors.
  const MediaRun r = run(EDITION + "#declare DM = density_map { [0 rgb 0] [1 bozo] }\n" +
                         "#declare DM2 = DM\n"
                         "box { -1, 1 pigment { rgbt 1 } hollow interior { media { density { gradient x density_map { DM2 } } "
                         "density { checker density { rgb 1 } } density { wood density_map { [0 rgb 1] [0.5 granite] } } } } }\n");
  ASSERT_EQ(r.result.code, 0) << r.result.messages;
  ASSERT_EQ(r.seen.interior.size(), 1u);
  // Each density goes to the head of the list.
  const MediaSeen& m = r.seen.interior[0];
  EXPECT_EQ(m.density_types, (std::vector<int>{WOOD_PATTERN, CHECKER_PATTERN, GRADIENT_PATTERN}));
  // The checker's list is stored as a map of the same type as the two real density maps.
  EXPECT_EQ(m.map_types, (std::vector<int>{DENSITY_TYPE, DENSITY_TYPE, DENSITY_TYPE}));
  // In list order, newest first: wood, checker, gradient. A colour such as rgb 0 counts as a plain
  // density.
  const std::vector<std::vector<int>> kinds = {
      {PLAIN_PATTERN, GRANITE_PATTERN},
      // The list's second density was not given: it holds none of the medium.
      {PLAIN_PATTERN, PLAIN_PATTERN},
      {PLAIN_PATTERN, BOZO_PATTERN}};
  EXPECT_EQ(m.entry_kinds, kinds);
}

}  // namespace
