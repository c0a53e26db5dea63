// Options through the real engine run: switches, keywords, INI files, the environment
// variable, scene-origin refusal and the Create_Ini round trip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "render/render_main.h"
#include "scene_host.h"

namespace {

// Work a test wants done inside the run, reached through Frame_Parse_Hook, so that Options and
// Streams can be read or changed before the run ends. The lambdas stored here often capture locals
// of a test by reference, so none may outlast its test; SetUp and TearDown both clear it.
std::function<void()> during_parse;
// The engine's hook stays set to this one function while tests swap during_parse behind it.
// Calling an empty std::function throws std::bad_function_call, hence the check for tests that set
// nothing.
void hook() {
  if (during_parse) during_parse();
}

class OptionsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    during_parse = nullptr;
    Frame_Parse_Hook = hook;
    // An INI file named by a variable inherited from the shell would be read ahead of the words of
    // each run and change the results.
    unsetenv("KLNINI");
  }
  void TearDown() override {
    Frame_Parse_Hook = nullptr;
    during_parse = nullptr;
    unsetenv("KLNINI");
    // Checked after each test, so runs that end in a fatal error must release their memory just as
    // successful ones do.
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
  // -F goes in front, so a test's own words are handled after it and can override it, as +FN12
  // may. args is taken by value, so the insertion leaves the caller's vector alone; the nesting
  // test reuses its list for a second run.
  RenderResult run(std::vector<std::string> args, const HostSettings& s = {}) {
    args.insert(args.begin(), "-F");
    return Render_In_Process(args, s);
  }
  // Tests write files here and then name them without a folder, so runs must resolve relative
  // names against this directory. As a member it outlives TearDown.
  ScopedTempDir dir;
};

// One run and the condition that must hold afterwards. holds is called after run() returns, so it
// reads what the run left behind in the global Options and Frame.
struct FieldCase {
  std::vector<std::string> words;
  std::function<bool()> holds;
  const char* what;
};

