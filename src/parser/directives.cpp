/*
 * Carries out the # directives met while tokens are read. Parse_Directive reads the word after the
 * # and hands it on; open blocks (conditionals, loops, switches, macro definitions and calls) each
 * have an entry in ConditionalStack, whose state decides what the next #else, #case or #end means.
 * Text that must not run is passed over by skip_tokens, which keeps reading tokens until a
 * directive met on the way changes or pops the entry it watches. Block directives therefore still
 * do their bookkeeping during a skip, while ordinary ones are dropped. Operands are read with
 * DirectivesEnabled off, and its former value is put back afterwards.
 */
#include "parser/directives.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/paths.h"
#include "parser/arrays.h"
#include "parser/expressions.h"
#include "parser/macros.h"
#include "parser/maps_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/splines.h"
#include "parser/strings.h"
#include "parser/symbols.h"
#include "parser/user_files.h"

// Indexed by CondLevel. Pushing raises the level before writing, so the first open block uses
// entry 1 and level 0 means that no block is open.
CondStackEntry* ConditionalStack = nullptr;
int CondLevel = 0;
// Set while the body of a definition is passed over, from macro_definition to the matching #end in
// do_end.
int Macro_Definition_In_Progress = 0;

namespace {

// The skip under way: it goes on while the level is deeper than skip_level, or equal to it
// with the entry still in skip_state.
int skip_level = 0;
// Source position just after the # of the directive being read.
int directive_position = -1;
int skip_state = 0;

// The tolerance absorbs rounding: a result of 1e-12 that should have been zero counts as false,
// and -1 counts as true.
bool is_true(double value) { return std::fabs(value) > 1e-10; }

// A float condition read with directives off.
double parse_condition() {
  // The old value is restored instead of 1, because the caller may already have directives off.
  const int saved = DirectivesEnabled;
  DirectivesEnabled = 0;
  const double value = Parse_Float_Param();
  DirectivesEnabled = saved;
  return value;
}

void skip_tokens(int state) {
  // A skip that is already running keeps the nesting itself.
  if (Skipping) return;
  // case_matches turns Skipping off in the middle of a skip, so a skip begun while it reads its
  // operand must give the outer one its level and state back.
  const int saved_level = skip_level;
  const int saved_state = skip_state;
  skip_level = CondLevel;
  skip_state = state;
  Skipping = 1;
  // Get_Token runs the directives in the skipped text, and these end the loop. For "#if(0) A #else
  // B #end" the skip watches IF_FALSE_COND; do_else changes it to ELSE_COND, Skip_Continues turns
  // false and B is read normally.
  while (Skip_Continues()) {
    Get_Token();
    if (CurrentToken.End_Of_File) break;
  }
  Skipping = 0;
  skip_level = saved_level;
  skip_state = saved_state;
  CurrentToken.Look_Ahead = 0;
}

void pop_conditional() {
  CondStackEntry& e = ConditionalStack[CondLevel];
  // The entry owns the file name. The macro is only referred to, so its pointer is cleared and not
  // freed.
  if (e.Loop_File_Name != nullptr) MEM_FREE(e.Loop_File_Name);
  e.Loop_File_Name = nullptr;
  e.PMacro = nullptr;
  CondLevel--;
  if (CondLevel < 0) {
    // Level 0 is put back before the error, so the stack is not left with a negative index.
    CondLevel = 0;
    Fatal_Error("Mis-matched '#end'.");
  }
}

// Consumes a parenthesised operand without evaluating it.
void consume_parenthesised() {
  const int saved_skipping = Skipping;
  const int saved_directives = DirectivesEnabled;
  Skipping = 1;
  DirectivesEnabled = 0;
  Get_Token();
  if (CurrentToken.Token_Id != LEFT_PAREN_TOKEN) {
    Skipping = saved_skipping;
    DirectivesEnabled = saved_directives;
    Expected_Token_Error(LEFT_PAREN_TOKEN);
  }
  // The opening parenthesis has been read, so the count starts at 1: for "((1+2)*3)" it goes 1, 2,
  // 1, 0. The end of the file also stops the loop, as the closing parenthesis would never come.
  int depth = 1;
  while (depth > 0) {
    Get_Token();
    if (CurrentToken.End_Of_File) break;
    if (CurrentToken.Token_Id == LEFT_PAREN_TOKEN) depth++;
    else if (CurrentToken.Token_Id == RIGHT_PAREN_TOKEN) depth--;
  }
  Skipping = saved_skipping;
  DirectivesEnabled = saved_directives;
}

// #case or #range evaluated against the switch value; the operand is read with
// lookups on even while the unmatched case is being skipped.
bool case_matches(bool range) {
  const int saved_skipping = Skipping;
  Skipping = 0;
  const double value = ConditionalStack[CondLevel].Switch_Value;
  bool match;
  const int saved = DirectivesEnabled;
  DirectivesEnabled = 0;
  if (range) {
    double low, high;
    Parse_Float_Param2(&low, &high);
    // Both ends belong to the range: #range(1,3) matches 1, 2.5 and 3.
    match = low <= value && value <= high;
  } else {
    // Compared with a tolerance, so a switch value of 0.1+0.2 still matches #case(0.3).
    match = std::fabs(value - Parse_Float_Param()) < 1e-10;
  }
  DirectivesEnabled = saved;
  Skipping = saved_skipping;
  return match;
}

void do_case(bool range) {
  CondStackEntry& e = ConditionalStack[CondLevel];
  switch (e.Cond_Type) {
    case CASE_FALSE_COND:
      // No case has matched yet. If a skip is running, setting CASE_TRUE_COND is what ends it,
      // since Skip_Continues finds a state other than the one it watches; a failed case leaves the
      // state alone and the skip goes on.
      if (case_matches(range)) {
        e.Cond_Type = CASE_TRUE_COND;
      } else if (!Skipping) {
        skip_tokens(CASE_FALSE_COND);
      }
      break;
    case CASE_TRUE_COND:
      // The running case goes on into the next one.
      if (!Skipping) consume_parenthesised();
      break;
    // The choice is already made, or the whole switch lies in skipped text, so the operand is not
    // evaluated.
    case SKIP_TIL_END_COND:
      break;
    default:
      Fatal_Error("Mis-matched '#case' or '#range'.");
  }
}

void do_switch() {
  Push_Conditional(SWITCH_COND);
  if (Skipping) {
    // A switch in skipped text still needs its entry, so that its #end pops this one and not an
    // outer block.
    ConditionalStack[CondLevel].Cond_Type = SKIP_TIL_END_COND;
    return;
  }
  ConditionalStack[CondLevel].Switch_Value = parse_condition();
  // The next token must be #case or #range.
  const int saved = DirectivesEnabled;
  // With directives off, Get_Token hands out the # as a plain token and the word after it can be
  // checked here.
  DirectivesEnabled = 0;
  Get_Token();
  bool ok = CurrentToken.Token_Id == HASH_TOKEN;
  int word = 0;
  if (ok) {
    Get_Token();
    word = CurrentToken.Token_Id;
    ok = word == CASE_TOKEN || word == RANGE_TOKEN;
  }
  DirectivesEnabled = saved;
  if (!ok) Fatal_Error("#switch not followed by #case or #range.");
  ConditionalStack[CondLevel].Cond_Type = CASE_FALSE_COND;
  // For "#switch(2) #case(1) A #case(2) B #break #case(3) C #end" the first case fails here and
  // the skip starts. do_case matches 2 during that skip, B is read, do_break passes over C, and
  // #end pops the entry.
  if (case_matches(word == RANGE_TOKEN)) ConditionalStack[CondLevel].Cond_Type = CASE_TRUE_COND;
  else skip_tokens(CASE_FALSE_COND);
}

// Goes back to the condition after the #while word and reads it again. If it holds, the body lies
// ahead once more and the entry stays on the stack.
void end_of_while() {
  CondStackEntry& e = ConditionalStack[CondLevel];
  // The stored offset has a meaning only in the source it was taken from.
  if (e.Loop_File_Name == nullptr || CurrentSource->name == nullptr ||
      std::strcmp(e.Loop_File_Name, CurrentSource->name) != 0)
    Fatal_Error("#while loop didn't end in file where it started.");
  // The #end may have been the last text of the source, so the end mark has to go before reading
  // from an earlier place.
  Clear_End_Of_Source();
  if (CurrentSource->seek(CurrentSource, e.Pos) < 0)
    Fatal_Error("Unable to seek in input file for #while directive.\n");
  CurrentSource->line = e.Line;
  // A condition that runs on into its own #end would start the loop over inside itself.
  if (e.Busy) Fatal_Error("#while condition reaches its own #end.");
  e.Busy = 1;
  const bool again = is_true(parse_condition());
  e.Busy = 0;
  if (again) return;
  MEM_FREE(e.Loop_File_Name);
  e.Loop_File_Name = nullptr;
  // The source now stands at the start of the body again. This state makes the skip pass over it
  // to the same #end, which then pops the entry instead of looping.
  e.Cond_Type = SKIP_TIL_END_COND;
  skip_tokens(SKIP_TIL_END_COND);
}

void do_end() {
  CondStackEntry& e = ConditionalStack[CondLevel];
  switch (e.Cond_Type) {
    case WHILE_COND:
      end_of_while();
      break;
    case IF_TRUE_COND: case IF_FALSE_COND: case ELSE_COND: case CASE_TRUE_COND: case CASE_FALSE_COND:
    case SKIP_TIL_END_COND:
      pop_conditional();
      break;
    case DECLARING_MACRO_COND:
      // The pointer is null when the definition stood in skipped text; then there is only the
      // entry to remove.
      if (e.PMacro != nullptr) {
        Macro* m = e.PMacro;
        // The body ends just after the # of its #end. Check_Macro_End compares this offset with
        // the reading position when the body is replayed from memory.
        m->Macro_End = directive_position;
        if (m->Cached_Text != nullptr) MEM_FREE(m->Cached_Text);
        m->Cached_Text = nullptr;
        // A macro defined inside a replay copies its body now: the replayed text may be
        // gone by the time it is called.
        if (m->Memory_Base != nullptr) Cache_Macro_Text(m);
        Macro_Definition_In_Progress = 0;
      }
      pop_conditional();
      break;
    case INVOKING_MACRO_COND:
      // The return is made while the entry of the call is still on the stack; Check_Macro_End
      // keeps the same order.
      return_from_macro();
      pop_conditional();
      break;
    default:
      Fatal_Error("Mis-matched '#end'.");
  }
}

void do_else() {
  CondStackEntry& e = ConditionalStack[CondLevel];
  switch (e.Cond_Type) {
    case IF_TRUE_COND:
      // The true branch has run up to its #else, so the rest is passed over as far as #end.
      e.Cond_Type = SKIP_TIL_END_COND;
      skip_tokens(SKIP_TIL_END_COND);
      break;
    case IF_FALSE_COND:
      // Changing the state ends the skip over the false branch. A second #else finds ELSE_COND,
      // which no case here accepts, and is an error.
      e.Cond_Type = ELSE_COND;
      break;
    // A matched case without #break runs on through the #else part; in SKIP_TIL_END_COND the skip
    // simply continues.
    case CASE_TRUE_COND: case SKIP_TIL_END_COND:
      break;
    case CASE_FALSE_COND:
      // No case matched, so the #else part runs as if it were a matching case, and #break works in
      // it too.
      e.Cond_Type = CASE_TRUE_COND;
      break;
    default:
      Fatal_Error("Mis-matched '#else'.");
  }
}

void do_break() {
  CondStackEntry& e = ConditionalStack[CondLevel];
  // Only the innermost block is looked at: #break acts when that block is a running case and has
  // no effect otherwise.
  if (e.Cond_Type == CASE_TRUE_COND) {
    e.Cond_Type = SKIP_TIL_END_COND;
    skip_tokens(SKIP_TIL_END_COND);
  }
}

void include_file() {
  if (Skip_Source_Spaces() == -1) Fatal_Error("Expecting a string after INCLUDE.\n");
  // The depth is raised only once the name is read: reading it may still end the file.
  if (IncludeDepth + 1 >= MAX_INCLUDE_FILES) Fatal_Error("Too many nested include files.\n");
  char* name = Parse_String();
  Close_Echo_Line();
  IncludeDepth++;
  InputSource* s = &IncludeStack[IncludeDepth];
  *s = InputSource{};
  Init_File_Source(s);
  CurrentSource = s;
  char found[FILE_NAME_LENGTH];
  s->handle = Locate_File(name, "rb", ".inc", ".INC", found, 1);
  if (s->handle == nullptr) {
    // Report from the includer.
    IncludeDepth--;
    CurrentSource = &IncludeStack[IncludeDepth];
    Options.Stage = STAGE_INCLUDE_ERR;
    char text[FILE_NAME_LENGTH + 64];
    // The message is built in a local buffer, so the name can be freed before Fatal_Error, which
    // does not come back.
    std::snprintf(text, sizeof text, "Cannot open include file %s.\n", name);
    MEM_FREE(name);
    Fatal_Error("%s", text);
  }
  MEM_FREE(name);
  Skip_Byte_Order_Mark(s);
  s->name = Mem_Strdup(found);
  s->line = 0;
  s->read_mode = 0;
  // Each included file starts without unofficial features and has to ask for them itself.
  // UnofficialLevel mirrors the value of the current source.
  s->unofficial_level = -1;
  UnofficialLevel = -1;
  Clear_End_Of_Source();
  // Gives the file a symbol level of its own, under its name.
  Push_Symbol_Table(s->name);
}

int version_times_100(double v) {
  // Adding a half before cutting off repairs products that fall just short: 0.29 * 100 is
  // 28.999999999999996 and gives 29. The limits below keep the cast in range, and a NaN takes the
  // lower one.
  const double t = std::trunc(v * 100.0 + 0.5);
  if (!(t > -1e9)) return -1000000000;
  if (t > 1e9) return 1000000000;
  return static_cast<int>(t);
}

void parse_version() {
  const int saved = DirectivesEnabled;
  DirectivesEnabled = 0;
  // Read and put back at once, so that the test below can look at the token while the parser still
  // finds it next.
  Get_Token();
  Unget_Token();
  if (Token_Starts_Expression()) {
    // The default -100 stands for no number given; the version is changed only by a value from -99
    // up.
    const double v = Allow_Float(-100.0);
    if (v >= -99.0) {
      Options.LanguageVersion = version_times_100(v);
      if (Options.LanguageVersion > 310) CurrentSource->unofficial_level = 30;
    }
  } else {
    Get_Token();
    const char* word = CurrentToken.Token_String;
    if (Compare_No_Case(word, "official") == 0) {
      const double v = Parse_Float();
      Options.LanguageVersion = version_times_100(v);
      CurrentSource->unofficial_level = -1;
      Warning(0, "Setting language version to %g.  Disabling unofficial features.\n", Options.LanguageVersion * 0.01);
    } else if (Compare_No_Case(word, "unofficial") == 0) {
      Get_Token();
      if (Compare_No_Case(CurrentToken.Token_String, EDITION_NAME) != 0)
        Fatal_Error("This file was designed for (unofficial) %s.  You are using %s instead.\n",
                    CurrentToken.Token_String, EDITION_NAME);
      const double v = Parse_Float();
      const int level = version_times_100(v);
      CurrentSource->unofficial_level = level;
      // Levels are versions times 100, so 0.5 is 50. A file written for an older level is accepted
      // with a warning, one for a newer level is refused.
      if (level < CURRENT_EDITION_LEVEL) {
        Warning(0, "This file was designed for (unofficial) %s version %g.  You are using version %g.\n",
                EDITION_NAME, level * 0.01, CURRENT_EDITION_LEVEL * 0.01);
        Warning(0, "Some features may have changed.\n");
      } else if (level > CURRENT_EDITION_LEVEL) {
        Fatal_Error("This file was designed for (unofficial) %s version %g.  You are using version %g.\n",
                    EDITION_NAME, level * 0.01, CURRENT_EDITION_LEVEL * 0.01);
      }
    } else if (Compare_No_Case(word, "development") == 0) {
      Fatal_Error("This file requires Kelna development version %g.\n", Options.LanguageVersion * 0.01);
    } else {
      Fatal_Error("Must be version number, 'unofficial', 'official', or 'development'.\n");
    }
  }
  UnofficialLevel = CurrentSource->unofficial_level;
  Skip_Optional_Semicolon();
  DirectivesEnabled = saved;
}

bool is_removable_kind(int id, int function_id) {
  // Float and vector identifiers arrive under the same token as the built-in functions;
  // Function_Id tells the two apart, so a built-in is not removable.
  if ((id == FLOAT_FUNCT_TOKEN && function_id == FLOAT_ID_TOKEN) ||
      (id == VECTOR_FUNCT_TOKEN && function_id == VECTOR_ID_TOKEN))
    return true;
  switch (id) {
    case COLOUR_ID_TOKEN: case CAMERA_ID_TOKEN: case COLOUR_MAP_ID_TOKEN: case FINISH_ID_TOKEN: case OBJECT_ID_TOKEN:
    case PIGMENT_ID_TOKEN: case TEXTURE_ID_TOKEN: case NORMAL_ID_TOKEN: case TRANSFORM_ID_TOKEN:
    case PIGMENT_MAP_ID_TOKEN: case NORMAL_MAP_ID_TOKEN: case SLOPE_MAP_ID_TOKEN: case TEXTURE_MAP_ID_TOKEN:
    case RAINBOW_ID_TOKEN: case FOG_ID_TOKEN: case SKY_SPHERE_ID_TOKEN: case STRING_ID_TOKEN: case MEDIA_ID_TOKEN:
    case DENSITY_ID_TOKEN: case INTERIOR_ID_TOKEN: case MACRO_ID_TOKEN: case PARAMETER_ID_TOKEN:
    case ARRAY_ID_TOKEN: case FILE_ID_TOKEN: case DENSITY_MAP_ID_TOKEN: case MATERIAL_ID_TOKEN: case UV_ID_TOKEN:
    case VECTOR_4D_ID_TOKEN:
      return true;
    default:
      return false;
  }
}

// True when a macro call or a by-reference argument still needs this entry.
void refuse_removal_in_use(SymbolEntry* entry, int level) {
  if (entry->Token_Number == MACRO_ID_TOKEN) {
    auto* m = static_cast<Macro*>(entry->data);
    // Removing the macro would take away the record that the running call still uses.
    if (m != nullptr && m->Calls_Running > 0)
      Fatal_Error("Cannot undefine macro %s while it is being called.", entry->name);
  }
  // Only levels above the entry's own are searched for parameters that refer to it. They are
  // recognised by address: DataPtr points to the data slot inside the entry, and would point
  // nowhere once the entry is gone.
  for (int l = SymbolTableLevel; l > level && l >= 1; l--) {
    SymbolTable* t = SymbolTables[l];
    for (SymbolEntry* bucket : t->table)
      for (SymbolEntry* e = bucket; e != nullptr; e = e->next)
        if (e->Token_Number == PARAMETER_ID_TOKEN && e->data != nullptr &&
            static_cast<ParameterReference*>(e->data)->DataPtr == &entry->data)
          Fatal_Error("Cannot undefine %s while a macro parameter refers to it.", entry->name);
  }
}

void parse_undef() {
  const int saved = DirectivesEnabled;
  DirectivesEnabled = 0;
  Get_Token();
  DirectivesEnabled = saved;
  const int id = CurrentToken.Token_Id;
  if (id == IDENTIFIER_TOKEN) {
    Parse_Warning(0, "Attempt to undef unknown identifier");
    return;
  }
  if (id == MACRO_ID_TOKEN || (is_removable_kind(id, CurrentToken.Function_Id) && CurrentToken.NumberPtr != nullptr)) {
    // Lookup and removal use the level stored in the token, so an entry of the same name at
    // another level stays.
    const int level = CurrentToken.Table_Index;
    SymbolEntry* entry = Find_Symbol(level, CurrentToken.Token_String);
    if (entry == nullptr) Fatal_Error("Tried to free undefined symbol");
    refuse_removal_in_use(entry, level);
    Remove_Symbol(level, CurrentToken.Token_String);
    return;
  }
  Expected_Token_Error(IDENTIFIER_TOKEN);
}

// The expanded text has its % signs doubled for use as a format; the stream writers here
// get it as an argument, so it is printed exactly once as it stands.
std::string message_text() {
  char* text = Parse_C_String();
  std::string plain;
  // The first % of a pair is copied and the second stepped over: "50%% done" gives "50% done". A
  // single % is kept.
  for (const char* p = text; *p != '\0'; p++) {
    plain += *p;
    if (p[0] == '%' && p[1] == '%') p++;
  }
  MEM_FREE(text);
  return plain;
}

void message_directive(int word) {
  const std::string text = message_text();
  switch (word) {
    case DEBUG_TOKEN: Debug_Info("%s", text.c_str()); break;
    case RENDER_TOKEN: Render_Info("%s", text.c_str()); break;
    case STATISTICS_TOKEN: Statistics_Info("%s", text.c_str()); break;
    case WARNING_TOKEN: Warning(0, "%s", text.c_str()); break;
    default: break;
  }
}

[[noreturn]] void error_directive() {
  const std::string text = message_text();
  Error_Text(text.c_str());
  Fatal_Error("User error directive hit.");
}

void macro_definition() {
  if (!Skipping && Macro_Definition_In_Progress) Fatal_Error("Cannot nest macro definitions");
  // Pushed even in skipped text, so that the #end of the definition finds its own entry.
  Push_Conditional(DECLARING_MACRO_COND);
  if (Skipping) return;
  Macro_Definition_In_Progress = 1;
  ConditionalStack[CondLevel].PMacro = parse_macro_definition();
  // The body is not carried out now, only passed over. do_end records where it stops and pops the
  // entry, which takes the level below the one watched and so ends the skip.
  skip_tokens(DECLARING_MACRO_COND);
}

}  // namespace

