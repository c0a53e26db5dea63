// The rotation of the rerun history and the Rerun menu's items.
#include <gtest/gtest.h>

#include <map>

#include "windows/rerun_files.h"
#include "windows/resource_ids.h"

namespace {

// A rerun folder in memory: file name -> recorded scene ("" for a file without one).
struct Folder {
  std::map<std::string, std::string> files;

  // The callbacks capture this, so the Folder must outlive the returned ops. The read callback
  // answers nullopt both for a missing file and for one whose scene is "", so a rotation can't
  // tell the two apart by reading; the move callback does, since it leaves the folder alone when
  // the source is missing.
  RerunFileOps ops() {
    return {[this](const std::string& name) -> std::optional<std::string> {
              const auto f = files.find(name);
              if (f == files.end() || f->second.empty()) return std::nullopt;
              return f->second;
            },
            [this](const std::string& name) { files.erase(name); },
            [this](const std::string& from, const std::string& to) {
              const auto f = files.find(from);
              if (f == files.end()) return;
              // An entry already under the target name is overwritten, so a move never fails
              // because of it.
              files[to] = f->second;
              files.erase(from);
            }};
  }
  // A render of the scene ends normally.
  void finish(const std::string& scene) {
    files[CURRENT_RERUN_FILE] = scene;
    Rotate_Rerun_Files(ops());
  }
  // "(none)" means that slot n has no file, while "" means a file that records no scene.
  std::string scene(int n) const {
    const auto f = files.find(Rerun_History_Name(n));
    return f == files.end() ? "(none)" : f->second;
  }
};

// The two spellings of a.kln differ only in case and count as one scene: one file remains, with
// the later spelling. The last check shows that the current file is moved into the history, not
// copied.
TEST(RerunRotation, TheSameSceneReplacesTheNewestEntry) {
  Folder folder;
  folder.finish("C:\\T\\a.kln");
  folder.finish("c:\\t\\A.KLN");
  EXPECT_EQ(folder.files.size(), 1u);
  EXPECT_EQ(folder.scene(0), "c:\\t\\A.KLN");
  folder.finish("C:\\T\\b.kln");
  EXPECT_EQ(folder.scene(0), "C:\\T\\b.kln");
  EXPECT_EQ(folder.scene(1), "c:\\t\\A.KLN");
  EXPECT_EQ(folder.files.count(CURRENT_RERUN_FILE), 0u);
}

// s0 to s16 are 17 scenes for 16 slots. s16 ends in slot 0 and s1 in slot 15, so s0 is the one
// dropped.
TEST(RerunRotation, SeventeenScenesPushTheFirstOut) {
  Folder folder;
  for (int i = 0; i < 17; i++) folder.finish("s" + std::to_string(i) + ".kln");
  EXPECT_EQ(folder.files.size(), 16u);
  EXPECT_EQ(folder.scene(0), "s16.kln");
  EXPECT_EQ(folder.scene(15), "s1.kln");
}

TEST(RerunRotation, GapsAndRecordsWithoutSceneMoveLikeTheRest) {
  Folder folder;
  // Traced: slot 0 moves to 1, slot 2 to 3, slot 15 drops out, and the finished render takes slot
  // 0. That leaves slots 0, 1 and 3, so the gap moves along instead of being closed up.
  folder.files = {{Rerun_History_Name(0), ""}, {Rerun_History_Name(2), "c.kln"}, {Rerun_History_Name(15), "old.kln"}};
  // The newest entry records no scene: it is pushed down, not replaced.
  folder.finish("");
  EXPECT_EQ(folder.scene(0), "");
  EXPECT_EQ(folder.scene(1), "");
  EXPECT_EQ(folder.scene(2), "(none)");
  EXPECT_EQ(folder.scene(3), "c.kln");
  EXPECT_EQ(folder.scene(15), "(none)");
  EXPECT_EQ(folder.files.size(), 3u);
}

// Turns a menu into one string, so that a single comparison covers order, commands, graying and
// text. Command 0 marks a separator.
std::string listing(const std::vector<RerunMenuItem>& items) {
  std::string text;
  for (const RerunMenuItem& item : items)
    text += item.command == 0 ? std::string("-\n")
                              : std::to_string(item.command) + (item.grayed ? " grayed " : " ") + item.text + "\n";
  return text;
}

TEST(RerunMenu, ItemsFromTheRecords) {
  struct Case {
    const char* what;
    RerunMenuSource source;
    const char* items;
  };
  // The label digit counts the entries shown, but the command keeps the slot: slot 3 is the second
  // entry, so it reads &1 and sends 2503. The & in b&c.kln is doubled, or the menu would take it
  // as a mnemonic mark.
  RerunMenuSource gaps;
  gaps.history_scenes[0] = "C:\\T\\a.kln";
  gaps.history_scenes[3] = "C:\\T\\b&c.kln";
  gaps.history_scenes[15] = "p.kln";
  RerunMenuSource full;
  for (int n = 0; n < RERUN_HISTORY_FILES; n++) full.history_scenes[static_cast<size_t>(n)] = "s.kln";
  const Case cases[] = {
      {"nothing recorded", {}, "2110 Rerun &Dialog\n"},
      {"a record without Output_To_File", {"C:\\T\\a.kln", std::nullopt, {}}, "2110 Rerun &Dialog\n-\n2105 Rer&un a.kln\n"},
      {"output on", {"C:\\T\\a.kln", "on", {}}, "2110 Rerun &Dialog\n-\n2105 Rer&un a.kln\n2020 &Continue a.kln\n"},
      {"output off",
       {"C:\\T\\a.kln", "Off", {}},
       "2110 Rerun &Dialog\n-\n2105 Rer&un a.kln\n2020 grayed &Continue not available (no output file)\n"},
      {"history with gaps", gaps, "2110 Rerun &Dialog\n-\n2500 &0 - a.kln\n2503 &1 - b&&c.kln\n2515 &2 - p.kln\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(listing(Rerun_Menu_Items(c.source)), c.items) << c.what;
  const std::vector<RerunMenuItem> items = Rerun_Menu_Items(full);
  // The dialog item, a separator and 16 history entries. Index 17 is thus slot 15, whose label is
  // the hexadecimal digit F.
  ASSERT_EQ(items.size(), 18u);
  EXPECT_EQ(items[2].text, "&0 - s.kln");
  EXPECT_EQ(items[17].command, CM_LAST_RERUN);
  EXPECT_EQ(items[17].text, "&F - s.kln");
}

}  // namespace
