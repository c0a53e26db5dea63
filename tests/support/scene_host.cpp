/*
 * Runs complete renders inside the test process and collects what they report. The callbacks carry
 * no context argument, so they find the active result and settings through file-level variables,
 * which means runs must not overlap or nest. Each run sets these variables, replaces selected
 * console callbacks, calls the engine and then detaches the result. The scoped helpers change
 * process-wide state, the parse hook and the current directory, and put it back when destroyed.
 */
#include "scene_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "console/console_host.h"
#include "core/engine_exit.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "render/render_main.h"

namespace {

RenderResult* current = nullptr;
HostSettings host_settings;
long abort_calls = 0;

// The member pointer selects the stream, so one routine serves all the callbacks. Text that
// arrives outside a run is dropped.
void capture(std::string RenderResult::*field, const char* text) {
  if (current == nullptr) return;
  current->*field += text;
  if (field != &RenderResult::banner && field != &RenderResult::status) current->messages += text;
}

void on_banner(const char* t) { capture(&RenderResult::banner, t); }
void on_debug(const char* t) { capture(&RenderResult::debug, t); }
void on_fatal(const char* t) { capture(&RenderResult::fatal, t); }
void on_render(const char* t) { capture(&RenderResult::render, t); }
void on_statistics(const char* t) { capture(&RenderResult::statistics, t); }
void on_warning(const char* t) { capture(&RenderResult::warning, t); }
void on_status(const char* t) {
  // The allocator announces the reclaim before it frees anything.
  if (current != nullptr && std::strstr(t, "Reclaiming memory") != nullptr) current->blocks_at_reclaim = Mem_Live_Count();
  capture(&RenderResult::status, t);
}

int on_test_abort(int value) {
  // Counting comes first, so a limit of 3 asks for the stop during the third call and again at
  // each later one.
  abort_calls++;
  if (host_settings.on_abort_test) host_settings.on_abort_test();
  if (host_settings.stop_at_abort_test != 0 && abort_calls >= host_settings.stop_at_abort_test) Request_Stop();
  return Console_Test_Abort(value);
}

void on_default_ini() {
  // A KLNINI that is set but empty still counts as set. The file name is relative, so it is looked
  // up in the current directory.
  if (host_settings.read_default_ini && std::getenv("KLNINI") == nullptr) Read_INI_File("kelna.ini");
}

}  // namespace

RenderResult Render_In_Process(const std::vector<std::string>& args, const HostSettings& settings) {
  RenderResult result;
  current = &result;
  host_settings = settings;
  // Reset at the start and not at the end, so the count can still be read after the run.
  abort_calls = 0;

  // Starts from the console's set, so callbacks not replaced below keep their console behaviour.
  FrontEndCallbacks cb = Console_Callbacks();
  cb.Win_Banner = on_banner;
  cb.Win_Debug_Info = on_debug;
  cb.Win_Fatal = on_fatal;
  cb.Win_Render_Info = on_render;
  cb.Win_Statistics = on_statistics;
  cb.Win_Warning = on_warning;
  cb.Win_Status_Info = on_status;
  cb.Win_Test_Abort = on_test_abort;
  cb.Win_Read_Default_Ini = on_default_ini;

  std::vector<std::string> words = {"kelna"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer to the strings inside words, which must not change until the run is over.
  // The closing null is not counted: two arguments give a count of 3 and four pointers.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  result.code = Run_Render(cb, static_cast<int>(words.size()), argv.data());
  // The result is a local, so the pointer must not outlive this call.
  current = nullptr;
  // A run that stops early leaves what it was building to the reclaim, by design; a finished
  // one must have freed everything itself.
  if (result.code == 0 && !settings.allow_reclaimed_blocks)
    EXPECT_LE(result.blocks_at_reclaim, 0) << "the render left tracked blocks for the final reclaim";
  return result;
}

long Abort_Test_Calls() { return abort_calls; }

void Empty_Frame_Parse() {}
ScopedFrameParse::ScopedFrameParse(void (*parse)()) { Frame_Parse_Hook = parse; }
// Resets to null and not to an earlier hook, so these objects do not nest.
ScopedFrameParse::~ScopedFrameParse() { Frame_Parse_Hook = nullptr; }

ScopedTempDir::ScopedTempDir() {
  namespace fs = std::filesystem;
  std::random_device rd;
  previous_ = fs::current_path();
  for (;;) {
    dir_ = fs::temp_directory_path() / ("kelna-test-" + std::to_string(rd()));
    // Creation returns false when the folder already exists, and the loop then tries another
    // random name.
    if (fs::create_directory(dir_)) break;
  }
  fs::current_path(dir_);
}

ScopedTempDir::~ScopedTempDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Leaves the folder before deleting it. The error code versions keep the destructor from
  // throwing.
  fs::current_path(previous_, ec);
  fs::remove_all(dir_, ec);
}

std::filesystem::path ScopedTempDir::write(const std::string& name, const std::string& text) const {
  const auto p = dir_ / name;
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete on return.
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

// A missing file reads as an empty string, just like an empty one.
std::string ScopedTempDir::read(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
