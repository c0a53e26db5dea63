#pragma once
// Texts and paths that the commands, menus, bars and dialogs build; none of it needs Win32,
// so it is tested natively.
#include <string>
#include <vector>

// Status-bar part 0 ignores engine fragments: exactly seven blanks, a clock reading (ten
// characters with ':' at 3 and 6) and texts beginning with " at ".
bool Status_Part0_Shows(const std::string& text);
// The text without control characters; a text of 512 characters or more gives an internal
// error text instead.
std::string Clean_Status_Text(const std::string& text);

// A folder without its closing backslash; a drive root (such as C:\) stays as it is.
std::string Strip_Folder_Backslash(std::string folder);
// The folder and the name with exactly one backslash between them.
std::string Join_Folder(const std::string& folder, const std::string& name);
// The folder part of a path (without closing backslash, a drive root kept) and the name.
struct SplitPath {
  std::string folder;
  std::string name;
};
SplitPath Split_Folder(const std::string& path);

// A tool command: "$S" or "$s" opens the rest (after blanks) with the shell, anything else
// is started as a program.
struct ToolCommand {
  enum Kind { EMPTY, SHELL_OPEN, PROGRAM } kind;
  std::string text;  // what to open or run
};
ToolCommand Parse_Tool_Command(const std::string& command);

// The queue dialog's count text: "Queue has ..." or, after a change, "Queue will have ...".
std::string Queue_Count_Text(bool changed, int count);

// "%ud %02uh %02um %02us" of a number of seconds.
std::string Format_Elapsed(long long seconds);

// The section names of an INI file's text: every line (at most 255 characters, trimmed of
// blanks, CR and LF) that starts with "[" and holds "]", cut after the first "]".
std::vector<std::string> Ini_Sections(const std::string& file_text);

// The same text in capitals (ASCII).
std::string Upper_Case(std::string text);
// Equal ignoring ASCII case.
bool Same_Text(const std::string& a, const std::string& b);
