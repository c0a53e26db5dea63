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
void Radiosity_Start_Frame() {}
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
