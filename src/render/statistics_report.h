#pragma once
// The statistics report printed after every frame (and for the totals of an animation).
#include <cstdint>

#include "core/statistics.h"

// One line of the intersection table: its label and its pair of counters, in print order.
struct IntersectionLine {
  const char* label;
  StatsIndex tests;
  StatsIndex successes;
};

constexpr IntersectionLine Intersection_Lines[] = {
    {"Bicubic Patch", Ray_Bicubic_Tests, Ray_Bicubic_Tests_Succeeded},
    {"Bezier Patch", Ray_Bezier_Tests, Ray_Bezier_Tests_Succeeded},
    {"Blob", Ray_Blob_Tests, Ray_Blob_Tests_Succeeded},
    {"Blob Component", Blob_Element_Tests, Blob_Element_Tests_Succeeded},
    {"Blob Bound", Blob_Bound_Tests, Blob_Bound_Tests_Succeeded},
    {"Isoblob", Ray_IsoBlob_Tests, Ray_IsoBlob_Tests_Succeeded},
    {"Isoblob Component", IsoBlob_Element_Tests, IsoBlob_Element_Tests_Succeeded},
    {"Isoblob Bound", IsoBlob_Bound_Tests, IsoBlob_Bound_Tests_Succeeded},
    {"Motion Blur", Ray_Motion_Blur_Tests, Ray_Motion_Blur_Tests_Succeeded},
    {"Box", Ray_Box_Tests, Ray_Box_Tests_Succeeded},
    {"Cone/Cylinder", Ray_Cone_Tests, Ray_Cone_Tests_Succeeded},
    {"CSG Intersection", Ray_CSG_Intersection_Tests, Ray_CSG_Intersection_Tests_Succeeded},
    {"CSG Merge", Ray_CSG_Merge_Tests, Ray_CSG_Merge_Tests_Succeeded},
    {"CSG Union", Ray_CSG_Union_Tests, Ray_CSG_Union_Tests_Succeeded},
    {"Disc", Ray_Disc_Tests, Ray_Disc_Tests_Succeeded},
    {"Fractal", Ray_Julia_Tests, Ray_Julia_Tests_Succeeded},
    {"Height Field", Ray_HField_Tests, Ray_HField_Tests_Succeeded},
    {"Height Field Box", Ray_HField_Box_Tests, Ray_HField_Box_Tests_Succeeded},
    {"Height Field Triangle", Ray_HField_Triangle_Tests, Ray_HField_Triangle_Tests_Succeeded},
    {"Height Field Block", Ray_HField_Block_Tests, Ray_HField_Block_Tests_Succeeded},
    {"Height Field Cell", Ray_HField_Cell_Tests, Ray_HField_Cell_Tests_Succeeded},
    {"Lathe", Ray_Lathe_Tests, Ray_Lathe_Tests_Succeeded},
    {"Lathe Bound", Lathe_Bound_Tests, Lathe_Bound_Tests_Succeeded},
    {"Mesh", Ray_Mesh_Tests, Ray_Mesh_Tests_Succeeded},
    {"Plane", Ray_Plane_Tests, Ray_Plane_Tests_Succeeded},
    {"Polygon", Ray_Polygon_Tests, Ray_Polygon_Tests_Succeeded},
    {"Prism", Ray_Prism_Tests, Ray_Prism_Tests_Succeeded},
    {"Prism Bound", Prism_Bound_Tests, Prism_Bound_Tests_Succeeded},
    {"Quadric", Ray_Quadric_Tests, Ray_Quadric_Tests_Succeeded},
    {"Quartic/Poly", Ray_Poly_Tests, Ray_Poly_Tests_Succeeded},
    {"Sphere", Ray_Sphere_Tests, Ray_Sphere_Tests_Succeeded},
    {"Sphere Sweep", Ray_Sphere_Sweep_Tests, Ray_Sphere_Sweep_Tests_Succeeded},
    {"Superellipsoid", Ray_Superellipsoid_Tests, Ray_Superellipsoid_Tests_Succeeded},
    {"Surface of Revolution", Ray_Sor_Tests, Ray_Sor_Tests_Succeeded},
    {"Surface of Rev. Bound", Sor_Bound_Tests, Sor_Bound_Tests_Succeeded},
    {"Torus", Ray_Torus_Tests, Ray_Torus_Tests_Succeeded},
    {"Torus Bound", Torus_Bound_Tests, Torus_Bound_Tests_Succeeded},
    {"Triangle", Ray_Triangle_Tests, Ray_Triangle_Tests_Succeeded},
    {"True Type Font", Ray_TTF_Tests, Ray_TTF_Tests_Succeeded},
    {"Isosurface Bound", Ray_IsoSurface_Bound_Tests, Ray_IsoSurface_Bound_Tests_Succeeded},
    {"Isosurface", Ray_IsoSurface_Tests, Ray_IsoSurface_Tests_Succeeded},
    {"Isosurface Cache", Ray_IsoSurface_Cache, Ray_IsoSurface_Cache_Succeeded},
    {"Parametric Box", Ray_Par_Bound_Tests, Ray_Par_Bound_Tests_Succeeded},
    {"Parametric", Ray_Parametric_Tests, Ray_Parametric_Tests_Succeeded},
    {"Bounding Object", Bounding_Region_Tests, Bounding_Region_Tests_Succeeded},
    {"Clipping Object", Clipping_Region_Tests, Clipping_Region_Tests_Succeeded},
    {"Bounding Box", BBox_Tests, BBox_Tests_Succeeded},
    {"Light Buffer", LBuffer_Tests, LBuffer_Tests_Succeeded},
    {"Vista Buffer", VBuffer_Tests, VBuffer_Tests_Succeeded},
};

// Prints the report of a frame (or, for the whole run, of the totals).  The allocator's
// counters are written into the record first.
void Print_Render_Statistics(StatsRecord& record);

// 64-bit counters as decimal text: the number right-aligned in width - 1 characters, or,
// when it has more digits, in millions with a final "m"; appended to text.
void Format_Counter_64(int64_t counter, char* text, int width);
// Digit-wise sum of two 19-digit decimal texts into out (a carry out of the top is lost).
void Add_Decimal_Strings(char* out, const char* a, const char* b);
// One line of the intersection table; nothing when tests is 0.
void Print_Intersection_Line(const char* label, int64_t tests, int64_t successes);

// Decimal text of 2^k, 19 digits with leading zeros (k = 0 to 63).
const char* Decimal_Power_Of_Two(int k);
