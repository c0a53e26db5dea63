// Height field: hits at the heights of the two-triangle rule along vertical, slanted and
// grazing rays, the block walk against one block, every cell's hits inside CSG, flat and
// smooth normals, the water level, inside tests, boxes, copies sharing their grid,
// transformations and a silhouette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/memory.h"
#include "core/statistics.h"
#include "image/image_reader.h"
#include "shape_checks.h"
#include "shapes/height_field.h"

namespace {

class HFieldTest : public ShapeTest {};

using Grid = std::vector<std::vector<int>>;  // grid[z][x], z = 0 is the image's last row

// A true-colour image holding the 16-bit heights (high byte red, low byte green), rows
// top first as the readers leave them.
Image* image_of(const Grid& g) {
  const int H = static_cast<int>(g.size()), W = static_cast<int>(g[0].size());
  Image* image = Create_Image();
  image->file_kind = IMAGE_PPM;
  Image_Set_Size(image, W, H);
  Image_Alloc_Colour_Rows(image, false, "test image");
  for (int z = 0; z < H; z++)
    for (int x = 0; x < W; x++) {
      const int y = H - 1 - z;
      image->rows[4 * y][x] = static_cast<unsigned char>(g[z][x] >> 8);
      image->rows[4 * y + 1][x] = static_cast<unsigned char>(g[z][x] & 0xFF);
    }
  return image;
}

struct Settings {
  bool hierarchy = true;
  int smooth = 0;
  double water = -1;  // fraction of the full height; below 0 none
};

// A height field as the statement leaves it.
HField* field_of(const Grid& g, Settings s = {}) {
  HField* f = Create_HField();
  Image* image = image_of(g);
  Size_HField(f, image->iwidth, image->iheight);
  if (!s.hierarchy) f->Flags &= ~HIERARCHY_FLAG;
  if (s.smooth != 0) {
    f->Flags |= SMOOTHED_FLAG;
    Set_HField_Smooth_Mode(f, s.smooth);
  }
  if (s.water >= 0) Set_HField_Water_Level(f, s.water);
  Compute_HField(f, image);
  Compute_HField_BBox(f);
  Destroy_Image(image);
  return f;
}

void destroy(SceneObject* o) { Destroy_Object_List(o); }

// The surface height (grid units) at grid point (px, pz) by the two-triangle rule.
double surface(const Grid& g, double px, double pz) {
  const int W = static_cast<int>(g[0].size()), H = static_cast<int>(g.size());
  const int x = std::min(static_cast<int>(px), W - 2), z = std::min(static_cast<int>(pz), H - 2);
  const double fx = px - x, fz = pz - z;
  const double h00 = g[z][x], h10 = g[z][x + 1], h01 = g[z + 1][x], h11 = g[z + 1][x + 1];
  if (fx + fz <= 1) return h00 + fx * (h10 - h00) + fz * (h01 - h00);
  return h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11);
}

// Object space is the unit cube over the grid.
double surface_at(const Grid& g, double u, double v) {
  return surface(g, u * (g[0].size() - 1), v * (g.size() - 1)) / 65536.0;
}

// Every crossing of the line o + t d (|d| = 1, object space) with the surface over the
// unit square, found by sampling and bisection, nearest first.
std::vector<double> crossings(const Grid& g, const Vector& o, const Vector& d, double t1) {
  std::vector<double> ts;
  auto f = [&](double t, bool& in) {
    const double u = o[X] + t * d[X], v = o[Z] + t * d[Z];
    in = u >= 0 && u <= 1 && v >= 0 && v <= 1;
    return in ? o[Y] + t * d[Y] - surface_at(g, u, v) : 0.0;
  };
  constexpr int N = 20000;
  bool in_a, in_b;
  double ta = 0, fa = f(0, in_a);
  for (int i = 1; i <= N; i++) {
    const double tb = t1 * i / N;
    const double fb = f(tb, in_b);
    if (in_a && in_b && ((fa > 0) != (fb > 0))) {
      double lo = ta, hi = tb;
      for (int k = 0; k < 60; k++) {
        const double mid = (lo + hi) / 2;
        bool in;
        ((f(mid, in) > 0) == (fa > 0) ? lo : hi) = mid;
      }
      ts.push_back((lo + hi) / 2);
    }
    ta = tb, fa = fb, in_a = in_b;
  }
  return ts;
}

