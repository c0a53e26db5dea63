#pragma once
// Data libraries of functions and isosurfaces: a named loader that fills a grid of samples
// from a data file or a scene-language array, read by the data interpolators.
#include <cstdint>

constexpr int LIBRARY_SOURCE_FILE = 0;
constexpr int LIBRARY_SOURCE_ARRAY = 1;

// The most samples one library may hold: a hostile size or header cannot ask for more.
constexpr int64_t MAX_LIBRARY_SAMPLES = int64_t(1) << 26;

// A scene-language array as the loader reads it.
struct LibraryArray {
  bool numeric;                 // the array holds floats
  int64_t count;                // its elements
  const void* const* elements;  // each a double, null where none was stored
};

struct IsosurfaceLibrary {
  char* name;                   // the kind name as written
  double* parameters;           // the optional parameter vector
  int parameter_count;
  char* file_name;              // file source (owned), or null
  const LibraryArray* array;    // array source, read only while loading
  float* samples;               // nx, ny, nz, then the grid with x fastest; null when nothing loaded
  int source_kind;              // LIBRARY_SOURCE_FILE or LIBRARY_SOURCE_ARRAY
  IsosurfaceLibrary* previous;
  IsosurfaceLibrary* next;
};

extern IsosurfaceLibrary* IsosurfaceLibraryList;

// A new library record, appended to IsosurfaceLibraryList so that it is released at the end of
// the frame whoever names it.
IsosurfaceLibrary* Create_Isosurface_Library();
void Init_Isosurface_Library(IsosurfaceLibrary* library, const char* name);
void Load_Isosurface_Library(IsosurfaceLibrary* library);
void Unload_Isosurface_Library(IsosurfaceLibrary* library);
void Destroy_All_Isosurface_Libraries();
