/*
 * Bends a surface normal according to a pattern. Perturb_Normal is the centre and takes one of
 * three routes: it blends the normals of a map, calls a routine made for the pattern kind, or
 * derives a gradient from four samples of the pattern's value. Map entries and averages call it
 * again for the normals they hold. UnofficialLevel decides on which routes points and normals are
 * warped and whether the result gets unit length. Facets share one cache of feature points between
 * calls.
 */
#include "shading/normal.h"

#include <cmath>

#include "core/memory.h"
#include "core/messages.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "shading/geometric_patterns.h"
#include "shading/image_map.h"
#include "shading/pigment.h"
#include "shading/texture.h"
#include "shading/warp.h"

namespace {

// The gradient is sampled at the corners of a tetrahedron: four pattern values, not six.
constexpr Vector Pyramid_Vectors[4] = {{0.942809041, -0.333333333, 0.0},
                                       {-0.471404521, -0.333333333, 0.816496581},
                                       {-0.471404521, -0.333333333, -0.816496581},
                                       {0.0, 1.0, 0.0}};

// Map kinds of a normal's blend map.
constexpr int16_t SLOPE_MAP_KIND = SLOPE_TYPE;

bool keep_length(const Tnormal* t) { return (t->flags & DONT_SCALE_BUMPS_FLAG) != 0; }

// Every source pushes the normal along the line from the source to the point. Dividing by l makes
// that direction a unit vector, and dividing by count averages the pushes.
void waves_or_ripples(const Vector& p, const Tnormal* t, Vector& n, bool weighted) {
  const int count = Prepare_Wave_Tables();
  if (count <= 0) return;
  for (int i = 0; i < count; i++) {
    Vector d;
    VSub(d, p, Wave_Sources[i]);
    double l = VLength(d);
    // The offset is a zero vector in this case and adds nothing; the 1 only prevents a division by
    // zero.
    if (l == 0.0) l = 1.0;
    double w;
    if (weighted) {
      const double f = Wave_Frequencies[i];
      w = Sine_Ramp(t->frequency * f * l + t->phase) * t->amount / f;
    } else {
      w = Sine_Ramp(t->frequency * l + t->phase) * t->amount;
    }
    VAddScaled(n, n, w / (count * l), d);
  }
}

void normal_noise(const Vector& p, const Tnormal* t, Vector& n) {
  Vector v;
  Vector_Noise(v, p);
  VAddScaled(n, n, t->amount, v);
}

void normal_noise_cubed(const Vector& p, const Tnormal* t, Vector& n) {
  const double s = Solid_Noise(p);
  Vector v;
  // The cube of the scalar noise scales the vector noise, so small values almost vanish: 0.5
  // leaves an eighth of the amount.
  Vector_Noise(v, p);
  VAddScaled(n, n, t->amount * s * s * s, v);
}

void normal_noise_octaves(const Vector& p, const Tnormal* t, Vector& n) {
  Vector sum = {0, 0, 0};
  double m = 1.0;
  for (int i = 0; i < 10; i++, m *= 2.0) {
    Vector q, w;
    VScale(q, p, m);
    Vector_Noise(w, q);
    // Absolute values make the octaves add up instead of cancelling.
    for (int k = 0; k < 3; k++) sum[k] += std::fabs(w[k] / m);
  }
  VAddScaled(n, n, t->amount, sum);
}

void normal_cell_rounded(const Vector& p, const Tnormal* t, Vector& n) {
  for (int k = 0; k < 3; k++) {
    // Finds the lower edge of the cell for either sign, so that c runs from -0.5 to 0.5 across it:
    // 2.2 gives q = 2 and c = -0.3, while -0.3 gives q = -1 and c = 0.2. At the centre of a cell c
    // is 0 and the normal is not tilted along that axis.
    const double q = p[k] >= 0.0 ? std::floor(p[k]) : -std::floor(-p[k]) - 1.0;
    const double c = p[k] - q - 0.5;
    const double r = quilt_cubic(std::fabs(c), t->Vals.Quilted.Control0, t->Vals.Quilted.Control1);
    n[k] += t->amount * r * c;
  }
}

// Facets: the feature points of the 81 cells around the base cell last looked up (the
// 3 x 3 x 3 block and the cells beyond each of its faces).  Keyed on the cell itself, so
// cells that share a hash and normals of different sizes never see another cell's points.
constexpr int FACET_NEIGHBOURS = 81;
constexpr double MIN_FACET_SIZE = 0.000001;
// Equals 1 divided by the smallest size, so the scale doesn't jump where the limit takes over.
constexpr double MAX_FACET_SCALE = 1000000.0;
struct FacetsCache {
  bool valid;
  int cell[3];
  Vector points[FACET_NEIGHBOURS];
};
FacetsCache Facets_Cache = {};

void fill_facets_cache(const int cell[3]) {
  int n = 0;
  for (int i = -2; i <= 2; i++)
    for (int j = -2; j <= 2; j++)
      for (int k = -2; k <= 2; k++) {
        const int far = (i == -2 || i == 2) + (j == -2 || j == 2) + (k == -2 || k == 2);
        // Of the 125 offsets this keeps those with at most one coordinate at distance 2: 27 in the
        // inner block and 9 beyond each of 6 faces, 81 in all. The count must match
        // FACET_NEIGHBOURS, since the array is filled without a bounds check.
        if (far > 1) continue;
        cell_feature_point(cell[X] + i, cell[Y] + j, cell[Z] + k, Facets_Cache.points[n++]);
      }
  for (int a = 0; a < 3; a++) Facets_Cache.cell[a] = cell[a];
  Facets_Cache.valid = true;
}

// Leaves out the final root, because the results are only compared with each other. Differences of
// 3, 4 and 0 give 25 with metric 2 and 7 with metric 1; those two metrics avoid the slower power
// function.
double facet_distance(const Vector& q, const Vector& f, double metric) {
  const double dx = std::fabs(q[X] - f[X]), dy = std::fabs(q[Y] - f[Y]), dz = std::fabs(q[Z] - f[Z]);
  if (metric == 2.0) return dx * dx + dy * dy + dz * dz;
  if (metric == 1.0) return dx + dy + dz;
  return kmath::pow(dx, metric) + kmath::pow(dy, metric) + kmath::pow(dz, metric);
}

// Facets: the normal (coords 0) or the point picks a cell; the facet takes the direction
// of the nearest feature point, or is tilted by the noise there.
void normal_pattern_11(const Vector& p, const Tnormal* t, Vector& n) {
  const bool renormalise = UnofficialLevel < 0;
  if (renormalise) VNormalize(n, n);
  const double size = t->Vals.Facets.Size;
  const double coords = t->Vals.Facets.Coords;
  const double scale = size < MIN_FACET_SIZE ? MAX_FACET_SCALE : 1.0 / size;
  Vector q;
  // With coords 0 the cell depends on the normal alone, so points with equal normals get the same
  // facet.
  VScale(q, coords == 0.0 ? n : p, scale);
  int cell[3];
  Base_Cell(q, cell);
  if (!Facets_Cache.valid || cell[X] != Facets_Cache.cell[X] || cell[Y] != Facets_Cache.cell[Y] ||
      cell[Z] != Facets_Cache.cell[Z])
    fill_facets_cache(cell);
  int nearest = 0;
  double best = facet_distance(q, Facets_Cache.points[0], t->Vals.Facets.Metric);
  for (int i = 1; i < FACET_NEIGHBOURS; i++) {
    const double d = facet_distance(q, Facets_Cache.points[i], t->Vals.Facets.Metric);
    // The strict comparison lets the first of several equally near points win, so the order in
    // which the cache was filled settles ties.
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  const Vector& f = Facets_Cache.points[nearest];
  if (coords == 0.0) {
    n = f;
  } else {
    Vector v;
    Vector_Noise(v, f);
    // Removes the part of the noise that lies along the normal, so that a unit normal is only
    // tilted sideways.
    const double along = VDot(v, n);
    for (int a = 0; a < 3; a++) n[a] += coords * (v[a] - along * n[a]);
  }
  if (renormalise) VNormalize(n, n);
}

void average_normal(const Vector& p, const Tnormal* t, Vector& n, Intersection* hit) {
  const Blend_Map* map = t->blend_map;
  if (map == nullptr) return;
  Vector sum = {0, 0, 0};
  double total = 0.0;
  for (int i = 0; i < map->Number_Of_Entries; i++) {
    const Blend_Map_Entry& e = map->Blend_Map_Entries[i];
    // Each entry starts from a copy of the incoming normal, not from the result of the entry
    // before. With weights 1 and 3 the result is (n1 + 3 n2) / 4.
    Vector ni = n;
    Perturb_Normal(ni, e.Vals.Tnormal, p, hit);
    VAddScaled(sum, sum, e.Value, ni);
    total += e.Value;
  }
  // Weights that add up to nothing leave the normal as it was.
  if (total != 0.0) VInverseScale(n, sum, total);
}

}  // namespace

// The next facet lookup then fills the cache again, whatever cell it needs.
void Reset_Facets_Cache() { Facets_Cache.valid = false; }

Tnormal* Create_Tnormal() {
  Tnormal* t = MEM_NEW(Tnormal, "normal");
  Init_TPat_Fields(t);
  t->amount = 0.5f;
  t->accuracy = 0.02f;
  return t;
}

Tnormal* Copy_Tnormal(const Tnormal* tnormal) {
  if (tnormal == nullptr) return nullptr;
  Tnormal* t = MEM_NEW(Tnormal, "normal");
  Copy_TPat(t, tnormal);
  t->amount = tnormal->amount;
  t->accuracy = tnormal->accuracy;
  return t;
}

void Destroy_Tnormal(Tnormal* tnormal) {
  if (tnormal == nullptr) return;
  // Has to come before the free, because it works on the record's contents.
  Destroy_TPat(tnormal);
  MEM_FREE(tnormal);
}

void Post_Tnormal(Tnormal* tnormal) {
  if (tnormal == nullptr || (tnormal->flags & POST_DONE)) return;
  if (tnormal->type == NO_PATTERN) Fatal_Error("No normal type given.");
  // Set before the entries are visited, so a second call returns at once.
  tnormal->flags |= POST_DONE;
  Blend_Map* map = tnormal->blend_map;
  if (map == nullptr) return;
  for (int i = 0; i < map->Number_Of_Entries; i++) {
    Blend_Map_Entry& e = map->Blend_Map_Entries[i];
    switch (map->Type) {
      case PIGMENT_TYPE: Post_Pigment(e.Vals.Pigment); break;
      case NORMAL_TYPE:
        if (e.Vals.Tnormal != nullptr) {
          // The flag must reach the entry before it is posted, so that the entry can hand it on to
          // the normals in its own map.
          e.Vals.Tnormal->flags |= (tnormal->flags & DONT_SCALE_BUMPS_FLAG);
          Post_Tnormal(e.Vals.Tnormal);
        }
        break;
      case TEXTURE_TYPE: Post_Textures(e.Vals.Texture); break;
      case 2:
      case COLOUR_TYPE:
      case SLOPE_TYPE: break;
      default: Fatal_Error("Unknown pattern type in Post_Tnormal.");
    }
  }
}

void Transform_Tnormal(Tnormal* tnormal, const Transform* transform) {
  if (tnormal != nullptr) Transform_TPat(tnormal, transform);
}

void Tnormal_Add_Flags(Tnormal* tnormal, unsigned flags) {
  // Only the low 16 bits are stored, and entries of a blend map are not touched here.
  if (tnormal != nullptr) tnormal->flags = static_cast<uint16_t>(tnormal->flags | flags);
}

// A cubic that has height h0 and slope s0 at x = 0, and height h1 and slope s1 at x = 1. From
// height 0 to height 1 with both slopes 0, it gives 0.5 at x = 0.5.
double hermite_slope(double x, const UV_Vector& start, const UV_Vector& end) {
  const double h0 = start[U], s0 = start[V], h1 = end[U], s1 = end[V];
  const double d = h0 - h1;
  return h0 + (2.0 * d + s0 + s1) * x * x * x - (3.0 * d + 2.0 * s0 + s1) * x * x + s0 * x;
}

double slope_map_value(double value, const Blend_Map* map) {
  if (map == nullptr || map->Type != SLOPE_MAP_KIND) return value;
  const Blend_Map_Entry* prev = nullptr;
  const Blend_Map_Entry* cur = nullptr;
  Search_Blend_Map(value, map, &prev, &cur);
  // Equal entries mean there is no interval to interpolate over, and the division below would be
  // by zero. Otherwise x runs from 0 to 1 between the entries, so slopes count per interval and
  // not per unit of pattern value.
  if (prev == cur) return cur->Vals.Point_Slope[U];
  return hermite_slope((value - prev->Value) / (cur->Value - prev->Value), prev->Vals.Point_Slope,
                       cur->Vals.Point_Slope);
}

// A null tnormal leaves both the normal and the hit as they were. Otherwise the result also goes
// into the hit, if there is one.
void Perturb_Normal(Vector& normal, Tnormal* tnormal, const Vector& point, Intersection* hit) {
  if (tnormal == nullptr) return;
  const int level = UnofficialLevel;
  const bool warped_normals = level >= 30;
  const Blend_Map* map = tnormal->blend_map;

  if (map != nullptr && map->Type == NORMAL_TYPE && tnormal->type != AVERAGE_PATTERN) {
    Vector p;
    Warp_Point(p, point, tnormal, 0);
    const double value = Evaluate_TPat(tnormal, p, hit);
    const Blend_Map_Entry* prev = nullptr;
    const Blend_Map_Entry* cur = nullptr;
    Search_Blend_Map(value, map, &prev, &cur);
    if (warped_normals) Warp_Normal(normal, normal, tnormal, 1, keep_length(tnormal));
    // Both entries must start from the same normal, and the first call below overwrites it.
    Vector saved = normal;
    Warp_Point(p, point, tnormal, 1);
    Perturb_Normal(normal, cur->Vals.Tnormal, p, hit);
    if (prev != cur) {
      Perturb_Normal(saved, prev->Vals.Tnormal, p, hit);
      // With entries at 0.2 and 0.6, a value of 0.3 gives f = 0.25: three quarters of the earlier
      // entry's normal and one quarter of the later one's.
      const double f = (value - prev->Value) / (cur->Value - prev->Value);
      VLinComb2(normal, 1.0 - f, saved, f, normal);
    }
    if (warped_normals) UnWarp_Normal(normal, normal, tnormal, 1, keep_length(tnormal));
    // Nested calls have stored their own results in the hit, so this has to come after them.
    if (hit != nullptr) hit->PNormal = normal;
    return;
  }

  // Relies on the numbering of the pattern kinds: those up to DENTS_PATTERN need a case below or
  // stop the program, and higher ones use the gradient.
  if (tnormal->type <= DENTS_PATTERN) {
    const int stop = (tnormal->type == AVERAGE_PATTERN || tnormal->type == QUILTED_PATTERN) ? 1 : 0;
    if (warped_normals) Warp_Normal(normal, normal, tnormal, stop, keep_length(tnormal));
    Vector p;
    Warp_Point(p, point, tnormal, stop);
    switch (tnormal->type) {
      case AVERAGE_PATTERN: average_normal(p, tnormal, normal, hit); break;
      case BITMAP_PATTERN: bump_map_normal(p, tnormal, normal); break;
      case WAVES_PATTERN: waves_or_ripples(p, tnormal, normal, true); break;
      case RIPPLES_PATTERN: waves_or_ripples(p, tnormal, normal, false); break;
      case WRINKLES_PATTERN: normal_noise_octaves(p, tnormal, normal); break;
      case BUMPS_PATTERN: normal_noise(p, tnormal, normal); break;
      case QUILTED_PATTERN: normal_cell_rounded(p, tnormal, normal); break;
      case FACETS_PATTERN: normal_pattern_11(p, tnormal, normal); break;
      case DENTS_PATTERN: normal_noise_cubed(p, tnormal, normal); break;
      default: Fatal_Error("Normal pattern not yet implemented.");
    }
    // Undoes the warp made above, so it needs the same stop value and length setting.
    if (warped_normals) UnWarp_Normal(normal, normal, tnormal, stop, keep_length(tnormal));
  } else {
    if (warped_normals) Warp_Normal(normal, normal, tnormal, 0, keep_length(tnormal));
    // A finer accuracy shrinks the differences between the samples, and this factor makes up for
    // it. The defaults, amount 0.5 and accuracy 0.02, give -2.5; accuracy 0.01 would give -5.
    const double k = tnormal->amount * -5.0 * (0.02 / tnormal->accuracy);
    Vector centre = point;
    if (warped_normals) Warp_Point(centre, point, tnormal, 0);
    for (const Vector& d : Pyramid_Vectors) {
      Vector q;
      VAddScaled(q, centre, tnormal->accuracy, d);
      // Negative levels warp each corner separately, while levels from 30 up have warped the
      // centre once already, so no corner is warped twice.
      if (level < 0) {
        Vector w;
        Warp_Point(w, q, tnormal, 0);
        q = w;
      }
      const double v = slope_map_value(Evaluate_TPat(tnormal, q, hit), map);
      // The four directions add up to zero, so a constant pattern leaves the normal unchanged.
      // With a positive amount k is negative, which tilts the normal away from rising values.
      VAddScaled(normal, normal, v * k, d);
    }
    if (warped_normals) UnWarp_Normal(normal, normal, tnormal, 0, keep_length(tnormal));
  }
  if (level < 0) VNormalize(normal, normal);
  if (hit != nullptr) hit->PNormal = normal;
}
