/*
 * Checks the noise functions and their tables against a second, simpler calculation written here.
 * That calculation reads the engine's own hash and gradient tables, so it tests the lattice
 * arithmetic, while other tests replay the generator from seed 0 to test the tables themselves.
 * raw_noise and what builds on it need the hash table, so they must run between Init_Noise and
 * Free_Noise, as the NoiseTest fixture arranges. The tests share the generator's seed,
 * UnofficialLevel, Number_Of_Waves and Stats. The seed is left where it falls, so a test that
 * replays draws reseeds first.
 */
#include "core/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "core/random.h"
#include "core/statistics.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "scene_host.h"

namespace {

// Positions in Stats, written as plain numbers, so they must follow the order of the engine's
// counters.
constexpr int STAT_CALLS_TO_DNOISE = 4;
constexpr int STAT_CALLS_TO_NOISE = 5;

// The shuffle the hash table is built by, replayed from the engine generator.
std::vector<int> expected_hash_table() {
  std::vector<int> h(4096);
  for (int i = 0; i < 4096; i++) h[i] = i;
  // Moves the global generator: after this function the seed stands 4096 draws past 0, whatever it
  // was before.
  Set_Rand_Seed(0);
  for (int i = 0; i < 4096; i++) {
    const int r = Next_Rand();
    // Slots are visited from 4095 down, but the partner is drawn from all 4096 slots, including
    // those already visited. A swap may undo an earlier one, so the order of the draws matters.
    // Swapping keeps the table a permutation.
    std::swap(h[4095 - i], h[r % 4096]);
  }
  return h;
}

// Straightforward noise from the lattice rules, reading the engine's hash and gradient tables.
struct Axis {
  int index[2];
  double offset[2];
  double weight[2];
};

// Finds the two lattice neighbours of v on one axis. For v = -2.5 the lower one is -3, so the
// indices are 1805 and 1806, the offsets 0.5 and -0.5, and both weights 0.5.
Axis axis_of(double v) {
  // Truncation rounds towards zero, so negative values are first pushed down almost a whole unit:
  // -2.5 becomes -3.4999999999 and truncates to -3. An exact -1 becomes -1.9999999999 and stays
  // -1, which a full unit would turn into -2.
  const double t = v >= 0 ? v : v - 0.9999999999;
  const double n = std::trunc(t);
  // v must fit a long long here. The extreme coordinates further down are therefore not compared
  // with this helper.
  const long long ni = static_cast<long long>(n);
  Axis a;
  // The remainder of a negative number is negative in C++, hence the second step: ni = -20000
  // gives -10000, then -1808, then 2288.
  a.index[0] = static_cast<int>(((ni + 10000) % 4096 + 4096) % 4096);
  a.index[1] = (a.index[0] + 1) % 4096;
  const double f = v - n;
  // An S-curve with zero slope at both ends, which keeps the blend smooth from cell to cell. f =
  // 0.25 gives 0.15625, and the two weights add up to 1.
  const double s = f * f * (3 - 2 * f);
  a.offset[0] = f;
  a.offset[1] = f - 1;
  a.weight[0] = 1 - s;
  a.weight[1] = s;
  return a;
}

// The index must lie in 0..4095. Table values and axis indices both fit 12 bits, so the XOR of two
// of them stays in that range.
int H(int i) { return NoiseHashTable[i]; }

// Raw sum of component k (k = 0 is the scalar noise).
double raw_noise(double x, double y, double z, int k) {
  const Axis ax = axis_of(x), ay = axis_of(y), az = axis_of(z);
  double sum = 0;
  for (int a = 0; a < 2; a++)
    for (int b = 0; b < 2; b++)
      for (int c = 0; c < 2; c++) {
        const int column = H(H(ax.index[a]) ^ ay.index[b]);
        // The low 8 bits give a start of 0..255 and k shifts it by up to 8, so neighbouring
        // components read overlapping stretches of the table. The highest entry touched is 263 + 3
        // = 266.
        const int m = (H(column ^ az.index[c]) & 255) + 4 * k;
        const double* R = Noise_Gradients;
        const double w = ax.weight[a] * ay.weight[b] * az.weight[c];
        // A corner adds a linear function of the distance from it, plus half of its first entry as
        // a constant. That constant is what remains at a lattice point.
        sum += w * (R[m + 1] * ax.offset[a] + R[m + 2] * ay.offset[b] + R[m + 3] * az.offset[c] + 0.5 * R[m]);
      }
  return sum;
}

// NaN needs its own test, because both comparisons are false for it and it would otherwise be
// returned unchanged.
double clamp01(double v) { return v < 0 || std::isnan(v) ? 0 : (v > 1 ? 1 : v); }

double reference_solid(double x, double y, double z, int level) {
  const double raw = raw_noise(x, y, z, 0);
  return clamp01(level < 50 ? raw + 0.5 : (raw + 1.05242) * 0.48985582);
}

Vector V(double x, double y, double z) { return Vector{{x, y, z}}; }

class NoiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before Init_Noise, so that TearDown can tell whether Free_Noise gave back all that
    // was allocated.
    live_before_ = Mem_Live_Count();
    saved_level_ = UnofficialLevel;
    UnofficialLevel = -1;
    Init_Noise();
  }
  void TearDown() override {
    // Also puts Number_Of_Waves back to 10, as the lifecycle test shows, so a count set by one
    // test does not reach the next. It must come before the live count is compared.
    Free_Noise();
    UnofficialLevel = saved_level_;
    EXPECT_EQ(Mem_Live_Count(), live_before_);
  }

  // Points spread over several cells, both signs, and a few far away.
  static std::vector<Vector> sample_points() {
    std::mt19937 gen(12345);
    // The near range exercises the cell arithmetic around zero. The far range goes well past 4096,
    // so the indices have to wrap.
    std::uniform_real_distribution<double> near(-20.0, 20.0), far(-1e6, 1e6);
    std::vector<Vector> p;
    for (int i = 0; i < 400; i++) p.push_back(V(near(gen), near(gen), near(gen)));
    for (int i = 0; i < 50; i++) p.push_back(V(far(gen), far(gen), far(gen)));
    return p;
  }

  long live_before_ = 0;
  int saved_level_ = -1;
};

