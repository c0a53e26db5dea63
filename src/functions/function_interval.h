#pragma once
// The interval evaluator: bounds that enclose a function over a box of variable ranges.
#include "functions/function.h"

// The corners of the box for x, y, z, and the ranges of r, s, t, u, v; the caller fills them.
extern double IntervalLower[3];
extern double IntervalUpper[3];
struct VariableBound {
  double lower, upper;
};
extern VariableBound VariableBounds[5];

// Bounds of the function over the box; size is the box diagonal (built-ins only).
void Evaluate_Function_Interval(FunctionRecord* function, double size, double* lower, double* upper);
// Back to an empty stack (a render stopped in the middle of an evaluation).
void Reset_Function_Interval();
