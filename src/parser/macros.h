#pragma once
// Macros: named pieces of scene text with parameters, replayed from a cached copy.
constexpr int MAX_PARAMETERS = 20;  // room for 19 names

struct Macro {
  char* Macro_Name;
  char* Macro_Filename;
  int Macro_File_Pos;      // just after the ) of the parameter list
  int Macro_File_Line;
  int Macro_End;           // just after the # of the closing #end; relative once cached
  int Num_Of_Pars;
  char* Par_Name[MAX_PARAMETERS];
  int Definition_Level;    // edition level of the defining source
  char* Cached_Text;       // body text, made at the first call
  char* Memory_Base;       // start of the replayed text the macro was defined in
  int Cached_Length;
  int Calls_Running;       // calls of this macro under way, from their arguments to the return
};

Macro* parse_macro_definition();
void invoke_macro(Macro* macro);
void return_from_macro();
void check_macro_version();
void Destroy_Macro(Macro* macro);
// Copies the body out of the defining text at once (a macro defined inside a replay).
void Cache_Macro_Text(Macro* macro);
