/*
 * Carries one render's record from start to history. Begin_Rerun_Record writes CURRENT.INI and
 * sets record_written; while that is set, statistics lines and the finish time are added to the
 * file, and Rotate_Rerun_History may move it. The finish time has to be recorded before the
 * rotation, which takes the file away from its current name. Rerun_Render_Ended then clears the
 * flag and rebuilds the menu from what is on disk.
 */
#include "windows/rerun_history.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <optional>

#include "core/options.h"
#include "windows/file_types.h"
#include "windows/front_end_hooks.h"
#include "windows/main_window.h"
#include "windows/menus.h"
#include "windows/message_ring.h"
#include "windows/render_control.h"
#include "windows/rerun_dialogs.h"
#include "windows/rerun_files.h"
#include "windows/settings.h"
#include "windows/startup.h"

namespace {

// This render wrote its record: only then do its statistics, finish time and the rotation
// touch CURRENT.INI, which may otherwise hold an interrupted render kept for Continue.
std::atomic<bool> record_written{false};

// The built-in demonstration leaves no record.
bool demo_running() { return Render_Setup.demo_running; }

// The system keeps profile files cached; a file about to be replaced, moved or deleted is
// written out first.
void flush_profile(const std::string& path) { WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str()); }

// None means that the file or key is missing; a key present with an empty value gives an empty
// string. recorded_scene below treats both as none.
std::optional<std::string> record_value(const std::string& path, const char* section, const char* key) {
  std::string value = Read_Ini_String(section, key, "(NULL)", path);
  if (value == "(NULL)") return std::nullopt;
  return value;
}

std::optional<std::string> recorded_scene(const std::string& path) {
  std::optional<std::string> scene = record_value(path, "Renderer", "Input_File_Name");
  if (scene && scene->empty()) return std::nullopt;
  return scene;
}

std::string current_folder() {
  char folder[MAX_PATH * 2] = "";
  const DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
  // When the buffer is too small the call returns the size it needs, not a length, so n has to be
  // below the buffer size before it is used.
  return n > 0 && n < sizeof folder ? std::string(folder, n) : std::string();
}

// The runtime's 24-character date, "Wed Jan  2 02:03:55 1980".
std::string local_date() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  // asctime ends its text with a newline, which would leave a blank line in the record after
  // Date=.
  std::string date = local != nullptr ? std::asctime(local) : "";
  while (!date.empty() && (date.back() == '\n' || date.back() == '\r')) date.pop_back();
  return date;
}

void write_statistics_line(int number, const std::string& line) {
  if (!record_written) return;
  char key[16];
  std::snprintf(key, sizeof key, "StatLn%02d", number);
  // The quotes keep the line's leading blanks.
  char value[132];
  // At most 125 characters of the line are kept; with two quotes and the terminator that is 128,
  // within the buffer.
  std::snprintf(value, sizeof value, "\"%.125s\"", line.c_str());
  WritePrivateProfileStringA("Statistics", key, value, Current_Rerun_Path().c_str());
}

void write_record(const std::string& path, const std::string& folder) {
  // Fails without effect when the folder is already there, so the result is not needed.
  CreateDirectoryA(Rerun_Folder().c_str(), nullptr);
  flush_profile(path);
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    Message_Printf("Cannot open file %s to write rerun information\n", path.c_str());
    return;
  }
  // The heading comes first so that the option lines fall into the section where the readers look
  // for Input_File_Name.
  std::fputs("[Renderer]\n", f);
  Write_INI_Lines(f, "\n", true);
  std::fprintf(f, "\n[Environment]\nDate=%s\nCurrentDirectory=%s\n", local_date().c_str(), folder.c_str());
  // The error flag has to be read before fclose ends the stream. The result of fclose counts too,
  // since buffered text may fail to reach the disk only then.
  const bool failed = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || failed) {
    // A part of a record would rerun something else than what was rendered.
    DeleteFileA(path.c_str());
    Message_Printf("Cannot open file %s to write rerun information\n", path.c_str());
    return;
  }
  // Reached only after a complete write; both failure paths return with the flag still false.
  record_written = true;
}

}  // namespace

