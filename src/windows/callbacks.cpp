#include "windows/callbacks.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/options.h"
#include "windows/display_bitmap.h"
#include "windows/file_types.h"
#include "windows/gui_extensions.h"
#include "windows/main_window.h"
#include "windows/message_ring.h"
#include "windows/render_progress.h"
#include "windows/render_control.h"
#include "windows/resource_ids.h"
#include "windows/rerun_history.h"
#include "windows/settings.h"
#include "windows/startup.h"
#include "windows/status_bar.h"

namespace {

// Title progress: the line last shown and the timer tick at which the title last changed.
int title_line = -1;
int title_tick = -1;
// The output file's name is recorded once per render, at its first pixel.
std::atomic<int> last_render_pending{0};

std::string absolute_path(const char* name) {
  if (name == nullptr || name[0] == '\0') return {};
  char full[MAX_PATH * 2];
  const DWORD n = GetFullPathNameA(name, sizeof full, full, nullptr);
  return n > 0 && n < sizeof full ? std::string(full, n) : std::string(name);
}

void write_last_render_names() {
  const std::string& ini = Paths.front_end_ini;
  Write_Ini_String("LastRender", "HistogramFile", absolute_path(Options.Histogram_Name), ini);
  Write_Ini_String("LastRender", "OutputFile", Options.Full_Output_Path, ini);
}

void pre_pixel(int x, int y, Colour*) {
  if (last_render_pending.exchange(0)) write_last_render_names();
  if (y == -1) {
    title_line = -1;
    title_tick = -1;
    return;
  }
  (void)x;
  if (y == title_line) return;
  title_line = y;
  const int tick = Timer_Ticks.load();
  if (tick == title_tick) return;
  title_tick = tick;
  // While paused the title says so.
  if (Render_State.paused) return;
  const int first = Options.First_Line;
  const int end = Options.Last_Line;  // exclusive
  if (Main_Window == nullptr || end <= first) return;
  char title[MAX_PATH + 64];
  if (IsIconic(Main_Window)) {
    std::snprintf(title, sizeof title, "Kelna [Rendering %d%%]", Progress_Percentage(y, first, end));
  } else {
    // The file the engine is rendering, which a command line may have named.
    const std::string name = Path_File_Name(Options.Input_File_Name);
    std::snprintf(title, sizeof title, "%s:line %d (of %d)", name.c_str(), y - first + 1, end - first);
  }
  SetWindowTextA(Main_Window, title);
}

void post_pixel(int, int, Colour*) { Render_State.traced_pixels++; }

void sink_banner(const char* text) { Buffer_Message(MESSAGE_BANNER, text); }
void sink_warning(const char* text) { Buffer_Message(MESSAGE_WARNING, text); }
void sink_render(const char* text) { Buffer_Message(MESSAGE_RENDER, text); }
void sink_debug(const char* text) { Buffer_Message(MESSAGE_DEBUG, text); }
void sink_fatal(const char* text) { Buffer_Message(MESSAGE_FATAL, text); }
void sink_statistics(const char* text) { Buffer_Message(MESSAGE_STATISTICS, text); }

void status_info(const char* text) {
  if (std::strlen(text) <= 3 || text[0] == ' ') return;
  // Control characters (the engine's line breaks) do not belong on a status bar.
  std::string clean;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
    if (*p >= 32) clean += static_cast<char>(*p);
  Status_Text(clean.c_str());
}

void render_messages_start() {
  if (!Settings.KeepMessages) Clear_Messages();
}

void unofficial_banner() {
  Message_Printf("This is an unofficial build of Kelna for Windows; its makers do not support it.\n");
}

void read_default_ini() {
  if (Render_Setup.skip_default_ini) return;
  Read_INI_File(Paths.engine_ini.c_str());
  if (std::getenv("KLNINI") == nullptr) Read_INI_File("kelna.ini");
}

void rerun_begin() {
  // Rerun history: this render's record and the names of [LastRender].
  Begin_Rerun_Record();
  last_render_pending = 1;
}

void display_init(int width, int height) {
  if (Main_Window == nullptr ||
      SendMessageA(Main_Window, WM_KLN_OPEN_DISPLAY, static_cast<WPARAM>(width), static_cast<LPARAM>(height)) != 0)
    Exit_Engine(-1);
  Plot_Display_Pixel(-1, -1, 0, 0, 0);
}

void display_finished() { Repaint_Display(); }

void display_close() {}

void display_plot(int x, int y, int r, int g, int b, int) { Plot_Display_Pixel(x, y, r, g, b); }

void display_plot_rect(int x1, int y1, int x2, int y2, int r, int g, int b, int) {
  Plot_Display_Rect(x1, y1, x2, y2, r, g, b);
}

void print_line_divider() { Buffer_Message(MESSAGE_LINE_DIVIDER, "\n"); }

// The halt question while a shell-out runs and a stop or quit is requested.  Returns false
// when the user chose to go on waiting.
bool ask_to_halt(HANDLE process) {
  const char* caption = Render_State.quit_requested ? "Exit Kelna" : "Stop rendering";
  const int answer = MessageBoxA(
      Main_Window,
      "Kelna is running an external application. Do you want to halt this application ?\n\n"
      "If you specify YES this application will be terminated, but note that this could lead\n"
      "to an incomplete clean-up. The use of this facility is not recommended.\n\n"
      "If you specify NO the application will remain running\n\n"
      "If you specify CANCEL Kelna will continue rendering.",
      caption, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer == IDCANCEL) {
    Render_State.quit_requested = 0;
    Render_State.stop_requested = 0;
    return false;
  }
  if (answer == IDYES) TerminateProcess(process, 1);
  return true;
}

}  // namespace