// A hill with ridges, valleys and a steep step, 12 x 10 samples (3 x 2 blocks).
Grid terrain() {
  Grid g(10, std::vector<int>(12));
  for (int z = 0; z < 10; z++)
    for (int x = 0; x < 12; x++) {
      const double v = 30000 + 15000 * std::sin(x * 0.9) * std::cos(z * 0.7) + (x > 7 ? 12000 : 0);
      g[z][x] = static_cast<int>(v);
    }
  return g;
}

const Grid SMALL = {{0, 20000, 10000}, {40000, 65535, 30000}, {5000, 50000, 60000}};

std::vector<Ray> slanted_rays() {
  std::vector<Ray> rays;
  for (int i = 0; i < 80; i++) {
    const double a = i * 2.399963, e = 0.15 + 0.8 * std::fmod(i * 0.618034, 1.0);
    const Vector aim = Vec(0.5 + 0.45 * std::cos(i * 1.7), 0.4, 0.5 + 0.45 * std::sin(i * 1.3));
    const Vector d = Vec(std::cos(a) * std::cos(e), -std::sin(e), std::sin(a) * std::cos(e));
    Vector o;
    VAddScaled(o, aim, -3, d);
    rays.push_back(Make_Ray(o, d));
  }
  // Along the axes, through the diagonal of the cells, and through cell corners.
  rays.push_back(Make_Ray(Vec(-1, 0.9, 0.31), Vec(1, -0.3, 0)));
  rays.push_back(Make_Ray(Vec(0.37, 0.9, 2), Vec(0, -0.3, -1)));
  rays.push_back(Make_Ray(Vec(-1, 1.2, -1), Vec(1, -0.5, 1)));
  rays.push_back(Make_Ray(Vec(2, 1.2, -1), Vec(-1, -0.6, 1)));
  return rays;
}

TEST_F(HFieldTest, VerticalRaysMeetTheTriangleRule) {
  for (bool hierarchy : {true, false}) {
    const Grid g = terrain();
    HField* f = field_of(g, {hierarchy});
    struct Spot {
      double u, v;
    } spots[] = {{0.5, 0.5}, {0.03, 0.97}, {0.999, 0.001}, {0.3, 0.7}, {1.0 / 11 * 3.5, 1.0 / 9 * 2.5},
                 {0, 0},     {1, 1},       {0.25, 1},     {1.0 / 11 * 4.4, 1.0 / 9 * 5.6}};
    for (const Spot& s : spots) {
      SCOPED_TRACE(testing::Message() << s.u << "," << s.v << (hierarchy ? "" : " one block"));
      clear_stats(Stats);
      // On a cell's diagonal both triangles report the same point.
      const std::vector<double> down = Hit_Depths(f, Make_Ray(Vec(s.u, 2, s.v), Vec(0, -1, 0)));
      ASSERT_FALSE(down.empty());
      for (double depth : down) EXPECT_NEAR(depth, 2 - surface_at(g, s.u, s.v), 1e-9);
      EXPECT_EQ(Stats[Ray_HField_Cell_Tests], 1) << "a vertical ray tests one cell";
      EXPECT_EQ(Stats[Ray_HField_Tests_Succeeded], 1);
      const std::vector<double> up = Hit_Depths(f, Make_Ray(Vec(s.u, -1, s.v), Vec(0, 1, 0)));
      ASSERT_FALSE(up.empty());
      for (double depth : up) EXPECT_NEAR(depth, 1 + surface_at(g, s.u, s.v), 1e-9);
    }
    EXPECT_TRUE(All_Hits(f, Make_Ray(Vec(1.2, 2, 0.5), Vec(0, -1, 0))).empty());
    destroy(f);
  }
}

TEST_F(HFieldTest, SlantedRaysFindTheNearestCrossingWithOrWithoutBlocks) {
  const Grid g = terrain();
  HField* blocks = field_of(g);
  HField* single = field_of(g, {false});
  EXPECT_EQ(blocks->data->block_columns, 3);
  EXPECT_EQ(blocks->data->block_rows, 2);
  EXPECT_EQ(single->data->block_columns, 1);
  int met = 0;
  for (const Ray& ray : slanted_rays()) {
    const std::vector<double> expected = crossings(g, ray.Origin, ray.Direction, 8);
    for (HField* f : {blocks, single}) {
      SCOPED_TRACE(testing::Message() << ray.Origin[X] << "," << ray.Origin[Y] << "," << ray.Origin[Z]
                                      << (f == single ? " one block" : ""));
      const std::vector<double> depths = Hit_Depths(f, ray);
      if (expected.empty()) {
        EXPECT_TRUE(depths.empty());
        continue;
      }
      // A free-standing field stops at the first cell with a hit; both its triangles may
      // have one.
      ASSERT_FALSE(depths.empty());
      EXPECT_LE(depths.size(), 2u);
      EXPECT_NEAR(depths[0], expected[0], 1e-7);
      met++;
    }
  }
  EXPECT_GT(met, 100);
  destroy(blocks);
  destroy(single);
}

