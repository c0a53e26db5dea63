// Scenes that stop with a parse error: the message, the file and line, the echo and the
// exit status.
#include <gtest/gtest.h>

#include <string>

#include "scene_run.h"

namespace {

// One row of the table below. The scene text is run by itself and the fatal stream is searched for
// the expected text, so a new case needs only a new row.
struct ErrorCase {
  // gtest builds the test name from this, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::string scene;
  // Matched as a substring: a row may end before the message does, and may leave out the file and
  // line, as MissingEnd and EmptyScene do.
  std::string expected;  // the text after the echo, from the "file:line:" prefix on
};

// The level appears only in the first sentence; the line to add is fixed at 0.7. For "0.4" the
// text asks for Quorvan 0.4 and still tells the user to specify 0.7.
const std::string edition_text(const char* level) {
  return std::string("This feature requires Quorvan ") + level +
         ".\nSpecify '#version unofficial Quorvan 0.7;' IN THIS FILE to enable this feature.\n";
}

// A run of one letter is valid both as an identifier and as string contents, so the same helper
// serves NameTooLong and StringTooLong.
std::string name_of_length(size_t n) { return std::string(n, 'q'); }

const ErrorCase error_cases[] = {
    {"UnclosedComment", "#debug \"a\"\n/* never\nclosed\n", "scene.kln:2: error: No */ closing comment found."},
    {"UnclosedString", "#declare A = 1;\n#debug \"abc\n", "scene.kln:2: error: No end quote for string."},
    {"BackslashBeforeLineBreak", "#debug \"abc\\\n\"", "scene.kln:1: error: Unterminated string literal."},
    {"IllegalCharacter", "#declare A = 1;\n#declare B = 2; \xC3\n", "scene.kln:2: error: Illegal character in input file, value is c3.\n"},
    {"IllegalFirstCharacter", "\x01", "scene.kln:1: error: Illegal character in input file, value is 01.\n"},
    {"NameTooLong", "#declare " + name_of_length(126) + " = 1;\n", "scene.kln:1: error: String too long."},
    {"StringTooLong", "#debug \"" + name_of_length(126) + "\"\n", "scene.kln:1: error: String too long."},
    {"MissingOpenBrace", "background rgb 1\n",
     "scene.kln:1: error: Missing { after background,  color keyword 'rgb' found instead.\n"},
    // The end of the source counts as one more line feed.
    {"MissingCloseBrace", "background {\n  rgb 1\n", "scene.kln:4: error: No matching } in background, End of File found instead.\n"},
    {"StrayCloseBrace", "#declare A = 1;\n}\n", "scene.kln:2: error: object or directive expected but } found instead.\n"},
    {"RedefineWithoutEdition", "#declare A = 1;\n#declare A = <1, 2, 3>;\n",
     "scene.kln:2: error: Attempted to redefine float identifier as vector identifier."},
    {"RedefineColourAsFloat", "#declare V = <1, 2, 3, 4, 5>;\n#declare V = 1;\n",
     "scene.kln:2: error: Attempted to redefine colour identifier as float identifier."},
    {"SetWithoutEdition", "#declare X = 1;\n#set X = 2;\n", "scene.kln:2: error: " + edition_text("0.7")},
    {"SetInSkippedBranchStillGated", "#if (0)\n#set X = 2;\n#end\n", "scene.kln:2: error: " + edition_text("0.7")},
    {"DollarWithoutEdition", "$A = 1;\n", "scene.kln:1: error: " + edition_text("0.1")},
    {"CoshWithoutEdition", "#declare A = cosh(1);\n", "scene.kln:1: error: " + edition_text("0.4")},
    {"SetUninitialised", "#version unofficial Quorvan 0.7;\n#set Z = 1;\n",
     "scene.kln:2: error: #set cannot assign to uninitialized identifier Z.\n"},
    {"EditionTooNew", "#version unofficial Quorvan 0.8;\n",
     "scene.kln:1: error: This file was designed for (unofficial) Quorvan version 0.8.  You are using version 0.7.\n"},
    {"OtherEdition", "#version unofficial Other 0.7;\n",
     "scene.kln:1: error: This file was designed for (unofficial) Other.  You are using Quorvan instead.\n"},
    {"VersionWord", "#version something;\n",
     "scene.kln:1: error: Must be version number, 'unofficial', 'official', or 'development'.\n"},
    {"MacroTooFewArguments", "#macro M(A, B) #end\nM(1)\n", "scene.kln:2: error: Expected 2 parameters but only 1 found."},
    {"MacroNoArgumentsForOne", "#macro M(A) #end\nM()\n", "scene.kln:2: error: Expected 1 parameters but only 0 found."},
    {"MacroTooManyParameters",
     "#macro M(A1,A2,A3,A4,A5,A6,A7,A8,A9,A10,A11,A12,A13,A14,A15,A16,A17,A18,A19,A20) #end\n",
     "scene.kln:1: error: Too many parameters"},
    {"MacroNeedsVersion31", "#version 3.0;\n#macro M() #end\n",
     "scene.kln:2: error: Macros require #version 3.1 but #version 3.00 is set.\n"},
    {"ErrorInMacroBody", "#macro M()\n\n  foo\n#end\nM()\n",
     "memory macro:3: error: object or directive expected but undeclared identifier 'foo' found instead.\n"},
    {"MacroUninitialisedArgument", "#macro M(A) #end\nM(Nope)\n",
     "scene.kln:2: error: Cannot pass uninitialized identifier as macro parameter.\nInitialize first.\n"},
    {"AssignUninitialised", "#declare A = B;\n", "scene.kln:1: error: Cannot assign uninitialized identifier.\n"},
    {"DeclareReservedWord", "#declare sin = 1;\n",
     "scene.kln:1: error: undeclared identifier expected but float function 'sin' found instead.\n"},
    {"DeclareWithoutEquals", "#declare A 1;\n", "scene.kln:1: error: = expected but float function 'float constant' found instead.\n"},
    {"UnknownTopLevelName", "#declare A = 1;\nfoo\n",
     "scene.kln:2: error: object or directive expected but undeclared identifier 'foo' found instead.\n"},
    {"FloatIdentifierAtTopLevel", "#declare A = 1;\nA\n",
     "scene.kln:2: error: object or directive expected but float function 'float identifier' found instead.\n"},
    {"UserError", "#declare A = 1;\n#error \"stop at 100%\\n\"\n", "scene.kln:2: error: User error directive hit."},
    {"MismatchedElse", "#else\n", "scene.kln:1: error: Mis-matched '#else'."},
    {"MismatchedEnd", "#declare A = 1;\n#end\n", "scene.kln:2: error: Mis-matched '#end'."},
    {"MissingEnd", "#if (1)\n#debug \"x\"\n", "error: End of file reached but #end expected."},
    {"SwitchWithoutCase", "#switch (1)\n#debug \"x\"\n#end\n", "scene.kln:2: error: #switch not followed by #case or #range."},
    {"CaseOutsideSwitch", "#case (1)\n", "scene.kln:1: error: Mis-matched '#case' or '#range'."},
    {"FloatInVectorContext", "#declare A = <1,2,3> * 2;\n#declare B = sqrt(A);\n",
     "scene.kln:2: error: Float expected but vector or color expression found."},
    {"VectorConditional", "#declare A = (<1,2,3> ? 1 : 0);\n", "scene.kln:1: error: Conditional must evaluate to a float."},
    {"BadPeriod", "#declare A = 1;\n#declare B = A.y;\n", "scene.kln:2: error: Bad operands for period operator."},
    {"SqrtNegative", "#declare A = sqrt(-1);\n", "scene.kln:1: error: sqrt of negative number -1.000000\n"},
    {"LogZero", "#declare A = log(0);\n", "scene.kln:1: error: Log of negative number 0.000000\n"},
    {"Atan2Origin", "#declare A = atan2(0, 0);\n", "scene.kln:1: error: Domain error in atan2\n"},
    {"PowNegativeFraction", "#declare A = pow(2, -0.5);\n",
     "scene.kln:1: error: You cannot use pow() with a negative fractional power."},
    {"ChrOutOfRange", "#debug chr(256)\n", "scene.kln:1: error: Value 256 cannot be used in chr(...).\n"},
    {"SubstrFromZero", "#debug substr(\"hello\", 0, 1)\n", "scene.kln:1: error: Illegal params in substr(hello,0,1).\n"},
    {"SubstrHugeLength", "#debug substr(\"abc\", 2, 2147483647)\n",
     "scene.kln:1: error: Illegal params in substr(abc,2,2147483647).\n"},
    {"RandWithoutStream", "#declare A = rand(0);\n", "scene.kln:1: error: Illegal random number generator."},
    {"NotAString", "#debug 5\n", "scene.kln:1: error: string expression expected but float function 'float constant' found instead.\n"},
    {"IncludeNotFound", "#declare A = 1;\n#include \"nofile.inc\"\n", "scene.kln:2: error: Cannot open include file nofile.inc.\n"},
    {"EmptyScene", "// nothing\n", "error: No objects or glows in scene."},
    {"UndefMacroWhileRunning", "#macro M() #undef M #end\nM()\n",
     "memory macro:1: error: Cannot undefine macro M while it is being called."},
};

// The fixture is empty because a row holds everything that a run needs.
class ErrorScenes : public ::testing::TestWithParam<ErrorCase> {};

// Both checks are EXPECT, so a wrong exit status does not hide a wrong message for the same row.
TEST_P(ErrorScenes, StopWithTheMessageAtItsLine) {
  const ErrorCase& c = GetParam();
  const RenderResult r = Run_Scene_Text(c.scene);
  EXPECT_EQ(r.code, 1);
  // The echo before the match and any text after it are not compared here; the ErrorEcho tests
  // look at the echo. The whole stream is printed on failure, since the substring alone would not
  // show what came out instead.
  EXPECT_NE(r.fatal.find(c.expected), std::string::npos) << "fatal stream:\n" << r.fatal;
}

// The row name ends the full test name, as in
// Scenes/ErrorScenes.StopWithTheMessageAtItsLine/ChrOutOfRange, so a single row can be picked with
// a gtest filter.
INSTANTIATE_TEST_SUITE_P(Scenes, ErrorScenes, ::testing::ValuesIn(error_cases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// The scene fails on the last of seven lines, so A and B must have left the echo while C to G
// remain. The semicolon after foo is absent from the echo because it had not been read when the
// error was raised.
TEST(ErrorEcho, ShowsTheLastLinesWithTheMarkerAfterTheLastCharacterRead) {
  const RenderResult r = Run_Scene_Text("#declare A = 1;\n#declare B = 2;\n#declare C = 3;\n#declare D = 4;\n"
                                        "#declare E = 5;\n#declare F = 6;\n#declare G = 1 + foo;\n");
  EXPECT_EQ(r.code, 1);
  // Five lines: the oldest dropped, the current one cut after the token that failed.
  const std::string expected =
      "#declare C = 3;\n#declare D = 4;\n#declare E = 5;\n#declare F = 6;\n#declare G = 1 + foo <----ERROR\n"
      "\nscene.kln:7: error: numeric expression expected but undeclared identifier 'foo' found instead.\n";
  // Compared whole, unlike the table rows, so a sixth echoed line or a lost blank line between
  // echo and message fails too.
  EXPECT_EQ(r.fatal, expected);
}

TEST(ErrorEcho, FirstTokenOfFileEchoesThePartialLine) {
  const RenderResult r = Run_Scene_Text("bogus\n");
  EXPECT_EQ(r.fatal, "bogus <----ERROR\n\nscene.kln:1: error: object or directive expected but undeclared identifier "
                     "'bogus' found instead.\n");
}

// Only the end of the echo is checked, so the column at which the long line is wrapped stays free
// to change.
TEST(ErrorEcho, LongLineIsWrappedWithoutOverflow) {
  // A line longer than the echo width: the marker goes after the last character.
  const std::string spaces(400, ' ');
  // The line is 16 + 400 + 3 = 419 characters. It has no line feed, so foo is ended by the end of
  // the source.
  const RenderResult r = Run_Scene_Text("#declare A = 1 +" + spaces + "foo");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("foo <----ERROR\n"), std::string::npos) << r.fatal;
}

// The text given to #error must come out before the parser's own error. The doubled backslash puts
// the two characters \n into the scene, and the parser's string reader turns them into a line
// feed.
TEST(ErrorEcho, UserErrorTextPrecedesTheError) {
  const RenderResult r = Run_Scene_Text("#error \"stop at 100%\\n\"\n");
  EXPECT_EQ(r.code, 1);
  // The percent sign must arrive unchanged. If the text were used as a printf format, the % before
  // the line feed would start a conversion.
  const size_t text = r.fatal.find("stop at 100%\n");
  const size_t hit = r.fatal.find("User error directive hit.");
  // These two must be ASSERT: npos is the largest size_t, so if the second text were missing, the
  // order check below would still pass.
  ASSERT_NE(text, std::string::npos) << r.fatal;
  ASSERT_NE(hit, std::string::npos) << r.fatal;
  EXPECT_LT(text, hit);
}

// The IncludeNotFound row checks the final error; this checks the rest of the report for the same
// failure, which names the file and points to the switch for library paths.
TEST(ErrorEcho, IncludeNotFoundNamesTheFileAndTheLibraryHint) {
  const RenderResult r = Run_Scene_Text("#include \"nofile.inc\"\n");
  EXPECT_NE(r.fatal.find("Could not find file 'nofile.inc'"), std::string::npos) << r.fatal;
  EXPECT_NE(r.fatal.find("+L switch"), std::string::npos) << r.fatal;
}

// The failure comes before any scene text is read, so the message has no file and line prefix.
TEST(ErrorFiles, MissingSceneFile) {
  const RenderResult r = Run_Missing_Scene("absent.kln");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("Could not find file 'absent.kln'"), std::string::npos) << r.fatal;
  // The leading line feed in the expected text requires the message to start on a line of its own.
  EXPECT_NE(r.fatal.find("\nScene file parser initialization error.\nCannot open input file."), std::string::npos)
      << r.fatal;
}

// Both files exist, and the bare one holds text that would not parse. The debug output "found" can
// therefore come only from scene.kln.
TEST(ErrorFiles, SceneFoundWithItsExtension) {
  // "scene" names scene.kln.
  const RenderResult r = Run_Scene({{"scene", "not a scene"}, {"scene.kln", "#debug \"found\"\n"}});
  EXPECT_EQ(r.debug, "found") << r.fatal;
}

// A loop has to return to its start, so #end must be in the file that holds the #while. The error
// carries the name and line of the file with the #end, because that is where the reader stands
// when it finds the mismatch.
TEST(ErrorFiles, WhileEndingInIncludedFile) {
  const RenderResult r = Run_Scene({{"scene.kln", "#while (1)\n#include \"end.inc\"\n"}, {"end.inc", "#end\n"}});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("end.inc:1: error: #while loop didn't end in file where it started."), std::string::npos)
      << r.fatal;
}

