/*
 * Runs a small #debug scene and prints its outcome, with no expectation on it.
 */
#include <gtest/gtest.h>

#include "scene_run.h"

TEST(Smoke, Debug) {
  RenderResult r = Run_Scene_Text("#declare A = 1+2*3;\n#debug str(A,0,0)\n#debug \"\\n\"\n");
  std::printf("code %d\ndebug[%s]\nfatal[%s]\nwarning[%s]\n", r.code, r.debug.c_str(), r.fatal.c_str(), r.warning.c_str());
}