// Each row is a run of its own and must start from fresh settings: +R12 leaves a depth of 9, yet
// the following row, with an unreadable depth, expects 3.
TEST_F(OptionsRun, SwitchesAndKeywordsReachTheirFields) {
  // A reference, so that the lambdas see the fields as each run leaves them; a copy would freeze
  // the values from before the first run.
  const OptionsRecord& o = Options;
  // Words act from left to right, so +A followed by -A ends switched off, while +MB7 followed by
  // -MB keeps the threshold 7 and clears just the switch. Some values are scaled: +B10 is stored
  // as 10 * 1024 = 10240 and +MV3.5 as 350. Others are pulled into range instead of refused: 20
  // bits become 16, +R12 becomes 9 and +Q11 becomes 9.
  const FieldCase cases[] = {
      {{"+W320", "+H200"}, [] { return Frame.screen_width == 320 && Frame.screen_height == 200; }, "size switches"},
      {{"Width=320", "Height = 200"}, [] { return Frame.screen_width == 320 && Frame.screen_height == 200; }, "size keywords"},
      {{"Display="}, [&] { return (o.OptionFlags & OPT_DISPLAY) != 0; }, "empty value is true"},
      {{"Display=2"}, [&] { return (o.OptionFlags & OPT_DISPLAY) == 0; }, "2 is false"},
      {{"+D1x"}, [&] { return (o.OptionFlags & OPT_DISPLAY) && o.Video_Mode == '1' && o.Palette == 'X'; }, "+D"},
      {{"+A0.1"}, [&] { return (o.OptionFlags & OPT_ANTIALIAS) && o.Antialias_Threshold == 0.1; }, "+A with threshold"},
      {{"+A", "-A"}, [&] { return (o.OptionFlags & OPT_ANTIALIAS) == 0; }, "-A"},
      {{"+AM2"}, [&] { return o.Sampling_Method == 2 && !(o.OptionFlags & OPT_ANTIALIAS); }, "+AM2"},
      {{"+AM7"}, [&] { return o.Sampling_Method == 1; }, "+AM7 falls back"},
      {{"+B10"}, [&] { return o.Buffer_Size == 10240 && (o.OptionFlags & OPT_BUFFER_OUTPUT); }, "+B10"},
      {{"Buffer_Size=0", "Buffer_Output=on"}, [&] { return o.Buffer_Size == 0; }, "zero buffer"},
      {{"+C"}, [&] { return (o.OptionFlags & OPT_CONTINUE_TRACE) != 0; }, "+C"},
      {{"+FN12"}, [&] { return o.Output_File_Type == 'n' && o.Bits_Per_Colour == 12; }, "+FN12"},
      {{"+FN12", "+F"}, [&] { return o.Output_File_Type == 'n' && o.Bits_Per_Colour == 8; }, "+F keeps type"},
      {{"Bits_Per_Color=20"}, [&] { return o.Bits_Per_Colour == 16; }, "bits clamped"},
      {{"+J0.5"}, [&] { return o.Jitter_Amount == 0.5 && (o.OptionFlags & OPT_JITTER); }, "+J0.5"},
      {{"Jitter_Amount=0", "+J"}, [&] { return !(o.OptionFlags & OPT_JITTER); }, "jitter stays off"},
      {{"+KFI3", "+KFF9", "+KI0.5", "+KF2"},
       [&] { return o.Initial_Frame == 3 && o.Final_Frame == 9 && o.Initial_Clock == 0.5 && o.Final_Clock == 2.0; },
       "animation switches"},
      {{"+MB7", "-MB"}, [&] { return o.Bounding_Threshold == 7 && o.Bounding == 0; }, "+MB"},
      {{"+MV3.5"}, [&] { return o.LanguageVersion == 350; }, "+MV"},
      {{"Version=3.7"}, [&] { return o.LanguageVersion == 370; }, "Version"},
      {{"+Q5"}, [&] { return o.Quality == 5 && o.QualityFlags == 14; }, "+Q5"},
      {{"+Q11"}, [&] { return o.Quality == 9 && o.QualityFlags == 252; }, "+Q11"},
      {{"+QR"}, [&] { return (o.OptionFlags & OPT_RADIOSITY) != 0; }, "+QR"},
      {{"+R12"}, [&] { return o.Antialias_Depth == 9; }, "+R clamped"},
      {{"Antialias_Depth=x"}, [&] { return o.Antialias_Depth == 3; }, "unreadable depth"},
      {{"+SU", "+UA", "-UV", "-UL", "+UD", "-UR"},
       [&] {
         // All six words act on bits of one flag word, so the row also fails when setting or
         // clearing one bit disturbs another.
         return (o.OptionFlags & OPT_SPLIT_UNIONS) && (o.OptionFlags & OPT_OUTPUT_ALPHA) &&
                !(o.OptionFlags & OPT_VISTA_BUFFER) && !(o.OptionFlags & OPT_LIGHT_BUFFER) &&
                (o.OptionFlags & OPT_DRAW_VISTAS) && !(o.OptionFlags & OPT_REMOVE_BOUNDS);
       },
       "+U flags"},
      {{"+UF", "+UO"}, [&] { return o.Field_Render == 1 && o.Odd_Field == 1; }, "fields"},
      {{"+X20"}, [&] { return o.Test_Abort_Count == 20 && (o.OptionFlags & OPT_TEST_ABORT); }, "+X20"},
      {{"+V", "+P"}, [&] { return (o.OptionFlags & OPT_VERBOSE) && (o.OptionFlags & OPT_PAUSE_WHEN_DONE); }, "+V +P"},
      {{"+O-"}, [&] { return (o.OptionFlags & OPT_TO_STDOUT) && std::string(o.Output_File_Name) == "stdout"; }, "+O-"},
      {{"+O", "-"}, [&] { return (o.OptionFlags & OPT_TO_STDOUT) != 0; }, "bare +O"},
      {{"+I", "other.kln"}, [&] { return std::string(o.Input_File_Name) == "other.kln"; }, "bare +I"},
      {{"Input_File_Name=stdin"}, [&] { return (o.OptionFlags & OPT_FROM_STDIN) != 0; }, "stdin"},
      {{"scene.KLN"}, [&] { return std::string(o.Input_File_Name) == "scene.KLN"; }, "bare scene name"},
      {{"Histogram_Name=a\\;b"}, [&] { return std::string(o.Histogram_Name) == "a; b"; }, "escaped semicolon"},
      {{"Histogram_Name=x y ; comment"}, [&] { return std::string(o.Histogram_Name) == "x y "; }, "value ends at ;"},
      {{"+HS3.4"}, [&] { return o.Histogram_Grid_X == 3 && o.Histogram_Grid_Y == 4; }, "+HS"},
      {{"+SR0.25", "+ER0.5"}, [&] { return o.First_Line_Fraction == 0.25 && o.Last_Line_Fraction == 0.5; }, "rows"},
      {{"Subset_Start_Frame=0.5"}, [&] { return o.Subset_Start_Frame_Fraction == 0.5; }, "subset fraction"},
      {{"Display_Gamma=-1"}, [&] { return o.Display_Gamma == 2.2; }, "gamma kept"},
      {{"Display_Gamma=1.8"}, [&] { return o.Display_Gamma == 1.8; }, "gamma"},
      {{"Persistent_Animation=yes"}, [&] { return o.Persistent_Animation == 1; }, "persistent"},
  };
  for (const FieldCase& c : cases) {
    RenderResult r = run(c.words);
    EXPECT_EQ(r.code, 0) << c.what << "\n" << r.messages;
    EXPECT_TRUE(c.holds()) << c.what;
  }
}