bool Skip_Continues() {
  if (ConditionalStack == nullptr) return false;
  // A deeper level is a block opened inside the skipped text and is passed over whatever its
  // state. At the watched level a change of state ends the skip, and a lower level means the block
  // has been popped.
  return CondLevel > skip_level || (CondLevel == skip_level && ConditionalStack[CondLevel].Cond_Type == skip_state);
}

void Push_Conditional(int state) {
  // Tested before the level is raised, so an entry past the end of the stack is never written.
  if (CondLevel + 1 >= COND_STACK_SIZE) Fatal_Error("Too many nested conditionals or macros.\n");
  CondLevel++;
  CondStackEntry& e = ConditionalStack[CondLevel];
  // Clearing the entry also makes Loop_File_Name null, which pop_conditional relies on to decide
  // whether there is a name to free.
  e = CondStackEntry{};
  e.Cond_Type = state;
}

void Check_Unofficial_Version(int required) {
  // Levels are hundredths: a requirement of 70 is shown as 0.7. The suggested version line uses
  // the current edition level, which parse_version accepts without a warning.
  if (Current_Unofficial_Version() >= required) return;
  Fatal_Error("This feature requires %s %g.\nSpecify '#version unofficial %s %g;' IN THIS FILE to enable this feature.\n",
              EDITION_NAME, required * 0.01, EDITION_NAME, CURRENT_EDITION_LEVEL * 0.01);
}

