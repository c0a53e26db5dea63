#pragma once
// Constructive solid geometry: union, merge and intersection share one record and differ
// in their method tables -- which child hits they keep and what counts as inside.  A
// difference is an intersection whose second and later children are inverted.  A CSG
// object passes its transformations down to its children and is inverted by De Morgan's
// rules.
#include "core/objects.h"

struct Ray;

struct CSG : CompoundObject {  // Children: the first child, the rest linked by Sibling
  int Split_Union;             // union only: the frame may dissolve it into its children
};

extern const ObjectMethods CSG_Union_Methods;
extern const ObjectMethods CSG_Merge_Methods;
extern const ObjectMethods CSG_Intersection_Methods;

// Kind bits of the CSG statement.
enum : int {
  CSG_UNION_TYPE = 1,
  CSG_INTERSECTION_TYPE = 2,  // intersection rules: patches get a warning
  CSG_DIFFERENCE_TYPE = 4,    // the second and later children are inverted
  CSG_MERGE_TYPE = 8,
};

int All_CSG_Union_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int All_CSG_Merge_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int All_CSG_Intersect_Intersections(SceneObject* object, const Ray* ray, Istack* stack);
int Inside_CSG_Union(const Vector& point, SceneObject* object);
int Inside_CSG_Intersection(const Vector& point, SceneObject* object);
SceneObject* Copy_CSG(SceneObject* object);
void Translate_CSG(SceneObject* object, const Vector& v, const Transform* t);
void Rotate_CSG(SceneObject* object, const Vector& v, const Transform* t);
void Scale_CSG(SceneObject* object, const Vector& v, const Transform* t);
void Transform_CSG(SceneObject* object, const Transform* t);
void Invert_CSG_Union(SceneObject* object);
void Invert_CSG_Intersection(SceneObject* object);
void Destroy_CSG(SceneObject* object);

// Recomputes the box from the children; keeps the current one (with a warning) when the
// children give none.
void Compute_CSG_BBox(SceneObject* object);

// The statement's handling of each child read, numbered from 1 in scene order: inverts it
// for a difference, takes over its patch, textured and motion-blur bits, marks it a child
// and puts it at the head of the list.  Returns true when the statement has intersection
// rules and the child is a patch (the statement warns; the child is still added).
bool Add_CSG_Child(CSG* csg, SceneObject* child, int kind_bits, int child_number);
// Marks a CSG object whose children are all light sources, or which has none.
void Mark_CSG_Lights_Only(CSG* csg);

CSG* Create_CSG_Union();
CSG* Create_CSG_Merge();
CSG* Create_CSG_Intersection();
