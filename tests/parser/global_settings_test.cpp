// global_settings: the values it stores in the frame, the options and the engine, its
// radiosity and photons blocks, ini_option through the option reader, and its messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frame_probe.h"

namespace {

// Goes in front of scenes whose keywords need an edition. It ends in a newline, so the statement
// after it starts on the scene's second line, and the positions expected in messages count from
// there.
const std::string EDITION = "#version unofficial Quorvan 0.7;\n";
const std::string LIGHT = "light_source { 0 rgb 1 }\n";

// Wraps the body in one statement and returns the first traced frame. Traced_Frame already records
// a failure if the render did not succeed, so callers check only the values.
FrameSeen settings(const std::string& body, const std::vector<std::string>& extra = {}) {
  return Traced_Frame(Probe_Scene(EDITION + "global_settings { " + body + " }\n" + LIGHT, extra));
}

TEST(GlobalSettings, StoresTheEngineAndFrameValues) {
  const FrameSeen f = settings(
      "max_intersections 100.8 max_trace_level 7 adc_bailout 0.125 ambient_light rgb <0.5, 0.25, 1> "
      "irid_wavelength rgb <0.3, 0.2, 0.1> number_of_waves 4 reflection_blur_max 3 reflection_blur_max_adc 0.2 "
      "reflection_samples 4");
  // The fraction is dropped: 100.8 is stored as 100, where rounding would give 101.
  EXPECT_EQ(f.max_intersections, 100);
  EXPECT_EQ(f.max_trace_level, 7);
  EXPECT_DOUBLE_EQ(f.adc_bailout, 0.125);
  // Colour components are compared with float tolerance, since values such as 0.3 have no exact
  // binary form.
  EXPECT_FLOAT_EQ(f.ambient_light[pRED], 0.5f);
  EXPECT_FLOAT_EQ(f.ambient_light[pGREEN], 0.25f);
  EXPECT_FLOAT_EQ(f.ambient_light[pBLUE], 1.0f);
  EXPECT_FLOAT_EQ(f.irid_wavelengths[pRED], 0.3f);
  EXPECT_FLOAT_EQ(f.irid_wavelengths[pBLUE], 0.1f);
  EXPECT_EQ(f.number_of_waves, 4);
  EXPECT_EQ(f.reflection_blur_max, 3);
  EXPECT_DOUBLE_EQ(f.reflection_blur_max_adc, 0.2);
}

// An object takes the default finish in force when it is parsed, so a statement between two
// spheres shows that the change reaches only what follows it.
TEST(GlobalSettings, ReflectionSamplesGoToTheDefaultFinish) {
  const FrameSeen f = Traced_Frame(Probe_Scene("sphere { <0, 0, 5>, 1 }\nglobal_settings { reflection_samples 6.5 }\n"
                                           "sphere { <0, 0, 9>, 1 }\n" + LIGHT));
  std::vector<int> samples;
  // The light is skipped because it may stand on the same object list and would add a third
  // sample.
  for (const ObjectSeen& o : f.objects)
    if (!o.is_light) samples.push_back(o.reflection_samples);
  // Newest first: the sphere after the statement has the new count, the one before the default.
  ASSERT_EQ(samples.size(), 2u);
  // 6.5 loses its fraction, as max_intersections does.
  EXPECT_EQ(samples[0], 6);
  EXPECT_EQ(samples[1], 1);
}

// The tests that store values pick others than these defaults, for example trace level 7 against
// 5, so a value that was never stored shows up as a failure.
TEST(GlobalSettings, FrameDefaultsWithoutTheStatement) {
  const FrameSeen f = Traced_Frame(Probe_Scene(LIGHT));
  EXPECT_EQ(f.max_trace_level, 5);
  EXPECT_EQ(f.reflection_blur_max, 5);
  EXPECT_EQ(f.time_step_count, 1);
  EXPECT_FLOAT_EQ(f.ambient_light[pGREEN], 1.0f);
  EXPECT_EQ(f.radiosity.Radiosity_Block_Given, 0);
  EXPECT_EQ(f.photons.photons_on, 0);
}

TEST(GlobalSettings, LaterStatementsReplaceEarlierValues) {
  const FrameSeen f = Traced_Frame(Probe_Scene("global_settings { max_trace_level 3 }\nglobal_settings { max_trace_level 9 }\n" + LIGHT));
  // 9 is neither the first statement's 3 nor the default 5, so only the second statement can have
  // set it.
  EXPECT_EQ(f.max_trace_level, 9);
}

TEST(GlobalSettings, NumberOfWaves) {
  // The line break puts number_of_waves on the scene's second line, which is the position the
  // warning must name.
  const ProbeRun zero = Probe_Scene("global_settings {\n number_of_waves 0 }\n" + LIGHT);
  EXPECT_EQ(Traced_Frame(zero).number_of_waves, 1);
  EXPECT_NE(zero.result.warning.find("scene.kln:2: warning: Illegal Value: Number_Of_Waves = 0. Changed to 1."),
            std::string::npos)
      << zero.result.warning;
  // Only zero is replaced; a negative count is stored as it stands.
  EXPECT_EQ(settings("number_of_waves -3").number_of_waves, -3);
}

TEST(GlobalSettings, AssumedGammaAgainstTheDisplayGamma) {
  // The display gamma is 2.2 unless the options say otherwise.
  const FrameSeen on = settings("assumed_gamma 1.0");
  EXPECT_NE(on.option_flags & OPT_GAMMA_CORRECT, 0u);
  // The exponent is the assumed gamma divided by the display gamma, here 1 / 2.2, or about 0.4545.
  EXPECT_DOUBLE_EQ(on.gamma_exponent, 1.0 / 2.2);
  // 2.25 / 2.2 is about 1.023, near enough to 1 that correction stays off and the exponent is
  // exactly 1, not the ratio.
  const FrameSeen off = settings("assumed_gamma 2.25");
  EXPECT_EQ(off.option_flags & OPT_GAMMA_CORRECT, 0u);
  EXPECT_DOUBLE_EQ(off.gamma_exponent, 1.0);
  // The same assumed gamma against a display gamma of 1.5 gives a ratio of 1.5, so correction
  // comes on. This shows that the ratio decides, not the value 2.25 itself.
  const FrameSeen other = settings("assumed_gamma 2.25", {"Display_Gamma=1.5"});
  EXPECT_NE(other.option_flags & OPT_GAMMA_CORRECT, 0u);
  EXPECT_DOUBLE_EQ(other.gamma_exponent, 2.25 / 1.5);
}

TEST(GlobalSettings, HfGray16) {
  // The keyword alone means on, and a following 0 means off.
  const FrameSeen on = settings("hf_gray_16");
  EXPECT_NE(on.option_flags & OPT_HF_GRAY_16, 0u);
  EXPECT_EQ(on.palette, 'G');
  const FrameSeen off = settings("hf_gray_16 0");
  EXPECT_EQ(off.option_flags & OPT_HF_GRAY_16, 0u);
}

// Several values sit on the last one accepted: count 1600, nearest_count 20, gray_threshold 1 and
// minimum_reuse 0. The error cases further down go just past them with 1601, 21, 1.5 and -0.1, so
// a changed limit breaks one side or the other.
TEST(GlobalSettings, RadiosityBlockIsStored) {
  const ProbeRun run = Probe_Scene(EDITION +
                                   "global_settings { radiosity { brightness 2 count 1600 distance_maximum 3 "
                                   "error_bound 0.5 gray_threshold 1 low_error_factor 0.25 minimum_reuse 0 "
                                   "nearest_count 20 recursion_limit 2 adc_bailout 0.5 normal 1 media 1 "
                                   "max_sample 4 motion_blur 1 pretrace_start 0.5 pretrace_end 0.125 "
                                   "always_sample 0 load_file \"in.rad\" save_file \"out.rad\" } }\n" +
                                   LIGHT);
  const RadiositySettings r = Traced_Frame(run).radiosity;
  EXPECT_EQ(r.Radiosity_Block_Given, 1);
  EXPECT_DOUBLE_EQ(r.Brightness, 2.0);
  EXPECT_EQ(r.Count, 1600);
  EXPECT_DOUBLE_EQ(r.Distance_Maximum, 3.0);
  EXPECT_DOUBLE_EQ(r.Error_Bound, 0.5);
  EXPECT_DOUBLE_EQ(r.Gray_Threshold, 1.0);
  EXPECT_DOUBLE_EQ(r.Low_Error_Factor, 0.25);
  EXPECT_DOUBLE_EQ(r.Minimum_Reuse, 0.0);
  EXPECT_EQ(r.Nearest_Count, 20);
  EXPECT_EQ(r.Recursion_Limit, 2);
  EXPECT_DOUBLE_EQ(r.ADC_Bailout, 0.5);
  EXPECT_EQ(r.Use_Normal, 1);
  EXPECT_EQ(r.Use_Media, 1);
  EXPECT_DOUBLE_EQ(r.Max_Sample, 4.0);
  EXPECT_EQ(r.Use_Motion_Blur, 1);
  EXPECT_DOUBLE_EQ(r.Pretrace_Start, 0.5);
  EXPECT_DOUBLE_EQ(r.Pretrace_End, 0.125);
  EXPECT_EQ(r.Always_Sample, 0);
  // No in.rad is written to the scene folder, yet the render has to succeed. A photon map that
  // cannot be found stops it instead.
  EXPECT_STREQ(r.Load_File_Name, "in.rad");
  EXPECT_STREQ(r.Save_File_Name, "out.rad");
  // The block is an experimental feature of the frame.
  EXPECT_NE(run.result.warning.find("experimental features:\n radiosity"), std::string::npos) << run.result.warning;
}

TEST(GlobalSettings, RadiosityDefaultsAndASecondFileName) {
  // Without the edition line the plain radiosity block is still accepted. The second save_file
  // stands on the scene's third line, where the warning has to point.
  const ProbeRun run = Probe_Scene("global_settings { radiosity {\n save_file \"a\"\n save_file \"b\" } }\n" + LIGHT);
  const RadiositySettings r = Traced_Frame(run).radiosity;
  EXPECT_DOUBLE_EQ(r.Brightness, 1.0);
  EXPECT_EQ(r.Count, 35);
  EXPECT_DOUBLE_EQ(r.Error_Bound, 1.8);
  EXPECT_EQ(r.Nearest_Count, 5);
  EXPECT_EQ(r.Recursion_Limit, 3);
  EXPECT_DOUBLE_EQ(r.Max_Sample, -1.0);
  EXPECT_STREQ(r.Save_File_Name, "b");
  EXPECT_NE(run.result.warning.find("scene.kln:3: warning: Filename already given, using new name\n"), std::string::npos)
      << run.result.warning;
}

TEST(GlobalSettings, RadiositySettingsLastOneFrame) {
  // The scene is parsed again for each frame and the condition holds only in the first, so the
  // second frame sees no radiosity block and must be back at the default count of 35.
  const ProbeRun run = Probe_Scene("#if (frame_number = 1) global_settings { radiosity { count 50 } } #end\n" + LIGHT,
                                   {"+KFI1", "+KFF2"});
  EXPECT_EQ(run.result.code, 0) << run.result.messages;
  // ASSERT, because the lines below index both frames and would read past the end if one were
  // missing.
  ASSERT_EQ(run.frames.size(), 2u);
  EXPECT_EQ(run.frames[0].radiosity.Count, 50);
  EXPECT_EQ(run.frames[1].radiosity.Count, 35);
  EXPECT_EQ(run.frames[1].radiosity.Radiosity_Block_Given, 0);
}

TEST(GlobalSettings, PhotonsBlock) {
  // The block alone turns photons on, even when empty, and fills in the defaults.
  const PhotonSettings empty = settings("photons { }").photons;
  EXPECT_EQ(empty.photons_on, 1);
  EXPECT_EQ(empty.Min_Gather_Count, 20);
  EXPECT_EQ(empty.Max_Gather_Count, 100);
  EXPECT_DOUBLE_EQ(empty.Spacing, 1.0);
  EXPECT_DOUBLE_EQ(empty.Jitter, 0.4);

  // A zero maximum turns photons off although the block is given. It is not reported as a minimum
  // above the maximum, even though a zero minimum otherwise stands for the default of 20.
  EXPECT_EQ(settings("photons { gather 0, 0 }").photons.photons_on, 0);

  const PhotonSettings p = settings(
                               "photons { spacing 0.5 count 1000.5 gather 0, 50 media 10, 2 jitter 0.25 autostop 0 "
                               "range_divider 4 radius 2 adc_bailout 0.01 max_trace_level 6 expand_thresholds 0.5, 40 "
                               "global 1 reflection_blur 1 }")
                               .photons;
  EXPECT_EQ(p.photons_on, 1);
  EXPECT_DOUBLE_EQ(p.Spacing, 0.5);
  // The fraction of 1000.5 is dropped.
  EXPECT_EQ(p.Photon_Count, 1000);
  // The scene says gather 0, 50: a zero minimum keeps the default 20, while the maximum is taken
  // as given.
  EXPECT_EQ(p.Min_Gather_Count, 20);
  EXPECT_EQ(p.Max_Gather_Count, 50);
  EXPECT_EQ(p.Media_Max_Steps, 10);
  EXPECT_DOUBLE_EQ(p.Media_Spacing_Factor, 2.0);
  EXPECT_DOUBLE_EQ(p.Jitter, 0.25);
  EXPECT_DOUBLE_EQ(p.Autostop, 0.0);
  EXPECT_DOUBLE_EQ(p.Range_Divider, 4.0);
  EXPECT_DOUBLE_EQ(p.Radius, 2.0);
  EXPECT_DOUBLE_EQ(p.ADC_Bailout, 0.01);
  EXPECT_EQ(p.Max_Trace_Level, 6);
  EXPECT_DOUBLE_EQ(p.Expand_Fraction, 0.5);
  EXPECT_EQ(p.Expand_Steps, 40);
  EXPECT_EQ(p.Global_Photons, 1);
  EXPECT_EQ(p.Reflection_Blur, 1);
}

TEST(GlobalSettings, PhotonFileModes) {
  // The later keyword decides the mode and the name. There is no a.ph in the folder and the render
  // still succeeds, so the load_file keyword does not open its file on the spot.
  const ProbeRun run = Probe_Scene(EDITION + "global_settings { photons {\n load_file \"a.ph\"\n save_file \"b.ph\" } }\n" + LIGHT);
  const PhotonSettings p = Traced_Frame(run).photons;
  EXPECT_EQ(p.Load_File, 0);
  EXPECT_STREQ(p.File_Name, "b.ph");
  EXPECT_NE(run.result.warning.find(
                "scene.kln:4: warning: Cannot both load and save photon map. Now switching to save mode.\n"),
            std::string::npos)
      << run.result.warning;
  // A photon map file with an empty surface map, which loads.
  const std::vector<std::pair<std::string, std::string>> map_file = {{"b.ph", std::string(12, '\0')}};
  // Load mode is the one that stays here, so b.ph has to exist and be readable or the render would
  // stop.
  const ProbeRun back =
      Probe_Scene(EDITION + "global_settings { photons { save_file \"a.ph\" load_file \"b.ph\" } }\n" + LIGHT, {},
                  map_file);
  EXPECT_EQ(Traced_Frame(back).photons.Load_File, 1);
  EXPECT_NE(back.result.warning.find("Cannot both load and save photon map. Now switching to load mode.\n"),
            std::string::npos);
  // Only b.ph is written to the folder. The run succeeds because the second name replaces the
  // first before anything is loaded.
  const ProbeRun twice =
      Probe_Scene(EDITION + "global_settings { photons { load_file \"a.ph\" load_file \"b.ph\" } }\n" + LIGHT, {},
                  map_file);
  EXPECT_STREQ(Traced_Frame(twice).photons.File_Name, "b.ph");
  EXPECT_NE(twice.result.warning.find("Filename already given, using new name\n"), std::string::npos);
}

TEST(GlobalSettings, NegativeExpandThresholdsWarnAndBecomeZero) {
  const ProbeRun run = Probe_Scene(EDITION + "global_settings { photons { expand_thresholds -0.5, -3 } }\n" + LIGHT);
  // Traced_Frame also checks that the render goes on: negative thresholds are set to zero with a
  // warning each, unlike the negative values in the error cases, which stop the parse.
  const PhotonSettings p = Traced_Frame(run).photons;
  EXPECT_DOUBLE_EQ(p.Expand_Fraction, 0.0);
  EXPECT_EQ(p.Expand_Steps, 0);
  EXPECT_NE(run.result.warning.find("The first parameter of expand_thresholds must be greater than or equal to 0. "
                                    "Setting it to 0 now.\n"),
            std::string::npos)
      << run.result.warning;
  EXPECT_NE(run.result.warning.find("The second parameter of expand_thresholds must be greater than or equal to 0. "
                                    "Setting it to 0 now.\n"),
            std::string::npos);
}

TEST(GlobalSettings, MotionBlurSettings) {
  // Both values must pass the checks tested below, a count above 1 and a delta above zero. Without
  // the keyword the step count is 1.
  const FrameSeen f = settings("motion_blur 4, 0.5");
  EXPECT_EQ(f.time_step_count, 4);
  EXPECT_DOUBLE_EQ(f.blur_clock_delta, 0.5);
}

TEST(GlobalSettings, IniOptionGoesThroughTheOptionReader) {
  const FrameSeen f = settings("ini_option \"Remove_Bounds=off\"");
  EXPECT_EQ(f.option_flags & OPT_REMOVE_BOUNDS, 0u);
  // An INI file named by the scene may not set commands either.
  const ProbeRun run = Probe_Scene(EDITION + "global_settings { ini_option \"extra.ini\" }\n" + LIGHT, {},
                                   {{"extra.ini", "Pre_Frame_Command=touch ran\nRemove_Bounds=off\n"}});
  // Remove_Bounds comes after the refused command in extra.ini and still takes effect, so the
  // reader skips the bad entry and carries on. A restricted option written straight into
  // ini_option, such as Verbose=on in the error cases, is fatal instead.
  EXPECT_EQ(Traced_Frame(run).option_flags & OPT_REMOVE_BOUNDS, 0u);
  EXPECT_NE(run.result.warning.find("The ini option 'Pre_Frame_Command' is not allowed in a KLN file; it is ignored.\n"),
            std::string::npos)
      << run.result.warning;
}

// One scene that must fail. The name becomes part of the gtest test name, so it has to be unique
// and free of spaces and punctuation; expected is the text right after the position and may stop
// short of the full message.
struct ErrorCase {
  const char* name;
  std::string block;
  std::string expected;
};

class GlobalSettingsError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(GlobalSettingsError, StopsWithTheMessage) {
  // The edition line and the opening of the statement take the first two lines, so the block lands
  // on the third, and each block has to stay on one line for the position to match.
  const ProbeRun run = Probe_Scene(EDITION + "global_settings {\n " + GetParam().block + " }\n" + LIGHT);
  EXPECT_EQ(run.result.code, 1);
  EXPECT_NE(run.result.fatal.find("scene.kln:3: error: " + GetParam().expected), std::string::npos) << run.result.fatal;
}

// Leaves the radiosity brace open. That does no harm, because the parser stops at the bad value
// before it would look for the closing brace.
ErrorCase radiosity(const char* name, const char* item, const char* message) {
  return {name, std::string("radiosity { ") + item, message};
}

// A string of `length` characters, joined from literals short enough for the tokenizer.
std::string long_string(size_t length) {
  // The first argument lets every piece after it be added with a leading comma.
  std::string s = "concat(\"\"";
  // Each round adds at most 100 characters: 260 becomes pieces of 100, 100 and 60, and 259 becomes
  // 100, 100 and 59. A length of 0 adds none.
  for (size_t done = 0; done < length; done += 100) s += ", \"" + std::string(std::min<size_t>(100, length - done), 'n') + "\"";
  return s + ")";
}

// A file name of the radiosity or photons block one character longer than its field holds.
ErrorCase file_name_too_long(const char* name, const std::string& block, const std::string& keyword) {
  // 260 is one more than the 259 that FileNamesThatFitAreTaken expects to pass. The length has to
  // be checked before the file is opened, or the photons load_file case would report a failed load
  // instead.
  return {name, block + " { " + keyword + " " + long_string(260) + " }",
          "The " + block + " " + keyword + " value is too long: 260 characters, at most 259.\n"};
}

// Some cases fail for a less direct reason. A count of 0.5 loses its fraction and is refused as 0.
// In gather 0, 10 the zero minimum becomes the default 20, which is above 10. A new case needs its
// own name, since the last argument builds the test name from it.
INSTANTIATE_TEST_SUITE_P(
    Messages, GlobalSettingsError,
    ::testing::Values(
        radiosity("Brightness", "brightness 0", "Radiosity brightness must be a positive number."),
        radiosity("CountZero", "count 0.5", "Radiosity count must be a positive number."),
        radiosity("Count1601", "count 1601", "Radiosity count can not be more than 1600."),
        radiosity("DistanceMaximum", "distance_maximum -1", "Radiosity distance maximum must be a positive number."),
        radiosity("ErrorBound", "error_bound 0", "Radiosity error bound must be a positive number."),
        radiosity("GrayThreshold", "gray_threshold 1.5", "Radiosity gray threshold must be from 0.0 to 1.0."),
        radiosity("LowErrorFactor", "low_error_factor 0", "Radiosity low error factor must be a positive number."),
        radiosity("MinimumReuse", "minimum_reuse -0.1", "Radiosity min reuse can not be a negative number."),
        radiosity("NearestCount21", "nearest_count 21", "Radiosity nearest count must be a value from 1 to 20."),
        radiosity("NearestCount0", "nearest_count 0", "Radiosity nearest count must be a value from 1 to 20."),
        radiosity("RecursionLimit", "recursion_limit 0", "Radiosity recursion limit must be a positive number."),
        radiosity("AdcBailout", "adc_bailout 0", "ADC Bailout must be a positive number."),
        ErrorCase{"NegativeMediaSteps", "photons { media -1", "max_media_steps must be non-negative.\n"},
        ErrorCase{"MediaFactor", "photons { media 5, 0", "media_spacing_factor must be greater than zero.\n"},
        ErrorCase{"NegativeMinGather", "photons { gather -1, 5 }", "min_gather_count cannot be negative.\n"},
        ErrorCase{"MinAboveMax", "photons { gather 0, 10 }", "min_gather_count must be less than max_gather_count.\n"},
        ErrorCase{"MotionBlurCount", "motion_blur 1, 0.5", "motion blur count must be greater than 1.\n"},
        ErrorCase{"MotionBlurDelta", "motion_blur 2, 0", "blur clock delta must be greater than zero.\n"},
        ErrorCase{"RestrictedIniOption", "ini_option \"Verbose=on\"", "The ini option is not allowed in a KLN file.\n"},
        file_name_too_long("RadiosityLoadFileTooLong", "radiosity", "load_file"),
        file_name_too_long("RadiositySaveFileTooLong", "radiosity", "save_file"),
        file_name_too_long("PhotonsLoadFileTooLong", "photons", "load_file"),
        file_name_too_long("PhotonsSaveFileTooLong", "photons", "save_file")),
    [](const auto& info) { return std::string(info.param.name); });

// A name that fills its field is kept whole.
TEST(GlobalSettings, FileNamesThatFitAreTaken) {
  // Each item leaves its inner block open, and the scene text closes it along with the statement.
  // The photons load_file is tested apart, because there a missing file is fatal.
  for (const char* item : {"radiosity { load_file", "radiosity { save_file", "photons { save_file"}) {
    const ProbeRun run = Probe_Scene(EDITION + "global_settings { " + item + " " + long_string(259) + " } }\n" + LIGHT);
    EXPECT_EQ(run.result.code, 0) << item << "\n" << run.result.fatal;
  }
  // No such file: the message names all of it.
  const ProbeRun run =
      Probe_Scene(EDITION + "global_settings { photons { load_file " + long_string(259) + " } }\n" + LIGHT);
  // The closing bracket right after 259 letters makes the match fail if the name was cut short
  // anywhere on the way.
  EXPECT_NE(run.result.fatal.find("Could not load photon map (" + std::string(259, 'n') + ")"), std::string::npos)
      << run.result.fatal;
}

TEST(GlobalSettings, BlocksNeedTheirEdition) {
  // These scenes leave out the edition line. The last item shows that the check is made per
  // keyword: a radiosity block passes without an edition, but normal inside it does not.
  for (const char* item : {"photons { }", "ini_option \"Width=4\"", "motion_blur 2, 1", "radiosity { normal 1 }"}) {
    const ProbeRun run = Probe_Scene(std::string("global_settings { ") + item + " }\n" + LIGHT);
    EXPECT_EQ(run.result.code, 1) << item;
    EXPECT_NE(run.result.fatal.find("scene.kln:1: error: This feature requires Quorvan 0.3.\n"), std::string::npos)
        << item << "\n" << run.result.fatal;
  }
}

}  // namespace
