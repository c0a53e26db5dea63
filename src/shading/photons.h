#pragma once
// Photon settings of the scene (global_settings photons block), reset every frame.
struct PhotonSettings {
  int photons_on;  // photons are shot for this frame
};

void Init_Photon_Maps();
void Build_Photon_Maps();
void Free_Photon_Maps();
