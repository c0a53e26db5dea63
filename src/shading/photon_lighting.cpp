/*
 * Turns photon gathers into light for the renderer. Surface photons go through the finish terms
 * and are divided by the disc they were found in, media photons by the sphere, and global photons
 * are binned by direction for radiosity. All three use the one global pair of gather arrays, so
 * each gather overwrites the one before; Shared and the gather serial tell whether the surface
 * gather still stands. photon_direction_histogram has to succeed before importance_direction draws
 * from the bins it leaves.
 */
#include "shading/photon_lighting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/objects.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/random.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shading/lighting.h"
#include "shading/media.h"
#include "shading/media_light.h"
#include "shading/photon_map.h"
#include "shading/shading.h"
#include "shading/shadows.h"
#include "shading/texture.h"
#include "shading/trace_services.h"

int Photon_Gather_Reuse = 0;

namespace {

constexpr double PI = std::numbers::pi;
constexpr double HISTOGRAM_RADIUS = 10.0;
constexpr int BINS = 8;

// The gather the layers of the current hit share.
struct SharedGather {
  unsigned long serial;  // the gather that filled the arrays
  int count;
  double radius;
};
SharedGather Shared;

// Rows split the squared cosine to the normal, columns the azimuth. After a non-zero return of
// photon_direction_histogram the bins sum to 1 and none is zero.
double Histogram[BINS][BINS];

// Gathered photon i of the map: its light and the way back to where it came from.
void decode_gathered(int i, const PhotonMap& map, Colour& light, Vector& direction) {
  // The map must be the one last gathered from, because the colour scale is kept per map.
  Photon_Colour(map, *Gathered_Photons[i], light);
  Photon_Direction(*Gathered_Photons[i], direction);
}

// The finish's terms for the photons of one gather.
void light_of_gather(int count, const Finish& finish, const Vector& point, const Vector& eye_direction,
                     const Vector& eye_vector,
                     const Vector& normal, const Vector& raw_normal, const Colour& pigment, double attenuation,
                     const SceneObject* object, Colour& sum) {
  Make_ColourA(sum, 0, 0, 0, 0, 0);
  const bool both_sides = (object->Flags & DOUBLE_ILLUMINATE_FLAG) != 0;
  for (int i = 0; i < count; i++) {
    Colour light;
    Vector direction;
    decode_gathered(i, Surface_Photon_Map, light, direction);
    // The cosine is floored at 0.1: one of 0.5 doubles the light, while one of 0.02, or a photon
    // from behind, raises it ten times and no more.
    const double q = std::clamp(VDot(direction, raw_normal), 0.1, 1.0);
    for (int ch = pRED; ch <= pBLUE; ch++) light[ch] = static_cast<float>(light[ch] / q);
    if (!both_sides && VDot(direction, normal) < 1e-10) continue;
    if (finish.diffuse > 0.0f) diffuse_term(finish, direction, normal, sum, light, pigment, attenuation);
    if (RadiosityTraceLevel < 2) {
      if (finish.phong > 0.0f) phong_term(finish, direction, eye_direction, normal, sum, light, pigment);
      if (finish.specular > 0.0f) specular_term(finish, direction, eye_vector, normal, sum, light, pigment);
    }
    if (finish.irid > 0.0f) iridescence_term(finish, direction, normal, point, sum);
  }
}

}  // namespace

