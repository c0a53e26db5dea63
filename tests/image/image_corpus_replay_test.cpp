// Replays every fuzzing input kept for the image readers through them, so the files that
// once broke a reader stay covered under the sanitizers.
#include <gtest/gtest.h>

#include <filesystem>

#include "../fuzz/image_reader_driver.h"
#include "scene_host.h"

namespace {

namespace fs = std::filesystem;

TEST(ImageCorpusReplay, EveryInputDecodesOrEndsInAMessage) {
  for (const image_reader_driver::Reader& reader : image_reader_driver::readers) {
    SCOPED_TRACE(reader.name);
    const fs::path corpus = fs::path(KELNA_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / reader.corpus;
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    int inputs = 0, read = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().filename().string());
      const image_reader_driver::Outcome outcome = image_reader_driver::Drive(reader, entry.path().string());
      EXPECT_NE(outcome, image_reader_driver::BROKEN);
      inputs++;
      if (outcome == image_reader_driver::READ) read++;
    }
    EXPECT_GT(inputs, 0);
    EXPECT_GT(read, 0) << "the seeds include files that decode";
  }
}

}  // namespace
