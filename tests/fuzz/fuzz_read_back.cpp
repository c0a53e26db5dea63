// libFuzzer target over the read-back code of one output format (FUZZ_FORMAT indexes
// read_back_driver::formats).  Built only with -DKELNA_FUZZ=ON and clang; see
// tests/fuzz/CMakeLists.txt.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "read_back_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kelna-image-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (made == nullptr) std::abort();
    return std::string(made) + "/";
  }();
  const std::string path = dir + "input";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  const auto outcome = read_back_driver::Drive(read_back_driver::formats[FUZZ_FORMAT], path, dir);
  if (outcome == read_back_driver::BROKEN) std::abort();
  return 0;
}
