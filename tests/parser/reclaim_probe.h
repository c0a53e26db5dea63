#pragma once
// Runs a scene and reports how many tracked blocks were still alive when the run's end
// reclaimed memory: every free routine has run by then, so the count is what the engine
// forgot to free.
#include <string>
#include <vector>

#include "scene_run.h"

struct ReclaimRun {
  RenderResult result;
  long live_at_reclaim = -1;  // -1: the run never reclaimed
};

ReclaimRun Run_Scene_Counting_Blocks(const std::vector<SceneFile>& files, const std::vector<std::string>& extra = {});
// The same for a scene already written in the current folder (the files it writes stay there).
ReclaimRun Run_In_Current_Folder(const std::string& scene_name, const std::vector<std::string>& extra = {});
