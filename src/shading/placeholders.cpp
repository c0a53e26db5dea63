// Placeholders for shading components that are not built yet; the change that builds a
// component deletes its entries here.
#include "core/random.h"
#include "shading/noise.h"
#include "shading/photons.h"

void Init_Photon_Maps() {}
void Build_Photon_Maps() {}
void Free_Photon_Maps() {}


// What the trace entry and the camera rays call of the shading that is not built yet.
#include "core/frame.h"
#include "core/objects.h"
#include "shading/trace_services.h"
int TimeStepCount = 1;
SceneObject* PhotonTarget = nullptr;
int PhotonHitTarget = 0;
int PhotonPassThrough = 0;
