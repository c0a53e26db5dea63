#pragma once
// Pattern kinds whose value comes from scene geometry: inside or outside an object, and how
// close an object is, estimated by random rays.
#include "core/vector.h"
#include "shading/pattern.h"

// Bits of the proximity flags: the sides tested, the sampling method and the measure.
constexpr int PROXIMITY_SIDES_MASK = 0x3;
constexpr int PROXIMITY_METHOD_SHIFT = 2;
constexpr int PROXIMITY_TYPE_SHIFT = 4;

// Gives the pattern the proximity kind with the defaults of the scene language: 5 samples,
// bailout 0 (5 times the samples at the end of the statement), no weighting, max_density
// 0, both sides, method 2, type 1, distance 1.  The object is the caller's to give.
void Init_Proximity_Pattern(TPATTERN* tpat);
int Proximity_Sides(const TPATTERN* tpat);
int Proximity_Method(const TPATTERN* tpat);
int Proximity_Type(const TPATTERN* tpat);
void Set_Proximity_Sides(TPATTERN* tpat, int sides);
void Set_Proximity_Method(TPATTERN* tpat, int method);
void Set_Proximity_Type(TPATTERN* tpat, int type);

// 1 inside the pattern's object, 0 outside or without an object.
double object_pattern(const Vector& point, const TPATTERN* tpat);
double proximity_pattern(const Vector& point, const TPATTERN* tpat);
