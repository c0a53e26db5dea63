/*
 * Runs a complete render, from options to released memory. Render_Main reads the options, fixes
 * the frame range and file names, and calls Render_Frame for each frame, with shell-outs around
 * it. Render_Frame parses, builds the search structures, traces, releases and then restores the
 * window and antialiasing flag for the next frame. The helpers pass their results through the
 * global Options and Frame, so their order matters: scene name before output format, frame number
 * before frame file name. Terminate_Render repeats the releases for a render that stopped part
 * way.
 */
#include "render/render_main.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/bbox.h"
#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/scene_error_place.h"
#include "core/paths.h"
#include "core/shellout.h"
#include "core/statistics.h"
#include "core/usage.h"
#include "core/user_abort.h"
#include "functions/function.h"
#include "functions/isoblob.h"
#include "functions/isosurface_library.h"
#include "image/image_file.h"
#include "image/post_process.h"
#include "parser/mesh_statements.h"
#include "parser/parse.h"
#include "parser/random_streams.h"
#include "parser/tokenizer.h"
#include "render/engine_hooks.h"
#include "render/render.h"
#include "render/statistics_report.h"
#include "render/trace.h"
#include "render/vista_buffer.h"
#include "shading/light_buffer.h"
#include "shading/light_groups.h"
#include "shading/normal.h"
#include "shading/photons.h"
#include "shading/radiosity.h"
#include "shading/shading_stacks.h"
#include "shapes/blob.h"
#include "shapes/fractal.h"
#include "shapes/mesh.h"
#include "shapes/string_encoding.h"
#include "shapes/truetype.h"

// When set, Render_Frame calls this instead of parsing a scene file, and it must fill the frame
// itself.
void (*Frame_Parse_Hook)() = nullptr;

