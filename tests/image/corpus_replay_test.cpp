// Replays every fuzzing input kept in tests/fuzz/corpus through the read-back code, so the
// files that once broke it stay covered under the sanitizers.
#include <gtest/gtest.h>

#include <filesystem>

#include "../fuzz/read_back_driver.h"
#include "scene_host.h"

namespace {

namespace fs = std::filesystem;

TEST(CorpusReplay, EveryInputReadsBackOrIsRefusedCleanly) {
  ScopedTempDir dir;
  const std::string work = (dir.path() / "").string();
  for (const read_back_driver::Format& format : read_back_driver::formats) {
    SCOPED_TRACE(format.name);
    const fs::path corpus = fs::path(KELNA_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / format.name;
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    int inputs = 0, read_back = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().filename().string());
      // The driver may append to the file, so it works on a copy.
      const fs::path copy = dir.path() / "input";
      fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
      const read_back_driver::Outcome outcome = read_back_driver::Drive(format, copy.string(), work);
      EXPECT_NE(outcome, read_back_driver::BROKEN);
      inputs++;
      if (outcome == read_back_driver::READ_BACK) read_back++;
    }
    EXPECT_GT(inputs, 0);
    EXPECT_GT(read_back, 0) << "the seeds include files that read back";
  }
}

}  // namespace
