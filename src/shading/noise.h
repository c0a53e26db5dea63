#pragma once
// Solid noise and turbulence.
void Init_Noise();
void Free_Noise();
