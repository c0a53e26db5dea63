// The argument text of a render and its split into the engine's argument vector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/arguments.h"

namespace {

using Args = std::vector<std::string>;

// Each row expects exactly these arguments and also that nothing was dropped, so a new row must
// stay within MAX_RENDER_ARGUMENTS.
struct SplitCase {
  const char* text;
  Args expected;
};

// Blanks and tabs separate arguments, and runs of them count as one separator. A quote that is
// never closed runs to the end of the text, and an empty pair of quotes gives no argument at all,
// so "" +W1 "" leaves just +W1.
TEST(SplitArguments, FollowsTheQuoteRules) {
  const SplitCase cases[] = {
      {"+W320 +H200", {"+W320", "+H200"}},
      {"  \t+W320\t\t+H200  ", {"+W320", "+H200"}},
      {"\"Include_INI=C:\\K\\RENDER.INI[Low]\" \"Input_File_Name=C:\\S\\A.KLN\" +W320 +H200",
       {"Include_INI=C:\\K\\RENDER.INI[Low]", "Input_File_Name=C:\\S\\A.KLN", "+W320", "+H200"}},
      // Quotes opened inside an argument keep the blanks between them; the quotes themselves
      // do not reach the engine, which would take them as part of the path.
      {"Library_Path=\"C:\\My Dir\" +W320", {"Library_Path=C:\\My Dir", "+W320"}},
      // Such an argument ends at its closing quote.
      {"a\"b c\"d", {"ab c", "d"}},
      {"\"my scene.kln\"", {"my scene.kln"}},
      {"\"unclosed quote +W1", {"unclosed quote +W1"}},
      {"\"\" +W1 \"\"", {"+W1"}},
      {"", {}},
  };
  for (const SplitCase& c : cases) {
    const SplitArguments split = Split_Arguments(c.text);
    EXPECT_EQ(split.arguments, c.expected) << c.text;
    EXPECT_FALSE(split.dropped) << c.text;
  }
}

// The arguments are numbered so that the last one kept shows which end was cut: the first
// MAX_RENDER_ARGUMENTS stay, and the three after them are left out and reported through dropped.
TEST(SplitArguments, ReportsWhatDoesNotFitTheVector) {
  std::string text;
  for (int i = 0; i < MAX_RENDER_ARGUMENTS + 3; i++) text += "+W" + std::to_string(i) + " ";
  const SplitArguments split = Split_Arguments(text);
  // This must stop the test on a wrong size, since back() on an empty vector is undefined.
  ASSERT_EQ(static_cast<int>(split.arguments.size()), MAX_RENDER_ARGUMENTS);
  EXPECT_EQ(split.arguments.back(), "+W" + std::to_string(MAX_RENDER_ARGUMENTS - 1));
  EXPECT_TRUE(split.dropped);

  // A text with exactly the maximum is not a drop, even though a blank follows its last argument.
  std::string exact;
  for (int i = 0; i < MAX_RENDER_ARGUMENTS; i++) exact += "+W1 ";
  EXPECT_FALSE(Split_Arguments(exact).dropped);
}

TEST(SplitArguments, KeepsLongTextWhole) {
  // Far longer than any fixed buffer of the front end: nothing is cut.
  const std::string path(3000, 'p');
  const SplitArguments split = Split_Arguments("\"Library_Path=" + path + "\" +W2");
  ASSERT_EQ(split.arguments.size(), 2u);
  EXPECT_EQ(split.arguments[0], "Library_Path=" + path);
}

// A request with the preset INI, scene and command line filled in; the other fields keep their
// defaults, so a test changes just what it is about. The section carries its own brackets and is
// appended to the INI name as it stands.
RenderRequest preset_request() {
  RenderRequest r;
  r.preset_ini = "C:\\K\\RENDER.INI";
  r.preset_section = "[Low]";
  r.scene_file = "C:\\S\\A.KLN";
  r.command_line = "+W320 +H200";
  return r;
}

// The order is preset INI, scene, then the typed command line. The quotes go round the whole
// key=value pair, so a path with blanks would still be one argument.
TEST(ArgumentText, BuildsWhatAConsoleUserWouldType) {
  const ArgumentText t = Build_Argument_Text(preset_request());
  EXPECT_EQ(t.text, "\"Include_INI=C:\\K\\RENDER.INI[Low]\" \"Input_File_Name=C:\\S\\A.KLN\" +W320 +H200");
  EXPECT_EQ(t.notes, (Args{"Preset INI file is 'C:\\K\\RENDER.INI', section is '[Low]'.\n",
                           "Preset source file is 'C:\\S\\A.KLN'.\n",
                           "Rendering using command line '+W320 +H200'.\n"}));
  EXPECT_TRUE(t.scene_added);
  // The built text goes through the splitter as well: both must agree on the quotes, which are
  // gone from the resulting arguments.
  EXPECT_EQ(Split_Arguments(t.text).arguments,
            (Args{"Include_INI=C:\\K\\RENDER.INI[Low]", "Input_File_Name=C:\\S\\A.KLN", "+W320", "+H200"}));
}

// An .ini file given as the scene is passed as Include_INI; the other types go in as
// Input_File_Name, an unknown one with a warning. With no command line the text still ends in the
// blank that follows the quoted pair.
TEST(ArgumentText, SceneFileTypes) {
  struct Case {
    const char* scene;
    const char* text;
    bool warns;
  } cases[] = {
      {"C:\\S\\a.kln", "\"Input_File_Name=C:\\S\\a.kln\" ", false},
      {"C:\\S\\a.inc", "\"Input_File_Name=C:\\S\\a.inc\" ", false},
      {"C:\\S\\batch.ini", "\"Include_INI=C:\\S\\batch.ini\" ", false},
      {"C:\\S\\picture.png", "\"Input_File_Name=C:\\S\\picture.png\" ", true},
  };
  for (const Case& c : cases) {
    RenderRequest r;
    r.scene_file = c.scene;
    const ArgumentText t = Build_Argument_Text(r);
    EXPECT_EQ(t.text, c.text) << c.scene;
    // The size is tested first so that notes[1] is read only when it exists. The warning comes
    // second, after another note.
    const bool warned = t.notes.size() == 2 &&
                        t.notes[1] == "Kelna for Windows doesn't recognize this file type ; assuming KLN source.\n";
    EXPECT_EQ(warned, c.warns) << c.scene;
  }
}

TEST(ArgumentText, PresetsLeftOut) {
  RenderRequest r = preset_request();
  r.preset_ini = "C:\\K\\";  // a folder without a file name part
  r.skip_scene_file = true;
  ArgumentText t = Build_Argument_Text(r);
  EXPECT_EQ(t.text, "+W320 +H200");
  EXPECT_FALSE(t.scene_added);

  // The INI and scene names are still set here, yet the text holds the command line alone.
  r = preset_request();
  r.preset_section.clear();
  r.one_shot = true;  // adds nothing of its own and says nothing
  t = Build_Argument_Text(r);
  EXPECT_EQ(t.text, "+W320 +H200");
  EXPECT_TRUE(t.notes.empty());
}

// The region brings its own leading blank, which separates it from +W320; the note shows it
// without that blank. region_used tells the caller that this call added the region.
TEST(ArgumentText, OneShotRegionServesOnce) {
  RenderRequest r;
  r.command_line = "+W320";
  r.region = " +sc0.100000 +sr0.200000 +ec0.300000 +er0.400000";
  ArgumentText t = Build_Argument_Text(r);
  EXPECT_EQ(t.text, "+W320 +sc0.100000 +sr0.200000 +ec0.300000 +er0.400000");
  EXPECT_TRUE(t.region_used);
  EXPECT_EQ(t.notes.back(), "Selected render region is '+sc0.100000 +sr0.200000 +ec0.300000 +er0.400000'.\n");

  // Already copied into the command line, with or without its leading blank.
  for (const char* line : {"+W320 +sc0.100000 +sr0.200000 +ec0.300000 +er0.400000",
                           "+sc0.100000 +sr0.200000 +ec0.300000 +er0.400000 +W320"}) {
    // r.region stays set for both lines. In the second the region opens the line with no blank
    // before it, so a search for the region text with its blank would miss it and add it twice.
    r.command_line = line;
    t = Build_Argument_Text(r);
    EXPECT_EQ(t.text, line);
    EXPECT_FALSE(t.region_used);
  }
}

}  // namespace
