#pragma once
// The radiosity and photon settings of the scene (the global_settings radiosity and photons
// blocks), held by the option record and reset for every frame.

constexpr int RADIOSITY_FILE_NAME_LENGTH = 260;

struct RadiositySettings {
  // The pretrace reads brightness, error bound, low error factor and the pretrace sizes
  // (fractions of the larger image side).
  int Radiosity_Block_Given = 0;  // the scene has a radiosity block
  double Brightness = 1.0;
  int Count = 35;
  double Distance_Maximum = 0.0;
  double Error_Bound = 1.8;
  double Gray_Threshold = 0.0;
  double Low_Error_Factor = 0.5;
  double Minimum_Reuse = 0.015;
  int Nearest_Count = 5;
  int Recursion_Limit = 3;
  double ADC_Bailout = 0.01;
  double Max_Sample = -1.0;
  double Pretrace_Start = 0.08;
  double Pretrace_End = 0.04;
  int Always_Sample = 1;
  int Use_Normal = 0;
  int Use_Media = 0;
  int Use_Motion_Blur = 0;
  char Load_File_Name[RADIOSITY_FILE_NAME_LENGTH] = {};  // empty: none
  char Save_File_Name[RADIOSITY_FILE_NAME_LENGTH] = {};
};

constexpr int PHOTON_FILE_NAME_LENGTH = 260;

struct PhotonSettings {
  int photons_on = 0;  // photons are shot for this frame
  int Min_Gather_Count = 20;
  int Max_Gather_Count = 100;
  int Photon_Count = 0;
  double Spacing = 1.0;
  double Global_Spacing = 1.0;  // rescaled by the global count
  double Jitter = 0.4;
  double Autostop = 0.5;
  double Expand_Fraction = 0.2;
  int Expand_Steps = 35;
  double Radius = -1.0;
  int Max_Trace_Level = -1;
  double ADC_Bailout = -1.0;
  double Range_Divider = 0.0;
  int Media_Max_Steps = 0;
  double Media_Spacing_Factor = 1.0;
  int Global_Photons = 0;
  int Reflection_Blur = 0;
  char File_Name[PHOTON_FILE_NAME_LENGTH] = {};  // empty: none
  int Load_File = 0;  // the file is read (else written)
};
