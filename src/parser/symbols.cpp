/*
 * Keeps the parser's names in a stack of hash tables and carries out the declarations that give
 * them values. Level 0 holds the reserved words, level 1 the globals and higher levels the nested
 * scopes. A declaration finds or adds its entry, reads the value and stores it through pointers to
 * the entry's kind and data, which must stay in step because the kind decides how the data is
 * copied and destroyed. Since reading a value can free that very entry, pending targets and
 * macro-argument references are kept in lists, and storage is announced to
 * Release_Identifier_Storage before it is freed.
 */
#include "parser/symbols.h"

#include <cstdint>
#include <cstring>

#include "core/blend_map.h"
#include "core/camera.h"
#include "core/colour.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/spline.h"
#include "core/transform.h"
#include "core/vector.h"
#include "functions/function.h"
#include "parser/arrays.h"
#include "parser/atmosphere_statements.h"
#include "parser/bezier_patch_statement.h"
#include "parser/camera_statement.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/function_compiler.h"
#include "parser/interior_statement.h"
#include "parser/macros.h"
#include "parser/maps_statements.h"
#include "parser/media_statements.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/pigment_statements.h"
#include "parser/splines.h"
#include "parser/strings.h"
#include "parser/texture_statements.h"
#include "parser/tokenizer.h"
#include "parser/user_files.h"
#include "shading/atmosphere.h"
#include "shading/interior.h"
#include "shading/media.h"
#include "shading/normal.h"
#include "shading/pigment.h"
#include "shading/texture.h"
#include "shapes/trim_shape.h"

SymbolTable* SymbolTables[MAX_NUMBER_OF_TABLES];
// Index of the innermost table, or -1 when there is none.
int SymbolTableLevel = -1;
int Reserved_Words_Loaded = 0;
// Nonzero only while Parse_Declaration reads the name it will assign to, so an array element
// without a value is let through as a target but not inside the value.
int Allow_Uninitialized_Elements = 0;
// The kind slot Redefinition_Refused treats as an array element: a value stored there may not
// change its kind.
int* Element_Kind_Slot = nullptr;

