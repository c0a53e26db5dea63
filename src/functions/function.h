#pragma once
void Destroy_All_Functions();

// Farthest depth an isosurface searches; the trace sets it around every nearest-hit search.
extern double IsosurfaceDepthLimit;
