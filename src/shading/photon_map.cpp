/*
 * Keeps the photon maps of a frame from set-up to release: photons are appended in blocks, packed
 * into 20 bytes, sorted into an implicit kd-tree and searched around a point. The working order is
 * Init_Photon_Maps, storing, Balance_Photon_Map, Estimate_Gather_Radius and then gathering,
 * because the search relies on the kd order and on the Axis values that balancing writes. One
 * query and one pair of result arrays serve all the maps, so a result lasts until the next gather
 * and two gathers cannot run at once.
 */
#include "shading/photon_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shading/photon_shooting.h"

PhotonMap Surface_Photon_Map, Global_Photon_Map, Media_Photon_Map;
int Photon_Maps_Set_Up = 0;
Photon** Gathered_Photons = nullptr;
double* Gathered_Distances = nullptr;
unsigned long Photon_Gather_Serial = 0;

namespace {

constexpr double PI = std::numbers::pi;
constexpr int DIRECTION_TABLE_SIZE = 255;
constexpr int SORT_STATUS_SIZE = 1001;  // ranges longer than this show their sorting
constexpr int QUICKSORT_CUTOFF = 10;    // ranges this short are left to the insertion sort

// Length of the two gather arrays; 0 while the maps are not set up, which makes Gather_Photons
// return nothing.
int Gather_Capacity = 0;
// Entry i stands for the angle (i - 127) * pi / 127, so an angle byte t is looked up at t + 127
// and -128 has no entry.
double Sin_Table[DIRECTION_TABLE_SIZE];
double Cos_Table[DIRECTION_TABLE_SIZE];

uint64_t Photon_Rand_State = 0;

void release_maps();

// A radius of zero or less leaves the choice to Estimate_Gather_Radius, and a divider of 0 lets
// the first photon with light set the colour scale.
void init_map(PhotonMap& map, double radius, int steps, double range_divider) {
  map.Head = MEM_NEW_ARRAY(Photon*, INITIAL_PHOTON_BLOCKS, "photons");
  map.Block_Count = INITIAL_PHOTON_BLOCKS;
  map.Count = 0;
  map.Gather_Radius = radius;
  map.Gather_Radius_Step = 0.0;
  map.Gather_Steps = steps;
  map.Range_Divider = range_divider;
}

void free_map(PhotonMap& map) {
  if (map.Head != nullptr) {
    // Blocks fill in order, so the used ones come first. The division rounds up: 16385 photons
    // take 2 blocks.
    const int used = (map.Count + PHOTON_BLOCK_SIZE - 1) / PHOTON_BLOCK_SIZE;
    for (int b = 0; b < used && b < map.Block_Count; b++)
      if (map.Head[b] != nullptr) MEM_FREE(map.Head[b]);
    MEM_FREE(map.Head);
  }
  map = PhotonMap{};
}

// ---- Balancing ----

float coordinate(const Photon& p, int axis) { return p.Loc[axis]; }

// Sorts photons lo..hi (inclusive) by one coordinate: a median-of-three quicksort leaves
// short ranges for one insertion sort over the whole range.  The quicksort recurses into
// the smaller part only, so its depth stays below log2 of the range whatever the positions.
void quicksort(PhotonMap& map, int lo, int hi, int axis) {
  while (hi - lo > QUICKSORT_CUTOFF) {
    const int mid = lo + (hi - lo) / 2;
    auto key = [&](int i) { return coordinate(Photon_At(map, i), axis); };
    auto swap_at = [&](int a, int b) { std::swap(Photon_At(map, a), Photon_At(map, b)); };
    if (key(mid) < key(lo)) swap_at(mid, lo);
    if (key(hi) < key(lo)) swap_at(hi, lo);
    if (key(hi) < key(mid)) swap_at(hi, mid);
    // lo <= mid <= hi now; the median goes next to the end as the pivot.
    swap_at(mid, hi - 1);
    const float pivot = key(hi - 1);
    // No bounds checks are needed below: i stops at the pivot itself in hi - 1 at the latest, and
    // j stops at lo, whose key is not above the pivot.
    int i = lo, j = hi - 1;
    for (;;) {
      while (key(++i) < pivot) {
      }
      while (pivot < key(--j)) {
      }
      if (i >= j) break;
      swap_at(i, j);
    }
    // The pivot lands in its final place, with nothing greater to its left and nothing smaller to
    // its right, so it is left out of both parts.
    swap_at(i, hi - 1);
    if (i - lo < hi - i) {
      quicksort(map, lo, i - 1, axis);
      lo = i + 1;
    } else {
      quicksort(map, i + 1, hi, axis);
      hi = i - 1;
    }
  }
}

// After the quicksort each photon is within a short unsorted run of its place, so the shifts stay
// short.
void insertion_sort(PhotonMap& map, int lo, int hi, int axis) {
  for (int i = lo + 1; i <= hi; i++) {
    const Photon p = Photon_At(map, i);
    const float k = coordinate(p, axis);
    int j = i - 1;
    while (j >= lo && coordinate(Photon_At(map, j), axis) > k) {
      Photon_At(map, j + 1) = Photon_At(map, j);
      j--;
    }
    Photon_At(map, j + 1) = p;
  }
}

void sort_photons(PhotonMap& map, int lo, int hi, int axis) {
  if (hi - lo + 1 > SORT_STATUS_SIZE) Status_Info("\nSorting photons... %d", hi);
  if (hi - lo + 1 > 8) quicksort(map, lo, hi, axis);
  insertion_sort(map, lo, hi, axis);
}

// The median of each range splits it on the axis of its largest extent.  The ranges halve
// at every level, so the depth is log2 of the photon count.
void build_kd_tree(PhotonMap& map, int lo, int hi, int parent_axis) {
  if (lo > hi) return;
  // A leaf has no halves to choose between, so its axis just has to be a valid index.
  if (lo == hi) {
    Photon_At(map, lo).Axis = 0;
    return;
  }
  float lower[3] = {1e10f, 1e10f, 1e10f}, upper[3] = {-1e10f, -1e10f, -1e10f};
  for (int i = lo; i <= hi; i++) {
    const Photon& p = Photon_At(map, i);
    for (int k = 0; k < 3; k++) {
      lower[k] = std::min(lower[k], p.Loc[k]);
      upper[k] = std::max(upper[k], p.Loc[k]);
    }
  }
  const float extent[3] = {upper[0] - lower[0], upper[1] - lower[1], upper[2] - lower[2]};
  int axis = extent[1] > extent[0] ? 1 : 0;
  if (extent[2] > extent[axis]) axis = 2;
  // A range split on the parent's axis is still sorted on it and needs no second sort. The root is
  // called with parent axis 3, which matches no axis, so it gets sorted.
  if (axis != parent_axis) sort_photons(map, lo, hi, axis);
  // Must match the midpoint in kd_search, since the tree exists only as this rule: in 0 to 6 the
  // root is 3 and its children are 1 and 5.
  const int mid = (lo + hi) / 2;
  Photon_At(map, mid).Axis = static_cast<uint8_t>(axis);
  build_kd_tree(map, lo, mid - 1, axis);
  build_kd_tree(map, mid + 1, hi, axis);
}

// ---- Gathering ----

struct GatherQuery {
  PhotonMap* map;
  Vector point;
  Vector normal;
  // Either 1 or 0; 0 leaves the plain squared distance.
  double normal_weight;
  // Squared search limit. It starts at the squared radius and changes only when a full heap
  // exchanges a photon.
  double max_d2;
  int size;
};

GatherQuery Query;

// The heap is 1-based: entry i is stored at i - 1.
void heap_insert(Photon* photon, double d2) {
  int i = ++Query.size;
  while (i > 1 && Gathered_Distances[i / 2 - 1] < d2) {
    Gathered_Photons[i - 1] = Gathered_Photons[i / 2 - 1];
    Gathered_Distances[i - 1] = Gathered_Distances[i / 2 - 1];
    i /= 2;
  }
  Gathered_Photons[i - 1] = photon;
  Gathered_Distances[i - 1] = d2;
  Stats[Priority_Queue_Add]++;
}

// Takes out the root and sinks the last entry from the top, each time lifting the farther child.
void heap_drop_farthest() {
  const int n = --Query.size;
  Stats[Priority_Queue_Remove]++;
  if (n == 0) return;
  Photon* photon = Gathered_Photons[n];
  const double d2 = Gathered_Distances[n];
  int i = 1;
  for (;;) {
    int child = 2 * i;
    if (child > n) break;
    // Entry child is stored at index child - 1 and its sibling at index child, so this compares
    // the two siblings.
    if (child < n && Gathered_Distances[child] > Gathered_Distances[child - 1]) child++;
    if (!(Gathered_Distances[child - 1] > d2)) break;
    Gathered_Photons[i - 1] = Gathered_Photons[child - 1];
    Gathered_Distances[i - 1] = Gathered_Distances[child - 1];
    i = child;
  }
  Gathered_Photons[i - 1] = photon;
  Gathered_Distances[i - 1] = d2;
}

void kd_search(int lo, int hi) {
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    Photon& photon = Photon_At(*Query.map, mid);
    const int axis = photon.Axis;
    const double delta[3] = {photon.Loc[0] - Query.point[X], photon.Loc[1] - Query.point[Y],
                             photon.Loc[2] - Query.point[Z]};
    // A photon beyond the limit along the split axis alone cannot be within it, so the full
    // distance is skipped.
    if (!(delta[axis] * delta[axis] > Query.max_d2)) {
      double d2 = delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2];
      // The offset from the surface plane is added unsquared to a squared distance. An offset of
      // 0.1 adds 0.1 on top of its own square of 0.01, so the gather flattens toward a disc on the
      // surface.
      if (Query.normal_weight != 0.0)
        d2 += Query.normal_weight *
              std::fabs(delta[0] * Query.normal[X] + delta[1] * Query.normal[Y] + delta[2] * Query.normal[Z]);
      if (d2 < Query.max_d2) {
        if (Query.size >= Gather_Capacity) {
          heap_drop_farthest();
          Query.max_d2 = Query.size > 0 ? Gathered_Distances[0] : 0.0;
        }
        heap_insert(&photon, d2);
        // Has an effect just after an exchange: the limit then fell to the farthest photon left,
        // and the new one may lie beyond it.
        if (d2 > Query.max_d2) Query.max_d2 = d2;
      }
    }
    const double c = photon.Loc[axis];
    const double p = Query.point[axis];
    double r = std::sqrt(Query.max_d2);
    // The side holding the point is searched first, because photons found there can lower the
    // limit and let the other side be skipped.
    if (p >= c) {
      if (mid + 1 <= hi && c < p + r) kd_search(mid + 1, hi);
      // Taken again, as the recursion may have lowered max_d2. The far side then continues in the
      // loop instead of a second recursive call.
      r = std::sqrt(Query.max_d2);
      if (!(c > p - r)) return;
      hi = mid - 1;
    } else {
      if (lo <= mid - 1 && c > p - r) kd_search(lo, mid - 1);
      r = std::sqrt(Query.max_d2);
      if (!(c < p + r)) return;
      lo = mid + 1;
    }
  }
}