TEST_F(NoiseTest, HashTableIsTheShuffleFromSeedZero) {
  const std::vector<int> expected = expected_hash_table();
  ASSERT_NE(NoiseHashTable, nullptr);
  std::vector<int> sorted;
  for (int i = 0; i < 4096; i++) {
    EXPECT_EQ(NoiseHashTable[i], expected[i]) << i;
    sorted.push_back(NoiseHashTable[i]);
  }
  // A second check that does not depend on the replay: once sorted, a permutation of 0..4095 has
  // value i at place i, so a duplicate or a gap shows up.
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 4096; i++) ASSERT_EQ(sorted[i], i);
}

TEST_F(NoiseTest, WaveTablesFollowTheShuffle) {
  // The frequencies are the draws after the 4096 of the shuffle; the sources the unit
  // vector noise at (i, 0, 0).
  Set_Rand_Seed(0);
  for (int i = 0; i < 4096; i++) Next_Rand();
  ASSERT_EQ(Prepare_Wave_Tables(), 10);
  for (int i = 0; i < 10; i++) {
    // Takes one draw per pass, in table order, so nothing else may draw inside this loop. A draw
    // of 0 still gives a frequency of 0.01.
    EXPECT_DOUBLE_EQ(Wave_Frequencies[i], Next_Rand() / 32767.0 + 0.01) << i;
    const double v[3] = {raw_noise(i, 0, 0, 0), raw_noise(i, 0, 0, 1), raw_noise(i, 0, 0, 2)};
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(Wave_Sources[i][k], v[k] / len, 1e-15) << i;
  }
}

TEST_F(NoiseTest, InitLeavesTheSeedAfterItsDraws) {
  // Has to be read before the reseed below overwrites it. The expected position is 4096 shuffle
  // draws plus 10 frequency draws from seed 0.
  const uint32_t after_init = Get_Rand_Seed();
  Set_Rand_Seed(0);
  for (int i = 0; i < 4096 + 10; i++) Next_Rand();
  EXPECT_EQ(after_init, Get_Rand_Seed());
}

