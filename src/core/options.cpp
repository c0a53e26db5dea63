#include "core/options.h"

#include <cstring>

#include "core/frame.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/statistics.h"
#include "shading/colour_maps.h"

OptionsRecord Options;
RunTimers Timers;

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
  MaxIntersections = MAX_INTERSECTIONS_DEFAULT;
  Init_Default_Maps();
}

// The option parser proper follows in the next change.
void Set_Option(int, const char*) {}
void Parse_Switch(const char*) {}
void Parse_Option_Text(const char*) {}
int Read_INI_File(const char*) { return 0; }
int Is_True_Word(const char*) { return 0; }
int Is_False_Word(const char*) { return 0; }
void set_stream_file(int, const char*) {}
const char* Write_INI(int, int) { return ""; }
void Write_INI_File() {}
void Free_Library_Paths() {}
