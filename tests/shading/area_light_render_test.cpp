// Area lights through whole renders: a white plane at z = 10 lit by an area light centred
// at (0, 0, 4) straight in front of the point the centre ray of a 2 x 2 image hits, with
// an invisible box between them covering a known set of the light's sample positions.
// The expected light is the share of samples whose segment to the point misses the box,
// found here by a plain segment-and-box test over the sample positions of the grid rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/memory.h"
#include "image_probe.h"
#include "scene_host.h"

namespace {

struct V3 {
  double x, y, z;
};

struct Box {
  V3 lo, hi;
};

const char* const PREAMBLE = "#version unofficial Quorvan 0.7;\nglobal_settings { assumed_gamma 2.2 }\n";
const V3 POINT = {0, 0, 10};  // the hit of the centre ray
const V3 CENTRE = {0, 0, 4};
const double LIGHT = 0.8;

std::string num(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.12g", v);
  return buffer;
}
std::string vec(const V3& v) { return "<" + num(v.x) + ", " + num(v.y) + ", " + num(v.z) + ">"; }

int byte_of(double v) {
  v = std::clamp(v, 0.0, 1.0);
  const double scaled = static_cast<float>(v) * 255.0;
  return scaled >= 255.0 ? 255 : static_cast<int>(scaled);
}

// True when the segment from a to b passes through the box.
bool segment_meets_box(const V3& a, const V3& b, const Box& box) {
  const double from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
  const double lo[3] = {box.lo.x, box.lo.y, box.lo.z}, hi[3] = {box.hi.x, box.hi.y, box.hi.z};
  double t0 = 0, t1 = 1;
  for (int i = 0; i < 3; i++) {
    const double d = to[i] - from[i];
    if (std::fabs(d) < 1e-12) {
      if (from[i] < lo[i] || from[i] > hi[i]) return false;
      continue;
    }
    double ta = (lo[i] - from[i]) / d, tb = (hi[i] - from[i]) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  }
  return t0 <= t1;
}

struct Light {
  int size1 = 4, size2 = 4;
  V3 axis1 = {4, 0, 0}, axis2 = {0, 4, 0};
  bool circular = false;
};

// Sample (u, v) of the grid: a fraction of each axis from -0.5 to 0.5, squeezed onto a disc
// for circular lights.
V3 sample_position(const Light& l, int u, int v) {
  double a = l.size1 < 2 ? 0.0 : static_cast<double>(u) / (l.size1 - 1) - 0.5;
  double b = l.size2 < 2 ? 0.0 : static_cast<double>(v) / (l.size2 - 1) - 0.5;
  if (l.circular) {
    a += 0.001;
    b += 0.001;
    const double s = std::max(std::fabs(a), std::fabs(b)) / std::sqrt(a * a + b * b);
    a *= s;
    b *= s;
  }
  return {CENTRE.x + a * l.axis1.x + b * l.axis2.x, CENTRE.y + a * l.axis1.y + b * l.axis2.y,
          CENTRE.z + a * l.axis1.z + b * l.axis2.z};
}

// Every cell counts once for the grid sizes used here (2 and 4 per axis split evenly).
double lit_share(const Light& l, const std::vector<Box>& boxes) {
  int lit = 0;
  for (int u = 0; u < l.size1; u++)
    for (int v = 0; v < l.size2; v++) {
      const V3 s = sample_position(l, u, v);
      bool blocked = false;
      for (const Box& b : boxes) blocked = blocked || segment_meets_box(POINT, s, b);
      if (!blocked) lit++;
    }
  return static_cast<double>(lit) / (l.size1 * l.size2);
}

std::string scene_text(const Light& l, const std::string& light_extra, const std::vector<Box>& boxes) {
  std::string s = PREAMBLE;
  s += "plane { <0, 0, -1>, -10 pigment { rgb 1 } finish { ambient 0 diffuse 1 } }\n";
  s += "light_source { " + vec(CENTRE) + " rgb " + num(LIGHT) + " area_light " + vec(l.axis1) + ", " + vec(l.axis2) +
       ", " + std::to_string(l.size1) + ", " + std::to_string(l.size2) + (l.circular ? " circular" : "") + " " +
       light_extra + " }\n";
  for (const Box& b : boxes) s += "box { " + vec(b.lo) + ", " + vec(b.hi) + " pigment { rgb 1 } no_image }\n";
  return s;
}

class AreaLightRender : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }
  // The red byte of the centre ray's pixel (the scene is grey).
  int render(const std::string& scene, const std::vector<std::string>& options = {}) {
    dir.write("scene.kln", scene);
    std::vector<std::string> args = {"+Iscene.kln", "+W2", "+H2", "-D", "+FP", "-A", "+Oout.ppm", "-MB", "+V"};
    args.insert(args.end(), options.begin(), options.end());
    last = Render_In_Process(args);
    EXPECT_EQ(last.code, 0) << last.messages;
    const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
    if (!image.ok()) {
      ADD_FAILURE() << "no image";
      return -1;
    }
    EXPECT_EQ(image.at(1, 0, 0), image.at(1, 0, 1));
    return image.at(1, 0, 0);
  }
  long shadow_ray_tests() const {
    const std::string key = "Shadow Ray Tests:";
    const size_t at = last.statistics.find(key);
    if (at == std::string::npos) return 0;
    return std::strtol(last.statistics.c_str() + at + key.size(), nullptr, 10);
  }
  ScopedTempDir dir;
  RenderResult last;
};

