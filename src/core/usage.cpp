#include "core/usage.h"

#include <cctype>
#include <cstring>

#include "core/frame.h"
#include "core/messages.h"
#include "core/options.h"

namespace {

// One line of a help page: a switch with its argument pattern and what it does, or,
// without a switch, one sub-letter of the switch above.
struct UsageLine {
  const char* switch_pattern;
  const char* text;
};

struct UsagePage {
  const char* heading;
  const UsageLine* lines;
  int count;
};

constexpr UsageLine parsing_lines[] = {
    {"Iname", "scene file to read (- or stdin: standard input)"},
    {"Lpath", "add path to the directories searched for files"},
    {"MVn.n", "read scenes in the language of version n.n"},
    {"SU", "split bounded unions whose children are all finite"},
    {"UR", "remove bounding objects that do not help"},
};

constexpr UsageLine output_lines[] = {
    {"Hnnn", "image height"},
    {"Wnnn", "image width"},
    {"SRn", "start at row n, or at fraction n (0 < n < 1) of the height"},
    {"ERn", "end at row n, or at fraction n (0 < n <= 1) of the height"},
    {"SCn", "start at column n, or at fraction n (0 < n < 1) of the width"},
    {"ECn", "end at column n, or at fraction n (0 < n <= 1) of the width"},
    {"C", "continue an interrupted trace"},
    {"P", "pause when the render is done"},
    {"V", "verbose messages"},
    {"Xnnn", "allow interruption, tested every nnn pixels"},
};

constexpr UsageLine display_lines[] = {
    {"Dxy", "show the render (x = display type, y = palette)"},
    {"SPn", "mosaic preview starting with blocks of n pixels"},
    {"EPn", "mosaic preview ending with blocks of n pixels"},
    {"UD", "draw the rectangles of the vista buffer"},
};

constexpr UsageLine file_lines[] = {
    {"Bnnn", "Use nnn KB for output file buffer"},
    {"Fxn", "write the output file in format x"},
    {nullptr, "FC  - Targa, run-length compressed"},
    {nullptr, "FNn - PNG (n bits/color, n = 5 to 16, default is 8)"},
    {nullptr, "FP  - PPM"},
    {nullptr, "FS  - the system's own format"},
    {nullptr, "FT  - Targa, uncompressed"},
    {"Oname", "output file name (- or stdout: standard output)"},
};

constexpr UsageLine tracing_lines[] = {
    {"MBnnn", "use bounding boxes when there are more than nnn objects"},
    {"Qn", "quality (0 = quickest, 9 = full)"},
    {"QR", "compute radiosity"},
    {"A0.n", "perform antialiasing"},
    {"AMn", "antialiasing method (1 = fixed grid, 2 = adaptive)"},
    {"J0.n", "jitter the antialiasing samples by 0.n"},
    {"Rn", "antialiasing depth (up to n by n samples per pixel)"},
    {"UL", "use the light buffer"},
    {"UV", "use the vista buffer"},
};

constexpr UsageLine animation_lines[] = {
    {"Kn.n", "clock value of a single image"},
    {"KFInnn", "initial frame number"},
    {"KFFnnn", "final frame number (renders an animation)"},
    {"KIn.n", "initial clock value"},
    {"KFn.n", "final clock value"},
    {"SFnnn", "render the subset starting at frame nnn"},
    {"SF0.n", "render the subset starting at fraction 0.n of the frames"},
    {"EFnnn", "render the subset ending at frame nnn"},
    {"EF0.n", "render the subset ending at fraction 0.n of the frames"},
    {"KC", "cyclic animation (the last frame leads back to the first)"},
    {"UF", "field rendering (every other line)"},
    {"UO", "start field rendering with the odd lines"},
};

constexpr UsageLine redirecting_lines[] = {
    {"GIname", "write the options to the INI file name"},
    {"Gxname", "stream x to the console (+) or not (-), and to the file name"},
    {nullptr, "GA  - all streams"},
    {nullptr, "GD  - debug stream"},
    {nullptr, "GF  - fatal error stream"},
    {nullptr, "GR  - render stream"},
    {nullptr, "GS  - statistics stream"},
    {nullptr, "GW  - warning stream"},
};

template <int N>
constexpr UsagePage page_of(const char* heading, const UsageLine (&lines)[N]) {
  return {heading, lines, N};
}

// Pages 1 to 7; page 0 is the usage page.
constexpr UsagePage usage_pages[] = {
    page_of("Parsing options\n", parsing_lines),
    page_of("Output options\n", output_lines),
    page_of("Output options - display related\n", display_lines),
    page_of("Output options - file related\n", file_lines),
    page_of("Tracing options\n", tracing_lines),
    page_of("Animation options\n", animation_lines),
    page_of("Redirecting options\n", redirecting_lines),
};
static_assert(sizeof usage_pages / sizeof usage_pages[0] == LAST_USAGE_PAGE);

constexpr const char* page_list[] = {
    "    1     Parsing Options\n",
    "    2     Output Options\n",
    "    3     Output Options - display related\n",
    "    4     Output Options - file related\n",
    "    5     Tracing Options\n",
    "    6     Animation Options\n",
    "    7     Redirecting Options\n",
};

constexpr const char* authors[] = {"The lead", "Core objects", "Images", "Language"};
constexpr const char* contributors[] = {"Numerics", "Reports", "Windows"};

void print_usage_page_0() {
  Banner_Info("\n");
  Banner_Info("Usage: kelna [+/-]Option1 [+/-]Option2 ... [INI file] [scene.kln]\n");
  Banner_Info("\n");
  Banner_Info("Example: kelna scene.ini +Iscene.kln +Oscene.png +FN +W640 +H480\n");
  Banner_Info("Example: kelna +Iscene.kln +Oscene.tga +FT +W160 +H120 +A0.3 +V\n");
  Banner_Info("\n");
  Banner_Info("For the options of one group, give its number after +? (for example +?1):\n");
  Banner_Info("\n");
  for (const char* line : page_list) Banner_Info("%s", line);
}

void print_page(const UsagePage& page) {
  Banner_Info("\n");
  Banner_Info("%s", page.heading);
  for (int i = 0; i < page.count; i++) {
    const UsageLine& line = page.lines[i];
    if (line.switch_pattern != nullptr) Banner_Info("  %-8s= %s\n", line.switch_pattern, line.text);
    else Banner_Info("            %s\n", line.text);
  }
}

template <int N>
void print_names(const char* const (&names)[N]) {
  for (int i = 0; i < N; i++) {
    const bool ends_line = i % 4 == 3 || i == N - 1;
    if (ends_line) Banner_Info("  %s\n", names[i]);
    else Banner_Info("  %-18s", names[i]);
  }
}

const char* output_format_name(char type) {
  switch (std::tolower(static_cast<unsigned char>(type))) {
    case 'c': return "RLE Targa";
    case 'd': return "Density file";
    case 'n': return "PNG";
    case 'p': return "PPM";
    case 't': return "Targa";
    default: return "(system format)";
  }
}

bool flag_on(uint32_t bit) { return (Options.OptionFlags & bit) != 0; }

void print_library_paths() {
  Render_Info("  Library paths:");
  int length = 17;
  for (int i = 0; i < Options.Library_Path_Count; i++) {
    const char* path = Options.Library_Paths[i];
    const int n = static_cast<int>(std::strlen(path));
    length += n + 2;
    if (length > 77) {
      Render_Info("\n   ");
      length = n + 5;
    }
    Render_Info(" %s", path);
  }
  Render_Info("\n");
}

void print_output_file() {
  const OptionsRecord& o = Options;
  if (!flag_on(OPT_OUTPUT_TO_FILE)) {
    if (flag_on(OPT_DISPLAY)) Warning(0, "  Rendering to screen only. No file output.\n");
    else Warning(0, "  Rendering to nothing! No screen or file output.\n");
    return;
  }
  const bool png = std::tolower(static_cast<unsigned char>(o.Output_File_Type)) == 'n';
  const bool gray16 = flag_on(OPT_HF_GRAY_16);
  int bits;
  if (png && gray16) bits = o.Bits_Per_Colour;
  else bits = (flag_on(OPT_OUTPUT_ALPHA) ? 4 : 3) * o.Bits_Per_Colour;
  Render_Info("  Output file: %s%s, ", o.Output_Path, o.Output_File_Name);
  Render_Info("%d bpp ", bits);
  Render_Info("%s", output_format_name(o.Output_File_Type));
  if (gray16) Render_Info("%s", png ? " grayscale" : " KLN heightfield");
  if (flag_on(OPT_OUTPUT_ALPHA)) Render_Info(" with alpha");
  if (flag_on(OPT_BUFFER_OUTPUT) && o.Buffer_Size != 0) Render_Info(", %d KByte buffer\n", o.Buffer_Size / 1024);
  else Render_Info("\n");
}

}  // namespace

