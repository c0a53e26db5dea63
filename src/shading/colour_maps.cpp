/*
 * Holds the built-in colour maps and picks one for a pattern kind. The colours sit in static
 * tables, and the maps only point at them once Init_Default_Maps has run. Default_Colour_Map runs
 * it on every call, and a flag makes later runs do nothing.
 */
#include "shading/colour_maps.h"

#include "shading/pattern.h"

namespace {

// value, red, green, blue, filter, transmit
constexpr Blend_Map_Entry E(float v, float r, float g, float b) { return Blend_Map_Entry{v, {Colour{{r, g, b, 0.0f, 0.0f}}}}; }

Blend_Map_Entry gray_entries[] = {E(0.0f, 0, 0, 0), E(1.0f, 1, 1, 1)};
// Values here are whole numbers, 0 to 3, one for each colour, not fractions of 1.
Blend_Map_Entry square_entries[] = {E(0.0f, 0, 0, 0), E(1.0f, 0, 1, 0), E(2.0f, 1, 0, 0), E(3.0f, 1, 1, 1)};
Blend_Map_Entry triangular_entries[] = {E(0.0f, 0, 0, 1), E(1.0f, 1, 0, 0), E(2.0f, 1, 0, 1),
                                        E(3.0f, 0, 1, 0), E(4.0f, 0, 1, 1), E(5.0f, 1, 1, 0)};
Blend_Map_Entry check_entries[] = {E(0.0f, 0, 0, 1), E(1.0f, 0, 1, 0)};
Blend_Map_Entry brick_entries[] = {E(0.0f, 0.5f, 0.5f, 0.5f), E(1.0f, 0.6f, 0.15f, 0.15f)};
Blend_Map_Entry hex_entries[] = {E(0.0f, 0, 0, 1), E(1.0f, 0, 1, 0), E(2.0f, 1, 0, 0)};
// Repeated values put two colours at one position: white ends and green begins at 0.4, with no
// gradual change between them.
Blend_Map_Entry bozo_entries[] = {E(0.4f, 1, 1, 1), E(0.4f, 0, 1, 0), E(0.6f, 0, 1, 0),
                                  E(0.6f, 0, 0, 1), E(0.8f, 0, 0, 1), E(0.8f, 1, 0, 0)};
Blend_Map_Entry marble_entries[] = {E(0.0f, 0.9f, 0.8f, 0.8f), E(0.9f, 0.9f, 0.08f, 0.08f), E(0.9f, 0, 0, 0)};
Blend_Map_Entry wood_entries[] = {E(0.6f, 0.666f, 0.312f, 0.2f), E(0.6f, 0.4f, 0.1333f, 0.066f)};
Blend_Map_Entry agate_entries[] = {E(0.0f, 1, 1, 1),          E(0.5f, 0.95f, 0.75f, 0.5f), E(0.5f, 0.9f, 0.7f, 0.5f),
                                   E(0.6f, 0.9f, 0.7f, 0.4f), E(0.6f, 1, 0.7f, 0.4f),      E(1.0f, 0.6f, 0.3f, 0)};
Blend_Map_Entry mandel_entries[] = {E(0.001f, 0, 0, 0), E(0.001f, 0, 1, 1), E(0.012f, 1, 1, 0), E(0.015f, 1, 0, 1),
                                    E(0.1f, 0, 1, 1)};
// The first and last colours are equal, so the map joins up without a seam where 1 meets 0.
Blend_Map_Entry radial_entries[] = {E(0.0f, 0, 1, 1), E(0.333f, 1, 1, 0), E(0.666f, 1, 0, 1), E(1.0f, 0, 1, 1)};

bool maps_built = false;

// N is deduced from the table, so adding an entry to a table updates the count by itself.
template <int N>
void build(Blend_Map& map, Blend_Map_Entry (&entries)[N]) {
  map.Number_Of_Entries = N;
  // Matches E, which sets filter and transmit to 0 in every entry.
  map.Transparency_Flag = 0;
  map.Type = COLOUR_TYPE;
  map.Users = -1;
  // The map refers to the static table without copying it, so the entries must never be freed.
  map.Blend_Map_Entries = entries;
}

}  // namespace

// Code that uses these maps by name needs Init_Default_Maps to have run first.
Blend_Map Gray_Default_Map;
Blend_Map Square_Default_Map;
Blend_Map Triangular_Default_Map;
Blend_Map Check_Default_Map;
Blend_Map Brick_Default_Map;
Blend_Map Hex_Default_Map;
Blend_Map Bozo_Default_Map;
Blend_Map Marble_Default_Map;
Blend_Map Wood_Default_Map;
Blend_Map Agate_Default_Map;
Blend_Map Mandel_Default_Map;
Blend_Map Radial_Default_Map;

void Init_Default_Maps() {
  if (maps_built) return;
  build(Gray_Default_Map, gray_entries);
  build(Square_Default_Map, square_entries);
  build(Triangular_Default_Map, triangular_entries);
  build(Check_Default_Map, check_entries);
  build(Brick_Default_Map, brick_entries);
  build(Hex_Default_Map, hex_entries);
  build(Bozo_Default_Map, bozo_entries);
  build(Marble_Default_Map, marble_entries);
  build(Wood_Default_Map, wood_entries);
  build(Agate_Default_Map, agate_entries);
  build(Mandel_Default_Map, mandel_entries);
  build(Radial_Default_Map, radial_entries);
  maps_built = true;
}

// Returns the shared map itself, so a change made through the pointer reaches every user of that
// map.
Blend_Map* Default_Colour_Map(int kind) {
  Init_Default_Maps();
  switch (kind) {
    case SQUARE_PATTERN: return &Square_Default_Map;
    case TRIANGULAR_PATTERN: return &Triangular_Default_Map;
    case CHECKER_PATTERN:
    case OBJECT_PATTERN: return &Check_Default_Map;
    case BRICK_PATTERN: return &Brick_Default_Map;
    case HEXAGON_PATTERN: return &Hex_Default_Map;
    case BOZO_PATTERN: return &Bozo_Default_Map;
    case MARBLE_PATTERN: return &Marble_Default_Map;
    case WOOD_PATTERN: return &Wood_Default_Map;
    case AGATE_PATTERN: return &Agate_Default_Map;
    case RADIAL_PATTERN: return &Radial_Default_Map;
    default:
      // Relies on the pattern constants from MANDEL_PATTERN to MAGNET2J_PATTERN being one unbroken
      // run; a kind numbered between them would get this map too. Other kinds without a case get
      // the grey map.
      if (kind >= MANDEL_PATTERN && kind <= MAGNET2J_PATTERN) return &Mandel_Default_Map;
      return &Gray_Default_Map;
  }
}