// Boxes between z = 6 and 8, clear of the camera rays (no_image) but not of shadow rays.
const Box THREE_COLUMNS = {{-10, -10, 6}, {0.5, 10, 8}};
const Box CORNER_BLOCK = {{-10, -10, 6}, {0.5, -0.1, 8}};
const Box FAR_EDGE = {{1.1, -10, 6}, {10, 10, 8}};

TEST_F(AreaLightRender, APartlyShadowedPointGetsTheShareOfUnblockedSamples) {
  Light square;
  Light two_by_one;
  two_by_one.size1 = 2;
  two_by_one.size2 = 1;
  Light two_by_two;
  two_by_two.size1 = two_by_two.size2 = 2;
  Light round = two_by_two;
  round.circular = true;
  struct Case {
    const char* name;
    Light light;
    std::vector<Box> boxes;
    double share;  // what the samples give, checked against the geometry below
  };
  const std::vector<Case> cases = {
      {"4x4 in the open", square, {}, 1.0},
      {"4x4, three columns behind the box", square, {THREE_COLUMNS}, 0.25},
      {"4x4, a block of three by two", square, {CORNER_BLOCK}, 10.0 / 16},
      {"2x1, one of two", two_by_one, {THREE_COLUMNS}, 0.5},
      {"2x2 square corners reach the far box", two_by_two, {FAR_EDGE}, 0.5},
      {"2x2 circular corners lie inside it", round, {FAR_EDGE}, 1.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_DOUBLE_EQ(lit_share(k.light, k.boxes), k.share);
    EXPECT_EQ(render(scene_text(k.light, "", k.boxes)), byte_of(LIGHT * k.share));
  }
}

TEST_F(AreaLightRender, WithoutTheAreaLightQualityTheCentreAloneIsTested) {
  const Light square;
  ASSERT_TRUE(segment_meets_box(POINT, CENTRE, THREE_COLUMNS));
  EXPECT_EQ(render(scene_text(square, "", {THREE_COLUMNS}), {"+Q4"}), 0);
  EXPECT_EQ(render(scene_text(square, "", {CORNER_BLOCK}), {"+Q4"}), byte_of(LIGHT));
}

// Seen edge-on the light has no area facing the point; orient turns it to face the point,
// its second axis across the first at the first's length.
TEST_F(AreaLightRender, OrientTurnsAnEdgeOnLightToFaceThePoint) {
  Light edge_on;
  edge_on.axis2 = {0, 0, 4};
  const Light facing;
  EXPECT_EQ(render(scene_text(edge_on, "", {CORNER_BLOCK})), byte_of(LIGHT * lit_share(edge_on, {CORNER_BLOCK})));
  EXPECT_EQ(render(scene_text(edge_on, "orient", {CORNER_BLOCK})),
            byte_of(LIGHT * lit_share(facing, {CORNER_BLOCK})));
  EXPECT_NE(lit_share(edge_on, {CORNER_BLOCK}), lit_share(facing, {CORNER_BLOCK}));
}

// Four lit points of the plane, one object that can shadow (the plane): every sample is one
// shadow ray test.  Regions split while below the adaptive depth or while their corners
// differ, so a light in the open with adaptive 0 is sampled at its four corners only.
TEST_F(AreaLightRender, AdaptiveSplittingSamplesEachCellOnceAndOnlyWhereNeeded) {
  Light five;
  five.size1 = five.size2 = 5;
  Light two;
  two.size1 = two.size2 = 2;
  struct Case {
    const char* name;
    Light light;
    std::string extra;
    long samples_per_point;
  };
  const std::vector<Case> cases = {
      {"5x5, every cell once", five, "", 25},
      {"5x5 adaptive 0 in the open: corners", five, "adaptive 0", 4},
      {"5x5 adaptive 1: corners, then the corners of four quadrants", five, "adaptive 1", 9},
      {"2x2 whatever the adaptive depth", two, "adaptive 5", 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(render(scene_text(k.light, k.extra, {})), byte_of(LIGHT));
    EXPECT_EQ(shadow_ray_tests(), 4 * k.samples_per_point) << last.statistics;
  }
}

}  // namespace
