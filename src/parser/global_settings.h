#pragma once
// The global_settings statement with its radiosity and photons blocks.

void Parse_Global_Settings();
// The value of a max_trace_level: one beyond what a render thread's stack holds is lowered
// to that, with a warning.
int Parse_Trace_Level();

// Scene-settable values kept outside the option record, returned to their defaults at the
// start of every frame's parse (the reflection-blur limit follows the trace-level limit as
// the parse starts, never a value left by an earlier frame or render).
void Reset_Global_Settings();

// Motion blur: the clock span of the time steps (their count is TimeStepCount).
extern double Blur_Clock_Delta;
// Reflection blur limits.
extern int Reflection_Blur_Max;
extern double Reflection_Blur_Max_ADC;
