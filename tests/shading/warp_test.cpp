// Warps: defaults, every kind's move of a point, list order, reset_children, the coordinate
// limit, normals through transform warps, and copy and release.
#include "shading/warp.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <vector>

#include "core/memory.h"
#include "core/noise.h"
#include "core/random.h"
#include "core/transform.h"
#include "pattern_support.h"

namespace {

constexpr double PI = 3.141592653589793;

using Warps = PatternTest;

// The point moved through a pattern holding just this one warp.
class OneWarp {
 public:
  // The warp sits in the pattern's own list, and w_ merely points at it, so the destructor frees
  // it through the pattern. Tests set the warp's values through warp() before they call at().
  OneWarp(int kind, int pattern_kind = BOZO_PATTERN) : t_(Pattern_Of(pattern_kind)) { w_ = Push_Warp(t_, kind); }
  ~OneWarp() { Destroy_TPat(&t_); }
  Warp& warp() { return *w_; }
  TPATTERN& pattern() { return t_; }
  // With stop left at 0 the walk also goes past a reset_children warp; 1 ends it there.
  Vector at(const Vector& p, int stop = 0) const {
    Vector r;
    Warp_Point(r, p, &t_, stop);
    return r;
  }

 private:
  TPATTERN t_;
  Warp* w_;
};

TEST_F(Warps, CreateGivesTheDefaults) {
  for (int kind : {CLASSIC_TURB_WARP, EXTRA_TURB_WARP}) {
    Warp* w = Create_Warp(kind);
    EXPECT_EQ(w->kind, kind);
    EXPECT_EQ(w->next, nullptr);
    EXPECT_EQ(w->warp_transform, nullptr);
    EXPECT_VECTOR_NEAR(w->Vals.Turb.turbulence, Vec(0, 0, 0), 0);
    EXPECT_EQ(w->Vals.Turb.octaves, 6);
    EXPECT_EQ(w->Vals.Turb.lambda, 2.0f);
    EXPECT_EQ(w->Vals.Turb.omega, 0.5f);
    Destroy_Warps(w);
  }
  Warp* r = Create_Warp(REPEAT_WARP);
  // No axis is chosen yet: -1 is not an index of X, Y or Z, so a test has to set both axis and
  // width before it moves a point.
  EXPECT_EQ(r->Vals.Repeat.axis, -1);
  EXPECT_EQ(r->Vals.Repeat.width, 0.0f);
  EXPECT_VECTOR_NEAR(r->Vals.Repeat.flip, Vec(1, 1, 1), 0);
  EXPECT_VECTOR_NEAR(r->Vals.Repeat.offset, Vec(0, 0, 0), 0);
  Warp* b = Create_Warp(BLACK_HOLE_WARP);
  const Black_Hole_Warp_Data& h = b->Vals.Black_Hole;
  EXPECT_EQ(h.strength, 1.0);
  EXPECT_EQ(h.radius, 1.0);
  EXPECT_EQ(h.radius_squared, 1.0);
  EXPECT_EQ(h.inverse_radius, 1.0);
  EXPECT_EQ(h.falloff, 2.0);
  EXPECT_EQ(h.inverse + h.type + h.repeat_on + h.uncertainty_on, 0);
  Warp* t = Create_Warp(TRANSFORM_WARP);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      EXPECT_EQ(t->Vals.Trans.Matrix[i][j], i == j ? 1.0 : 0.0);
      EXPECT_EQ(t->Vals.Trans.Inverse[i][j], i == j ? 1.0 : 0.0);
    }
  for (int kind : {CYLINDRICAL_WARP, SPHERICAL_WARP, TOROIDAL_WARP, PLANAR_WARP}) {
    Warp* m = Create_Warp(kind);
    EXPECT_VECTOR_NEAR(m->Vals.Mapping.orientation, Vec(0, 0, 1), 0);
    EXPECT_EQ(m->Vals.Mapping.dist_exp, 0.0);
    if (kind == TOROIDAL_WARP) {
      EXPECT_EQ(m->Vals.Mapping.major_radius, 1.0);
    }
    Destroy_Warps(m);
  }
  Warp* d = Create_Warp(DISPLACE_WARP);
  ASSERT_NE(d->Vals.Displace.pigment, nullptr);
  EXPECT_EQ(d->Vals.Displace.pigment->type, NO_PATTERN);
  EXPECT_EQ(d->Vals.Displace.displace_type, 0);
  EXPECT_EQ(d->Vals.Displace.step, 0.05);
  Warp* reset = Create_Warp(RESET_CHILDREN_WARP);
  // The warps still alive are linked into one list, r, b, t, d, reset, so that a single
  // Destroy_Warps from the head releases them all.
  r->next = b;
  b->next = t;
  t->next = d;
  d->next = reset;
  Destroy_Warps(r);
  Destroy_Warps(nullptr);
}

