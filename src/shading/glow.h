#pragma once
// Glows: points of light that brighten every ray passing near them, as if the air around
// them scattered their light.  They have no geometry and light no surface.
#include "core/colour.h"
#include "core/vector.h"

struct TPATTERN;
struct Transform;
struct Intersection;
struct Ray;

// How the intensity falls with the distance of closest approach.
enum : int {
  GLOW_TYPE_INVERSE = 0,         // 1/r, integrated along the ray
  GLOW_TYPE_INVERSE_SQUARE = 1,  // 1/(r*r + 1), integrated along the ray
  GLOW_TYPE_EXPONENTIAL = 2,     // e^(-r/size), seen only ahead of the ray origin
  GLOW_TYPE_SINE = 3,            // a sine bump of radius size, seen only ahead of the origin
};
constexpr int GLOW_TYPE_COUNT = 4;

struct Glow {
  Vector location;
  ::Colour colour;
  int glow_type;
  double size;
  double radius;      // cut-off distance of closest approach; 0 for none
  double fade_power;
  TPATTERN* warps;    // a pattern record carrying only a warp list, or null; owned
  Glow* next;
};

// A glow at the origin, white, type 1, size 1, no cut-off, fade power 1, no warps.
Glow* Create_Glow();
// Puts the glow in front of the frame's glow list and counts it.
void Add_Glow(Glow* glow);
void Destroy_Glow(Glow* glow);
// Frees a whole list; returns null.
Glow* Destroy_Glows(Glow* glows);
// Moves the location as a point; the warps stay as they are.
void Transform_Glow(Glow* glow, const Transform* transform);

// Adds the light of one glow, or of every glow of the frame, seen along the ray up to the
// hit depth (1e7 or more: the ray left the scene).
void Apply_Glow(const Glow* glow, double depth, const Ray* ray, Colour& colour);
void Apply_Glows(Intersection* hit, Ray* ray, Colour& colour);
