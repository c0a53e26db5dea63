#pragma once
// GUI-extension DLLs in the program: loaded from the settings at start-up, their menus in
// the G&UI-Extensions popup, told of renders, pixels and messages through the engine's
// callbacks, and served when they call back (state, render, stop, exit).
#include "core/frontend.h"

// Fills the program's slots for the extensions (offered files, events, menu commands and
// their help, tool commands, messages), then loads the DLLs when UseExtensions is on.
void Start_Gui_Extensions();
// Shutdown: every extension's Destroy, then its DLL is freed.
void Stop_Gui_Extensions();
// A render's callbacks: with extensions loaded, each callback first hands its arguments to
// them (events 3 to 6, pixels, plots, shell-outs).
void Add_Extension_Callbacks(FrontEndCallbacks& callbacks);
