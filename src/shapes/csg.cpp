/*
 * Finds ray hits, answers inside tests and keeps the bounding box for objects combined by union,
 * merge or intersection. Each kind is a method table over the same record: a union passes on its
 * children's hits subject to clipping, while the other two collect a child's hits on a spare stack
 * and keep those the remaining children agree to. Transformations and inversion go down the
 * sibling list, and inversion also exchanges the method table. A group starts with an infinite
 * box, receives its children one at a time, and Compute_CSG_BBox then replaces the box if the
 * children give a smaller one.
 */
#include "shapes/csg.h"

#include <algorithm>

#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shapes/plane.h"
#include "shapes/quadric.h"

namespace {

// The starting limit for a box side on which nothing has been found yet.
constexpr double LIMIT_HUGE = 2.0e10;
// Boxes with a longer side than this bound nothing useful.
constexpr double MAX_BOX_SIDE = 1.0e6;
// Type bits a CSG object takes over from its children.
constexpr int32_t INHERITED_TYPE_BITS = PATCH_OBJECT | TEXTURED_OBJECT | MOTION_BLUR_OBJECT;

// The box starts infinite because Compute_CSG_BBox replaces it only by one of smaller volume; a
// small starting box would never give way.
CSG* create_csg(const ObjectMethods* methods, const char* description) {
  CSG* csg = MEM_NEW(CSG, description);
  csg->Methods = methods;
  csg->Type = COMPOUND_OBJECT;
  Make_Infinite_BBox(csg->BBox);
  return csg;
}

// Copies a kept hit onto the caller's stack, stamped with the CSG object when its
// components supply the textures.
void pass_on(const Intersection& hit, SceneObject* csg, Istack* stack) {
  // Entries in use lie below Top, so the slot at Top is free and is filled before
  // Push_Intersection is called.
  Intersection& entry = stack->Entries[stack->Top];
  entry = hit;
  if (csg->Flags & MULTITEXTURE_FLAG) entry.Pointer = csg;
  Push_Intersection(stack);
}

// Lets a child that passes its bounds push its hits onto stack.
int child_hits(SceneObject* child, const Ray* ray, Istack* stack) {
  // Failing the bounds counts as having no hits, and the child's own, dearer test is not run.
  if (!Ray_Passes_Bounds(ray, child->Bound)) return 0;
  return child->Methods->All_Intersections(child, ray, stack);
}

// True when point is inside every child other than skip (wanted = 1) or inside none of
// them (wanted = 0); stops at the first child that decides against it.
bool others_agree(const CSG* csg, const SceneObject* skip, const Vector& point, int wanted) {
  // The child that produced the hit is skipped because the point lies on its surface, where
  // rounding could decide the inside test either way. With no other child the answer is true, so a
  // group of one keeps its hits.
  for (SceneObject* other = csg->Children; other != nullptr; other = other->Sibling) {
    if (other == skip) continue;
    if ((Inside_Object(point, other) != 0) != (wanted != 0)) return false;
  }
  return true;
}

// Intersection and merge: every hit of every child, kept by the rule of the kind.
int filtered_hits(CSG* csg, const Ray* ray, Istack* stack, bool merge) {
  // One spare stack serves the whole loop: it is drained to Top = 0 after each child with hits. An
  // early return between here and Return_Istack would fail to give it back.
  Istack* spare = Take_Istack();
  int found = 0;
  for (SceneObject* child = csg->Children; child != nullptr; child = child->Sibling) {
    // This relies on a child that returns 0 having pushed nothing; leftovers would be drained with
    // the next child and tested with the wrong one skipped.
    if (!child_hits(child, ray, spare)) continue;
    while (spare->Top > 0) {
      spare->Top--;
      // The reference points into the spare stack and stays good because pass_on writes to the
      // caller's stack. Popping from the top hands the hits on in reverse order, so callers get
      // them unsorted.
      const Intersection& hit = spare->Entries[spare->Top];
      bool keep;
      // Both tests must pass in either branch, so their order affects the work done and not which
      // hits are kept.
      if (merge)
        keep = Point_In_Clip_List(hit.IPoint, csg->Clip) && others_agree(csg, child, hit.IPoint, 0);
      else
        keep = others_agree(csg, child, hit.IPoint, 1) && Point_In_Clip_List(hit.IPoint, csg->Clip);
      if (!keep) continue;
      pass_on(hit, csg, stack);
      found = 1;
    }
  }
  Return_Istack(spare);
  return found;
}

// Turns a corner and side lengths into two corners, adding in double: a lower edge of -1 with
// length 2 gives the limits -1 and 1.
void box_limits(const BBox& box, Vector& lo, Vector& hi) {
  for (int a = 0; a < 3; a++) {
    lo[a] = box.Lower_Left[a];
    hi[a] = static_cast<double>(box.Lower_Left[a]) + box.Lengths[a];
  }
}

// Disjoint boxes leave the limits crossed: 0..1 narrowed by 2..3 gives lower 2 and upper 1, which
// Compute_CSG_BBox recognises as degenerate.
void narrow(Vector& lower, Vector& upper, const Vector& lo, const Vector& hi) {
  for (int a = 0; a < 3; a++) {
    lower[a] = std::max(lower[a], lo[a]);
    upper[a] = std::min(upper[a], hi[a]);
  }
}

// The opposite of narrow: 0..1 widened by 2..3 gives 0..3, gap included.
void widen(Vector& lower, Vector& upper, const Vector& lo, const Vector& hi) {
  for (int a = 0; a < 3; a++) {
    lower[a] = std::min(lower[a], lo[a]);
    upper[a] = std::max(upper[a], hi[a]);
  }
}

// The intersection's limits: the boxes of its solid children narrow them; quadrics come
// last, each boxed within the limits found so far.
void intersection_limits(CSG* csg, Vector& lower, Vector& upper) {
  // Starts from the widest limits, so children that cannot narrow them leave them as they are.
  Make_Vector(lower, -LIMIT_HUGE, -LIMIT_HUGE, -LIMIT_HUGE);
  Make_Vector(upper, LIMIT_HUGE, LIMIT_HUGE, LIMIT_HUGE);
  // Children are never more than the list; a tracked array keeps the quadrics in order.
  long count = 0;
  for (SceneObject* child = csg->Children; child != nullptr; child = child->Sibling) count++;
  Quadric** quadrics = nullptr;
  long quadric_count = 0;

  for (SceneObject* child = csg->Children; child != nullptr; child = child->Sibling) {
    // The box of an inverted child surrounds what is cut away, and the intersection may lie
    // entirely outside it, so it must not narrow anything.
    if (child->Flags & INVERTED_FLAG) continue;
    if (child->Methods == &Quadric_Methods) {
      // Allocated at the first quadric, with room for all children, so the index cannot run past
      // the end; freed after the second loop.
      if (quadrics == nullptr) quadrics = MEM_NEW_ARRAY(Quadric*, static_cast<size_t>(count), "temporary quadric list");
      quadrics[quadric_count++] = static_cast<Quadric*>(child);
      continue;
    }
    Vector lo, hi;
    if (child->Methods == &Plane_Methods) quadric_plane_box(static_cast<Plane*>(child), lo, hi);
    else box_limits(child->BBox, lo, hi);
    narrow(lower, upper, lo, hi);
  }

  // Each box found here tightens the limits handed to the next quadric, so a later one may profit
  // from an earlier one.
  for (long i = 0; i < quadric_count; i++) {
    // A quadric's box bounds its surface; it bounds the intersection only when it holds
    // the quadric's solid side as well (not so for the outside of an ellipsoid).
    BBox inside;
    if (!Compute_Quadric_BBox(quadrics[i], lower, upper, &inside)) continue;
    Vector lo, hi;
    box_limits(inside, lo, hi);
    narrow(lower, upper, lo, hi);
  }
  if (quadrics != nullptr) MEM_FREE(quadrics);
}

void warn_degenerate() { Warning(0, "Degenerate CSG bounding box (not used!).\n"); }

}  // namespace

