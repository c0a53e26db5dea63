/*
 * Works on colours channel by channel, writing into the caller's result, which may therefore be
 * the same object as an operand. Sum, scale and clip cover all five channels, while the distance
 * and the hue read red, green and blue only.
 */
#include "core/colour.h"

#include <algorithm>
#include <cmath>

#include "core/memory.h"

Colour* Create_Colour() { return MEM_NEW(Colour, "color"); }

Colour* Copy_Colour(const Colour* c) {
  if (c == nullptr) return nullptr;
  Colour* n = MEM_NEW(Colour, "color");
  *n = *c;
  return n;
}

double Colour_Distance(const Colour& a, const Colour& b) {
  return std::fabs(static_cast<double>(a[pRED]) - b[pRED]) + std::fabs(static_cast<double>(a[pGREEN]) - b[pGREEN]) +
         std::fabs(static_cast<double>(a[pBLUE]) - b[pBLUE]);
}

void Add_Colour(Colour& result, const Colour& a, const Colour& b) {
  for (int i = 0; i < 5; i++) result[i] = a[i] + b[i];
}

void Scale_Colour(Colour& result, const Colour& a, double k) {
  for (int i = 0; i < 5; i++) result[i] = static_cast<float>(a[i] * k);
}

void Clip_Colour(Colour& result, const Colour& a) {
  for (int i = 0; i < 5; i++) {
    const float v = a[i];
    if (v > 1.0f) result[i] = 1.0f;
    else if (v >= 0.0f) result[i] = v;  // false for NaN as well as for negatives
    else result[i] = 0.0f;
  }
}

double Colour_To_Hue(const Colour& c) {
  const double r = c[pRED], g = c[pGREEN], b = c[pBLUE];
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double d = max - min;
  double hue = 3.0;
  // Grey has no spread to divide by, so hue stays 3.0: 180 degrees, 240 after the turn, 2/3
  // returned.
  if (d > 0.0 && max > 0.0) {
    if (r == max) hue = (g - b) / d;
    else if (g == max) hue = (b - r) / d + 2.0;
    else hue = (r - g) / d + 4.0;
  }
  double h = 60.0 * hue;
  // Reds leaning to blue come out negative: (1, 0, 0.5) gives -30, then 330, 390 and finally 30,
  // so 1/12.
  if (h < 0.0) h += 360.0;
  h += 60.0;
  if (h > 360.0) h -= 360.0;
  return h / 360.0;
}
