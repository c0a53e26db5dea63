/*
 * Turns the characters of a stack of sources into tokens, one at a time, each left in the shared
 * CurrentToken. Characters come from CurrentSource through its function pointers, so files, macro
 * texts and buffered standard input read alike, and each is echoed into a ring of recent lines.
 * Get_Token picks a reader by the first character; that reader fills token_buffer and finishes
 * with Write_Token, while directives and macro calls run inside Get_Token's loop until a real
 * token appears. Open_Scene_Input must come before the first Get_Token, and Close_Scene_Input
 * releases what it set up.
 */
#include "parser/tokenizer.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/user_abort.h"
#include "parser/arrays.h"
#include "parser/directives.h"
#include "parser/image_statements.h"
#include "parser/macros.h"
#include "parser/nesting_checks.h"
#include "parser/parse_error.h"
#include "parser/symbols.h"
#include "parser/user_files.h"

// The one token of the parser. Its text points into token_buffer, so reading another token
// overwrites it, and a caller that needs the text for longer has to copy it.
Token CurrentToken;
// The entry at IncludeDepth is the one being read, and CurrentSource has to follow whenever the
// depth changes. A macro's replay takes over its caller's entry in place; the caller waits in
// Saved_Source of the conditional stack.
InputSource IncludeStack[MAX_INCLUDE_FILES];
int IncludeDepth = 0;
InputSource* CurrentSource = &IncludeStack[0];
// When 0, the characters #, $ and % come out as tokens and a macro's name is returned as
// MACRO_ID_TOKEN instead of being called.
int DirectivesEnabled = 1;
// When set, Token_Id keeps the exact id; otherwise Write_Token folds ranges of ids into one class
// and leaves the exact id in Function_Id.
int RawTokenMode = 0;
// While set, a name that is not in symbol table 0 is returned as a plain identifier without being
// looked up further.
int Skipping = 0;
// While set, every name comes back as IDENTIFIER_TOKEN, even one that symbol table 0 would turn
// into a keyword.
int Ifdef_Name_Mode = 0;
long Total_Token_Count = 0;
EchoRing Echo;