// The normal slot is null because a group has no surface of its own: pass_on leaves the hit's
// Object as the child recorded it.
const ObjectMethods CSG_Union_Methods = {
    All_CSG_Union_Intersections, Inside_CSG_Union, nullptr,       Default_UVCoord,  Copy_CSG,    Translate_CSG,
    Rotate_CSG,                  Scale_CSG,        Transform_CSG, Invert_CSG_Union, Destroy_CSG,
};

// Differs from the union table in its first entry alone; inside test and inversion are shared.
const ObjectMethods CSG_Merge_Methods = {
    All_CSG_Merge_Intersections, Inside_CSG_Union, nullptr,       Default_UVCoord,  Copy_CSG,    Translate_CSG,
    Rotate_CSG,                  Scale_CSG,        Transform_CSG, Invert_CSG_Union, Destroy_CSG,
};

const ObjectMethods CSG_Intersection_Methods = {
    All_CSG_Intersect_Intersections, Inside_CSG_Intersection, nullptr,       Default_UVCoord,
    Copy_CSG,                        Translate_CSG,           Rotate_CSG,    Scale_CSG,
    Transform_CSG,                   Invert_CSG_Intersection, Destroy_CSG,
};

// Without a clip list the hits are not compared with the other children, so surfaces lying inside
// another child are reported too.
int All_CSG_Union_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  auto* csg = static_cast<CSG*>(object);
  Stats[Ray_CSG_Union_Tests]++;
  int found = 0;
  if (csg->Clip == nullptr) {
    // Nothing to filter: the children push straight onto the caller's stack.
    for (SceneObject* child = csg->Children; child != nullptr; child = child->Sibling)
      if (child_hits(child, ray, stack)) found = 1;
  } else {
    // A child pushes its hits without knowing the group's clip list, so they go to a spare stack
    // first and are filtered from there.
    Istack* spare = Take_Istack();
    for (SceneObject* child = csg->Children; child != nullptr; child = child->Sibling) {
      if (!child_hits(child, ray, spare)) continue;
      while (spare->Top > 0) {
        spare->Top--;
        const Intersection& hit = spare->Entries[spare->Top];
        if (!Point_In_Clip_List(hit.IPoint, csg->Clip)) continue;
        pass_on(hit, csg, stack);
        found = 1;
      }
    }
    Return_Istack(spare);
  }
  // Counts successful calls, not hits.
  if (found) Stats[Ray_CSG_Union_Tests_Succeeded]++;
  return found;
}

