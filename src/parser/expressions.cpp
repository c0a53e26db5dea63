/*
 * Reads scene expressions by recursive descent and works out their value while reading, with no
 * tree kept. Control falls from the conditional level through logical, relational, additive and
 * multiplicative to a single factor, and a parenthesis climbs back to the top. A value is an array
 * of five doubles, and the int passed beside it holds the width wanted on entry and the width
 * found on return. Readers such as Parse_Vector clear the array, choose a width, run a level and
 * reject a result that is too wide. Lookahead goes through Get_Token and Unget_Token, so a level
 * that cannot use a token must put it back.
 */
#include "parser/expressions.h"

#include <cmath>
#include <cstring>

#include "core/messages.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "parser/builtins.h"
#include "parser/directives.h"
#include "parser/function_call.h"
#include "parser/parse_error.h"
#include "parser/reserved_words.h"
#include "parser/splines.h"
#include "parser/tokenizer.h"

int Evaluation_Suppressed = 0;

namespace {

// Truth has the same tolerance as the = operator: a rounding remainder of 1e-12 counts as false,
// and -1 as true.
bool is_true(double v) { return std::fabs(v) > 1e-10; }

// A factor may fill fewer slots than the caller reads later, so the array is zeroed first. That is
// how <1, 2> read by Parse_Vector becomes <1, 2, 0>.
void clear(ExpressionValue e) {
  for (int i = 0; i < EXPRESS_SIZE; i++) e[i] = 0.0;
}

void parse_conditional(ExpressionValue e, int* terms);
void parse_additive(ExpressionValue e, int* terms);

// The component selection after a factor: .x, .red and so on.
void parse_period(ExpressionValue e, int* terms) {
  Get_Token();
  if (CurrentToken.Token_Id != PERIOD_TOKEN) {
    Unget_Token();
    return;
  }
  Get_Token();
  int index = -1;
  switch (CurrentToken.Token_Id) {
    case VECTOR_FUNCT_TOKEN:
      switch (CurrentToken.Function_Id) {
        case X_TOKEN: index = 0; break;
        case Y_TOKEN: index = 1; break;
        case Z_TOKEN: index = 2; break;
        default: Expected_Error("x, y, or z");
      }
      break;
    case U_TOKEN: index = 0; break;
    case V_TOKEN: index = 1; break;
    case T_TOKEN: index = 3; break;
    case COLOUR_KEY_TOKEN:
      switch (CurrentToken.Function_Id) {
        case RED_TOKEN: index = 0; break;
        case GREEN_TOKEN: index = 1; break;
        case BLUE_TOKEN: index = 2; break;
        case FILTER_TOKEN: index = 3; break;
        case TRANSMIT_TOKEN: index = 4; break;
        default: Expected_Error("red, green, blue, filter, or transmit");
      }
      break;
    default:
      Expected_Error("x, y, z or color component");
  }
  // The test is against the width in force, not five: t is index 3, so it works on a
  // four-component value and is fatal on a three-component one.
  if (index >= *terms) Fatal_Error("Bad operands for period operator.");
  e[0] = e[index];
  *terms = 1;
}

// Spreads a float over the width wanted and leaves that width alone, so 2 read as a vector is <2,
// 2, 2>.
void store_float(ExpressionValue e, int terms, double value) {
  for (int i = 0; i < terms && i < EXPRESS_SIZE; i++) e[i] = value;
}

// The < has been read already. Components go through Parse_Float, which stays below the comparison
// level, so the closing > is not taken for an operator; a comparison inside a component needs its
// own parentheses.
void parse_vector_literal(ExpressionValue e, int* terms) {
  e[0] = Parse_Float();
  Get_Token();
  // Commas are optional, so at the additive level a minus after a component is a subtraction: <1
  // -2 3> has the two components -1 and 3.
  if (CurrentToken.Token_Id != COMMA_TOKEN) Unget_Token();
  e[1] = Parse_Float();
  int count = 2;
  // The loop stops at five components without looking for a sixth; the > test below then reports
  // it.
  while (count < 5) {
    Get_Token();
    if (CurrentToken.Token_Id == COMMA_TOKEN) Get_Token();
    const bool more = Token_Starts_Expression();
    Unget_Token();
    if (!more) break;
    e[count++] = Parse_Float();
  }
  Get_Token();
  if (CurrentToken.Token_Id != RIGHT_ANGLE_TOKEN) Expected_Token_Error(RIGHT_ANGLE_TOKEN);
  *terms = count;
}

// Factors nest through parentheses, unary operators, vector literals and the directives
// and macros they may run; the depth is bounded so that no input exhausts the stack.
int factor_depth = 0;
constexpr int MAX_FACTOR_DEPTH = 300;

// Counts one level for the length of a scope, so that the early return for a unary plus gives its
// level back too. parse_conditional shares the count.
struct FactorDepth {
  FactorDepth() {
    if (++factor_depth > MAX_FACTOR_DEPTH) Fatal_Error("Expression nested too deeply.");
  }
  ~FactorDepth() { factor_depth--; }
};

// Reads one operand with its unary signs and component selection. A float fills the width that
// comes in, while literals, colours, uv pairs and four-component vectors replace it with their
// own.
void parse_factor(ExpressionValue e, int* terms) {
  const FactorDepth depth;
  const int saved = DirectivesEnabled;
  // A directive or macro may supply the operand, so directives are on while it is read. The
  // caller's setting is put back before the token after the operand is fetched.
  DirectivesEnabled = 1;
  Get_Token();
  switch (CurrentToken.Token_Id) {
    case FLOAT_FUNCT_TOKEN: {
      double value;
      if (CurrentToken.Function_Id == FLOAT_ID_TOKEN) value = *static_cast<double*>(CurrentToken.Data);
      else if (CurrentToken.Function_Id == FLOAT_TOKEN) value = CurrentToken.Token_Float;
      else value = Parse_Float_Function(CurrentToken.Function_Id);
      store_float(e, *terms, value);
      break;
    }
    case VECTOR_FUNCT_TOKEN: {
      Vector v;
      if (CurrentToken.Function_Id == VECTOR_ID_TOKEN) v = *static_cast<Vector*>(CurrentToken.Data);
      else Parse_Vector_Function(CurrentToken.Function_Id, v);
      e[0] = v[X];
      e[1] = v[Y];
      e[2] = v[Z];
      // A wanted width of 1 grows to 3, but a wider one is kept: with 4 wanted, the vector counts
      // as four terms, the last being the 0 left by clear.
      if (*terms == 1) *terms = 3;
      break;
    }
    case COLOUR_ID_TOKEN: {
      const Colour& c = *static_cast<Colour*>(CurrentToken.Data);
      for (int i = 0; i < 5; i++) e[i] = c[i];
      *terms = 5;
      break;
    }
    case UV_ID_TOKEN: {
      const UV_Vector& uv = *static_cast<UV_Vector*>(CurrentToken.Data);
      e[0] = uv[0];
      e[1] = uv[1];
      *terms = 2;
      break;
    }
    case VECTOR_4D_ID_TOKEN: {
      const Vector_4D& v = *static_cast<Vector_4D*>(CurrentToken.Data);
      for (int i = 0; i < 4; i++) e[i] = v[i];
      *terms = 4;
      break;
    }
    case U_TOKEN:
      e[0] = 1.0;
      e[1] = 0.0;
      *terms = 2;
      break;
    case V_TOKEN:
      e[0] = 0.0;
      e[1] = 1.0;
      *terms = 2;
      break;
    case T_TOKEN:
      e[0] = e[1] = e[2] = 0.0;
      e[3] = 1.0;
      *terms = 4;
      break;
    case DASH_TOKEN:
      // The nested factor saves and restores this flag itself, so it must find the caller's
      // setting there and not the 1 set above.
      DirectivesEnabled = saved;
      parse_factor(e, terms);
      // The sign is part of the factor and so binds before the binary operators: -2^2 is (-2)^2 =
      // 4.
      for (int i = 0; i < *terms; i++) e[i] = -e[i];
      break;
    case EXCLAMATION_TOKEN:
      DirectivesEnabled = saved;
      parse_factor(e, terms);
      for (int i = 0; i < *terms; i++) e[i] = is_true(e[i]) ? 0.0 : 1.0;
      break;
    case PLUS_TOKEN:
      DirectivesEnabled = saved;
      parse_factor(e, terms);
      DirectivesEnabled = saved;
      // The nested factor has already looked for a component selection, and a plus changes
      // nothing, so there is no more to do.
      return;
    case LEFT_ANGLE_TOKEN:
      parse_vector_literal(e, terms);
      break;
    case SPLINE_ID_TOKEN:
      if (CurrentToken.Data == nullptr) Expected_Error("numeric expression");
      Parse_Spline_Call(static_cast<const Spline*>(CurrentToken.Data), e);
      *terms = 3;
      break;
    case FUNCT_ID_TOKEN:
      if (CurrentToken.Data == nullptr) Expected_Error("numeric expression");
      store_float(e, *terms, Parse_Function_Call(static_cast<FunctionRecord*>(CurrentToken.Data)));
      break;
    case LEFT_PAREN_TOKEN:
      // The wanted width passes through the parentheses, so (2) in a vector is still <2, 2, 2>.
      // Comparisons and ? : are accepted again inside.
      parse_conditional(e, terms);
      Get_Token();
      if (CurrentToken.Token_Id != RIGHT_PAREN_TOKEN) Expected_Token_Error(RIGHT_PAREN_TOKEN);
      break;
    default:
      Expected_Error("numeric expression");
  }
  DirectivesEnabled = saved;
  parse_period(e, terms);
}

// Works component by component at the wider of the two widths and leaves the result in a. In 2 *
// <1, 2, 3> the 2 is widened to <2, 2, 2>, which gives <2, 4, 6>; a two-term value against a
// three-term one gets 0 as its third.
void apply(ExpressionValue a, int* ta, ExpressionValue b, int* tb, int op) {
  if (*ta < *tb) promote_expression(a, ta, *tb);
  else if (*tb < *ta) promote_expression(b, tb, *ta);
  for (int i = 0; i < *ta; i++) {
    switch (op) {
      case PLUS_TOKEN: a[i] += b[i]; break;
      case DASH_TOKEN: a[i] -= b[i]; break;
      case STAR_TOKEN: a[i] *= b[i]; break;
      case SLASH_TOKEN:
        if (b[i] == 0.0) {
          // In (x = 0 ? 0 : 1/x) the division is read even when x is 0, and the counter keeps that
          // quiet.
          if (!Evaluation_Suppressed) Parse_Warning(0, "Divide by zero.");
          // Infinity with the sign of the quotient; 0/0 gives +infinity rather than NaN.
          a[i] = a[i] == 0.0 ? HUGE_VAL : std::copysign(HUGE_VAL, a[i]) * std::copysign(1.0, b[i]);
        } else {
          a[i] /= b[i];
        }
        break;
      case HAT_TOKEN: a[i] = kmath::pow(a[i], b[i]); break;
      case AMPERSAND_TOKEN: a[i] = (is_true(a[i]) && is_true(b[i])) ? 1.0 : 0.0; break;
      case BAR_TOKEN: a[i] = (is_true(a[i]) || is_true(b[i])) ? 1.0 : 0.0; break;
      // Equality has an absolute tolerance while the orderings below are exact, so 1 + 1e-11 is
      // both = 1 and > 1.
      case EQUALS_TOKEN: a[i] = std::fabs(a[i] - b[i]) <= 1e-10 ? 1.0 : 0.0; break;
      case REL_NE_TOKEN: a[i] = std::fabs(a[i] - b[i]) > 1e-10 ? 1.0 : 0.0; break;
      case LEFT_ANGLE_TOKEN: a[i] = a[i] < b[i] ? 1.0 : 0.0; break;
      case RIGHT_ANGLE_TOKEN: a[i] = a[i] > b[i] ? 1.0 : 0.0; break;
      case REL_LE_TOKEN: a[i] = a[i] <= b[i] ? 1.0 : 0.0; break;
      case REL_GE_TOKEN: a[i] = a[i] >= b[i] ? 1.0 : 0.0; break;
      default: break;
    }
  }
}

using Level = void (*)(ExpressionValue, int*);

// One level of left-to-right binary operators over the next level.
void parse_binary(ExpressionValue e, int* terms, Level next, const int* ops, int op_count) {
  // Operands come from the next level, never from this one, which groups operators from the left:
  // 8 - 3 - 2 is (8 - 3) - 2 = 3.
  next(e, terms);
  for (;;) {
    Get_Token();
    const int id = CurrentToken.Token_Id;
    bool match = false;
    for (int i = 0; i < op_count; i++) match = match || ops[i] == id;
    if (!match) {
      // The token may be an operator of an outer level or the end of the expression, so it has to
      // be there for the next reader.
      Unget_Token();
      return;
    }
    ExpressionValue right;
    clear(right);
    // The right side starts from the width reached so far, so a float there fills that width at
    // once. A wider right side is evened out in apply.
    int right_terms = *terms;
    next(right, &right_terms);
    apply(e, terms, right, &right_terms, id);
  }
}

void parse_multiplicative(ExpressionValue e, int* terms) {
  // The power operator shares this level with * and /, so 2 * 3 ^ 2 is (2 * 3) ^ 2 = 36.
  static constexpr int ops[] = {STAR_TOKEN, SLASH_TOKEN, HAT_TOKEN};
  parse_binary(e, terms, parse_factor, ops, 3);
}

void parse_additive(ExpressionValue e, int* terms) {
  static constexpr int ops[] = {PLUS_TOKEN, DASH_TOKEN};
  parse_binary(e, terms, parse_multiplicative, ops, 2);
}

void parse_relational(ExpressionValue e, int* terms) {
  // A comparison yields 1 or 0, which the next one in a chain then uses: 3 > 2 > 1 becomes 1 > 1
  // and gives 0.
  static constexpr int ops[] = {EQUALS_TOKEN, REL_NE_TOKEN, LEFT_ANGLE_TOKEN, RIGHT_ANGLE_TOKEN, REL_LE_TOKEN,
                                REL_GE_TOKEN};
  parse_binary(e, terms, parse_additive, ops, 6);
}

void parse_logical(ExpressionValue e, int* terms) {
  // Both operators rank equally and go from left to right: 1 | 0 & 0 is (1 | 0) & 0 = 0.
  static constexpr int ops[] = {AMPERSAND_TOKEN, BAR_TOKEN};
  parse_binary(e, terms, parse_relational, ops, 2);
}

// A result wider than wanted is not cut down: a colour identifier read with 3 wanted comes back
// with width 5, and it is for the caller to check.
void parse_conditional(ExpressionValue e, int* terms) {
  const int wanted = *terms;
  // The condition (or the whole value, when no ? follows) is read as a float first, then
  // widened to the width the caller wants.
  *terms = 1;
  parse_logical(e, terms);
  Get_Token();
  if (CurrentToken.Token_Id != QUESTION_TOKEN) {
    Unget_Token();
    promote_expression(e, terms, wanted);
    return;
  }
  if (*terms != 1) Fatal_Error("Conditional must evaluate to a float.");
  // A chain of conditionals nests one level per ? like parentheses.
  const FactorDepth depth;
  const bool choose_first = is_true(e[0]);
  // Both branches are read; the unchosen one without its domain errors.
  ExpressionValue a, b;
  clear(a);
  clear(b);
  int ta = wanted, tb = wanted;
  // This is a counter and not a flag, because a conditional inside an unchosen branch must not
  // turn the warnings back on when its own branch ends.
  if (!choose_first) Evaluation_Suppressed++;
  parse_conditional(a, &ta);
  if (!choose_first) Evaluation_Suppressed--;
  Get_Token();
  if (CurrentToken.Token_Id != COLON_TOKEN) Expected_Token_Error(COLON_TOKEN);
  if (choose_first) Evaluation_Suppressed++;
  // Reading the last branch at this same level makes a chain group from the right: a ? b : c ? d :
  // f is a ? b : (c ? d : f).
  parse_conditional(b, &tb);
  if (choose_first) Evaluation_Suppressed--;
  if (choose_first) {
    // The size has to come from the type: e is a parameter, so sizeof(e) would be the size of a
    // pointer.
    std::memcpy(e, a, sizeof(ExpressionValue));
    *terms = ta;
  } else {
    std::memcpy(e, b, sizeof(ExpressionValue));
    *terms = tb;
  }
}

// A full expression: the additive level, or a single factor for old scenes.
void parse_full(ExpressionValue e, int* terms) {
  // Below 150, 1 + 2 yields 1 and leaves the + for the caller. Both levels lie under the
  // comparisons, so these and ? : need parentheses in either case.
  if (Options.LanguageVersion >= 150) parse_additive(e, terms);
  else parse_factor(e, terms);
}

// Channels from terms upward keep their value, so an rgb that follows a filter keyword leaves the
// filter as it was.
void set_channels(Colour& c, const ExpressionValue e, int terms) {
  for (int i = 0; i < terms && i < 5; i++) c[i] = static_cast<float>(e[i]);
}

}  // namespace

