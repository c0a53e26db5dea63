/*
 * Parses a command into one of three kinds: nothing to run, a name for the shell to open, or a
 * command line for a new process. Failures are shown in a message box as well as returned.
 */
#include "windows/tool_runner.h"

#include <windows.h>

#include <shellapi.h>

#include <vector>

#include "windows/dialog_support.h"
#include "windows/front_end_text.h"
#include "windows/main_window.h"

int Run_Tool_Command(const std::string& command) {
  const ToolCommand tool = Parse_Tool_Command(command);
  if (tool.kind == ToolCommand::EMPTY) {
    Message_Box("No command to run!", "Tool Error");
    return 0;
  }
  if (tool.kind == ToolCommand::SHELL_OPEN) {
    if (tool.text.empty()) {
      Message_Box("No file to open!", "Tool Error");
      return 0;
    }
    const auto answer = reinterpret_cast<INT_PTR>(ShellExecuteA(Main_Window, "open", tool.text.c_str(), nullptr,
                                                                nullptr, SW_SHOWNORMAL));
    // ShellExecuteA reports success with a value above 32.
    if (answer <= 32) Message_Box("ShellExecute failed", "Tool Error");
    return static_cast<int>(answer);
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  // CreateProcessA takes a writable, terminated buffer, hence the copy. With no separate program
  // name, the first part of the line names the program.
  std::vector<char> line(tool.text.begin(), tool.text.end());
  line.push_back('\0');
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    // Read before the message box opens, since its own system calls could replace the error code.
    const DWORD error = GetLastError();
    Message_Box("Could not run program", "Tool Error");
    return static_cast<int>(error);
  }
  // Closing the handles does not end the program; keeping them would leak two for each tool
  // started.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
