#pragma once
// The global_settings statement with its radiosity and photons blocks.

void Parse_Global_Settings();

// Scene-settable values kept outside the option record, returned to their defaults at the
// start of every frame's parse (the reflection-blur limit follows the trace-level limit as
// the parse starts, never a value left by an earlier frame or render).
void Reset_Global_Settings();

// Motion blur: the clock span of the time steps (their count is TimeStepCount).
extern double Blur_Clock_Delta;
// Reflection blur limits.
extern int Reflection_Blur_Max;
extern double Reflection_Blur_Max_ADC;