// Tries up to Gather_Steps radii, shades each gather in full and keeps the last accepted one. A
// later layer of the same hit reuses the photons and redoes just the shading, which is valid
// because the gather depends on the point and raw normal and not on the layer.
void photon_lighting(const Finish& finish, const Vector& point, const Ray* eye_ray, const Vector& normal,
                     const Vector& raw_normal, const Colour& pigment, Colour& result, double attenuation,
                     SceneObject* object) {
  Make_ColourA(result, 0, 0, 0, 0, 0);
  const PhotonMap& map = Surface_Photon_Map;
  if (!Photon_Maps_Set_Up || map.Count == 0) return;
  if (finish.diffuse == 0.0f && finish.specular == 0.0f && finish.phong == 0.0f) return;
  Stats[Gather_Performed_Count]++;
  Vector eye;
  VScale(eye, eye_ray->Direction, -1.0);

  const PhotonSettings& settings = Options.Photons;
  // Another gather since (a deeper ray's, the media's, the radiosity's) took the arrays.
  const bool reuse = Photon_Gather_Reuse >= 1 && Shared.serial == Photon_Gather_Serial;
  double r = map.Gather_Radius;
  // Not zero, because the growth test divides by it.
  double previous = 1e-16;
  int accepted = -1;
  double accepted_radius = 0.0, accepted_at = 0.0;
  Colour accepted_light;
  Make_ColourA(accepted_light, 0, 0, 0, 0, 0);
  bool expanded = false;
  bool arrays_hold_accepted = true;
  // With the two steps and the radius step that the map setup gives, the radii tried are r and 2r.
  for (int step = 0; accepted < settings.Min_Gather_Count && step < map.Gather_Steps; step++) {
    int count;
    double gathered;
    if (reuse) {
      count = Shared.count;
      gathered = Shared.radius;
    } else {
      count = Gather_Photons(point, r, &gathered, &raw_normal, 1, &Surface_Photon_Map);
    }
    Colour sum;
    light_of_gather(count, finish, point, eye_ray->Direction, eye, normal, raw_normal, pigment, attenuation, object, sum);
    // Pi is left out, since only the ratio of two densities is used.
    const double density = gathered > 0.0 ? count / (gathered * gathered) : 0.0;
    bool accept = false;
    // A wider gather is taken when the density grew by less than Expand_Fraction; from 100 to 110
    // is a growth of 0.1. A sharper rise means the wider disc reached a denser patch, whose light
    // would spill onto this point.
    if ((density - previous) / previous < settings.Expand_Fraction) {
      accept = true;
      if (step > 0) expanded = true;
    } else if (step == 0) {
      // The first gather is taken whatever its density, so there is something to compare with.
      accept = true;
    } else if (count < settings.Expand_Steps && count > 0) {
      // Even a sharp rise is accepted while the wider gather holds fewer than Expand_Steps
      // photons.
      accept = true;
      expanded = true;
    }
    if (accept) {
      previous = density > 0.0 ? density : 1e-16;
      accepted_light = sum;
      accepted_radius = gathered;
      accepted = count;
      accepted_at = r;
    }
    arrays_hold_accepted = accept || reuse;
    if (reuse) break;
    r += map.Gather_Radius_Step;
  }
  if (expanded) Stats[Gather_Expanded_Count]++;
  // A rejected wider gather has overwritten the arrays, so the accepted one is repeated before
  // other layers may share it.
  if (!arrays_hold_accepted) Gather_Photons(point, accepted_at, nullptr, &raw_normal, 1, &Surface_Photon_Map);
  // The serial is read after any repeated gather, so it names the arrays as they now stand. The
  // max turns the -1 of a loop that never ran into 0.
  Shared = {Photon_Gather_Serial, std::max(accepted, 0), accepted_radius};
  Photon_Gather_Reuse = 1;
  // No photon near the point: nothing to spread over the area.
  if (accepted <= 0 || !(accepted_radius > 0.0)) return;
  const double area = PI * accepted_radius * accepted_radius;
  for (int ch = pRED; ch <= pBLUE; ch++) result[ch] = static_cast<float>(accepted_light[ch] / area);
}

// The lists array ends at a null pointer and must hold at least one list, since the phase sum is
// divided by their number.
void Media_Photon_Scattering(double emission[3], const Vector& point, Media** lists, const double scattering[3],
                             const Ray* ray) {
  double radius = 0.0;
  const int count = Gather_Photons(point, Media_Photon_Map.Gather_Radius, &radius, nullptr, 0, &Media_Photon_Map);
  if (count == 0 || !(radius > 0.0)) return;
  int list_count = 0;
  while (lists[list_count] != nullptr) list_count++;
  double sum[3] = {0, 0, 0};
  for (int i = 0; i < count; i++) {
    Colour light;
    Vector direction;
    decode_gathered(i, Media_Photon_Map, light, direction);
    const double cosine = VDot(direction, ray->Direction);
    double phase = 0.0;
    for (int l = 0; l < list_count; l++)
      for (const Media* m = lists[l]; m != nullptr; m = m->next) phase += media_phase(m, cosine);
    phase /= list_count;
    for (int ch = 0; ch < 3; ch++) sum[ch] += light[ch] * scattering[ch] * phase;
  }
  // One over the volume of the sphere the photons were found in, which turns their summed energy
  // into a density.
  const double volume = 3.0 / (4.0 * PI * radius * radius * radius);
  for (int ch = 0; ch < 3; ch++) emission[ch] += sum[ch] * volume;
}

