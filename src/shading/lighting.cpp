/*
 * Computes the direct light at a surface point and the highlights it makes there. For each light
 * that serves the object, a ray is aimed at the light, its colour is attenuated by cone, cylinder
 * and distance, and shadows are applied; diffuse, phong, microfacet, specular and iridescence
 * terms then add to the running result. Shadowed colours are cached by the light's position in the
 * frame's list, so repeated calls for one point can share them. Light_Reaching_Point offers the
 * same light calculation without surface terms or that cache.
 */
#include "shading/lighting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/frame.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/random.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "shading/interior.h"
#include "shading/light_ray.h"
#include "shading/light_source.h"
#include "shading/shading.h"
#include "shading/shadows.h"
#include "shading/texture.h"
#include "shading/trace_services.h"


namespace {

// A light is dropped as soon as all three channels of its colour are closer to zero than this,
// which saves shadow tests and surface terms.
constexpr double BLACK_LEVEL = 0.003;

// Magnitudes are compared, so a light with a negative channel such as -0.5 still counts and can
// darken the result.
bool all_dark(const Colour& c) {
  return std::fabs(c[pRED]) < BLACK_LEVEL && std::fabs(c[pGREEN]) < BLACK_LEVEL && std::fabs(c[pBLUE]) < BLACK_LEVEL;
}

// Adds light × intensity, tinted towards the pigment by the metallic amount.
void add_highlight(const Finish& finish, double intensity, double cosine, Colour& result, const Colour& light,
                   const Colour& pigment) {
  // The tint blends between pigment and plain light colour: with metallic 1, pigment 0.2 and f = 0
  // the factor is 0.2, while f = 1 gives 1 whatever the pigment. Highlights thus lose the
  // pigment's tint at grazing light.
  if (finish.metallic > 0.0f) {
    const double f = metallic_factor(cosine);
    for (int ch = pRED; ch <= pBLUE; ch++)
      result[ch] += static_cast<float>(((pigment[ch] - 1.0) * (1.0 - f) * finish.metallic + 1.0) * light[ch] * intensity);
  } else {
    for (int ch = pRED; ch <= pBLUE; ch++) result[ch] += static_cast<float>(light[ch] * intensity);
  }
}

// An object without an interior refracts like empty space, with index 1.
double interior_ior(const Interior* interior) { return interior != nullptr ? interior->ior : 1.0; }

}  // namespace

double metallic_factor(double cosine) {
  const double c = std::clamp(cosine, -1.0, 1.0);
  const double x = std::fabs(kmath::acos(c)) * 0.6366197723675814 - 1.12;
  const double f = 0.014567225 / (x * x) - 0.011612903;
  return std::clamp(f, 0.0, 1.0);
}

// Rises from 0 at a to 1 at b with zero slope at both ends; a = 0.5, b = 0.9, x = 0.7 gives t =
// 0.5 and a result of 0.5. When a equals b, the two early returns cover every ordinary x, so the
// division is never reached.
double smooth_step(double a, double b, double x) {
  if (x < a) return 0.0;
  if (x >= b) return 1.0;
  const double t = (x - a) / (b - a);
  return t * t * (3.0 - 2.0 * t);
}

// c is the cosine of the angle off the spotlight's axis, so Falloff, the wider angle, is the
// smaller number and comes first in the step. Points at or beyond a right angle get nothing, and a
// Radius of zero or less leaves only the power law.
double Spot_Attenuation(const LightSource* light, double c) {
  if (c <= 0.0) return 0.0;
  double factor = kmath::pow(c, light->Tightness);
  if (light->Radius > 0.0) factor *= smooth_step(light->Falloff, light->Radius, c);
  return factor;
}

