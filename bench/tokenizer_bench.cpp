// Tokens per second of the tokenizer on a generated 10 MB scene of declarations and loops
// (every token read, including those the directives consume).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/engine_exit.h"
#include "core/options.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"

namespace {

// Appends whole blocks until the text reaches the requested size, so the result may run over by
// part of a block but never stops inside a statement.
std::string make_scene(size_t bytes) {
  std::string text = "#declare S = 0;\n#declare V = <0, 0, 0>;\n";
  int n = 0;
  while (text.size() < bytes) {
    // Names cycle over a few hundred identifiers, as in a real scene; the values change.
    const std::string k = std::to_string(n++ % 500);
    text += "#declare F" + k + " = 1.5 * " + k + " + sqrt(4) - (2 ^ 3) / 7;\n";
    text += "#local W" + k + " = <1, 2, 3> * " + k + " + vcross(x, y);\n";
    text += "#declare Name" + k + " = concat(\"item \", str(" + k + ", 0, 0))\n";
    // The loop body is read three times per block, for I = 0, 1 and 2, so more tokens are read
    // than the file holds.
    text += "// a comment line\n#declare I = 0;\n#while (I < 3)\n  #declare S = S + I * F" + k +
            ";\n  #declare I = I + 1;\n#end\n";
    // Even k takes the first branch and odd k the second, so both taken and skipped text are
    // exercised.
    text += "#if (mod(" + k + ", 2) = 0) #declare V = V + x; #else #declare V = V - y; #end\n";
  }
  return text;
}

// The static local makes the file once per process, at the first call; 10u << 20 is 10,485,760
// bytes.
const std::string& scene_path() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "kelna-tokenizer-bench.kln").string();
    FILE* f = std::fopen(p.c_str(), "wb");
    const std::string text = make_scene(10u << 20);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return p;
  }();
  return path;
}

void BM_TokenizeScene(benchmark::State& state) {
  const std::string& path = scene_path();
  long tokens = 0;
  for (auto _ : state) {
    Init_Engine_Once();
    // Defaults go in before the file name, so that they cannot replace it.
    set_option_defaults();
    std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", path.c_str());
    Open_Scene_Input();
    Options.Stage = 7;
    // The end flag describes the token just read, so one has to be fetched before the first test.
    do {
      Get_Token();
    } while (!CurrentToken.End_Of_File);
    tokens += Total_Token_Count;
    Close_Scene_Input(1);
  }
  state.SetItemsProcessed(tokens);
  state.counters["tokens"] = static_cast<double>(tokens) / static_cast<double>(state.iterations());
}

}  // namespace

// A fixed count replaces the library's own search for a suitable number of iterations.
BENCHMARK(BM_TokenizeScene)->Unit(benchmark::kMillisecond)->Iterations(3);
