// The editor DLL's entries looked up by name, the versions taken, and where the DLL is looked for.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "windows/editor_entries.h"

namespace {

// A DLL that exports every entry except the named ones; it records the names asked for.
struct FakeDll {
  std::set<std::string> missing;
  std::vector<std::string> asked;
  int address = 0;
  void* lookup(const char* name) {
    asked.push_back(name);
    return missing.count(name) ? nullptr : &address;
  }
};

TEST(EditorEntries, AllFoundInTableOrder) {
  FakeDll dll;
  EditorEntryTable table;
  EXPECT_EQ(Resolve_Editor_Entries([&](const char* n) { return dll.lookup(n); }, table), std::nullopt);
  ASSERT_EQ(dll.asked.size(), 27u);
  EXPECT_EQ(dll.asked.front(), "CreateTabWindow");
  EXPECT_EQ(dll.asked[SAVE_MODIFIED], "SaveModified");
  EXPECT_EQ(dll.asked.back(), "PassOnMessage");
  for (void* entry : table) EXPECT_EQ(entry, &dll.address);
}

TEST(EditorEntries, TheFirstMissingEntryIsNamedAndNothingIsKept) {
  struct Case {
    std::set<std::string> missing;
    const char* named;
    size_t asked;
  };
  const Case cases[] = {
      {{"CreateTabWindow"}, "CreateTabWindow", 1},
      {{"SaveState"}, "SaveState", 5},
      // Looked up, never called: still required.
      {{"SetVisible", "SelectFile"}, "SelectFile", 6},
      {{"PassOnMessage"}, "PassOnMessage", 27},
  };
  for (const Case& c : cases) {
    FakeDll dll;
    dll.missing = c.missing;
    EditorEntryTable table;
    EXPECT_EQ(Resolve_Editor_Entries([&](const char* n) { return dll.lookup(n); }, table), std::string(c.named));
    EXPECT_EQ(dll.asked.size(), c.asked) << c.named;
    for (void* entry : table) EXPECT_EQ(entry, nullptr) << c.named;
  }
}

TEST(EditorEntries, Versions) {
  EXPECT_TRUE(Editor_Version_Accepted(0x201));
  EXPECT_TRUE(Editor_Version_Accepted(0x202));
  for (unsigned v : {0u, 0x200u, 0x203u, 0x2020u}) EXPECT_FALSE(Editor_Version_Accepted(v)) << v;
  EXPECT_EQ(Editor_Version_Error(0x200), "ERROR : Wrong editor DLL version [expected 0202, got 0200].");
  EXPECT_EQ(Editor_Version_Error(0x12345), "ERROR : Wrong editor DLL version [expected 0202, got 12345].");
}

TEST(EditorEntries, LookedForInTheProgramsFolderThenTheHomesBinNeverTheCurrentFolder) {
  struct Case {
    const char* program;
    const char* home;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"C:\\KELNA\\BIN\\KLENGINE.EXE", "C:\\KELNA\\", "C:\\KELNA\\BIN\\tabedit.dll", "C:\\KELNA\\bin\\tabedit.dll"},
      {"D:\\Tools\\Kelna\\KLENGINE.EXE", "C:\\KELNA", "D:\\Tools\\Kelna\\tabedit.dll", "C:\\KELNA\\bin\\tabedit.dll"},
      {"C:/prog/KLENGINE.EXE", "C:/home/", "C:/prog/tabedit.dll", "C:/home/bin\\tabedit.dll"},
      // Relative names would be looked for in the current folder: no such place is given.
      {"KLENGINE.EXE", "", "", ""},
  };
  for (const Case& c : cases) {
    const auto paths = Editor_Dll_Paths(c.program, c.home);
    EXPECT_EQ(paths[0], c.first) << c.program;
    EXPECT_EQ(paths[1], c.second) << c.program;
  }
}

}  // namespace
