#pragma once
// The seed inputs of a fuzz target (tests/fuzz/corpus/<target>), for the tests that replay
// them through the target's driver.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct CorpusFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Every regular file of the corpus; none when the folder is missing.
inline std::vector<CorpusFile> Corpus_Files(const std::string& target) {
  namespace fs = std::filesystem;
  const fs::path corpus = fs::path(KELNA_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / target;
  std::vector<CorpusFile> files;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus, ec)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.push_back({entry.path().filename().string(),
                     {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
  }
  return files;
}
