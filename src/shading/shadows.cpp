/*
 * Follows a ray from a shaded point towards a light and multiplies the light's colour by what the
 * surfaces it filters let through. Shadow_Test sets up time step and media, then shadow_samples or
 * area_light_shadow takes over; shadow_ray finds the hits and filter_shadow_hit applies them. Ray,
 * remaining distance and colour change in place along the way. CurrentTimeStep tells
 * shadow_samples that a motion-blur copy was met, and the light's Shadow_Cached_Object carries a
 * blocker over to later rays.
 */
#include "shading/shadows.h"

#include <cmath>

#include "core/bbox.h"
#include "core/frame.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "core/statistics.h"
#include "shading/area_light.h"
#include "shading/interior.h"
#include "shading/light_buffer.h"
#include "shading/light_source.h"
#include "shading/lighting.h"
#include "shading/media.h"
#include "shading/photon_lighting.h"
#include "shading/pigment.h"
#include "shading/shading.h"
#include "shading/texture.h"
#include "shading/trace_services.h"

int PhotonLightFlags = 0;

namespace {

// Anything smaller counts as nothing, be it a light channel, a texture's weight or its filter plus
// transmit. Light of (0.002, 0.001, 0.0029) is blocked; (0.002, 0.001, 0.01) goes on.
constexpr double BLACK_LEVEL = 0.003;
constexpr double SHADOW_TOLERANCE = 0.001;
constexpr uint32_t POST_UV_FIELD = 0x20;

bool blocked(const Colour& c) {
  return std::fabs(c[pRED]) < BLACK_LEVEL && std::fabs(c[pGREEN]) < BLACK_LEVEL && std::fabs(c[pBLUE]) < BLACK_LEVEL;
}

void clear_colour(Colour& c) { Make_ColourA(c, 0, 0, 0, 0, 0); }

bool object_counts(const SceneObject* object, const LightSource* light) {
  return Object_Shadows_Light(object, light) && Light_Lights_Object(light, object);
}

// Moves the ray on to the hit, so that the next search starts beyond it.
void move_past(Ray* ray, double& distance, double depth) {
  // Both must change together to keep describing the same light: with 10 left and a hit at 4, the
  // origin advances by 4 and 6 remain.
  distance -= depth;
  VAddScaled(ray->Origin, ray->Origin, depth, ray->Direction);
}

// Filters by the hit; true when the light is blocked for good.  An opaque object that
// blocks on the first pass becomes the light's cached blocker.  That is the object the
// search tested (object), not the hit's own object: a CSG child tested on its own
// reports surfaces its parent has cut away.
bool filter_and_check(LightSource* light, SceneObject* object, Intersection* hit, Ray* ray, Colour& colour,
                      bool first_pass) {
  Stats[Shadow_Ray_Tests_Succeeded]++;
  filter_shadow_hit(hit, ray, colour);
  // A transparent object can also darken the light to black, but it returns false here and does
  // not become the cached blocker.
  if (blocked(colour) && (hit->Object->Flags & OPAQUE_FLAG)) {
    if (first_pass) light->Shadow_Cached_Object = object;
    return true;
  }
  return false;
}

// The cached blocker tried first; true when it blocks the light.
bool cached_blocker_blocks(LightSource* light, double distance, double skip, Ray* ray, Colour& colour) {
  SceneObject* blocker = light->Shadow_Cached_Object;
  if (blocker == nullptr) return false;
  Stats[Shadow_Ray_Tests]++;
  if (blocker->Bound != nullptr && !Ray_Passes_Bounds(ray, blocker->Bound)) return false;
  if (blocker->Time_Step != 0 && CurrentTimeStep != 0 && blocker->Time_Step != CurrentTimeStep) return false;
  Istack* stack = Take_Istack();
  bool done = false;
  if (blocker->Methods->All_Intersections(blocker, ray, stack)) {
    while (stack->Top > 0 && !done) {
      Intersection hit = stack->Entries[--stack->Top];
      const double d = hit.Depth;
      if (!object_counts(hit.Object, light)) continue;
      // Only hits between the point and the light count; with distance 10 and skip 0 that means
      // 0.001 < d < 9.999.
      if (d < distance - SHADOW_TOLERANCE && skip < distance - d && d > SHADOW_TOLERANCE) {
        // A hit that does not block still leaves its tint in colour. That is why the later
        // searches pass over the cached object: filtering it again would dim the light twice.
        if (shadow_hit_blocks(&hit, ray, colour, stack)) {
          Stats[Shadow_Cache_Hits]++;
          done = true;
        }
      }
    }
  }
  Return_Istack(stack);
  return done;
}

// The nearest hit of the object list below the limit, skipping the cached blocker and the
// objects that cast no shadow for the light; best_object is the listed object hit.
bool nearest_listed_hit(LightSource* light, const Ray* ray, double limit, Intersection* best,
                        SceneObject** best_object) {
  bool found = false;
  best->Depth = limit;
  for (SceneObject* o = Frame.objects; o != nullptr; o = o->Sibling) {
    if (o == light->Shadow_Cached_Object || !object_counts(o, light)) continue;
    Stats[Shadow_Ray_Tests]++;
    Intersection hit;
    if (Intersect_Object(&hit, o, ray) && hit.Depth < best->Depth) {
      *best = hit;
      *best_object = o;
      found = true;
    }
  }
  return found;
}

// The interior's fade of light that travelled depth d inside it.
double fade_factor(const Interior* interior, double d, int ch) {
  // A power of 1000 or more selects exponential fading. With fade_colour 0.2 and d equal to
  // fade_distance, the power form gives 0.8 / 2 + 0.2 = 0.6, the exponential exp(-0.8), about
  // 0.45.
  const double fc = interior->fade_colour[ch];
  const double ratio = std::fabs(d / interior->fade_distance);
  if (interior->fade_power < 1000.0f)
    return (1.0 - fc) / (1.0 + kmath::pow(ratio, interior->fade_power)) + fc;
  return kmath::exp(-(1.0 - fc) * d / interior->fade_distance);
}

}  // namespace