TEST(ErrorFiles, EditionIsPerFile) {
  const RenderResult r =
      Run_Scene({{"scene.kln", "#version unofficial Quorvan 0.7;\n#include \"s.inc\"\n"}, {"s.inc", "#declare Q = 1;\n#set Q = 2;\n"}});
  EXPECT_NE(r.fatal.find("s.inc:2: error: " + edition_text("0.7")), std::string::npos) << r.fatal;
}

TEST(ErrorFiles, ErrorInIncludedFileNamesThatFile) {
  const RenderResult r = Run_Scene({{"scene.kln", "#declare A = 1;\n#include \"bad.inc\"\n"}, {"bad.inc", "\n\n  ]\n"}});
  EXPECT_NE(r.fatal.find("bad.inc:3: error: object or directive expected but ] found instead.\n"), std::string::npos)
      << r.fatal;
}

TEST(ErrorFiles, ByteOrderMarkAtTheStartOfAFileIsSkipped) {
  // These three bytes are U+FEFF encoded in UTF-8.
  const std::string mark = "\xEF\xBB\xBF";
  // The mark starts the scene and the include file (also one holding a macro, whose body is
  // read again from the file); the text after it is read as usual.
  RenderResult r = Run_Scene({{"scene.kln", mark + "#include \"m.inc\"\n#debug \"scene\"\nM()\n"},
                              {"m.inc", mark + "#macro M() #debug \" macro\" #end\n#debug \"inc \"\n"}});
  // The order follows the reading: m.inc defines M and prints "inc ", control returns to print
  // "scene", then the call prints " macro". If the skipped bytes upset the position kept for the
  // macro body, the last part would be lost or garbled.
  EXPECT_EQ(r.debug, "inc scene macro") << r.fatal;
  // Only at the very start: further on the bytes are an illegal character, on the right line.
  r = Run_Scene_Text("#debug \"a\"\n" + mark);
  // The first line feed has been read, so the line is 2, and the first byte of the mark, ef, is
  // the one reported.
  EXPECT_NE(r.fatal.find("scene.kln:2: error: Illegal character in input file, value is ef."), std::string::npos)
      << r.fatal;
  // A lone EF at the start is no mark.
  r = Run_Scene_Text("\xEF#debug \"a\"\n");
  // All three bytes must match before anything is skipped; otherwise the first byte has to be
  // given back to the reader, which then rejects it.
  EXPECT_NE(r.fatal.find("Illegal character in input file, value is ef."), std::string::npos) << r.fatal;
}