void Print_Banner() {
  Banner_Info("Kelna Ray Tracer Version %s (%s)\n", KELNA_VERSION, KELNA_BUILD_TAG);
  Banner_Info("  %s\n", "This is an unofficial edition of Kelna.");
  Banner_Info("  %s\n", "It was compiled by the Kelna engineers from their own sources.");
  Banner_Info("  %s\n", "The makers of the base edition do not support this edition.");
  Banner_Info("Copyright the Kelna authors. Kelna comes with no warranty of any kind.\n");
}

void Print_Full_Usage() {
  for (int page = FIRST_USAGE_PAGE - 1; page <= LAST_USAGE_PAGE; page++)
    Print_Usage_Page(page, page == LAST_USAGE_PAGE);
}

void Print_Usage_Page(int page, int exit_after) {
  if (page == 0) print_usage_page_0();
  else if (page >= 1 && page <= LAST_USAGE_PAGE) print_page(usage_pages[page - 1]);
  else Print_Credits();
  if (exit_after) Exit_Engine(0);
}

void Print_Credits() {
  Banner_Info("\n");
  Banner_Info("Kelna is written by:\n");
  print_names(authors);
  Banner_Info("\n");
  Banner_Info("With contributions from:\n");
  print_names(contributors);
}

void Print_On_Off_Line(const char* label, int flag) {
  if (flag) Render_Info("%s.On", label);
  else Render_Info("%sOff", label);
}

