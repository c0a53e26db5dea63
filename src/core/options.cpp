/*
 * Collects the settings of a run from switches, keyword lines and INI files, and writes them back
 * as INI text. Parse_Option_Text splits text into words and passes switches to Parse_Switch,
 * keywords to Set_Option and other words on as a scene or INI file name; Read_INI_File feeds its
 * lines back into Parse_Option_Text. Results land in the global Options, with the image size in
 * Frame and the message streams in Streams. Run set_option_defaults before any text is read,
 * because it overwrites the whole record. Options.Stage and options_from_scene together decide
 * whether a restricted option is accepted.
 */
#include "core/options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/frame.h"
#include "core/hooks.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/paths.h"
#include "core/shellout.h"
#include "core/statistics.h"
#include "core/usage.h"

OptionsRecord Options;
RunTimers Timers;
int UnofficialLevel = -1;

// Assigns a fresh OptionsRecord and then fills in the fields listed below, so settings made
// earlier are lost. A new field that needs a starting value other than the record's own initial
// one has to be added here.
void set_option_defaults() {
  OptionsRecord& o = Options;
  // Keep what belongs to the run, not to the options.
  const int engine_initialised = o.Engine_Initialised;
  ShelloutSlot* const slots = o.Shellout_Slots;
  o = OptionsRecord{};
  o.Engine_Initialised = engine_initialised;
  o.Shellout_Slots = slots;

  o.Stage = STAGE_INIT;
  o.Echo_Line_Width = 180;
  o.OptionFlags = OPTION_FLAGS_DEFAULT;
  o.Video_Mode = '0';
  o.Palette = '3';
  o.Output_File_Type = 's';
  o.Bits_Per_Colour = 8;
  std::strcpy(o.Input_File_Name, "OBJECT.KLN");
  o.Display_Gamma = 2.2;
  o.Gamma_Exponent = 1.0 / 2.2;
  o.QualityFlags = QUALITY_FLAGS_DEFAULT;
  o.Antialias_Depth = 3;
  o.Antialias_Threshold = 0.3;
  o.Jitter_Amount = 1.0;
  o.First_Column = 0;
  // An index of -1 means that the fraction counts instead. The default window therefore goes out
  // through Write_INI as Start_Column=0 and End_Column=1, and reading End_Column=1 back gives
  // index -1 and fraction 1.0 again.
  o.Last_Column = -1;
  o.First_Column_Fraction = 0.0;
  o.Last_Column_Fraction = 1.0;
  o.First_Line = 0;
  o.Last_Line = -1;
  o.First_Line_Fraction = 0.0;
  o.Last_Line_Fraction = 1.0;
  o.LanguageVersion = 310;
  o.Bounding = 1;
  o.Bounding_Threshold = 25;
  o.Quality = 9;
  o.Preview_Start_Size = 1;
  o.Preview_End_Size = 1;
  o.Initial_Frame = 1;
  o.Final_Frame = -1;
  o.Final_Clock = 1.0;
  o.Subset_Start_Frame = -1;
  o.Subset_Start_Frame_Fraction = -1.0;
  o.Subset_End_Frame = -1;
  o.Subset_End_Frame_Fraction = -1.0;
  o.Histogram_Type = 5;
  o.Sampling_Method = 1;
  o.Test_Abort_Count = 1;
  o.Abort_Countdown = 1;
  o.Echo_Lines = 5;

  Timers = RunTimers{};
  clear_stats(Stats);
  clear_stats(TotalStats);
  Frame.screen_width = 100;
  Frame.screen_height = 100;
  Frame.display_bits = 8;
  // The limit lives outside Options and can be changed by max_intersections in a scene, so it has
  // to be put back here as well.
  MaxIntersections = MAX_INTERSECTIONS_DEFAULT;
  Shading_Hooks.Init_Default_Maps();
}

