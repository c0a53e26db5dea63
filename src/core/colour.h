#pragma once
// Five single-precision channels: red, green, blue, filter, transmit.
enum ColourChannel { pRED = 0, pGREEN = 1, pBLUE = 2, pFILTER = 3, pTRANSM = 4 };

struct Colour {
  float c[5];
  constexpr float& operator[](int i) { return c[i]; }
  constexpr float operator[](int i) const { return c[i]; }
};

inline void Make_ColourA(Colour& c, float r, float g, float b, float f, float t) {
  c.c[pRED] = r; c.c[pGREEN] = g; c.c[pBLUE] = b; c.c[pFILTER] = f; c.c[pTRANSM] = t;
}
inline void Make_Colour(Colour& c, float r, float g, float b) { Make_ColourA(c, r, g, b, 0.0f, 0.0f); }
