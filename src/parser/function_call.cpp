/*
 * Reads the arguments of a function call in a scene and evaluates the function there and then, so
 * F(2) is its value at (2, 0, 0).
 */
#include "parser/function_call.h"

#include "functions/function_library.h"
#include "functions/function_vm.h"
#include "parser/expressions.h"
#include "parser/parse_error.h"
#include "parser/reserved_words.h"
#include "parser/tokenizer.h"

double Parse_Function_Call(FunctionRecord* function) {
  Get_Token();
  if (CurrentToken.Token_Id != LEFT_PAREN_TOKEN) Expected_Token_Error(LEFT_PAREN_TOKEN);
  double argument[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < 3; i++) {
    argument[i] = Parse_Float();
    Get_Token();
    if (CurrentToken.Token_Id == RIGHT_PAREN_TOKEN) break;
    // A comma after the third argument is refused as well.
    if (CurrentToken.Token_Id != COMMA_TOKEN || i == 2) Expected_Token_Error(RIGHT_PAREN_TOKEN);
  }
  // Loading waits until the first call that finds no evaluator.
  if (function->evaluator == nullptr) Load_Function(function, function->name);
  return Evaluate_Function_At(function, argument[0], argument[1], argument[2]);
}