namespace {

struct OptionKeyword {
  int id;
  const char* keyword;
};

// Ids 0 to 48 may only be set from the command line or an INI file the user named.
constexpr int LAST_RESTRICTED_OPTION = 48;
constexpr int OPTION_COUNT = 83;

// The position of an entry must equal its id, because keyword_of indexes the table directly while
// Parse_Option_Text searches it by text. The two spellings of the last option have ids of their
// own, 81 and 82, which Set_Option handles in one case.
constexpr OptionKeyword option_keywords[OPTION_COUNT] = {
    {0, "All_Console"}, {1, "All_File"}, {2, "Buffer_Output"}, {3, "Buffer_Size"}, {4, "Create_Ini"},
    {5, "Cyclic_Animation"}, {6, "Debug_Console"}, {7, "Debug_File"}, {8, "Display"}, {9, "Display_Gamma"},
    {10, "Fatal_Console"}, {11, "Fatal_Error_Command"}, {12, "Fatal_Error_Return"}, {13, "Fatal_File"},
    {14, "Final_Clock"}, {15, "Final_Frame"}, {16, "Include_Ini"}, {17, "Initial_Clock"}, {18, "Initial_Frame"},
    {19, "Input_File_Name"}, {20, "Output_to_File"}, {21, "Output_File_Type"}, {22, "Output_File_Name"},
    {23, "Palette"}, {24, "Pause_When_Done"}, {25, "Persistent_Animation"}, {26, "Post_Frame_Command"},
    {27, "Post_Frame_Return"}, {28, "Post_Scene_Command"}, {29, "Post_Scene_Return"}, {30, "Pre_Frame_Command"},
    {31, "Pre_Frame_Return"}, {32, "Pre_Scene_command"}, {33, "Pre_Scene_Return"}, {34, "Render_Console"},
    {35, "Render_File"}, {36, "Statistic_Console"}, {37, "Statistic_File"}, {38, "Subset_End_Frame"},
    {39, "Subset_Start_Frame"}, {40, "Test_Abort_Count"}, {41, "Test_Abort"}, {42, "User_Abort_Command"},
    {43, "User_Abort_Return"}, {44, "Verbose"}, {45, "Version"}, {46, "Video_Mode"}, {47, "Warning_Console"},
    {48, "Warning_File"}, {49, "Antialias_Depth"}, {50, "Antialias"}, {51, "Antialias_Threshold"},
    {52, "Bounding"}, {53, "Bounding_Threshold"}, {54, "Clock"}, {55, "Continue_Trace"}, {56, "Draw_Vistas"},
    {57, "End_Column"}, {58, "End_Row"}, {59, "Field_Render"}, {60, "Height"}, {61, "Histogram_Name"},
    {62, "Histogram_Grid_Size"}, {63, "Histogram_Type"}, {64, "Jitter_Amount"}, {65, "Jitter"},
    {66, "Library_Path"}, {67, "Light_Buffer"}, {68, "Odd_Field"}, {69, "Output_Alpha"},
    {70, "Preview_End_Size"}, {71, "Preview_Start_Size"}, {72, "Quality"}, {73, "Radiosity"},
    {74, "Remove_Bounds"}, {75, "Sampling_Method"}, {76, "Split_Unions"}, {77, "Start_Column"},
    {78, "Start_Row"}, {79, "Vista_Buffer"}, {80, "Width"}, {81, "Bits_Per_Color"}, {82, "Bits_Per_Colour"},
};

// Option ids that the frame driver and the switches refer to by name.
enum OptionId {
  // The order has to follow option_keywords entry by entry, since just the first value is given a
  // number. An option inserted in the middle shifts the ids after it; one inserted before
  // WARNING_FILE also requires a new LAST_RESTRICTED_OPTION.
  ALL_CONSOLE = 0, ALL_FILE, BUFFER_OUTPUT, BUFFER_SIZE, CREATE_INI, CYCLIC_ANIMATION, DEBUG_CONSOLE, DEBUG_FILE,
  DISPLAY, DISPLAY_GAMMA, FATAL_CONSOLE, FATAL_ERROR_COMMAND, FATAL_ERROR_RETURN, FATAL_FILE, FINAL_CLOCK,
  FINAL_FRAME, INCLUDE_INI, INITIAL_CLOCK, INITIAL_FRAME, INPUT_FILE_NAME, OUTPUT_TO_FILE, OUTPUT_FILE_TYPE,
  OUTPUT_FILE_NAME, PALETTE, PAUSE_WHEN_DONE, PERSISTENT_ANIMATION, POST_FRAME_COMMAND, POST_FRAME_RETURN,
  POST_SCENE_COMMAND, POST_SCENE_RETURN, PRE_FRAME_COMMAND, PRE_FRAME_RETURN, PRE_SCENE_COMMAND,
  PRE_SCENE_RETURN, RENDER_CONSOLE, RENDER_FILE, STATISTIC_CONSOLE, STATISTIC_FILE, SUBSET_END_FRAME,
  SUBSET_START_FRAME, TEST_ABORT_COUNT, TEST_ABORT, USER_ABORT_COMMAND, USER_ABORT_RETURN, VERBOSE, VERSION,
  VIDEO_MODE, WARNING_CONSOLE, WARNING_FILE, ANTIALIAS_DEPTH, ANTIALIAS, ANTIALIAS_THRESHOLD, BOUNDING,
  BOUNDING_THRESHOLD, CLOCK, CONTINUE_TRACE, DRAW_VISTAS, END_COLUMN, END_ROW, FIELD_RENDER, HEIGHT,
  HISTOGRAM_NAME, HISTOGRAM_GRID_SIZE, HISTOGRAM_TYPE, JITTER_AMOUNT, JITTER, LIBRARY_PATH, LIGHT_BUFFER,
  ODD_FIELD, OUTPUT_ALPHA, PREVIEW_END_SIZE, PREVIEW_START_SIZE, QUALITY, RADIOSITY, REMOVE_BOUNDS,
  SAMPLING_METHOD, SPLIT_UNIONS, START_COLUMN, START_ROW, VISTA_BUFFER, WIDTH, BITS_PER_COLOR, BITS_PER_COLOUR,
};

// Option ids of the single-bit flags of OptionFlags.
struct FlagOption {
  int id;
  uint32_t bit;
};
// Set_Option and Write_INI search this table before they reach their switch statements, so an
// option listed here needs no case in either of them.
constexpr FlagOption flag_options[] = {
    {BUFFER_OUTPUT, OPT_BUFFER_OUTPUT}, {CYCLIC_ANIMATION, OPT_CYCLIC_ANIMATION}, {DISPLAY, OPT_DISPLAY},
    {OUTPUT_TO_FILE, OPT_OUTPUT_TO_FILE}, {PAUSE_WHEN_DONE, OPT_PAUSE_WHEN_DONE}, {TEST_ABORT, OPT_TEST_ABORT},
    {VERBOSE, OPT_VERBOSE}, {ANTIALIAS, OPT_ANTIALIAS}, {CONTINUE_TRACE, OPT_CONTINUE_TRACE},
    {DRAW_VISTAS, OPT_DRAW_VISTAS}, {JITTER, OPT_JITTER}, {LIGHT_BUFFER, OPT_LIGHT_BUFFER},
    {OUTPUT_ALPHA, OPT_OUTPUT_ALPHA}, {RADIOSITY, OPT_RADIOSITY}, {REMOVE_BOUNDS, OPT_REMOVE_BOUNDS},
    {SPLIT_UNIONS, OPT_SPLIT_UNIONS}, {VISTA_BUFFER, OPT_VISTA_BUFFER},
};

// Stream options: console flag id, file id, stream index.
struct StreamOption {
  int console_id;
  int file_id;
  int stream;
};
// ALL_CONSOLE is treated specially by Set_Option, which copies its state to every stream. ALL_FILE
// has no such treatment and names the file of ALL_STREAM alone.
constexpr StreamOption stream_options[] = {
    {DEBUG_CONSOLE, DEBUG_FILE, DEBUG_STREAM},         {FATAL_CONSOLE, FATAL_FILE, FATAL_STREAM},
    {RENDER_CONSOLE, RENDER_FILE, RENDER_STREAM},      {STATISTIC_CONSOLE, STATISTIC_FILE, STATISTIC_STREAM},
    {WARNING_CONSOLE, WARNING_FILE, WARNING_STREAM},   {ALL_CONSOLE, ALL_FILE, ALL_STREAM},
};

// Shell-out options: command id, return id, slot.
struct ShelloutOption {
  int command_id;
  int return_id;
  int slot;
};
constexpr ShelloutOption shellout_options[] = {
    {PRE_SCENE_COMMAND, PRE_SCENE_RETURN, PRE_SCENE_SHL},    {PRE_FRAME_COMMAND, PRE_FRAME_RETURN, PRE_FRAME_SHL},
    {POST_FRAME_COMMAND, POST_FRAME_RETURN, POST_FRAME_SHL}, {POST_SCENE_COMMAND, POST_SCENE_RETURN, POST_SCENE_SHL},
    {USER_ABORT_COMMAND, USER_ABORT_RETURN, USER_ABORT_SHL}, {FATAL_ERROR_COMMAND, FATAL_ERROR_RETURN, FATAL_SHL},
};

// The count is raised before a file is opened, so an INI file that names itself ends in a fatal
// error instead of recursing until the stack is used up.
constexpr int MAX_INI_NESTING = 10;
constexpr int WORD_LENGTH = 511;
constexpr int INI_LINE_LENGTH = 511;

// True while the text being parsed came from a scene (directly or through INI files it named):
// such text can never set the restricted options.
bool options_from_scene = false;

// The previous word was a bare +I or +O switch: the next word is the file name.
enum class PendingName { None, Input, Output };
// Kept outside Parse_Option_Text because the switch may be the last word of one text and the file
// name the first word of the next.
PendingName pending_name = PendingName::None;

// Write_INI returns a pointer to this one buffer. Its result has to be used or copied before the
// next call, which overwrites it.
char write_ini_buffer[FILE_NAME_LENGTH + 32];

// Bytes of 0x80 and above count as printable so UTF-8 file names survive.
bool is_printable(unsigned char c) { return c >= 32 && c != 127; }

// Compares without regard to case; word itself must be lower case. Unless whole is set, just the
// shorter of the two lengths is compared, so "t" and "Trueish" both match "true", and an empty
// text matches any word.
bool matches_word(const char* text, const char* word, bool whole) {
  std::string lower;
  for (const char* p = text; *p; p++) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  if (whole) return lower == word;
  const size_t n = std::min(lower.size(), std::strlen(word));
  return lower.compare(0, n, word, n) == 0;
}

bool any_word(const char* text, const char* const (&words)[4], bool whole) {
  for (const char* w : words)
    if (matches_word(text, w, whole)) return true;
  return false;
}

constexpr const char* true_words[4] = {"on", "true", "yes", "1"};
constexpr const char* false_words[4] = {"off", "false", "no", "0"};

// File-valued options only take the complete words as true or false.
bool is_whole_true_word(const char* text) { return any_word(text, true_words, true); }
// A prefix test would not do for names: "notes.txt" begins with "no", yet it has to remain a file
// name.
bool is_whole_false_word(const char* text) { return any_word(text, false_words, true); }

// There is no range check here, so the id must lie between 0 and 82. The default case of
// Set_Option tests that before it calls this.
const char* keyword_of(int id) { return option_keywords[id].keyword; }

// None and OutOfRange are kept apart because callers treat them differently: a text without a
// number mostly leaves the option as it was, while a number that does not fit stops the run for
// option values.
enum class NumberText { None, Number, OutOfRange };

// The leading integer of a text, as "%d" reads it: blanks, a sign, digits.
NumberText leading_integer(const char* text, long long& value) {
  while (std::isspace(static_cast<unsigned char>(*text))) text++;
  const char* digits = text + (*text == '+' || *text == '-');
  // strtoll returns 0 when it finds no digits, which could not be told from a real 0, so the digit
  // is looked for first.
  if (!std::isdigit(static_cast<unsigned char>(*digits))) return NumberText::None;
  // strtoll sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would look like an overflow.
  errno = 0;
  // Reading stops at the first character that is not a digit, so "12abc" gives 12 and "2.9" gives
  // 2.
  value = std::strtoll(text, nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return NumberText::OutOfRange;
  return NumberText::Number;
}

// A number too large for its option is refused: it would wrap or be cut to another value.
[[noreturn]] void out_of_range(int id, const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) text++;
  Fatal_Error("Illegal %s value %.40s: the number is out of range.\n", keyword_of(id), text);
}

// An integer option's value; false (the option unchanged) when the text holds no number.
bool read_int(int id, const char* text, int& out) {
  long long v = 0;
  switch (leading_integer(text, v)) {
    case NumberText::None: return false;
    // No break is needed, since out_of_range does not return.
    case NumberText::OutOfRange: out_of_range(id, text);
    case NumberText::Number: break;
  }
  out = static_cast<int>(v);
  return true;
}

// An integer of a switch that is not an option value (a help page): any number that does
// not fit is simply not one of them.
bool read_small_int(const char* text, int& out) {
  long long v = 0;
  if (leading_integer(text, v) != NumberText::Number) return false;
  out = static_cast<int>(v);
  return true;
}

// A real option's value, as "%lf" reads it; infinite and undefined values are refused.
bool read_double(int id, const char* text, double& out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text) return false;
  // strtod accepts "inf" and "nan" and turns 1e999 into infinity; these stop the run here, so the
  // arithmetic that uses an option sees finite input.
  if (!std::isfinite(v)) out_of_range(id, text);
  // Written as the last step, so a caller may pass the option field itself: a text without a
  // number leaves the old value in place.
  out = v;
  return true;
}

