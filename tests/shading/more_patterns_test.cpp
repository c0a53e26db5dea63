// Fractal, crackle, object, proximity, slope and pigment patterns: values at fixed points,
// computed here from the rules of each kind, through direct calls and through eval_pattern
// scenes; the statements' messages; and the ownership of what the kinds hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/vector.h"
#include "parser/tokenizer.h"
#include "pattern_support.h"
#include "scene_host.h"
#include "shading/crackle_pattern.h"
#include "shading/fractal_patterns.h"
#include "shading/geometric_patterns.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/slope_patterns.h"

namespace {

using Cx = std::complex<double>;

constexpr const char* EDITION = "#version unofficial Quorvan 0.7;\n";
// A scene of #debug lines alone gives nothing to render and stops with this message. Finding it
// shows that the parser got through the whole text.
constexpr const char* NO_OBJECTS = "No objects or glows in scene.";

// ---------------------------------------------------------------------------------------
// Reference values.

// Frequency 1 and phase 0, then the wrap of negative values, as every evaluation ends.
double shaped(double v) {
  // The modulus is a little above 1 so that a value of exactly 1 stays 1; 2 becomes 2 - 1.00001 =
  // 0.99999. The remainder keeps the sign of v, so -0.3 passes through here and is then lifted by
  // its floor, -1, to 0.7.
  v = std::fmod(v, 1.00001);
  if (v < 0) v -= std::floor(v);
  return v;
}

struct FractalSettings {
  int kind;
  // This is read for the julia kinds alone; the others take the point being coloured as their
  // constant.
  Cx parameter;
  int iterations;
  // The exterior pair colours orbits that escape, the interior pair those that use up their
  // iterations.
  int exterior_type;
  double exterior_factor;
  int interior_type;
  double interior_factor;
};

bool is_julia(int kind) {
  return kind == JULIA_PATTERN || kind == JULIA3_PATTERN || kind == JULIA4_PATTERN || kind == MAGNET1J_PATTERN ||
         kind == MAGNET2J_PATTERN;
}
// The test relies on the four magnet constants being numbered one after another, with MAGNET1M
// first and MAGNET2J last.
bool is_magnet(int kind) { return kind >= MAGNET1M_PATTERN && kind <= MAGNET2J_PATTERN; }

// One step of the orbit, where c is the fixed parameter for a julia kind and the point itself for
// the others. The two second magnet maps share the default branch, so a kind not listed above
// would be treated as one of them.
Cx fractal_step(int kind, Cx z, Cx c) {
  switch (kind) {
    case MANDEL_PATTERN:
    case JULIA_PATTERN: return z * z + c;
    case MANDEL3_PATTERN:
    case JULIA3_PATTERN: return z * z * z + c;
    case MANDEL4_PATTERN:
    case JULIA4_PATTERN: return z * z * z * z + c;
    case MAGNET1M_PATTERN:
    case MAGNET1J_PATTERN: {
      const Cx q = (z * z + c - 1.0) / (2.0 * z + c - 2.0);
      return q * q;
    }
    default: {
      const Cx q = (z * z * z + 3.0 * (c - 1.0) * z + (c - 1.0) * (c - 2.0)) /
                   (3.0 * z * z + 3.0 * (c - 2.0) * z + (c - 1.0) * (c - 2.0) + 1.0);
      return q * q;
    }
  }
}

// The raw value of a fractal kind, and the iteration it escaped at (-1 when it did not).
double fractal_reference(const FractalSettings& s, double x, double y, int* escaped_at = nullptr) {
  const Cx p(x, y);
  const Cx c = is_julia(s.kind) ? s.parameter : p;
  // The magnet kinds without a parameter start their orbit at 0 and use the point as c. The rest
  // start at the point.
  const bool from_zero = is_magnet(s.kind) && !is_julia(s.kind);
  Cx z = from_zero ? Cx(0, 0) : p;
  // m holds the smallest squared distance from the origin seen so far. An orbit that begins at 0
  // starts m at 10000 instead, because with a start of 0 no later point could ever be smaller.
  double m = from_zero ? 10000.0 : std::norm(p);
  if (escaped_at) *escaped_at = -1;
  for (int i = 0; i < s.iterations; i++) {
    z = fractal_step(s.kind, z, c);
    // The minimum is taken before the escape test, so it covers each point the orbit reaches.
    m = std::min(m, std::norm(z));
    // std::norm is the squared modulus, so the limits are squares too: a plain orbit is out beyond
    // distance 2, a magnet orbit beyond 100 or once it is within 0.01 of the point 1.
    const bool out = is_magnet(s.kind) ? (std::norm(z) > 10000.0 || std::norm(z - 1.0) < 0.0001) : std::norm(z) > 4.0;
    if (!out) continue;
    if (escaped_at) *escaped_at = i;
    const double f = s.exterior_factor;
    switch (s.exterior_type) {
      case 0: return f;
      // i counts from 0, so an orbit that leaves on its first step gives 0, and one that leaves at
      // i = 9 of 20 gives 0.45.
      case 1: return static_cast<double>(i) / s.iterations;
      case 2: return z.real() * f;
      case 3: return z.imag() * f;
      case 4: return z.real() * z.real() * f;
      case 5: return z.imag() * z.imag() * f;
      // Exterior type 6 is the modulus itself, whereas interior type 6 further down is its square.
      case 6: return std::abs(z) * f;
      default: return 0.0;
    }
  }
  const double g = s.interior_factor;
  switch (s.interior_type) {
    case 0: return g;
    // The root turns the smallest squared distance into a distance.
    case 1: return std::sqrt(m) * g;
    case 2: return z.real() * g;
    case 3: return z.imag() * g;
    case 4: return z.real() * z.real() * g;
    case 5: return z.imag() * z.imag() * g;
    case 6: return std::norm(z) * g;
    default: return 0.0;
  }
}

TPATTERN fractal_of(const FractalSettings& s) {
  TPATTERN t = Pattern_Of(NO_PATTERN);
  // The initialiser comes first because it fills in default colourings, which the lines below then
  // replace.
  Init_Fractal_Pattern(&t, static_cast<uint16_t>(s.kind), s.iterations);
  t.Vals.Fractal.Coord[U] = s.parameter.real();
  t.Vals.Fractal.Coord[V] = s.parameter.imag();
  t.Vals.Fractal.exterior_type = static_cast<int16_t>(s.exterior_type);
  t.Vals.Fractal.efactor = s.exterior_factor;
  t.Vals.Fractal.interior_type = static_cast<int16_t>(s.interior_type);
  t.Vals.Fractal.ifactor = s.interior_factor;
  return t;
}

struct CrackleSettings {
  Vector form;
  // The metric is the exponent of the distance, 2 being the ordinary one.
  double metric;
  // A non-zero offset acts as a fourth coordinate difference that is the same for every feature
  // point.
  double offset;
  bool solid;
};

// Every neighbour cell's feature point, all distances sorted (ties keep the slot order),
// the three smallest combined by the form.
double crackle_reference(const CrackleSettings& s, const Vector& p) {
  int cell[3];
  Base_Cell(p, cell);
  struct Candidate {
    double d;
    Vector f;
  };
  std::vector<Candidate> all;
  for (int dx = -2; dx <= 2; dx++)
    for (int dy = -2; dy <= 2; dy++)
      for (int dz = -2; dz <= 2; dz++) {
        // A cell is left out when two or more of its steps are 2, which drops the edges and
        // corners of the 5 by 5 by 5 block. What stays is the inner 27 cells and 9 on each of the
        // 6 faces: 27 + 54 = 81.
        if ((std::abs(dx) == 2) + (std::abs(dy) == 2) + (std::abs(dz) == 2) > 1) continue;
        Vector f;
        cell_feature_point(cell[0] + dx, cell[1] + dy, cell[2] + dz, f);
        double d = 0;
        // The sums are kept without their root, which does not alter their order; the root is
        // taken when the form is applied.
        for (int i = 0; i < 3; i++) d += std::pow(std::fabs(p[i] - f[i]), s.metric);
        // With metric 2 and offset 0.3 this adds 0.09 to each sum.
        if (s.offset != 0) d += std::pow(s.offset, s.metric);
        all.push_back({d, f});
      }
  EXPECT_EQ(all.size(), 81u);
  std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) { return a.d < b.d; });
  double v;
  if (s.solid) {
    // A solid crackle ignores the form. Its value hangs on the nearest feature point alone, so it
    // is the same wherever that point is the nearest.
    v = Solid_Noise(all[0].f);
  } else {
    v = 0;
    // With the form <-1, 1, 0> this is the second distance minus the first, which is 0 where two
    // feature points are equally near.
    for (int i = 0; i < 3; i++) v += s.form[i] * std::pow(all[i].d, 1.0 / s.metric);
  }
  // A form with negative weights can go below 0 and a large distance above 1; both are cut to the
  // limits.
  return std::clamp(v, 0.0, 1.0);
}

