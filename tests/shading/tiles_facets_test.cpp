// Facets normals and the cell feature points they use, a tiles texture through a whole
// render, and the stop for an object that has no texture at all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/memory.h"
#include "core/noise.h"
#include "core/portable_math.h"
#include "core/random.h"
#include "image_probe.h"
#include "parser/tokenizer.h"
#include "render/render_main.h"
#include "scene_host.h"
#include "shading/geometric_patterns.h"
#include "shading/normal.h"
#include "shapes/sphere.h"
#include "white_texture.h"

namespace {

// The feature point of a cell: three draws from the seed that is the cell's hash.
int hash_of(int a, int b, int c) {
  const int16_t* H = NoiseHashTable;
  return H[H[H[a & 4095] ^ (b & 4095)] ^ (c & 4095)];
}
Vector feature_of(int a, int b, int c) {
  const uint32_t saved = Get_Rand_Seed();
  Set_Rand_Seed(static_cast<uint32_t>(hash_of(a, b, c)));
  const double x = Next_Rand() / 32767.0;
  const double y = Next_Rand() / 32767.0;
  const double z = Next_Rand() / 32767.0;
  Set_Rand_Seed(saved);
  return Vector{{a + x, b + y, c + z}};
}

Vector unit(const Vector& v) {
  const double l = std::sqrt(v[X] * v[X] + v[Y] * v[Y] + v[Z] * v[Z]);
  return Vector{{v[X] / l, v[Y] / l, v[Z] / l}};
}

struct FacetCase {
  const char* name;
  Vector normal, point;
  double size, coords, metric;
  int level;  // the scene's edition level (-1: none)
};

// The facet worked out from its rules, over the 81 cells around the base cell of Q.
Vector expected_facet(const FacetCase& c) {
  const bool renormalise = c.level < 0;
  Vector n = renormalise ? unit(c.normal) : c.normal;
  const double scale = c.size < 0.000001 ? 1000000.0 : 1.0 / c.size;
  const Vector& from = c.coords == 0.0 ? n : c.point;
  const Vector q = {{from[X] * scale, from[Y] * scale, from[Z] * scale}};
  const int base[3] = {static_cast<int>(std::floor(q[X] - 1e-10)), static_cast<int>(std::floor(q[Y] - 1e-10)),
                       static_cast<int>(std::floor(q[Z] - 1e-10))};
  double best = std::numeric_limits<double>::infinity();
  Vector nearest{};
  int cells = 0;
  for (int i = -2; i <= 2; i++)
    for (int j = -2; j <= 2; j++)
      for (int k = -2; k <= 2; k++) {
        if ((std::abs(i) == 2) + (std::abs(j) == 2) + (std::abs(k) == 2) > 1) continue;
        cells++;
        const Vector f = feature_of(base[0] + i, base[1] + j, base[2] + k);
        double d = 0.0;
        for (int a = 0; a < 3; a++) {
          const double e = std::fabs(q[a] - f[a]);
          d += c.metric == 2.0 ? e * e : (c.metric == 1.0 ? e : kmath::pow(e, c.metric));
        }
        if (d < best) {
          best = d;
          nearest = f;
        }
      }
  EXPECT_EQ(cells, 81);
  if (c.coords == 0.0) {
    n = nearest;
  } else {
    Vector v;
    Vector_Noise(v, nearest);
    const double along = v[X] * n[X] + v[Y] * n[Y] + v[Z] * n[Z];
    for (int a = 0; a < 3; a++) n[a] += c.coords * (v[a] - along * n[a]);
  }
  return renormalise ? unit(n) : n;
}

Tnormal* facets_normal(double size, double coords, double metric) {
  Tnormal* t = Create_Tnormal();
  t->type = FACETS_PATTERN;
  t->Vals.Facets.Size = size;
  t->Vals.Facets.Coords = coords;
  t->Vals.Facets.Metric = metric;
  return t;
}

class Facets : public ::testing::TestWithParam<FacetCase> {
 protected:
  void SetUp() override {
    saved_level = UnofficialLevel;
    Init_Noise();
    Reset_Facets_Cache();
  }
  void TearDown() override {
    Free_Noise();
    UnofficialLevel = saved_level;
  }
  int saved_level = 0;
};

Vector perturbed(const FacetCase& c) {
  UnofficialLevel = c.level;
  Tnormal* t = facets_normal(c.size, c.coords, c.metric);
  // With an edition level the warps renormalise unless the normal keeps its bump scale.
  if (c.level >= 30) t->flags |= DONT_SCALE_BUMPS_FLAG;
  Vector n = c.normal;
  Perturb_Normal(n, t, c.point, nullptr);
  Destroy_Tnormal(t);
  return n;
}

TEST_P(Facets, TheNormalFollowsTheNearestFeaturePoint) {
  const FacetCase& c = GetParam();
  const Vector got = perturbed(c);
  const Vector want = expected_facet(c);
  for (int a = 0; a < 3; a++) EXPECT_NEAR(got[a], want[a], 1e-12) << c.name << " axis " << a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Facets,
    ::testing::Values(FacetCase{"NormalPicksTheCell", {{0.3, -0.5, 0.8}}, {{4, 5, 6}}, 0.1, 0.0, 2.0, -1},
                      FacetCase{"TaxicabMetric", {{0.3, -0.5, 0.8}}, {{4, 5, 6}}, 0.1, 0.0, 1.0, -1},
                      FacetCase{"OtherMetric", {{-0.6, 0.2, 0.7}}, {{4, 5, 6}}, 0.25, 0.0, 3.0, -1},
                      FacetCase{"TinySizeScalesByAMillion", {{0.2, 0.9, -0.4}}, {{0, 0, 0}}, 1e-7, 0.0, 2.0, -1},
                      FacetCase{"NoiseTiltsByCoords", {{0, 0, -1}}, {{1.3, 0.2, -0.7}}, 0.3, 0.5, 2.0, -1},
                      FacetCase{"EditionKeepsTheLength", {{0.3, -0.5, 0.8}}, {{4, 5, 6}}, 0.1, 0.0, 2.0, 30}),
    [](const ::testing::TestParamInfo<FacetCase>& info) { return std::string(info.param.name); });

TEST_F(Facets, MetricsChooseDifferentFeaturePoints) {
  // Somewhere along a line the three metrics disagree about the nearest point.
  bool differs = false;
  for (int i = 0; i < 200 && !differs; i++) {
    const Vector n = {{std::cos(i * 0.1), std::sin(i * 0.1), 0.3}};
    const Vector two = perturbed({"", n, {{0, 0, 0}}, 0.2, 0.0, 2.0, 30});
    const Vector one = perturbed({"", n, {{0, 0, 0}}, 0.2, 0.0, 1.0, 30});
    differs = two[X] != one[X] || two[Y] != one[Y] || two[Z] != one[Z];
  }
  EXPECT_TRUE(differs);
}

// Two cells 4096 apart share their hash: the second must still see its own neighbours.
TEST_F(Facets, CellsSharingAHashKeepTheirOwnFeaturePoints) {
  ASSERT_EQ(hash_of(0, 0, 0), hash_of(0, 0, 4096));
  const FacetCase near{"", {{0, 0, 1}}, {{0.5, 0.5, 0.5}}, 1.0, 1.0, 2.0, -1};
  const FacetCase far{"", {{0, 0, 1}}, {{0.5, 0.5, 4096.5}}, 1.0, 1.0, 2.0, -1};
  const Vector first = perturbed(near);
  const Vector second = perturbed(far);
  const Vector want = expected_facet(far);
  for (int a = 0; a < 3; a++) EXPECT_NEAR(second[a], want[a], 1e-12);
  // And back again, and with another size, which reaches other cells.
  const Vector again = perturbed(near);
  for (int a = 0; a < 3; a++) EXPECT_EQ(again[a], first[a]);
  const FacetCase other{"", {{0, 0, 1}}, {{0.5, 0.5, 0.5}}, 0.3, 1.0, 2.0, -1};
  const Vector got = perturbed(other);
  const Vector other_want = expected_facet(other);
  for (int a = 0; a < 3; a++) EXPECT_NEAR(got[a], other_want[a], 1e-12);
}

TEST_F(Facets, CellJitterPointGivesTheBaseCellHashAndFeaturePoint) {
  // A point on a lattice plane belongs to the cell below it.
  Vector f;
  const uint32_t seed = Get_Rand_Seed();
  EXPECT_EQ(Cell_Jitter_Point(Vector{{1.0, 2.5, -0.5}}, f), hash_of(0, 2, -1));
  const Vector want = feature_of(0, 2, -1);
  for (int a = 0; a < 3; a++) EXPECT_EQ(f[a], want[a]);
  EXPECT_EQ(Get_Rand_Seed(), seed);  // the render's sequence is untouched
  EXPECT_GE(f[X], 0.0);
  EXPECT_LE(f[X], 1.0);
  // Coordinates beyond the int range still name a cell.
  Vector far;
  const int h = Cell_Jitter_Point(Vector{{1e300, -1e300, std::nan("")}}, far);
  EXPECT_GE(h, 0);
  EXPECT_LT(h, 4096);
}

// ---------------------------------------------------------------------------------------
// A tiles texture on a plane seen by an orthographic camera: each pixel shows the texture
// of its checker cell, lit by the ambient term alone.

TEST(TilesRender, EachCheckerCellShowsItsTextures) {
  ScopedTempDir dir;
  dir.write("scene.kln",
            "camera { orthographic location <0, 0, -5> direction z up y * 4 right x * 4 }\n"
            "plane { z, 1 texture { tiles {\n"
            "  texture { pigment { rgb <1, 0, 0> } finish { ambient 1 diffuse 0 } }\n"
            "  tile2 texture { pigment { rgb <0, 0, 1> } finish { ambient 1 diffuse 0 } } }\n"
            "  translate <0.5, 0.5, 0> } }\n");
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W4", "+H4", "-D", "-A", "+FP", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  int red = 0;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      // The orthographic ray of pixel (x, y) starts at 4u, 4v with u = x/4 - 1/2 and
      // v = (3 - y)/4 - 1/2, and meets the plane at z = 1; the texture moved by 0.5.
      const double px = 4.0 * (x / 4.0 - 0.5) - 0.5;
      const double py = 4.0 * ((3.0 - y) / 4.0 - 0.5) - 0.5;
      const long sum = static_cast<long>(std::floor(px + 0.001)) + static_cast<long>(std::floor(py + 0.001)) +
                       static_cast<long>(std::floor(1.0 + 0.001));
      const bool first = (sum & 1) != 0;  // checker value 1: the textures before tile2
      red += first;
      EXPECT_EQ(image.at(x, y, 0), first ? 255 : 0) << x << "," << y;
      EXPECT_EQ(image.at(x, y, 1), 0) << x << "," << y;
      EXPECT_EQ(image.at(x, y, 2), first ? 0 : 255) << x << "," << y;
    }
  EXPECT_EQ(red, 8);
  EXPECT_EQ(Mem_Live_Count(), 0);
}

// ---------------------------------------------------------------------------------------
// An object without a texture, placed in memory where no statement gives it one.

bool give_texture = false;

void place_sphere() {
  Sphere* s = Create_Sphere();
  Make_Vector(s->Center, 0, 0, 5);
  s->Radius = 2;
  Compute_Sphere_BBox(s);
  if (give_texture) s->Texture = White_Texture();
  s->Sibling = Frame.objects;
  Frame.objects = s;
}

TEST(ObjectWithoutTexture, StopsTheRender) {
  ScopedFrameParse parse(place_sphere);
  give_texture = false;
  const RenderResult r = Render_In_Process({"+W2", "+H2", "-D", "-F"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("Object has no texture"), std::string::npos) << r.fatal;
  EXPECT_EQ(Mem_Live_Count(), 0);

  give_texture = true;
  const RenderResult fine = Render_In_Process({"+W2", "+H2", "-D", "-F"});
  EXPECT_EQ(fine.code, 0) << fine.messages;
  EXPECT_EQ(Mem_Live_Count(), 0);
}

}  // namespace
