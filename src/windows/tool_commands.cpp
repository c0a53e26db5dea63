/*
 * Reads the Tools menu's entries through a caller's lookup function and expands the percent codes
 * in a tool's command. Reading checks each slot and collects messages for the user; expansion
 * builds the command line from left to right, quoting inserted values unless the command starts
 * with $S. Both get their outside data through callbacks, so neither opens a file or knows what a
 * code means.
 */
#include "windows/tool_commands.h"

#include <cctype>

namespace {

std::string skip_blanks(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : text.substr(start);
}

bool is_white(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One argument of a command line as the runtime's start-up code splits it: enclosed in double
// quotes, the backslashes before the closing quote doubled so that they stay backslashes.
// A value holding a double quote has no form that every program and command interpreter
// reads back as it is.
std::optional<std::string> quoted_argument(const std::string& value) {
  if (value.find('"') != std::string::npos) return std::nullopt;
  size_t trailing = 0;
  while (trailing < value.size() && value[value.size() - 1 - trailing] == '\\') trailing++;
  return "\"" + value + std::string(trailing, '\\') + "\"";
}

}  // namespace

std::vector<Tool> Read_Tool_File(const std::function<std::string(const char* section, const std::string& key)>& read,
                                 const std::string& file_name, std::vector<std::string>& messages) {
  std::vector<Tool> tools;
  for (int i = 0; i < TOOL_SLOTS; i++) {
    const std::string key = "Item" + std::to_string(i);
    Tool tool;
    tool.command = skip_blanks(read("Command", key));
    // An empty slot is skipped without a message, so gaps are allowed and a tool's place in the
    // result can differ from its slot number.
    if (tool.command.empty()) continue;
    if (tool.command.size() > TOOL_TEXT_LENGTH) {
      messages.push_back("Tool command " + key + " is too long\n");
      // Long commands and help texts are cut and the tool is kept; a missing or overlong menu text
      // drops the tool.
      tool.command.resize(TOOL_TEXT_LENGTH);
    }
    tool.menu = skip_blanks(read("Menu", key));
    if (tool.menu.empty()) {
      messages.push_back("Tool menu entry " + key + " is missing\n");
      continue;
    }
    if (tool.menu.size() > TOOL_MENU_TEXT_LENGTH) {
      messages.push_back("Tool menu entry " + key + " is too long\n");
      continue;
    }
    tool.help = skip_blanks(read("Help", key));
    if (tool.help.size() > TOOL_TEXT_LENGTH) {
      messages.push_back("Tool help " + key + " is too long\n");
      tool.help.resize(TOOL_TEXT_LENGTH);
    }
    tools.push_back(tool);
  }
  messages.push_back("Loaded " + std::to_string(tools.size()) + (tools.size() == 1 ? " tool" : " tools") + " from " +
                     file_name + " into Tool Menu.\n");
  return tools;
}

ToolExpansion Expand_Tool_Command(const std::string& command,
                                  const std::function<std::optional<std::string>(char code)>& value_of) {
  const std::string text = skip_blanks(command);
  // The prefix, in either case, is only detected here and stays in the expanded text. It makes
  // values go in exactly as they are, without quotes.
  const bool shell_open = text.size() >= 2 && text[0] == '$' && (text[1] == 'S' || text[1] == 's');
  ToolExpansion out;
  std::string& result = out.text;
  for (size_t i = 0; i < text.size(); i++) {
    // Tested before each further character, so literal text cannot outgrow the soft length. A
    // value is added whole and may pass it; if nothing follows, the result still stands up to
    // TOOL_EXPANSION_LENGTH.
    if (result.size() >= TOOL_EXPANSION_SOFT_LENGTH) {
      out.refusal = "its expansion is longer than " + std::to_string(TOOL_EXPANSION_SOFT_LENGTH) + " characters";
      break;
    }
    const char c = text[i];
    if (c != '%') {
      // White space is dropped while the result is empty, so a code without a value at the start
      // leaves no leading blank.
      if (!(result.empty() && is_white(c))) result += c;
      continue;
    }
    // A lone percent sign at the end is dropped.
    if (++i == text.size()) break;
    // Codes are matched in upper case, so %a and %A ask for the same value.
    const char code = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (code == '%') {
      result += '%';
      continue;
    }
    const std::optional<std::string> value = value_of(code);
    // A code without a value vanishes together with its percent sign.
    if (!value) continue;
    if (shell_open) {
      result += *value;
    } else if (const std::optional<std::string> quoted = quoted_argument(*value)) {
      result += *quoted;
    } else {
      // Names the code as it was typed. As with the other refusals, the text built so far stays in
      // the result, so a caller must look at refusal before using it.
      out.refusal = std::string("the name that %") + text[i] + " stands for holds a double quote";
      break;
    }
    if (result.size() > TOOL_EXPANSION_LENGTH) {
      result.resize(TOOL_EXPANSION_LENGTH);
      out.refusal = "its expansion is longer than " + std::to_string(TOOL_EXPANSION_LENGTH) + " characters";
      break;
    }
  }
  return out;
}
