#pragma once
// Photon maps: photons stored in fixed blocks, balanced into an implicit kd-tree (the array
// order is the tree), searched for the photons nearest to a point with a fixed max-heap,
// and given a gather radius.  Three maps live per frame: surface photons (shot at targets),
// global photons (shot in all directions) and media photons.
#include <cstdint>

#include "core/colour.h"
#include "core/vector.h"
#include "shading/photons.h"

struct Ray;

// 20 bytes, the same in memory and in the photon map file.
struct Photon {
  float Loc[3];
  uint8_t Colour[4];  // red, green, blue and the scale index
  uint8_t Axis;       // kd split axis, written by the balancing
  int8_t Theta, Phi;  // direction toward where the photon came from
  uint8_t Reserved;
};
static_assert(sizeof(Photon) == 20, "the photon map file holds 20-byte photons");

constexpr int PHOTON_BLOCK_SHIFT = 14;
constexpr int PHOTON_BLOCK_SIZE = 1 << PHOTON_BLOCK_SHIFT;  // 16384
constexpr int PHOTON_BLOCK_MASK = PHOTON_BLOCK_SIZE - 1;
constexpr int INITIAL_PHOTON_BLOCKS = 100;

struct PhotonMap {
  Photon** Head;    // block b holds photons b * 16384 to b * 16384 + 16383
  int Block_Count;  // entries of Head
  int Count;        // photons stored
  double Gather_Radius;
  double Gather_Radius_Step;
  int Gather_Steps;
  double Range_Divider;  // colour scale; 0 until the first photon sets it
};

inline Photon& Photon_At(const PhotonMap& map, int i) { return map.Head[i >> PHOTON_BLOCK_SHIFT][i & PHOTON_BLOCK_MASK]; }

extern PhotonMap Surface_Photon_Map, Global_Photon_Map, Media_Photon_Map;
// 1 between Init_Photon_Maps and Free_Photon_Maps of a frame with photons on.
extern int Photon_Maps_Set_Up;

// The gather result: photons and their squared distances, in heap order.
extern Photon** Gathered_Photons;
extern double* Gathered_Distances;
// Incremented by every gather, so a holder of a gather can tell whether it still stands.
extern unsigned long Photon_Gather_Serial;

// A new photon at the end of the map.
Photon* New_Photon(PhotonMap* map);
// Fills a photon from a point, its energy and the ray that carried it there.
void Store_Photon(PhotonMap* map, const Vector& point, const Ray* ray, const Colour& energy);
// Decoding of a stored photon.
void Photon_Colour(const PhotonMap& map, const Photon& photon, Colour& colour);
void Photon_Direction(const Photon& photon, Vector& direction);

// Reorders the photons into the kd-tree.
void Balance_Photon_Map(PhotonMap* map);
// The photons nearest to the point within radius (at most the maximum gather count); with
// a normal, distance across the surface counts extra.  Returns how many were found and
// their largest distance (the radius itself while fewer were found than could be kept).
int Gather_Photons(const Vector& point, double radius, double* out_radius, const Vector* normal, int normal_flag,
                   PhotonMap* map);
// Sets the map's gather radius from its photon density (unless one was given).
void Estimate_Gather_Radius(PhotonMap* map, int media);

// The photon pass's own generator: the gather-radius estimate and the bounce directions
// draw from it, so the engine's generator and the images do not depend on them.
int Photon_Rand();
void Photon_Rand_Reset();