TEST_F(NoiseTest, SecondInitGivesIdenticalTables) {
  // Copies, not pointers, because the second Init_Noise may replace or rewrite the arrays.
  std::vector<int16_t> hash(NoiseHashTable, NoiseHashTable + 4096);
  std::vector<double> freq(Wave_Frequencies, Wave_Frequencies + 10);
  std::vector<Vector> src(Wave_Sources, Wave_Sources + 10);
  // An unrelated seed shows that Init_Noise does its own seeding and does not carry on from the
  // current state.
  Set_Rand_Seed(777);
  Init_Noise();
  EXPECT_TRUE(std::equal(hash.begin(), hash.end(), NoiseHashTable));
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(freq[i], Wave_Frequencies[i]);
    for (int k = 0; k < 3; k++) EXPECT_EQ(src[i][k], Wave_Sources[i][k]);
  }
}

TEST_F(NoiseTest, WaveTablesGrowToTheScenesCount) {
  // A count set after Init_Noise (the scene's number_of_waves) gets the entries a render
  // started with that count would have, and the generator's seed is kept.
  std::vector<double> freq25;
  std::vector<Vector> src25;
  Number_Of_Waves = 25;
  Init_Noise();
  freq25.assign(Wave_Frequencies, Wave_Frequencies + 25);
  src25.assign(Wave_Sources, Wave_Sources + 25);

  // Rebuilds with 10 entries first, so that the step to 25 really goes through
  // Prepare_Wave_Tables. The arrays from the first build are kept as the reference.
  Number_Of_Waves = 10;
  Init_Noise();
  Number_Of_Waves = 25;
  // The new entries need draws that continue the seed 0 sequence, yet the caller's seed must read
  // 4242 again afterwards.
  Set_Rand_Seed(4242);
  ASSERT_EQ(Prepare_Wave_Tables(), 25);
  EXPECT_EQ(Get_Rand_Seed(), 4242u);
  for (int i = 0; i < 25; i++) {
    EXPECT_EQ(Wave_Frequencies[i], freq25[i]) << i;
    for (int k = 0; k < 3; k++) EXPECT_EQ(Wave_Sources[i][k], src25[i][k]) << i;
  }
  // A smaller count reads a prefix of the same tables.
  Number_Of_Waves = 3;
  EXPECT_EQ(Prepare_Wave_Tables(), 3);
  EXPECT_EQ(Wave_Frequencies[2], freq25[2]);
}

TEST_F(NoiseTest, NonPositiveWaveCountBuildsNothingToRead) {
  // Init_Noise has to cope with these counts as well, and a result of 0 tells a caller to loop
  // over no waves.
  for (int count : {0, -5}) {
    Number_Of_Waves = count;
    Init_Noise();
    EXPECT_EQ(Prepare_Wave_Tables(), 0);
  }
}

// Does not use the fixture, because it has to start with no tables at all.
TEST(NoiseLifecycle, FreeTwiceAndPrepareWithoutTablesAreHarmless) {
  const long live = Mem_Live_Count();
  Free_Noise();
  Number_Of_Waves = 10;
  EXPECT_EQ(Prepare_Wave_Tables(), 0);
  Init_Noise();
  EXPECT_GT(Mem_Live_Count(), live);
  // A value other than the default, so that the check for 10 below proves that Free_Noise resets
  // it.
  Number_Of_Waves = 42;
  Free_Noise();
  Free_Noise();
  EXPECT_EQ(NoiseHashTable, nullptr);
  EXPECT_EQ(Wave_Frequencies, nullptr);
  EXPECT_EQ(Wave_Sources, nullptr);
  EXPECT_EQ(Number_Of_Waves, 10);  // the next render starts from the default
  EXPECT_EQ(Mem_Live_Count(), live);
}

// What a frame's parse saw of the noise tables.
struct ParseView {
  // Holds copies, since the tables are gone by the time the render returns.
  bool built = false;
  std::vector<int16_t> hash;
  int waves = 0;
  double last_frequency = 0;
};
// Global because the hook is a plain function without arguments and has no other way to hand back
// its findings.
ParseView parse_view;

void look_at_noise_during_parse() {
  parse_view.built = NoiseHashTable != nullptr;
  // Leaves the hash empty and built false, which the test then reports instead of reading a null
  // table here.
  if (!parse_view.built) return;
  parse_view.hash.assign(NoiseHashTable, NoiseHashTable + 4096);
  Number_Of_Waves = 20;  // as a scene's number_of_waves would
  parse_view.waves = Prepare_Wave_Tables();
  parse_view.last_frequency = Wave_Frequencies[parse_view.waves - 1];
}