// Within a compound object the walk goes on and every crossing is reported.
TEST_F(HFieldTest, InsideCsgEveryCrossingIsReported) {
  const Grid g = terrain();
  for (bool hierarchy : {true, false}) {
    HField* f = field_of(g, {hierarchy});
    f->Type |= CHILD_OBJECT;
    int several = 0;
    for (const Ray& ray : slanted_rays()) {
      const std::vector<double> expected = crossings(g, ray.Origin, ray.Direction, 8);
      std::vector<double> depths = Hit_Depths(f, ray);
      // A hit on a block's edge may be reported by both blocks.
      depths.erase(std::unique(depths.begin(), depths.end(), [](double a, double b) { return b - a < 1e-9; }),
                   depths.end());
      ASSERT_EQ(depths.size(), expected.size());
      for (size_t i = 0; i < depths.size(); i++) EXPECT_NEAR(depths[i], expected[i], 1e-7);
      if (expected.size() > 1) several++;
    }
    EXPECT_GT(several, 5);
    destroy(f);
  }
}

// A ray inside the box but below every height, climbing so slowly that it leaves the first
// block still below them, goes on to meet the surface where it falls away.
TEST_F(HFieldTest, ARayClimbingFromBelowTheLowestHeightGoesOn) {
  Grid g(10, std::vector<int>(12, 30000));
  for (int z = 0; z < 10; z++)
    for (int x = 9; x < 12; x++) g[z][x] = 1000;
  for (bool hierarchy : {true, false}) {
    HField* f = field_of(g, {hierarchy});
    // Grid (0.5, 999.9995, 4.5), rising 0.0001 per column.
    const Ray ray = Make_Ray(Vec(0.5 / 11, 999.9995 / 65536, 0.5), Vec(1.0 / 11, 0.0001 / 65536, 0));
    const std::vector<double> expected = crossings(g, ray.Origin, ray.Direction, 2);
    ASSERT_EQ(expected.size(), 1u);
    const std::vector<double> depths = Hit_Depths(f, ray);
    ASSERT_FALSE(depths.empty());
    EXPECT_NEAR(depths[0], expected[0], 1e-7);
    destroy(f);
  }
}

TEST_F(HFieldTest, FlatNormalsFollowTheTriangleHit) {
  const Grid& g = SMALL;
  HField* f = field_of(g);
  // World normal of a grid-space normal n: the scaling (1/2, 1/65536, 1/2) turns it into
  // (2 n.x, 65536 n.y, 2 n.z).
  auto world = [](double nx, double nz) {
    Vector n = Vec(2 * nx, 65536, 2 * nz);
    VNormalize(n, n);
    return n;
  };
  struct Case {
    double gx, gz;  // grid place
    Vector normal;
  } cases[] = {
      {0.2, 0.3, world(0 - 20000, 0 - 40000)},          // lower triangle of cell (0, 0)
      {0.5, 0.5, world(0 - 20000, 0 - 40000)},          // on the diagonal: the lower one
      {0.8, 0.7, world(40000 - 65535, 20000 - 65535)},  // upper triangle of cell (0, 0)
      {1.9, 1.8, world(50000 - 60000, 30000 - 60000)},  // upper triangle of cell (1, 1)
  };
  for (const Case& c : cases) {
    const double u = c.gx / 2, v = c.gz / 2;
    std::vector<Intersection> hits = All_Hits(f, Make_Ray(Vec(u, 2, v), Vec(0, -1, 0)));
    ASSERT_FALSE(hits.empty());
    Expect_Vector_Near(Normal_Of(f, hits[0]), c.normal, 1e-12);
    // Without the cache of the intersection call: the same from the place alone.
    f->data->cache_count = 0;
    Expect_Vector_Near(Normal_Of(f, hits[0]), c.normal, 1e-12);
  }
  destroy(f);
}

