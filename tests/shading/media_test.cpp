// The media records and their parts one at a time: light ranges of spot and cylinder
// lights, lit intervals, the split into sampling intervals, phase functions, copies of
// prepared media, interior transforms, and the sample counts of Render_Media.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/frame.h"
#include "core/memory.h"
#include "core/noise.h"
#include "core/objects.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "core/transform.h"
#include "shading/interior.h"
#include "shading/light_source.h"
#include "shading/media.h"
#include "shading/media_light.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/warp.h"

namespace {

Ray ray_from(double ox, double oy, double oz, double dx, double dy, double dz) {
  Ray r;
  Make_Vector(r.Origin, ox, oy, oz);
  Make_Vector(r.Direction, dx, dy, dz);
  VNormalize(r.Direction, r.Direction);
  Reset_Ray_Interiors(&r);
  return r;
}

class MediaParts : public ::testing::Test {
 protected:
  void SetUp() override { live_ = Mem_Live_Count(); }
  void TearDown() override {
    Frame.light_sources = nullptr;
    Frame.light_count = 0;
    EXPECT_EQ(Mem_Live_Count(), live_) << "tracked blocks left alive";
  }
  long live_ = 0;
};

// A spot light at the origin shining up +y with a 45 degree falloff cone.
LightSource* spot() {
  LightSource* l = Create_Light_Source();
  l->Light_Type = SPOT_SOURCE;
  Make_Vector(l->Center, 0, 0, 0);
  Make_Vector(l->Direction, 0, 1, 0);
  l->Falloff = std::cos(std::numbers::pi / 4);
  return l;
}

TEST_F(MediaParts, SpotConeRanges) {
  LightSource* l = spot();
  double s0 = 0, s1 = 0;
  // Across the cone at height 1: in at x = -1, out at x = 1.
  Ray across = ray_from(-5, 1, 0, 1, 0, 0);
  ASSERT_EQ(spot_cone_range(&across, l, &s0, &s1), 1);
  EXPECT_NEAR(s0, 4.0, 1e-9);
  EXPECT_NEAR(s1, 6.0, 1e-9);
  // Below the apex, going sideways: never in the lit half.
  Ray below = ray_from(-5, -1, 0, 1, 0, 0);
  EXPECT_EQ(spot_cone_range(&below, l, &s0, &s1), 0);
  // Passing beside the cone.
  Ray beside = ray_from(-5, 1, 3, 1, 0, 0);
  EXPECT_EQ(spot_cone_range(&beside, l, &s0, &s1), 0);
  Destroy_Light_Source(l);
}

TEST_F(MediaParts, RayStartingInsideASpotConeIsLitFromZero) {
  LightSource* l = spot();
  Frame.light_sources = l;
  Frame.light_count = 1;
  Ray inside = ray_from(0, 1, 0, 1, 0, 0);
  Intersection hit{};
  hit.Depth = 10.0;
  LightRange range{};
  media_lit_intervals(&range, &inside, &hit);
  EXPECT_EQ(range.active, 1);
  EXPECT_EQ(range.light, l);
  EXPECT_DOUBLE_EQ(range.start, 0.0);
  EXPECT_NEAR(range.end, 1.0, 1e-9);  // out through the side
  // Without media_interaction the light reaches no media.
  l->Media_Interaction = 0;
  media_lit_intervals(&range, &inside, &hit);
  EXPECT_EQ(range.active, 0);
  Destroy_Light_Source(l);
}

TEST_F(MediaParts, CylinderRange) {
  LightSource* l = Create_Light_Source();
  l->Light_Type = CYLINDER_SOURCE;
  Make_Vector(l->Center, 0, 0, 0);
  Make_Vector(l->Direction, 0, 1, 0);
  l->Falloff = 1.0;
  double s0 = 0, s1 = 0;
  Ray across = ray_from(-5, 2, 0, 1, 0, 0);
  ASSERT_EQ(cylinder_light_range(&across, l, &s0, &s1), 1);
  EXPECT_NEAR(s0, 4.0, 1e-9);
  EXPECT_NEAR(s1, 6.0, 1e-9);
  Ray behind = ray_from(-5, -2, 0, 1, 0, 0);
  EXPECT_EQ(cylinder_light_range(&behind, l, &s0, &s1), 0);
  Destroy_Light_Source(l);
}

TEST_F(MediaParts, LitIntervalsMergeAndSplit) {
  struct Case {
    double a0, a1, b0, b1;
    std::vector<std::array<double, 3>> want;  // lit, start, end
  };
  const std::vector<Case> cases = {
      {1, 3, 2, 5, {{0, 0, 1}, {1, 1, 5}, {0, 5, 10}}},
      {4, 5, 1, 2, {{0, 0, 1}, {1, 1, 2}, {0, 2, 4}, {1, 4, 5}, {0, 5, 10}}},
      {0, 10, 2, 3, {{1, 0, 10}}},
  };
  for (const Case& c : cases) {
    LightRange ranges[2] = {{1, c.a0, c.a1, nullptr}, {1, c.b0, c.b1, nullptr}};
    LitInterval out[5];
    double starts[2], ends[2];
    const int n = build_lit_intervals(out, 2, ranges, 10.0, starts, ends);
    ASSERT_EQ(n, static_cast<int>(c.want.size()));
    for (int i = 0; i < n; i++) {
      EXPECT_EQ(out[i].lit, static_cast<int>(c.want[i][0])) << i;
      EXPECT_DOUBLE_EQ(out[i].s0, c.want[i][1]) << i;
      EXPECT_DOUBLE_EQ(out[i].s1, c.want[i][2]) << i;
      EXPECT_DOUBLE_EQ(out[i].ds, c.want[i][2] - c.want[i][1]) << i;
    }
  }
  LightRange none = {0, 0, 1e7, nullptr};
  LitInterval out[3];
  double s[1], e[1];
  ASSERT_EQ(build_lit_intervals(out, 1, &none, 7.0, s, e), 1);
  EXPECT_EQ(out[0].lit, 0);
  EXPECT_DOUBLE_EQ(out[0].s1, 7.0);
}

TEST_F(MediaParts, SamplingIntervalsCrowdIntoTheLitOne) {
  Media* m = Create_Media();
  const LitInterval lit[3] = {{0, 0, 1, 1}, {1, 1, 5, 4}, {0, 5, 10, 5}};
  MediaInterval out[10];
  media_intervals(out, lit, 3, 10, m);
  int counts[3] = {0, 0, 0};
  for (const MediaInterval& iv : out) {
    const int which = iv.s0 < 1 ? 0 : iv.s0 < 5 ? 1 : 2;
    counts[which]++;
    EXPECT_EQ(iv.lit, lit[which].lit);
    EXPECT_EQ(iv.samples, 0);
  }
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 8);
  EXPECT_EQ(counts[2], 1);
  EXPECT_DOUBLE_EQ(out[1].ds, 0.5);
  // One interval alone is cut evenly, and every piece counts as lit.
  const LitInterval whole = {0, 0, 10, 10};
  media_intervals(out, &whole, 1, 10, m);
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(out[i].lit, 1);
    EXPECT_DOUBLE_EQ(out[i].s0, i * 1.0);
  }
  Destroy_Media(m);
}

