#pragma once
// A test host: runs the real engine in this process with every callback captured.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct RenderResult {
  int code = 0;
  // Tracked blocks still alive when the run reclaimed memory at its end (-1: it never did):
  // what the engine forgot to free.  The reclaim then frees them, so the allocator's live
  // count after a run is always 0.
  long blocks_at_reclaim = -1;
  std::string banner, debug, fatal, render, statistics, warning, status;
  // Every message stream in the order written (banner and status excluded).
  std::string messages;
};

struct HostSettings {
  // Ask for a stop at the Nth call of the abort test (0: never).
  long stop_at_abort_test = 0;
  // Read "kelna.ini" the way the console does when KLNINI is unset.
  bool read_default_ini = false;
  // Called at every abort test, that is while the frame is traced.
  std::function<void()> on_abort_test;
  // A finished render must free what it allocated before the run's final reclaim; a test
  // of a known exception says so here.
  bool allow_reclaimed_blocks = false;
};

// Runs one render with these arguments (the program name is added).
RenderResult Render_In_Process(const std::vector<std::string>& args, const HostSettings& settings = {});

// While alive, every frame "parses" by calling the given routine instead of reading the scene
// (by default it places nothing in the frame), so the frame driver runs without a scene file.
void Empty_Frame_Parse();
class ScopedFrameParse {
 public:
  explicit ScopedFrameParse(void (*parse)() = Empty_Frame_Parse);
  ~ScopedFrameParse();
  ScopedFrameParse(const ScopedFrameParse&) = delete;
  ScopedFrameParse& operator=(const ScopedFrameParse&) = delete;
};

// How many times the abort test was called in the last render.
long Abort_Test_Calls();

// A fresh temporary folder that is the current directory for the life of the object.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::filesystem::path& path() const { return dir_; }
  // Writes a file (relative to the folder) and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};
