#pragma once
// String expressions and escape expansion.
char* Parse_String();
char* Parse_C_String();
void string_to_upper(char* text);
void string_to_lower(char* text);
// True when the current token can start a string expression.
bool Token_Starts_String();
