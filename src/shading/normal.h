#pragma once
// Normal perturbation: a pattern whose only job is to tilt the surface normal.  A few kinds
// have normal functions of their own; every other kind tilts the normal by the numerical
// gradient of its value (reshaped by a slope map when it has one); a normal map blends
// the perturbations of several normals by the pattern value.
#include "core/blend_map.h"
#include "core/vector.h"
#include "shading/pattern.h"

struct Intersection;
struct Transform;

struct Tnormal : TPATTERN {
  float amount;    // strength (bump_size)
  float accuracy;  // step of the numerical gradient
};

Tnormal* Create_Tnormal();
Tnormal* Copy_Tnormal(const Tnormal* tnormal);
void Destroy_Tnormal(Tnormal* tnormal);
void Post_Tnormal(Tnormal* tnormal);
void Transform_Tnormal(Tnormal* tnormal, const Transform* transform);
void Tnormal_Add_Flags(Tnormal* tnormal, unsigned flags);
// Tilts the normal by the pattern at the point; the result is also the hit's perturbed normal.
void Perturb_Normal(Vector& normal, Tnormal* tnormal, const Vector& point, Intersection* hit);

// Forgets the feature points the facets normals last looked up; every render starts so.
void Reset_Facets_Cache();

// The value reshaped by a slope map (unchanged without one).
double slope_map_value(double value, const Blend_Map* map);
// The cubic from (0, h0) with slope s0 to (1, h1) with slope s1, at x.
double hermite_slope(double x, const UV_Vector& start, const UV_Vector& end);
