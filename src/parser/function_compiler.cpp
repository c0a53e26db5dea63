/*
 * Turns a function statement into a FunctionRecord: a pigment, a named built-in with its
 * parameters, or an expression compiled to postfix op codes. Parse_Function picks the kind by the
 * first token, with tokens raw and directives off. For an expression, Compiler::run finds the
 * grammar row of each token and take_row passes it through an operator stack, where an entry is
 * emitted once a row of equal or lower precedence arrives. The row number is itself the op code,
 * so the table order must not change. The working buffers are then copied into the new record.
 */
#include "parser/function_compiler.h"

#include <cstring>

#include "core/depth_limits.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/paths.h"
#include "functions/function_gradient.h"
#include "functions/function_interval.h"
#include "functions/function_library.h"
#include "functions/function_vm.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/library_clause.h"
#include "parser/pigment_statements.h"
#include "parser/reserved_words.h"
#include "parser/tokenizer.h"
#include "shading/pigment.h"

namespace {

constexpr int FUNCTION_LIMIT = 256;  // op codes, constants, stacked operators, parentheses
// One token may add more than one entry after the limit test: the operators it pops and an
// implicit call of five op codes.
constexpr int BUFFER_ROOM = FUNCTION_LIMIT * 2 + 8;
constexpr int CALL_ROW = 30;
constexpr int CONSTANT_ROW = 8;
constexpr int OPEN_ROW = 39;
constexpr int CLOSE_ROW = 40;
constexpr int COMMA_ROW = 43;
constexpr int END_ROW = 52;
// Added to the precedence for each open parenthesis. It must exceed 46, the highest precedence in
// use, so that whatever is inside outranks whatever is outside.
constexpr int PAREN_STEP = 50;

// The grammar of each op code, by row: the token that writes it, and its precedence (high
// byte) and flags.  The rows are the op codes of the value rules (functions/function_vm.h).
struct GrammarRow {
  int token;
  // Bit 1 marks an operand position, 2 an operator position, 4 a required parenthesis, 8 a
  // completed operand and 0x10 a row that is not stacked; the three bits from 0x20 hold the commas
  // owed. For min, 0x2825 means precedence 40, operand position, a parenthesis and one comma.
  unsigned flags;
};
// clang-format off
constexpr GrammarRow Function_Grammar[FUNCTION_OPERATOR_COUNT] = {
    {X_TOKEN, 0x2D09},             {Y_TOKEN, 0x2D09},
    {Z_TOKEN, 0x2D09},             {R_TOKEN, 0x2D09},
    {S_TOKEN, 0x2D09},             {T_TOKEN, 0x2D09},
    {U_TOKEN, 0x2D09},             {V_TOKEN, 0x2D09},
    {FLOAT_TOKEN, 0x2D09},         {DASH_TOKEN, 0x2801},
    {SIN_TOKEN, 0x2805},           {ASIN_TOKEN, 0x2805},
    {COS_TOKEN, 0x2805},           {ACOS_TOKEN, 0x2805},
    {TAN_TOKEN, 0x2805},           {ATAN_TOKEN, 0x2805},
    {SINH_TOKEN, 0x2805},          {ASINH_TOKEN, 0x2805},
    {COSH_TOKEN, 0x2805},          {ACOSH_TOKEN, 0x2805},
    {TANH_TOKEN, 0x2805},          {ATANH_TOKEN, 0x2805},
    {LN_TOKEN, 0x2805},            {EXP_TOKEN, 0x2805},
    {HAT_TOKEN, 0x1E02},           {SQRT_TOKEN, 0x2805},
    {SQR_TOKEN, 0x2805},           {CUB_TOKEN, 0x2805},
    {CUBE_TOKEN, 0x2805},          {NOISE3D_TOKEN, 0x2845},
    {FUNC3D_TOKEN, 0x2885},        {ABS_TOKEN, 0x2805},
    {BAR_TOKEN, 0x0A02},           {AMPERSAND_TOKEN, 0x0A02},
    {PERCENT_TOKEN, 0x1402},       {PLUS_TOKEN, 0x0A02},
    {DASH_TOKEN, 0x0A02},          {STAR_TOKEN, 0x1402},
    {SLASH_TOKEN, 0x1402},         {LEFT_PAREN_TOKEN, 0x2D11},
    {RIGHT_PAREN_TOKEN, 0x001A},   {MIN_TOKEN, 0x2825},
    {MAX_TOKEN, 0x2825},           {COMMA_TOKEN, 0x0012},
    {CEIL_TOKEN, 0x2805},          {FLOOR_TOKEN, 0x2805},
    {PI_TOKEN, 0x2D09},            {RADIANS_TOKEN, 0x2805},
    {DEGREES_TOKEN, 0x2805},       {IF_TOKEN, 0x2845},
    {ATAN2_TOKEN, 0x2825},         {CLOCK_TOKEN, 0x2D09},
    {-1, 0x0010},
};
// clang-format on

constexpr const char* ParameterlessFunctionNames[] = {"imp_func", "R", "TH", "PH"};

// Token reading in raw mode, with the directives off, for the length of one block.
struct RawScope {
  // Member initializers run before the constructor body, so these hold the modes from before the
  // change.
  int raw = RawTokenMode;
  int directives = DirectivesEnabled;
  RawScope() {
    DirectivesEnabled = 0;
    RawTokenMode = 1;
  }
  ~RawScope() {
    RawTokenMode = raw;
    DirectivesEnabled = directives;
  }
  RawScope(const RawScope&) = delete;
  RawScope& operator=(const RawScope&) = delete;
};

// The ordinary token mode for a nested statement (a float list, a pigment).
struct CookedScope {
  int raw = RawTokenMode;
  CookedScope() { RawTokenMode = 0; }
  ~CookedScope() { RawTokenMode = raw; }
  CookedScope(const CookedScope&) = delete;
  CookedScope& operator=(const CookedScope&) = delete;
};

// Replaces the parameters of f by the list that follows. The values arrive in the shared FloatList
// and are copied, since f needs an array of its own; an empty list leaves null and a count of 0.
void take_float_list(FunctionRecord* f) {
  const CookedScope cooked;
  int count = 0;
  Parse_Float_List(FLOAT_LIST_SIZE, &count);
  if (f->parameter_count > 0) MEM_FREE(f->parameters);
  f->parameters = nullptr;
  f->parameter_count = count;
  if (count > 0) {
    f->parameters = MEM_NEW_ARRAY(double, count, "function parameters");
    std::memcpy(f->parameters, FloatList, sizeof(double) * count);
  }
}

// Accepts a number or a declared float, not an expression.
double parse_function_float() {
  Get_Token();
  if (CurrentToken.Token_Id == FLOAT_ID_TOKEN && CurrentToken.Data != nullptr)
    return *static_cast<const double*>(CurrentToken.Data);
  if (CurrentToken.Token_Id == FLOAT_TOKEN) return CurrentToken.Token_Float;
  Expected_Error("float factor");
}

// A body without braces has no end token, so nothing is read for it.
void expect_block_end(bool braced, const char* message) {
  if (!braced) return;
  Get_Token();
  if (CurrentToken.Token_Id != RIGHT_CURLY_TOKEN) Fatal_Error("%s", message);
}

// Pigment functions being read inside each other's pigments.
int pigment_functions_read = 0;

FunctionRecord* parse_pigment_function(bool braced) {
  // Their evaluation nests as deep, and is held to the same limit.
  const Nesting_Guard nested(pigment_functions_read, MAX_FUNCTION_NESTING, "Function calls");
  FunctionRecord* f = New_Function_Record("iso_pigment");
  {
    // This scope ends before the function's own closing brace is read, so that brace is again read
    // in raw mode.
    const CookedScope cooked;
    f->pigment = Create_Pigment();
    Expect_Open_Brace();
    Parse_Pigment_Body(&f->pigment);
    Expect_Close_Brace();
    Post_Pigment(f->pigment);
  }
  expect_block_end(braced, "No matching right brace in function");
  return f;
}

FunctionRecord* parse_builtin_function(bool braced) {
  // The name has to be taken first, because the next Get_Token changes CurrentToken.
  FunctionRecord* f = New_Function_Record(CurrentToken.Token_String);
  Skip_Optional_Comma();
  Get_Token();
  if (CurrentToken.Token_Id == LEFT_ANGLE_TOKEN) {
    Unget_Token();
    take_float_list(f);
  } else {
    Unget_Token();
    if (!Is_Parameterless_Function_Name(f->name)) Fatal_Error("Function '%s' needs at least one parameter\n", f->name);
  }
  Skip_Optional_Comma();
  Get_Token();
  if (CurrentToken.Token_Id == LIBRARY_TOKEN) {
    const CookedScope cooked;
    f->library = Parse_Library_Clause();
  } else {
    Unget_Token();
  }
  expect_block_end(braced, "No matching } in function");
  return f;
}

// An operator or operand waiting to be emitted. Its precedence already includes the parenthesis
// depth at which it was read.
struct StackEntry {
  int row;
  int precedence;
};

// The one-pass compilation of an expression block.
struct Compiler {
  unsigned char code[BUFFER_ROOM];
  FunctionConstant constants[BUFFER_ROOM];
  StackEntry stack[BUFFER_ROOM];
  // Commas still due in each open parenthesis.
  int owed[FUNCTION_LIMIT + 1];
  int code_count = 0;
  int constant_count = 0;
  int stack_count = 0;
  int paren_count = 0;
  // Set by a function name and handed to the parenthesis that follows it.
  int pending_commas = 0;
  // 1 when an operand must come next, 2 when an operator may. The values match the two lowest
  // grammar flag bits.
  int expected = 1;
  int base = 0;
  unsigned char variable_mask = 0;
  unsigned char uses_other_functions = 0;
  int deepest_call = 0;  // the nesting of the deepest function called