// ---- Encodings ----

int angle_byte(double angle) { return static_cast<int>(angle * 127.0 / PI); }

// Stores three bytes with a shared scale index e. With a divider of 1 and energy (3, 1, 0), k is
// 85, the bytes are 255, 85 and 0, and e is 84; Photon_Colour divides by 85 and gets 3 and 1 back.
void encode_colour(PhotonMap& map, Photon& photon, const Colour& energy) {
  const double m = std::max({energy[pRED], energy[pGREEN], energy[pBLUE]});
  // Fixes the scale for the whole map, so it must not change once photons are stored with it. The
  // setting photon has ms = 2; later ones more than 128 times as bright saturate at 255.
  if (map.Range_Divider == 0.0 && m > 0.0) map.Range_Divider = 2.0 / m;
  const double s = map.Range_Divider;
  const double ms = m * s;
  int e;
  if (!(ms > 0.0) || !(256.0 / ms <= 256.0)) {
    e = 255;  // too faint to scale (or no light at all): the finest scale
  } else {
    const int k = static_cast<int>(256.0 / ms);
    e = k < 1 ? 0 : k - 1;
  }
  for (int ch = 0; ch < 3; ch++) {
    const double v = energy[ch] * (e + 1) * s;
    photon.Colour[ch] = static_cast<uint8_t>(v > 0.0 ? std::min(v, 255.0) : 0.0);
  }
  photon.Colour[3] = static_cast<uint8_t>(e);
}