// A float is repeated and a longer value is padded with zeros: at width 3, 0.5 becomes <0.5, 0.5,
// 0.5> and <1, 2> becomes <1, 2, 0>. It never narrows, and wanted must not exceed EXPRESS_SIZE.
void promote_expression(ExpressionValue e, int* count, int wanted) {
  if (*count >= wanted) return;
  if (*count == 1) {
    for (int i = 1; i < wanted; i++) e[i] = e[0];
  } else {
    for (int i = *count; i < wanted; i++) e[i] = 0.0;
  }
  *count = wanted;
}

// Judges CurrentToken without reading on, so callers fetch a token, ask, and put it back. A colour
// identifier is not in the list, which is why Parse_Colour tests for it separately.
bool Token_Starts_Expression() {
  switch (CurrentToken.Token_Id) {
    case FLOAT_FUNCT_TOKEN: case VECTOR_FUNCT_TOKEN: case DASH_TOKEN: case LEFT_ANGLE_TOKEN:
    case LEFT_PAREN_TOKEN: case PLUS_TOKEN: case U_TOKEN: case V_TOKEN: case UV_ID_TOKEN: case VECTOR_4D_ID_TOKEN:
      return true;
    case SPLINE_ID_TOKEN:  // a spline call
    case FUNCT_ID_TOKEN:   // a function call
      return CurrentToken.Data != nullptr;
    default:
      return false;
  }
}

