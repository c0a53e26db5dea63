#pragma once
// The callbacks through which the engine reports to the Windows program; all of them run on
// the render thread.
#include "core/frontend.h"

FrontEndCallbacks Windows_Callbacks();

// Resets the progress shown in the main window's title (before a render).
void Reset_Title_Progress();

// Runs a shell-out command and waits for it, keeping the render thread's messages moving;
// refused under /NOEXEC.  Returns the command's exit code (see the body for the others).
int Windows_System(const char* command);
