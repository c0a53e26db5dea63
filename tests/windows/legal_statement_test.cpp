// The legal statement: its lines as the list shows them, and the KLNLEGAL.DOC file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "windows/legal_statement.h"

namespace {

namespace fs = std::filesystem;

TEST(LegalStatement, LinesFitTheListAndJoinBackToTheText) {
  const std::vector<std::string> lines = Legal_Statement_Lines();
  ASSERT_GT(lines.size(), 40u);
  std::string joined;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 79u) << line;
    joined += line + "\n";
  }
  EXPECT_EQ(joined, Legal_Statement_Text);
}

TEST(LegalStatement, SavedFileReadsBackAsTheListsLines) {
  ScratchFolder folder("kelna-legal");
  ASSERT_EQ(Save_Legal_Statement_File((folder.path.string() + "/")), LegalSave::SAVED);
  std::ifstream in(folder.path / "KLNLEGAL.DOC");
  std::vector<std::string> read;
  for (std::string line; std::getline(in, line);) read.push_back(line);
  EXPECT_EQ(read, Legal_Statement_Lines());
}

TEST(LegalStatement, FailuresAreTold) {
  ScratchFolder folder("kelna-legal");
  // No such folder: the file cannot be created.
  EXPECT_EQ(Save_Legal_Statement_File(folder.path.string() + "/missing/"), LegalSave::CANNOT_CREATE);
  // A full device takes the file but not its text.
  if (fs::exists("/dev/full")) {
    fs::create_symlink("/dev/full", folder.path / "KLNLEGAL.DOC");
    EXPECT_EQ(Save_Legal_Statement_File((folder.path.string() + "/")), LegalSave::CANNOT_WRITE);
  }
}

}  // namespace