// r is the distance from the axis. Testing it against Falloff first also keeps a zero Falloff out
// of the division. With Radius 1 and Falloff 2, r = 1.5 gives k = 0.25 and a step of 0.5, which
// multiplies k raised to Tightness.
double Cylinder_Attenuation(const LightSource* light, double r) {
  if (r >= light->Falloff) return 0.0;
  // k runs from 1 on the axis to 0 at the falloff radius, so the light never exceeds its
  // colour; inside the radius the smooth step is 1, easing to 0 at the falloff.
  const double k = 1.0 - r / light->Falloff;
  double factor = kmath::pow(k, light->Tightness);
  if (light->Radius > 0.0) factor *= smooth_step(0.0, 1.0 - light->Radius / light->Falloff, k);
  return factor;
}

// The factor is 1 at the fade distance and approaches 2 close to the light; with power 2, twice
// the fade distance gives 2 / (1 + 4) = 0.4. A power that is not positive, or a fade distance near
// zero, turns fading off.
double Light_Fade(const LightSource* light, double distance) {
  if (!(light->Fade_Power > 0.0) || !(std::fabs(light->Fade_Distance) > 1e-10)) return 1.0;
  // The ratio is taken positive, so a negative fade distance cannot raise a negative number
  // to a fractional power.
  return 2.0 / (1.0 + kmath::pow(std::fabs(distance / light->Fade_Distance), light->Fade_Power));
}

// The ray must still point from the lit point to the light's centre, because the spotlight cosine
// is taken from it. The cylinder case uses only the ray's origin.
double Attenuate_Light(const LightSource* light, const Ray* light_ray, double distance) {
  double factor = 1.0;
  if (light->Light_Type == SPOT_SOURCE) {
    factor = Spot_Attenuation(light, -VDot(light->Direction, light_ray->Direction));
  } else if (light->Light_Type == CYLINDER_SOURCE) {
    // Splits the offset from the centre into a part along the axis and a part across it. Points
    // level with or behind the light get nothing; the length of the across part is the radius to
    // attenuate by.
    Vector d, across;
    VSub(d, light_ray->Origin, light->Center);
    const double a = VDot(d, light->Direction);
    if (a <= 0.0) return 0.0;
    VAddScaled(across, d, -a, light->Direction);
    factor = Cylinder_Attenuation(light, VLength(across));
  }
  if (!(factor > 0.0)) return factor;
  return factor * Light_Fade(light, distance);
}

// Attenuation must come before Make_Light_Ray_Parallel, which overwrites both the direction and
// the distance it depends on. The eye ray's interiors are copied to the light ray because the
// shadow test and the microfacet term start from the media around the point.
void light_direction_and_attenuation(const LightSource* light, double& distance, Ray* light_ray,
                                     const Ray* eye_ray, const Vector& point, Colour& light_colour) {
  light_colour = light->Colour;
  Light_Ray_Towards(light, point, light_ray, distance);
  const double factor = Attenuate_Light(light, light_ray, distance);
  Make_Light_Ray_Parallel(light, light_ray, distance);
  for (int ch = pRED; ch <= pBLUE; ch++) light_colour[ch] = static_cast<float>(light_colour[ch] * factor);
  Reset_Ray_Interiors(light_ray);
  Copy_Ray_Interiors(light_ray, eye_ray);
}

// Returns 1 when no useful light arrives and 0 when light_colour holds what does. The comparison
// is signed, so a colour negative in all channels counts as dark here, unlike in all_dark.
int Light_Reaching_Point(LightSource* light, double& distance, Ray* light_ray, const Ray* eye_ray,
                         const Vector& point, Colour& light_colour) {
  light_direction_and_attenuation(light, distance, light_ray, eye_ray, point, light_colour);
  if (light_colour[pRED] < BLACK_LEVEL && light_colour[pGREEN] < BLACK_LEVEL && light_colour[pBLUE] < BLACK_LEVEL)
    return 1;
  // A shadowless light is still tested when it shines through another object, because Shadow_Test
  // then has to account for that object.
  if ((Options.QualityFlags & Q_SHADOW) &&
      (light->Projected_Through_Object != nullptr || light->Light_Type != SHADOWLESS_SOURCE)) {
    Shadow_Test(light, distance, light_ray, eye_ray, point, light_colour);
    if (light_colour[pRED] < BLACK_LEVEL && light_colour[pGREEN] < BLACK_LEVEL &&
        light_colour[pBLUE] < BLACK_LEVEL)
      return 1;
  }
  return 0;
}

