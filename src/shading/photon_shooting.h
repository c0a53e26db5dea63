#pragma once
// Photon shooting: before a frame is traced, photons leave every light in rings of
// directions aimed at each photon target's bounding sphere (and, for global lights, over
// the whole sphere), and follow the scene through the ordinary trace with the photon pass
// flag set.  Where they land, the photon texture path stores them with the energy rules
// below.
#include "core/colour.h"
#include "core/vector.h"

struct LightSource;
struct Ray;
struct SceneObject;

// State of the photon being traced.
extern LightSource* Photon_Light;  // the light shooting
extern double PhotonDistance;      // distance travelled from the light
extern double PhotonWidth;         // angular spacing of the photons of this light and target
extern Colour PhotonFilter;        // the layers' transmittance handed to the photon refraction

// Shoots at the target (null: in all directions).  In counting mode nothing is traced and
// the estimated number of photons is added to count.
void Shoot_Photons(SceneObject* target, LightSource* light, bool counting, double& count);
// Shoots at every photon target of the list, searching CSG objects that are not targets.
void shoot_at_targets(SceneObject* objects, LightSource* light, bool counting, double& count);

// A photon landed on a surface (the surface map while shooting at a target, else the global
// map), or in media at distance x along the ray (the media map).
void Add_Surface_Photon(const Vector& point, const Ray* ray, const Colour& colour);
void Add_Media_Photon(const Vector& point, const Ray* ray, const Colour& colour, double x);

// Turns the ray into direction entry k of the radiosity table around d, kept on the side of
// the normal.
void Photon_Bounce_Direction(Ray* ray, const Vector& d, const Vector& normal, int k);

// Ends the photon pass wherever it stopped: the trace limits return and nothing is current.
void End_Photon_Pass();
