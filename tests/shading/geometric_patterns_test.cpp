// Values of the position-only pattern kinds at fixed points, from their rules.
#include "shading/geometric_patterns.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/noise.h"
#include "core/random.h"
#include "pattern_support.h"

namespace {

constexpr double PI = 3.141592653589793;

using GeometricPatterns = PatternTest;

struct PointCase {
  Vector point;
  double expected;
};

void expect_values(double (*f)(const Vector&, const TPATTERN*), const TPATTERN& t,
                   std::initializer_list<PointCase> cases, const char* name) {
  for (const PointCase& c : cases)
    EXPECT_NEAR(f(c.point, &t), c.expected, 1e-12)
        << name << " at " << c.point[X] << " " << c.point[Y] << " " << c.point[Z];
}

TEST_F(GeometricPatterns, Gradient) {
  TPATTERN t = Pattern_Of(GRADIENT_PATTERN);
  t.Vals.Gradient = Vec(0, 2, 0);
  expect_values(gradient_pattern, t, {{Vec(7, 1.25, 3), 0.25}, {Vec(0, -1.25, 0), 0.25}}, "gradient y");
  // Only which components are non-zero matters.
  t.Vals.Gradient = Vec(0, 1, 0);
  expect_values(gradient_pattern, t, {{Vec(7, 1.25, 3), 0.25}}, "gradient y");
  // Sums above 1 are folded again.
  t.Vals.Gradient = Vec(1, -3, 0);
  expect_values(gradient_pattern, t,
                {{Vec(0.7, 0.6, 5), std::fmod(0.7 + 0.6, 1.0)}, {Vec(-0.7, 0.2, 0), 0.7 + 0.2}}, "gradient xy");
}

TEST_F(GeometricPatterns, CheckerAndSquare) {
  const TPATTERN t = Pattern_Of(CHECKER_PATTERN);
  // The bias moves every boundary 0.001 lower.
  expect_values(checker_pattern, t,
                {{Vec(0.9995, 0, 0), 1}, {Vec(0.9985, 0, 0), 0}, {Vec(-0.5, 0, 0), 1},
                 {Vec(-0.5, -0.5, 0), 0}, {Vec(1.5, 1.5, 1.5), 1}, {Vec(-0.0005, 0, 0), 0}},
                "checker");
  expect_values(square_pattern, t,
                {{Vec(-0.5, 0, -0.5), 2}, {Vec(0.5, 9, 0.5), 0}, {Vec(1.5, 0, 0.5), 3},
                 {Vec(0.5, 0, 1.5), 1}, {Vec(-1.5, 0, 0.5), 0}},
                "square");
}

TEST_F(GeometricPatterns, Triangular) {
  const TPATTERN t = Pattern_Of(TRIANGULAR_PATTERN);
  // Worked through the six steps: (x, z) -> tile coordinates, cell value, turn, half.
  expect_values(triangular_pattern, t,
                {
                    {Vec(0.5, 0, 0.1), 0},   // i 0, both edge tests hold: 0
                    {Vec(0.1, 0, 0.5), 1},   // only the right edge: 1, odd: 2i + 1
                    {Vec(0.9, 0, 0.5), 3},   // only the left edge: 3
                    {Vec(1.5, 0, 0.1), 4},   // i 1, even: 0 + 6 - 2
                    {Vec(2.5, 0, 0.1), 2},   // i 2: 6 - 4
                    {Vec(1.1, 0, 0.5), 3},   // i 1, value 1: 2 + 1
                    {Vec(1.0, 0, 0.3), 3},   // f 0 counts as value 1
                    {Vec(0.5, 0, 1.6), 5},   // upper half: 5 - 0
                    {Vec(3.5, 0, 0.1), 0},   // one period along x
                    {Vec(-2.5, 0, 0.1), 0},  // negative x folds into the same tile
                    {Vec(0.5, 0, 0.1 + 1.7320508075688772), 0},  // one period along z
                },
                "triangular");
}

TEST_F(GeometricPatterns, Hexagon) {
  const TPATTERN t = Pattern_Of(HEXAGON_PATTERN);
  expect_values(hexagon_pattern, t,
                {
                    {Vec(0, 0, 0), 0},       // xm 0, zm 0
                    {Vec(0.75, 0, 0), 0},    // xm 1, zm 0, below the diagonal
                    {Vec(0.75, 0, 0.8), 2},  // xm 1, zm 0, above it
                    {Vec(1.25, 0, 0), 2},    // xm 2, zm 0
                    {Vec(0, 0, 1.0), 1},     // xm 0, zm 1
                    {Vec(0, 0, 3.0), 2},     // xm 0, zm 3
                    {Vec(1.25, 0, 3.0), 0},  // xm 2, zm 3
                    {Vec(0, 0, -1.0), 2},    // z + 3 sqrt 3: zm 4
                    {Vec(-1.25, 5, 0), 2},   // mirrored in x
                    {Vec(0.6, 0, 0.5), 0},   // xm + zm odd: xl = 1 - 0.2, below the diagonal
                    {Vec(0.6, 0, 1.0), 2},   // even: xl = 0.2, zl 0.1547, below
                    {Vec(0.6, 0, 1.5), 1},   // even, above
                    {Vec(2.25, 0, 0.5), 2},  // xm 4, above
                },
                "hexagon");
}

TEST_F(GeometricPatterns, Brick) {
  TPATTERN t = Pattern_Of(BRICK_PATTERN);
  t.Vals.Brick.Mortar = 0.498f;
  t.Vals.Brick.Brick_Size = Vec(8, 3, 4.5);
  expect_values(brick_pattern, t,
                {
                    {Vec(0, -0.3, 0), 0},   // horizontal mortar
                    {Vec(1, 1.5, 1), 1},    // inside a brick of an even course
                    {Vec(7.6, 1.5, 1), 0},  // vertical mortar of an even course
                    {Vec(7.6, 4.5, 1), 1},  // the next course is offset by half a brick
                    {Vec(3.6, 4.5, 1), 0},  // where its vertical mortar lies
                    {Vec(3.6, 1.5, 1), 1},
                    {Vec(1, 1.5, 1.8), 0},  // mortar across z in an even course
                    {Vec(1, 4.5, 4.1), 0},  // and in an odd one
                },
                "brick");
}

TEST_F(GeometricPatterns, DistanceAndAnglePatterns) {
  const TPATTERN t = Pattern_Of(ONION_PATTERN);
  expect_values(onion_pattern, t, {{Vec(0.3, 0.4, 0), 0.5}, {Vec(0.6, 0.8, 1.2), std::fmod(std::sqrt(2.44), 1.0)}},
                "onion");
  expect_values(leopard_pattern, t,
                {{Vec(0.5, 1.0, -2.0), std::pow((std::sin(0.5) + std::sin(1.0) + std::sin(-2.0)) / 3, 2)},
                 {Vec(0, 0, 0), 0}},
                "leopard");
  expect_values(radial_pattern, t,
                {{Vec(0, 5, 0), 0.25}, {Vec(0, 0, -1), 1.25}, {Vec(1, 0, 0), 1.0}, {Vec(0, 0, 1), 0.75},
                 {Vec(-1, 0, 0), 0.5}, {Vec(1, 0, 1), (PI / 4 + PI) / (2 * PI) + 0.25}},
                "radial");
  expect_values(polarical_pattern, t,
                {{Vec(0, 0, 0), 0}, {Vec(0, -1, 0), 0}, {Vec(0, 1, 0), 1}, {Vec(1, 0, 0), 0.5},
                 {Vec(0, -1, 1), 0.25}},
                "polarical");
}

TEST_F(GeometricPatterns, FadingShapes) {
  const TPATTERN t = Pattern_Of(PLANAR_PATTERN);
  struct Case {
    double (*f)(const Vector&, const TPATTERN*);
    Vector unit;  // a point at distance 1
    Vector half;  // a point at distance 0.5
    const char* name;
  };
  const Case cases[] = {
      {planar_pattern, Vec(5, 1, 5), Vec(9, -0.5, 2), "planar"},
      {spherical_pattern, Vec(0, 0.6, 0.8), Vec(0.3, 0, 0.4), "spherical"},
      {boxed_pattern, Vec(1, 0.5, -0.5), Vec(0.25, 0.5, 0), "boxed"},
      {cylindrical_pattern, Vec(0.6, 7, 0.8), Vec(0.3, -3, 0.4), "cylindrical"},
  };
  for (const Case& c : cases) {
    Vector beyond;
    VScale(beyond, c.unit, 1.5);
    expect_values(c.f, t, {{Vec(0, 0, 0), 1}, {c.unit, 0}, {beyond, 0}, {c.half, 0.5}}, c.name);
  }
}

TEST_F(GeometricPatterns, Spirals) {
  TPATTERN t = Pattern_Of(SPIRAL1_PATTERN);
  t.Vals.Arms = 1;
  expect_values(spiral1_pattern, t, {{Vec(0, 0, 2.5), 2.5}, {Vec(1, 0, 0), 1.25}, {Vec(0, 1, 0), 1.5}},
                "spiral1");
  t.Vals.Arms = 3;
  expect_values(spiral1_pattern, t, {{Vec(-1, 0, 0), 1 + 3 * 0.75}, {Vec(0, -2, 0.5), 0.5 + 2}}, "spiral1");

  auto tri = [](double v) {
    const double f = v - std::floor(v);
    return f <= 0.5 ? 2 * f : 2 * (1 - f);
  };
  expect_values(spiral2_pattern, t,
                {{Vec(-1, 0, 0.1), tri(1 + 0.1 + 3 * 0.75) + tri(1)},
                 {Vec(0.3, 0.4, 0.2), tri(0.5 + 0.2 + 3 * (std::asin(0.8) + PI / 2) / (2 * PI)) + tri(0.5)}},
                "spiral2");

  // The classic turbulence adds its scalar sum times its x amount.
  Warp* w = Append_Classic_Turbulence(t, Vec(0.7, 0.2, 0.1));
  const Vector p = Vec(0.3, -0.4, 1.1);
  const double turb = Scalar_Turbulence(p, w->Vals.Turb) * 0.7;
  const double a = std::asin(-0.8) + PI / 2;  // x >= 0
  EXPECT_NEAR(spiral1_pattern(p, &t), 1.1 + 0.5 + 3 * a / (2 * PI) + turb, 1e-12);
  Destroy_TPat(&t);
}

TEST_F(GeometricPatterns, QuiltedCells) {
  TPATTERN t = Pattern_Of(QUILTED_PATTERN);
  auto cubic = [](double d, double c0, double c1) {
    return (3 * (d * (1 - d) * (1 - d) * c0 + (1 - d) * d * d * c1) + d * d * d) * 1.154700538;
  };
  // Offsets from the cell centre, then the shaped distance.
  auto rule = [&](double fx, double fy, double fz, double c0, double c1) {
    const double s = cubic(std::sqrt(fx * fx + fy * fy + fz * fz), c0, c1);
    return (std::fabs(fx * s) + std::fabs(fy * s) + std::fabs(fz * s)) / 3;
  };
  for (const auto& c : {std::pair{1.0f, 1.0f}, std::pair{0.3f, 0.8f}}) {
    t.Vals.Quilted = {c.first, c.second};
    const double c0 = c.first, c1 = c.second;
    expect_values(quilted_pattern, t,
                  {{Vec(0.5, 0.5, 0.5), 0},
                   {Vec(0.75, 0.1, 2.5), rule(0.25, -0.4, 0, c0, c1)},
                   {Vec(-0.25, 0.1, 2.5), rule(0.25, -0.4, 0, c0, c1)},  // negative side, same cell shape
                   {Vec(-1.0, 0, 0), rule(0.5, -0.5, -0.5, c0, c1)}},
                  "quilted");
  }
  EXPECT_NEAR(quilt_cubic(1, 1, 1), 1.154700538, 1e-12);
  EXPECT_NEAR(quilt_cubic(0.5, 0.2, 0.6), cubic(0.5, 0.2, 0.6), 1e-15);
}

TEST_F(GeometricPatterns, CellsDrawOneValuePerTruncatedCell) {
  const TPATTERN t = Pattern_Of(CELLS_PATTERN);
  auto rule = [](long long i, long long j, long long k) {
    const int16_t* H = NoiseHashTable;
    const int h = H[H[H[i & 4095] ^ (j & 4095)] ^ (k & 4095)];
    const uint32_t saved = Get_Rand_Seed();
    Set_Rand_Seed(static_cast<uint32_t>(h));
    const double v = Next_Rand() / 32767.0;
    Set_Rand_Seed(saved);
    return v;
  };
  Set_Rand_Seed(777);
  expect_values(cells_pattern, t,
                {{Vec(0.5, 0.5, 0.5), rule(0, 0, 0)},
                 {Vec(-0.5, 0.5, 0.5), rule(0, 0, 0)},  // truncation merges the cells around 0
                 {Vec(1.5, 0.5, 0.5), rule(1, 0, 0)},
                 {Vec(-1.5, 2.9, -7.2), rule(-1, 2, -7)},
                 {Vec(5000.5, 1, 1), rule(5000, 1, 1)}},
                "cells");
  EXPECT_EQ(Get_Rand_Seed(), 777u);  // the render's sequence is not disturbed
  EXPECT_NE(cells_pattern(Vec(0.5, 0.5, 0.5), &t), cells_pattern(Vec(1.5, 0.5, 0.5), &t));
}

TEST_F(GeometricPatterns, Solid) {
  TPATTERN t = Pattern_Of(SOLID_PATTERN);
  t.Vals.Solid_Value = 0.625f;
  expect_values(solid_pattern, t, {{Vec(1, 2, 3), 0.625}, {Vec(-9, 0, 0), 0.625}}, "solid");
}

}  // namespace