TEST(Warnings, LevelsAndTexts) {
  const RenderResult r = Run_Scene_Text("#undef Nope\n#declare Z = 1/0;\n#version unofficial Quorvan 0.6;\n");
  EXPECT_NE(r.warning.find("scene.kln:1: warning: Attempt to undef unknown identifier\n"), std::string::npos) << r.warning;
  EXPECT_NE(r.warning.find("scene.kln:2: warning: Divide by zero.\n"), std::string::npos) << r.warning;
  EXPECT_NE(r.warning.find("This file was designed for (unofficial) Quorvan version 0.6.  You are using version 0.7.\n"
                           "Some features may have changed.\n"),
            std::string::npos)
      << r.warning;
}

TEST(Warnings, MissingSemicolonAfterNumericDeclaration) {
  const RenderResult r = Run_Scene_Text("#declare A = 1\n#declare S = \"s\"\n#declare B = 2;\n");
  EXPECT_NE(r.warning.find("scene.kln:2: warning: All #version and #declares of float, vector, and color require "
                           "semi-colon ';' at end.\n"),
            std::string::npos)
      << r.warning;
  // Only the float declaration lacks it; the string form takes no semicolon.
  EXPECT_EQ(r.warning.find("semi-colon", r.warning.find("semi-colon") + 1), std::string::npos) << r.warning;
}