namespace {

// Engine_Initialised holds this once the one-time setup is done; with another value
// Init_Engine_Once runs it.
constexpr int ENGINE_INITIALISED = 1234;

// Zero means that no frame has started or that the render has been terminated.
double frame_start_time = 0.0;

bool is_density_output() { return Options.Output_File_Type == 'd' || Options.Output_File_Type == 'D'; }
bool to_stdout() { return (Options.OptionFlags & OPT_TO_STDOUT) != 0; }

// Runs after the options are read and again after parsing, when the frame's size is final.
void check_image_size() {
  // Nothing is allocated for an image that cannot exist.
  if (Frame.screen_width < 1 || Frame.screen_height < 1)
    Fatal_Error("Illegal image size %d x %d: width and height must be at least 1.\n", Frame.screen_width,
                Frame.screen_height);
}

// Drops the directory and the last extension: "scenes/room.v2.txt" becomes "room.v2". The result
// names the output when no file name is given. A name shorter than two characters is taken as it
// stands.
void set_scene_name() {
  const char* in = Options.Input_File_Name;
  if (std::strlen(in) < 2) {
    Copy_Text(Options.Scene_Name, FILE_NAME_LENGTH, in);
    return;
  }
  const char* base = in + File_Name_Start(in);
  Copy_Text(Options.Scene_Name, FILE_NAME_LENGTH, base);
  if (char* dot = std::strrchr(Options.Scene_Name, '.')) *dot = '\0';
}

// Gives 1 for 0 and 3 for 120; a minus sign is not counted. The value is widened first because the
// smallest int has no positive counterpart.
int decimal_digits(int n) {
  int digits = 1;
  for (long long v = n < 0 ? -static_cast<long long>(n) : n; v >= 10; v /= 10) digits++;
  return digits;
}

// Settles the frame range and the clock at both ends, with -1 standing for a frame or fraction
// that was not given. A subset narrows the range and moves the clock ends with it, so a frame
// keeps the clock value it has in the whole animation.
void set_animation_frames() {
  OptionsRecord& o = Options;
  if (o.Final_Frame != -1) {
    o.Animation = 1;
    if (o.Clock != 0.0)
      Warning(0, "Attempted to set single clock value in multi frame\nanimation. Clock value overridden.\n");
  } else if (o.Clock != 0.0) {
    o.Animation = 0;
  }
  // The range as given, kept before the subset below overwrites it.
  o.Given_Initial_Frame = o.Initial_Frame;
  o.Given_Final_Frame = o.Final_Frame;

  if (o.Animation) {
    if (o.Initial_Frame == -1) o.Initial_Frame = 1;
    if (o.Final_Frame < o.Initial_Frame)
      Fatal_Error("Final frame %d is less than Start Frame %d.\n", o.Final_Frame, o.Initial_Frame);
    // Frame differences are taken wide: the frame numbers may span the whole int range.
    const long long e =
        static_cast<long long>(o.Final_Frame) - o.Initial_Frame + ((o.OptionFlags & OPT_CYCLIC_ANIMATION) ? 1 : 0);
    // Taken before the subset lowers Final_Frame, so a partial render numbers its files like the
    // full one: frame 7 of 120 is 007 even if the subset ends at 9.
    o.Frame_Number_Digits = decimal_digits(o.Final_Frame);
    // Clock step between frames of the whole range, zero for a single frame, where there is
    // nothing to divide by.
    const double h =
        e == 0 ? 0.0 : static_cast<double>(static_cast<float>((o.Final_Clock - o.Initial_Clock) / static_cast<double>(e)));
    // Clamped before narrowing, since a fraction far outside 0 to 1 can carry the sum past the int
    // range.
    auto frame_in_range = [](long long frame) {
      return static_cast<int>(std::clamp<long long>(frame, INT_MIN, INT_MAX));
    };

    // For frames 1 to 10, e is 9; a start fraction of 0.5 gives 4.5 + 0.5 = 5 steps and so frame
    // 6.
    if (o.Subset_Start_Frame_Fraction != -1.0)
      o.Subset_Start_Frame =
          frame_in_range(o.Initial_Frame + static_cast<long long>(static_cast<double>(e) * o.Subset_Start_Frame_Fraction + 0.5));
    if (o.Subset_Start_Frame != -1) {
      // With frames 1 to 10 and clock 0 to 1, starting at frame 4 moves the clock by 3 * 1/9 to
      // about 0.333. Initial_Frame must still hold the old start here.
      o.Initial_Clock += (static_cast<double>(o.Subset_Start_Frame) - o.Initial_Frame) * h;
      o.Initial_Frame = o.Subset_Start_Frame;
    }
    // Counts from the start of the whole range: Initial_Frame may already be the subset's, so the
    // start is rebuilt as Final_Frame - e. A cyclic range has one step more, which places this one
    // frame earlier.
    if (o.Subset_End_Frame_Fraction != -1.0)
      o.Subset_End_Frame = frame_in_range(o.Final_Frame - e +
                                          static_cast<long long>(static_cast<double>(e) * o.Subset_End_Frame_Fraction + 0.5));
    if (o.Subset_End_Frame != -1) {
      o.Final_Clock -= (static_cast<double>(o.Final_Frame) - o.Subset_End_Frame) * h;
      o.Final_Frame = o.Subset_End_Frame;
    }
    // Checked again because a valid range can still have a subset that ends before it starts.
    if (o.Final_Frame < o.Initial_Frame)
      Fatal_Error("Final frame %d is less than Start Frame %d\ndue to bad subset specification.\n",
                  o.Final_Frame, o.Initial_Frame);
  } else {
    // A single image is a range of one frame, number 0, so the frame loop needs no special case.
    o.Initial_Clock = o.Clock;
    o.Initial_Frame = o.Final_Frame = 0;
    o.Final_Clock = 0.0;
  }
  o.Frame_Number = o.Initial_Frame;
  o.Clock = o.Initial_Clock;
}

// Ties the type letters, in both cases, to a handle factory and a default extension. The first
// entry is used when no type is given.
struct OutputFormat {
  const char* letters;
  ImageFileHandle* (*get_handle)();
  const char* extension;
};
constexpr OutputFormat output_formats[] = {
    {"sS", Get_BMP_File_Handle, ".bmp"}, {"tTcC", Get_Targa_File_Handle, ".tga"},
    {"dD", Get_DF3_File_Handle, ".df3"}, {"nN", Get_PNG_File_Handle, ".png"},
    {"pP", Get_PPM_File_Handle, ".ppm"},
};

// The limit in the message is one less than the buffer size, because the terminating zero takes a
// place.
[[noreturn]] void output_path_too_long(const std::string& path) {
  Fatal_Error("The output file path is too long: %zu characters, at most %d.\n", path.size(), FILE_NAME_LENGTH - 1);
}

// Picks the file handle and splits the output name into Output_Path and Output_File_Name. Type 'n'
// with "out/pic" gives "out/" and "pic.png". Needs set_scene_name to have run, as an empty name
// falls back to the scene's.
void set_output_format() {
  OptionsRecord& o = Options;
  const char type = o.Output_File_Type;
  if (type == 'r' || type == 'R') Fatal_Error("Raw format no longer supported.\n");
  // strchr also finds the terminating zero of a string, so without the test for '\0' in the loop
  // an absent type would match each entry and end at the last one.
  const OutputFormat* format = type == '\0' ? &output_formats[0] : nullptr;
  for (const OutputFormat& f : output_formats)
    if (type != '\0' && std::strchr(f.letters, type) != nullptr) format = &f;
  if (format == nullptr) Fatal_Error("Unrecognized output file format %c.\n", type);

  o.OutputFileHandle = format->get_handle();
  o.OutputFileHandle->flags = 1024;

  // Split the name into its directory and its file name.
  char name[FILE_NAME_LENGTH];
  Copy_Text(name, sizeof name, o.Output_File_Name);
  size_t split = File_Name_Start(name);
#ifdef _WIN32
  // A name such as "C:pic.png" has a drive but no separator, so the colon marks the split.
  if (split == 0)
    if (const char* colon = std::strrchr(name, ':')) split = static_cast<size_t>(colon - name) + 1;
#endif
  // The whole name is copied and then cut at the split, which leaves the directory with its
  // separator or an empty string.
  Copy_Text(o.Output_Path, FILE_NAME_LENGTH, name);
  o.Output_Path[split] = '\0';
  Copy_Text(o.Output_File_Name, FILE_NAME_LENGTH, name + split);

  // No name is the scene's; a name without an extension takes the format's.  A name that does
  // not fit is refused: cut, it would name another file.
  const size_t length = std::strlen(o.Output_File_Name);
  if (length == 0 || (!to_stdout() && !Has_Extension(o.Output_File_Name))) {
    const std::string named = std::string(length == 0 ? o.Scene_Name : o.Output_File_Name) + format->extension;
    if (!Copy_Text(o.Output_File_Name, FILE_NAME_LENGTH, named.c_str())) output_path_too_long(named);
  }
  Copy_Text(o.Output_Frame_Name, FILE_NAME_LENGTH, o.Output_File_Name);
}

// Builds Output_Frame_Name and Full_Output_Path for the current Frame_Number. In an animation,
// "pic.png" at frame 7 with three digits becomes "pic007.png". Output to stdout and density files
// keep one name for the whole run.
void set_frame_file_name() {
  OptionsRecord& o = Options;
  if (o.Animation && !to_stdout() && !is_density_output()) {
    const char* dot = std::strrchr(o.Output_File_Name, '.');
    if (dot == nullptr) Fatal_Error("Illegal file name %s -- no extension.\n", o.Output_File_Name);
    int base_length = static_cast<int>(dot - o.Output_File_Name);
    // Base name and digits together stay within 64 characters: a base of 70 with three digits is
    // cut by 9 to 61.
    const int limit = 64 - o.Frame_Number_Digits;
    if (base_length > limit) {
      // Warns at the first frame only, since the same cut applies to the later ones.
      if (o.Frame_Number == o.Initial_Frame)
        Warning(0, "Need to cut the output filename by %d characters.\n", base_length - limit);
      base_length = limit;
    }
    std::snprintf(o.Output_Frame_Name, FILE_NAME_LENGTH, "%.*s%0*d%.*s", base_length, o.Output_File_Name,
                  o.Frame_Number_Digits, o.Frame_Number, FILE_NAME_LENGTH - 80, dot);
  } else {
    Copy_Text(o.Output_Frame_Name, FILE_NAME_LENGTH, o.Output_File_Name);
  }

  std::string folder = o.Output_Path;
  // An empty path means the current directory. It is stored back into Output_Path, so later frames
  // reuse it.
  if (folder.empty()) {
    std::error_code ec;
    folder = std::filesystem::current_path(ec).string();
    if (folder.empty() || !Is_Path_Separator(folder.back())) folder += PATH_SEPARATOR;
    if (!Copy_Text(o.Output_Path, FILE_NAME_LENGTH, folder.c_str())) output_path_too_long(folder + o.Output_Frame_Name);
  }
  // A path past the limit is refused: cut, it would name another file.
  const std::string full = folder + o.Output_Frame_Name;
  if (!Copy_Text(o.Full_Output_Path, FILE_NAME_LENGTH, full.c_str())) output_path_too_long(full);
}

// For 12 the loop compares with 6 and goes 1, 2, 4, 8, so 8 is returned; 16 stays 16. Halving n
// rather than doubling p in the test avoids overflow near the largest int.
int round_down_to_power_of_two(int n) {
  int p = 1;
  while (p <= n / 2) p *= 2;
  return p;
}

// Turns the window options, which count from 1, into a zero-based start and an end that lies one
// past the last pixel. First_Column 11 and Last_Column 20 become 10 and 20, ten columns. It needs
// the final frame size and may run once on a set of options, since a second pass would shift the
// start again.
void set_region_and_preview() {
  OptionsRecord& o = Options;
  const int w = Frame.screen_width;
  const int h = Frame.screen_height;

  // A fraction above zero replaces the number: 0.5 of 640 gives 320, which the next step turns
  // into 319.
  if (o.First_Column_Fraction > 0.0) o.First_Column = static_cast<int>(o.First_Column_Fraction * w);
  o.First_Column = o.First_Column - 1 < 0 ? 0 : o.First_Column - 1;
  if (o.First_Line_Fraction > 0.0) o.First_Line = static_cast<int>(o.First_Line_Fraction * h);
  o.First_Line = o.First_Line - 1 < 0 ? 0 : o.First_Line - 1;

  // The fraction counts only if no column was given and it is at most 1.
  if (o.Last_Column == -1 && o.Last_Column_Fraction <= 1.0)
    o.Last_Column = static_cast<int>(o.Last_Column_Fraction * w);
  // A negative end or one past the image means the full width.
  if (o.Last_Column == -1 || o.Last_Column < 0 || o.Last_Column > w) o.Last_Column = w;
  if (o.Last_Line == -1) {
    o.Last_Line = o.Last_Line_Fraction > 1.0 ? h : static_cast<int>(o.Last_Line_Fraction * h);
    if (o.Last_Line == -1) o.Last_Line = h;
  }
  if (o.Last_Line > h) o.Last_Line = h;

  if (o.Preview_Start_Size < 1) o.Preview_Start_Size = 1;
  if (o.Preview_End_Size < 1) o.Preview_End_Size = 1;
  const int start = round_down_to_power_of_two(o.Preview_Start_Size);
  if (start != o.Preview_Start_Size) {
    o.Preview_Start_Size = start;
    Warning(0, "Preview_Start_Size must be a power of 2. Changing to %d.\n", start);
  }
  const int end = round_down_to_power_of_two(o.Preview_End_Size);
  if (end != o.Preview_End_Size) {
    o.Preview_End_Size = end;
    Warning(0, "Preview_End_Size must be a power of 2. Changing to %d.\n", end);
  }
  // The preview goes from coarse to fine, so its end size cannot be larger than its start size.
  if (o.Preview_End_Size > o.Preview_Start_Size) o.Preview_End_Size = o.Preview_Start_Size;
  if (o.Preview_Start_Size >= 2) {
    o.OptionFlags |= OPT_MOSAIC_PREVIEW;
    // With a preview active the end size stays at 2 or more, so it does not go down to single
    // pixels.
    if (o.Preview_End_Size <= 2) o.Preview_End_Size = 2;
  } else {
    // The flag follows from the sizes alone and overrides an earlier setting.
    o.OptionFlags &= ~OPT_MOSAIC_PREVIEW;
  }
}

struct FrameWindow {
  int first_column, last_column, first_line, last_line;
};
// Must be called before set_region_and_preview: converting its result a second time would move the
// start by one pixel per frame, 10 to 9 to 8.
FrameWindow save_window() {
  return {Options.First_Column, Options.Last_Column, Options.First_Line, Options.Last_Line};
}
void restore_window(const FrameWindow& w) {
  Options.First_Column = w.first_column;
  Options.Last_Column = w.last_column;
  Options.First_Line = w.first_line;
  Options.Last_Line = w.last_line;
}

// Opens the image for reading when a trace is continued, otherwise for writing. The handle gets
// pointers to the frame's width and height, so the size must be read from Frame again after this.
void open_output_file() {
  OptionsRecord& o = Options;
  if (!(o.OptionFlags & OPT_OUTPUT_TO_FILE)) return;
  o.Stage = STAGE_FILE_INIT;
  ImageFileHandle* handle = o.OutputFileHandle;
  const int buffer = (o.OptionFlags & OPT_BUFFER_OUTPUT) ? o.Buffer_Size : 0;
  if (o.OptionFlags & OPT_CONTINUE_TRACE) {
    o.Stage = STAGE_CONTINUING;
    if (handle->Open_File(handle, o.Full_Output_Path, &Frame.screen_width, &Frame.screen_height, buffer,
                          IMAGE_READ) == 1)
      return;
    handle->Close_File(handle);
    Warning(0, "Error opening continue trace output file.\n");
    Warning(0, "Opening new output file %s.\n", o.Full_Output_Path);
    // Cleared so that Render_Frame does not try to read lines back from the new file; later frames
    // of the run start new files too.
    o.OptionFlags &= ~OPT_CONTINUE_TRACE;
  }
  if (handle->Open_File(handle, o.Full_Output_Path, &Frame.screen_width, &Frame.screen_height, buffer,
                        IMAGE_WRITE) != 1)
    Fatal_Error("Error opening output file.");
}

// Puts back the settings that one frame's scene may have changed. It has to run before parsing, or
// they would carry over into the next frame.
void reset_frame_settings() {
  OptionsRecord& o = Options;
  o.Radiosity = RadiositySettings{};
  o.Photons = PhotonSettings{};
  o.PostProcessEffects = nullptr;
  o.PostProcessNeeds = 0;
  o.KeepPostData = 0;
  o.OverwritePostOutput = 0;
  Stop_Flag = 0;
  // Lets Terminate_Render do its work again for this frame.
  o.Terminated = 0;
}

void print_experimental_warnings() {
  OptionsRecord& o = Options;
  // Radiosity sets its own bit here; other bits may already be there and cause the general text
  // without a name.
  if ((o.OptionFlags & OPT_RADIOSITY) && o.Radiosity.Radiosity_Block_Given) o.Experimental_Features |= 1;
  if (o.Experimental_Features) {
    Warning(0, "Warning: This rendering uses the following experimental features:\n");
    if (o.Experimental_Features & 1) Warning(0, " radiosity");
    Warning(0, ".\nThe design and implementation of these features is likely to\n");
    Warning(0, "change in future versions of Kelna.  Full backward compatibility\n");
    Warning(0, "with the current implementation is NOT guaranteed.\n");
    Warning(0, "!!! This Quorvan version of radiosity differs from the official version !!!\n");
  }
  // Cleared after printing, so the next frame reports just what it uses itself.
  o.Experimental_Features = 0;
}

}  // namespace

