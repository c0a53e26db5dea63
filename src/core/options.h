#pragma once
// The option record: everything that controls a render and is not in the scene file.
#include <cstdint>
#include <cstdio>

#include "core/frame_settings.h"

struct ImageFileHandle;
struct PostProcessEffect;
struct ShelloutSlot;

constexpr int FILE_NAME_LENGTH = 260;  // 259 characters and the terminator
constexpr int MAX_LIBRARY_PATHS = 25;

// OptionFlags bits.
enum : uint32_t {
  OPT_DISPLAY = 0x1,
  OPT_VERBOSE = 0x2,
  OPT_OUTPUT_TO_FILE = 0x4,
  OPT_PAUSE_WHEN_DONE = 0x8,
  OPT_ANTIALIAS = 0x10,
  OPT_TEST_ABORT = 0x40,
  OPT_CONTINUE_TRACE = 0x80,
  OPT_BUFFER_OUTPUT = 0x100,
  OPT_JITTER = 0x200,
  OPT_MOSAIC_PREVIEW = 0x400,
  OPT_SPLIT_UNIONS = 0x800,
  OPT_VISTA_BUFFER = 0x1000,
  OPT_LIGHT_BUFFER = 0x2000,
  OPT_DRAW_VISTAS = 0x4000,
  OPT_REMOVE_BOUNDS = 0x8000,
  OPT_CYCLIC_ANIMATION = 0x10000,
  OPT_OUTPUT_ALPHA = 0x20000,
  OPT_HF_GRAY_16 = 0x40000,
  OPT_GAMMA_CORRECT = 0x80000,
  OPT_RADIOSITY = 0x100000,
  OPT_FROM_STDIN = 0x200000,
  OPT_TO_STDOUT = 0x400000,
};
constexpr uint32_t OPTION_FLAGS_DEFAULT = 0xB204;

// QualityFlags bits.
enum : uint32_t {
  Q_QUICKC = 0x1,
  Q_QUICK_COLOURS = 0x2,
  Q_SHADOW = 0x4,
  Q_AREA_LIGHT = 0x8,
  Q_REFRACT = 0x10,
  Q_REFLECT = 0x20,
  Q_NORMAL = 0x40,
  Q_VOLUME = 0x80,
};
constexpr uint32_t QUALITY_FLAGS_DEFAULT = 252;
constexpr uint32_t Quality_Values[10] = {3, 3, 2, 2, 6, 14, 28, 28, 124, 252};

struct OptionsRecord {
  int Echo_Line_Width;
  int Ini_Nesting_Count;
  int Buffer_Size;
  uint32_t OptionFlags;
  char Video_Mode;
  char Palette;
  char Output_File_Type;
  int Bits_Per_Colour;
  char Input_File_Name[FILE_NAME_LENGTH];
  char Output_File_Name[FILE_NAME_LENGTH];
  char Output_Path[FILE_NAME_LENGTH];
  char Output_Frame_Name[FILE_NAME_LENGTH];
  char Scene_Name[FILE_NAME_LENGTH];
  double Display_Gamma;
  double Gamma_Exponent;
  uint32_t QualityFlags;
  int Antialias_Depth;
  double Antialias_Threshold;
  double Jitter_Amount;
  int Abort_Countdown;
  char* Library_Paths[MAX_LIBRARY_PATHS];
  int Library_Path_Count;
  int First_Column, Last_Column;
  double First_Column_Fraction, Last_Column_Fraction;
  int First_Line, Last_Line;
  double First_Line_Fraction, Last_Line_Fraction;
  int LanguageVersion;
  int Bounding;
  int Bounding_Threshold;
  int Quality;
  int Preview_Start_Size, Preview_End_Size;

  // Animation.
  int Animation;
  double Clock;
  int Frame_Number;
  int Initial_Frame;
  int Given_Initial_Frame, Given_Final_Frame;
  double Initial_Clock;
  int Final_Frame;
  int Frame_Number_Digits;
  double Final_Clock;
  double Clock_Delta;
  int Subset_Start_Frame;
  double Subset_Start_Frame_Fraction;  // -1.0: none
  int Subset_End_Frame;
  double Subset_End_Frame_Fraction;

  int Field_Render, Odd_Field;
  RadiositySettings Radiosity;
  int Persistent_Animation;
  int Max_Trace_Level_Default;  // copy of MaxTraceLevel taken when the options are set

  int Histogram_Grid_X, Histogram_Grid_Y;
  int Histogram_On;
  int Histogram_Type;
  char Histogram_Name[FILE_NAME_LENGTH];

  // Post-processing, cleared per frame.
  PostProcessEffect* PostProcessEffects;
  uint32_t PostProcessNeeds;
  int KeepPostData;
  int OverwritePostOutput;

  ShelloutSlot* Shellout_Slots;
  char Ini_Output_Name[FILE_NAME_LENGTH];
  int Sampling_Method;
  int Parse_Done;
  int Test_Abort_Count;
  int Single_Argument;
  int Stage;
  char Full_Output_Path[FILE_NAME_LENGTH];
  ImageFileHandle* OutputFileHandle;
  int Echo_Lines;
  PhotonSettings Photons;

  // Run state of the frame driver.
  int Display_Open;
  int Experimental_Features;
  int Saved_First_Line;
  int Terminated;
  int Engine_Initialised;  // 1234 once Init_Engine_Once has run
};

extern OptionsRecord Options;

// Timers of the run, seconds.
struct RunTimers {
  double Parse_Time, Photon_Time, Trace_Time, Post_Time;
  double Total_Parse_Time, Total_Photon_Time, Total_Trace_Time, Total_Post_Time;
};
extern RunTimers Timers;

void set_option_defaults();

// The edition level of the scene text being read (#version unofficial, times 100), -1 when
// none.  Set by the tokenizer for each source; read by the noise, normals and textures whose
// results depend on it.
extern int UnofficialLevel;
void Set_Option(int id, const char* value);
void Parse_Switch(const char* word);
void Parse_Option_Text(const char* text);
int Read_INI_File(const char* name);
int Is_True_Word(const char* text);
int Is_False_Word(const char* text);
void set_stream_file(int stream, const char* value);
const char* Write_INI(int id, int entry);
// The final options as "keyword=value" lines in the order of the option table, without
// Include_Ini and Bits_Per_Colour; one Library_Path line per library path, in the table's
// place or after the rest.
void Write_INI_Lines(std::FILE* file, const char* line_end, bool library_paths_last);
void Write_INI_File();
void Free_Library_Paths();
