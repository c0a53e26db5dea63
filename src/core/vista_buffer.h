#pragma once
// The vista buffer: screen-space bounding of the camera rays.
void Init_Node_Queue();
void Destroy_Node_Queue();
void Init_Vista_Buffer();
void Destroy_Vista_Buffer();
void Draw_Vista_Buffer();

#include "core/colour.h"
struct Intersection;
struct Ray;
// Marks the nodes whose rectangle misses the row before it is traced.
void Prune_Vista_Tree(int row);
// One camera ray through the vista tree, without time-step averaging.
double Trace_Vista_Ray(Ray* ray, Colour& colour, double weight, int column, Intersection* hit);
