#pragma once
// The light the photon maps bring while rendering: surface photons lighting a layer with
// the finish's own terms (gathered once per hit, the radius widened while too few photons
// are found), media photons scattered toward a ray, the global photons that steer the
// radiosity gather toward where light comes from, and the shadows that caustic photons
// replace.
#include "core/colour.h"
#include "core/vector.h"

struct Finish;
struct Media;
struct Ray;
struct SceneObject;

// Set to 0 for every shaded hit, 1 once its layers hold a gather they may share.
extern int Photon_Gather_Reuse;

// The light of the surface photons around the point for one layer (written, not added).
void photon_lighting(const Finish& finish, const Vector& point, const Ray* eye_ray, const Vector& normal,
                     const Vector& raw_normal, const Colour& pigment, Colour& result, double attenuation,
                     SceneObject* object);

// Adds to emission the light of the media photons around the point that the media scatter
// toward the ray, scattering being the sample's scattering sum.
void Media_Photon_Scattering(double emission[3], const Vector& point, Media** lists, const double scattering[3],
                             const Ray* ray);

// True when the hit object is a photon target whose refracted photons bring the light
// being tested: its shadow is left to the caustic photons.
bool Photon_Target_Shadows(const SceneObject* hit_object);

// Radiosity gathers around a point with normal N and frame (b1, b2, N): the brightness of
// the global photons near the point binned by direction (returns the photons found, 0 when
// they carry no light), and a direction drawn from those bins with its weight.
int photon_direction_histogram(const Vector& point, const Vector& normal, const Vector& b1, const Vector& b2);
double importance_direction(Vector& direction);
