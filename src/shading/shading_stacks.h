#pragma once
void Init_Shading_Stacks();
void Free_Shading_Stacks();