// The vertex normal by the rule: the unit normals of the four triangles around the
// vertex that lie on the grid, turned upwards, summed and normalised (grid space).
Vector vertex_normal(const Grid& g, int c, int r) {
  const int W = static_cast<int>(g[0].size()), H = static_cast<int>(g.size());
  const int pairs[4][4] = {{c + 1, r, c, r + 1}, {c, r + 1, c - 1, r}, {c - 1, r, c, r - 1}, {c, r - 1, c + 1, r}};
  Vector sum = Vec(0, 0, 0);
  for (const auto& p : pairs) {
    if (p[0] < 0 || p[0] >= W || p[1] < 0 || p[1] >= H || p[2] < 0 || p[2] >= W || p[3] < 0 || p[3] >= H) continue;
    const Vector a = Vec(p[0] - c, g[p[1]][p[0]] - g[r][c], p[1] - r);
    const Vector b = Vec(p[2] - c, g[p[3]][p[2]] - g[r][c], p[3] - r);
    Vector n;
    VCross(n, a, b);
    VNormalize(n, n);
    if (n[Y] < 0) VScaleEq(n, -1);
    VAddEq(sum, n);
  }
  VNormalize(sum, sum);
  return sum;
}

Vector to_world(const Grid& g, const Vector& n) {
  Vector w = Vec(n[X] * (g[0].size() - 1), n[Y] * 65536, n[Z] * (g.size() - 1));
  VNormalize(w, w);
  return w;
}

Vector normal_at(HField* f, const Grid& g, double gx, double gz) {
  const double u = gx / (g[0].size() - 1), v = gz / (g.size() - 1);
  std::vector<Intersection> hits = All_Hits(f, Make_Ray(Vec(u, 2, v), Vec(0, -1, 0)));
  EXPECT_FALSE(hits.empty());
  if (hits.empty()) return Vec(0, 0, 0);
  return Normal_Of(f, hits[0]);
}

TEST_F(HFieldTest, SmoothNormalsMeetTheVertexNormalsAndBlendBetween) {
  // Gentle slopes, so that the 16-bit storage of the vertex normals loses little.
  Grid g(4, std::vector<int>(5));
  for (int z = 0; z < 4; z++)
    for (int x = 0; x < 5; x++) g[z][x] = 20000 + 3 * x * x - 2 * z * x + 4 * z;
  for (int mode : {1, 2, 3, 5, -1}) {
    SCOPED_TRACE(mode);
    HField* f = field_of(g, {true, mode});
    ASSERT_NE(f->data->vertex_normals, nullptr);
    EXPECT_EQ(f->data->normal_rows, 4);
    for (int z = 1; z < 3; z++)
      for (int x = 1; x < 4; x++) Expect_Vector_Near(normal_at(f, g, x, z), to_world(g, vertex_normal(g, x, z)), 2e-3);
    // Halfway along a cell edge every mode gives the mean of the two corners (the eased
    // weight of a half is a half).
    const Vector a = vertex_normal(g, 1, 1), b = vertex_normal(g, 2, 1);
    Vector mean;
    if (mode >= 2) {
      mean = Vec((a[X] / a[Y] + b[X] / b[Y]) / 2, 1, (a[Z] / a[Y] + b[Z] / b[Y]) / 2);
    } else {
      VAdd(mean, a, b);
    }
    Expect_Vector_Near(normal_at(f, g, 1.5, 1), to_world(g, mean), 2e-3);
    destroy(f);
  }
  // A flat field stays flat in every mode.
  const Grid flat(3, std::vector<int>(3, 30000));
  for (int mode : {1, 2, 3}) {
    HField* f = field_of(flat, {true, mode});
    Expect_Vector_Near(normal_at(f, flat, 0.3, 1.6), Vec(0, 1, 0), 1e-12);
    destroy(f);
  }
}

TEST_F(HFieldTest, SteepStepsKeepFiniteSmoothNormals) {
  const Grid g = {{0, 65535, 0}, {0, 65535, 0}, {65535, 0, 65535}};
  for (int mode : {1, 2}) {
    HField* f = field_of(g, {true, mode});
    for (double gx : {0.1, 0.5, 1.0, 1.7})
      for (double gz : {0.2, 1.0, 1.5}) {
        const Vector n = normal_at(f, g, gx, gz);
        EXPECT_TRUE(std::isfinite(n[X]) && std::isfinite(n[Y]) && std::isfinite(n[Z]));
        EXPECT_NEAR(VLength(n), 1, 1e-9);
      }
    destroy(f);
  }
}