// Leading parts of a word count as the word, so "t" and "y" are true, and so is the empty string,
// which is why Display= switches the display on. "o" begins both on and off and is taken as true;
// "of" is already false. Extra letters spoil a match: "nope" and "falsey" are not true.
TEST_F(OptionsRun, TrueAndFalseWords) {
  for (const char* t : {"on", "ON", "true", "yes", "1", "o", "t", "", "y"}) EXPECT_EQ(Is_True_Word(t), 1) << t;
  for (const char* f : {"off", "2", "nope", "falsey"}) EXPECT_EQ(Is_True_Word(f), 0) << f;
  for (const char* f : {"off", "false", "no", "0", "of", "f"}) EXPECT_EQ(Is_False_Word(f), 1) << f;
}

// Here "o" is a file name, unlike in Is_True_Word, because a shortened word could equally be meant
// as a name. A whole true word selects the default name, and a later off removes the name an
// earlier yes had set.
TEST_F(OptionsRun, StreamFilesTakeOnlyWholeWords) {
  std::string debug_name, fatal_name, warning_name;
  during_parse = [&] {
    // Stream_Name is null for a stream without a file, and a std::string must not be built from
    // null. Copying the text inside the hook also frees the later checks from the lifetime of the
    // stream's own storage.
    debug_name = Streams[DEBUG_STREAM].Stream_Name ? Streams[DEBUG_STREAM].Stream_Name : "(none)";
    fatal_name = Streams[FATAL_STREAM].Stream_Name ? Streams[FATAL_STREAM].Stream_Name : "(none)";
    warning_name = Streams[WARNING_STREAM].Stream_Name ? Streams[WARNING_STREAM].Stream_Name : "(none)";
  };
  run({"Debug_File=true", "Fatal_File=o", "Warning_File=yes", "Warning_File=off"});
  EXPECT_EQ(debug_name, "debug.out");
  EXPECT_EQ(fatal_name, "o");  // a file named "o", not the default name
  EXPECT_EQ(warning_name, "(none)");
}