TEST_F(Warps, UnknownKindsAreFatal) {
  for (int kind : {0, 12, -1}) {
    const std::string text = Fatal_Text_Of([&] { Create_Warp(kind); });
    EXPECT_NE(text.find("Unknown Warp type " + std::to_string(kind) + "."), std::string::npos) << text;
  }
  const std::string text = Fatal_Text_Of([] {
    TPATTERN t = Pattern_Of(BOZO_PATTERN);
    Warp* w = Push_Warp(t, REPEAT_WARP);
    // Create_Warp refuses kind 12, so the warp is made as a repeat and its kind is overwritten
    // afterwards. That is the way to reach the separate check inside Warp_Point.
    w->kind = 12;
    Vector p;
    Warp_Point(p, Vec(0, 0, 0), &t, 0);
  });
  EXPECT_NE(text.find("Warp type 12 not yet implemented"), std::string::npos) << text;
  Init_Noise();
}

TEST_F(Warps, TurbulenceAddsTheScaledVectorSum) {
  OneWarp w(EXTRA_TURB_WARP);
  Turbulence_Warp_Data& turb = w.warp().Vals.Turb;
  turb.turbulence = Vec(0.5, 0.25, 2.0);
  turb.octaves = 3;
  turb.lambda = 2.5f;
  turb.omega = 0.4f;
  for (const Vector& p : {Vec(0.3, 1.7, -2.2), Vec(5.5, -0.1, 9.25)}) {
    Vector v;
    // The same settings go straight to Vector_Turbulence, so the test pins down how the warp
    // scales each axis and adds the result, whatever the noise itself gives.
    Vector_Turbulence(v, p, turb);
    EXPECT_VECTOR_NEAR(w.at(p), Vec(p[X] + v[X] * 0.5, p[Y] + v[Y] * 0.25, p[Z] + v[Z] * 2.0), 1e-15);
  }
}

TEST_F(Warps, ClassicTurbulenceIsLeftToTheKindsThatReadIt) {
  const Vector p = Vec(0.3, 1.7, -2.2);
  for (int kind : {NO_PATTERN, MARBLE_PATTERN, WOOD_PATTERN, BOZO_PATTERN, AGATE_PATTERN, SPIRAL1_PATTERN}) {
    OneWarp w(CLASSIC_TURB_WARP, kind);
    w.warp().Vals.Turb.turbulence = Vec(1, 1, 1);
    Vector v;
    Vector_Turbulence(v, p, w.warp().Vals.Turb);
    // These three kinds must return the point unmoved. For the others the turbulence of 1 on each
    // axis makes the expected move the plain vector sum.
    const bool skipped = kind == NO_PATTERN || kind == MARBLE_PATTERN || kind == WOOD_PATTERN;
    Vector expected = p;
    if (!skipped) VAdd(expected, p, v);
    EXPECT_VECTOR_NEAR(w.at(p), expected, 1e-15) << "pattern kind " << kind;
  }
}

TEST_F(Warps, Repeat) {
  // The cell index is the floor of the coordinate divided by the width. With width 2, 3 lies in
  // cell 1, -1 in cell -1 and 4.5 in cell 2; the index decides both the shift and, when odd, the
  // flip.
  OneWarp w(REPEAT_WARP);
  Repeat_Warp_Data& r = w.warp().Vals.Repeat;
  r.axis = X;
  r.width = 2.0f;
  r.flip = Vec(-1, 1, 1);
  // Odd cells are mirrored: 3 -> -(3 - 2) + 2 = 1, and -1 (cell -1) -> -(-1 + 2) + 2 = 1.
  EXPECT_VECTOR_NEAR(w.at(Vec(3, 0, 0)), Vec(1, 0, 0), 1e-15);
  EXPECT_VECTOR_NEAR(w.at(Vec(-1, 0, 0)), Vec(1, 0, 0), 1e-15);
  EXPECT_VECTOR_NEAR(w.at(Vec(0.5, 7, 8)), Vec(0.5, 7, 8), 0);  // cell 0 stays
  EXPECT_VECTOR_NEAR(w.at(Vec(4.5, 7, 8)), Vec(0.5, 7, 8), 1e-15);  // even cell: shifted only
  // The other axes of the flip act in odd cells too, and the offset moves by the cell index.
  r.flip = Vec(1, -1, 1);
  r.offset = Vec(0, 1, 0.5);
  // 2.5 is in cell 1: x becomes 0.5, y is mirrored to -3 and then gains one offset, z gains 0.5.
  EXPECT_VECTOR_NEAR(w.at(Vec(2.5, 3, 4)), Vec(0.5, -3 + 1, 4 + 0.5), 1e-15);
  // -3.5 is in cell -2, which is even, so nothing is mirrored. x becomes -3.5 + 4 = 0.5, and the
  // offset counts -2 times: y loses 2 and z loses 1.
  EXPECT_VECTOR_NEAR(w.at(Vec(-3.5, 3, 4)), Vec(0.5, 3 - 2, 4 - 1), 1e-15);
  // Along another axis.
  r.axis = Z;
  r.flip = Vec(1, 1, 1);
  r.offset = Vec(0, 0, 0);
  // 5 is in cell 2 along z, so two widths come off and 1 is left, while x and y pass through.
  EXPECT_VECTOR_NEAR(w.at(Vec(1, 2, 5)), Vec(1, 2, 1), 1e-15);
}