void Reset_Title_Progress() {
  last_render_pending = 0;  // left by a render that never traced a pixel
  pre_pixel(-1, -1, nullptr);
}

int Windows_System(const char* command) {
  if (Switches.noexec_count > 0) {
    Message_Printf("External exec request '%s' made but NOEXEC set\n", command);
    MessageBoxA(Main_Window, "External exec request made but NOEXEC set\n\nKelna will now exit", "Security warning",
                MB_OK | MB_ICONERROR);
    Request_Quit();
    return -1;
  }
  print_line_divider();
  Message_Printf("Kelna is creating another process\n");
  Message_Printf("  %s\n", command);

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  if (Settings.SystemNoActive) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE;
  }
  PROCESS_INFORMATION process = {};
  std::vector<char> line(command, command + std::strlen(command) + 1);
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    const DWORD error = GetLastError();
    Message_Printf("Could not create process\n");
    Message_Printf("\n");
    return static_cast<int>(error);
  }
  CloseHandle(process.hThread);
  if (Settings.NoShelloutWait) {
    CloseHandle(process.hProcess);
    print_line_divider();
    return 0;
  }
  DWORD code = STILL_ACTIVE;
  for (;;) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (WaitForSingleObject(process.hProcess, 25) == WAIT_OBJECT_0) break;
    if (Settings.NoShelloutWait) {
      // The user stopped waiting: the code of a process that still runs.
      GetExitCodeProcess(process.hProcess, &code);
      CloseHandle(process.hProcess);
      return static_cast<int>(code);
    }
    if (Render_State.quit_requested || Render_State.stop_requested) {
      if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0 && !ask_to_halt(process.hProcess)) continue;
      CloseHandle(process.hProcess);
      Render_State.abort_latch = 1;
      Exit_Engine(-1);
    }
  }
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  print_line_divider();
  return static_cast<int>(code);
}

FrontEndCallbacks Windows_Callbacks() {
  FrontEndCallbacks cb = {};
  cb.Display_Init = display_init;
  cb.Display_Close = display_close;
  cb.Display_Finished = display_finished;
  cb.Display_Plot = display_plot;
  cb.Display_Plot_Rect = display_plot_rect;
  cb.Win_Pre_Pixel = pre_pixel;
  cb.Win_Post_Pixel = post_pixel;
  cb.Win_Banner = sink_banner;
  cb.Win_Warning = sink_warning;
  cb.Win_Render_Info = sink_render;
  cb.Win_Status_Info = status_info;
  cb.Win_Debug_Info = sink_debug;
  cb.Win_Fatal = sink_fatal;
  cb.Win_Statistics = sink_statistics;
  cb.Win_Unofficial_Banner = unofficial_banner;
  cb.Win_System = Windows_System;
  cb.Win_Read_Default_Ini = read_default_ini;
  cb.Win_Render_Messages_Start = render_messages_start;
  cb.Win_Rerun_Begin = rerun_begin;
  cb.Win_Test_Abort = Windows_Test_Abort;
  cb.Win_Exit = Windows_Exit;
  // GUI extensions see the callbacks first.
  Add_Extension_Callbacks(cb);
  return cb;
}
