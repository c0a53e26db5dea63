#pragma once
// The tool menu's commands, apart from the menu and the process they start: reading the
// tool file, and expanding a command's percent codes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

constexpr int TOOL_SLOTS = 32;
// The longest command and help text a slot keeps, and the longest menu text accepted.
constexpr int TOOL_TEXT_LENGTH = 127;
constexpr int TOOL_MENU_TEXT_LENGTH = 31;

struct Tool {
  std::string command;
  std::string menu;
  std::string help;
};

// The tools of a tool file, in the order of its accepted items (slot k is command 2805 + k).
// `read` gives a key's value ("" when missing).  `messages` gets the lines for the message
// window, the last one telling how many tools were loaded from `file_name`.
std::vector<Tool> Read_Tool_File(const std::function<std::string(const char* section, const std::string& key)>& read,
                                 const std::string& file_name, std::vector<std::string>& messages);

// The longest expansion, and the length after which no further character of the command is
// taken (a code's value may carry it past that).
constexpr size_t TOOL_EXPANSION_LENGTH = 511;
constexpr size_t TOOL_EXPANSION_SOFT_LENGTH = 252;

struct ToolExpansion {
  std::string text;
  // Why the text must not run (it was cut, or a name cannot be quoted); empty when it may.
  std::string refusal;
};
// Expands the percent codes of a command: "%%" is a "%", a code that `value_of` knows (it is
// given the code in capitals) becomes its value, any other code is dropped.  A program's
// command line gets each value as one quoted argument, so that nothing in a file name
// splits it or reaches a command interpreter; a "$S" command opens its rest as one file name
// and takes the values as they are.
ToolExpansion Expand_Tool_Command(const std::string& command,
                                  const std::function<std::optional<std::string>(char code)>& value_of);
