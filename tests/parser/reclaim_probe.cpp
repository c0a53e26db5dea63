/*
 * Renders a scene in this process with console callbacks swapped for ones that append each output
 * stream to a ReclaimRun, and reads the allocator's live count when the status stream announces
 * the reclaim. The callbacks are plain functions without captures, so they reach the current run
 * through file-level state, set before Run_Render and cleared after it. Runs therefore must not
 * nest or overlap.
 */
#include "reclaim_probe.h"

#include <cstdio>
#include <cstring>

#include "console/console_host.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/options.h"

namespace {

ReclaimRun* capture = nullptr;
std::string scene_name;

// The member pointer picks the stream to extend. Banner and status text stay out of messages,
// which joins the other streams in order of arrival.
void add(std::string RenderResult::*field, const char* t) {
  if (capture == nullptr) return;
  capture->result.*field += t;
  if (field != &RenderResult::banner && field != &RenderResult::status) capture->result.messages += t;
}

void set_scene_options() {
  std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", scene_name.c_str());
  Options.OptionFlags &= ~OPT_OUTPUT_TO_FILE;
}

}  // namespace

ReclaimRun Run_Scene_Counting_Blocks(const std::vector<SceneFile>& files, const std::vector<std::string>& extra) {
  // The folder must outlive the render, since the scene is opened by its bare name. The list must
  // not be empty, because front() needs an element.
  ScopedTempDir dir;
  for (const SceneFile& f : files) dir.write(f.name, f.text);
  return Run_In_Current_Folder(files.front().name, extra);
}

ReclaimRun Run_In_Current_Folder(const std::string& name, const std::vector<std::string>& extra) {
  scene_name = name;
  ReclaimRun run;
  capture = &run;
  FrontEndCallbacks cb = Console_Callbacks();
  cb.Win_Banner = [](const char* t) { add(&RenderResult::banner, t); };
  cb.Win_Debug_Info = [](const char* t) { add(&RenderResult::debug, t); };
  cb.Win_Fatal = [](const char* t) { add(&RenderResult::fatal, t); };
  cb.Win_Render_Info = [](const char* t) { add(&RenderResult::render, t); };
  cb.Win_Statistics = [](const char* t) { add(&RenderResult::statistics, t); };
  cb.Win_Warning = [](const char* t) { add(&RenderResult::warning, t); };
  cb.Win_Status_Info = [](const char* t) {
    // The allocator announces the reclaim before it frees anything.
    if (capture != nullptr && std::strstr(t, "Reclaiming memory") != nullptr) capture->live_at_reclaim = Mem_Live_Count();
    add(&RenderResult::status, t);
  };
  cb.Win_Read_Default_Ini = set_scene_options;
  std::vector<std::string> words = {"kelna", "+I" + scene_name, "-F", "+W4", "+H4"};
  words.insert(words.end(), extra.begin(), extra.end());
  // These pointers lead into the strings of words, so words must not change from here on. The
  // closing null is not counted: without extra arguments argc is 5 and argv holds 6 entries.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  run.result.code = Run_Render(cb, static_cast<int>(words.size()), argv.data());
  capture = nullptr;
  return run;
}