// A real value that the option turns into an integer.
int int_value_of(int id, const char* text, double x) {
  // The cast cuts off the decimals, so values up to just under one beyond the int range still fit:
  // 2147483647.9 becomes 2147483647. Outside these limits the cast would be undefined. The test is
  // written in the positive form so that an undefined value fails it too.
  if (!(x > -2147483649.0 && x < 2147483648.0)) out_of_range(id, text);
  return static_cast<int>(x);
}

// A value that is not a true word clears the bit, whether or not it is a false word: "maybe" acts
// like "off".
void set_flag(uint32_t bit, const char* value) {
  if (Is_True_Word(value)) Options.OptionFlags |= bit;
  else Options.OptionFlags &= ~bit;
}

// A file name that does not fit is refused: cut, it would name another file.
void copy_name(int id, char* field, const char* value) {
  if (!Copy_Text(field, FILE_NAME_LENGTH, value))
    Fatal_Error("The %s value is too long: %zu characters, at most %d.\n", keyword_of(id), std::strlen(value),
                FILE_NAME_LENGTH - 1);
}

// A column, row or subset value: a number at or below 0, or at or above the limit, is a
// 1-based index; anything between is a fraction (and the index becomes -1).  A number also
// drops an earlier fraction, which would otherwise win over it.
void set_index_or_fraction(int id, int& number, double& fraction, const char* value, bool fraction_includes_one,
                           double no_fraction) {
  double x;
  if (!read_double(id, value, x)) return;
  // The upper limit decides what 1 means. For End_Column, 1 is a fraction, the whole width; for
  // Start_Column it is the first column. A Start_Row of 0.25 gives fraction 0.25 and index -1,
  // while 2.7 gives index 2 and puts the fraction back to 0.0.
  const bool is_fraction = x > 0.0 && (fraction_includes_one ? x <= 1.0 : x < 1.0);
  if (is_fraction) {
    fraction = x;
    number = -1;
  } else {
    number = int_value_of(id, value, x);
    fraction = no_fraction;
  }
}

void set_buffer_size(const char* value) {
  int kb;
  if (!read_int(BUFFER_SIZE, value, kb)) return;
  // The value is given in units of 1024 bytes. The product is formed in 64 bits because 2097152
  // units are already 2147483648 bytes, one more than an int holds; the last line of the function
  // then caps it at INT32_MAX.
  long long bytes = static_cast<long long>(kb) * 1024;
  // Zero or a negative size switches buffering off. Parse_Switch relies on the stored 0 to leave
  // the flag off after +B0.
  if (bytes <= 0) {
    Options.OptionFlags &= ~OPT_BUFFER_OUTPUT;
    bytes = 0;
  } else if (bytes < 512) {
    bytes = 512;
  }
  Options.Buffer_Size = bytes > INT32_MAX ? INT32_MAX : static_cast<int>(bytes);
}

void add_library_path(const char* dir) {
  OptionsRecord& o = Options;
  // A directory that is already listed keeps its place and is not added twice. The comparison is
  // exact, so two spellings of one directory count as two entries.
  for (int i = 0; i < o.Library_Path_Count; i++)
    if (std::strcmp(o.Library_Paths[i], dir) == 0) return;
  if (o.Library_Path_Count >= MAX_LIBRARY_PATHS) Fatal_Error("Too many library directories specified.");
  // The text has to be copied, because it may belong to a string local to Parse_Option_Text that
  // is gone when the call ends.
  o.Library_Paths[o.Library_Path_Count++] = Mem_Strdup(dir);
}

void set_quality(const char* value) {
  long long q = 0;
  const NumberText read = leading_integer(value, q);
  if (read == NumberText::None) return;
  if (read == NumberText::OutOfRange) Fatal_Error("Illegal Quality setting.");
  // These two old settings are mapped to 9 before the range check below, which would otherwise
  // stop the run. Radiosity is not turned on by them.
  if (q == 10 || q == 11) {
    Warning(0, "Quality settings 10 and 11 are no longer valid.\nUse +QR if you need radiosity.\n");
    q = 9;
  }
  if (q < 0 || q > 9) Fatal_Error("Illegal Quality setting.");
  Options.Quality = static_cast<int>(q);
  // Number and flag set change together here. q is known to be between 0 and 9 at this point, so
  // it can index the table.
  Options.QualityFlags = Quality_Values[q];
}

constexpr char histogram_letters[] = "CSPTNX";

void set_histogram_type(const char* value) {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
  if (letter != 'X') Warning(0, "Histogram output unavailable in this compile of Kelna");
  // strchr also finds the terminating zero, so an empty value would yield index 6, past the last
  // letter. The test for '\0' sends it to 5, the position of 'X', as an unknown letter is.
  const char* at = letter != '\0' ? std::strchr(histogram_letters, letter) : nullptr;
  Options.Histogram_Type = at != nullptr ? static_cast<int>(at - histogram_letters) : 5;
  Options.Histogram_On = 0;
}

