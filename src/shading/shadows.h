#pragma once
// How much of a light's colour reaches a point: the ray towards the light meets the objects
// in between, opaque ones block it, transparent ones tint it by their textures and fade it
// by their interiors.  Every light remembers the last opaque object that blocked it.
#include "core/colour.h"
#include "core/vector.h"

struct Intersection;
struct Istack;
struct LightSource;
struct Ray;
struct Texture;

// Photon flags of the light being tested (read by the filter of a hit).
extern int PhotonLightFlags;

// Filters light_colour in place by everything between the point and the light.
void Shadow_Test(LightSource* light, double distance, const Ray* light_ray, const Ray* eye_ray,
                 const Vector& point, Colour& light_colour);
// The shadow ray, repeated at every motion-blur time step when the first one met a
// motion-blur copy; colour and remaining distance are the average.
void shadow_samples(LightSource* light, double& distance, Ray* ray, Colour& colour);
// One shadow ray through the cached blocker, then the bounding tree or the object list.
void shadow_ray(LightSource* light, double& distance, Ray* ray, Colour& colour);
// Filters the light colour by one hit.
void filter_shadow_hit(Intersection* hit, Ray* ray, Colour& colour);
// Filters and tells whether the light is now blocked (the rest of the stack is dropped).
int shadow_hit_blocks(Intersection* hit, Ray* ray, Colour& colour, Istack* stack);
// The filter colour of one plain texture on a shadow ray.
void shadow_texture_filter(Colour& filter, const Texture* layers, const Vector& point, const Vector& normal,
                           Ray* ray, Intersection* hit);
// Atmosphere along a shadow ray and, at a hit, the ray's interior stack for what lies beyond.
void shadow_media(Ray* ray, Intersection* hit, Colour& colour, int at_hit);