namespace {

char token_buffer[TOKEN_BUFFER_SIZE];
// The token keeps its own copy of its source's name: a source's name is freed when the
// source ends, while the token may still be reported.
char token_file_name[FILE_NAME_LENGTH];
// Cleared at every change of source, so the name is copied again only then.
bool token_file_name_valid = false;

void set_token_source() {
  CurrentToken.Token_Line_No = CurrentSource->line;
  if (CurrentSource->name == nullptr) {
    CurrentToken.Filename = nullptr;
    return;
  }
  // The second test covers a token whose Filename was reset to null, as on closing the scene,
  // although the copied name is still marked valid.
  if (!token_file_name_valid || CurrentToken.Filename != token_file_name) {
    std::snprintf(token_file_name, sizeof token_file_name, "%s", CurrentSource->name);
    token_file_name_valid = true;
  }
  CurrentToken.Filename = token_file_name;
}
// The end of a source is given in two steps: the first read past it sets this flag and returns a
// line end, and the next returns -1. Text without a final line feed thus ends its last token or
// comment like other lines.
bool end_of_source = false;
// Set when that final line end is pushed back; it is then handed out once more before the -1,
// without touching the source.
bool eof_newline_pending = false;
// The one position of Remember_File_Position.
SourcePosition remembered = {nullptr, 0, 0};

// ---- file sources ----

FILE* file_of(InputSource* s) { return static_cast<FILE*>(s->handle); }

// Only the parse thread reads a scene file: the stream lock is not needed per byte.
inline int read_byte(FILE* f) {
#if defined(_WIN32)
  return _getc_nolock(f);
#else
  return getc_unlocked(f);
#endif
}

void file_close(InputSource* s) {
  if (s->handle != nullptr) std::fclose(file_of(s));
  s->handle = nullptr;
}
int file_get_char(InputSource* s) {
  if (s->handle == nullptr) return -1;
  const int c = read_byte(file_of(s));
  return c == EOF ? -1 : c;
}
void file_unget_char(InputSource* s, int c) {
  if (s->handle != nullptr && c >= 0) std::ungetc(c, file_of(s));
}
void file_put_char(InputSource* s, int c) {
  if (s->handle != nullptr) std::putc(c, file_of(s));
}
int file_tell(InputSource* s) { return s->handle == nullptr ? -1 : static_cast<int>(std::ftell(file_of(s))); }
int file_seek(InputSource* s, int position) {
  if (s->handle == nullptr || position < 0) return -1;
  return std::fseek(file_of(s), position, SEEK_SET) == 0 ? 0 : -1;
}

// ---- memory sources: a macro's cached text ----

struct MemoryHandle {
  // Next character to read; it stays between start and the terminating NUL.
  char* cursor;
  char* start;
};

MemoryHandle* memory_of(InputSource* s) { return static_cast<MemoryHandle*>(s->handle); }

// Frees the handle alone. The text still belongs to whoever passed it to Init_Memory_Source, so
// one macro text can be replayed many times.
void memory_close(InputSource* s) {
  if (s->handle != nullptr) MEM_FREE(s->handle);
  s->handle = nullptr;
}
// The terminating NUL ends the text: reading past a macro's closing #end is an error,
// not an endless stream of NULs.
int memory_get_char(InputSource* s) {
  MemoryHandle* m = memory_of(s);
  if (m == nullptr || *m->cursor == '\0') return -1;
  // Through unsigned char, a byte such as 0xFF comes back as 255; as a signed char it would be -1
  // and look like the end.
  return static_cast<unsigned char>(*m->cursor++);
}
// Steps back without storing c, so only the character read last may be pushed back. After CR LF
// the cursor lands on the LF, which reads as one line end again.
void memory_unget_char(InputSource* s, int c) {
  MemoryHandle* m = memory_of(s);
  if (m != nullptr && c >= 0 && m->cursor > m->start) m->cursor--;
}
void memory_put_char(InputSource*, int) {}
int memory_tell(InputSource* s) {
  MemoryHandle* m = memory_of(s);
  return m == nullptr ? -1 : static_cast<int>(m->cursor - m->start);
}
int memory_seek(InputSource* s, int position) {
  MemoryHandle* m = memory_of(s);
  if (m == nullptr || position < 0) return -1;
  // Never past the end of the text.
  const int length = static_cast<int>(std::strlen(m->start));
  m->cursor = m->start + (position > length ? length : position);
  return 0;
}

// ---- a whole file held in memory: the scene read from standard input, which cannot seek ----

struct BufferHandle {
  unsigned char* data;
  size_t size;
  // Index of the next byte, from 0 to size; equal to size means the end.
  size_t position;
};

BufferHandle* buffer_of(InputSource* s) { return static_cast<BufferHandle*>(s->handle); }

// Unlike a memory source, this one owns its bytes and frees them with the handle.
void buffer_close(InputSource* s) {
  if (BufferHandle* b = buffer_of(s)) {
    if (b->data != nullptr) MEM_FREE(b->data);
    MEM_FREE(b);
  }
  s->handle = nullptr;
}
int buffer_get_char(InputSource* s) {
  BufferHandle* b = buffer_of(s);
  if (b == nullptr || b->position >= b->size) return -1;
  return b->data[b->position++];
}
void buffer_unget_char(InputSource* s, int c) {
  BufferHandle* b = buffer_of(s);
  if (b != nullptr && c >= 0 && b->position > 0) b->position--;
}
int buffer_tell(InputSource* s) {
  BufferHandle* b = buffer_of(s);
  return b == nullptr ? -1 : static_cast<int>(b->position);
}
int buffer_seek(InputSource* s, int position) {
  BufferHandle* b = buffer_of(s);
  if (b == nullptr || position < 0) return -1;
  // An offset past the end is cut to the end: with 100 bytes, seeking to 250 gives position 100
  // and the next read returns -1.
  b->position = static_cast<size_t>(position) > b->size ? b->size : static_cast<size_t>(position);
  return 0;
}

// Reads the whole stream into a source that can seek (for #while) and re-read (for macros).
void init_buffer_source(InputSource* s, FILE* f) {
  auto* b = MEM_NEW(BufferHandle, "file data");
  size_t capacity = 0;
  for (;;) {
    // Growing before the read keeps the requested count above zero; a request for zero bytes would
    // return 0 and be taken for the end. A stream of 100000 bytes fills 65536, doubles the buffer
    // to 131072, reads the other 34464 and stops at the next empty read.
    if (b->size == capacity) {
      capacity = capacity == 0 ? 65536 : capacity * 2;
      b->data = static_cast<unsigned char*>(MEM_REALLOC(b->data, capacity, "file data"));
    }
    const size_t n = std::fread(b->data + b->size, 1, capacity - b->size, f);
    if (n == 0) break;
    b->size += n;
  }
  // These replace the file functions set by Init_File_Source. The stream itself is not kept, so
  // closing this source does not close standard input.
  s->handle = b;
  s->close = buffer_close;
  s->get_char = buffer_get_char;
  s->unget_char = buffer_unget_char;
  s->put_char = [](InputSource*, int) {};
  s->tell = buffer_tell;
  s->seek = buffer_seek;
}

// ---- echo ring ----

void free_echo_ring() {
  if (Echo.lines != nullptr) {
    for (int i = 0; i < Echo.line_count; i++)
      if (Echo.lines[i] != nullptr) MEM_FREE(Echo.lines[i]);
    MEM_FREE(Echo.lines);
  }
  Echo.lines = nullptr;
  Echo.line_count = 0;
}

void alloc_echo_ring() {
  free_echo_ring();
  // Zero or negative options fall back to 5 lines of 180 characters. The count is stored in the
  // ring, as free_echo_ring needs the number that was really allocated.
  Echo.line_count = Options.Echo_Lines > 0 ? Options.Echo_Lines : 5;
  Echo.width = Options.Echo_Line_Width > 0 ? Options.Echo_Line_Width : 180;
  Echo.lines = MEM_NEW_ARRAY(char*, Echo.line_count, "echo buffer");
  // Room for a full line, the error marker and its terminator.
  for (int i = 0; i < Echo.line_count; i++)
    Echo.lines[i] = static_cast<char*>(MEM_CALLOC(static_cast<size_t>(Echo.width) + 16, 1, "echo buffer"));
  Echo.current = 0;
  Echo.position = 0;
}

// Set when the last character ended its echo line, so that pushing it back reopens it.
bool echo_wrapped = false;
char echo_oldest_first = '\0';  // first character of the ring line the new line replaced

void echo_next_line() {
  Echo.lines[Echo.current][Echo.position] = '\0';
  Echo.current = (Echo.current + 1) % Echo.line_count;
  Echo.position = 0;
  // Emptying the oldest line overwrites just its first byte, so this one saved character is enough
  // for echo_unchar to bring the whole line back.
  echo_oldest_first = Echo.lines[Echo.current][0];
  Echo.lines[Echo.current][0] = '\0';
}

inline void echo_char(int c) {
  if (Echo.lines == nullptr) return;
  // The ring's fields in locals: the stores of characters could otherwise be taken to change
  // them, and each read again after every store.
  char* line = Echo.lines[Echo.current];
  const int position = Echo.position + 1, width = Echo.width;
  line[position - 1] = static_cast<char>(c);
  line[position] = '\0';
  Echo.position = position;
  echo_wrapped = false;
  // A line may hold one character more than the width: at 180 the 181st goes to index 180 and its
  // NUL to 181, inside the 196 bytes allocated, before the ring moves on.
  if (position > width || c == '\n') {
    echo_next_line();
    echo_wrapped = true;
  }
}

void echo_unchar() {
  if (Echo.lines == nullptr) return;
  // The pushed-back character was the last of the previous line: restore the replaced line's first
  // character, step back, and find that line's length from its NUL, since its position was not
  // kept. The flag allows this for one character only.
  if (Echo.position == 0 && echo_wrapped) {
    echo_wrapped = false;
    Echo.lines[Echo.current][0] = echo_oldest_first;
    Echo.current = (Echo.current + Echo.line_count - 1) % Echo.line_count;
    Echo.position = static_cast<int>(std::strlen(Echo.lines[Echo.current]));
  }
  if (Echo.position == 0) return;
  Echo.lines[Echo.current][--Echo.position] = '\0';
}

// The next character of the current source, echoed; a line end stands for each CR LF, CR
// and for the end of the source.
[[gnu::always_inline]] inline int read_char() {
  if (eof_newline_pending) {
    eof_newline_pending = false;
    echo_char('\n');
    return '\n';
  }
  if (end_of_source) return -1;
  // A file's bytes straight from its stream, the commonest case, without the indirect call.
  int c = CurrentSource->get_char == file_get_char && CurrentSource->handle != nullptr
              ? read_byte(file_of(CurrentSource))
              : CurrentSource->get_char(CurrentSource);
  // The direct read returns EOF while the sources' own functions return -1; from here on there is
  // one value for the end.
  if (c == EOF) c = -1;
  if (c == '\r') {
    // Looks one character past the CR: an LF is swallowed as part of the same line end and
    // anything else goes back. An end is not pushed back, as the next read meets it again.
    const int d = CurrentSource->get_char(CurrentSource);
    if (d != '\n' && d != -1) CurrentSource->unget_char(CurrentSource, d);
    c = '\n';
  }
  if (c == -1) {
    end_of_source = true;
    echo_char('\n');
    return '\n';
  }
  echo_char(c);
  return c;
}

// ---- lexer helpers ----

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// To be called once by whoever consumes a line end for good. One that is pushed back is counted
// when it is read again, so counting it earlier would shift every later line number.
void count_line() {
  CurrentSource->line++;
  Win_Test_Abort(0);
}

// Keeps the buffer terminated after each character, so a reader can stop at any point. The limit
// applies to names and numbers as well as strings.
void store_char(int& length, int c) {
  if (length >= MAX_TOKEN_TEXT) Fatal_Error("String too long.");
  token_buffer[length++] = static_cast<char>(c);
  token_buffer[length] = '\0';
}

// Notes file and line before the rest is read, so that an error inside a long string is reported
// where the string starts. Write_Token notes them again when the token is complete.
void begin_token() {
  token_buffer[0] = '\0';
  set_token_source();
}

void skip_line_comment() {
  for (;;) {
    const int c = read_char();
    if (c == -1) break;
    if (c == '\n') {
      count_line();
      break;
    }
  }
  Win_Test_Abort(0);
}

void skip_block_comment() {
  int depth = 1;
  int previous = 0;
  while (depth > 0) {
    const int c = read_char();
    if (c == -1) Fatal_Error("No */ closing comment found.");
    if (c == '\n') count_line();
    if (previous == '/' && c == '*') {
      depth++;
      previous = 0;
      continue;
    }
    if (previous == '*' && c == '/') {
      depth--;
      previous = 0;
      continue;
    }
    previous = c;
  }
}

void read_string_literal() {
  begin_token();
  int length = 0;
  for (;;) {
    int c = read_char();
    if (c == -1) Fatal_Error("No end quote for string.");
    if (c == '"') break;
    if (c == '\n') count_line();
    if (c == '\\') {
      const int d = read_char();
      if (d == -1) Fatal_Error("No end quote for string.");
      if (d == '\n' || d == '\r') Fatal_Error("Unterminated string literal.");
      if (d == '"' || d == '\\') {
        store_char(length, d);
      } else {
        store_char(length, '\\');
        store_char(length, d);
      }
      continue;
    }
    store_char(length, c);
  }
  Write_Token(STRING_LITERAL_TOKEN);
}

// A number: digits, fraction and exponent.  "-" is an operator, never a sign here.
void read_number(int first) {
  begin_token();
  int length = 0;
  int c = first;
  // "1.5e-3" passes through all four states. A character that does not fit the state ends the
  // number and is pushed back, so "1.2.3" gives 1.2 and then 0.3.
  enum { INTEGER, FRACTION, EXPONENT_SIGN, EXPONENT } state = INTEGER;
  // A point starts a number only if a digit follows: ".5" is stored as "0.5", while ".x" gives
  // PERIOD_TOKEN and leaves the x to be read next.
  if (c == '.') {
    const int d = read_char();
    if (d == -1) Fatal_Error("Unexpected end of file.");
    if (!is_digit(d)) {
      Unread_Source_Char(d);
      store_char(length, '.');
      Write_Token(PERIOD_TOKEN);
      return;
    }
    store_char(length, '0');
    store_char(length, '.');
    store_char(length, d);
    state = FRACTION;
  } else {
    store_char(length, c);
  }
  for (;;) {
    c = read_char();
    if (c == -1) break;
    if (state == INTEGER) {
      if (is_digit(c)) store_char(length, c);
      else if (c == '.') { store_char(length, c); state = FRACTION; }
      else if (c == 'e' || c == 'E') { store_char(length, c); state = EXPONENT_SIGN; }
      else break;
    } else if (state == FRACTION) {
      if (is_digit(c)) store_char(length, c);
      else if (c == 'e' || c == 'E') { store_char(length, c); state = EXPONENT_SIGN; }
      else break;
    } else if (state == EXPONENT_SIGN) {
      // A sign is accepted only directly after the e; from then on a + or - ends the number and
      // becomes an operator.
      if (is_digit(c) || c == '+' || c == '-') { store_char(length, c); state = EXPONENT; }
      else break;
    } else {
      if (is_digit(c)) store_char(length, c);
      else break;
    }
  }
  if (c != -1) Unread_Source_Char(c);
  CurrentToken.Token_Float = Token_Number_Value(token_buffer);
  Write_Token(FLOAT_TOKEN);
}

// An identifier or keyword; returns false when no token results (a macro was called).
bool read_identifier(int first) {
  begin_token();
  int length = 0;
  store_char(length, first);
  for (;;) {
    const int c = read_char();
    if (c == -1) break;
    if (is_letter(c) || is_digit(c)) {
      store_char(length, c);
      continue;
    }
    Unread_Source_Char(c);
    break;
  }
  CurrentToken.Data = nullptr;
  // Tested before any lookup, so that the name itself is delivered, whether or not it is declared.
  if (Ifdef_Name_Mode) {
    Write_Token(IDENTIFIER_TOKEN);
    return true;
  }
  // Level 0 goes first, so a declared name cannot hide a word found there, and it is searched
  // while skipping too. A level of -1 means that there are no tables yet.
  if (SymbolTableLevel >= 0) {
    if (SymbolEntry* word = Find_Symbol(0, token_buffer)) {
      Write_Token(word->Token_Number);
      return true;
    }
  }
  // Must come before the search of the other levels: there, a name in skipped text could call a
  // macro or have its subscripts read.
  if (Skipping) {
    Write_Token(IDENTIFIER_TOKEN);
    return true;
  }
  // Innermost level first, so a local name hides one of the same spelling further out.
  for (int level = SymbolTableLevel; level >= 1; level--) {
    SymbolEntry* entry = Find_Symbol(level, token_buffer);
    if (entry == nullptr) continue;
    if (entry->Token_Number == MACRO_ID_TOKEN) {
      if (DirectivesEnabled) {
        invoke_macro(static_cast<Macro*>(entry->data));
        // No token yet: Get_Token's loop goes on and takes the next one from whatever source is
        // current after the call.
        return false;
      }
      Write_Token(MACRO_ID_TOKEN);
      CurrentToken.Data = entry->data;
      CurrentToken.Table_Index = level;
      return true;
    }
    int* kind_slot = &entry->Token_Number;
    void** data_slot = &entry->data;
    // A parameter passed on to another macro forms a chain, such as B to A to x. Following it to
    // the end makes the token carry the slots of x itself, so that an assignment through them
    // reaches the variable.
    while (*kind_slot == PARAMETER_ID_TOKEN) {
      auto* reference = static_cast<ParameterReference*>(*data_slot);
      kind_slot = reference->NumberPtr;
      data_slot = reference->DataPtr;
    }
    Token_Is_Array_Element = false;
    if (*kind_slot == ARRAY_ID_TOKEN) {
      // The subscripts are read as tokens of their own; the token keeps the array's name.
      char name[TOKEN_BUFFER_SIZE];
      std::memcpy(name, token_buffer, sizeof name);
      const bool element = Parse_Array_Subscripts(&kind_slot, &data_slot);
      std::memcpy(token_buffer, name, sizeof name);
      // Set only now: identifiers inside the subscripts come through this same function and change
      // the flag.
      Token_Is_Array_Element = element;
    }
    Write_Token(*kind_slot);
    // The slots go in after Write_Token, which clears them along with Data.
    CurrentToken.NumberPtr = kind_slot;
    CurrentToken.DataPtr = data_slot;
    CurrentToken.Data = *data_slot;
    CurrentToken.Table_Index = level;
    return true;
  }
  Write_Token(IDENTIFIER_TOKEN);
  return true;
}

// A declaration carried out while an identifier token waited as the next token may have
// replaced its value (and, with an edition, its kind): read both again through the slots.
void refresh_waiting_identifier() {
  // Without slots the waiting token is not a variable found in the tables, and there is nothing to
  // read again.
  if (CurrentToken.NumberPtr == nullptr || CurrentToken.DataPtr == nullptr) return;
  const int kind = *CurrentToken.NumberPtr;
  CurrentToken.Data = *CurrentToken.DataPtr;
  if (RawTokenMode) {
    CurrentToken.Token_Id = kind;
    return;
  }
  CurrentToken.Function_Id = kind;
  // The same folding of id ranges as in Write_Token; the two have to agree, or a refreshed token
  // would be classed differently from a fresh one.
  CurrentToken.Token_Id = kind < FLOAT_FUNCT_TOKEN    ? FLOAT_FUNCT_TOKEN
                          : kind < VECTOR_FUNCT_TOKEN ? VECTOR_FUNCT_TOKEN
                          : kind < COLOUR_KEY_TOKEN   ? COLOUR_KEY_TOKEN
                                                      : kind;
}

// Checks for a stop request and prints a progress dot once per 1000 tokens. The column starts at
// 10, so the first row gets 69 dots and later rows 79.
void count_token() {
  Total_Token_Count++;
  if (++TokenCount < 1000) return;
  TokenCount = 0;
  Win_Test_Abort(0);
  Check_User_Abort(0);
  Status_Info(".");
  if (++ProgressDotColumn > 78) {
    ProgressDotColumn = 0;
    Status_Info("\n");
  }
}

// The end of a source: true when the token stream ends here.
bool end_of_current_source() {
  // A source in read_mode is not popped here: it stays open on the stack and its end is reported
  // as a token.
  if (CurrentSource->read_mode) {
    Write_Token(END_OF_FILE_TOKEN);
    CurrentToken.End_Of_File = 1;
    return true;
  }
  if (Is_Memory_Source(CurrentSource))
    Fatal_Error("End of macro text reached without its #end.");
  if (IncludeDepth == 0) {
    if (CondLevel != 0) Fatal_Error("End of file reached but #end expected.");
    Write_Token(END_OF_FILE_TOKEN);
    CurrentToken.End_Of_File = 1;
    Status_Info("\n");
    return true;
  }
  CurrentSource->close(CurrentSource);
  // Drops the innermost symbol table, which goes with the included file; level 1 is kept, so its
  // names outlive the file.
  if (SymbolTableLevel > 1) {
    Pop_Symbol_Table(SymbolTableLevel);
    SymbolTableLevel--;
  }
  // Without this the including source would seem to be at its end too, and its next read would
  // return -1.
  Clear_End_Of_Source();
  if (CurrentSource->name != nullptr) MEM_FREE(CurrentSource->name);
  CurrentSource->name = nullptr;
  IncludeDepth--;
  CurrentSource = &IncludeStack[IncludeDepth];
  // The level belongs to the source, so the includer gets back its own, whatever the included file
  // had set.
  UnofficialLevel = CurrentSource->unofficial_level;
  return false;
}

void free_source(InputSource* s) {
  if (s->close != nullptr) s->close(s);
  s->handle = nullptr;
  if (s->name != nullptr) MEM_FREE(s->name);
  s->name = nullptr;
}

}  // namespace