TEST_F(Warps, BlackHole) {
  OneWarp w(BLACK_HOLE_WARP);
  Black_Hole_Warp_Data& b = w.warp().Vals.Black_Hole;
  // f = ((radius - d) / radius)^falloff * strength, limited to 1; P += (P - centre) f.
  EXPECT_VECTOR_NEAR(w.at(Vec(0.5, 0, 0)), Vec(0.5 + 0.5 * 0.25, 0, 0), 1e-15);
  EXPECT_VECTOR_NEAR(w.at(Vec(1.5, 0, 0)), Vec(1.5, 0, 0), 0);  // outside
  EXPECT_VECTOR_NEAR(w.at(Vec(0, 1, 0)), Vec(0, 1, 0), 0);      // on the rim
  b.inverse = 1;
  EXPECT_VECTOR_NEAR(w.at(Vec(0.5, 0, 0)), Vec(0.5 - 0.5 * 0.25, 0, 0), 1e-15);
  b.inverse = 0;
  b.strength = 10;
  // The distance is about 0.224, so f would be about 0.776 squared times 10, or 6.0. The limit of
  // 1 makes the point move by exactly its own offset from the centre, which doubles it.
  EXPECT_VECTOR_NEAR(w.at(Vec(0.2, 0.1, 0)), Vec(0.4, 0.2, 0), 1e-15);  // limited to 1
  b.strength = 1;
  b.center = Vec(1, 1, 1);
  // Only radius is changed; radius_squared and inverse_radius stay at 1. The point below is about
  // 1.22 from the centre, outside radius 1 but inside 2, so the expected move holds only if the
  // warp works from radius itself.
  b.radius = 2;
  b.falloff = 3;
  {
    const Vector p = Vec(1.5, 0.5, 2);
    const Vector d = Vec(0.5, -0.5, 1);
    const double f = std::pow((2 - VLength(d)) / 2, 3);
    EXPECT_VECTOR_NEAR(w.at(p), Vec(p[X] + d[X] * f, p[Y] + d[Y] * f, p[Z] + d[Z] * f), 1e-15);
  }
  b.type = 1;  // leaves every point where it is
  EXPECT_VECTOR_NEAR(w.at(Vec(1.5, 0.5, 2)), Vec(1.5, 0.5, 2), 0);
}

TEST_F(Warps, BlackHoleRepeatAndUncertainty) {
  OneWarp w(BLACK_HOLE_WARP);
  Black_Hole_Warp_Data& b = w.warp().Vals.Black_Hole;
  b.center = Vec(0.5, 0.5, 0);
  b.repeat = Vec(2, 3, 0.0005);  // z below 0.001: no repetition along z
  b.repeat_on = 1;
  // The expected move for centre q with radius 1, falloff 2 and strength 1. It has no test for
  // points outside, so it holds only while p is less than 1 away from q; here the distance is
  // about 0.37 in the first use.
  auto pulled = [](const Vector& p, const Vector& q) {
    Vector d;
    VSub(d, p, q);
    const double f = std::pow(1 - VLength(d), 2);
    return Vec(p[X] + d[X] * f, p[Y] + d[Y] * f, p[Z] + d[Z] * f);
  };
  // 4.7 / 2 gives cell 2 and -2.2 / 3 gives cell -1. The centre therefore moves by 2 * 2 = 4 in x
  // and by -1 * 3 = -3 in y, and stays put in z.
  const Vector p = Vec(4.7, -2.2, 0.1);  // cell (2, -1, 0)
  EXPECT_VECTOR_NEAR(w.at(p), pulled(p, Vec(0.5 + 4, 0.5 - 3, 0)), 1e-15);

  b.uncertainty = Vec(0.3, 0.2, 0.1);
  b.uncertainty_on = 1;
  Set_Rand_Seed(4242);
  const int16_t* H = NoiseHashTable;
  // Hash of cell (2, -1, 0), chained through the noise table one axis at a time. The mask turns -1
  // into 4095, which keeps a negative cell inside the table.
  const int h = H[H[H[2] ^ (-1 & 4095)] ^ 0];
  Set_Rand_Seed(static_cast<uint32_t>(h));
  Vector q = Vec(0.5, 0.5, 0);
  // The hash seeds the generator, so a cell gets the same jitter each time it is visited. The
  // draws must be taken in the order x, y, z, since each one advances the sequence.
  for (int i = 0; i < 3; i++) q[i] += Next_Rand() / 32767.0 * b.uncertainty[i];
  q[X] += 4;
  q[Y] -= 3;
  // Working out q has used the generator, so the seed is put back before the warp runs; the last
  // check can then tell whether the warp restored it.
  Set_Rand_Seed(4242);
  EXPECT_VECTOR_NEAR(w.at(p), pulled(p, q), 1e-15);
  EXPECT_EQ(Get_Rand_Seed(), 4242u);  // the render's sequence is untouched
}

