#pragma once
// The light that reaches a surface from the light sources: direction, distance and
// attenuation of each light (spotlight and cylinder cones, fading), and the diffuse,
// phong, specular, microfacet and iridescence terms of a layer's finish.
#include "core/colour.h"
#include "core/ray_state.h"
#include "core/vector.h"

struct Finish;
struct Interior;
struct LightSource;
struct Ray;
struct SceneObject;

// 0 below a, 1 at or above b, a smooth cubic between (a tested first, so a = b is safe).
double smooth_step(double a, double b, double x);
// A spotlight's factor for the cosine between its direction and the way to the point, and
// a cylinder light's for the distance from its axis (fading left out).
double Spot_Attenuation(const LightSource* light, double cosine);
double Cylinder_Attenuation(const LightSource* light, double off_axis);
// The light's fading over a distance (1 without fade_power and fade_distance).
double Light_Fade(const LightSource* light, double distance);
// The light's factor at the point where the light ray starts (its direction towards the light).
double Attenuate_Light(const LightSource* light, const Ray* light_ray, double distance);
// The ray from the point towards the light, its length and the attenuated light colour.
void light_direction_and_attenuation(const LightSource* light, double& distance, Ray* light_ray,
                                     const Ray* eye_ray, const Vector& point, Colour& light_colour);
// As above, then the shadow test; 1 when no light arrives.
int Light_Reaching_Point(LightSource* light, double& distance, Ray* light_ray, const Ray* eye_ray,
                         const Vector& point, Colour& light_colour);
// Whether the light lights the object (light groups), and whether the object casts shadows
// for the light.
bool Light_Lights_Object(const LightSource* light, const SceneObject* object);
bool Object_Shadows_Light(const SceneObject* object, const LightSource* light);

// Adds the light of every source to result for one layer; attenuation is the layer's
// share of light that it does not let through.
void add_light_sources(const Finish& finish, const Vector& point, const Ray* eye_ray, const Vector& normal,
                       const Colour& pigment, Colour& result, double attenuation, SceneObject* object);

void diffuse_term(const Finish& finish, const Vector& light_direction, const Vector& normal, Colour& result,
                  const Colour& light_colour, const Colour& pigment, double attenuation);
void phong_term(const Finish& finish, const Vector& light_direction, const Vector& eye_direction,
                const Vector& normal, Colour& result, const Colour& light_colour, const Colour& pigment);
void specular_term(const Finish& finish, const Vector& light_direction, const Vector& eye_vector,
                   const Vector& normal, Colour& result, const Colour& light_colour, const Colour& pigment);
void microfacet_term(const Finish& finish, const Ray* light_ray, const Vector& eye_vector, const Vector& normal,
                     Colour& result, const Colour& light_colour, const Colour& pigment, const Interior* interior);
void iridescence_term(const Finish& finish, const Vector& light_direction, const Vector& normal,
                      const Vector& point, Colour& result);
// The metallic tint factor for a cosine.
double metallic_factor(double cosine);
