#include "core/ray.h"

#include "core/messages.h"

void Reset_Ray_Interiors(Ray* ray) { ray->Index = -1; }

void Copy_Ray_Interiors(Ray* destination, const Ray* source) {
  const int index = source->Index;
  if (index >= MAX_CONTAINING_OBJECTS || index < -1) Fatal_Error("ERROR - Containing Index too high.\n");
  destination->Index = index;
  for (int i = 0; i <= index; i++) destination->Interiors[i] = source->Interiors[i];
}

void Push_Ray_Interior(Ray* ray, Interior* interior) {
  // Checked before the store, so the array is never written past its end.
  if (ray->Index + 1 >= MAX_CONTAINING_OBJECTS) Fatal_Error("Too many nested refracting objects.");
  ray->Interiors[++ray->Index] = interior;
}

void Remove_Ray_Interior(Ray* ray, int position) {
  // Removing from an empty stack, or an entry the ray is not in, is an exit without an entry.
  if (position < 0 || position > ray->Index) Fatal_Error("Too many exits from refractions.");
  for (int i = position; i < ray->Index; i++) ray->Interiors[i] = ray->Interiors[i + 1];
  ray->Index--;
}

int Find_Ray_Interior(const Ray* ray, const Interior* interior) {
  for (int i = 0; i <= ray->Index; i++)
    if (ray->Interiors[i] == interior) return i;
  return -1;
}
