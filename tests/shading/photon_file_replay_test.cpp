// The photon map file reader replays the fuzzing corpus: every input loads (and is searched)
// or is refused, leaving nothing behind; the seeds named here end as their bytes say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../fuzz/photon_file_driver.h"
#include "scene_host.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PhotonFileReplay, EveryInputLoadsOrIsRefusedCleanly) {
  ScopedTempDir dir;
  const std::string scratch = (dir.path() / "map.phm").string();
  const fs::path corpus = fs::path(KELNA_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "photon_file";
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  using photon_file_driver::LOADED;
  using photon_file_driver::REFUSED;
  const std::map<std::string, photon_file_driver::Outcome> expected = {
      {"caustic_surface", LOADED},   {"three_maps", LOADED},       {"surface_only", LOADED},
      {"empty_maps", LOADED},        {"zero_divider", LOADED},     {"same_point", LOADED},
      {"short_photon", REFUSED},     {"bad_axis", REFUSED},        {"angle_byte_minus_128", REFUSED},
      {"nan_point", REFUSED},        {"negative_count", REFUSED},  {"huge_count", REFUSED},
      {"header_only", REFUSED},
  };
  int inputs = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = bytes_of(entry.path());
    const auto outcome = photon_file_driver::Drive(bytes.data(), bytes.size(), scratch);
    EXPECT_NE(outcome, photon_file_driver::BROKEN);
    const auto it = expected.find(name);
    if (it != expected.end()) EXPECT_EQ(outcome, it->second);
    inputs++;
  }
  EXPECT_GE(inputs, static_cast<int>(expected.size()));
}

}  // namespace
