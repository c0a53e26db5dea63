// Placeholders for shading components that are not built yet; the change that builds a
// component deletes its entries here.
#include "core/random.h"
#include "shading/noise.h"
#include "shading/photons.h"
#include "shading/radiosity.h"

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

// What the trace entry and the camera rays call of the shading that is not built yet.
#include "core/frame.h"
#include "core/objects.h"
#include "shading/trace_services.h"
int TimeStepCount = 1;
int RadiosityTraceLevel = 1;
int RadiosityPretraceFlag = 0;
SceneObject* PhotonTarget = nullptr;
int PhotonHitTarget = 0;
int PhotonPassThrough = 0;
