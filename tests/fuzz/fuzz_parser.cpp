// libFuzzer target: any bytes as a scene file, through the tokenizer, the directives, the
// macros and the frame parse of the real engine.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console_host.h"
#include "core/frontend.h"
#include "core/options.h"

namespace {

std::string scene_path;
long abort_calls = 0;
// A scene may loop for ever on purpose (#while (1)); the run is stopped after this many
// abort tests, as a user would stop it.
constexpr long ABORT_BUDGET = 2000;

void set_scene_options() {
  std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", scene_path.c_str());
  Options.OptionFlags &= ~OPT_OUTPUT_TO_FILE;
}

int test_abort(int value) {
  if (++abort_calls >= ABORT_BUDGET) Request_Stop();
  return Console_Test_Abort(value);
}

void ignore(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string work_dir, fuzzer_dir;
  if (scene_path.empty()) {
    char dir[] = "/tmp/kelna-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    work_dir = dir;
    scene_path = work_dir + "/fuzz.kln";
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) std::abort();
    fuzzer_dir = here;
  }
  // The scene's own files (#fopen, includes) go to the work folder; the fuzzer reads its
  // corpus by the paths it was given, so its folder comes back after every run.
  if (chdir(work_dir.c_str()) != 0) std::abort();
  FILE* f = std::fopen(scene_path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  FrontEndCallbacks cb = Console_Callbacks();
  cb.Win_Banner = ignore;
  cb.Win_Debug_Info = ignore;
  cb.Win_Fatal = ignore;
  cb.Win_Render_Info = ignore;
  cb.Win_Statistics = ignore;
  cb.Win_Warning = ignore;
  cb.Win_Status_Info = ignore;
  cb.Win_Read_Default_Ini = set_scene_options;
  cb.Win_Test_Abort = test_abort;
  abort_calls = 0;
  Clear_Stop_Request();
  std::vector<std::string> words = {"kelna", "+I" + scene_path, "-F"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  Run_Render(cb, static_cast<int>(words.size()), argv.data());
  Clear_Stop_Request();
  if (chdir(fuzzer_dir.c_str()) != 0) std::abort();
  return 0;
}