TEST_F(HFieldTest, InsideIsBelowTheSurface) {
  const Grid& g = SMALL;
  HField* f = field_of(g);
  struct Spot {
    double u, v;
  } spots[] = {{0.1, 0.1}, {0.4, 0.3}, {0.6, 0.9}, {0.9, 0.6}, {0.5, 0.5}};
  for (const Spot& s : spots) {
    const double y = surface_at(g, s.u, s.v);
    EXPECT_TRUE(Inside_Object(Vec(s.u, y - 1e-6, s.v), f));
    EXPECT_FALSE(Inside_Object(Vec(s.u, y + 1e-6, s.v), f));
    EXPECT_TRUE(Inside_Object(Vec(s.u, -5, s.v), f)) << "below the floor, however far";
    Invert_Object(f);
    EXPECT_FALSE(Inside_Object(Vec(s.u, y - 1e-6, s.v), f));
    EXPECT_TRUE(Inside_Object(Vec(s.u, y + 1e-6, s.v), f));
    Invert_Object(f);
  }
  for (const Vector& p : {Vec(-0.01, 0, 0.5), Vec(1, 0, 0.5), Vec(0.5, 0, 1), Vec(0.5, 1.1, 0.5), Vec(NAN, 0, 0)})
    EXPECT_FALSE(Inside_Object(p, f));
  destroy(f);
}

TEST_F(HFieldTest, WaterLevelRaisesTheFloor) {
  // A pit in the middle of a raised field.
  Grid g(3, std::vector<int>(3, 40000));
  g[1][1] = 1000;
  HField* dry = field_of(g);
  HField* wet = field_of(g, {true, 0, 0.5});
  EXPECT_DOUBLE_EQ(dry->container->Corner1[Y], 1000 - 0.001);
  EXPECT_DOUBLE_EQ(wet->container->Corner1[Y], 32768 - 0.001);
  const Ray into_pit = Make_Ray(Vec(0.5, 2, 0.5), Vec(0, -1, 0));
  ASSERT_EQ(Hit_Depths(dry, into_pit).size(), 1u);
  EXPECT_NEAR(Hit_Depths(dry, into_pit)[0], 2 - 1000 / 65536.0, 1e-9);
  EXPECT_TRUE(Hit_Depths(wet, into_pit).empty()) << "the pit lies under the water";
  EXPECT_TRUE(Inside_Object(Vec(0.5, 0.45, 0.5), wet));
  EXPECT_FALSE(Inside_Object(Vec(0.5, 0.45, 0.5), dry));
  // The rim stays where it was.
  EXPECT_NEAR(Hit_Depths(wet, Make_Ray(Vec(0.05, 2, 0.05), Vec(0, -1, 0)))[0], 2 - 40000 / 65536.0, 1e-9);
  destroy(dry);
  destroy(wet);
  // A level at or above the top, or none at all, leaves a field with a sound box.
  for (double level : {1.0, 5.0, double(NAN), -3.0}) {
    SCOPED_TRACE(level);
    HField* f = field_of(g, {true, 0, 0});
    Set_HField_Water_Level(f, level);
    EXPECT_LE(f->container->Corner1[Y], f->container->Corner2[Y]);
    EXPECT_GT(f->BBox.Lengths[Y], 0);
    EXPECT_EQ(Hit_Depths(f, Make_Ray(Vec(0.05, 2, 0.05), Vec(0, -1, 0))).size(), 1u);
    destroy(f);
  }
}

TEST_F(HFieldTest, FlatFieldHasAThinBoxAndUpwardNormals) {
  const Grid flat(3, std::vector<int>(3, 32768));
  HField* f = field_of(flat);
  EXPECT_EQ(f->data->min_height, 32768);
  EXPECT_EQ(f->data->max_height, 32768);
  EXPECT_NEAR(f->container->Corner2[Y] - f->container->Corner1[Y], 0.002, 1e-9);
  Expect_Vector_Near(normal_at(f, flat, 0.7, 1.2), Vec(0, 1, 0), 1e-12);
  Expect_Vector_Near(Box_Lower(f->BBox), Vec(0, (32768 - 0.001) / 65536, 0), 1e-7);
  Expect_Vector_Near(Box_Upper(f->BBox), Vec(1, (32768 + 0.001) / 65536, 1), 1e-7);
  destroy(f);
}

