#pragma once
// Start-up and shutdown of KLENGINE.EXE: the home folder from the registry and the paths
// below it, the program's own switches, a second instance handing its command line to the
// first, the windows, the banner, a render asked for on the command line, the message loop.
#include <windows.h>

#include <string>

#include "core/messages.h"
#include "windows/command_line.h"

// Paths derived from the home folder H (upper-cased, ending with a backslash).
struct FrontEndPaths {
  std::string home;
  std::string front_end_ini;  // H INI\KLENGINE.INI
  std::string engine_ini;     // H RENDERER\KELNA.INI
  std::string program_folder; // where KLENGINE.EXE lies
};
extern FrontEndPaths Paths;

// The switches the program was started with (a hand-over can add NOEXEC, never take it away).
extern CommandLineSwitches Switches;

// Start-up has finished making the windows and printing the banner: from now on commands
// and hand-overs may start renders (other programs can post to the main window earlier).
bool Front_End_Started();

// The About command: the splash, owned by the main window, until a click or a key opens the
// About dialog (which ends the sequence).
void Start_About_Sequence();
void End_About_Sequence();

// Verbose front-end diagnostics: the Debug setting or /DEBUG.
bool Debug_Output();
// A line for the debug log (c:\kelna.dbg under /DEBUG); nothing without it.
void Debug_Log_Printf(const char* format, ...) KLN_PRINTF(1, 2);
// A real handle of the GUI thread, for its priority.
HANDLE Gui_Thread_Handle();

// A second instance's command line, received by the first; the render it asks for starts
// from the main window's queue, not inside the sender's call.
bool Accept_Handover(const COPYDATASTRUCT* data);
// The hand-over message 2024: the oldest command line handed over (none: an empty one),
// and the second instance's demo count.
void Run_Pending_Handover(int demo_count);

// Makes Windows start the program again at the next log-on (the session ends while it runs).
void Register_Run_Once();
