// User files: #fopen, #write, #read and #fclose, round trips through files in a temporary
// folder, the end of a file, and the errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "reclaim_probe.h"

namespace {

// Goes after the directives of a scene, so it does not shift the line numbers in expected messages
// such as scene.kln:3.
const std::string OBJECT = "\nsphere { 0, 1 }\n";

// %g keeps six significant digits and drops trailing zeros: 1/3 gives 0.333333 and 1e10 gives
// 1e+10.
std::string g(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The text #write gives a vector: "<" the components by %g with commas, ">" and a blank.
std::string vector_text(std::initializer_list<double> values) {
  std::string text = "<";
  bool first = true;
  for (double v : values) {
    // The comma goes in front of a component and the first is skipped, so {1.5, -2, 3} becomes
    // "<1.5,-2,3> ".
    if (!first) text += ",";
    text += g(v);
    first = false;
  }
  return text + "> ";
}

// The data files are taken by value, so putting the scene at the front of the list leaves the
// caller's list as it was. A scene without data files passes nothing.
ReclaimRun run(const std::string& scene, std::vector<SceneFile> data = {}) {
  data.insert(data.begin(), SceneFile{"scene.kln", scene});
  return Run_Scene_Counting_Blocks(data);
}

// The scene writes out.txt; the test reads it back inside the same temporary folder.
std::string written_by(const std::string& scene, ReclaimRun* result) {
  // Declared outside the block so that the text outlives the temporary folder, which goes when the
  // block ends.
  std::string text;
  {
    ScopedTempDir dir;
    dir.write("scene.kln", scene + OBJECT);
    *result = Run_In_Current_Folder("scene.kln");
    // Binary mode keeps line ends as they were written, so callers compare exact bytes. If out.txt
    // cannot be opened, the text comes back empty and the caller's comparison fails.
    std::ifstream in(dir.path() / "out.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  return text;
}

TEST(UserFiles, WriteFormatsFloatsVectorsAndStrings) {
  ReclaimRun r;
  const std::string text = written_by(
      "#fopen F \"out.txt\" write\n"
      "#write (F, 0.5, 1/3, <1, 2>, <1.5, -2, 3>, <1, 2, 3, 4>, <1, 2, 3, 4, 5>, 1e10)\n"
      "#write (F, \"a\\tb\\n\", \"100%\", str(2, 0, 1), concat(\"x\", \"y\"))\n"
      "#fclose F\n",
      &r);
  EXPECT_EQ(r.result.code, 0) << r.result.fatal;
  // Floats and strings are written with nothing between them, so the text starts "0.50.333333<1,2>
  // "; the blank comes from the vector. The "%" must come out as it went in, which shows that a
  // string is not treated as a format.
  const std::string expected = g(0.5) + g(1.0 / 3.0) + vector_text({1, 2}) + vector_text({1.5, -2, 3}) +
                               vector_text({1, 2, 3, 4}) + vector_text({1, 2, 3, 4, 5}) + g(1e10) + "a\tb\n100%2.0xy";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(r.live_at_reclaim, 0);
}

// The second #fopen can use F again because #fclose removed the identifier; with F still declared
// it would stop as in the NameInUse case below.
TEST(UserFiles, AppendKeepsWhatWasThere) {
  ReclaimRun r;
  const std::string text = written_by(
      "#fopen F \"out.txt\" write\n#write (F, \"a\")\n#fclose F\n"
      "#fopen F \"out.txt\" append\n#write (F, \"b\", 2)\n#fclose F\n",
      &r);
  EXPECT_EQ(r.result.code, 0) << r.result.fatal;
  EXPECT_EQ(text, "ab2");
}

// #write puts no separator between values, so the scene writes "," strings itself. The string is
// written with its own quotes, because #read takes a string as a quoted literal.
TEST(UserFiles, RoundTripOfEveryValueKind) {
  const ReclaimRun r = run(
      "#fopen F \"data.txt\" write\n"
      "#write (F, 2.5, \",\", <1, 2>, \",\", <1, 2, 3>, \",\", <1, 2, 3, 4>, \",\", <0.5, 0.25, 1, 0, 0.75>, \",\","
      " \"\\\"hi\\\"\")\n#fclose F\n"
      "#fopen F \"data.txt\" read\n#read (F, A, B, C, D, E, S)\n"
      "#debug concat(str(A, 0, 1), \" \", str(B.v, 0, 0), \" \", str(C.z, 0, 0), \" \", str(D.t, 0, 0), \" \","
      " str(E.transmit, 0, 2), str(E.green, 0, 2), \" \", S, \" \", str(defined(F), 0, 0))\n" +
      OBJECT);
  EXPECT_EQ(r.result.code, 0) << r.result.fatal;
  // The 0.75 and 0.25 are the transmit and green components of the five-component vector, printed
  // without a blank between them. The last 0 is defined(F): reading the final value removed the
  // identifier.
  EXPECT_EQ(r.result.debug, "2.5 2 3 4 0.750.25 hi 0");
  EXPECT_EQ(r.live_at_reclaim, 0);
}

// The first #read stops after "a", and the second must go on at -4 in the same file. The debug
// text joins P, Q and R as -4, 5 and -0.5; the 6 is 1 + 2 + 3 from the vector.
TEST(UserFiles, ReadMixedValuesWithAndWithoutCommas) {
  const ReclaimRun r = run(
      "#fopen F \"data.txt\" read\n#read (F, A, V, S)\n#read (F, P, Q, R)\n"
      "#debug concat(str(A, 0, 0), \" \", str(V.x + V.y + V.z, 0, 0), \" \", S, \" \", str(P, 0, 0), str(Q, 0, 0),"
      " str(R, 0, 1), \" \", str(defined(F), 0, 0))\n" +
          OBJECT,
      {{"data.txt", "1, <1,2,3>, \"a\"\n  -4 +5\n -.5\n"}});
  EXPECT_EQ(r.result.code, 0) << r.result.fatal;
  // Values separated by blanks alone are all read: none is lost to the look-ahead.
  EXPECT_EQ(r.result.debug, "1 6 a -45-0.5 0");
}

// F must vanish with the #read that takes the last value, even though a comma and a line end
// follow it. The loop then makes four passes and the sum is 1 + 2 + 3 + 4 = 10; a fifth pass would
// make N 5.
TEST(UserFiles, LoopUntilTheFileIdentifierIsGone) {
  const ReclaimRun r = run(
      "#fopen F \"data.txt\" read\n#declare Sum = 0;\n#declare N = 0;\n"
      "#while (defined(F))\n #read (F, V)\n #declare Sum = Sum + V;\n #declare N = N + 1;\n#end\n"
      "#debug concat(str(N, 0, 0), \" \", str(Sum, 0, 0))\n" +
          OBJECT,
      {{"data.txt", "1, 2, 3, 4,\n"}});
  EXPECT_EQ(r.result.code, 0) << r.result.fatal;
  EXPECT_EQ(r.result.debug, "4 10");
}

// The file holds one value for three targets. A gets 1, B keeps its 7, and C and F are both
// undefined, which gives "1700". Running out of data is no error.
TEST(UserFiles, ReadAfterTheEndLeavesTargetsAlone) {
  const ReclaimRun r = run(
      "#declare B = 7;\n#fopen F \"data.txt\" read\n#read (F, A, B, C)\n"
      "#debug concat(str(A, 0, 0), str(B, 0, 0), str(defined(C), 0, 0), str(defined(F), 0, 0))\n" +
          OBJECT,
      {{"data.txt", "1"}});
  EXPECT_EQ(r.result.code, 0) << r.result.fatal;
  EXPECT_EQ(r.result.debug, "1700");
}

// Covers the kinds of target: a float that has a value, array elements that have none yet, and an
// element that already holds a vector. W[0] gets <8,9,10> and its y is shown, so the digits are 5,
// 6, 7, 9 and 11.
TEST(UserFiles, ReadIntoExistingIdentifiersAndArrayElements) {
  const ReclaimRun r = run(
      "#declare X = 0;\n#declare A = array[3]\n#declare W = array[1] {<0, 0, 0>}\n"
      "#fopen F \"data.txt\" read\n#read (F, X, A[0], A[1], W[0], A[2])\n"
      "#debug concat(str(X, 0, 0), str(A[0], 0, 0), str(A[1], 0, 0), str(W[0].y, 0, 0), str(A[2], 0, 0))\n" +
          OBJECT,
      {{"data.txt", "5 6 7 <8,9,10> 11"}});
  EXPECT_EQ(r.result.code, 0) << r.result.fatal;
  EXPECT_EQ(r.result.debug, "567911");
}

// A directive inside a data file must not be carried out: the debug stream stays empty and the
// error names data.txt, not the scene.
TEST(UserFiles, DataFileIsReadAsLiteralsOnly) {
  const ReclaimRun r = run("#fopen F \"data.txt\" read\n#read (F, A)\n" + OBJECT, {{"data.txt", "#debug \"no\"\n"}});
  EXPECT_EQ(r.result.code, 1);
  EXPECT_EQ(r.result.debug, "");
  EXPECT_NE(r.result.fatal.find("data.txt:1: error: float, vector, or string literal expected but"), std::string::npos)
      << r.result.fatal;
  EXPECT_EQ(r.live_at_reclaim, 0);
}

// A is a float and Nothing is undeclared. Neither #fclose stops the run, and A still holds 1
// afterwards.
TEST(UserFiles, CloseOfAnotherNameDoesNothing) {
  const ReclaimRun r = run("#declare A = 1;\n#fclose A\n#fclose Nothing\n#debug str(A, 0, 0)\n" + OBJECT);
  EXPECT_EQ(r.result.code, 0) << r.result.fatal;
  EXPECT_EQ(r.result.debug, "1");
}

// F is open for writing and G for reading when the scene ends. G still has an unread value, so it
// has not been closed by reaching the end of its file.
TEST(UserFiles, FilesLeftOpenAreClosedWithTheRun) {
  const ReclaimRun r = run("#fopen F \"out.txt\" write\n#write (F, 1)\n#fopen G \"data.txt\" read\n" + OBJECT,
                           {{"data.txt", "1"}});
  EXPECT_EQ(r.result.code, 0) << r.result.fatal;
  EXPECT_EQ(r.live_at_reclaim, 0);
}

// One failing scene. It is stopped by a fatal error, and the message is matched in part.
struct ErrorCase {
  // Becomes the end of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::string scene;
  // Empty means that no data.txt is created.
  std::string data;  // data.txt
  // Looked for anywhere in the fatal stream, so a text can end at "expected but", before the token
  // that was found.
  std::string expected;
};

const ErrorCase error_cases[] = {
    {"BadMode", "#fopen F \"x.txt\" bogus\n", "", "scene.kln:1: error: read or write expected but"},
    {"MissingFile", "#fopen F \"nofile.txt\" read\n", "", "scene.kln:1: error: Cannot open user file nofile.txt.\n"},
    {"NameInUse", "#fopen F \"data.txt\" read\n#fopen F \"data.txt\" read\n", "1",
     "scene.kln:2: error: undeclared identifier expected but"},
    {"SceneIsNotAnOutput", "#fopen F \"scene.kln\" write\n", "",
     "Output file 'scene.kln' is the scene file itself; refusing to overwrite it.\n"},
    {"WriteNeedsAFile", "#declare A = 1;\n#write (A, 1)\n", "", "scene.kln:2: error: file identifier expected but"},
    {"WriteBadItem", "#fopen F \"out.txt\" write\n#write (F, sphere)\n", "",
     "scene.kln:2: error: string or expression expected but"},
    {"WriteNoSeparator", "#fopen F \"out.txt\" write\n#write (F, 1 2)\n", "",
     "scene.kln:2: error: comma or right paren expected but"},
    {"ReadBadTarget", "#fopen F \"data.txt\" read\n#read (F, sphere)\n", "1",
     "scene.kln:2: error: undeclared identifier expected but"},
    {"VectorTooLong", "#fopen F \"data.txt\" read\n#read (F, V)\n", "\n<1,2,3,4,5,6>", "data.txt:2: error: Vector data too long"},
    {"VectorOfWords", "#fopen F \"data.txt\" read\n#read (F, V)\n", "<1, x>", "data.txt:1: error: vector expected but"},
    {"ReadChangesKind", "#declare V = 1;\n#fopen F \"data.txt\" read\n#read (F, V)\n", "<1,2,3>",
     // Reported where the value was read.
     "data.txt:1: error: Attempted to redefine float identifier as vector identifier."},
    {"ReadFromAWrittenFile", "#fopen F \"out.txt\" write\n#read (F, V)\n", "",
     "scene.kln:2: error: Cannot read from a user file opened for writing."},
    {"WriteToAReadFile", "#fopen F \"data.txt\" read\n#write (F, 1)\n", "1",
     "scene.kln:2: error: Cannot write to a user file opened for reading."},
    // A full disk: the text fails when the buffer is written out, at the #write that fills
    // it, at #fclose, or when the run closes a file left open.
    {"FullDiskAtClose", "#fopen F \"/dev/full\" write\n#write (F, 1)\n#fclose F\n" + OBJECT, "",
     "scene.kln:3: error: Cannot write to user file /dev/full.\n"},
    {"FullDiskWhileWriting",
     "#fopen F \"/dev/full\" write\n#declare I = 0;\n#while (I < 2000)\n#write (F, \"0123456789\")\n"
     "#declare I = I + 1;\n#end\n",
     "", "scene.kln:4: error: Cannot write to user file /dev/full.\n"},
    {"FullDiskLeftOpen", "#fopen F \"/dev/full\" write\n#write (F, \"x\")\n" + OBJECT, "",
     "Cannot write to user file /dev/full.\n"},
};

class UserFileErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(UserFileErrors, StopWithTheMessageAndFreeEverything) {
  const ErrorCase& c = GetParam();
  std::vector<SceneFile> data;
  // MissingFile and the other cases without data run with the scene file alone.
  if (!c.data.empty()) data.push_back({"data.txt", c.data});
  const ReclaimRun r = run(c.scene, data);
  EXPECT_EQ(r.result.code, 1);
  EXPECT_NE(r.result.fatal.find(c.expected), std::string::npos) << "fatal stream:\n" << r.result.fatal;
  // A fatal error leaves the parser in the middle of a directive, so this checks that files,
  // identifiers and half-read values are released on that path too.
  EXPECT_EQ(r.live_at_reclaim, 0) << "the run left tracked blocks alive";
}

INSTANTIATE_TEST_SUITE_P(UserFiles, UserFileErrors, ::testing::ValuesIn(error_cases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// After a fatal error in the middle of a #read the scene reads from its own file again: a
// following run is unaffected and its own file is intact.
TEST(UserFiles, FatalInsideReadLeavesTheNextRunClean) {
  // The 1 is read into A, then the six-component vector fails while input still comes from
  // data.txt.
  const ReclaimRun bad = run("#fopen F \"data.txt\" read\n#read (F, A, B)\n", {{"data.txt", "1, <1,2,3,4,5,6>"}});
  EXPECT_EQ(bad.result.code, 1);
  EXPECT_EQ(bad.live_at_reclaim, 0);
  // Uses the names F and A and the file name data.txt again, so an identifier or an open file left
  // from the failed run would show here.
  const ReclaimRun good = run("#fopen F \"data.txt\" read\n#read (F, A)\n#debug str(A, 0, 0)\n" + OBJECT, {{"data.txt", "3"}});
  EXPECT_EQ(good.result.code, 0) << good.result.fatal;
  EXPECT_EQ(good.result.debug, "3");
}

}  // namespace
