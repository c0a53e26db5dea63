#pragma once
// The built-in float and vector functions an expression factor may call.
#include "core/vector.h"

// The float function of this word id; the word has just been read.
double Parse_Float_Function(int function_id);
// The vector function of this word id; the word has just been read.
void Parse_Vector_Function(int function_id, Vector& out);
// Clock reading that start_chrono and the frame set-up remember, milliseconds.
extern double Chrono_Start;
