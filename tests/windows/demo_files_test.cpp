// The demo's two files: written whole with a line end after every line, or not left at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scratch_folder.h"
#include "windows/demo_files.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the line ends as they are stored. A file that cannot be opened gives an empty
// text, not an error.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines in the tables carry no line end of their own; one is added after each, the last
// included.
std::string joined(const char* const* lines, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; i++) text += std::string(lines[i]) + "\n";
  return text;
}

TEST(DemoFiles, BothFilesHoldTheirLinesEachEndedAndAFolderGetsItsSeparator) {
  ScratchFolder folder("kelna-demo");
  // The same folder with and without its final separator must lead to the same two file names.
  for (const std::string& given : {folder.path.string(), folder.path.string() + "/"}) {
    const DemoFiles files = Write_Demo_Files(given);
    ASSERT_EQ(files.error, "") << given;
    EXPECT_EQ(files.scene, (folder.path / "KLNDEMO.$$1").string());
    EXPECT_EQ(files.ini, (folder.path / "KLNDEMO.$$2").string());
    EXPECT_EQ(file_text(files.scene), joined(Demo_Scene_Lines, DEMO_SCENE_LINE_COUNT));
    EXPECT_EQ(file_text(files.ini), joined(Demo_Ini_Lines, DEMO_INI_LINE_COUNT));
    EXPECT_EQ(Demo_Command_Line(files), "\"Include_Ini=" + files.ini + "\" \"Input_File_Name=" + files.scene + "\" ");
    // Removing the files within the loop makes the second round prove that it wrote them itself.
    Remove_Demo_Files(files);
    EXPECT_FALSE(fs::exists(files.scene));
    EXPECT_FALSE(fs::exists(files.ini));
  }
}

TEST(DemoFiles, TheSceneDeclaresItsFirstColourTwiceAndTheIniSetsTheSmallPicture) {
  // The count is checked before the first two lines are read by index.
  ASSERT_GT(DEMO_SCENE_LINE_COUNT, 2u);
  EXPECT_STREQ(Demo_Scene_Lines[0], Demo_Scene_Lines[1]);
  // rfind with position 0 can match only at the start, so a result of 0 means that the line begins
  // with this text.
  EXPECT_EQ(std::string(Demo_Scene_Lines[0]).rfind("#declare Gray05 = color", 0), 0u);
  ASSERT_EQ(DEMO_INI_LINE_COUNT, 9u);
  EXPECT_STREQ(Demo_Ini_Lines[0], "Width=320");
  EXPECT_STREQ(Demo_Ini_Lines[8], "Display=On");
}

// Two stages can fail, each with its own message: creating a file, as in a folder that does not
// exist, and writing its text.
TEST(DemoFiles, FailuresLeaveNoFile) {
  ScratchFolder folder("kelna-demo");
  const DemoFiles missing = Write_Demo_Files((folder.path / "no-such-folder").string());
  EXPECT_EQ(missing.error, "Cannot create temporary file");
  EXPECT_EQ(Write_Demo_Files(std::string(244, 'a')).error, "Cannot create temporary file");
  // On Linux, /dev/full opens normally but refuses every write for lack of space. Linked under the
  // INI file's name, it lets creation succeed and the write fail; systems without it skip this
  // part.
  if (fs::exists("/dev/full")) {
    // The INI file cannot take its text: the scene file written before it goes too.
    fs::create_symlink("/dev/full", folder.path / "KLNDEMO.$$2");
    const DemoFiles cut = Write_Demo_Files(folder.path.string());
    EXPECT_EQ(cut.error, "Cannot write to temporary file");
    EXPECT_FALSE(fs::exists(folder.path / "KLNDEMO.$$1"));
  }
}

}  // namespace
