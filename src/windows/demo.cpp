#include "windows/demo.h"

#include <windows.h>

#include <cctype>
#include <string>

#include "windows/demo_files.h"
#include "windows/help.h"
#include "windows/main_window.h"
#include "windows/message_ring.h"
#include "windows/render_control.h"
#include "windows/settings.h"
#include "windows/settings_dialogs.h"

namespace {

std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

DemoFiles write_files() {
  char folder[MAX_DEMO_FOLDER + 1] = "";
  const DWORD length = GetTempPathA(sizeof folder, folder);
  // A longer folder is not filled in: it counts as none.
  DemoFiles files = Write_Demo_Files(length > 0 && length < sizeof folder ? folder : "");
  if (!files.error.empty()) MessageBoxA(Main_Window, files.error.c_str(), "Cannot run demo", MB_OK | MB_ICONERROR);
  return files;
}

// The render of the demo: nothing of the user's preset, scene or default INI files, and no
// rerun record.
void render_demo(const std::string& command_line) {
  RenderSetup& setup = Render_Setup;
  Use_Temporary_Command_Line(command_line);
  setup.one_shot_mode = true;
  setup.skip_default_ini = true;
  setup.demo_running = true;
  Start_Render(true);
  setup.demo_running = false;
  setup.skip_default_ini = false;
  setup.one_shot_mode = false;
  Restore_User_Command_Line();
}

}  // namespace

void Run_Demo_At_Start_Up() {
  Message_Printf("Running demonstration\n");
  const DemoFiles files = write_files();
  if (files.error.empty()) {
    render_demo(Demo_Command_Line(files));
    Remove_Demo_Files(files);
  }
  if (Main_Window == nullptr) return;
  MessageBoxA(Main_Window, "Demonstration completed. Kelna will now exit.", "Finished test run",
              MB_OK | MB_ICONINFORMATION);
  Close_Help_Files();
  if (Main_Window != nullptr) DestroyWindow(Main_Window);
}

bool Run_Demo_From_Menu() {
  const DemoFiles files = write_files();
  if (!files.error.empty()) return false;
  // The dialog shows the user's command line; what it leaves follows the demo's own.
  Render_Setup.one_shot_mode = true;
  if (Command_Line_Dialog(Main_Window) == 1 && !Render_Busy())
    render_demo(upper_case(Demo_Command_Line(files)) + Settings.CommandLine);
  Render_Setup.one_shot_mode = false;
  Remove_Demo_Files(files);
  return true;
}
