/*
 * Groups the segments of a turned profile into annular regions and finds which of them a ray
 * enters. Create_BCyl stores each distinct radius and height once and gives every segment indices
 * into those tables. Intersect_BCyl first crosses the ray with the shared cylinders and planes,
 * then gathers each segment's boundary depths from those records and inserts its entry depth into
 * a sorted list. The records and the list belong to the BCyl, so the next ray overwrites them.
 */
#include "shapes/bounding_cylinders.h"

#include <algorithm>
#include <cmath>

#include "core/memory.h"

namespace {

// Directions and radii within this of zero cross no plane or no cylinder.
constexpr double EPSILON = 1.0e-10;

// Index of value in list (appended when absent); equality is exact.
int32_t find_or_add(double* list, int32_t& count, double value) {
  for (int32_t i = 0; i < count; i++)
    if (list[i] == value) return i;
  // The list needs room for one more value; Create_BCyl allows two per segment, enough even when
  // none are shared.
  list[count] = value;
  return count++;
}

// Along the ray the squared distance from the axis is a t^2 + 2 b t + c, which serves planes and
// cylinders alike. Every record's n is rewritten for each ray, because n = 0 is what marks its old
// depths as stale.
void intersect_bcyl_surfaces(BCyl* bcyl, const Vector& p, const Vector& d) {
  const double a = d[X] * d[X] + d[Z] * d[Z];
  const double b = p[X] * d[X] + p[Z] * d[Z];
  const double c = p[X] * p[X] + p[Z] * p[Z];

  if (d[Y] >= -EPSILON && d[Y] <= EPSILON) {
    for (int32_t i = 0; i < bcyl->height_count; i++) bcyl->height_hits[i].n = 0;
  } else {
    for (int32_t i = 0; i < bcyl->height_count; i++) {
      BCylHit& hit = bcyl->height_hits[i];
      const double t = (bcyl->levels[i] - p[Y]) / d[Y];
      hit.n = 1;
      hit.d[0] = t;
      hit.d[2] = a * t * t + 2.0 * b * t + c;
    }
  }

  for (int32_t i = 0; i < bcyl->radius_count; i++) {
    BCylHit& hit = bcyl->radius_hits[i];
    hit.n = 0;
    const double r2 = bcyl->radii2[i];
    if (r2 <= EPSILON) continue;
    // A ray parallel to the axis has a = b = 0, so disc is 0 and the ray is dropped before the
    // divisions by a. Tangent rays drop out as well.
    const double disc = b * b - a * (c - r2);
    if (disc <= 0.0) continue;
    const double root = std::sqrt(disc);
    hit.n = 2;
    hit.d[0] = (root - b) / a;
    hit.d[1] = (-b - root) / a;
    hit.d[2] = p[Y] + hit.d[0] * d[Y];
    hit.d[3] = p[Y] + hit.d[1] * d[Y];
  }
}

// The depths at which the ray crosses the boundary of one segment's region, ascending.
int intersect_bcyl_segment(const BCyl* bcyl, const BCylEntry& entry, double depths[6]) {
  const double ri2 = bcyl->radii2[entry.r1];
  const double ro2 = bcyl->radii2[entry.r2];
  const double hl = bcyl->levels[entry.h1];
  const double hu = bcyl->levels[entry.h2];
  // Two planes give one depth each and two cylinders two each, hence at most six. The limits are
  // inclusive, so a crossing on an edge can be counted by both a plane and a cylinder.
  int n = 0;
  for (int32_t level : {entry.h2, entry.h1}) {
    const BCylHit& hit = bcyl->height_hits[level];
    if (hit.n && hit.d[2] >= ri2 && hit.d[2] <= ro2) depths[n++] = hit.d[0];
  }
  for (int32_t radius : {entry.r1, entry.r2}) {
    const BCylHit& hit = bcyl->radius_hits[radius];
    if (!hit.n) continue;
    if (hit.d[2] >= hl && hit.d[2] <= hu) depths[n++] = hit.d[0];
    if (hit.d[3] >= hl && hit.d[3] <= hu) depths[n++] = hit.d[1];
  }
  // A stable sort: equal depths keep their order.
  for (int i = 0; i < n; i++)
    for (int j = 0; j + 1 < n - i; j++)
      if (depths[j] > depths[j + 1]) std::swap(depths[j], depths[j + 1]);
  return n;
}

// Among equal depths the later segment comes first.
void insert_bcyl_hit(BCylHit* list, int& count, int32_t segment, double depth) {
  int k = 0;
  while (k < count && list[k].d[0] < depth) k++;
  for (int i = count; i > k; i--) list[i] = list[i - 1];
  list[k].n = segment;
  list[k].d[0] = depth;
  count++;
}

}  // namespace

