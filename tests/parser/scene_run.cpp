/*
 * Renders scene texts in this process and hands back the exit code with the text of each output
 * stream. The public functions put the files in a temporary folder and pass the scene's name to
 * run_named, which installs the callbacks, builds the argument list and calls Run_Render.
 * Callbacks cannot carry captures, so they share file-level state that is set up anew for each
 * run; one run must end before the next begins.
 */
#include "scene_run.h"

#include <cstdio>
#include <cstring>

#include "console/console_host.h"
#include "core/frontend.h"
#include "core/options.h"

long Stop_At_Abort_Test = 0;
long Last_Abort_Test_Calls = 0;

namespace {

long abort_calls = 0;
std::string scene_name;
RenderResult* capture = nullptr;

// Text that arrives while no run is capturing is dropped. Banner and status go only to their own
// fields, so messages holds what the other streams said, in order.
void add(std::string RenderResult::*field, const char* t) {
  if (capture == nullptr) return;
  capture->*field += t;
  if (field != &RenderResult::banner && field != &RenderResult::status) capture->messages += t;
}

// Runs after the option defaults and before the command line: the scene name is set here
// so that a scene runs whatever the command-line parser accepts.
void set_scene_options() {
  std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", scene_name.c_str());
  Options.OptionFlags &= ~OPT_OUTPUT_TO_FILE;
}

}  // namespace

namespace {

RenderResult run_named(const std::string& name, const std::vector<std::string>& extra);

}  // namespace

RenderResult Run_Scene(const std::vector<SceneFile>& files, const std::vector<std::string>& extra) {
  ScopedTempDir dir;
  for (const SceneFile& f : files) dir.write(f.name, f.text);
  return run_named(files.front().name, extra);
}

// The folder stays empty, so the name cannot match a file left by another test.
RenderResult Run_Missing_Scene(const std::string& name) {
  ScopedTempDir dir;
  return run_named(name, {});
}

namespace {

RenderResult run_named(const std::string& name, const std::vector<std::string>& extra) {
  scene_name = name;
  RenderResult result;
  capture = &result;
  FrontEndCallbacks cb = Console_Callbacks();
  cb.Win_Banner = [](const char* t) { add(&RenderResult::banner, t); };
  cb.Win_Debug_Info = [](const char* t) { add(&RenderResult::debug, t); };
  cb.Win_Fatal = [](const char* t) { add(&RenderResult::fatal, t); };
  cb.Win_Render_Info = [](const char* t) { add(&RenderResult::render, t); };
  cb.Win_Statistics = [](const char* t) { add(&RenderResult::statistics, t); };
  cb.Win_Warning = [](const char* t) { add(&RenderResult::warning, t); };
  cb.Win_Status_Info = [](const char* t) { add(&RenderResult::status, t); };
  cb.Win_Read_Default_Ini = set_scene_options;
  // Both counters restart here, but Stop_At_Abort_Test belongs to the caller and stays in force
  // for later runs until it is set back to 0.
  abort_calls = 0;
  Last_Abort_Test_Calls = 0;
  cb.Win_Test_Abort = [](int value) {
    ++abort_calls;
    Last_Abort_Test_Calls = abort_calls;
    // With a stop at 3, calls 1 and 2 pass and the third requests the stop. The >= repeats the
    // request on later calls, should the engine ask again before it unwinds.
    if (Stop_At_Abort_Test > 0 && abort_calls >= Stop_At_Abort_Test) Request_Stop();
    return Console_Test_Abort(value);
  };
  std::vector<std::string> words = {"kelna", "+I" + scene_name, "-F"};
  words.insert(words.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  // The pointers stay valid only while words is left alone, so the extra arguments are added
  // before this loop.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  result.code = Run_Render(cb, static_cast<int>(words.size()), argv.data());
  // The result is a local of this function; clearing the pointer keeps a late callback from
  // writing to it after the return.
  capture = nullptr;
  return result;
}

}  // namespace

RenderResult Run_Scene_Text(const std::string& text) { return Run_Scene({{"scene.kln", text}}); }
