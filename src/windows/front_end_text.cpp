#include "windows/front_end_text.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr size_t CLEAN_TEXT_LIMIT = 512;
constexpr size_t INI_LINE_LIMIT = 255;

bool is_drive_root(const std::string& folder) { return folder.size() < 4 && folder.size() >= 2 && folder[1] == ':'; }

std::string trim_line(const std::string& line) {
  const char* blanks = " \t\r\n";
  const size_t first = line.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

}  // namespace

bool Status_Part0_Shows(const std::string& text) {
  if (text == "       ") return false;
  if (text.size() == 10 && text[3] == ':' && text[6] == ':') return false;
  return text.compare(0, 4, " at ") != 0;
}

std::string Clean_Status_Text(const std::string& text) {
  if (text.size() >= CLEAN_TEXT_LIMIT) return "Internal error : string too long in clean_str";
  std::string clean;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 32) clean += c;
  return clean;
}

std::string Strip_Folder_Backslash(std::string folder) {
  if (!folder.empty() && folder.back() == '\\' && !is_drive_root(folder)) folder.pop_back();
  return folder;
}

std::string Join_Folder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder + (folder.back() == '\\' ? "" : "\\") + name;
}

SplitPath Split_Folder(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return {"", path};
  return {Strip_Folder_Backslash(path.substr(0, slash + 1)), path.substr(slash + 1)};
}

ToolCommand Parse_Tool_Command(const std::string& command) {
  if (command.empty()) return {ToolCommand::EMPTY, ""};
  if (command.size() >= 2 && command[0] == '$' && (command[1] == 'S' || command[1] == 's')) {
    const size_t rest = command.find_first_not_of(" \t", 2);
    return {ToolCommand::SHELL_OPEN, rest == std::string::npos ? "" : command.substr(rest)};
  }
  return {ToolCommand::PROGRAM, command};
}

std::string Queue_Count_Text(bool changed, int count) {
  return std::string(changed ? "Queue will have " : "Queue has ") + std::to_string(count) +
         (count == 1 ? " entry" : " entries");
}

std::string Format_Elapsed(long long seconds) {
  const long long s = seconds < 0 ? 0 : seconds;
  char text[64];
  // msvcrt has no %llu; the day count fits a long for any clock reading.
  std::snprintf(text, sizeof text, "%ldd %02ldh %02ldm %02lds", static_cast<long>(s / 86400), static_cast<long>(s / 3600 % 24),
                static_cast<long>(s / 60 % 60), static_cast<long>(s % 60));
  return text;
}

std::vector<std::string> Ini_Sections(const std::string& file_text) {
  std::vector<std::string> sections;
  size_t start = 0;
  while (start < file_text.size()) {
    size_t end = file_text.find('\n', start);
    if (end == std::string::npos) end = file_text.size();
    const std::string line = trim_line(file_text.substr(start, std::min(end - start, INI_LINE_LIMIT)));
    start = end + 1;
    const size_t close = line.find(']');
    if (!line.empty() && line[0] == '[' && close != std::string::npos) sections.push_back(line.substr(0, close + 1));
  }
  return sections;
}

std::string Upper_Case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool Same_Text(const std::string& a, const std::string& b) { return Upper_Case(a) == Upper_Case(b); }
