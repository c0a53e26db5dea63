#pragma once
// The object framework: the header every object record starts with, the method tables of
// the kinds, the pooled intersection stacks and the operations the renderer, the parser and
// the compound shapes call on any object.
//
// A kind's record derives from SceneObject (or from CompoundObject / FlatObject) and adds
// its own fields; records are trivially constructible and made with MEM_NEW.
#include <cstdint>

#include "core/bbox.h"
#include "core/transform.h"
#include "core/vector.h"

struct Glow;
struct Interior;
struct Ray;
struct Texture;
struct SceneObject;
struct Intersection;
struct Istack;

// Type bits (SceneObject::Type).
enum : int32_t {
  PATCH_OBJECT = 0x1,
  TEXTURED_OBJECT = 0x2,
  COMPOUND_OBJECT = 0x4,
  STURM_OK_OBJECT = 0x8,
  WATER_LEVEL_OK_OBJECT = 0x10,
  LIGHT_SOURCE_OBJECT = 0x20,
  SMOOTH_OK_OBJECT = 0x80,
  CHILD_OBJECT = 0x100,
  HIERARCHY_OK_OBJECT = 0x400,
  LIGHTS_ONLY_OBJECT = 0x800,
  MOTION_BLUR_OBJECT = 0x4000,
};

// Flag bits (SceneObject::Flags).
enum : uint32_t {
  NO_SHADOW_FLAG = 0x1,
  CLOSED_FLAG = 0x2,
  INVERTED_FLAG = 0x4,
  SMOOTHED_FLAG = 0x8,
  CYLINDER_FLAG = 0x10,
  DEGENERATE_FLAG = 0x20,
  STURM_FLAG = 0x40,
  OPAQUE_FLAG = 0x80,
  MULTITEXTURE_FLAG = 0x100,
  INFINITE_FLAG = 0x200,
  HIERARCHY_FLAG = 0x400,
  HOLLOW_FLAG = 0x800,
  HOLLOW_SET_FLAG = 0x1000,
  UV_FLAG = 0x2000,
  DOUBLE_ILLUMINATE_FLAG = 0x4000,
  NO_IMAGE_FLAG = 0x8000,
  NO_REFLECTION_FLAG = 0x10000,
  NO_SHADOW_GROUP_INVERTED_FLAG = 0x20000,
  LIGHT_GROUP_INVERTED_FLAG = 0x40000,
};

// Photon settings (SceneObject::Photon_Flags).
enum : uint8_t {
  PH_TARGET_FLAG = 0x1,
  PH_PASSTHRU_FLAG = 0x2,
  PH_RFL_ON_FLAG = 0x4,
  PH_RFL_OFF_FLAG = 0x8,
  PH_RFR_ON_FLAG = 0x10,
  PH_RFR_OFF_FLAG = 0x20,
  PH_IGNORE_PHOTONS_FLAG = 0x40,
};

// The eleven operations of a kind, in slot order.
using All_Intersections_Method = int (*)(SceneObject* object, const Ray* ray, Istack* stack);
using Inside_Method = int (*)(const Vector& point, SceneObject* object);
using Normal_Method = void (*)(Vector& result, SceneObject* object, Intersection* hit);
using UVCoord_Method = void (*)(UV_Vector& result, SceneObject* object, Intersection* hit);
using Copy_Method = SceneObject* (*)(SceneObject* object);
using Translate_Method = void (*)(SceneObject* object, const Vector& v, const Transform* t);
using Rotate_Method = void (*)(SceneObject* object, const Vector& v, const Transform* t);
using Scale_Method = void (*)(SceneObject* object, const Vector& v, const Transform* t);
using Transform_Method = void (*)(SceneObject* object, const Transform* t);
using Invert_Method = void (*)(SceneObject* object);
using Destroy_Method = void (*)(SceneObject* object);

struct ObjectMethods {
  All_Intersections_Method All_Intersections;
  Inside_Method Inside;
  Normal_Method Normal;  // null for CSG nodes and the motion-blur container
  UVCoord_Method UVCoord;
  Copy_Method Copy;
  Translate_Method Translate;
  Rotate_Method Rotate;
  Scale_Method Scale;
  Transform_Method Transform;
  Invert_Method Invert;
  Destroy_Method Destroy;
};