// Enters at the conditional level whatever the language version, unlike the readers below that go
// through parse_full. The returned width can be larger than wanted.
int Parse_Complete_Expression(ExpressionValue out, int wanted) {
  int terms = wanted;
  parse_conditional(out, &terms);
  return terms;
}

double Parse_Float() {
  ExpressionValue e;
  clear(e);
  int terms = 1;
  parse_full(e, &terms);
  if (terms > 1) Fatal_Error("Float expected but vector or color expression found.");
  return e[0];
}

// One token of lookahead decides. Once an expression has started, an error in it is fatal and does
// not fall back to the default.
double Allow_Float(double default_value) {
  Get_Token();
  const bool starts = Token_Starts_Expression();
  Unget_Token();
  return starts ? Parse_Float() : default_value;
}

// Leaves out untouched when it returns 0. A float counts as a vector here too, so 2 gives <2, 2,
// 2>.
int Allow_Vector(Vector& out) {
  Get_Token();
  const bool starts = Token_Starts_Expression();
  Unget_Token();
  if (!starts) return 0;
  Parse_Vector(out);
  return 1;
}

// A float fills all three components, and a two-component literal keeps the cleared 0 as its
// third.
void Parse_Vector(Vector& out) {
  ExpressionValue e;
  clear(e);
  int terms = 3;
  parse_full(e, &terms);
  if (terms > 3) Fatal_Error("Vector expected but color expression found.");
  Make_Vector(out, e[0], e[1], e[2]);
}