namespace {

// The target of a declaration whose value is still being read.  Reading the value can free
// the target: the look-ahead past `#local D = 1` at the end of a macro body or include file
// ends that body or file and pops the table D lives in, and an #undef may run inside the
// value.  Whatever frees the storage marks the target gone, and the value is then dropped.
struct DeclarationTarget {
  // Both slots point into storage owned elsewhere, such as a symbol entry, and must not be
  // followed once `gone` is set.
  int* kind_slot;
  void** data_slot;
  bool gone;
  DeclarationTarget* outer;
};
// Innermost target first, linked through `outer`; nested declarations each add one.
DeclarationTarget* pending_targets = nullptr;
// Handed from Parse_Declaration to the Parse_Declaration_Value call it makes, and taken
// there before anything is read, so a declaration nested in the value never sees it.
DeclarationTarget* next_value_target = nullptr;

// Keeps a target on the pending list for exactly as long as this object lives. The list holds the
// address of the member, which is why copying is forbidden.
struct PendingTarget {
  DeclarationTarget target;
  // The old list head is saved as `outer` before the body replaces it.
  PendingTarget(int* kind_slot, void** data_slot) : target{kind_slot, data_slot, false, pending_targets} {
    pending_targets = &target;
  }
  ~PendingTarget() {
    // The list is searched instead of simply popped, because Reset_Identifier_Tracking may have
    // emptied it in the meantime; then nothing is found and nothing changes.
    for (DeclarationTarget** link = &pending_targets; *link != nullptr; link = &(*link)->outer)
      if (*link == &target) {
        *link = target.outer;
        break;
      }
    // A target that dies before its value was begun must not stay behind as a dangling pointer.
    if (next_value_target == &target) next_value_target = nullptr;
  }
  PendingTarget(const PendingTarget&) = delete;
  PendingTarget& operator=(const PendingTarget&) = delete;
};

// The range is half open: `end` itself lies outside. For a single entry, `entry` and `entry + 1`
// cover both its kind and its data slot.
bool within(const void* slot, const void* begin, const void* end) {
  const auto* p = static_cast<const char*>(slot);
  return p >= static_cast<const char*>(begin) && p < static_cast<const char*>(end);
}

// Head of a doubly linked list of the macro arguments that refer to a variable instead of holding
// a value. Release_Identifier_Storage walks it to find those whose variable is about to vanish.
ParameterReference* live_references = nullptr;

// The target slots are those of the variable; the owner slots are where the reference itself is
// stored, so that it can later be replaced there by a plain value. The new node goes to the front,
// and its Previous_Live is not written here, so MEM_NEW has to deliver it as null.
ParameterReference* make_reference(int* target_kind, void** target_data, int* owner_kind, void** owner_data) {
  auto* r = MEM_NEW(ParameterReference, "parameter");
  r->NumberPtr = target_kind;
  r->DataPtr = target_data;
  r->Owner_Kind = owner_kind;
  r->Owner_Data = owner_data;
  r->Next_Live = live_references;
  if (live_references != nullptr) live_references->Previous_Live = r;
  live_references = r;
  return r;
}

// A node without a predecessor moves the head only if it is the head. After the list was reset, an
// old reference can therefore still be destroyed: it leaves its neighbours and the new list stays
// untouched.
void unlink_reference(ParameterReference* r) {
  if (r->Previous_Live != nullptr) r->Previous_Live->Next_Live = r->Next_Live;
  else if (live_references == r) live_references = r->Next_Live;
  if (r->Next_Live != nullptr) r->Next_Live->Previous_Live = r->Previous_Live;
  r->Next_Live = r->Previous_Live = nullptr;
}

void free_entry(SymbolEntry* entry, int level) {
  // This must come before the data is destroyed, because references to this entry take a copy of
  // its value here.
  Release_Identifier_Storage(entry, entry + 1);
  Destroy_Identifier_Data(entry->data, entry->Token_Number);
  // Names at level 0 were not copied by Add_Symbol, so they are not freed either. Both places must
  // keep the same test.
  if (level != 0 && entry->name != nullptr) MEM_FREE(entry->name);
  MEM_FREE(entry);
}

// Copies the bytes only, so it fits just those types that own no further memory, such as a double
// or a vector.
template <class T>
T* copy_block(const void* data, const char* description) {
  T* copy = MEM_NEW(T, description);
  std::memcpy(copy, data, sizeof(T));
  return copy;
}

// These kinds are stored as a copy when an identifier is assigned to another, and passed by
// reference as a macro argument. Numbers, colours, strings and functions take other branches of
// Parse_Declaration_Value.
bool is_shared_kind(int id) {
  switch (id) {
    case CAMERA_ID_TOKEN: case COLOUR_MAP_ID_TOKEN: case FINISH_ID_TOKEN: case OBJECT_ID_TOKEN:
    case PIGMENT_ID_TOKEN: case TEXTURE_ID_TOKEN: case NORMAL_ID_TOKEN: case TRANSFORM_ID_TOKEN:
    case PIGMENT_MAP_ID_TOKEN: case NORMAL_MAP_ID_TOKEN: case SLOPE_MAP_ID_TOKEN: case TEXTURE_MAP_ID_TOKEN:
    case RAINBOW_ID_TOKEN: case FOG_ID_TOKEN: case SKY_SPHERE_ID_TOKEN: case MEDIA_ID_TOKEN: case DENSITY_ID_TOKEN:
    case INTERIOR_ID_TOKEN: case ARRAY_ID_TOKEN: case DENSITY_MAP_ID_TOKEN: case MATERIAL_ID_TOKEN:
    case SPLINE_ID_TOKEN:
      return true;
    default:
      return false;
  }
}

// Stores a value of a new kind through the slots, checking the redefinition rule.  A
// target freed while the value was read gets nothing: the value is dropped.
void store_value(const DeclarationTarget* target, int old_kind, int* kind_slot, void** data_slot, int new_kind,
                 void* value) {
  // A null target means the caller did not register one; the slots are then taken to be valid.
  if (target != nullptr && target->gone) {
    Destroy_Identifier_Data(value, new_kind);
    return;
  }
  // A refused value is freed before the error: nothing would own it afterwards.
  if (Redefinition_Refused(old_kind, kind_slot, new_kind)) Destroy_Identifier_Data(value, new_kind);
  // The old value lives until the new one is complete, so `#declare A = A + 1` can still read the
  // old A. It is remembered here because the check below frees it by its old kind, after the slot
  // already shows the new one.
  void* old_data = *data_slot;
  *kind_slot = new_kind;
  Check_Identifier_Redefinition(old_kind, kind_slot, old_data);
  *data_slot = value;
}


}  // namespace

// Doubles the hash and mixes in one character at a time, wrapping at 32 bits. For "ab", 97 comes
// first, then 194 xor 98 gives 160. An empty name hashes to 0.
unsigned Full_Symbol_Hash(const char* name) {
  uint32_t h = 0;
  for (const char* p = name; *p != '\0'; p++) {
    // Going through signed char gives the same hash whether plain char is signed or not: byte 233
    // enters as -23 on every platform.
    const int32_t c = static_cast<signed char>(*p);
    h = (h + h) ^ static_cast<uint32_t>(c);
  }
  return h;
}

// The bucket must be worked out as in Insert_Symbol and Find_Symbol, or Remove_Symbol would search
// the wrong chain.
int Hash_Symbol_Name(const char* name) { return static_cast<int>(Full_Symbol_Hash(name) % SYMBOL_TABLE_SIZE); }

void Push_Symbol_Table(const char* name) {
  // The last usable index is MAX_NUMBER_OF_TABLES - 1, so the test comes before the level is
  // raised and the table allocated.
  if (SymbolTableLevel >= MAX_NUMBER_OF_TABLES - 1) Fatal_Error("Too many nested symbol tables");
  auto* t = MEM_NEW(SymbolTable, "symbol table");
  t->name = Mem_Strdup(name != nullptr ? name : "");
  SymbolTables[++SymbolTableLevel] = t;
}

// Frees one table with its entries but leaves SymbolTableLevel alone; lowering it is up to the
// caller, as Free_Symbol_Tables does. A level out of range or already popped is ignored.
void Pop_Symbol_Table(int level) {
  if (level < 0 || level >= MAX_NUMBER_OF_TABLES) return;
  SymbolTable* t = SymbolTables[level];
  if (t == nullptr) return;
  // The slot is emptied first, so a lookup made while the entries are being destroyed finds no
  // table instead of half-freed entries.
  SymbolTables[level] = nullptr;
  for (SymbolEntry*& head : t->table) {
    while (head != nullptr) {
      SymbolEntry* next = head->next;
      free_entry(head, level);
      head = next;
    }
  }
  MEM_FREE(t->name);
  MEM_FREE(t);
}

