#pragma once
// The render loop: turns camera rays into finished lines.
extern int Stop_Flag;  // a stop was requested; noticed at the next abort test

void Init_Render_Buffers();
void Free_Render_Buffers();
void Trace_Lines();
void Trace_Lines_Adaptive();
void Check_User_Abort(int forced);
