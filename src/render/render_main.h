#pragma once
// The engine run: from the argument vector through the frame loop to Exit_Engine.
#include <cstdio>

[[noreturn]] void Render_Main(int argc, char** argv);
void Render_Frame();
void Init_Engine_Once();
void Terminate_Render();

void Split_Seconds(double seconds, long* hours, long* minutes, double* rest);
void variable_store(int flag);

// When set, the frame driver calls this in place of the scene parse, so a frame can be
// placed in memory (tests, benchmarks).
extern void (*Frame_Parse_Hook)();

// The run's clock, seconds.
double Current_Seconds();

// When the current frame started (Current_Seconds); read by the statistics of an
// interrupted frame.
double Frame_Start_Seconds();
