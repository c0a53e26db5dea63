// Placeholders for shading components that are not built yet; the change that builds a
// component deletes its entries here.
#include "core/objects.h"
#include "shading/photons.h"
#include "shading/trace_services.h"

// Photons: no map is ever built, so no ray is a photon and nothing is a photon target.
void Init_Photon_Maps() {}
void Build_Photon_Maps() {}
void Free_Photon_Maps() {}
SceneObject* PhotonTarget = nullptr;
int PhotonHitTarget = 0;
int PhotonPassThrough = 0;