void set_histogram_grid(const char* value) {
  int x, y;
  // The two sizes are separate integers and not a decimal number: "4.10" means 4 by 10. Both must
  // be present, or the old grid stays.
  if (std::sscanf(value, "%d.%d", &x, &y) != 2) {
    Warning(0, "Error occurred scanning histogram grid size '%s'.\n", value);
    Options.Histogram_On = 0;
    return;
  }
  Options.Histogram_Grid_X = x;
  Options.Histogram_Grid_Y = y;
}

void set_input_name(const char* value) {
  // Both spellings are stored as "stdin", and the flag records that standard input was meant. A
  // later ordinary name has to clear the flag, or it would outlive the name it belongs to.
  if (Compare_No_Case(value, "-") == 0 || Compare_No_Case(value, "stdin") == 0) {
    copy_name(INPUT_FILE_NAME, Options.Input_File_Name, "stdin");
    Options.OptionFlags |= OPT_FROM_STDIN;
  } else {
    copy_name(INPUT_FILE_NAME, Options.Input_File_Name, value);
    Options.OptionFlags &= ~OPT_FROM_STDIN;
  }
}

void set_output_name(const char* value) {
  if (Compare_No_Case(value, "-") == 0 || Compare_No_Case(value, "stdout") == 0) {
    copy_name(OUTPUT_FILE_NAME, Options.Output_File_Name, "stdout");
    Options.OptionFlags |= OPT_TO_STDOUT;
  } else {
    copy_name(OUTPUT_FILE_NAME, Options.Output_File_Name, value);
    Options.OptionFlags &= ~OPT_TO_STDOUT;
  }
}

void include_ini(const char* value) {
  if (++Options.Ini_Nesting_Count > MAX_INI_NESTING)
    Fatal_Error("Bad option syntax or too many nested .INI/.DEF files.");
  if (!Read_INI_File(value)) Fatal_Error("Could not open Include_Ini='%s'.\n", value);
}

// Receives a word that is no switch, no known keyword and no .kln name. A mistyped keyword
// therefore ends here as a file that cannot be opened, hence the mention of option syntax in the
// message.
void read_named_ini(const char* word) {
  if (++Options.Ini_Nesting_Count > MAX_INI_NESTING)
    Fatal_Error("Bad option syntax or too many nested .INI/.DEF files.");
  if (!Read_INI_File(word)) Fatal_Error("Bad option syntax or error opening .INI/.DEF file '%s'.\n", word);
}

bool ends_with_kln(const char* word) {
  const size_t n = std::strlen(word);
  // The length is tested first because word + n - 4 would point before the start of a shorter
  // word.
  return n >= 4 && Compare_No_Case(word + n - 4, ".kln") == 0;
}

const char* sign_word(char sign) { return sign == '+' ? "on" : "off"; }

// Tells a switch that carries a number from a bare one: "0.3", "-.5" and "+2" pass, while an empty
// text fails at its terminator. starts_with_integer differs in refusing a leading point.
bool starts_with_digit(const char* p) {
  if (*p == '-' || *p == '+') p++;
  if (*p == '.') p++;
  return std::isdigit(static_cast<unsigned char>(*p)) != 0;
}

bool starts_with_integer(const char* p) {
  if (*p == '-' || *p == '+') p++;
  return std::isdigit(static_cast<unsigned char>(*p)) != 0;
}

// The letter after the switch letter, upper-cased (0 at the end of the word).
char sub_letter(const char* rest) { return static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0]))); }

// Handles one stream switch after the G: "+GDtrace.txt" turns the debug console on and names its
// file. Both steps go through Set_Option, so the check for restricted options applies. A letter
// that is not in the table has no effect.
void console_switch(char which, char sign, const char* file) {
  static constexpr struct {
    char letter;
    int console_id, file_id;
  } table[] = {{'A', ALL_CONSOLE, ALL_FILE},         {'D', DEBUG_CONSOLE, DEBUG_FILE},
               {'F', FATAL_CONSOLE, FATAL_FILE},     {'R', RENDER_CONSOLE, RENDER_FILE},
               {'S', STATISTIC_CONSOLE, STATISTIC_FILE}, {'W', WARNING_CONSOLE, WARNING_FILE}};
  for (const auto& t : table) {
    if (t.letter != which) continue;
    Set_Option(t.console_id, sign == '+' ? "On" : "Off");
    // Without a name the stream keeps the file it had, so "-GD" silences the console and leaves
    // the file alone.
    if (file[0] != '\0') Set_Option(t.file_id, file);
    return;
  }
}

}  // namespace

// The prefix rule of matches_word applies here, so "10" counts as true because it begins with "1".
int Is_True_Word(const char* text) { return any_word(text, true_words, false) ? 1 : 0; }
int Is_False_Word(const char* text) { return any_word(text, false_words, false) ? 1 : 0; }

// An empty value changes nothing, a whole true word selects the stream's default name, a whole
// false word leaves it without a file, and any other text is the file name. Stream_Name is owned
// by the record: the old string is freed before the new copy is stored.
void set_stream_file(int stream, const char* value) {
  if (value[0] == '\0') return;
  StreamRecord& s = Streams[stream];
  if (s.Stream_Name != nullptr) MEM_FREE(s.Stream_Name);
  s.Stream_Name = nullptr;
  if (is_whole_true_word(value)) s.Stream_Name = Mem_Strdup(Default_Stream_Names[stream]);
  else if (!is_whole_false_word(value)) s.Stream_Name = Mem_Strdup(value);
}

// Matches the copies made in add_library_path. Setting the count to 0 allows a second call and
// lets directories be added again afterwards.
void Free_Library_Paths() {
  OptionsRecord& o = Options;
  for (int i = 0; i < o.Library_Path_Count; i++) MEM_FREE(o.Library_Paths[i]);
  o.Library_Path_Count = 0;
}

