#pragma once
// The function compiler: one pass from the tokens of a function block to byte code.
#include "functions/function.h"

// The built-in names that may be given without a parameter list.
bool Is_Parameterless_Function_Name(const char* name);
