#pragma once
// Parse errors: the echo of the last lines read and the error position, the expected-but-
// found errors and the parser's warnings.
void Where_Error();
[[noreturn]] void Expected_Error(const char* description);
[[noreturn]] void Expected_Token_Error(int token_id);
[[noreturn]] void Found_Instead_Error();
void Parse_Warning(int level, const char* text);
void Misplaced_Keyword_Warning(int found_id, int statement_id);
[[noreturn]] void Keyword_Context_Error(const char* keyword, const char* statement);
[[noreturn]] void Keyword_Conflict_Error(const char* keyword, const char* other);
void Compatibility_Note(int definitely);
