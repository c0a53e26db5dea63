// The engine run through the real Render_Main: stages and fatal headers, the frame loop,
// output naming, and the clean state after every render.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/paths.h"
#include "render/render_main.h"
#include "scene_host.h"

namespace {

// Runs whole renders in process and judges them by the exit code, the captured message streams and
// what a parse callback saw. Render_In_Process takes command-line arguments, and its frame loop
// calls recording_parse through Frame_Parse_Hook; that copies the frame driver's values from
// Options into frames_seen, then runs parse_action, where a test can print warnings or raise a
// fatal error. The EngineRun fixture resets this shared state around a test but not between two
// renders inside one, so a test that counts frames over several renders has to clear frames_seen
// itself.
struct FrameSeen {
  int number;
  double clock;
  // Owned string copies, so an earlier frame's name stays intact when the driver puts the next one
  // into Options.
  std::string name;
  std::string full_path;
};

std::vector<FrameSeen> frames_seen;
// May be empty, in which case a frame is only recorded; calling an empty std::function would
// throw, hence the test before the call.
std::function<void()> parse_action;

void recording_parse() {
  // Recorded before the action runs, so a frame whose action ends in Fatal_Error still counts as
  // seen.
  frames_seen.push_back({Options.Frame_Number, Options.Clock, Options.Output_Frame_Name, Options.Full_Output_Path});
  if (parse_action) parse_action();
}

// Every frame "parses" by recording the frame driver's state, then runs the test's action.
class EngineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    frames_seen.clear();
    parse_action = nullptr;
    Frame_Parse_Hook = recording_parse;
  }
  void TearDown() override {
    Frame_Parse_Hook = nullptr;
    parse_action = nullptr;
    // This check also follows renders that ended in a fatal error or a stop request, so those
    // exits must release their tracked blocks just as a normal end does.
    EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive";
  }
  // Built afresh with the fixture for a test. It is the current directory meanwhile, which is why
  // a relative name given to a render, such as fatal.log, can be read back through dir.read.
  ScopedTempDir dir;
};

TEST_F(EngineRun, NoArgumentEndsAfterTheHelpWithoutRendering) {
  RenderResult r = Render_In_Process({});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(frames_seen.empty());
}

TEST_F(EngineRun, SingleImageIsFrameZeroWithTheClockOption) {
  // A start frame without a final frame does not make an animation: the 3 is ignored, the name
  // gets no digits and the clock is the +K value itself. With -F no file is written, yet the
  // output name is still worked out.
  RenderResult r = Render_In_Process({"+Iscene.kln", "+KFI3", "+K0.25", "-F"});
  EXPECT_EQ(r.code, 0) << r.messages;
  ASSERT_EQ(frames_seen.size(), 1u);
  EXPECT_EQ(frames_seen[0].number, 0);
  EXPECT_DOUBLE_EQ(frames_seen[0].clock, 0.25);
  EXPECT_EQ(frames_seen[0].name, "scene.bmp");
}

// The output file is named after the scene however long its name; a name that would not fit
// is refused, never cut.  (The root folder leaves room for the longest names.)
TEST_F(EngineRun, OutputNamedAfterALongSceneNameIsWholeOrRefused) {
  // 251 letters and the four characters of .bmp make a name of 255; the leading slash brings the
  // path to 256, within the limit of 259.
  const std::string base(251, 's');
  RenderResult r = Render_In_Process({"+I" + base + ".kln", "+O/", "-F"});
  EXPECT_EQ(r.code, 0) << r.messages;
  ASSERT_EQ(frames_seen.size(), 1u);
  EXPECT_EQ(frames_seen[0].name, base + ".bmp");
  EXPECT_EQ(frames_seen[0].full_path, "/" + base + ".bmp");
  // Here the name alone reaches the limit, and adding .bmp gives 259 + 4 = 263 characters. The run
  // must end with an error instead of shortening it.
  r = Render_In_Process({"+I" + std::string(259, 's'), "-F"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("The output file path is too long: 263 characters, at most 259.\n"), std::string::npos)
      << r.fatal;
}

TEST_F(EngineRun, AnimationNumbersFramesAndStepsTheClock) {
  // Ten frames have nine steps between them, so the clock moves by (1 - 0) / 9: frame 1 has 0 and
  // frame 10 has exactly the final value. The final frame number 10 has two digits, so frame 1 is
  // padded to scene01.bmp.
  RenderResult r = Render_In_Process({"+Iscene.kln", "+KFI1", "+KFF10", "+KI0", "+KF1", "-F"});
  EXPECT_EQ(r.code, 0) << r.messages;
  ASSERT_EQ(frames_seen.size(), 10u);
  double clock = 0.0;
  for (int i = 0; i < 10; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "scene%02d.bmp", i + 1);
    EXPECT_EQ(frames_seen[i].number, i + 1);
    EXPECT_EQ(frames_seen[i].name, name);
    // The tolerance demands a step in double precision: 1/9 rounded to float is off by nearly
    // 1e-9, which would already fail at the second frame.
    EXPECT_NEAR(frames_seen[i].clock, clock, 1e-12);
    clock += 1.0 / 9.0;
  }
  EXPECT_NEAR(frames_seen[9].clock, 1.0, 1e-12);
  EXPECT_NE(r.statistics.find("\nTotal Statistics"), std::string::npos);
}

