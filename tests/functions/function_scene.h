#pragma once
// Runs scene texts holding functions through the real engine in this process.
#include <string>
#include <vector>

#include "scene_host.h"

struct FunctionRun {
  RenderResult result;
  long live_blocks = -1;  // tracked blocks alive after the run
};

// Renders the text as "scene.kln" (output off, 4 by 4) and counts the blocks left alive.
FunctionRun Run_Function_Scene(const std::string& text, const std::vector<std::string>& extra = {});
// The numbers the scene printed with #debug, blank-separated.
std::vector<double> Debug_Numbers(const std::string& debug);
// A #debug line printing the float expression with 15 significant digits and a blank.
std::string Debug_Value(const std::string& expression);
