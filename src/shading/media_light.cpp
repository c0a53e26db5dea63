/*
 * Finds where each light of the frame shines along a ray through media, and how much of that light
 * the media turn toward the ray. media_lit_intervals fills one range per light, asking the cone
 * and cylinder solvers where the light has a bounded shape. build_lit_intervals merges the active
 * ranges into alternating lit and unlit stretches. media_in_scattering reads the same ranges again
 * at each sample distance, so they must still belong to the same ray by then.
 */
#include "shading/media_light.h"

#include <cmath>

#include "core/frame.h"
#include "core/heap_sort.h"
#include "core/objects.h"
#include "core/portable_math.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "shading/light_source.h"
#include "shading/lighting.h"
#include "shading/media.h"
#include "shading/shading.h"
#include "shading/shadows.h"
#include "shading/trace_services.h"

namespace {

constexpr double FAR_AWAY = 1e7;  // the end of a range that does not end on the ray
constexpr double RANGE_EPSILON = 1e-10;
constexpr double MIN_RANGE_END = 0.001;

}  // namespace

// A point at distance t lies on the cone when c times the square of its distance along the axis
// equals the square of its distance from the apex, which gives A t² + 2 B t + K = 0. Both
// directions must have unit length. Example: falloff 0.5 gives c = 4; a ray starting 5 to the side
// and 1 along the axis, crossing the axis at a right angle, has A = 1, B = -5, K = 22 and is
// inside from about 3.27 to 6.73.
int spot_cone_range(const Ray* ray, const LightSource* light, double* start, double* end) {
  const double cos_falloff = light->Falloff;
  // A cone opening to a half-space or wider bounds nothing: the light's own attenuation
  // decides where it shines.
  if (!(cos_falloff > RANGE_EPSILON)) {
    *start = 0.0;
    *end = FAR_AWAY;
    return 1;
  }
  const Vector& D = light->Direction;
  Vector V;
  VSub(V, ray->Origin, light->Center);
  const double g = VDot(V, D);
  const double h = VDot(D, ray->Direction);
  // tan²(a) + 1 for the half-angle a whose cosine is the falloff.
  const double c = 1.0 / (cos_falloff * cos_falloff);
  // An origin behind the apex on a ray that gains nothing along the axis can't reach the lit half.
  if (h <= 0.0 && g < 0.0) return 0;
  const double length = VLength(V);
  // The length test keeps an origin at the apex from dividing by zero; such an origin counts as
  // outside.
  const bool inside = length > RANGE_EPSILON && g / length >= cos_falloff;
  const double A = 1.0 - c * h * h;
  const double B = VDot(V, ray->Direction) - c * h * g;
  const double K = VDot(V, V) - c * g * g;
  if (A != 0.0) {
    const double disc = B * B - A * K;
    if (disc > RANGE_EPSILON) {
      const double root = std::sqrt(disc);
      double t1 = (-B - root) / A;
      double t2 = (-B + root) / A;
      // A is negative when the ray is closer to the axis direction than the cone's side is, and
      // dividing by it reverses the order of the roots.
      if (t1 > t2) {
        const double t = t1;
        t1 = t2;
        t2 = t;
      }
      // The equation also holds on the mirror cone behind the apex, so a root counts only if its
      // point lies ahead of the apex.
      const bool f1 = g + h * t1 > 0.0;
      const bool f2 = g + h * t2 > 0.0;
      if (f1 && f2) {
        *start = t1;
        *end = t2;
      } else if (f2) {
        if (inside) {
          *start = 0.0;
          *end = t2 > 0.0 ? t2 : FAR_AWAY;
        } else {
          *start = t2;
          *end = FAR_AWAY;
        }
      } else if (f1) {
        if (inside) {
          *start = 0.0;
          *end = t1;
        } else {
          *start = t1;
          *end = FAR_AWAY;
        }
      } else {
        return 0;
      }
      return 1;
    }
    if (disc >= -RANGE_EPSILON) {
      const double t = -B / A;
      if (inside) {
        *start = 0.0;
        *end = t;
      } else {
        *start = t;
        *end = FAR_AWAY;
      }
      return 1;
    }
    return 0;
  }
  if (!inside || B == 0.0) return 0;
  *start = 0.0;
  *end = -K / (2.0 * B);
  return 1;
}

