#pragma once
// Runs an engine call that must end in a fatal error and returns the fatal stream's text.
// The engine's cleanup runs on the way out (as on every fatal error), so no global is left
// pointing into the blocks it releases.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/messages.h"
#include "core/options.h"

inline std::string Fatal_Text_Of(const std::function<void()>& f) {
  static std::string text;
  const FrontEndCallbacks saved = Front_End;
  Init_Streams();
  Front_End = FrontEndCallbacks{};
  Front_End.Win_Fatal = [](const char* t) { text += t; };
  text.clear();
  Options.Terminated = 0;
  bool exited = false;
  try {
    f();
  } catch (const EngineExit& e) {
    exited = true;
    EXPECT_EQ(e.code, 1);
  }
  Front_End = saved;
  EXPECT_TRUE(exited) << "no fatal error";
  return text;
}
