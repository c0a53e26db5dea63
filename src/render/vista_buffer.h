#pragma once
// The vista buffer: screen-space bounding of the camera rays.  Every leaf of the scene's
// bounding tree is projected onto the image, giving the rectangle of pixels outside which
// its object cannot be seen; a camera ray tests only the leaves whose rectangle holds its
// pixel.
#include "core/project_tree.h"

struct Intersection;
struct Ray;
struct SceneObject;

extern ProjectTreeNode* VistaRoot;

// Decides whether the frame's camera can use the vista buffer (switching the option off for
// the rest of the render when not) and builds it.
void Init_Vista_Buffer();
void Destroy_Vista_Buffer();
void Draw_Vista_Buffer();

// Marks the nodes whose rectangle misses the row before it is traced.
void Prune_Vista_Tree(int row);
// The nearest hit of the camera ray for this column through the active vista nodes.
bool Intersect_Vista_Tree(const Ray* ray, ProjectTreeNode* root, int column, Intersection* best);

// Vista projection of one object for the frame's camera, as the build uses it; exposed for
// tests.  Init_Vista_Projection returns false for camera vectors that are not perpendicular.
bool Init_Vista_Projection();
ProjectRect Vista_Project_Object(const SceneObject* object);
