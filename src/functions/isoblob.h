#pragma once
// The isoblob: a blob whose sphere and cylinder components each carry a density function.
// The surface is where the strength-weighted densities of the components around a point
// reach the threshold; along a ray it is found by interval subdivision between the depths
// where components start and stop contributing.  The component data is shared by copies.
#include <cstdint>

#include "core/objects.h"
#include "shapes/blob.h"

struct Ray;
struct Texture;
struct FunctionRecord;
struct BSphereNode;

enum : int16_t {
  ISOBLOB_SPHERE = 2,
  ISOBLOB_CYLINDER = 4,
};

constexpr int MAX_ISOBLOB_COMPONENTS = 1000000;

struct IsoblobElement {
  int16_t kind;
  int index;
  double length;
  double radius_squared;
  double strength;
  FunctionRecord* function;
  ::Texture* texture;  // while parsing; afterwards in the isoblob's element textures
  Transform* transform;  // component space to isoblob space
  Vector local_origin;     // per ray
  Vector local_direction;  // per ray
  IsoblobElement* active_next;  // per ray
  IsoblobElement* next;         // the parse-time list, newest first
};

struct IsoblobInterval {
  int kind;  // element kind, bit 0 set for an exit
  double depth;
  IsoblobElement* element;
  Vector normal;  // zero when none
};

// One entry of the density-function list.
struct IsoblobFunction {
  FunctionRecord* function;
  IsoblobFunction* next;
};

struct IsoblobData {
  int users;
  int count;
  double threshold;
  double accuracy;
  int max_trace;
  int normal_mode;
  IsoblobElement* elements;
  IsoblobInterval* intervals;
  BSphereNode* tree;    // over the components; null when hierarchy is off
  BSphereNode* leaves;  // the tree's leaves, one per component
  IsoblobFunction* functions;
};

struct Isoblob : SceneObject {
  Transform* trans;
  IsoblobData* data;
  ::Texture** element_textures;
};

extern const ObjectMethods Isoblob_Methods;

void Init_Isoblob_Queue();
void Free_Isoblob_Queue();

Isoblob* Create_Isoblob();
IsoblobElement* Create_Isoblob_Element();
void Create_Isoblob_Data(Isoblob* isoblob, IsoblobElement* first, int count);
void Compute_Isoblob(Isoblob* isoblob, double threshold, double accuracy, int max_trace, int normal_mode,
                     IsoblobFunction* functions, IsoblobElement* first, int count);
void Compute_Isoblob_BBox(Isoblob* isoblob);
// The bounding-sphere tree over the components, built once for the shared data.
void build_isoblob_hierarchy(Isoblob* isoblob);

void Translate_Isoblob_Element(IsoblobElement* element, const Vector& v);
void Rotate_Isoblob_Element(IsoblobElement* element, const Vector& v);
void Scale_Isoblob_Element(IsoblobElement* element, const Vector& v);
void Transform_Isoblob_Element(IsoblobElement* element, const Transform* t);

int All_Isoblob_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Isoblob(const Vector& point, SceneObject* object);
void Isoblob_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Isoblob(SceneObject* object);
void Translate_Isoblob(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Isoblob(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Isoblob(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Isoblob(SceneObject* object, const Transform* t);
void Destroy_Isoblob(SceneObject* object);

// The summed (unweighted) densities at a point of isoblob space.
double calculate_isoblob_field_value(const Isoblob* isoblob, const Vector& point);
// Visits every element of the isoblob with its field at the world point.
void Visit_Isoblob_Fields(const Isoblob* isoblob, const Vector& point, Element_Field_Visit visit, void* context);
