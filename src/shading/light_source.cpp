/*
 * Makes a light behave as a scene object by passing ray, inside, normal and UV queries on to the
 * single shape held in Children; without that shape the light has no surface at all. Motions are
 * applied to the light's own geometry, to that shape and to the projected-through object together,
 * so they stay in step. Creation fills in the defaults, copying duplicates what the light owns,
 * and destruction releases it. The colour grid is tied to Area_Size1 and Area_Size2, which must
 * keep describing it for as long as it exists.
 */
#include "shading/light_source.h"

#include <cstring>

#include "core/blend_map.h"
#include "core/memory.h"
#include "core/transform.h"

// The entries are matched by position, so their order must follow the fields of ObjectMethods.
const ObjectMethods Light_Source_Methods = {
    All_Light_Source_Intersections, Inside_Light_Source, Light_Source_Normal, Light_Source_UVCoord,
    Copy_Light_Source,              Translate_Light_Source, Rotate_Light_Source, Scale_Light_Source,
    Transform_Light_Source,         Invert_Light_Source,   Destroy_Light_Source,
};

namespace {

LightSource* as_light(SceneObject* object) { return static_cast<LightSource*>(object); }

// Area_Size1 gives the number of rows to free, so it must not change between the grid's creation
// and this call. The pointer is cleared afterwards, which makes a second call harmless.
void free_light_grid(LightSource* light) {
  if (light->Light_Grid == nullptr) return;
  for (int i = 0; i < light->Area_Size1; i++) MEM_FREE(light->Light_Grid[i]);
  MEM_FREE(light->Light_Grid);
  light->Light_Grid = nullptr;
}

}  // namespace

// A new light is a white point light that casts no shadow itself and has an infinite bounding box,
// since it is not bounded by a surface of its own.
LightSource* Create_Light_Source() {
  auto* light = MEM_NEW(LightSource, "light_source");
  light->Methods = &Light_Source_Methods;
  light->Type = LIGHT_SOURCE_OBJECT | COMPOUND_OBJECT | PATCH_OBJECT;
  light->Flags = NO_SHADOW_FLAG;
  light->Shadow_Group = 1;
  Make_Infinite_BBox(light->BBox);
  Make_Colour(light->Colour, 1.0f, 1.0f, 1.0f);
  Make_Vector(light->Points_At, 0.0, 0.0, 1.0);
  Make_Vector(light->Axis1, 0.0, 0.0, 1.0);
  Make_Vector(light->Axis2, 0.0, 1.0, 0.0);
  light->Tightness = 10.0;
  light->Radius = 0.35;
  light->Falloff = 0.35;
  light->Light_Type = POINT_SOURCE;
  light->Adaptive_Level = 100;
  light->Media_Interaction = 1;
  // Membership of group 1 is set at birth, so objects lit by "all" receive this light without any
  // group being assigned.
  light->Light_Group_Membership[1] = 1;
  return light;
}

// Each row is a separate allocation, which is why free_light_grid releases the rows before the row
// table.
Colour** Create_Light_Grid(int rows, int columns) {
  auto** grid = MEM_NEW_ARRAY(Colour*, static_cast<size_t>(rows), "area light");
  for (int i = 0; i < rows; i++) grid[i] = MEM_NEW_ARRAY(Colour, static_cast<size_t>(columns), "area light");
  return grid;
}

// The shape's own bound is tested here before its method is called directly; a ray that misses it
// costs no intersection test.
int All_Light_Source_Intersections(SceneObject* object, const Ray* ray, Istack* stack) {
  SceneObject* shape = as_light(object)->Children;
  if (shape == nullptr) return 0;
  if (shape->Bound != nullptr && !Ray_Passes_Bounds(ray, shape->Bound)) return 0;
  return shape->Methods->All_Intersections(shape, ray, stack);
}

int Inside_Light_Source(const Vector& point, SceneObject* object) {
  SceneObject* shape = as_light(object)->Children;
  return shape != nullptr && Inside_Object(point, shape);
}

// Without a shape, or when the shape has no normal method, result is left as the caller set it.
void Light_Source_Normal(Vector& result, SceneObject* object, Intersection* hit) {
  SceneObject* shape = as_light(object)->Children;
  if (shape != nullptr && shape->Methods->Normal != nullptr) shape->Methods->Normal(result, shape, hit);
}

