// Shell-out commands in a real run: which frames render for each return action, the exit
// code, the % codes as the shell receives them, and commands that are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/user_abort.h"
#include "render/render.h"
#include "scene_host.h"

namespace {

// The commands name their logs by relative path while log() reads them through dir, so the tests
// depend on dir being the working directory during a run.
class ShelloutRun : public ::testing::Test {
 protected:
  ScopedFrameParse frames;
  void SetUp() override { unsetenv("KLNINI"); }
  // Clears the request left by a test that ended in a user abort. The memory check runs while
  // frames and dir still exist, as members are destroyed after TearDown.
  void TearDown() override {
    Stop_Flag = 0;
    EXPECT_EQ(Mem_Live_Count(), 0);
  }

  // Renders frames 1 to 5 (no file output) with the INI lines given.
  RenderResult run(const std::string& ini, std::vector<std::string> extra = {}) {
    dir.write("shell.ini", ini);
    std::vector<std::string> args = {"-F", "+KFI1", "+KFF5"};
    // extra follows the defaults because a later switch wins: +KFF3 after +KFF5 leaves frames 1 to
    // 3.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("shell.ini");
    // A user abort leaves the stop request set until the next frame starts.
    Stop_Flag = 0;
    return Render_In_Process(args);
  }
  std::string log(const std::string& name) { return dir.read(name); }

