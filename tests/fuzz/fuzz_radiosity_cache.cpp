// libFuzzer target over the radiosity cache file reader: any bytes are read (bad lines
// skipped) or refused, and the samples read are looked up and written again, never crashing
// or hanging, and leaving nothing behind.  Built only with -DKELNA_FUZZ=ON and clang; see
// tests/fuzz/CMakeLists.txt.
#include <cstdlib>
#include <string>

#include "radiosity_cache_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  static const std::string path = fuzz_scratch::Make_Folder("kelna-radiosity-fuzz") + "/cache.rca";
  if (radiosity_cache_driver::Drive(data, size, path) == radiosity_cache_driver::BROKEN) std::abort();
  return 0;
}