struct SceneObject {
  const ObjectMethods* Methods;  // also tells the kind
  int32_t Type;
  SceneObject* Sibling;
  ::Texture* Texture;
  ::Interior* Interior;
  SceneObject* Bound;
  SceneObject* Clip;  // may be the very list of Bound, then owned once
  ::BBox BBox;
  ::Transform* Total_Trans;  // every transformation since creation; null until the first
  uint8_t Photon_Flags;
  float Photon_Spacing;
  char* Label;
  uint8_t Shadow_Group;
  uint8_t Light_Group;
  uint32_t Flags;
  int32_t Time_Step;
  ::Texture* Interior_Texture;
  uint32_t Glow_Count;
  Glow** Glows;  // Glow_Count + 1 shared glow pointers
  // How deep objects and patterns nest in this object, itself counted, as measured when the
  // scene language made it (0: not measured).  Kept by copies, so a copy is not measured again.
  int16_t Nesting_Levels;
  int16_t Nesting_Patterns;
};

// Records that carry child objects (CSG nodes, the motion-blur container, light sources)
// keep the first child right after the header; the children are linked by Sibling.
struct CompoundObject : SceneObject {
  SceneObject* Children;
};

// Plane, polygon and flat triangle keep their constant normal right after the header,
// where Flat_Normal reads it.
struct FlatObject : SceneObject {
  Vector Normal_Vector;
};

struct Intersection {
  double Depth;
  Vector IPoint;
  Vector INormal;
  Vector PNormal;
  SceneObject* Object;
  UV_Vector Iuv;
  int32_t I1, I2;
  double D1, D2, D3, D4, D5, D6, D7, D8, D9;
  void* Pointer;
};

// A stack of hits.  Entry Top is always the slot being filled; a stack holds at most
// Capacity - 1 hits.
struct Istack {
  Istack* Next;  // free-pool link
  Intersection* Entries;
  unsigned Top;
  unsigned Capacity;  // entries allocated (the MaxIntersections in force when last taken)
};

// Entries per stack: 64 by default, max_intersections in global_settings; at least
// MIN_INTERSECTIONS (one hit and the fill slot).
extern int MaxIntersections;
constexpr int MAX_INTERSECTIONS_DEFAULT = 64;
constexpr int MIN_INTERSECTIONS = 2;
extern Istack* IstackPool;

// Pops a stack from the pool (made, or resized to MaxIntersections, as needed), Top 0.
// A MaxIntersections below MIN_INTERSECTIONS stops the render.
Istack* Take_Istack();
void Return_Istack(Istack* stack);
// Commits entry Top; a full stack drops it and counts an overflow.
void Push_Intersection(Istack* stack);
// Frees the pool; called at the end of the render.
void Free_Istacks();

// Shared default operations.
void Default_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit);
void Toggle_Inverted(SceneObject* object);
void Do_Nothing(SceneObject* object);
void Stored_Normal(Vector& result, SceneObject* object, Intersection* hit);
int Never_Inside(const Vector& point, SceneObject* object);
void Flat_Normal(Vector& result, SceneObject* object, Intersection* hit);

// Generic operations.
int Intersect_Object(Intersection* result, SceneObject* object, const Ray* ray);
int Inside_Object(const Vector& point, SceneObject* object);
int Ray_Passes_Bounds(const Ray* ray, SceneObject* bound);
int Point_In_Clip_List(const Vector& point, SceneObject* clip);

void Translate_Object(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Object(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Object(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Object(SceneObject* object, const Transform* t);
void Invert_Object(SceneObject* object);

SceneObject* Copy_Object(SceneObject* object);
SceneObject* Copy_Object_List(SceneObject* first);
void Destroy_Object_List(SceneObject* first);
// Releases the object that *link points to; *link becomes its Sibling first.
void Destroy_Single_Object(SceneObject** link);
