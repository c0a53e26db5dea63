#pragma once
// The built-in demonstration: its scene and INI file written to the temporary folder,
// rendered once with the user's own settings set aside, then removed.
// /DEMO: renders it, says so, and closes the main window.
void Run_Demo_At_Start_Up();
// Command 2025: the short settings dialog first; false when the files cannot be written.
bool Run_Demo_From_Menu();
