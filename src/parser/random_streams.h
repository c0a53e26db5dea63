#pragma once
// Random-number streams of the scene language (seed/rand).
void Init_Random_Streams();
void Free_Random_Streams();
