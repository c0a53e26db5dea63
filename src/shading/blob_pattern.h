#pragma once
// The blob pattern and the blob pigment: a blob-like field summed from simple components
// (spheres, cylinders, boxes, pigments and blob objects), as a pattern value or coloured by
// each component's pigment.
#include "core/colour.h"
#include "core/vector.h"

struct Pigment;
struct SceneObject;
struct Transform;
struct TPATTERN;
struct Intersection;

enum : int {
  BLOB_COMPONENT_SPHERE = 0,
  BLOB_COMPONENT_CYLINDER = 1,
  BLOB_COMPONENT_BOX = 2,
  BLOB_COMPONENT_PIGMENT = 3,
  BLOB_COMPONENT_BLOB = 4,
};

struct BlobPatternComponent {
  Vector point1;  // sphere centre, cylinder start, box corner
  Vector point2;  // cylinder end, the other box corner
  double radius;
  double strength;
  double falloff_exponent;
  Pigment* pigment;       // owned, or null
  Transform* transform;   // owned; the component's own placement
  SceneObject* blob;      // owned blob object, or null
  int inverse;
  int component_type;
  int falloff_type;       // 0..4
  BlobPatternComponent* next;
};

// A component with the defaults: at the origin, radius 1, strength 1, exponent 2, identity
// transform, cylinder, falloff 0.
BlobPatternComponent* New_Blob_Pattern_Component();
// Copies of every component in order, and their release.
BlobPatternComponent* Copy_Blob_Pattern_Components(const BlobPatternComponent* first);
void Destroy_Blob_Pattern_Components(BlobPatternComponent* first);

double blob_falloff(double e, double exponent, int falloff_type);
double blob_component_value(const Vector& point, const BlobPatternComponent* component);
double blob_pattern(const Vector& point, const TPATTERN* tpat);
// The colour of a blob pigment at the point; 0 when it has no components.
int blob_pigment_colour(const Vector& point, const Pigment* pigment, Colour& result, const Intersection* intersection);
