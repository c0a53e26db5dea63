/*
 * Decides how the numbered history files shift and what the Rerun menu lists, without touching the
 * disk itself. The rotation acts through the callbacks it is given, and the menu is computed from
 * scene names already read, so the caller supplies all file access.
 */
#include "windows/rerun_files.h"

#include <cstdio>

#include "windows/file_types.h"
#include "windows/front_end_text.h"
#include "windows/resource_ids.h"

namespace {

// A file name as a menu shows it: its own '&' is a character, not a mnemonic mark.
std::string menu_name(const std::string& path) {
  std::string text;
  for (char c : Path_File_Name(path)) {
    // Doubling makes the menu show one: "a&b.txt" becomes "a&&b.txt".
    if (c == '&') text += '&';
    text += c;
  }
  return text;
}

}  // namespace

std::string Rerun_History_Name(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "Rerun%02d.Ini", n);
  return name;
}

void Rotate_Rerun_Files(const RerunFileOps& ops) {
  const std::optional<std::string> current = ops.scene_of(CURRENT_RERUN_FILE);
  const std::optional<std::string> newest = ops.scene_of(Rerun_History_Name(0));
  // Without both scenes there is nothing to compare, and the history is pushed down.
  if (current && newest && Same_Text(*current, *newest)) {
    ops.remove(Rerun_History_Name(0));
  } else {
    ops.remove(Rerun_History_Name(RERUN_HISTORY_FILES - 1));
    // Runs from the old end so that each target is already free: 14 to 15, 13 to 14, down to 0 to
    // 1. Upwards, file 0 would overwrite file 1 before that had moved.
    for (int n = RERUN_HISTORY_FILES - 2; n >= 0; n--) ops.rename(Rerun_History_Name(n), Rerun_History_Name(n + 1));
  }
  // Either branch has left number 0 free by now.
  ops.rename(CURRENT_RERUN_FILE, Rerun_History_Name(0));
}

std::vector<RerunMenuItem> Rerun_Menu_Items(const RerunMenuSource& source) {
  std::vector<RerunMenuItem> items{{CM_RERUN_DIALOG, "Rerun &Dialog", false}};
  if (source.current_scene) {
    const std::string name = menu_name(*source.current_scene);
    items.push_back({0, "", false});
    items.push_back({CM_RERUN_LAST, "Rer&un " + name, false});
    // A record without this key gets no Continue item at all, not even a grayed one.
    if (source.current_output_to_file) {
      if (Same_Text(*source.current_output_to_file, "ON"))
        items.push_back({CM_CONTINUE, "&Continue " + name, false});
      else
        items.push_back({CM_CONTINUE, "&Continue not available (no output file)", true});
    }
  }
  static constexpr char letters[] = "0123456789ABCDEF";
  int listed = 0;
  for (int n = 0; n < RERUN_HISTORY_FILES; n++) {
    const std::optional<std::string>& scene = source.history_scenes[static_cast<size_t>(n)];
    if (!scene) continue;
    if (listed == 0) items.push_back({0, "", false});
    // The letter counts listed items while the command carries the file number: if only files 0
    // and 3 have scenes, they get "0" with command 2500 and "1" with command 2503.
    items.push_back({CM_FIRST_RERUN + n, std::string("&") + letters[listed] + " - " + menu_name(*scene), false});
    listed++;
  }
  return items;
}
