// libFuzzer target over the photon map file reader: any bytes load (and are searched) or
// are refused, never crash or hang, and leave nothing behind.  Built only with
// -DKELNA_FUZZ=ON and clang; see tests/fuzz/CMakeLists.txt.
#include <cstdlib>
#include <string>

#include "photon_file_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  static const std::string path = fuzz_scratch::Make_Folder("kelna-photon-fuzz") + "/map.phm";
  if (photon_file_driver::Drive(data, size, path) == photon_file_driver::BROKEN) std::abort();
  return 0;
}
