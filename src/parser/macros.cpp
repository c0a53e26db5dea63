/*
 * Parses macro definitions, runs macro calls and returns from them. A definition records where the
 * body starts in its source; the text itself is copied into the macro's cache at the first call,
 * or sooner through Cache_Macro_Text. A call reads its arguments in the caller's scope, saves the
 * caller's source in a new conditional entry, opens a symbol table for the parameters and then
 * puts a memory source over the cached text in the caller's place. The body's own closing #end
 * leads to return_from_macro, which undoes these steps from that same conditional entry.
 * Calls_Running ties the two halves together and keeps a macro from being redefined while a call
 * uses it.
 */
#include "parser/macros.h"

#include <cstdio>
#include <cstring>

#include "core/depth_limits.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/paths.h"
#include "parser/directives.h"
#include "parser/parse_error.h"
#include "parser/symbols.h"
#include "parser/tokenizer.h"

namespace {

constexpr const char* MEMORY_MACRO_NAME = "memory macro";

// Calls whose arguments are being read.
int calls_in_arguments = 0;

// Names already in use are accepted too, so a parameter may hide a declared identifier for the
// length of a call.
bool is_parameter_name_kind(int id, int function_id) {
  if (id == IDENTIFIER_TOKEN || id == PARAMETER_ID_TOKEN) return true;
  return Is_Declarable_Kind(id, function_id);
}

// Searches the include stack from the current source outwards, then the caller sources that
// running calls have set aside. Replays are skipped, since they all carry the same made-up name. A
// null result makes the reader open the file afresh.
InputSource* open_source_named(const char* name) {
  auto matches = [name](InputSource* s) {
    return s->handle != nullptr && s->name != nullptr && !Is_Memory_Source(s) && std::strcmp(s->name, name) == 0;
  };
  for (int i = IncludeDepth; i >= 0; i--)
    if (matches(&IncludeStack[i])) return &IncludeStack[i];
  for (int i = CondLevel; i > 0; i--) {
    CondStackEntry& e = ConditionalStack[i];
    if (e.Cond_Type == INVOKING_MACRO_COND && matches(&e.Saved_Source)) return &e.Saved_Source;
  }
  return nullptr;
}

// Reads the body bytes of a macro into its cache.
void read_macro_text(Macro* m) {
  const int length = m->Macro_End - m->Macro_File_Pos;
  if (length < 0) Fatal_Error("Unable to read #macro");
  // Macro_End lies just after the # of the closing #end, so three more bytes bring in "end" and
  // the fourth is the terminating zero. With a start of 100 and an end of 104 the length is 4:
  // seven bytes are read, such as " a #end", into a block of eight. The replay thus carries the
  // #end that finishes it.
  const size_t size = static_cast<size_t>(length) + 4;
  char* text = static_cast<char*>(MEM_CALLOC(size, 1, "macro text"));
  const size_t wanted = static_cast<size_t>(length) + 3;
  if (m->Memory_Base != nullptr) {
    const size_t available = std::strlen(m->Memory_Base);
    const size_t start = static_cast<size_t>(m->Macro_File_Pos);
    size_t n = 0;
    // A start beyond the text copies nothing and leaves the zeroed block as an empty string.
    if (start <= available) n = available - start < wanted ? available - start : wanted;
    std::memcpy(text, m->Memory_Base + start, n);
  } else if (InputSource* open = open_source_named(m->Macro_Filename)) {
    // The defining file is still open (the current source, an includer, or a caller whose
    // place a replay holds): read through it and put it back where it was.
    const int back = open->tell(open);
    if (open->seek(open, m->Macro_File_Pos) < 0) {
      MEM_FREE(text);
      Fatal_Error("Unable to seek to beginning of macro in #macro");
    }
    size_t n = 0;
    while (n < wanted) {
      const int c = open->get_char(open);
      if (c < 0) break;
      text[n++] = static_cast<char>(c);
    }
    if (n < static_cast<size_t>(length)) {
      MEM_FREE(text);
      Fatal_Error("Unable to read #macro");
    }
    // The parser goes on reading from this same source, so its position must be exactly what it
    // was before the body was fetched.
    if (back < 0 || open->seek(open, back) < 0) {
      MEM_FREE(text);
      Fatal_Error("Unable to seek to end of macro after #macro");
    }
  } else {
    FILE* f = Locate_File(m->Macro_Filename, "rb", "", "", nullptr, 1);
    if (f == nullptr) {
      MEM_FREE(text);
      Options.Stage = STAGE_INCLUDE_ERR;
      Fatal_Error("Cannot open macro file %s.\n", m->Macro_Filename);
    }
    if (std::fseek(f, m->Macro_File_Pos, SEEK_SET) != 0) {
      std::fclose(f);
      MEM_FREE(text);
      Fatal_Error("Unable to seek to beginning of macro in #macro");
    }
    const size_t n = std::fread(text, 1, wanted, f);
    std::fclose(f);
    if (n < static_cast<size_t>(length)) {
      MEM_FREE(text);
      Fatal_Error("Unable to read #macro");
    }
  }
  m->Cached_Text = text;
  m->Cached_Length = length;
  // From here Macro_End is a length and no longer a source position, so the body can't be read a
  // second time. The borrowed Memory_Base is dropped because the cache replaces it.
  m->Macro_End = length;
  m->Memory_Base = nullptr;
}

}  // namespace

