// The sphere sweep: a capsule and a tapered sweep checked against the union of their
// spheres computed directly; joint spheres and segments of every interpolation, the filter,
// inside, bounds, moves with and without a transform, copies, the statement and a render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/statistics.h"
#include "image_probe.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/random_streams.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "scene_host.h"
#include "shape_checks.h"
#include "shape_support.h"
#include "shapes/sphere_sweep.h"
#include "white_texture.h"

namespace {

// Sphere sweeps built in memory or parsed from statements are compared with values worked out
// apart from the sweep code. Lists of centres and radii feed make_sweep, which builds the object,
// and in_linear_union, the solid test that Boundary_Crossings turns into expected depths. The
// fixture tests shoot rays, ask for inside, move and copy the result, and the statement tests
// parse text. The last two tests go through a render. Sweeps passed to keep are left to the
// fixture, while a test destroys the others itself or hands them to the frame.
struct Ball {
  Vector c;
  double r;
};

// The order matters: the interpolation and the modeling spheres are the input from which
// Compute_Sphere_Sweep derives the segments and joint spheres, so they are filled in first. The
// bounding box follows once the path exists.
SphereSweep* make_sweep(int32_t interpolation, const std::vector<Ball>& balls) {
  SphereSweep* sweep = Create_Sphere_Sweep();
  sweep->interpolation = interpolation;
  sweep->num_modeling_spheres = static_cast<int>(balls.size());
  sweep->modeling_spheres = MEM_NEW_ARRAY(SweepSphere, balls.size(), "sphere sweep modeling spheres");
  for (size_t i = 0; i < balls.size(); i++) sweep->modeling_spheres[i] = SweepSphere{balls[i].c, balls[i].r};
  Compute_Sphere_Sweep(sweep);
  Compute_Sphere_Sweep_BBox(sweep);
  return sweep;
}

// Inside the union of the spheres of straight pieces between the balls: the least over
// t in [0, 1] of |p - Q(t)|^2 - R(t)^2 is not positive.
bool in_linear_union(const std::vector<Ball>& balls, const Vector& p) {
  // Works piece by piece between neighbours, so a list of fewer than two balls contains no point
  // at all.
  for (size_t i = 0; i + 1 < balls.size(); i++) {
    Vector q1, w;
    VSub(q1, balls[i + 1].c, balls[i].c);
    VSub(w, p, balls[i].c);
    const double r0 = balls[i].r, r1 = balls[i + 1].r - balls[i].r;
    // Expanding |w - t q1|^2 - (r0 + t r1)^2 gives a t^2 + b t + c. For the capsule below and p =
    // (2, 0, 1): a = 16, b = -16, c = 4, and at t = 1/2 the value is 4 - 8 + 4 = 0, a point
    // exactly on the surface.
    const double a = VDot(q1, q1) - r1 * r1, b = -2 * (VDot(w, q1) + r0 * r1), c = VDot(w, w) - r0 * r0;
    auto g = [&](double t) { return (a * t + b) * t + c; };
    double best = std::min(g(0), g(1));
    // Only an upward parabola has its least value at the vertex. With a <= 0 one end ball holds
    // the other and the least value is at an end, already taken above; the test also keeps a = 0
    // out of the division.
    if (a > 0) {
      const double t = -b / (2 * a);
      if (t > 0 && t < 1) best = std::min(best, g(t));
    }
    if (best <= 0) return true;
  }
  return false;
}

class SweepShape : public MadeObjectsTest {};

// The solid reaches from x = -1 to x = 5 and one unit to each side of the x axis; the depths
// expected of it below follow from that.
const std::vector<Ball> CAPSULE = {{Vec(0, 0, 0), 1}, {Vec(4, 0, 0), 1}};

TEST_F(SweepShape, CapsuleHitsAndNormals) {
  SphereSweep* sweep = keep(make_sweep(LINEAR_SPHERE_SWEEP, CAPSULE));
  // Across the middle: the envelope's single root is where A(t) = 0, met by its sphere.
  std::vector<Intersection> hits = All_Hits(sweep, Make_Ray(Vec(2, 0, -10), Vec(0, 0, 1)));
  // An assertion that stops the test, since the lines below index both hits. They also rely on the
  // nearer hit coming first.
  ASSERT_EQ(hits.size(), 2u);
  // From z = -10 the surface is met at z = -1 and z = 1, hence depths 9 and 11.
  EXPECT_NEAR(hits[0].Depth, 9, 1e-9);
  EXPECT_NEAR(hits[1].Depth, 11, 1e-9);
  Expect_Vector_Near(Normal_Of(sweep, hits[0]), Vec(0, 0, -1), 1e-9);
  Expect_Vector_Near(Normal_Of(sweep, hits[1]), Vec(0, 0, 1), 1e-9);
  // Along the axis: sphere hits at 9, 11, 13, 15 and disc hits at 10 and 14, filtered to
  // the entry and the exit.
  hits = All_Hits(sweep, Make_Ray(Vec(-10, 0, 0), Vec(1, 0, 0)));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].Depth, 9, 1e-9);
  EXPECT_NEAR(hits[1].Depth, 15, 1e-9);
  // Here the normals are read from the intersections themselves, so the two hits that survive the
  // filter must carry the outward normals of the end spheres.
  Expect_Vector_Near(hits[0].INormal, Vec(-1, 0, 0), 1e-9);
  Expect_Vector_Near(hits[1].INormal, Vec(1, 0, 0), 1e-9);
}

