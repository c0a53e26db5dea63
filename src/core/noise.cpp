#include "core/noise.h"

#include <cmath>
#include <utility>

#include "core/memory.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/random.h"
#include "core/statistics.h"

int16_t* NoiseHashTable = nullptr;
int Number_Of_Waves = 10;
double* Wave_Frequencies = nullptr;
Vector* Wave_Sources = nullptr;

// Pseudo-random values in -1..1 with a mean near 0; a corner of the lattice reads four
// consecutive entries (scalar noise) or twelve (vector noise) from a start index 0..255.
const double Noise_Gradients[NOISE_GRADIENTS] = {
    -1.0,       0.604974,  -0.937102,  0.414115,   0.576226,   -0.0161593, 0.432334,   0.103685,  0.590539,
    0.0286412,  0.46981,   -0.84622,   0.467862,   0.974839,   0.292649,   -0.64604,   0.886518,  0.651959,
    -0.184128,  -0.730446, -0.0423641, 0.0268145,  0.0779188,  -0.945769,  -0.0525136, 0.101702,  0.790424,
    -0.678425,  -0.563408, -0.828252,  -0.158541,  -0.98159,   -0.601411,  0.0453701,  0.450563,  0.947987,
    0.353301,   0.354578,  -0.88326,   -0.273225,  0.781535,   0.392623,   0.0469234,  0.112343,  -0.0109041,
    -0.0835156, 0.752416,  0.639829,   -0.392483,  0.351706,   0.500792,   0.504516,   0.919013,  -0.162927,
    0.310768,   0.627986,  0.193147,   -0.453366,  0.177548,   0.845385,   -0.777276,  0.726566,  0.216134,
    0.151262,   -0.753605, 0.884382,   -0.589899,  -0.0584786, -0.554518,  0.567987,   0.653351,  -0.811044,
    0.202525,   -0.827928, -0.227674,  -0.510121,  0.309047,   -0.790648,  -0.783807,  0.919346,  0.310034,
    -0.515842,  0.102502,  0.632478,   -0.827363,  0.605854,   -0.694195,  -0.85063,   0.46659,   -0.720382,
    -0.723249,  0.261097,  -0.756147,  0.81205,    -0.720856,  -0.505685,  -0.195034,  0.269136,  -0.267526,
    -0.928046,  -0.460373, -0.27595,   0.347414,   0.307506,   -0.971017,  0.0322964,  -0.258211, -0.629598,
    -0.40285,   0.571705,  -0.775494,  -0.640007,  0.499441,   -0.615236,  0.434967,   0.625611,  0.934818,
    -0.839205,  -0.474567, 0.270237,   -0.929938,  -0.504523,  -0.426128,  0.775255,   -0.736837, 0.865212,
    -0.0852327, 0.6838,    -0.326575,  0.753832,   0.075397,   -0.719797,  -0.554205,  -0.630847, -0.994918,
    0.203029,   -0.343095, -0.613128,  -0.715098,  -0.0707943, -0.789663,  -0.840695,  -0.994617, 0.0667486,
    -0.131393,  -0.173527, 0.999651,   -0.606419,  -0.390637,  -0.232968,  0.119553,   0.579943,  0.493308,
    0.826536,   0.24225,   -0.468098,  0.231336,   -0.239436,  -0.30522,   0.293447,   -0.361608, -0.669832,
    0.784084,   -0.555314, -0.838455,  0.487183,   0.120005,   0.933632,   0.669787,   0.0868714, -0.581244,
    -0.720918,  -0.306958, -0.434588,  -0.525648,  0.0820944,  0.297904,   -0.980264,  0.98552,   -0.216444,
    -0.212418,  0.127202,  0.925568,   -0.394657,  -0.586425,  0.34262,    0.142726,   -0.38742,  0.286557,
    -0.189883,  0.878461,  -0.165514,  0.673987,   -0.572657,  -0.108749,  0.381321,   -0.128065, -0.500473,
    -0.126662,  -0.505081, 0.838625,   -0.57913,   0.847939,   -0.529676,  0.7772,     -0.179211, 0.234439,
    -0.613989,  -0.144796, -0.387501,  -0.730962,  0.580204,   -0.751716,  -0.618559,  0.46838,   -0.189206,
    0.695609,   -0.448948, -0.17636,   0.0363338,  0.754509,   0.763384,   0.412586,   -0.244351, -0.0581665,
    0.912058,   -0.882888, 0.843525,   -0.0504754, 0.265071,   -0.866269,  -0.180004,  -0.878084, -0.885058,
    -0.0354574, 0.490725,  -0.617758,  -0.606302,  -0.423828,  0.895978,   0.795876,   0.690214,  0.414171,
    0.505695,   0.957776,  0.107387,   -0.0396075, 0.598149,   -0.608345,  0.396657,   -0.479169, -0.240295,
    0.148376,   -0.192625, -0.0685661, -0.556834,  0.791051,   0.0885103,  -0.130617,  -0.477782, 0.954372,
    -0.226215,  0.0181735, 0.500481,   -0.420127,  -0.427878,  0.566186,
};

