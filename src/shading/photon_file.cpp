/*
 * Writes the surface, global and media photon maps to one binary file and reads them back in that
 * order. Each map is a 12-byte header followed by raw Photon records, so both directions depend on
 * the memory layout of Photon. Loading appends through New_Photon to maps that are already set up,
 * and keeps the stored kd order.
 */
#include "shading/photon_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "shading/photon_map.h"

namespace {

struct File {
  std::FILE* f;
  explicit File(std::FILE* file) : f(file) {}
  ~File() {
    if (f != nullptr) std::fclose(f);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
};

bool write_map(std::FILE* f, const PhotonMap& map) {
  // Packed by memcpy, because a struct of an int and a double could carry padding.
  unsigned char header[12];
  const int32_t count = map.Count;
  const double divider = map.Range_Divider;
  std::memcpy(header, &count, 4);
  std::memcpy(header + 4, &divider, 8);
  if (std::fwrite(header, 1, sizeof header, f) != sizeof header) return false;
  // Goes block by block: 40000 photons are written as 16384, 16384 and 7232.
  for (int first = 0; first < map.Count; first += PHOTON_BLOCK_SIZE) {
    const int n = map.Count - first < PHOTON_BLOCK_SIZE ? map.Count - first : PHOTON_BLOCK_SIZE;
    if (std::fwrite(map.Head[first >> PHOTON_BLOCK_SHIFT], sizeof(Photon), static_cast<size_t>(n), f) !=
        static_cast<size_t>(n))
      return false;
  }
  return true;
}

// The values a photon written by this system can have: a coordinate, a split axis and the
// two angle bytes the direction tables cover.
bool valid_photon(const Photon& p) {
  for (float v : p.Loc)
    if (!std::isfinite(v)) return false;
  // An angle byte of -128 would index the direction tables at -1, and an axis above 2 would read
  // past Loc.
  return p.Axis <= 2 && p.Theta != -128 && p.Phi != -128;
}

enum class Read { OK, NO_MAP, BAD };

Read read_map(std::FILE* f, PhotonMap& map) {
  int32_t count;
  // Load_Photon_Maps accepts a file that ends here for the global map alone.
  if (std::fread(&count, 4, 1, f) != 1) return Read::NO_MAP;
  double divider;
  if (std::fread(&divider, 8, 1, f) != 1) return Read::BAD;
  if (count < 0 || !std::isfinite(divider) || divider < 0.0) return Read::BAD;
  map.Range_Divider = divider;
  // Photons are taken as they arrive, so a count the file does not hold costs nothing.
  for (int32_t i = 0; i < count; i++) {
    Photon p;
    if (std::fread(&p, sizeof p, 1, f) != 1 || !valid_photon(p)) return Read::BAD;
    *New_Photon(&map) = p;
  }
  return Read::OK;
}

}  // namespace

int Save_Photon_Maps(const char* name) {
  File file(std::fopen(name, "wb"));
  if (file.f == nullptr) return 0;
  if (!write_map(file.f, Surface_Photon_Map) || !write_map(file.f, Global_Photon_Map) ||
      !write_map(file.f, Media_Photon_Map))
    return 0;
  // Buffered data may fail to be written as late as this, so the result counts. Clearing f keeps
  // the destructor from closing twice.
  const int closed = std::fclose(file.f);
  file.f = nullptr;
  return closed == 0 ? 1 : 0;
}

int Load_Photon_Maps(const char* name) {
  if (!Photon_Maps_Set_Up) return 0;
  File file(std::fopen(name, "rb"));
  if (file.f == nullptr) return 0;
  if (read_map(file.f, Surface_Photon_Map) != Read::OK) return 0;
  const Read global = read_map(file.f, Global_Photon_Map);
  if (global == Read::NO_MAP) return 1;
  if (global == Read::BAD) return 0;
  return read_map(file.f, Media_Photon_Map) == Read::OK ? 1 : 0;
}