TEST_F(SweepShape, SweepsMeetRaysWhereTheUnionOfTheirSpheresDoes) {
  const std::vector<Ball> tapered = {{Vec(-2, 0, 0), 1.5}, {Vec(1, 0.5, 0), 0.8}, {Vec(3, -1, 0.5), 0.5}};
  // A Catmull-Rom path through equally spaced points on a line is the straight piece
  // between its second and third points.
  const std::vector<Ball> straight = {{Vec(0.5, 0, 0), 1}, {Vec(1.5, 0, 0), 1}};
  // The tangent at 0.5 is (1.5 - (-0.5)) / 2 = 1 and the one at 1.5 is the same, so the cubic
  // reduces to x = 0.5 + t.
  const std::vector<Ball> spline = {{Vec(-0.5, 0, 0), 1}, {Vec(0.5, 0, 0), 1}, {Vec(1.5, 0, 0), 1}, {Vec(2.5, 0, 0), 1}};
  // The path is what the sweep is built from and the balls are what the reference solid uses. They
  // differ only for Catmull-Rom, whose outer two points steer the curve without being swept.
  struct Case {
    const char* name;
    const std::vector<Ball>* balls;
    int32_t interpolation;
    const std::vector<Ball>* path;
  } cases[] = {{"capsule", &CAPSULE, LINEAR_SPHERE_SWEEP, &CAPSULE},
               {"tapered bend", &tapered, LINEAR_SPHERE_SWEEP, &tapered},
               {"straight catmull-rom", &straight, CATMULL_ROM_SPLINE_SPHERE_SWEEP, &spline}};
  // The fifth ray starts inside all three solids, so only its exit counts, and the last passes
  // above them all and must give no hits.
  const struct {
    Vector origin, direction;
  } probes[] = {
      {Vec(1, 0.3, -10), Vec(0, 0, 1)},    {Vec(-10, 0.2, 0.1), Vec(1, 0, 0)}, {Vec(-6, 4, 0.2), Vec(1, -0.7, 0.05)},
      {Vec(0.5, -6, 0.3), Vec(0, 1, 0)},   {Vec(2, 0.1, 0), Vec(0.3, 1, 0.2)}, {Vec(-8, 3, -5), Vec(1, -0.3, 0.6)},
      {Vec(-10, 5, 0), Vec(1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SphereSweep* sweep = keep(make_sweep(c.interpolation, *c.path));
    for (const auto& probe : probes) {
      SCOPED_TRACE(testing::Message() << probe.origin[X] << "," << probe.origin[Y] << "," << probe.origin[Z]);
      // The reference takes origin and direction back from the ray, so both sides measure depth
      // along the same vector.
      const Ray ray = Make_Ray(probe.origin, probe.direction);
      auto inside = [&](const Vector& p) { return in_linear_union(*c.balls, p); };
      Expect_Depths(Hit_Depths(sweep, ray), Boundary_Crossings(inside, ray.Origin, ray.Direction, 30, 1e-6), 1e-6);
    }
  }
}

TEST_F(SweepShape, ALongSweepKeepsEveryHitAlongItsAxis) {
  // Forty spheres along x: the ray along the axis meets 40 joint spheres and 39 segments.
  std::vector<Ball> balls;
  // Neighbours half a unit apart with radius 1 overlap heavily, so everything between the first
  // entry and the last exit is interior and must be filtered out.
  for (int i = 0; i < 40; i++) balls.push_back({Vec(0.5 * i, 0, 0), 1});
  SphereSweep* sweep = keep(make_sweep(LINEAR_SPHERE_SWEEP, balls));
  // The centres end at x = 19.5, so the solid spans -1 to 20.5: 9 and 30.5 away from x = -10, 19.5
  // and 41 away from x = 40.
  Expect_Depths(Hit_Depths(sweep, Make_Ray(Vec(-10, 0, 0), Vec(1, 0, 0))), {9, 30.5});
  Expect_Depths(Hit_Depths(sweep, Make_Ray(Vec(40, 0, 0), Vec(-1, 0, 0))), {19.5, 41});
}

TEST_F(SweepShape, SegmentsAndJointsOfEveryInterpolation) {
  const std::vector<Ball> four = {{Vec(0, 0, 0), 1}, {Vec(1, 1, 0), 2}, {Vec(2, 1, 0), 3}, {Vec(3, 0, 1), 4}};
  SphereSweep* linear = keep(make_sweep(LINEAR_SPHERE_SWEEP, {four[0], four[1], four[2]}));
  EXPECT_EQ(linear->num_segments, 2);
  ASSERT_EQ(linear->num_spheres, 3);
  for (int i = 0; i < 3; i++) {
    // The tolerance is zero because linear joints must equal the given balls exactly; the spline
    // joints below are computed and get a small allowance.
    Expect_Vector_Near(linear->spheres[i].center, four[i].c, 0);
    EXPECT_EQ(linear->spheres[i].radius, four[i].r);
  }
  SphereSweep* catmull = keep(make_sweep(CATMULL_ROM_SPLINE_SPHERE_SWEEP, four));
  // A spline segment takes four consecutive spheres, so n spheres give n - 3 segments, against n -
  // 1 for linear.
  EXPECT_EQ(catmull->num_segments, 1);
  ASSERT_EQ(catmull->num_spheres, 2);
  // Through the second and the third sphere.
  Expect_Vector_Near(catmull->spheres[0].center, four[1].c, 1e-12);
  Expect_Vector_Near(catmull->spheres[1].center, four[2].c, 1e-12);
  EXPECT_NEAR(catmull->spheres[1].radius, 3, 1e-12);
  // A B-spline starts at (M0 + 4 M1 + M2) / 6.
  SphereSweep* b = keep(make_sweep(B_SPLINE_SPHERE_SWEEP, four));
  // In x (0 + 4 + 2) / 6 = 1 and in y (0 + 4 + 1) / 6 = 5/6. The radius is blended in the same
  // way: (1 + 8 + 3) / 6 = 2.
  Expect_Vector_Near(b->spheres[0].center, Vec(1, 5 / 6.0, 0), 1e-12);
  EXPECT_NEAR(b->spheres[0].radius, 2, 1e-12);
  const SweepSegment& s = b->segments[0];
  EXPECT_EQ(s.num_coefs, 4);
  // The end derivative is the sum of k Q_k.
  Vector sum{{0, 0, 0}};
  // For a centre Q_0 + Q_1 t + Q_2 t^2 + Q_3 t^3 the powers of t are all 1 at the end, leaving the
  // weights 1, 2 and 3; the constant Q_0 drops out, so the loop starts at 1.
  for (int k = 1; k < 4; k++) VAddScaled(sum, sum, k, s.center_coef[k]);
  Expect_Vector_Near(s.center_deriv_end, sum, 1e-12);
  // The Catmull-Rom path passes between its second and third spheres.
  EXPECT_FALSE(Hit_Depths(catmull, Make_Ray(Vec(1.5, 1, -20), Vec(0, 0, 1))).empty());
}

TEST_F(SweepShape, BoundsHoldTheWholePath) {
  SphereSweep* capsule = keep(make_sweep(LINEAR_SPHERE_SWEEP, CAPSULE));
  Expect_Vector_Near(Box_Lower(capsule->BBox), Vec(-1, -1, -1), 1e-6);
  Expect_Vector_Near(Box_Upper(capsule->BBox), Vec(5, 1, 1), 1e-6);
  // The middle piece of this Catmull-Rom path rises to y = 112.5.
  SphereSweep* arch = keep(make_sweep(CATMULL_ROM_SPLINE_SPHERE_SWEEP, {{Vec(0, 0, 0), 1},
                                                                         {Vec(0, 100, 0), 1},
                                                                         {Vec(100, 100, 0), 1},
                                                                         {Vec(100, 0, 0), 1}}));
  // Halfway along, the weights are -1/16, 9/16, 9/16, -1/16, which give x = 50 and y = 112.5, and
  // the radius adds 1. The given spheres reach only y = 101, so a box around them alone would cut
  // off the top.
  EXPECT_TRUE(Box_Holds(arch->BBox, Vec(50, 113.5, 0)));
  EXPECT_FALSE(Hit_Depths(arch, Make_Ray(Vec(50, 112.5, -10), Vec(0, 0, 1))).empty());
}

TEST_F(SweepShape, InsideIsInsideSomeSphereOfThePath) {
  // Each centre lies inside the other ball, so the end spheres alone nearly fill this solid,
  // unlike the capsule, whose middle belongs to neither end sphere.
  SphereSweep* fat = keep(make_sweep(LINEAR_SPHERE_SWEEP, {{Vec(0, 0, 0), 1}, {Vec(0.5, 0, 0), 1}}));
  SphereSweep* capsule = keep(make_sweep(LINEAR_SPHERE_SWEEP, CAPSULE));
  struct Case {
    SphereSweep* sweep;
    Vector p;
    bool inside;
  } cases[] = {
      {fat, Vec(0.25, 0, 0), true},    {fat, Vec(-0.9, 0, 0), true},  {fat, Vec(1.6, 0, 0), false},
      {capsule, Vec(2, 0.9, 0), true}, {capsule, Vec(2, 1.1, 0), false}, {capsule, Vec(4.9, 0, 0), true},
      {capsule, Vec(5.1, 0, 0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Inside_Object(c.p, c.sweep) != 0, c.inside) << c.p[X] << "," << c.p[Y];
  // Inverting changes the shared capsule in place, so it has to come after the table above.
  Invert_Object(capsule);
  EXPECT_FALSE(Inside_Object(Vec(2, 0, 0), capsule));
}

TEST_F(SweepShape, MovesWithoutATransformRebuildTheSpheres) {
  SphereSweep* sweep = keep(make_sweep(LINEAR_SPHERE_SWEEP, CAPSULE));
  Translate(sweep, Vec(1, 2, 3));
  Rotate(sweep, Vec(0, 0, 90));  // x goes to y
  Scale(sweep, Vec(-2, -2, -2));
  // Moves, rotations and equal scaling keep spheres round, so they are applied to the spheres
  // themselves and no transform is needed.
  EXPECT_EQ(sweep->Trans, nullptr);
  // (0,0,0) and (4,0,0) moved to (1,2,3) and (5,2,3), turned to (-2,1,3) and (-2,5,3).
  Expect_Vector_Near(sweep->modeling_spheres[0].center, Vec(4, -2, -6), 1e-9);
  Expect_Vector_Near(sweep->modeling_spheres[1].center, Vec(4, -10, -6), 1e-9);
  // The factor is -2, but the radius must grow by its size and stay positive.
  EXPECT_EQ(sweep->modeling_spheres[0].radius, 2);
  Expect_Vector_Near(sweep->spheres[1].center, Vec(4, -10, -6), 1e-9);
  Expect_Vector_Near(Box_Lower(sweep->BBox), Vec(2, -12, -8), 1e-5);
  // A non-uniform scale gives it a transform and leaves the spheres as they are.
  Scale(sweep, Vec(1, 1, 2));
  ASSERT_NE(sweep->Trans, nullptr);
  Expect_Vector_Near(sweep->modeling_spheres[0].center, Vec(4, -2, -6), 1e-9);
  Expect_Vector_Near(Box_Lower(sweep->BBox), Vec(2, -12, -16), 1e-5);
  // The capsule of radius 2 along y at x = 4, z = -12, stretched to depth 4 in z.
  std::vector<Intersection> hits = All_Hits(sweep, Make_Ray(Vec(4, -6, 0), Vec(0, 0, -1)));
  // The z scale doubles the centre from -6 to -12 and the half depth from 2 to 4, so from z = 0
  // the surface is met at -8 and -16.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].Depth, 8, 1e-9);
  EXPECT_NEAR(hits[1].Depth, 16, 1e-9);
  Expect_Vector_Near(hits[0].INormal, Vec(0, 0, 1), 1e-9);
  Translate(sweep, Vec(0, 0, 12));
  // Once a transform exists, later moves go into it too. The spheres stay put while the solid now
  // spans z = -4 to 4, which puts 4.5 outside.
  Expect_Vector_Near(sweep->modeling_spheres[0].center, Vec(4, -2, -6), 1e-9);
  EXPECT_TRUE(Inside_Object(Vec(4, -6, 0), sweep));
  EXPECT_FALSE(Inside_Object(Vec(4, -6, 4.5), sweep));
}

TEST_F(SweepShape, CopiesOwnTheirSpheres) {
  SphereSweep* sweep = make_sweep(LINEAR_SPHERE_SWEEP, CAPSULE);
  sweep->depth_tolerance = 0.5;
  // The uneven scale gives the original a transform, so the copy has one to duplicate as well.
  Scale(sweep, Vec(1, 2, 1));
  auto* copy = keep(static_cast<SphereSweep*>(Copy_Object(sweep)));
  EXPECT_NE(copy->modeling_spheres, sweep->modeling_spheres);
  EXPECT_NE(copy->segments, sweep->segments);
  EXPECT_NE(copy->Trans, sweep->Trans);
  EXPECT_EQ(copy->depth_tolerance, 0.5);
  // The original goes before the copy is traced, so a shared array or transform would show up
  // here. Doubled in y, the capsule spans -2 to 2, hence 8 and 12 from y = -10.
  Destroy_Object_List(sweep);
  Expect_Depths(Hit_Depths(copy, Make_Ray(Vec(2, -10, 0), Vec(0, 1, 0))), {8, 12});
}

TEST_F(SweepShape, DepthToleranceAndStatistics) {
  SphereSweep* sweep = keep(make_sweep(LINEAR_SPHERE_SWEEP, CAPSULE));
  clear_stats(Stats);
  const Ray ray = Make_Ray(Vec(2, 0, -3), Vec(0, 0, 1));
  Expect_Depths(Hit_Depths(sweep, ray), {2, 4});
  // Hits nearer than the tolerance are dropped: 2 goes and 4 stays.
  sweep->depth_tolerance = 3;
  Expect_Depths(Hit_Depths(sweep, ray), {4});
  EXPECT_TRUE(Hit_Depths(sweep, Make_Ray(Vec(2, 0, -3), Vec(0, 0, -1))).empty());
  EXPECT_EQ(Stats[Ray_Sphere_Sweep_Tests], 3);
  // A success is counted per ray, not per hit: the first ray has two hits, the second one and the
  // third none.
  EXPECT_EQ(Stats[Ray_Sphere_Sweep_Tests_Succeeded], 2);
}

// ---------------------------------------------------------------------------------------
// The statement.

class SweepStatement : public StatementTest {};

TEST_F(SweepStatement, ReadsInterpolationSpheresAndTolerance) {
  struct Case {
    const char* text;
    int32_t interpolation;
    int spheres, segments;
    // Where the text names no tolerance, the expected value is the default of 1e-6.
    double tolerance;
  } cases[] = {
      {"sphere_sweep { linear_sphere_sweep, 2, <0,0,0>, 1, <4,0,0>, 1 }", LINEAR_SPHERE_SWEEP, 2, 1, 1e-6},
      {"sphere_sweep { linear_sphere_sweep 3 <0,0,0> 1 <4,0,0> 1 <4,4,0> 0.5 sphere_sweep_depth_tolerance 5 }",
       LINEAR_SPHERE_SWEEP, 3, 2, 5},
      {"sphere_sweep { catmull_rom_spline_sphere_sweep 4, <0,0,0>,1, <1,0,0>,1, <2,1,0>,1, <3,1,0>,1 }",
       CATMULL_ROM_SPLINE_SPHERE_SWEEP, 4, 1, 1e-6},
      {"sphere_sweep { b_spline_sphere_sweep 5, <0,0,0>,1, <1,0,0>,1, <2,1,0>,1, <3,1,0>,1, <4,0,0>,1 }",
       B_SPLINE_SPHERE_SWEEP, 5, 2, 1e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* sweep = static_cast<SphereSweep*>(parse(c.text));
    ASSERT_NE(sweep, nullptr);
    EXPECT_EQ(sweep->Methods, &Sphere_Sweep_Methods);
    EXPECT_EQ(sweep->interpolation, c.interpolation);
    EXPECT_EQ(sweep->num_modeling_spheres, c.spheres);
    EXPECT_EQ(sweep->num_segments, c.segments);
    // One joint sphere starts each segment and one more ends the last. Five B-spline spheres give
    // 2 segments and 3 joints, so this count differs from the number of modeling spheres.
    EXPECT_EQ(sweep->num_spheres, c.segments + 1);
    EXPECT_EQ(sweep->depth_tolerance, c.tolerance);
    Destroy_Object_List(sweep);
  }
}

// The texts with counts 0 and -2 list no spheres, so the count has to be refused before any sphere
// is read.
TEST_F(SweepStatement, BadInterpolationAndTooFewSpheresAreFatal) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"sphere_sweep { 2, <0,0,0>, 1, <1,0,0>, 1 }", "Invalid type of interpolation."},
      {"sphere_sweep { linear_sphere_sweep 1, <0,0,0>, 1 }", "A linear sphere sweep must have at least two spheres."},
      {"sphere_sweep { linear_sphere_sweep 0 }", "A linear sphere sweep must have at least two spheres."},
      {"sphere_sweep { b_spline_sphere_sweep 3, <0,0,0>,1, <1,0,0>,1, <2,0,0>,1 }",
       "A spline sphere sweep must have at least four spheres."},
      {"sphere_sweep { catmull_rom_spline_sphere_sweep -2 }", "A spline sphere sweep must have at least four spheres."},
  };
  for (const Case& c : cases) expect_fatal(c.text, c.message);
}

// ---------------------------------------------------------------------------------------
// A render: the default camera at the origin looks along +z.

constexpr int SIZE = 48;

// Run as a callback that fills the frame. The sweep is not passed to keep, because it now belongs
// to the frame's object list.
void place_sweep() {
  Frame.objects = make_sweep(LINEAR_SPHERE_SWEEP, {{Vec(-2, 0.3, 10), 1}, {Vec(2, -0.4, 10), 1}});
  Give_White_Textures(Frame.objects);
}

TEST(SweepRender, SilhouetteIsTheCapsule) {
  const Vector a = Vec(-2, 0.3, 10), b = Vec(2, -0.4, 10);
  Check_Placed_Silhouette(place_sweep, SIZE, [&](const Vector& d) {
    // The least distance between the ray and the capsule's axis segment.
    double least = 1e30;
    // The axis is about 4.06 long, so the samples lie some 0.002 apart, far finer than the 0.02
    // margin used below.
    for (int k = 0; k <= 2000; k++) {
      Vector q;
      VLinComb2(q, 1 - k / 2000.0, a, k / 2000.0, b);
      // The dot product is the distance along the ray only if d has unit length. Clamping at 0
      // keeps the nearest point from falling behind the camera.
      const double s = std::max(0.0, VDot(q, d));
      Vector off;
      VAddScaled(off, q, -s, d);
      least = std::min(least, VLength(off));
    }
    // Distances between 0.98 and 1.02 are too close to the outline to decide, so such pixels are
    // not judged as hit or miss.
    if (std::fabs(least - 1) < 0.02) return EDGE;
    const bool expect = least < 1;
    return expect ? HIT : MISS;
  });
}

// ---------------------------------------------------------------------------------------
// A scene file: a declared shape placed twice through object statements, seen by an
// orthographic camera whose pixel (x, y) looks along +z from (x / 4 - 2, (15 - y) / 4 - 2).

TEST(SweepScene, DeclaredShapeIsPlacedTwice) {
  // The axis runs along z, the viewing direction, so the capsule is seen end on as a disc of
  // radius 0.5, about four pixels across. The text stops before its closing brace, leaving the
  // helper to finish the statement.
  Check_Declared_Shape_Placed_Twice("sphere_sweep { linear_sphere_sweep 2, <0,0,0>, 0.5, <0,0,1>, 0.5");
}

}  // namespace
