/*
 * Reads string expressions from the token stream and returns them as heap blocks that the caller
 * releases with MEM_FREE. Parse_String looks at one token and either duplicates a literal or a
 * string variable or calls the reader of a string function. Those readers call back into the
 * expression parsers for their arguments, so strings nest, and a shared counter bounds the depth.
 * Inside the readers the text is a std::string, which becomes a tracked block only on the way out.
 */
#include "parser/strings.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/depth_limits.h"
#include "core/memory.h"
#include "core/messages.h"
#include "parser/expressions.h"
#include "parser/parse_error.h"
#include "parser/tokenizer.h"

namespace {

// String functions read inside the arguments of string functions.
int strings_read = 0;

void expect(int id) {
  Get_Token();
  if (CurrentToken.Token_Id != id) Expected_Token_Error(id);
}

void skip_optional_comma() {
  Get_Token();
  if (CurrentToken.Token_Id != COMMA_TOKEN) Unget_Token();
}

char* make_string(const std::string& text) {
  char* s = static_cast<char*>(MEM_ALLOC(text.size() + 1, "temporary string"));
  std::memcpy(s, text.c_str(), text.size() + 1);
  return s;
}

// trunc() of a double held to the int range, so that huge values and NaN stay defined.
long long clamp_trunc(double v) {
  // NaN fails both comparisons, so it needs a test of its own; converting it to an integer would
  // be undefined. In range the fraction is dropped: -2.7 becomes -2.
  if (std::isnan(v)) return 0;
  if (v > 2147483647.0) return 2147483647LL;
  if (v < -2147483648.0) return -2147483648LL;
  return static_cast<long long>(std::trunc(v));
}

// Takes over the block: the pointer must not be used after the call.
std::string take(char* s) {
  std::string text(s);
  MEM_FREE(s);
  return text;
}

std::string parse_date() {
  expect(LEFT_PAREN_TOKEN);
  const std::string format = take(Parse_String());
  expect(RIGHT_PAREN_TOKEN);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (const std::tm* t = std::localtime(&now)) local = *t;
  char buffer[501];
  // strftime returns 0 when the result does not fit, so a date of more than 500 characters comes
  // out empty.
  const size_t n = format.empty() ? 0 : std::strftime(buffer, sizeof buffer, format.c_str(), &local);
  return std::string(buffer, n);
}

std::string parse_str() {
  expect(LEFT_PAREN_TOKEN);
  const double value = Parse_Float();
  skip_optional_comma();
  long long length = clamp_trunc(Parse_Float());
  skip_optional_comma();
  long long precision = clamp_trunc(Parse_Float());
  expect(RIGHT_PAREN_TOKEN);
  // The whole text is produced, but a field or a precision beyond any use is held to a
  // bound so that one number cannot ask for gigabytes.
  constexpr long long max_field = 4096;
  if (length > max_field) length = max_field;
  if (length < -max_field) length = -max_field;
  if (precision > max_field) precision = max_field;
  std::string format = "%";
  // A positive length pads with spaces, a negative one with zeros, and a negative precision leaves
  // the default of six decimals. For 3.14159 with precision 2, length 8 gives %8.2f and four
  // spaces before 3.14, length -8 gives %08.2f and 00003.14.
  if (length >= 1) format += std::to_string(length);
  else if (length < 0) format += "0" + std::to_string(-length);
  if (precision >= 0) format += "." + std::to_string(precision);
  format += "f";
  // The whole text is produced, however wide.
  const int n = std::snprintf(nullptr, 0, format.c_str(), value);
  if (n <= 0) return std::string();
  // The extra place is for the zero that snprintf writes; the resize cuts it off again.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), format.c_str(), value);
  text.resize(static_cast<size_t>(n));
  return text;
}

std::string parse_concat() {
  expect(LEFT_PAREN_TOKEN);
  std::string text;
  for (;;) {
    text += take(Parse_String());
    Get_Token();
    if (CurrentToken.Token_Id == RIGHT_PAREN_TOKEN) break;
    if (CurrentToken.Token_Id != COMMA_TOKEN) Expected_Error("comma or right paren");
    // One more comma directly after the separator is passed over.
    Get_Token();
    if (CurrentToken.Token_Id != COMMA_TOKEN) Unget_Token();
  }
  return text;
}

std::string parse_chr() {
  const long long value = clamp_trunc(Parse_Float_Param());
  if (value < 0 || value > 255) {
    // While evaluation is suppressed, a value out of range gives an empty string and parsing goes
    // on.
    if (Evaluation_Suppressed) return std::string();
    Fatal_Error("Value %d cannot be used in chr(...).\n", static_cast<int>(value));
  }
  // A zero byte would end the C string at once, so the result is empty either way.
  if (value == 0) return std::string();
  return std::string(1, static_cast<char>(value));
}

std::string parse_substr() {
  expect(LEFT_PAREN_TOKEN);
  const std::string text = take(Parse_String());
  skip_optional_comma();
  const long long start = clamp_trunc(Parse_Float());
  skip_optional_comma();
  const long long length = clamp_trunc(Parse_Float());
  expect(RIGHT_PAREN_TOKEN);
  // Checked in 64 bits: start + length cannot wrap.
  if (start < 1 || length < 0 || start + length - 1 > static_cast<long long>(text.size())) {
    if (Evaluation_Suppressed) return std::string();
    Fatal_Error("Illegal params in substr(%s,%d,%d).\n", text.c_str(), static_cast<int>(start),
                static_cast<int>(length));
  }
  // Positions count from 1: start 2 and length 3 in "abcdef" pass, as 2 + 3 - 1 = 4 is within 6,
  // and give "bcd". A start one past the end is accepted with length 0.
  return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
}

std::string parse_case(bool upper) {
  expect(LEFT_PAREN_TOKEN);
  std::string text = take(Parse_String());
  expect(RIGHT_PAREN_TOKEN);
  for (char& c : text) {
    // Only the ASCII letters change, whatever the locale; other bytes stay as they are.
    const unsigned char u = static_cast<unsigned char>(c);
    if (upper && u >= 'a' && u <= 'z') c = static_cast<char>(u - 'a' + 'A');
    if (!upper && u >= 'A' && u <= 'Z') c = static_cast<char>(u - 'A' + 'a');
  }
  return text;
}

}  // namespace

