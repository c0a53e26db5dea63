/*
 * Lets the engine call its host without linking to it. The host stores plain function pointers in
 * the single global Front_End, and engine code calls the inline functions of the same names, which
 * test the pointer and pass their arguments on unchanged. Since the record starts out all null, a
 * host sets just the entries it needs. Win_Exit is the exception to the inline pattern: it is
 * defined in the source file, because it has to end the run even when no callback is set.
 */
#pragma once
// The callbacks a host supplies before Render_Main.  The engine reads this record only;
// a null entry does nothing (or returns 0).
#include "core/colour.h"

// The entries carry no context argument, so a host has to keep its own state where a plain
// function can reach it. A new entry needs its null-testing dispatcher below as well, or callers
// would have to test the pointer themselves.
struct FrontEndCallbacks {
  // Display.
  void (*Display_Init)(int width, int height);
  void (*Display_Close)();
  void (*Display_Finished)();
  void (*Display_Plot)(int x, int y, int r, int g, int b, int a);
  void (*Display_Plot_Rect)(int x1, int y1, int x2, int y2, int r, int g, int b, int a);
  // Pixel hooks for GUI extensions.
  void (*Win_Assign_Pixel)(int x, int y, Colour* colour);
  // The pixel hooks get a pointer to a colour that is not const, so a host can change the colour
  // in place and the caller sees the change.
  void (*Win_Pre_Pixel)(int x, int y, Colour* colour);
  void (*Win_Post_Pixel)(int x, int y, Colour* colour);
  // Message sinks and the status line.
  void (*Win_Banner)(const char* text);
  void (*Win_Warning)(const char* text);
  void (*Win_Render_Info)(const char* text);
  void (*Win_Status_Info)(const char* text);
  void (*Win_Debug_Info)(const char* text);
  void (*Win_Fatal)(const char* text);
  void (*Win_Statistics)(const char* text);
  void (*Win_Unofficial_Banner)();
  // Run control.
  int (*Win_System)(const char* command);
  void (*Win_Read_Default_Ini)();
  void (*Win_Render_Messages_Start)();
  void (*Win_Rerun_Begin)();
  int (*Win_Test_Abort)(int value);
  // Hands the exit code back to the host; must not return (throws EngineExit).
  void (*Win_Exit)(int code);
};

extern FrontEndCallbacks Front_End;

// Thin dispatchers so engine code reads as the callbacks' own names.
inline void Display_Init(int w, int h) { if (Front_End.Display_Init) Front_End.Display_Init(w, h); }
inline void Display_Close() { if (Front_End.Display_Close) Front_End.Display_Close(); }
inline void Display_Finished() { if (Front_End.Display_Finished) Front_End.Display_Finished(); }
// The qualified Front_End.Display_Plot names the pointer, not this function, so the shared name
// causes no recursion.
inline void Display_Plot(int x, int y, int r, int g, int b, int a) {
  if (Front_End.Display_Plot) Front_End.Display_Plot(x, y, r, g, b, a);
}
inline void Display_Plot_Rect(int x1, int y1, int x2, int y2, int r, int g, int b, int a) {
  if (Front_End.Display_Plot_Rect) Front_End.Display_Plot_Rect(x1, y1, x2, y2, r, g, b, a);
}
inline void Win_Assign_Pixel(int x, int y, Colour* c) { if (Front_End.Win_Assign_Pixel) Front_End.Win_Assign_Pixel(x, y, c); }
inline void Win_Pre_Pixel(int x, int y, Colour* c) { if (Front_End.Win_Pre_Pixel) Front_End.Win_Pre_Pixel(x, y, c); }
inline void Win_Post_Pixel(int x, int y, Colour* c) { if (Front_End.Win_Post_Pixel) Front_End.Win_Post_Pixel(x, y, c); }
inline void Win_Banner(const char* t) { if (Front_End.Win_Banner) Front_End.Win_Banner(t); }
inline void Win_Warning(const char* t) { if (Front_End.Win_Warning) Front_End.Win_Warning(t); }
inline void Win_Render_Info(const char* t) { if (Front_End.Win_Render_Info) Front_End.Win_Render_Info(t); }
inline void Win_Status_Info(const char* t) { if (Front_End.Win_Status_Info) Front_End.Win_Status_Info(t); }
inline void Win_Debug_Info(const char* t) { if (Front_End.Win_Debug_Info) Front_End.Win_Debug_Info(t); }
inline void Win_Fatal(const char* t) { if (Front_End.Win_Fatal) Front_End.Win_Fatal(t); }
inline void Win_Statistics(const char* t) { if (Front_End.Win_Statistics) Front_End.Win_Statistics(t); }
inline void Win_Unofficial_Banner() { if (Front_End.Win_Unofficial_Banner) Front_End.Win_Unofficial_Banner(); }
// Unlike Win_Test_Abort, a missing callback gives -1 here, which keeps "no host to run the
// command" apart from a callback's result of 0.
inline int Win_System(const char* cmd) { return Front_End.Win_System ? Front_End.Win_System(cmd) : -1; }
inline void Win_Read_Default_Ini() { if (Front_End.Win_Read_Default_Ini) Front_End.Win_Read_Default_Ini(); }
inline void Win_Render_Messages_Start() { if (Front_End.Win_Render_Messages_Start) Front_End.Win_Render_Messages_Start(); }
inline void Win_Rerun_Begin() { if (Front_End.Win_Rerun_Begin) Front_End.Win_Rerun_Begin(); }
inline int Win_Test_Abort(int value) { return Front_End.Win_Test_Abort ? Front_End.Win_Test_Abort(value) : 0; }
// Calls the host's callback if there is one, then throws EngineExit with the same code, so control
// does not come back to the caller even if the callback returns.
[[noreturn]] void Win_Exit(int code);
