// The radiosity cache file reader replays the fuzzing corpus: every input is read (its bad
// lines skipped) or refused, its samples are looked up and written again, and nothing is left
// behind; the seeds named here end as their bytes say.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../fuzz/radiosity_cache_driver.h"
#include "corpus_files.h"
#include "scene_host.h"

namespace {

TEST(RadiosityCacheReplay, EveryInputIsReadOrRefusedCleanly) {
  ScopedTempDir dir;
  const std::string scratch = (dir.path() / "cache.rca").string();
  using radiosity_cache_driver::READ;
  using radiosity_cache_driver::REFUSED;
  const std::map<std::string, radiosity_cache_driver::Outcome> expected = {
      {"samples_and_pretrace", READ}, {"same_point_two_levels", READ}, {"extremes", READ},
      {"refused_samples", READ},      {"junk_and_blank_lines", READ},  {"brightness_lines", READ},
      {"many_samples", READ},         {"leading_blank_line", REFUSED},
  };
  const std::vector<CorpusFile> inputs = Corpus_Files("radiosity_cache");
  for (const CorpusFile& input : inputs) {
    SCOPED_TRACE(input.name);
    const auto outcome = radiosity_cache_driver::Drive(input.bytes.data(), input.bytes.size(), scratch);
    EXPECT_NE(outcome, radiosity_cache_driver::BROKEN);
    const auto it = expected.find(input.name);
    if (it != expected.end()) {
      EXPECT_EQ(outcome, it->second);
    }
  }
  EXPECT_GE(inputs.size(), expected.size());
}

}  // namespace