// Applies one option by id. The three tables are tried first and end the call when they match; the
// switch below handles options with a value or a rule of their own. The value is plain text and
// must not be null.
void Set_Option(int id, const char* value) {
  OptionsRecord& o = Options;
  if (id <= LAST_RESTRICTED_OPTION) {
    // A restricted option written directly in a scene stops the run here. If the scene named an
    // INI file, the stage is STAGE_INI_FILE and this test passes; options_from_scene then catches
    // it below, and it is skipped with a warning.
    if (o.Stage != STAGE_COMMAND_LINE && o.Stage != STAGE_INI_FILE)
      Fatal_Error("The ini option is not allowed in a KLN file.\n");
    if (options_from_scene) {
      Warning(0, "The ini option '%s' is not allowed in a KLN file; it is ignored.\n", keyword_of(id));
      return;
    }
  }

  for (const FlagOption& f : flag_options)
    if (f.id == id) {
      set_flag(f.bit, value);
      // Jitter with an amount of zero or less stays off even when asked for, so the flag and the
      // amount agree. The Jitter_Amount case keeps the same rule from the other side.
      if (id == JITTER && o.Jitter_Amount <= 0.0) o.OptionFlags &= ~OPT_JITTER;
      return;
    }
  for (const StreamOption& s : stream_options) {
    if (s.console_id == id) {
      const int on = Is_True_Word(value);
      if (id == ALL_CONSOLE)
        for (StreamRecord& r : Streams) r.Console = on;
      else
        Streams[s.stream].Console = on;
      return;
    }
    if (s.file_id == id) {
      set_stream_file(s.stream, value);
      return;
    }
  }
  for (const ShelloutOption& s : shellout_options) {
    if (s.command_id == id) {
      set_shellout_command(s.slot, value);
      return;
    }
    if (s.return_id == id) {
      set_shellout_action(s.slot, value);
      return;
    }
  }

  int n;
  double x;
  switch (id) {
    case BUFFER_SIZE: set_buffer_size(value); break;
    case CREATE_INI: copy_name(id, o.Ini_Output_Name, value); break;
    case DISPLAY_GAMMA:
      if (read_double(id, value, x) && x > 0.0) o.Display_Gamma = x;
      break;
    case FINAL_CLOCK: read_double(id, value, o.Final_Clock); break;
    case FINAL_FRAME: read_int(id, value, o.Final_Frame); break;
    case INCLUDE_INI: include_ini(value); break;
    case INITIAL_CLOCK: read_double(id, value, o.Initial_Clock); break;
    case INITIAL_FRAME: read_int(id, value, o.Initial_Frame); break;
    case INPUT_FILE_NAME: set_input_name(value); break;
    case OUTPUT_FILE_TYPE:
      if (value[0] != '\0') o.Output_File_Type = static_cast<char>(std::tolower(static_cast<unsigned char>(value[0])));
      break;
    case OUTPUT_FILE_NAME: set_output_name(value); break;
    case PALETTE:
      if (value[0] != '\0') o.Palette = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
      break;
    case PERSISTENT_ANIMATION: o.Persistent_Animation = Is_True_Word(value); break;
    // For the subset frames 1 is a frame number and not a fraction: 0.5 is stored as a fraction
    // with index -1, while 1 is stored as frame 1 with fraction -1.0, the value that stands for
    // none.
    case SUBSET_END_FRAME: set_index_or_fraction(id, o.Subset_End_Frame, o.Subset_End_Frame_Fraction, value, false, -1.0); break;
    case SUBSET_START_FRAME:
      set_index_or_fraction(id, o.Subset_Start_Frame, o.Subset_Start_Frame_Fraction, value, false, -1.0);
      break;
    case TEST_ABORT_COUNT:
      // The running countdown restarts together with the count, so a new interval applies at once
      // and not after the old one has run out.
      if (read_int(id, value, n)) o.Test_Abort_Count = o.Abort_Countdown = n;
      break;
    case VERSION:
      // The version is kept in hundredths. Adding 0.5 before the cut makes it rounding: 3.1 gives
      // 310.5 and so 310, even where the product falls slightly below the whole number.
      if (read_double(id, value, x)) o.LanguageVersion = int_value_of(id, value, x * 100.0 + 0.5);
      break;
    case VIDEO_MODE:
      if (value[0] != '\0') o.Video_Mode = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
      break;
    case ANTIALIAS_DEPTH:
      read_int(id, value, o.Antialias_Depth);
      // Clamping also happens when no number was read, which leaves the earlier value in force. A
      // depth of 0 becomes 1 and 20 becomes 9.
      o.Antialias_Depth = std::clamp(o.Antialias_Depth, 1, 9);
      break;
    case ANTIALIAS_THRESHOLD: read_double(id, value, o.Antialias_Threshold); break;
    case BOUNDING: o.Bounding = Is_True_Word(value); break;
    case BOUNDING_THRESHOLD: read_int(id, value, o.Bounding_Threshold); break;
    case CLOCK: read_double(id, value, o.Clock); break;
    case END_COLUMN: set_index_or_fraction(id, o.Last_Column, o.Last_Column_Fraction, value, true, 1.0); break;
    case END_ROW: set_index_or_fraction(id, o.Last_Line, o.Last_Line_Fraction, value, true, 1.0); break;
    case FIELD_RENDER: o.Field_Render = Is_True_Word(value); break;
    case HEIGHT: read_int(id, value, Frame.screen_height); break;
    case HISTOGRAM_NAME: copy_name(id, o.Histogram_Name, value); break;
    case HISTOGRAM_GRID_SIZE: set_histogram_grid(value); break;
    case HISTOGRAM_TYPE: set_histogram_type(value); break;
    case JITTER_AMOUNT:
      if (read_double(id, value, x)) {
        o.Jitter_Amount = x;
        if (x <= 0.0) o.OptionFlags &= ~OPT_JITTER;
      }
      break;
    case LIBRARY_PATH: add_library_path(value); break;
    case ODD_FIELD: o.Odd_Field = Is_True_Word(value); break;
    case PREVIEW_END_SIZE: read_int(id, value, o.Preview_End_Size); break;
    case PREVIEW_START_SIZE: read_int(id, value, o.Preview_Start_Size); break;
    case QUALITY: set_quality(value); break;
    case SAMPLING_METHOD: read_int(id, value, o.Sampling_Method); break;
    case START_COLUMN: set_index_or_fraction(id, o.First_Column, o.First_Column_Fraction, value, false, 0.0); break;
    case START_ROW: set_index_or_fraction(id, o.First_Line, o.First_Line_Fraction, value, false, 0.0); break;
    case WIDTH: read_int(id, value, Frame.screen_width); break;
    case BITS_PER_COLOR:
    case BITS_PER_COLOUR:
      if (read_int(id, value, n)) o.Bits_Per_Colour = std::clamp(n, 5, 16);
      break;
    default: Warning(0, "Unimplemented INI '%s'.\n", id >= 0 && id < OPTION_COUNT ? keyword_of(id) : "?");
  }
}

