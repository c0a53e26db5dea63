#include "shading/atmosphere.h"

#include <cmath>
#include <numbers>

#include "core/frame.h"
#include "core/memory.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/portable_math.h"
#include "core/random.h"
#include "core/ray.h"
#include "shading/media.h"
#include "shading/pigment.h"
#include "shading/trace_services.h"
#include "shading/warp.h"

namespace {

// Below this a fog distance counts as none.
constexpr double FOG_DISTANCE_EPSILON = 1e-10;
// Two heights closer than this are one height to the ground fog's density integral.
constexpr double GROUND_FOG_EPSILON = 1e-10;
// The last band position a rainbow shows: a position of 1 would wrap round the colour map.
constexpr double RAINBOW_LAST_POSITION = 0.9999999999;
// What a rainbow's arc angle is until the scene gives one: larger than any angle a
// direction can make, so the arc is unlimited.
constexpr double UNLIMITED_ARC = 180.0;

double clamp_cosine(double c) { return c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c); }

// The sky sphere's layers seen along the ray, from the top layer down.  Each layer shows
// its colour in proportion to what it does not let through times what the layers above it
// let through; the background is then seen through all of them.
void apply_sky_sphere(const Ray* ray, Colour& colour) {
  const Skysphere* sky = Frame.sky_sphere;
  if (sky == nullptr || sky->count <= 0) return;

  Vector p;
  if (sky->trans != nullptr) Inverse_Transform_Point(p, ray->Direction, sky->trans);
  else p = ray->Direction;

  double sum[3] = {0.0, 0.0, 0.0};
  double product[3] = {1.0, 1.0, 1.0};
  double filter = 1.0;
  double transmit = 1.0;
  double seen = 1.0;
  for (int i = sky->count - 1; i >= 0; i--) {
    Colour q;
    Compute_Pigment(q, sky->pigments[i], p, nullptr);
    seen *= 1.0 - q[pFILTER] - q[pTRANSM];
    for (int c = pRED; c <= pBLUE; c++) {
      sum[c] += q[c] * seen;
      product[c] *= q[c];
    }
    filter *= q[pFILTER];
    transmit *= q[pTRANSM];
    seen = std::fabs(filter) + std::fabs(transmit);
  }
  for (int c = pRED; c <= pBLUE; c++)
    colour[c] = static_cast<float>((filter * product[c] + transmit) * colour[c] + sum[c]);
  colour[pFILTER] = static_cast<float>(colour[pFILTER] * filter);
  colour[pTRANSM] = static_cast<float>(colour[pTRANSM] * transmit);
}

// Turbulence of a fog at a point, scaled per axis by the warp's turbulence vector.
double fog_turbulence(const Fog* fog, const Vector& point) {
  const Turbulence_Warp_Data& t = fog->turb->Vals.Turb;
  Vector p;
  VEvaluate(p, point, t.turbulence);
  return Scalar_Turbulence(p, t);
}

double constant_fog_attenuation(const Ray* ray, double depth, const Fog* fog) {
  if (fog->turb != nullptr) {
    Vector middle;
    VAddScaled(middle, ray->Origin, depth / 2.0, ray->Direction);
    double tau = fog_turbulence(fog, middle) * fog->turb_depth;
    if (tau > 1.0) tau = 1.0;
    depth *= 1.0 - tau * kmath::exp(-depth / fog->distance);
  }
  return kmath::exp(-depth / fog->distance);
}

// A ground fog's density falls off as 1 / (1 + y^2) above its offset height (y in units of
// fog_alt) and is full below it; the attenuation takes the mean density along the segment.
double ground_fog_attenuation(const Ray* ray, double depth, const Fog* fog) {
  const Vector& p0 = ray->Origin;
  Vector p1;
  VAddScaled(p1, ray->Origin, depth, ray->Direction);
  const double y1 = (VDot(p0, fog->up) - fog->fog_offset) / fog->fog_alt;
  const double y2 = (VDot(p1, fog->up) - fog->fog_offset) / fog->fog_alt;

  double k;
  if (y1 > 0.0 && y2 > 0.0) {
    if (std::fabs(y1 - y2) <= GROUND_FOG_EPSILON) k = 1.0 / (1.0 + y1 * y1);
    else k = (kmath::atan(y1) - kmath::atan(y2)) / (y1 - y2);
  } else if (y1 > 0.0) {
    k = (kmath::atan(y1) - y2) / (y1 - y2);
  } else if (y2 > 0.0) {
    k = (kmath::atan(y2) - y1) / (y2 - y1);
  } else {
    k = 1.0;
  }

  if (fog->turb != nullptr) {
    Vector middle;
    VAdd(middle, p0, p1);
    VScaleEq(middle, 0.5);
    double tau = fog_turbulence(fog, middle) * fog->turb_depth;
    if (tau > 1.0) tau = 1.0;
    depth *= 1.0 - kmath::exp(-depth / fog->distance) * tau;
  }
  return kmath::exp(-depth * k / fog->distance);
}

