// The program's own switches and what is left for the engine.
#include <gtest/gtest.h>

#include <string>

#include "windows/command_line.h"

namespace {

// Switch names match in upper, lower or mixed case. /Render takes the next word as its file and
// strips the quotes, while -D starts with no slash and goes to the engine.
TEST(CommandLine, SwitchesAndEngineText) {
  CommandLineSwitches s;
  CommandLineError error;
  const auto engine = Parse_Command_Line("/exit /Render \"C:\\T\\my scene.kln\" +W320 /NOEXEC /nr -D /debug", s, error);
  ASSERT_TRUE(engine.has_value()) << error.text;
  // Each word left for the engine is followed by one blank, the last one too.
  EXPECT_EQ(*engine, "+W320 -D ");
  EXPECT_EQ(s.exit_count, 1);
  EXPECT_EQ(s.render_file, "C:\\T\\my scene.kln");
  EXPECT_EQ(s.noexec_count, 1);
  EXPECT_EQ(s.debug_count, 1);
  EXPECT_TRUE(s.no_restore);
}

// Quoted text reaches the engine with its quotes, so its inner blank does not split it later.
// /EDIT may be repeated, and its files keep their order.
TEST(CommandLine, SlashesThatAreNoSwitch) {
  CommandLineSwitches s;
  CommandLineError error;
  // Inside a word, or inside quotes, a slash is text.
  const auto engine = Parse_Command_Line("+OC:/T/out.png \"Library_Path=C:\\a /b\" /EDIT a.kln /EDIT b.kln", s, error);
  ASSERT_TRUE(engine.has_value()) << error.text;
  EXPECT_EQ(*engine, "+OC:/T/out.png \"Library_Path=C:\\a /b\" ");
  EXPECT_EQ(s.edit_files, (std::vector<std::string>{"a.kln", "b.kln"}));
}

// The caption follows the command at fault: /EDIT and /RENDER have their own, while an unknown or
// empty command gets the general one. The message names an unknown command without its slash.
TEST(CommandLine, Refusals) {
  struct Case {
    const char* text;
    const char* message;
    const char* caption;
  } cases[] = {
      {"/FOO +W1", "Unrecognized command 'FOO' on commandline", "Commandline processing error"},
      {"+W1 / +H1", "Empty command on commandline", "Commandline processing error"},
      {"/EDIT \"a*.kln\"", "Filename may not contain wildcards", "Edit File"},
      {"/EDIT", "Empty filename after /EDIT", "Edit File"},
      {"/RENDER a.kln /RENDER b.kln", "Only one /RENDER file may be specified", "Render File"},
      {"/RENDER", "Empty filename after /RENDER", "Render File"},
      {"/RENDER a?.kln", "Filename may not contain wildcards", "Render File"},
  };
  for (const Case& c : cases) {
    // Fresh switches for each row, so that a /RENDER file taken in one row cannot count against
    // the next.
    CommandLineSwitches s;
    CommandLineError error;
    EXPECT_FALSE(Parse_Command_Line(c.text, s, error).has_value()) << c.text;
    EXPECT_EQ(error.text, c.message) << c.text;
    EXPECT_EQ(error.caption, c.caption) << c.text;
  }
}

// The text names f0 to f32, one file too many. Unlike a second /RENDER, the extra /EDIT is no
// error: parsing succeeds and f32 is left out.
TEST(CommandLine, AtMostThirtyTwoEditFiles) {
  std::string text;
  for (int i = 0; i < MAX_EDIT_FILES + 1; i++) text += "/EDIT f" + std::to_string(i) + ".kln ";
  CommandLineSwitches s;
  CommandLineError error;
  ASSERT_TRUE(Parse_Command_Line(text, s, error).has_value());
  ASSERT_EQ(static_cast<int>(s.edit_files.size()), MAX_EDIT_FILES);
  EXPECT_EQ(s.edit_files.back(), "f31.kln");
}

}  // namespace
