#pragma once
// The secondary rays of a shaded hit: mirrored rays (optionally blurred over several
// samples), rays bent through the boundary between two interiors (with total internal
// reflection and dispersion into coloured samples), and the reflection colour of a layer.
#include "core/colour.h"
#include "core/vector.h"

struct Interior;
struct Ray;

// The reflection colour (red, green, blue) of a layer from its finish's reflection values,
// for the cosine between the ray and the reversed normal; weight is scaled by the strongest
// reflected channel.  Type 0 blends min to max by the falloff, type 1 follows Fresnel from
// the interiors on the ray's stack.
void reflection_colour(double& weight, Colour& reflection, const float max_colour[3], const float min_colour[3],
                       int type, double falloff, double cosine, const Ray* ray, const Interior* interior);

// The colour seen along the mirrored ray (ordinary rays), or the photon carried on (photon
// pass).  A non-zero blur spreads the normal randomly over the given number of samples.
void Reflected_Ray(const Vector& point, const Ray* ray, const Vector& normal, const Vector& raw_normal,
                   Colour& colour, double weight, double blur, int samples);

// The colour seen through the boundary of the interior at the point; 1 when the ray was
// totally reflected instead.
int Refracted_Ray(Interior* interior, const Vector& point, const Ray* ray, const Vector& normal,
                  const Vector& raw_normal, Colour& colour, double weight);

// Moves the new ray (a copy of the incoming one) across the boundary of the interior:
// entering pushes the interior, leaving removes it.  n and d are the index and dispersion
// ratios across it; unless a dispersion is running, count grows to the dispersion sample
// count of the interior beyond when that is larger.
void Refraction_Ratios(Interior* interior, Ray* new_ray, double& n, double& d, int& count);
// Traces the new ray straight on through a boundary that does not bend it, one trace level
// deeper, counted as a transmitted ray.
void Transmitted_Ray(Ray* new_ray, Colour& colour, double weight);
// The normal facing the ray, and the cosine between them (positive).
double Facing_Normal(const Ray* ray, const Vector& normal, Vector& facing);
// The dispersion sample being traced (0: none) and the sample count, and their setting.
int Dispersion_Sample();
int Dispersion_Count();
void Set_Dispersion(int sample, int count);

// One refracted ray with index ratio n; 1 after a total internal reflection.
int refract_one(Colour& colour, double n, const Vector& point, const Vector& normal, const Vector& facing_normal,
                double cosine, const Ray* ray, Ray* new_ray, double weight, const Vector& raw_normal);

// The colour of dispersion sample i of n, and its index ratio.
void dispersion_hue(Colour& hue, int i, int n);
double dispersion_ior(double n, double d, int i, int n_samples);

// Forgets any dispersion in progress (the end of a frame or a stopped render).
void Reset_Dispersion();
