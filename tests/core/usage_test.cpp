// Banner, help pages and the options summary.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine_exit.h"
#include "core/usage.h"
#include "engine_fixture.h"
#include "scene_host.h"

namespace {

// Ordered by page number, so page n has its heading at index n - 1.
const char* const page_headings[] = {
    "Parsing options\n",         "Output options\n",    "Output options - display related\n",
    "Output options - file related\n", "Tracing options\n", "Animation options\n",
    "Redirecting options\n",
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline strips the newline, and a final newline does not produce an extra empty entry, so the
  // sizes equal the printed lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The switch of a help line: its leading capitals ("SF0.n" is SF, "KFInnn" is KFI).
std::string switch_of(const std::string& pattern) {
  std::string letters;
  for (char c : pattern) {
    // The cast matters because isupper is undefined for negative values, which a plain char can
    // hold. The first character that is not a capital ends the switch.
    if (!std::isupper(static_cast<unsigned char>(c))) break;
    letters += c;
  }
  return letters;
}

class Usage : public EngineFixture {
 protected:
  // The switches a page lists, in order; sub-letters as "F:C" under their switch.
  std::vector<std::string> switches_of_page(int page) {
    // Printing appends to the captured banner, so the text of an earlier page has to go before
    // this one is parsed.
    text.banner.clear();
    Print_Usage_Page(page, 0);
    std::vector<std::string> found;
    // Remembers the latest switch, since the sub-letter lines that follow belong to it and repeat
    // its letters.
    std::string parent;
    for (const std::string& line : lines_of(text.banner)) {
      // The deeper indent has to be tested first, as a line with twelve blanks also starts with
      // two.
      if (line.rfind("            ", 0) == 0) {
        const std::string sub = line.substr(12);
        EXPECT_EQ(sub.substr(0, parent.size()), parent) << line;
        // For "FNn - PNG" under F, the one letter after the parent is N, giving "F:N".
        found.push_back(parent + ":" + sub.substr(parent.size(), 1));
      } else if (line.rfind("  ", 0) == 0) {
        // Two blanks, the pattern padded to eight characters, "= ", the description.
        EXPECT_GT(line.size(), 12u) << line;
        EXPECT_EQ(line.substr(10, 2), "= ") << line;
        // The padded field is eight wide, from column 2 to 9, so "Hnnn" arrives with four trailing
        // blanks, which switch_of ignores.
        const std::string pattern = line.substr(2, 8);
        EXPECT_NE(pattern[0], ' ') << line;
        parent = switch_of(pattern);
        found.push_back(parent);
      }
    }
    return found;
  }
};

TEST_F(Usage, BannerNamesKelnaAndItsVersion) {
  Print_Banner();
  const std::vector<std::string> lines = lines_of(text.banner);
  // A title, three indented lines and one more; the fixed count also keeps the indexing below
  // within bounds.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], std::string("Kelna Ray Tracer Version ") + KELNA_VERSION + " (" + KELNA_BUILD_TAG + ")");
  for (int i = 1; i <= 3; i++) {
    EXPECT_EQ(lines[i].substr(0, 2), "  ");
    // Together with the check above this demands an indent of exactly two blanks.
    EXPECT_NE(lines[i][2], ' ');
  }
  EXPECT_NE(text.banner.find("unofficial"), std::string::npos);
}

TEST_F(Usage, EachPageListsItsSwitchesInOrder) {
  // SF and EF appear twice because switch_of drops everything after the capitals, so two help
  // lines that differ only in the form of their number give the same name.
  const std::vector<std::vector<std::string>> expected = {
      {"I", "L", "MV", "SU", "UR"},
      {"H", "W", "SR", "ER", "SC", "EC", "C", "P", "V", "X"},
      {"D", "SP", "EP", "UD"},
      {"B", "F", "F:C", "F:N", "F:P", "F:S", "F:T", "O"},
      {"MB", "Q", "QR", "A", "AM", "J", "R", "UL", "UV"},
      {"K", "KFI", "KFF", "KI", "KF", "SF", "SF", "EF", "EF", "KC", "UF", "UO"},
      {"GI", "G", "G:A", "G:D", "G:F", "G:R", "G:S", "G:W"},
  };
  for (int page = 1; page <= 7; page++) {
    SCOPED_TRACE(page);
    EXPECT_EQ(switches_of_page(page), expected[page - 1]);
    // Searching backwards from position 0 can match only at the very start, so the page must open
    // with an empty line and its heading.
    EXPECT_EQ(text.banner.rfind(std::string("\n") + page_headings[page - 1], 0), 0u);
  }
}

TEST_F(Usage, LinesWithFixedWording) {
  // The three pages gather in the same banner text, so the loop below can look for each line
  // without knowing its page.
  Print_Usage_Page(2, 0);
  Print_Usage_Page(4, 0);
  Print_Usage_Page(5, 0);
  for (const char* line : {"  Hnnn    = image height\n", "  Bnnn    = Use nnn KB for output file buffer\n",
                           "  A0.n    = perform antialiasing\n",
                           "            FNn - PNG (n bits/color, n = 5 to 16, default is 8)\n"})
    EXPECT_NE(text.banner.find(line), std::string::npos) << line;
}

TEST_F(Usage, PageZeroListsThePages) {
  Print_Usage_Page(0, 0);
  // Page zero is the index: the command's usage line followed by the numbered list of pages.
  EXPECT_NE(text.banner.find("Usage: kelna"), std::string::npos);
  EXPECT_NE(text.banner.find("    1     Parsing Options\n    2     Output Options\n"
                             "    3     Output Options - display related\n"
                             "    4     Output Options - file related\n    5     Tracing Options\n"
                             "    6     Animation Options\n    7     Redirecting Options\n"),
            std::string::npos);
}

TEST_F(Usage, OtherPageNumbersShowTheCredits) {
  Print_Credits();
  const std::string credits = text.banner;
  // Without this guard, printing nothing in both places would pass as a match.
  ASSERT_FALSE(credits.empty());
  // These are one below the index page, one past the last page, and a number far outside.
  for (int page : {-1, 8, 99}) {
    text.banner.clear();
    Print_Usage_Page(page, 0);
    EXPECT_EQ(text.banner, credits) << page;
  }
}

TEST_F(Usage, PageWithExitEndsTheRunWithCodeZero) {
  try {
    // A nonzero second argument ends the run by throwing EngineExit once the page is printed, so
    // reaching the next statement is a failure.
    Print_Usage_Page(3, 1);
    FAIL() << "returned";
  } catch (const EngineExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  // The page text must have been delivered before the exception left the call; index 2 is the
  // heading of page 3.
  EXPECT_NE(text.banner.find(page_headings[2]), std::string::npos);
}

TEST(UsageRun, NoArgumentPrintsEveryPageAndRendersNothing) {
  ScopedTempDir dir;
  const RenderResult r = Render_In_Process({});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.banner.rfind("Kelna Ray Tracer Version ", 0), 0u);
  // Each search starts where the previous one matched, so the order is checked as well as the
  // presence: credits, usage line, then the pages from first to last. A missing heading leaves the
  // position at npos, and the later ones then fail too.
  size_t at = r.banner.find("Kelna is written by:");  // the credits come first
  ASSERT_NE(at, std::string::npos);
  at = r.banner.find("Usage: kelna", at);
  ASSERT_NE(at, std::string::npos);
  for (const char* heading : page_headings) {
    at = r.banner.find(std::string("\n") + heading, at);
    EXPECT_NE(at, std::string::npos) << heading;
  }
  EXPECT_EQ(r.render, "");  // no options summary
  EXPECT_EQ(r.statistics, "");
}

// The options summary, from the defaults, as each line of it reads.
class ActiveOptions : public EngineFixture {
 protected:
  // The base set-up runs first, and the two names are then placed on top of it, because the
  // summary prints them joined as out/pic.bmp.
  void SetUp() override {
    EngineFixture::SetUp();
    std::strcpy(Options.Output_Path, "out/");
    std::strcpy(Options.Output_File_Name, "pic.bmp");
  }
  std::string summary() {
    // Both streams are emptied so that a test can call this repeatedly and see only the output of
    // the latest call.
    text.render.clear();
    text.warning.clear();
    Print_Active_Options();
    return text.render;
  }
};

// The reference for all tests of this fixture, which replace single lines in it. A change to the
// wording of the summary has to be repeated here. "On" is preceded by one dot more than "Off",
// which keeps the right edges of the columns aligned.
const std::string default_summary =
    "Parsing Options\n"
    "  Input file: OBJECT.KLN (compatible to version 3.1)\n"
    "  Remove bounds........On  Split unions........Off\n"
    "  Library paths:\n"
    "Output Options\n"
    "  Image resolution 100 by 100 (rows 0 to -1, columns 0 to -1).\n"
    "  Output file: out/pic.bmp, 24 bpp (system format)\n"
    "  Graphic display.....Off\n"
    "  Mosaic preview......Off\n"
    "  Continued trace.....Off  Allow interruption..Off  Pause when done.....Off\n"
    "  Verbose messages....Off\n"
    "Tracing Options\n"
    "  Quality:  9\n"
    "  Bounding boxes.......On  Bounding threshold: 25 \n"
    "  Light Buffer.........On  Vista Buffer.........On\n"
    "  Antialiasing........Off\n"
    "  Radiosity...........Off\n"
    "Animation Options\n"
    "  Clock value....   0.000  (Animation off)\n"
    "Redirecting Options\n"
    "  All Streams to console..........On\n"
    "  Debug Stream to console.........On\n"
    "  Fatal Stream to console.........On\n"
    "  Render Stream to console........On\n"
    "  Statistics Stream to console....On\n"
    "  Warning Stream to console.......On\n";

TEST_F(ActiveOptions, Defaults) {
  EXPECT_EQ(summary(), default_summary);
  EXPECT_EQ(text.warning, "");
}

// Replaces the one line that begins like `line` in the default summary.
std::string with_line(const std::string& summary, const std::string& starts, const std::string& line) {
  const size_t at = summary.find(starts);
  // Returning a marker instead of failing lets the caller's comparison report which line was not
  // found.
  if (at == std::string::npos) return "(no line " + starts + ")";
  const size_t end = summary.find('\n', at);
  // The old line is removed with its newline, so the replacement must bring its own. An empty
  // replacement deletes the line, and one with several newlines inserts several.
  return summary.substr(0, at) + line + summary.substr(end + 1);
}

TEST_F(ActiveOptions, ChangedSettingsChangeTheirLines) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing and change only
    // global settings.
    void (*set)();
    const char* starts;
    const char* line;
  };
  // Each case changes one line, and the other lines must stay at their defaults. A language
  // version of 350 prints as 3.5, and a region with no last column set still shows -1.
  const Case cases[] = {
      {"version", [] { Options.LanguageVersion = 350; }, "  Input file:",
       "  Input file: OBJECT.KLN (compatible to version 3.5)\n"},
      {"split unions", [] { Options.OptionFlags |= OPT_SPLIT_UNIONS; }, "  Remove bounds",
       "  Remove bounds........On  Split unions.........On\n"},
      {"region", [] { Options.First_Line = 10, Options.Last_Line = 20, Options.First_Column = 3; },
       "  Image resolution", "  Image resolution 100 by 100 (rows 10 to 20, columns 3 to -1).\n"},
      {"png with alpha and buffer",
       [] {
         Options.Output_File_Type = 'n';
         std::strcpy(Options.Output_File_Name, "pic.png");
         // Alpha adds a fourth channel to the three colours, so 8 bits each make 32 bpp, and 16384
         // bytes are shown as 16 KByte.
         Options.OptionFlags |= OPT_OUTPUT_ALPHA | OPT_BUFFER_OUTPUT;
         Options.Buffer_Size = 16384;
       },
       "  Output file:", "  Output file: out/pic.png, 32 bpp PNG with alpha, 16 KByte buffer\n"},
      {"rle targa 5 bits",
       [] {
         Options.Output_File_Type = 'c';
         // Three colours of 5 bits make 15 bpp.
         Options.Bits_Per_Colour = 5;
       },
       "  Output file:", "  Output file: out/pic.bmp, 15 bpp RLE Targa\n"},
      {"buffer flag without size", [] { Options.OptionFlags |= OPT_BUFFER_OUTPUT; }, "  Output file:",
       "  Output file: out/pic.bmp, 24 bpp (system format)\n"},
      {"16-bit grey png",
       [] {
         Options.Output_File_Type = 'n';
         // A grey PNG has a single channel, so its depth is 16 bpp and not three times that.
         Options.Bits_Per_Colour = 16;
         Options.OptionFlags |= OPT_HF_GRAY_16;
       },
       "  Output file:", "  Output file: out/pic.bmp, 16 bpp PNG grayscale\n"},
      {"16-bit grey ppm",
       [] {
         // For this type the grey flag adds the heightfield label but leaves the depth at 24 bpp.
         Options.Output_File_Type = 'p';
         Options.OptionFlags |= OPT_HF_GRAY_16;
       },
       "  Output file:", "  Output file: out/pic.bmp, 24 bpp PPM KLN heightfield\n"},
      {"targa and density", [] { Options.Output_File_Type = 't'; }, "  Output file:",
       "  Output file: out/pic.bmp, 24 bpp Targa\n"},
      {"density", [] { Options.Output_File_Type = 'd'; }, "  Output file:",
       "  Output file: out/pic.bmp, 24 bpp Density file\n"},
      {"mosaic", [] { Options.Preview_Start_Size = 8, Options.Preview_End_Size = 2; }, "  Mosaic preview",
       "  Mosaic preview.......On  (pixel sizes 8 to 2)\n"},
      {"interruption and pause", [] { Options.OptionFlags |= OPT_TEST_ABORT | OPT_PAUSE_WHEN_DONE; },
       "  Continued trace", "  Continued trace.....Off  Allow interruption...On  Pause when done......On\n"},
      {"verbose", [] { Options.OptionFlags |= OPT_VERBOSE; }, "  Verbose", "  Verbose messages.....On\n"},
      {"quality", [] { Options.Quality = 3; }, "  Quality:", "  Quality:  3\n"},
      {"no bounding", [] { Options.Bounding = 0; }, "  Bounding boxes", "  Bounding boxes......Off\n"},
      {"antialiasing",
       [] {
         Options.OptionFlags |= OPT_ANTIALIAS;
         Options.Sampling_Method = 2;
         Options.Antialias_Threshold = 0.1;
         Options.Antialias_Depth = 4;
         Options.Jitter_Amount = 0.5;
       },
       "  Antialiasing", "  Antialiasing.........On  (Method 2, Threshold 0.100, Depth 4, Jitter 0.50)\n"},
      {"radiosity", [] { Options.OptionFlags |= OPT_RADIOSITY; }, "  Radiosity", "  Radiosity............On\n"},
      {"clock", [] { Options.Clock = 12.5; }, "  Clock value", "  Clock value....  12.500  (Animation off)\n"},
      {"stream file",
       [] {
         // The array is static so that the name can still be read when the summary is printed,
         // after the lambda has returned.
         static char name[] = "warn.log";
         Streams[WARNING_STREAM].Stream_Name = name;
         Streams[WARNING_STREAM].Console = 0;
       },
       "  Warning Stream", "  Warning Stream to console......Off  and file warn.log\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is torn down and rebuilt by hand so that no setting leaks into the next case.
    // Teardown comes first because the framework has already done one set-up and will do one more
    // teardown at the end.
    TearDown();
    SetUp();
    c.set();
    EXPECT_EQ(summary(), with_line(default_summary, c.starts, c.line));
  }
}

TEST_F(ActiveOptions, DisplayLines) {
  Options.OptionFlags |= OPT_DISPLAY;
  Options.Video_Mode = 'A';
  std::string expected = with_line(default_summary, "  Graphic display",
                                   "  Graphic display......On  (type: A, palette: 3, gamma:  2.2)\n");
  // Turning on the display affects a second line as well: the vista buffer entry gains the note
  // about drawing it.
  expected = with_line(expected, "  Light Buffer",
                       "  Light Buffer.........On  Vista Buffer.........On  Draw Vista Buffer...Off\n");
  EXPECT_EQ(summary(), expected);

  Options.OptionFlags &= ~OPT_VISTA_BUFFER;
  // The newline directly after "Off" shows that the drawing note disappears together with the
  // vista buffer, although the display is still on.
  EXPECT_NE(summary().find("  Light Buffer.........On  Vista Buffer........Off\n"), std::string::npos);
}

TEST_F(ActiveOptions, NoFileOutputWarns) {
  Options.OptionFlags &= ~OPT_OUTPUT_TO_FILE;
  // The output line is dropped altogether and not shown as off, hence the empty replacement.
  EXPECT_EQ(summary(), with_line(default_summary, "  Output file:", ""));
  EXPECT_EQ(text.warning, "  Rendering to nothing! No screen or file output.\n");
  Options.OptionFlags |= OPT_DISPLAY;
  // Called only for the warning, whose text now depends on the display being on; the call clears
  // the previous one first.
  summary();
  EXPECT_EQ(text.warning, "  Rendering to screen only. No file output.\n");
}

TEST_F(ActiveOptions, Animation) {
  // With animation on, the single clock line gives way to a frame range, a clock range and a line
  // of switches.
  Options.Animation = 1;
  Options.Initial_Frame = 1;
  Options.Final_Frame = 30;
  Options.Initial_Clock = 0.0;
  Options.Final_Clock = 1.0;
  Options.OptionFlags |= OPT_CYCLIC_ANIMATION;
  // The odd setting is reported even though field rendering is off, so the two are printed
  // independently.
  Options.Odd_Field = 1;
  EXPECT_EQ(summary(), with_line(default_summary, "  Clock value",
                                 "  Initial Frame..       1  Final Frame....      30\n"
                                 "  Initial Clock..   0.000  Final Clock....   1.000\n"
                                 "  Cyclic Animation.....On  Field render........Off  Odd lines/frames.....On\n"));
}

TEST_F(ActiveOptions, LibraryPathsWrapAtSeventySevenColumns) {
  // These arrays are static because Options is given pointers to them, which must stay valid after
  // the test body has returned.
  static char p1[] = "/a/library/path/of/thirty/char";  // 30 characters
  static char p2[] = "/another/path/of/thirty/chars/";  // 30
  static char p3[] = "/ten/chars";                      // 10
  // The wrap positions worked out below rest on these lengths, so an edited path stops the test
  // here instead of giving a confusing mismatch.
  ASSERT_EQ(std::strlen(p1), 30u);
  ASSERT_EQ(std::strlen(p2), 30u);
  ASSERT_EQ(std::strlen(p3), 10u);
  Options.Library_Paths[0] = p1;
  Options.Library_Paths[1] = p2;
  Options.Library_Paths[2] = p3;
  Options.Library_Path_Count = 3;
  // 17 + 32 = 49 fits; + 32 = 81 passes 77, so p2 starts a line (length 35); + 12 = 47 fits.
  EXPECT_EQ(summary(), with_line(default_summary, "  Library paths:",
                                 std::string("  Library paths: ") + p1 + "\n    " + p2 + " " + p3 + "\n"));
}

}  // namespace
