#pragma once
// The function compiler: one pass from the tokens of a function block to byte code.
#include "functions/function.h"

// Reads the block after the keyword `function` and returns its record.  Every record stays
// on FunctionList, which owns it, until the end of the frame.
FunctionRecord* Parse_Function();

// The built-in names that may be given without a parameter list.
bool Is_Parameterless_Function_Name(const char* name);
