// Bounding cylinders: shared radii and heights, the segments a ray enters and their order.
#include <gtest/gtest.h>

#include <vector>

#include "core/memory.h"
#include "shape_support.h"
#include "shapes/bounding_cylinders.h"

namespace {

class BoundingCylinders : public ShapeTest {
 protected:
  void TearDown() override {
    Destroy_BCyl(bcyl);
    ShapeTest::TearDown();
  }
  // Segments given as (radius min, radius max, height min, height max).
  void build(const std::vector<std::vector<double>>& segments) {
    std::vector<double> r1, r2, h1, h2;
    for (const auto& s : segments) {
      r1.push_back(s[0]), r2.push_back(s[1]), h1.push_back(s[2]), h2.push_back(s[3]);
    }
    bcyl = Create_BCyl(static_cast<int>(segments.size()), r1.data(), r2.data(), h1.data(), h2.data());
  }
  // (segment, entry depth) pairs in list order.
  std::vector<std::pair<int, double>> enter(const Vector& origin, const Vector& direction) {
    Vector d = direction;
    VNormalize(d, d);
    const int n = Intersect_BCyl(bcyl, origin, d);
    std::vector<std::pair<int, double>> out;
    for (int i = 0; i < n; i++) out.emplace_back(bcyl->hit_list[i].n, bcyl->hit_list[i].d[0]);
    return out;
  }
  BCyl* bcyl = nullptr;
};

TEST_F(BoundingCylinders, EqualRadiiAndHeightsAreKeptOnce) {
  // A disc, a tube and a disc: radii 0 and 1, heights 0 and 1.
  build({{0, 1, 0, 0}, {1, 1, 0, 1}, {0, 1, 1, 1}});
  EXPECT_EQ(bcyl->radius_count, 2);
  EXPECT_EQ(bcyl->height_count, 2);
  EXPECT_EQ(bcyl->radii2[0], 0.0);
  EXPECT_EQ(bcyl->radii2[1], 1.0);
  EXPECT_EQ(bcyl->entries[1].r1, bcyl->entries[1].r2);
  EXPECT_EQ(bcyl->entries[0].h1, bcyl->entries[0].h2);
}

TEST_F(BoundingCylinders, RaysEnterTheRegionsInDepthOrder) {
  // Two stacked annuli: radii 1 to 2, heights 0 to 1 and 1 to 2.
  build({{1, 2, 0, 1}, {1, 2, 1, 2}});
  struct Case {
    const char* name;
    Vector origin, direction;
    std::vector<std::pair<int, double>> expected;
  } cases[] = {
      // Parallel to the planes: only the cylinders are crossed; the outer one at x = -2.
      {"horizontal", Vec(-5, 0.5, 0), Vec(1, 0, 0), {{0, 3.0}}},
      {"horizontal upper", Vec(-5, 1.5, 0), Vec(1, 0, 0), {{1, 3.0}}},
      // Down through both at x = 1.5: the upper plane of the upper region first.
      {"downwards", Vec(1.5, 5, 0), Vec(0, -1, 0), {{1, 3.0}, {0, 4.0}}},
      {"upwards", Vec(1.5, -5, 0), Vec(0, 1, 0), {{0, 5.0}, {1, 6.0}}},
      // Starting inside the lower region: depth 0 first.
      {"from inside", Vec(1.5, 0.5, 0), Vec(0, 1, 0), {{0, 0.0}, {1, 0.5}}},
      // Along the axis: within the inner radius, no region is entered.
      {"along the axis", Vec(0, 5, 0), Vec(0, -1, 0), {}},
      {"missing", Vec(-5, 0.5, 3), Vec(1, 0, 0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = enter(c.origin, c.direction);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].first, c.expected[i].first);
      EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-9);
    }
  }
}

TEST_F(BoundingCylinders, AxisRadiusCrossesNoCylinder) {
  // A disc of radius 1 at height 0 and an axis ray: the plane crossing at distance 0 from
  // the axis lies within [0, 1]; the cylinder of radius 0 is never crossed.
  build({{0, 1, 0, 0}});
  const auto got = enter(Vec(0, 5, 0), Vec(0, -1, 0));
  // Entered at the plane only (one crossing): its depth.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].second, 5.0, 1e-12);
  EXPECT_EQ(bcyl->radius_hits[0].n, 0);
}

TEST_F(BoundingCylinders, RadiusRangesThroughTheAxisStartAtTheAxis) {
  // A piece whose radius runs from -1 to 1 reaches the axis: its inner radius is 0.
  build({{-1, 1, 0, 1}});
  EXPECT_EQ(bcyl->radius_count, 2);
  EXPECT_EQ(bcyl->radii2[bcyl->entries[0].r1], 0.0);
  EXPECT_EQ(bcyl->radii2[bcyl->entries[0].r2], 1.0);
  const auto got = enter(Vec(0.5, 5, 0), Vec(0, -1, 0));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].second, 4.0, 1e-12);
}

}  // namespace
