#include "parser/user_files.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/colour.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/vector.h"
#include "parser/arrays.h"
#include "parser/expressions.h"
#include "parser/parse_error.h"
#include "parser/reserved_words.h"
#include "parser/strings.h"
#include "parser/symbols.h"
#include "parser/tokenizer.h"

namespace {

struct Saved {
  int* flag;
  int value;
  Saved(int* f, int v) : flag(f), value(*f) { *f = v; }
  ~Saved() { *flag = value; }
  Saved(const Saved&) = delete;
  Saved& operator=(const Saved&) = delete;
};

void expect(int id) {
  Get_Token();
  if (CurrentToken.Token_Id != id) Expected_Token_Error(id);
}

// The file identifier after `(`, followed by an optional comma.
InputSource* parse_file_argument() {
  expect(LEFT_PAREN_TOKEN);
  Get_Token();
  if (CurrentToken.Token_Id != FILE_ID_TOKEN || CurrentToken.Data == nullptr) Expected_Token_Error(FILE_ID_TOKEN);
  auto* file = static_cast<InputSource*>(CurrentToken.Data);
  Get_Token();
  if (CurrentToken.Token_Id != COMMA_TOKEN) Unget_Token();
  return file;
}

// After an item or target: `,` continues (true), `)` ends (false).
bool comma_or_right_paren() {
  const Saved directives(&DirectivesEnabled, 0);
  Get_Token();
  if (CurrentToken.Token_Id == COMMA_TOKEN) return true;
  if (CurrentToken.Token_Id == RIGHT_PAREN_TOKEN) return false;
  Expected_Error("comma or right paren");
}

void write_text(InputSource* file, const char* text) {
  for (const char* p = text; *p != '\0'; p++) file->put_char(file, static_cast<unsigned char>(*p));
}

[[noreturn]] void write_error(const char* name) { Fatal_Error("Cannot write to user file %s.\n", name); }

// Closes a file and tells whether everything written to it reached the file: a full disk
// shows only when the buffered text is written out.
bool close_file(InputSource* file) {
  auto* f = static_cast<FILE*>(file->handle);
  if (f == nullptr) return true;
  file->handle = nullptr;
  const bool failed = !file->read_mode && std::ferror(f) != 0;
  return std::fclose(f) == 0 && !failed;
}

// The first written file that failed when its identifier went away.
std::string failed_file_name;

// Removes the identifier that holds this file (closing the file) and clears the end mark
// the file may have left in the tokenizer.
void remove_file_identifier(const InputSource* file) {
  Clear_End_Of_Source();
  for (int level = SymbolTableLevel; level >= 1; level--) {
    if (SymbolTables[level] == nullptr) continue;
    for (SymbolEntry* bucket : SymbolTables[level]->table) {
      for (SymbolEntry* e = bucket; e != nullptr; e = e->next) {
        if (e->Token_Number != FILE_ID_TOKEN || e->data != file) continue;
        const std::string name = e->name;  // freed with the entry
        Remove_Symbol(level, name.c_str());
        return;
      }
    }
  }
}

// A value read from a user file, held on the stack until it is stored.
struct UserValue {
  int kind;  // 0: the file had ended
  double numbers[5];
  std::string text;
};

double signed_number() { return Parse_Signed_Float_Constant(); }

// One value from the file, which is the current source meanwhile: literals only, no
// directives, macros or identifier lookups.  Returns false when the file had ended.
bool read_one_value(InputSource* file, UserValue* value) {
  InputSource* previous = CurrentSource;
  struct Restore {
    InputSource* source;
    ~Restore() {
      CurrentSource = source;
      CurrentToken.End_Of_File = 0;
      CurrentToken.Look_Ahead = 0;
      Clear_End_Of_Source();
      UnofficialLevel = source->unofficial_level;
    }
  } restore{previous};
  const Saved directives(&DirectivesEnabled, 0);
  const Saved literal_names(&Ifdef_Name_Mode, 1);
  // The source changes under the look-ahead: nothing read from the scene may be replayed here.
  CurrentToken.Look_Ahead = 0;
  CurrentToken.End_Of_File = 0;
  Clear_End_Of_Source();
  CurrentSource = file;

  Get_Token();
  const int id = CurrentToken.Token_Id;
  value->kind = 0;
  if (id == END_OF_FILE_TOKEN) return false;
  if ((id == FLOAT_FUNCT_TOKEN && CurrentToken.Function_Id == FLOAT_TOKEN) || id == DASH_TOKEN || id == PLUS_TOKEN) {
    Unget_Token();
    value->numbers[0] = signed_number();
    value->kind = FLOAT_ID_TOKEN;
  } else if (id == LEFT_ANGLE_TOKEN) {
    int count = 0;
    for (;;) {
      Get_Token();
      const int t = CurrentToken.Token_Id;
      if (t == RIGHT_ANGLE_TOKEN && count >= 2) break;
      if (t == COMMA_TOKEN && count > 0) continue;
      if (!((t == FLOAT_FUNCT_TOKEN && CurrentToken.Function_Id == FLOAT_TOKEN) || t == DASH_TOKEN || t == PLUS_TOKEN))
        Expected_Error("vector");
      if (count == 5) Fatal_Error("Vector data too long");
      Unget_Token();
      value->numbers[count++] = signed_number();
    }
    static constexpr int kinds[6] = {0, 0, UV_ID_TOKEN, VECTOR_ID_TOKEN, VECTOR_4D_ID_TOKEN, COLOUR_ID_TOKEN};
    value->kind = kinds[count];
  } else if (id == STRING_LITERAL_TOKEN) {
    value->text = CurrentToken.Token_String;
    value->kind = STRING_ID_TOKEN;
  } else {
    Expected_Error("float, vector, or string literal");
  }
  return true;
}

// Skips blanks and one optional comma after a value, character by character so that the
// next value stays in the file; true when nothing follows.
bool at_end_after_value(InputSource* file) {
  InputSource* previous = CurrentSource;
  CurrentSource = file;
  int c = Skip_Source_Spaces();
  if (c == ',') {
    Read_Source_Char();
    c = Skip_Source_Spaces();
  }
  CurrentSource = previous;
  Clear_End_Of_Source();
  return c == -1;
}

// Stores a value through the slots with the redefinition rule; the block is made only once
// the rule has passed, so a refused value leaves nothing behind.
void store_value(const UserValue& value, int old_kind, int* kind_slot, void** data_slot) {
  *kind_slot = value.kind;
  Check_Identifier_Redefinition(old_kind, kind_slot, *data_slot);
  *data_slot = nullptr;
  switch (value.kind) {
    case FLOAT_ID_TOKEN: {
      auto* d = MEM_NEW(double, "float");
      *d = value.numbers[0];
      *data_slot = d;
      break;
    }
    case UV_ID_TOKEN: {
      auto* uv = MEM_NEW(UV_Vector, "uv vector");
      (*uv)[0] = value.numbers[0];
      (*uv)[1] = value.numbers[1];
      *data_slot = uv;
      break;
    }
    case VECTOR_ID_TOKEN: {
      auto* v = MEM_NEW(Vector, "vector");
      Make_Vector(*v, value.numbers[0], value.numbers[1], value.numbers[2]);
      *data_slot = v;
      break;
    }
    case VECTOR_4D_ID_TOKEN: {
      auto* v = MEM_NEW(Vector_4D, "4d vector");
      for (int i = 0; i < 4; i++) (*v)[i] = value.numbers[i];
      *data_slot = v;
      break;
    }
    case COLOUR_ID_TOKEN: {
      auto* c = MEM_NEW(Colour, "colour");
      for (int i = 0; i < 5; i++) (*c)[i] = static_cast<float>(value.numbers[i]);
      *data_slot = c;
      break;
    }
    default:
      *data_slot = Mem_Strdup(value.text.c_str());
      break;
  }
}

bool is_read_target(int id, int function_id) {
  if ((id == FLOAT_FUNCT_TOKEN && function_id == FLOAT_ID_TOKEN) ||
      (id == VECTOR_FUNCT_TOKEN && function_id == VECTOR_ID_TOKEN))
    return true;
  switch (id) {
    case STRING_ID_TOKEN: case UV_ID_TOKEN: case VECTOR_4D_ID_TOKEN: case COLOUR_ID_TOKEN: case EMPTY_ARRAY_TOKEN:
      return true;
    default:
      return false;
  }
}

}  // namespace