void Free_Symbol_Tables() {
  // Tables go from the innermost outwards, and the level falls after each one until it is back at
  // -1.
  while (SymbolTableLevel >= 0) {
    Pop_Symbol_Table(SymbolTableLevel);
    SymbolTableLevel--;
  }
  Reserved_Words_Loaded = 0;
  // Arguments of a call cut short by a fatal error were in no table.
  live_references = nullptr;
}

// The entry is in no table until Insert_Symbol is called. Without `copy_name` it borrows the
// caller's string, which must then outlive it.
SymbolEntry* Create_Symbol_Entry(int copy_name, const char* name, int kind) {
  auto* e = MEM_NEW(SymbolEntry, "symbol table entry");
  e->name = copy_name ? Mem_Strdup(name) : const_cast<char*>(name);
  e->data = nullptr;
  e->Token_Number = kind;
  e->hash = Full_Symbol_Hash(name);
  return e;
}

SymbolEntry* Add_Symbol(int level, const char* name, int kind) {
  SymbolEntry* e = Create_Symbol_Entry(level != 0, name, kind);
  Insert_Symbol(level, e);
  return e;
}

// The entry goes to the front of its chain without a check for duplicates, so a newer entry hides
// an older one of the same name at that level. The table must already exist, as the level is not
// checked.
void Insert_Symbol(int level, SymbolEntry* entry) {
  SymbolTable* t = SymbolTables[level];
  const int bucket = static_cast<int>(entry->hash % SYMBOL_TABLE_SIZE);
  entry->next = t->table[bucket];
  t->table[bucket] = entry;
}

// Searches this one level only, and a level without a table simply yields null. Comparing the full
// hash first spares most string comparisons within a shared bucket.
SymbolEntry* Find_Symbol(int level, const char* name) {
  if (level < 0 || level > SymbolTableLevel || SymbolTables[level] == nullptr) return nullptr;
  const unsigned h = Full_Symbol_Hash(name);
  for (SymbolEntry* e = SymbolTables[level]->table[h % SYMBOL_TABLE_SIZE]; e != nullptr; e = e->next)
    if (e->hash == h && std::strcmp(e->name, name) == 0) return e;
  return nullptr;
}

// Removes the first match, which is the newest entry of that name. It is unlinked before it is
// freed, and a name that is not found is a fatal error.
void Remove_Symbol(int level, const char* name) {
  SymbolTable* t = (level >= 0 && level <= SymbolTableLevel) ? SymbolTables[level] : nullptr;
  if (t != nullptr) {
    SymbolEntry** link = &t->table[Hash_Symbol_Name(name)];
    for (; *link != nullptr; link = &(*link)->next) {
      if (std::strcmp((*link)->name, name) == 0) {
        SymbolEntry* e = *link;
        *link = e->next;
        free_entry(e, level);
        return;
      }
    }
  }
  Fatal_Error("Tried to free undefined symbol");
}

void Init_Reserved_Words() {
  // The tables must be empty at this point: the words are added to level 0 by number, and
  // Parse_Declaration expects the globals at level 1.
  Push_Symbol_Table("reserved words");
  for (const ReservedWord& row : ReservedWords) Add_Symbol(0, row.Token_Name, row.Token_Number);
  Push_Symbol_Table("global identifiers");
  Reserved_Words_Loaded = 1;
}

// Tells everything that points into the half-open range that the storage is about to go: pending
// declarations, live references and the current token. The storage must still be intact, because
// values are copied out of it.
void Release_Identifier_Storage(const void* begin, const void* end) {
  for (DeclarationTarget* t = pending_targets; t != nullptr; t = t->outer)
    if (within(t->kind_slot, begin, end) || within(t->data_slot, begin, end)) t->gone = true;
  for (ParameterReference* r = live_references; r != nullptr;) {
    // Taken now, since the node may be freed below.
    ParameterReference* next = r->Next_Live;
    if (within(r->NumberPtr, begin, end) || within(r->DataPtr, begin, end)) {
      // The parameter keeps the value it referred to.
      unlink_reference(r);
      // The owner slots change from a reference to a value of their own. An argument that referred
      // to a local holding 3 becomes a plain float 3, so the macro can go on using it after the
      // local is gone.
      const int kind = *r->NumberPtr;
      void* copy = Copy_Identifier_Data(*r->DataPtr, kind);
      *r->Owner_Kind = kind;
      *r->Owner_Data = copy;
      MEM_FREE(r);
    }
    r = next;
  }
  // Later code tests these pointers for null before it uses the token as an identifier, so they
  // must not be left dangling.
  if (within(CurrentToken.NumberPtr, begin, end) || within(CurrentToken.DataPtr, begin, end)) {
    CurrentToken.NumberPtr = nullptr;
    CurrentToken.DataPtr = nullptr;
    CurrentToken.Data = nullptr;
  }
}

// Forgets the lists without freeing or converting their nodes; whoever holds a node still has to
// free it.
void Reset_Identifier_Tracking() {
  live_references = nullptr;
  pending_targets = nullptr;
  next_value_target = nullptr;
}