TEST_F(Warps, TransformWarpUndoesItsTransform) {
  OneWarp w(TRANSFORM_WARP);
  Transform t;
  Rotation_Transform(&t, Vec(30, 45, 60));
  // Rotation first, then translation, both gathered in the warp's one transform. The warp applies
  // the inverse: moving a pattern one way means looking it up at the point moved the other way.
  Compose_Transform(&w.warp().Vals.Trans, &t);
  Translation_Transform(&t, Vec(1, -2, 3));
  Compose_Transform(&w.warp().Vals.Trans, &t);
  const Vector p = Vec(0.3, 1.7, -2.2);
  Vector expected;
  Inverse_Transform_Point(expected, p, &w.warp().Vals.Trans);
  EXPECT_VECTOR_NEAR(w.at(p), expected, 1e-15);
  Vector back;
  // Going forward again must return to p. The tolerance is wider because the matrix and its
  // inverse are each rounded, and their product is only nearly the identity.
  Transform_Point(back, w.at(p), &w.warp().Vals.Trans);
  EXPECT_VECTOR_NEAR(back, p, 1e-12);
}

TEST_F(Warps, CylindricalMapping) {
  OneWarp w(CYLINDRICAL_WARP);
  // In the default orientation x receives the angle about the y axis as a fraction of a full turn,
  // y is kept, and z receives the distance from the axis.
  Mapping_Warp_Data& m = w.warp().Vals.Mapping;
  const double r2 = std::sqrt(2.0);
  EXPECT_VECTOR_NEAR(w.at(Vec(1, 2, 1)), Vec(0.125, 2, r2), 1e-15);   // acos(1 / sqrt 2) / 2 pi
  EXPECT_VECTOR_NEAR(w.at(Vec(1, 2, -1)), Vec(0.875, 2, r2), 1e-15);  // 2 pi - that for z < 0
  EXPECT_VECTOR_NEAR(w.at(Vec(3, 2, 0)), Vec(0, 2, 3), 1e-15);        // on +x
  EXPECT_VECTOR_NEAR(w.at(Vec(-3, 2, 0)), Vec(0.5, 2, 3), 1e-15);     // on -x
  EXPECT_VECTOR_NEAR(w.at(Vec(0, 5, 0)), Vec(0, 5, 0), 0);            // on the axis: not moved
  // The angle is multiplied by the distance raised to dist_exp. At 0 that factor is 1; at 1 it is
  // the square root of 2 here, so 0.125 becomes about 0.177. Height and distance are not scaled.
  m.dist_exp = 1;
  EXPECT_VECTOR_NEAR(w.at(Vec(1, 2, 1)), Vec(0.125 * r2, 2, r2), 1e-15);
  m.dist_exp = 2.5;
  EXPECT_VECTOR_NEAR(w.at(Vec(1, 2, 1)), Vec(0.125 * std::pow(r2, 2.5), 2, r2), 1e-14);

  // Another orientation recombines the local coordinates.
  m.dist_exp = 0;
  m.orientation = Vec(0.6, 0, 0.8);
  const Vector o = m.orientation;
  // The mapped point in local coordinates: angle, height, distance. With orientation (0, 0, 1) the
  // formula below returns (a, b, c) as it is; with (0.6, 0, 0.8) it gives about (0.949, 2.8,
  // 1.056).
  const double a = 0.125, b = 2, c = r2;
  EXPECT_VECTOR_NEAR(w.at(Vec(1, 2, 1)),
                     Vec(a * (o[Y] + o[Z]) + c * o[X], b * (o[X] + o[Z]) - c * o[Y], c * o[Z] - a * o[X] + b * o[Y]),
                     1e-15);
}

