#pragma once
// The radiosity sample cache: a sparse octree of power-of-two cells, and its text file.
#include <cstdio>

#include "core/vector.h"

struct OctreeId {
  int x, y, z;
  int Size;  // exponent bits of the cell's edge as a float: edge = 2^(Size - 127)
};

// One radiosity sample.
struct OctreeBlock {
  OctreeBlock* next;
  Vector Point;
  Vector S_Normal;
  float dx[3], dy[3], dz[3];  // gradients of the illuminance along x, y and z (red, green, blue)
  float Illuminance[3];
  float Harmonic_Mean_Distance;
  float Nearest_Distance;
  Vector To_Nearest_Surface;
  short Bounce_Depth;
};

struct OctreeNode {
  OctreeId Id;
  OctreeBlock* Values;
  OctreeNode* Kids[8];
};

using OctreeVisitor = int (*)(OctreeBlock* block, void* data);

extern OctreeNode* RadiosityOctreeRoot;
// The error bound of the frame, kept when the frame starts (the pretrace lowers the setting).
extern double RadiosityFrameErrorBound;

void Octree_Insert(OctreeNode** root, OctreeBlock* block, const OctreeId& id);
int Octree_Visit_Near(OctreeNode* node, const Vector& point, int bounce_level, OctreeVisitor visit, void* data);
int Octree_Visit_All(OctreeNode* node, OctreeVisitor visit, void* data);
void Octree_Sample_Node_Id(const Vector& point, double radius, OctreeId& id);
// Whether a cell can hold a sample of this radius at the point: the cells count from 10^7
// below the origin on every axis, and a tree cannot join cells on both sides of that.
bool Octree_Can_Hold(const Vector& point, double radius);
void Free_Octree(OctreeNode** root);

// The cell edge of an id, the parent of an id, and whether the cell grown by half an edge
// on every side holds the point.
double octree_cell_edge(int size);
void octree_parent_id(OctreeId& id);
bool octree_node_covers(const Vector& point, const OctreeId& id);

int Write_Radiosity_Cache(OctreeNode* root, FILE* file);
int Write_Cache_Sample(OctreeBlock* block, FILE* file);
int Read_Radiosity_Cache(FILE* file);
