#pragma once
// The truncated cone and the cylinder, optionally capped: one record intersected in a local
// frame where the shape stands on the z axis -- the cylinder x^2 + y^2 = 1 for 0 <= z <= 1,
// the cone x^2 + y^2 = z^2 for Dist <= z <= 1 with its tip at the origin.  Its own
// transform maps that frame to the world.  Hits keep their face in I1.
#include "core/objects.h"

struct Ray;

struct Cone : SceneObject {
  Transform* Trans;    // local frame to world; always present
  Vector Base;         // end with the larger radius (cylinder: the first point)
  Vector Apex;         // end with the smaller radius (cylinder: the second point)
  double Base_Radius;  // radius at Base
  double Apex_Radius;  // radius at Apex (equal to Base_Radius for a cylinder)
  double Dist;         // local z of the cap at Apex: 0 for a cylinder
};

// Faces of a hit (Intersection::I1).
enum : int32_t { CONE_APEX_CAP = 1, CONE_BASE_CAP = 2, CONE_SIDE = 3 };

extern const ObjectMethods Cone_Methods;

// One candidate hit of intersect_cone.
struct Cone_Hit {
  double Depth;  // world depth
  int Face;
};
constexpr int MAX_CONE_HITS = 4;

// The candidate hits of a ray (at most MAX_CONE_HITS): side hits first, then the base cap,
// then the apex cap.  Counted on the "Cone/Cylinder" line.
int intersect_cone(const Ray* ray, const Cone* cone, Cone_Hit* hits);

int All_Cone_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Cone(const Vector& point, SceneObject* object);
void Cone_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Cone(SceneObject* object);
void Translate_Cone(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Cone(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Cone(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Cone(SceneObject* object, const Transform* t);
void Destroy_Cone(SceneObject* object);

// Build Trans and Dist from the end points and radii; coinciding end points are fatal.
void Compute_Cone_Data(Cone* cone);
void Compute_Cylinder_Data(Cone* cone);
void Compute_Cone_BBox(Cone* cone);
Cone* Create_Cone();
Cone* Create_Cylinder();
