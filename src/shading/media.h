#pragma once
// Participating media: matter that fills an object's interior or the whole atmosphere and
// absorbs, emits and scatters light.  A media list is a chain of records; an interior or
// the atmosphere holds one.  Render_Media changes the colour of a ray segment that crosses
// media: it cuts the segment into lit and unlit stretches, then into sampling intervals,
// samples each, and sums the intervals front to back.
#include <cstdint>

#include "core/colour.h"

struct Intersection;
struct LightSource;
struct Pigment;
struct Ray;
struct Transform;

// Scattering types (the phase functions).
enum : int {
  ISOTROPIC_SCATTERING = 1,
  MIE_HAZY_SCATTERING = 2,
  MIE_MURKY_SCATTERING = 3,
  RAYLEIGH_SCATTERING = 4,
  HENYEY_GREENSTEIN_SCATTERING = 5,
};

struct Media {
  int type;  // scattering type
  int intervals;
  int min_samples;
  int max_samples;
  int sample_method;  // 1, 2 or 3
  double jitter;
  double sample_spacing;
  double sample_jitter;
  int is_constant;  // no density (set when posted)
  double eccentricity;
  double sc_ext;  // how much of the scattering counts as extinction
  int use_absorption, use_emission, use_extinction, use_scattering;
  ::Colour absorption;
  ::Colour emission;
  ::Colour extinction;  // absorption + sc_ext * scattering (set when posted)
  ::Colour scattering;
  uint8_t light_group;
  int invert_light_group;
  int emission_type;  // 0: emission is light; 1: emission also dims, and is not attenuated
  double emission_extinction;
  double ratio;
  double confidence;
  double variance;
  double* sample_threshold;  // one entry per maximum sample (set when posted)
  double aa_threshold;
  int aa_level;
  int ignore_photons;
  Pigment* density;  // chain through the pigments' next links
  Media* next;
};

// A media with the defaults ("media").
Media* Create_Media();
// A deep copy of the whole list, in order; null for null.
Media* Copy_Media(const Media* media);
// Frees every record of the list; null does nothing.
void Destroy_Media(Media* media);
// Transforms the density patterns of every record of the list.
void Transform_Media(Media* media, const Transform* transform);
void Transform_Density(Pigment* density, const Transform* transform);
// Prepares every record of the list for rendering; running it again rebuilds the same.
void Post_Media(Media* media);

// Changes the colour arriving from the far end of the segment from the ray origin to the
// hit depth.  lists is a null-terminated array of media lists; light_ray is nonzero for a
// ray towards a light source.
void Render_Media(Media** lists, Ray* ray, Intersection* hit, Colour& colour, int light_ray);
// The media of the interiors the ray is inside, when all of them are hollow, rendered over
// the segment up to the hit (the layer shader's step with light_ray 0, the shadow filter's
// with 1).
void Render_Interior_Media(Ray* ray, Intersection* hit, Colour& colour, int light_ray);
// A photon crossing the segment while photons are shot: it is dimmed in place and, where
// the media scatter, leaves media photons behind.
void Photon_Media(Media** lists, Ray* ray, Intersection* hit, Colour& colour);
// The media of the hollow interiors the photon ray is inside, over the segment up to the
// hit: photons that arrive after a bounce deposit media photons, the others are dimmed.
void Photon_Interior_Media(Ray* ray, Intersection* hit, Colour& photon);
// The light whose shadow test is running: light rays leave out media whose light group
// excludes it.
void Set_Media_Light(LightSource* light);

// The per-level scratch storage of the media code: created with the shading stacks of a
// frame, freed with them.  Every free accepts being called when nothing was built.
void Init_Media_Levels();
void Free_Media_Levels();
// Bytes the media levels hold.
extern long Media_Stacks_Size;
