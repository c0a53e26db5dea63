/*
 * Decides what becomes of a photon at one textured hit. photon_texture_layers first dims the
 * photon for the stretch it crossed, may store it, then walks the layers to sum up what they
 * scatter, pass on and reflect. While PhotonTarget is set, refraction and reflection may both
 * follow; without a target a random draw picks one outcome at most. Globals link the steps:
 * PhotonFilter must be filled before photon_refract reads it, PhotonSpecular tells the next hit
 * whether to store, and PhotonDistance and TraceLevel are put back after nested traces.
 */
#include "shading/photon_texture.h"

#include <algorithm>
#include <cmath>

#include "core/blend_map.h"
#include "core/messages.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/random.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shading/interior.h"
#include "shading/light_source.h"
#include "shading/lighting.h"
#include "shading/media.h"
#include "shading/photon_map.h"
#include "shading/photon_shooting.h"
#include "shading/pigment.h"
#include "shading/reflection.h"
#include "shading/shading.h"
#include "shading/shadows.h"
#include "shading/texture.h"
#include "shading/trace_levels.h"
#include "shading/trace_ray.h"
#include "shading/trace_services.h"

namespace {

constexpr int MAX_LAYERS = 20;
constexpr double BLACK_LEVEL = 0.003;
constexpr int BOUNCE_DIRECTIONS = 400;

double grey(const float c[3]) { return 0.297 * c[0] + 0.589 * c[1] + 0.114 * c[2]; }
double grey(const Colour& c) { return 0.297 * c[pRED] + 0.589 * c[pGREEN] + 0.114 * c[pBLUE]; }

// The object lets the light's photons refract (or reflect): its own setting, else the light's.
bool refracts(int object_flags) {
  // An off flag on one side vetoes an on flag on the other, as long as neither side carries both
  // flags; with no flag set at all the answer is no.
  return ((object_flags & PH_RFR_ON_FLAG) && !(PhotonLightFlags & PH_RFR_OFF_FLAG)) ||
         (!(object_flags & PH_RFR_OFF_FLAG) && (PhotonLightFlags & PH_RFR_ON_FLAG));
}
bool reflects(int object_flags) {
  return ((object_flags & PH_RFL_ON_FLAG) && !(PhotonLightFlags & PH_RFL_OFF_FLAG)) ||
         (!(object_flags & PH_RFL_OFF_FLAG) && (PhotonLightFlags & PH_RFL_ON_FLAG));
}

// The distance travelled counts this stretch while the hit is handled, on every way out.
struct TravelledStretch {
  double depth;
  explicit TravelledStretch(double d) : depth(d) { PhotonDistance += d; }
  ~TravelledStretch() { PhotonDistance -= depth; }
  // A copy would run the destructor a second time and take the same depth off PhotonDistance
  // twice.
  TravelledStretch(const TravelledStretch&) = delete;
  TravelledStretch& operator=(const TravelledStretch&) = delete;
};

void filtered(Colour& f, const Colour& photon) {
  const Colour& F = PhotonFilter;
  for (int ch = pRED; ch <= pBLUE; ch++) f[ch] = photon[ch] * (F[pFILTER] * F[ch] + F[pTRANSM]);
  f[pFILTER] = f[pTRANSM] = 0.0f;
}

void reflect_layers(const Colour& photon, const LayerReflection* reflections, int count, const Vector& point,
                    const Ray* ray, const Vector& normal, const Vector& raw_normal) {
  const bool blur = Options.Photons.Reflection_Blur != 0;
  for (int i = 0; i < count; i++) {
    const LayerReflection& r = reflections[i];
    if (!Any_Light(r.colour)) continue;
    Colour c;
    Make_ColourA(c, 0, 0, 0, 0, 0);
    for (int ch = pRED; ch <= pBLUE; ch++) {
      const double energy = r.exponent == 1.0 ? photon[ch] : kmath::pow(std::max(0.0f, photon[ch]), r.exponent);
      c[ch] = static_cast<float>(energy * r.colour[ch]);
    }
    const double w = std::max({r.colour[pRED], r.colour[pGREEN], r.colour[pBLUE]}) * r.weight;
    Reflected_Ray(point, ray, normal, raw_normal, c, w, blur ? r.blur : 0.0, blur ? r.samples : 1);
  }
}

}  // namespace