// Falloff is a radius here, not a cosine: the roots are the distances at which the ray is exactly
// that far from the axis. A and B use only the components across the axis.
int cylinder_light_range(const Ray* ray, const LightSource* light, double* start, double* end) {
  const Vector& D = light->Direction;
  const double r = light->Falloff;
  const double g = VDot(D, ray->Direction);
  Vector V;
  VSub(V, ray->Origin, light->Center);
  const double d = VDot(D, V);
  if ((g <= 0.0 && d < 0.0) || 1.0 - g * g == 0.0) return 0;
  const double A = 1.0 - g * g;
  const double B = VDot(ray->Direction, V) - d * g;
  const double disc = B * B - A * (VDot(V, V) - d * d - r * r);
  if (!(disc > RANGE_EPSILON)) return 0;
  const double root = std::sqrt(disc);
  const double t1 = (-B - root) / A;
  const double t2 = (-B + root) / A;
  const bool f1 = d + g * t1 > 0.0;
  const bool f2 = d + g * t2 > 0.0;
  if (f1 && f2) {
    *start = t1;
    *end = t2;
  } else if (f2) {
    *start = 0.0;
    *end = t2;
  } else if (f1) {
    *start = t1;
    *end = (FAR_AWAY - d) / g;
  } else {
    return 0;
  }
  return 1;
}

// ranges needs room for every light in the frame's list. A light that takes no part still gets an
// entry, because the index advances with the list.
void media_lit_intervals(LightRange* ranges, const Ray* ray, const Intersection* hit) {
  const double depth = hit->Depth;
  int i = 0;
  for (LightSource* light = Frame.light_sources; light != nullptr; light = light->Next_Light_Source, i++) {
    LightRange& range = ranges[i];
    range.active = 0;
    range.start = 0.0;
    range.end = FAR_AWAY;
    range.light = light;
    if (!light->Media_Interaction) continue;
    double s0 = 0.0, s1 = depth;
    int found = 0;
    switch (light->Light_Type) {
      case POINT_SOURCE: found = 1; break;
      case SPOT_SOURCE: found = spot_cone_range(ray, light, &s0, &s1); break;
      case CYLINDER_SOURCE: found = cylinder_light_range(ray, light, &s0, &s1); break;
      default: break;
    }
    // The solvers don't know the segment's depth, so their stretch is cut here: with depth 5, a
    // stretch from -2 to 8 becomes 0 to 5.
    if (!found || s0 >= depth || s1 <= MIN_RANGE_END) continue;
    if (s0 < 0.0) s0 = 0.0;
    if (s1 > depth) s1 = depth;
    range.active = 1;
    range.start = s0;
    range.end = s1;
  }
}

// starts and ends are scratch arrays with room for light_count values. With n active ranges there
// are at most n lit stretches, n - 1 gaps and one unlit stretch at each end, hence 2n + 1 entries.
int build_lit_intervals(LitInterval* intervals, int light_count, LightRange* ranges, double depth, double* starts,
                        double* ends) {
  int active = 0;
  for (int i = 0; i < light_count; i++) {
    if (!ranges[i].active) continue;
    starts[active] = ranges[i].start;
    ends[active] = ranges[i].end;
    active++;
  }
  int count = 0;
  auto add = [&](int lit, double s0, double s1) {
    LitInterval& li = intervals[count++];
    li.lit = lit;
    li.s0 = s0;
    li.s1 = s1;
    li.ds = s1 - s0;
  };
  if (active == 0) {
    add(0, 0.0, depth);
    return count;
  }
  auto less = [](double a, double b) { return a < b; };
  // Sorting the arrays separately breaks up the pairs but keeps their union. Example with depth 10
  // and ranges 1-4, 2-3 and 6-8: starts 1, 2, 6 and ends 3, 4, 8 give unlit 0-1, lit 1-4, unlit
  // 4-6, lit 6-8 and unlit 8-10.
  Heap_Sort(starts, active, less);
  Heap_Sort(ends, active, less);
  if (starts[0] > 0.0) add(0, 0.0, starts[0]);
  double s0 = starts[0];
  double s1 = ends[0];
  for (int i = 1; i < active; i++) {
    if (starts[i] > s1) {
      add(1, s0, s1);
      add(0, s1, starts[i]);
      s0 = starts[i];
      s1 = ends[i];
    } else if (ends[i] > s1) {
      s1 = ends[i];
    }
  }
  add(1, s0, s1);
  if (s1 < depth) add(0, s1, depth);
  return count;
}

