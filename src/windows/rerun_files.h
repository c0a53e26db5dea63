#pragma once
// The rerun history's files, apart from the system calls that read and move them: the
// rotation that moves a finished render's record into the sixteen numbered files, and the
// items of the Rerun menu made from the records.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

constexpr int RERUN_HISTORY_FILES = 16;
// The record of the render in progress, or of the last one that did not end normally.
constexpr const char* CURRENT_RERUN_FILE = "CURRENT.INI";

// "Rerun%02d.Ini": history file n, 0 the newest.
std::string Rerun_History_Name(int n);

// What the rotation does to the files of the rerun folder, by name.
struct RerunFileOps {
  // The file's recorded scene (Input_File_Name of [Renderer]); none when the file or the
  // key is missing or the value is empty.
  std::function<std::optional<std::string>(const std::string& name)> scene_of;
  // Both do nothing when the file is missing.
  std::function<void(const std::string& name)> remove;
  std::function<void(const std::string& from, const std::string& to)> rename;
};

// A render ended normally: its record becomes history file 0.  The same scene (ignoring
// case) as the newest history file replaces that file; any other pushes the history down
// by one, and the oldest of sixteen goes.
void Rotate_Rerun_Files(const RerunFileOps& ops);

// What the Rerun menu is built from: the current record's scene and Output_To_File value
// (each none when missing), and the scene of each history file.
struct RerunMenuSource {
  std::optional<std::string> current_scene;
  std::optional<std::string> current_output_to_file;
  std::array<std::optional<std::string>, RERUN_HISTORY_FILES> history_scenes;
};
struct RerunMenuItem {
  int command;  // 0: a separator
  std::string text;
  bool grayed;
};
// The dialog item, then the current record's Rerun and Continue items, then one item per
// history file that records a scene, lettered 0 to F in the order listed.
std::vector<RerunMenuItem> Rerun_Menu_Items(const RerunMenuSource& source);