// An object placed without the scene language's group pass has light group 0; it is
// lit as a member of "all".
bool Light_Lights_Object(const LightSource* light, const SceneObject* object) {
  const int group = object->Light_Group != 0 ? object->Light_Group : 1;
  // The remainder keeps the index inside the membership array: group 35 would look up entry 3.
  const bool member = light->Light_Group_Membership[group % MAX_LIGHT_GROUPS] != 0;
  return (object->Flags & LIGHT_GROUP_INVERTED_FLAG) ? !member : member;
}

// The shadow group names the lights for which the object casts no shadow, so membership gives
// false; the inverted flag makes the object shadow only the group's members. NO_SHADOW_FLAG
// overrides both.
bool Object_Shadows_Light(const SceneObject* object, const LightSource* light) {
  if (object->Flags & NO_SHADOW_FLAG) return false;
  const bool member = light->Light_Group_Membership[object->Shadow_Group % MAX_LIGHT_GROUPS] != 0;
  return (object->Flags & NO_SHADOW_GROUP_INVERTED_FLAG) ? member : !member;
}

void add_light_sources(const Finish& finish, const Vector& point, const Ray* eye_ray, const Vector& normal,
                       const Colour& pigment, Colour& result, double attenuation, SceneObject* object) {
  if (finish.diffuse == 0.0f && finish.specular == 0.0f && finish.phong == 0.0f && finish.blinn == 0.0f) return;
  Vector eye;
  VScale(eye, eye_ray->Direction, -1.0);
  int i = 0;
  // i advances even when a light is skipped, so each light keeps the same cache slot in every
  // call.
  for (LightSource* light = Frame.light_sources; light != nullptr; light = light->Next_Light_Source, i++) {
    if (!Light_Lights_Object(light, object)) continue;
    Ray light_ray;
    double distance = 0.0;
    Colour light_colour;
    light_direction_and_attenuation(light, distance, &light_ray, eye_ray, point, light_colour);
    if (all_dark(light_colour)) continue;
    // Light from behind the surface is dropped unless the object is lit on both sides. The diffuse
    // term takes the cosine's magnitude for that case.
    if (!(object->Flags & DOUBLE_ILLUMINATE_FLAG) && VDot(light_ray.Direction, normal) < 1e-10) continue;

    if ((Options.QualityFlags & Q_SHADOW) &&
        (light->Projected_Through_Object != nullptr || light->Light_Type != SHADOWLESS_SOURCE)) {
      ShadowTestActive = 1;
      ShadowCacheEntry& entry = Current_Shadow_Cache[i];
      // The stored colour depends on the light and the point, not on the finish or normal, so
      // later calls can reuse it. Nothing here clears valid, so entries must be invalid on arrival
      // at a new point.
      if (!entry.valid) {
        Shadow_Test(light, distance, &light_ray, eye_ray, point, light_colour);
        entry.colour = light_colour;
        entry.valid = 1;
      } else {
        light_colour = entry.colour;
      }
      ShadowTestActive = 0;
    }
    // Tested again because the shadow test may have removed what was left of the light.
    if (all_dark(light_colour)) continue;

    if (finish.diffuse > 0.0f)
      diffuse_term(finish, light_ray.Direction, normal, result, light_colour, pigment, attenuation);
    // Shadowless lights give no highlights, and neither does shading at radiosity trace level 2 or
    // deeper.
    if (light->Light_Type != SHADOWLESS_SOURCE && RadiosityTraceLevel < 2) {
      if (finish.phong > 0.0f)
        phong_term(finish, light_ray.Direction, eye_ray->Direction, normal, result, light_colour, pigment);
      if (finish.blinn > 0.0f)
        microfacet_term(finish, &light_ray, eye, normal, result, light_colour, pigment, object->Interior);
      if (finish.specular > 0.0f)
        specular_term(finish, light_ray.Direction, eye, normal, result, light_colour, pigment);
    }
    if (finish.irid > 0.0f) iridescence_term(finish, light_ray.Direction, normal, point, result);
  }
}