TPATTERN crackle_of(const CrackleSettings& s) {
  TPATTERN t = Pattern_Of(NO_PATTERN);
  // The initialiser also makes the cache that the record owns. The pointer travels with the
  // returned record, so the caller has to release it with Destroy_TPat.
  Init_Crackle_Pattern(&t);
  t.Vals.Crackle.form = s.form;
  t.Vals.Crackle.metric = s.metric;
  t.Vals.Crackle.offset = s.offset;
  t.Vals.Crackle.IsSolid = s.solid ? 1 : 0;
  return t;
}

// ---------------------------------------------------------------------------------------
// Direct evaluations.

class MorePatterns : public PatternTest {};

// The columns are kind, parameter, iterations, exterior type and factor, interior type and factor.
// Between them the rows use the exterior and interior types 0 to 6, and the last row an unknown
// one of each.
const FractalSettings FRACTAL_CASES[] = {
    {MANDEL_PATTERN, {0, 0}, 20, 1, 1, 0, 1},
    {MANDEL_PATTERN, {0, 0}, 30, 6, 0.5, 1, 2},
    {MANDEL3_PATTERN, {0, 0}, 25, 2, 1.5, 6, 1},
    {MANDEL4_PATTERN, {0, 0}, 25, 3, 1, 4, 1},
    {JULIA_PATTERN, {0.3, 0.5}, 40, 4, 0.1, 5, 1},
    {JULIA_PATTERN, {-0.8, 0.156}, 50, 5, 0.2, 3, 2},
    {JULIA3_PATTERN, {0.4, 0.1}, 30, 1, 1, 2, 1},
    {JULIA4_PATTERN, {0.5, 0.5}, 30, 0, 0.7, 0, 0.3},
    {MAGNET1M_PATTERN, {0, 0}, 30, 1, 1, 1, 1},
    {MAGNET1J_PATTERN, {1.2, 0.4}, 30, 6, 0.01, 6, 1},
    {MAGNET2M_PATTERN, {0, 0}, 30, 2, 1, 1, 1},
    {MAGNET2J_PATTERN, {1.5, -0.3}, 30, 1, 1, 2, 1},
    {MANDEL_PATTERN, {0, 0}, 20, 7, 1, 9, 1},  // unknown types give 0
};

