#pragma once
// The scene statements of patterns, pigments, colour and pigment maps and warps, and the
// expression functions eval_pattern, eval_pigment and vwarp.
#include "core/blend_map.h"
#include "core/vector.h"

struct TPATTERN;
struct Pigment;
struct Warp;

// What Parse_Pattern_Body reads for.
enum PatternParseMode { PIGMENT_MODE = 0, NORMAL_MODE = 1, EVAL_PATTERN_MODE = 2, TEXTURE_MODE = 4, DENSITY_MODE = 7 };

// The pattern keyword and the modifiers of a pattern body; the caller has read an optional
// identifier and handles the braces.
void Parse_Pattern_Body(TPATTERN* tpat, int mode);
// A fractal kind keyword (the token just read) and what follows it: the julia parameter
// for the Julia forms, then the iteration budget.
void Parse_Fractal_Kind(TPATTERN* tpat, int token_id);
// slope direction [, altitude direction [, <slope low, high>, <altitude low, high>]]
void Parse_Slope_Pattern(TPATTERN* tpat);
// A pigment body: an optional pigment identifier (a copy replaces *pigment), then the pattern.
void Parse_Pigment_Body(Pigment** pigment);

Blend_Map* Parse_Blend_Map(int type, int pattern_kind);
// Up to count pigments (type 0) or colours (type 5) of a fixed-length list pattern; the
// entries not given come from the default map.
Blend_Map* Parse_Blend_List(int count, const Blend_Map* default_map, int type);

// The classic turbulence warp at the end of the list, appended when the last warp is of
// another kind or the list is empty.
Warp* last_turbulence_warp(Warp** warps);

// The body of one `warp` (the caller reads the word and the braces); the new warp goes in
// front of the list.
void Parse_Warp_List(Warp** warps);
// Fits a black hole's repeat vector to its centre, radius and uncertainty.
void Check_Black_Hole_Repeat(Warp* warp);

// The expression functions; each reads its own parenthesised arguments.
double Eval_Pattern_Function();
void Eval_Pigment_Function(Vector& result);
void Vwarp_Function(Vector& result);
