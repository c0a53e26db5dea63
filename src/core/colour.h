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

// Heap colours ("color"), owned by whoever holds them.
Colour* Create_Colour();
Colour* Copy_Colour(const Colour* c);  // null for null

// |dr| + |dg| + |db|; filter and transmit take no part.
double Colour_Distance(const Colour& a, const Colour& b);
void Add_Colour(Colour& result, const Colour& a, const Colour& b);
void Scale_Colour(Colour& result, const Colour& a, double k);
// Every channel into 0..1; anything that is not a number becomes 0.
void Clip_Colour(Colour& result, const Colour& a);
// Hue turned by 60 degrees, as a fraction of a turn: red 1/6, green 1/2, blue 5/6, grey 2/3.
double Colour_To_Hue(const Colour& c);