TEST_F(Warps, SphericalMapping) {
  OneWarp w(SPHERICAL_WARP);
  EXPECT_VECTOR_NEAR(w.at(Vec(0, 1, 0)), Vec(0, 1, 1), 1e-15);         // pole: no angle about y
  EXPECT_VECTOR_NEAR(w.at(Vec(1, 0, 0)), Vec(0, 0.5, 1), 1e-15);
  // On -z the angle is 2 pi - pi / 2, three quarters of a turn. A point level with the centre has
  // 0.5 in y, and z takes the distance, 2.
  EXPECT_VECTOR_NEAR(w.at(Vec(0, 0, -2)), Vec(0.75, 0.5, 2), 1e-15);
  EXPECT_VECTOR_NEAR(w.at(Vec(0, 0, 0)), Vec(0, 0, 0), 0);            // the centre: not moved
  const Vector p = Vec(1, 1, 1);
  const double r = std::sqrt(3.0);
  // The height angle runs from 0 at the lower pole to 1 at the upper one. For (1, 1, 1) it is
  // about 0.696, and u is 0.125.
  const double v = std::asin(1 / r) / PI + 0.5;
  const double u = std::acos(1 / std::sqrt(2.0)) / (2 * PI);
  EXPECT_VECTOR_NEAR(w.at(p), Vec(u, v, r), 1e-15);
  w.warp().Vals.Mapping.dist_exp = 2;
  // The distance squared is 3, and it scales both angles; the distance itself is returned
  // unscaled.
  EXPECT_VECTOR_NEAR(w.at(p), Vec(u * 3, v * 3, r), 1e-14);
}

TEST_F(Warps, ToroidalMapping) {
  OneWarp w(TOROIDAL_WARP);
  // x is the turn about the y axis, y the turn around the tube, and z the distance from the core
  // circle. Here the point is 2 from the axis and the circle has radius 1, which leaves 1.
  EXPECT_VECTOR_NEAR(w.at(Vec(2, 0, 0)), Vec(0, 0.5, 1), 1e-15);    // outside the ring: s = pi
  EXPECT_VECTOR_NEAR(w.at(Vec(1, 0.5, 0)), Vec(0, 0.75, 0.5), 1e-15);  // above it: 2 pi - pi / 2
  EXPECT_VECTOR_NEAR(w.at(Vec(1, -0.5, 0)), Vec(0, 0.25, 0.5), 1e-15);
  // Behind the axis and above the ring: both angles past a half turn.
  const double r2 = std::hypot(0.5, 0.5);
  // The point is 1.5 from the axis, so 0.5 outside the circle and 0.5 above it. The tube angle is
  // 2 pi - 3 pi / 4, or 0.625 of a turn.
  EXPECT_VECTOR_NEAR(w.at(Vec(0, 0.5, -1.5)), Vec(0.75, (2 * PI - std::acos(-0.5 / r2)) / (2 * PI), r2), 1e-15);
  EXPECT_VECTOR_NEAR(w.at(Vec(0, 3, 0)), Vec(0, 3, 0), 0);  // on the axis: not moved
  EXPECT_VECTOR_NEAR(w.at(Vec(1, 0, 0)), Vec(1, 0, 0), 0);  // on the core circle: not moved
  w.warp().Vals.Mapping.major_radius = 3;
  w.warp().Vals.Mapping.dist_exp = 1;
  // With the circle at 3, x = 4 is again 1 outside it. The distance factor is 1 to the power 1, so
  // the result matches the first case.
  EXPECT_VECTOR_NEAR(w.at(Vec(4, 0, 0)), Vec(0, 0.5, 1), 1e-15);
}

TEST_F(Warps, PlanarMapping) {
  OneWarp w(PLANAR_WARP);
  // For this kind dist_exp is not an exponent: its value replaces z outright, so 3 and -9 both
  // come out as 0.7.
  w.warp().Vals.Mapping.dist_exp = 0.7;
  EXPECT_VECTOR_NEAR(w.at(Vec(1, 2, 3)), Vec(1, 2, 0.7), 0);
  EXPECT_VECTOR_NEAR(w.at(Vec(-5, 0, -9)), Vec(-5, 0, 0.7), 0);
}