TEST_F(MorePatterns, FractalKindsFollowTheirOrbits) {
  const double points[][2] = {{0.1, 0.2},  {-0.75, 0.1}, {0.3, -0.6}, {1.1, 0.4},
                              {-1.6, 0.0}, {0.45, 0.3},  {2.5, -1.0}, {-0.2, 0.9}};
  for (const FractalSettings& s : FRACTAL_CASES) {
    TPATTERN t = fractal_of(s);
    int outside = 0, inside = 0;
    for (const auto& xy : points) {
      int escaped = 0;
      // The reference also tells whether the orbit escaped, which decides whether the exterior or
      // the interior colouring is being checked at this point.
      const double want = fractal_reference(s, xy[0], xy[1], &escaped);
      (escaped >= 0 ? outside : inside)++;
      const Vector p = Vec(xy[0], xy[1], 0.7);  // z plays no part
      // Evaluate_TPat wraps its result, so the raw reference has to pass through shaped before the
      // two are compared.
      const double got = Evaluate_TPat(&t, p, nullptr);
      EXPECT_NEAR(got, shaped(want), 1e-9) << "kind " << s.kind << " at " << xy[0] << ", " << xy[1];
    }
    // Without an escaping point the exterior colouring of this row would go unchecked.
    EXPECT_GT(outside, 0) << "kind " << s.kind;
    Destroy_TPat(&t);
  }
}

TEST_F(MorePatterns, FractalEdgeValues) {
  TPATTERN t = fractal_of({MANDEL_PATTERN, {0, 0}, 20, 1, 1, 0, 1});
  // The pattern functions are called directly in this test, so the numbers are raw values, before
  // any wrap.
  EXPECT_EQ(mandel_pattern(Vec(0, 0, 0), &t), 1.0);  // never escapes: the interior factor
  EXPECT_EQ(mandel_pattern(Vec(2, 0, 0), &t), 0.0);  // z1 = 6 escapes at iteration 0
  // At z = 2 the squared modulus is exactly 4, which is not above the limit, so the orbit takes
  // one more step to 5 and leaves at i = 1: 1 / 20 = 0.05.
  EXPECT_EQ(mandel_pattern(Vec(1, 0, 0), &t), 0.05);  // 1, 2, 5: out at iteration 1
  // A point that escapes at iteration 9 of 20 gives 9 / 20.
  bool found = false;
  // On the real axis the orbits start to escape just right of 0.25, slowly at first and sooner as
  // x grows, so small steps from 0.26 meet a point with the wanted count.
  for (double x = 0.26; x < 0.6 && !found; x += 0.001) {
    int escaped = 0;
    fractal_reference({MANDEL_PATTERN, {0, 0}, 20, 1, 1, 0, 1}, x, 0, &escaped);
    if (escaped != 9) continue;
    found = true;
    EXPECT_DOUBLE_EQ(mandel_pattern(Vec(x, 0, 0), &t), 0.45);
  }
  EXPECT_TRUE(found);
  // No iterations: the interior colouring of the start at once.
  TPATTERN none = fractal_of({JULIA_PATTERN, {0.3, 0.2}, 0, 1, 1, 6, 2});
  // The squared modulus of 3 + 4i is 25, and the interior factor 2 makes it 50.
  EXPECT_DOUBLE_EQ(julia_pattern(Vec(3, 4, 0), &none), 50.0);
  // The magnet maps also stop when the orbit settles on 1.
  TPATTERN magnet = fractal_of({MAGNET1J_PATTERN, {1.2, 0.4}, 50, 0, 0.25, 0, 0.75});
  int escaped = 0;
  // The map sends 1 to (1 + c - 1) / (2 + c - 2) = 1, so an orbit starting beside 1 stays there.
  // The reference confirms that this counts as an escape, which is why the exterior factor 0.25 is
  // expected and not the interior 0.75.
  fractal_reference({MAGNET1J_PATTERN, {1.2, 0.4}, 50, 0, 0.25, 0, 0.75}, 1.0, 0.001, &escaped);
  EXPECT_GE(escaped, 0);
  EXPECT_DOUBLE_EQ(magnet1j_pattern(Vec(1.0, 0.001, 0), &magnet), 0.25);
  // Where the magnet quotient has no value the orbit counts as escaped.
  TPATTERN magnet_m = fractal_of({MAGNET1M_PATTERN, {0, 0}, 10, 0, 0.5, 0, 1});
  EXPECT_DOUBLE_EQ(magnet1m_pattern(Vec(2, 0, 0), &magnet_m), 0.5);  // 2z + c - 2 = 0 at z = 0
}

// The columns are form, metric, offset and solid. With metric 0.5 distances grow large:
// differences of 0.25 on three axes give (3 * 0.5) squared = 2.25 even before the offset, so that
// row uses a form of 0.1 to keep values below the cut at 1.
const CrackleSettings CRACKLE_CASES[] = {
    {{{-1, 1, 0}}, 2, 0, false},   {{{1, 0, 0}}, 2, 0, false},      {{{-1, 1, 0}}, 1, 0, false},
    {{{0.5, -0.2, 1}}, 3, 0, false}, {{{-1, 1, 0}}, 2, 0.3, false},   {{{1, 0.5, 0}}, 1, 0.1, false},
    {{{0.1, 0, 0}}, 0.5, 0.2, false}, {{{-1, 1, 0}}, 2, 0, true},
};

std::vector<Vector> crackle_points() {
  // The fixed points include negative coordinates and one with whole numbers. The loop then adds a
  // line of closely spaced points.
  std::vector<Vector> points = {Vec(0.5, 0.5, 0.5), Vec(-3.2, 7.9, 0.01), Vec(12.5, -0.75, 4.4), Vec(2, 3, 4)};
  for (int i = 0; i < 40; i++) points.push_back(Vec(0.37 * i - 5, 0.11 * i + 1, -0.23 * i));
  return points;
}

