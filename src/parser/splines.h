#pragma once
// The scene language's splines: spline { } values and their calls in expressions, and the
// named cubic splines of #init_spline and #init_3d_spline with eval_spline and eval_3d_spline.
#include "core/spline.h"
#include "core/vector.h"
#include "parser/expressions.h"

// The body of spline { ... }; the caller reads the braces.
Spline* Parse_Spline();
// The call after a spline identifier: ( t [, kind word] ); the first three components.
void Parse_Spline_Call(const Spline* spline, ExpressionValue out);
// Frees the splines whose body a fatal error interrupted; nothing when there are none.
void Free_Pending_Splines();

// Named splines live for one frame's parse.
enum NamedSplineType { NATURAL_SPLINE = 0, CLOSED_SPLINE = 1, DIRECTED_SPLINE = 2 };

struct NamedSpline {
  char* name;
  int type;           // NamedSplineType
  int dimension;      // 1 or 3 coordinates
  int knot_count;     // the closing knot of a closed spline included
  int segment_count;  // knot_count - 1
  double* knots;      // per knot: the parameter, then the coordinates
  double* segments;   // per segment and coordinate: a, b, c, d of a + b t + c t^2 + d t^3
  NamedSpline* next;
};

// Builds the segments of a named spline whose knots are filled in (parameters ascending,
// the closing knot already appended for a closed spline); directions holds the two end slopes
// of every coordinate of a directed spline.
void Compute_Named_Spline(NamedSpline* spline, const double* directions);
// The spline at t, coordinate by coordinate into out.
void Evaluate_Named_Spline(const NamedSpline* spline, double t, double* out);

void Parse_Named_Spline();
void Parse_Named_3D_Spline();
// At the start of a frame's parse: no named splines (a run that ended early freed its own).
void Init_Named_Splines();
// At the end of every frame's parse and of the run.
void Free_Named_Splines();
// eval_spline( name, t ) and eval_3d_spline( name, t ); the word has just been read.
double Parse_Eval_Spline();
void Parse_Eval_3D_Spline(Vector& out);
