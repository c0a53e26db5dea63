// File types by extension and path splitting.
#include <gtest/gtest.h>

#include "windows/file_types.h"

namespace {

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

TEST(FileTypes, SplitsPaths) {
  EXPECT_EQ(Path_Directory("C:\\T\\w.kln"), "C:\\T\\");
  EXPECT_EQ(Path_File_Name("C:\\T\\w.kln"), "w.kln");
  EXPECT_EQ(Path_Directory("C:/T/w.kln"), "C:/T/");
  EXPECT_EQ(Path_Directory("w.kln"), "");
  EXPECT_EQ(Path_File_Name("w.kln"), "w.kln");
  EXPECT_EQ(Path_File_Name("C:\\T\\"), "");
}

}  // namespace
