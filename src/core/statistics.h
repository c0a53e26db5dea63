/*
 * Statistics live in fixed arrays of 64-bit counters indexed by the enum below, one array for the
 * current frame and one for the running totals. add_stats adds a frame's array to a total slot by
 * slot, and clear_stats sets an array back to zero. A frame must be added before it is cleared, or
 * its counts are lost.
 */
#pragma once
// Statistics counters of the current frame and their totals over an animation.  The
// report printed after every frame is render/statistics_report.h.
#include <cstdint>

// Length of a StatsRecord and the bound of the loop in add_stats. A slot added at the end needs
// this raised by one, or the assertion after the enum stops the build.
constexpr int MAX_STATS = 132;
using StatsRecord = int64_t[MAX_STATS];

// The counter slots.  Tests and successes of one kind are consecutive pairs.
enum StatsIndex : int {
  Number_Of_Pixels = 0,
  Number_Of_Pixels_Supersampled = 1,  // not printed
  Number_Of_Samples = 2,              // camera rays made
  Number_Of_Rays = 3,
  Calls_To_DNoise = 4,
  Calls_To_Noise = 5,
  ADC_Saves = 6,  // rays saved by the weight cut-off
  // Slots 7 to 11 appear under other names in core/stat_slots.h, so renumbering them here means
  // renumbering them there.
  Bounding_Region_Tests = 7,
  Bounding_Region_Tests_Succeeded = 8,
  Clipping_Region_Tests = 9,
  Clipping_Region_Tests_Succeeded = 10,
  Istack_Overflows = 11,
  Ray_Bicubic_Tests = 12,
  Ray_Bicubic_Tests_Succeeded = 13,
  Ray_Bezier_Tests = 14,  // trimmed rational patch
  Ray_Bezier_Tests_Succeeded = 15,
  Ray_Blob_Tests = 16,
  Ray_Blob_Tests_Succeeded = 17,
  Blob_Element_Tests = 18,
  Blob_Element_Tests_Succeeded = 19,
  Blob_Bound_Tests = 20,
  Blob_Bound_Tests_Succeeded = 21,
  Ray_Box_Tests = 22,
  Ray_Box_Tests_Succeeded = 23,
  Ray_Cone_Tests = 24,  // cone and cylinder
  Ray_Cone_Tests_Succeeded = 25,
  Ray_Disc_Tests = 26,
  Ray_Disc_Tests_Succeeded = 27,
  Ray_HField_Tests = 28,
  Ray_HField_Tests_Succeeded = 29,
  Ray_HField_Box_Tests = 30,
  Ray_HField_Box_Tests_Succeeded = 31,
  Ray_HField_Triangle_Tests = 32,
  Ray_HField_Triangle_Tests_Succeeded = 33,
  Ray_HField_Block_Tests = 34,
  Ray_HField_Block_Tests_Succeeded = 35,
  Ray_HField_Cell_Tests = 36,
  Ray_HField_Cell_Tests_Succeeded = 37,
  Ray_Julia_Tests = 38,
  Ray_Julia_Tests_Succeeded = 39,
  Ray_Lathe_Tests = 40,
  Ray_Lathe_Tests_Succeeded = 41,
  Lathe_Bound_Tests = 42,
  Lathe_Bound_Tests_Succeeded = 43,
  Ray_Mesh_Tests = 44,
  Ray_Mesh_Tests_Succeeded = 45,
  Ray_Plane_Tests = 46,
  Ray_Plane_Tests_Succeeded = 47,
  Ray_Poly_Tests = 48,  // quartic and polynomial surfaces
  Ray_Poly_Tests_Succeeded = 49,
  Ray_Polygon_Tests = 50,
  Ray_Polygon_Tests_Succeeded = 51,
  Ray_Prism_Tests = 52,
  Ray_Prism_Tests_Succeeded = 53,
  Prism_Bound_Tests = 54,
  Prism_Bound_Tests_Succeeded = 55,
  Ray_Quadric_Tests = 56,
  Ray_Quadric_Tests_Succeeded = 57,
  Ray_Sor_Tests = 58,
  Ray_Sor_Tests_Succeeded = 59,
  Sor_Bound_Tests = 60,
  Sor_Bound_Tests_Succeeded = 61,
  Ray_Sphere_Tests = 62,
  Ray_Sphere_Tests_Succeeded = 63,
  Ray_Torus_Tests = 64,
  Ray_Torus_Tests_Succeeded = 65,
  Torus_Bound_Tests = 66,
  Torus_Bound_Tests_Succeeded = 67,
  Ray_CSG_Intersection_Tests = 68,
  Ray_CSG_Intersection_Tests_Succeeded = 69,
  Ray_CSG_Merge_Tests = 70,
  Ray_CSG_Merge_Tests_Succeeded = 71,
  Ray_CSG_Union_Tests = 72,
  Ray_CSG_Union_Tests_Succeeded = 73,
  Ray_Triangle_Tests = 74,
  Ray_Triangle_Tests_Succeeded = 75,
  Ray_TTF_Tests = 76,  // text glyphs
  Ray_TTF_Tests_Succeeded = 77,
  Ray_Superellipsoid_Tests = 78,
  Ray_Superellipsoid_Tests_Succeeded = 79,
  Media_Samples = 80,
  Media_Intervals = 81,
  Ray_IsoSurface_Bound_Tests = 82,
  Ray_IsoSurface_Bound_Tests_Succeeded = 83,
  Ray_IsoSurface_Tests = 84,
  Ray_IsoSurface_Tests_Succeeded = 85,
  Ray_IsoSurface_Cache = 86,
  Ray_IsoSurface_Cache_Succeeded = 87,
  Ray_Par_Bound_Tests = 88,
  // An extra counter sits inside this group, so the successes are two slots after the tests
  // instead of one.
  Ray_Par_Bound_Tests_Same_Time = 89,  // not printed
  Ray_Par_Bound_Tests_Succeeded = 90,
  Ray_Parametric_Tests = 91,
  Ray_Parametric_Tests_Succeeded = 92,
  Ray_IsoBlob_Tests = 93,
  Ray_IsoBlob_Tests_Succeeded = 94,
  IsoBlob_Element_Tests = 95,
  IsoBlob_Element_Tests_Succeeded = 96,
  IsoBlob_Bound_Tests = 97,
  IsoBlob_Bound_Tests_Succeeded = 98,
  Ray_Motion_Blur_Tests = 99,
  Ray_Motion_Blur_Tests_Succeeded = 100,
  Reflected_Rays_Traced = 101,
  Refracted_Rays_Traced = 102,
  Transmitted_Rays_Traced = 103,
  Internal_Reflected_Rays_Traced = 104,
  Shadow_Cache_Hits = 105,  // used by the shadow code, not printed
  // Here the successes come before the tests. Code that takes slot n as tests and n + 1 as
  // successes would swap the two.
  Shadow_Ray_Tests_Succeeded = 106,
  Shadow_Ray_Tests = 107,
  // core/stat_slots.h gives 108 and 109 to the bounding-box traversal under its own names, so both
  // lists must keep the same numbers.
  BBox_Tests = 108,
  BBox_Tests_Succeeded = 109,
  // These names hold their numbers, so the slots from 113 on keep their places.
  Unused_Stat_110 = 110,  // 110 to 112 are never counted
  Unused_Stat_111 = 111,
  Unused_Stat_112 = 112,
  Polynomials_Tested = 113,  // roots tested
  Roots_Eliminated = 114,
  VBuffer_Tests = 115,
  VBuffer_Tests_Succeeded = 116,
  LBuffer_Tests = 117,
  LBuffer_Tests_Succeeded = 118,
  Memory_Smallest_Block = 119,  // 119 to 121 are filled from the allocator before printing
  Memory_Largest_Block = 120,
  Memory_Peak_Total = 121,
  Ray_Sphere_Sweep_Tests = 122,
  Ray_Sphere_Sweep_Tests_Succeeded = 123,
  Number_Of_Photons_Shot = 124,
  Number_Of_Photons_Stored = 125,  // surface photons
  Number_Of_Global_Photons_Stored = 126,
  Number_Of_Media_Photons_Stored = 127,
  Priority_Queue_Add = 128,
  Priority_Queue_Remove = 129,
  Gather_Performed_Count = 130,
  Gather_Expanded_Count = 131,
};
// Ties the array length to the last slot: index 131 needs 132 entries. Just the last name is
// checked, so a number used twice further up would still compile.
static_assert(Gather_Expanded_Count == MAX_STATS - 1);


// Both records have static storage, so they start at zero even before the first clear_stats.
extern StatsRecord Stats;
extern StatsRecord TotalStats;

// The parameter is a reference to the whole array, so an array of another length does not compile.
void clear_stats(StatsRecord& record);
// The frame is left as it was, so adding it twice counts it twice: a total of 10 and a frame of 5
// give 15, then 20.
void add_stats(StatsRecord& total, const StatsRecord& frame);