TEST(NoiseInRender, EveryRenderBuildsTheSameTablesAndFreesThem) {
  ScopedTempDir dir;
  dir.write("scene.kln", "// empty\n");
  Frame_Parse_Hook = look_at_noise_during_parse;
  std::vector<ParseView> views;
  for (int run = 0; run < 2; run++) {
    // Cleared for each run, so that a hook that is not called in the second run cannot pass on the
    // first run's data.
    parse_view = ParseView{};
    const RenderResult r = Render_In_Process({"+Iscene.kln", "-D", "-F", "+W4", "+H4"});
    EXPECT_EQ(r.code, 0) << r.messages;
    views.push_back(parse_view);
    EXPECT_EQ(NoiseHashTable, nullptr);
    EXPECT_EQ(Wave_Frequencies, nullptr);
    EXPECT_EQ(Number_Of_Waves, 10);
    // Compared with zero, not with an earlier count, so a block that an earlier test left behind
    // would fail here too.
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
  // The hook is global and would otherwise run in later renders.
  Frame_Parse_Hook = nullptr;
  const std::vector<int> expected = expected_hash_table();
  for (const ParseView& v : views) {
    // Must stop the test on failure, since the comparison below reads 4096 entries from a vector
    // that would be empty.
    ASSERT_TRUE(v.built);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), v.hash.begin()));
    EXPECT_EQ(v.waves, 20);
  }
  // The twentieth frequency is the twentieth draw after the shuffle.
  Set_Rand_Seed(0);
  // Skips the shuffle and the first 19 frequencies, so the next draw belongs to index 19.
  for (int i = 0; i < 4096 + 19; i++) Next_Rand();
  const double twentieth = Next_Rand() / 32767.0 + 0.01;
  EXPECT_DOUBLE_EQ(views[0].last_frequency, twentieth);
  EXPECT_DOUBLE_EQ(views[1].last_frequency, twentieth);
}

TEST(NoiseGradients, FixedTableProperties) {
  const double first[12] = {-1.0,     0.604974, -0.937102, 0.414115,  0.576226, -0.0161593,
                            0.432334, 0.103685, 0.590539,  0.0286412, 0.46981,  -0.84622};
  const double last[6] = {-0.226215, 0.0181735, 0.500481, -0.420127, -0.427878, 0.566186};
  for (int i = 0; i < 12; i++) EXPECT_EQ(Noise_Gradients[i], first[i]);
  for (int i = 0; i < 6; i++) EXPECT_EQ(Noise_Gradients[261 + i], last[i]);
  double sum = 0, sq = 0;
  for (double r : Noise_Gradients) {
    EXPECT_GE(r, -1.0);
    EXPECT_LE(r, 1.0);
    sum += r;
    sq += r * r;
  }
  const double mean = sum / NOISE_GRADIENTS;
  // The standard deviation, taken as the root of the mean square less the squared mean.
  const double sd = std::sqrt(sq / NOISE_GRADIENTS - mean * mean);
  EXPECT_NEAR(mean, -0.031, 0.03);
  EXPECT_NEAR(sd, 0.57, 0.05);
}

TEST_F(NoiseTest, SolidNoiseFollowsTheLatticeRules) {
  // 49 and 50 sit on either side of the switch between the two mappings.
  for (int level : {-1, 0, 49, 50, 70}) {
    UnofficialLevel = level;
    for (const Vector& p : sample_points())
      EXPECT_NEAR(Solid_Noise(p), reference_solid(p[X], p[Y], p[Z], level), 1e-12)
          << level << " at " << p[X] << " " << p[Y] << " " << p[Z];
  }
}

TEST_F(NoiseTest, SolidNoiseAtLatticePointsIsHalfTheFirstGradient) {
  // At whole coordinates the lower corner has weight 1 and offset 0, and the other corners have
  // weight 0, so half of one gradient entry is left. Multiples of 4096 test the wrap: 0, 4096 and
  // -4096 share index 1808.
  for (const Vector& p : {V(0, 0, 0), V(1, 2, 3), V(-1, -7, 4), V(100, -3000, 25), V(-4096, 4096, 8191)}) {
    const Axis ax = axis_of(p[X]), ay = axis_of(p[Y]), az = axis_of(p[Z]);
    const int m = H(H(H(ax.index[0]) ^ ay.index[0]) ^ az.index[0]) & 255;
    EXPECT_DOUBLE_EQ(Solid_Noise(p), clamp01(0.5 * Noise_Gradients[m] + 0.5)) << p[X];
  }
}