// "12.50" becomes digits 1250 and scale -2, hence 1250 / 100 = 12.5; "0.001e5" becomes digits 1
// and scale -3 + 5 = 2, hence 100. Whatever does not fit this exact path is left to strtod.
double Token_Number_Value(const char* text) {
  // Digits, an optional fraction and an optional exponent with digits: when the digits make
  // an integer below 2^53 and the power of ten is at most 22, both are exact doubles and one
  // multiplication or division rounds the value correctly, which is what strtod gives.
  static constexpr double POWERS[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = text;
  uint64_t digits = 0;
  int significant = 0, scale = 0;
  bool any = false;
  for (; *p >= '0' && *p <= '9'; p++, any = true) {
    // Leading zeros do not count as significant, so "0.00125" has three digits and scale -5.
    if (digits != 0 || *p != '0') significant++;
    digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    // Nineteen decimal digits always fit in 64 bits, but a twentieth may wrap around; the value in
    // digits is dropped in that case.
    if (significant > 19) return std::strtod(text, nullptr);
  }
  if (*p == '.') {
    for (p++; *p >= '0' && *p <= '9'; p++, any = true) {
      if (digits != 0 || *p != '0') significant++;
      digits = digits * 10 + static_cast<uint64_t>(*p - '0');
      scale--;
      if (significant > 19) return std::strtod(text, nullptr);
    }
  }
  if (!any) return std::strtod(text, nullptr);
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+') q++;
    // An e without digits, as in "2e", is left to strtod, which takes the 2 and ignores the rest.
    if (!(*q >= '0' && *q <= '9')) return std::strtod(text, nullptr);
    int exponent = 0;
    for (; *q >= '0' && *q <= '9'; q++) {
      exponent = exponent * 10 + (*q - '0');
      // The limit is far beyond the exact range and keeps a long run of exponent digits from
      // overflowing the int.
      if (exponent > 1000) return std::strtod(text, nullptr);
    }
    scale += negative ? -exponent : exponent;
    p = q;
  }
  if (*p != '\0' || digits > (uint64_t{1} << 53) || scale < -22 || scale > 22) return std::strtod(text, nullptr);
  const double value = static_cast<double>(digits);
  // Negative scales divide, because 0.01 and its like are not exact doubles while 100 is;
  // multiplying by them would round twice.
  return scale < 0 ? value / POWERS[-scale] : value * POWERS[scale];
}

