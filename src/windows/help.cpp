/*
 * Finds the two help files under the home folder, shows them through WinHelp and closes at exit
 * those that were opened. The opened flags, indexed by HelpFile, link showing and closing.
 */
#include "windows/help.h"

#include <windows.h>

#include "windows/main_window.h"
#include "windows/startup.h"

namespace {

bool opened[2] = {false, false};

}  // namespace

std::string Help_File_Path(HelpFile file) {
  // The home path must end with its separator, as the folder name is appended directly.
  return Paths.home + (file == FRONT_END_HELP ? "help\\KLENGINE.HLP" : "help\\KELNA31.HLP");
}

bool Help_File_Exists(HelpFile file) {
  const DWORD attributes = GetFileAttributesA(Help_File_Path(file).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void Show_Help(HelpFile file, HelpRequest request, int topic) {
  const std::string path = Help_File_Path(file);
  if (!Help_File_Exists(file)) {
    const std::string text = "Cannot find the help file " + path + ".";
    MessageBoxA(Main_Window, text.c_str(), "Help not available", MB_OK | MB_ICONWARNING);
    return;
  }
  UINT command = HELP_CONTEXT;
  ULONG_PTR data = static_cast<ULONG_PTR>(topic);
  if (request == HELP_AT_INDEX) {
    command = HELP_INDEX;
    data = 0;
  } else if (request == HELP_ON_USING_HELP) {
    command = HELP_HELPONHELP;
    data = 0;
  }
  if (!WinHelpA(Main_Window, path.c_str(), command, data)) {
    const std::string text = "Cannot show the help file " + path + ".";
    MessageBoxA(Main_Window, text.c_str(), "Help not available", MB_OK | MB_ICONWARNING);
    return;
  }
  // Reached only when WinHelpA succeeded, so Close_Help_Files sends no quit for a file that was
  // not shown.
  opened[file] = true;
}

void Close_Help_Files() {
  for (HelpFile file : {FRONT_END_HELP, SCENE_LANGUAGE_HELP}) {
    if (!opened[file]) continue;
    WinHelpA(Main_Window, Help_File_Path(file).c_str(), HELP_QUIT, 0);
    // Cleared so that a second call, before a quit and again at exit, does nothing.
    opened[file] = false;
  }
}
