// File types by extension and path splitting.
#include <gtest/gtest.h>

#include "windows/file_types.h"

namespace {

// Letter case is ignored and the whole extension must match, so a.klnx is no scene. Just the part
// after the last slash or backslash counts: C:/my.kln/readme has no extension. Include files with
// .inc count as scenes.
TEST(FileTypes, ByExtensionOfTheFileName) {
  struct Case {
    const char* path;
    int type;
  } cases[] = {
      {"scene.kln", FILE_TYPE_SCENE}, {"C:\\S\\A.KLN", FILE_TYPE_SCENE}, {"colors.Inc", FILE_TYPE_SCENE},
      {"QUICKRES.ini", FILE_TYPE_INI}, {"Picture.bmp", FILE_TYPE_BMP},   {"a.png", FILE_TYPE_PNG},
      {"a.ppm", FILE_TYPE_PPM},       {"a.pgm", FILE_TYPE_PGM},         {"a.pbm", FILE_TYPE_PBM},
      {"a.gif", FILE_TYPE_GIF},       {"readme", FILE_TYPE_OTHER},      {"C:\\my.dir\\readme", FILE_TYPE_OTHER},
      {"C:/my.kln/readme", FILE_TYPE_OTHER}, {"a.klnx", FILE_TYPE_OTHER}, {"", FILE_TYPE_OTHER},
  };
  for (const Case& c : cases) EXPECT_EQ(Get_File_Type(c.path), c.type) << c.path;
}

// The folder part keeps its final separator, so folder and name put together give the path again.
// A bare name has an empty folder, and a path ending in a separator has an empty name.
TEST(FileTypes, SplitsPaths) {
  EXPECT_EQ(Path_Directory("C:\\T\\w.kln"), "C:\\T\\");
  EXPECT_EQ(Path_File_Name("C:\\T\\w.kln"), "w.kln");
  EXPECT_EQ(Path_Directory("C:/T/w.kln"), "C:/T/");
  EXPECT_EQ(Path_Directory("w.kln"), "");
  EXPECT_EQ(Path_File_Name("w.kln"), "w.kln");
  EXPECT_EQ(Path_File_Name("C:\\T\\"), "");
}

// A name that starts with a drive or with a slash of either kind is returned unchanged, even
// D:a.kln, which names no root. An empty name stays empty and does not turn into the folder.
TEST(FileTypes, MakesNamesAbsolute) {
  struct Case {
    const char* name;
    const char* absolute;
  } cases[] = {
      {"a.kln", "C:\\scenes\\a.kln"},     {"sub\\a.kln", "C:\\scenes\\sub\\a.kln"},
      {"C:\\T\\a.kln", "C:\\T\\a.kln"}, {"D:a.kln", "D:a.kln"},
      {"\\T\\a.kln", "\\T\\a.kln"},    {"\\\\server\\a.kln", "\\\\server\\a.kln"},
      {"/T/a.kln", "/T/a.kln"},             {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Make_Absolute_Path(c.name, "C:\\scenes"), c.absolute) << c.name;
  // A folder that already ends in a backslash gets no second one, and an empty folder leaves the
  // name relative.
  EXPECT_EQ(Make_Absolute_Path("a.kln", "C:\\"), "C:\\a.kln");
  EXPECT_EQ(Make_Absolute_Path("a.kln", ""), "a.kln");
}

// The last dot starts the extension and belongs to it, so w.tar.gz gives w.tar and .gz, and the
// three parts joined give back the path. A leading dot counts too: .profile is all extension with
// an empty base.
TEST(FileTypes, SplitsFileNames) {
  struct Case {
    const char* path;
    const char* folder;
    const char* base;
    const char* extension;
  } cases[] = {
      {"C:\\T\\w.kln", "C:\\T\\", "w", ".kln"},
      {"C:\\T\\w.tar.gz", "C:\\T\\", "w.tar", ".gz"},
      // A dot in a folder's name is no extension.
      {"C:\\my.dir\\readme", "C:\\my.dir\\", "readme", ""},
      {"readme.", "", "readme", "."},
      {".profile", "", "", ".profile"},
      {"C:/T/", "C:/T/", "", ""},
  };
  for (const Case& c : cases) {
    const FileNameParts parts = Split_File_Name(c.path);
    EXPECT_EQ(parts.folder, c.folder) << c.path;
    EXPECT_EQ(parts.base, c.base) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
  }
}

}  // namespace
