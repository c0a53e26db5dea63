#pragma once
// Shadows of area lights: a grid of point lights over the parallelogram of the light's two
// axes, shadow-tested at the corners of a region and split into quadrants while the region
// is larger than a cell and either the minimum splitting depth is not reached or its
// corners differ.  Every sample is kept in the light's grid, so neighbouring regions share
// their corner samples.
#include "core/colour.h"
#include "core/vector.h"

struct LightSource;
struct Ray;

// Filters colour in place by the light's samples between the grid bounds.  The outermost
// call passes 0 for the four bounds and the level and covers the whole grid.
void area_light_shadow(LightSource* light, double& distance, Ray* light_ray, const Ray* eye_ray, const Vector& point,
                       Colour& colour, int u_lo, int v_lo, int u_hi, int v_hi, int level);

// The ray from the point towards the light's current centre and its length.
void area_light_ray(const LightSource* light, double& distance, Ray* light_ray, const Ray* eye_ray,
                    const Vector& point);
