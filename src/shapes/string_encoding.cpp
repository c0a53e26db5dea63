/*
 * Turns zero-ended byte strings into 16-bit character codes under an encoding chosen by a small
 * id. String_Encoding_Id finds the id for a name, and Convert_String_Encoding picks the decoder by
 * id. The decoders return the full number of characters but store only those that fit, so a caller
 * can count first, allocate, and decode in a second call.
 */
#include "shapes/string_encoding.h"

#include <cctype>

int StringEncoding = -1;

namespace {

struct EncodingName {
  int id;
  const char* name;
};
constexpr EncodingName encoding_names[] = {
    {0, "utf8"},   {0, "utf-8"},  {1, "iso8859_1"},    {1, "iso-8859-1"}, {3, "cp1252"},
    {3, "cp-1252"}, {3, "windows-1252"}, {4, "macroman"}, {4, "macintosh"}, {4, "mac"},
    {-1, nullptr},
};

constexpr uint16_t REPLACEMENT = 0xFFFD;

// Indexed by byte - 0x80 for the bytes 0x80 to 0x9F; decode_cp1252 passes all others through
// unchanged.
constexpr uint16_t cp1252_high[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

constexpr uint16_t macroman_high[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// A null codes is accepted when capacity is 0, which is what makes a counting call possible.
bool bad_arguments(const char* bytes, const uint16_t* codes, int capacity) {
  return bytes == nullptr || capacity < 0 || (capacity != 0 && codes == nullptr);
}

// The loop stops at the shorter string, and only a common end makes the two equal, so "utf" does
// not match "utf8". The casts are needed because tolower is undefined for negative char values.
bool same_no_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; a++, b++)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// One decoder per byte table: every byte maps to one code.
template <typename Map>
int decode_bytes(const char* bytes, uint16_t* codes, int capacity, Map map) {
  if (bad_arguments(bytes, codes, capacity)) return -1;
  // n goes on past capacity: five bytes with room for three store three codes and return 5. No
  // ending zero is stored.
  int n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes); *p != 0; p++, n++)
    if (n < capacity) codes[n] = map(*p);
  return n;
}

}  // namespace

int String_Encoding_Id(const char* name) {
  if (name == nullptr) return -1;
  // The closing row is recognised by its id, before its null name could be compared.
  for (const EncodingName* e = encoding_names; e->id != -1; e++)
    if (same_no_case(e->name, name)) return e->id;
  return -1;
}

// Id 2 is valid although no name leads to it; it decodes like 1.
int Valid_String_Encoding(int id) { return id >= 0 && id <= 4 ? 1 : 0; }

int default_encoding() { return 0; }

// A lead byte with no branch below, such as that of a four-byte character, keeps more at -1 and
// yields one REPLACEMENT. Three bytes carry at most 16 bits, so the cast to uint16_t loses
// nothing.
int decode_utf8(const char* bytes, uint16_t* codes, int capacity) {
  if (bad_arguments(bytes, codes, capacity)) return -1;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  int n = 0;
  while (*p != 0) {
    const unsigned char b = *p++;
    uint32_t code = REPLACEMENT;
    int more = -1;
    uint32_t lead = 0;
    if (b < 0x80) {
      code = b;
      more = 0;
    } else if ((b & 0xE0) == 0xC0) {
      more = 1;
      lead = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
      more = 2;
      lead = b & 0x0Fu;
    }
    if (more > 0) {
      // A byte that breaks the character is not consumed: 0xE2 0x82 0x41 gives one REPLACEMENT,
      // and 0x41 then starts the next character.
      bool whole = true;
      for (int k = 0; k < more; k++)
        if (!continuation(p[k])) {  // the ending zero is no continuation: never read past it
          whole = false;
          break;
        }
      if (whole) {
        // Each continuation byte adds six bits: 0xC3 0xA9 has lead 3, and 3 * 64 + 0x29 = 0xE9.
        code = lead;
        for (int k = 0; k < more; k++) code = (code << 6) | (p[k] & 0x3Fu);
      }
    }
    // Every continuation byte after the lead belongs to this character, whole or not.
    while (continuation(*p)) p++;
    if (n < capacity) codes[n] = static_cast<uint16_t>(code);
    n++;
  }
  return n;
}

int decode_latin1(const char* bytes, uint16_t* codes, int capacity) {
  return decode_bytes(bytes, codes, capacity, [](unsigned char b) { return static_cast<uint16_t>(b); });
}

int decode_cp1252(const char* bytes, uint16_t* codes, int capacity) {
  return decode_bytes(bytes, codes, capacity, [](unsigned char b) {
    return b >= 0x80 && b <= 0x9F ? cp1252_high[b - 0x80] : static_cast<uint16_t>(b);
  });
}

int decode_macroman(const char* bytes, uint16_t* codes, int capacity) {
  return decode_bytes(bytes, codes, capacity,
                      [](unsigned char b) { return b >= 0x80 ? macroman_high[b - 0x80] : static_cast<uint16_t>(b); });
}

int Convert_String_Encoding(const char* bytes, uint16_t* codes, int capacity, int id) {
  switch (id) {
    case 0: return decode_utf8(bytes, codes, capacity);
    case 1:
    case 2: return decode_latin1(bytes, codes, capacity);
    case 3: return decode_cp1252(bytes, codes, capacity);
    case 4: return decode_macroman(bytes, codes, capacity);
    // An encoding not yet chosen, id -1, also ends here.
    default: return -1;
  }
}