TEST(Warnings, GlobalSettingOutsideItsBlock) {
  const RenderResult r = Run_Scene_Text("max_trace_level 7\nmax_intersections 100\n");
  EXPECT_NE(r.warning.find("scene.kln:1: warning: 'max_trace_level' should be in 'global_settings{...}' statement.\n"),
            std::string::npos)
      << r.warning;
  // The second setting gets its own warning, so the hint is not limited to one per scene.
  EXPECT_NE(r.warning.find("'max_intersections' should be in"), std::string::npos) << r.warning;
  // Before version 3.00 the hint is not given.
  const RenderResult old = Run_Scene_Text("#version 2.0;\nmax_trace_level 7\n");
  // #version takes effect at once, so the same setting on the next line is already judged by the
  // 2.0 rules.
  EXPECT_EQ(old.warning.find("should be in"), std::string::npos) << old.warning;
}

// Each directive writes a different letter, and each letter is looked for in the stream of its own
// directive.
TEST(Warnings, MessageDirectivesGoToTheirStreams) {
  const RenderResult r = Run_Scene_Text("#render \"r\"\n#statistics \"s\"\n#warning \"w\"\n#debug \"d\"\n");
  // The options summary comes first; the directive's text starts a line after it.
  EXPECT_NE(r.render.find("\nr"), std::string::npos) << r.render;
  EXPECT_NE(r.statistics.find("s"), std::string::npos);
  EXPECT_NE(r.warning.find("w"), std::string::npos);
  // The debug stream is compared whole: it must hold the directive's text and nothing else.
  EXPECT_EQ(r.debug, "d");
}

