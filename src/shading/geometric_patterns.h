#pragma once
// Pattern kinds whose value follows from the position of the (warped) point alone.
#include "core/vector.h"
#include "shading/pattern.h"

double gradient_pattern(const Vector& point, const TPATTERN* tpat);
double checker_pattern(const Vector& point, const TPATTERN* tpat);
double square_pattern(const Vector& point, const TPATTERN* tpat);
double triangular_pattern(const Vector& point, const TPATTERN* tpat);
double hexagon_pattern(const Vector& point, const TPATTERN* tpat);
double brick_pattern(const Vector& point, const TPATTERN* tpat);
double onion_pattern(const Vector& point, const TPATTERN* tpat);
double leopard_pattern(const Vector& point, const TPATTERN* tpat);
double radial_pattern(const Vector& point, const TPATTERN* tpat);
double polarical_pattern(const Vector& point, const TPATTERN* tpat);
double spiral1_pattern(const Vector& point, const TPATTERN* tpat);
double spiral2_pattern(const Vector& point, const TPATTERN* tpat);
double planar_pattern(const Vector& point, const TPATTERN* tpat);
double spherical_pattern(const Vector& point, const TPATTERN* tpat);
double boxed_pattern(const Vector& point, const TPATTERN* tpat);
double cylindrical_pattern(const Vector& point, const TPATTERN* tpat);
double quilted_pattern(const Vector& point, const TPATTERN* tpat);
double cells_pattern(const Vector& point, const TPATTERN* tpat);
double solid_pattern(const Vector& point, const TPATTERN* tpat);

// The cubic that shapes the quilted cells.
double quilt_cubic(double t, double control0, double control1);

// Cellular patterns: every unit lattice cell holds one feature point drawn from the cell's
// hash.  The base cell of a point is the cell just below it on each axis.
void Base_Cell(const Vector& point, int cell[3]);
// The feature point of the cell (a, b, c).
void cell_feature_point(int a, int b, int c, Vector& result);
// The hash (0..4095) of the point's base cell; the result is that cell's feature point.
int Cell_Jitter_Point(const Vector& point, Vector& result);