// For two solids spanning 0..2 and 1..3 along the ray, the hits at 1 and 2 are kept, since each
// lies inside the other solid.
int All_CSG_Intersect_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  Stats[Ray_CSG_Intersection_Tests]++;
  const int found = filtered_hits(static_cast<CSG*>(object), ray, stack, false);
  if (found) Stats[Ray_CSG_Intersection_Tests_Succeeded]++;
  return found;
}

// For the same two solids the hits at 0 and 3 are kept, while 1 and 2 lie inside the other solid
// and are dropped.
int All_CSG_Merge_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  Stats[Ray_CSG_Merge_Tests]++;
  const int found = filtered_hits(static_cast<CSG*>(object), ray, stack, true);
  if (found) Stats[Ray_CSG_Merge_Tests_Succeeded]++;
  return found;
}

// INVERTED_FLAG is not consulted: inversion has already changed the children and the method table,
// and applying it again here would undo it. A group without children contains no point.
int Inside_CSG_Union(const Vector& point, SceneObject* object) {
  for (SceneObject* child = static_cast<CSG*>(object)->Children; child != nullptr; child = child->Sibling)
    if (Inside_Object(point, child)) return 1;
  return 0;
}

// A group without children contains every point, as no child objects.
int Inside_CSG_Intersection(const Vector& point, SceneObject* object) {
  for (SceneObject* child = static_cast<CSG*>(object)->Children; child != nullptr; child = child->Sibling)
    if (!Inside_Object(point, child)) return 0;
  return 1;
}

SceneObject* Copy_CSG(SceneObject* object) {
  auto* source = static_cast<CSG*>(object);
  CSG* copy = MEM_NEW(CSG, "csg");
  *copy = *source;
  // The record copy has just duplicated the child pointer; without a list of its own, destroying
  // both groups would free the same children twice.
  copy->Children = Copy_Object_List(source->Children);
  return copy;
}

// The children are moved one by one, and the group's box is carried through the same transform
// instead of being rebuilt from them. The three operations below follow this pattern.
void Translate_CSG(SceneObject* object, const Vector& v, const Transform* t) {
  for (SceneObject* child = static_cast<CSG*>(object)->Children; child != nullptr; child = child->Sibling)
    Translate_Object(child, v, t);
  Recompute_BBox(&object->BBox, t);
}

void Rotate_CSG(SceneObject* object, const Vector& v, const Transform* t) {
  for (SceneObject* child = static_cast<CSG*>(object)->Children; child != nullptr; child = child->Sibling)
    Rotate_Object(child, v, t);
  Recompute_BBox(&object->BBox, t);
}

void Scale_CSG(SceneObject* object, const Vector& v, const Transform* t) {
  for (SceneObject* child = static_cast<CSG*>(object)->Children; child != nullptr; child = child->Sibling)
    Scale_Object(child, v, t);
  Recompute_BBox(&object->BBox, t);
}

void Transform_CSG(SceneObject* object, const Transform* t) {
  for (SceneObject* child = static_cast<CSG*>(object)->Children; child != nullptr; child = child->Sibling)
    Transform_Object(child, t);
  Recompute_BBox(&object->BBox, t);
}

