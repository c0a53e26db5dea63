#pragma once
// The blob: an implicit surface where the summed fields of soft spheres, ellipsoids and
// capped cylinders reach a threshold.  Along a ray each element's field is a quartic of the
// depth, so the ray is cut where elements start and stop contributing and each piece's
// summed quartic is solved.  The element data is shared by the copies of a blob.
#include <cstdint>

#include "core/objects.h"

struct BSphereNode;
struct BSphereQueue;
struct Ray;
struct Texture;

// Element kinds (BlobElement::Type); an interval's exit carries the kind plus one.
enum : int16_t {
  BLOB_SPHERE = 2,
  BLOB_CYLINDER = 4,
  BLOB_ELLIPSOID = 8,
  BLOB_BASE_HEMISPHERE = 16,
  BLOB_APEX_HEMISPHERE = 32,
};

struct BlobElement {
  int16_t Type;
  int Index;       // position in Elements and in the blob's Element_Textures
  Vector Center;   // sphere: blob space; ellipsoid: element space
  double Len;      // cylinder length along the local z axis
  double Rad2;     // radius squared
  double Coeffs[3];  // f(d) = Coeffs[0] d^2 + Coeffs[1] d + Coeffs[2]; while parsing [2] is the strength
  double Poly[5];    // this element's share of the current ray's quartic, highest power first
  ::Texture* Texture;  // the component's texture while parsing; afterwards only non-null matters
  Transform* Trans;    // element space to blob space; the three elements of a cylinder share one
};

// The parse-time form of an element, in a list built newest first.
struct BlobComponent : BlobElement {
  BlobComponent* Next;
};

struct BlobInterval {
  int Kind;  // the element's Type where the ray enters its support, Type + 1 where it leaves
  double Depth;
  BlobElement* Element;
};

struct BlobData {
  int Users;
  int Count;
  double Threshold;
  BlobElement* Elements;
  BlobInterval* Intervals;  // 2 * Count entries of scratch, reused by every ray
  BSphereNode* Tree;        // null when the hierarchy is off
  BSphereNode* Leaves;      // the tree's leaves, one per element, in one block
};

struct Blob : SceneObject {
  Transform* Trans;  // blob space to world; null for identity
  BlobData* Data;
  ::Texture** Element_Textures;  // one per element, null where the element has none
};

extern const ObjectMethods Blob_Methods;

// The work stack of every walk of a blob's sphere tree, made for each frame.
extern BSphereQueue BlobQueue;
void Init_Blob_Queue();
void Free_Blob_Queue();

Blob* Create_Blob();
BlobComponent* Create_Blob_Element();
void Create_Blob_Data(Blob* blob, BlobComponent* first, int count);
// Turns the component list into the elements and frees the components.
void Compute_Blob(Blob* blob, double threshold, BlobComponent* first, int count);
void Compute_Blob_BBox(Blob* blob);

void Translate_Blob_Element(BlobComponent* component, const Vector& v);
void Rotate_Blob_Element(BlobComponent* component, const Vector& v);
void Scale_Blob_Element(BlobComponent* component, const Vector& v);
void Transform_Blob_Element(BlobComponent* component, const Transform* t);

int All_Blob_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_Blob(const Vector& point, SceneObject* object);
void Blob_Normal(Vector& result, SceneObject* object, Intersection* hit);
SceneObject* Copy_Blob(SceneObject* object);
void Translate_Blob(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_Blob(SceneObject* object, const Vector& v, const Transform* t);
void Scale_Blob(SceneObject* object, const Vector& v, const Transform* t);
void Transform_Blob(SceneObject* object, const Transform* t);
void Destroy_Blob(SceneObject* object);

// The summed field at a point of blob space (the blob's own transform is not applied).
double Blob_Field_Value(const SceneObject* object, const Vector& point);

// A visit of the elements of a blob or an isoblob around a point: the element's index and
// its field there.
using Element_Field_Visit = void (*)(void* context, int element, double field);
// Visits the elements whose bounding sphere holds the world point.
void Visit_Blob_Fields(const Blob* blob, const Vector& point, Element_Field_Visit visit, void* context);