int Parse_Ifdef_Condition() {
  Get_Token();
  if (CurrentToken.Token_Id != LEFT_PAREN_TOKEN) Expected_Token_Error(LEFT_PAREN_TOKEN);
  // In this mode the name arrives as a plain identifier even if it is declared, and the search
  // below finds out whether it is. The mode must cover this one token only.
  Ifdef_Name_Mode = 1;
  Get_Token();
  Ifdef_Name_Mode = 0;
  int defined = 0;
  if (CurrentToken.Token_Id == IDENTIFIER_TOKEN) {
    // Searched from the innermost level outwards; the first entry found decides.
    for (int level = SymbolTableLevel; level >= 1; level--) {
      SymbolEntry* entry = Find_Symbol(level, CurrentToken.Token_String);
      if (entry == nullptr) continue;
      int* kind_slot = &entry->Token_Number;
      void** data_slot = &entry->data;
      // A parameter passed by reference is looked through, so the answer concerns the argument and
      // not the parameter itself.
      if (*kind_slot == PARAMETER_ID_TOKEN && *data_slot != nullptr) {
        auto* reference = static_cast<ParameterReference*>(*data_slot);
        kind_slot = reference->NumberPtr;
        data_slot = reference->DataPtr;
      }
      // An array element is defined only when it has a value.
      defined = Array_Element_Defined(kind_slot, data_slot) ? 1 : 0;
      break;
    }
  }
  Get_Token();
  if (CurrentToken.Token_Id != RIGHT_PAREN_TOKEN) Expected_Token_Error(RIGHT_PAREN_TOKEN);
  return defined;
}

