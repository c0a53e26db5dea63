#pragma once
// The render loop: turns camera rays into finished lines.
#include "core/colour.h"

extern int Stop_Flag;  // a stop was requested; noticed at the next abort test

void Init_Render_Buffers();
void Free_Render_Buffers();
void Trace_Lines();
void Trace_Lines_Adaptive();
// The abort poll: counts down and asks the front end every Test_Abort_Count calls; a
// non-zero argument requests a stop.  A pending stop ends the render as a user abort.
void Check_User_Abort(int forced);

// Shared with the trace entry and the previews.
extern double Display_Max;  // colours are scaled by this for the display
// With the display-gamma flag, red, green and blue are raised to Gamma_Exponent.
void gamma_correct(Colour& colour);
// Display bytes of a colour (grey for palette G); alpha from transmit.
void colour_to_bytes(const Colour& colour, int& red, int& green, int& blue, int& alpha);
// Sends a finished pixel to the display (never the antialiasing seed row).
void Display_Pixel(int x, int y, const Colour& colour);
// The verbose status line at the start of a row (or of a mosaic block row).
void line_status(int y, int mosaic, int size);
// The previous line buffer (width + 1 entries), where a continued render reads lines back.
Colour* Render_Previous_Line();