void Destroy_User_File(InputSource* source) {
  if (source == nullptr) return;
  if (!close_file(source) && failed_file_name.empty() && source->name != nullptr) failed_file_name = source->name;
  source->handle = nullptr;
  if (source->name != nullptr) MEM_FREE(source->name);
  MEM_FREE(source);
}

void Open_User_File() {
  const Saved directives(&DirectivesEnabled, 0);
  Get_Token();
  if (CurrentToken.Token_Id != IDENTIFIER_TOKEN) Expected_Token_Error(IDENTIFIER_TOKEN);
  // The identifier owns the source from the start, so every way out frees it.
  SymbolEntry* entry = Add_Symbol(1, CurrentToken.Token_String, FILE_ID_TOKEN);
  auto* file = MEM_NEW(InputSource, "user file");
  Init_File_Source(file);
  file->unofficial_level = -1;
  entry->data = file;

  file->name = Parse_String();
  Get_Token();
  const int mode = CurrentToken.Token_Id;
  if (mode == WRITE_TOKEN || mode == APPEND_TOKEN) {
    // The file is written byte for byte on every platform; the scene itself is never a target.
    Refuse_Scene_Overwrite(file->name);
    file->handle = std::fopen(file->name, mode == WRITE_TOKEN ? "wb" : "ab");
  } else if (mode == READ_TOKEN) {
    file->handle = Locate_File(file->name, "rb", "", "", nullptr, 0);
    file->read_mode = 1;
  } else {
    Expected_Error("read or write");
  }
  if (file->handle == nullptr) Fatal_Error("Cannot open user file %s.\n", file->name);
  file->line = 0;
}