bool Photon_Target_Shadows(const SceneObject* hit_object) {
  if (!Photon_Maps_Set_Up || !(hit_object->Photon_Flags & PH_TARGET_FLAG)) return false;
  if (PhotonReceiverFlags & PH_IGNORE_PHOTONS_FLAG) return false;
  const int f = hit_object->Photon_Flags;
  // Either side may switch refraction on and the other may veto it: the object's on flag needs the
  // light not to say off, and the light's on flag needs the object not to say off.
  return ((f & PH_RFR_ON_FLAG) && !(PhotonLightFlags & PH_RFR_OFF_FLAG)) ||
         (!(f & PH_RFR_OFF_FLAG) && (PhotonLightFlags & PH_RFR_ON_FLAG));
}

// After a return of 0 the bins are no distribution and must not be sampled.
int photon_direction_histogram(const Vector& point, const Vector& normal, const Vector& b1, const Vector& b2) {
  for (auto& row : Histogram)
    for (double& bin : row) bin = 0.0;
  if (!Photon_Maps_Set_Up || Global_Photon_Map.Count == 0) return 0;
  const int count = Gather_Photons(point, HISTOGRAM_RADIUS, nullptr, &normal, 1, &Global_Photon_Map);
  double total = 0.0;
  for (int i = 0; i < count; i++) {
    Colour light;
    Vector d;
    decode_gathered(i, Global_Photon_Map, light, d);
    const double b = 0.229 * light[pRED] + 0.587 * light[pGREEN] + 0.114 * light[pBLUE];
    const double c = VDot(d, normal);
    if (!(c > 0.0)) continue;
    const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
    // A photon along the normal has no azimuth; any column serves.
    double phi = s > 1e-10 ? kmath::acos(std::clamp(-VDot(b1, d) / s, -1.0, 1.0)) : 0.0;
    if (-VDot(b2, d) >= 0.0) phi = 2.0 * PI - phi;
    // Equal steps of the squared cosine give each row the same share of a cosine-weighted
    // hemisphere. A cosine of 0.5 gives 0.25 and row 2; the min keeps a cosine of 1 in row 7.
    const int row = std::min(BINS - 1, static_cast<int>(BINS * std::min(1.0, c * c)));
    const int column = std::min(BINS - 1, static_cast<int>(BINS * std::min(1.0, phi / (2.0 * PI))));
    Histogram[row][column] += b;
    total += b;
  }
  if (count == 0 || !(total > 0.0)) return 0;
  // An empty bin could never be drawn and would make the weight divide by zero. The total grows
  // with each fill: from a total of 1, the first empty bin gets 0.05 and the next 0.0525.
  for (auto& row : Histogram)
    for (double& bin : row)
      if (bin == 0.0) {
        bin = 0.05 * total;
        total += 0.05 * total;
      }
  for (auto& row : Histogram)
    for (double& bin : row) bin /= total;
  return count;
}

// Walks the running sum of the bins to pick one in proportion to its light, then takes an even
// random point inside it. The weight corrects for the steering: a bin with an even 1/64 share
// weighs 1, one with half the light weighs 1/32.
double importance_direction(Vector& direction) {
  const double x = Next_Rand() * RAND_FRACTION;
  double sum = 0.0;
  // Rounding can leave the full sum just below x; the last bin then serves.
  int row = BINS - 1, column = BINS - 1;
  bool found = false;
  for (int r = 0; r < BINS && !found; r++)
    for (int k = 0; k < BINS && !found; k++) {
      sum += Histogram[r][k];
      if (sum >= x) {
        row = r;
        column = k;
        found = true;
      }
    }
  const double a = std::clamp((Next_Rand() * RAND_FRACTION + row) / BINS, 0.0, 1.0);
  const double b = std::clamp((Next_Rand() * RAND_FRACTION + column) / BINS, 0.0, 1.0);
  const double ring = std::sqrt(1.0 - a);
  // The squares 1 - a and a add up to 1, so the vector has unit length, and a is the squared
  // cosine that the rows are split by.
  Make_Vector(direction, kmath::cos(2.0 * PI * b) * ring, -kmath::sin(2.0 * PI * b) * ring, std::sqrt(a));
  return 1.0 / (BINS * BINS * Histogram[row][column]);
}