// The float and vector function tokens stand for more than identifiers, so Function_Id has to
// confirm them. Splines are left out although they are a shared kind: Parse_Declaration admits
// them itself, after a version check.
bool Is_Declarable_Kind(int id, int function_id) {
  if ((id == FLOAT_FUNCT_TOKEN && function_id == FLOAT_ID_TOKEN) ||
      (id == VECTOR_FUNCT_TOKEN && function_id == VECTOR_ID_TOKEN))
    return true;
  switch (id) {
    case COLOUR_ID_TOKEN: case STRING_ID_TOKEN: case UV_ID_TOKEN: case VECTOR_4D_ID_TOKEN:
      return true;
    default:
      return is_shared_kind(id) && id != SPLINE_ID_TOKEN;
  }
}

// Finds or creates the slots for the name, expects `=`, and lets Parse_Declaration_Value fill
// them. A new local goes into the innermost table and a new `#declare` name into level 1, while a
// name that already exists is normally assigned where it was found.
void Parse_Declaration(int kind) {
  int target_level = kind == DECLARE_LOCAL || kind == DECLARE_PERCENT ? SymbolTableLevel : 1;
  const int saved = DirectivesEnabled;
  DirectivesEnabled = 0;
  if (kind == DECLARE_SET) {
    // #set only assigns: the name must already stand at some level.
    Get_Token();
    if (CurrentToken.Token_Id == IDENTIFIER_TOKEN) {
      // The directive state is put back before the error, so that it is not left switched off.
      DirectivesEnabled = saved;
      Fatal_Error("#set cannot assign to uninitialized identifier %s.\n", CurrentToken.Token_String);
    }
    Unget_Token();
  }
  Allow_Uninitialized_Elements = 1;
  Get_Token();
  Allow_Uninitialized_Elements = 0;
  DirectivesEnabled = saved;
  // An element belongs to its array wherever the array was found: it is assigned in place.
  const bool element = CurrentToken.NumberPtr != nullptr && Token_Is_Array_Element;

  const int id = CurrentToken.Token_Id;
  int* kind_slot = nullptr;
  void** data_slot = nullptr;
  int old_kind = IDENTIFIER_TOKEN;
  const bool local = kind == DECLARE_LOCAL || kind == DECLARE_PERCENT;

  // The entry joins its table before the value is read, with the kind IDENTIFIER_TOKEN and no
  // data. That kind tells the later checks that there is no old value to compare or free.
  auto add_new = [&]() {
    SymbolEntry* e = Add_Symbol(target_level, CurrentToken.Token_String, IDENTIFIER_TOKEN);
    kind_slot = &e->Token_Number;
    data_slot = &e->data;
    old_kind = IDENTIFIER_TOKEN;
  };

  if (id == IDENTIFIER_TOKEN) {
    if (kind == DECLARE_SET) Fatal_Error("#set cannot assign to uninitialized identifier %s.\n", CurrentToken.Token_String);
    add_new();
  } else if (CurrentToken.NumberPtr != nullptr &&
             (Is_Declarable_Kind(id, CurrentToken.Function_Id) || id == TRIMMED_BY_ID_TOKEN ||
              id == FUNCT_ID_TOKEN || id == SPLINE_ID_TOKEN || id == EMPTY_ARRAY_TOKEN)) {
    if (id == TRIMMED_BY_ID_TOKEN || id == FUNCT_ID_TOKEN || id == SPLINE_ID_TOKEN) Check_Unofficial_Version(30);
    // A local must not overwrite a name from another level. With A at level 1 and `#local A` at
    // level 3, a new A is added at level 3 and hides the global one. `#declare` has no such test,
    // so it assigns to whichever A the lookup found.
    if (local && CurrentToken.Table_Index != SymbolTableLevel && id != EMPTY_ARRAY_TOKEN && !element) {
      add_new();
    } else {
      kind_slot = CurrentToken.NumberPtr;
      data_slot = CurrentToken.DataPtr;
      // Read now, because the slot may be gone by the time the value is complete.
      old_kind = *kind_slot;
    }
  } else {
    Expected_Token_Error(IDENTIFIER_TOKEN);
  }

  // Registered before the next token is read, since any read from here on may free the slots.
  PendingTarget pending(kind_slot, data_slot);
  Get_Token();
  if (CurrentToken.Token_Id != EQUALS_TOKEN) Expected_Token_Error(EQUALS_TOKEN);
  const Element_Store_Scope scope(element ? kind_slot : nullptr);
  next_value_target = &pending.target;
  if (!Parse_Declaration_Value(old_kind, kind_slot, data_slot, 0, 1)) Expected_Error("RValue to declare");
}

