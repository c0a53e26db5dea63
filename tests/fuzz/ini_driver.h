#pragma once
// Reads the given bytes as an INI file named on the command line, the way a user's INI file
// is read, and renders a one-sphere scene with the options it leaves.  Shared by the fuzz
// target and the replay test.
//
// The file may set anything an INI file can; so that no input reaches outside the work
// folder, inputs that name a path (with a / or \) are skipped, commands are never run, and
// the words after the file keep the render small and its output off.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "console/console_host.h"
#include "core/frontend.h"
#include "core/options.h"

namespace ini_driver {

// A file may loop through animations or nested files for long: the run is stopped after
// this many abort tests, as a user would stop it.
constexpr long ABORT_BUDGET = 2000;

inline long& abort_calls() {
  static long calls = 0;
  return calls;
}

inline std::string& fatal_text() {
  static std::string text;
  return text;
}

// True when the bytes name no path: the input is driven.
inline bool Stays_In_Folder(const uint8_t* data, size_t size) {
  return std::memchr(data, '/', size) == nullptr && std::memchr(data, '\\', size) == nullptr;
}

// The engine's exit code (0, 1, 2, or -1 after the stop); work_dir holds the files.
inline int Drive(const uint8_t* data, size_t size, const std::string& work_dir) {
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return -2;
  if (chdir(work_dir.c_str()) != 0) return -2;
  static const std::string scene =
      "camera { location <0, 0, -3> look_at 0 }\nlight_source { <0, 5, -5> rgb 1 }\nsphere { 0, 1 pigment { rgb 1 } }\n";
  if (!fuzz_scratch::Write_File("fuzz.ini", data, size) ||
      !fuzz_scratch::Write_File("scene.kln", reinterpret_cast<const uint8_t*>(scene.data()), scene.size()))
    return -2;

  fatal_text().clear();
  FrontEndCallbacks cb = Console_Callbacks();
  auto ignore = [](const char*) {};
  cb.Win_Banner = ignore;
  cb.Win_Debug_Info = ignore;
  cb.Win_Fatal = [](const char* t) { fatal_text() += t; };
  cb.Win_Render_Info = ignore;
  cb.Win_Statistics = ignore;
  cb.Win_Warning = ignore;
  cb.Win_Status_Info = ignore;
  cb.Win_System = [](const char*) { return 0; };
  cb.Win_Read_Default_Ini = [] {};
  cb.Win_Test_Abort = [](int value) {
    if (++abort_calls() >= ABORT_BUDGET) Request_Stop();
    return Console_Test_Abort(value);
  };
  abort_calls() = 0;
  Clear_Stop_Request();
  std::vector<std::string> words = {"kelna",         "fuzz.ini",           "+Iscene.kln",     "-F",
                                    "+W8",           "+H8",                "Initial_Frame=1", "Final_Frame=1",
                                    "Test_Abort_Count=1"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int code = Run_Render(cb, static_cast<int>(words.size()), argv.data());
  Clear_Stop_Request();
  if (chdir(here) != 0) return -2;
  return code;
}

}  // namespace ini_driver