  void emit(int op) { code[code_count++] = static_cast<unsigned char>(op); }
  void add_function_constant(FunctionRecord* f) {
    constants[constant_count++].function = f;
    uses_other_functions = 1;
    if (f->nesting > deepest_call) deepest_call = f->nesting;
  }
  // A function named without arguments is called at the current point: the function constant, x, y
  // and z, then the call. These go straight to the code, past the stack.
  void implicit_call() {
    emit(CONSTANT_ROW);
    emit(0);
    emit(1);
    emit(2);
    emit(CALL_ROW);
    expected = 2;
  }

  // The expected position tells apart tokens with two meanings: a dash is row 9 as a sign and row
  // 36 as a subtraction.
  int find_row(int token) const {
    for (int row = 0; row < END_ROW; row++) {
      if (Function_Grammar[row].token == token && static_cast<int>(Function_Grammar[row].flags & 3) == expected)
        return row;
    }
    return -1;
  }

  // Returns the record when the block is a lone function identifier (or its copy).
  FunctionRecord* run(bool braced);
  // One operator-table row read from the token stream; false at the end.
  bool take_row(int row, FunctionRecord* called);
};

bool Compiler::take_row(int row, FunctionRecord* called) {
  const unsigned flags = Function_Grammar[row].flags;
  const int p = static_cast<int>(flags >> 8) + base;
  if (row == CALL_ROW) add_function_constant(called);
  if (stack_count > 0) {
    const StackEntry& t = stack[stack_count - 1];
    // A prefix must not push out the prefix before it, whose operand is still to come. In -sin(x)
    // both have precedence 40, yet the minus has to stay until sin has been emitted: 0, 10, 9.
    const bool nested_prefix = (flags & 0x01) && (Function_Grammar[t.row].flags & 0x01) && p == t.precedence;
    if (!nested_prefix) {
      while (stack_count > 0 && stack[stack_count - 1].precedence >= p) emit(stack[--stack_count].row);
    }
  }
  // The end row has precedence 0 and has just emptied the stack. For x + y * z this completes the
  // code 0, 1, 2, 37, 35.
  if (row == END_ROW) return false;
  // A comma outside parentheses belongs to the statement around the expression, so it is put back.
  if (row == COMMA_ROW && paren_count == 0) {
    Unget_Token();
    return false;
  }
  if (!(flags & 0x10)) {
    stack[stack_count++] = {row, p};
    // With 46 this entry lies just above the 45 of an opening parenthesis, which therefore emits
    // it at once. The function constant thus comes before the arguments, and the call itself, at
    // 40, after them.
    if (row == CALL_ROW) stack[stack_count++] = {CONSTANT_ROW, base + 46};
  }
  if (flags & 0x04) {
    Get_Token();
    const bool open = CurrentToken.Token_Id == LEFT_PAREN_TOKEN;
    Unget_Token();
    if (open) {
      const int commas = static_cast<int>((flags >> 5) & 7);
      // Both 2 and 4 stand for two commas, so a declared function called here needs three
      // arguments, unlike a call in a scene expression.
      pending_commas = commas == 4 ? 2 : commas;
    } else if (row == CALL_ROW) {
      // Takes back the call and its constant entry, which implicit_call emits directly.
      stack_count -= 2;
      implicit_call();
      return true;
    } else {
      Expected_Error("(");
    }
  }
  if (flags & 0x03) expected = 1;
  // Has to follow the line above: an operand or a closing parenthesis also carries one of those
  // bits, but an operator comes after it.
  if (flags & 0x08) expected = 2;
  // One bit for each variable row: an expression that names x and z gives 1 + 4 = 5.
  if (row < 8) variable_mask |= static_cast<unsigned char>(1u << row);
  switch (row) {
    case OPEN_ROW:
      if (paren_count >= FUNCTION_LIMIT) Fatal_Error("To many right parentheses");
      base += PAREN_STEP;
      // A plain parenthesis owes 0, so a comma in it is an error. For min(x, y) the 1 stored here
      // is down to 0 at the closing parenthesis.
      owed[paren_count++] = pending_commas;
      pending_commas = 0;
      break;
    case CLOSE_ROW:
      base -= PAREN_STEP;
      if (base < 0 || paren_count == 0) Fatal_Error("To many right parentheses");
      if (owed[--paren_count] != 0) Fatal_Error("Too few arguments");
      break;
    case CONSTANT_ROW:
      // The token was fetched to find its row; it is put back so that parse_function_float can
      // check and read it.
      Unget_Token();
      constants[constant_count++].value = parse_function_float();
      break;
    case COMMA_ROW:
      if (--owed[paren_count - 1] < 0) Fatal_Error("Too many arguments");
      break;
    default:
      break;
  }
  return true;
}

FunctionRecord* Compiler::run(bool braced) {
  bool first = true;
  for (;;) {
    if (code_count >= FUNCTION_LIMIT || constant_count >= FUNCTION_LIMIT || stack_count >= FUNCTION_LIMIT)
      Fatal_Error("Too long function - parser is bored");
    Get_Token();
    const int token = CurrentToken.Token_Id;
    FunctionRecord* called = nullptr;
    int row = -1;
    if (token == FUNCT_ID_TOKEN && CurrentToken.Data != nullptr) {
      called = static_cast<FunctionRecord*>(CurrentToken.Data);
      Load_Function(called, called->name);
      // With nothing stacked, the identifier may be the whole block, so the token after it is
      // examined before a row is chosen.
      if (stack_count == 0) {
        Get_Token();
        if (CurrentToken.Token_Id == LEFT_PAREN_TOKEN) {
          Unget_Token();
          row = CALL_ROW;
        } else if (first && CurrentToken.Token_Id == COMMA_TOKEN) {
          Get_Token();
          FunctionRecord* result = called;
          Unget_Token();
          // CurrentToken still holds the token that was put back. The copy keeps the new
          // parameters from changing the function named.
          if (CurrentToken.Token_Id == LEFT_ANGLE_TOKEN) {
            result = Copy_Function(called);
            take_float_list(result);
          }
          expect_block_end(braced, "No matching  in function");
          return result;
        } else if (first && CurrentToken.Token_Id == RIGHT_CURLY_TOKEN) {
          Unget_Token();
          expect_block_end(braced, "No matching  in function");
          // A lone identifier returns the very same record, not a copy.
          return called;
        } else {
          Unget_Token();
          add_function_constant(called);
          implicit_call();
          first = false;
          continue;
        }
      } else {
        row = expected == 1 ? CALL_ROW : -1;
      }
    } else if (token != FUNC3D_TOKEN) {
      row = find_row(token);
    }
    first = false;
    if (row < 0) {
      if (expected == 1) {
        // An unknown token where an operand is due is tried as a float. This is how declared
        // floats get in, and anything else stops with an error there.
        row = CONSTANT_ROW;
      } else {
        row = END_ROW;
        // A token that cannot continue the expression ends it and is left for the brace check.
        Unget_Token();
      }
    }
    if (!take_row(row, called)) break;
  }
  return nullptr;
}

}  // namespace