// Translates one switch into calls of Set_Option with the same text a keyword line would carry.
// The first character must be the sign: '+' gives "on" and anything else "off". Switches that
// carry only a value ignore the sign.
void Parse_Switch(const char* word) {
  OptionsRecord& o = Options;
  const char sign = word[0];
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[1])));
  // For a word that is just a sign, rest points at the terminator and not beyond it, so rest[0]
  // can be read below without a test.
  const char* rest = word[1] != '\0' ? word + 2 : word + 1;
  const char* on_off = sign_word(sign);
  const char sub = sub_letter(rest);
  int n;

  switch (letter) {
    case '?': {
      int page = 0;
      if (read_small_int(rest, n) && n >= 0 && n <= 7) page = n;
      Print_Usage_Page(page, 1);
      break;
    }
    case '@': Warning(0, "The +@ switch no longer supported. Use +GS.\n"); break;
    case 'A':
      if (sub == 'M') {
        if (rest[1] == '1' || rest[1] == '2') {
          // The method digit directly follows the M: "+AM2" passes "2". Other text selects method
          // 1 with a warning.
          Set_Option(SAMPLING_METHOD, rest + 1);
        } else {
          Warning(0, "Unknown antialiasing method. Standard method used.\n");
          Set_Option(SAMPLING_METHOD, "1");
        }
      } else {
        Set_Option(ANTIALIAS, on_off);
        // Sign and threshold are independent: "+A0.3" turns antialiasing on and sets 0.3, while
        // "-A0.3" turns it off but still stores the threshold.
        if (starts_with_digit(rest)) Set_Option(ANTIALIAS_THRESHOLD, rest);
      }
      break;
    case 'B':
      if (starts_with_digit(rest)) Set_Option(BUFFER_SIZE, rest);
      // The size has to be set first, because the flag is touched only when there is a buffer.
      // "+B64" gives 65536 bytes and turns buffering on; "+B" with no size set before does
      // nothing.
      if (o.Buffer_Size > 0) Set_Option(BUFFER_OUTPUT, on_off);
      break;
    case 'C': Set_Option(CONTINUE_TRACE, on_off); break;
    case 'D':
      Set_Option(DISPLAY, on_off);
      if (rest[0] != '\0') {
        const char mode[2] = {rest[0], '\0'};
        Set_Option(VIDEO_MODE, mode);
        if (rest[1] != '\0') {
          const char palette[2] = {rest[1], '\0'};
          Set_Option(PALETTE, palette);
        }
      }
      break;
    case 'E':
      switch (sub) {
        case 'C': Set_Option(END_COLUMN, rest + 1); break;
        case 'F':
          if (starts_with_digit(rest + 1)) Set_Option(SUBSET_END_FRAME, rest + 1);
          break;
        case 'P': Set_Option(PREVIEW_END_SIZE, rest + 1); break;
        case 'R': Set_Option(END_ROW, rest + 1); break;
        default:
          // A number without a second letter means the row, so "+E100" and "+ER100" are the same.
          // The S switch follows the same pattern for the start row.
          if (starts_with_digit(rest)) Set_Option(END_ROW, rest);
      }
      break;
    case 'F': {
      Set_Option(OUTPUT_TO_FILE, on_off);
      const char* bits = rest;
      // A leading digit belongs to the colour depth, not to a file type: "+FN16" selects type n
      // with 16 bits, whereas "+F16" keeps the type. Without a number the depth returns to 8,
      // whatever was set before.
      if (rest[0] != '\0' && !std::isdigit(static_cast<unsigned char>(rest[0]))) {
        const char type[2] = {rest[0], '\0'};
        Set_Option(OUTPUT_FILE_TYPE, type);
        bits = rest + 1;
      }
      // Clamped like the keyword: no output format can write other depths.
      o.Bits_Per_Colour = read_int(BITS_PER_COLOUR, bits, n) ? std::clamp(n, 5, 16) : 8;
      break;
    }
    case 'G':
      // "+GIrun.ini" names the INI file to be written. The remaining letters are streams.
      if (sub == 'I') Set_Option(CREATE_INI, rest + 1);
      else if (sub != '\0') console_switch(sub, sign, rest + 1);
      break;
    case 'H':
      // A lone H asks for help only when it is the single argument of the run; otherwise a bare H
      // is ignored.
      if (o.Single_Argument == 1 && rest[0] == '\0') {
        Print_Usage_Page(0, 1);
      } else if (starts_with_integer(rest)) {
        // A signed height is still a height (and refused when below 1).
        Set_Option(HEIGHT, rest);
        // As the single argument, a small number is also taken as a help page, so "+H3" sets the
        // height and prints page 3.
        if (o.Single_Argument == 1 && read_small_int(rest, n) && n >= 0 && n <= 7) Print_Usage_Page(n, 1);
      } else if (sub == 'N') {
        Set_Option(HISTOGRAM_NAME, rest + 1);
      } else if (sub == 'S') {
        Set_Option(HISTOGRAM_GRID_SIZE, rest + 1);
      } else if (sub == 'T') {
        Set_Option(HISTOGRAM_TYPE, rest + 1);
      }
      break;
    case 'I':
      if (rest[0] == '\0') pending_name = PendingName::Input;
      else Set_Option(INPUT_FILE_NAME, rest);
      break;
    case 'J':
      // The amount goes first because turning jitter on looks at it. In the reverse order "+J0.5"
      // after "+J0" would be judged by the old amount 0 and jitter would stay off.
      if (starts_with_digit(rest)) Set_Option(JITTER_AMOUNT, rest);
      Set_Option(JITTER, on_off);
      break;
    case 'K':
      if (sub == 'C') {
        Set_Option(CYCLIC_ANIMATION, on_off);
      } else if (sub == 'F') {
        const char sub2 = sub_letter(rest + 1);
        if (sub2 == 'F') Set_Option(FINAL_FRAME, rest + 2);
        else if (sub2 == 'I') Set_Option(INITIAL_FRAME, rest + 2);
        else Set_Option(FINAL_CLOCK, rest + 1);
      } else if (sub == 'I') {
        Set_Option(INITIAL_CLOCK, rest + 1);
      } else {
        Set_Option(CLOCK, rest);
      }
      break;
    case 'L': Set_Option(LIBRARY_PATH, rest); break;
    case 'M':
      if (sub == 'B') {
        // The threshold and the on or off state are set separately: "+MB25" does both, while "-MB"
        // turns bounding off and keeps the threshold.
        if (starts_with_digit(rest + 1)) Set_Option(BOUNDING_THRESHOLD, rest + 1);
        Set_Option(BOUNDING, on_off);
      } else if (sub == 'S') {
        Warning(0, "+MS or -MS switch no longer needed.\n");
      } else if (sub == 'V') {
        Set_Option(VERSION, rest + 1);
      }
      break;
    case 'O':
      if (rest[0] == '\0') pending_name = PendingName::Output;
      else Set_Option(OUTPUT_FILE_NAME, rest);
      break;
    case 'P': Set_Option(PAUSE_WHEN_DONE, on_off); break;
    case 'Q':
      if (sub == 'R') Set_Option(RADIOSITY, on_off);
      else Set_Option(QUALITY, rest);
      break;
    case 'R': Set_Option(ANTIALIAS_DEPTH, rest); break;
    case 'S':
      switch (sub) {
        case 'C': Set_Option(START_COLUMN, rest + 1); break;
        case 'F': Set_Option(SUBSET_START_FRAME, rest + 1); break;
        case 'P': Set_Option(PREVIEW_START_SIZE, rest + 1); break;
        case 'R': Set_Option(START_ROW, rest + 1); break;
        case 'U': Set_Option(SPLIT_UNIONS, on_off); break;
        default:
          if (starts_with_digit(rest)) Set_Option(START_ROW, rest);
      }
      break;
    case 'U': {
      static constexpr struct {
        char letter;
        int id;
      } table[] = {{'A', OUTPUT_ALPHA}, {'D', DRAW_VISTAS},   {'F', FIELD_RENDER}, {'L', LIGHT_BUFFER},
                   {'O', ODD_FIELD},    {'R', REMOVE_BOUNDS}, {'V', VISTA_BUFFER}};
      for (const auto& t : table)
        if (t.letter == sub) Set_Option(t.id, on_off);
      break;
    }
    case 'V': Set_Option(VERBOSE, on_off); break;
    case 'W': Set_Option(WIDTH, rest); break;
    case 'X':
      if (starts_with_digit(rest)) Set_Option(TEST_ABORT_COUNT, rest);
      Set_Option(TEST_ABORT, on_off);
      break;
    default: Warning(0, "Invalid option: %s.\n", word);
  }
}