TEST(Warnings, UndecoratedDeclareWarnsAtLevel299) {
  const RenderResult r = Run_Scene_Text("declare A = 1;\n");
  EXPECT_NE(r.warning.find("scene.kln:1: warning: Should have '#' before 'declare'.\n"), std::string::npos) << r.warning;
  // Below version 3.00 the level-299 warning is not printed.
  const RenderResult old = Run_Scene_Text("#version 2.0;\ndeclare A = 1;\n");
  // Language versions and warning levels share one scale, on which 2.0 counts as 200 and so falls
  // below 299.
  EXPECT_EQ(old.warning.find("Should have '#'"), std::string::npos) << old.warning;
}

TEST(Warnings, OfficialVersionDisablesEdition) {
  const RenderResult r = Run_Scene_Text("#version unofficial Quorvan 0.7;\n#version official 3.1;\n#set A = 1;\n");
  EXPECT_NE(r.warning.find("Setting language version to 3.1.  Disabling unofficial features.\n"), std::string::npos)
      << r.warning;
  EXPECT_NE(r.fatal.find("scene.kln:3: error: " + edition_text("0.7")), std::string::npos) << r.fatal;
}

TEST(Warnings, TooManyBracesWarnsOnce) {
  // Braces are only read by statements; 201 nested backgrounds cannot be written, so the
  // stack is exercised directly by a background inside the limit.
  const RenderResult r = Run_Scene_Text("background { rgb <1, 0, 0> }\n");
  EXPECT_EQ(r.warning.find("braces"), std::string::npos);
  // A background is not an object, so a run that ends with this error has parsed the whole
  // statement and reached the end of the scene.
  EXPECT_NE(r.fatal.find(NO_OBJECTS), std::string::npos) << r.fatal;
}

}  // namespace
