#pragma once
// Radiosity: the ambient light gathered from the scene and its sample cache (the settings
// are core/frame_settings.h).
#include <cstdio>

#include "core/colour.h"
#include "core/frame_settings.h"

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
