#pragma once
// Lattice noise with a fixed hash table, its turbulence sums, the two ramp functions of wave
// shaping and the wave tables of the waves and ripples patterns.
#include <cstdint>

#include "core/options.h"
#include "core/vector.h"

// Entries of the hash table: a permutation of 0..4095.
constexpr int NOISE_HASH_SIZE = 4096;
// Entries of the lattice gradient table (a start index 0..255 reads up to 12 entries).
constexpr int NOISE_GRADIENTS = 267;

// The permutation every lattice noise and lattice hash reads; built by Init_Noise, null
// before and after a render.
extern int16_t* NoiseHashTable;

// Wave count the scene asks for (global_settings number_of_waves); Free_Noise sets it back
// to 10 so that every render starts from the default.
extern int Number_Of_Waves;
// Wave frequencies and unit wave sources; read them only through the count that
// Prepare_Wave_Tables returns.
extern double* Wave_Frequencies;
extern Vector* Wave_Sources;

// The lattice gradient table, fixed for every run.
extern const double Noise_Gradients[NOISE_GRADIENTS];

// The three numbers the turbulence sums read.  The turbulence warp record carries them; the
// sums take just this part so that fog and the functions can call them too.
struct TurbulenceParams {
  int octaves;
  float lambda;
  float omega;
};

// Builds the hash table from the engine generator with seed 0, then the wave tables for
// Number_Of_Waves; the generator's seed is left where the building ends it.
void Init_Noise();
// Frees the hash table and the wave tables and restores the default Number_Of_Waves;
// harmless when nothing was built.
void Free_Noise();

// Makes the wave tables hold Number_Of_Waves entries, rebuilding them with the values
// Init_Noise gives for that count (the generator's seed is kept), and returns how many
// entries the waves patterns read (0 when Number_Of_Waves is not positive).
int Prepare_Wave_Tables();

// The noise functions read the hash table: call them only between Init_Noise and Free_Noise.
// Scalar noise of a point, in 0..1; the mapping of the raw sum follows UnofficialLevel.
double Solid_Noise(const Vector& point);
// Vector noise of a point; components are not clamped.  Counted as "Calls to DNoise".
void Vector_Noise(Vector& result, const Vector& point);
// Noise summed over the octaves of the record, scaled by lambda and weighted by omega per octave.
double Scalar_Turbulence(const Vector& point, const TurbulenceParams& turb);
void Vector_Turbulence(Vector& result, const Vector& point, const TurbulenceParams& turb);

// sin(2 pi x), odd in x.
double Sine_Ramp(double x);
// 0 at integers, rising linearly to 1 at half-integers.
double Triangle_Ramp(double x);

// Other names the shading code uses for the same functions.
inline void DNoise(Vector& result, const Vector& point) { Vector_Noise(result, point); }
inline double Turbulence(const Vector& point, const TurbulenceParams& turb) {
  return Scalar_Turbulence(point, turb);
}
inline void DTurbulence(Vector& result, const Vector& point, const TurbulenceParams& turb) {
  Vector_Turbulence(result, point, turb);
}
inline double cycloidal(double x) { return Sine_Ramp(x); }
inline double Triangle_Wave(double x) { return Triangle_Ramp(x); }
