#pragma once
// Photon settings of the scene (global_settings photons block), reset every frame.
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

// The photon pass of a frame: the maps are set up, then filled (loaded from the photon map
// file or shot from the lights).  The release also switches photons off and accepts being
// called when nothing was set up.
void Init_Photon_Maps();
void Build_Photon_Maps();
void Free_Photon_Maps();
