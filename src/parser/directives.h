#pragma once
// The # directives: conditionals and loops, include, version and the edition gate,
// message directives and #undef.
#include "parser/tokenizer.h"

struct Macro;

constexpr int COND_STACK_SIZE = 200;

enum CondState {
  ROOT_COND = 0, WHILE_COND = 1, IF_TRUE_COND = 2, IF_FALSE_COND = 3, ELSE_COND = 4, SWITCH_COND = 5,
  CASE_TRUE_COND = 6, CASE_FALSE_COND = 7, SKIP_TIL_END_COND = 8, INVOKING_MACRO_COND = 9,
  DECLARING_MACRO_COND = 10,
};

struct CondStackEntry {
  int Cond_Type;
  double Switch_Value;
  char* Loop_File_Name;
  char* Return_File_Name;
  Macro* PMacro;
  int Pos;
  int Line;
  int Caller_Level;
  int Include_Depth;  // macro call: the include entry the replay stands in
  int Busy;           // #while: its condition is being read
  InputSource Saved_Source;
};

extern CondStackEntry* ConditionalStack;
extern int CondLevel;
extern int Macro_Definition_In_Progress;

constexpr int CURRENT_EDITION_LEVEL = 70;
constexpr const char* EDITION_NAME = "Quorvan";

void Parse_Directive(int after_hash);
// A $ or % declaration (DECLARE_DOLLAR or DECLARE_PERCENT), counted with the directives.
void Parse_Shorthand_Declaration(int kind);
// At the # that closes a replayed macro body: returns from the macro (even while
// directives are off) and gives true.
bool Check_Macro_End();
void Check_Unofficial_Version(int required);
int Parse_Ifdef_Condition();
// Pushes a conditional entry in the given state (fatal at 200 levels).
void Push_Conditional(int state);
// Carries out the token a directive had to read ahead: a # starts the next directive, a
// macro identifier is called.  Returns true when something was carried out.
bool Run_Pending_Directive_Token(bool after_declaration);
// True while a skip that is under way should go on.
bool Skip_Continues();