TEST_F(MorePatterns, CrackleIsTheFormOfTheThreeNearestDistances) {
  for (const CrackleSettings& s : CRACKLE_CASES) {
    TPATTERN t = crackle_of(s);
    bool varies = false;
    // Reference values lie between 0 and 1, so -1 can mark that no value has been seen yet.
    double first = -1;
    for (const Vector& p : crackle_points()) {
      const double want = crackle_reference(s, p);
      EXPECT_NEAR(crackle_pattern(p, &t), want, 1e-12)
          << "metric " << s.metric << " offset " << s.offset << " solid " << s.solid << " at " << p[0] << "," << p[1];
      if (first < 0) first = want;
      varies = varies || want != first;
    }
    // If all the points gave one value, for instance because everything was cut to 0 or 1, the
    // comparison above would prove little.
    EXPECT_TRUE(varies);
    Destroy_TPat(&t);
  }
}

TEST_F(MorePatterns, CrackleSolidIsConstantOverACellRegion) {
  TPATTERN t = crackle_of({{{-1, 1, 0}}, 2, 0, true});
  TPATTERN plain = crackle_of({{{1, 0, 0}}, 2, 0, false});
  // Next to a feature point the nearest feature point is that one.
  Vector f;
  // This puts the test exactly on the feature point of one cell, where the nearest distance is 0.
  cell_feature_point(4, -2, 7, f);
  const double at_feature = crackle_pattern(f, &t);
  Vector noise_point = f;
  EXPECT_DOUBLE_EQ(at_feature, std::clamp(Solid_Noise(noise_point), 0.0, 1.0));
  // The shifts are about 0.01 at most, so f stays the nearest feature point. The solid value must
  // then be exactly the same, and the form <1, 0, 0> must give the length of the shift, such as
  // 0.01 for the first.
  for (const Vector& d : {Vec(0.01, 0, 0), Vec(0, -0.01, 0.005), Vec(0.002, 0.003, -0.004)}) {
    Vector p;
    VAdd(p, f, d);
    EXPECT_EQ(crackle_pattern(p, &t), at_feature);
    EXPECT_NEAR(crackle_pattern(p, &plain), VLength(d), 1e-12);  // form <1, 0, 0>
  }
  Destroy_TPat(&t);
  Destroy_TPat(&plain);
}

TEST_F(MorePatterns, CellsSharingAHashDoNotShareTheCache) {
  // Two cells along x whose 12-bit hashes are equal (there are only 4096 hashes).
  int first = 0, second = -1;
  // For each hash this keeps the last cell that had it; -100000 means none yet and cannot be
  // mistaken for a cell from 0 to 4999.
  std::vector<int> seen(4096, -100000);
  // Among 4097 cells two must share one of the 4096 hashes, so the search ends before 5000.
  for (int a = 0; a < 5000 && second < 0; a++) {
    Vector f;
    const int h = Cell_Jitter_Point(Vec(a + 0.5, 0.5, 0.5), f);
    if (seen[h] > -100000) {
      first = seen[h];
      second = a;
    }
    seen[h] = a;
  }
  ASSERT_GE(second, 0);
  const CrackleSettings s = {{{-1, 1, 0}}, 2, 0, false};
  TPATTERN t = crackle_of(s);
  // The two cells take turns twice, so the cache always holds the other cell when a point comes
  // in. A cache that compared hashes alone would answer with the feature points of the wrong cell.
  for (int round = 0; round < 2; round++)
    for (int a : {first, second}) {
      const Vector p = Vec(a + 0.3, 0.6, 0.45);
      EXPECT_NEAR(crackle_pattern(p, &t), crackle_reference(s, p), 1e-12) << "cell " << a;
    }
  Destroy_TPat(&t);
}

TEST_F(MorePatterns, ACopiedCrackleHasItsOwnCacheAndTheSameValues) {
  TPATTERN t = crackle_of({{{-1, 1, 0.5}}, 2, 0.1, false});
  TPATTERN c = Pattern_Of(NO_PATTERN);
  for (const Vector& p : crackle_points()) {
    // The copy is made inside the loop, so from the second point on it is taken from a record
    // whose cache is already filled. The copy must still start with no cell.
    Copy_TPat(&c, &t);
    EXPECT_NE(c.Vals.Crackle.cache, t.Vals.Crackle.cache);
    EXPECT_EQ(c.Vals.Crackle.cache->key, CRACKLE_NO_CELL);
    const double a = Evaluate_TPat(&t, p, nullptr);
    EXPECT_EQ(Evaluate_TPat(&c, p, nullptr), a);
    // Evaluating the copy must not have changed what the first record answers.
    EXPECT_EQ(Evaluate_TPat(&t, p, nullptr), a);
    // The copy is released before the next round overwrites the record, since the pointer to its
    // cache would otherwise be lost.
    Destroy_TPat(&c);
    // The release clears the pointer, which is what lets a record be released again, as is done
    // after the loop.
    EXPECT_EQ(c.Vals.Crackle.cache, nullptr);
  }
  Destroy_TPat(&t);
  Destroy_TPat(&t);  // a second release finds nothing left
}

struct SlopeCase {
  const char* name;
  Vector normal;
  Vector point;
  Vector slope_direction;  // unit
  // The axis code must agree with the direction beside it, as -3 does with <0, 0, -1>; 0 stands
  // for a direction along no axis.
  int16_t slope_axis;
  Vector altitude_direction;  // unit or 0
  int16_t altitude_axis;
  // The altitude gets what is left, 1 minus this weight.
  float slope_weight;
  // A width of 0 means that the value is used without scaling to a range.
  double slope_low, slope_range, altitude_low, altitude_range;
  double expected;
};