// Wall-clock time since the epoch. Differences include waiting time and follow changes of the
// system clock.
double Current_Seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Does its work once per process; later renders return at the first test.
void Init_Engine_Once() {
  if (Options.Engine_Initialised == ENGINE_INITIALISED) return;
  Install_Engine_Hooks();
  Mem_Init();
  Init_Streams();
  init_shellout_slots();
  Init_Tokenizer();
  Options.Engine_Initialised = ENGINE_INITIALISED;
}

// Control passes through options, names, clock step and frame loop, and ends in Exit_Engine. A
// stop in between is cleaned up by Terminate_Render.
void Render_Main(int argc, char** argv) {
  OptionsRecord& o = Options;
  Init_Engine_Once();
  // Nothing of an earlier render's stop or timing may leak into this one; no frame has started.
  Stop_Flag = 0;
  frame_start_time = 0.0;
  Forget_Scene_Error_Place();

  o.Stage = STAGE_STARTUP;
  Win_Render_Messages_Start();
  o.Stage = STAGE_BANNER;
  Print_Banner();
  Win_Unofficial_Banner();

  if (argc <= 1) Print_Full_Usage();

  // Has to come before the sources below are read, or it would wipe out what they set.
  set_option_defaults();
  // What an earlier render left in the frame was released with its memory.
  Frame.objects = nullptr;
  Frame.camera = nullptr;

  o.Stage = STAGE_ENVIRONMENT;
  if (const char* ini = std::getenv("KLNINI"); ini != nullptr && ini[0] != '\0') Read_INI_File(ini);

  o.Stage = STAGE_INI_FILE;
  Win_Read_Default_Ini();

  o.Stage = STAGE_COMMAND_LINE;
  o.Single_Argument = argc == 2;
  // Read last, so that an option on the command line can replace one from an INI file.
  for (int i = 1; i < argc; i++) Parse_Option_Text(argv[i]);
  check_image_size();

  set_scene_name();
  Open_Stream_Files();
  Write_INI_File();
  Win_Rerun_Begin();

  set_animation_frames();
  set_output_format();

  if (is_density_output() && (o.OptionFlags & OPT_CONTINUE_TRACE)) {
    Warning(0, "Disabling continue-trace");
    o.OptionFlags &= ~OPT_CONTINUE_TRACE;
  }

  Print_Active_Options();
  Init_Noise();
  Reset_Facets_Cache();
  // A scene's string_encoding holds for the frames of its own render only: the next render
  // in this process reads its strings by its own setting.
  StringEncoding = -1;

  const long long m =
      static_cast<long long>(o.Final_Frame) - o.Initial_Frame + ((o.OptionFlags & OPT_CYCLIC_ANIMATION) ? 1 : 0);
  // Frames 1 to 10 with clock 0 to 1 give 1/9, and the last frame reaches 1. A cyclic animation
  // divides by 10, so the last frame has 0.9 and does not repeat the first.
  o.Clock_Delta = m == 0 ? 0.0 : (o.Final_Clock - o.Initial_Clock) / static_cast<double>(m);

  // SKIP leaves out the frames but still runs the post-scene command; SKIP_ALL leaves out both.
  const int scene_action = Run_Shellout(PRE_SCENE_SHL);
  Init_Light_Groups();
  if (scene_action != SHELLOUT_ACTION_SKIP_ALL) {
    if (scene_action != SHELLOUT_ACTION_SKIP) {
      o.Clock = o.Initial_Clock;
      o.Frame_Number = o.Initial_Frame;
      // Counted wide: the last frame may be the largest int.
      long long frame = o.Initial_Frame;
      while (frame <= o.Final_Frame) {
        o.Frame_Number = static_cast<int>(frame);
        set_frame_file_name();
        // Needs the path that set_frame_file_name has just built, and runs before the frame's own
        // work starts.
        Refuse_Scene_Overwrite(o.Full_Output_Path);
        // Before a frame, SKIP drops just that frame and the clock still advances, while SKIP_ALL
        // ends the loop. After a frame, either of them ends it.
        const int pre = Run_Shellout(PRE_FRAME_SHL);
        if (pre == SHELLOUT_ACTION_SKIP_ALL) break;
        if (pre != SHELLOUT_ACTION_SKIP) {
          Render_Frame();
          const int post = Run_Shellout(POST_FRAME_SHL);
          if (post == SHELLOUT_ACTION_SKIP || post == SHELLOUT_ACTION_SKIP_ALL) break;
        }
        o.Clock += o.Clock_Delta;
        frame += 1;
      }
      o.Frame_Number = static_cast<int>(std::min<long long>(frame, INT_MAX));
      if (o.Animation == 1) {
        Statistics_Info("\nTotal Statistics");
        // After a full loop the number is one past the last frame. Frames 1 to 10 leave 11, so the
        // totals are printed with 10 and the number is then put back.
        o.Frame_Number--;
        Print_Render_Statistics(TotalStats);
        o.Frame_Number++;
      }
    }
    Run_Shellout(POST_SCENE_SHL);
  }
  Free_Light_Groups();
  Close_Scene_Input(1);
  Exit_Engine(0);
}

