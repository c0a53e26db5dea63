#pragma once
// The shading operations and ray-path state that the trace entry and the camera rays call.
#include "core/colour.h"
#include "core/ray_state.h"
#include "core/vector.h"

struct Interior;
struct SceneObject;
struct Intersection;
struct Ray;
struct Tnormal;

// Radiosity bounce level (1 for camera rays) and the pretrace flag.
extern int RadiosityTraceLevel;
extern int RadiosityPretraceFlag;
// Distance the current ray path has travelled.
extern double Total_Depth;
// The photon pass: the object photons are shot at (null for global photons), set when a
// photon ray reaches it, and set while the photon passes through a pass-through object.
extern SceneObject* PhotonTarget;
extern int PhotonHitTarget;
extern int PhotonPassThrough;
// 0 for a photon that may be stored where it lands (reset for every photon shot).
extern int PhotonSpecular;

// The colour seen along the ray at the hit.  Sets CurrentTimeStep to the hit object's time
// step when none is current and no photons are shot.
void Shade_Intersection(Intersection* hit, Colour& colour, Ray* ray, double weight);
// The colour of a ray that leaves the scene.
void Ray_Background_Colour(Ray* ray, Colour& colour);
// Rainbows, atmospheric media and fog along the ray up to the hit depth.
void Apply_Atmospheric_Effects(Ray* ray, Intersection* hit, Colour& colour, int light_ray);
// The light of every glow along the ray up to the hit depth.
void Apply_Glows(Intersection* hit, Ray* ray, Colour& colour);
// Bends the unit vector by the normal pattern at the point.
void Perturb_Normal(Vector& v, Tnormal* tnormal, const Vector& point, Intersection* scratch);
// The interior's hollow flag.
int Interior_Is_Hollow(const Interior* interior);
