#pragma once
// Radiosity settings of the scene (global_settings radiosity block), reset every frame.
#include <cstdio>

#include "core/colour.h"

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

// Open, read, keep or remove the frame's cache files; 1 when all went well.
int Radiosity_Start_Frame();
int Radiosity_End_Frame();

extern int RadiosityPretraceDone;  // pretrace already done (or cache loaded) this frame
extern FILE* RadiosityCacheFile;
extern long RadiosityGatherCount;
extern long RadiosityReuseCount;
// Illuminance of the first-level gathers added up, and their number.
extern Colour RadiosityLevel1Sum;
extern long RadiosityLevel1Count;

struct Vector;

// The ambient light reaching the point from the scene: reused from cached samples, or
// gathered anew.  G is the unperturbed normal, N the normal for reuse and gathering.
// Returns 1 when it gathered a new sample.
int Radiosity_Ambient(const Vector& point, const Vector& raw_normal, const Vector& normal, float ambient[3],
                      double weight);

// The fixed hemisphere directions of the gather, around +z, packed as 3 bytes each.
constexpr int RADIOSITY_DIRECTION_COUNT = 1600;
// Entry k (0 to RADIOSITY_DIRECTION_COUNT - 1) of the table.
const unsigned char* Radiosity_Direction_Entry(int k);
void Unpack_Sample_Direction(const unsigned char bytes[3], Vector& direction);