void shadow_samples(LightSource* light, double& distance, Ray* ray, Colour& colour) {
  if (CurrentTimeStep != 0 || TimeStepCount < 2) {
    shadow_ray(light, distance, ray, colour);
    return;
  }
  // shadow_ray alters all three, so the other time steps have to start from these copies.
  const Ray start = *ray;
  const double start_distance = distance;
  const Colour start_colour = colour;
  shadow_ray(light, distance, ray, colour);
  const int first = CurrentTimeStep;
  if (first != 0) {
    // A motion-blur copy was met: every other time step gets its own ray.
    Colour sum = colour;
    double distance_sum = distance;
    for (int step = 1; step <= TimeStepCount; step++) {
      // The sum already holds the first ray's step. With 4 steps and first = 2, steps 1, 3 and 4
      // are traced, which makes 4 results to divide by.
      if (step == first) continue;
      CurrentTimeStep = step;
      Ray r = start;
      double d = start_distance;
      Colour c = start_colour;
      shadow_ray(light, d, &r, c);
      for (int ch = 0; ch < 5; ch++) sum[ch] += c[ch];
      distance_sum += d;
    }
    for (int ch = 0; ch < 5; ch++) colour[ch] = sum[ch] / static_cast<float>(TimeStepCount);
    distance = distance_sum / TimeStepCount;
  }
  CurrentTimeStep = 0;
}

void Shadow_Test(LightSource* light, double distance, const Ray* light_ray, const Ray* eye_ray, const Vector& point,
                 Colour& light_colour) {
  PhotonLightFlags = light->Photon_Flags;
  if (CurrentTimeStep == 0 && light->Time_Step != 0) {
    CurrentTimeStep = light->Time_Step;
  } else if (CurrentTimeStep != 0 && light->Time_Step != 0 && light->Time_Step != CurrentTimeStep) {
    clear_colour(light_colour);  // the light does not exist at this time step
    return;
  }
  // Light rays through media leave out the media this light does not reach.
  Set_Media_Light(light);
  Ray ray = *light_ray;
  double remaining = distance;
  // Rays towards a point-like light's centre are searched through its light buffers (shadow_ray).
  if (light->Area_Light && light->Light_Grid != nullptr && light->Area_Size1 > 0 && light->Area_Size2 > 0 &&
      (Options.QualityFlags & Q_AREA_LIGHT))
    area_light_shadow(light, remaining, &ray, eye_ray, point, light_colour, 0, 0, 0, 0, 0);
  else
    shadow_samples(light, remaining, &ray, light_colour);
  // The atmosphere between the last thing met and the light dims the light too.
  if (remaining > SHADOW_TOLERANCE && light->Media_Interaction && light->Media_Attenuation) {
    Set_Media_Light(light);
    Intersection segment;
    // Covers just the stretch left after the last hit. With no object here at_hit must be 0, since
    // shadow_media reads hit->Object only when it is set.
    segment.Depth = remaining;
    segment.Object = nullptr;
    shadow_media(&ray, &segment, light_colour, 0);
  }
}

