#pragma once
// The one place where the upward calls of the lower layers are connected: fills every table
// of core/hooks.h (the shading and parser tables through their layers' installers, the run
// table with the engine run's own steps).  Init_Engine_Once calls it; a program that uses
// the lower layers without Render_Main (the tests, the benchmarks) calls it first.
void Install_Engine_Hooks();
