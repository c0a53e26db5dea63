// The expression entry points that statement parsers call, read from a scene text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "console/console_host.h"
#include "core/engine_exit.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "parser/expressions.h"
#include "parser/parse.h"
#include "parser/random_streams.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "scene_host.h"

namespace {

// The front-end callbacks are plain function pointers, so the lambdas given to them cannot
// capture. They write here instead, and in_scene clears both strings before a run and copies them
// out after it.
std::string fatal_text, warning_text;

// Holds copies of the texts, so one outcome stays valid after a later in_scene call clears the
// shared strings.
struct Outcome {
  int code = 0;  // 0: the body ran to its end
  std::string fatal, warning;
};

// Opens the text as the scene and runs the body inside the parse, as a statement parser.
Outcome in_scene(const std::string& text, const std::function<void()>& body) {
  // Lives until in_scene returns, so the scene file exists for as long as the body reads from it.
  ScopedTempDir dir;
  dir.write("e.kln", text);
  fatal_text.clear();
  warning_text.clear();
  // Starting from a full set of callbacks drops anything an earlier test installed; the ones a
  // test needs are then replaced.
  Front_End = Console_Callbacks();
  // Appends, because one message may arrive in several calls.
  Front_End.Win_Fatal = [](const char* t) { fatal_text += t; };
  Front_End.Win_Warning = [](const char* t) { warning_text += t; };
  Front_End.Win_Status_Info = [](const char*) {};
  Front_End.Win_Exit = nullptr;
  Init_Engine_Once();
  // Defaults are set before the input name is written, so they cannot replace it.
  set_option_defaults();
  std::snprintf(Options.Input_File_Name, FILE_NAME_LENGTH, "%s", "e.kln");
  Outcome out;
  try {
    Open_Scene_Input();
    Options.Stage = STAGE_PARSING;
    body();
    Close_Scene_Input(1);
    Free_Random_Streams();
  } catch (const EngineExit& e) {
    // An exit with status 0 becomes -100, so that it cannot be mistaken for a body that ran to its
    // end.
    out.code = e.code == 0 ? -100 : e.code;
  }
  out.fatal = fatal_text;
  out.warning = warning_text;
  return out;
}

// Reads one expression from the start of the text and ignores what follows it. The version is in
// hundredths, 310 for 3.1, and is set inside the body because in_scene resets the options first.
double float_of(const std::string& text, int version = 310) {
  // NaN equals nothing, so if the parse stops early the caller's comparison fails as well.
  double v = NAN;
  const Outcome o = in_scene(text, [&] {
    Options.LanguageVersion = version;
    v = Parse_Float();
  });
  EXPECT_EQ(o.code, 0) << o.fatal;
  return v;
}

// Power binds tighter than times, so 2^3*2 is 8*2 = 16. A leading minus binds tighter still, so
// -2^2 is (-2)^2 = 4. Subtraction groups from the left: (10-2)-3 = 5. Comparisons yield 1 or 0, so
// (1<2)+(2<1) is 1.
TEST(Expressions, FloatsAtTheAdditiveLevel) {
  EXPECT_EQ(float_of("1+2*3"), 7.0);
  EXPECT_EQ(float_of("2^3*2"), 16.0);
  EXPECT_EQ(float_of("-2^2"), 4.0);
  EXPECT_EQ(float_of("(1<2)+(2<1)"), 1.0);
  EXPECT_EQ(float_of("<1,2,3>.y"), 2.0);
  EXPECT_EQ(float_of("10-2-3"), 5.0);
  // A comparison outside parentheses ends the expression.
  EXPECT_EQ(float_of("1 < 2"), 1.0);
}

// At version 1.40 the reader stops after the first factor, so "1+2" gives 1. Parentheses make the
// whole sum one factor and give 3.
TEST(Expressions, OldVersionsReadOneFactor) {
  EXPECT_EQ(float_of("1+2", 140), 1.0);
  EXPECT_EQ(float_of("(1+2)", 140), 3.0);
}

// The shorter vector is filled with zero before adding: <1,2,0>+<1,2,3> = <2,4,3>. The three
// expressions need no separators, since each call stops where no operator follows.
TEST(Expressions, VectorWidening) {
  Vector v{};
  const Outcome o = in_scene("<1,2>+<1,2,3> 2 <1,2,3>+1", [&] {
    Parse_Vector(v);
    EXPECT_EQ(v[X], 2.0);
    EXPECT_EQ(v[Y], 4.0);
    EXPECT_EQ(v[Z], 3.0);
    Parse_Vector(v);  // a float fills every component
    EXPECT_EQ(v[X], 2.0);
    EXPECT_EQ(v[Z], 2.0);
    Parse_Vector(v);
    EXPECT_EQ(v[Z], 4.0);
  });
  EXPECT_EQ(o.code, 0) << o.fatal;
}

// Equality is tested for each component, so only z, 3 against 4, gives 0. In the second expression
// the condition 1 selects the vector, although the other branch is a float.
TEST(Expressions, ComparisonPerComponentInVectorContext) {
  Vector v{};
  const Outcome o = in_scene("(<1,2,3> = <1,2,4>) (1 ? <1,2,3> : 0)", [&] {
    Parse_Vector(v);
    EXPECT_EQ(v[X], 1.0);
    EXPECT_EQ(v[Y], 1.0);
    EXPECT_EQ(v[Z], 0.0);
    Parse_Vector(v);
    EXPECT_EQ(v[Z], 3.0);
  });
  EXPECT_EQ(o.code, 0) << o.fatal;
}

// A width error ends the parse, so each check needs an in_scene call of its own. Each entry point
// has its own wording for a value that is too wide or too narrow.
TEST(Expressions, WidthErrors) {
  Vector_4D q{};
  UV_Vector uv{};
  EXPECT_NE(in_scene("<1,2,3>", [] { Parse_Float(); }).fatal.find("Float expected but vector or color expression found."),
            std::string::npos);
  EXPECT_NE(in_scene("<1,2,3>", [&] { Parse_Vector4D(q); }).fatal.find("\nNeeds a 4D vector, 3D vector found instead\n"),
            std::string::npos);
  EXPECT_NE(in_scene("<1,2,3>", [&] { Parse_UV_Vector(uv); })
                .fatal.find("UV_Vector expected but vector or color expression found."),
            std::string::npos);
  EXPECT_NE(in_scene("<1,2,3>", [&] { Parse_Vector2D(uv); }).fatal.find("2D-Vector expected but something bigger found."),
            std::string::npos);
  Vector v{};
  EXPECT_NE(in_scene("<1,2,3,4,5>", [&] { Parse_Vector(v); }).fatal.find("Vector expected but color expression found."),
            std::string::npos);
}

// The result is the number of components read. The keywords u and t count as the vectors they
// stand for, of width 2 and 4.
TEST(Expressions, UnknownVectorWidths) {
  const Outcome o = in_scene("1 <1,2> <1,2,3> <1,2,3,4> <1,2,3,4,5> u t", [] {
    ExpressionValue e;
    for (int expected : {1, 2, 3, 4, 5, 2, 4}) EXPECT_EQ(Parse_Unknown_Vector(e), expected);
  });
  EXPECT_EQ(o.code, 0) << o.fatal;
}

// Zero components are replaced one by one and the 2 is kept, giving <1,2,1>, with a separate
// warning for each axis changed.
TEST(Expressions, ScaleByZeroWarnsAndBecomesOne) {
  Vector v{};
  const Outcome o = in_scene("<0, 2, 0> x", [&] { Parse_Scale_Vector(v); });
  EXPECT_EQ(v[X], 1.0);
  EXPECT_EQ(v[Y], 2.0);
  EXPECT_EQ(v[Z], 1.0);
  EXPECT_NE(o.warning.find("e.kln:1: warning: Illegal Value: Scale X by 0.0. Changed to 1.0.\n"), std::string::npos) << o.warning;
  EXPECT_NE(o.warning.find("Illegal Value: Scale Z by 0.0. Changed to 1.0."), std::string::npos);
}

// Parse_Colour leaves the semicolon unread, so a Get_Token between calls steps over it. Parts that
// are not given end up as 0, while a lone float, as in "color 0.5", fills all five. Four
// components after rgb are accepted, but with a warning.
TEST(Expressions, Colours) {
  Colour c{};
  const Outcome o = in_scene("rgb <1,0,0> filter 0.5 ; rgbt <1,1,1,0.3> ; color 0.5 ; colour red 1 blue 0.5 ; rgb <1,2,3,4> x", [&] {
    Parse_Colour(c);
    EXPECT_FLOAT_EQ(c[pRED], 1.0f);
    EXPECT_FLOAT_EQ(c[pFILTER], 0.5f);
    EXPECT_FLOAT_EQ(c[pTRANSM], 0.0f);
    Skip_Optional_Comma();
    Get_Token();  // ;
    Parse_Colour(c);
    EXPECT_FLOAT_EQ(c[pTRANSM], 0.3f);
    EXPECT_FLOAT_EQ(c[pFILTER], 0.0f);
    Get_Token();
    Parse_Colour(c);
    for (int i = 0; i < 5; i++) EXPECT_FLOAT_EQ(c[i], 0.5f);
    Get_Token();
    Parse_Colour(c);
    EXPECT_FLOAT_EQ(c[pRED], 1.0f);
    EXPECT_FLOAT_EQ(c[pGREEN], 0.0f);
    EXPECT_FLOAT_EQ(c[pBLUE], 0.5f);
    Get_Token();
    Parse_Colour(c);
  });
  EXPECT_EQ(o.code, 0) << o.fatal;
  EXPECT_NE(o.warning.find("Suspicious expression after rgb."), std::string::npos) << o.warning;
}

// After the third value the list must close, so the comma before the 4 is the token reported.
// FloatList is shared, so its contents are checked before the next parse can change them.
TEST(Expressions, FloatListStopsAtItsMaximum) {
  int count = 0;
  const Outcome ok = in_scene("<1, 2, 3>", [&] { Parse_Float_List(3, &count); });
  EXPECT_EQ(ok.code, 0) << ok.fatal;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(FloatList[2], 3.0);
  const Outcome too_long = in_scene("<1, 2, 3, 4>", [&] { Parse_Float_List(3, &count); });
  EXPECT_NE(too_long.fatal.find("e.kln:1: error: > expected but , found instead.\n"), std::string::npos) << too_long.fatal;
}

// Signs are folded from left to right, so "++-3" gives -3. The third call meets x and ends the
// body there.
TEST(Expressions, SignedFloatConstant) {
  double v = 0;
  const Outcome o = in_scene("++-3 4 x", [&] {
    v = Parse_Signed_Float_Constant();
    EXPECT_EQ(v, -3.0);
    EXPECT_EQ(Parse_Signed_Float_Constant(), 4.0);
    Parse_Signed_Float_Constant();
  });
  EXPECT_NE(o.fatal.find("float constant expected but vector function 'x' found instead.\n"), std::string::npos) << o.fatal;
}

// When the next token cannot start a float, the default 7 is returned and the token is left for
// the caller, so Get_Token still sees sphere. The second call finds a number and returns 2.
TEST(Expressions, AllowFloatLeavesOtherTokens) {
  const Outcome o = in_scene("sphere 2", [] {
    EXPECT_EQ(Allow_Float(7.0), 7.0);
    Get_Token();
    EXPECT_EQ(CurrentToken.Token_Id, SPHERE_TOKEN);
    EXPECT_EQ(Allow_Float(7.0), 2.0);
  });
  EXPECT_EQ(o.code, 0) << o.fatal;
}

TEST(Expressions, BraceStackNamesTheStatement) {
  const Outcome o = in_scene("background { 1 ]", [] {
    // The body allocates the stack itself, because in_scene opens the input without setting it up
    // and the brace calls below need it.
    BraceStack = MEM_NEW_ARRAY(int, BRACE_STACK_SIZE, "brace stack");
    // The statement's keyword must be the current token when the brace is opened, since its name
    // appears in the error for the missing close brace.
    Get_Token();
    Expect_Open_Brace();
    Parse_Float();
    Expect_Close_Brace();
  });
  EXPECT_NE(o.fatal.find("No matching } in background, ] found instead.\n"), std::string::npos) << o.fatal;
}

}  // namespace