// Not (A or B) is (not A) and (not B).
void Invert_CSG_Union(SceneObject* object) {
  // Inverting twice does not restore a union's table: the first call makes it an intersection, the
  // second a merge.
  object->Methods = &CSG_Intersection_Methods;
  for (SceneObject* child = static_cast<CSG*>(object)->Children; child != nullptr; child = child->Sibling)
    Invert_Object(child);
  object->Flags ^= INVERTED_FLAG;
}

// Not (A and B) is (not A) or (not B); a merge, so that no inner surface shows.
void Invert_CSG_Intersection(SceneObject* object) {
  object->Methods = &CSG_Merge_Methods;
  for (SceneObject* child = static_cast<CSG*>(object)->Children; child != nullptr; child = child->Sibling)
    Invert_Object(child);
  // The flag tells an enclosing intersection's box computation to leave this group out.
  object->Flags ^= INVERTED_FLAG;
}

void Destroy_CSG(SceneObject* object) {
  // The children go first, because the list is reached through the record freed next.
  Destroy_Object_List(static_cast<CSG*>(object)->Children);
  MEM_FREE(object);
}

void Compute_CSG_BBox(SceneObject* object) {
  auto* csg = static_cast<CSG*>(object);
  Vector lower, upper;
  // The kind is read from the method table, so an inverted union is treated as the intersection it
  // has become.
  if (csg->Methods == &CSG_Intersection_Methods) {
    intersection_limits(csg, lower, upper);
  } else {
    if (csg->Children == nullptr) {
      warn_degenerate();
      return;
    }
    // The limits start crossed, so the first child's box replaces both.
    Make_Vector(lower, LIMIT_HUGE, LIMIT_HUGE, LIMIT_HUGE);
    Make_Vector(upper, -LIMIT_HUGE, -LIMIT_HUGE, -LIMIT_HUGE);
    for (SceneObject* child = csg->Children; child != nullptr; child = child->Sibling) {
      Vector lo, hi;
      box_limits(child->BBox, lo, hi);
      widen(lower, upper, lo, hi);
    }
  }

  // Equal limits pass, so a perfectly flat group still gets a box.
  if (lower[X] > upper[X] || lower[Y] > upper[Y] || lower[Z] > upper[Z]) {
    warn_degenerate();
    return;
  }
  const double new_volume = (upper[X] - lower[X]) * (upper[Y] - lower[Y]) * (upper[Z] - lower[Z]);
  const BBox& current = csg->BBox;
  const double current_volume = static_cast<double>(current.Lengths[X]) * current.Lengths[Y] * current.Lengths[Z];
  // The present box may already be tighter than what the children give, so it gives way only to a
  // smaller volume.
  if (new_volume < current_volume) {
    Make_BBox_from_min_max(csg->BBox, lower, upper);
    for (int a = 0; a < 3; a++)
      if (csg->BBox.Lengths[a] > MAX_BOX_SIDE) {
        // One overlong side discards the whole box: 10 by 10 by 2000000 becomes infinite. All
        // sides are reset at once, hence the break.
        Make_Infinite_BBox(csg->BBox);
        break;
      }
  }
}

bool Add_CSG_Child(CSG* csg, SceneObject* child, int kind_bits, int child_number) {
  const bool patch_warning = (kind_bits & CSG_INTERSECTION_TYPE) && (child->Type & PATCH_OBJECT);
  // The number is needed because list position does not show reading order: children A, B, C end
  // up linked as C, B, A. In a difference B and C are inverted.
  if ((kind_bits & CSG_DIFFERENCE_TYPE) && child_number > 1) Invert_Object(child);
  csg->Type |= child->Type & INHERITED_TYPE_BITS;
  child->Type |= CHILD_OBJECT;
  // This overwrites the child's link, so a child still in another list would cut that list short.
  child->Sibling = csg->Children;
  csg->Children = child;
  return patch_warning;
}

// The bit is set here and not cleared when a child is added later, so the call belongs after the
// last child.
void Mark_CSG_Lights_Only(CSG* csg) {
  for (SceneObject* child = csg->Children; child != nullptr; child = child->Sibling)
    if (!(child->Type & LIGHT_SOURCE_OBJECT)) return;
  csg->Type |= LIGHTS_ONLY_OBJECT;
}

CSG* Create_CSG_Union() {
  CSG* csg = create_csg(&CSG_Union_Methods, "union");
  csg->Split_Union = 1;
  return csg;
}

CSG* Create_CSG_Merge() { return create_csg(&CSG_Merge_Methods, "merge"); }

CSG* Create_CSG_Intersection() { return create_csg(&CSG_Intersection_Methods, "intersection"); }