// ---- character layer ----

int Read_Source_Char() { return read_char(); }

// Takes back the character read last, in the echo and in the source alike; a -1 is ignored, so
// callers may pass on what they read.
void Unread_Source_Char(int c) {
  if (c < 0) return;
  echo_unchar();
  if (end_of_source) {
    // The line feed that stands for the end of the source.
    eof_newline_pending = true;
    return;
  }
  CurrentSource->unget_char(CurrentSource, c);
}

// Returns the next character that is not a space but leaves it in the source, so the caller reads
// it again; line ends on the way are counted. Returns -1 at the end.
int Skip_Source_Spaces() {
  for (;;) {
    const int c = read_char();
    if (c == -1) return -1;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
      if (c == '\n') count_line();
      continue;
    }
    Unread_Source_Char(c);
    return c;
  }
}

// Has to follow every change of the current source and every seek: the flags describe the source
// as it was, and a stale end would cut off text still to be read.
void Clear_End_Of_Source() {
  token_file_name_valid = false;
  end_of_source = false;
  eof_newline_pending = false;
}

void Close_Echo_Line() {
  // An empty line is not closed, as that would use up a line of the ring and lose the oldest one
  // for nothing.
  if (Echo.lines != nullptr && Echo.position > 0) echo_next_line();
}