// Takes several switches and file names from one text, but at most one keyword option, because its
// value runs to the end. "+W320 +H200" sets both sizes; "Width=320 Height=200" sets the width and
// does not look at the height.
void Parse_Option_Text(const char* text) {
  // Text read while the scene is parsed keeps its origin through any INI file it names.
  const bool outer_scene_call = !options_from_scene && Options.Stage == STAGE_PARSING;
  // Only the outermost call sets the mark and clears it again. A nested call made for an INI file
  // finds it already set and leaves it, so the lines after that file are still treated as scene
  // text.
  if (outer_scene_call) options_from_scene = true;
  // A destructor clears the mark on the many return paths, and also when an exception leaves the
  // function. A mark left set would block restricted options from then on.
  struct RestoreOrigin {
    bool active;
    ~RestoreOrigin() {
      if (active) options_from_scene = false;
    }
  } restore{outer_scene_call};

  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  for (;;) {
    while (*p >= 1 && *p <= 32) p++;
    // A semicolon starts a comment, so the rest of the text is dropped. The same rule ends a
    // keyword's value further down.
    if (*p == '\0' || *p == ';') return;
    if (*p == '=' || *p == '#') Fatal_Error("'=' or '#' must be preceded by a keyword.");

    char word[WORD_LENGTH + 1];
    int length = 0;
    while (is_printable(*p) && *p != ' ' && *p != '#' && *p != ';' && *p != '=') {
      // A longer word cut to the limit would be another option or another file.
      if (length == WORD_LENGTH) Fatal_Error("Option word too long: more than %d characters.\n", WORD_LENGTH);
      word[length++] = static_cast<char>(*p++);
    }
    word[length] = '\0';
    if (length == 0) {
      p++;  // a control or non-ASCII byte that starts no word
      continue;
    }

    const PendingName pending = pending_name;
    // Cleared before the word is examined, so a waiting file name is tied to the very next word
    // and is dropped if that word is a switch.
    pending_name = PendingName::None;
    if (pending == PendingName::Input && word[0] != '+' && word[0] != '-') {
      set_input_name(word);
      continue;
    }
    // Unlike the input case, a word that begins with '-' is accepted here, so "+O -" reaches
    // set_output_name and selects standard output.
    if (pending == PendingName::Output && word[0] != '+') {
      Set_Option(OUTPUT_FILE_NAME, word);
      continue;
    }
    if (word[0] == '+' || word[0] == '-') {
      Parse_Switch(word);
      continue;
    }

    int id = -1;
    for (const OptionKeyword& k : option_keywords)
      if (Compare_No_Case(word, k.keyword) == 0) id = k.id;
    if (id >= 0) {
      while (*p == ' ') p++;
      // '#' is accepted as well as '=', so a keyword can also be written as Width#320.
      if (*p != '=' && *p != '#') Fatal_Error("Missing '=' or '#' after %s in option.", word);
      p++;
      while (*p == ' ') p++;
      std::string value;
      // Spaces and further '=' or '#' signs belong to the value, which lets commands and file
      // names contain them. A control character such as the carriage return of a CR LF line ends
      // it.
      while (is_printable(*p) && *p != ';') {
        // A backslash before a semicolon keeps it from starting a comment. Each such pair becomes
        // a semicolon and a blank in the value.
        if (*p == '\\' && p[1] == ';') {
          value += "; ";
          p += 2;
          continue;
        }
        value += static_cast<char>(*p++);
      }
      if (value.size() > WORD_LENGTH)
        Fatal_Error("The %s value is too long: more than %d characters.\n", keyword_of(id), WORD_LENGTH);
      Set_Option(id, value.c_str());
      return;
    }

    if (ends_with_kln(word)) set_input_name(word);
    else read_named_ini(word);
  }
}

// Reads the named file, or one section of it when the name ends in brackets, and passes the lines
// to Parse_Option_Text. Returns 0 if the file cannot be opened and 1 otherwise, even if the
// section was not found, which gives only a warning.
int Read_INI_File(const char* name) {
  OptionsRecord& o = Options;
  const int caller_stage = o.Stage;
  // The stage makes restricted options acceptable while lines of this file are parsed. Nested
  // files set it again, so the caller's value is kept in a local and put back on return.
  o.Stage = STAGE_INI_FILE;

  std::string file = name;
  std::string section;
  if (const size_t bracket = file.find('['); bracket != std::string::npos) {
    const size_t close = file.find(']', bracket);
    // The brackets stay part of the section text, ready to be compared with a header line:
    // "run.ini[Night]" gives the file "run.ini" and the section "[Night]".
    section = file.substr(bracket, close == std::string::npos ? std::string::npos : close - bracket + 1);
    file.resize(bracket);
  }

  FILE* f = Locate_File(file.c_str(), "r", ".ini", ".INI", nullptr, 0);
  if (f == nullptr) {
    o.Stage = caller_stage;
    return 0;
  }
  // The file stays open across nested reads and may be left by a fatal error; close it then too.
  struct CloseFile {
    FILE* f;
    ~CloseFile() { std::fclose(f); }
  } closer{f};

  // Without a section name, the lines before the first header are used and everything after it is
  // skipped. With a name, reading starts only at a matching header.
  bool in_wanted = section.empty();
  bool used_any = false;
  std::string line;
  for (;;) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') line += static_cast<char>(c);
    if (c == EOF && line.empty()) break;
    // A trailing carriage return is not counted, so a file with CR LF line ends may have options
    // just as long as one without.
    if (line.size() - (!line.empty() && line.back() == '\r') > INI_LINE_LENGTH) {
      // A comment may run on; an option cut short would take another value.
      const size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] != ';')
        Fatal_Error("Line too long in INI file %s: more than %d characters.\n", file.c_str(), INI_LINE_LENGTH);
      line.resize(INI_LINE_LENGTH);
    }
    if (!line.empty() && line[0] == '[') {
      const size_t close = line.find(']');
      const std::string header = line.substr(0, close == std::string::npos ? std::string::npos : close + 1);
      // Set again at each header, so several sections with the same name are all read. Case is
      // ignored and text after the closing bracket does not count.
      in_wanted = !section.empty() && Compare_No_Case(header.c_str(), section.c_str()) == 0;
      continue;
    }
    if (!in_wanted) continue;
    used_any = true;
    Parse_Option_Text(line.c_str());
    // Reached when the last line has no newline: it has been parsed by now and nothing follows.
    if (c == EOF) break;
  }
  if (!used_any) Warning(0, "Never found section %s in file %s.\n", section.c_str(), file.c_str());
  o.Stage = caller_stage;
  return 1;
}

