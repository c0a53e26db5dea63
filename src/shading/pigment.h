#pragma once
// Pigments: the colour of a surface or a medium at a point, plain, averaged, drawn at
// random, or picked by a pattern from a colour map or a pigment map.
#include "core/colour.h"
#include "core/vector.h"
#include "shading/pattern.h"

struct Intersection;

// Ways of drawing the colour of a noise_pigment.
enum {
  NOISE_PIGMENT_UNIFORM = 0,       // each channel its own draw in its range
  NOISE_PIGMENT_GREY = 1,          // one draw for every channel
  NOISE_PIGMENT_GAUSSIAN = 2,      // each channel the mean of three draws
  NOISE_PIGMENT_GREY_GAUSSIAN = 3  // one mean of three draws for every channel
};

struct Pigment : TPATTERN {
  ::Colour colour;  // the colour of a plain pigment
};

// A new pigment with the pattern defaults, black and no map ("pigment").
Pigment* Create_Pigment();
// A deep copy of the pigment and of every layer after it; null for null.
Pigment* Copy_Pigment(const Pigment* pigment);
// Frees the pigment and every layer after it; null does nothing.
void Destroy_Pigment(Pigment* pigment);

// Completes a parsed pigment and the layers after it: the kind's default colour map, the
// has-filter flag.  Returns 1 when this layer can let light through.  Running it again
// does no work and gives the same answer.
int Post_Pigment(Pigment* pigment);

// The colour of this one layer at the point; 0 when the layer gives no colour there.
int Compute_Pigment(Colour& colour, const Pigment* pigment, const Vector& point, const Intersection* intersection);
