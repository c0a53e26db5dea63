#pragma once
// Globals of the ray recursion shared by the trace entry and the shading code.
extern int TraceLevel;         // depth of the ray being traced
extern int MaxTraceLevel;      // its limit
extern int HighestTraceLevel;  // deepest level reached (printed by the statistics)
extern double ADCBailout;      // ray weight below which tracing stops
