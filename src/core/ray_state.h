#pragma once
// State of the ray path being traced that the bounding traversal, the shapes and the
// functions read.  The shading code and the trace entry set it; the rest of the ray-path
// state lives with them (shading/trace_services.h, shading/trace_levels.h).

// A reflected ray, a shadow ray, the photon pass.
extern int ReflectedRayFlag;
extern int ShadowRayFlag;
extern int PhotonPassFlag;
// 1 while a shadow test runs for the light terms.
extern int ShadowTestActive;
// Motion blur: the time step being traced (0: none) and the number of steps (1: none).
extern int CurrentTimeStep;
extern int TimeStepCount;