// Accepts shorter literals and keeps the cleared zeros behind them: <1, 2, 3> gives 1, 2, 3, 0,
// which Parse_Vector4D would refuse.
void Parse_Vector4_Padded(double out[4]) {
  ExpressionValue e;
  clear(e);
  int terms = 4;
  parse_full(e, &terms);
  if (terms > 4) Fatal_Error("Vector expected but color expression found.");
  for (int i = 0; i < 4; i++) out[i] = e[i];
}

void Parse_Vector4D(Vector_4D& out) {
  ExpressionValue e;
  clear(e);
  int terms = 4;
  parse_full(e, &terms);
  // A plain float passes this test, because it has been spread over the four wanted terms.
  if (terms != 4) Fatal_Error("\nNeeds a 4D vector, %dD vector found instead\n", terms);
  for (int i = 0; i < 4; i++) out[i] = e[i];
}

void Parse_Vector2D(UV_Vector& out) {
  ExpressionValue e;
  clear(e);
  int terms = 2;
  parse_full(e, &terms);
  if (terms > 2) Fatal_Error("2D-Vector expected but something bigger found.");
  out[0] = e[0];
  out[1] = e[1];
}

void Parse_UV_Vector(UV_Vector& out) {
  ExpressionValue e;
  clear(e);
  int terms = 2;
  parse_full(e, &terms);
  if (terms > 2) Fatal_Error("UV_Vector expected but vector or color expression found.");
  out[0] = e[0];
  out[1] = e[1];
}

