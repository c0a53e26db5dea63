#pragma once
// The built-in demonstration: a scene and an INI file held as lines, written to two files
// of the temporary folder for one render.  No Win32 here: it is tested natively.
#include <cstddef>
#include <string>

extern const char* const Demo_Scene_Lines[];
extern const size_t DEMO_SCENE_LINE_COUNT;
extern const char* const Demo_Ini_Lines[];
extern const size_t DEMO_INI_LINE_COUNT;

constexpr const char* DEMO_SCENE_FILE = "KLNDEMO.$$1";
constexpr const char* DEMO_INI_FILE = "KLNDEMO.$$2";
// The longest temporary folder the files are written to.
constexpr size_t MAX_DEMO_FOLDER = 243;

struct DemoFiles {
  std::string scene;
  std::string ini;
  // Empty when both were written; else the reason, and neither file is left.
  std::string error;
};
// Writes the scene lines and the INI lines, each with its line end, to the two files in the
// folder (a separator is added when the folder lacks one).
DemoFiles Write_Demo_Files(const std::string& temporary_folder);
// The files go once the demo has rendered.
void Remove_Demo_Files(const DemoFiles& files);
// The command line that renders the demo: its INI file, then its scene.
std::string Demo_Command_Line(const DemoFiles& files);