// ---- sources ----

void Init_File_Source(InputSource* s) {
  // The caller sets the handle afterwards. Until then reads give -1, writes do nothing and a seek
  // fails.
  s->handle = nullptr;
  s->close = file_close;
  s->get_char = file_get_char;
  s->unget_char = file_unget_char;
  s->put_char = file_put_char;
  s->tell = file_tell;
  s->seek = file_seek;
}

// For a source that has just been opened: in a file it reads the first three bytes from wherever
// the stream stands, and returns to the start if they are no mark.
void Skip_Byte_Order_Mark(InputSource* s) {
  static constexpr unsigned char mark[3] = {0xEF, 0xBB, 0xBF};
  if (s->handle == nullptr) return;
  if (s->get_char == buffer_get_char) {
    BufferHandle* b = buffer_of(s);
    if (b->position == 0 && b->size >= 3 && std::memcmp(b->data, mark, 3) == 0) b->position = 3;
    return;
  }
  if (s->get_char != file_get_char) return;
  FILE* f = file_of(s);
  unsigned char start[3];
  const size_t n = std::fread(start, 1, 3, f);
  if (n == 3 && std::memcmp(start, mark, 3) == 0) return;
  // Not a mark: back to the first byte (the file was opened just now, so it can seek).
  std::clearerr(f);
  std::fseek(f, 0, SEEK_SET);
}

