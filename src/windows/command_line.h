#pragma once
// The program's own command line: the switches written after a slash (EXIT, DEMO, DEBUG,
// EDIT file, RENDER file, NOEXEC, NORESTORE or NR) and the rest, which goes to the engine.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int MAX_EDIT_FILES = 32;

struct CommandLineSwitches {
  int exit_count = 0;
  int demo_count = 0;
  int debug_count = 0;
  int noexec_count = 0;
  bool no_restore = false;
  std::vector<std::string> edit_files;
  std::string render_file;
};

// A refusal, shown in a box with this caption.
struct CommandLineError {
  std::string text;
  std::string caption;
};

// Returns the text left for the engine, or nothing after an error (the engine part is then
// empty, so nothing renders from the command line).  Switches inside double quotes are text.
std::optional<std::string> Parse_Command_Line(std::string_view text, CommandLineSwitches& switches,
                                              CommandLineError& error);