// Gives the current value of an option as text that the parser can read back. entry matters only
// for Library_Path, where it picks one directory; an entry outside the list gives an empty text.
const char* Write_INI(int id, int entry) {
  OptionsRecord& o = Options;
  char* out = write_ini_buffer;
  const size_t size = sizeof write_ini_buffer;
  out[0] = '\0';
  if (id < 0 || id >= OPTION_COUNT) Fatal_Error("Unknown INI option in Write_INI.");

  auto on_off = [&](bool on) { std::snprintf(out, size, "%s", on ? "On" : "Off"); };
  auto text = [&](const char* t) { Copy_Text(out, size, t != nullptr ? t : ""); };
  auto index_or_fraction = [&](int number, double fraction) {
    // Mirrors set_index_or_fraction, which stores -1 as the index whenever it stores a fraction.
    if (number == -1) std::snprintf(out, size, "%g", fraction);
    else std::snprintf(out, size, "%d", number);
  };

  for (const FlagOption& f : flag_options)
    if (f.id == id) {
      on_off((o.OptionFlags & f.bit) != 0);
      return out;
    }
  for (const StreamOption& s : stream_options) {
    if (s.console_id == id) {
      on_off(Streams[s.stream].Console != 0);
      return out;
    }
    if (s.file_id == id) {
      text(Streams[s.stream].Stream_Name);
      return out;
    }
  }
  for (const ShelloutOption& s : shellout_options) {
    // Without slots the command and return options match nothing in the switch below either, and
    // come out as empty text.
    if (o.Shellout_Slots == nullptr) break;
    const ShelloutSlot& slot = o.Shellout_Slots[s.slot];
    if (s.command_id == id) {
      text(slot.Command_Text);
      return out;
    }
    if (s.return_id == id) {
      // Written as an optional '!' and one letter. The blank that stands for no negation is
      // skipped when the line is read back. The remainder keeps the index within the six letters.
      std::snprintf(out, size, "%c%c", slot.Negate ? '!' : ' ', "IQUFSA"[slot.Action % 6]);
      return out;
    }
  }

  switch (id) {
    // Buffer_Size is held in bytes while the option counts units of 1024, so 65536 is written as
    // 64.
    case BUFFER_SIZE: std::snprintf(out, size, "%d", o.Buffer_Size / 1024); break;
    case CREATE_INI: text(o.Ini_Output_Name); break;
    case DISPLAY_GAMMA: std::snprintf(out, size, "%g", o.Display_Gamma); break;
    case FINAL_CLOCK: std::snprintf(out, size, "%g", o.Final_Clock); break;
    case FINAL_FRAME: std::snprintf(out, size, "%d", o.Final_Frame); break;
    case INCLUDE_INI: break;
    case INITIAL_CLOCK: std::snprintf(out, size, "%g", o.Initial_Clock); break;
    case INITIAL_FRAME: std::snprintf(out, size, "%d", o.Initial_Frame); break;
    case INPUT_FILE_NAME: text(o.Input_File_Name); break;
    case OUTPUT_FILE_TYPE: std::snprintf(out, size, "%c", o.Output_File_Type); break;
    case OUTPUT_FILE_NAME: text(o.Output_File_Name); break;
    case PALETTE: std::snprintf(out, size, "%c", o.Palette); break;
    case PERSISTENT_ANIMATION: on_off(o.Persistent_Animation != 0); break;
    case SUBSET_END_FRAME: index_or_fraction(o.Subset_End_Frame, o.Subset_End_Frame_Fraction); break;
    case SUBSET_START_FRAME: index_or_fraction(o.Subset_Start_Frame, o.Subset_Start_Frame_Fraction); break;
    case TEST_ABORT_COUNT: std::snprintf(out, size, "%d", o.Test_Abort_Count); break;
    // Undoes the scaling by one hundred done on input: 310 is written as 3.1.
    case VERSION: std::snprintf(out, size, "%g", o.LanguageVersion / 100.0); break;
    case VIDEO_MODE: std::snprintf(out, size, "%c", o.Video_Mode); break;
    case ANTIALIAS_DEPTH: std::snprintf(out, size, "%d", o.Antialias_Depth); break;
    case ANTIALIAS_THRESHOLD: std::snprintf(out, size, "%g", o.Antialias_Threshold); break;
    case BOUNDING: on_off(o.Bounding != 0); break;
    case BOUNDING_THRESHOLD: std::snprintf(out, size, "%d", o.Bounding_Threshold); break;
    case CLOCK: std::snprintf(out, size, "%g", o.Clock); break;
    case END_COLUMN: index_or_fraction(o.Last_Column, o.Last_Column_Fraction); break;
    case END_ROW: index_or_fraction(o.Last_Line, o.Last_Line_Fraction); break;
    case FIELD_RENDER: on_off(o.Field_Render != 0); break;
    case HEIGHT: std::snprintf(out, size, "%d", Frame.screen_height); break;
    case HISTOGRAM_NAME: text(o.Histogram_Name); break;
    case HISTOGRAM_GRID_SIZE: std::snprintf(out, size, "%d.%d", o.Histogram_Grid_X, o.Histogram_Grid_Y); break;
    case HISTOGRAM_TYPE: {
      // The word after the semicolon is for the human reader. On reading, the semicolon ends the
      // value, so set_histogram_type sees just the letter.
      static constexpr const char* names[] = {"C ; CSV", "S ; SYS", "P ; PPM", "T ; TARGA", "N ; PNG", "X ; NONE"};
      text(o.Histogram_Type >= 0 && o.Histogram_Type <= 5 ? names[o.Histogram_Type] : "X ; [UNKNOWN VALUE PASSED]");
      break;
    }
    case JITTER_AMOUNT: std::snprintf(out, size, "%g", o.Jitter_Amount); break;
    case LIBRARY_PATH:
      if (entry >= 0 && entry < o.Library_Path_Count) text(o.Library_Paths[entry]);
      break;
    case ODD_FIELD: on_off(o.Odd_Field != 0); break;
    case PREVIEW_END_SIZE: std::snprintf(out, size, "%d", o.Preview_End_Size); break;
    case PREVIEW_START_SIZE: std::snprintf(out, size, "%d", o.Preview_Start_Size); break;
    case QUALITY: std::snprintf(out, size, "%d", o.Quality); break;
    case SAMPLING_METHOD: std::snprintf(out, size, "%d", o.Sampling_Method); break;
    case START_COLUMN: index_or_fraction(o.First_Column, o.First_Column_Fraction); break;
    case START_ROW: index_or_fraction(o.First_Line, o.First_Line_Fraction); break;
    case WIDTH: std::snprintf(out, size, "%d", Frame.screen_width); break;
    case BITS_PER_COLOR:
    case BITS_PER_COLOUR: std::snprintf(out, size, "%d", o.Bits_Per_Colour); break;
    default: break;
  }
  return out;
}

// Writes one line per option in table order, with as many Library_Path lines as there are
// directories. library_paths_last moves those lines from their place in the order to the end.
void Write_INI_Lines(std::FILE* f, const char* line_end, bool library_paths_last) {
  const auto library_paths = [&] {
    for (int i = 0; i < Options.Library_Path_Count; i++)
      std::fprintf(f, "%s=%s%s", keyword_of(LIBRARY_PATH), Write_INI(LIBRARY_PATH, i), line_end);
  };
  for (int id = 0; id < OPTION_COUNT; id++) {
    // Include_Ini has no value to write, as the settings it brought in appear under their own
    // keywords. The second spelling of the colour depth would repeat the line of the first.
    if (id == INCLUDE_INI || id == BITS_PER_COLOUR) continue;
    if (id == LIBRARY_PATH) {
      if (!library_paths_last) library_paths();
      continue;
    }
    std::fprintf(f, "%s=%s%s", keyword_of(id), Write_INI(id, 0), line_end);
  }
  if (library_paths_last) library_paths();
}

void Write_INI_File() {
  OptionsRecord& o = Options;
  // An empty name or a whole false word means that no file is wanted.
  if (o.Ini_Output_Name[0] == '\0' || is_whole_false_word(o.Ini_Output_Name)) return;
  Status_Info("\nWriting INI file...");

  char name[FILE_NAME_LENGTH];
  // "Create_Ini=On" names the file after the scene, so a scene called "room" gives "room.ini".
  // Other text is taken as the name itself.
  if (is_whole_true_word(o.Ini_Output_Name)) std::snprintf(name, sizeof name, "%.250s.ini", o.Scene_Name);
  else Copy_Text(name, sizeof name, o.Ini_Output_Name);
  // Has to come before fopen, because opening for writing empties an existing file at once.
  Refuse_Scene_Overwrite(name);

  // Binary mode leaves the "\r\n" passed below as it is; in text mode Windows would add a second
  // carriage return to it.
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) {
    Warning(0, "Error opening .INI output file '%s' - no file written.\n", name);
    return;
  }
  Write_INI_Lines(f, "\r\n", false);
  // A full disk shows only when the buffered lines are written out.
  const bool failed = std::ferror(f) != 0;
  // fclose stands first in the condition so that it runs even when an earlier write has failed;
  // the other way round the file would stay open.
  if (std::fclose(f) != 0 || failed) {
    // What was written is incomplete: it goes, unless the name is a device or the like.
    std::error_code ec;
    // The check for a regular file keeps a target such as /dev/null from being removed. The
    // error_code form reports a failure in ec instead of throwing, so the warning below is still
    // given.
    if (std::filesystem::is_regular_file(name, ec)) std::filesystem::remove(name, ec);
    Warning(0, "Error opening .INI output file '%s' - no file written.\n", name);
  }
}
