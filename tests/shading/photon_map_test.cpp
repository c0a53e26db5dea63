// Photon maps without a scene: storage in blocks, the colour and direction encodings, the
// kd-tree gather against a search of every photon, and the gather radius estimate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "core/memory.h"
#include "core/options.h"
#include "core/ray.h"
#include "shading/photon_map.h"

namespace {

class PhotonMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    Mem_Init();
    Options.Photons = PhotonSettings{};
    Options.Photons.photons_on = 1;
    Options.Photons.Max_Gather_Count = 10;
    Init_Photon_Maps();
  }
  void TearDown() override {
    Free_Photon_Maps();
    EXPECT_EQ(Options.Photons.photons_on, 0);
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
};

Ray ray_from(double x, double y, double z) {
  Ray r{};
  Make_Vector(r.Origin, x, y, z);
  Make_Vector(r.Direction, 0, -1, 0);
  r.Index = -1;
  return r;
}

void store(PhotonMap& map, double x, double y, double z, float energy = 1.0f) {
  Vector p;
  Make_Vector(p, x, y, z);
  const Ray r = ray_from(x, y + 1.0, z);
  Colour c;
  Make_ColourA(c, energy, energy / 2, energy / 4, 0, 0);
  Store_Photon(&map, p, &r, c);
}

// A fixed scatter of points (a small linear congruential walk).
std::vector<Vector> scatter(int n) {
  std::vector<Vector> points;
  uint32_t s = 12345;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) / 16777216.0;
  };
  for (int i = 0; i < n; i++) {
    Vector v;
    Make_Vector(v, next() * 10 - 5, next() * 10 - 5, next() * 2 - 1);
    points.push_back(v);
  }
  return points;
}

TEST_F(PhotonMaps, BlocksHoldEveryPhotonInOrder) {
  const int n = 2 * PHOTON_BLOCK_SIZE + 5;  // three blocks
  for (int i = 0; i < n; i++) store(Surface_Photon_Map, i, 0, 0);
  ASSERT_EQ(Surface_Photon_Map.Count, n);
  for (int i : {0, PHOTON_BLOCK_SIZE - 1, PHOTON_BLOCK_SIZE, n - 1}) EXPECT_EQ(Photon_At(Surface_Photon_Map, i).Loc[0], i);
  // The block array grows by doubling once its hundred entries are used.
  for (int i = n; i < (INITIAL_PHOTON_BLOCKS + 1) * PHOTON_BLOCK_SIZE; i += 1) New_Photon(&Surface_Photon_Map);
  EXPECT_EQ(Surface_Photon_Map.Block_Count, 2 * INITIAL_PHOTON_BLOCKS);
}

TEST_F(PhotonMaps, ColourEncodingScalesByTheFirstPhoton) {
  store(Surface_Photon_Map, 0, 0, 0, 1.0f);  // sets the range divider to 2 / 1
  EXPECT_DOUBLE_EQ(Surface_Photon_Map.Range_Divider, 2.0);
  const struct {
    float energy;
    int index;
  } cases[] = {{1.0f, 127}, {1e-6f, 255}, {500.0f, 0}, {0.0f, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.energy);
    store(Surface_Photon_Map, 0, 0, 0, c.energy);
    const Photon& p = Photon_At(Surface_Photon_Map, Surface_Photon_Map.Count - 1);
    EXPECT_EQ(p.Colour[3], c.index);
    Colour back;
    Photon_Colour(Surface_Photon_Map, p, back);
    const double scale = (c.index + 1) * 2.0;
    EXPECT_NEAR(back[pRED], std::min(255.0, std::floor(c.energy * scale)) / scale, 1e-6);
    EXPECT_LE(back[pRED], c.energy * 1.0001);
  }
}

TEST_F(PhotonMaps, DirectionPointsBackTowardWhereThePhotonCameFrom) {
  const double directions[][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0.6, 0.48, -0.64}, {-0.3, -0.9, 0.316}};
  for (const auto& d : directions) {
    Vector p, dir;
    Make_Vector(p, 1, 2, 3);
    Ray r{};
    Make_Vector(r.Origin, 1 + 5 * d[0], 2 + 5 * d[1], 3 + 5 * d[2]);
    Colour c;
    Make_ColourA(c, 1, 1, 1, 0, 0);
    Store_Photon(&Global_Photon_Map, p, &r, c);
    Photon_Direction(Photon_At(Global_Photon_Map, Global_Photon_Map.Count - 1), dir);
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // One step of the angle bytes is pi / 127.
    EXPECT_GT((dir[X] * d[0] + dir[Y] * d[1] + dir[Z] * d[2]) / length, std::cos(2.0 * M_PI / 127.0));
  }
}

