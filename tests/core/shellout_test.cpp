// Shell-out slots: return actions, % codes with quoting, refusal of commands that do not fit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/console_host.h"
#include "engine_fixture.h"
#include "scene_host.h"

namespace {

class Shellout : public EngineFixture {};

// What a test expects the platform shell to receive for a quoted name.
std::string quoted(const std::string& name) {
  // A single-quoted shell string cannot hold a quote, so each one closes the string, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : name) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

TEST_F(Shellout, SlotsAreOneTrackedBlockStartingEmpty) {
  ASSERT_NE(Options.Shellout_Slots, nullptr);
  // The whole slot array counts as a single tracked block, and nothing else tracked may be alive
  // at this point.
  EXPECT_EQ(Mem_Live_Count(), 1);
  for (int slot = 0; slot < MAX_SHL; slot++) {
    const ShelloutSlot& s = Options.Shellout_Slots[slot];
    EXPECT_EQ(s.Action, 0);
    EXPECT_EQ(s.Negate, 0);
    EXPECT_EQ(s.Command_Text[0], '\0');
    // A slot with no command reports zero and sends nothing to the host, which the empty command
    // list below confirms.
    EXPECT_EQ(Run_Shellout(slot), 0);
  }
  EXPECT_TRUE(text.commands.empty());
  free_shellout_slots();
  // The pointer has to become null on release, because the second release and the run of a slot
  // below both happen with no array present.
  EXPECT_EQ(Options.Shellout_Slots, nullptr);
  free_shellout_slots();  // harmless when nothing is there
  EXPECT_EQ(Run_Shellout(PRE_FRAME_SHL), 0);
}

TEST_F(Shellout, ReturnValuesSetActionAndNegation) {
  struct Case {
    const char* value;
    int action;
    int negate;
    const char* bad_letter;  // the warning's character, or null
  };
  // Only the first letter counts and its case does not, so "Skip" reads as S. A leading '!' or '-'
  // sets the negation separately: a sign alone, or a sign before an unknown letter, still leaves
  // Negate at 1 with Action 0.
  const Case cases[] = {
      {"", 0, 0, nullptr},   {"I", 0, 0, nullptr},  {"q", 1, 0, nullptr},  {"U", 2, 0, nullptr},
      {"f", 3, 0, nullptr},  {"S", 4, 0, nullptr},  {"a", 5, 0, nullptr},  {"!S", 4, 1, nullptr},
      {"-a", 5, 1, nullptr}, {"!", 0, 1, nullptr},  {"-", 0, 1, nullptr},  {"x", 0, 0, "x"},
      {"!z", 0, 1, "z"},     {"Skip", 4, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Seeding with Action 3 and Negate 1 exposes a value that fails to reset either field; "" for
    // instance has to bring both back to 0.
    set_shellout_action(PRE_FRAME_SHL, "!F");  // every value starts from scratch
    text.warning.clear();
    set_shellout_action(PRE_FRAME_SHL, c.value);
    EXPECT_EQ(Options.Shellout_Slots[PRE_FRAME_SHL].Action, c.action);
    EXPECT_EQ(Options.Shellout_Slots[PRE_FRAME_SHL].Negate, c.negate);
    if (c.bad_letter != nullptr)
      EXPECT_EQ(text.warning,
                std::string("Bad value in shellout return '") + c.bad_letter + "'. Only 'IQUFSA' are allowed.\n");
    else
      EXPECT_EQ(text.warning, "");
  }
}

TEST_F(Shellout, ExitCodeAgainstNegationDecidesTheResult) {
  struct Case {
    int slot;
    const char* value;
    int exit_code;
    int result;
  };
  const Case cases[] = {
      {PRE_FRAME_SHL, "S", 1, SHELLOUT_ACTION_SKIP},      {PRE_FRAME_SHL, "S", 0, 0},
      {PRE_FRAME_SHL, "!S", 0, SHELLOUT_ACTION_SKIP},     {PRE_FRAME_SHL, "!S", 7, 0},
      {POST_FRAME_SHL, "A", 3, SHELLOUT_ACTION_SKIP_ALL}, {PRE_SCENE_SHL, "I", 1, 0},
      {POST_SCENE_SHL, "-I", 0, 0},
      // The user-abort and fatal-error slots hand every action back to their caller.
      {USER_ABORT_SHL, "F", 1, SHELLOUT_ACTION_FATAL},    {USER_ABORT_SHL, "Q", 1, SHELLOUT_ACTION_QUIT},
      {FATAL_SHL, "U", 2, SHELLOUT_ACTION_USER_ABORT},    {FATAL_SHL, "!Q", 0, SHELLOUT_ACTION_QUIT},
      {FATAL_SHL, "Q", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " slot " + std::to_string(c.slot) + " code " + std::to_string(c.exit_code));
    set_shellout_command(c.slot, "some command");
    set_shellout_action(c.slot, c.value);
    text.commands.clear();
    // The exit code is scripted through the fixture, so a case can choose any result without
    // starting a process.
    text.exit_codes = {c.exit_code};
    EXPECT_EQ(Run_Shellout(c.slot), c.result);
    ASSERT_EQ(text.commands.size(), 1u);
    EXPECT_EQ(text.commands[0], "some command");
  }
}

TEST_F(Shellout, StatusLineNamesTheSlot) {
  const char* const expected[MAX_SHL] = {"pre-scene", "pre-frame", "post-frame",
                                         "post-scene", "user about", "fatal error"};
  for (int slot = 0; slot < MAX_SHL; slot++) {
    // Clearing first makes sure that the line compared below was written by this slot's own run.
    text.status.clear();
    set_shellout_command(slot, "true");
    Run_Shellout(slot);
    EXPECT_EQ(text.status, std::string("\nPerforming ") + expected[slot] + " shell-out command");
  }
}

TEST_F(Shellout, PercentCodesExpand) {
  Frame.screen_width = 320;
  Frame.screen_height = 200;
  Options.Frame_Number = 12;
  Options.Clock = 0.25;
  std::strcpy(Options.Output_Frame_Name, "pic12.png");
  std::strcpy(Options.Output_Path, "/out/dir/");
  std::strcpy(Options.Scene_Name, "scene");

  // Formatting the clock with the same "%f" conversion yields six decimals, 0.250000, and keeps
  // the expectation in step with the C library's number format.
  char clock[32];
  std::snprintf(clock, sizeof clock, "%f", 0.25);
  const std::string expected = std::string("run 12 ") + clock + " 320x200 " + quoted("pic12.png") + " " +
                               quoted("/out/dir/") + " " + quoted("scene") + " 100% [] [] N end ";
  // Letter codes work in either case. A doubled percent gives one, the unknown codes %x and %Z
  // vanish and leave empty brackets, the plain N stays, and a lone percent at the end is dropped
  // while the blank before it remains.
  set_shellout_command(POST_FRAME_SHL, "run %n %K %Wx%h %o %P %s 100%% [%x] [%Z] N end %");
  Run_Shellout(POST_FRAME_SHL);
  ASSERT_EQ(text.commands.size(), 1u);
  EXPECT_EQ(text.commands[0], expected);
}

// The quoting is checked by the real shell: each name reaches the command as one
// argument, exactly, and nothing inside a name is run.
TEST_F(Shellout, InsertedNamesReachTheShellAsOneWordEach) {
  ScopedTempDir dir;
  // This replaces the recording host call with the one that runs a real shell, so the quoting is
  // judged by its effect.
  Front_End.Win_System = Console_System;
  std::strcpy(Options.Output_Frame_Name, "my pic's $(touch ran).png");
  std::strcpy(Options.Output_Path, "dir with; semicolon/");
  std::strcpy(Options.Scene_Name, "`touch ran2`\"q\"");

  // The expansion turns %%s into the %s that printf needs. As printf repeats its format for each
  // argument, three whole names give three bracketed lines, while a name split at a blank would
  // give more.
  set_shellout_command(POST_FRAME_SHL, "printf '<%%s>\\n' %O %P %S > args.txt");
  EXPECT_EQ(Run_Shellout(POST_FRAME_SHL), 0);
  EXPECT_EQ(dir.read("args.txt"), "<my pic's $(touch ran).png>\n<dir with; semicolon/>\n<`touch ran2`\"q\">\n");
  // Had the shell evaluated either embedded touch command, a file of that name would now exist in
  // the temporary directory.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ran"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ran2"));
}

TEST_F(Shellout, CommandThatDoesNotFitIsNotRun) {
  // One place is kept for the terminator, so this is the longest text that is accepted: 251
  // characters, the limit named in the warning below.
  const std::string longest(SHELLOUT_COMMAND_LENGTH - 1, 'a');
  set_shellout_command(PRE_FRAME_SHL, longest.c_str());
  Run_Shellout(PRE_FRAME_SHL);
  ASSERT_EQ(text.commands.size(), 1u);
  EXPECT_EQ(text.commands[0], longest);
  EXPECT_EQ(text.warning, "");

  text.commands.clear();
  set_shellout_command(PRE_FRAME_SHL, (longest + "b").c_str());
  // With S set, a nonzero result would come back as a skip, so the 0 below shows that a refusal is
  // not treated as a failed command.
  set_shellout_action(PRE_FRAME_SHL, "S");
  EXPECT_EQ(Run_Shellout(PRE_FRAME_SHL), 0);
  EXPECT_TRUE(text.commands.empty());
  EXPECT_EQ(text.warning, "The pre-frame shell-out command is longer than 251 characters; it is not run.\n");
}

TEST_F(Shellout, ExpansionThatDoesNotFitIsNotRun) {
  // 240 characters, then a file name of 20 that becomes 22 with its quotes.
  std::strcpy(Options.Output_Frame_Name, "abcdefghijklmnopqrst");
  const std::string head(240, 'c');
  // The stored text is only 242 characters long and passes the limit when it is set; it is the
  // expansion to 240 + 22 = 262 that exceeds 251.
  set_shellout_command(POST_FRAME_SHL, (head + "%O").c_str());
  set_shellout_action(POST_FRAME_SHL, "S");
  EXPECT_EQ(Run_Shellout(POST_FRAME_SHL), 0);
  EXPECT_TRUE(text.commands.empty());
  EXPECT_EQ(text.warning,
            "The post-frame shell-out command is longer than 251 characters once expanded; it is not run.\n");

  // One that just fits runs.
  text.warning.clear();
  // The command is not set again: the name is read at each run, so a slot refused for one frame
  // can run for the next.
  std::strcpy(Options.Output_Frame_Name, "abcdefghi");  // 11 with quotes: 251 in all
  Run_Shellout(POST_FRAME_SHL);
  ASSERT_EQ(text.commands.size(), 1u);
  EXPECT_EQ(text.commands[0], head + quoted("abcdefghi"));
  EXPECT_EQ(text.warning, "");
}

TEST_F(Shellout, RefusedCommandCountsAsReturningZero) {
  // Negated, a zero return triggers the action.
  set_shellout_command(PRE_FRAME_SHL, std::string(300, 'x').c_str());
  set_shellout_action(PRE_FRAME_SHL, "!A");
  EXPECT_EQ(Run_Shellout(PRE_FRAME_SHL), SHELLOUT_ACTION_SKIP_ALL);
  EXPECT_TRUE(text.commands.empty());
}

TEST(ShelloutExpansion, BufferBoundsAreKept) {
  // Eight bytes hold seven characters and the terminator. "abc%%d" shrinks to five and fits,
  // whereas "abcdefgh" needs nine bytes, so the call reports false and leaves the first seven
  // characters terminated.
  char small[8];
  EXPECT_TRUE(Expand_Shellout_Command("abc%%d", small, sizeof small));
  EXPECT_STREQ(small, "abc%d");
  EXPECT_FALSE(Expand_Shellout_Command("abcdefgh", small, sizeof small));
  EXPECT_STREQ(small, "abcdefg");
}

}  // namespace

namespace {

TEST_F(Shellout, HugeClockIsNeverCut) {
  // Written with "%f" this value takes 301 digits, a point and six decimals, 308 characters in
  // all. The command has to be refused as a whole, since a shortened number would be a different
  // clock.
  Options.Clock = 1e300;
  set_shellout_command(PRE_FRAME_SHL, "echo %K");
  Run_Shellout(PRE_FRAME_SHL);
  EXPECT_TRUE(text.commands.empty());
  EXPECT_NE(text.warning.find("once expanded"), std::string::npos);
}

}  // namespace