void check_macro_version() {
  if (Options.LanguageVersion < 310)
    Fatal_Error("Macros require #version 3.1 but #version %4.2lf is set.\n", Options.LanguageVersion * 0.01);
}

void Cache_Macro_Text(Macro* m) {
  if (m->Cached_Text == nullptr) read_macro_text(m);
}

// Reads the name and the parameter list and stops right after the closing parenthesis. Macro_End
// isn't set here; it has to be known before the text is cached.
Macro* parse_macro_definition() {
  check_macro_version();
  const int saved = DirectivesEnabled;
  // With directives off, the name of an existing macro can arrive as a plain MACRO_ID_TOKEN, which
  // the redefinition branch needs.
  DirectivesEnabled = 0;
  Get_Token();
  if (CurrentToken.Token_Id == MACRO_ID_TOKEN) {
    auto* old = static_cast<Macro*>(CurrentToken.Data);
    // A running call keeps a pointer to this record in its conditional entry and still uses it on
    // return.
    if (old != nullptr && old->Calls_Running > 0)
      Fatal_Error("Cannot redefine macro %s while it is being called.", CurrentToken.Token_String);
    Remove_Symbol(1, CurrentToken.Token_String);
  } else if (CurrentToken.Token_Id != IDENTIFIER_TOKEN) {
    Expected_Token_Error(IDENTIFIER_TOKEN);
  }
  SymbolEntry* entry = Add_Symbol(1, CurrentToken.Token_String, MACRO_ID_TOKEN);
  auto* m = MEM_NEW(Macro, "macro");
  entry->data = m;
  m->Macro_Name = Mem_Strdup(CurrentToken.Token_String);
  m->Definition_Level = CurrentSource->unofficial_level;
  DirectivesEnabled = saved;

  Get_Token();
  if (CurrentToken.Token_Id != LEFT_PAREN_TOKEN) Expected_Token_Error(LEFT_PAREN_TOKEN);
  const int saved_params = DirectivesEnabled;
  DirectivesEnabled = 0;
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id == RIGHT_PAREN_TOKEN) break;
    if (!is_parameter_name_kind(CurrentToken.Token_Id, CurrentToken.Function_Id) ||
        (CurrentToken.Token_Id != IDENTIFIER_TOKEN && CurrentToken.NumberPtr == nullptr)) {
      DirectivesEnabled = saved_params;
      Expected_Error("identifier or expression.");
    }
    // The nineteenth name is stored when the count is 18; a twentieth finds it at 19 and is
    // refused.
    if (m->Num_Of_Pars >= MAX_PARAMETERS - 1) Fatal_Error("Too many parameters");
    m->Par_Name[m->Num_Of_Pars++] = Mem_Strdup(CurrentToken.Token_String);
    Get_Token();
    // Commas are optional: (A, B) and (A B) declare the same parameters.
    if (CurrentToken.Token_Id != COMMA_TOKEN) Unget_Token();
  }
  DirectivesEnabled = saved_params;
  // The ) has been read: the body starts right here.
  if (Is_Memory_Source(CurrentSource)) {
    // This pointer is borrowed from the running replay and is never freed through this macro. The
    // body has to be cached before that text goes away.
    m->Memory_Base = Memory_Source_Text(CurrentSource);
  }
  m->Macro_Filename = Mem_Strdup(CurrentSource->name != nullptr ? CurrentSource->name : "");
  m->Macro_File_Pos = CurrentSource->tell(CurrentSource);
  m->Macro_File_Line = CurrentSource->line;
  check_macro_version();
  return m;
}