TEST_F(MorePatterns, SlopeFollowsTheNormalAndTheHeight) {
  const double r = std::sqrt(0.5);
  // The slope is 1 for a normal along the direction, 0.5 across it and 0 against it. In "ranges"
  // the slope becomes (1 - 0.5) / 0.25 = 2 and the height (2 - 1) / 4 = 0.25, so f is 1.125 and
  // wraps to 0.125. A sum of exactly 1 wraps to 0 when an altitude takes part, while "up", which
  // has none, keeps its 1.
  const SlopeCase cases[] = {
      {"up", Vec(0, 1, 0), Vec(0, 0, 0), Vec(0, 1, 0), 2, Vec(0, 0, 0), 0, 1.0f, 0, 0, 0, 0, 1.0},
      {"vertical", Vec(1, 0, 0), Vec(0, 0, 0), Vec(0, 1, 0), 2, Vec(0, 0, 0), 0, 1.0f, 0, 0, 0, 0, 0.5},
      {"down", Vec(0, -1, 0), Vec(0, 0, 0), Vec(0, 1, 0), 2, Vec(0, 0, 0), 0, 1.0f, 0, 0, 0, 0, 0.0},
      {"negative axis", Vec(0, 0, -1), Vec(0, 0, 0), Vec(0, 0, -1), -3, Vec(0, 0, 0), 0, 1.0f, 0, 0, 0, 0, 1.0},
      {"any direction", Vec(r, r, 0), Vec(0, 0, 0), Vec(r, r, 0), 0, Vec(0, 0, 0), 0, 1.0f, 0, 0, 0, 0, 1.0},
      {"clipped", Vec(1.5, 0, 0), Vec(0, 0, 0), Vec(1, 0, 0), 1, Vec(0, 0, 0), 0, 1.0f, 0, 0, 0, 0, 1.0},
      // Altitude: f = s * w + h * (1 - w), wrapped into 0..1.
      {"altitude", Vec(0, 1, 0), Vec(0, 0.3, 0), Vec(0, 1, 0), 2, Vec(0, 1, 0), 2, 0.5f, 0, 0, 0, 0,
       std::fmod(0.5 + 0.15, 1.0)},
      {"altitude below", Vec(1, 0, 0), Vec(0, -1.7, 0), Vec(0, 1, 0), 2, Vec(0, -1, 0), -2, 0.75f, 0, 0, 0, 0,
       std::fmod(0.5 * 0.75 + 1.7 * 0.25, 1.0)},
      {"ranges", Vec(0, 1, 0), Vec(2, 0, 0), Vec(0, 1, 0), 2, Vec(1, 0, 0), 1, 0.5f, 0.5, 0.25, 1, 4,
       std::fmod(2.0 * 0.5 + 0.25 * 0.5, 1.0)},
      {"negative f", Vec(0, -1, 0), Vec(-0.6, 0, 0), Vec(0, 1, 0), 2, Vec(1, 0, 0), 1, 0.5f, 0, 0, 0, 0,
       std::fmod(-0.3, 1.0) + 1.0},
      {"exactly 1", Vec(0, 1, 0), Vec(0, 1, 0), Vec(0, 1, 0), 2, Vec(0, 1, 0), 2, 0.5f, 0, 0, 0, 0, 0.0},
  };
  for (const SlopeCase& c : cases) {
    TPATTERN t = Pattern_Of(SLOPE_PATTERN);
    auto& s = t.Vals.Slope;
    s.Slope_Vector = c.slope_direction;
    s.Slope_Base = c.slope_axis;
    s.Altit_Vector = c.altitude_direction;
    s.Altit_Base = c.altitude_axis;
    s.Slope_Len = c.slope_weight;
    s.Altit_Len = 1.0f - c.slope_weight;
    s.Slope_Low = c.slope_low;
    s.Slope_Range = c.slope_range;
    s.Altit_Low = c.altitude_low;
    s.Altit_Range = c.altitude_range;
    Intersection hit{};
    // The pattern takes the normal from the intersection, so this is the one field of it that has
    // to be filled.
    hit.PNormal = c.normal;
    EXPECT_NEAR(slope_pattern(c.point, &t, &hit), c.expected, 1e-6) << c.name;
  }
}

TEST_F(MorePatterns, PigmentPatternIsTheGreyOfItsPigment) {
  struct Case {
    Colour colour;
    double expected;
  };
  // Grey is 0.297 red + 0.589 green + 0.114 blue. The last row gives the two remaining channels
  // 0.5 as well, and they must not count: 0.1485 + 0.14725 + 0.0855 = 0.38125.
  const Case cases[] = {{C(1, 1, 1), 1.0},
                        {C(1, 0, 0), 0.297},
                        {C(0, 1, 0), 0.589},
                        {C(0, 0, 1), 0.114},
                        {C(0.5, 0.25, 0.75, 0.5, 0.5), 0.297 * 0.5 + 0.589 * 0.25 + 0.114 * 0.75}};
  for (const Case& c : cases) {
    TPATTERN t = Pattern_Of(PIGMENT_PATTERN);
    // The record owns this pigment, and Destroy_TPat below releases it.
    t.Vals.Pigment = Make_Plain_Pigment(c.colour);
    EXPECT_NEAR(pigment_pattern_value(Vec(0.3, 0.1, 2), &t, nullptr), c.expected, 1e-6);
    TPATTERN copy = Pattern_Of(NO_PATTERN);
    Copy_TPat(&copy, &t);
    // The copy needs a pigment of its own, because both records are released separately.
    EXPECT_NE(copy.Vals.Pigment, t.Vals.Pigment);
    EXPECT_NEAR(pigment_pattern_value(Vec(0, 0, 0), &copy, nullptr), c.expected, 1e-6);
    Destroy_TPat(&copy);
    Destroy_TPat(&t);
  }
  // A record that was given no inner pigment evaluates to 0.
  TPATTERN empty = Pattern_Of(PIGMENT_PATTERN);
  EXPECT_EQ(pigment_pattern_value(Vec(0, 0, 0), &empty, nullptr), 0.0);
}