// The text must end in a NUL and stay allocated as long as the source is in use, since the source
// only points into it.
void Init_Memory_Source(InputSource* s, char* text) {
  auto* m = MEM_NEW(MemoryHandle, "file data");
  m->cursor = m->start = text;
  s->handle = m;
  s->close = memory_close;
  s->get_char = memory_get_char;
  s->unget_char = memory_unget_char;
  s->put_char = memory_put_char;
  s->tell = memory_tell;
  s->seek = memory_seek;
}

// The reading function tells the kinds of source apart; there is no separate field for it.
bool Is_Memory_Source(const InputSource* s) { return s->get_char == memory_get_char; }

char* Memory_Source_Text(InputSource* s) {
  MemoryHandle* m = Is_Memory_Source(s) ? memory_of(s) : nullptr;
  return m == nullptr ? nullptr : m->start;
}

void Source_Printf(InputSource* s, const char* format, ...) {
  // Longer output is cut to 1024 characters, the last byte being the NUL.
  char text[1025];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  for (const char* p = text; *p != '\0'; p++) s->put_char(s, static_cast<unsigned char>(*p));
}

int Current_Unofficial_Version() { return CurrentSource->unofficial_level; }

// ---- life of the tokenizer ----

namespace {

// Drops the echo ring, the conditional stack and the sources without freeing them. They must have
// been released by Close_Scene_Input, or be gone already as at the start of a run.
void reset_tokenizer() {
  CurrentToken = Token{};
  CurrentToken.Token_String = token_buffer;
  token_buffer[0] = '\0';
  ProgressDotColumn = 10;
  TokenCount = 0;
  Total_Token_Count = 0;
  IncludeDepth = 0;
  Echo = EchoRing{};
  CondLevel = 0;
  ConditionalStack = nullptr;
  Skipping = 0;
  Macro_Definition_In_Progress = 0;
  DirectivesEnabled = 1;
  RawTokenMode = 0;
  Ifdef_Name_Mode = 0;
  Clear_End_Of_Source();
  for (InputSource& s : IncludeStack) s = InputSource{};
  CurrentSource = &IncludeStack[0];
  // In a persistent animation the loaded words and tables carry over to the next frame, so their
  // level must not be reset.
  if (!(Options.Persistent_Animation && Reserved_Words_Loaded)) SymbolTableLevel = -1;
  Reset_Identifier_Tracking();
}

}  // namespace

// At the start of a run every tracked block of an earlier run is gone, however that run
// ended (a stop request leaves without closing the scene): nothing of it is kept, and
// files it left open are closed.
void Init_Tokenizer() {
  for (InputSource& s : IncludeStack)
    if (s.handle != nullptr && s.get_char == file_get_char && s.handle != stdin) std::fclose(file_of(&s));
  for (SymbolTable*& t : SymbolTables) t = nullptr;
  // Cleared before reset_tokenizer, which would otherwise treat the tables just forgotten as kept
  // for the next frame.
  Reserved_Words_Loaded = 0;
  SymbolTableLevel = -1;
  reset_tokenizer();
}

