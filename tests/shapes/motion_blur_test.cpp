// Motion-blur container: the body parsed once per time step at the step's clock, children
// stamped with their steps and filtered by the current step, the box over every step, the
// statement's errors, and a ball moving between two steps rendered as the average of both.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/memory.h"
#include "core/ray_state.h"
#include "image_probe.h"
#include "parser/global_settings.h"
#include "scene_host.h"
#include "shading/trace_services.h"
#include "shape_checks.h"
#include "shapes/motion_blur.h"

namespace {

class MotionBlurStatement : public StatementTest {
 protected:
  void TearDown() override {
    TimeStepCount = 1;
    CurrentTimeStep = 0;
    StatementTest::TearDown();
  }
};

TEST_F(MotionBlurStatement, EveryStepGetsItsOwnChild) {
  // Three steps over a clock span of 2 around clock 0: the ball at x = -1, 0 and 1.
  TimeStepCount = 3;
  Blur_Clock_Delta = 2;
  auto* blur = static_cast<MotionBlur*>(
      parse("#version unofficial Quorvan 0.7;\nmotion_blur { sphere { <clock, 0, 0>, 0.5 } translate z }"));
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->Methods, &Motion_Blur_Methods);
  EXPECT_EQ(blur->Type & (COMPOUND_OBJECT | MOTION_BLUR_OBJECT), COMPOUND_OBJECT | MOTION_BLUR_OBJECT);
  int count = 0;
  for (SceneObject* child = blur->Children; child != nullptr; child = child->Sibling) {
    // Newest first: step 3 at x = 1 leads the list.
    const int step = 3 - count;
    EXPECT_EQ(child->Time_Step, step);
    EXPECT_EQ(child->Type & CHILD_OBJECT, CHILD_OBJECT);
    const double x = step - 2.0;
    Expect_Vector_Near(Box_Lower(child->BBox), Vec(x - 0.5, -0.5, 0.5), 1e-6);
    count++;
  }
  EXPECT_EQ(count, 3);
  Expect_Vector_Near(Box_Lower(blur->BBox), Vec(-1.5, -0.5, 0.5), 1e-6);
  Expect_Vector_Near(Box_Upper(blur->BBox), Vec(1.5, 0.5, 1.5), 1e-6);

  struct Case {
    int current;
    double x;
    bool seen;
  } cases[] = {{0, -1, true}, {0, 0, true}, {0, 1, true}, {3, 1, true}, {3, 0, false},
               {3, -1, false}, {1, -1, true}, {1, 1, false}, {2, 0, true}};
  for (const Case& c : cases) {
    CurrentTimeStep = c.current;
    EXPECT_EQ(!All_Hits(blur, Make_Ray(Vec(c.x, -5, 1), Vec(0, 1, 0))).empty(), c.seen) << c.current << " " << c.x;
    EXPECT_EQ(Inside_Object(Vec(c.x, 0, 1), blur) != 0, c.seen) << c.current << " " << c.x;
  }
  CurrentTimeStep = 0;
  // A copy keeps the children in their order and with their steps.
  auto* copy = static_cast<MotionBlur*>(Copy_Object(blur));
  EXPECT_NE(copy->Children, blur->Children);
  EXPECT_EQ(copy->Children->Time_Step, 3);
  // Inverted, each child is inverted: at one step, the outside of that step's ball.
  Invert_Object(copy);
  EXPECT_EQ(copy->Flags & INVERTED_FLAG, INVERTED_FLAG);
  CurrentTimeStep = 2;
  EXPECT_FALSE(Inside_Object(Vec(0, 0, 1), copy));
  EXPECT_TRUE(Inside_Object(Vec(5, 0, 1), copy));
  CurrentTimeStep = 0;
  Destroy_Object_List(blur);
  Destroy_Object_List(copy);

