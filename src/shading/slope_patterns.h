#pragma once
// Pattern kinds whose value is taken from the hit or from another pigment: the slope of the
// surface (with the height of the point) and the brightness of a pigment.
#include "core/vector.h"
#include "shading/pattern.h"

// The value in 0..1 from the hit's perturbed normal and, with an altitude, the point.
double slope_pattern(const Vector& point, const TPATTERN* tpat, const Intersection* intersection);
// The grey of the pattern's pigment at the point (0.297, 0.589, 0.114), 0 without a colour.
double pigment_pattern_value(const Vector& point, const TPATTERN* tpat, const Intersection* intersection);
