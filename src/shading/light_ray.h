#pragma once
// The ray from a lit point towards a light source, shared by the point and the area lights.
#include "core/ray.h"
#include "shading/light_source.h"

// Starts the light ray at the point, pointing at the light, and gives the distance to it:
// a cylinder light is reached along its axis, at the distance measured along that axis.
inline void Light_Ray_Towards(const LightSource* light, const Vector& point, Ray* light_ray, double& distance) {
  light_ray->Origin = point;
  if (light->Light_Type == CYLINDER_SOURCE) {
    Vector axis, to_light;
    VSub(axis, light->Center, light->Points_At);
    VSub(to_light, light->Center, point);
    const double length = VLength(axis);
    distance = length > 0.0 ? VDot(to_light, axis) / length : 0.0;
    if (length > 0.0) VInverseScale(light_ray->Direction, axis, length);
    else Make_Vector(light_ray->Direction, 0, 0, 1);
  } else {
    VSub(light_ray->Direction, light->Center, point);
    distance = VLength(light_ray->Direction);
    if (distance > 0.0) VInverseScale(light_ray->Direction, light_ray->Direction, distance);
  }
}

// For a parallel light, turns the ray to the light's own direction and measures the
// distance along it (an area light's from its centre towards points_at).
inline void Make_Light_Ray_Parallel(const LightSource* light, Ray* light_ray, double& distance) {
  if (!light->Parallel) return;
  if (light->Area_Light) {
    Vector n;
    VSub(n, light->Center, light->Points_At);
    const double length = VLength(n);
    if (length > 0.0) VInverseScale(n, n, length);
    distance = VDot(n, light_ray->Direction) * distance;
    light_ray->Direction = n;
  } else {
    distance = -VDot(light->Direction, light_ray->Direction) * distance;
    VScale(light_ray->Direction, light->Direction, -1.0);
  }
}
