// The tokenizer and the symbol tables called directly, outside a render.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/engine_exit.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "parser/random_streams.h"
#include "parser/reserved_words.h"
#include "parser/symbols.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "scene_host.h"

namespace {

// Feeds short texts to the tokenizer and checks the tokens, number values, line numbers and memory
// use, along with the reserved word table and the symbol hash. Get_Token puts its result in the
// global CurrentToken, which the next call overwrites, so read_tokens copies the parts the tests
// need into this struct. Tests that must act between two tokens use with_open_scene and look at
// CurrentToken themselves. Mode switches such as RawTokenMode are global too, and a test that
// changes one sets it back.
struct Read {
  int id;
  int function_id;
  std::string text;
  int line;
};

// Opens the scene, reads every token the parsers would see, closes the scene.
std::vector<Read> read_tokens(const std::string& text, long* live_before = nullptr, long* live_after = nullptr) {
  ScopedTempDir dir;
  dir.write("t.kln", text);
  Init_Engine_Once();
  set_option_defaults();
  std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", "t.kln");
  // Taken before the scene is opened, so buffers that opening allocates and closing forgets would
  // show in the difference.
  if (live_before != nullptr) *live_before = Mem_Live_Count();
  Open_Scene_Input();
  Options.Stage = STAGE_PARSING;
  std::vector<Read> tokens;
  for (;;) {
    Get_Token();
    // The end is signalled by a flag in the token, not by a return value. The end token is not
    // stored, so the sizes tested below count real tokens.
    if (CurrentToken.End_Of_File) break;
    tokens.push_back({CurrentToken.Token_Id, CurrentToken.Function_Id, CurrentToken.Token_String,
                      CurrentToken.Token_Line_No});
  }
  Close_Scene_Input(1);
  // Random streams belong to the frame, which frees them after the parse.
  Free_Random_Streams();
  if (live_after != nullptr) *live_after = Mem_Live_Count();
  return tokens;
}

TEST(ReservedWords, TableShapeAndWords) {
  EXPECT_EQ(RESERVED_WORD_COUNT, 667);
  int distinct = 0;
  // Counts ids that have a text, not words, so two spellings that share an id count once.
  for (int id = 0; id < LAST_TOKEN_ID; id++)
    if (Token_Keyword_Text(id)[0] != '\0') distinct++;
  EXPECT_EQ(distinct, 662);
  for (int id : {121, 149, 236, 296, 379}) EXPECT_STREQ(Token_Keyword_Text(id), "") << id;
  // The text need not be spelled like the constant: this one reads "color", while the fade
  // constant below keeps the u.
  EXPECT_STREQ(Token_Keyword_Text(COLOUR_TOKEN), "color");
  EXPECT_STREQ(Token_Keyword_Text(FADE_COLOUR_TOKEN), "fade_colour");
  EXPECT_STREQ(Token_Keyword_Text(FLOAT_ID_TOKEN), "float identifier");
  EXPECT_STREQ(Token_Keyword_Text(END_OF_FILE_TOKEN), "End of File");
  EXPECT_STREQ(Token_Keyword_Text(666), "emission_extinction");
  EXPECT_EQ(SIN_TOKEN, 42);
  EXPECT_EQ(VERSION_TOKEN, 46);
}

TEST(SymbolHash, DoublesAndXorsSignedBytes) {
  // h = (h + h) ^ c over signed bytes, modulo 257.
  EXPECT_EQ(Hash_Symbol_Name("a"), 97);
  // Worked through: 'a' is 97, doubled 194, and 194 ^ 98 is 160, which is already below 257.
  EXPECT_EQ(Hash_Symbol_Name("ab"), ((97 * 2) ^ 98) % 257);
  const char high[] = {static_cast<char>(0xC3), 0};
  // As a signed byte 0xC3 is -61. The remainder is taken on the unsigned 32-bit value and comes to
  // 197; a signed remainder would be negative and an unsigned byte would give 195.
  EXPECT_EQ(Hash_Symbol_Name(high), static_cast<int>(static_cast<uint32_t>(-61) % 257u));
}

TEST(Tokenizer, CategoriesAndFunctionIds) {
  const auto t = read_tokens("sin x 1.5 rgb sphere \"s\" <= != ! V.x");
  ASSERT_EQ(t.size(), 12u);
  // The id holds the category and function_id the word itself, so a parser can test for a float
  // function in general and look up which one afterwards.
  EXPECT_EQ(t[0].id, FLOAT_FUNCT_TOKEN);
  EXPECT_EQ(t[0].function_id, SIN_TOKEN);
  EXPECT_EQ(t[1].id, VECTOR_FUNCT_TOKEN);
  EXPECT_EQ(t[1].function_id, X_TOKEN);
  // A literal number shares the category of the float functions; FLOAT_TOKEN as function id marks
  // it as a plain value.
  EXPECT_EQ(t[2].id, FLOAT_FUNCT_TOKEN);
  EXPECT_EQ(t[2].function_id, FLOAT_TOKEN);
  EXPECT_EQ(t[3].id, COLOUR_KEY_TOKEN);
  EXPECT_EQ(t[3].function_id, RGB_TOKEN);
  EXPECT_EQ(t[4].id, SPHERE_TOKEN);
  EXPECT_EQ(t[5].id, STRING_LITERAL_TOKEN);
  EXPECT_EQ(t[5].text, "s");
  EXPECT_EQ(t[6].id, REL_LE_TOKEN);
  EXPECT_EQ(t[7].id, REL_NE_TOKEN);
  EXPECT_EQ(t[8].id, EXCLAMATION_TOKEN);
  // V.x comes apart into three tokens, which brings the total to twelve.
  EXPECT_EQ(t[9].id, IDENTIFIER_TOKEN);
  EXPECT_EQ(t[10].id, PERIOD_TOKEN);
  EXPECT_EQ(t[11].id, VECTOR_FUNCT_TOKEN);
}

TEST(Tokenizer, NumberForms) {
  // Texts are compared, not values: the scanner keeps a number as written, apart from the zero it
  // puts before a leading point.
  const auto t = read_tokens("1. 1.5e-3 .5 5 1e 1.2.3");
  std::vector<std::string> texts;
  for (const Read& r : t) texts.push_back(r.text);
  // "1e" takes the e; 1.2.3 is 1.2 then .3 (read as "0.3").
  const std::vector<std::string> expected = {"1.", "1.5e-3", "0.5", "5", "1e", "1.2", "0.3"};
  EXPECT_EQ(texts, expected);
}

// Every text the number scanner can leave, against strtod, bit for bit: the forms the scenes
// write, long and short digit strings, powers of ten at and past the exact range, and the
// forms that end early ("1e", "1e+").
TEST(Tokenizer, NumberValuesAreStrtodsBitForBit) {
  // Among the edges here, 9007199254740993 is 2^53 + 1, which a double cannot hold and which has
  // to round; 1e309 overflows to infinity and 1e-400 underflows to zero.
  std::vector<std::string> texts = {"0", "0.", "0.0", "00012", "1e", "1E+", "1e-", "2e5", "2E+22", "2e23", "7e-22",
                                    "7e-23", "9007199254740992", "9007199254740993", "18446744073709551615",
                                    "123456789012345678901234567890", "0.1", "0.30000000000000004", "1e308",
                                    "1e309", "4.9e-324", "1e-400", "0.000000000000000000000000001",
                                    "1234567.890123e-10", "5.e3", "1.5e0003"};
  // The fixed seed makes a run repeatable, so a text that fails can be met again.
  std::mt19937_64 rng(17);
  // Large enough for the longest text: below 2^53 there are at most 16 digits before the point,
  // then the point and up to 17 places.
  char text[64];
  for (int i = 0; i < 20000; i++) {
    // The shift leaves 53 bits, which a double holds exactly; ldexp then scales by a power of two
    // between 2^0 and 2^-79.
    const double magnitude = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 80));
    const int places = static_cast<int>(rng() % 18);
    switch (i % 3) {
      case 0: std::snprintf(text, sizeof text, "%.*f", places, magnitude); break;
      case 1: std::snprintf(text, sizeof text, "%.*e", places, magnitude); break;
      default: std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(rng() >> (rng() % 64))); break;
    }
    texts.push_back(text);
  }
  for (const std::string& t : texts) {
    const double expected = std::strtod(t.c_str(), nullptr), got = Token_Number_Value(t.c_str());
    // Compares bytes because == would let 0.0 pass for -0.0.
    EXPECT_EQ(std::memcmp(&expected, &got, sizeof(double)), 0) << t;
  }
}