void shadow_ray(LightSource* light, double& distance, Ray* ray, Colour& colour) {
  double skip = 0.0;
  if (light->Projected_Through_Object != nullptr) {
    Intersection hit;
    if (!Intersect_Object(&hit, light->Projected_Through_Object, ray) || hit.Depth >= distance) {
      colour[pRED] = colour[pGREEN] = colour[pBLUE] = 0.0f;
      return;
    }
    // skip is measured from the light, so it stays valid while the ray advances. With distance 10
    // and the object at 6, skip is 4.001 and hits count below 5.999; after a move of 2 the limit
    // is 8 - 4.001 = 3.999, the same place.
    skip = (distance - std::fabs(hit.Depth)) + SHADOW_TOLERANCE;
    if (light->Light_Type == SHADOWLESS_SOURCE) return;
  }
  if (cached_blocker_blocks(light, distance, skip, ray, colour)) return;

  bool first_pass = true;
  ProjectTreeNode* face_tree = nullptr;
  int face_x = 0, face_y = 0;
  if (Light_Buffer_Lookup(light, ray, &face_tree, &face_x, &face_y)) {
    // Only the objects projected onto the ray's cell of the light's cube face can block it.
    ShadowRayFlag = 1;
    while (face_tree != nullptr) {
      Stats[Shadow_Ray_Tests]++;
      Intersection hit;
      hit.Depth = distance;
      SceneObject* object = nullptr;
      if (!Intersect_Light_Tree(ray, face_tree, face_x, face_y, &hit, &object, light) || hit.Depth > distance - skip)
        break;
      if (object != light->Shadow_Cached_Object && filter_and_check(light, object, &hit, ray, colour, first_pass))
        break;
      move_past(ray, distance, hit.Depth);
      first_pass = false;
    }
    ShadowRayFlag = 0;
    return;
  }
  if (BBoxRoot == nullptr) {
    for (;;) {
      Intersection hit;
      SceneObject* object = nullptr;
      if (!nearest_listed_hit(light, ray, distance - skip, &hit, &object)) return;
      if (filter_and_check(light, object, &hit, ray, colour, first_pass)) return;
      move_past(ray, distance, hit.Depth);
      first_pass = false;
    }
  }
  // The exits from the loop are breaks, so that the flag is cleared again below.
  ShadowRayFlag = 1;
  for (;;) {
    Stats[Shadow_Ray_Tests]++;
    Intersection hit;
    hit.Depth = distance;
    SceneObject* object = nullptr;
    if (!Intersect_BBox_Tree(BBoxRoot, ray, &hit, &object) || hit.Depth > distance - skip) break;
    // This search is not told the light, so it can return objects that cast no shadow for it; they
    // are stepped over without filtering, like the cached blocker.
    if (object_counts(object, light) && object != light->Shadow_Cached_Object) {
      if (filter_and_check(light, object, &hit, ray, colour, first_pass)) break;
    }
    move_past(ray, distance, hit.Depth);
    first_pass = false;
  }
  ShadowRayFlag = 0;
}

int shadow_hit_blocks(Intersection* hit, Ray* ray, Colour& colour, Istack* stack) {
  Stats[Shadow_Ray_Tests_Succeeded]++;
  filter_shadow_hit(hit, ray, colour);
  // Unlike filter_and_check, this needs no opaque object: black light alone ends the walk.
  if (blocked(colour)) {
    stack->Top = 0;
    return 1;
  }
  return 0;
}

void filter_shadow_hit(Intersection* hit, Ray* ray, Colour& colour) {
  SceneObject* object = hit->Object;
  // The first motion-blur copy met fixes the step for the rest of the ray; shadow_samples finds it
  // non-zero afterwards and traces the other steps.
  if (!PhotonPassFlag && CurrentTimeStep == 0 && object->Time_Step != 0) CurrentTimeStep = object->Time_Step;
  // Light through a refracting photon target arrives as caustic photons instead.
  if (Photon_Target_Shadows(object)) {
    clear_colour(colour);
    return;
  }
  if (object->Flags & OPAQUE_FLAG) {
    clear_colour(colour);
    return;
  }
  Vector normal;
  object->Methods->Normal(normal, object, hit);
  // collect_textures needs the dot product from before the flip, so d is kept as it is when the
  // normal is turned to face the ray.
  const double d = VDot(normal, ray->Direction);
  if (d > 0.0) VScaleEq(normal, -1.0);
  hit->INormal = normal;
  hit->PNormal = normal;
  Vector point = hit->IPoint;
  if ((object->Flags & UV_FLAG) || (Options.PostProcessNeeds & POST_UV_FIELD)) {
    UV_Vector uv;
    object->Methods->UVCoord(uv, object, hit);
    hit->Iuv = uv;
    if (object->Flags & UV_FLAG) Make_Vector(point, uv[U], uv[V], 0.0);
  }

  Colour t;
  clear_colour(t);
  // The texture and weight lists belong to the current level, so a new one keeps an enclosing
  // level's lists intact. The pop has to wait until the last weight is read.
  Push_Shading_Level();
  const int count = collect_textures(hit, d);
  for (int i = 0; i < count; i++) {
    const double w = Current_Weights[i];
    if (w < BLACK_LEVEL) continue;
    Colour c;
    clear_colour(c);
    do_texture_map(c, Current_Textures[i], point, normal, ray, 0.0, hit, 1);
    for (int ch = 0; ch < 5; ch++) t[ch] += static_cast<float>(c[ch] * w);
  }
  Pop_Shading_Level();

  // With filter 0.6, transmit 0.2 and red 0.5 the factor is 0.6 * 0.5 + 0.2 = 0.5. An object
  // without textures leaves t at zero and blocks the light.
  if (std::fabs(t[pFILTER]) + std::fabs(t[pTRANSM]) >= BLACK_LEVEL) {
    for (int ch = pRED; ch <= pBLUE; ch++) colour[ch] *= t[pFILTER] * t[ch] + t[pTRANSM];
  } else {
    clear_colour(colour);
  }
  // Must follow the textures: it changes the interior stack that shadow_texture_filter consults.
  shadow_media(ray, hit, colour, 1);
}