// With a cosine of 0.5, brilliance 2, diffuse 0.6 and attenuation 1, the intensity is 0.25 × 0.6 =
// 0.15. Brilliance 1 skips the power, and crand subtracts a random grain that can take the
// intensity below zero.
void diffuse_term(const Finish& finish, const Vector& light_direction, const Vector& normal, Colour& result,
                  const Colour& light_colour, const Colour& pigment, double attenuation) {
  const double c = VDot(light_direction, normal);
  double intensity = finish.brilliance == 1.0f ? std::fabs(c) : kmath::pow(std::fabs(c), finish.brilliance);
  intensity *= finish.diffuse * attenuation;
  if (finish.crand > 0.0f) intensity -= Next_Rand() * RAND_FRACTION * finish.crand;
  for (int ch = pRED; ch <= pBLUE; ch++)
    result[ch] += static_cast<float>(light_colour[ch] * pigment[ch] * intensity);
}

void phong_term(const Finish& finish, const Vector& light_direction, const Vector& eye_direction,
                const Vector& normal, Colour& result, const Colour& light_colour, const Colour& pigment) {
  Vector r;
  // Mirrors the eye ray about the normal, which must be a unit vector; the highlight is strongest
  // where the mirrored ray meets the light.
  VAddScaled(r, eye_direction, -2.0 * VDot(eye_direction, normal), normal);
  const double c = VDot(r, light_direction);
  if (c <= 0.0) return;
  double intensity = 0.0;
  // For such a large exponent and small cosine the power is vanishingly small, so it is left at
  // zero rather than computed.
  if (!(finish.phong_size >= 60.0f && c <= 0.0008)) intensity = finish.phong * kmath::pow(c, finish.phong_size);
  add_highlight(finish, intensity, VDot(light_direction, normal), result, light_colour, pigment);
}

// Uses the vector halfway between eye and light; it has zero length when they are exactly
// opposite, and then there is no highlight. Roughness serves directly as the exponent, so a larger
// value narrows the highlight.
void specular_term(const Finish& finish, const Vector& light_direction, const Vector& eye_vector,
                   const Vector& normal, Colour& result, const Colour& light_colour, const Colour& pigment) {
  Vector h;
  VAdd(h, eye_vector, light_direction);
  VScaleEq(h, 0.5);
  const double length = VLength(h);
  if (length == 0.0) return;
  const double c = VDot(h, normal) / length;
  if (c <= 0.0) return;
  const double intensity = finish.specular * kmath::pow(c, finish.roughness);
  add_highlight(finish, intensity, VDot(light_direction, normal), result, light_colour, pigment);
}