// Reads one token, chooses the kind of value by it and stores the result; returns 1, or 0 with the
// slots untouched when nothing fits. The order of the tests matters: expressions come first, and
// the object reader gets only what no other branch claimed. For a macro argument, an identifier
// alone may be stored as a reference instead of a value.
int Parse_Declaration_Value(int old_kind, int* kind_slot, void** data_slot, int is_macro_argument,
                            int is_declaration) {
  const int saved = DirectivesEnabled;
  // Puts the directive state back on each way out, so the branches below may switch it off and
  // simply return.
  struct Restore {
    int value;
    ~Restore() { DirectivesEnabled = value; }
  } restore{saved};
  const DeclarationTarget* target = next_value_target;
  next_value_target = nullptr;

  Get_Token();
  // Copied because the look-ahead and the nested readers overwrite CurrentToken.
  const int id = CurrentToken.Token_Id;
  const int fid = CurrentToken.Function_Id;

  // Lone float, vector, uv and 4-D identifiers pass a macro argument by reference.
  const bool numeric_identifier = (id == FLOAT_FUNCT_TOKEN && fid == FLOAT_ID_TOKEN) ||
                                  (id == VECTOR_FUNCT_TOKEN && fid == VECTOR_ID_TOKEN) || id == UV_ID_TOKEN ||
                                  id == VECTOR_4D_ID_TOKEN;

  // A spline identifier followed by `(` is a spline call, not a copy of the spline.
  const bool spline_call = id == SPLINE_ID_TOKEN && CurrentToken.Data != nullptr && Skip_Source_Spaces() == '(';
  // A function identifier followed by `(` is a call of the function.
  const bool function_call = id == FUNCT_ID_TOKEN && CurrentToken.Data != nullptr && Skip_Source_Spaces() == '(';

  if (id == FLOAT_FUNCT_TOKEN || id == VECTOR_FUNCT_TOKEN || id == DASH_TOKEN || id == LEFT_ANGLE_TOKEN ||
      id == LEFT_PAREN_TOKEN || id == PLUS_TOKEN || id == U_TOKEN || id == V_TOKEN || id == UV_ID_TOKEN ||
      id == VECTOR_4D_ID_TOKEN || spline_call || function_call) {
    int* ref_kind = CurrentToken.NumberPtr;
    void** ref_data = CurrentToken.DataPtr;
    const int start_count = TokenCount;
    // Reading on past the identifier may end the body or file it lives in: then the
    // argument takes its value.
    const PendingTarget referenced(ref_kind, ref_data);
    Unget_Token();
    // The expression reader has to look one token past the end. With directives off, that look
    // does not run a following directive before this value is stored.
    DirectivesEnabled = 0;
    ExpressionValue value = {0, 0, 0, 0, 0};
    const int width = Parse_Unknown_Vector(value);
    if (is_macro_argument && numeric_identifier && ref_kind != nullptr && !referenced.target.gone) {
      // The identifier alone, then the separator: one more token read.
      const int read = TokenCount - start_count;
      if (read == 1 || read == -999) {
        *kind_slot = PARAMETER_ID_TOKEN;
        *data_slot = make_reference(ref_kind, ref_data, kind_slot, data_slot);
        return 1;
      }
    }
    void* block = nullptr;
    int new_kind = FLOAT_ID_TOKEN;
    // The number of components picks the kind: `<1, 2>` is stored as a uv vector and `<1, 2, 3>`
    // as a vector. What is left over becomes a colour, whose five parts are narrowed to float.
    switch (width) {
      case 1: {
        auto* d = MEM_NEW(double, "float");
        *d = value[0];
        block = d;
        new_kind = FLOAT_ID_TOKEN;
        break;
      }
      case 2: {
        auto* uv = MEM_NEW(UV_Vector, "uv vector");
        (*uv)[0] = value[0];
        (*uv)[1] = value[1];
        block = uv;
        new_kind = UV_ID_TOKEN;
        break;
      }
      case 3: {
        auto* v = MEM_NEW(Vector, "vector");
        Make_Vector(*v, value[0], value[1], value[2]);
        block = v;
        new_kind = VECTOR_ID_TOKEN;
        break;
      }
      case 4: {
        auto* v = MEM_NEW(Vector_4D, "4d vector");
        for (int i = 0; i < 4; i++) (*v)[i] = value[i];
        block = v;
        new_kind = VECTOR_4D_ID_TOKEN;
        break;
      }
      default: {
        auto* c = MEM_NEW(Colour, "colour");
        for (int i = 0; i < 5; i++) (*c)[i] = static_cast<float>(value[i]);
        block = c;
        new_kind = COLOUR_ID_TOKEN;
        break;
      }
    }
    // Done before the store and with directives still off. If this look-ahead frees the target,
    // store_value sees the mark and drops the value.
    if (is_declaration) Skip_Optional_Semicolon();
    store_value(target, old_kind, kind_slot, data_slot, new_kind, block);
    return 1;
  }

  if (id == COLOUR_KEY_TOKEN || id == COLOUR_TOKEN || id == COLOUR_ID_TOKEN) {
    Unget_Token();
    DirectivesEnabled = 0;
    auto* c = MEM_NEW(Colour, "colour");
    Parse_Colour(*c);
    if (is_declaration) Skip_Optional_Semicolon();
    store_value(target, old_kind, kind_slot, data_slot, COLOUR_ID_TOKEN, c);
    return 1;
  }

  if (is_shared_kind(id) && CurrentToken.DataPtr != nullptr) {
    // A reference spares the copy and lets the macro work on the caller's own variable. It holds
    // the address of the slots, not the data, so it still works after the variable is assigned
    // again.
    if (is_macro_argument) {
      *kind_slot = PARAMETER_ID_TOKEN;
      *data_slot = make_reference(CurrentToken.NumberPtr, CurrentToken.DataPtr, kind_slot, data_slot);
      return 1;
    }
    // Each name owns its value, so changing or freeing one later does not touch the other.
    void* copy = Copy_Identifier_Data(CurrentToken.Data, id);
    store_value(target, old_kind, kind_slot, data_slot, id, copy);
    return 1;
  }

  if (Token_Starts_String()) {
    Unget_Token();
    char* text = Parse_String();
    store_value(target, old_kind, kind_slot, data_slot, STRING_ID_TOKEN, text);
    return 1;
  }

  if (id == IDENTIFIER_TOKEN) {
    if (is_macro_argument) Fatal_Error("Cannot pass uninitialized identifier as macro parameter.\nInitialize first.\n");
    Fatal_Error("Cannot assign uninitialized identifier.\n");
  }

  // No branch of Destroy_Identifier_Data frees a function, so replacing or dropping this
  // identifier leaves the record alone.
  if (id == FUNCTION_TOKEN) {
    store_value(target, old_kind, kind_slot, data_slot, FUNCT_ID_TOKEN, Parse_Function());
    return 1;
  }
  // A function identifier alone names the same record: the function list owns every record.
  if (id == FUNCT_ID_TOKEN && CurrentToken.Data != nullptr && Skip_Source_Spaces() != '(') {
    store_value(target, old_kind, kind_slot, data_slot, FUNCT_ID_TOKEN, CurrentToken.Data);
    return 1;
  }
  if (id == ARRAY_TOKEN) {
    ArrayIdentifier* array = Parse_Array_Declare();
    store_value(target, old_kind, kind_slot, data_slot, ARRAY_ID_TOKEN, array);
    return 1;
  }
  if (id == SPLINE_TOKEN) {
    Check_Unofficial_Version(30);
    Expect_Open_Brace();
    Spline* spline = Parse_Spline();
    Expect_Close_Brace();
    store_value(target, old_kind, kind_slot, data_slot, SPLINE_ID_TOKEN, spline);
    return 1;
  }
  if (id == TRIMMED_BY_TOKEN) {
    Check_Unofficial_Version(30);
    store_value(target, old_kind, kind_slot, data_slot, TRIMMED_BY_ID_TOKEN, Parse_Trimmed_By());
    return 1;
  }
  if (id == CAMERA_TOKEN) {
    // The body changes a copy of the default, so settings it does not mention keep their default
    // values. Finish, pigment and normal below start the same way.
    Camera* camera = Copy_Camera(DefaultCamera);
    Parse_Camera_Body(&camera);
    store_value(target, old_kind, kind_slot, data_slot, CAMERA_ID_TOKEN, camera);
    return 1;
  }
  if (id == PIGMENT_MAP_TOKEN || id == NORMAL_MAP_TOKEN || id == SLOPE_MAP_TOKEN || id == TEXTURE_MAP_TOKEN ||
      id == DENSITY_MAP_TOKEN) {
    struct MapKind {
      int keyword, type, identifier;
    };
    static constexpr MapKind kinds[] = {{PIGMENT_MAP_TOKEN, PIGMENT_TYPE, PIGMENT_MAP_ID_TOKEN},
                                        {NORMAL_MAP_TOKEN, NORMAL_TYPE, NORMAL_MAP_ID_TOKEN},
                                        {SLOPE_MAP_TOKEN, SLOPE_TYPE, SLOPE_MAP_ID_TOKEN},
                                        {TEXTURE_MAP_TOKEN, TEXTURE_TYPE, TEXTURE_MAP_ID_TOKEN},
                                        {DENSITY_MAP_TOKEN, DENSITY_TYPE, DENSITY_MAP_ID_TOKEN}};
    // The keywords differ, so just one row matches and the map is parsed once, although the loop
    // runs on to the end.
    for (const MapKind& k : kinds) {
      if (k.keyword != id) continue;
      Blend_Map* map = Parse_Blend_Map(k.type, NO_PATTERN);
      store_value(target, old_kind, kind_slot, data_slot, k.identifier, map);
    }
    return 1;
  }
  if (id == COLOUR_MAP_TOKEN) {
    Blend_Map* map = Parse_Colour_Map();
    store_value(target, old_kind, kind_slot, data_slot, COLOUR_MAP_ID_TOKEN, map);
    return 1;
  }
  if (id == FINISH_TOKEN) {
    Finish* finish = Copy_Finish(DefaultTexture->finish);
    Parse_Finish_Body(&finish);
    store_value(target, old_kind, kind_slot, data_slot, FINISH_ID_TOKEN, finish);
    return 1;
  }
  if (id == PIGMENT_TOKEN) {
    Pigment* pigment = Copy_Pigment(DefaultTexture->pigment);
    Expect_Open_Brace();
    Parse_Pigment_Body(&pigment);
    Expect_Close_Brace();
    store_value(target, old_kind, kind_slot, data_slot, PIGMENT_ID_TOKEN, pigment);
    return 1;
  }
  if (id == NORMAL_TOKEN) {
    // The default texture may have no normal; then a fresh one is the starting point.
    Tnormal* normal = DefaultTexture->normal != nullptr ? Copy_Tnormal(DefaultTexture->normal) : Create_Tnormal();
    Expect_Open_Brace();
    Parse_Normal_Body(&normal);
    Expect_Close_Brace();
    store_value(target, old_kind, kind_slot, data_slot, NORMAL_ID_TOKEN, normal);
    return 1;
  }
  if (id == TEXTURE_TOKEN) {
    Expect_Open_Brace();
    Texture* texture = Parse_Texture_Body();
    Expect_Close_Brace();
    // Further texture blocks layer on top; directives stay off so the declaration ends here.
    const int saved_directives = DirectivesEnabled;
    DirectivesEnabled = 0;
    // Directives are on inside a layer's block but off for the token after it, which decides
    // whether another layer follows. The token that ends the loop belongs to the next statement
    // and is put back.
    for (;;) {
      Get_Token();
      if (CurrentToken.Token_Id != TEXTURE_TOKEN) break;
      DirectivesEnabled = saved_directives;
      Expect_Open_Brace();
      Texture* layer = Parse_Texture_Body();
      Expect_Close_Brace();
      Layer_Texture(&texture, layer);
      DirectivesEnabled = 0;
    }
    DirectivesEnabled = saved_directives;
    Unget_Token();
    store_value(target, old_kind, kind_slot, data_slot, TEXTURE_ID_TOKEN, texture);
    return 1;
  }
  if (id == FOG_TOKEN) {
    store_value(target, old_kind, kind_slot, data_slot, FOG_ID_TOKEN, Parse_Fog_Body());
    return 1;
  }
  if (id == RAINBOW_TOKEN) {
    store_value(target, old_kind, kind_slot, data_slot, RAINBOW_ID_TOKEN, Parse_Rainbow_Body());
    return 1;
  }
  if (id == SKY_SPHERE_TOKEN) {
    store_value(target, old_kind, kind_slot, data_slot, SKY_SPHERE_ID_TOKEN, Parse_Sky_Sphere_Body());
    return 1;
  }
  if (id == INTERIOR_TOKEN) {
    // Interior, media and density start from null, not from a copy of a default; their body
    // readers get the address of the pointer so that they can fill it in.
    Interior* interior = nullptr;
    Parse_Interior_Body(&interior);
    store_value(target, old_kind, kind_slot, data_slot, INTERIOR_ID_TOKEN, interior);
    return 1;
  }
  if (id == MEDIA_TOKEN) {
    Media* media = nullptr;
    Parse_Media_Body(&media);
    store_value(target, old_kind, kind_slot, data_slot, MEDIA_ID_TOKEN, media);
    return 1;
  }
  if (id == DENSITY_TOKEN) {
    Pigment* density = nullptr;
    Expect_Open_Brace();
    Parse_Density_Body(&density);
    Expect_Close_Brace();
    store_value(target, old_kind, kind_slot, data_slot, DENSITY_ID_TOKEN, density);
    return 1;
  }
  if (id == MATERIAL_TOKEN) {
    Material* material = Create_Material();
    Parse_Material_Body(material);
    store_value(target, old_kind, kind_slot, data_slot, MATERIAL_ID_TOKEN, material);
    return 1;
  }
  if (id == TRANSFORM_TOKEN) {
    Transform* transform = Parse_Transform_Block();
    store_value(target, old_kind, kind_slot, data_slot, TRANSFORM_ID_TOKEN, transform);
    return 1;
  }

  // Anything else is an object statement, or nothing this reader knows.
  Unget_Token();
  // Null means that the token started no object either. The 0 passed back lets Parse_Declaration
  // report the missing value.
  SceneObject* object = Parse_Any_Object();
  if (object == nullptr) return 0;
  store_value(target, old_kind, kind_slot, data_slot, OBJECT_ID_TOKEN, object);
  return 1;
}

