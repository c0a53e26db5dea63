// Placeholders for shading components that are not built yet; the change that builds a
// component deletes its entries here.
#include "core/random.h"
#include "shading/colour_maps.h"
#include "shading/light_groups.h"
#include "shading/noise.h"
#include "shading/photons.h"
#include "shading/radiosity.h"
#include "shading/shading_stacks.h"
#include "shading/trace_levels.h"

void Init_Light_Groups() {}
void Free_Light_Groups() {}
void Init_Shading_Stacks() {}
void Free_Shading_Stacks() {}
long Shading_Stacks_Size = 0;

// Ray recursion globals, until the shading core defines them.
int TraceLevel = 0;
int MaxTraceLevel = 5;
int HighestTraceLevel = 0;
double ADCBailout = 0.0;
void Init_Default_Maps() {}

void Init_Photon_Maps() {}
void Build_Photon_Maps() {}
void Free_Photon_Maps() {}

int RadiosityPretraceDone = 0;
FILE* RadiosityCacheFile = nullptr;
long RadiosityGatherCount = 0;
long RadiosityReuseCount = 0;
Colour RadiosityLevel1Sum = {};
long RadiosityLevel1Count = 0;
// No cache file can be loaded yet: every frame starts without a pretrace.
void Radiosity_Start_Frame() { RadiosityPretraceDone = 0; }
void Radiosity_End_Frame() {}

// Texture, interior, normal, pigment and glow operations used by the object framework.
// Until shading builds these records none exist, so every pointer passed here is null.
#include "shading/shading_services.h"
void Destroy_Pigment(Pigment*) {}
Tnormal* Copy_Tnormal(const Tnormal*) { return nullptr; }
void Destroy_Tnormal(Tnormal*) {}
Texture* Copy_Textures(Texture*) { return nullptr; }
void Destroy_Textures(Texture*) {}
void Transform_Textures(Texture*, const Transform*) {}
Interior* Copy_Interior(const Interior*) { return nullptr; }
void Destroy_Interior(Interior*) {}
void Transform_Interior(Interior*, const Transform*) {}
void Transform_Glow(Glow*, const Transform*) {}
int ReflectedRayFlag = 0;
int ShadowRayFlag = 0;
int PhotonPassFlag = 0;

// What the trace entry and the camera rays call of the shading.  Until shading is built a
// hit is plain white and a miss is the frame's background.
#include "core/frame.h"
#include "core/objects.h"
#include "shading/trace_services.h"
int CurrentTimeStep = 0;
int TimeStepCount = 1;
int RadiosityTraceLevel = 1;
int RadiosityPretraceFlag = 0;
double Total_Depth = 0.0;
SceneObject* PhotonTarget = nullptr;
int PhotonHitTarget = 0;
int PhotonPassThrough = 0;
void Shade_Intersection(Intersection* hit, Colour& colour, Ray*, double) {
  Make_ColourA(colour, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
  if (CurrentTimeStep == 0 && !PhotonPassFlag && hit->Object != nullptr) CurrentTimeStep = hit->Object->Time_Step;
}
void Ray_Background_Colour(Ray*, Colour& colour) {
  colour = Frame.background;
  colour[pFILTER] = 0.0f;
  colour[pTRANSM] = 1.0f;
}
void Apply_Atmospheric_Effects(Ray*, Intersection*, Colour&, int) {}
void Apply_Glows(Intersection*, Ray*, Colour&) {}
void Perturb_Normal(Vector&, Tnormal*, const Vector&, Intersection*) {}
int Interior_Is_Hollow(const Interior*) { return 0; }
