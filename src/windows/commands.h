#pragma once
// Every user action ends here as a command number: menus, toolbars, accelerators, popups.
#include <windows.h>

// Returns 1 when the command was handled, 0 to let the window's default procedure see it.
// The parameter is the command message's second one (the toolbar's handle for its clicks).
int Handle_Command(int command, LPARAM parameter);

