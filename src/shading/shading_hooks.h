#pragma once
// Fills the table of shading operations the lower layers call (core/hooks.h).
void Install_Shading_Hooks();
