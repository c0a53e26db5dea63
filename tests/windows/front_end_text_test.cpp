/*
 * Checks the small text helpers of the Windows front end: status line filtering and cleaning,
 * folder joining and splitting, tool commands, queue counts, elapsed time and INI section names.
 * Each test passes literal text or numbers to a helper and compares the result, so no window or
 * file is needed and the tests may run in any order.
 */
#include "windows/front_end_text.h"

#include <gtest/gtest.h>

namespace {

// A text is held back by its exact shape: seven blanks, or ten characters with colons at 3 and 6.
// One character less and it is shown.
TEST(StatusPart0, DropsEngineFragmentsAndShowsTheRest) {
  struct Case {
    const char* text;
    bool shown;
  } cases[] = {
      {"       ", false},          // seven blanks
      {"  0:00:05 ", false},       // a clock: ':' at 3 and 6, ten characters
      {" at line 5", false},
      {"      ", true},            // six blanks are a text like any other
      {"  0:00:05", true},         // nine characters
      {"Rendering line 3", true},
      {"", true},                  // empties the part
  };
  for (const Case& c : cases) EXPECT_EQ(Status_Part0_Shows(c.text), c.shown) << '"' << c.text << '"';
}

// Bytes from 0x7f up are kept. Where char is signed, 0x80 is negative, so a plain comparison with
// the blank would drop it. A text of 512 characters is replaced by the message, not cut.
TEST(StatusText, CleanDropsControlCharactersAndRefusesLongTexts) {
  EXPECT_EQ(Clean_Status_Text("a\tb\r\nc\x7f\x80"), "abc\x7f\x80");
  EXPECT_EQ(Clean_Status_Text(std::string(511, 'x')), std::string(511, 'x'));
  EXPECT_EQ(Clean_Status_Text(std::string(512, 'x')), "Internal error : string too long in clean_str");
}

TEST(FolderText, DriveRootKeptAndOneBackslashBetween) {
  EXPECT_EQ(Strip_Folder_Backslash("C:\\T\\"), "C:\\T");
  EXPECT_EQ(Strip_Folder_Backslash("C:\\"), "C:\\");
  EXPECT_EQ(Strip_Folder_Backslash("C:\\T"), "C:\\T");
  EXPECT_EQ(Join_Folder("C:\\T", "a.kln"), "C:\\T\\a.kln");
  EXPECT_EQ(Join_Folder("C:\\", "a.kln"), "C:\\a.kln");
  EXPECT_EQ(Join_Folder("", "a.kln"), "a.kln");
  const SplitPath p = Split_Folder("C:\\T\\my dir\\a.kln");
  EXPECT_EQ(p.folder, "C:\\T\\my dir");
  EXPECT_EQ(p.name, "a.kln");
  EXPECT_EQ(Split_Folder("C:\\a.kln").folder, "C:\\");
  EXPECT_EQ(Split_Folder("a.kln").folder, "");
}

// $s counts only at the start, in either case, and the blanks after it are skipped.
TEST(ToolCommand, DollarSOpensTheRestWithTheShell) {
  ToolCommand t = Parse_Tool_Command("$s  readme.txt");
  EXPECT_EQ(t.kind, ToolCommand::SHELL_OPEN);
  EXPECT_EQ(t.text, "readme.txt");
  t = Parse_Tool_Command("$S");
  EXPECT_EQ(t.kind, ToolCommand::SHELL_OPEN);
  EXPECT_EQ(t.text, "");
  EXPECT_EQ(Parse_Tool_Command("").kind, ToolCommand::EMPTY);
  t = Parse_Tool_Command("notepad $S");
  EXPECT_EQ(t.kind, ToolCommand::PROGRAM);
  EXPECT_EQ(t.text, "notepad $S");
}

TEST(QueueTexts, DialogCountsWithEntryOrEntries) {
  EXPECT_EQ(Queue_Count_Text(false, 3), "Queue has 3 entries");
  EXPECT_EQ(Queue_Count_Text(true, 1), "Queue will have 1 entry");
  EXPECT_EQ(Queue_Count_Text(true, 0), "Queue will have 0 entries");
}

// Days are not padded, the other parts have two digits: 183845 seconds give 2d 03h 04m 05s.
TEST(Elapsed, DaysHoursMinutesSeconds) {
  EXPECT_EQ(Format_Elapsed(0), "0d 00h 00m 00s");
  EXPECT_EQ(Format_Elapsed(1), "0d 00h 00m 01s");
  EXPECT_EQ(Format_Elapsed(2 * 86400 + 3 * 3600 + 4 * 60 + 5), "2d 03h 04m 05s");
}

// Blanks and tabs before the bracket are skipped. A line without a closing bracket, or with other
// text before the opening one, is no section; the last line needs no line end.
TEST(IniSections, BracketedLinesCutAfterTheFirstBracket) {
  const std::string text = "[A]\r\n  [B] ; x\r\nC\r\n[no close\r\nkey=[v]\r\n\t[160x120, No AA]\r\n[last]";
  const std::vector<std::string> expected = {"[A]", "[B]", "[160x120, No AA]", "[last]"};
  EXPECT_EQ(Ini_Sections(text), expected);
  // A line is read up to 255 characters: a bracket further on does not count.
  EXPECT_TRUE(Ini_Sections("[" + std::string(300, 'x') + "]").empty());
}

}  // namespace