void shadow_texture_filter(Colour& filter, const Texture* layers, const Vector& point, const Vector& normal,
                           Ray* ray, Intersection* hit) {
  // Filter 1 and transmit 0 hold through the layers, so red, green and blue alone carry the
  // result: layers passing 0.5 and 0.4 of the red leave 0.2.
  Make_ColourA(filter, 1, 1, 1, 1, 0);
  const Interior* interior = hit->Object->Interior;
  bool got_pigment = false;
  for (const Texture* layer = layers;
       layer != nullptr && std::fabs(filter[pFILTER]) + std::fabs(filter[pTRANSM]) > BLACK_LEVEL;
       layer = Next_Layer(layer)) {
    Colour p;
    clear_colour(p);
    if (layer->pigment != nullptr && Compute_Pigment(p, layer->pigment, point, hit)) {
      got_pigment = true;
      for (int ch = pRED; ch <= pBLUE; ch++) filter[ch] *= p[pFILTER] * p[ch] + p[pTRANSM];
    }
    if (interior != nullptr && interior->caustics != 0.0f) {
      Vector n;
      layer_normal(n, layer, normal, point, hit);
      // Brightens most where the ray meets the surface head-on: a dot product of 1 gives 2, and
      // 0.5 with caustics 2 gives 1.25.
      const double k = 1.0 + kmath::pow(std::fabs(VDot(n, ray->Direction)), interior->caustics);
      for (int ch = pRED; ch <= pBLUE; ch++) filter[ch] = static_cast<float>(filter[ch] * k);
    }
  }

  // Without an interior the light stops here.
  for (int ch = pRED; ch <= pBLUE; ch++) {
    double factor = 0.0;
    if (interior != nullptr) {
      factor = 1.0;
      // Light fades only if the ray was already inside this interior when it got here. The
      // distance check keeps fade_factor from dividing by zero.
      if (Find_Ray_Interior(ray, interior) >= 0 && interior->fade_power > 0.0f &&
          std::fabs(interior->fade_distance) > 1e-10)
        factor = fade_factor(interior, hit->Depth, ch);
    }
    filter[ch] = static_cast<float>(filter[ch] * factor);
  }
  // With transmit at 0 as well, filter_shadow_hit then takes a texture without any pigment as
  // opaque.
  if (!got_pigment) filter[pFILTER] = 0.0f;
  // The media of the hollow interiors the shadow ray crossed to reach this hit.
  Render_Interior_Media(ray, hit, filter, 1);
}

void shadow_media(Ray* ray, Intersection* hit, Colour& colour, int at_hit) {
  // Black light also leaves the interior stack as it was.
  if (colour[pRED] < BLACK_LEVEL && colour[pGREEN] < BLACK_LEVEL && colour[pBLUE] < BLACK_LEVEL) return;
  if (Options.QualityFlags & Q_VOLUME) {
    bool all_hollow = true;
    for (int i = 0; i <= ray->Index; i++)
      if (!Interior_Is_Hollow(ray->Interiors[i])) all_hollow = false;
    if (all_hollow || (at_hit && hit->Object->Interior != nullptr)) Apply_Atmospheric_Effects(ray, hit, colour, 1);
  }
  if (!at_hit) return;
  Interior* interior = hit->Object->Interior;
  if (interior == nullptr) return;
  const int at = Find_Ray_Interior(ray, interior);
  // A crossing toggles the interior: the front of a glass ball pushes it, the back removes it, so
  // the stack fits the stretch of ray that follows.
  if (at >= 0) Remove_Ray_Interior(ray, at);
  else Push_Ray_Interior(ray, interior);
}