double media_phase(const Media* media, double cosine) {
  switch (media->type) {
    case MIE_HAZY_SCATTERING: return (9.0 * kmath::pow(0.5 * (1.0 + cosine), 8.0) + 1.0) * 0.576655375;
    case MIE_MURKY_SCATTERING: return (50.0 * kmath::pow(0.5 * (1.0 + cosine), 32.0) + 1.0) * 0.495714547;
    case RAYLEIGH_SCATTERING: return (cosine * cosine + 1.0) * 0.799372013;
    case HENYEY_GREENSTEIN_SCATTERING: {
      // Eccentricity 0 gives 1 in every direction; 0.5 gives 6 at cosine 1 and about 0.22 at
      // cosine -1.
      const double g = media->eccentricity;
      return (1.0 - g * g) / kmath::pow(1.0 + g * g - 2.0 * g * cosine, 1.5);
    }
    default: return 1.0;
  }
}

bool media_lit_by(const Media* media, const LightSource* light) {
  // The remainder keeps the group number inside the membership array.
  const bool member = light->Light_Group_Membership[media->light_group % MAX_LIGHT_GROUPS] != 0;
  return media->invert_light_group ? !member : member;
}

void media_in_scattering(double emission[3], const Vector& point, double s, Media** lists, const LightRange* ranges,
                         int light_count, const double scattering[3], Ray* ray) {
  if (!PhotonPassFlag) {
    bool ignore = lists[0] == nullptr;
    if (!ignore) {
      // A single record that accepts photons is enough to clear the ignore flag for all the lists.
      ignore = true;
      for (int l = 0; lists[l] != nullptr; l++)
        for (const Media* m = lists[l]; m != nullptr; m = m->next)
          if (!m->ignore_photons) ignore = false;
    }
    PhotonReceiverFlags = PH_RFL_ON_FLAG | PH_RFR_ON_FLAG | (ignore ? PH_IGNORE_PHOTONS_FLAG : 0);
    PhotonTarget = nullptr;
  }
  int list_count = 0;
  while (lists[list_count] != nullptr) list_count++;
  for (int i = 0; i < light_count; i++) {
    const LightRange& range = ranges[i];
    if (!range.active || s < range.start || s > range.end) continue;
    LightSource* light = range.light;
    PhotonLightFlags = light->Photon_Flags;
    Colour light_colour;
    Ray light_ray;
    double distance = 0.0;
    if (Light_Reaching_Point(light, distance, &light_ray, ray, point, light_colour)) continue;
    const double cosine = VDot(light_ray.Direction, ray->Direction);
    double phase = 0.0;
    for (int l = 0; l < list_count; l++)
      for (const Media* m = lists[l]; m != nullptr; m = m->next)
        if (media_lit_by(m, light)) phase += media_phase(m, cosine);
    // The sum covers every record but is divided by the number of lists: one list of two isotropic
    // records gives 2, two lists of one record each give 1.
    phase /= list_count;
    for (int ch = 0; ch < 3; ch++) emission[ch] += light_colour[ch] * scattering[ch] * phase;
  }
}
