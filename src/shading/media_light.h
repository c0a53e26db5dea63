#pragma once
// Where the lights reach a ray that crosses media (spot cones, cylinders, the whole ray for
// point lights), the lit and unlit stretches that follow, and the light the media scatter
// toward the ray from each light.
#include "core/colour.h"
#include "core/vector.h"

struct Intersection;
struct LightSource;
struct Media;
struct Ray;

struct LightRange {
  int active;
  double start, end;  // distances along the ray; 0 and 1e7 when inactive
  LightSource* light;
};

struct LitInterval {
  int lit;
  double s0, s1, ds;  // start, end, length
};

// The sums of one sampling interval; distances are absolute along the ray.
struct MediaInterval {
  int lit;
  int samples;
  double s0, s1, ds;
  double od[3];        // optical depth sum
  double te[3];        // emitted and scattered light sum
  double te2[3];       // sum of the squares of the light
  double te_type2[3];  // light of type-2 emission, not attenuated
};

// One range per light of the frame, in the order of the frame's light list.
void media_lit_intervals(LightRange* ranges, const Ray* ray, const Intersection* hit);
// The lit and unlit intervals of the segment (at least one); returns their number.
// intervals must hold 2 * light count + 1 entries; ranges are reordered.
int build_lit_intervals(LitInterval* intervals, int light_count, LightRange* ranges, double depth,
                        double* starts, double* ends);
// 1 and the stretch of the ray inside the light's cone or cylinder; 0 when it never enters.
int spot_cone_range(const Ray* ray, const LightSource* light, double* start, double* end);
int cylinder_light_range(const Ray* ray, const LightSource* light, double* start, double* end);

// Splits the lit intervals into count sampling intervals (count at least lit_count),
// crowding them into the lit ones by the media's ratio; each starts with cleared sums.
void media_intervals(MediaInterval* out, const LitInterval* lit, int lit_count, int count, const Media* media);

// The phase function of the media for the cosine between the light's way and the ray.
double media_phase(const Media* media, double cosine);
// Whether a light-ray sample counts this media for the light (its light group).
bool media_lit_by(const Media* media, const LightSource* light);

// Adds to emission the light that the lights whose ranges hold distance s scatter toward
// the ray at the point, Σs being the sample's scattering sum.
void media_in_scattering(double emission[3], const Vector& point, double s, Media** lists, const LightRange* ranges,
                         int light_count, const double scattering[3], Ray* ray);
