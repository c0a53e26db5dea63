#pragma once
// The scratch files of the fuzz targets and of the drivers they share with the replay tests.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz_scratch {

// A fresh folder /tmp/<prefix>-XXXXXX; a target that cannot have one stops.
inline std::string Make_Folder(const std::string& prefix) {
  std::string name = "/tmp/" + prefix + "-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) std::abort();
  return name;
}

// Writes the bytes as the whole file; false when it cannot be written.
inline bool Write_File(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && written;
}

}  // namespace fuzz_scratch
