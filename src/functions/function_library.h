#pragma once
// The built-in function library: named routines a function block can choose by a string.
#include "functions/function.h"

struct BuiltinFunction {
  FunctionEvaluator evaluator;
  const char* name;
};
// Every row in table order, ended by a row with a null evaluator.
extern const BuiltinFunction BuiltinFunctions[];

// The evaluator of the first row whose name equals name ignoring case, or null.
FunctionEvaluator Find_Builtin_Function(const char* name);
// Binds the record's evaluator by name; a name that is not built in is fatal.
void Load_Function(FunctionRecord* function, const char* name);
