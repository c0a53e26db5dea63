#pragma once
// The light buffers: for every point-like light, the scene's bounding tree projected onto
// the six faces of a cube around the light.  A shadow ray towards the light's centre then
// tests only the objects whose rectangle on its face holds the ray's direction.
#include <cstdint>

#include "core/project_tree.h"

struct BBox;
struct Intersection;
struct LightSource;
struct Ray;
struct SceneObject;

// 1 while light buffers exist.
extern int LightBuffersBuilt;

void Build_Light_Buffers();
void Free_Light_Buffers();

// The nearest object of one face tree that blocks the ray: best->Depth is preset to the
// distance that matters; on success best and *best_object are replaced.
bool Intersect_Light_Tree(const Ray* ray, ProjectTreeNode* root, int x, int y, Intersection* best,
                          SceneObject** best_object, LightSource* light);

// For a shadow ray from a point towards the light's centre: false when the light buffers do
// not serve this light; otherwise true, with the face tree (null when nothing on that face
// can block the light) and the ray's rectangle coordinates on that face.
bool Light_Buffer_Lookup(const LightSource* light, const Ray* ray, ProjectTreeNode** tree, int* x, int* y);

// Face coordinates (u, v, w) of a point relative to the light centre; w is the distance
// along the face's outward axis.  Exposed for tests.
void Light_Face_Coordinates(Vector& result, int face, const Vector& point, const Vector& centre);
// The rectangle of an object on one face of the light at centre; exposed for tests.
ProjectRect Light_Project_Object(const SceneObject* object, int face, const Vector& centre);
// True when the box lies wholly outside the face pyramid.
bool Light_BBox_Invisible(int face, const BBox& box, const Vector& centre);