TEST_F(MediaParts, PhaseFunctions) {
  Media* m = Create_Media();
  for (double c : {-1.0, -0.3, 0.0, 0.5, 1.0}) {
    m->type = ISOTROPIC_SCATTERING;
    EXPECT_DOUBLE_EQ(media_phase(m, c), 1.0);
    m->type = HENYEY_GREENSTEIN_SCATTERING;
    m->eccentricity = 0.0;
    EXPECT_DOUBLE_EQ(media_phase(m, c), 1.0);
    m->type = RAYLEIGH_SCATTERING;
    EXPECT_DOUBLE_EQ(media_phase(m, c), (c * c + 1) * 0.799372013);
  }
  m->type = 9;  // unknown types scatter evenly
  EXPECT_DOUBLE_EQ(media_phase(m, 0.5), 1.0);
  Destroy_Media(m);
}

TEST_F(MediaParts, CopyOfAPreparedMediaKeepsItsThresholds) {
  Media* m = Create_Media();
  m->min_samples = 1;
  m->max_samples = 5;
  m->next = Create_Media();
  m->density = Create_Pigment();
  Post_Media(m);
  Media* copy = Copy_Media(m);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->next, nullptr);
  EXPECT_EQ(copy->next->next, nullptr);
  ASSERT_NE(copy->sample_threshold, m->sample_threshold);
  for (int i = 0; i < 5; i++) EXPECT_EQ(copy->sample_threshold[i], m->sample_threshold[i]);
  EXPECT_GT(m->sample_threshold[4], m->sample_threshold[0]);
  ASSERT_NE(copy->density, nullptr);
  EXPECT_NE(copy->density, m->density);
  EXPECT_EQ(copy->light_group, 1);
  EXPECT_EQ(copy->is_constant, 0);
  EXPECT_EQ(copy->next->is_constant, 1);
  Destroy_Media(m);
  Destroy_Media(copy);
  EXPECT_EQ(Copy_Media(nullptr), nullptr);
  Destroy_Media(nullptr);
}