void Check_User_File_Writes() {
  if (failed_file_name.empty()) return;
  const std::string name = failed_file_name;
  failed_file_name.clear();
  write_error(name.c_str());
}

void close_user_file() {
  const Saved directives(&DirectivesEnabled, 0);
  Get_Token();
  if (CurrentToken.Token_Id != FILE_ID_TOKEN || CurrentToken.Data == nullptr) return;
  auto* file = static_cast<InputSource*>(CurrentToken.Data);
  const bool written = close_file(file);
  const std::string name = file->name != nullptr ? file->name : "";
  remove_file_identifier(file);
  if (!written) write_error(name.c_str());
}

void parse_write() {
  const Saved directives(&DirectivesEnabled, 0);
  InputSource* file = parse_file_argument();
  if (file->read_mode) Fatal_Error("Cannot write to a user file opened for reading.");
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id == RIGHT_PAREN_TOKEN) return;
    if (Token_Starts_String()) {
      Unget_Token();
      char* text = Parse_C_String();
      // The expanded text has its % signs doubled for the stream writers; the file gets
      // the text itself.
      std::string plain;
      for (const char* p = text; *p != '\0'; p++) {
        plain += *p;
        if (p[0] == '%' && p[1] == '%') p++;
      }
      MEM_FREE(text);
      write_text(file, plain.c_str());
    } else if (Token_Starts_Expression()) {
      Unget_Token();
      ExpressionValue value;
      const int width = Parse_Unknown_Vector(value);
      char text[5 * 40 + 8];
      switch (width) {
        case 1: std::snprintf(text, sizeof text, "%g", value[0]); break;
        case 2: std::snprintf(text, sizeof text, "<%g,%g> ", value[0], value[1]); break;
        case 3: std::snprintf(text, sizeof text, "<%g,%g,%g> ", value[0], value[1], value[2]); break;
        case 4: std::snprintf(text, sizeof text, "<%g,%g,%g,%g> ", value[0], value[1], value[2], value[3]); break;
        default:
          std::snprintf(text, sizeof text, "<%g,%g,%g,%g,%g> ", value[0], value[1], value[2], value[3], value[4]);
          break;
      }
      write_text(file, text);
    } else {
      Expected_Error("string or expression");
    }
    if (std::ferror(static_cast<FILE*>(file->handle))) write_error(file->name);
    if (!comma_or_right_paren()) return;
  }
}

void parse_read() {
  const Saved directives(&DirectivesEnabled, 0);
  InputSource* file = parse_file_argument();
  if (!file->read_mode) Fatal_Error("Cannot read from a user file opened for writing.");
  bool ended = false;
  for (;;) {
    {
      const Saved uninitialized(&Allow_Uninitialized_Elements, 1);
      Get_Token();
    }
    const int id = CurrentToken.Token_Id;
    if (id == RIGHT_PAREN_TOKEN) break;
    if (id == COMMA_TOKEN && ended) continue;
    if (id == IDENTIFIER_TOKEN) {
      if (!ended) {
        const std::string name = CurrentToken.Token_String;
        UserValue value;
        if (read_one_value(file, &value)) {
          // A new global entry, made only once its value has been read.
          SymbolEntry* e = Add_Symbol(1, name.c_str(), IDENTIFIER_TOKEN);
          store_value(value, IDENTIFIER_TOKEN, &e->Token_Number, &e->data);
          ended = at_end_after_value(file);
        } else {
          ended = true;
        }
      }
    } else if (CurrentToken.NumberPtr != nullptr && is_read_target(id, CurrentToken.Function_Id)) {
      if (!ended) {
        int* kind_slot = CurrentToken.NumberPtr;
        void** data_slot = CurrentToken.DataPtr;
        const bool element = Token_Is_Array_Element;
        UserValue value;
        if (read_one_value(file, &value)) {
          const Element_Store_Scope scope(element ? kind_slot : nullptr);
          store_value(value, *kind_slot, kind_slot, data_slot);
          ended = at_end_after_value(file);
        } else {
          ended = true;
        }
      }
    } else {
      Expected_Token_Error(IDENTIFIER_TOKEN);
    }
    if (!comma_or_right_paren()) break;
  }
  if (ended) remove_file_identifier(file);
}