void Open_Scene_Input() {
  Options.Stage = STAGE_TOKEN_INIT;
  reset_tokenizer();
  Forget_Decoded_Images();
  Reset_Nesting();
  InputSource* s = &IncludeStack[0];
  Init_File_Source(s);
  if (Options.OptionFlags & OPT_FROM_STDIN) {
    init_buffer_source(s, stdin);
  } else {
    char found[FILE_NAME_LENGTH];
    s->handle = Locate_File(Options.Input_File_Name, "rb", ".kln", ".KLN", found, 1);
    // The name is replaced by the path where the file was found; the source's name below is copied
    // from it.
    if (s->handle != nullptr) std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", found);
  }
  if (s->handle == nullptr) Fatal_Error("Cannot open input file.");
  Skip_Byte_Order_Mark(s);
  // A copy of its own, because the source's name is freed when the source is released.
  s->name = Mem_Strdup(Options.Input_File_Name);
  s->line = 0;
  s->read_mode = 0;
  s->unofficial_level = -1;
  UnofficialLevel = -1;
  alloc_echo_ring();
  Clear_End_Of_Source();
  ConditionalStack = MEM_NEW_ARRAY(CondStackEntry, COND_STACK_SIZE, "conditional stack");
  // Entry 0 stands for the scene outside any conditional, so CondLevel 0 means that nothing is
  // open.
  ConditionalStack[0].Cond_Type = ROOT_COND;
  ConditionalStack[0].Switch_Value = 0.0;
  if (!(Options.Persistent_Animation && Reserved_Words_Loaded)) Init_Reserved_Words();
}

void Close_Scene_Input(int final) {
  if (!Options.Persistent_Animation || final) Free_Symbol_Tables();
  // Macro calls still running hold their callers' sources and file names.
  if (ConditionalStack != nullptr) {
    // From the innermost call outwards. If A called B, the entry holds B's replay: it is freed and
    // A's replay put back, then that is freed and the scene file put back for the loop below to
    // close. The other way round would restore the wrong sources.
    for (int i = CondLevel; i >= 0; i--) {
      CondStackEntry& e = ConditionalStack[i];
      if (e.Loop_File_Name != nullptr) MEM_FREE(e.Loop_File_Name);
      e.Loop_File_Name = nullptr;
      if (e.Cond_Type == INVOKING_MACRO_COND) {
        // The replay stands in for its caller's source: free the replay, put the caller back.
        InputSource* replay = &IncludeStack[e.Include_Depth];
        free_source(replay);
        *replay = e.Saved_Source;
        // The stack owns the caller's handle and name again; clearing this copy leaves them with
        // one owner.
        e.Saved_Source = InputSource{};
        e.Cond_Type = ROOT_COND;
      }
    }
  }
  for (int i = IncludeDepth; i >= 0; i--) free_source(&IncludeStack[i]);
  IncludeDepth = 0;
  CurrentSource = &IncludeStack[0];
  free_echo_ring();
  if (ConditionalStack != nullptr) MEM_FREE(ConditionalStack);
  ConditionalStack = nullptr;
  CondLevel = 0;
  Skipping = 0;
  Clear_End_Of_Source();
  CurrentToken.Filename = nullptr;
  CurrentToken.End_Of_File = 0;
  CurrentToken.Look_Ahead = 0;
  Release_Decoded_Images();
  // Files the scene wrote and never closed were closed with their identifiers.
  Check_User_File_Writes();
}

// The token simply stays in CurrentToken for the next Get_Token. There is room for one, so a
// second call before that changes nothing.
void Unget_Token() { CurrentToken.Look_Ahead = 1; }

void Write_Token(int id) {
  set_token_source();
  CurrentToken.Token_String = token_buffer;
  CurrentToken.Data = nullptr;
  // Stale slots of an earlier identifier must never reach a declaration.
  CurrentToken.NumberPtr = nullptr;
  CurrentToken.DataPtr = nullptr;
  CurrentToken.Token_Id = id;
  if (RawTokenMode) return;
  CurrentToken.Function_Id = id;
  // The ids are ordered in ranges, so comparing them in rising order finds the class. The parser
  // switches on the class in Token_Id and finds the exact word in Function_Id.
  if (id < FLOAT_FUNCT_TOKEN) CurrentToken.Token_Id = FLOAT_FUNCT_TOKEN;
  else if (id < VECTOR_FUNCT_TOKEN) CurrentToken.Token_Id = VECTOR_FUNCT_TOKEN;
  else if (id < COLOUR_KEY_TOKEN) CurrentToken.Token_Id = COLOUR_KEY_TOKEN;
}

