// The console program itself: exit statuses, where text goes, the shell and Ctrl-C.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/console_host.h"
#include "scene_host.h"

namespace {

struct ProgramRun {
  int status;  // exit status, or -1000 - signal when killed
  std::string out, err;
};

std::string slurp(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  std::string s;
  if (f == nullptr) return s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// Sends a signal to the running program once the test says it is time.
struct Interrupt {
  int signal_number = SIGINT;
  std::function<bool()> ready;
};

// Runs kelna with the arguments; when interrupt_after_ms is set, sends SIGINT after that
// long, or the interrupt's signal once it is ready (and keeps the run bounded).
ProgramRun run_kelna(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                     int interrupt_after_ms = -1, const Interrupt& interrupt = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv = {const_cast<char*>(KELNA_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(KELNA_BINARY, argv.data());
    _exit(127);
  }
  if (interrupt_after_ms >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(interrupt_after_ms));
    kill(pid, SIGINT);
  }
  int status = 0;
  bool signalled = false;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited++) {
    if (interrupt.ready && !signalled && interrupt.ready()) {
      kill(pid, interrupt.signal_number);
      signalled = true;
    }
    if (waited > 3000) {  // 30 s: the program hangs
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "kelna did not end";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ProgramRun r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
  r.out = slurp("stdout.txt");
  r.err = slurp("stderr.txt");
  return r;
}

TEST(ConsoleProgram, NoArgumentPrintsToStandardErrorAndSucceeds) {
  ScopedTempDir dir;
  ProgramRun r = run_kelna({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST(ConsoleProgram, FatalErrorExitsWithOne) {
  ScopedTempDir dir;
  ProgramRun r = run_kelna({"+Q12"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("\nCommand line error.\nIllegal Quality setting.\n"), std::string::npos) << r.err;
}

TEST(ConsoleProgram, CtrlCStopsTheRenderWithStatus130) {
  ScopedTempDir dir;
  // A frame big enough to be still running when the interrupt arrives.
  // A scene that never finishes parsing is still running when the interrupt arrives.
  dir.write("loop.kln", "#declare I = 0;\n#while (1)\n  #declare I = I + 1;\n#end\n");
  ProgramRun r = run_kelna({"+Iloop.kln", "-F"}, {}, 200);
  EXPECT_EQ(r.status, 130) << r.err;
}

TEST(ConsoleProgram, TerminationStopsLikeCtrlCAndTheRenderCanContinue) {
  ScopedTempDir dir;
  // Enough work per line (an area light's shadows, reflections) that the render is still
  // tracing when the signal arrives.
  std::string scene =
      "camera { location <0, 0, -4> look_at 0 }\n"
      "light_source { <5, 5, -5> rgb 1 area_light <2, 0, 0>, <0, 2, 0>, 6, 6 }\nplane { z, 1 pigment { granite } }\n";
  for (int i = 0; i < 40; i++)
    scene += "sphere { <" + std::to_string(i % 8 - 3.5) + ", " + std::to_string(i / 8 - 2) +
             ", 0>, 0.45 pigment { granite } finish { reflection 0.5 } }\n";
  dir.write("slow.kln", scene);
  const std::vector<std::string> args = {"+Islow.kln", "+Oslow.tga", "+FT", "+W320", "+H240", "-V"};
  // The signal goes once the first finished lines are in the file.
  constexpr uintmax_t header = 18, line = 3 * 320;
  Interrupt term{SIGTERM, [] {
                   std::error_code ec;
                   return std::filesystem::file_size("slow.tga", ec) > header + 3 * line && !ec;
                 }};
  ProgramRun r = run_kelna(args, {}, -1, term);
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_LT(std::filesystem::file_size("slow.tga"), header + 240 * line) << "the render finished before the signal";

  std::vector<std::string> resume = args;
  resume.push_back("+C");
  r = run_kelna(resume);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string continued = dir.read("slow.tga");
  std::vector<std::string> whole = args;
  whole[1] = "+Owhole.tga";
  r = run_kelna(whole);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(continued == dir.read("whole.tga")) << "the continued picture differs from a whole render";
}

TEST(ConsoleProgram, ReadsTheUserConfigurationThenKelnaIni) {
  ScopedTempDir dir;
  dir.write("config/kelna/kelna.ini", "Height=7\nWidth=9\n");
  dir.write("kelna.ini", "Width=5\n");
  dir.write("scene.kln", "");
  const std::string xdg = "XDG_CONFIG_HOME=" + (dir.path() / "config").string();
  // The INI file is written before the scene is read (this empty scene then fails to parse).
  ProgramRun r = run_kelna({"+Iscene.kln", "-F", "+GIout.ini"}, {xdg, "KLNINI="});
  const std::string ini = dir.read("out.ini");
  // An empty KLNINI still counts as set: only the user's file is read.
  EXPECT_NE(ini.find("Height=7\r\n"), std::string::npos);
  EXPECT_NE(ini.find("Width=9\r\n"), std::string::npos);

  unsetenv("KLNINI");
  r = run_kelna({"+Iscene.kln", "-F", "+GIout.ini"}, {xdg});
  EXPECT_NE(dir.read("out.ini").find("Width=5\r\n"), std::string::npos);
}

TEST(ConsoleSystem, ReturnsExitStatusAndSignals) {
  EXPECT_EQ(Console_System("exit 0"), 0);
  EXPECT_EQ(Console_System("exit 3"), 3);
  EXPECT_EQ(Console_System("kill -TERM $$"), 128 + SIGTERM);
}

TEST(ConsoleSystem, ExitStatusMapping) {
  EXPECT_EQ(Exit_Status_For(0), 0);
  EXPECT_EQ(Exit_Status_For(1), 1);
  EXPECT_EQ(Exit_Status_For(2), 2);
  EXPECT_EQ(Exit_Status_For(-1), 130);
}

}  // namespace

namespace {
TEST(ConsoleStatus, OneLineWithProgress) {
  EXPECT_EQ(Format_Status_Line("\nRendering...\r"), "Rendering...");
  EXPECT_EQ(Format_Status_Line("Rendering line   25 of  100"), "Rendering line   25 of  100 (25%)");
  EXPECT_EQ(Format_Status_Line(". "), "");
  EXPECT_EQ(Format_Status_Line("  0:00:01 "), "");
  EXPECT_EQ(Format_Status_Line("abc"), "");
}
}  // namespace