// Keep in step with the switch in Parse_String, which accepts the same tokens.
bool Token_Starts_String() {
  switch (CurrentToken.Token_Id) {
    case STRING_LITERAL_TOKEN: case DATE_TOKEN: case STR_TOKEN: case CONCAT_TOKEN: case CHR_TOKEN:
    case SUBSTR_TOKEN: case STRUPR_TOKEN: case STRLWR_TOKEN:
      return true;
    case STRING_ID_TOKEN:
      return CurrentToken.Data != nullptr;
    default:
      return false;
  }
}

char* Parse_String() {
  const Nesting_Guard nested(strings_read, MAX_STATEMENT_NESTING, "String functions");
  Get_Token();
  switch (CurrentToken.Token_Id) {
    case STRING_LITERAL_TOKEN: return Mem_Strdup(CurrentToken.Token_String);
    case STRING_ID_TOKEN:
      if (CurrentToken.Data != nullptr) return Mem_Strdup(static_cast<const char*>(CurrentToken.Data));
      break;
    case DATE_TOKEN: return make_string(parse_date());
    case STR_TOKEN: return make_string(parse_str());
    case CONCAT_TOKEN: return make_string(parse_concat());
    case CHR_TOKEN: return make_string(parse_chr());
    case SUBSTR_TOKEN: return make_string(parse_substr());
    case STRUPR_TOKEN: return make_string(parse_case(true));
    case STRLWR_TOKEN: return make_string(parse_case(false));
    default: break;
  }
  // A string variable without data ends up here too. Nothing is returned afterwards, so
  // Expected_Error must not come back.
  Expected_Error("string expression");
}

char* Parse_C_String() {
  char* raw = Parse_String();
  std::string out;
  for (const char* p = raw; *p != '\0'; p++) {
    if (*p == '\\' && p[1] != '\0') {
      const char n = p[1];
      // Stays 0 when the character after the backslash forms no known escape.
      char control = 0;
      switch (n) {
        case 'a': control = 7; break;
        case 'b': control = 8; break;
        case 'f': control = 12; break;
        case 'n': control = 10; break;
        case 'r': control = 13; break;
        case 't': control = 9; break;
        case 'v': control = 11; break;
        case '\'': control = '\''; break;
        // A doubled backslash is one backslash, so that a literal backslash can stand
        // before a letter.
        case '\\': control = '\\'; break;
        default: break;
      }
      if (control != 0) {
        out += control;
        p++;
        continue;
      }
      // An unknown escape keeps its backslash, and the character after it goes through the loop as
      // usual.
      out += '\\';
      continue;
    }
    // Doubled, so that a printf-style format shows a single percent sign: 50% becomes 50%%.
    if (*p == '%') out += '%';
    out += *p;
  }
  MEM_FREE(raw);
  return make_string(out);
}

// Works in place, so the text must be writable and end in a zero.
void string_to_upper(char* text) {
  for (char* p = text; *p != '\0'; p++)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

void string_to_lower(char* text) {
  for (char* p = text; *p != '\0'; p++)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
}