TEST_F(PhotonMaps, GatherFindsTheNearestPhotonsLikeASearchOfAll) {
  const std::vector<Vector> points = scatter(5000);
  for (const Vector& v : points) store(Surface_Photon_Map, v[X], v[Y], v[Z]);
  Balance_Photon_Map(&Surface_Photon_Map);
  for (int i = 0; i < Surface_Photon_Map.Count; i++) EXPECT_LE(Photon_At(Surface_Photon_Map, i).Axis, 2);

  const std::vector<Vector> queries = scatter(40);
  for (const double radius : {0.05, 0.3, 100.0}) {
    for (const Vector& q : queries) {
      double out = 0.0;
      const int found = Gather_Photons(q, radius, &out, nullptr, 0, &Surface_Photon_Map);
      std::vector<double> all;
      for (const Vector& v : points) {
        const double d2 = (float(v[X]) - q[X]) * (float(v[X]) - q[X]) + (float(v[Y]) - q[Y]) * (float(v[Y]) - q[Y]) +
                          (float(v[Z]) - q[Z]) * (float(v[Z]) - q[Z]);
        if (d2 < radius * radius) all.push_back(d2);
      }
      std::sort(all.begin(), all.end());
      const size_t expected = std::min<size_t>(all.size(), 10);
      ASSERT_EQ(found, static_cast<int>(expected)) << radius;
      std::vector<double> got(Gathered_Distances, Gathered_Distances + found);
      std::sort(got.begin(), got.end());
      for (size_t k = 0; k < expected; k++) EXPECT_DOUBLE_EQ(got[k], all[k]);
      // The heap keeps its farthest photon on top.
      if (found > 0) {
        EXPECT_DOUBLE_EQ(Gathered_Distances[0], got.back());
      }
      if (all.size() < 10) {
        EXPECT_DOUBLE_EQ(out, radius);  // never filled: the radius itself
      } else {
        EXPECT_DOUBLE_EQ(out, std::sqrt(got.back()));
      }
    }
  }
}

TEST_F(PhotonMaps, GatherAcrossASurfaceCountsTheNormalDistance) {
  // Ten photons on the surface 0.1 from the point, ten off it 0.09 away: seen with the
  // surface's normal the distance across it counts extra, so the ones on it are nearer.
  for (int i = 0; i < 10; i++) {
    const double a = i * 2.0 * M_PI / 10.0;
    store(Surface_Photon_Map, 0.1 * std::cos(a), 0.0, 0.1 * std::sin(a));
    store(Surface_Photon_Map, 0.01 * std::cos(a), 0.0894, 0.01 * std::sin(a));
  }
  Balance_Photon_Map(&Surface_Photon_Map);
  Vector at, normal;
  Make_Vector(at, 0, 0, 0);
  Make_Vector(normal, 0, 1, 0);
  const auto heights = [](int found) {
    std::set<float> h;
    for (int k = 0; k < found; k++) h.insert(Gathered_Photons[k]->Loc[1]);
    return h;
  };
  double r;
  EXPECT_EQ(heights(Gather_Photons(at, 1.0, &r, &normal, 1, &Surface_Photon_Map)), std::set<float>{0.0f});
  EXPECT_EQ(heights(Gather_Photons(at, 1.0, &r, nullptr, 0, &Surface_Photon_Map)), std::set<float>{0.0894f});
}

TEST_F(PhotonMaps, EmptyMapsGatherNothingAndKeepNoRadius) {
  Vector at;
  Make_Vector(at, 0, 0, 0);
  double r = 0.0;
  EXPECT_EQ(Gather_Photons(at, 2.0, &r, nullptr, 0, &Global_Photon_Map), 0);
  Balance_Photon_Map(&Global_Photon_Map);
  Estimate_Gather_Radius(&Global_Photon_Map, 0);
  EXPECT_EQ(Global_Photon_Map.Gather_Radius, -1.0);
}

TEST_F(PhotonMaps, EstimatedRadiusHoldsAboutTheGatherCount) {
  // 100 x 100 photons on a unit grid: a disc of radius r holds about pi r^2 of them, so the
  // radius for 10 photons is about sqrt(10 / pi).
  for (int i = 0; i < 100; i++)
    for (int j = 0; j < 100; j++) store(Surface_Photon_Map, i, 0, j);
  Balance_Photon_Map(&Surface_Photon_Map);
  Estimate_Gather_Radius(&Surface_Photon_Map, 0);
  EXPECT_NEAR(Surface_Photon_Map.Gather_Radius, std::sqrt(10.0 / M_PI), 0.5);
  EXPECT_EQ(Surface_Photon_Map.Gather_Radius_Step, Surface_Photon_Map.Gather_Radius);
  // The same photons estimated again give the same radius.
  const double first = Surface_Photon_Map.Gather_Radius;
  Surface_Photon_Map.Gather_Radius = -1.0;
  Photon_Rand_Reset();
  Estimate_Gather_Radius(&Surface_Photon_Map, 0);
  Photon_Rand_Reset();
  const double second = Surface_Photon_Map.Gather_Radius;
  Surface_Photon_Map.Gather_Radius = -1.0;
  Estimate_Gather_Radius(&Surface_Photon_Map, 0);
  EXPECT_EQ(second, Surface_Photon_Map.Gather_Radius);
  EXPECT_NEAR(first, second, 0.5);
  // A given radius stands; the media map's is doubled.
  Media_Photon_Map.Gather_Radius = 0.25;
  store(Media_Photon_Map, 0, 0, 0);
  Estimate_Gather_Radius(&Media_Photon_Map, 1);
  EXPECT_DOUBLE_EQ(Media_Photon_Map.Gather_Radius, 0.5);
}

}  // namespace