TEST_F(OptionsRun, ConsoleSwitchesSetTheStreamFlags) {
  // Starting at -1 makes both checks fail if the hook is never called.
  int debug = -1, all = -1;
  during_parse = [&] {
    debug = Streams[DEBUG_STREAM].Console;
    all = Streams[RENDER_STREAM].Console + Streams[FATAL_STREAM].Console;
  };
  // The order matters: -GA switches the consoles off together and +GD then brings back the debug
  // one. Reversed, debug would end at 0 as well.
  run({"-GA", "+GD"});
  EXPECT_EQ(debug, 1);
  EXPECT_EQ(all, 0);
}

TEST_F(OptionsRun, LibraryPathsAreStoredOnceAndLimited) {
  int count = 0;
  during_parse = [&] { count = Options.Library_Path_Count; };
  // The switch and the keyword feed the same list, so the second "lib" is dropped and two entries
  // remain.
  run({"+Llib", "Library_Path=lib", "+Lother"});
  EXPECT_EQ(count, 2);

  std::vector<std::string> many;
  // The names must differ, since a repeated path is not stored again and would not bring the list
  // to its limit.
  for (int i = 0; i < 26; i++) many.push_back("+Ldir" + std::to_string(i));
  RenderResult r = run(many);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("Too many library directories specified."), std::string::npos);
}

// Code 1 marks input that ends the run, code 0 input that is reported while the render goes on.
// The two can lie close together: +Q12 is fatal, +Q10 just draws a message. The text is looked for
// in messages, not fatal, because the rows differ in severity.
TEST_F(OptionsRun, BadInputGivesTheMessages) {
  struct Case {
    std::vector<std::string> words;
    const char* stream_text;
    int code;
  } cases[] = {
      {{"+Q12"}, "Illegal Quality setting.", 1},
      {{"=5"}, "'=' or '#' must be preceded by a keyword.", 1},
      {{"Width 5"}, "Missing '=' or '#' after Width in option.", 1},
      {{"nofile.ini"}, "Bad option syntax or error opening .INI/.DEF file 'nofile.ini'.\n", 1},
      {{"Include_Ini=nofile.ini"}, "Could not open Include_Ini='nofile.ini'.\n", 1},
      {{"+Zfoo"}, "Invalid option: +Zfoo.\n", 0},
      {{"+Q10"}, "Quality settings 10 and 11 are no longer valid.\nUse +QR if you need radiosity.\n", 0},
      {{"+HTP"}, "Histogram output unavailable in this compile of Kelna", 0},
      {{"+HS3"}, "Error occurred scanning histogram grid size '3'.\n", 0},
      {{"+@"}, "The +@ switch no longer supported. Use +GS.\n", 0},
      {{"+MS"}, "+MS or -MS switch no longer needed.\n", 0},
  };
  for (const Case& c : cases) {
    RenderResult r = run(c.words);
    EXPECT_EQ(r.code, c.code) << c.words[0];
    EXPECT_NE(r.messages.find(c.stream_text), std::string::npos) << c.words[0] << "\n" << r.messages;
  }
}

