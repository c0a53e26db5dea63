#pragma once
// The argument text of a render, built from the front end's state exactly as a console user
// would type it, and its split into the engine's argument vector.
#include <string>
#include <string_view>
#include <vector>

// The vector holds at most this many arguments besides the program path.
constexpr int MAX_RENDER_ARGUMENTS = 254;

struct SplitArguments {
  std::vector<std::string> arguments;
  bool dropped = false;  // more than MAX_RENDER_ARGUMENTS: the rest of the text was left out
};

// Blanks and tabs separate arguments; double quotes group blanks into one argument and are
// removed, as the console program's runtime does, so that Library_Path="C:\My Dir" reaches
// the engine as Library_Path=C:\My Dir.
SplitArguments Split_Arguments(std::string_view text);

// What a plain render (no rerun) is made of.
struct RenderRequest {
  std::string preset_ini;      // the preset INI file; added when it has a file name part
  std::string preset_section;  // with its brackets, or empty
  std::string scene_file;
  bool skip_scene_file = false;  // the command line already names what to render
  bool one_shot = false;         // add no preset INI or scene file and print no notes
  std::string command_line;      // the user's engine options
  std::string region;            // a one-shot region " +sc.. +sr.. +ec.. +er..", or empty
};

struct ArgumentText {
  std::string text;
  std::vector<std::string> notes;  // the informational lines, each ending in a newline
  bool region_used = false;        // the one-shot region went into this render
  bool scene_added = false;        // the scene file was added (its folder becomes current)
};

ArgumentText Build_Argument_Text(const RenderRequest& request);
