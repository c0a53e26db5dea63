// The radiosity sample cache: octree cells, reuse weights, the direction table and the
// cache file reader, checked against the rules they follow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/memory.h"
#include "core/options.h"
#include "scene_host.h"
#include "shading/radiosity.h"
#include "shading/radiosity_cache.h"
#include "shading/trace_services.h"

namespace {

class RadiosityCache : public ::testing::Test {
 protected:
  void SetUp() override {
    Options.Radiosity = RadiositySettings{};
    RadiosityTraceLevel = 1;
    RadiosityPretraceFlag = 0;
    RadiosityPretraceDone = 0;
    RadiosityFrameErrorBound = 1.8;
  }
  void TearDown() override {
    Free_Octree(&RadiosityOctreeRoot);
    Options.Radiosity = RadiositySettings{};
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
};

OctreeBlock* sample(double x, double y, double z, float light, float harmonic, int level = 1) {
  auto* b = static_cast<OctreeBlock*>(MEM_CALLOC(1, sizeof(OctreeBlock), "octree block"));
  Make_Vector(b->Point, x, y, z);
  Make_Vector(b->S_Normal, 0, 0, 1);
  Make_Vector(b->To_Nearest_Surface, 0, 0, 1);
  b->Illuminance[0] = b->Illuminance[1] = b->Illuminance[2] = light;
  b->Harmonic_Mean_Distance = harmonic;
  b->Nearest_Distance = harmonic;
  b->Bounce_Depth = static_cast<short>(level);
  return b;
}

void insert(OctreeBlock* b) {
  OctreeId id;
  Octree_Sample_Node_Id(b->Point, RadiosityFrameErrorBound * b->Harmonic_Mean_Distance, id);
  Octree_Insert(&RadiosityOctreeRoot, b, id);
}

int count_near(const Vector& p, int level) {
  int n = 0;
  Octree_Visit_Near(RadiosityOctreeRoot, p, level, [](OctreeBlock*, void* d) { ++*static_cast<int*>(d); return 1; },
                    &n);
  return n;
}

TEST_F(RadiosityCache, SampleCellHoldsTheWholeRadiusBox) {
  struct Case {
    double x, y, z, r;
  };
  const Case cases[] = {{0, 0, 0, 1}, {0.999, 0.999, 0.999, 0.01}, {-3.25, 17, -1e4, 0.3}, {1e5, -1e5, 2, 250}};
  for (const Case& c : cases) {
    Vector p, lo, hi;
    Make_Vector(p, c.x, c.y, c.z);
    Make_Vector(lo, c.x - c.r, c.y - c.r, c.z - c.r);
    Make_Vector(hi, c.x + c.r, c.y + c.r, c.z + c.r);
    OctreeId id;
    Octree_Sample_Node_Id(p, c.r, id);
    EXPECT_TRUE(octree_node_covers(lo, id) && octree_node_covers(hi, id)) << c.x << " " << c.r;
    // The cell is about as large as the box.
    const double edge = octree_cell_edge(id.Size);
    EXPECT_LE(edge, 16.0 * c.r) << c.x;
    EXPECT_GE(edge * 2.0, c.r) << c.x;
  }
}

TEST_F(RadiosityCache, ParentOfNegativeCoordinatesRoundsDown) {
  OctreeId id{-3, -1, 5, 120};
  octree_parent_id(id);
  EXPECT_EQ(id.x, -2);
  EXPECT_EQ(id.y, -1);
  EXPECT_EQ(id.z, 2);
  EXPECT_EQ(id.Size, 121);
}

TEST_F(RadiosityCache, InsertFarAwayGrowsTheRootAndKeepsBothReachable) {
  insert(sample(0, 0, 0, 0.5f, 0.1f));
  const int first_size = RadiosityOctreeRoot->Id.Size;
  insert(sample(5000, -7000, 30, 0.5f, 0.1f));
  EXPECT_GT(RadiosityOctreeRoot->Id.Size, first_size);
  Vector a, b, far;
  Make_Vector(a, 0, 0, 0);
  Make_Vector(b, 5000, -7000, 30);
  Make_Vector(far, 2500, -3500, 15);
  EXPECT_EQ(count_near(a, 1), 1);
  EXPECT_EQ(count_near(b, 1), 1);
  EXPECT_EQ(count_near(far, 1), 0);
  EXPECT_EQ(count_near(a, 2), 0);  // other bounce levels are not visited
  int all = 0;
  Octree_Visit_All(RadiosityOctreeRoot, [](OctreeBlock*, void* d) { ++*static_cast<int*>(d); return 1; }, &all);
  EXPECT_EQ(all, 2);
}

// The weight of a sample seen from the origin with normal +z, by the reuse rule.
double reuse_weight(const OctreeBlock& s, double e) {
  const double d = VLength(s.Point);
  const double eps = d / s.Harmonic_Mean_Distance + 2.0 * std::sqrt(std::fabs(1.0 - s.S_Normal[Z]));
  return eps < e ? std::pow(1.0 - eps / e, 0.25) : 0.0;
}

TEST_F(RadiosityCache, ReuseTakesTheWeightedMeanOfTheUsableSamples) {
  RadiositySettings& rs = Options.Radiosity;
  rs.Nearest_Count = 2;
  OctreeBlock* a = sample(0.2, 0, 0, 0.2f, 1.0f);
  OctreeBlock* b = sample(-0.5, 0, 0, 0.8f, 1.0f);
  OctreeBlock* tilted = sample(0.1, 0, 0, 1.0f, 1.0f);
  Make_Vector(tilted->S_Normal, 0, std::sin(1.5), std::cos(1.5));  // too large a normal error
  OctreeBlock* in_front = sample(0, 0, 0.3, 1.0f, 1.0f);            // above the point
  OctreeBlock* deeper = sample(0.1, 0, 0, 1.0f, 1.0f, 2);           // another bounce level
  for (OctreeBlock* s : {a, b, tilted, in_front, deeper}) insert(s);
  const double wa = reuse_weight(*a, 1.8), wb = reuse_weight(*b, 1.8);
  ASSERT_GT(wa, 0.0);
  ASSERT_EQ(reuse_weight(*tilted, 1.8), 0.0);
  const double want = (wa * 0.2 + wb * 0.8) / (wa + wb);

  Vector p, n;
  Make_Vector(p, 0, 0, 0);
  Make_Vector(n, 0, 0, 1);
  float ambient[3] = {1, 1, 1};
  const long reused = RadiosityReuseCount;
  EXPECT_EQ(Radiosity_Ambient(p, n, n, ambient, 1.0), 0);
  EXPECT_EQ(RadiosityReuseCount, reused + 1);
  for (float c : ambient) EXPECT_NEAR(c, want, 1e-6);

  // Brightness scales, a gray threshold of 1 makes the three channels their mean.
  a->Illuminance[0] = 0.9f;
  rs.Brightness = 0.5;
  rs.Gray_Threshold = 1.0;
  Radiosity_Ambient(p, n, n, ambient, 1.0);
  const double red = (wa * 0.9 + wb * 0.8) / (wa + wb);
  const double grey = (red + 2.0 * want) / 3.0;
  for (float c : ambient) EXPECT_NEAR(c, 0.5 * grey, 1e-6);
}

TEST_F(RadiosityCache, GradientsMoveTheReusedValueAndAreClamped) {
  Options.Radiosity.Nearest_Count = 1;
  OctreeBlock* s = sample(0.25, 0, 0, 0.5f, 1.0f);
  s->dx[0] = 1.0f;   // red falls by 0.25 at the origin
  s->dx[1] = -4.0f;  // green would pass 1
  insert(s);
  Vector p, n;
  Make_Vector(p, 0, 0, 0);
  Make_Vector(n, 0, 0, 1);
  float ambient[3];
  Radiosity_Ambient(p, n, n, ambient, 1.0);
  EXPECT_NEAR(ambient[0], 0.25, 1e-6);
  EXPECT_NEAR(ambient[1], 1.0, 1e-6);
  EXPECT_NEAR(ambient[2], 0.5, 1e-6);
}

TEST_F(RadiosityCache, FaintRaysAcceptLargerErrors) {
  // Error 1.9 at d = 1.9 h: above the bound 1.8, below 1.8 + (0.25 - 0.05).
  Options.Radiosity.Nearest_Count = 1;
  Options.Radiosity.Always_Sample = 0;
  insert(sample(1.9, 0, 0, 0.4f, 1.0f));
  Vector p, n;
  Make_Vector(p, 0, 0, 0);
  Make_Vector(n, 0, 0, 1);
  float ambient[3] = {0, 0, 0};
  Radiosity_Ambient(p, n, n, ambient, 0.05);
  EXPECT_NEAR(ambient[0], 0.4, 1e-6);
  EXPECT_DOUBLE_EQ(Options.Radiosity.Error_Bound, 1.8);  // raised for that lookup only
}

TEST(RadiosityDirections, TableSpreadsOverTheHemisphere) {
  const unsigned char first[6][3] = {{250, 127, 71}, {116, 109, 251}, {146, 45, 191},
                                     {110, 249, 71}, {196, 182, 186}, {178, 16, 71}};
  for (int k = 0; k < 6; k++)
    for (int j = 0; j < 3; j++) EXPECT_EQ(Radiosity_Direction_Entry(k)[j], first[k][j]);
  double mean_z = 0.0, mean_x = 0.0, mean_y = 0.0, lowest = 1.0;
  for (int k = 0; k < RADIOSITY_DIRECTION_COUNT; k++) {
    Vector d;
    Unpack_Sample_Direction(Radiosity_Direction_Entry(k), d);
    EXPECT_NEAR(VLength(d), 1.0, 1e-12);
    lowest = std::min(lowest, d[Z]);
    mean_x += d[X];
    mean_y += d[Y];
    mean_z += d[Z];
  }
  mean_x /= RADIOSITY_DIRECTION_COUNT;
  mean_y /= RADIOSITY_DIRECTION_COUNT;
  mean_z /= RADIOSITY_DIRECTION_COUNT;
  EXPECT_GT(lowest, 0.11);
  EXPECT_NEAR(mean_z, 2.0 / 3.0, 0.03);
  EXPECT_NEAR(mean_x, 0.0, 0.02);
  EXPECT_NEAR(mean_y, 0.0, 0.02);
  // Any run of 35 consecutive entries (one gather) also spreads around the pole.
  double x = 0, y = 0;
  for (int k = 100; k < 135; k++) {
    Vector d;
    Unpack_Sample_Direction(Radiosity_Direction_Entry(k), d);
    x += d[X];
    y += d[Y];
  }
  EXPECT_LT(std::hypot(x, y) / 35.0, 0.1);
}

// Reads cache text through a real file.
int read_text(const ScopedTempDir& dir, const std::string& text) {
  const std::string path = dir.write("cache.rca", text).string();
  FILE* f = std::fopen(path.c_str(), "rb");
  const int ok = Read_Radiosity_Cache(f);
  std::fclose(f);
  return ok;
}

int sample_count() {
  int n = 0;
  Octree_Visit_All(RadiosityOctreeRoot, [](OctreeBlock*, void* d) { ++*static_cast<int*>(d); return 1; }, &n);
  return n;
}

TEST_F(RadiosityCache, WrittenSamplesReadBack) {
  ScopedTempDir dir;
  OctreeBlock* s = sample(1.5, -2.25, 3, 0.25f, 0.75f);
  Make_Vector(s->To_Nearest_Surface, 1, 0, 0);
  s->Nearest_Distance = 0.5f;
  insert(s);
  insert(sample(0, 0, 0, 0.5f, 1.0f, 2));  // deeper samples are not written
  const std::string path = (dir.path() / "out.rca").string();
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_EQ(Write_Radiosity_Cache(RadiosityOctreeRoot, f), 1);
  std::fclose(f);
  EXPECT_EQ(dir.read("out.rca"), "C1\t1.5\t-2.25\t3\t7f7ffe\t0.2500\t0.2500\t0.2500\t0.75\t0.5\tfe7f7f\n");
  Free_Octree(&RadiosityOctreeRoot);

  ASSERT_EQ(read_text(dir, dir.read("out.rca") + "B0.75\nP\n"), 1);
  EXPECT_EQ(sample_count(), 1);
  EXPECT_EQ(RadiosityPretraceDone, 1);
  EXPECT_DOUBLE_EQ(Options.Radiosity.Brightness, 0.75);
  const OctreeBlock* r = RadiosityOctreeRoot->Values;
  for (OctreeNode* node = RadiosityOctreeRoot; r == nullptr;) {
    OctreeNode* next = nullptr;
    for (OctreeNode* k : node->Kids)
      if (k != nullptr) next = k;
    node = next;
    r = node->Values;
  }
  EXPECT_DOUBLE_EQ(r->Point[Y], -2.25);
  EXPECT_NEAR(r->S_Normal[Z], 1.0, 1e-12);
  EXPECT_NEAR(r->To_Nearest_Surface[X], 1.0, 1e-12);
  EXPECT_FLOAT_EQ(r->Illuminance[1], 0.25f);
  EXPECT_EQ(r->dx[0], 0.0f);
}

TEST_F(RadiosityCache, BadLinesAreSkippedAndBrokenFilesStop) {
  ScopedTempDir dir;
  struct Case {
    std::string text;
    int result, samples;
  };
  const Case cases[] = {
      // Too few fields, a zero or non-finite radius, non-finite points: skipped.
      {"C1\t0\t0\t0\t7f7ffe\t0.5\n", 1, 0},
      {"C1\t0\t0\t0\t7f7ffe\t0.5\t0.5\t0.5\t0\t0\t7f7ffe\n", 1, 0},
      {"C1\tnan\t0\t0\t7f7ffe\t0.5\t0.5\t0.5\t1\t1\t7f7ffe\nC1\t0\t0\t0\t7f7ffe\t0.5\t0.5\t0.5\tinf\t1\t7f7ffe\n", 1, 0},
      {"junk\nC1\t0\t0\t0\t7f7ffe\t0.5\t0.5\t0.5\t1\t1\t7f7ffe\n", 1, 1},
      // A radius that reaches past the cells below the origin: skipped (with the samples
      // before it, it would have made the tree grow for ever).
      {"C1\t0\t0\t0\t7f7ffe\t0.5\t0.5\t0.5\t1\t1\t7f7ffe\nC1\t0\t0\t0\t7f7ffe\t0.5\t0.5\t0.5\t1e30\t1\t7f7ffe\n",
       1, 1},
      // Overlong words and lines are cut, never overflow.
      {std::string("C1 0 0 0 ") + std::string(300, 'f') + "\n", 1, 0},
      // A line that cannot be read at all stops the reading.
      {"\nC1\t0\t0\t0\t7f7ffe\t0.5\t0.5\t0.5\t1\t1\t7f7ffe\n", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_text(dir, c.text), c.result) << c.text;
    EXPECT_EQ(sample_count(), c.samples) << c.text;
    Free_Octree(&RadiosityOctreeRoot);
  }
}

// The cells count from 10^7 below the origin: a sample whose box reaches past that on any
// axis has no cell that joins the others, and is not kept.
TEST_F(RadiosityCache, SamplesBeyondTheCellsAreNotHeld) {
  struct Case {
    Vector point;
    double radius;
    bool held;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {{0, 0, 0}, 1, true},           {{5e7, 5e7, 5e7}, 1e6, true}, {{0, 0, -1e7 + 2}, 1, true},
      {{0, 0, -1e7 + 0.5}, 1, false}, {{-5e7, 0, 0}, 1, false},     {{0, -2, 0}, 1e7, false},
      {{0, 0, 0}, 0, false},          {{0, 0, 0}, INFINITY, false}, {{nan, 0, 0}, 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Octree_Can_Hold(c.point, c.radius), c.held)
        << c.point[X] << "," << c.point[Y] << "," << c.point[Z] << " r " << c.radius;
}

TEST_F(RadiosityCache, NullFilesAreRefused) {
  EXPECT_EQ(Read_Radiosity_Cache(nullptr), 0);
}

}  // namespace