TEST(Tokenizer, LineEndingsEachCountOneLine) {
  const auto t = read_tokens("a\nb\r\nc\rd");
  ASSERT_EQ(t.size(), 4u);
  for (int i = 0; i < 4; i++) EXPECT_EQ(t[i].line, i);
}

TEST(Tokenizer, LastLineWithoutLineFeedAndStickyEnd) {
  // The end of the text has to finish the token b, as no line feed follows it.
  const auto t = read_tokens("a b");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1].text, "b");
}

TEST(Tokenizer, StringEscapesKeptForLaterExpansion) {
  const auto t = read_tokens("\"a\\\"b\" \"c\\nd\" \"e\\\\f\"");
  ASSERT_EQ(t.size(), 3u);
  // An escaped quote or backslash is resolved while scanning, since the scanner must know where
  // the string ends. The \n in the second string stays as two characters, a backslash and an n.
  EXPECT_EQ(t[0].text, "a\"b");
  EXPECT_EQ(t[1].text, "c\\nd");
  EXPECT_EQ(t[2].text, "e\\f");
}

TEST(Tokenizer, DirectivesLeaveOnlyTheirTokens) {
  const auto t = read_tokens("#declare A = 1;\n#if (A) yes #else no #end\n#sphere\n");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, "yes");
  // sphere is not a directive word, so the hash disappears and the word comes through as an
  // ordinary token.
  EXPECT_EQ(t[1].id, SPHERE_TOKEN);
}

