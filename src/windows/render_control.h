#pragma once
// Every render is one run of the engine on a thread of its own.  Start_Render (GUI thread)
// builds the argument text from the front end's state, starts the render thread and keeps
// the windows alive until it ends; the engine's never-returning exits come back to the
// thread's body as the engine-exit exception.
#include <atomic>
#include <ctime>
#include <string>

// What the two threads share.  The GUI thread writes the requests, the render thread the
// run's state; each only reads the other's.
struct RenderState {
  std::atomic<int> rendering{0};       // from just before the engine starts until it has unwound
  std::atomic<int> thread_running{0};  // Start_Render pumps messages while it is set
  std::atomic<int> stop_requested{0};
  std::atomic<int> quit_requested{0};  // the program closes once the render has ended
  std::atomic<int> paused{0};
  std::atomic<int> abort_latch{0};     // the engine is already leaving: no second exit
  std::atomic<int> exit_code{-1};
  std::atomic<long long> start_time{0};
  std::atomic<long long> end_time{0};
  std::atomic<int> paused_seconds{0};
  std::atomic<unsigned> traced_pixels{0};
};
extern RenderState Render_State;

// Front-end state a render is built from (GUI thread only).
struct RenderSetup {
  std::string scene_file;           // what a plain render renders
  std::string one_shot_region;      // " +sc%f +sr%f +ec%f +er%f" for the next render only
  std::string saved_command_line;   // the user's command line while a temporary one stands in
  bool command_line_saved = false;
  bool one_shot_mode = false;       // add no preset INI or scene file, print none of the notes
  bool skip_default_ini = false;    // the default INI files are not read
  bool demo_running = false;        // the built-in demo renders: no rerun record is kept
  int exit_after_renders = 0;       // /EXIT: the program closes after the command-line render
  int rerun_selector = 0;           // 0 none, 1 CURRENT.INI, n >= 2 the numbered rerun file n - 2
  bool continue_render = false;     // the rerun continues an interrupted render ("+c ")
};
extern RenderSetup Render_Setup;

// A command line that stands in for the user's during one render, and the user's again.
void Use_Temporary_Command_Line(const std::string& line);
void Restore_User_Command_Line();

// GUI thread only.  skip_scene_file: the command line already names what to render.
void Start_Render(bool skip_scene_file);

// A render runs, or its thread still exists: commands that start renders refuse.
bool Render_Busy();
// Start_Render has not returned yet (its completion box may still be open): nothing that
// starts renders on its own (the file queue, messages from other programs) starts one.
bool Start_Render_Active();
// The stop command: clears pause and asks the engine to stop at its next test.
void Request_Render_Stop();
// The pause command; returns the new state.
bool Toggle_Pause();
// Quit requested by the user or a refused shell-out: the render stops and the program closes.
void Request_Quit();

// Priority commands (lowest .. highest) for the render thread and the GUI thread.
void Set_Render_Priority(int command);
void Set_Gui_Priority(int command);

// The engine's cooperative pause and stop test; leaves through Exit_Engine when stopped.
int Windows_Test_Abort(int value);
// The engine's exit: hands the code back to the render thread's body.
[[noreturn]] void Windows_Exit(int code);

// The last render's engine code (0, 1, 2 or -1), and the process status that stands for it.
int Last_Render_Code();
int Exit_Status_For(int engine_code);

// Seconds since 1970.
long long Now_Seconds();