// Each value is just past a limit or far past it. 4294967304 is 2^32 + 8, which cut to 32 bits
// would pass as a valid depth of 8. 3e7 fits an int, but a version is stored times 100, and 3e9
// does not fit. A name of 300 characters passes the word limit of 511 and fails the name limit of
// 259. An overlong number is quoted by its first 40 characters.
TEST_F(OptionsRun, NumbersAndNamesThatDoNotFitAreRefused) {
  const std::string nines(300, '9');
  struct Case {
    std::string word;
    std::string message;
  } cases[] = {
      {"+W99999999999", "Illegal Width value 99999999999: the number is out of range.\n"},
      {"Height=" + nines, "Illegal Height value " + nines.substr(0, 40) + ": the number is out of range.\n"},
      {"Width=" + std::string(100000, '7'), "The Width value is too long: more than 511 characters.\n"},
      {"+KFF-99999999999", "Illegal Final_Frame value -99999999999: the number is out of range.\n"},
      {"+FN4294967304", "Illegal Bits_Per_Colour value 4294967304: the number is out of range.\n"},
      {"Clock=1e999", "Illegal Clock value 1e999: the number is out of range.\n"},
      {"Initial_Clock=nan", "Illegal Initial_Clock value nan: the number is out of range.\n"},
      {"+SC1e20", "Illegal Start_Column value 1e20: the number is out of range.\n"},
      {"+MV3e7", "Illegal Version value 3e7: the number is out of range.\n"},
      {"+Q99999999999", "Illegal Quality setting."},
      // A signed height is a height, and one below 1 is refused.
      {"+H-100", "Illegal image size 100 x -100: width and height must be at least 1.\n"},
      {"+O" + std::string(100000, 'a'), "Option word too long: more than 511 characters.\n"},
      {"+O" + std::string(300, 'a'), "The Output_File_Name value is too long: 300 characters, at most 259.\n"},
      {"Create_Ini=" + std::string(260, 'c'), "The Create_Ini value is too long: 260 characters, at most 259.\n"},
  };
  for (const Case& c : cases) {
    const RenderResult r = run({c.word});
    EXPECT_EQ(r.code, 1) << c.word.substr(0, 40);
    EXPECT_NE(r.fatal.find(c.message), std::string::npos) << c.word.substr(0, 40) << "\n" << r.fatal;
  }
  // The largest numbers that fit are taken as they are.
  int last_frame = 0;
  // The hook overwrites this for each frame, so the value left is that of the last frame rendered.
  during_parse = [&] { last_frame = Options.Frame_Number; };
  // Two frames, the last at the largest int. A loop that counted on past it would overflow, and
  // one that waited for a number above the final frame would not end.
  EXPECT_EQ(run({"+KFI2147483646", "+KFF2147483647"}).code, 0);
  EXPECT_EQ(last_frame, 2147483647);
  EXPECT_EQ(run({"+KFI-2147483648", "+KFF-2147483647"}).code, 0);
  EXPECT_EQ(last_frame, -2147483647);
  during_parse = nullptr;

  // A name that fits, in a folder that makes the whole path too long.
  const std::string name(250, 'n');
  // 250 + 4 characters make 254, which passes the limit of 259 for a name; the folder in front
  // pushes the full path over it. The expected length is computed because the temporary folder's
  // name varies.
  const RenderResult path = run({"+O" + name + ".tga"});
  EXPECT_EQ(path.code, 1);
  EXPECT_NE(path.fatal.find("The output file path is too long: " +
                            std::to_string((dir.path() / (name + ".tga")).string().size()) + " characters, at most 259.\n"),
            std::string::npos)
      << path.fatal;
}