TEST_F(Warps, Displace) {
  OneWarp w(DISPLACE_WARP);
  Pigment* pigment = w.warp().Vals.Displace.pigment;
  pigment->type = PLAIN_PATTERN;
  pigment->colour = C(0.1f, 0.2f, 0.3f);
  // Type 0 adds red, green and blue to x, y and z. The sums use float constants because colours
  // are stored as float, and 0.1f differs from 0.1 by more than the tolerance.
  EXPECT_VECTOR_NEAR(w.at(Vec(1, 1, 1)), Vec(1.0 + 0.1f, 1.0 + 0.2f, 1.0 + 0.3f), 1e-15);
  // Type 1 follows the grey slope; a constant pigment has none.
  w.warp().Vals.Displace.displace_type = 1;
  EXPECT_VECTOR_NEAR(w.at(Vec(1, 1, 1)), Vec(1, 1, 1), 1e-15);

  pigment->type = GRADIENT_PATTERN;
  pigment->Vals.Gradient = Vec(1, 0, 0);
  Post_Pigment(pigment);
  w.warp().Vals.Displace.step = 0.1;
  // Follows the rounding of a float colour before weighting it to grey. The weights add up to 1,
  // so an equal value in all three channels comes back nearly unchanged.
  auto grey = [](double v) {
    const float g = static_cast<float>(v);
    return 0.297 * g + 0.589 * g + 0.114 * g;
  };
  const Vector p = Vec(0.5, 0.3, 0.2);
  // The slope is the grey one step before the point minus the grey one step after it: 0.4 - 0.6
  // moves x from 0.5 to about 0.3. The gradient does not vary along y or z, so these stay.
  EXPECT_VECTOR_NEAR(w.at(p), Vec(0.5 + grey(0.4) - grey(0.6), 0.3, 0.2), 1e-7);
}

TEST_F(Warps, WarpTransformGivesTheWarpItsOwnFrame) {
  OneWarp w(REPEAT_WARP);
  w.warp().Vals.Repeat.axis = X;
  w.warp().Vals.Repeat.width = 2.0f;
  w.warp().warp_transform = Create_Transform();
  Translation_Transform(w.warp().warp_transform, Vec(0.5, 0, 0));
  // Into the frame (x - 0.5), repeated, and back out (+ 0.5).
  EXPECT_VECTOR_NEAR(w.at(Vec(3.0, 0, 0)), Vec(0.5 + 0.5, 0, 0), 1e-15);
  // 1.0 is 0.5 in the warp's frame, which lies in cell 0, so the way back out returns it
  // unchanged.
  EXPECT_VECTOR_NEAR(w.at(Vec(1.0, 0, 0)), Vec(1.0, 0, 0), 1e-15);
}

// New warps go to the head of the list and Warp_Point walks from the head. The two halves use the
// same warps in opposite order and get 1.5 and -0.5 from the same point, so the order cannot be
// swapped.
TEST_F(Warps, TheWarpWrittenLastIsAppliedFirst) {
  TPATTERN t = Pattern_Of(BOZO_PATTERN);
  Warp* r = Push_Warp(t, REPEAT_WARP);
  r->Vals.Repeat.axis = X;
  r->Vals.Repeat.width = 2.0f;
  Translate_TPat(&t, Vec(1, 0, 0));  // in front of the repeat
  Vector p;
  Warp_Point(p, Vec(2.5, 0, 0), &t, 0);
  EXPECT_VECTOR_NEAR(p, Vec(1.5, 0, 0), 1e-15);  // 2.5 - 1, then cell 0
  Destroy_TPat(&t);

  t = Pattern_Of(BOZO_PATTERN);
  Translate_TPat(&t, Vec(1, 0, 0));
  r = Push_Warp(t, REPEAT_WARP);  // now in front of the translation
  r->Vals.Repeat.axis = X;
  r->Vals.Repeat.width = 2.0f;
  Warp_Point(p, Vec(2.5, 0, 0), &t, 0);
  EXPECT_VECTOR_NEAR(p, Vec(-0.5, 0, 0), 1e-15);  // 2.5 -> 0.5, then - 1
  Destroy_TPat(&t);
}

TEST_F(Warps, ResetChildrenEndsTheWalkForMapEntries) {
  TPATTERN t = Pattern_Of(BOZO_PATTERN);
  Translate_TPat(&t, Vec(10, 0, 0));
  Push_Warp(t, RESET_CHILDREN_WARP);
  Translate_TPat(&t, Vec(1, 0, 0));
  Vector p;
  // From the head the list is: move by 1, reset, move by 10. The whole walk subtracts both, giving
  // -11; with the stop flag it ends at the reset, after the 1 alone.
  Warp_Point(p, Vec(0, 0, 0), &t, 0);
  EXPECT_VECTOR_NEAR(p, Vec(-11, 0, 0), 1e-15);
  Warp_Point(p, Vec(0, 0, 0), &t, 1);
  EXPECT_VECTOR_NEAR(p, Vec(-1, 0, 0), 1e-15);
  Destroy_TPat(&t);
}

