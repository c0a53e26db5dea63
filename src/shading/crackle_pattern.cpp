/*
 * Evaluation takes the base cell of the point, gathers the feature points of the cells around it
 * and scans them for the three smallest distances, which the form weights or the solid noise turn
 * into the value. The gathered points live in the pattern's cache or, without one, in an array on
 * the stack. The cache is state behind a const pattern: an evaluation that moves to another base
 * cell rewrites it.
 */
#include "shading/crackle_pattern.h"

#include <cmath>
#include <utility>

#include "core/memory.h"
#include "core/noise.h"
#include "core/portable_math.h"
#include "shading/geometric_patterns.h"

namespace {

struct Neighbour {
  int slot;
  int dx, dy, dz;
};

// The slots in use: at most one offset of -2 or 2, which leaves the 3 x 3 x 3 block and the
// 54 cells that extend one of its faces.  The same for every pattern.
constexpr int USED_SLOTS = 81;
// The slot counter also advances over skipped offsets, so it equals (dx + 2) * 25 + (dy + 2) * 5 +
// (dz + 2): the base cell itself gets 62, and the first entry kept, (-2, -1, -1), gets 6.
constexpr auto make_neighbours() {
  struct Table {
    Neighbour n[USED_SLOTS];
  } t{};
  int count = 0;
  int slot = 0;
  for (int dx = -2; dx <= 2; dx++)
    for (int dy = -2; dy <= 2; dy++)
      for (int dz = -2; dz <= 2; dz++, slot++) {
        const int far = (dx == -2 || dx == 2) + (dy == -2 || dy == 2) + (dz == -2 || dz == 2);
        if (far <= 1) t.n[count++] = Neighbour{slot, dx, dy, dz};
      }
  return t;
}
constexpr auto neighbours = make_neighbours();

// The 12-bit hash of a cell, the one its feature point is drawn from.
constexpr int CELL_HASH_MASK = 4095;
// Masking makes negative coordinates valid indices as well: -1 & 4095 is 4095.
int cell_hash(const int cell[3]) {
  const int16_t* H = NoiseHashTable;
  return H[H[H[cell[X] & CELL_HASH_MASK] ^ (cell[Y] & CELL_HASH_MASK)] ^ (cell[Z] & CELL_HASH_MASK)];
}

// Writes the 81 used slots and leaves the other 44 untouched, so readers must pick their slots
// through the neighbour table.
void fill(Vector* points, const int cell[3]) {
  for (const Neighbour& n : neighbours.n)
    cell_feature_point(cell[X] + n.dx, cell[Y] + n.dy, cell[Z] + n.dz, points[n.slot]);
}

}  // namespace

Crackle_Cache* Create_Crackle_Cache() {
  Crackle_Cache* cache = MEM_NEW(Crackle_Cache, "crackle cache");
  // The points stay unset here; this key makes the first lookup miss and fill them.
  cache->key = CRACKLE_NO_CELL;
  cache->cell[X] = cache->cell[Y] = cache->cell[Z] = 0;
  return cache;
}

void Destroy_Crackle_Cache(Crackle_Cache* cache) {
  if (cache != nullptr) MEM_FREE(cache);
}

void Init_Crackle_Pattern(TPATTERN* tpat) {
  tpat->type = CRACKLE_PATTERN;
  auto& c = tpat->Vals.Crackle;
  // These weights give the second distance minus the first, which is 0 where two feature points
  // are equally near.
  Make_Vector(c.form, -1.0, 1.0, 0.0);
  c.metric = 2.0;
  c.offset = 0.0;
  c.IsSolid = 0;
  c.cache = Create_Crackle_Cache();
}

double crackle_pattern(const Vector& point, const TPATTERN* tpat) {
  const auto& c = tpat->Vals.Crackle;
  int cell[3];
  Base_Cell(point, cell);
  const int hash = cell_hash(cell);

  Vector local[CRACKLE_CACHE_SLOTS];
  const Vector* points = local;
  Crackle_Cache* cache = c.cache;
  if (cache != nullptr) {
    if (cache->key != hash || cache->cell[X] != cell[X] || cache->cell[Y] != cell[Y] || cache->cell[Z] != cell[Z]) {
      fill(cache->points, cell);
      cache->key = hash;
      for (int i = 0; i < 3; i++) cache->cell[i] = cell[i];
    }
    points = cache->points;
  } else {
    fill(local, cell);
  }

  const double metric = c.metric;
  const double offset = c.offset;
  // The offset acts like a displacement along a fourth axis, so it is raised to the metric before
  // being added: with metric 2, a distance of 4 and an offset of 3 give 16 + 9 = 25, whose root is
  // 5.
  const double offset_term =
      offset == 0.0 ? 0.0 : (metric == 2.0 ? offset * offset : (metric == 1.0 ? offset : kmath::pow(offset, metric)));
  // Returns the sum before the root is taken; for a positive metric that keeps the order, so only
  // the three kept sums need a root.
  auto distance = [&](const Vector& f) {
    const double dx = std::fabs(point[X] - f[X]);
    const double dy = std::fabs(point[Y] - f[Y]);
    const double dz = std::fabs(point[Z] - f[Z]);
    if (metric == 2.0) return dx * dx + dy * dy + dz * dz + offset_term;
    if (metric == 1.0) return dx + dy + dz + offset_term;
    return kmath::pow(dx, metric) + kmath::pow(dy, metric) + kmath::pow(dz, metric) + offset_term;
  };

  // The first three used slots, sorted; then every later slot by strict comparison, so a
  // distance equal to a kept one does not displace it.
  double d[3];
  const Vector* nearest = nullptr;
  {
    const Vector* p[3];
    for (int i = 0; i < 3; i++) {
      p[i] = &points[neighbours.n[i].slot];
      d[i] = distance(*p[i]);
    }
    for (int i = 1; i < 3; i++)
      for (int j = i; j > 0 && d[j] < d[j - 1]; j--) {
        std::swap(d[j], d[j - 1]);
        std::swap(p[j], p[j - 1]);
      }
    nearest = p[0];
  }
  for (int i = 3; i < USED_SLOTS; i++) {
    const Vector& f = points[neighbours.n[i].slot];
    const double e = distance(f);
    if (e < d[0]) {
      // Shift from the far end first, or a kept distance would be lost: 1, 4, 9 with a new 2
      // becomes 1, 2, 4.
      d[2] = d[1];
      d[1] = d[0];
      d[0] = e;
      nearest = &f;
    } else if (e < d[1]) {
      d[2] = d[1];
      d[1] = e;
    } else if (e < d[2]) {
      d[2] = e;
    }
  }

  double value;
  if (c.IsSolid) {
    value = Solid_Noise(*nearest);
  } else if (metric == 2.0) {
    value = c.form[X] * std::sqrt(d[0]) + c.form[Y] * std::sqrt(d[1]) + c.form[Z] * std::sqrt(d[2]);
  } else if (metric == 1.0) {
    value = c.form[X] * d[0] + c.form[Y] * d[1] + c.form[Z] * d[2];
  } else {
    const double root = 1.0 / metric;
    value = c.form[X] * kmath::pow(d[0], root) + c.form[Y] * kmath::pow(d[1], root) +
            c.form[Z] * kmath::pow(d[2], root);
  }
  if (value >= 1.0) return 1.0;
  // The negated test also turns a value that is not a number into 0.
  if (!(value > 0.0)) return 0.0;
  return value;
}