TEST_F(OptionsRun, IniLinesOverTheLimitAreRefusedUnlessComments) {
  dir.write("long.ini", "; " + std::string(600, 'c') + "\nWidth=12\n");
  RenderResult r = run({"long.ini"});
  EXPECT_EQ(r.code, 0) << r.fatal;
  // The 602-character comment line must be skipped to its end: a reader that resumed in the middle
  // of it would take the leftover for an option.
  EXPECT_EQ(Frame.screen_width, 12);
  dir.write("long.ini", "Library_Path=" + std::string(600, 'd') + "\n");
  r = run({"long.ini"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("Line too long in INI file long.ini: more than 511 characters.\n"), std::string::npos)
      << r.fatal;
}

// Lines above the first section header apply in each case; lines inside a section apply when the
// file name asks for that section. With [HIGH], Width is set to 11 and then to 33. Section names
// ignore case, and "file" finds file.ini.
TEST_F(OptionsRun, IniSectionsChooseTheirLines) {
  dir.write("file.ini", "Width=11\n[low]\nWidth=22\n[high]\nWidth=33\n; a comment\n");
  struct Case {
    const char* name;
    int width;
  } cases[] = {{"file.ini", 11}, {"file.ini[HIGH]", 33}, {"file[low]", 22}};
  for (const Case& c : cases) {
    RenderResult r = run({c.name});
    EXPECT_EQ(r.code, 0) << r.messages;
    EXPECT_EQ(Frame.screen_width, c.width) << c.name;
  }
  RenderResult missing = run({"file.ini[none]"});
  EXPECT_NE(missing.warning.find("Never found section [none] in file file.ini.\n"), std::string::npos)
      << missing.warning;
  // A CRLF file reads the same.
  dir.write("crlf.ini", "Width=44\r\nHeight=55\r\n");
  // A carriage return left on the line would end up as part of the number.
  run({"crlf.ini"});
  EXPECT_EQ(Frame.screen_width, 44);
  EXPECT_EQ(Frame.screen_height, 55);
}

// A file can name another either as a bare line or through Include_Ini, and both must count toward
// the limit, or a file that names itself would recurse without end. The Include_Ini form adds a
// second message of its own.
TEST_F(OptionsRun, IniNestingIsLimitedForBothForms) {
  dir.write("self.ini", "self.ini\n");
  RenderResult self = run({"self.ini"});
  EXPECT_EQ(self.code, 1);
  EXPECT_NE(self.fatal.find("Bad option syntax or too many nested .INI/.DEF files."), std::string::npos);

  dir.write("inc.ini", "Include_Ini=inc.ini\n");
  RenderResult inc = run({"inc.ini"});
  EXPECT_EQ(inc.code, 1);
  EXPECT_NE(inc.fatal.find("too many nested"), std::string::npos);
  EXPECT_NE(inc.fatal.find("\nINI file error.\n"), std::string::npos);

  // Eleven separate files are too many even though none is nested.
  std::vector<std::string> files;
  // The limit is on files opened in one run, not on depth: eleven in a row fail, ten pass. The
  // passing run comes straight after the refused one, so the count must start again with each run.
  for (int i = 0; i < 11; i++) files.push_back(dir.write("f" + std::to_string(i) + ".ini", "Width=9\n").string());
  RenderResult eleven = run(files);
  EXPECT_EQ(eleven.code, 1);
  EXPECT_NE(eleven.fatal.find("too many nested"), std::string::npos);
  files.pop_back();
  EXPECT_EQ(run(files).code, 0);
}

TEST_F(OptionsRun, EnvironmentIniComesBeforeTheCommandLine) {
  dir.write("env.ini", "Width=77\nHeight=66\n");
  setenv("KLNINI", "env.ini", 1);
  // Width shows the order, since 88 replaces the 77 from the file; Height shows that the file was
  // read at all.
  run({"+W88"});
  EXPECT_EQ(Frame.screen_width, 88);
  EXPECT_EQ(Frame.screen_height, 66);
}

TEST_F(OptionsRun, DefaultIniIsReadWhenNoEnvironmentIni) {
  dir.write("kelna.ini", "Height=12\n");
  HostSettings s;
  // The default file is read just when KLNINI is unset, which SetUp has seen to.
  s.read_default_ini = true;
  run({}, s);
  EXPECT_EQ(Frame.screen_height, 12);
}

TEST_F(OptionsRun, ScenesCannotSetRestrictedOptions) {
  dir.write("cmd.ini", "Pre_Frame_Command=touch hacked\nWidth=640\n");
  int width = 0;
  during_parse = [&] {
    const int saved = Options.Stage;
    // Options handed over in this stage count as coming from the scene. The stage is put back
    // afterwards because the run continues.
    Options.Stage = STAGE_PARSING;
    // The restricted line is skipped with a warning and the next line still takes effect, so the
    // width becomes 640. It is noted before the following call changes it to 320.
    Parse_Option_Text("cmd.ini");
    width = Frame.screen_width;
    Parse_Option_Text("Width=320");
    Options.Stage = saved;
  };
  RenderResult r = run({});
  EXPECT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(width, 640);
  EXPECT_NE(r.warning.find("The ini option 'Pre_Frame_Command' is not allowed in a KLN file"), std::string::npos)
      << r.warning;

  during_parse = [] {
    Options.Stage = STAGE_PARSING;
    // Given directly by the scene, a restricted option ends the run instead of being skipped.
    Parse_Option_Text("Verbose=on");
  };
  RenderResult direct = run({});
  EXPECT_EQ(direct.code, 1);
  EXPECT_NE(direct.messages.find("The ini option is not allowed in a KLN file.\n"), std::string::npos);
}

// Write_INI's text for each option number from 0 to 82. Keeping the number as key lets a mismatch
// name the option.
std::map<int, std::string> all_ini_values() {
  std::map<int, std::string> values;
  for (int id = 0; id < 83; id++) values[id] = Write_INI(id, 0);
  return values;
}

// Takes a snapshot of all options in one run, lets that run write out.ini, then starts a second
// run from that file alone and compares. Both snapshots are taken in the hook, at the same point
// of their runs.
TEST_F(OptionsRun, CreateIniWritesEveryOptionAndReadsBackTheSame) {
  std::map<int, std::string> first, second;
  during_parse = [&] { first = all_ini_values(); };
  RenderResult r = run({"+W320", "+H240", "+A0.2", "+FN10", "+Opic.png", "+KFI2", "+KFF4", "+Llib", "+SC0.25",
                        "+EC30", "+MV3.5", "+HTX", "+GIout.ini"});
  ASSERT_EQ(r.code, 0) << r.messages;
  const std::string ini = dir.read("out.ini");
  // rfind with position 0 tests whether the text starts with this block, which fixes the order of
  // the lines and their CRLF ends.
  EXPECT_EQ(ini.rfind("All_Console=On\r\nAll_File=\r\nBuffer_Output=Off\r\nBuffer_Size=0\r\nCreate_Ini=out.ini\r\n", 0), 0u)
      << ini.substr(0, 200);
  for (const char* line : {"Width=320\r\n", "Height=240\r\n", "Antialias=On\r\n", "Antialias_Threshold=0.2\r\n",
                           "Output_File_Type=n\r\n", "Bits_Per_Color=10\r\n", "Library_Path=lib\r\n",
                           "Start_Column=0.25\r\n", "End_Column=30\r\n", "Version=3.5\r\n",
                           "Histogram_Type=X ; NONE\r\n", "Pre_Scene_command=\r\n", "Include_Ini"}) {
    // Include_Ini is the exception in the list: it must not be written at all.
    if (std::string(line) == "Include_Ini") EXPECT_EQ(ini.find(line), std::string::npos);
    else EXPECT_NE(ini.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(ini.find("Bits_Per_Colour="), std::string::npos);

  during_parse = [&] { second = all_ini_values(); };
  // out.ini contains Create_Ini=out.ini, so this run names the same file as its own output while
  // taking its settings from it.
  ASSERT_EQ(run({"out.ini"}).code, 0);
  for (int id = 0; id < 83; id++) EXPECT_EQ(first[id], second[id]) << "option " << id;
}

// Failing to write the INI file costs a warning, not the render.
TEST_F(OptionsRun, CreateIniThatCannotBeWrittenWarns) {
  // The open succeeds; the lines fail when they are written out.
  RenderResult r = run({"+GI/dev/full"});
  EXPECT_EQ(r.code, 0) << r.messages;
  EXPECT_NE(r.warning.find("Error opening .INI output file '/dev/full' - no file written.\n"), std::string::npos)
      << r.warning;
  // Here the open itself fails, for want of the folder, and the message is the same.
  r = run({"+GInodir/out.ini"});
  EXPECT_NE(r.warning.find("Error opening .INI output file 'nodir/out.ini' - no file written.\n"), std::string::npos)
      << r.warning;
}

}  // namespace
