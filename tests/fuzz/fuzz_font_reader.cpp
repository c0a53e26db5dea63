// libFuzzer target over the TrueType font reader.  Built only with -DKELNA_FUZZ=ON and
// clang; see tests/fuzz/CMakeLists.txt.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "font_reader_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kelna-font-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (made == nullptr) std::abort();
    return std::string(made) + "/";
  }();
  const std::string path = dir + "input.ttf";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (font_reader_driver::Drive(path) == font_reader_driver::BROKEN) std::abort();
  return 0;
}
