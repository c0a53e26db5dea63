#pragma once
// Every user action ends here as a command number.
#include <windows.h>

// Returns 1 when the command was handled, 0 to let the window's default procedure see it.
int Handle_Command(int command, LPARAM parameter);