// ---------------------------------------------------------------------------------------
// Scenes: #debug of eval_pattern.

std::string f6(double v) {
  char buffer[64];
  // Six decimals match the str(..., 0, 6) calls in the scenes, so the two texts can be compared
  // character by character.
  std::snprintf(buffer, sizeof buffer, "%.6f", v);
  return buffer;
}

RenderResult run_scene(const std::string& text) {
  ScopedTempDir dir;
  dir.write("scene.kln", text);
  return Render_In_Process({"+Iscene.kln", "-F", "-D"});
}

struct FloatCase {
  // The expression is in the scene language and is placed inside a str call as it stands.
  std::string expression;
  double expected;
};

void expect_values(const std::vector<FloatCase>& cases, const std::string& declarations = "") {
  // All cases share one scene, with the declarations between the edition line and the #debug lines
  // that use them. The outputs follow each other without a separator, so 0.05 and 1 give
  // "0.0500001.000000", and one wrong value makes the whole comparison fail.
  std::string scene = EDITION + declarations, expected;
  for (const FloatCase& c : cases) {
    scene += "#debug str(" + c.expression + ", 0, 6)\n";
    expected += f6(c.expected);
  }
  const RenderResult r = run_scene(scene);
  EXPECT_EQ(r.debug, expected) << scene << r.fatal;
  EXPECT_NE(r.fatal.find(NO_OBJECTS), std::string::npos) << r.fatal;
  // The scene ends in a fatal stop, and even then everything the parser had built must have been
  // released.
  EXPECT_EQ(Mem_Live_Count(), 0);
}

// Noise tables as a render at the scene's edition builds them.
class RenderNoise {
 public:
  explicit RenderNoise(int level) : saved_(UnofficialLevel) {
    // The level has to be in place before Init_Noise, which builds its tables for it.
    UnofficialLevel = level;
    Init_Noise();
  }
  ~RenderNoise() {
    // The tables go away with the object, so reference values that need noise must be computed
    // while it exists.
    Free_Noise();
    UnofficialLevel = saved_;
  }

 private:
  int saved_;
};

TEST(MorePatternScenes, FractalStatements) {
  // The settings given to this helper spell out what a statement leaves to defaults, which is
  // exterior type 1, interior type 0 and factor 1 for both.
  auto value = [](const FractalSettings& s, double x, double y) { return shaped(fractal_reference(s, x, y)); };
  // Rows with plain numbers can be followed by hand: mandel at <1, 0, 0> leaves at iteration 1 of
  // 20, which is 0.05, and with scale 2 the point <2, 0, 0> falls on that same place.
  expect_values({
      {"eval_pattern(mandel 20, <1, 0, 0>)", 0.05},
      {"eval_pattern(mandel 20, <0, 0, 0>)", 1.0},
      {"eval_pattern(mandel 20, <2, 0, 0>)", 0.0},
      {"eval_pattern(mandel 20.9, <1, 0, 0>)", 0.05},  // the integer part is the budget
      {"eval_pattern(mandel3 25 fractal_exterior_type 2, 1.5, <0.3, -0.6, 0>)",
       value({MANDEL3_PATTERN, {0, 0}, 25, 2, 1.5, 0, 1}, 0.3, -0.6)},
      {"eval_pattern(mandel4 25 fractal_interior_type 6 1, <0.1, 0.2, 5>)",
       value({MANDEL4_PATTERN, {0, 0}, 25, 1, 1, 6, 1}, 0.1, 0.2)},
      {"eval_pattern(julia <0.3, 0.5>, 40 fractal_exterior_type 4, 0.1 fractal_interior_type 5, 1, <1.1, 0.4, 0>)",
       value({JULIA_PATTERN, {0.3, 0.5}, 40, 4, 0.1, 5, 1}, 1.1, 0.4)},
      {"eval_pattern(julia3 <0.4, 0.1> 30, <0.45, 0.3, 0>)", value({JULIA3_PATTERN, {0.4, 0.1}, 30, 1, 1, 0, 1}, 0.45, 0.3)},
      {"eval_pattern(julia4 <0.5, 0.5> 30, <-0.75, 0.1, 0>)",
       value({JULIA4_PATTERN, {0.5, 0.5}, 30, 1, 1, 0, 1}, -0.75, 0.1)},
      {"eval_pattern(magnet1m 30 fractal_interior_type 1, 1, <0.3, -0.6, 0>)",
       value({MAGNET1M_PATTERN, {0, 0}, 30, 1, 1, 1, 1}, 0.3, -0.6)},
      {"eval_pattern(magnet1j <1.2, 0.4> 30, <2.5, -1, 0>)", value({MAGNET1J_PATTERN, {1.2, 0.4}, 30, 1, 1, 0, 1}, 2.5, -1)},
      {"eval_pattern(magnet2m 30 fractal_exterior_type 3, 2, <1.1, 0.4, 0>)",
       value({MAGNET2M_PATTERN, {0, 0}, 30, 3, 2, 0, 1}, 1.1, 0.4)},
      {"eval_pattern(magnet2j <1.5, -0.3> 30, <-0.2, 0.9, 0>)",
       value({MAGNET2J_PATTERN, {1.5, -0.3}, 30, 1, 1, 0, 1}, -0.2, 0.9)},
      {"eval_pattern(mandel 20 scale 2, <2, 0, 0>)", 0.05},
  });
}