  // Without a motion_blur setting the body is read once, at the unchanged clock.
  TimeStepCount = 1;
  blur = static_cast<MotionBlur*>(parse("#version unofficial Quorvan 0.7;\nmotion_blur { sphere { <clock, 0, 0>, 1 } }"));
  ASSERT_NE(blur->Children, nullptr);
  EXPECT_EQ(blur->Children->Sibling, nullptr);
  EXPECT_EQ(blur->Children->Time_Step, 1);
  Destroy_Object_List(blur);
}

RenderResult run_text(const char* scene) {
  ScopedTempDir dir;
  dir.write("scene.kln", scene);
  return Render_In_Process({"+Iscene.kln", "+W8", "+H8", "-D", "-A", "-F"});
}

TEST(MotionBlurScenes, StatementErrors) {
  struct Case {
    const char* scene;
    const char* message;
  } cases[] = {
      {"motion_blur { sphere { 0, 1 } }", "scene.kln:1: error: This feature requires Quorvan 0.3."},
      {"#version unofficial Quorvan 0.7;\nmotion_blur { motion_blur { sphere { 0, 1 } } }",
       "scene.kln:2: error: motion_blur objects cannot be nested\n"},
      {"#version unofficial Quorvan 0.7;\nmotion_blur { }", "scene.kln:2: error: No object inside motion_blur."},
      {"#version unofficial Quorvan 0.7;\nmotion_blur { sphere { 0, 1 } }\nglobal_settings { motion_blur 4, 1 }",
       "scene.kln:3: error: motion_blur in global_settings must preceed all motion_blur objects.\n"},
      {"#version unofficial Quorvan 0.7;\nglobal_settings { motion_blur 2, 1 }\n"
       "motion_blur { sphere { <0,0,10>, 1 }\n #if (clock < 0) } #else } #end",
       "close brace for motion_blur cannot be enclosed in an #if, #case, or #while block.\n"},
  };
  for (const Case& c : cases) {
    const RenderResult r = run_text(c.scene);
    EXPECT_NE(r.fatal.find(c.message), std::string::npos) << c.scene << "\n" << r.fatal;
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
}

constexpr int SIZE = 90;

std::pair<int, int> pixel_of(double x, double y) {
  const double u = x / 10 / 1.33, v = y / 10;
  return {static_cast<int>(std::lround((u + 0.5) * SIZE)), static_cast<int>(std::lround(SIZE - 1 - (v + 0.5) * SIZE))};
}

TEST(MotionBlurScenes, AMovingBallAveragesItsSteps) {
  // Two steps over a clock span of 1 around clock 0: the ball at x = -1, then x = 1.
  const char* scene = R"(#version unofficial Quorvan 0.7;
global_settings { motion_blur 2, 1 }
motion_blur {
  sphere { <clock * 2, 0, 10>, 1.5 pigment { rgb <1, 0.5, 0> } finish { ambient 1 diffuse 0 } }
}
)";
  ScopedTempDir dir;
  dir.write("scene.kln", scene);
  const std::string size = std::to_string(SIZE);
  RenderResult r = Render_In_Process({"+Iscene.kln", "+W" + size, "+H" + size, "-D", "-A", "+FP", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(Mem_Live_Count(), 0);
  ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  // A pixel is the mean of the steps' colours: the ball's where the ray meets it at that
  // step, the black background elsewhere; each channel is written as floor(c * 255).
  struct Spot {
    const char* name;
    double x;
    int steps_seen;
  } spots[] = {{"both steps", 0, 2}, {"first step only", -1.6, 1}, {"second step only", 1.6, 1}, {"neither", 3, 0}};
  for (const Spot& s : spots) {
    const auto [c, row] = pixel_of(s.x, 0);
    const double share = s.steps_seen / 2.0;
    EXPECT_EQ(image.at(c, row, 0), static_cast<int>(std::floor(share * 1.0 * 255))) << s.name;
    EXPECT_EQ(image.at(c, row, 1), static_cast<int>(std::floor(share * 0.5 * 255))) << s.name;
    EXPECT_EQ(image.at(c, row, 2), 0) << s.name;
  }
  EXPECT_NE(r.statistics.find("Motion Blur"), std::string::npos) << r.statistics;
}

}  // namespace
