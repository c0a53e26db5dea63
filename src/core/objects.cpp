/*
 * Carries out the operations common to scene objects: moving, copying, destroying, and testing for
 * hits and containment. The generic functions deal with the shared header fields and call through
 * the object's Methods table for whatever depends on its kind. Hits are gathered on stacks
 * borrowed from a pool, so a test nested inside another works on a stack of its own. Bounding and
 * clipping shapes are objects too, so tests, moves, copies and destruction recurse through those
 * lists.
 */
#include "core/objects.h"

#include <cmath>

#include "core/frontend.h"
#include "core/hooks.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/ray.h"
#include "core/statistics.h"

int MaxIntersections = MAX_INTERSECTIONS_DEFAULT;
// Idle stacks only, linked through Next with the last one returned in front; a stack in use is not
// on this list.
Istack* IstackPool = nullptr;

namespace {

enum class Motion { Translate, Rotate, Scale, Transform };

// The parts that a finished compound hands down to the children without their own: they
// share its texture, interior texture and interior.  A move of the compound moves each of
// them once; the children's moves inside it leave alone what the compound has moved.
struct SharedParts {
  const void* texture;
  const void* interior_texture;
  const void* interior;
};
// Points at a local of the move_object call in progress, so each call must put back the value it
// found before it returns.
const SharedParts* moved_by_parent = nullptr;  // during a compound's move of its children

// The member pointer selects which of the three parts to compare. A null part never counts as
// moved.
bool moved_already(const void* part, const void* SharedParts::*which) {
  return part != nullptr && moved_by_parent != nullptr && moved_by_parent->*which == part;
}

// Moves what the header holds first, then lets the kind move its own geometry. Both v and t
// describe the same motion: the header parts use t, while the kind's Translate, Rotate and Scale
// receive both.
void move_object(SceneObject* object, Motion motion, const Vector& v, const Transform* t) {
  if (object == nullptr) return;
  const SharedParts* const parent = moved_by_parent;
  moved_by_parent = nullptr;  // bounding and clipping shapes share nothing with the object
  for (uint32_t i = 0; object->Glows != nullptr && i < object->Glow_Count; i++) Shading_Hooks.Transform_Glow(object->Glows[i], t);
  for (SceneObject* b = object->Bound; b != nullptr; b = b->Sibling) move_object(b, motion, v, t);
  // Clip and Bound may be the same list; moving it twice would apply the motion twice to those
  // shapes.
  if (object->Clip != object->Bound)
    for (SceneObject* c = object->Clip; c != nullptr; c = c->Sibling) move_object(c, motion, v, t);
  // Put back before the tests below, which compare this object's parts with those its parent has
  // moved.
  moved_by_parent = parent;
  // A uv-mapped texture stays glued to the surface parameters.
  if (!(object->Flags & UV_FLAG)) {
    if (!moved_already(object->Texture, &SharedParts::texture)) {
      Shading_Hooks.Own_Textures(&object->Texture);
      Shading_Hooks.Transform_Textures(object->Texture, t);
    }
    if (!moved_already(object->Interior_Texture, &SharedParts::interior_texture))
      Shading_Hooks.Transform_Textures(object->Interior_Texture, t);
  }
  // Created at the first move, so a null Total_Trans means that the object has not been moved
  // through here.
  if (object->Total_Trans == nullptr) object->Total_Trans = Create_Transform();
  Compose_Transform(object->Total_Trans, t);
  if (!moved_already(object->Interior, &SharedParts::interior)) Shading_Hooks.Transform_Interior(object->Interior, t);
  // Recorded after Own_Textures, which receives the address of the pointer and so can replace it.
  // In nested compounds that share one texture, the inner one skips it and records the same
  // pointer, so its children skip it too.
  const SharedParts mine = {object->Texture, object->Interior_Texture, object->Interior};
  moved_by_parent = &mine;
  // The destructor puts the parent's record back on every way out of the switch; otherwise
  // moved_by_parent would go on pointing at mine after its lifetime ends.
  struct Restore {
    const SharedParts* parent;
    ~Restore() { moved_by_parent = parent; }
  } restore{parent};
  switch (motion) {
    case Motion::Translate: object->Methods->Translate(object, v, t); break;
    case Motion::Rotate: object->Methods->Rotate(object, v, t); break;
    case Motion::Scale: object->Methods->Scale(object, v, t); break;
    case Motion::Transform: object->Methods->Transform(object, t); break;
  }
}

// Everything of the header that the object owns; the kind's Destroy frees the rest.
void release_common_fields(SceneObject* object) {
  Shading_Hooks.Destroy_Textures(object->Texture);
  Shading_Hooks.Destroy_Textures(object->Interior_Texture);
  if (object->Glows != nullptr) MEM_FREE(object->Glows);
  Destroy_Object_List(object->Bound);
  Shading_Hooks.Destroy_Interior(object->Interior);
  if (object->Total_Trans != nullptr) MEM_FREE(object->Total_Trans);
  if (object->Label != nullptr) MEM_FREE(object->Label);
  if (object->Clip != object->Bound) Destroy_Object_List(object->Clip);
  object->Texture = object->Interior_Texture = nullptr;
  object->Glows = nullptr;
  object->Bound = object->Clip = nullptr;
  object->Interior = nullptr;
  object->Total_Trans = nullptr;
  object->Label = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Intersection stacks.

Istack* Take_Istack() {
  // One hit needs two entries: the committed one and the fill slot.
  if (MaxIntersections < MIN_INTERSECTIONS)
    Fatal_Error("max_intersections must be at least %d; %d was given.\n", MIN_INTERSECTIONS, MaxIntersections);
  const unsigned capacity = static_cast<unsigned>(MaxIntersections);

  // A pooled stack is reused with its old entries; resetting Top is enough, since only entries
  // below Top count as hits.
  Istack* stack = IstackPool;
  if (stack != nullptr) {
    IstackPool = stack->Next;
    // A later frame may have changed max_intersections: every stack in use has the
    // capacity in force when it was taken.
    if (stack->Capacity != capacity) {
      MEM_FREE(stack->Entries);
      stack->Entries = MEM_NEW_ARRAY(Intersection, capacity, "istack entries");
      stack->Capacity = capacity;
    }
  } else {
    stack = MEM_NEW(Istack, "istack");
    stack->Entries = MEM_NEW_ARRAY(Intersection, capacity, "istack entries");
    stack->Capacity = capacity;
  }
  stack->Next = nullptr;
  stack->Top = 0;
  return stack;
}

// The caller must not use the stack afterwards, as the next Take_Istack hands out this same one.
void Return_Istack(Istack* stack) {
  stack->Next = IstackPool;
  IstackPool = stack;
}

// Commits the hit already written at Entries[Top]. The last entry is kept as the fill slot: with a
// capacity of 2, the first push raises Top to 1 and the second is counted as an overflow. Top then
// stays put, so the next hit overwrites the dropped one.
void Push_Intersection(Istack* stack) {
  if (stack->Top + 1 >= stack->Capacity) {
    Stats[Istack_Overflows]++;
    return;
  }
  stack->Top++;
}

// Reaches only stacks that have been returned to the pool.
void Free_Istacks() {
  while (IstackPool != nullptr) {
    Istack* stack = IstackPool;
    IstackPool = stack->Next;
    MEM_FREE(stack->Entries);
    MEM_FREE(stack);
  }
}

// ---------------------------------------------------------------------------------------
// Shared default operations.

void Default_UVCoord(UV_Vector& result, SceneObject*, Intersection* hit) {
  result[U] = hit->IPoint[X];
  result[V] = hit->IPoint[Y];
}

void Toggle_Inverted(SceneObject* object) { object->Flags ^= INVERTED_FLAG; }

void Do_Nothing(SceneObject*) {}

// For kinds whose All_Intersections fills in INormal with the hit.
void Stored_Normal(Vector& result, SceneObject*, Intersection* hit) { result = hit->INormal; }

int Never_Inside(const Vector&, SceneObject*) { return 0; }

// The cast is unchecked, so only kinds laid out as FlatObject may have this in their method table.
void Flat_Normal(Vector& result, SceneObject* object, Intersection*) {
  result = static_cast<FlatObject*>(object)->Normal_Vector;
}

// ---------------------------------------------------------------------------------------
// Generic operations.

int Intersect_Object(Intersection* result, SceneObject* object, const Ray* ray) {
  // Returns 1 and fills result with the nearest hit, or returns 0 and leaves result untouched. The
  // stack goes back to the pool on both paths.
  if (object == nullptr) return 0;
  if (object->Bound != nullptr && !Ray_Passes_Bounds(ray, object->Bound)) return 0;

  Istack* stack = Take_Istack();
  if (!object->Methods->All_Intersections(object, ray, stack)) {
    stack->Top = 0;
    Return_Istack(stack);
    return 0;
  }
  // From the top down, so that of equal smallest depths the one pushed last wins.
  double nearest = HUGE_VAL;
  int found = -1;
  // With depths 5, 3, 3 pushed in that order, entry 2 is met first and entry 1 does not replace
  // it, because the comparison is strict.
  for (unsigned i = stack->Top; i-- > 0;) {
    if (stack->Entries[i].Depth < nearest) {
      nearest = stack->Entries[i].Depth;
      found = static_cast<int>(i);
    }
  }
  if (found >= 0) *result = stack->Entries[found];
  stack->Top = 0;
  Return_Istack(stack);
  return found >= 0;
}

// A point must lie inside every clipping shape before the kind's own test is asked; bounding
// shapes play no part. The object must not be null.
int Inside_Object(const Vector& point, SceneObject* object) {
  for (SceneObject* c = object->Clip; c != nullptr; c = c->Sibling)
    if (!Inside_Object(point, c)) return 0;
  return object->Methods->Inside(point, object);
}

int Ray_Passes_Bounds(const Ray* ray, SceneObject* bound) {
  for (SceneObject* b = bound; b != nullptr; b = b->Sibling) {
    Stats[Bounding_Region_Tests]++;
    Intersection hit;
    // A ray that starts inside a bound may report no hit on it, so the origin test keeps such rays
    // from being rejected. One failing shape rejects the ray, and an empty list lets it pass.
    if (!Intersect_Object(&hit, b, ray) && !Inside_Object(ray->Origin, b)) return 0;
    Stats[Bounding_Region_Tests_Succeeded]++;
  }
  return 1;
}

// The same rule as the clip loop of Inside_Object, with each test counted in the statistics; an
// empty list accepts any point.
int Point_In_Clip_List(const Vector& point, SceneObject* clip) {
  for (SceneObject* c = clip; c != nullptr; c = c->Sibling) {
    Stats[Clipping_Region_Tests]++;
    if (!Inside_Object(point, c)) return 0;
    Stats[Clipping_Region_Tests_Succeeded]++;
  }
  return 1;
}

void Translate_Object(SceneObject* object, const Vector& v, const Transform* t) {
  move_object(object, Motion::Translate, v, t);
}

void Rotate_Object(SceneObject* object, const Vector& v, const Transform* t) {
  move_object(object, Motion::Rotate, v, t);
}

void Scale_Object(SceneObject* object, const Vector& v, const Transform* t) {
  move_object(object, Motion::Scale, v, t);
}

void Transform_Object(SceneObject* object, const Transform* t) {
  const Vector unused{};
  move_object(object, Motion::Transform, unused, t);
}

void Invert_Object(SceneObject* object) {
  if (object != nullptr) object->Methods->Invert(object);
}

// The kind's Copy supplies the new block, and the header fields are then set here, replacing
// whatever it left in them. Sibling is cleared so that the copy does not join the original's list.
SceneObject* Copy_Object(SceneObject* object) {
  if (object == nullptr) return nullptr;
  SceneObject* copy = object->Methods->Copy(object);
  Win_Test_Abort(0);

  copy->Methods = object->Methods;
  copy->Type = object->Type;
  copy->BBox = object->BBox;
  copy->Flags = object->Flags;
  copy->Sibling = nullptr;
  copy->Texture = Shading_Hooks.Copy_Textures(object->Texture);
  copy->Interior_Texture = Shading_Hooks.Copy_Textures(object->Interior_Texture);
  copy->Glows = nullptr;
  if (object->Glows != nullptr) {
    // Glows belong to the frame's glow list: the copy shares them.
    copy->Glows = MEM_NEW_ARRAY(Glow*, object->Glow_Count + 1, "glow pointer array");
    for (uint32_t i = 0; i < object->Glow_Count; i++) copy->Glows[i] = object->Glows[i];
  }
  copy->Bound = Copy_Object_List(object->Bound);
  copy->Interior = Shading_Hooks.Copy_Interior(object->Interior);
  copy->Total_Trans = Copy_Transform(object->Total_Trans);
  copy->Label = (object->Label != nullptr) ? Mem_Strdup(object->Label) : nullptr;
  // Bound must be copied first: when the original shares one list for both roles, the copy has to
  // share its own in the same way, since moving and releasing compare the two pointers.
  copy->Clip = (object->Clip == object->Bound) ? copy->Bound : Copy_Object_List(object->Clip);
  copy->Nesting_Levels = object->Nesting_Levels;
  copy->Nesting_Patterns = object->Nesting_Patterns;
  return copy;
}

// Keeps the order of the list; tail points at the link to fill next, so the first element needs no
// special case.
SceneObject* Copy_Object_List(SceneObject* first) {
  SceneObject* head = nullptr;
  SceneObject** tail = &head;
  for (SceneObject* o = first; o != nullptr; o = o->Sibling) {
    *tail = Copy_Object(o);
    tail = &(*tail)->Sibling;
  }
  return head;
}

void Destroy_Object_List(SceneObject* first) {
  SceneObject* o = first;
  while (o != nullptr) {
    // Read before Destroy, after which the object may no longer be accessed.
    SceneObject* next = o->Sibling;
    release_common_fields(o);
    o->Methods->Destroy(o);
    o = next;
  }
}

// Takes the address of the link that holds the object, be it a list head or a Sibling field. That
// link is set to the next object before Destroy runs, so the rest of the list stays joined.
void Destroy_Single_Object(SceneObject** link) {
  SceneObject* o = *link;
  if (o == nullptr) return;
  release_common_fields(o);
  *link = o->Sibling;
  o->Methods->Destroy(o);
}