void photon_texture_layers(Colour& photon, const Texture* layers, const Vector& point, const Vector& normal,
                           Ray* ray, double weight, Intersection* hit) {
  SceneObject* object = hit->Object;
  Interior* interior = object->Interior;
  const uint32_t quality = Options.QualityFlags;

  Photon_Interior_Media(ray, hit, photon);

  if (interior != nullptr) {
    // The distance fade needs a ray that is already inside this interior, since only then is
    // hit->Depth a path through it; in all other cases the flat refraction factor applies.
    const bool faded = Find_Ray_Interior(ray, interior) >= 0 && interior->fade_power > 0.0f &&
                       std::fabs(interior->fade_distance) > 1e-10;
    for (int ch = pRED; ch <= pBLUE; ch++)
      photon[ch] = static_cast<float>(photon[ch] * (faded ? refraction_fade(interior, hit->Depth, ch)
                                                          : static_cast<double>(interior->refraction)));
  }

  // Must stay a named local: it lives until the function returns, so the nested traces below see
  // the distance including this stretch and the caller gets the old value back.
  const TravelledStretch stretch(hit->Depth);

  // A photon at level 1 comes straight from the light and is not stored, nor is one whose last
  // roulette step was specular. Storing follows the dimming above, so the map receives the energy
  // that arrives here.
  if (TraceLevel > 1 && !PhotonSpecular && !(object->Photon_Flags & PH_IGNORE_PHOTONS_FLAG) &&
      (Photon_Light == nullptr || Light_Lights_Object(Photon_Light, object)))
    Add_Surface_Photon(hit->IPoint, ray, photon);

  if (PhotonPassThrough) {
    // The photon goes on as if the object were not there.
    Ray on;
    on.Origin = hit->IPoint;
    on.Direction = ray->Direction;
    Copy_Ray_Interiors(&on, ray);
    TraceLevel++;
    Trace_Ray(&on, photon, weight, nullptr);
    TraceLevel--;
    return;
  }

  float T[3] = {1.0f, 1.0f, 1.0f};  // what passes all layers walked so far
  double D[3] = {0.0, 0.0, 0.0};     // what they scatter diffusely
  double layer_weight = 1.0;
  LayerReflection reflections[MAX_LAYERS];
  int walked = 0;
  Vector first_normal = normal, n = normal;
  const Finish* first_finish = nullptr;

  for (const Texture* layer = layers; layer != nullptr && layer_weight > BLACK_LEVEL; layer = Next_Layer(layer)) {
    layer_normal(n, layer, normal, point, hit);
    if (layer == layers) first_normal = n;
    Colour p;
    Make_ColourA(p, 0, 0, 0, 0, 0);
    const int got = layer->pigment != nullptr && Compute_Pigment(p, layer->pigment, point, hit);
    // Despite its name this is the share let through. For a first layer with red 0.8, filter 0.5
    // and transmit 0.1 it is 0.6, so D gains 0.8 * 0.4 = 0.32 red and T drops to 0.8 * 0.5 + 0.1 =
    // 0.5.
    const double opacity = std::min(1.0, static_cast<double>(p[pFILTER]) + p[pTRANSM]);
    const double k = (1.0 - opacity) * layer_weight;
    for (int ch = 0; ch < 3; ch++) D[ch] += p[ch] * T[ch] * k;

    if (walked >= MAX_LAYERS) Fatal_Error("Too many texture layers.");
    const Finish* finish = layer->finish != nullptr ? layer->finish : &Default_Finish;
    if (first_finish == nullptr) first_finish = layer->finish;
    LayerReflection& r = reflections[walked++];
    layer_reflection(r, *finish, p, n, ray, interior, layer_weight * weight);

    // A pigment that gave no colour leaves T alone, so the layer dims nothing, though its
    // reflection is already recorded.
    if (got) {
      for (int ch = 0; ch < 3; ch++) {
        T[ch] *= p[ch] * p[pFILTER] + p[pTRANSM];
        if (finish->conserve_energy) T[ch] *= std::min(1.0f, 1.0f - r.colour[ch]);
      }
    }
    layer_weight = std::min(1.0, std::fabs(grey(T)));
  }

  bool try_refraction = true, try_reflection = true;
  int reflecting_layers = walked;
  Colour next = photon;
  if (PhotonTarget == nullptr) {
    // Russian roulette between a diffuse bounce, refraction, reflection and absorption.
    reflecting_layers = std::min(walked, 1);
    const float d_colour[3] = {static_cast<float>(D[0]), static_cast<float>(D[1]), static_cast<float>(D[2])};
    double d = std::fabs(grey(d_colour)) * (first_finish != nullptr ? first_finish->diffuse : 1.0);
    double s = walked > 0 ? std::fabs(grey(reflections[0].colour)) : 0.0;
    double t = layer_weight;
    // With d 0.5, t 0.3 and s 0.2, a is 0.5 and total 1.5, so the shares become 0.333, 0.2 and
    // 0.133: x below 0.333 scatters, below 0.533 refracts, below 0.667 reflects, and the rest is
    // absorbed. As a + d is at least 1, total cannot be zero.
    const double a = std::max(0.0, 1.0 - d);
    if (s + d + t <= BLACK_LEVEL) return;
    const double total = a + d + t + s;
    d /= total;
    t /= total;
    s /= total;
    const double x = Next_Rand() * RAND_FRACTION;
    // The strict comparisons keep an outcome with a zero share from being drawn, so the divisions
    // by d, t and s below have a non-zero divisor.
    if (x < d) {
      PhotonSpecular = 0;
      Ray bounce;
      bounce.Origin = hit->IPoint;
      Copy_Ray_Interiors(&bounce, ray);
      Photon_Bounce_Direction(&bounce, ray->Direction, normal, Photon_Rand() % BOUNCE_DIRECTIONS);
      Colour bounced;
      Make_ColourA(bounced, 0, 0, 0, 0, 0);
      for (int ch = 0; ch < 3; ch++) bounced[ch] = static_cast<float>(D[ch] / d * photon[ch]);
      TraceLevel++;
      Trace_Ray_Once(&bounce, bounced, 1.0, nullptr);
      TraceLevel--;
      return;
    }
    if (x < d + t) {
      // Dividing by the chance of this outcome keeps the mean energy: T 0.3 picked with chance 0.2
      // becomes 1.5, and 0.2 * 1.5 is 0.3 again.
      for (float& v : T) v = static_cast<float>(v / t);
      PhotonSpecular = 1;
      try_reflection = false;
    } else if (x < d + t + s) {
      for (int ch = pRED; ch <= pBLUE; ch++) reflections[0].colour[ch] = static_cast<float>(reflections[0].colour[ch] / s);
      PhotonSpecular = 1;
      try_refraction = false;
    } else {
      return;
    }
  }

  const int flags = object->Photon_Flags;
  if (try_refraction && refracts(flags) && interior != nullptr && layer_weight > BLACK_LEVEL &&
      (quality & Q_REFRACT)) {
    const double w = std::max({0.0f, T[0], T[1], T[2]});
    // photon_refract reads this global before it traces anything, so nested hits may overwrite it.
    // At this point next is still undimmed by T.
    Make_ColourA(PhotonFilter, T[0], T[1], T[2], 1.0f, 0.0f);
    photon_refract(interior, hit->IPoint, ray, first_normal, normal, next, w * weight);
  }
  if (try_reflection && reflects(flags) && (quality & Q_REFLECT))
    reflect_layers(next, reflections, reflecting_layers, hit->IPoint, ray, n, normal);
}

