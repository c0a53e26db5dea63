#pragma once
// Reads the given bytes as a radiosity cache file (.rca), looks the light of every sample
// read up again at its own point through the reuse a render makes, and writes the samples
// out again, as a continued render would.  Shared by the fuzz target and the replay test.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "core/memory.h"
#include "core/options.h"
#include "core/vector.h"
#include "shading/radiosity.h"
#include "shading/radiosity_cache.h"
#include "shading/trace_services.h"

namespace radiosity_cache_driver {

enum Outcome {
  READ = 0,     // the file was read to its end (bad lines are skipped)
  REFUSED = 1,  // the reader stopped at a line it could not read
  BROKEN = 2,   // memory left behind: a bug
};

// path names a scratch file the bytes are written to; the samples go to path + ".out".
inline Outcome Drive(const uint8_t* data, size_t size, const std::string& path) {
  Mem_Init();
  const long live_before = Mem_Live_Count();
  if (!fuzz_scratch::Write_File(path, data, size)) return BROKEN;

  Options.Radiosity = RadiositySettings{};
  RadiosityFrameErrorBound = Options.Radiosity.Error_Bound;
  RadiosityTraceLevel = 1;
  RadiosityPretraceFlag = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return BROKEN;
  const int read = Read_Radiosity_Cache(f);
  std::fclose(f);

  // No sample is ever enough: the look-ups only reuse, nothing is gathered.
  Options.Radiosity.Nearest_Count = 0;
  struct Place {
    Vector point, normal;
  };
  std::vector<Place> places;
  Octree_Visit_All(
      RadiosityOctreeRoot,
      [](OctreeBlock* b, void* list) {
        auto* p = static_cast<std::vector<Place>*>(list);
        if (p->size() < 2000) p->push_back({b->Point, b->S_Normal});
        return 1;
      },
      &places);
  for (const Place& p : places) {
    float ambient[3] = {0.0f, 0.0f, 0.0f};
    Radiosity_Ambient(p.point, p.normal, p.normal, ambient, 1.0);
  }
  const std::string out = path + ".out";
  f = std::fopen(out.c_str(), "wb");
  if (f == nullptr) return BROKEN;
  Write_Radiosity_Cache(RadiosityOctreeRoot, f);
  std::fclose(f);

  Free_Octree(&RadiosityOctreeRoot);
  Options.Radiosity = RadiositySettings{};
  std::remove(path.c_str());
  std::remove(out.c_str());
  if (Mem_Live_Count() != live_before) return BROKEN;
  return read ? READ : REFUSED;
}

}  // namespace radiosity_cache_driver