TEST_F(Warps, CoordinatesAreLimited) {
  const TPATTERN none = Pattern_Of(BOZO_PATTERN);
  Vector p;
  // Values beyond 1e17 are cut to the limit with their sign kept, and a coordinate that is not a
  // number becomes -1e17. The next call shows that the limit itself passes and that a null pattern
  // simply has no warps.
  Warp_Point(p, Vec(1e20, -1e20, std::nan("")), &none, 0);
  EXPECT_VECTOR_NEAR(p, Vec(1e17, -1e17, -1e17), 0);
  Warp_Point(p, Vec(1e17, -1e17, 5), nullptr, 0);
  EXPECT_VECTOR_NEAR(p, Vec(1e17, -1e17, 5), 0);
  OneWarp w(TRANSFORM_WARP);
  Scale_TPat(&w.pattern(), Vec(1e-5, 1e-5, 1e-5));
  // Scaling by 1e-5 multiplies the point by 1e5, so 1e13 would reach 1e18. The input was within
  // range, which means the limit has to be applied after the warps too.
  EXPECT_VECTOR_NEAR(w.at(Vec(1e13, -1e13, 1)), Vec(1e17, -1e17, 1e5), 1e-3);
}

TEST_F(Warps, NormalsGoThroughTheTransformWarps) {
  TPATTERN t = Pattern_Of(BOZO_PATTERN);
  Transform first, second;
  Scaling_Transform(&first, Vec(2, 1, 0.5));
  Rotation_Transform(&second, Vec(10, 70, -30));
  Transform_TPat(&t, &first);
  Warp* turb = Push_Warp(t, EXTRA_TURB_WARP);  // not a transform: normals pass it unchanged
  turb->Vals.Turb.turbulence = Vec(1, 1, 1);
  Transform_TPat(&t, &second);  // list: second, turbulence, first

  const Vector n = Vec(0.3, -0.5, 0.8);
  Vector expected = n;
  // Taken from the head of the list, as the warp walk does: second, then first. The scaling is
  // uneven, so the other order would give another normal.
  Inverse_Transform_Normal(expected, expected, &second);
  Inverse_Transform_Normal(expected, expected, &first);

  Vector kept;
  // The last argument set to 1 keeps the length that the transforms produce; 0 makes the result
  // unit length. The argument before it is the stop flag.
  Warp_Normal(kept, n, &t, 0, 1);
  EXPECT_VECTOR_NEAR(kept, expected, 1e-15);

  Vector unit_n, unit_expected, warped;
  VNormalize(unit_n, n);
  Warp_Normal(warped, n, &t, 0, 0);
  VNormalize(unit_expected, expected);
  EXPECT_VECTOR_NEAR(warped, unit_expected, 1e-15);
  EXPECT_NEAR(VLength(warped), 1.0, 1e-15);

  // Back out again undoes both transforms, the last applied first.
  Vector back;
  UnWarp_Normal(back, kept, &t, 0, 1);
  EXPECT_VECTOR_NEAR(back, n, 1e-14);
  // The original length was lost when the warped normal was made unit length, so only the
  // direction of n can be recovered.
  UnWarp_Normal(back, warped, &t, 0, 0);
  EXPECT_VECTOR_NEAR(back, unit_n, 1e-14);

  // With the stop flag only the warps up to the first reset_children count.
  Push_Warp(t, RESET_CHILDREN_WARP);
  Transform third;
  Scaling_Transform(&third, Vec(1, 3, 1));
  Transform_TPat(&t, &third);  // list: third, reset, second, turbulence, first
  Warp_Normal(kept, n, &t, 1, 1);
  Inverse_Transform_Normal(expected, n, &third);
  EXPECT_VECTOR_NEAR(kept, expected, 1e-15);
  UnWarp_Normal(back, kept, &t, 1, 1);
  EXPECT_VECTOR_NEAR(back, n, 1e-14);
  Destroy_TPat(&t);

  // Without warps a normal is only made unit length.
  const TPATTERN none = Pattern_Of(BOZO_PATTERN);
  Warp_Normal(warped, n, &none, 0, 0);
  EXPECT_VECTOR_NEAR(warped, unit_n, 1e-15);
  // A zero normal has no direction; it must stay zero and not turn into a division by its length.
  Warp_Normal(warped, Vec(0, 0, 0), &none, 0, 0);
  EXPECT_VECTOR_NEAR(warped, Vec(0, 0, 0), 0);
}

