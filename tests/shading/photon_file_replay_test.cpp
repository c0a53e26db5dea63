// The photon map file reader replays the fuzzing corpus: every input loads (and is searched)
// or is refused, leaving nothing behind; the seeds named here end as their bytes say.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../fuzz/photon_file_driver.h"
#include "corpus_files.h"
#include "scene_host.h"

namespace {

TEST(PhotonFileReplay, EveryInputLoadsOrIsRefusedCleanly) {
  ScopedTempDir dir;
  const std::string scratch = (dir.path() / "map.phm").string();
  using photon_file_driver::LOADED;
  using photon_file_driver::REFUSED;
  const std::map<std::string, photon_file_driver::Outcome> expected = {
      {"caustic_surface", LOADED},   {"three_maps", LOADED},       {"surface_only", LOADED},
      {"empty_maps", LOADED},        {"zero_divider", LOADED},     {"same_point", LOADED},
      {"short_photon", REFUSED},     {"bad_axis", REFUSED},        {"angle_byte_minus_128", REFUSED},
      {"nan_point", REFUSED},        {"negative_count", REFUSED},  {"huge_count", REFUSED},
      {"header_only", REFUSED},
  };
  const std::vector<CorpusFile> inputs = Corpus_Files("photon_file");
  for (const CorpusFile& input : inputs) {
    SCOPED_TRACE(input.name);
    const auto outcome = photon_file_driver::Drive(input.bytes.data(), input.bytes.size(), scratch);
    EXPECT_NE(outcome, photon_file_driver::BROKEN);
    const auto it = expected.find(input.name);
    if (it != expected.end()) {
      EXPECT_EQ(outcome, it->second);
    }
  }
  EXPECT_GE(inputs.size(), expected.size());
}

}  // namespace