// Deals with a token that has been read but not yet acted on, such as a # or a macro name read
// while directives were off. True means the token was used up.
bool Run_Pending_Directive_Token(bool after_declaration) {
  if (!DirectivesEnabled) return false;
  if (CurrentToken.Token_Id == HASH_TOKEN) {
    // The token is dropped before the directive runs, since the directive reads tokens of its own
    // and would otherwise get this one again.
    CurrentToken.Look_Ahead = 0;
    Parse_Directive(1);
    return true;
  }
  if (CurrentToken.Token_Id == MACRO_ID_TOKEN && CurrentToken.Data != nullptr) {
    CurrentToken.Look_Ahead = 0;
    invoke_macro(static_cast<Macro*>(CurrentToken.Data));
    return true;
  }
  if (after_declaration && (CurrentToken.Token_Id == DOLLAR_TOKEN || CurrentToken.Token_Id == PERCENT_TOKEN)) {
    CurrentToken.Look_Ahead = 0;
    const int kind = CurrentToken.Token_Id == DOLLAR_TOKEN ? DECLARE_DOLLAR : DECLARE_PERCENT;
    Check_Unofficial_Version(10);
    if (!Skipping) Parse_Shorthand_Declaration(kind);
    return true;
  }
  return false;
}

bool Check_Macro_End() {
  if (ConditionalStack == nullptr || CondLevel <= 0 || ConditionalStack[CondLevel].Cond_Type != INVOKING_MACRO_COND)
    return false;
  Macro* m = ConditionalStack[CondLevel].PMacro;
  // Applies only to a macro replayed from memory that has reached the # of its closing #end. One
  // read from elsewhere ends through the INVOKING_MACRO_COND case of do_end.
  if (m == nullptr || !Is_Memory_Source(CurrentSource) || CurrentSource->tell(CurrentSource) != m->Macro_End)
    return false;
  return_from_macro();
  pop_conditional();
  return true;
}