namespace {

// Counter slot of the statistics record.
constexpr int STAT_CALLS_TO_DNOISE = 4;

constexpr int DEFAULT_NUMBER_OF_WAVES = 10;
// Offset that keeps lattice indices of small negative coordinates away from the wrap.
constexpr int LATTICE_OFFSET = 1808;  // 10000 mod 4096
constexpr int HASH_MASK = NOISE_HASH_SIZE - 1;
constexpr int GRADIENT_MASK = 255;
// Just below 1: floor for negative coordinates without a call.
constexpr double NEGATIVE_FLOOR_STEP = 0.9999999999;
// Coordinates beyond this do not fit the 64-bit lattice integer.
constexpr double LATTICE_INTEGER_LIMIT = 4.0e18;

// Edition level from which the raw noise sum is rescaled to fill 0..1.
constexpr int RESCALED_NOISE_LEVEL = 50;
constexpr double RESCALE_OFFSET = 1.05242;
constexpr double RESCALE_FACTOR = 0.48985582;

// Entries built in the wave tables, and the generator's seed from which they were drawn.
int wave_entries = 0;
uint32_t wave_seed = 0;

// One axis of the lattice cell that holds a coordinate.
struct lattice_axis {
  int i, j;     // near and far lattice index
  double d[2];  // offsets from the near and the far lattice plane
  double w[2];  // weights of the near and the far plane
};

inline void setup_axis(double v, lattice_axis& a) {
  const double t = v >= 0.0 ? v : v - NEGATIVE_FLOOR_STEP;
  long long n;
  double nd;
  if (std::fabs(t) < LATTICE_INTEGER_LIMIT) {
    n = static_cast<long long>(t);
    nd = static_cast<double>(n);
  } else {
    // Such a coordinate is an integer already; only its index modulo the table matters.
    n = std::isfinite(t) ? static_cast<long long>(std::fmod(t, 4096.0)) : 0;
    nd = t;
  }
  a.i = static_cast<int>((n + LATTICE_OFFSET) & HASH_MASK);
  a.j = (a.i + 1) & HASH_MASK;
  const double f = v - nd;
  const double s = f * f * (3.0 - 2.0 * f);
  a.d[0] = f;
  a.d[1] = f - 1.0;
  a.w[0] = 1.0 - s;
  a.w[1] = s;
}

// Start index in the gradient table of each of the eight corners, [x side][y side][z side].
inline void corner_indices(const lattice_axis& x, const lattice_axis& y, const lattice_axis& z, int m[2][2][2]) {
  const int16_t* H = NoiseHashTable;
  const int xi[2] = {H[x.i], H[x.j]};
  const int yi[2] = {y.i, y.j};
  const int zi[2] = {z.i, z.j};
  for (int a = 0; a < 2; a++)
    for (int b = 0; b < 2; b++) {
      const int h = H[xi[a] ^ yi[b]];
      for (int c = 0; c < 2; c++) m[a][b][c] = H[h ^ zi[c]] & GRADIENT_MASK;
    }
}

void free_hash_table() {
  if (NoiseHashTable != nullptr) MEM_FREE(NoiseHashTable);
  NoiseHashTable = nullptr;
}

void free_wave_tables() {
  if (Wave_Frequencies != nullptr) MEM_FREE(Wave_Frequencies);
  if (Wave_Sources != nullptr) MEM_FREE(Wave_Sources);
  Wave_Frequencies = nullptr;
  Wave_Sources = nullptr;
  wave_entries = 0;
}

// Builds both wave tables for count waves from the generator's current seed.
void build_wave_tables(int count) {
  const int entries = count > 0 ? count : 1;
  Wave_Frequencies = MEM_NEW_ARRAY(double, entries, "wave frequency table: use lower Number_Of_Waves");
  Wave_Sources = MEM_NEW_ARRAY(Vector, entries, "wave sources table: use lower Number_Of_Waves");
  wave_entries = count > 0 ? count : 0;
  for (int i = 0; i < count; i++) {
    Vector point;
    Make_Vector(point, i, 0.0, 0.0);
    Vector source;
    Vector_Noise(source, point);
    const double length = VLength(source);
    if (length > 0.0)
      VScale(Wave_Sources[i], source, 1.0 / length);
    else
      Make_Vector(Wave_Sources[i], 1.0, 0.0, 0.0);
    Wave_Frequencies[i] = Next_Rand() * RAND_FRACTION + 0.01;
  }
}

}  // namespace

