#pragma once
// The crackle pattern: one random feature point per unit lattice cell, and the value at a
// point a weighted sum of the distances to the three nearest feature points (or, solid,
// the noise at the nearest one).
#include "core/vector.h"
#include "shading/pattern.h"

// Slots of the neighbourhood: offsets -2..2 on each axis, x slowest, z fastest.
constexpr int CRACKLE_CACHE_SLOTS = 125;
// The key of a cache that holds no cell: no cell hash (0..4095) takes it.
constexpr int CRACKLE_NO_CELL = 1 << 27;

// The feature points of the cells around one base cell, kept by the pattern so that
// neighbouring evaluations reuse them.
struct Crackle_Cache {
  int key;      // the base cell's hash, CRACKLE_NO_CELL when empty
  int cell[3];  // the base cell itself: cells sharing a hash do not share feature points
  Vector points[CRACKLE_CACHE_SLOTS];
};

// Gives the pattern the crackle kind with its starting settings (form (-1, 1, 0), metric 2,
// offset 0, not solid) and an empty cache of its own.
void Init_Crackle_Pattern(TPATTERN* tpat);
// A new empty cache ("crackle cache"), and its release (null accepted).
Crackle_Cache* Create_Crackle_Cache();
void Destroy_Crackle_Cache(Crackle_Cache* cache);

// The value in 0..1.  A pattern without a cache computes the neighbourhood every time.
double crackle_pattern(const Vector& point, const TPATTERN* tpat);