namespace {

// A directive met inside an expression of another directive runs inside it; a #while whose
// #end is reached from inside its own body's expressions nests once per turn.  The depth
// is bounded so that no scene exhausts the stack.
int directive_depth = 0;
constexpr int MAX_DIRECTIVE_DEPTH = 150;

// The destructor lowers the count, so each of the many returns of Parse_Directive is covered. 150
// levels are allowed and the next one is an error.
struct DirectiveDepth {
  DirectiveDepth() {
    if (++directive_depth > MAX_DIRECTIVE_DEPTH) Fatal_Error("Directives nested too deeply.");
  }
  ~DirectiveDepth() { directive_depth--; }
};

}  // namespace

void Parse_Shorthand_Declaration(int kind) {
  // A declaration's value may hold another: it nests as a directive does.
  const DirectiveDepth depth;
  Parse_Declaration(kind);
}

void Parse_Directive(int after_hash) {
  const DirectiveDepth depth;
  // Taken before another token is read, because do_end needs the offset just after the # as the
  // end of a macro body.
  if (after_hash) directive_position = CurrentSource->tell(CurrentSource);
  if (after_hash && Check_Macro_End()) return;
  // With directives off, the # becomes an ordinary token; do_switch depends on this.
  if (!DirectivesEnabled) {
    Write_Token(HASH_TOKEN);
    return;
  }
  const int saved = DirectivesEnabled;
  // Keeps Get_Token from acting on the word itself, for example from calling a macro whose name
  // follows the #.
  DirectivesEnabled = 0;
  Get_Token();
  DirectivesEnabled = saved;
  const int id = CurrentToken.Token_Id;
  // Some words arrive as float function tokens with their own id in Function_Id, so the switch
  // works on that id.
  const int word = id == FLOAT_FUNCT_TOKEN ? CurrentToken.Function_Id : id;

  switch (word) {
    case IF_TOKEN:
      Push_Conditional(IF_TRUE_COND);
      if (Skipping) {
        // In skipped text only the matching #end matters. This state makes do_else ignore an #else
        // of the block, and the condition is never evaluated.
        ConditionalStack[CondLevel].Cond_Type = SKIP_TIL_END_COND;
        return;
      }
      if (!is_true(parse_condition())) {
        ConditionalStack[CondLevel].Cond_Type = IF_FALSE_COND;
        skip_tokens(IF_FALSE_COND);
      }
      return;
    case IFDEF_TOKEN:
    case IFNDEF_TOKEN: {
      Push_Conditional(IF_TRUE_COND);
      if (Skipping) {
        ConditionalStack[CondLevel].Cond_Type = SKIP_TIL_END_COND;
        return;
      }
      const int saved_directives = DirectivesEnabled;
      DirectivesEnabled = 0;
      const bool defined = Parse_Ifdef_Condition() != 0;
      DirectivesEnabled = saved_directives;
      // True when the branch must not run. For #ifndef with an unknown name both sides are false,
      // so the branch is read.
      if (defined != (word == IFDEF_TOKEN)) {
        ConditionalStack[CondLevel].Cond_Type = IF_FALSE_COND;
        skip_tokens(IF_FALSE_COND);
      }
      return;
    }
    case WHILE_TOKEN: {
      Push_Conditional(WHILE_COND);
      CondStackEntry& e = ConditionalStack[CondLevel];
      if (Skipping) {
        e.Cond_Type = SKIP_TIL_END_COND;
        return;
      }
      e.Loop_File_Name = Mem_Strdup(CurrentSource->name != nullptr ? CurrentSource->name : "");
      // This is the place just before the condition, to which end_of_while returns for each
      // further turn.
      e.Pos = CurrentSource->tell(CurrentSource);
      e.Line = CurrentSource->line;
      // Marks the condition as being read, so that end_of_while can refuse an #end reached from
      // inside it.
      e.Busy = 1;
      const bool run = is_true(parse_condition());
      e.Busy = 0;
      if (!run) {
        MEM_FREE(e.Loop_File_Name);
        e.Loop_File_Name = nullptr;
        // The loop never runs: its #end must pop the entry and not go back to the condition.
        e.Cond_Type = SKIP_TIL_END_COND;
        skip_tokens(SKIP_TIL_END_COND);
      }
      return;
    }
    case SWITCH_TOKEN:
      do_switch();
      return;
    case CASE_TOKEN:
    case RANGE_TOKEN:
      do_case(word == RANGE_TOKEN);
      return;
    case BREAK_TOKEN:
      do_break();
      return;
    case ELSE_TOKEN:
      do_else();
      return;
    case END_TOKEN:
      do_end();
      return;
    case MACRO_TOKEN:
      macro_definition();
      return;
    case SET_TOKEN:
      Check_Unofficial_Version(70);
      if (!Skipping) Parse_Declaration(DECLARE_SET);
      return;
    default:
      break;
  }
  // The directives below open or close no block, so in skipped text they can be dropped without
  // upsetting the nesting.
  if (Skipping) return;

  switch (word) {
    case INCLUDE_TOKEN: include_file(); return;
    case VERSION_TOKEN: parse_version(); return;
    case DECLARE_TOKEN: Parse_Declaration(DECLARE_GLOBAL); return;
    case LOCAL_TOKEN: Parse_Declaration(DECLARE_LOCAL); return;
    case UNDEF_TOKEN: parse_undef(); return;
    case DEBUG_TOKEN: case RENDER_TOKEN: case STATISTICS_TOKEN: case WARNING_TOKEN:
      message_directive(word);
      return;
    // Does not return, so control cannot fall into the next case.
    case ERROR_TOKEN: error_directive();
    case FOPEN_TOKEN: Open_User_File(); return;
    case FCLOSE_TOKEN: close_user_file(); return;
    case READ_TOKEN: parse_read(); return;
    case WRITE_TOKEN: parse_write(); return;
    // Directives are read inside any statement, so a default may change in the middle of one.
    case DEFAULT_TOKEN: Parse_Default_Block(); return;
    case INIT_SPLINE_TOKEN: Parse_Named_Spline(); return;
    case INIT_3D_SPLINE_TOKEN: Parse_Named_3D_Spline(); return;
    default: break;
  }
  // A macro name after # calls the macro, just as the bare name does.
  if (id == MACRO_ID_TOKEN) {
    invoke_macro(static_cast<Macro*>(CurrentToken.Data));
    return;
  }
  if (id == FLOAT_FUNCT_TOKEN) Expected_Error("object or directive.");
  // Any other word: the # is dropped and the word is the next token.
  Unget_Token();
}