void Init_Noise() {
  free_hash_table();
  free_wave_tables();

  Set_Rand_Seed(0);
  NoiseHashTable = MEM_NEW_ARRAY(int16_t, NOISE_HASH_SIZE, "hash table");
  for (int i = 0; i < NOISE_HASH_SIZE; i++) NoiseHashTable[i] = static_cast<int16_t>(i);
  for (int i = 0; i < NOISE_HASH_SIZE; i++) {
    const int r = Next_Rand() & HASH_MASK;
    std::swap(NoiseHashTable[HASH_MASK - i], NoiseHashTable[r]);
  }

  wave_seed = Get_Rand_Seed();
  build_wave_tables(Number_Of_Waves);
}

void Free_Noise() {
  free_hash_table();
  free_wave_tables();
  Number_Of_Waves = DEFAULT_NUMBER_OF_WAVES;
}

int Prepare_Wave_Tables() {
  const int count = Number_Of_Waves;
  if (count <= 0 || NoiseHashTable == nullptr) return 0;
  if (count > wave_entries) {
    // The same draws Init_Noise would have made for this count, without moving the seed
    // that the rest of the render relies on.
    const uint32_t seed = Get_Rand_Seed();
    free_wave_tables();
    Set_Rand_Seed(wave_seed);
    build_wave_tables(count);
    Set_Rand_Seed(seed);
  }
  return count;
}

double Solid_Noise(const Vector& point) {
  lattice_axis x, y, z;
  setup_axis(point[X], x);
  setup_axis(point[Y], y);
  setup_axis(point[Z], z);
  int m[2][2][2];
  corner_indices(x, y, z, m);

  double sum = 0.0;
  for (int a = 0; a < 2; a++)
    for (int b = 0; b < 2; b++)
      for (int c = 0; c < 2; c++) {
        const double* r = &Noise_Gradients[m[a][b][c]];
        const double w = x.w[a] * y.w[b] * z.w[c];
        sum += w * (r[1] * x.d[a] + r[2] * y.d[b] + r[3] * z.d[c] + 0.5 * r[0]);
      }

  const double value = UnofficialLevel < RESCALED_NOISE_LEVEL ? sum + 0.5 : (sum + RESCALE_OFFSET) * RESCALE_FACTOR;
  if (!(value >= 0.0)) return 0.0;
  if (value > 1.0) return 1.0;
  return value;
}

void Vector_Noise(Vector& result, const Vector& point) {
  Stats[STAT_CALLS_TO_DNOISE]++;
  lattice_axis x, y, z;
  setup_axis(point[X], x);
  setup_axis(point[Y], y);
  setup_axis(point[Z], z);
  int m[2][2][2];
  corner_indices(x, y, z, m);

  double sum[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < 2; a++)
    for (int b = 0; b < 2; b++)
      for (int c = 0; c < 2; c++) {
        const double* r = &Noise_Gradients[m[a][b][c]];
        const double w = x.w[a] * y.w[b] * z.w[c];
        for (int k = 0; k < 3; k++, r += 4)
          sum[k] += w * (r[1] * x.d[a] + r[2] * y.d[b] + r[3] * z.d[c] + 0.5 * r[0]);
      }
  Make_Vector(result, sum[0], sum[1], sum[2]);
}

double Scalar_Turbulence(const Vector& point, const TurbulenceParams& turb) {
  double value = Solid_Noise(point);
  double l = turb.lambda;
  double o = turb.omega;
  for (int i = 2; i <= turb.octaves; i++) {
    Vector scaled;
    VScale(scaled, point, l);
    value += o * Solid_Noise(scaled);
    if (i < turb.octaves) {
      l *= turb.lambda;
      o *= turb.omega;
    }
  }
  return value;
}

void Vector_Turbulence(Vector& result, const Vector& point, const TurbulenceParams& turb) {
  Vector value;
  Vector_Noise(value, point);
  double l = turb.lambda;
  double o = turb.omega;
  for (int i = 2; i <= turb.octaves; i++) {
    Vector scaled, noise;
    VScale(scaled, point, l);
    Vector_Noise(noise, scaled);
    value[X] += o * noise[X];
    value[Y] += o * noise[Y];
    value[Z] += o * noise[Z];
    if (i < turb.octaves) {
      l *= turb.lambda;
      o *= turb.omega;
    }
  }
  result = value;
}

double Sine_Ramp(double x) {
  // 2 pi / 50000; the angle is formed as fraction * 50000 * ANGLE_STEP, in that order.
  constexpr double ANGLE_STEP = 0.00012566370614359174;
  if (x >= 0.0) return kmath::sin((x - std::floor(x)) * 50000.0 * ANGLE_STEP);
  const double y = -x;
  return -kmath::sin((y - std::floor(y)) * 50000.0 * ANGLE_STEP);
}

double Triangle_Ramp(double x) {
  double f = x >= 0.0 ? x - std::floor(x) : x + std::floor(-x) + 1.0;
  if (f >= 0.5) f = 1.0 - f;
  return 2.0 * f;
}