// Renders one frame from parsing to released memory. The order is fixed by dependencies: the
// window needs the parsed size, the structures need the parsed objects, the line buffers need the
// opened file's size, and post-processing needs the closed image.
void Render_Frame() {
  OptionsRecord& o = Options;
  reset_frame_settings();
  frame_start_time = Current_Seconds();
  Timers.Parse_Time = Timers.Photon_Time = Timers.Trace_Time = Timers.Post_Time = 0.0;
  Status_Info("\n\nParsing...");
  o.Parse_Done = 0;

  Init_Random_Streams();
  Init_Blob_Queue();
  Init_Isoblob_Queue();
  Init_Mesh_Queue();
  if (Frame_Parse_Hook != nullptr) {
    Init_Frame_Defaults();  // a frame placed in memory starts as an empty scene would
    Frame_Parse_Hook();
  } else {
    Parse_Scene_Frame();
  }

  // The render window and antialiasing are settled for this frame only; the next frame of an
  // animation starts again from the options as given.
  const FrameWindow given_window = save_window();
  // Remembered before the focal blur test below can clear the flag.
  const bool antialias_given = (o.OptionFlags & OPT_ANTIALIAS) != 0;

  check_image_size();
  set_region_and_preview();
  Free_Random_Streams();
  o.Parse_Done = 1;

  print_experimental_warnings();

  // Must be settled before Init_Render_Buffers, which allocates the supersampling flags by this
  // option.
  if (Focal_Blur_Is_Used() && (o.OptionFlags & OPT_ANTIALIAS)) {
    o.OptionFlags &= ~OPT_ANTIALIAS;
    Warning(0, "Focal blur is used. Standard antialiasing is switched off.\n");
  }

  o.Stage = STAGE_SLAB_BUILDING;
  if (o.Bounding) Status_Info("\nCreating bounding slabs.");
  Init_Post_Process();
  Init_BBox_Queue();
  Init_Shading_Stacks();
  Init_Node_Queue();
  Radiosity_Start_Frame();
  Build_Bounding_Slabs();
  Init_Vista_Buffer();
  Build_Light_Buffers();
  // Keeps First_Line before a continued trace is opened; the call with 2 puts it back after the
  // statistics.
  variable_store(1);

  // Parsing time includes building the slabs and the vista and light buffers, but not the photon
  // maps that follow.
  Timers.Parse_Time = Current_Seconds() - frame_start_time;
  Timers.Total_Parse_Time += Timers.Parse_Time;

  if (o.Photons.photons_on) {
    const double photon_start = Current_Seconds();
    Init_Photon_Maps();
    Build_Photon_Maps();
    Timers.Photon_Time = Current_Seconds() - photon_start;
    Timers.Total_Photon_Time += Timers.Photon_Time;
  }

  const double open_start = Current_Seconds();
  open_output_file();
  if (o.PostProcessEffects != nullptr) Open_Post_Process_Data_Output();

  if (o.OptionFlags & OPT_DISPLAY) {
    Status_Info("\nDisplaying...");
    Display_Init(Frame.screen_width, Frame.screen_height);
    o.Display_Open = 1;
    Draw_Vista_Buffer();
  }

  // Comes after opening the file, because reading an old image may change the width that sizes the
  // line buffers.
  Init_Render_Buffers();
  if ((o.OptionFlags & OPT_OUTPUT_TO_FILE) && (o.OptionFlags & OPT_CONTINUE_TRACE)) {
    // Uses the line buffers allocated just above. The window is then cut to the frame's size,
    // which may have come from the old file.
    Read_Aborted_Output();
    if (o.Last_Line > Frame.screen_height) o.Last_Line = Frame.screen_height;
    if (o.Last_Column > Frame.screen_width) o.Last_Column = Frame.screen_width;
  }

  const double opening = Current_Seconds() - open_start;
  // Opening is added separately, so the photon time between the two spans is not counted as
  // parsing.
  Timers.Parse_Time += opening;
  Timers.Total_Parse_Time += opening;

  if (o.Animation) {
    long hours, minutes;
    double seconds;
    Split_Seconds(Timers.Total_Trace_Time + Timers.Total_Photon_Time + Timers.Total_Parse_Time, &hours, &minutes,
                  &seconds);
    Render_Info("\n %02ld:%02ld:%02.0f so far, ", hours, minutes, seconds);
    Render_Info("Rendering frame %d, going to %d.", o.Frame_Number, o.Final_Frame);
  }

  o.Stage = STAGE_RENDERING;
  Status_Info("\nRendering...\r");
  // The radiosity pretrace takes the place of the mosaic preview and uses the same block sizes.
  // The preview alone also needs an open display.
  if (!RadiosityPretraceDone) {
    if ((o.OptionFlags & OPT_RADIOSITY) && o.Radiosity.Radiosity_Block_Given)
      Radiosity_Pretrace(o.Preview_Start_Size, o.Preview_End_Size);
    else if ((o.OptionFlags & OPT_MOSAIC_PREVIEW) && (o.OptionFlags & OPT_DISPLAY))
      Mosaic_Preview(o.Preview_Start_Size, o.Preview_End_Size);
  }

  const double trace_start = Current_Seconds();
  if (o.Sampling_Method == 2) Trace_Lines_Adaptive();
  else Trace_Lines();
  Timers.Trace_Time = Current_Seconds() - trace_start;
  Timers.Total_Trace_Time += Timers.Trace_Time;

  // Closed here because Do_Post_Processing later works on the image by its path.
  if (o.OutputFileHandle != nullptr) o.OutputFileHandle->Close_File(o.OutputFileHandle);
  if (o.PostProcessEffects != nullptr) Close_Post_Process_Data();

  o.Stage = STAGE_SHUTDOWN;
  Free_Photon_Maps();
  Free_BBox_Queue();
  Free_Shading_Stacks();
  Free_Mesh_Queue();
  Free_Mesh_Hash_Tables();
  Destroy_Node_Queue();
  Radiosity_End_Frame();
  Free_Blob_Queue();
  Free_Isoblob_Queue();
  Free_Light_Buffers();
  Destroy_Vista_Buffer();
  Destroy_Bounding_Slabs();
  // A persistent animation passes 0 and keeps its light groups; otherwise the table is emptied and
  // set up again for the next frame's scene.
  Destroy_Frame_Contents(o.Persistent_Animation ? 0 : 1);
  if (!o.Persistent_Animation) {
    Free_Light_Groups();
    Init_Light_Groups();
  }
  Free_Render_Buffers();
  Free_Font_Cache();
  Free_Iteration_Stack();

  // The line buffers are gone by now, so this stage works from the image path and the data written
  // during the trace.
  if (o.PostProcessEffects != nullptr) {
    o.Stage = STAGE_POST_PROCESS;
    const double post_start = Current_Seconds();
    Do_Post_Processing(o.Full_Output_Path);
    Free_Post_Process();
    Remove_Post_Process_Data();
    Timers.Post_Time = Current_Seconds() - post_start;
    Timers.Total_Post_Time += Timers.Post_Time;
    o.Stage = STAGE_SHUTDOWN;
  }

  Display_Finished();
  // Display_Open keeps Terminate_Render from closing the display a second time.
  if ((o.OptionFlags & OPT_DISPLAY) && o.Display_Open == 1) {
    Display_Close();
    o.Display_Open = 0;
  }

  Status_Info("\nDone Tracing");
  Print_Render_Statistics(Stats);
  Destroy_All_Functions();
  Destroy_All_Isosurface_Libraries();

  // An animation adds the frame to the totals and starts the next one from zero. A single image
  // leaves its counts in Stats.
  if (o.Animation) {
    add_stats(TotalStats, Stats);
    clear_stats(Stats);
  }
  variable_store(2);
  restore_window(given_window);
  // Undoes the focal blur switch-off, so the next frame decides again from the option as given.
  if (antialias_given) o.OptionFlags |= OPT_ANTIALIAS;
}