// A first value and a value of the same kind are accepted. Otherwise an array element is refused
// at any version, while an ordinary name may change from float to string once the unofficial
// version is at least 1.
bool Redefinition_Refused(int old_kind, const int* kind_slot, int new_kind) {
  if (old_kind == IDENTIFIER_TOKEN || old_kind == EMPTY_ARRAY_TOKEN || new_kind == old_kind) return false;
  return kind_slot == Element_Kind_Slot || Current_Unofficial_Version() < 1;
}

// Expects the slot to hold the new kind already while the data slot still holds the old value. It
// frees that value if the change is allowed.
void Check_Identifier_Redefinition(int old_kind, int* new_kind_slot, void* old_data) {
  if (old_kind == IDENTIFIER_TOKEN || old_kind == EMPTY_ARRAY_TOKEN) return;
  if (Redefinition_Refused(old_kind, new_kind_slot, *new_kind_slot)) {
    // The old kind goes back into the slot before the error, because the data there is still the
    // old value and would otherwise be destroyed as the wrong kind.
    const int new_kind = *new_kind_slot;
    *new_kind_slot = old_kind;
    Fatal_Error("Attempted to redefine %s as %s.", Token_Keyword_Text(old_kind), Token_Keyword_Text(new_kind));
  }
  Destroy_Identifier_Data(old_data, old_kind);
}