void invoke_macro(Macro* m) {
  check_macro_version();
  // The call holds the macro from here on: an #undef or a new #macro of the same name in
  // its arguments would free the record while the call still needs it.
  m->Calls_Running++;
  Get_Token();
  if (CurrentToken.Token_Id != LEFT_PAREN_TOKEN) Expected_Token_Error(LEFT_PAREN_TOKEN);

  // A call in an argument is read (and run) before this call starts: only this count bounds
  // how deep such calls go.
  const Nesting_Guard in_arguments(calls_in_arguments, MAX_MACRO_ARGUMENT_NESTING, "Macro calls in macro arguments");
  // The entries stay out of the symbol tables until every argument is read. A parameter named like
  // a variable of the caller therefore can't hide it from later arguments.
  SymbolEntry* arguments[MAX_PARAMETERS] = {};
  for (int i = 0; i < m->Num_Of_Pars; i++) {
    SymbolEntry* entry = Create_Symbol_Entry(1, m->Par_Name[i], IDENTIFIER_TOKEN);
    arguments[i] = entry;
    if (!Parse_Declaration_Value(IDENTIFIER_TOKEN, &entry->Token_Number, &entry->data, 1, 0)) {
      // No table owns these entries yet, so they are freed by hand, including entry i, which got
      // no value. With three parameters and two arguments, i is 2 and the message says that 2 were
      // found.
      for (int j = 0; j <= i; j++) {
        Destroy_Identifier_Data(arguments[j]->data, arguments[j]->Token_Number);
        MEM_FREE(arguments[j]->name);
        MEM_FREE(arguments[j]);
      }
      Fatal_Error("Expected %d parameters but only %d found.", m->Num_Of_Pars, i);
    }
    Get_Token();
    if (CurrentToken.Token_Id != COMMA_TOKEN) Unget_Token();
  }
  Get_Token();
  // Surplus arguments end up here: for one parameter, M(1, 2) has its comma consumed and then
  // meets 2 instead of the parenthesis.
  if (CurrentToken.Token_Id != RIGHT_PAREN_TOKEN) {
    for (int j = 0; j < m->Num_Of_Pars; j++) {
      Destroy_Identifier_Data(arguments[j]->data, arguments[j]->Token_Number);
      MEM_FREE(arguments[j]->name);
      MEM_FREE(arguments[j]);
    }
    Expected_Token_Error(RIGHT_PAREN_TOKEN);
  }

  Push_Conditional(INVOKING_MACRO_COND);
  CondStackEntry& e = ConditionalStack[CondLevel];
  e.PMacro = m;
  e.Pos = CurrentSource->tell(CurrentSource);
  e.Line = CurrentSource->line;
  e.Return_File_Name = CurrentSource->name;
  e.Caller_Level = CurrentSource->unofficial_level;
  e.Include_Depth = IncludeDepth;

  Push_Symbol_Table(m->Macro_Name);
  for (int i = 0; i < m->Num_Of_Pars; i++) Insert_Symbol(SymbolTableLevel, arguments[i]);

  Cache_Macro_Text(m);

  // Everything the replay needs is made before the caller's source is swapped out, so
  // that a failure leaves either the caller or the replay in place, never half of each.
  InputSource replay = InputSource{};
  Init_Memory_Source(&replay, m->Cached_Text);
  replay.line = m->Macro_File_Line;
  replay.name = Mem_Strdup(MEMORY_MACRO_NAME);
  replay.read_mode = 0;
  // The body runs at the caller's edition level, not at the level of the source that defined it.
  replay.unofficial_level = e.Caller_Level;
  // The caller's source now lives in the conditional entry, where open_source_named can still find
  // it for another macro's body.
  e.Saved_Source = *CurrentSource;
  *CurrentSource = replay;
  Clear_End_Of_Source();
  check_macro_version();
}

// Restores the caller's source, line and edition level, then drops the parameter table. CondLevel
// isn't lowered here.
void return_from_macro() {
  check_macro_version();
  CondStackEntry& e = ConditionalStack[CondLevel];
  // Only the replay itself can end the call: an #end met in a file it included cannot.
  if (CurrentSource != &IncludeStack[e.Include_Depth] || !Is_Memory_Source(CurrentSource))
    Fatal_Error("Mis-matched '#end'.");
  CurrentSource->close(CurrentSource);
  if (CurrentSource->name != nullptr) MEM_FREE(CurrentSource->name);
  *CurrentSource = e.Saved_Source;
  // The handle has moved back to CurrentSource; clearing this copy leaves it with one holder.
  e.Saved_Source = InputSource{};
  UnofficialLevel = CurrentSource->unofficial_level;
  CurrentSource->line = e.Line;
  Clear_End_Of_Source();
  if (e.PMacro != nullptr) e.PMacro->Calls_Running--;
  e.Cond_Type = ROOT_COND;
  // Table 1 holds the macros and outlives every call, so it is never popped here.
  if (SymbolTableLevel > 1) {
    Pop_Symbol_Table(SymbolTableLevel);
    SymbolTableLevel--;
  }
}

void Destroy_Macro(Macro* m) {
  if (m == nullptr) return;
  if (m->Macro_Name != nullptr) MEM_FREE(m->Macro_Name);
  if (m->Macro_Filename != nullptr) MEM_FREE(m->Macro_Filename);
  // This visits all the slots, not just Num_Of_Pars, so unused ones must be null.
  for (char* name : m->Par_Name)
    if (name != nullptr) MEM_FREE(name);
  if (m->Cached_Text != nullptr) MEM_FREE(m->Cached_Text);
  MEM_FREE(m);
}
