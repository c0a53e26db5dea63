#pragma once
// The gradient evaluator: a function's value with its eight partial derivatives (x, y, z,
// r, s, t, u, v), exact for byte code, central differences for built-ins.
#include "functions/function.h"

constexpr int GRADIENT_SLOTS = 8;

// The value at the point held in FunctionVariables; gradient receives the partials.  step
// is the central-difference step of built-ins and of noise3d.
double Evaluate_Function_Gradient(FunctionRecord* function, double step, double gradient[GRADIENT_SLOTS]);
// Back to an empty stack (a render stopped in the middle of an evaluation).
void Reset_Function_Gradient();
