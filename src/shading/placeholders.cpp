// Placeholders for shading components that are not built yet; the change that builds a
// component deletes its entries here.
#include "core/random.h"
#include "shading/colour_maps.h"
#include "shading/light_groups.h"
#include "shading/noise.h"
#include "shading/photons.h"
#include "shading/radiosity.h"
#include "shading/shading_stacks.h"

void Init_Light_Groups() {}
void Free_Light_Groups() {}
void Init_Shading_Stacks() {}
void Free_Shading_Stacks() {}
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
