#pragma once
// A declared function called in a scene expression: F(x, y, z).
#include "functions/function.h"

// Reads the parenthesised arguments after the function identifier (one to three floats,
// the missing ones 0) and returns the function's value there.
double Parse_Function_Call(FunctionRecord* function);
