// The radiosity cache file reader replays the fuzzing corpus: every input is read (its bad
// lines skipped) or refused, its samples are looked up and written again, and nothing is left
// behind; the seeds named here end as their bytes say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../fuzz/radiosity_cache_driver.h"
#include "scene_host.h"

namespace {

namespace fs = std::filesystem;

TEST(RadiosityCacheReplay, EveryInputIsReadOrRefusedCleanly) {
  ScopedTempDir dir;
  const std::string scratch = (dir.path() / "cache.rca").string();
  const fs::path corpus = fs::path(KELNA_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "radiosity_cache";
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  using radiosity_cache_driver::READ;
  using radiosity_cache_driver::REFUSED;
  const std::map<std::string, radiosity_cache_driver::Outcome> expected = {
      {"samples_and_pretrace", READ}, {"same_point_two_levels", READ}, {"extremes", READ},
      {"refused_samples", READ},      {"junk_and_blank_lines", READ},  {"brightness_lines", READ},
      {"many_samples", READ},         {"leading_blank_line", REFUSED},
  };
  int inputs = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto outcome = radiosity_cache_driver::Drive(bytes.data(), bytes.size(), scratch);
    EXPECT_NE(outcome, radiosity_cache_driver::BROKEN);
    const auto it = expected.find(name);
    if (it != expected.end()) {
      EXPECT_EQ(outcome, it->second);
    }
    inputs++;
  }
  EXPECT_GE(inputs, static_cast<int>(expected.size()));
}

}  // namespace