bool Is_Parameterless_Function_Name(const char* name) {
  for (const char* n : ParameterlessFunctionNames) {
    if (Compare_No_Case(n, name) == 0) return true;
  }
  return false;
}

FunctionRecord* Parse_Function() {
  const RawScope raw;
  Get_Token();
  const bool braced = CurrentToken.Token_Id == LEFT_CURLY_TOKEN;
  if (!braced) Unget_Token();
  Get_Token();
  if (CurrentToken.Token_Id == PIGMENT_TOKEN) return parse_pigment_function(braced);
  if (CurrentToken.Token_Id == STRING_LITERAL_TOKEN) return parse_builtin_function(braced);
  Unget_Token();

  // The working buffers: one compilation at a time (nothing inside a compiled expression
  // starts another), and a stop in the middle leaves no block to free.
  static Compiler compiler;
  Compiler& c = compiler;
  // The object is static, so counts and masks from the previous function must be reset.
  c = Compiler{};
  c.expected = 1;
  if (FunctionRecord* lone = c.run(braced)) return lone;
  // The end row emits only down to the current base, so an open parenthesis would leave outer
  // entries on the stack.
  if (c.base != 0) Fatal_Error("Missing parenthesis");

  // A chain of functions each calling the one before recurses as deep as it is long.
  if (c.deepest_call >= MAX_FUNCTION_NESTING) Nesting_Too_Deep("Function calls", MAX_FUNCTION_NESTING);
  FunctionRecord* f = New_Function_Record("imp_func");
  // A function that calls no other has nesting 1, and one that calls it has 2.
  f->nesting = c.deepest_call + 1;
  f->op_count = c.code_count;
  if (c.code_count > 0) {
    f->op_codes = MEM_NEW_ARRAY(unsigned char, c.code_count, "function op codes");
    std::memcpy(f->op_codes, c.code, c.code_count);
  }
  // At least one entry is allocated, so the array exists even for an expression without constants.
  f->constant_count = c.constant_count > 0 ? c.constant_count : 1;
  f->constants = MEM_NEW_ARRAY(FunctionConstant, f->constant_count, "function constants");
  if (c.constant_count > 0) std::memcpy(f->constants, c.constants, sizeof(FunctionConstant) * c.constant_count);
  f->variable_mask = c.variable_mask;
  f->uses_other_functions = c.uses_other_functions;
  expect_block_end(braced, "No matching } in function");
  Load_Function(&CompiledFunctionMarker, "imp_func");
  return f;
}
