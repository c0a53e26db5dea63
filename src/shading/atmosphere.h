#pragma once
// The atmosphere: what a ray that leaves the scene sees (the background and the sky
// sphere), and what the air between the eye and a hit does to the colour (rainbows and
// fogs).  The records belong to the frame, which keeps a list of fogs, a list of rainbows
// and at most one sky sphere.
#include "core/colour.h"
#include "core/transform.h"
#include "core/vector.h"

struct Pigment;
struct Warp;
struct Ray;
struct Intersection;

// Fog kinds.
enum : int {
  CONSTANT_FOG = 1,
  GROUND_FOG = 2,
};

struct Fog {
  int fog_type;
  double distance;    // attenuation distance; 0 leaves the ray alone
  double fog_alt;     // height over which a ground fog thins out
  double fog_offset;  // height of a ground fog's full density
  ::Colour colour;
  Vector up;          // the direction heights are measured along (unit length)
  Warp* turb;         // a classic turbulence warp, or null
  float turb_depth;
  Fog* next;
};

// The angles are kept in radians, in the form the renderer reads them: the parser turns the
// scene's degrees and centre angle into these.
struct Rainbow {
  double distance;
  double jitter;
  double angle;          // where the band starts, measured from the direction
  double width;
  double arc_angle;      // half the arc; 180 (larger than any angle) leaves it unlimited
  double falloff_angle;  // half the arc that is not fading out
  double falloff_width;  // arc_angle - falloff_angle
  Vector direction;
  Vector up;
  Vector right;
  Pigment* pigment;  // a gradient along x holding the colour map, or null
  Rainbow* next;
};

struct Skysphere {
  int count;
  Pigment** pigments;  // the first is the bottom layer
  Transform* trans;
};

// A fog of the constant kind, black, up along y, turbulence depth 0.5 ("fog").
Fog* Create_Fog();
// A copy owning its own turbulence warp; its next link is cleared.
Fog* Copy_Fog(const Fog* fog);
// Frees the fog and its turbulence warp (not the fogs after it); null does nothing.
void Destroy_Fog(Fog* fog);

// A rainbow with distance 1e7, unlimited arc, up y, right x and no colour map ("fog").
Rainbow* Create_Rainbow();
// A copy owning its own colour-map pigment; its next link is cleared.
Rainbow* Copy_Rainbow(const Rainbow* rainbow);
void Destroy_Rainbow(Rainbow* rainbow);

// A sky sphere without pigments and with an identity transform ("fog").
Skysphere* Create_Skysphere();
// A copy with every pigment and the transform copied.
Skysphere* Copy_Skysphere(const Skysphere* skysphere);
void Destroy_Skysphere(Skysphere* skysphere);
// Appends a pigment, which the sky sphere then owns.
void Add_Skysphere_Pigment(Skysphere* skysphere, Pigment* pigment);

void Rotate_Skysphere(Skysphere* skysphere, const Vector& angles);  // degrees
void Scale_Skysphere(Skysphere* skysphere, const Vector& factors);
void Translate_Skysphere(Skysphere* skysphere, const Vector& offset);
void Transform_Skysphere(Skysphere* skysphere, const Transform* transform);

// Ray_Background_Colour and Apply_Atmospheric_Effects, which the trace calls, are declared
// with the other trace services (shading/trace_services.h).
