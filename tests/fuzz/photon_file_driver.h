#pragma once
// Loads the given bytes as a photon map file, and when they load, estimates the maps' gather
// radii and gathers around every photon of the surface map, as a render would.  Shared by
// the fuzz target and the replay test.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_scratch.h"
#include "core/memory.h"
#include "core/options.h"
#include "core/statistics.h"
#include "shading/photon_file.h"
#include "shading/photon_map.h"

namespace photon_file_driver {

enum Outcome {
  LOADED = 0,   // the maps loaded and were searched
  REFUSED = 1,  // the loader said no
  BROKEN = 2,   // memory left behind: a bug
};

// path names a scratch file the bytes are written to.
inline Outcome Drive(const uint8_t* data, size_t size, const std::string& path) {
  Mem_Init();
  const long live_before = Mem_Live_Count();
  if (!fuzz_scratch::Write_File(path, data, size)) return BROKEN;

  Options.Photons = PhotonSettings{};
  Options.Photons.photons_on = 1;
  Options.Photons.Max_Gather_Count = 20;
  Init_Photon_Maps();
  const int loaded = Load_Photon_Maps(path.c_str());
  if (loaded) {
    PhotonMap* maps[] = {&Surface_Photon_Map, &Global_Photon_Map, &Media_Photon_Map};
    for (PhotonMap* map : maps) Estimate_Gather_Radius(map, map == &Media_Photon_Map);
    const int n = Surface_Photon_Map.Count < 2000 ? Surface_Photon_Map.Count : 2000;
    for (int i = 0; i < n; i++) {
      const Photon& p = Photon_At(Surface_Photon_Map, i);
      Vector at;
      Make_Vector(at, p.Loc[0], p.Loc[1], p.Loc[2]);
      double r;
      const int found = Gather_Photons(at, Surface_Photon_Map.Gather_Radius, &r, &at, 1, &Surface_Photon_Map);
      for (int k = 0; k < found; k++) {
        Colour c;
        Photon_Colour(Surface_Photon_Map, *Gathered_Photons[k], c);
        Vector d;
        Photon_Direction(*Gathered_Photons[k], d);
      }
    }
  }
  Free_Photon_Maps();
  std::remove(path.c_str());
  if (Mem_Live_Count() != live_before) return BROKEN;
  return loaded ? LOADED : REFUSED;
}

}  // namespace photon_file_driver