void Print_Active_Options() {
  const OptionsRecord& o = Options;

  Render_Info("Parsing Options\n");
  Render_Info("  Input file: %s", o.Input_File_Name);
  Render_Info(" (compatible to version %g)\n", o.LanguageVersion / 100.0);
  Print_On_Off_Line("  Remove bounds.......", flag_on(OPT_REMOVE_BOUNDS));
  Print_On_Off_Line("  Split unions........", flag_on(OPT_SPLIT_UNIONS));
  Render_Info("\n");
  print_library_paths();

  Render_Info("Output Options\n");
  Render_Info("  Image resolution %d by %d", Frame.screen_width, Frame.screen_height);
  Render_Info(" (rows %d to %d, columns %d to %d).\n", o.First_Line, o.Last_Line, o.First_Column, o.Last_Column);
  print_output_file();

  Print_On_Off_Line("  Graphic display.....", flag_on(OPT_DISPLAY));
  if (flag_on(OPT_DISPLAY))
    Render_Info("  (type: %c, palette: %c, gamma: %4.2g)", o.Video_Mode, o.Palette, o.Display_Gamma);
  Render_Info("\n");
  // The frame settles the preview flag later; its sizes already tell whether it will be on.
  const bool mosaic = flag_on(OPT_MOSAIC_PREVIEW) || o.Preview_Start_Size >= 2;
  Print_On_Off_Line("  Mosaic preview......", mosaic);
  if (mosaic) Render_Info("  (pixel sizes %d to %d)", o.Preview_Start_Size, o.Preview_End_Size);
  Render_Info("\n");
  Print_On_Off_Line("  Continued trace.....", flag_on(OPT_CONTINUE_TRACE));
  Print_On_Off_Line("  Allow interruption..", flag_on(OPT_TEST_ABORT));
  Print_On_Off_Line("  Pause when done.....", flag_on(OPT_PAUSE_WHEN_DONE));
  Render_Info("\n");
  Print_On_Off_Line("  Verbose messages....", flag_on(OPT_VERBOSE));
  Render_Info("\n");

  Render_Info("Tracing Options\n");
  Render_Info("  Quality: %2d\n", o.Quality);
  Print_On_Off_Line("  Bounding boxes......", o.Bounding);
  if (o.Bounding) Render_Info("  Bounding threshold: %d ", o.Bounding_Threshold);
  Render_Info("\n");
  Print_On_Off_Line("  Light Buffer........", flag_on(OPT_LIGHT_BUFFER));
  Print_On_Off_Line("  Vista Buffer........", flag_on(OPT_VISTA_BUFFER));
  if (flag_on(OPT_VISTA_BUFFER) && flag_on(OPT_DISPLAY))
    Print_On_Off_Line("  Draw Vista Buffer...", flag_on(OPT_DRAW_VISTAS));
  Render_Info("\n");
  Print_On_Off_Line("  Antialiasing........", flag_on(OPT_ANTIALIAS));
  if (flag_on(OPT_ANTIALIAS)) {
    Render_Info("  (Method %d, ", o.Sampling_Method);
    Render_Info("Threshold %.3f, ", o.Antialias_Threshold);
    Render_Info("Depth %ld, ", static_cast<long>(o.Antialias_Depth));
    Render_Info("Jitter %.2f)", o.Jitter_Amount);
  }
  Render_Info("\n");
  Print_On_Off_Line("  Radiosity...........", flag_on(OPT_RADIOSITY));
  Render_Info("\n");

  Render_Info("Animation Options\n");
  if (o.Animation) {
    Render_Info("  Initial Frame..%8d", o.Initial_Frame);
    Render_Info("  Final Frame....%8d\n", o.Final_Frame);
    Render_Info("  Initial Clock..%8.3f", o.Initial_Clock);
    Render_Info("  Final Clock....%8.3f\n", o.Final_Clock);
    Print_On_Off_Line("  Cyclic Animation....", flag_on(OPT_CYCLIC_ANIMATION));
    Print_On_Off_Line("  Field render........", o.Field_Render);
    Print_On_Off_Line("  Odd lines/frames....", o.Odd_Field);
  } else {
    Render_Info("  Clock value....%8.3f", o.Clock);
    Render_Info("  (Animation off)");
  }
  Render_Info("\n");

  Render_Info("Redirecting Options\n");
  struct {
    int stream;
    const char* label;
  } const stream_lines[] = {
      {ALL_STREAM, "  All Streams to console........."},
      {DEBUG_STREAM, "  Debug Stream to console........"},
      {FATAL_STREAM, "  Fatal Stream to console........"},
      {RENDER_STREAM, "  Render Stream to console......."},
      {STATISTIC_STREAM, "  Statistics Stream to console..."},
      {WARNING_STREAM, "  Warning Stream to console......"},
  };
  for (const auto& line : stream_lines) {
    const StreamRecord& s = Streams[line.stream];
    Print_On_Off_Line(line.label, s.Console);
    if (s.Stream_Name != nullptr) Render_Info("  and file %s\n", s.Stream_Name);
    else Render_Info("\n");
  }
}
