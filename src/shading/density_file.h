#pragma once
// The density_file pattern: a voxel grid of bytes read from a DF3 file (three big-endian
// 16-bit sizes, then one byte per voxel, x fastest, then y, then z).  The unit cube of the
// pattern space covers the whole grid.  Copies of a pattern share the voxel data.
#include <cstdint>

#include "core/vector.h"

struct TPATTERN;

struct DensityData {
  int users;
  char* file_name;  // owned
  int size_x, size_y, size_z;
  uint8_t*** planes;  // size_z planes of size_y rows of size_x bytes
};

struct DensityFile {
  int interpolation;  // 0 nearest voxel, 1 trilinear; any other value samples 0
  DensityData* data;
};

// Nearest sampling and new, empty data with one user ("density file").
DensityFile* Create_Density_File();
// A record sharing the data; null for null.
DensityFile* Copy_Density_File(const DensityFile* file);
// Drops one user of the data (the last frees it) and frees the record; null does nothing.
void Destroy_Density_File(DensityFile* file);
// Names the file to read (the record takes its own copy of the name).
void Set_Density_File_Name(DensityFile* file, const char* name);
// Loads the named file along the library paths; nothing without a record, data or name.
void Read_Density_File(DensityFile* file);
// The voxel value at the point, 0..1 (0 outside the unit cube).
double density_file_pattern(const Vector& point, const TPATTERN* tpat);
double Density_File_Value(const DensityFile* file, const Vector& point);