void encode_direction(Photon& photon, const Vector& point, const Ray* ray) {
  Vector v;
  VSub(v, ray->Origin, point);
  const double length = VLength(v);
  // A photon stored at the ray's own origin has no direction, so straight up is used.
  if (length > 0.0) VInverseScale(v, v, length);
  else Make_Vector(v, 0, 1, 0);
  // h is the cosine of the elevation, which takes its sign from y, while the azimuth around y
  // takes its sign from z. For (0, -1, 0), h is 0, theta is -pi / 2 and its byte is -63.
  const double h = std::sqrt(v[X] * v[X] + v[Z] * v[Z]);
  double theta = kmath::acos(std::min(1.0, h));
  if (v[Y] < 0.0) theta = -theta;
  double phi = h > 1e-12 ? kmath::acos(std::clamp(v[X] / h, -1.0, 1.0)) : 0.0;
  if (v[Z] < 0.0) phi = -phi;
  photon.Theta = static_cast<int8_t>(angle_byte(theta));
  photon.Phi = static_cast<int8_t>(angle_byte(phi));
}

// Media photons fill a sphere, the others lie on a surface and are counted over a disc.
double photon_density(int found, double r, int media) {
  if (media) return 3.0 * found / (4.0 * PI * r * r * r);
  return found / (PI * r * r);
}

}  // namespace