void microfacet_term(const Finish& finish, const Ray* light_ray, const Vector& eye_vector, const Vector& normal,
                     Colour& result, const Colour& light_colour, const Colour& pigment, const Interior* interior) {
  // Relative index of refraction across the surface, from the interiors the ray is in.
  const double own = interior_ior(interior);
  double n_rel;
  // A negative result means the ray is not yet inside this object, so the surface is taken as
  // being entered from the ray's innermost medium, or from the atmosphere when it is in none.
  const int at = Find_Ray_Interior(light_ray, interior);
  if (light_ray->Index < 0) n_rel = Frame.atmosphere_ior / own;
  else if (at < 0) n_rel = interior_ior(light_ray->Interiors[light_ray->Index]) / own;
  else if (light_ray->Index == 0) n_rel = own / Frame.atmosphere_ior;
  else n_rel = own / interior_ior(light_ray->Interiors[light_ray->Index]);
  // A zero index on either side would give a zero or infinite ratio, and the term is then left
  // out.
  if (!(n_rel > 0.0) || !std::isfinite(n_rel)) return;
  const double n = 1.0 / n_rel;

  Vector h;
  VAdd(h, eye_vector, light_ray->Direction);
  VScaleEq(h, 0.5);
  const double h_length = VLength(h);
  if (h_length == 0.0) return;
  Vector v = eye_vector, l = light_ray->Direction, nn;
  VNormalize(v, v);
  VNormalize(l, l);
  VInverseScale(h, h, h_length);
  VNormalize(nn, normal);
  const double nl = VDot(nn, l), nh = VDot(nn, h), nv = VDot(nn, v), lh = VDot(l, h);
  // Every quotient below needs these positive (and a facet slope to divide by).
  if (lh <= 0.0 || nv <= 0.0 || nl <= 0.0 || nh <= 0.0 || !(finish.facets > 0.0f)) return;

  const double m = finish.facets;
  // Rounding can push the dot product of two unit vectors just above 1, where acos has no value.
  const double alpha = kmath::acos(std::min(1.0, nh));
  const double t = kmath::tan(alpha);
  const double cos2 = nh * nh;
  // Share of facets tilted to the halfway vector; a small facets value concentrates it around the
  // normal.
  const double d = kmath::exp(-(t * t) / (m * m)) / (4.0 * m * cos2 * cos2);
  // Reduces the light for facets that hide each other from the eye or from the light, and never
  // exceeds 1.
  const double g = std::min({1.0, 2.0 * nh * nv / lh, 2.0 * nh * nl / lh});

  const double c = lh;
  // Negative only when the far side is less dense and the angle is steep enough: n = 0.667 with c
  // = 0.5 gives about -0.31, total reflection. Entering glass head on, n = 1.5 and c = 1 give a
  // fresnel of 0.04.
  const double g2 = n * n + c * c - 1.0;
  double fresnel = 1.0;  // light that cannot leave the denser side is all reflected
  if (g2 >= 0.0) {
    const double gg = std::sqrt(g2);
    const double a = (c * (gg + c) - 1.0), b = (c * (gg - c) + 1.0);
    fresnel = 0.5 * ((gg - c) * (gg - c)) / ((gg + c) * (gg + c)) * (1.0 + (a * a) / (b * b));
    fresnel = std::clamp(fresnel, 0.0, 1.0);
  }
  const double intensity = finish.blinn * fresnel * g * d / (nv * nl * std::numbers::pi);
  add_highlight(finish, intensity, nl, result, light_colour, pigment);
}

void iridescence_term(const Finish& finish, const Vector& light_direction, const Vector& normal,
                      const Vector& point, Colour& result) {
  double thickness = finish.irid_thickness;
  // Turbulence varies the film's thickness from point to point; at zero the thickness is uniform
  // and no noise is evaluated.
  if (finish.irid_turbulence != 0.0f) {
    const TurbulenceParams turb = {5, 2.0f, 0.5f};
    thickness = Scalar_Turbulence(point, turb) * finish.irid_turbulence * finish.irid_thickness;
  }
  const double c = VDot(light_direction, normal);
  const double phase = c * thickness * 4.0 * std::numbers::pi;
  const double k = c * finish.irid;
  // Each channel has its own wavelength, so the cosine peaks at different angles and the colours
  // shift as the light moves. The bracket stays between 0.5 and 1.5.
  for (int ch = pRED; ch <= pBLUE; ch++)
    result[ch] += static_cast<float>((1.0 - 0.5 * kmath::cos(phase / Frame.irid_wavelengths[ch])) * k * finish.irid);
}
