// Post-processing reads its data file back: every kept fuzzing input gives a processed
// image and leaves nothing behind, and an empty file gives the system's message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/post_data_driver.h"
#include "scene_host.h"

namespace {

namespace fs = std::filesystem;

TEST(PostDataReplay, EveryInputIsProcessedCleanly) {
  ScopedTempDir dir;
  // Joining an empty name adds the trailing separator, so the driver gets a directory to which a
  // file name can be appended directly.
  const std::string work = (dir.path() / "").string();
  const fs::path corpus = fs::path(KELNA_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "post_data";
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  int inputs = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each input has to reach PROCESSED; the fatal text is shown if it does not. The directory is
    // shared by the inputs, so the check for fuzz.ppd below also keeps one input's data from
    // reaching the next.
    EXPECT_EQ(post_data_driver::Drive(bytes.data(), bytes.size(), work), post_data_driver::PROCESSED)
        << post_data_driver::fatal_text();
    EXPECT_FALSE(fs::exists(dir.path() / "fuzz.ppd")) << "the data file outlives the run";
    inputs++;
  }
  // Without this an empty corpus directory would pass with nothing tested.
  EXPECT_GT(inputs, 0);
}

TEST(PostDataReplay, AnEmptyDataFileIsRefused) {
  ScopedTempDir dir;
  // Gives the driver a real address to go with the length of 0.
  const uint8_t none = 0;
  EXPECT_EQ(post_data_driver::Drive(&none, 0, (dir.path() / "").string()), post_data_driver::FATAL);
  EXPECT_NE(post_data_driver::fatal_text().find(
                "The post process data file is empty! Use 'keep_data_file' in the post_process block { }\n"
                " to allow the use of the continue option!\n"),
            std::string::npos)
      << post_data_driver::fatal_text();
  EXPECT_NE(post_data_driver::fatal_text().find("\nPost process error.\n"), std::string::npos);
}

}  // namespace