int Parse_Unknown_Vector(ExpressionValue out) {
  clear(out);
  // Starting from 1 keeps a float at width 1, so the returned width tells a float from a pair, a
  // vector or a colour.
  int terms = 1;
  parse_full(out, &terms);
  return terms;
}

// Replaces components that are exactly 0 by 1, with a warning for each: <2, 0, 0> becomes <2, 1,
// 1> and warns twice. A tiny value such as 1e-30 is kept.
void Parse_Scale_Vector(Vector& out) {
  Parse_Vector(out);
  static const char* const messages[3] = {"Illegal Value: Scale X by 0.0. Changed to 1.0.",
                                          "Illegal Value: Scale Y by 0.0. Changed to 1.0.",
                                          "Illegal Value: Scale Z by 0.0. Changed to 1.0."};
  for (int i = 0; i < 3; i++) {
    if (out[i] == 0.0) {
      out[i] = 1.0;
      Parse_Warning(0, messages[i]);
    }
  }
}

// Enters at the conditional level, so a comparison can stand directly between these parentheses.
// The arguments of Parse_Float_Param2 need a further pair for that.
double Parse_Float_Param() {
  Get_Token();
  if (CurrentToken.Token_Id != LEFT_PAREN_TOKEN) Expected_Token_Error(LEFT_PAREN_TOKEN);
  ExpressionValue e;
  clear(e);
  int terms = 1;
  parse_conditional(e, &terms);
  if (terms != 1) Fatal_Error("Float expected but vector or color expression found.");
  Get_Token();
  if (CurrentToken.Token_Id != RIGHT_PAREN_TOKEN) Expected_Token_Error(RIGHT_PAREN_TOKEN);
  return e[0];
}