void Get_Token() {
  if (CurrentToken.Look_Ahead) {
    CurrentToken.Look_Ahead = 0;
    refresh_waiting_identifier();
    return;
  }
  // The end is sticky: further calls leave the end token as it is.
  if (CurrentToken.End_Of_File) return;
  CurrentToken.Token_Id = END_OF_FILE_TOKEN;
  bool produced = false;
  while (!produced) {
    const int c = read_char();
    if (c == -1) {
      // False means that an included file has ended and its includer is current again, so the loop
      // reads on there.
      if (end_of_current_source()) return;
      continue;
    }
    switch (c) {
      case 0: case '\t': case '\r': case 26: case ' ': case '\v': case '\f':
        continue;
      case '\n':
        count_line();
        continue;
      case '!': {
        begin_token();
        const int d = read_char();
        if (d == '=') {
          std::strcpy(token_buffer, "!=");
          Write_Token(REL_NE_TOKEN);
        } else {
          Unread_Source_Char(d);
          std::strcpy(token_buffer, "!");
          Write_Token(EXCLAMATION_TOKEN);
        }
        produced = true;
        break;
      }
      case '"':
        read_string_literal();
        produced = true;
        break;
      case '#':
        begin_token();
        std::strcpy(token_buffer, "#");
        if (!DirectivesEnabled) {
          // This break leaves only the switch; with produced still false the loop goes on to the
          // next character.
          if (Check_Macro_End()) break;
          Write_Token(HASH_TOKEN);
          produced = true;
          break;
        }
        Parse_Directive(1);
        // A directive leaves no token; the one it read ahead is the next of the stream.
        while (CurrentToken.Look_Ahead) {
          if (!Run_Pending_Directive_Token(false)) {
            CurrentToken.Look_Ahead = 0;
            // In "#declare N = N + 1 N" the last N is read to find the end of the expression,
            // before the new value is stored; without the refresh it would carry the old one. The
            // return skips count_token, as this token was counted when first read.
            refresh_waiting_identifier();
            return;
          }
        }
        if (CurrentToken.End_Of_File) return;
        // A skip that has just ended hands the # back so that it can stop.
        if (Skipping && !Skip_Continues()) {
          Write_Token(HASH_TOKEN);
          produced = true;
        }
        break;
      case '$':
      case '%': {
        begin_token();
        token_buffer[0] = static_cast<char>(c);
        token_buffer[1] = '\0';
        if (!DirectivesEnabled) {
          Write_Token(c == '$' ? DOLLAR_TOKEN : PERCENT_TOKEN);
          produced = true;
          break;
        }
        Check_Unofficial_Version(10);
        // In skipped text the declaration is not carried out; what follows the sign is read as
        // ordinary tokens.
        if (Skipping) break;
        Parse_Shorthand_Declaration(c == '$' ? DECLARE_DOLLAR : DECLARE_PERCENT);
        while (CurrentToken.Look_Ahead) {
          if (!Run_Pending_Directive_Token(true)) {
            CurrentToken.Look_Ahead = 0;
            refresh_waiting_identifier();
            return;
          }
        }
        break;
      }
      case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case '-': case ':':
      case ';': case '=': case '?': case '@': case '[': case '\\': case ']': case '^': case '`':
      case '{': case '|': case '}': case '~': {
        begin_token();
        token_buffer[0] = static_cast<char>(c);
        token_buffer[1] = '\0';
        int id = 0;
        switch (c) {
          case '&': id = AMPERSAND_TOKEN; break;
          case '\'': id = SINGLE_QUOTE_TOKEN; break;
          case '(': id = LEFT_PAREN_TOKEN; break;
          case ')': id = RIGHT_PAREN_TOKEN; break;
          case '*': id = STAR_TOKEN; break;
          case '+': id = PLUS_TOKEN; break;
          case ',': id = COMMA_TOKEN; break;
          case '-': id = DASH_TOKEN; break;
          case ':': id = COLON_TOKEN; break;
          case ';': id = SEMI_COLON_TOKEN; break;
          case '=': id = EQUALS_TOKEN; break;
          case '?': id = QUESTION_TOKEN; break;
          case '@': id = AT_TOKEN; break;
          case '[': id = LEFT_SQUARE_TOKEN; break;
          case '\\': id = BACK_SLASH_TOKEN; break;
          case ']': id = RIGHT_SQUARE_TOKEN; break;
          case '^': id = HAT_TOKEN; break;
          case '`': id = BACK_QUOTE_TOKEN; break;
          case '{': id = LEFT_CURLY_TOKEN; break;
          case '|': id = BAR_TOKEN; break;
          case '}': id = RIGHT_CURLY_TOKEN; break;
          // Of the characters listed above, only ~ gets here.
          default: id = TILDE_TOKEN; break;
        }
        Write_Token(id);
        produced = true;
        break;
      }
      case '/': {
        const int d = read_char();
        if (d == '/') {
          skip_line_comment();
        } else if (d == '*') {
          // An unclosed comment is reported where it starts.
          set_token_source();
          skip_block_comment();
        } else {
          Unread_Source_Char(d);
          begin_token();
          std::strcpy(token_buffer, "/");
          Write_Token(SLASH_TOKEN);
          produced = true;
        }
        break;
      }
      case '<':
      case '>': {
        begin_token();
        const int d = read_char();
        if (d == '=') {
          token_buffer[0] = static_cast<char>(c);
          token_buffer[1] = '=';
          token_buffer[2] = '\0';
          Write_Token(c == '<' ? REL_LE_TOKEN : REL_GE_TOKEN);
        } else {
          Unread_Source_Char(d);
          token_buffer[0] = static_cast<char>(c);
          token_buffer[1] = '\0';
          Write_Token(c == '<' ? LEFT_ANGLE_TOKEN : RIGHT_ANGLE_TOKEN);
        }
        produced = true;
        break;
      }
      default:
        if (c == '.' || is_digit(c)) {
          read_number(c);
          produced = true;
        } else if (is_letter(c)) {
          // False after a macro call, which keeps the loop running until a token turns up.
          produced = read_identifier(c);
        } else {
          begin_token();
          Fatal_Error("Illegal character in input file, value is %02x.\n", c);
        }
        break;
    }
  }
  count_token();
}

SourcePosition Current_Source_Position() {
  return {CurrentSource, CurrentSource->tell(CurrentSource), CurrentSource->line};
}

void Return_To_Source_Position(const SourcePosition& position) {
  // The offset is sought in the source that is current now, so the caller must be back in the one
  // where the position was taken.
  if (CurrentSource->seek(CurrentSource, position.offset) < 0) Fatal_Error("Unable to seek in input file.\n");
  CurrentSource->line = position.line;
  Clear_End_Of_Source();
  // A token pushed back was read after the position: it is read again from the text.
  CurrentToken.Look_Ahead = 0;
}

void Remember_File_Position() { remembered = Current_Source_Position(); }

// The position is kept, so it can be returned to repeatedly until Remember_File_Position replaces
// it.
void Restore_File_Position() { Return_To_Source_Position(remembered); }
