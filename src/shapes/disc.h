#pragma once
// A flat disc with an optional concentric hole, given by a centre, a normal and radii.  It
// lies in the plane z = 0 of a local frame around the origin, which its own transform maps
// to the world without scaling, so the radii stay in world units.  For the inside test it
// stands for the whole half-space behind it.
#include "core/objects.h"

struct Ray;

struct Disc : SceneObject {
  Transform* Trans;  // local frame to world; always present
  Vector Center;     // as the statement gave it
  Vector Normal;     // unit world normal, kept up to date by the transformations
  double iradius2;   // square of the hole radius (0: no hole)
  double oradius2;   // square of the outer radius
};

extern const ObjectMethods Disc_Methods;

// The world depth at which the ray meets the disc, within 0.001 to 1e7; 0 when it does not.
// Counted on the "Disc" line.
int intersect_disc(const Ray* ray, const Disc* disc, double* depth);

int All_Disc_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Disc(const Vector& point, SceneObject* object);
void Disc_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Disc(SceneObject* object);
void Translate_Disc(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Disc(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Disc(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Disc(SceneObject* object, const Transform* t);
void Destroy_Disc(SceneObject* object);

// Builds Trans from Center and Normal, then the box.
void Compute_Disc(Disc* disc);
void Compute_Disc_BBox(Disc* disc);
Disc* Create_Disc();
