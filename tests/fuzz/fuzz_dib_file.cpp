// The .bmp reader of the Windows program's message-window tiles.
//   build/fuzz/tests/fuzz/fuzz_dib_file -max_len=65536 -max_total_time=120 <new corpus dir> tests/fuzz/corpus/dib_file
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "windows/dib_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const PackedDib dib = Parse_Dib_File(data, size);
  if (dib.empty()) return 0;
  // A picture taken holds exactly its header, its table and its pixels.
  const DibHeader h = Dib_Header(dib);
  const int64_t pixels = Dib_Pixel_Bytes(dib.data(), dib.size());
  if (pixels < 0 || dib.size() != DIB_HEADER_SIZE + 4 * static_cast<size_t>(h.colours_used) + static_cast<size_t>(pixels))
    std::abort();
  return 0;
}
