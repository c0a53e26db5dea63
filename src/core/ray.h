#pragma once
// A ray with the stack of interiors it is currently inside, outermost first.  The stack is
// a fixed array in the ray, so rays are plain values that allocate nothing.
#include "core/vector.h"

struct Interior;

constexpr int MAX_CONTAINING_OBJECTS = 100;

// Depths a trace returns besides a hit's: the ray was cut off (trace level or weight), or
// it left the scene.
constexpr double DEPTH_CUT_OFF = 2e10;
constexpr double DEPTH_MISS = 1e10;

struct Ray {
  Vector Origin;
  Vector Direction;
  int Index;  // innermost containing interior; -1 when inside nothing
  Interior* Interiors[MAX_CONTAINING_OBJECTS];
};

void Reset_Ray_Interiors(Ray* ray);
// Copies only the entries in use.
void Copy_Ray_Interiors(Ray* destination, const Ray* source);
void Push_Ray_Interior(Ray* ray, Interior* interior);
// Removes the entry at position, moving later entries down.  A position that holds no
// entry is an exit without an entry and stops the render.
void Remove_Ray_Interior(Ray* ray, int position);
// Position of the first entry equal to interior, or -1.
int Find_Ray_Interior(const Ray* ray, const Interior* interior);