void Light_Source_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit) {
  SceneObject* shape = as_light(object)->Children;
  if (shape != nullptr && shape->Methods->UVCoord != nullptr) shape->Methods->UVCoord(result, shape, hit);
}

SceneObject* Copy_Light_Source(SceneObject* object) {
  const LightSource* old = as_light(object);
  LightSource* light = Create_Light_Source();
  // The raw copy replaces everything Create_Light_Source set, including pointers that still belong
  // to the old light. Each owned pointer must therefore be replaced below, or both lights would
  // free the same memory.
  std::memcpy(static_cast<void*>(light), static_cast<const void*>(old), sizeof(LightSource));
  // The header's owned fields are copied by Copy_Object; what the light owns is copied here.
  light->Next_Light_Source = nullptr;
  // The cached blocker and the face trees were found for the old light, so the copy starts without
  // them.
  light->Shadow_Cached_Object = nullptr;
  for (ProjectTreeNode*& face : light->Light_Buffer) face = nullptr;
  light->Children = Copy_Object(old->Children);
  light->Projected_Through_Object = Copy_Object(old->Projected_Through_Object);
  light->Light_Grid = nullptr;
  if (old->Light_Grid != nullptr) {
    light->Light_Grid = Create_Light_Grid(old->Area_Size1, old->Area_Size2);
    for (int i = 0; i < old->Area_Size1; i++)
      for (int j = 0; j < old->Area_Size2; j++) light->Light_Grid[i][j] = old->Light_Grid[i][j];
  }
  light->Colour_Map = old->Colour_Map != nullptr ? Copy_Blend_Map(old->Colour_Map) : nullptr;
  return light;
}

// Direction and the area axes are offsets rather than positions, so a translation leaves them
// alone.
void Translate_Light_Source(SceneObject* object, const Vector& v, const Transform* t) {
  LightSource* light = as_light(object);
  VAddEq(light->Center, v);
  VAddEq(light->Points_At, v);
  if (light->Children != nullptr) Translate_Object(light->Children, v, t);
  // The projected-through object moves with the light whatever the motion.
  if (light->Projected_Through_Object != nullptr) Translate_Object(light->Projected_Through_Object, v, t);
}

// The rotation vector is ignored because the transform already holds the whole motion; scaling
// works the same way.
void Rotate_Light_Source(SceneObject* object, const Vector&, const Transform* t) { Transform_Light_Source(object, t); }

void Scale_Light_Source(SceneObject* object, const Vector&, const Transform* t) { Transform_Light_Source(object, t); }

void Transform_Light_Source(SceneObject* object, const Transform* t) {
  LightSource* light = as_light(object);
  Transform_Point(light->Center, light->Center, t);
  Transform_Point(light->Points_At, light->Points_At, t);
  Transform_Point(light->Axis1, light->Axis1, t);
  Transform_Point(light->Axis2, light->Axis2, t);
  Transform_Direction(light->Direction, light->Direction, t);
  const double length = VLength(light->Direction);
  // The attenuation code relies on a unit Direction, so the length is restored after scaling: (0,
  // 0, 2) becomes (0, 0, 1). A nearly zero vector is left as it is to avoid a huge quotient.
  if (length > 1e-10) VScaleEq(light->Direction, 1.0 / length);
  if (light->Children != nullptr) Transform_Object(light->Children, t);
  if (light->Projected_Through_Object != nullptr) Transform_Object(light->Projected_Through_Object, t);
}

void Invert_Light_Source(SceneObject* object) {
  LightSource* light = as_light(object);
  if (light->Children != nullptr) Invert_Object(light->Children);
}

void Destroy_Light_Source(SceneObject* object) {
  if (object == nullptr) return;
  LightSource* light = as_light(object);
  // This has to come before the light is freed, since it reads the row count from it.
  free_light_grid(light);
  Destroy_Object_List(light->Children);
  Destroy_Object_List(light->Projected_Through_Object);
  if (light->Colour_Map != nullptr) Destroy_Blend_Map(light->Colour_Map);
  MEM_FREE(light);
}
