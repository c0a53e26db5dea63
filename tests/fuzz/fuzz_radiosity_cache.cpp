// libFuzzer target over the radiosity cache file reader: any bytes are read (bad lines
// skipped) or refused, and the samples read are looked up and written again, never crashing
// or hanging, and leaving nothing behind.  Built only with -DKELNA_FUZZ=ON and clang; see
// tests/fuzz/CMakeLists.txt.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "radiosity_cache_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  static const std::string path = [] {
    char tmpl[] = "/tmp/kelna-radiosity-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (made == nullptr) std::abort();
    return std::string(made) + "/cache.rca";
  }();
  if (radiosity_cache_driver::Drive(data, size, path) == radiosity_cache_driver::BROKEN) std::abort();
  return 0;
}