TEST_F(EngineRun, CyclicAnimationLeavesTheFinalClockOut) {
  // With +KC the range is divided by the number of frames, 10, and not by the 9 steps between
  // them. The clocks run 0, 0.1 up to 0.9, so the value 1.0, which would repeat the first picture
  // of a loop, is left out.
  RenderResult r = Render_In_Process({"+Iscene.kln", "+KFI1", "+KFF10", "+KC", "-F"});
  EXPECT_EQ(r.code, 0) << r.messages;
  ASSERT_EQ(frames_seen.size(), 10u);
  for (int i = 0; i < 10; i++) EXPECT_NEAR(frames_seen[i].clock, 0.1 * i, 1e-12);
}

TEST_F(EngineRun, SubsetStartFractionStartsWithThatFramesClock) {
  // A subset start below 1 is a fraction of the range: halfway through 1 to 11 is frame 6, which
  // leaves frames 6 to 11, six in all.
  RenderResult r = Render_In_Process({"+Iscene.kln", "+KFI1", "+KFF11", "+SF0.5", "-F"});
  EXPECT_EQ(r.code, 0) << r.messages;
  ASSERT_EQ(frames_seen.size(), 6u);
  EXPECT_EQ(frames_seen[0].number, 6);
  // The clock step is rounded to single precision before the subset moves the start.
  const double h = static_cast<float>(1.0 / 10.0);
  // Frame 6 lies five steps after frame 1. Expecting a plain 0.5 would fail, because the float
  // nearest to 0.1 is about 1.5e-9 too large and five steps multiply that.
  EXPECT_NEAR(frames_seen[0].clock, 5 * h, 1e-12);
  EXPECT_EQ(frames_seen.back().number, 11);
}

TEST_F(EngineRun, BadFrameRangesAreFatal) {
  // The first case has a reversed range of its own; in the second, 1 to 10 is valid and only the
  // subset 8 to 4 is reversed, which adds the second line to the message.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"+KFI7", "+KFF5"}, "Final frame 5 is less than Start Frame 7.\n"},
      {{"+KFI1", "+KFF10", "+SF8", "+EF4"}, "Final frame 4 is less than Start Frame 8\ndue to bad subset specification.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"+Iscene.kln", "-F"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RenderResult r = Render_In_Process(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.fatal.find(c.message), std::string::npos) << r.fatal;
    // The ranges are checked before the first parse. The list is not cleared between cases, so a
    // frame from either one would show here.
    EXPECT_TRUE(frames_seen.empty());
  }
}