// Releases what a render may still hold, wherever it stopped. A second call returns at once until
// a new frame clears Terminated.
void Terminate_Render() {
  OptionsRecord& o = Options;
  if (o.Terminated == 1) return;
  // Set on entry: a fatal error raised by the cleanup itself must not start it again.
  o.Terminated = 1;

  if (o.OutputFileHandle != nullptr) {
    ImageFileHandle* handle = o.OutputFileHandle;
    // The shared pointer is cleared before closing, so code reached from the close no longer finds
    // an output handle.
    o.OutputFileHandle = nullptr;
    handle->Close_File(handle);
    Free_Image_File_Handle(handle);
  }
  // Scene, include and user files must not outlive a stopped render.
  Close_Scene_Input(1);
  // A render that stopped inside the frame loop never reached the table's own release.
  Free_Light_Groups();
  // Much of what follows was already released if the frame ended normally, so these calls must
  // accept being repeated or run without their setup.
  Free_Photon_Maps();
  free_shellout_slots();
  Free_Library_Paths();
  Close_Stream_Files();
  Free_Noise();
  Free_Render_Buffers();
  Destroy_Bounding_Slabs();
  Free_Blob_Queue();
  Destroy_Vista_Buffer();
  Free_Light_Buffers();
  Free_Random_Streams();
  Radiosity_End_Frame();
  Free_Iteration_Stack();
  Free_BBox_Queue();
  Free_Shading_Stacks();
  Free_Mesh_Queue();
  Free_Mesh_Hash_Tables();
  Destroy_Node_Queue();
  // Passes 1 even for a persistent animation, as no further frame will use the contents.
  Destroy_Frame_Contents(1);
  Free_Istacks();
  Free_Font_Cache();
  Destroy_All_Functions();
  Destroy_All_Isosurface_Libraries();
  Free_Isoblob_Queue();
  if (o.PostProcessEffects != nullptr) Free_Post_Process();
  if ((o.OptionFlags & OPT_DISPLAY) && o.Display_Open == 1) {
    Display_Close();
    o.Display_Open = 0;
  }
  frame_start_time = 0.0;  // no frame is running any more
}

// Hours and minutes are cut to whole numbers and the remainder keeps its fraction: 3725.5 gives 1,
// 2 and 5.5.
void Split_Seconds(double seconds, long* hours, long* minutes, double* rest) {
  *hours = static_cast<long>(seconds / 3600.0);
  *minutes = static_cast<long>((seconds - *hours * 3600.0) / 60.0);
  *rest = seconds - *hours * 3600.0 - *minutes * 60.0;
}

// Saves First_Line with 1 and restores it with 2. A restore without an earlier save would bring
// back an old value.
void variable_store(int flag) {
  switch (flag) {
    case 1: Options.Saved_First_Line = Options.First_Line; break;
    case 2: Options.First_Line = Options.Saved_First_Line; break;
    default: Fatal_Error("Unknown flag in variable_store().\n");
  }
}

double Frame_Start_Seconds() { return frame_start_time; }
