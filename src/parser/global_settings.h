#pragma once
// The global_settings statement with its radiosity and photons blocks.

void Parse_Global_Settings();

// Scene-settable values kept outside the option record, returned to their defaults before
// every frame's parse.
void Reset_Global_Settings();

// Motion blur: time steps per pixel (1: none) and the clock span they cover.
extern int TimeStepCount;
extern double Blur_Clock_Delta;
// Reflection blur limits.
extern int Reflection_Blur_Max;
extern double Reflection_Blur_Max_ADC;