int Photon_Rand() {
  Photon_Rand_State = Photon_Rand_State * 6364136223846793005ull + 1442695040888963407ull;
  // Keeps the top 31 bits, so the result is never negative and can be reduced modulo a count.
  return static_cast<int>(Photon_Rand_State >> 33);
}

void Photon_Rand_Reset() { Photon_Rand_State = 1; }

void Init_Photon_Maps() {
  const PhotonSettings& s = Options.Photons;
  if (!s.photons_on) return;
  release_maps();
  // Has to follow release_maps, which clears this flag.
  Photon_Maps_Set_Up = 1;
  init_map(Surface_Photon_Map, s.Radius, 2, s.Range_Divider);
  init_map(Global_Photon_Map, -1.0, 1, 0.0);
  init_map(Media_Photon_Map, -1.0, 1, 0.0);
  Gather_Capacity = std::max(s.Max_Gather_Count, 1);
  Gathered_Photons = MEM_NEW_ARRAY(Photon*, static_cast<size_t>(Gather_Capacity), "Photon Map Info");
  Gathered_Distances = MEM_NEW_ARRAY(double, static_cast<size_t>(Gather_Capacity), "Photon Map Info");
  for (int i = 0; i < DIRECTION_TABLE_SIZE; i++) {
    const double a = (i - 127) * PI / 127.0;
    Sin_Table[i] = kmath::sin(a);
    Cos_Table[i] = kmath::cos(a);
  }
  Photon_Rand_Reset();
}

// Also switches photons off, so a later Init_Photon_Maps does nothing until the option is set
// again.
void Free_Photon_Maps() {
  release_maps();
  Options.Photons.photons_on = 0;
  Options.Photons.File_Name[0] = '\0';
}

namespace {

void release_maps() {
  // If a photon pass was left unfinished, this puts the scene's trace limits back.
  End_Photon_Pass();
  free_map(Surface_Photon_Map);
  free_map(Global_Photon_Map);
  free_map(Media_Photon_Map);
  if (Gathered_Photons != nullptr) MEM_FREE(Gathered_Photons);
  if (Gathered_Distances != nullptr) MEM_FREE(Gathered_Distances);
  Gathered_Photons = nullptr;
  Gathered_Distances = nullptr;
  Gather_Capacity = 0;
  Query = GatherQuery{};
  Photon_Maps_Set_Up = 0;
}

}  // namespace

// Growing the map reallocates just the table of blocks, so pointers to earlier photons stay valid.
Photon* New_Photon(PhotonMap* map) {
  const int i = map->Count;
  const int block = i >> PHOTON_BLOCK_SHIFT;
  if (block >= map->Block_Count) {
    const int count = map->Block_Count * 2;
    map->Head = static_cast<Photon**>(
        MEM_REALLOC(map->Head, static_cast<size_t>(count) * sizeof(Photon*), "photons"));
    // The reallocated tail holds undefined values, and a null entry is what marks a block not yet
    // allocated.
    for (int b = map->Block_Count; b < count; b++) map->Head[b] = nullptr;
    map->Block_Count = count;
  }
  if (map->Head[block] == nullptr)
    map->Head[block] = static_cast<Photon*>(MEM_ALLOC(sizeof(Photon) * PHOTON_BLOCK_SIZE, "photons"));
  map->Count++;
  Photon* photon = &map->Head[block][i & PHOTON_BLOCK_MASK];
  std::memset(photon, 0, sizeof(Photon));
  return photon;
}

