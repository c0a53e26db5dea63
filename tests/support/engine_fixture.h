#pragma once
// A fixture for unit tests that call engine routines directly: clean options, streams and
// allocator, and the front end's sinks captured into strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/shellout.h"
#include "core/user_abort.h"
#include "render/render.h"

struct CapturedText {
  std::string banner, render, statistics, warning, status, fatal;
  std::vector<std::string> commands;  // what Win_System was asked to run
  std::vector<int> exit_codes;        // what Win_System returns, in turn (0 when exhausted)
};

inline CapturedText* Captured = nullptr;

class EngineFixture : public ::testing::Test {
 protected:
  CapturedText text;

  void SetUp() override {
    Captured = &text;
    Mem_Init();
    Init_Streams();
    set_option_defaults();
    init_shellout_slots();
    Stop_Flag = 0;
    FrontEndCallbacks cb = {};
    cb.Win_Banner = [](const char* t) { Captured->banner += t; };
    cb.Win_Render_Info = [](const char* t) { Captured->render += t; };
    cb.Win_Statistics = [](const char* t) { Captured->statistics += t; };
    cb.Win_Warning = [](const char* t) { Captured->warning += t; };
    cb.Win_Status_Info = [](const char* t) { Captured->status += t; };
    cb.Win_Fatal = [](const char* t) { Captured->fatal += t; };
    cb.Win_System = [](const char* command) {
      Captured->commands.push_back(command);
      if (Captured->exit_codes.empty()) return 0;
      const int code = Captured->exit_codes.front();
      Captured->exit_codes.erase(Captured->exit_codes.begin());
      return code;
    };
    Front_End = cb;
  }

  void TearDown() override {
    free_shellout_slots();
    Options.Library_Path_Count = 0;
    for (StreamRecord& s : Streams) s.Stream_Name = nullptr;
    EXPECT_EQ(Mem_Live_Count(), 0);
    Front_End = {};
    Captured = nullptr;
  }
};