void Parse_Float_Param2(double* a, double* b) {
  Get_Token();
  if (CurrentToken.Token_Id != LEFT_PAREN_TOKEN) Expected_Token_Error(LEFT_PAREN_TOKEN);
  *a = Parse_Float();
  Get_Token();
  if (CurrentToken.Token_Id != COMMA_TOKEN) Unget_Token();
  *b = Parse_Float();
  Get_Token();
  if (CurrentToken.Token_Id != RIGHT_PAREN_TOKEN) Expected_Token_Error(RIGHT_PAREN_TOKEN);
}

void parse_vector_param(Vector& out) {
  Get_Token();
  if (CurrentToken.Token_Id != LEFT_PAREN_TOKEN) Expected_Token_Error(LEFT_PAREN_TOKEN);
  Parse_Vector(out);
  Get_Token();
  if (CurrentToken.Token_Id != RIGHT_PAREN_TOKEN) Expected_Token_Error(RIGHT_PAREN_TOKEN);
}

void parse_vector_param2(Vector& a, Vector& b) {
  Get_Token();
  if (CurrentToken.Token_Id != LEFT_PAREN_TOKEN) Expected_Token_Error(LEFT_PAREN_TOKEN);
  Parse_Vector(a);
  Get_Token();
  // The comma is required here, whereas Parse_Float_Param2 lets it be left out.
  if (CurrentToken.Token_Id != COMMA_TOKEN) Expected_Token_Error(COMMA_TOKEN);
  Parse_Vector(b);
  Get_Token();
  if (CurrentToken.Token_Id != RIGHT_PAREN_TOKEN) Expected_Token_Error(RIGHT_PAREN_TOKEN);
}

