/*
 * Stores the parser's error-position and input-closing routines where core code can call them.
 */
#include "parser/parser_hooks.h"

#include "core/hooks.h"
#include "parser/parse_error.h"
#include "parser/tokenizer.h"

void Install_Parser_Hooks() {
  Scene_Input_Hooks.Where_Error = Where_Error;
  Scene_Input_Hooks.Close_Scene_Input = Close_Scene_Input;
}
