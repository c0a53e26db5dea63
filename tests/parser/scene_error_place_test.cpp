// The place of a parse error that a front end's editor opens: file, line, column and text.
#include <gtest/gtest.h>

#include <string>

#include "core/scene_error_place.h"
#include "scene_run.h"

namespace {

TEST(SceneErrorPlace, NotedAtTheErrorWithItsOwnText) {
  struct Case {
    std::vector<SceneFile> files;
    const char* file;
    int line;
    const char* line_text;  // the line of the error, up to the end of the offending word
    const char* message;
  };
  const Case cases[] = {
      {{{"scene.kln", "sphere { <0, 0, 5>, 1 }\nnot_a_thing\n"}}, "scene.kln", 2, "not_a_thing",
       "object or directive expected but undeclared identifier 'not_a_thing' found instead."},
      {{{"scene.kln", "camera { location <0,1,-3> look_at 0 }\n\n  sphere { 0, 1 pigment { colour Nonesuch } }\n"}},
       "scene.kln", 3, "  sphere { 0, 1 pigment { colour Nonesuch",
       "No matching } in pigment, undeclared identifier 'Nonesuch' found instead."},
      // An error in an included file names that file.
      {{{"scene.kln", "#include \"part.inc\"\n"}, {"part.inc", "#declare A = 1;\n#declare B = ;\n"}}, "part.inc", 2,
       "#declare B = ;", "RValue to declare expected but ; found instead."},
  };
  for (const Case& c : cases) {
    const RenderResult r = Run_Scene(c.files);
    // The column is that of the last character read, the end of the offending word.
    const int column = static_cast<int>(std::string(c.line_text).size());
    EXPECT_EQ(r.code, 1);
    const SceneErrorPlace& p = Scene_Error_Place;
    ASSERT_TRUE(p.known) << r.fatal;
    EXPECT_STREQ(p.file, c.file);
    EXPECT_EQ(p.line, c.line) << r.fatal;
    EXPECT_EQ(p.column, column) << r.fatal;
    EXPECT_STREQ(p.message, c.message);
    // The message is the text the fatal stream shows after the place.
    EXPECT_NE(r.fatal.find(std::string(":") + std::to_string(c.line) + ": error: " + p.message + "\n"),
              std::string::npos)
        << r.fatal;
  }
}

TEST(SceneErrorPlace, ForgottenByTheNextRenderAndNotNotedForOtherErrors) {
  ASSERT_EQ(Run_Scene_Text("not_a_thing\n").code, 1);
  ASSERT_TRUE(Scene_Error_Place.known);
  // A render that fails before parsing (no such scene file) notes no place.
  EXPECT_EQ(Run_Missing_Scene("absent.kln").code, 1);
  EXPECT_FALSE(Scene_Error_Place.known);
  ASSERT_EQ(Run_Scene_Text("not_a_thing\n").code, 1);
  const RenderResult fine = Run_Scene_Text("background { rgb 1 }\nsphere { <0, 0, 5>, 1 }\n");
  EXPECT_EQ(fine.code, 0) << fine.fatal;
  EXPECT_FALSE(Scene_Error_Place.known);
  EXPECT_STREQ(Scene_Error_Place.message, "");
}

}  // namespace