// Runs the body with the scene open, outside a render.
void with_open_scene(const std::string& text, void (*body)()) {
  ScopedTempDir dir;
  dir.write("t.kln", text);
  Init_Engine_Once();
  set_option_defaults();
  std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", "t.kln");
  Open_Scene_Input();
  Options.Stage = STAGE_PARSING;
  // The body is a plain function pointer, so the lambdas passed in cannot capture and work through
  // globals such as CurrentToken.
  body();
  Close_Scene_Input(1);
}

TEST(Tokenizer, RememberAndRestorePositionReadsTheSameTokensAgain) {
  with_open_scene("a\nb c\nd", [] {
    Get_Token();
    // Marks the place after a, so the first token following a restore is b.
    Remember_File_Position();
    Get_Token();
    EXPECT_STREQ(CurrentToken.Token_String, "b");
    Get_Token();
    Get_Token();
    EXPECT_STREQ(CurrentToken.Token_String, "d");
    Restore_File_Position();
    Get_Token();
    EXPECT_STREQ(CurrentToken.Token_String, "b");
    EXPECT_EQ(CurrentToken.Token_Line_No, 1);
  });
}

TEST(Tokenizer, RawTokenModeKeepsFunctionWords) {
  with_open_scene("sin sin x", [] {
    RawTokenMode = 1;
    Get_Token();
    EXPECT_EQ(CurrentToken.Token_Id, SIN_TOKEN);
    // Switched back before the second sin is read, so the same word now arrives as a category with
    // a function id.
    RawTokenMode = 0;
    Get_Token();
    EXPECT_EQ(CurrentToken.Token_Id, FLOAT_FUNCT_TOKEN);
    EXPECT_EQ(CurrentToken.Function_Id, SIN_TOKEN);
    // One token of push-back.
    Unget_Token();
    Get_Token();
    EXPECT_EQ(CurrentToken.Function_Id, SIN_TOKEN);
    Get_Token();
    EXPECT_EQ(CurrentToken.Function_Id, X_TOKEN);
    Get_Token();
    EXPECT_EQ(CurrentToken.Token_Id, END_OF_FILE_TOKEN);
    // Reading on past the end must keep giving the end token.
    Get_Token();
    EXPECT_EQ(CurrentToken.Token_Id, END_OF_FILE_TOKEN);
  });
}

TEST(Tokenizer, DirectivesOffGiveTheHashToken) {
  with_open_scene("#declare", [] {
    // With directives off nothing acts on the word, so a #declare with no name after it reads as
    // two plain tokens.
    DirectivesEnabled = 0;
    Get_Token();
    EXPECT_EQ(CurrentToken.Token_Id, HASH_TOKEN);
    Get_Token();
    EXPECT_EQ(CurrentToken.Token_Id, DECLARE_TOKEN);
    DirectivesEnabled = 1;
  });
}

TEST(Tokenizer, ParseReleasesEverythingItAllocated) {
  long before = 0, after = 0;
  ScopedTempDir keep;
  const auto t = read_tokens(
      "#macro M(A, B) #local L = concat(A, \"x\") #declare G = B + 1; #end\n"
      "#declare X = 1;\nM(\"s\", X)\nM(\"t\", X + 1)\n#declare S = \"abc\"\n#declare C = rgb <1, 0, 0>;\n"
      "#declare I = 0;\n#while (I < 3) #declare I = I + 1; #end\n#undef S\n#declare R = seed(1);\n",
      &before, &after);
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(after, before);
}

}  // namespace
