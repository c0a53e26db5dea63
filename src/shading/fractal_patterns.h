#pragma once
// Fractal pattern kinds: the x-y plane of pattern space coloured by how the orbit of a
// complex map behaves at each point, escaping (exterior) or staying bounded (interior).
#include "core/vector.h"
#include "shading/pattern.h"

// Gives the pattern one of the fractal kinds with the settings the scene language starts
// from: the iteration budget, exterior type 1, interior type 0, both factors 1.  The julia
// parameter is left to the caller.
void Init_Fractal_Pattern(TPATTERN* tpat, uint16_t kind, int max_iteration);
bool Is_Fractal_Pattern(int kind);

double mandel_pattern(const Vector& point, const TPATTERN* tpat);
double mandel3_pattern(const Vector& point, const TPATTERN* tpat);
double mandel4_pattern(const Vector& point, const TPATTERN* tpat);
double julia_pattern(const Vector& point, const TPATTERN* tpat);
double julia3_pattern(const Vector& point, const TPATTERN* tpat);
double julia4_pattern(const Vector& point, const TPATTERN* tpat);
double magnet1m_pattern(const Vector& point, const TPATTERN* tpat);
double magnet1j_pattern(const Vector& point, const TPATTERN* tpat);
double magnet2m_pattern(const Vector& point, const TPATTERN* tpat);
double magnet2j_pattern(const Vector& point, const TPATTERN* tpat);

// The colouring of an orbit that escaped at the iteration with the value (re, im).
double fractal_exterior_colour(const TPATTERN* tpat, int iteration, double re, double im);
// The colouring of an orbit that stayed bounded; m is the smallest squared modulus seen.
double fractal_interior_colour(const TPATTERN* tpat, int iteration, double re, double im, double m);
