#pragma once
// The photon maps of a frame (the settings are core/frame_settings.h).
#include "core/frame_settings.h"

void Init_Photon_Maps();
void Build_Photon_Maps();
void Free_Photon_Maps();
