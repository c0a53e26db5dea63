#pragma once
// Symbol tables: reserved words (level 0), global identifiers (level 1) and one level for
// every include file and macro call.  Declarations and identifier values by kind.

constexpr int SYMBOL_TABLE_SIZE = 257;
constexpr int MAX_NUMBER_OF_TABLES = 100;

struct SymbolEntry {
  SymbolEntry* next;
  char* name;  // borrowed from ReservedWords in table 0, owned elsewhere
  void* data;
  int Token_Number;  // the identifier kind
  unsigned hash;     // the full name hash, compared before the names
};

struct SymbolTable {
  char* name;
  SymbolEntry* table[SYMBOL_TABLE_SIZE];
};

// A by-reference macro argument: the caller's kind slot and data slot.  The parameter that
// holds it and the links of the live references follow: when the caller's storage is freed
// while the call still runs (a local of a macro body that ends inside an argument list),
// the parameter is given a copy of the value instead of a reference to freed memory.
struct ParameterReference {
  int* NumberPtr;
  void** DataPtr;
  int* Owner_Kind;
  void** Owner_Data;
  ParameterReference* Next_Live;
  ParameterReference* Previous_Live;
};

extern SymbolTable* SymbolTables[MAX_NUMBER_OF_TABLES];
extern int SymbolTableLevel;
extern int Reserved_Words_Loaded;
// Set while a declaration reads its target, so an empty array element can be named.
extern int Allow_Uninitialized_Elements;
// The kind slot of the array element a value is being stored into: every element of an array
// has one kind, so a value of another kind is refused at every edition level.
extern int* Element_Kind_Slot;
struct Element_Store_Scope {
  explicit Element_Store_Scope(int* kind_slot) : saved(Element_Kind_Slot) { Element_Kind_Slot = kind_slot; }
  ~Element_Store_Scope() { Element_Kind_Slot = saved; }
  Element_Store_Scope(const Element_Store_Scope&) = delete;
  Element_Store_Scope& operator=(const Element_Store_Scope&) = delete;
  int* saved;
};

int Hash_Symbol_Name(const char* name);
// The 32-bit hash before the bucket is taken.
unsigned Full_Symbol_Hash(const char* name);
void Push_Symbol_Table(const char* name);
void Pop_Symbol_Table(int level);
void Free_Symbol_Tables();
SymbolEntry* Create_Symbol_Entry(int copy_name, const char* name, int kind);
SymbolEntry* Add_Symbol(int level, const char* name, int kind);
void Insert_Symbol(int level, SymbolEntry* entry);
SymbolEntry* Find_Symbol(int level, const char* name);
void Remove_Symbol(int level, const char* name);
void Init_Reserved_Words();

// Declaration statements: #declare (1), #local (2), #set (3), $ (4), % (5).
enum DeclarationKind { DECLARE_GLOBAL = 1, DECLARE_LOCAL = 2, DECLARE_SET = 3, DECLARE_DOLLAR = 4, DECLARE_PERCENT = 5 };
void Parse_Declaration(int kind);
int Parse_Declaration_Value(int old_kind, int* kind_slot, void** data_slot, int is_macro_argument,
                            int is_declaration);
void Check_Identifier_Redefinition(int old_kind, int* new_kind_slot, void* old_data);
// Storage that is being freed (a symbol entry, an array and its elements): a declaration
// whose target lies there drops its value instead of storing it, a macro parameter that
// refers there keeps a copy of the value, and a token waiting to be read again forgets it.
void Release_Identifier_Storage(const void* begin, const void* end);
// Forgets every live reference and pending declaration (the blocks are gone with the run).
void Reset_Identifier_Tracking();
// True when the rule refuses a value of new_kind in the slot that held old_kind.
bool Redefinition_Refused(int old_kind, const int* kind_slot, int new_kind);
void* Copy_Identifier_Data(void* data, int kind);
void Destroy_Identifier_Data(void* data, int kind);
// True for the identifier kinds a declaration may overwrite.
bool Is_Declarable_Kind(int token_id, int function_id);
