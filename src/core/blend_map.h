#pragma once
// Value-keyed tables behind colour, pigment, normal, texture, slope and density maps.
// Shared by reference counting; a map whose count is negative is a built-in default and
// is never freed.
#include <cstdint>

#include "core/colour.h"
#include "core/vector.h"

struct Pigment;
struct Tnormal;
struct Texture;

constexpr int MAX_BLEND_MAP_ENTRIES = 256;

// What the entries of a map hold (values 2 and 3 are not used).
enum BlendMapType : int16_t {
  PIGMENT_TYPE = 0,
  NORMAL_TYPE = 1,
  TEXTURE_TYPE = 4,
  COLOUR_TYPE = 5,
  SLOPE_TYPE = 6,
  DENSITY_TYPE = 7,
};

struct Blend_Map_Entry {
  float Value;
  // Which member is read follows the map's Type.
  union {
    ::Colour Colour;      // COLOUR_TYPE
    ::Pigment* Pigment;   // PIGMENT_TYPE, DENSITY_TYPE
    ::Tnormal* Tnormal;   // NORMAL_TYPE
    ::Texture* Texture;   // TEXTURE_TYPE (a texture list)
    UV_Vector Point_Slope;  // SLOPE_TYPE: slope value and slope
  } Vals;
};

struct Blend_Map {
  int16_t Number_Of_Entries;
  int16_t Transparency_Flag;
  int16_t Type;
  // How deep the entries nest objects and patterns, this map counted (0 for a map of colours
  // or slopes): kept here because maps are shared, so a map is measured once, when it is made.
  int16_t Nesting_Levels;
  int16_t Nesting_Patterns;
  int32_t Users;
  Blend_Map_Entry* Blend_Map_Entries;
};

Blend_Map_Entry* Create_Blend_Map_Entries(int count);
// Empty colour map with one user.
Blend_Map* Create_Blend_Map();
// Shares the map (one more user unless built-in); returns the same pointer.
Blend_Map* Copy_Blend_Map(Blend_Map* map);
// Drops one user; the last frees the payloads, the entries and the header.
void Destroy_Blend_Map(Blend_Map* map);

// The two entries that bracket value: the same entry twice below the first entry, above
// the last, or on an entry's value exactly.
void Search_Blend_Map(double value, const Blend_Map* map, const Blend_Map_Entry** previous,
                      const Blend_Map_Entry** current);