  ScopedTempDir dir;
};

// Every frame that renders runs its post-frame command; the post-scene command marks the end.
const std::string logging = "Post_Frame_Command=echo %N >> post.log\nPost_Scene_Command=echo done >> scene.log\n";

struct ActionCase {
  const char* name;
  // Appended after logging, and the later setting of a key wins. A case that sets its own
  // Post_Frame_Command or Post_Scene_Command therefore has to repeat the echo.
  std::string ini;
  const char* frames;  // post.log: the frames that rendered
  bool post_scene;     // the post-scene command ran
  int code;
};

// An action triggers on a nonzero return, and a leading ! or - inverts that. test %N -ne 3 fails
// only at frame 3, so S drops that frame, while !S drops 1, 2, 4 and 5. A post-frame action comes
// too late to drop its own frame, hence 2 stays in the log under S. Skip all from a frame still
// reaches the post-scene command, but from the pre-scene command it suppresses that too.
TEST_F(ShelloutRun, ReturnActionsDecideFramesAndExitCode) {
  const ActionCase cases[] = {
      {"pre-frame ignore", "Pre_Frame_Command=test %N -ne 3\nPre_Frame_Return=I\n", "1\n2\n3\n4\n5\n", true, 0},
      {"pre-frame skip", "Pre_Frame_Command=test %N -ne 3\nPre_Frame_Return=S\n", "1\n2\n4\n5\n", true, 0},
      {"pre-frame negated skip", "Pre_Frame_Command=test %N -ne 3\nPre_Frame_Return=!S\n", "3\n", true, 0},
      {"pre-frame minus skip", "Pre_Frame_Command=test %N -ne 3\nPre_Frame_Return=-s\n", "3\n", true, 0},
      {"pre-frame skip all", "Pre_Frame_Command=test %N -ne 3\nPre_Frame_Return=A\n", "1\n2\n", true, 0},
      {"pre-frame quit", "Pre_Frame_Command=test %N -ne 3\nPre_Frame_Return=Q\n", "1\n2\n", false, 0},
      {"pre-frame user abort", "Pre_Frame_Command=test %N -ne 3\nPre_Frame_Return=U\n", "1\n2\n", false, 2},
      {"pre-frame fatal", "Pre_Frame_Command=test %N -ne 3\nPre_Frame_Return=F\n", "1\n2\n", false, 1},
      {"post-frame skip", "Post_Frame_Command=echo %N >> post.log && test %N -ne 2\nPost_Frame_Return=S\n",
       "1\n2\n", true, 0},
      {"post-frame negated skip all",
       "Post_Frame_Command=echo %N >> post.log && test %N -eq 4\nPost_Frame_Return=!A\n", "1\n2\n3\n4\n", true, 0},
      {"pre-scene skip", "Pre_Scene_command=false\nPre_Scene_Return=S\n", "", true, 0},
      {"pre-scene skip all", "Pre_Scene_Command=false\nPre_Scene_Return=A\n", "", false, 0},
      {"pre-scene not triggered", "Pre_Scene_Command=true\nPre_Scene_Return=A\n", "1\n2\n3\n4\n5\n", true, 0},
      {"pre-scene quit", "Pre_Scene_Command=false\nPre_Scene_Return=Q\n", "", false, 0},
      {"pre-scene fatal", "Pre_Scene_Command=false\nPre_Scene_Return=F\n", "", false, 1},
      {"post-scene quit", "Post_Scene_Command=echo done >> scene.log && false\nPost_Scene_Return=Q\n",
       "1\n2\n3\n4\n5\n", true, 0},
      {"post-scene fatal", "Post_Scene_Command=echo done >> scene.log && false\nPost_Scene_Return=F\n",
       "1\n2\n3\n4\n5\n", true, 1},
      {"a lone minus stays ignore", "Pre_Frame_Command=false\nPre_Frame_Return=-\n", "1\n2\n3\n4\n5\n", true, 0},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The commands append with >>, so lines from the previous case would mix with this one's.
    // Removing a file that doesn't exist is not an error.
    std::filesystem::remove(dir.path() / "post.log");
    std::filesystem::remove(dir.path() / "scene.log");
    const RenderResult r = run(logging + c.ini);
    EXPECT_EQ(r.code, c.code) << r.messages;
    // When no frame renders, post.log is never created, so an expected "" relies on a missing file
    // reading as empty.
    EXPECT_EQ(log("post.log"), c.frames);
    EXPECT_EQ(log("scene.log"), c.post_scene ? "done\n" : "");
  }
}

TEST_F(ShelloutRun, FatalActionRunsTheFatalErrorCommand) {
  const RenderResult r =
      run(logging + "Pre_Frame_Command=test %N -ne 2\nPre_Frame_Return=F\nFatal_Error_Command=echo %N >> fatal.log\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("Fatal error returned from shellout command."), std::string::npos) << r.fatal;
  EXPECT_EQ(log("fatal.log"), "2\n");
}

TEST_F(ShelloutRun, FatalErrorReturnOfQuitChangesNothing) {
  for (const char* action : {"I", "Q"}) {
    SCOPED_TRACE(action);
    const RenderResult r = run(std::string("Pre_Frame_Command=false\nPre_Frame_Return=F\n") +
                               "Fatal_Error_Command=false\nFatal_Error_Return=" + action + "\n");
    EXPECT_EQ(r.code, 1);
  }
}

TEST_F(ShelloutRun, UserAbortRunsItsCommand) {
  const RenderResult r =
      run(logging + "Pre_Frame_Command=test %N -ne 2\nPre_Frame_Return=U\nUser_Abort_Command=echo %N >> abort.log\n");
  EXPECT_EQ(r.code, 2);
  // Frame 2 is aborted before it renders, so only frame 1 is logged, although the abort command
  // sees %N as 2.
  EXPECT_EQ(log("post.log"), "1\n");
  EXPECT_EQ(log("abort.log"), "2\n");
}

TEST_F(ShelloutRun, FailingUserAbortCommandWithFatalMakesItAFatalError) {
  const RenderResult r = run("Pre_Frame_Command=false\nPre_Frame_Return=U\n"
                             "User_Abort_Command=false\nUser_Abort_Return=F\n");
  EXPECT_EQ(r.code, 1);
  // The position is kept so that the next search proves the order: the abort text has to follow
  // this heading.
  const size_t at = r.fatal.find("\nFatal error in User_Abort_Command.\n");
  ASSERT_NE(at, std::string::npos) << r.fatal;
  EXPECT_NE(r.fatal.find("User abort.\n", at), std::string::npos) << r.fatal;
}

// %% reaches the shell as a single %, giving printf eight %s for eight arguments. The space and
// the apostrophe in the names would break the command line if %O and %S were not quoted on
// expansion. %x expands to nothing, leaving [].
TEST_F(ShelloutRun, PercentCodesReachTheCommand) {
  const RenderResult r = run(
      "Output_File_Name=my pic.png\nInput_File_Name=it's here.kln\n"
      "Post_Frame_Command=printf '%%s|%%s|%%s|%%s|%%s|%%s|%%s|%%s\\n' %N %k %W %h %O %P %S [%x] >> codes.log\n",
      {"+W32", "+H24", "+KFF3"});
  ASSERT_EQ(r.code, 0) << r.messages;
  // Frames 1 to 3 over clocks 0 to 1; the output name carries the frame number.
  const std::string cwd = std::filesystem::current_path().string() + "/";
  // The clock is (n - 1) / (3 - 1), so frame 2 gives 0.5, printed with six decimals.
  const char* clocks[] = {"0.000000", "0.500000", "1.000000"};
  std::string expected;
  for (int n = 1; n <= 3; n++)
    expected += std::to_string(n) + "|" + clocks[n - 1] + "|32|24|my pic" + std::to_string(n) + ".png|" + cwd +
                "|it's here|[]\n";
  EXPECT_EQ(log("codes.log"), expected);
}

TEST_F(ShelloutRun, OverlongCommandIsRefusedAndCountsAsZero) {
  // 5 + 300 + 12 = 317 characters, over the limit before any expansion.
  const std::string command = "echo " + std::string(300, 'x') + " >> long.log";
  RenderResult r = run(logging + "Pre_Frame_Command=" + command + "\nPre_Frame_Return=S\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "long.log"));
  EXPECT_EQ(log("post.log"), "1\n2\n3\n4\n5\n");
  const std::string warning = "The pre-frame shell-out command is longer than 251 characters; it is not run.\n";
  EXPECT_NE(r.warning.find(warning), std::string::npos) << r.warning;

  // Negated, a zero return triggers: every frame is skipped.
  std::filesystem::remove(dir.path() / "post.log");
  r = run(logging + "Pre_Frame_Command=" + command + "\nPre_Frame_Return=!S\n");
  EXPECT_EQ(log("post.log"), "");
}

TEST_F(ShelloutRun, CommandTooLongOnceExpandedIsRefused) {
  // 220 characters of command; the quoted 41-character output name makes it pass 251.
  const std::string command = "echo %O " + std::string(200, 'y') + " >> long.log";
  // Expanding %O swaps 2 characters for 43, the numbered name plus two quotes: 220 - 2 + 43 = 261.
  // A check of the raw text alone would let this through.
  const RenderResult r =
      run("Output_File_Name=" + std::string(36, 'o') + ".png\nPost_Frame_Command=" + command + "\n", {"+KFF1"});
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "long.log"));
  EXPECT_NE(r.warning.find("The post-frame shell-out command is longer than 251 characters once expanded; it is "
                           "not run.\n"),
            std::string::npos)
      << r.warning;
}

}  // namespace
