// libFuzzer target over the INI file reader: any bytes named as an INI file on the command
// line give a render or the system's message, never a crash or hang.  Built only with
// -DKELNA_FUZZ=ON and clang; see tests/fuzz/CMakeLists.txt.
#include <cstdlib>
#include <string>

#include "ini_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536 || !ini_driver::Stays_In_Folder(data, size)) return 0;
  static const std::string work = fuzz_scratch::Make_Folder("kelna-ini-fuzz");
  if (ini_driver::Drive(data, size, work) == -2) std::abort();
  return 0;
}
