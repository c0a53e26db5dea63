/*
 * Writes a scene text to a temporary directory, renders it in this process and returns the result
 * with the count of tracked blocks; two helpers build the #debug lines and read their numbers
 * back.
 */
#include "function_scene.h"

#include <cstdlib>
#include <sstream>

#include "core/memory.h"

FunctionRun Run_Function_Scene(const std::string& text, const std::vector<std::string>& extra) {
  ScopedTempDir dir;
  dir.write("scene.kln", text);
  std::vector<std::string> args = {"+Iscene.kln", "-F", "-D", "+W4", "+H4"};
  args.insert(args.end(), extra.begin(), extra.end());
  FunctionRun run;
  run.result = Render_In_Process(args);
  run.live_blocks = Mem_Live_Count();
  return run;
}

// A word that is not a number reads as 0 and still takes a place.
std::vector<double> Debug_Numbers(const std::string& debug) {
  std::vector<double> values;
  std::istringstream in(debug);
  std::string word;
  while (in >> word) values.push_back(std::strtod(word.c_str(), nullptr));
  return values;
}

std::string Debug_Value(const std::string& expression) {
  return "#debug concat(str(" + expression + ", 0, 15), \" \")\n";
}
