/*
 * Builds the messages for errors and warnings met while parsing. A fatal message is put together
 * in steps: Where_Error prints the last lines read and the position, the caller adds what was
 * expected, and Found_Instead_Error names the current token and ends the parse. CurrentToken must
 * therefore still be the offending token when these run. Warnings print in one go and let parsing
 * continue.
 */
#include "parser/parse_error.h"

#include <cstring>

#include "core/messages.h"
#include "core/options.h"
#include "core/scene_error_place.h"
#include "parser/reserved_words.h"
#include "parser/tokenizer.h"

namespace {

constexpr const char* ERROR_MARKER = " <----ERROR\n";

const char* token_file_name() { return CurrentToken.Filename != nullptr ? CurrentToken.Filename : ""; }

}  // namespace

// Without an open file there is no position to show, and the message goes on without one.
void Where_Error() {
  if (CurrentToken.Filename == nullptr) return;
  if (Echo.lines != nullptr) {
    // The marker stands right after the last character read; the buffer has room for it.
    char* line = Echo.lines[Echo.current];
    std::strcpy(line + Echo.position, ERROR_MARKER);
    // Echo.lines is a ring, and the line after the current one is the oldest. With 5 lines and
    // current at 2 the order is 3, 4, 0, 1, 2, so the marked line comes last. Slots not yet filled
    // are empty and skipped.
    for (int i = 1; i <= Echo.line_count; i++) {
      const char* text = Echo.lines[(Echo.current + i) % Echo.line_count];
      if (text[0] != '\0') Error_Text(text);
    }
    // Cuts the marker off again, leaving the line as it was read.
    line[Echo.position] = '\0';
  }
  // Token_Line_No counts from 0, the printed line from 1.
  Error_Info("\n%s:%d: error: ", token_file_name(), CurrentToken.Token_Line_No + 1);
  Note_Scene_Error_Place(token_file_name(), CurrentToken.Token_Line_No + 1, Echo.lines != nullptr ? Echo.position : 0);
}

void Found_Instead_Error() {
  Options.Stage = STAGE_FOUND_INSTEAD;
  // Function and colour words share one token id per group, so the word itself is in Function_Id.
  // No case needs a break, as Fatal_Error does not return.
  switch (CurrentToken.Token_Id) {
    case FLOAT_FUNCT_TOKEN:
      Fatal_Error(" float function '%s' found instead.\n", Token_Keyword_Text(CurrentToken.Function_Id));
    case VECTOR_FUNCT_TOKEN:
      Fatal_Error(" vector function '%s' found instead.\n", Token_Keyword_Text(CurrentToken.Function_Id));
    case COLOUR_KEY_TOKEN:
      Fatal_Error(" color keyword '%s' found instead.\n", Token_Keyword_Text(CurrentToken.Function_Id));
    case IDENTIFIER_TOKEN:
      Fatal_Error(" undeclared identifier '%s' found instead.\n", CurrentToken.Token_String);
    default:
      Fatal_Error(" %s found instead.\n", Token_Keyword_Text(CurrentToken.Token_Id));
  }
}

void Expected_Error(const char* description) {
  Where_Error();
  Error_Info("%s expected but", description);
  Found_Instead_Error();
}

void Expected_Token_Error(int token_id) { Expected_Error(Token_Keyword_Text(token_id)); }

// level is the lowest language version that gets the warning; 0 suits all of them.
void Parse_Warning(int level, const char* text) {
  if (Options.LanguageVersion < level) return;
  Warning(level, "%s:%d: warning: %s\n", token_file_name(), CurrentToken.Token_Line_No + 1, text);
}

void Misplaced_Keyword_Warning(int found_id, int statement_id) {
  Warning(150, "%s:%d: warning: Found %s that should be in %s statement.\n", token_file_name(),
          CurrentToken.Token_Line_No + 1, Token_Keyword_Text(found_id), Token_Keyword_Text(statement_id));
}

void Keyword_Context_Error(const char* keyword, const char* statement) {
  Fatal_Error("Keyword '%s' can only be used in a %s statement.", keyword, statement);
}

void Keyword_Conflict_Error(const char* keyword, const char* other) {
  Fatal_Error("Keyword '%s' cannot be used with %s.", keyword, other);
}

// The three calls print one running sentence; definitely chooses between "is not" and "may not
// be".
void Compatibility_Note(int definitely) {
  Warning(0, "Use of this syntax ");
  Warning(0, definitely ? "is not" : "may not be");
  Warning(0, " backwards compatable with earlier versions\n%s",
          "of Kelna. The #version directive or +MV switch will not help.\n\n");
}