void Store_Photon(PhotonMap* map, const Vector& point, const Ray* ray, const Colour& energy) {
  Photon* photon = New_Photon(map);
  for (int k = 0; k < 3; k++) photon->Loc[k] = static_cast<float>(point[k]);
  encode_colour(*map, *photon, energy);
  encode_direction(*photon, point, ray);
}

void Photon_Colour(const PhotonMap& map, const Photon& photon, Colour& colour) {
  // Reverses encode_colour. A scale of 0 means no photon with light ever set the divider, and the
  // colour is black.
  const double scale = (photon.Colour[3] + 1.0) * map.Range_Divider;
  for (int ch = 0; ch < 3; ch++)
    colour[ch] = scale > 0.0 ? static_cast<float>(photon.Colour[ch] / scale) : 0.0f;
  colour[pFILTER] = colour[pTRANSM] = 0.0f;
}

void Photon_Direction(const Photon& photon, Vector& direction) {
  const int t = photon.Theta + 127, p = photon.Phi + 127;
  Make_Vector(direction, Cos_Table[t] * Cos_Table[p], Sin_Table[t], Cos_Table[t] * Sin_Table[p]);
}

void Balance_Photon_Map(PhotonMap* map) {
  if (map->Count == 0) return;
  build_kd_tree(*map, 0, map->Count - 1, 3);
}

int Gather_Photons(const Vector& point, double radius, double* out_radius, const Vector* normal, int normal_flag,
                   PhotonMap* map) {
  // Counted before the early return, so even an empty gather ends the claim of whoever held the
  // last one.
  Photon_Gather_Serial++;
  if (map->Count == 0 || Gather_Capacity == 0) {
    if (out_radius != nullptr) *out_radius = radius;
    Query.size = 0;
    return 0;
  }
  Query.map = map;
  Query.point = point;
  Query.normal_weight = (normal_flag && normal != nullptr) ? 1.0 : 0.0;
  if (normal != nullptr) Query.normal = *normal;
  else Make_Vector(Query.normal, 0, 0, 0);
  Query.max_d2 = radius * radius;
  Query.size = 0;
  kd_search(0, map->Count - 1);
  if (out_radius != nullptr) *out_radius = std::sqrt(Query.max_d2);
  return Query.size;
}

void Estimate_Gather_Radius(PhotonMap* map, int media) {
  if (map->Count == 0) return;
  double radius = map->Gather_Radius;
  if (radius > 0.0) {
    if (media) radius *= 2.0;
  } else {
    // Samples a twentieth of the photons, from 100 to 1000 of them: 10000 photons give 500
    // samples.
    const int n = std::clamp(map->Count / 20, 100, 1000);
    // Measures the density around one random photon. The radius of 1e7 is so large that the number
    // of photons the heap can hold normally limits the gather.
    auto density_at = [&](int& valid) {
      const Photon& p = Photon_At(*map, Photon_Rand() % map->Count);
      Vector at;
      Make_Vector(at, p.Loc[0], p.Loc[1], p.Loc[2]);
      double r = 0.0;
      const int found = Gather_Photons(at, 1e7, &r, nullptr, 0, map);
      // Photons that all lie on one spot give no density to measure.
      if (!(r > 0.0)) return -1.0;
      valid++;
      return photon_density(found, r, media);
    };
    double sum = 0.0;
    int valid = 0;
    for (int i = 0; i < n; i++) {
      const double q = density_at(valid);
      if (q >= 0.0) sum += q;
    }
    const double mean = valid > 0 ? sum / valid : 0.0;
    // A second set of random samples counts how many are denser than the mean.
    int above = 0;
    int second_valid = 0;
    for (int i = 0; i < n; i++)
      if (density_at(second_valid) > mean) above++;
    // When no photon is denser than the mean (an even spread), the mean is the typical one.
    const double typical = above > 0 ? above * mean / n : mean;
    const int most = Options.Photons.Max_Gather_Count;
    // The radius at which a sphere, or below a disc, of the typical density holds Max_Gather_Count
    // photons; for media it is doubled.
    if (media) radius = 2.0 * kmath::pow(3.0 * most / (4.0 * PI * typical), 0.3333);
    else radius = std::sqrt(most / (PI * typical));
    // A map whose photons share one point: any radius finds them all.
    if (!(radius > 0.0) || !std::isfinite(radius)) radius = 1e-3;
  }
  map->Gather_Radius = radius;
  map->Gather_Radius_Step = radius;
}
