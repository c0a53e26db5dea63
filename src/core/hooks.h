#pragma once
// Calls that go up the stack of layers.  A layer never includes a layer above it; where it
// must call one at run time it calls through these tables, which the higher layers fill.
// Each table has one filler, Install_<layer>_Hooks in <layer>/<layer>_hooks.cpp, and
// Install_Engine_Hooks (render/engine_hooks.h) runs them all from Init_Engine_Once, before
// anything of a render runs.
#include "core/colour.h"
#include "core/vector.h"

struct Glow;
struct Interior;
struct Intersection;
struct Pigment;
struct Texture;
struct Tnormal;
struct Transform;

// Shading operations on the records the lower layers hold but do not know: the object
// framework's textures, interiors and glows, the camera's normal, the blend maps'
// payloads, the element textures of blobs, isoblobs and meshes, the pigments of the
// post-processing effects and of the function library, and the default colour maps the
// option reset makes ready.  Filled by Install_Shading_Hooks.
struct ShadingHooks {
  void (*Init_Default_Maps)();
  Pigment* (*Create_Pigment)();
  Pigment* (*Copy_Pigment)(const Pigment* pigment);
  void (*Destroy_Pigment)(Pigment* pigment);
  int (*Compute_Pigment)(Colour& colour, const Pigment* pigment, const Vector& point, const Intersection* hit);
  Tnormal* (*Copy_Tnormal)(const Tnormal* tnormal);
  void (*Destroy_Tnormal)(Tnormal* tnormal);
  Texture* (*Copy_Textures)(Texture* textures);
  void (*Destroy_Textures)(Texture* textures);
  void (*Transform_Textures)(Texture* textures, const Transform* transform);
  Interior* (*Copy_Interior)(const Interior* interior);
  void (*Destroy_Interior)(Interior* interior);
  void (*Transform_Interior)(Interior* interior, const Transform* transform);
  void (*Transform_Glow)(Glow* glow, const Transform* transform);
};
extern ShadingHooks Shading_Hooks;

// What the messages need of the scene input: the echo of the last lines read with the
// error position, and closing every scene, include and user file.  Filled by
// Install_Parser_Hooks.
struct SceneInputHooks {
  void (*Where_Error)();
  void (*Close_Scene_Input)(int final);
};
extern SceneInputHooks Scene_Input_Hooks;

// The engine run's steps that core's exit and abort paths take: the end-of-render cleanup
// and the statistics of the frame a stop interrupts.  Filled by Install_Render_Hooks.
struct RunHooks {
  void (*Terminate_Render)();
  void (*Print_Frame_Statistics)();
};
extern RunHooks Run_Hooks;

// Null-safe calls of the scene-input and run hooks (the paths that take them may run
// before a render installed anything, in a program that only parses).
inline void Where_Error_Hook() { if (Scene_Input_Hooks.Where_Error) Scene_Input_Hooks.Where_Error(); }
inline void Close_Scene_Input_Hook(int final) {
  if (Scene_Input_Hooks.Close_Scene_Input) Scene_Input_Hooks.Close_Scene_Input(final);
}
inline void Terminate_Render_Hook() { if (Run_Hooks.Terminate_Render) Run_Hooks.Terminate_Render(); }
inline void Print_Frame_Statistics_Hook() { if (Run_Hooks.Print_Frame_Statistics) Run_Hooks.Print_Frame_Statistics(); }
