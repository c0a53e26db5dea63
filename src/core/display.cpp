/*
 * Carries a colour to the host's display: gamma changes it in place, the conversion scales it by
 * Display_Max, and the plot callback gets the integers. Display_Pixel applies no gamma itself, so
 * gamma_correct has to run before it where gamma is wanted.
 */
#include "core/portable_math.h"
#include "core/display.h"

#include "core/frontend.h"
#include "core/options.h"

double Display_Max = 255.0;

void gamma_correct(Colour& colour) {
  if (!(Options.OptionFlags & OPT_GAMMA_CORRECT)) return;
  for (int k = pRED; k <= pBLUE; k++)
    colour[k] = static_cast<float>(kmath::pow(static_cast<double>(colour[k]), Options.Gamma_Exponent));
}

void colour_to_bytes(const Colour& colour, int& red, int& green, int& blue, int& alpha) {
  if (Options.Palette == 'G') {
    const double grey = 0.287 * colour[pRED] + 0.589 * colour[pGREEN] + 0.114 * colour[pBLUE];
    red = green = blue = static_cast<int>(grey * Display_Max);
  } else {
    // The cast drops the fraction (0.5 gives 127 at 255) and nothing is clipped, so only channels
    // in 0..1 give 0..Display_Max.
    red = static_cast<int>(colour[pRED] * Display_Max);
    green = static_cast<int>(colour[pGREEN] * Display_Max);
    blue = static_cast<int>(colour[pBLUE] * Display_Max);
  }
  alpha = static_cast<int>(colour[pTRANSM] * Display_Max);
}

void Display_Pixel(int x, int y, const Colour& colour) {
  if (!(Options.OptionFlags & OPT_DISPLAY) || y == Options.First_Line - 1) return;
  int r, g, b, a;
  colour_to_bytes(colour, r, g, b, a);
  Display_Plot(x, y, r, g, b, a);
}
