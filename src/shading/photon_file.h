#pragma once
// The photon map file: the surface, global and media maps one after the other, each as its
// photon count (int32), its colour scale (double) and its photons (20 bytes each, in kd
// order), native little-endian.  A file may end after the surface map.

// 1 when the three maps were written to the file.
int Save_Photon_Maps(const char* name);
// 1 when the maps were read from the file (only while the maps are set up); a file that is
// short, or whose values no photon can have, gives 0.
int Load_Photon_Maps(const char* name);