BCyl* Create_BCyl(int n, const double* radius_min, const double* radius_max, const double* height_min,
                  const double* height_max) {
  BCyl* bcyl = MEM_NEW(BCyl, "bounding cylinder");
  bcyl->segment_count = n;
  bcyl->entries = MEM_NEW_ARRAY(BCylEntry, n, "bounding cylinder data");
  auto* radii = MEM_NEW_ARRAY(double, 2 * static_cast<size_t>(n), "temp lathe data");
  auto* heights = MEM_NEW_ARRAY(double, 2 * static_cast<size_t>(n), "temp lathe data");
  int32_t nr = 0, nh = 0;
  for (int k = 0; k < n; k++) {
    const double lo = radius_min[k], hi = radius_max[k];
    // A range of -3 to -1 gives inner 1 and outer 3; a range of -1 to 3 gives 0 and 3.
    const double outer = std::max(std::fabs(lo), std::fabs(hi));
    const double inner = (lo <= 0.0 && hi >= 0.0) ? 0.0 : std::min(std::fabs(lo), std::fabs(hi));
    BCylEntry& e = bcyl->entries[k];
    e.r1 = find_or_add(radii, nr, inner);
    e.r2 = find_or_add(radii, nr, outer);
    e.h1 = find_or_add(heights, nh, height_min[k]);
    e.h2 = find_or_add(heights, nh, height_max[k]);
  }
  bcyl->radius_count = nr;
  bcyl->height_count = nh;
  bcyl->radii2 = MEM_NEW_ARRAY(double, nr, "bounding cylinder data");
  bcyl->levels = MEM_NEW_ARRAY(double, nh, "bounding cylinder data");
  for (int32_t i = 0; i < nr; i++) bcyl->radii2[i] = radii[i] * radii[i];
  for (int32_t i = 0; i < nh; i++) bcyl->levels[i] = heights[i];
  MEM_FREE(radii);
  MEM_FREE(heights);
  bcyl->radius_hits = MEM_NEW_ARRAY(BCylHit, nr, "lathe intersection list");
  bcyl->height_hits = MEM_NEW_ARRAY(BCylHit, nh, "lathe intersection list");
  // Every segment enters the list at most once.
  bcyl->hit_list = MEM_NEW_ARRAY(BCylHit, n, "lathe intersection list");
  return bcyl;
}

int Intersect_BCyl(BCyl* bcyl, const Vector& origin, const Vector& direction) {
  intersect_bcyl_surfaces(bcyl, origin, direction);
  int count = 0;
  double d[6];
  for (int32_t i = 0; i < bcyl->segment_count; i++) {
    const int m = intersect_bcyl_segment(bcyl, bcyl->entries[i], d);
    double depth;
    if (m == 0) continue;
    if (m == 2) {
      if (d[0] > EPSILON) depth = d[0];
      else if (d[1] > EPSILON) depth = 0.0;  // the origin lies inside the region
      else continue;
    } else if (m == 4) {
      // Four crossings make two stretches inside, as when a ray passes the ring on both sides of
      // its hole. Depths -3, -1, 2, 5 give entry 2; depths -1, 1, 3, 5 give 0. A segment with
      // equal radii counts its one cylinder twice, which yields equal pairs.
      if (d[0] > EPSILON) depth = d[0];
      else if (d[1] > EPSILON) depth = 0.0;
      else if (d[2] > EPSILON) depth = d[2];
      else if (d[3] > EPSILON) depth = 0.0;
      else continue;
    } else {
      depth = d[0];
    }
    insert_bcyl_hit(bcyl->hit_list, count, i, depth);
  }
  return count;
}

void Destroy_BCyl(BCyl* bcyl) {
  if (bcyl == nullptr) return;
  MEM_FREE(bcyl->entries);
  MEM_FREE(bcyl->radii2);
  MEM_FREE(bcyl->levels);
  MEM_FREE(bcyl->radius_hits);
  MEM_FREE(bcyl->height_hits);
  MEM_FREE(bcyl->hit_list);
  MEM_FREE(bcyl);
}
