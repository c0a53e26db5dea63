#pragma once
// The light buffers: per light, per cube face, the objects that may shadow it.
void Build_Light_Buffers();
void Free_Light_Buffers();
