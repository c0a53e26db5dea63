#pragma once
// Runs a scene text through the real engine in this process.
#include <string>
#include <vector>

#include "scene_host.h"

struct SceneFile {
  std::string name;
  std::string text;
};

// Writes the files into a fresh temporary folder, then renders the first one (the scene)
// with output to a file off.  Extra arguments follow the scene's.
RenderResult Run_Scene(const std::vector<SceneFile>& files, const std::vector<std::string>& extra = {});
RenderResult Run_Scene_Text(const std::string& text);
// Renders a scene name that no file has.
RenderResult Run_Missing_Scene(const std::string& name);

// When above 0, the run is stopped at that call of the abort test (as Ctrl-C would).
extern long Stop_At_Abort_Test;
// Calls of the abort test in the last run.
extern long Last_Abort_Test_Calls;

// The message every scene without objects ends with.
inline const char* const NO_OBJECTS = "No objects or glows in scene.";
