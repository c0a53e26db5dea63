#pragma once
void Init_Shading_Stacks();
void Free_Shading_Stacks();

// Total size of the shading stacks of the frame, in bytes (printed by the statistics).
extern long Shading_Stacks_Size;
