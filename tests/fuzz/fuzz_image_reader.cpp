// libFuzzer target over one image reader (FUZZ_READER indexes image_reader_driver::readers).
// Built only with -DKELNA_FUZZ=ON and clang; see tests/fuzz/CMakeLists.txt.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image_reader_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    char tmpl[] = "/tmp/kelna-reader-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (made == nullptr) std::abort();
    return std::string(made) + "/input";
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (image_reader_driver::Drive(image_reader_driver::readers[FUZZ_READER], path) == image_reader_driver::BROKEN)
    std::abort();
  return 0;
}
