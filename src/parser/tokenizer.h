#pragma once
// The tokenizer and its input sources: the characters of the scene file, its include
// files, replayed macro bodies and user files become one stream of tokens.
#include "core/messages.h"
#include "parser/reserved_words.h"

// The current token; written only by the tokenizer.
struct Token {
  int Token_Id;       // the id after category mapping
  int Function_Id;    // the unmapped id (a function word's own id)
  int Token_Line_No;  // 0-based line in its source
  int Table_Index;    // symbol-table level where a user identifier was found
  char* Token_String; // always the token text buffer
  double Token_Float; // value of a number literal
  int Look_Ahead;     // set by Unget_Token
  int End_Of_File;    // the token stream has ended
  const char* Filename;
  void* Data;         // an identifier's value
  int* NumberPtr;     // where the identifier's kind is stored
  void** DataPtr;     // where the identifier's value is stored
};
extern Token CurrentToken;

constexpr int MAX_TOKEN_TEXT = 125;  // characters of token text
constexpr int TOKEN_BUFFER_SIZE = 128;
constexpr int MAX_INCLUDE_FILES = 32;

// One open character source: a file, or the text of a macro held in memory.
struct InputSource {
  void* handle;
  void (*close)(InputSource* source);
  int (*get_char)(InputSource* source);
  void (*unget_char)(InputSource* source, int c);
  void (*put_char)(InputSource* source, int c);
  int (*tell)(InputSource* source);
  int (*seek)(InputSource* source, int position);
  int line;
  int read_mode;         // a user file read with #read: its end ends the token stream
  char* name;            // owned copy, or "memory macro"
  int unofficial_level;  // edition level declared by #version (times 100), -1 when none
};

extern InputSource IncludeStack[MAX_INCLUDE_FILES];
extern int IncludeDepth;
extern InputSource* CurrentSource;

// Tokenizer flags shared with the directive handler, the macros and the function compiler.
extern int DirectivesEnabled;
extern int RawTokenMode;
extern int Skipping;
extern int Ifdef_Name_Mode;  // #ifdef/#ifndef read their name without lookup
extern long Total_Token_Count;  // tokens produced since the scene was opened

void Init_Tokenizer();
void Open_Scene_Input();
void Close_Scene_Input(int final);
void Get_Token();
void Unget_Token();
void Write_Token(int id);
// A place in the current source that a statement goes back to, to read a body once more.
struct SourcePosition {
  const InputSource* source;  // the source it was taken in
  int offset;
  int line;
};
SourcePosition Current_Source_Position();
// Seeks the current source back to the position; a token pushed back is dropped.
void Return_To_Source_Position(const SourcePosition& position);
// One remembered position, for a statement that is not read inside another re-read.
void Remember_File_Position();
void Restore_File_Position();
int Current_Unofficial_Version();
void Init_File_Source(InputSource* source);
// Skips the UTF-8 byte-order mark that editors may write at the very start of a scene or
// include file just opened; any other start is left as it is.
void Skip_Byte_Order_Mark(InputSource* source);
void Init_Memory_Source(InputSource* source, char* text);
bool Is_Memory_Source(const InputSource* source);
// The start of a memory source's text.
char* Memory_Source_Text(InputSource* source);
void Source_Printf(InputSource* source, const char* format, ...) KLN_PRINTF(2, 3);

// The value of a number token's text, as strtod reads it.
double Token_Number_Value(const char* text);

// The character layer (used by the directives that read raw text).
int Read_Source_Char();
void Unread_Source_Char(int c);
// Skips white space; returns the first other character (pushed back) or -1 at the end.
int Skip_Source_Spaces();
// Clears the end-of-source mark after a change of source or position.
void Clear_End_Of_Source();
// Ends the current echo line (a new source starts on a line of its own).
void Close_Echo_Line();

// The echo ring of recent source lines, read by Where_Error.
struct EchoRing {
  char** lines;
  int line_count;
  int width;
  int current;
  int position;
};
extern EchoRing Echo;