TEST(MorePatternScenes, CrackleStatements) {
  std::vector<FloatCase> cases;
  {
    // The block limits the life of these tables: the expected values are computed inside it, and
    // the tables are gone before the scene below builds its own.
    RenderNoise noise(70);
    const Vector p = Vec(0.5, 0.5, 0.5), q = Vec(-3.2, 7.9, 0.01);
    cases = {
        {"eval_pattern(crackle, <0.5, 0.5, 0.5>)", shaped(crackle_reference({{{-1, 1, 0}}, 2, 0, false}, p))},
        {"eval_pattern(crackle form <1, 0, 0>, <-3.2, 7.9, 0.01>)", shaped(crackle_reference({{{1, 0, 0}}, 2, 0, false}, q))},
        {"eval_pattern(crackle metric <1, 1, 1> offset 0.1, <-3.2, 7.9, 0.01>)",
         shaped(crackle_reference({{{-1, 1, 0}}, 1, 0.1, false}, q))},
        {"eval_pattern(crackle metric 3 form <0.5, -0.2, 1>, <0.5, 0.5, 0.5>)",
         shaped(crackle_reference({{{0.5, -0.2, 1}}, 3, 0, false}, p))},
        {"eval_pattern(crackle solid, <-3.2, 7.9, 0.01>)", shaped(crackle_reference({{{-1, 1, 0}}, 2, 0, true}, q))},
    };
  }
  expect_values(cases);
}

// An object gives 1 inside and 0 outside. With type 0, proximity is the measured distance divided
// by the given one: 2 / 4 = 0.5, while 2 / 1 = 2 wraps to 0.99999 or is held at 0.25 by
// max_density 0.25. The declared stripes scaled by 2 put x = 0.5 at 0.25 of the gradient, so the
// blue there has grey 0.114 * 0.25.
TEST(MorePatternScenes, ObjectProximityAndPigmentPatternStatements) {
  expect_values({
      {"eval_pattern(object { sphere { 0, 1 } }, <0, 0, 0>)", 1.0},
      {"eval_pattern(object { sphere { 0, 1 } }, <2, 0, 0>)", 0.0},
      {"eval_pattern(object { Ball }, <0, 2.5, 0>)", 1.0},
      {"eval_pattern(object { Ball }, <0, 0, 0>)", 0.0},
      {"eval_pattern(object { box { -1, 1 scale 2 } }, <1.5, 1.5, 1.5>)", 1.0},
      // From the centre of a sphere of radius 2 every sample hits at distance 2.
      {"eval_pattern(proximity { sphere { 0, 2 }, 1 type 0 max_density 10 }, <0, 0, 0>)", shaped(2.0)},
      {"eval_pattern(proximity { sphere { 0, 2 } 4 type 0 max_density 10 }, <0, 0, 0>)", 0.5},
      {"eval_pattern(proximity { sphere { 0, 2 }, 4 max_density 10 samples 3 }, <0, 0, 0>)", 0.5},
      {"eval_pattern(proximity { sphere { 0, 2 }, 1 type 3, 2 max_density 10 method 1 }, <0, 0, 0>)", 0.2},
      {"eval_pattern(proximity { sphere { 0, 2 }, 1 type 0 max_density 0.25 }, <0, 0, 0>)", 0.25},
      {"eval_pattern(proximity { sphere { 0, 2 }, 1 type 0 }, <0, 0, 0>)", 0.0},  // max_density 0
      {"eval_pattern(proximity { sphere { 0, 2 }, 4 type 0 max_density 10 sides 1 }, <0, 0, 0>)", 0.0},
      {"eval_pattern(proximity { sphere { 0, 2 }, 4 type 0 max_density 10 sides 0 }, <0, 0, 3>)", 0.0},
      {"eval_pattern(proximity { plane { y, 0 }, 1 max_density 10 }, <0, 1, 0>)", 0.0},  // infinite
      {"eval_pattern(pigment_pattern { rgb 1 }, <0, 0, 0>)", 1.0},
      {"eval_pattern(pigment_pattern { rgb <1, 0, 0> }, <0, 0, 0>)", 0.297},
      {"eval_pattern(pigment_pattern { gradient x color_map { [0 rgb 0] [1 rgb <0, 1, 0>] } }, <0.25, 0, 0>)",
       0.589 * 0.25},
      {"eval_pattern(pigment_pattern { Stripes scale 2 }, <0.5, 0, 0>)", 0.114 * 0.25},
  }, "#declare Ball = sphere { <0, 2, 0>, 1 }\n"
     "#declare Stripes = pigment { gradient x color_map { [0 rgb 0] [1 rgb <0, 0, 1>] } }\n");
}