TEST_F(NoiseTest, LatticePointsReachTheFixedGradients) {
  // Replaying the generator and the shuffle by hand, these three lattice points select the
  // start indices 9, 0 and 1, whose first entries are fixed: 0.0286412, -1 and 0.604974.
  struct Case {
    Vector p;
    double below_50, at_70;
  };
  // The second case lands exactly on the lower limit below level 50: 0.5 * -1 + 0.5 = 0. At level
  // 70 the same point gives about 0.2706.
  const Case cases[] = {{V(1, 1, 1), 0.5 + 0.5 * 0.0286412, (0.5 * 0.0286412 + 1.05242) * 0.48985582},
                        {V(2, -2, -3), 0.0, (0.5 * -1.0 + 1.05242) * 0.48985582},
                        {V(1, 1, -1), 0.5 + 0.5 * 0.604974, (0.5 * 0.604974 + 1.05242) * 0.48985582}};
  for (const Case& c : cases) {
    UnofficialLevel = -1;
    EXPECT_NEAR(Solid_Noise(c.p), c.below_50, 1e-15);
    UnofficialLevel = 70;
    EXPECT_NEAR(Solid_Noise(c.p), c.at_70, 1e-15);
  }
}

TEST_F(NoiseTest, EditionLevelChangesTheMapping) {
  const Vector p = V(0.3, 1.7, -2.2);
  const double raw = raw_noise(0.3, 1.7, -2.2, 0);
  UnofficialLevel = 49;
  EXPECT_NEAR(Solid_Noise(p), clamp01(raw + 0.5), 1e-12);
  UnofficialLevel = 50;
  EXPECT_NEAR(Solid_Noise(p), clamp01((raw + 1.05242) * 0.48985582), 1e-12);
  // If the two formulas agreed at this point, the checks above could not show that the level is
  // used.
  EXPECT_NE(clamp01(raw + 0.5), clamp01((raw + 1.05242) * 0.48985582));
}

TEST_F(NoiseTest, SolidNoiseStaysInRangeAndIsDefinedEverywhere) {
  for (int level : {-1, 50}) {
    UnofficialLevel = level;
    for (const Vector& p : sample_points()) {
      const double v = Solid_Noise(p);
      EXPECT_GE(v, 0.0);
      EXPECT_LE(v, 1.0);
    }
    // These go beyond what an integer cell number can hold, so just the range is required. A NaN
    // result would fail, because it compares false with both limits.
    for (const Vector& p : {V(1e12, -1e12, 3.5), V(-1e300, 1e300, 0), V(4e18, -5e18, 1e19), V(INFINITY, 0, 0),
                            V(std::nan(""), 1, 1)}) {
      const double v = Solid_Noise(p);
      EXPECT_GE(v, 0.0);
      EXPECT_LE(v, 1.0);
    }
  }
  // A negative coordinate between integers lies in the cell below it.
  UnofficialLevel = -1;
  EXPECT_NEAR(Solid_Noise(V(-2.5, 0.25, 0.75)), reference_solid(-2.5, 0.25, 0.75, -1), 1e-12);
}

TEST_F(NoiseTest, SolidNoiseIsContinuousAcrossCellFaces) {
  // The two samples lie in different cells, 2e-9 apart. Negative faces and zero are included
  // because truncation changes direction there.
  for (double face : {-3.0, -1.0, 0.0, 1.0, 17.0}) {
    const double below = Solid_Noise(V(face - 1e-9, 0.37, -0.61));
    const double above = Solid_Noise(V(face + 1e-9, 0.37, -0.61));
    EXPECT_NEAR(below, above, 1e-7) << face;
    const double ybelow = Solid_Noise(V(0.42, face - 1e-9, 5.5));
    const double yabove = Solid_Noise(V(0.42, face + 1e-9, 5.5));
    EXPECT_NEAR(ybelow, yabove, 1e-7) << face;
  }
}

