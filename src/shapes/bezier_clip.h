#pragma once
// Bezier clipping of a net of control values with 2 to 4 points per line in each
// direction: the ray is the meet of two planes, the control points become their signed
// distances from those planes, and the parameter window is narrowed, along u and along v in
// turn, to the part whose convex hull can still hold a zero of both.  A window that has
// shrunk below the accuracy is handed to the caller as a hit candidate.
#include "core/vector.h"

// Slots of a net: the value of row i (parameter v across the rows) and place j (parameter
// u along a row) sits at 4i + j, whatever the number of points per row.
constexpr int BEZIER_NET_SLOTS = 16;

struct BezierNets {
  double d[2][BEZIER_NET_SLOTS];  // one value per control point for each of the two planes
};

struct BezierClipPass {
  int columns;      // points per row, 2 to 4
  int rows;         // number of rows, 2 to 4
  double accuracy;  // convergence width of both planes' value ranges
  // Called with the centre of a converged window; 1 when it pushed a hit.
  int (*hit)(void* context, double u, double v);
  void* context;
};

// The two planes n . x + d = 0 whose meet is the ray.
void Compute_Ray_Planes(const Vector& origin, const Vector& direction, Vector& n1, double* d1, Vector& n2, double* d2);

// False when either plane's values over the used slots lie all on one side of it.
bool Bezier_Nets_Straddle(const BezierNets& nets, int columns, int rows);

// Clips the window (0, u_length) x (0, v_length): 1 when any hit was pushed.  The first
// clip runs along u only when u_length is the greater.
int Bezier_Clip(const BezierClipPass& pass, const BezierNets& nets, double u_length, double v_length);

// de Casteljau split of the degree + 1 values at t: the lower part runs from the first
// value to the value at t, the upper from there to the last.  Either part may be null.
void Split_Bezier_Values(const double* values, int degree, double t, double* lower, double* upper);

// The value at t of degree + 1 values taken stride apart, with the two values of the last
// level of the construction (their difference is along the curve's tangent).
double Bezier_Value(const double* values, int stride, int degree, double t, double* last_lower, double* last_upper);