// Every fog takes its share of the light and adds its colour for what it took.  The colours
// the fogs add are not dimmed by the fogs in front of them.
void apply_fogs(const Ray* ray, double depth, Colour& colour, int light_ray) {
  if (Frame.fogs == nullptr) return;
  double through[3] = {1.0, 1.0, 1.0};
  double filter = 1.0;
  double transmit = 1.0;
  double sum[3] = {0.0, 0.0, 0.0};
  for (const Fog* fog = Frame.fogs; fog != nullptr; fog = fog->next) {
    if (!(std::fabs(fog->distance) > FOG_DISTANCE_EPSILON)) continue;
    const Colour& q = fog->colour;
    double k = fog->fog_type == GROUND_FOG ? ground_fog_attenuation(ray, depth, fog)
                                           : constant_fog_attenuation(ray, depth, fog);
    if (k < q[pTRANSM]) k = q[pTRANSM];
    for (int c = pRED; c <= pBLUE; c++) through[c] *= k * (1.0 - q[pFILTER] + q[pFILTER] * q[c]);
    filter *= k * q[pFILTER];
    transmit *= k * q[pTRANSM];
    if (!light_ray)
      for (int c = pRED; c <= pBLUE; c++) sum[c] += (1.0 - k) * q[c];
  }
  for (int c = pRED; c <= pBLUE; c++) colour[c] = static_cast<float>(colour[c] * through[c] + sum[c]);
  colour[pFILTER] = static_cast<float>(colour[pFILTER] * filter);
  colour[pTRANSM] = static_cast<float>(colour[pTRANSM] * transmit);
}

// Every rainbow that covers the ray's direction blends its band colour over the colour by
// how much air lies before the hit; where several cover it their blends are averaged.
void apply_rainbows(const Ray* ray, const Intersection* hit, Colour& colour) {
  if (Frame.rainbows == nullptr) return;
  const Vector& d = ray->Direction;
  double sum[3] = {0.0, 0.0, 0.0};
  double filter = 1.0;
  double transmit = 1.0;
  int n = 0;
  for (const Rainbow* rainbow = Frame.rainbows; rainbow != nullptr; rainbow = rainbow->next) {
    if (rainbow->pigment == nullptr || rainbow->distance == 0.0 || rainbow->width == 0.0) continue;

    const double along = VDot(d, rainbow->direction);
    if (along < 0.0) continue;
    // Where round the arc the direction lies, measured from the rainbow's up; no angle
    // exceeds pi, so an arc that is whole and does not fade needs none.
    double arc = 0.0;
    if (rainbow->arc_angle < std::numbers::pi || rainbow->falloff_width > 0.0) {
      const double u = VDot(d, rainbow->up);
      const double v = VDot(d, rainbow->right);
      const double length_squared = u * u + v * v;
      const double c = length_squared > 0.0 ? u / std::sqrt(length_squared) : u;
      arc = std::fabs(kmath::acos(clamp_cosine(c)));
      if (arc > rainbow->arc_angle) continue;
    }

    double position = (kmath::acos(clamp_cosine(along)) - rainbow->angle) / rainbow->width;
    if (rainbow->jitter > 0.0) position += (2.0 * (Next_Rand() / 32767.0) - 1.0) * rainbow->jitter;
    if (!(position >= 0.0 && position <= RAINBOW_LAST_POSITION)) continue;

    const Vector at = {{position, 0.0, 0.0}};
    Colour q;
    Compute_Pigment(q, rainbow->pigment, at, hit);

    double fade = 0.0;
    if (rainbow->falloff_width > 0.0 && arc > rainbow->falloff_angle) {
      fade = (arc - rainbow->falloff_angle) / rainbow->falloff_width;
      fade = fade * fade * (3.0 - 2.0 * fade);
    }
    double k = kmath::exp(-hit->Depth / rainbow->distance);
    const double least = q[pTRANSM] + (1.0 - q[pTRANSM]) * fade;
    if (k < least) k = least;

    n++;
    const double qf = q[pFILTER] * (1.0 - k);
    for (int ch = pRED; ch <= pBLUE; ch++) sum[ch] += q[ch] * (1.0 - k) + (q[ch] * qf + 1.0 - qf) * colour[ch] * k;
    filter *= q[pFILTER] * k;
    transmit *= q[pTRANSM] * k;
  }
  if (n == 0) return;
  for (int ch = pRED; ch <= pBLUE; ch++) colour[ch] = static_cast<float>(sum[ch] / n);
  colour[pFILTER] = static_cast<float>(colour[pFILTER] * filter);
  colour[pTRANSM] = static_cast<float>(colour[pTRANSM] * transmit);
}

}  // namespace

Fog* Create_Fog() {
  Fog* fog = MEM_NEW(Fog, "fog");
  fog->fog_type = CONSTANT_FOG;
  fog->distance = 0.0;
  fog->fog_alt = 0.0;
  fog->fog_offset = 0.0;
  Make_ColourA(fog->colour, 0, 0, 0, 0, 0);
  Make_Vector(fog->up, 0.0, 1.0, 0.0);
  fog->turb = nullptr;
  fog->turb_depth = 0.5f;
  fog->next = nullptr;
  return fog;
}

