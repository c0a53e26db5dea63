/*
 * Reads the global_settings block and stores each value straight into renderer state: Options,
 * Frame and global variables such as MaxTraceLevel. Each block has a loop around a switch, where
 * "continue" goes on to the next setting and an unknown token is put back, ends the loop and must
 * then prove to be the closing brace. The radiosity and photons blocks are nested and have loops
 * of their own. Values take effect as they are read, so a later setting generally replaces an
 * earlier one. Reset_Global_Settings gives the blur variables their starting values and reads
 * MaxTraceLevel, which must be set before it is called.
 */
#include "parser/global_settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/depth_limits.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/ray_state.h"
#include "image/image_file.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/post_process_statement.h"
#include "parser/strings.h"
#include "parser/tokenizer.h"
#include "shading/texture.h"
#include "shading/trace_levels.h"
#include "shading/trace_services.h"
#include "shapes/string_encoding.h"

// Zero stands for no motion blur given; the motion_blur setting accepts only positive values.
double Blur_Clock_Delta = 0.0;
// The 5 holds only until Reset_Global_Settings replaces it with MaxTraceLevel.
int Reflection_Blur_Max = 5;
double Reflection_Blur_Max_ADC = 0.0;

namespace {

int parse_int() {
  const double v = Parse_Float();
  // The negated comparison also catches a value that is not a number, which then yields the lowest
  // int. That int is written as a difference because 2147483648 does not fit an int before the
  // minus is applied.
  if (!(v > -2147483648.0)) return -2147483647 - 1;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int>(v);
}

}  // namespace

// Serves both the global level and the one of the photons block. A level above the limit is
// lowered with a warning and the parse goes on; only the upper bound is applied here.
int Parse_Trace_Level() {
  const int level = parse_int();
  if (level <= MAX_TRACE_LEVEL_LIMIT) return level;
  char text[128];
  std::snprintf(text, sizeof text, "max_trace_level %d is more than the stack of a render holds; %d is used.", level,
                MAX_TRACE_LEVEL_LIMIT);
  Parse_Warning(0, text);
  return MAX_TRACE_LEVEL_LIMIT;
}

