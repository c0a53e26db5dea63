#pragma once
// Colours on their way to the host's display: gamma, display bytes, one finished pixel.
// Shared by the render loop, the previews and the post-processing pass.
#include "core/colour.h"

extern double Display_Max;  // colours are scaled by this for the display
// With the display-gamma flag, red, green and blue are raised to Gamma_Exponent.
void gamma_correct(Colour& colour);
// Display bytes of a colour (grey for palette G); alpha from transmit.
void colour_to_bytes(const Colour& colour, int& red, int& green, int& blue, int& alpha);
// Sends a finished pixel to the display (never the antialiasing seed row).
void Display_Pixel(int x, int y, const Colour& colour);
