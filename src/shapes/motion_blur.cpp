/*
 * Treats a list of children, tagged with time steps, as one compound object. Intersection and
 * inside tests filter the children by the global CurrentTimeStep, while inversion, copying,
 * destruction and the bounding box take in the whole list. Hits come from the children's own
 * methods, and the compound's clip list is applied to them here.
 */
#include "shapes/motion_blur.h"

#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "core/statistics.h"
#include "shapes/csg.h"

namespace {

constexpr int32_t MOTION_BLUR_TYPE = COMPOUND_OBJECT | MOTION_BLUR_OBJECT;
constexpr double LIMIT_HUGE = 2.0e10;
constexpr double MAX_BOX_SIDE = 1.0e6;

// Step 0 admits all children; at step 3 just those whose Time_Step is 3 take part.
bool takes_part(const SceneObject* child) { return CurrentTimeStep == 0 || child->Time_Step == CurrentTimeStep; }

int child_hits(SceneObject* child, const Ray* ray, Istack* stack) {
  if (!takes_part(child) || !Ray_Passes_Bounds(ray, child->Bound)) return 0;
  return child->Methods->All_Intersections(child, ray, stack);
}

}  // namespace

// The slot for the normal is null: hits are pushed by the children's methods, and nothing here
// enters the compound itself into a hit.
const ObjectMethods Motion_Blur_Methods = {
    All_Motion_Blur_Intersections, Inside_Motion_Blur, nullptr,          Default_UVCoord,
    Copy_Motion_Blur,              Translate_CSG,      Rotate_CSG,       Scale_CSG,
    Transform_CSG,                 Invert_Motion_Blur, Destroy_Motion_Blur,
};

int All_Motion_Blur_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* blur = static_cast<MotionBlur*>(object);
  Stats[Ray_Motion_Blur_Tests]++;
  int found = 0;
  if (blur->Clip == nullptr) {
    for (SceneObject* child = blur->Children; child != nullptr; child = child->Sibling)
      if (child_hits(child, ray, stack)) found = 1;
  } else {
    // With a clip list, hits must be tested before they reach the caller's stack, so children push
    // to a spare one. It is drained down to Top 0 before the next child, so no hit is handled
    // twice.
    Istack* spare = Take_Istack();
    for (SceneObject* child = blur->Children; child != nullptr; child = child->Sibling) {
      if (!child_hits(child, ray, spare)) continue;
      while (spare->Top > 0) {
        spare->Top--;
        const Intersection& hit = spare->Entries[spare->Top];
        if (!Point_In_Clip_List(hit.IPoint, blur->Clip)) continue;
        stack->Entries[stack->Top] = hit;
        Push_Intersection(stack);
        found = 1;
      }
    }
    Return_Istack(spare);
  }
  if (found) Stats[Ray_Motion_Blur_Tests_Succeeded]++;
  return found;
}

int Inside_Motion_Blur(const Vector& point, SceneObject* object) {
  for (SceneObject* child = static_cast<MotionBlur*>(object)->Children; child != nullptr; child = child->Sibling)
    if (takes_part(child) && Inside_Object(point, child)) return 1;
  return 0;
}

void Invert_Motion_Blur(SceneObject* object) {
  for (SceneObject* child = static_cast<MotionBlur*>(object)->Children; child != nullptr; child = child->Sibling)
    Invert_Object(child);
  object->Flags ^= INVERTED_FLAG;
}

SceneObject* Copy_Motion_Blur(SceneObject* object) {
  auto* source = static_cast<MotionBlur*>(object);
  MotionBlur* copy = Create_Motion_Blur();
  *copy = *source;
  // The assignment copied the source's child pointer. The copy needs a list of its own, since
  // Destroy_Motion_Blur destroys the children.
  copy->Children = Copy_Object_List(source->Children);
  return copy;
}

void Destroy_Motion_Blur(SceneObject* object) {
  auto* blur = static_cast<MotionBlur*>(object);
  Destroy_Object_List(blur->Children);
  MEM_FREE(blur);
}

void Compute_Motion_Blur_BBox(SceneObject* object) {
  auto* blur = static_cast<MotionBlur*>(object);
  Vector lower, upper;
  Make_Vector(lower, LIMIT_HUGE, LIMIT_HUGE, LIMIT_HUGE);
  Make_Vector(upper, -LIMIT_HUGE, -LIMIT_HUGE, -LIMIT_HUGE);
  for (SceneObject* child = blur->Children; child != nullptr; child = child->Sibling) {
    for (int a = 0; a < 3; a++) {
      const double lo = child->BBox.Lower_Left[a], hi = lo + child->BBox.Lengths[a];
      if (lo < lower[a]) lower[a] = lo;
      if (hi > upper[a]) upper[a] = hi;
    }
  }
  if (blur->Children == nullptr || lower[X] > upper[X] || lower[Y] > upper[Y] || lower[Z] > upper[Z]) {
    Warning(0, "Degenerate motion blur bounding box (not used!).\n");
    return;
  }
  const double new_volume = (upper[X] - lower[X]) * (upper[Y] - lower[Y]) * (upper[Z] - lower[Z]);
  const BBox& current = blur->BBox;
  const double current_volume = static_cast<double>(current.Lengths[X]) * current.Lengths[Y] * current.Lengths[Z];
  // The union of the child boxes is taken up only when smaller than the current box, so a tighter
  // one already set survives. Children spanning 0 to 1 and 2 to 3 on an axis give 0 to 3.
  if (new_volume < current_volume) {
    Make_BBox_from_min_max(blur->BBox, lower, upper);
    for (int a = 0; a < 3; a++)
      if (blur->BBox.Lengths[a] > MAX_BOX_SIDE) {
        // One side longer than MAX_BOX_SIDE is enough to give up the finite box.
        Make_Infinite_BBox(blur->BBox);
        break;
      }
  }
}

MotionBlur* Create_Motion_Blur() {
  MotionBlur* blur = MEM_NEW(MotionBlur, "motion blur");
  blur->Methods = &Motion_Blur_Methods;
  blur->Type = MOTION_BLUR_TYPE;
  blur->Flags = 0;
  Make_Infinite_BBox(blur->BBox);
  blur->Children = nullptr;
  return blur;
}