namespace {

// A file name of a block: the string, copied into the fixed field.  A name that does not fit
// is refused: cut, it would name another file.
void store_file_name(char* field, size_t size, const char* keyword) {
  char* name = Parse_String();
  // Measured now because the string is freed before the error message that reports its length. The
  // message gives size - 1 as the limit, since the terminating zero takes one place: a field of
  // 256 holds 255 characters.
  const size_t length = std::strlen(name);
  if (!Copy_Text(field, size, name)) {
    MEM_FREE(name);
    Fatal_Error("The %s value is too long: %zu characters, at most %zu.\n", keyword, length, size - 1);
  }
  MEM_FREE(name);
}

// The block is marked as given before anything is read, so an empty one counts too. Ranges are
// checked setting by setting and not across settings, so the order inside the block does not
// matter.
void parse_radiosity_block() {
  RadiositySettings& r = Options.Radiosity;
  r.Radiosity_Block_Given = 1;
  Options.Experimental_Features |= 1;
  Expect_Open_Brace();
  for (;;) {
    Get_Token();
    // Each value is stored before it is checked.
    switch (CurrentToken.Token_Id) {
      case BRIGHTNESS_TOKEN:
        r.Brightness = Parse_Float();
        // Written as a negation so that a value that is not a number fails as well; the other
        // floating-point checks of this block follow the same form.
        if (!(r.Brightness > 0.0)) Fatal_Error("Radiosity brightness must be a positive number.");
        continue;
      case COUNT_TOKEN:
        r.Count = parse_int();
        if (r.Count <= 0) Fatal_Error("Radiosity count must be a positive number.");
        // Very large input is caught here too: parse_int turns 1e12 into 2147483647, which is
        // still above 1600.
        if (r.Count > 1600) Fatal_Error("Radiosity count can not be more than 1600.");
        continue;
      case DISTANCE_MAXIMUM_TOKEN:
        r.Distance_Maximum = Parse_Float();
        if (!(r.Distance_Maximum >= 0.0)) Fatal_Error("Radiosity distance maximum must be a positive number.");
        continue;
      case ERROR_BOUND_TOKEN:
        r.Error_Bound = Parse_Float();
        if (!(r.Error_Bound > 0.0)) Fatal_Error("Radiosity error bound must be a positive number.");
        continue;
      case GRAY_THRESHOLD_TOKEN:
        r.Gray_Threshold = Parse_Float();
        if (!(r.Gray_Threshold >= 0.0 && r.Gray_Threshold <= 1.0))
          Fatal_Error("Radiosity gray threshold must be from 0.0 to 1.0.");
        continue;
      case LOW_ERROR_FACTOR_TOKEN:
        r.Low_Error_Factor = Parse_Float();
        if (!(r.Low_Error_Factor > 0.0)) Fatal_Error("Radiosity low error factor must be a positive number.");
        continue;
      case MINIMUM_REUSE_TOKEN:
        r.Minimum_Reuse = Parse_Float();
        if (!(r.Minimum_Reuse >= 0.0)) Fatal_Error("Radiosity min reuse can not be a negative number.");
        continue;
      case NEAREST_COUNT_TOKEN:
        r.Nearest_Count = parse_int();
        if (r.Nearest_Count < 1 || r.Nearest_Count > 20)
          Fatal_Error("Radiosity nearest count must be a value from 1 to %ld.", 20L);
        continue;
      case RECURSION_LIMIT_TOKEN:
        r.Recursion_Limit = parse_int();
        if (r.Recursion_Limit <= 0) Fatal_Error("Radiosity recursion limit must be a positive number.");
        continue;
      case ADC_BAILOUT_TOKEN:
        Check_Unofficial_Version(30);
        // This is the block's own bailout; the global ADCBailout and the one for photons are
        // separate variables.
        r.ADC_Bailout = Parse_Float();
        if (!(r.ADC_Bailout > 0.0)) Fatal_Error("ADC Bailout must be a positive number.");
        continue;
      case NORMAL_TOKEN:
        Check_Unofficial_Version(30);
        r.Use_Normal = parse_int();
        continue;
      case MEDIA_TOKEN:
        Check_Unofficial_Version(30);
        r.Use_Media = parse_int();
        continue;
      case MAX_SAMPLE_TOKEN:
        Check_Unofficial_Version(30);
        r.Max_Sample = Parse_Float();
        continue;
      case MOTION_BLUR_TOKEN:
        Check_Unofficial_Version(30);
        r.Use_Motion_Blur = parse_int();
        continue;
      case PRETRACE_START_TOKEN: r.Pretrace_Start = Parse_Float(); continue;
      case PRETRACE_END_TOKEN: r.Pretrace_End = Parse_Float(); continue;
      case ALWAYS_SAMPLE_TOKEN: r.Always_Sample = parse_int(); continue;
      case LOAD_FILE_TOKEN:
        // A first character other than zero marks a name already given. Load and save have
        // separate fields here, so both may appear in one block without a warning.
        if (r.Load_File_Name[0] != '\0') Parse_Warning(100, "Filename already given, using new name\n");
        store_file_name(r.Load_File_Name, sizeof r.Load_File_Name, "radiosity load_file");
        continue;
      case SAVE_FILE_TOKEN:
        if (r.Save_File_Name[0] != '\0') Parse_Warning(100, "Filename already given, using new name\n");
        store_file_name(r.Save_File_Name, sizeof r.Save_File_Name, "radiosity save_file");
        continue;
      default:
        Unget_Token();
        break;
    }
    // Reached only from the default case, whose own break leaves just the switch; this one leaves
    // the loop.
    break;
  }
  Expect_Close_Brace();
}

// Settings are only collected in the loop. Whether photons are used at all, and whether the gather
// counts fit together, is decided after the closing brace.
void parse_photons_block() {
  PhotonSettings& p = Options.Photons;
  Expect_Open_Brace();
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case SPACING_TOKEN: p.Spacing = Parse_Float(); continue;
      case COUNT_TOKEN: p.Photon_Count = parse_int(); continue;
      case GATHER_TOKEN:
        p.Min_Gather_Count = parse_int();
        Skip_Optional_Comma();
        p.Max_Gather_Count = parse_int();
        continue;
      case MEDIA_TOKEN: {
        p.Media_Max_Steps = parse_int();
        if (p.Media_Max_Steps < 0) Fatal_Error("max_media_steps must be non-negative.\n");
        // The spacing factor is optional and is read only after a comma: "media 100" stores 100
        // steps and a factor of 1.0, "media 100, 2" a factor of 2. A repeated media setting
        // without a factor therefore goes back to 1.0.
        double factor = 1.0;
        Get_Token();
        if (CurrentToken.Token_Id == COMMA_TOKEN) factor = Parse_Float();
        else Unget_Token();
        p.Media_Spacing_Factor = factor;
        if (!(factor > 0.0)) Fatal_Error("media_spacing_factor must be greater than zero.\n");
        continue;
      }
      case JITTER_TOKEN: p.Jitter = Parse_Float(); continue;
      case AUTOSTOP_TOKEN: p.Autostop = Parse_Float(); continue;
      case RANGE_DIVIDER_TOKEN: p.Range_Divider = Parse_Float(); continue;
      case RADIUS_TOKEN: p.Radius = Parse_Float(); continue;
      case ADC_BAILOUT_TOKEN: p.ADC_Bailout = Parse_Float(); continue;
      case MAX_TRACE_LEVEL_TOKEN: p.Max_Trace_Level = Parse_Trace_Level(); continue;
      case EXPAND_THRESHOLDS_TOKEN:
        p.Expand_Fraction = Parse_Float();
        Skip_Optional_Comma();
        p.Expand_Steps = parse_int();
        // Negative values are raised to 0 with a warning here, where the gather and media checks
        // stop the parse.
        if (p.Expand_Fraction < 0.0) {
          Parse_Warning(100,
                        "The first parameter of expand_thresholds must be greater than or equal to 0. Setting it to "
                        "0 now.\n");
          p.Expand_Fraction = 0.0;
        }
        if (p.Expand_Steps < 0) {
          Parse_Warning(100,
                        "The second parameter of expand_thresholds must be greater than or equal to 0. Setting it "
                        "to 0 now.\n");
          p.Expand_Steps = 0;
        }
        continue;
      case GLOBAL_TOKEN: p.Global_Photons = parse_int(); continue;
      case REFLECTION_BLUR_TOKEN: p.Reflection_Blur = parse_int(); continue;
      case LOAD_FILE_TOKEN:
        // Loading and saving share one File_Name, and Load_File tells which is meant, so the last
        // of the two settings wins. The old mode selects the warning, so it has to be tested
        // before Load_File is changed.
        if (p.File_Name[0] != '\0') {
          if (p.Load_File) Parse_Warning(100, "Filename already given, using new name\n");
          else Parse_Warning(100, "Cannot both load and save photon map. Now switching to load mode.\n");
        }
        p.Load_File = 1;
        store_file_name(p.File_Name, sizeof p.File_Name, "photons load_file");
        continue;
      case SAVE_FILE_TOKEN:
        if (p.File_Name[0] != '\0') {
          if (p.Load_File) Parse_Warning(100, "Cannot both load and save photon map. Now switching to save mode.\n");
          else Parse_Warning(100, "Filename already given, using new name\n");
        }
        p.Load_File = 0;
        store_file_name(p.File_Name, sizeof p.File_Name, "photons save_file");
        continue;
      default:
        Unget_Token();
        break;
    }
    break;
  }
  Expect_Close_Brace();

  // A maximum of zero or less turns photons off and skips the checks below, so the minimum is not
  // looked at in that case.
  if (p.Max_Gather_Count <= 0) {
    p.photons_on = 0;
    return;
  }
  p.photons_on = 1;
  // A minimum of 0 asks for the default of 20 and is replaced before the comparison with the
  // maximum. "gather 0, 100" becomes 20 to 100, while "gather 0, 10" fails because 20 is more than
  // 10. Equal counts are accepted.
  if (p.Min_Gather_Count == 0) p.Min_Gather_Count = 20;
  if (p.Min_Gather_Count < 0) Fatal_Error("min_gather_count cannot be negative.\n");
  if (p.Max_Gather_Count < p.Min_Gather_Count) Fatal_Error("min_gather_count must be less than max_gather_count.\n");
}

}  // namespace

