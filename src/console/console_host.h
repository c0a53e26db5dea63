#pragma once
// The console host: supplies the front-end callbacks on a terminal and runs one render.
#include <string>

#include "core/frontend.h"

// The callbacks of the console program (all text to standard error).
FrontEndCallbacks Console_Callbacks();

// Runs the engine once with these arguments, on a render thread whose stack holds its deepest
// nesting (RENDER_THREAD_STACK_SIZE), and returns its exit code (0, 1, 2 or -1).
int Run_Render(const FrontEndCallbacks& callbacks, int argc, char** argv);

// The one line the status text shows: empty for texts that are not shown (3 characters or
// less, or starting with a blank); line breaks removed; progress gets its percentage.
std::string Format_Status_Line(const char* text);

// The process exit status for an engine code: -1 (stop requested) becomes 130.
int Exit_Status_For(int engine_code);

// Runs a command through the platform shell; a command killed by a signal gives 128 + signal.
int Console_System(const char* command);

// The stop request that Ctrl-C sets; Console_Test_Abort ends the render when it is set.
void Request_Stop();
void Clear_Stop_Request();
int Console_Test_Abort(int value);

// Reads the user's kelna.ini from the configuration folder, then "kelna.ini" when KLNINI is unset.
void Console_Read_Default_Ini();

// Ctrl-C and SIGTERM set the stop request.
void Install_Stop_Handler();
