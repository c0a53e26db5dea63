#pragma once
// The static default colour maps of the patterns: built once, shared by every pigment that
// has no map of its own, never freed (their user count is negative).
#include "core/blend_map.h"

// Builds the maps the first time it runs; later calls do nothing.
void Init_Default_Maps();

// The default map of a pattern kind (the grey ramp for kinds without one of their own).
Blend_Map* Default_Colour_Map(int kind);

// The maps by name; the scene language takes the colour lists of brick, checker, hexagon,
// square and triangular from them.
extern Blend_Map Gray_Default_Map;
extern Blend_Map Square_Default_Map;
extern Blend_Map Triangular_Default_Map;
extern Blend_Map Check_Default_Map;
extern Blend_Map Brick_Default_Map;
extern Blend_Map Hex_Default_Map;
extern Blend_Map Bozo_Default_Map;
extern Blend_Map Marble_Default_Map;
extern Blend_Map Wood_Default_Map;
extern Blend_Map Agate_Default_Map;
extern Blend_Map Mandel_Default_Map;
extern Blend_Map Radial_Default_Map;