TEST(MorePatternScenes, DeclaredPatternsAreCopiedAndReleased) {
  // Identifiers copy what the kinds own and a kind chosen after an identifier releases the
  // old kind's data: every copy and release runs under the sanitizers in a whole render.
  const std::string scene = std::string(EDITION) +
                            "#declare Ball = sphere { <0, 2, 0>, 1 }\n"
                            "#declare P1 = pigment { crackle }\n"
                            "#declare P2 = pigment { object { Ball rgb 1, rgb 0 } }\n"
                            "#declare P3 = pigment { proximity { Ball, 1 max_density 1 samples 2 } }\n"
                            "#declare P4 = pigment { pigment_pattern { P2 } }\n"
                            "#declare P5 = pigment { P1 }\n"
                            "camera { location <0, 0, -5> look_at 0 }\n"
                            "sphere { 0, 1 pigment { P1 form <1, 0, 0> } }\n"
                            "sphere { 0, 1 pigment { P2 bozo } }\n"
                            "sphere { 0, 1 pigment { P3 } }\n"
                            "sphere { 0, 1 pigment { P4 crackle } }\n"
                            "sphere { 0, 1 pigment { P5 pigment_pattern { P3 } } }\n"
                            "sphere { 0, 1 pigment { P1 object { Ball } } }\n"
                            "sphere { 0, 1 pigment { P1 quick_color rgb 1 } }\n";
  // The scene runs at two qualities because quick_color takes effect depending on the quality
  // flags. When it does, the copied crackle is dropped for a plain colour, which is another way of
  // releasing it.
  for (const char* quality : {"+Q9", "+Q0"}) {
    ScopedTempDir dir;
    dir.write("scene.kln", scene);
    const RenderResult r = Render_In_Process({"+Iscene.kln", "+W8", "+H8", "-D", "-F", quality});
    EXPECT_EQ(r.code, 0) << r.messages;
    EXPECT_EQ(Mem_Live_Count(), 0) << quality;
  }
}

struct ErrorCase {
  const char* name;
  // This is the complete text handed to run_scene; cases that need the edition line get it from
  // ed.
  std::string body;  // after the edition line
  const char* message;
};

class MorePatternErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(MorePatternErrors, StopWithTheMessage) {
  const ErrorCase& c = GetParam();
  // Nothing is put in front of the body, so a case can leave out the edition line or name an older
  // one.
  const RenderResult r = run_scene(c.body);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find(c.message), std::string::npos) << c.body << "\n" << r.fatal;
  // A stop in the middle of a statement must also release whatever was half built at that point.
  EXPECT_EQ(Mem_Live_Count(), 0);
}

// Without this line the newer keywords would stop with the message about the edition before
// reaching the error a case is about.
std::string ed(const std::string& text) { return EDITION + text; }

// The texts must match the messages letter for letter. Cases named after the edition leave out the
// version line or declare one that is too low, such as 0.4 for pigment_pattern, which needs 0.5.
// The slope case fails in eval_pattern because a slope needs a surface normal, and a bare point
// has none.
INSTANTIATE_TEST_SUITE_P(
    Cases, MorePatternErrors,
    ::testing::Values(
        ErrorCase{"ExteriorTypeOnBozo", ed("#debug str(eval_pattern(bozo fractal_exterior_type 1, 1, 0), 0, 6)\n"),
                  "Keyword 'fractal_exterior_type' cannot be used with non-fractal pattern."},
        ErrorCase{"InteriorTypeOnCrackle",
                  ed("#debug str(eval_pattern(crackle fractal_interior_type 1, 1, 0), 0, 6)\n"),
                  "Keyword 'fractal_interior_type' cannot be used with non-fractal pattern."},
        ErrorCase{"InteriorTypeNeedsTheEdition", "#declare P = pigment { mandel 20 fractal_interior_type 1, 1 }\n",
                  "This feature requires Quorvan 0.3."},
        ErrorCase{"FormOnBozo", ed("#declare P = pigment { bozo form <1, 0, 0> }\n"),
                  "Keyword 'form' can only be used in a crackle statement."},
        ErrorCase{"OffsetOnMandel", ed("#declare P = pigment { mandel 10 offset 1 }\n"),
                  "Keyword 'offset' can only be used in a crackle statement."},
        ErrorCase{"SolidOnAgate", ed("#declare P = pigment { agate solid }\n"),
                  "Keyword 'solid' can only be used in a crackle statement."},
        ErrorCase{"MetricOfZero", ed("#declare P = pigment { crackle metric 0 }\n"),
                  "crackle metric must be greater than 0."},
        ErrorCase{"ObjectWithoutObject", ed("#declare P = pigment { object { rgb 1 } }\n"),
                  "object or object identifier expected."},
        ErrorCase{"ObjectNeedsTheEdition", "#declare P = pigment { object { sphere { 0, 1 } } }\n",
                  "This feature requires Quorvan 0.4."},
        ErrorCase{"ProximityWithoutObject", ed("#declare P = pigment { proximity { 1 } }\n"),
                  "Object or object dentifier Expected."},
        ErrorCase{"ProximitySides", ed("#declare P = pigment { proximity { sphere { 0, 1 } 1 sides 3 } }\n"),
                  "sides must be 0, 1, or 2.\n"},
        ErrorCase{"ProximityMethod", ed("#declare P = pigment { proximity { sphere { 0, 1 } 1 method 4 } }\n"),
                  "proximity method must be 0, 1, 2, or 3.\n"},
        ErrorCase{"ProximityType", ed("#declare P = pigment { proximity { sphere { 0, 1 } 1 type -1 } }\n"),
                  "proximity type must be 0, 1, 2, or 3.\n"},
        ErrorCase{"SlopeOfNoLength", ed("#declare P = pigment { slope 0 }\n"),
                  "Zero length for both slope and gradient."},
        ErrorCase{"SlopeInEvalPattern", ed("#debug str(eval_pattern(slope y, 0, <0, 1>, <0, 1>, 0), 0, 6)\n"),
                  "Cannot use slope pattern for eval_pigment, eval_pattern, or sky_sphere.\n"},
        ErrorCase{"PigmentPatternNeedsTheEdition",
                  "#version unofficial Quorvan 0.4;\n#declare P = pigment { pigment_pattern { rgb 1 } }\n",
                  "This feature requires Quorvan 0.5."}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