TEST_F(EngineRun, OutputNamesTakeTheFormatsExtension) {
  // Without +O the name comes from the scene, its .kln replaced by the format's extension. A given
  // name such as pic gets the extension added, pic.x keeps its own even for +FN, and pic.jpeg
  // still receives .tga behind it.
  struct Case {
    std::vector<std::string> args;
    std::string name;
  } cases[] = {
      {{"+Opic", "+FT"}, "pic.tga"},
      {{"+Opic.jpeg", "+FT"}, "pic.jpeg.tga"},
      {{"+Opic.x", "+FN"}, "pic.x"},
      {{"+FN"}, "scene.png"},
      {{"+FP"}, "scene.ppm"},
      {{"+FC"}, "scene.tga"},
      {{"+FD"}, "scene.df3"},
      {{"+Osub/pic", "+FS"}, "pic.bmp"},
  };
  for (const Case& c : cases) {
    // Cleared at the start of a case and not at its end, because the check after the loop reads
    // the frame left by the last case. Adding a case behind it changes that result.
    frames_seen.clear();
    std::vector<std::string> args = {"+Iscene.kln"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("-F");
    RenderResult r = Render_In_Process(args);
    EXPECT_EQ(r.code, 0) << r.messages;
    ASSERT_EQ(frames_seen.size(), 1u);
    EXPECT_EQ(frames_seen[0].name, c.name);
  }
  // A directory in the name is kept; without one the output goes to the current directory.
  EXPECT_EQ(frames_seen[0].full_path, "sub/pic.bmp");
  frames_seen.clear();
  Render_In_Process({"+Iscene.kln", "-F"});
  ASSERT_EQ(frames_seen.size(), 1u);
  // Compared as paths, element by element, so a doubled separator between directory and name would
  // not count as a difference.
  EXPECT_EQ(std::filesystem::path(frames_seen[0].full_path), std::filesystem::current_path() / "scene.bmp");
}

TEST_F(EngineRun, UnknownAndRawOutputFormatsAreFatal) {
  RenderResult raw = Render_In_Process({"+FR", "-F"});
  EXPECT_EQ(raw.code, 1);
  EXPECT_NE(raw.fatal.find("Raw format no longer supported.\n"), std::string::npos);
  RenderResult unknown = Render_In_Process({"Output_File_Type=z", "-F"});
  EXPECT_EQ(unknown.code, 1);
  EXPECT_NE(unknown.fatal.find("Unrecognized output file format z.\n"), std::string::npos);
}

TEST_F(EngineRun, LongAnimationNamesAreCutWithOneWarning) {
  const std::string base(70, 'a');
  // The digits follow the final frame 100 and not the subset end 2, so three are needed. 70
  // letters and 3 digits make 73; cutting 9 leaves 64 before the extension, which is 61 letters
  // and 001.
  RenderResult r = Render_In_Process({"+Iscene.kln", "+O" + base + ".bmp", "+KFI1", "+KFF100", "+EF2", "-F"});
  EXPECT_EQ(r.code, 0) << r.messages;
  ASSERT_EQ(frames_seen.size(), 2u);
  EXPECT_EQ(frames_seen[0].name, std::string(61, 'a') + "001.bmp");
  const std::string warning = "Need to cut the output filename by 9 characters.\n";
  const size_t first = r.warning.find(warning);
  EXPECT_NE(first, std::string::npos);
  // Two frames are rendered, so a warning given per frame would be found again after the first
  // hit.
  EXPECT_EQ(r.warning.find(warning, first + 1), std::string::npos);
}

TEST_F(EngineRun, StandardOutputAndDensityFilesAreNotNumbered) {
  RenderResult r = Render_In_Process({"+Iscene.kln", "+FD", "+KFI1", "+KFF3", "-F"});
  EXPECT_EQ(r.code, 0) << r.messages;
  ASSERT_EQ(frames_seen.size(), 3u);
  for (const FrameSeen& f : frames_seen) EXPECT_EQ(f.name, "scene.df3");
}

TEST_F(EngineRun, ContinueTraceIsDisabledForDensityFiles) {
  RenderResult r = Render_In_Process({"+Iscene.kln", "+FD", "+C", "-F"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.warning.find("Disabling continue-trace"), std::string::npos);
}

TEST_F(EngineRun, PreviewSizesBecomePowersOfTwo) {
  int start = 0, end = 0;
  parse_action = [&] {};
  RenderResult r = Render_In_Process({"+Iscene.kln", "+SP6", "+EP1", "-F"});
  // Options keeps the settled values after the render returns. The start size 6 drops to the power
  // of two below it, 4, with a warning; the end size 1 is raised to 2 without one.
  start = Options.Preview_Start_Size;
  end = Options.Preview_End_Size;
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 2);
  EXPECT_NE(r.warning.find("Preview_Start_Size must be a power of 2. Changing to 4.\n"), std::string::npos);
  EXPECT_EQ(r.warning.find("Preview_End_Size"), std::string::npos);
}

TEST_F(EngineRun, RenderWindowFromFractionsAndNumbers) {
  // First values are 0-based and last values are one past the end: +SR10 +ER20 gives 9 and 20,
  // that is rows 9 to 19. Values up to 1 are fractions, so +EC1 means the full width while +EC1.5
  // is column 1. An end beyond the image, such as 500, is held to its size.
  struct Case {
    std::vector<std::string> args;
    int first_column, last_column, first_line, last_line;
  } cases[] = {
      {{"+W200", "+H100"}, 0, 200, 0, 100},
      {{"+W200", "+H100", "+SC0.5"}, 99, 200, 0, 100},
      {{"+W200", "+H100", "+EC1"}, 0, 200, 0, 100},
      {{"+W200", "+H100", "+EC1.5"}, 0, 1, 0, 100},
      {{"+W200", "+H100", "+SR10", "+ER20"}, 0, 200, 9, 20},
      {{"+W200", "+H100", "+ER0.25", "+EC500"}, 0, 200, 0, 25},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"+Iscene.kln", "-F"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // No case expects -9, so a render that never reaches the abort poll fails the checks below.
    // The window is read inside the poll because it has been settled by then.
    int fc = -9, lc = -9, fl = -9, ll = -9;
    HostSettings watch;
    watch.on_abort_test = [&] {
      fc = Options.First_Column;
      lc = Options.Last_Column;
      fl = Options.First_Line;
      ll = Options.Last_Line;
    };
    RenderResult r = Render_In_Process(args, watch);
    EXPECT_EQ(r.code, 0) << r.messages;
    EXPECT_EQ(fc, c.first_column) << c.args.back();
    EXPECT_EQ(lc, c.last_column) << c.args.back();
    EXPECT_EQ(fl, c.first_line) << c.args.back();
    EXPECT_EQ(ll, c.last_line) << c.args.back();
  }
}

TEST_F(EngineRun, FatalErrorAtEachStagePrintsItsHeader) {
  // Headers are compared whole, so spacing and spelling count. A stage without a text of its own
  // prints its number, as 6 and 42 do.
  const std::pair<int, std::string> stages[] = {
      {STAGE_STARTUP, "\nStartup error.\n"},
      {STAGE_BANNER, "\n Banner error.\n"},
      {STAGE_INIT, "\nInit error.\n"},
      {STAGE_ENVIRONMENT, "\nEnvironment error.\n"},
      {STAGE_COMMAND_LINE, "\nCommand line error.\n"},
      {STAGE_FILE_INIT, "\nFile init error.\n"},
      {STAGE_UNUSED, "\nUnkown error 6.\n"},
      {STAGE_CONTINUING, "\nContinue trace error.\n"},
      {STAGE_RENDERING, "\nRendering error.\n"},
      {STAGE_SHUTDOWN, "\nShutdown error.\n"},
      {STAGE_INI_FILE, "\nINI file error.\n"},
      {STAGE_CLEANUP_PARSE, "\nCleanup parse error.\n"},
      {STAGE_SLAB_BUILDING, "\nSlab building error.\n"},
      {STAGE_TOKEN_INIT, "\nScene file parser initialization error.\n"},
      {STAGE_POST_PROCESS, "\nPost process error.\n"},
      {42, "\nUnkown error 42.\n"},
  };
  for (const auto& [stage, header] : stages) {
    // Setting the stage inside the parse makes one and the same call site stand for an error in
    // whichever stage is being tested.
    parse_action = [stage] {
      Options.Stage = stage;
      Fatal_Error("Something broke: %d%%.\n", 7);
    };
    // Without +C the log starts anew in each run; otherwise the text of the stages before would
    // stand ahead of the expected header.
    RenderResult r = Render_In_Process({"+Iscene.kln", "-F", "+GFfatal.log"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.fatal, header + "Something broke: 7%.\n");
    // The fatal stream's file receives the same text.
    EXPECT_EQ(dir.read("fatal.log"), header + "Something broke: 7%.\n");
  }
}

TEST_F(EngineRun, FoundInsteadStagePrintsNoHeader) {
  parse_action = [] {
    Options.Stage = STAGE_FOUND_INSTEAD;
    Fatal_Error(" thing found instead.\n");
  };
  RenderResult r = Render_In_Process({"+Iscene.kln", "-F"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.fatal, " thing found instead.\n");
}

TEST_F(EngineRun, CommandLineErrorsCarryTheirHeader) {
  RenderResult r = Render_In_Process({"+Q12"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.fatal, "\nCommand line error.\nIllegal Quality setting.");
}

TEST_F(EngineRun, WarningsAreFilteredByLanguageVersion) {
  // A warning passes when its number is not above the language version times 100. With +MV3.5 the
  // limit is 350, so 310 appears and 400 does not; by default 310 is held back as well. Number 0
  // passes in both runs.
  parse_action = [] {
    Warning(0, "w0 ");
    Warning(300, "w300 ");
    Warning(310, "w310 ");
    Warning(400, "w400 ");
  };
  // The options summary warns first that nothing is written.
  const std::string no_output = "  Rendering to nothing! No screen or file output.\n";
  EXPECT_EQ(Render_In_Process({"+Iscene.kln", "-F"}).warning, no_output + "w0 w300 ");
  EXPECT_EQ(Render_In_Process({"+Iscene.kln", "-F", "+MV3.5"}).warning, no_output + "w0 w300 w310 ");
}

TEST_F(EngineRun, AllTextFileCollectsEveryStreamInOrder) {
  parse_action = [] {
    Warning(0, "first\n");
    Debug_Info("second\n");
    Render_Info("third\n");
  };
  // The warning file holds that stream alone and can be compared whole. The all-text file also
  // holds what the engine itself prints, so only the order of the three texts is looked for.
  RenderResult r = Render_In_Process({"+Iscene.kln", "-F", "+GAall.txt", "+GWwarn.txt"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(dir.read("warn.txt"), "  Rendering to nothing! No screen or file output.\nfirst\n");
  const std::string all = dir.read("all.txt");
  EXPECT_NE(all.find("first\nsecond\nthird\n"), std::string::npos) << all;
}

TEST_F(EngineRun, StreamFilesAreAppendedWhenContinuing) {
  dir.write("dbg.txt", "old\n");
  parse_action = [] { Debug_Info("new\n"); };
  Render_In_Process({"+Iscene.kln", "-F", "+GDdbg.txt", "+C"});
  EXPECT_EQ(dir.read("dbg.txt"), "old\nnew\n");
  // Must come second: it finds the old and the appended text in the file, and without +C both have
  // to go.
  Render_In_Process({"+Iscene.kln", "-F", "+GDdbg.txt"});
  EXPECT_EQ(dir.read("dbg.txt"), "new\n");
}

TEST_F(EngineRun, ImageSizeBelowOneIsRefused) {
  for (const char* size : {"+W0", "Height=-3"}) {
    RenderResult r = Render_In_Process({"+Iscene.kln", size});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.fatal.find("width and height must be at least 1"), std::string::npos) << r.fatal;
    EXPECT_TRUE(frames_seen.empty());
  }
}

TEST_F(EngineRun, OutputOverTheSceneFileIsRefused) {
  dir.write("scene.kln", "// scene\n");
  // File output stays on here, with no -F. Reading the scene back afterwards shows that the
  // refusal came before the file was opened for writing, which would have emptied it.
  RenderResult r = Render_In_Process({"+Iscene.kln", "+Oscene.kln"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("is the scene file itself"), std::string::npos) << r.fatal;
  EXPECT_TRUE(frames_seen.empty());
  EXPECT_EQ(dir.read("scene.kln"), "// scene\n");
}

TEST_F(EngineRun, RendersAfterAFatalErrorStartClean) {
  parse_action = [] { Fatal_Error("first render fails\n"); };
  EXPECT_EQ(Render_In_Process({"+Iscene.kln", "-F", "+W33"}).code, 1);
  // The fixture does not step in between two renders of one test, so the failing action and the
  // frame it had already recorded are removed by hand.
  parse_action = nullptr;
  frames_seen.clear();
  RenderResult r = Render_In_Process({"+Iscene.kln", "-F"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Frame.screen_width, 100);  // options back to their defaults
  ASSERT_EQ(frames_seen.size(), 1u);
}

TEST_F(EngineRun, StopRequestEndsTheRenderWithMinusOne) {
  HostSettings stop;
  // The fifth poll asks for the stop. The count of exactly 5 afterwards shows that the engine did
  // not poll again while unwinding, and -1 keeps a stop apart from the 1 of a fatal error.
  stop.stop_at_abort_test = 5;
  RenderResult r = Render_In_Process({"+Iscene.kln", "-F", "+W10", "+H10"}, stop);
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(Abort_Test_Calls(), 5);
  // The next render is unaffected.
  EXPECT_EQ(Render_In_Process({"+Iscene.kln", "-F", "+W10", "+H10"}).code, 0);
}

// The result is exactly -1, 0 or 1, not just a sign. Case is ignored before ordering, and a string
// that is the beginning of the other sorts first.
TEST(EngineServices, CompareNoCase) {
  EXPECT_EQ(Compare_No_Case("Width", "WIDTH"), 0);
  EXPECT_EQ(Compare_No_Case("abc", "abd"), -1);
  EXPECT_EQ(Compare_No_Case("abd", "ABC"), 1);
  EXPECT_EQ(Compare_No_Case("ab", "abc"), -1);
  EXPECT_EQ(Compare_No_Case("abc", "ab"), 1);
}

TEST(EngineServices, SplitSeconds) {
  long h, m;
  double s;
  Split_Seconds(3 * 3600 + 25 * 60 + 7.5, &h, &m, &s);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(m, 25);
  EXPECT_DOUBLE_EQ(s, 7.5);
}

TEST(EngineServices, LocateFileTriesExtensionsThenLibraryPaths) {
  ScopedTempDir dir;
  set_option_defaults();
  dir.write("lib/scene.KLN", "x");
  dir.write("lib/other.inc", "x");
  dir.write("lib/plain", "x");
  std::filesystem::create_directory(dir.path() / "scene.kln");  // a directory is never a match
  Set_Option(66, "lib");
  char found[FILE_NAME_LENGTH];
  // In the current directory scene.kln is a directory and is passed over, so the search moves on
  // to lib and takes the second extension there. The path used is put in found, and the caller
  // closes the returned file.
  FILE* f = Locate_File("scene", "r", ".kln", ".KLN", found, 0);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_STREQ(found, "lib/scene.KLN");
  // Neither extension exists for this name, so the bare name is accepted.
  f = Locate_File("plain", "r", ".kln", ".KLN", found, 0);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_STREQ(found, "lib/plain");
  // A name with an extension is tried as it is only.
  EXPECT_EQ(Locate_File("other", "r", ".kln", ".KLN", found, 0), nullptr);
  f = Locate_File("other.inc", "r", ".kln", ".KLN", found, 0);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // No fixture cleans up here, so the test releases the library paths it has set.
  Free_Library_Paths();
}

}  // namespace

namespace {

TEST(EngineRunAnimation, EveryFrameSettlesTheWindowFromTheOptionsAsGiven) {
  ScopedTempDir dir;
  ScopedFrameParse frames;
  std::vector<std::pair<int, int>> starts;
  int last_frame = -1;
  HostSettings watch;
  watch.on_abort_test = [&] {
    // The poll runs many times in a frame; comparing frame numbers keeps only the first window of
    // each. The initial -1 matches no frame, so frame 1 is kept too.
    if (Options.Frame_Number != last_frame) starts.emplace_back(Options.First_Column, Options.First_Line);
    last_frame = Options.Frame_Number;
  };
  RenderResult r = Render_In_Process({"-F", "+W20", "+H20", "+SC5", "+SR3", "+KFI1", "+KFF3", "+A"}, watch);
  EXPECT_EQ(r.code, 0) << r.messages;
  ASSERT_EQ(starts.size(), 3u);
  // Column 5 and row 3 become 4 and 2 when made 0-based. Settling a frame from the previous
  // frame's result would subtract again and give 3 and 1.
  for (const auto& s : starts) EXPECT_EQ(s, std::make_pair(4, 2));
  EXPECT_NE(Options.OptionFlags & OPT_ANTIALIAS, 0u);
}

TEST(EngineRunAnimation, ANumberReplacesAnEarlierFraction) {
  ScopedTempDir dir;
  ScopedFrameParse frames;
  int first = -1;
  HostSettings watch;
  watch.on_abort_test = [&] { first = Options.First_Column; };
  // The fraction alone would start at column 99, as half of 200 does in the window cases. The
  // later number must also drop the stored fraction, so that 10 gives 9.
  Render_In_Process({"-F", "+W200", "+H10", "Start_Column=0.5", "Start_Column=10"}, watch);
  EXPECT_EQ(first, 9);
}

}  // namespace

namespace {

TEST(EngineRunStreams, StreamsNamingOneFileShareIt) {
  ScopedTempDir dir;
  Frame_Parse_Hook = [] {
    Warning(0, "warned\n");
    Debug_Info("debugged\n");
  };
  // A warning goes to its own stream and to the all-text stream, and both name log.txt, so without
  // sharing it would be written twice.
  RenderResult r = Render_In_Process({"-F", "+GWlog.txt", "+GDlog.txt", "+GAlog.txt"});
  // Reset by hand, since this test has no fixture and the hook would otherwise stay set for later
  // tests.
  Frame_Parse_Hook = nullptr;
  EXPECT_EQ(r.code, 0);
  // One handle for the name: every text once, in order (the summary and statistics too).
  const std::string log = dir.read("log.txt");
  const size_t at = log.find("warned\ndebugged\n");
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("warned\n", at + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("Parsing Options\n"), 0u) << log;
  EXPECT_EQ(log.find("Parsing Options\n", 1), std::string::npos) << log;
}

}  // namespace
