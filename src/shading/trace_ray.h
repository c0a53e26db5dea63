#pragma once
// The trace of one ray through the scene: its nearest hit (through the bounding tree or the
// object list), the shading there, and the atmosphere and glows along it.  Reflected,
// refracted and gathered rays start here; so do the camera rays of the render loop, which
// may bring their own search of the nearest hit.
#include "core/colour.h"

struct Intersection;
struct Ray;
struct SceneObject;

// One ray: its colour, and the depth of the nearest hit.  Averages over the motion-blur
// time steps when the first trace met a motion-blur copy.
double Trace_Ray(Ray* ray, Colour& colour, double weight, Intersection* hit);
// One trace without time-step averaging.
double Trace_Ray_Once(Ray* ray, Colour& colour, double weight, Intersection* hit);

// A search of the nearest hit of a camera ray other than the bounding tree's (the vista
// buffer), given the column of the ray's pixel; true when it found a hit nearer than best.
using Hit_Search = bool (*)(const Ray* ray, int column, Intersection* best);
// As Trace_Ray, with every trace of the ray (one per time step) searched by search.
double Trace_Ray_Searched(Ray* ray, Colour& colour, double weight, Intersection* hit, Hit_Search search, int column);

// True when the object is the tree or lies inside it, through compound objects' children.
int object_in_tree(const SceneObject* object, const SceneObject* tree);
