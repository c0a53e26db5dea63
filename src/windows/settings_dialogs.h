#pragma once
// The render settings dialog (scene file, preset INI file and section, command line) and the
// short one that shows only the command line.  Both end with 1 for Render, else 0.
#include <windows.h>

int Render_Settings_Dialog(HWND owner);
int Command_Line_Dialog(HWND owner);