TEST_F(HFieldTest, BoxHoldsEveryHit) {
  HField* f = field_of(terrain());
  Check_Box_Holds_Hits(f, Ray_Fan(Vec(0.5, 0.5, 0.5), 0.6, 200));
  Translate(f, Vec(3, -1, 2));
  Scale(f, Vec(10, 2, 10));
  Check_Box_Holds_Hits(f, Ray_Fan(Vec(35, -1, 25), 6, 200));
  destroy(f);
}

TEST_F(HFieldTest, TransformationsMoveTheHits) {
  Check_Hits_Move_With([] { return static_cast<SceneObject*>(field_of(terrain())); }, slanted_rays());
  Check_Hits_Move_With([] { return static_cast<SceneObject*>(field_of(terrain(), {true, 1})); }, slanted_rays(),
                       Normal_Check::SKIP_ON_SCALE);
}

TEST_F(HFieldTest, CopiesShareTheGridAndTheLastOneFreesIt) {
  HField* f = field_of(SMALL);
  auto* copy = static_cast<HField*>(Copy_Object(f));
  EXPECT_EQ(copy->data, f->data);
  EXPECT_EQ(f->data->users, 2);
  EXPECT_NE(copy->Trans, f->Trans);
  EXPECT_NE(copy->container, f->container);
  Translate(copy, Vec(0, 5, 0));
  const double y = surface_at(SMALL, 0.3, 0.3);
  // Just above the first one's surface; below the floor of the moved copy.
  EXPECT_FALSE(Inside_Object(Vec(0.3, y + 1e-6, 0.3), f));
  EXPECT_TRUE(Inside_Object(Vec(0.3, y + 1e-6, 0.3), copy));
  EXPECT_FALSE(Inside_Object(Vec(0.3, 5 + y + 1e-6, 0.3), copy));
  EXPECT_TRUE(Inside_Object(Vec(0.3, 5 + y - 1e-6, 0.3), copy));
  destroy(f);
  EXPECT_EQ(copy->data->users, 1);
  EXPECT_NEAR(Hit_Depths(copy, Make_Ray(Vec(0.3, 9, 0.3), Vec(0, -1, 0)))[0], 4 - y, 1e-9);
  destroy(copy);
  // "smooth" given to a copy of a flat field finds no vertex normals: the flat ones serve.
  HField* flat = field_of(SMALL);
  auto* smoothed = static_cast<HField*>(Copy_Object(flat));
  smoothed->Flags |= SMOOTHED_FLAG;
  Set_HField_Smooth_Mode(smoothed, 1);
  Expect_Vector_Near(normal_at(smoothed, SMALL, 0.2, 0.3), normal_at(flat, SMALL, 0.2, 0.3), 1e-12);
  destroy(flat);
  destroy(smoothed);
  // An empty record, as a failed statement may leave it, is released too.
  destroy(Create_HField());
}

TEST_F(HFieldTest, Silhouette) {
  // Standing up to face the camera: the outline is the field's edge, the top row's far
  // side follows the heights.
  const Grid g = {{10000, 30000, 50000}, {20000, 60000, 30000}, {0, 40000, 65535}};
  Check_Silhouette(
      "height field",
      [g] {
        HField* f = field_of(g);
        Translate(f, Vec(-0.5, 0, -0.5));
        Scale(f, Vec(6, 3, 4));
        Rotate(f, Vec(-90, 0, 0));
        Translate(f, Vec(0.3, -0.2, 10));
        return static_cast<SceneObject*>(f);
      },
      [g](const Vector& d) {
        // Field space from the world: u across, v up the picture, the height towards the
        // camera.  The solid is the square's column below the surface.
        return Line_Meets(
            [g](const Vector& p) {
              const double u = (p[X] - 0.3) / 6 + 0.5, v = (p[Y] + 0.2) / 4 + 0.5, h = (10 - p[Z]) / 3;
              const double out = std::max({-u, u - 1, -v, v - 1}) * 4;
              const double above = h - surface_at(g, std::clamp(u, 0.0, 1.0), std::clamp(v, 0.0, 1.0));
              return std::max(out, above * 3);
            },
            Vec(0, 0, 0), d, 5, 15, 2e-2);
      });
}

}  // namespace