std::string Rerun_Folder() { return Paths.home + "RENDERER\\RERUN\\"; }

std::string Current_Rerun_Path() { return Rerun_Folder() + CURRENT_RERUN_FILE; }

void Begin_Rerun_Record() {
  // Cleared before anything else, so that a demonstration or a failed write cannot inherit the
  // flag of an earlier render.
  record_written = false;
  if (demo_running()) return;
  const std::string folder = current_folder();
  const std::string path = Current_Rerun_Path();
  write_record(path, folder);
  const std::string& ini = Paths.front_end_ini;
  // The [LastRender] entries are written even when the record could not be.
  Write_Ini_String("LastRender", "CurrentDirectory", folder, ini);
  Write_Ini_String("LastRender", "SourceFile", Make_Absolute_Path(Options.Input_File_Name, folder), ini);
  Write_Ini_String("LastRender", "SceneFile", Options.Scene_Name, ini);
  Write_Ini_String("LastRender", "IniOutputFile", Make_Absolute_Path(Options.Ini_Output_Name, folder), ini);
  // Adds the [Statistics] section through the profile call, which is possible because write_record
  // has closed the file.
  if (record_written) Write_Ini_String("Statistics", "StartRender", std::to_string(std::time(nullptr)), path);
}

void Record_Render_Finish() {
  if (record_written)
    Write_Ini_String("Statistics", "FinishRender", std::to_string(std::time(nullptr)), Current_Rerun_Path());
}

void Rotate_Rerun_History() {
  if (!record_written || demo_running()) return;
  const std::string folder = Rerun_Folder();
  RerunFileOps ops;
  // These callbacks refer to the local folder, which is enough because Rotate_Rerun_Files uses
  // them only before it returns.
  ops.scene_of = [&](const std::string& name) { return recorded_scene(folder + name); };
  ops.remove = [&](const std::string& name) {
    flush_profile(folder + name);
    DeleteFileA((folder + name).c_str());
  };
  ops.rename = [&](const std::string& from, const std::string& to) {
    flush_profile(folder + from);
    flush_profile(folder + to);
    // The flag lets the move succeed even when a file of the target name is still there.
    MoveFileExA((folder + from).c_str(), (folder + to).c_str(), MOVEFILE_REPLACE_EXISTING);
  };
  Rotate_Rerun_Files(ops);
}

void Rerun_Render_Ended() {
  // From here on, late statistics lines are dropped instead of being written to a CURRENT.INI that
  // may have moved.
  record_written = false;
  Build_Rerun_Menu();
}

void Build_Rerun_Menu() {
  const HMENU popup = Rerun_Popup();
  if (popup == nullptr) return;
  // The menu is rebuilt from nothing each time; without this, items would pile up.
  Clear_Menu(popup);
  RerunMenuSource source;
  const std::string current = Current_Rerun_Path();
  source.current_scene = recorded_scene(current);
  source.current_output_to_file = record_value(current, "Renderer", "Output_To_File");
  // An entry stays none for a file without a scene, and Rerun_Menu_Items passes over it.
  for (int n = 0; n < RERUN_HISTORY_FILES; n++)
    source.history_scenes[static_cast<size_t>(n)] = recorded_scene(Rerun_File_Path(n));
  for (const RerunMenuItem& item : Rerun_Menu_Items(source)) {
    if (item.command == 0) AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    else AppendMenuA(popup, MF_STRING | (item.grayed ? MF_GRAYED : 0), item.command, item.text.c_str());
  }
  if (Main_Window != nullptr) DrawMenuBar(Main_Window);
}

void Install_Rerun_History() {
  Statistics_Line_Writer = write_statistics_line;
  Hooks.build_rerun_menu = Build_Rerun_Menu;
  // This first build shows the records left by earlier runs of the program.
  Build_Rerun_Menu();
}
