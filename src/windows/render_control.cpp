#include "windows/render_control.h"

#include <windows.h>

#include <process.h>

#include <exception>
#include <optional>
#include <vector>

#include "core/depth_limits.h"
#include "core/engine_exit.h"
#include "core/frontend.h"
// The engine's allocator has a MEM_FREE of its own; the system's page flag is not used here.
#undef MEM_FREE
#include "core/memory.h"
#include "core/options.h"
#include "render/render_main.h"
#include "shading/trace_levels.h"
#include "windows/arguments.h"
#include "windows/callbacks.h"
#include "windows/editor_dll.h"
#include "windows/file_types.h"
#include "windows/front_end_hooks.h"
#include "windows/help.h"
#include "windows/main_window.h"
#include "windows/menus.h"
#include "windows/message_ring.h"
#include "windows/render_animation.h"
#include "windows/render_window.h"
#include "windows/rerun_dialogs.h"
#include "windows/rerun_history.h"
#include "windows/resource_ids.h"
#include "windows/settings.h"
#include "windows/startup.h"
#include "windows/status_bar.h"
#include "windows/toolbar.h"

RenderState Render_State;
RenderSetup Render_Setup;

namespace {

// The argument vector of the render being run; argv[0] is the program's own path.
std::vector<std::string> argument_storage;
std::vector<char*> argument_vector;

HANDLE render_thread = nullptr;
int last_render_code = 0;
int start_render_depth = 0;

struct StartRenderScope {
  StartRenderScope() { start_render_depth++; }
  ~StartRenderScope() { start_render_depth--; }
};

void build_argument_vector(const std::vector<std::string>& arguments) {
  char module[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, module, sizeof module);
  argument_storage.assign(1, module);
  argument_storage.insert(argument_storage.end(), arguments.begin(), arguments.end());
  argument_vector.clear();
  for (std::string& a : argument_storage) argument_vector.push_back(a.data());
  argument_vector.push_back(nullptr);
}

int thread_priority_of(int command, int lowest) {
  static constexpr int priorities[] = {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                                       THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST};
  const int index = (command - lowest) / 5;
  if (command < lowest || (command - lowest) % 5 != 0 || index > 4) return THREAD_PRIORITY_ERROR_RETURN;
  return priorities[index];
}

int Render_Thread_Body(int argc, char** argv) {
  Options.Engine_Initialised = 0;
  Init_Engine_Once();
  RenderState& s = Render_State;
  s.exit_code = -1;
  s.rendering = 1;
  s.abort_latch = 0;
  s.start_time = Now_Seconds();
  s.paused_seconds = 0;
  s.traced_pixels = 0;
  int code = 0;
  try {
    Render_Main(argc, argv);
  } catch (const EngineExit& e) {
    code = e.code;
  } catch (const std::exception& e) {
    // Whatever the engine did not foresee ends this render, not the program.
    Message_Printf("\nInternal error: %s\n", e.what());
    code = 1;
  }
  s.exit_code = code;
  if (code != 0) {
    Message_Printf("\n");
    Message_Printf("Returned from renderer (non-zero return value)\n");
    Terminate_Render();
    Mem_Release_All();
    Options.Engine_Initialised = 0;
  } else {
    // Rerun history: the record gets its finish time and joins the history.
    Record_Render_Finish();
    Message_Printf("Returned from renderer\n");
    Rotate_Rerun_History();
    Message_Printf("Kelna finished\n");
  }
  s.end_time = Now_Seconds();
  s.rendering = 0;
  Repaint_Render_Animation();
  Show_Render_Figures(s.end_time);
  s.abort_latch = 0;
  Render_Setup.one_shot_mode = false;
  Buffer_Message(MESSAGE_BLANK_DIVIDER, "\n");
  return code;
}

unsigned __stdcall Render_Thread_Proc(void*) {
  last_render_code = Render_Thread_Body(static_cast<int>(argument_storage.size()), argument_vector.data());
  Render_State.thread_running = 0;
  return 0;
}

// Keeps the windows alive while the render thread runs.  A quit message taken here is put
// back once the thread has ended, so the program's message loop still sees it; it also
// stops the render, since the windows it reports to are going.
void pump_until_render_ends() {
  bool quit_seen = false;
  WPARAM quit_code = 0;
  while (Render_State.thread_running) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit_seen = true;
        quit_code = msg.wParam;
        Request_Quit();
        continue;
      }
      if (Main_Window == nullptr || !TranslateAcceleratorA(Main_Window, Accelerator_Table, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    // Wakes for a message, for the thread's end, or after 5 ms.
    MsgWaitForMultipleObjects(1, &render_thread, FALSE, 5, QS_ALLINPUT);
  }
  if (quit_seen) PostQuitMessage(static_cast<int>(quit_code));
}

void run_completion_action() {
  switch (Settings.Completion) {
    case CM_COMPLETION_BEEP_MESSAGE:
      MessageBeep(Settings.AlertSound);
      [[fallthrough]];
    case CM_COMPLETION_MESSAGE:
      MessageBoxA(Main_Window, "Render completed", "Message from Kelna for Windows", MB_OK | MB_ICONWARNING);
      break;
    case CM_COMPLETION_BEEP: MessageBeep(Settings.AlertSound); break;
    case CM_COMPLETION_EXIT:
      Close_Help_Files();
      if (Main_Window != nullptr) DestroyWindow(Main_Window);
      break;
    default: break;
  }
}

// The start of a rerun's argument text: its rerun file's options, continued when asked; none
// (after saying so) when the file records no scene.  The render runs in the rerun's folder.
std::optional<std::string> rerun_arguments(const RenderSetup& setup) {
  const std::string file = setup.rerun_selector == 1 ? Current_Rerun_Path() : Rerun_File_Path(setup.rerun_selector - 2);
  WritePrivateProfileStringA("Renderer", "Continue_Trace", "Off", file.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
  const std::string scene = Read_Ini_String("Renderer", "Input_File_Name", "", file);
  if (scene.empty()) {
    Message_Printf("Error : Specified rerun information not found.\n");
    return std::nullopt;
  }
  Message_Printf("%s file '%s' using rerun information.\n", setup.continue_render ? "Continuing" : "Rendering",
                 scene.c_str());
  const std::string directory = Read_Ini_String("Environment", "CurrentDirectory", "", file);
  if (!directory.empty()) {
    if (SetCurrentDirectoryA(directory.c_str())) Message_Printf("Render directory is '%s'.\n", directory.c_str());
    else Message_Printf("Cannot change to the folder '%s' of the rerun; rendering in the current folder.\n", directory.c_str());
  }
  return "\"Include_Ini=" + file + "[Renderer]\" " + (setup.continue_render ? "+c " : "");
}

}  // namespace

long long Now_Seconds() { return static_cast<long long>(std::time(nullptr)); }

bool Render_Busy() { return Render_State.rendering != 0 || render_thread != nullptr; }

bool Start_Render_Active() { return start_render_depth > 0; }

void Request_Render_Stop() {
  Render_State.paused = 0;
  Render_State.stop_requested = 1;
}

void Request_Quit() { Render_State.quit_requested = 1; }

bool Toggle_Pause() {
  const bool now_paused = Render_State.paused == 0;
  Render_State.paused = now_paused ? 1 : 0;
  Check_Menu_Item(CM_PAUSE, now_paused);
  if (Main_Window != nullptr) SetWindowTextA(Main_Window, now_paused ? "Kelna - render paused" : "Kelna for Windows");
  return now_paused;
}

void Set_Render_Priority(int command) {
  const int priority = thread_priority_of(command, CM_RENDER_PRIORITY_LOWEST);
  if (priority != THREAD_PRIORITY_ERROR_RETURN && render_thread != nullptr) SetThreadPriority(render_thread, priority);
}

void Set_Gui_Priority(int command) {
  const int priority = thread_priority_of(command, CM_GUI_PRIORITY_LOWEST);
  if (priority != THREAD_PRIORITY_ERROR_RETURN && render_thread != nullptr)
    SetThreadPriority(Gui_Thread_Handle(), priority);
}

int Last_Render_Code() { return last_render_code; }

void Use_Temporary_Command_Line(const std::string& line) {
  if (!Render_Setup.command_line_saved) {
    Render_Setup.saved_command_line = Settings.CommandLine;
    Render_Setup.command_line_saved = true;
  }
  Settings.CommandLine = line;
}

void Restore_User_Command_Line() {
  if (!Render_Setup.command_line_saved) return;
  Settings.CommandLine = Render_Setup.saved_command_line;
  Render_Setup.command_line_saved = false;
}

int Exit_Status_For(int engine_code) { return engine_code == -1 ? 130 : engine_code; }

void Start_Render(bool skip_scene_file) {
  const StartRenderScope scope;
  RenderSetup& setup = Render_Setup;
  const bool debug = Debug_Output();
  MaxTraceLevel = 5;
  Render_State.paused = 0;
  Set_Rendering_Menus(true);
  Destroy_Render_Window();
  Reset_Render_Animation();
  Section_Box_Changed();
  if (debug) Message_Printf("Input command line is '%s'\n", Settings.CommandLine.c_str());
  Start_Statistics_Recording();

  // A rerun renders what its rerun file recorded, with no preset INI or scene file.
  std::string rerun_text;
  if (setup.rerun_selector != 0) {
    const std::optional<std::string> text = rerun_arguments(setup);
    setup.rerun_selector = 0;
    setup.continue_render = false;
    if (!text) {
      Set_Rendering_Menus(false);
      return;
    }
    rerun_text = *text;
  }

  RenderRequest request;
  request.preset_ini = rerun_text.empty() ? Settings.SecondaryINIFile : std::string();
  request.preset_section = Settings.SecondaryINISection;
  request.scene_file = setup.scene_file;
  request.skip_scene_file = skip_scene_file || !rerun_text.empty();
  request.one_shot = setup.one_shot_mode;
  request.command_line = Settings.CommandLine;
  request.region = setup.one_shot_region;
  ArgumentText text = Build_Argument_Text(request);
  text.text = rerun_text + text.text;
  for (const std::string& note : text.notes) Message_Printf("%s", note.c_str());
  // A region serves one render; one the command line holds already stays known, so that it
  // is taken out of the command line before the settings are saved.
  if (text.region_used) setup.one_shot_region.clear();
  if (text.scene_added) {
    const std::string folder = Path_Directory(setup.scene_file);
    if (!folder.empty() && !SetCurrentDirectoryA(folder.c_str()))
      Message_Printf("Cannot change to the folder '%s' of the scene file; rendering in the current folder.\n",
                     folder.c_str());
  }

  if (debug) Message_Printf("Extra command string is '%s'\n", text.text.c_str());
  const SplitArguments split = Split_Arguments(text.text);
  if (split.dropped)
    Message_Printf("The command text holds more than %d arguments; the rest is not used.\n", MAX_RENDER_ARGUMENTS);
  build_argument_vector(split.arguments);
  if (debug) {
    Message_Printf("%d arguments parsed\n", static_cast<int>(split.arguments.size()));
    for (size_t i = 0; i < split.arguments.size(); i++)
      Message_Printf("  arg %d is '%s'\n", static_cast<int>(i + 1), split.arguments[i].c_str());
  }

  Render_State.stop_requested = 0;
  Render_State.quit_requested = 0;
  Reset_Title_Progress();
  Draw_Menu_Bar();
  // Editor DLL: the message tab comes to the front.
  Editor_Render_Starts();
  Layout_Message_Area(true);
  Extensions_Event(1, 0);

  Front_End = Windows_Callbacks();
  Render_State.thread_running = 1;
  unsigned thread_id = 0;
  // The stack is only reserved: a render touches the pages its scene's nesting needs.
  render_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, static_cast<unsigned>(RENDER_THREAD_STACK_SIZE),
                                                          Render_Thread_Proc, nullptr,
                                                          STACK_SIZE_PARAM_IS_A_RESERVATION, &thread_id));
  if (render_thread == nullptr) {
    Render_State.thread_running = 0;
    MessageBoxA(nullptr, "Cannot create thread for render process!", "Error", MB_OK | MB_ICONERROR);
    Set_Rendering_Menus(false);
    return;
  }
  Set_Render_Priority(Settings.RenderPriority);
  Set_Gui_Priority(Settings.GuiPriority);
  pump_until_render_ends();
  WaitForSingleObject(render_thread, INFINITE);
  CloseHandle(render_thread);
  render_thread = nullptr;
  SetThreadPriority(Gui_Thread_Handle(), THREAD_PRIORITY_NORMAL);
  // Rerun history: the Rerun menu follows the record and the history.
  Rerun_Render_Ended();

  if (Render_State.quit_requested) {
    // The program ends with this render: its status is the program's.
    Main_Quit_Code = Exit_Status_For(last_render_code);
    Close_Help_Files();
    if (Main_Window != nullptr) DestroyWindow(Main_Window);
    return;
  }
  Render_State.paused = 0;
  if (Main_Window != nullptr) SetWindowTextA(Main_Window, "Kelna for Windows");
  Set_Render_Window_Title("Render Window");
  if (Settings.AutoClose) Close_Render_Window();
  if (Main_Window_In_Tray()) Tray_Set_Tip(Main_Window, 0, "Kelna (Restore: DblClk ; Menu: Mouse2)");
  Status_Text("");
  Set_Rendering_Menus(false);
  Extensions_Event(2, last_render_code);
  // Editor DLL: back to the file after success; a parse error opens its file at the line.
  Editor_Render_Ended(last_render_code);
  if (last_render_code != 0) return;
  Layout_Message_Area(true);
  run_completion_action();
}

int Windows_Test_Abort(int value) {
  RenderState& s = Render_State;
  while (s.paused && !s.quit_requested && !s.stop_requested) {
    Sleep(100);
    Extensions_Event(8, value);
  }
  Extensions_Event(8, value);
  if (s.abort_latch) return 1;
  if (s.quit_requested || s.stop_requested) {
    s.abort_latch = 1;
    Exit_Engine(-1);
  }
  return 0;
}

void Windows_Exit(int code) {
  if (Settings.KeepMessages) Message_Printf("\n");
  Render_State.exit_code = code;
  Extensions_Event(7, code);
  throw EngineExit{code};
}