int photon_refract(Interior* interior, const Vector& point, const Ray* ray, const Vector& normal,
                   const Vector& raw_normal, const Colour& photon, double weight) {
  Ray new_ray;
  new_ray.Origin = point;
  new_ray.Direction = ray->Direction;
  Copy_Ray_Interiors(&new_ray, ray);
  const bool running = Dispersion_Sample() > 0;
  const Blend_Map* map = Photon_Light != nullptr ? Photon_Light->Colour_Map : nullptr;
  int count = running ? Dispersion_Count() : (map != nullptr ? map->Number_Of_Entries : interior->disp_nelems);
  double n, d;
  Refraction_Ratios(interior, &new_ray, n, d, count);

  Colour f;
  filtered(f, photon);
  if (std::fabs(n - 1.0) < 1e-10 && std::fabs(d - 1.0) < 1e-10) {
    Transmitted_Ray(&new_ray, f, weight);
    return 0;
  }

  Vector facing;
  const double c = Facing_Normal(ray, normal, facing);

  // Hue 0.5 gets exactly n, with the other hues spread around it: n 1.5 and d 1.02 give about
  // 1.485 at hue 0 and 1.515 at hue 1.
  const double base = n / std::sqrt(d);
  // A photon that is already one colour of a split is not split again, which would multiply the
  // rays at each dispersing surface.
  if (!running && count > 1 && std::fabs(d - 1.0) >= 1e-10 && !RadiosityPretraceFlag && map != nullptr) {
    // One photon per entry of the light's colour map, bent by the hue of its colour.
    const Colour& light = Photon_Light->Colour;
    for (int i = 0; i < map->Number_Of_Entries; i++) {
      const Blend_Map_Entry& e = map->Blend_Map_Entries[i];
      Colour s;
      Make_ColourA(s, 0, 0, 0, 0, 0);
      for (int ch = pRED; ch <= pBLUE; ch++)
        s[ch] = light[ch] != 0.0f ? static_cast<float>(e.Value * e.Vals.Colour[ch] * f[ch] / light[ch]) : 0.0f;
      const double h = Colour_To_Hue(s);
      const double n_i = base * kmath::pow(d, h);
      if (h < 0.0) Make_ColourA(s, 0, 1, 0, 0, 0);
      if (h > 1.0) Make_ColourA(s, 0, 0, 1, 0, 0);
      Set_Dispersion(i + 1, count);
      Ray sample = new_ray;
      refract_one(s, n_i, point, normal, facing, c, ray, &sample, weight, raw_normal);
    }
    // Without this reset later photons would still count as part of a split and would not be split
    // themselves.
    Set_Dispersion(0, 0);
    return 0;
  }
  return refract_one(f, base * kmath::pow(d, Colour_To_Hue(f)), point, normal, facing, c, ray, &new_ray, weight,
                     raw_normal);
}