// The result belongs to the caller, with functions as the exception. Null data gives null whatever
// the kind, and a kind without a case, such as a macro or an open file, is a fatal error.
void* Copy_Identifier_Data(void* data, int kind) {
  if (data == nullptr) return nullptr;
  switch (kind) {
    case FLOAT_ID_TOKEN: return copy_block<double>(data, "float");
    case VECTOR_ID_TOKEN: return copy_block<Vector>(data, "vector");
    case UV_ID_TOKEN: return copy_block<UV_Vector>(data, "uv vector");
    case VECTOR_4D_ID_TOKEN: return copy_block<Vector_4D>(data, "4d vector");
    case COLOUR_ID_TOKEN: return copy_block<Colour>(data, "colour");
    case STRING_ID_TOKEN: return Mem_Strdup(static_cast<const char*>(data));
    case CAMERA_ID_TOKEN: return Copy_Camera(static_cast<const Camera*>(data));
    case COLOUR_MAP_ID_TOKEN: case PIGMENT_MAP_ID_TOKEN: case NORMAL_MAP_ID_TOKEN: case SLOPE_MAP_ID_TOKEN:
    case TEXTURE_MAP_ID_TOKEN: case DENSITY_MAP_ID_TOKEN:
      return Copy_Blend_Map(static_cast<Blend_Map*>(data));
    case TRANSFORM_ID_TOKEN: return Copy_Transform(static_cast<const Transform*>(data));
    case OBJECT_ID_TOKEN: return Copy_Object(static_cast<SceneObject*>(data));
    case PIGMENT_ID_TOKEN: return Copy_Pigment(static_cast<const Pigment*>(data));
    case FINISH_ID_TOKEN: return Copy_Finish(static_cast<const Finish*>(data));
    case NORMAL_ID_TOKEN: return Copy_Tnormal(static_cast<const Tnormal*>(data));
    case TEXTURE_ID_TOKEN: return Copy_Textures(static_cast<Texture*>(data));
    case INTERIOR_ID_TOKEN: return Copy_Interior(static_cast<const Interior*>(data));
    case MATERIAL_ID_TOKEN: return Copy_Material(static_cast<const Material*>(data));
    case ARRAY_ID_TOKEN: return Copy_Array(static_cast<const ArrayIdentifier*>(data));
    case SPLINE_ID_TOKEN: return Copy_Spline(static_cast<const Spline*>(data));
    case FUNCT_ID_TOKEN: return data;  // owned by the function list
    case RAINBOW_ID_TOKEN: return Copy_Rainbow(static_cast<const Rainbow*>(data));
    case FOG_ID_TOKEN: return Copy_Fog(static_cast<const Fog*>(data));
    case MEDIA_ID_TOKEN: return Copy_Media(static_cast<const Media*>(data));
    case DENSITY_ID_TOKEN: return Copy_Pigment(static_cast<const Pigment*>(data));
    case SKY_SPHERE_ID_TOKEN: return Copy_Skysphere(static_cast<const Skysphere*>(data));
    default: Fatal_Error("Cannot copy identifier");
  }
}