// A step count of 1 is the state without motion blur, since the setting itself demands more than
// 1. MaxTraceLevel is copied at this moment: a max_trace_level read later does not change
// Reflection_Blur_Max.
void Reset_Global_Settings() {
  TimeStepCount = 1;
  Blur_Clock_Delta = 0.0;
  Reflection_Blur_Max = MaxTraceLevel;
  Reflection_Blur_Max_ADC = 0.0;
}

void Parse_Global_Settings() {
  Expect_Open_Brace();
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case MAX_INTERSECTIONS_TOKEN: MaxIntersections = parse_int(); continue;
      case MAX_TRACE_LEVEL_TOKEN: MaxTraceLevel = Parse_Trace_Level(); continue;
      case ADC_BAILOUT_TOKEN: ADCBailout = Parse_Float(); continue;
      case AMBIENT_LIGHT_TOKEN: Parse_Colour(Frame.ambient_light); continue;
      case IRID_WAVELENGTH_TOKEN: Parse_Colour(Frame.irid_wavelengths); continue;
      case NUMBER_OF_WAVES_TOKEN:
        Number_Of_Waves = parse_int();
        // Fractions are already cut off, so 0.5 arrives here as 0 and also becomes 1.
        if (Number_Of_Waves == 0) {
          Parse_Warning(0, "Illegal Value: Number_Of_Waves = 0. Changed to 1.");
          Number_Of_Waves = 1;
        }
        continue;
      case ASSUMED_GAMMA_TOKEN: {
        const double gamma = Parse_Float();
        // A gamma within 0.1 of the display's counts as equal and needs no correction. With a
        // display gamma of 2.2, an assumed gamma of 1.0 gives the exponent 1.0 / 2.2, about 0.455,
        // while 2.15 turns the correction off. Both branches set flag and exponent, so a repeated
        // setting leaves nothing behind from the first.
        if (std::fabs(gamma - Options.Display_Gamma) >= 0.1) {
          Options.OptionFlags |= OPT_GAMMA_CORRECT;
          Options.Gamma_Exponent = gamma / Options.Display_Gamma;
        } else {
          Options.OptionFlags &= ~OPT_GAMMA_CORRECT;
          Options.Gamma_Exponent = 1.0;
        }
        continue;
      }
      case HF_GRAY_16_TOKEN:
        // Zero changes nothing: it does not clear a flag that is already set.
        if (Allow_Float(1.0) > 1e-10) {
          Options.OptionFlags |= OPT_HF_GRAY_16;
          Options.Palette = 'G';
          // The handle may still be null at this point; the flag and the palette are set either
          // way.
          if (Options.OutputFileHandle != nullptr) Options.OutputFileHandle->flags = 2048;
        }
        continue;
      case RADIOSITY_TOKEN: parse_radiosity_block(); continue;
      case PHOTONS_TOKEN:
        Check_Unofficial_Version(30);
        parse_photons_block();
        continue;
      case INI_OPTION_TOKEN: {
        Check_Unofficial_Version(30);
        char* text = Parse_String();
        Parse_Option_Text(text);
        MEM_FREE(text);
        continue;
      }
      case REFLECTION_BLUR_MAX_TOKEN: Reflection_Blur_Max = parse_int(); continue;
      case REFLECTION_BLUR_MAX_ADC_TOKEN: Reflection_Blur_Max_ADC = Parse_Float(); continue;
      case REFLECTION_SAMPLES_TOKEN: {
        const int samples = parse_int();
        // The number goes directly into the finish of the shared default texture, if there is one.
        // Default_Texture_Changed has to follow the write, so that it is called with the new value
        // in place.
        if (DefaultTexture != nullptr && DefaultTexture->finish != nullptr)
          DefaultTexture->finish->reflection_samples = samples;
        Default_Texture_Changed();
        continue;
      }
      case MOTION_BLUR_TOKEN: {
        Check_Unofficial_Version(30);
        // Objects with motion blur set MotionBlurInScene, and the step count may not change once
        // there is one.
        if (MotionBlurInScene) Fatal_Error("motion_blur in global_settings must preceed all motion_blur objects.\n");
        TimeStepCount = parse_int();
        Skip_Optional_Comma();
        Blur_Clock_Delta = Parse_Float();
        // The count is cut to a whole number first, so 1.9 is refused and 2 is the smallest that
        // passes.
        if (TimeStepCount <= 1) Fatal_Error("motion blur count must be greater than 1.\n");
        if (!(Blur_Clock_Delta > 0.0)) Fatal_Error("blur clock delta must be greater than zero.\n");
        continue;
      }
      case POST_PROCESS_TOKEN:
        Check_Unofficial_Version(40);
        Parse_Post_Process_Block();
        continue;
      case STRING_ENCODING_TOKEN: {
        char* name = Parse_String();
        StringEncoding = String_Encoding_Id(name);
        MEM_FREE(name);
        // The check uses only the id, so the name can be freed before it; a fatal error then
        // leaves no string behind.
        if (!Valid_String_Encoding(StringEncoding)) Fatal_Error("Invalid value for string_encoding.");
        continue;
      }
      default:
        // The token goes back so that Expect_Close_Brace can judge it: the closing brace ends the
        // block, while a misspelt keyword is reported there.
        Unget_Token();
        break;
    }
    break;
  }
  Expect_Close_Brace();
}
