#pragma once
// Pattern kinds built on lattice noise and turbulence.
#include "core/vector.h"
#include "shading/pattern.h"

// bozo, spotted and bumps are the plain noise itself.
double bozo_pattern(const Vector& point, const TPATTERN* tpat);
double dents_pattern(const Vector& point, const TPATTERN* tpat);
double wrinkles_pattern(const Vector& point, const TPATTERN* tpat);
double granite_pattern(const Vector& point, const TPATTERN* tpat);
double marble_pattern(const Vector& point, const TPATTERN* tpat);
double wood_pattern(const Vector& point, const TPATTERN* tpat);
double agate_pattern(const Vector& point, const TPATTERN* tpat);
double waves_pattern(const Vector& point, const TPATTERN* tpat);
double ripples_pattern(const Vector& point, const TPATTERN* tpat);
