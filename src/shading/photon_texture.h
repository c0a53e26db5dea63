#pragma once
// The photon texture path: what a photon does where it meets a texture while photons are
// shot.  It is dimmed by the media and the fade of the interior it crossed, stored in a map
// when it arrives after a bounce, and sent on by reflection, by refraction (split into the
// shooting light's colours where the interior disperses) or, for global photons, by a
// diffuse bounce that Russian roulette picks.  The layer walk mirrors the layer shader's
// without lighting.
#include "core/colour.h"
#include "core/vector.h"

struct Interior;
struct Intersection;
struct Ray;
struct Texture;

// One plain texture at the hit; photon is the photon's share of energy in this texture.
void photon_texture_layers(Colour& photon, const Texture* layers, const Vector& point, const Vector& normal,
                           Ray* ray, double weight, Intersection* hit);
// Refracts the photon through the boundary of the interior; 1 after a total reflection.
int photon_refract(Interior* interior, const Vector& point, const Ray* ray, const Vector& normal,
                   const Vector& raw_normal, const Colour& photon, double weight);
