/*
 * Stores the shading subsystem's functions in the global Shading_Hooks table, through which the
 * lower layers call them by pointer. It must run before the first such call, and running it again
 * only stores the same pointers.
 */
#include "shading/shading_hooks.h"

#include "core/hooks.h"
#include "shading/colour_maps.h"
#include "shading/glow.h"
#include "shading/interior.h"
#include "shading/normal.h"
#include "shading/pigment.h"
#include "shading/texture.h"

void Install_Shading_Hooks() {
  ShadingHooks& h = Shading_Hooks;
  h.Init_Default_Maps = Init_Default_Maps;
  h.Create_Pigment = Create_Pigment;
  h.Copy_Pigment = Copy_Pigment;
  h.Destroy_Pigment = Destroy_Pigment;
  h.Compute_Pigment = Compute_Pigment;
  h.Copy_Tnormal = Copy_Tnormal;
  h.Destroy_Tnormal = Destroy_Tnormal;
  h.Copy_Textures = Copy_Textures;
  h.Destroy_Textures = Destroy_Textures;
  h.Transform_Textures = Transform_Textures;
  h.Copy_Interior = Copy_Interior;
  h.Destroy_Interior = Destroy_Interior;
  h.Transform_Interior = Transform_Interior;
  h.Transform_Glow = Transform_Glow;
}
