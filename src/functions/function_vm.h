#pragma once
// The value evaluator: byte code on one value stack, built-ins through their routine.
#include "functions/function.h"

struct FunctionVariablesRecord {
  double x, y, z, r, s, t, u, v;
};
extern FunctionVariablesRecord FunctionVariables;

// Entries shared by a function and every function it calls; an evaluation that would go
// past them stops the render with a message instead of overrunning the stack.
constexpr int VALUE_STACK_SIZE = 1024;

// The value of the record at the point held in FunctionVariables.
double Evaluate_Function(FunctionRecord* function);
// Sets x, y, z and evaluates, above whatever evaluation is running.
double Evaluate_Function_At(FunctionRecord* function, double x, double y, double z);
// Back to an empty stack (a render stopped in the middle of an evaluation).
void Reset_Function_Evaluation();

// The op codes of the byte code are the rows of the op-code tables: the value rules here,
// and the compiler's grammar (the token that writes each op code, its precedence and its
// flags), which has the same rows.
constexpr int FUNCTION_OPERATOR_COUNT = 53;
extern void (*const FunctionValueRules[FUNCTION_OPERATOR_COUNT])();
