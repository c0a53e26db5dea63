#pragma once
// Radiosity settings of the scene (global_settings radiosity block), reset every frame.
#include <cstdio>

#include "core/colour.h"

struct RadiositySettings {
  int Radiosity_Block_Given;  // the scene has a radiosity block
  // What the radiosity pretrace reads and changes (defaults of the radiosity block).
  double Brightness = 1.0;
  double Error_Bound = 1.8;
  double Low_Error_Factor = 0.5;
  double Pretrace_Start = 0.08;  // mosaic sizes as fractions of the larger image side
  double Pretrace_End = 0.04;
};

void Radiosity_Start_Frame();
void Radiosity_End_Frame();

extern int RadiosityPretraceDone;  // pretrace already done (or cache loaded) this frame
extern FILE* RadiosityCacheFile;
extern long RadiosityGatherCount;
extern long RadiosityReuseCount;
// Illuminance of the first-level gathers added up, and their number.
extern Colour RadiosityLevel1Sum;
extern long RadiosityLevel1Count;
