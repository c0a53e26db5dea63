// Replays every INI file kept as a seed of the INI fuzz target, under the sanitizers: each,
// named on the command line, gives a render or ends with the system's message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fuzz/ini_driver.h"
#include "corpus_files.h"
#include "scene_host.h"

namespace {

TEST(IniCorpusReplay, EveryInputRendersOrEndsWithAMessage) {
  const std::vector<CorpusFile> inputs = Corpus_Files("ini");
  for (const CorpusFile& input : inputs) {
    SCOPED_TRACE(input.name);
    // The fuzz target never drives an input that names a path; none is kept.
    ASSERT_TRUE(ini_driver::Stays_In_Folder(input.bytes.data(), input.bytes.size()));
    ScopedTempDir dir;
    const int code = ini_driver::Drive(input.bytes.data(), input.bytes.size(), dir.path().string());
    EXPECT_TRUE(code == 0 || code == 1) << "code " << code << "\n" << ini_driver::fatal_text();
    if (code == 1) {
      EXPECT_FALSE(ini_driver::fatal_text().empty());
    }
  }
  EXPECT_GE(inputs.size(), 8u);
}

}  // namespace