TEST_F(NoiseTest, VectorNoiseFollowsTheLatticeRulesAndIsCounted) {
  const int64_t dnoise = Stats[STAT_CALLS_TO_DNOISE];
  const int64_t noise = Stats[STAT_CALLS_TO_NOISE];
  const std::vector<Vector> points = sample_points();
  for (const Vector& p : points) {
    Vector v;
    Vector_Noise(v, p);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(v[k], raw_noise(p[X], p[Y], p[Z], k), 1e-12);
  }
  EXPECT_EQ(Stats[STAT_CALLS_TO_DNOISE], dnoise + static_cast<int64_t>(points.size()));
  // Scalar noise must leave both counters alone, so the vector count stays at one per point.
  Solid_Noise(points[0]);
  EXPECT_EQ(Stats[STAT_CALLS_TO_DNOISE], dnoise + static_cast<int64_t>(points.size()));
  EXPECT_EQ(Stats[STAT_CALLS_TO_NOISE], noise);
}

TEST_F(NoiseTest, ScalarTurbulenceSumsTheOctaves) {
  const TurbulenceParams one{1, 2.0f, 0.5f};
  const TurbulenceParams six{6, 2.0f, 0.5f};
  const TurbulenceParams odd{4, 2.7f, 0.35f};
  for (const Vector& p : sample_points()) {
    // Exact equality, as a single octave must be the plain noise with no scaling or rounding
    // added.
    EXPECT_EQ(Scalar_Turbulence(p, one), Solid_Noise(p));
    for (const TurbulenceParams& t : {six, odd}) {
      double expected = 0, l = 1, o = 1;
      for (int i = 1; i <= t.octaves; i++) {
        // Each octave is clamped before it is weighted, so the total may exceed 1: six octaves
        // with omega 0.5 can reach 1.96875.
        expected += o * reference_solid(l * p[X], l * p[Y], l * p[Z], -1);
        // Uses the stored factors, since 2.7f is not exactly 2.7 and the gap would grow with the
        // octaves.
        l *= t.lambda;
        o *= t.omega;
      }
      EXPECT_NEAR(Scalar_Turbulence(p, t), expected, 1e-11);
    }
  }
  // With no octaves requested, the first one is still returned.
  EXPECT_EQ(Scalar_Turbulence(V(0.5, 0.5, 0.5), TurbulenceParams{0, 2.0f, 0.5f}), Solid_Noise(V(0.5, 0.5, 0.5)));
}

TEST_F(NoiseTest, VectorTurbulenceSumsTheOctaves) {
  const TurbulenceParams six{6, 2.0f, 0.5f};
  for (const Vector& p : sample_points()) {
    Vector v;
    Vector_Turbulence(v, p, six);
    for (int k = 0; k < 3; k++) {
      double expected = 0, l = 1, o = 1;
      for (int i = 1; i <= 6; i++) {
        // The components are signed raw sums, with neither the 0.5 shift nor the clamp of the
        // scalar version.
        expected += o * raw_noise(l * p[X], l * p[Y], l * p[Z], k);
        l *= 2.0;
        o *= 0.5;
      }
      EXPECT_NEAR(v[k], expected, 1e-11);
    }
  }
}

TEST(Ramps, Values) {
  struct Case {
    double x, triangle, sine;
  };
  const double s45 = std::sqrt(0.5);
  // Both functions repeat with period 1. The triangle is even and the sine odd: 2.125 and -3.125
  // both give 0.25 for the triangle, but opposite signs for the sine.
  const Case cases[] = {{0.0, 0.0, 0.0},      {0.25, 0.5, 1.0},
                        {0.5, 1.0, 0.0},      {0.75, 0.5, -1.0},
                        {-0.25, 0.5, -1.0},   {-0.75, 0.5, 1.0},
                        {-1.0, 0.0, 0.0},     {2.125, 0.25, s45},
                        {-3.125, 0.25, -s45}, {0.1, 0.2, std::sin(0.2 * M_PI)}};
  for (const Case& c : cases) {
    EXPECT_NEAR(Triangle_Ramp(c.x), c.triangle, 1e-12) << c.x;
    EXPECT_NEAR(Sine_Ramp(c.x), c.sine, 1e-12) << c.x;
    EXPECT_EQ(Triangle_Wave(c.x), Triangle_Ramp(c.x));
    EXPECT_EQ(cycloidal(c.x), Sine_Ramp(c.x));
  }
}

}  // namespace
