// Replays every scene kept as a seed of the parser's fuzz target, under the sanitizers: each
// renders or ends with a message, the deep-nesting seeds included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "scene_run.h"

namespace {

namespace fs = std::filesystem;

TEST(ParserCorpusReplay, EverySeedRendersOrEndsWithAMessage) {
  const fs::path corpus = fs::path(KELNA_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "parser";
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  int seeds = 0, deep = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The fuzz target's name for its scene, so that a seed including itself does so here too.
    // A seed that loops for ever is stopped as a user would stop it (the fuzz target does the same).
    Stop_At_Abort_Test = 5000000;
    const RenderResult r = Run_Scene({{"fuzz.kln", text.str()}}, {"+W4", "+H4"});
    Stop_At_Abort_Test = 0;
    EXPECT_TRUE(r.code == 0 || r.code == 1) << "code " << r.code << "\n" << r.fatal;
    if (r.code == 1) {
      EXPECT_NE(r.fatal.find("error:"), std::string::npos) << r.fatal;
    }
    seeds++;
    if (name.rfind("deep_", 0) == 0) deep++;
  }
  EXPECT_GT(seeds, 20);
  EXPECT_GE(deep, 5) << "the seeds that lead the fuzzer into deep nesting";
}

}  // namespace