TEST_F(MediaParts, InteriorTransformMovesTheDensities) {
  Interior* interior = Create_Interior();
  interior->media = Create_Media();
  interior->media->density = Create_Pigment();
  Transform t;
  Vector v;
  Make_Vector(v, 1, 2, 3);
  Translation_Transform(&t, v);
  Transform_Interior(interior, &t);
  ASSERT_NE(interior->media->density->warps, nullptr);
  Interior* copy = Copy_Interior(interior);
  ASSERT_NE(copy->media, nullptr);
  EXPECT_NE(copy->media, interior->media);
  ASSERT_NE(copy->media->density->warps, nullptr);
  Destroy_Interior(interior);
  Destroy_Interior(copy);
  Transform_Interior(nullptr, &t);
}

class RenderMediaCounts : public MediaParts {
 protected:
  void SetUp() override {
    MediaParts::SetUp();
    Init_Noise();
    Init_Media_Levels();
  }
  void TearDown() override {
    Free_Media_Levels();
    Free_Noise();
    MediaParts::TearDown();
  }
  // Samples taken for one ray of 10 units through the media.
  long samples_of(Media* m, int light_ray, Colour& c) {
    Media* lists[2] = {m, nullptr};
    Ray ray = ray_from(0, 0, 0, 0.3, 0.1, 1);
    Intersection hit{};
    hit.Depth = 10.0;
    const int64_t before = Stats[Media_Samples];
    Render_Media(lists, &ray, &hit, c, light_ray);
    return static_cast<long>(Stats[Media_Samples] - before);
  }
};

TEST_F(RenderMediaCounts, ExtraSamplesUntilTheVarianceSettles) {
  Media* m = Create_Media();
  Make_ColourA(m->emission, 1, 1, 1, 0, 0);
  m->min_samples = 2;
  m->max_samples = 5;
  Post_Media(m);
  Colour c;
  Make_ColourA(c, 0, 0, 0, 0, 0);
  // Constant emission never varies: the minimum per interval.
  EXPECT_EQ(samples_of(m, 0, c), 20);
  EXPECT_NEAR(c[pRED], 10.0, 1e-4);
  // A bozo density varies along the ray: more samples, five at most.
  m->density = Create_Pigment();
  m->density->type = BOZO_PATTERN;
  m->density->frequency = 1;
  Scale_TPat(m->density, Vector{{0.05, 0.05, 0.05}});
  Post_Media(m);
  Make_ColourA(c, 0, 0, 0, 0, 0);
  const long n = samples_of(m, 0, c);
  EXPECT_GT(n, 20);
  EXPECT_LE(n, 50);
  Destroy_Media(m);
}

