/*
 * Works out the ambient light at a surface point, by blending cached samples or by tracing a
 * hemisphere of rays. Radiosity_Ambient looks up the samples of the current bounce level and, when
 * they are too few, has radiosity_gather trace rays and store a new sample; a second lookup then
 * blends it with its neighbours. RadiosityTraceLevel is one higher while those rays are traced,
 * and the changed global settings stay in force until the gather puts them back, so gathers may
 * nest but must not overlap.
 */
#include "shading/radiosity.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/camera.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/ray.h"
#include "core/ray_state.h"
#include "shading/photon_lighting.h"
#include "shading/radiosity_cache.h"
#include "shading/trace_levels.h"
#include "shading/trace_ray.h"
#include "shading/trace_services.h"

int RadiosityTraceLevel = 1;
int RadiosityPretraceFlag = 0;

namespace {

// Fewer global photons than this near a point leave its gather to the direction table.
constexpr int MIN_IMPORTANCE_PHOTONS = 11;

// The time step at the middle of the blur: the unshifted clock for an odd count, the
// earlier of the two middle steps for an even one.
int middle_time_step() { return (TimeStepCount + 1) / 2; }

// The gather's directions: stratified in z² (a cosine-weighted spread) above a lowest
// elevation, turned by the golden angle from one entry to the next so that any run of
// consecutive entries covers the hemisphere.  The first entries are fixed.
struct DirectionTable {
  unsigned char entries[RADIOSITY_DIRECTION_COUNT][3];
  DirectionTable() {
    constexpr double lowest_z = 0.117;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    auto byte = [](double v) { return static_cast<unsigned char>(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); };
    for (int k = 0; k < RADIOSITY_DIRECTION_COUNT; k++) {
      // The middle of slice k of the range of z²: for k = 6, u is about 0.0177 and z about 0.133,
      // stored as byte 34.
      const double u = lowest_z * lowest_z + (1.0 - lowest_z * lowest_z) * (k + 0.5) / RADIOSITY_DIRECTION_COUNT;
      const double z = std::sqrt(u);
      const double r = std::sqrt(1.0 - u);
      const double phi = golden * k;
      entries[k][0] = byte((r * kmath::cos(phi) + 1.0) * 127.5);
      entries[k][1] = byte((r * kmath::sin(phi) + 1.0) * 127.5);
      entries[k][2] = byte(z * 255.0);
    }
    constexpr unsigned char first[6][3] = {{250, 127, 71}, {116, 109, 251}, {146, 45, 191},
                                           {110, 249, 71}, {196, 182, 186}, {178, 16, 71}};
    for (int k = 0; k < 6; k++)
      for (int j = 0; j < 3; j++) entries[k][j] = first[k][j];
  }
};

const DirectionTable& direction_table() {
  static const DirectionTable table;
  return table;
}

// Sums of one reuse lookup.
struct ReuseSums {
  Vector point;
  Vector normal;
  double error;  // the allowed error
  double weights;
  double colour[3];
  int used;
};

// Visitor for one cached sample: refuses it when its error at the point reaches the bound, or else
// adds its light with a weight that falls as the error grows. It returns 1 on every path, so the
// visit never stops early. With e = 0.5, h = 4, d = 1, equal normals and the nearest surface off
// to the side, the error is 0.25 and the weight the fourth root of 0.5, about 0.84.
int reuse_sample(OctreeBlock* s, void* data) {
  ReuseSums& r = *static_cast<ReuseSums*>(data);
  const double e = r.error;
  Vector delta;
  VSub(delta, r.point, s->Point);
  const double d2 = VDot(delta, delta);
  double h = s->Harmonic_Mean_Distance;
  if (d2 >= (h * e) * (h * e)) return 1;
  const double d = std::sqrt(d2);
  if (d > 1e-6) {
    // Moving toward a near surface shortens the sample's reach: with h = 4 and Nearest_Distance =
    // 1 it becomes 2.5 at c = 0.5 and 1 straight ahead.
    const double c = VDot(delta, s->To_Nearest_Surface) / d;
    if (c > 0.0) h = h * (1.0 - c) + c * s->Nearest_Distance;
  }
  if (d >= e * h) return 1;
  // fabs keeps the root real when rounding lifts the product of two equal normals just above 1.
  const double error = d / h + 2.0 * std::sqrt(std::fabs(1.0 - VDot(r.normal, s->S_Normal)));
  if (error >= e) return 1;
  if (d > 1e-6) {
    Vector mid;
    VAdd(mid, r.normal, s->S_Normal);
    const double l = VLength(mid);
    // Opposite normals have no mean direction to be in front of.
    if (l > 0.0 && VDot(delta, mid) / (d * l) <= -0.05) return 1;
  }
  const double w = std::sqrt(std::sqrt(1.0 - error / e));
  if (w <= 0.001) return 1;
  for (int ch = 0; ch < 3; ch++) {
    const double v = s->Illuminance[ch] + delta[X] * s->dx[ch] + delta[Y] * s->dy[ch] + delta[Z] * s->dz[ch];
    r.colour[ch] += w * std::clamp(v, 0.0, 1.0);
  }
  r.weights += w;
  r.used++;
  return 1;
}

// Averages the usable samples of the current level into out and returns how many there were. With
// none, out keeps its old value; Radiosity_Ambient depends on that after a gather whose sample was
// not stored.
int radiosity_reuse(const Vector& point, const Vector& normal, float out[3]) {
  if (RadiosityOctreeRoot == nullptr) return 0;
  ReuseSums r{point, normal, Options.Radiosity.Error_Bound * std::ldexp(1.0, RadiosityTraceLevel - 1), 0.0,
              {0.0, 0.0, 0.0}, 0};
  Octree_Visit_Near(RadiosityOctreeRoot, point, RadiosityTraceLevel, reuse_sample, &r);
  if (r.used > 0)
    for (int ch = 0; ch < 3; ch++) out[ch] = static_cast<float>(r.colour[ch] / r.weights);
  return r.used;
}

// Gives two unit vectors square to the axis and to each other. The helper vector moves from z to y
// when the axis is near ±z, where the cross product would shrink toward zero.
void make_frame(const Vector& axis, Vector& b1, Vector& b2) {
  Vector up;
  if (std::fabs(std::fabs(axis[Z]) - 1.0) < 0.1) Make_Vector(up, 0, 1, 0);
  else Make_Vector(up, 0, 0, 1);
  VCross(b1, axis, up);
  VNormalize(b1, b1);
  VCross(b2, axis, b1);
  VNormalize(b2, b2);
}

// Without a camera the result is 0, which makes the gather's distance limit and harmonic mean 0,
// so that no sample is stored.
double camera_distance(const Vector& point) {
  return Frame.camera != nullptr ? VDist(Frame.camera->Location, point) : 0.0;
}

// Writes the mean light of count accepted rays to out and stores a sample if the octree can hold
// it. The traced rays also see the global settings changed here, so these are saved first and put
// back at the end; a return added in between would leak them into the rest of the frame.
void radiosity_gather(const Vector& point, const Vector& raw_normal, const Vector& normal, float out[3],
                      double weight) {
  OptionsRecord& o = Options;
  RadiositySettings& rs = o.Radiosity;
  const double saved_minimum_reuse = rs.Minimum_Reuse;
  const int saved_nearest_count = rs.Nearest_Count;
  const double saved_distance_maximum = rs.Distance_Maximum;
  const double saved_adc = ADCBailout;
  const uint32_t saved_options = o.OptionFlags;
  const uint32_t saved_quality = o.QualityFlags;
  const int level = RadiosityTraceLevel;
  if (level == 1) ADCBailout *= rs.ADC_Bailout;

  const double to_camera = camera_distance(point);
  rs.Distance_Maximum = 0.2 * to_camera;
  int count = rs.Count;
  // Deeper bounces get fewer rays and a longer distance limit: a Count of 300 becomes 100 at level
  // 2 and 50 at level 3, while at a camera distance of 50 the limit goes from 10 to 20 to 40.
  if (level > 1) {
    rs.Nearest_Count = 2;
    rs.Minimum_Reuse *= 2.0;
    rs.Distance_Maximum *= 2.0;
    count /= 3;
  }
  if (level > 2) {
    rs.Nearest_Count = 1;
    count /= 2;
    rs.Distance_Maximum *= 2.0;
  }
  count = std::max(count, 5);
  const double distance_maximum = rs.Distance_Maximum;

  Vector axis = normal, b1, b2;
  make_frame(axis, b1, b2);
  const double ray_weight = std::max(ADCBailout, weight / count);

  o.OptionFlags &= ~static_cast<uint32_t>(OPT_LIGHT_BUFFER);
  o.QualityFlags &= ~static_cast<uint32_t>(Q_AREA_LIGHT);
  if (!rs.Use_Media) o.QualityFlags &= ~static_cast<uint32_t>(Q_VOLUME);

  double colour_sum[3] = {0, 0, 0};
  double inverse_sum = 0.0;
  double gradient[3][3] = {};  // [axis][channel]
  double gradient_inverse = 0.0, gradient_depth = 0.0;
  int gradient_rays = 0;
  double nearest = 2e10;
  Vector nearest_direction;
  Make_Vector(nearest_direction, 0, 0, 1);
  int accepted = 0;
  int used = 0;
  bool axis_swapped = false;
  // Enough global photons near the point steer the directions toward where light comes from.
  bool importance = photon_direction_histogram(point, axis, b1, b2) >= MIN_IMPORTANCE_PHOTONS;
  int drawn = 0;
  Ray ray;
  // Only directions above the true surface count, so a strongly bent normal could keep the loop
  // running. With count = 100, importance draws end after 501 tries, and after 501 table entries
  // the axis becomes raw_normal, around which the table's directions all lie above the surface.
  while (accepted < count) {
    Vector s;
    double sample_weight = 1.0;
    if (importance && drawn > 5 * count) {
      // Drawn directions keep falling below the surface around a bent normal: the table
      // takes over.
      importance = false;
    }
    if (importance) {
      sample_weight = importance_direction(s);
      drawn++;
    } else {
      if (!axis_swapped && used > 5 * count) {
        // The table's directions keep falling below the surface around a bent normal.
        axis = raw_normal;
        make_frame(axis, b1, b2);
        axis_swapped = true;
      }
      Unpack_Sample_Direction(direction_table().entries[used % RADIOSITY_DIRECTION_COUNT], s);
      used++;
    }
    Vector dir;
    if (std::fabs(axis[Z] - 1.0) < 0.001) {
      dir = s;
    } else {
      Make_Vector(dir, s[X] * b1[X] + s[Y] * b2[X] + s[Z] * axis[X], s[X] * b1[Y] + s[Y] * b2[Y] + s[Z] * axis[Y],
                  s[X] * b1[Z] + s[Y] * b2[Z] + s[Z] * axis[Z]);
    }
    if (VDot(dir, raw_normal) <= 0.0) continue;

    ray.Origin = point;
    ray.Direction = dir;
    Reset_Ray_Interiors(&ray);
    Colour c;
    // Raised only around the trace, so that a lookup or gather made for what the ray hits works at
    // the next level.
    TraceLevel++;
    RadiosityTraceLevel++;
    // Without averaging over the time steps, a gather from a point that belongs to no
    // step sees the scene at the middle one, not every motion-blur copy at once; the
    // point's own step is back in force afterwards either way.
    const int point_step = CurrentTimeStep;
    double t;
    if (rs.Use_Motion_Blur) {
      t = Trace_Ray(&ray, c, ray_weight, nullptr);
    } else {
      if (CurrentTimeStep == 0 && TimeStepCount >= 2) CurrentTimeStep = middle_time_step();
      t = Trace_Ray_Once(&ray, c, ray_weight, nullptr);
    }
    CurrentTimeStep = point_step;
    RadiosityTraceLevel--;
    TraceLevel--;
    if (rs.Max_Sample > 0.0) {
      const double m = std::max({c[pRED], c[pGREEN], c[pBLUE]});
      if (m > rs.Max_Sample)
        for (int ch = pRED; ch <= pBLUE; ch++) c[ch] = static_cast<float>(c[ch] * rs.Max_Sample / m);
    }
    // Written as a negation so that NaN is caught too; the floor keeps 1 / t finite in the
    // gradient sums.
    if (!(t > 1e-10)) t = 1e-10;
    if (t < 10.0 * distance_maximum) {
      gradient_rays++;
      gradient_inverse += 1.0 / t;
      gradient_depth += t;
      for (int a = 0; a < 3; a++) {
        // The signed square of the direction: light from the +x side raises the x gradient, light
        // from the -x side lowers it.
        const double g = (dir[a] >= 0.0 ? 1.0 : -1.0) * dir[a] * dir[a] / t;
        for (int ch = 0; ch < 3; ch++) gradient[a][ch] += g * c[ch];
      }
    }
    t = std::min(t, distance_maximum);
    if (t < nearest) {
      nearest = t;
      nearest_direction = dir;
    }
    for (int ch = 0; ch < 3; ch++) colour_sum[ch] += c[ch] * sample_weight;
    inverse_sum += 1.0 / t;
    accepted++;
  }

  o.OptionFlags = saved_options;
  o.QualityFlags = saved_quality;

  // Near surfaces dominate this mean: distances 1 and 9 give 1.8, not 5.
  const double harmonic = inverse_sum > 0.0 ? count / inverse_sum : 0.0;
  for (int ch = 0; ch < 3; ch++) out[ch] = static_cast<float>(colour_sum[ch] / count);
  if (level == 1) {
    for (int ch = 0; ch < 3; ch++) RadiosityLevel1Sum[ch] += out[ch];
    RadiosityLevel1Count++;
  }

  // The floor, which grows with the distance from the camera, stops samples from crowding where
  // close surfaces make the harmonic mean small.
  const double h = std::max(harmonic, to_camera * rs.Minimum_Reuse);
  // A sample the cache cannot hold, too far out, serves this point alone.
  if (harmonic > distance_maximum * 0.0001 && Octree_Can_Hold(point, RadiosityFrameErrorBound * h)) {
    auto* block = static_cast<OctreeBlock*>(MEM_CALLOC(1, sizeof(OctreeBlock), "octree block"));
    // With ten rays or fewer the gradients stay zero from the zeroed allocation, and reuse takes
    // the sample's light as it is.
    if (gradient_rays > 10) {
      const double k = 1.0 / ((gradient_depth / gradient_rays) * gradient_inverse);
      for (int ch = 0; ch < 3; ch++) {
        block->dx[ch] = static_cast<float>(gradient[X][ch] * k);
        block->dy[ch] = static_cast<float>(gradient[Y][ch] * k);
        block->dz[ch] = static_cast<float>(gradient[Z][ch] * k);
      }
    }
    for (int ch = 0; ch < 3; ch++) block->Illuminance[ch] = out[ch];
    block->Harmonic_Mean_Distance = static_cast<float>(h);
    block->Nearest_Distance = static_cast<float>(nearest);
    block->To_Nearest_Surface = nearest_direction;
    block->Bounce_Depth = static_cast<short>(level);
    block->Point = point;
    // The axis the rays were really spread around, which is raw_normal after a swap.
    block->S_Normal = axis;
    OctreeId id;
    Octree_Sample_Node_Id(point, RadiosityFrameErrorBound * h, id);
    Octree_Insert(&RadiosityOctreeRoot, block, id);
    if (RadiosityCacheFile != nullptr) Write_Cache_Sample(block, RadiosityCacheFile);
  }

  rs.Minimum_Reuse = saved_minimum_reuse;
  rs.Nearest_Count = saved_nearest_count;
  rs.Distance_Maximum = saved_distance_maximum;
  ADCBailout = saved_adc;
}

}  // namespace

