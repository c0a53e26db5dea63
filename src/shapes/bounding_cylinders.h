#pragma once
// Bounding cylinders of the shapes made of segments turned about the y axis (lathe and
// surface of revolution).  Every segment lies in an annular region: between an inner and an
// outer radius about the axis and between a lower and an upper height.  The regions of one
// shape share their distinct radii and heights, so a ray meets each cylinder and each plane
// once, and the segments it enters come back sorted by entry depth.
#include <cstdint>

#include "core/vector.h"

// One crossing record.  Plane: n = 1 (0 none), d0 depth, d2 squared distance from the axis
// there.  Cylinder: n = 2 (0 none), d0 and d1 the depths, d2 and d3 the heights there.
// Entry of the hit list: n = segment index, d0 = entry depth.
struct BCylHit {
  int32_t n;
  double d[4];
};

// Per segment, indices of its inner and outer radius into radii2 and of its lower and upper
// height into levels.  32-bit, so that long generated profiles cannot overflow them.
struct BCylEntry {
  int32_t r1, r2, h1, h2;
};

struct BCyl {
  int32_t segment_count;
  int32_t radius_count;
  int32_t height_count;
  double* radii2;          // distinct radii, squared
  double* levels;          // distinct heights
  BCylHit* radius_hits;    // per distinct radius
  BCylHit* height_hits;    // per distinct height
  BCylHit* hit_list;       // segments entered, by entry depth
  BCylEntry* entries;      // per segment
};

// Builds the regions from per-segment extents.  A radius range that reaches below 0 (a
// profile that crosses the axis) is taken by its distance from the axis: the inner radius
// is 0 when the range spans 0, else the smaller magnitude.
BCyl* Create_BCyl(int n, const double* radius_min, const double* radius_max, const double* height_min,
                  const double* height_max);
// The segments the ray (object space, unit direction) enters, written to hit_list in order
// of entry depth; returns their count.  The scratch arrays make it serve one ray at a time.
int Intersect_BCyl(BCyl* bcyl, const Vector& origin, const Vector& direction);
// Null ignored.
void Destroy_BCyl(BCyl* bcyl);