TEST_F(RenderMediaCounts, LightRaysSkipMediaWithoutExtinction) {
  Media* m = Create_Media();
  Make_ColourA(m->emission, 1, 1, 1, 0, 0);
  Post_Media(m);
  Colour c;
  Make_ColourA(c, 0.25f, 0.5f, 0.75f, 0.1f, 0.2f);
  EXPECT_EQ(samples_of(m, 1, c), 0);
  EXPECT_FLOAT_EQ(c[pRED], 0.25f);
  EXPECT_FLOAT_EQ(c[pGREEN], 0.5f);
  EXPECT_FLOAT_EQ(c[pBLUE], 0.75f);
  EXPECT_FLOAT_EQ(c[pFILTER], 0.1f);
  EXPECT_FLOAT_EQ(c[pTRANSM], 0.2f);
  // A light ray through constant absorbing media takes one sample per interval.
  Make_ColourA(m->absorption, 0.1f, 0.1f, 0.1f, 0, 0);
  m->min_samples = m->max_samples = 4;
  Post_Media(m);
  EXPECT_EQ(samples_of(m, 1, c), 10);
  EXPECT_NEAR(c[pRED], 0.25 * std::exp(-1.0), 1e-6);
  Destroy_Media(m);
}

TEST_F(RenderMediaCounts, AdaptiveSamplingWithOneSubSegment) {
  Media* m = Create_Media();
  Make_ColourA(m->emission, 0.5f, 0.5f, 0.5f, 0, 0);
  m->sample_method = 3;
  Post_Media(m);
  Colour c;
  Make_ColourA(c, 0, 0, 0, 0, 0);
  // Two end samples and one middle sample at the first refinement; equal samples are not
  // refined further.
  EXPECT_EQ(samples_of(m, 0, c), 10 * 3);
  EXPECT_NEAR(c[pRED], 5.0, 1e-4);
  Destroy_Media(m);
}

}  // namespace

namespace {

class MediaSampleCounts : public ::testing::Test {
 protected:
  void SetUp() override { Init_Media_Levels(); }
  void TearDown() override {
    Free_Media_Levels();
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
};

// Samples and light for one ray of 10 units through emitting media (1 per unit).
long run_emission(Media* m, Colour& c) {
  Make_ColourA(m->emission, 1, 1, 1, 0, 0);
  Post_Media(m);
  Media* lists[2] = {m, nullptr};
  Ray ray;
  Make_Vector(ray.Origin, 0, 0, 0);
  Make_Vector(ray.Direction, 0, 0, 1);
  Reset_Ray_Interiors(&ray);
  Intersection hit{};
  hit.Depth = 10.0;
  Make_ColourA(c, 0, 0, 0, 0, 0);
  const int64_t before = Stats[Media_Samples];
  Render_Media(lists, &ray, &hit, c, 0);
  return static_cast<long>(Stats[Media_Samples] - before);
}

TEST_F(MediaSampleCounts, SampleSpacingSetsTheCount) {
  Media* m = Create_Media();
  m->min_samples = 1;
  m->max_samples = 10;
  m->sample_spacing = 2.0;  // 10 / 2 + 1 = 6 samples per interval
  Colour c;
  EXPECT_EQ(run_emission(m, c), 10 * 6);
  EXPECT_NEAR(c[pRED], 10.0, 1e-4);
  m->sample_spacing = 0.5;  // 21, cut to the maximum
  EXPECT_EQ(run_emission(m, c), 10 * 10);
  Destroy_Media(m);
}

TEST_F(MediaSampleCounts, AdaptiveSubSegments) {
  Media* m = Create_Media();
  m->sample_method = 3;
  m->min_samples = m->max_samples = 4;  // two sub-segments per interval
  Colour c;
  // A first sample, then per sub-segment its end sample and one middle sample.
  EXPECT_EQ(run_emission(m, c), 10 * (1 + 2 * 2));
  EXPECT_NEAR(c[pRED], 10.0, 1e-4);
  Destroy_Media(m);
}

}  // namespace
