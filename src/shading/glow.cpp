#include "shading/glow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/frame.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/portable_math.h"
#include "core/ray.h"
#include "core/transform.h"
#include "shading/pattern.h"
#include "shading/trace_services.h"
#include "shading/warp.h"

namespace {

constexpr double HALF_PI = std::numbers::pi / 2.0;
// A ray that left the scene has at least this depth: the glow is integrated to infinity.
constexpr double INFINITE_DEPTH = 1e7;
// A ray through the very centre of an inverse glow would divide by zero: the distance is
// held above this, which gives a light far above white.
constexpr double MIN_APPROACH = 1e-10;

// The light gathered along the ray from its origin to the hit when the intensity falls as
// 1 / (x*x + t*t) with the distance x along the ray from the closest approach.
double along_ray(double h, double e, double t) {
  return (kmath::atan((h + e) / t) - kmath::atan(e / t)) / t;
}

}  // namespace

Glow* Create_Glow() {
  Glow* glow = MEM_NEW(Glow, "glow");
  Make_Vector(glow->location, 0.0, 0.0, 0.0);
  Make_ColourA(glow->colour, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
  glow->glow_type = GLOW_TYPE_INVERSE_SQUARE;
  glow->size = 1.0;
  glow->radius = 0.0;
  glow->fade_power = 1.0;
  glow->warps = nullptr;
  glow->next = nullptr;
  return glow;
}

void Add_Glow(Glow* glow) {
  glow->next = Frame.glows;
  Frame.glows = glow;
  Frame.glow_count += 1;
}

void Destroy_Glow(Glow* glow) {
  if (glow == nullptr) return;
  if (glow->warps != nullptr) {
    Destroy_TPat(glow->warps);
    MEM_FREE(glow->warps);
  }
  MEM_FREE(glow);
}

Glow* Destroy_Glows(Glow* glows) {
  while (glows != nullptr) {
    Glow* next = glows->next;
    Destroy_Glow(glows);
    glows = next;
  }
  return nullptr;
}

void Transform_Glow(Glow* glow, const Transform* transform) {
  if (glow == nullptr || transform == nullptr) return;
  Vector moved;
  Transform_Point(moved, glow->location, transform);
  glow->location = moved;
}

void Apply_Glow(const Glow* glow, double depth, const Ray* ray, Colour& colour) {
  const Vector& origin = ray->Origin;
  const Vector& d = ray->Direction;
  Vector to_origin;
  VSub(to_origin, origin, glow->location);
  // The closest approach lies at distance -e along the ray.
  const double e = VDot(to_origin, d);
  Vector p;
  VLinComb2(p, 1.0, origin, -e, d);
  if (glow->warps != nullptr) {
    Vector warped;
    Warp_Point(warped, p, glow->warps, 0);
    p = warped;
  }
  Vector offset;
  VSub(offset, p, glow->location);
  const double r = VLength(offset);
  if (glow->radius != 0.0 && r >= glow->radius) return;
  const double s = glow->size;
  // A glow of no size is nowhere: every type's light shrinks to nothing with it.
  if (s == 0.0) return;

  double v = 0.0;
  switch (glow->glow_type) {
    case GLOW_TYPE_INVERSE: {
      const double t = std::max(r / s, MIN_APPROACH);
      v = along_ray(depth, e, t);
      break;
    }
    case GLOW_TYPE_INVERSE_SQUARE: {
      const double t = std::sqrt(r * r + 1.0) / s;
      v = depth >= INFINITE_DEPTH ? (HALF_PI - kmath::atan(e / t)) / t : along_ray(depth, e, t);
      break;
    }
    case GLOW_TYPE_EXPONENTIAL:
      if (e < 0.0) v = kmath::exp(-r / s);
      break;
    case GLOW_TYPE_SINE:
      if (e < 0.0 && r / s < 1.0) v = kmath::sin(std::max(0.0, 1.0 - r / s) * HALF_PI);
      break;
    default: break;
  }
  if (glow->fade_power != 1.0) v = glow->fade_power == 2.0 ? v * v : kmath::pow(v, glow->fade_power);
  for (int i = 0; i < 5; i++) colour[i] = static_cast<float>(colour[i] + glow->colour[i] * v);
}

void Apply_Glows(Intersection* hit, Ray* ray, Colour& colour) {
  if (Frame.glows == nullptr) return;
  const double depth = hit->Depth;
  for (const Glow* glow = Frame.glows; glow != nullptr; glow = glow->next) Apply_Glow(glow, depth, ray, colour);
}
