#pragma once
// The small animation on the toolbar that moves while a render runs: the frames of a strip,
// each wiping in from the top one row every 100 ms.
#include <windows.h>

HWND Create_Render_Animation(HWND parent);
// Every render starts the animation from its first row.
void Reset_Render_Animation();
// The band shows the idle picture again (after a render).
void Repaint_Render_Animation();