// The kind must be the one the data was stored under, since it alone selects the destructor. Null
// data is ignored, so entries that never got a value can be passed too.
void Destroy_Identifier_Data(void* data, int kind) {
  if (data == nullptr) return;
  switch (kind) {
    // Each of these is one block with nothing else to release.
    case FLOAT_ID_TOKEN: case VECTOR_ID_TOKEN: case COLOUR_ID_TOKEN: case FINISH_ID_TOKEN:
    case TRANSFORM_ID_TOKEN: case STRING_ID_TOKEN: case UV_ID_TOKEN: case VECTOR_4D_ID_TOKEN:
      MEM_FREE(data);
      break;
    case PARAMETER_ID_TOKEN:
      // The reference leaves the live list before its memory goes. The variable it refers to is
      // not touched.
      unlink_reference(static_cast<ParameterReference*>(data));
      MEM_FREE(data);
      break;
    case MACRO_ID_TOKEN:
      Destroy_Macro(static_cast<Macro*>(data));
      break;
    case CAMERA_ID_TOKEN:
      Destroy_Camera(static_cast<Camera*>(data));
      break;
    case COLOUR_MAP_ID_TOKEN: case PIGMENT_MAP_ID_TOKEN: case NORMAL_MAP_ID_TOKEN: case SLOPE_MAP_ID_TOKEN:
    case TEXTURE_MAP_ID_TOKEN: case DENSITY_MAP_ID_TOKEN:
      Destroy_Blend_Map(static_cast<Blend_Map*>(data));
      break;
    case OBJECT_ID_TOKEN:
      Destroy_Object_List(static_cast<SceneObject*>(data));
      break;
    case PIGMENT_ID_TOKEN:
      Destroy_Pigment(static_cast<Pigment*>(data));
      break;
    case NORMAL_ID_TOKEN:
      Destroy_Tnormal(static_cast<Tnormal*>(data));
      break;
    case TEXTURE_ID_TOKEN:
      Destroy_Textures(static_cast<Texture*>(data));
      break;
    case INTERIOR_ID_TOKEN:
      Destroy_Interior(static_cast<Interior*>(data));
      break;
    case MATERIAL_ID_TOKEN:
      Destroy_Material(static_cast<Material*>(data));
      break;
    case ARRAY_ID_TOKEN:
      Destroy_Array(static_cast<ArrayIdentifier*>(data));
      break;
    case FILE_ID_TOKEN:
      Destroy_User_File(static_cast<InputSource*>(data));
      break;
    case SPLINE_ID_TOKEN:
      Destroy_Spline(static_cast<Spline*>(data));
      break;
    // The identifier is one of the shape's users, as every patch that holds it.
    case TRIMMED_BY_ID_TOKEN:
      Release_Trim(static_cast<TrimShape*>(data));
      break;
    case RAINBOW_ID_TOKEN:
      Destroy_Rainbow(static_cast<Rainbow*>(data));
      break;
    case FOG_ID_TOKEN:
      Destroy_Fog(static_cast<Fog*>(data));
      break;
    case MEDIA_ID_TOKEN:
      Destroy_Media(static_cast<Media*>(data));
      break;
    case DENSITY_ID_TOKEN:
      // A density is held as a Pigment, so both kinds share copy and destroy functions.
      Destroy_Pigment(static_cast<Pigment*>(data));
      break;
    case SKY_SPHERE_ID_TOKEN:
      Destroy_Skysphere(static_cast<Skysphere*>(data));
      break;
    // Kinds that own nothing end here, among them functions, whose records belong to the function
    // list.
    default:
      break;
  }
}
