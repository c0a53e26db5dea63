// libFuzzer target over the reading of the post-processing data file: any bytes give a
// processed image or the system's message, and leave nothing behind.  Built only with
// -DKELNA_FUZZ=ON and clang; see tests/fuzz/CMakeLists.txt.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "post_data_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kelna-post-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (made == nullptr) std::abort();
    return std::string(made) + "/";
  }();
  const auto outcome = post_data_driver::Drive(data, size, dir);
  if (outcome == post_data_driver::BROKEN) std::abort();
  if (outcome == post_data_driver::FATAL && size != 0) std::abort();  // only an empty file is refused
  return 0;
}
