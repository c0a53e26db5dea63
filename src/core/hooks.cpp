#include "core/hooks.h"

// Constant-initialised to null: filled before any render by Install_Engine_Hooks.
ShadingHooks Shading_Hooks = {};
SceneInputHooks Scene_Input_Hooks = {};
RunHooks Run_Hooks = {};
