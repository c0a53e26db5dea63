#pragma once
// Light sources: scene objects of their own kind that the frame also chains in its light
// list.  A light may show an object in its place (looks_like, held as its only child) and
// may shine only through another object (projected_through).
#include <cstdint>

#include "core/colour.h"
#include "core/objects.h"
#include "core/vector.h"

struct Blend_Map;
struct ProjectTreeNode;

constexpr int MAX_LIGHT_GROUPS = 32;

// Light types (LightSource::Light_Type).
enum : uint8_t {
  POINT_SOURCE = 1,
  SPOT_SOURCE = 2,
  SHADOWLESS_SOURCE = 3,
  CYLINDER_SOURCE = 4,
};

struct LightSource : CompoundObject {  // Children: the looks_like object, when there is one
  ::Colour Colour;
  Vector Direction;  // unit vector from Center to Points_At when they differ
  Vector Center;
  Vector Points_At;
  Vector Axis1, Axis2;  // area-light axes
  double Tightness;
  double Radius;   // spotlight: cosine of the inner angle once parsed; cylinder: inner radius
  double Falloff;  // the same for the outer edge
  double Fade_Distance, Fade_Power;
  LightSource* Next_Light_Source;
  uint8_t Light_Type;
  uint8_t Area_Light;
  uint8_t Jitter;
  uint8_t Track;
  uint8_t Parallel;
  uint8_t Photon_Area_Light;
  uint8_t Orient, Circular, Orient_Or_Circular;
  int32_t Area_Size1, Area_Size2;
  int32_t Adaptive_Level;
  int32_t Media_Attenuation;
  int32_t Media_Interaction;
  ::Colour** Light_Grid;  // Area_Size1 rows of Area_Size2 colours
  SceneObject* Shadow_Cached_Object;
  SceneObject* Projected_Through_Object;
  Blend_Map* Colour_Map;
  uint8_t Light_Group_Membership[MAX_LIGHT_GROUPS];  // nonzero for each group that holds it
  ProjectTreeNode* Light_Buffer[6];  // face trees +x, -x, +y, -y, +z, -z; built by the light buffers
};

extern const ObjectMethods Light_Source_Methods;

LightSource* Create_Light_Source();
::Colour** Create_Light_Grid(int rows, int columns);

// Method table entries.
int All_Light_Source_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Light_Source(const Vector& point, SceneObject* object);
void Light_Source_Normal(Vector& result, SceneObject* object, Intersection* hit);
void Light_Source_UVCoord(UV_Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Light_Source(SceneObject* object);
void Translate_Light_Source(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Light_Source(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Light_Source(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Light_Source(SceneObject* object, const Transform* t);
void Invert_Light_Source(SceneObject* object);
void Destroy_Light_Source(SceneObject* object);
