#pragma once
// The render loop: turns camera rays into finished lines.
#include "core/colour.h"

void Init_Render_Buffers();
void Free_Render_Buffers();
void Trace_Lines();
void Trace_Lines_Adaptive();

// The verbose status line at the start of a row (or of a mosaic block row).
void line_status(int y, int mosaic, int size);
// The previous line buffer (width + 1 entries), where a continued render reads lines back.
Colour* Render_Previous_Line();
