/*
 * Builds the compound objects out of children read by the general object parser. A CSG takes its
 * children one after another until no object follows. A motion blur reads the same source text
 * again for each time step, with the clock moved on in between, and links the objects that result.
 * Both compute their bounding box after the children are in place.
 */
#include "parser/csg_statements.h"

#include "core/messages.h"
#include "core/options.h"
#include "core/ray_state.h"
#include "parser/directives.h"
#include "parser/global_settings.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/tokenizer.h"
#include "shapes/csg.h"
#include "shapes/motion_blur.h"

namespace {

// The type bits a motion-blur object takes from its children.
constexpr int32_t INHERITED_TYPE_BITS = MOTION_BLUR_OBJECT | PATCH_OBJECT | TEXTURED_OBJECT;

}  // namespace

SceneObject* Parse_Csg_Object(int kind_bits) {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  // A difference is 6, which has neither the union nor the merge bit, so it is created as an
  // intersection.
  CSG* csg = (kind_bits & CSG_UNION_TYPE)   ? Create_CSG_Union()
             : (kind_bits & CSG_MERGE_TYPE) ? Create_CSG_Merge()
                                            : Create_CSG_Intersection();
  int count = 0;
  while (SceneObject* child = Parse_Any_Object()) {
    if (Add_CSG_Child(csg, child, kind_bits, ++count)) Parse_Warning(0, "Patch objects not allowed in intersection.");
  }
  Mark_CSG_Lights_Only(csg);
  if (count < 2 && Options.LanguageVersion >= 150) Parse_Warning(150, "Should have at least 2 objects in csg.");
  Compute_CSG_BBox(csg);
  Parse_Object_Modifiers(csg);
  return csg;
}

SceneObject* Parse_Motion_Blur_Object() {
  Remember_File_Position();
  MotionBlur* blur = Create_Motion_Blur();
  const double saved_clock = Options.Clock;
  double step = 0.0;
  if (TimeStepCount >= 2) {
    // The steps are spread evenly around the current clock: clock 1, delta 0.1 and 5 steps run
    // from 0.95 to 1.05 by 0.025.
    Options.Clock -= Blur_Clock_Delta / 2.0;
    step = Blur_Clock_Delta / (TimeStepCount - 1);
  }
  const int level = CondLevel;
  const int steps = TimeStepCount >= 1 ? TimeStepCount : 1;
  for (int i = 1; i <= steps; i++) {
    Restore_File_Position();
    Expect_Open_Brace();
    SceneObject* child = Parse_Any_Object();
    if (child != nullptr) {
      blur->Type |= child->Type & INHERITED_TYPE_BITS;
      if (child->Type & MOTION_BLUR_OBJECT) Fatal_Error("motion_blur objects cannot be nested\n");
      child->Time_Step = i;
      child->Type |= CHILD_OBJECT;
      child->Sibling = blur->Children;
      blur->Children = child;
      Parse_Object_Modifiers(child);
    } else {
      // A step whose body made no object still ends at the body's closing brace.
      Expect_Close_Brace();
    }
    Options.Clock += step;
    // Jumping back in the source is sound only if each pass leaves the conditional stack at the
    // depth it started from.
    if (CondLevel != level)
      Fatal_Error("close brace for motion_blur cannot be enclosed in an #if, #case, or #while block.\n");
  }
  if (blur->Children == nullptr) Fatal_Error("No object inside motion_blur.");
  blur->Type |= MOTION_BLUR_OBJECT;
  // The saved value is put back, since adding the steps up would leave a shift and rounding
  // errors.
  Options.Clock = saved_clock;
  Compute_Motion_Blur_BBox(blur);
  return blur;
}