// However many warps a pattern has, leaving its frame takes little stack: a list of 200,000
// undoes its transforms on a thread of 256 KB, in the same order (last first) as one by one.
TEST_F(Warps, LongListsUndoTheirTransformsInOrderOnASmallStack) {
  TPATTERN t = Pattern_Of(BOZO_PATTERN);
  for (int i = 0; i < 100000; i++) {
    Transform r;
    // Two rotations about different axes take turns, because rotations about one axis could be
    // undone in any order with the same result.
    Rotation_Transform(&r, i % 2 ? Vec(7, 0, 0) : Vec(0, 11, 3));
    Transform_TPat(&t, &r);
    Push_Warp(t, EXTRA_TURB_WARP);  // so that the next rotation is a warp of its own
  }
  const Vector n = Vec(0.3, -0.5, 0.8);
  std::vector<const Warp*> list;
  for (const Warp* w = t.warps; w != nullptr; w = w->next) list.push_back(w);
  Vector expected = n;
  // The warps are linked from first to last only, so the list is gathered in a vector and walked
  // backwards to get the reference result. The turbulence warps are passed over, as they do not
  // act on normals.
  for (auto w = list.rbegin(); w != list.rend(); ++w)
    if ((*w)->kind == TRANSFORM_WARP) Transform_Normal(expected, expected, &(*w)->Vals.Trans);

  // Carries the input to the thread and the result back. It lives on this test's stack, which is
  // fine because the thread is joined before the test goes on.
  struct Job {
    const TPATTERN* pattern;
    Vector normal, result;
  } job{&t, n, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // 256 KB for 200,000 warps is little more than one byte each, so a walk that used a call level
  // per warp could not finish. pthreads is used directly because std::thread offers no way to set
  // the stack size.
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* data) -> void* {
                  auto* j = static_cast<Job*>(data);
                  UnWarp_Normal(j->result, j->normal, j->pattern, 0, 1);
                  return nullptr;
                },
                &job),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  // Compared exactly: the same transforms applied in the same order round the same way, so a
  // changed order or an added normalisation would show.
  EXPECT_EQ(job.result[X], expected[X]);
  EXPECT_EQ(job.result[Y], expected[Y]);
  EXPECT_EQ(job.result[Z], expected[Z]);
  Destroy_TPat(&t);
}

TEST_F(Warps, CopyGivesEveryWarpItsOwnData) {
  TPATTERN t = Pattern_Of(BOZO_PATTERN);
  for (int kind = CLASSIC_TURB_WARP; kind <= DISPLACE_WARP; kind++) {
    Warp* w = Push_Warp(t, kind);
    // Every other kind gets a transform, so the comparison below meets warps with one and warps
    // without. The shift equals the kind, which lets Matrix[3][0] tie each copied transform to its
    // own source.
    if (kind % 2 == 0) {
      w->warp_transform = Create_Transform();
      Translation_Transform(w->warp_transform, Vec(kind, 0, 0));
    }
  }
  Warp* d = t.warps;  // the displace warp, pushed last
  ASSERT_EQ(d->kind, DISPLACE_WARP);
  d->Vals.Displace.pigment->type = PLAIN_PATTERN;
  d->Vals.Displace.pigment->colour = C(0.5f, 0, 0);
  // A second layer behind the first, to check that the copy follows the pigment's own list and
  // does not share its tail.
  d->Vals.Displace.pigment->next = Make_Plain_Pigment(C(0, 1, 0));

  Warp* copy = Copy_Warps(t.warps);
  const Warp* a = t.warps;
  const Warp* b = copy;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    EXPECT_NE(a, b);
    EXPECT_EQ(a->kind, b->kind);
    if (a->warp_transform == nullptr) {
      EXPECT_EQ(b->warp_transform, nullptr);
    } else {
      ASSERT_NE(b->warp_transform, nullptr);
      EXPECT_NE(a->warp_transform, b->warp_transform);
      EXPECT_EQ(a->warp_transform->Matrix[3][0], b->warp_transform->Matrix[3][0]);
    }
  }
  // Both walks must end together; a pointer left over would mean that the lists differ in length.
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  ASSERT_NE(copy->Vals.Displace.pigment, d->Vals.Displace.pigment);
  EXPECT_NE(copy->Vals.Displace.pigment->next, d->Vals.Displace.pigment->next);
  EXPECT_EQ(Copy_Warps(nullptr), nullptr);

  // Both lists move points alike.
  TPATTERN c = Pattern_Of(BOZO_PATTERN);
  // The pattern takes over the copied list, so it is released by Destroy_TPat(&c) and must not
  // also be passed to Destroy_Warps.
  c.warps = copy;
  Vector pa, pb;
  Warp_Point(pa, Vec(0.3, 0.2, 0.1), &t, 0);
  Warp_Point(pb, Vec(0.3, 0.2, 0.1), &c, 0);
  EXPECT_VECTOR_NEAR(pa, pb, 0);
  Destroy_TPat(&t);
  Destroy_TPat(&c);
}

}  // namespace