const unsigned char* Radiosity_Direction_Entry(int k) { return direction_table().entries[k]; }

void Unpack_Sample_Direction(const unsigned char bytes[3], Vector& direction) {
  Make_Vector(direction, 2.0 * bytes[0] / 255.0 - 1.0, 2.0 * bytes[1] / 255.0 - 1.0, bytes[2] / 255.0);
  VNormalize(direction, direction);
}

// Looks in the cache first. With a Nearest_Count of 5, three samples found are averaged as they
// are, unless the pretrace flag or Always_Sample asks for a gather; with none found a gather is
// made in any case.
int Radiosity_Ambient(const Vector& point, const Vector& raw_normal, const Vector& normal, float ambient[3],
                      double weight) {
  RadiositySettings& rs = Options.Radiosity;
  const double saved_error_bound = rs.Error_Bound;
  // A faint ray can take cached light of a larger error.
  if (weight < 0.25) rs.Error_Bound += 0.25 - weight;
  int gathered = 0;
  const int found = radiosity_reuse(point, normal, ambient);
  if (found < rs.Nearest_Count && (RadiosityPretraceFlag || found < 1 || rs.Always_Sample)) {
    radiosity_gather(point, raw_normal, normal, ambient, weight);
    radiosity_reuse(point, normal, ambient);
    RadiosityGatherCount++;
    gathered = 1;
  } else {
    RadiosityReuseCount++;
  }
  rs.Error_Bound = saved_error_bound;
  const double g = rs.Gray_Threshold;
  // The blend works on the result, not on the cache: (0.6, 0.3, 0) with a threshold of 0.5 becomes
  // (0.45, 0.3, 0.15) before Brightness is applied.
  const double grey = (ambient[0] + ambient[1] + ambient[2]) / 3.0;
  for (int ch = 0; ch < 3; ch++)
    ambient[ch] = static_cast<float>(((1.0 - g) * ambient[ch] + g * grey) * rs.Brightness);
  return gathered;
}
