// Replays every INI file kept as a seed of the INI fuzz target, under the sanitizers: each,
// named on the command line, gives a render or ends with the system's message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fuzz/ini_driver.h"
#include "scene_host.h"

namespace {

namespace fs = std::filesystem;

TEST(IniCorpusReplay, EveryInputRendersOrEndsWithAMessage) {
  const fs::path corpus = fs::path(KELNA_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "ini";
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  int inputs = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The fuzz target never drives an input that names a path; none is kept.
    ASSERT_TRUE(ini_driver::Stays_In_Folder(bytes.data(), bytes.size()));
    ScopedTempDir dir;
    const int code = ini_driver::Drive(bytes.data(), bytes.size(), dir.path().string());
    EXPECT_TRUE(code == 0 || code == 1) << "code " << code << "\n" << ini_driver::fatal_text();
    if (code == 1) {
      EXPECT_FALSE(ini_driver::fatal_text().empty());
    }
    inputs++;
  }
  EXPECT_GE(inputs, 8);
}

}  // namespace