Fog* Copy_Fog(const Fog* fog) {
  if (fog == nullptr) return nullptr;
  Fog* copy = MEM_NEW(Fog, "fog");
  *copy = *fog;
  copy->turb = Copy_Warps(fog->turb);
  copy->next = nullptr;
  return copy;
}

void Destroy_Fog(Fog* fog) {
  if (fog == nullptr) return;
  Destroy_Warps(fog->turb);
  MEM_FREE(fog);
}

Rainbow* Create_Rainbow() {
  Rainbow* rainbow = MEM_NEW(Rainbow, "fog");
  rainbow->distance = 1e7;
  rainbow->jitter = 0.0;
  rainbow->angle = 0.0;
  rainbow->width = 0.0;
  rainbow->arc_angle = UNLIMITED_ARC;
  rainbow->falloff_angle = UNLIMITED_ARC;
  rainbow->falloff_width = 0.0;
  Make_Vector(rainbow->direction, 0.0, 0.0, 0.0);
  Make_Vector(rainbow->up, 0.0, 1.0, 0.0);
  Make_Vector(rainbow->right, 1.0, 0.0, 0.0);
  rainbow->pigment = nullptr;
  rainbow->next = nullptr;
  return rainbow;
}

Rainbow* Copy_Rainbow(const Rainbow* rainbow) {
  if (rainbow == nullptr) return nullptr;
  Rainbow* copy = MEM_NEW(Rainbow, "fog");
  *copy = *rainbow;
  copy->pigment = Copy_Pigment(rainbow->pigment);
  copy->next = nullptr;
  return copy;
}

void Destroy_Rainbow(Rainbow* rainbow) {
  if (rainbow == nullptr) return;
  Destroy_Pigment(rainbow->pigment);
  MEM_FREE(rainbow);
}

Skysphere* Create_Skysphere() {
  Skysphere* sky = MEM_NEW(Skysphere, "fog");
  sky->count = 0;
  sky->pigments = nullptr;
  sky->trans = Create_Transform();
  return sky;
}

Skysphere* Copy_Skysphere(const Skysphere* skysphere) {
  if (skysphere == nullptr) return nullptr;
  Skysphere* copy = MEM_NEW(Skysphere, "fog");
  copy->count = 0;
  copy->pigments = nullptr;
  if (skysphere->count > 0) {
    copy->pigments = MEM_NEW_ARRAY(Pigment*, static_cast<size_t>(skysphere->count), "skysphere pigment");
    for (int i = 0; i < skysphere->count; i++) copy->pigments[i] = Copy_Pigment(skysphere->pigments[i]);
    copy->count = skysphere->count;
  }
  copy->trans = Copy_Transform(skysphere->trans);
  return copy;
}

void Destroy_Skysphere(Skysphere* skysphere) {
  if (skysphere == nullptr) return;
  for (int i = 0; i < skysphere->count; i++) Destroy_Pigment(skysphere->pigments[i]);
  if (skysphere->pigments != nullptr) MEM_FREE(skysphere->pigments);
  if (skysphere->trans != nullptr) MEM_FREE(skysphere->trans);
  MEM_FREE(skysphere);
}

void Add_Skysphere_Pigment(Skysphere* skysphere, Pigment* pigment) {
  const size_t count = static_cast<size_t>(skysphere->count) + 1;
  skysphere->pigments = static_cast<Pigment**>(
      MEM_REALLOC(skysphere->pigments, count * sizeof(Pigment*), "skysphere pigment"));
  skysphere->pigments[skysphere->count++] = pigment;
}

void Rotate_Skysphere(Skysphere* skysphere, const Vector& angles) {
  Transform t;
  Rotation_Transform(&t, angles);
  Transform_Skysphere(skysphere, &t);
}

void Scale_Skysphere(Skysphere* skysphere, const Vector& factors) {
  Transform t;
  Scaling_Transform(&t, factors);
  Transform_Skysphere(skysphere, &t);
}

void Translate_Skysphere(Skysphere* skysphere, const Vector& offset) {
  Transform t;
  Translation_Transform(&t, offset);
  Transform_Skysphere(skysphere, &t);
}

void Transform_Skysphere(Skysphere* skysphere, const Transform* transform) {
  if (skysphere->trans == nullptr) skysphere->trans = Create_Transform();
  Compose_Transform(skysphere->trans, transform);
}

void Ray_Background_Colour(Ray* ray, Colour& colour) {
  colour = Frame.background;
  colour[pFILTER] = 0.0f;
  colour[pTRANSM] = 1.0f;
  apply_sky_sphere(ray, colour);
}

void Apply_Atmospheric_Effects(Ray* ray, Intersection* hit, Colour& colour, int light_ray) {
  if (!light_ray) apply_rainbows(ray, hit, colour);
  // The atmosphere's participating media come between the rainbows and the fogs.
  Media* lists[2] = {Frame.atmosphere_media, nullptr};
  Render_Media(lists, ray, hit, colour, light_ray);
  apply_fogs(ray, hit->Depth, colour, light_ray);
}
