#pragma once
// Radiosity settings of the scene (global_settings radiosity block), reset every frame.
#include <cstdio>

struct RadiositySettings {
  int Radiosity_Block_Given;  // the scene has a radiosity block
};

void Radiosity_Start_Frame();
void Radiosity_End_Frame();

extern int RadiosityPretraceDone;  // pretrace already done (or cache loaded) this frame
extern FILE* RadiosityCacheFile;
extern long RadiosityGatherCount;
extern long RadiosityReuseCount;