// Takes a number literal with its signs, not an identifier or an expression. Plus signs may repeat
// but one minus is the limit: +-+5 gives -5, while --5 stops at the second minus and fails the
// literal test.
double Parse_Signed_Float_Constant() {
  double sign = 1.0;
  bool minus_seen = false;
  for (;;) {
    Get_Token();
    if (CurrentToken.Token_Id == PLUS_TOKEN) continue;
    if (CurrentToken.Token_Id == DASH_TOKEN && !minus_seen) {
      minus_seen = true;
      sign = -1.0;
      continue;
    }
    break;
  }
  if (CurrentToken.Token_Id != FLOAT_FUNCT_TOKEN || CurrentToken.Function_Id != FLOAT_TOKEN)
    Expected_Token_Error(FLOAT_TOKEN);
  return sign * CurrentToken.Token_Float;
}

// Starts from all zeros and then applies keywords and colour expressions in the order written
// until a token fits neither, so later ones overwrite the channels they name.
void Parse_Colour(Colour& out) {
  Make_ColourA(out, 0, 0, 0, 0, 0);
  ExpressionValue e;
  clear(e);
  Get_Token();
  if (CurrentToken.Token_Id != COLOUR_TOKEN) Unget_Token();
  for (;;) {
    Get_Token();
    const int id = CurrentToken.Token_Id;
    if (id == COLOUR_KEY_TOKEN) {
      const int fid = CurrentToken.Function_Id;
      int wanted = 0;
      const char* suspicious = nullptr;
      switch (fid) {
        case RED_TOKEN: out[pRED] = static_cast<float>(Parse_Float()); continue;
        case GREEN_TOKEN: out[pGREEN] = static_cast<float>(Parse_Float()); continue;
        case BLUE_TOKEN: out[pBLUE] = static_cast<float>(Parse_Float()); continue;
        case FILTER_TOKEN: out[pFILTER] = static_cast<float>(Parse_Float()); continue;
        case TRANSMIT_TOKEN: out[pTRANSM] = static_cast<float>(Parse_Float()); continue;
        case ALPHA_TOKEN:
          Parse_Warning(155, "Keyword ALPHA discontinued. Use FILTER instead.");
          out[pFILTER] = static_cast<float>(Parse_Float());
          continue;
        case RGB_TOKEN: wanted = 3; suspicious = "Suspicious expression after rgb."; break;
        case RGBF_TOKEN: wanted = 4; suspicious = "Suspicious expression after rgbf."; break;
        case RGBT_TOKEN: wanted = 4; suspicious = "Suspicious expression after rgbt."; break;
        case RGBFT_TOKEN: wanted = 5; suspicious = "Suspicious expression after rgbft."; break;
        default: break;
      }
      clear(e);
      const int terms = Parse_Complete_Expression(e, wanted);
      if (terms != wanted) Parse_Warning(0, suspicious);
      set_channels(out, e, terms);
      // The fourth term landed in the filter slot, so it is moved: rgbt <1, 0, 0, 0.7> ends with
      // filter 0 and transmit 0.7.
      if (fid == RGBT_TOKEN) {
        out[pTRANSM] = out[pFILTER];
        out[pFILTER] = 0.0f;
      }
      continue;
    }
    if (id == COLOUR_ID_TOKEN || Token_Starts_Expression()) {
      Unget_Token();
      clear(e);
      // Without a keyword the value covers all five channels: 0.5 sets each of them to 0.5, while
      // <1, 0, 0> gets 0 for filter and transmit.
      const int terms = Parse_Complete_Expression(e, 5);
      if (terms != 5) Fatal_Error("Color expression expected but float or vector expression found.");
      set_channels(out, e, 5);
      continue;
    }
    Unget_Token();
    return;
  }
}
