#pragma once
// The last step of the shapes' All_Intersections: a depth they keep becomes a hit on the
// stack unless the object's clipping list removes the point there.
#include "core/objects.h"
#include "core/ray.h"

// Pushes the hit at the depth along the ray; returns whether it was pushed.
inline int Push_Clipped_Hit(SceneObject* object, const Ray* ray, double depth, Istack* stack) {
  Vector point;
  VAddScaled(point, ray->Origin, depth, ray->Direction);
  if (!Point_In_Clip_List(point, object->Clip)) return 0;
  Intersection& entry = stack->Entries[stack->Top];
  entry.Depth = depth;
  entry.IPoint = point;
  entry.Object = object;
  Push_Intersection(stack);
  return 1;
}
