#pragma once
// The photon maps of a frame (the settings are core/frame_settings.h).
#include "core/frame_settings.h"

// The photon pass of a frame: the maps are set up, then filled (loaded from the photon map
// file or shot from the lights).  The release also switches photons off and accepts being
// called when nothing was set up.
void Init_Photon_Maps();
void Build_Photon_Maps();
void Free_Photon_Maps();
