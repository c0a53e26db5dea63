/*
 * Works out what participating media do to a stretch of a ray: they emit light, scatter light
 * towards the eye, dim what lies behind, and can store photons. The interior entry points gather
 * the media of the interiors around the ray into a null-terminated array of linked lists. The
 * segment is then cut into intervals, sampled at points, and combined from the ray's origin
 * outwards. Scratch memory comes from a stack of levels shared by all calls, one level per active
 * routine, so nested tracing cannot overwrite an outer call's buffers. Post_Media must have run on
 * a media list before it is rendered, because the samplers read the extinction, flags and
 * thresholds it derives.
 */
#include "shading/media.h"

#include <algorithm>
#include <cmath>

#include "core/chi_square.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/objects.h"
#include "core/options.h"
#include "core/portable_math.h"
#include "core/random.h"
#include "core/ray.h"
#include "core/statistics.h"
#include "shading/interior.h"
#include "shading/light_source.h"
#include "shading/media_light.h"
#include "shading/photon_lighting.h"
#include "shading/photon_map.h"
#include "shading/photon_shooting.h"
#include "shading/pattern.h"
#include "shading/pigment.h"
#include "shading/trace_levels.h"
#include "shading/trace_services.h"

// Bytes held by the level blocks, without the pointer array Levels. recount_size rebuilds it, so a
// change of capacity has to be followed by that call.
long Media_Stacks_Size = 0;

namespace {

constexpr int INITIAL_MEDIA_LEVELS = 5;
constexpr int INITIAL_LIST_CAPACITY = 10;
constexpr int INITIAL_INTERVAL_CAPACITY = 10;
constexpr double NO_THRESHOLD = 1000.0;  // the refinement threshold without media to ask
// A sample whose fraction of a sub-segment falls below this counts as lying at the end of the
// sub-segment before it.
constexpr double SUB_SEGMENT_EPSILON = 1e-10;

// The scratch storage of one media recursion level.  Levels are separate blocks, so a
// level stays where it is while deeper levels are added.
struct MediaLevel {
  Media** layer_list;  // the layer shader's media lists, null-terminated
  int layer_capacity;
  Media** shadow_list;  // the shadow filter's
  int shadow_capacity;
  int light_capacity;
  LightRange* light_list;      // one per light
  // n light ranges have at most 2n ends, which cut a segment into at most 2n + 1 pieces: one light
  // gives before, inside and after.
  LitInterval* lit_intervals;  // two per light plus one
  double* starts;              // one per light: the sorted range starts and ends
  double* ends;
  MediaInterval* intervals;
  int interval_capacity;
};

// An array of pointers rather than of levels: growing it moves the pointers, while a MediaLevel*
// held by an outer routine stays valid.
MediaLevel** Levels = nullptr;
int Level_Count = 0;
// Index of the level in use; -1 when no routine holds one.
int Current_Level = -1;
// The light that light rays and photons are traced for. While it is null, the light group test is
// skipped and all media dim the ray.
LightSource* Current_Light = nullptr;

int frame_light_count() {
  int n = 0;
  for (LightSource* l = Frame.light_sources; l != nullptr; l = l->Next_Light_Source) n++;
  return n;
}

// Adds everything up afresh instead of adjusting a running total. The lone LitInterval per level
// is the "plus one" of the 2n + 1 lit intervals.
void recount_size() {
  long size = 0;
  for (int i = 0; i < Level_Count; i++) {
    const MediaLevel* l = Levels[i];
    size += static_cast<long>(sizeof(MediaLevel)) +
            static_cast<long>(l->layer_capacity + l->shadow_capacity) * static_cast<long>(sizeof(Media*)) +
            static_cast<long>(l->light_capacity) *
                static_cast<long>(sizeof(LightRange) + 2 * sizeof(LitInterval) + 2 * sizeof(double)) +
            static_cast<long>(sizeof(LitInterval)) +
            static_cast<long>(l->interval_capacity) * static_cast<long>(sizeof(MediaInterval));
  }
  Media_Stacks_Size = size;
}

// Overwrites the four pointers without freeing them, so a level that already has blocks must go
// through free_light_blocks first.
void alloc_light_blocks(MediaLevel* level, int lights) {
  // With no light the blocks still hold the single interval of a whole segment.
  const int n = std::max(lights, 1);
  level->light_capacity = n;
  level->light_list = MEM_NEW_ARRAY(LightRange, static_cast<size_t>(n), "light list");
  level->lit_intervals = MEM_NEW_ARRAY(LitInterval, static_cast<size_t>(2 * n + 1), "lit interval");
  level->starts = MEM_NEW_ARRAY(double, static_cast<size_t>(n), "temp data");
  level->ends = MEM_NEW_ARRAY(double, static_cast<size_t>(n), "temp data");
}

void free_light_blocks(MediaLevel* level) {
  MEM_FREE(level->light_list);
  MEM_FREE(level->lit_intervals);
  MEM_FREE(level->starts);
  MEM_FREE(level->ends);
}

MediaLevel* alloc_level(int lights) {
  MediaLevel* level = MEM_NEW(MediaLevel, "media level");
  level->layer_capacity = INITIAL_LIST_CAPACITY;
  level->layer_list = MEM_NEW_ARRAY(Media*, INITIAL_LIST_CAPACITY, "temp media list");
  level->shadow_capacity = INITIAL_LIST_CAPACITY;
  level->shadow_list = MEM_NEW_ARRAY(Media*, INITIAL_LIST_CAPACITY, "temp media list");
  alloc_light_blocks(level, lights);
  level->interval_capacity = INITIAL_INTERVAL_CAPACITY;
  level->intervals = MEM_NEW_ARRAY(MediaInterval, INITIAL_INTERVAL_CAPACITY, "media intervals");
  return level;
}

// Count must exceed Level_Count. New levels get light blocks for the lights the frame has now;
// older levels keep their size until ensure_light_blocks enlarges them.
void grow_media_stacks(int count) {
  Levels = static_cast<MediaLevel**>(
      MEM_REALLOC(Levels, static_cast<size_t>(count) * sizeof(MediaLevel*), "media level stack"));
  const int lights = frame_light_count();
  for (int i = Level_Count; i < count; i++) Levels[i] = alloc_level(lights);
  Level_Count = count;
  recount_size();
}

// Doubles the stack when it is full: with 5 levels and level 4 in use, the next push grows it to
// 10 and returns level 5. Without any levels it creates them first, so media also work before an
// explicit Init_Media_Levels.
MediaLevel* push_media_level() {
  if (Levels == nullptr) Init_Media_Levels();
  if (Current_Level + 1 >= Level_Count) grow_media_stacks(Level_Count * 2);
  return Levels[++Current_Level];
}

// Frees nothing; the level's buffers stay allocated at their grown size for the next push.
void pop_media_level() {
  if (Current_Level >= 0) Current_Level--;
}

// Lowers the media level on every way out of a routine that raised it.
struct LevelGuard {
  MediaLevel* level;
  LevelGuard() : level(push_media_level()) {}
  ~LevelGuard() { pop_media_level(); }
  // A copy would lower the level a second time in its destructor.
  LevelGuard(const LevelGuard&) = delete;
  LevelGuard& operator=(const LevelGuard&) = delete;
};

// Room for n media list pointers in one of a level's lists.
Media** ensure_list(Media**& list, int& capacity, int n) {
  if (n > capacity) {
    list = static_cast<Media**>(MEM_REALLOC(list, static_cast<size_t>(n) * sizeof(Media*), "temp media list"));
    capacity = n;
    recount_size();
  }
  return list;
}

double next_fraction() { return Next_Rand() * RAND_FRACTION; }

// Looks at red, green and blue alone; a colour with just filter or transmit set counts as empty.
bool any_channel(const Colour& c) { return c[pRED] != 0.0f || c[pGREEN] != 0.0f || c[pBLUE] != 0.0f; }

// The density of the media at the point: the product of every density pigment's colour.
void media_density(double rho[3], const Media* media, const Vector& point) {
  rho[0] = rho[1] = rho[2] = 1.0;
  for (const TPATTERN* p = media->density; p != nullptr; p = p->next) {
    Colour c;
    Make_ColourA(c, 0, 0, 0, 0, 0);
    Compute_Pigment(c, static_cast<const Pigment*>(p), point, nullptr);
    for (int ch = 0; ch < 3; ch++) rho[ch] *= c[ch];
  }
}

// What a method-3 sample hands back.
struct SampleValue {
  // Emission and in-scattered light, already dimmed over the sample's own part of the interval.
  double light[3];
  // Optical depth: extinction times interval length.
  double od[3];
  // Light of emission type 1, which is not dimmed at all.
  double e2[3];
};

SampleValue operator+(const SampleValue& a, const SampleValue& b) {
  SampleValue r;
  for (int ch = 0; ch < 3; ch++) {
    r.light[ch] = a.light[ch] + b.light[ch];
    r.od[ch] = a.od[ch] + b.od[ch];
    r.e2[ch] = a.e2[ch] + b.e2[ch];
  }
  return r;
}

SampleValue scaled(const SampleValue& a, double k) {
  SampleValue r;
  for (int ch = 0; ch < 3; ch++) {
    r.light[ch] = a.light[ch] * k;
    r.od[ch] = a.od[ch] * k;
    r.e2[ch] = a.e2[ch] * k;
  }
  return r;
}

// The sum of the channel differences, not a Euclidean distance: 0.04 in each channel gives 0.12,
// which exceeds a threshold of 0.1.
double distance3(const double a[3], const double b[3]) {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

// What one Render_Media call shares with its samples.
struct MediaContext {
  Media** lists;
  Ray* ray;
  int light_ray;
  const LightRange* ranges;
  int light_count;
  int method;
  double jitter;
  double threshold;   // method 3: refinement threshold
  // Rewritten by adaptive_interval for each interval, which is why the context is passed to it as
  // non-const.
  int sub_segments;   // method 3: H of the interval being sampled
};

// One sample at relative position d of the interval.  Methods 1 and 2 add it to the
// interval; method 3 hands it back.
SampleValue media_sample_point(const MediaContext& ctx, MediaInterval* iv, double d) {
  Stats[Media_Samples]++;
  const double s = iv->s0 + d * iv->ds;
  Vector point;
  VAddScaled(point, ctx.ray->Origin, s, ctx.ray->Direction);

  double X[3] = {0, 0, 0}, E[3] = {0, 0, 0}, E2[3] = {0, 0, 0}, S[3] = {0, 0, 0};
  bool scatters = false;
  for (int l = 0; ctx.lists[l] != nullptr; l++) {
    for (const Media* m = ctx.lists[l]; m != nullptr; m = m->next) {
      // A medium that the current light does not light must not dim that light's rays either.
      if (ctx.light_ray && Current_Light != nullptr && !media_lit_by(m, Current_Light)) continue;
      double rho[3];
      media_density(rho, m, point);
      for (int ch = 0; ch < 3; ch++) X[ch] += rho[ch] * m->extinction[ch];
      // Type 1 emission also blocks light: its grey value is added to the extinction of all
      // channels. Emission (1, 1, 1) at density 1 and emission_extinction 1 adds 0.3 + 0.59 + 0.11
      // = 1.
      if (m->emission_type == 1) {
        const double grey = (0.3 * rho[0] * m->emission[pRED] + 0.59 * rho[1] * m->emission[pGREEN] +
                             0.11 * rho[2] * m->emission[pBLUE]) *
                            m->emission_extinction;
        for (int ch = 0; ch < 3; ch++) X[ch] += grey;
      }
      if (!ctx.light_ray) {
        // Type 1 emission is kept apart because it is added to the final colour undimmed.
        double* e = m->emission_type == 1 ? E2 : E;
        for (int ch = 0; ch < 3; ch++) {
          e[ch] += rho[ch] * m->emission[ch];
          S[ch] += rho[ch] * m->scattering[ch];
        }
      }
      if (m->use_scattering) scatters = true;
    }
  }

  SampleValue v;
  for (int ch = 0; ch < 3; ch++) v.od[ch] = X[ch] * iv->ds;
  // Method 3 must not add here: media_refine weights the samples first, and adaptive_interval adds
  // the weighted result.
  if (ctx.method != 3)
    for (int ch = 0; ch < 3; ch++) iv->od[ch] += v.od[ch];

  // Has to come before the dimming below, since E is what gets dimmed. Unlit intervals skip the
  // light sources but still gather stored photons.
  if (!ctx.light_ray && scatters) {
    if (iv->lit) media_in_scattering(E, point, s, ctx.lists, ctx.ranges, ctx.light_count, S, ctx.ray);
    if (Media_Photon_Map.Count > 0) Media_Photon_Scattering(E, point, ctx.lists, S, ctx.ray);
  }

  double along;  // the fraction of the interval over which the sample's light is dimmed
  if (ctx.method == 3) {
    // The sample is dimmed just from the start of its own sub-segment; adaptive_interval applies
    // the dimming of the earlier ones. With 4 sub-segments and d = 0.3, hs is 1.2, f is 0.2 and
    // along is 0.05. At d = 0.5, hs is 2 and f would be 0, so it becomes 1: the point is the end
    // of the second sub-segment.
    const double hs = ctx.sub_segments * d;
    double f = hs - std::floor(hs);
    if (f < SUB_SEGMENT_EPSILON) f = 1.0;
    along = f / ctx.sub_segments;
  } else {
    along = d;
  }
  for (int ch = 0; ch < 3; ch++) {
    v.light[ch] = kmath::exp(-X[ch] * along * iv->ds) * E[ch] * iv->ds;
    v.e2[ch] = E2[ch] * iv->ds;
  }
  // te2 holds squares for the variance test in Render_Media, and samples is the divisor that turns
  // the sums into means.
  if (ctx.method != 3) {
    iv->samples++;
    for (int ch = 0; ch < 3; ch++) {
      iv->te[ch] += v.light[ch];
      iv->te2[ch] += v.light[ch] * v.light[ch];
      iv->te_type2[ch] += v.e2[ch];
    }
  }
  return v;
}

// Method 3: the mean of [a, b] from its two end samples, refined where they differ.
SampleValue media_refine(const MediaContext& ctx, MediaInterval* iv, double a, double b, const SampleValue& A,
                         const SampleValue& B, int depth) {
  const double mid = (a + b) / 2.0;
  // Jitter moves the sample but not the split: the halves still meet at the exact middle.
  const SampleValue M = media_sample_point(ctx, iv, mid + (next_fraction() - 0.5) * (b - a) * ctx.jitter);
  if (depth <= 0) return scaled(A + M + B, 1.0 / 3.0);
  SampleValue first, second;
  // Optical depth is not compared, so a change in extinction matters here just through its effect
  // on the light. On a light ray both distances are 0 and, with a threshold of 0 or more, nothing
  // is refined.
  if (distance3(A.light, M.light) > ctx.threshold || distance3(A.e2, M.e2) > ctx.threshold)
    first = scaled(media_refine(ctx, iv, a, mid, A, M, depth - 1), 0.5);
  else
    first = scaled(A, 1.0 / 3.0) + scaled(M, 1.0 / 6.0);
  if (distance3(M.light, B.light) > ctx.threshold || distance3(M.e2, B.e2) > ctx.threshold)
    second = scaled(media_refine(ctx, iv, mid, b, M, B, depth - 1), 0.5);
  else
    second = scaled(B, 1.0 / 3.0) + scaled(M, 1.0 / 6.0);
  return first + second;
}

void clear_sums(MediaInterval* iv) {
  iv->samples = 0;
  for (int ch = 0; ch < 3; ch++) iv->od[ch] = iv->te[ch] = iv->te2[ch] = iv->te_type2[ch] = 0.0;
}

// Method 3 for one interval: half as many equal sub-segments as samples asked for, at least one (n
// = 9 gives 4), each refined on its own and dimmed by those before it. It stores sums, so samples
// is set to the number of sub-segments to make the later division yield means.
void adaptive_interval(MediaContext& ctx, MediaInterval* iv, int n, int depth) {
  Stats[Media_Intervals]++;
  const int H = std::max(1, static_cast<int>(n * 0.5));
  ctx.sub_segments = H;
  clear_sums(iv);
  if (H == 1) {
    const SampleValue A = media_sample_point(ctx, iv, (next_fraction() - 0.5) * ctx.jitter);
    const SampleValue B = media_sample_point(ctx, iv, (next_fraction() - 0.5) * ctx.jitter + 1.0);
    const SampleValue R = media_refine(ctx, iv, 0.0, 1.0, A, B, depth);
    for (int ch = 0; ch < 3; ch++) {
      iv->te[ch] = R.light[ch];
      iv->od[ch] = R.od[ch];
      iv->te_type2[ch] = R.e2[ch];
    }
    iv->samples = 1;
    return;
  }
  const double step = 1.0 / H;
  // Neighbouring sub-segments share an end sample, so H of them need H + 1 end samples, not 2H.
  SampleValue prev = media_sample_point(ctx, iv, step * (next_fraction() - 0.5) * ctx.jitter);
  for (int k = 1; k <= H; k++) {
    const SampleValue cur = media_sample_point(ctx, iv, k * step + step * (next_fraction() - 0.5) * ctx.jitter);
    const SampleValue R = media_refine(ctx, iv, (k - 1) * step, k * step, prev, cur, depth);
    for (int ch = 0; ch < 3; ch++) {
      // The light must be added before od grows, so that a sub-segment is dimmed by the earlier
      // ones alone. od is in whole-interval units, hence the division by H: with H = 4 and R.od =
      // 2 throughout, the third sub-segment sees od = 4 and is dimmed by exp(-1).
      iv->te[ch] += kmath::exp(-iv->od[ch] / H) * R.light[ch];
      iv->od[ch] += R.od[ch];
      iv->te_type2[ch] += R.e2[ch];
    }
    prev = cur;
  }
  iv->samples = H;
}

}  // namespace

// Shares count pieces among the lit intervals, weighting lit ones by ratio and unlit ones by 1 -
// ratio. The caller provides room for count entries and a count of at least lit_count. Example:
// count 10, ratio 0.9, one lit then one unlit interval. The lit one would get about 10, is held to
// 9 by the limit below, and the unlit one takes the last.
void media_intervals(MediaInterval* out, const LitInterval* lit, int lit_count, int count, const Media* media) {
  int k = 0;
  auto cut = [&](const LitInterval& li, int pieces) {
    const double step = li.ds / pieces;
    for (int j = 0; j < pieces; j++) {
      MediaInterval& iv = out[k++];
      iv.lit = li.lit;
      iv.s0 = li.s0 + j * step;
      // The last piece takes the exact end, so rounding leaves no gap before the next interval.
      iv.s1 = j + 1 == pieces ? li.s1 : li.s0 + (j + 1) * step;
      iv.ds = iv.s1 - iv.s0;
      clear_sums(&iv);
    }
  };
  // An undivided segment is marked lit whatever its flag says, so in-scattering from the lights is
  // evaluated along all of it.
  if (lit_count == 1) {
    LitInterval whole = lit[0];
    whole.lit = 1;
    cut(whole, count);
    return;
  }
  double total = 0.0;
  for (int i = 0; i < lit_count; i++) total += lit[i].lit ? media->ratio : 1.0 - media->ratio;
  int remaining = count;
  for (int i = 0; i < lit_count; i++) {
    const double weight = lit[i].lit ? media->ratio : 1.0 - media->ratio;
    // The total is 0 when, for example, ratio is 1 and no interval is lit; each then gets one
    // piece and the last takes the rest.
    const double share = total > 0.0 ? count * weight / total : 0.0;
    int n = static_cast<int>(std::min(share, static_cast<double>(count))) + 1;
    const int most = remaining + i - lit_count + 1;  // every later interval keeps one
    if (n > most) n = most;
    // Makes the pieces add up to exactly count, which callers rely on when they walk the array.
    if (i + 1 == lit_count) n = remaining;
    if (n < 1) n = 1;
    cut(lit[i], n);
    remaining -= n;
  }
}

namespace {

// The old contents are dropped, not copied, so this belongs before media_intervals fills the
// array, and pointers to the old intervals become invalid.
void ensure_intervals(MediaLevel* level, int n) {
  if (n <= level->interval_capacity) return;
  MEM_FREE(level->intervals);
  level->intervals = MEM_NEW_ARRAY(MediaInterval, static_cast<size_t>(n), "media intervals");
  level->interval_capacity = n;
  recount_size();
}

// Drops the old contents as well; call it before the light ranges are computed and before their
// address is stored in a context.
void ensure_light_blocks(MediaLevel* level, int lights) {
  if (lights <= level->light_capacity) return;
  free_light_blocks(level);
  alloc_light_blocks(level, lights);
  recount_size();
}

}  // namespace

// Gives defaults alone. The extinction, the use flags and the threshold list are not ready for
// rendering until Post_Media has run.
Media* Create_Media() {
  Media* m = MEM_NEW(Media, "media");
  m->type = ISOTROPIC_SCATTERING;
  m->intervals = 10;
  m->min_samples = 1;
  m->max_samples = 1;
  m->sample_method = 1;
  m->jitter = 0.0;
  m->sample_spacing = 0.0;
  m->sample_jitter = 0.0;
  m->is_constant = 0;
  m->eccentricity = 0.0;
  m->sc_ext = 1.0;
  m->use_absorption = m->use_emission = m->use_extinction = m->use_scattering = 0;
  Make_ColourA(m->absorption, 0, 0, 0, 0, 0);
  Make_ColourA(m->emission, 0, 0, 0, 0, 0);
  Make_ColourA(m->extinction, 0, 0, 0, 0, 0);
  Make_ColourA(m->scattering, 0, 0, 0, 0, 0);
  m->light_group = 0;
  m->invert_light_group = 0;
  m->emission_type = 0;
  m->emission_extinction = 1.0;
  m->ratio = 0.9;
  m->confidence = 0.9;
  m->variance = 1.0 / 128.0;
  m->sample_threshold = nullptr;
  m->aa_threshold = 0.1;
  m->aa_level = 3;
  m->ignore_photons = 0;
  m->density = nullptr;
  m->next = nullptr;
  return m;
}

// Copies the whole chain in order. The plain struct copy also duplicates the pointers, so the
// threshold list, density and next link are replaced afterwards; otherwise two media would own and
// free the same blocks.
Media* Copy_Media(const Media* media) {
  Media* first = nullptr;
  Media** link = &first;
  for (const Media* m = media; m != nullptr; m = m->next) {
    Media* copy = MEM_NEW(Media, "media");
    *copy = *m;
    copy->next = nullptr;
    if (m->sample_threshold != nullptr && m->max_samples > 0) {
      // Reads max_samples entries, so max_samples must not be raised between Post_Media and a
      // copy.
      const size_t n = static_cast<size_t>(m->max_samples);
      copy->sample_threshold = MEM_NEW_ARRAY(double, n, "sample threshold list");
      std::copy(m->sample_threshold, m->sample_threshold + n, copy->sample_threshold);
    } else {
      copy->sample_threshold = nullptr;
    }
    copy->density = Copy_Pigment(m->density);
    *link = copy;
    link = &copy->next;
  }
  return first;
}

void Destroy_Media(Media* media) {
  while (media != nullptr) {
    // Read before the node is freed.
    Media* next = media->next;
    if (media->sample_threshold != nullptr) MEM_FREE(media->sample_threshold);
    Destroy_Pigment(media->density);
    MEM_FREE(media);
    media = next;
  }
}

void Transform_Density(Pigment* density, const Transform* transform) {
  for (TPATTERN* p = density; p != nullptr; p = p->next) Transform_TPat(p, transform);
}

void Transform_Media(Media* media, const Transform* transform) {
  for (Media* m = media; m != nullptr; m = m->next) Transform_Density(m->density, transform);
}

// Derives what rendering needs from the user's settings, for each medium in the chain. It may run
// again on the same media: the old threshold list is freed and everything is computed anew from
// absorption, scattering and sc_ext.
void Post_Media(Media* media) {
  for (Media* m = media; m != nullptr; m = m->next) {
    // Absorption 0.2 and scattering 0.5 with sc_ext 1 give an extinction of 0.7.
    for (int ch = 0; ch < 5; ch++)
      m->extinction[ch] = static_cast<float>(m->absorption[ch] + m->sc_ext * m->scattering[ch]);
    m->use_absorption = any_channel(m->absorption);
    m->use_emission = any_channel(m->emission);
    m->use_scattering = any_channel(m->scattering);
    m->use_extinction = m->use_absorption || m->use_scattering;
    m->is_constant = m->density == nullptr;

    if (m->sample_threshold != nullptr) MEM_FREE(m->sample_threshold);
    const int n = std::max(m->max_samples, 1);
    m->sample_threshold = MEM_NEW_ARRAY(double, static_cast<size_t>(n), "sample threshold list");
    if (n < 2) {
      m->sample_threshold[0] = 0.0;
    } else {
      // Entry i is the limit for i + 1 samples, scaled so that the entry for n - 1 samples equals
      // variance. That is the last one Render_Media consults, since it stops at max_samples. The
      // fallback avoids dividing by zero.
      const double c = chdtri(n - 1, m->confidence);
      const double scale = c > 0.0 ? m->variance / c : m->variance * 1e-10;
      for (int i = 0; i < n; i++) m->sample_threshold[i] = scale * chdtri(i + 1, m->confidence);
    }
    if (m->density != nullptr) Post_Pigment(m->density);
    if (m->light_group == 0) m->light_group = 1;
  }
}

// Keeps the pointer, so the light must outlive its use here. Free_Media_Levels resets it, and so
// does Init_Media_Levels when it rebuilds the levels; set the light after those.
void Set_Media_Light(LightSource* light) { Current_Light = light; }

// On entry colour is what arrives from the far end of the segment; on return it is dimmed by the
// media, with their own light added. A light ray is just dimmed. Segment length is hit->Depth. All
// media are sampled together, but interval count, method, sample counts and jitter come from a
// single medium.
void Render_Media(Media** lists, Ray* ray, Intersection* hit, Colour& colour, int light_ray) {
  LevelGuard guard;
  MediaLevel* level = guard.level;
  if (lists == nullptr || lists[0] == nullptr) return;

  const Media* chosen = nullptr;
  bool use_extinction = false;
  // Starts false for other rays, so the one-sample shortcut below applies to light rays alone.
  bool all_constant = light_ray != 0;
  double threshold = NO_THRESHOLD;
  for (int l = 0; lists[l] != nullptr; l++) {
    for (const Media* m = lists[l]; m != nullptr; m = m->next) {
      // The medium with the most intervals sets the sampling; on a tie the first one found wins.
      if (chosen == nullptr || m->intervals > chosen->intervals) chosen = m;
      if (m->use_extinction) use_extinction = true;
      // One sample stands for a whole interval only where no density varies.
      for (const TPATTERN* p = m->density; p != nullptr; p = p->next)
        if (p->type != PLAIN_PATTERN) all_constant = false;
      if (l == 0) threshold = std::min(threshold, m->aa_threshold);
    }
  }
  // Without absorption or scattering flagged, a light ray passes unchanged.
  if (light_ray && !use_extinction) return;

  const double depth = hit->Depth;
  int lit_count = 1;
  int lights = 0;
  if (!light_ray && Frame.light_sources != nullptr) {
    lights = frame_light_count();
    // The level may have been allocated when the frame had fewer lights.
    ensure_light_blocks(level, lights);
    media_lit_intervals(level->light_list, ray, hit);
    lit_count = build_lit_intervals(level->lit_intervals, lights, level->light_list, depth, level->starts,
                                    level->ends);
  } else {
    LitInterval& whole = level->lit_intervals[0];
    whole.lit = 0;
    whole.s0 = 0.0;
    whole.s1 = depth;
    whole.ds = depth;
  }

  // At least one interval per lit interval, as media_intervals requires.
  const int count = std::max(chosen->intervals, lit_count);
  ensure_intervals(level, count);
  media_intervals(level->intervals, level->lit_intervals, lit_count, count, chosen);

  int n = chosen->min_samples;
  if (chosen->sample_spacing > 0.0) {
    // One more than the whole spacings that fit: depth 10 at spacing 2 without jitter gives 5, so
    // 6 samples, then held between min_samples and max_samples. Comparing as doubles first keeps a
    // huge quotient from overflowing the cast to int.
    const double spaced = (next_fraction() - 0.5) * chosen->sample_jitter + depth / chosen->sample_spacing;
    const double most = static_cast<double>(chosen->max_samples);
    n = spaced >= most ? chosen->max_samples : static_cast<int>(spaced) + 1;
    n = std::min(std::max(n, chosen->min_samples), chosen->max_samples);
  }

  MediaContext ctx{lists, ray, light_ray, level->light_list, lights, chosen->sample_method, chosen->jitter,
                   threshold, 1};
  MediaInterval* intervals = level->intervals;
  if (chosen->sample_method != 3 || (light_ray && all_constant)) {
    // With uniform media on a light ray a single sample gives the exact optical depth, so
    // refinement would be wasted. The method must change, because method 3 samples are not added
    // to the interval.
    if (ctx.method == 3) ctx.method = 1;
    for (int i = 0; i < count; i++) {
      MediaInterval* iv = &intervals[i];
      Stats[Media_Intervals]++;
      for (int j = 0; j < n; j++) {
        const double u = next_fraction();
        // Method 2 spreads samples evenly: n = 4 without jitter gives 0.125, 0.375, 0.625 and
        // 0.875. Method 1 picks a random place in the interval.
        const double d = ctx.method == 2 ? (j + 0.5) / n + u * chosen->jitter / n : u;
        media_sample_point(ctx, iv, d);
        if (all_constant) break;
      }
    }
    // Extra samples go just to intervals whose mean is still uncertain, until all three channels
    // settle or max_samples is reached. k indexes the threshold list as k - 1, so at least one
    // sample must exist already.
    if (!light_ray && n < chosen->max_samples) {
      ctx.method = 1;
      for (int i = 0; i < count; i++) {
        MediaInterval* iv = &intervals[i];
        while (iv->samples < chosen->max_samples) {
          const int k = iv->samples;
          bool settled = true;
          for (int ch = 0; ch < 3; ch++) {
            const double mean = iv->te[ch] / k;
            // Estimated variance of the mean: samples 1 and 3 give mean 2, mean square 5 and (5 -
            // 4) / 2 = 0.5. The negated comparison below treats a NaN as not settled.
            const double variance = (iv->te2[ch] / k - mean * mean) / k;
            if (!(variance < chosen->sample_threshold[k - 1])) settled = false;
          }
          if (settled) break;
          media_sample_point(ctx, iv, next_fraction());
        }
      }
    }
  } else {
    for (int i = 0; i < count; i++) adaptive_interval(ctx, &intervals[i], n, chosen->aa_level - 1);
  }

  // Walks outwards from the ray's origin. D is the optical depth crossed so far, so T must be
  // updated before D or an interval would be dimmed by itself. Two intervals with light 1 and
  // depth 1 give T = 1 + exp(-1), about 1.37, and what lies behind is scaled by exp(-2).
  double D[3] = {0, 0, 0}, T[3] = {0, 0, 0}, E[3] = {0, 0, 0};
  for (int i = 0; i < count; i++) {
    const MediaInterval& iv = intervals[i];
    // Guards the divisions below.
    if (iv.samples == 0) continue;
    for (int ch = 0; ch < 3; ch++) {
      T[ch] += iv.te[ch] / iv.samples * kmath::exp(-D[ch]);
      D[ch] += iv.od[ch] / iv.samples;
      E[ch] += iv.te_type2[ch] / iv.samples;
    }
  }
  // Changes the three colour channels alone; filter and transmit keep their values.
  for (int ch = 0; ch < 3; ch++) colour[ch] = static_cast<float>(T[ch] + kmath::exp(-D[ch]) * colour[ch] + E[ch]);
}

namespace {

// The media lists of the interiors the ray is inside, into one of the level's lists; null
// when media are off, the ray is inside nothing or inside something that is not hollow.
Media** interior_media_lists(MediaLevel* level, const Ray* ray, bool shadow) {
  if (!(Options.QualityFlags & Q_VOLUME) || ray->Index < 0) return nullptr;
  for (int i = 0; i <= ray->Index; i++)
    if (!Interior_Is_Hollow(ray->Interiors[i])) return nullptr;
  // One entry per interior plus spare room, part of which holds the terminating null.
  const int needed = ray->Index + 1 + 2;
  Media** list = shadow ? ensure_list(level->shadow_list, level->shadow_capacity, needed)
                        : ensure_list(level->layer_list, level->layer_capacity, needed);
  int count = 0;
  for (int i = 0; i <= ray->Index; i++)
    if (ray->Interiors[i]->media != nullptr) list[count++] = ray->Interiors[i]->media;
  list[count] = nullptr;
  return count > 0 ? list : nullptr;
}

}  // namespace

void Render_Interior_Media(Ray* ray, Intersection* hit, Colour& colour, int light_ray) {
  if (!(Options.QualityFlags & Q_VOLUME) || ray->Index < 0) return;
  // This level holds the list, and Render_Media raises a second one for its intervals. The guard
  // has to live until that call returns, or the list could be overwritten.
  LevelGuard guard;
  Media** list = interior_media_lists(guard.level, ray, light_ray != 0);
  if (list != nullptr) Render_Media(list, ray, hit, colour, light_ray);
}

void Photon_Interior_Media(Ray* ray, Intersection* hit, Colour& photon) {
  if (!(Options.QualityFlags & Q_VOLUME) || ray->Index < 0) return;
  LevelGuard guard;
  Media** list = interior_media_lists(guard.level, ray, false);
  if (list == nullptr) return;
  // Only photons that reached the media after a bounce leave photons in them.
  if (TraceLevel > 1 && !PhotonSpecular && Options.Photons.Media_Max_Steps >= 1) Photon_Media(list, ray, hit, photon);
  else Render_Media(list, ray, hit, photon, 1);
}

// Dims a photon's colour along the segment and, where the media scatter, deposits photons at steps
// whose spacing grows with the distance travelled. It steps through equal intervals like a light
// ray; the lit flag plays no part.
void Photon_Media(Media** lists, Ray* ray, Intersection* hit, Colour& colour) {
  LevelGuard guard;
  MediaLevel* level = guard.level;
  if (lists == nullptr || lists[0] == nullptr) return;

  const Media* chosen = nullptr;
  bool use_extinction = false, use_scattering = false;
  int ignore = 1;
  for (int l = 0; lists[l] != nullptr; l++) {
    for (const Media* m = lists[l]; m != nullptr; m = m->next) {
      if (chosen == nullptr || m->intervals > chosen->intervals) chosen = m;
      if (m->use_extinction) use_extinction = true;
      if (m->use_scattering) use_scattering = true;
      ignore = ignore && m->ignore_photons;
      if (Current_Light != nullptr && !media_lit_by(m, Current_Light)) ignore = 1;
    }
  }
  // Nothing to dim: the photon passes unchanged and leaves no deposits.
  if (!use_extinction) return;

  const double depth = hit->Depth;
  LitInterval& whole = level->lit_intervals[0];
  whole.lit = 0;
  whole.s0 = 0.0;
  whole.s1 = depth;
  whole.ds = depth;
  const int count = chosen->intervals;
  ensure_intervals(level, count);
  media_intervals(level->intervals, level->lit_intervals, 1, count, chosen);

  const PhotonSettings& settings = Options.Photons;
  const int most = settings.Media_Max_Steps;
  const double travelled = PhotonDistance, width = PhotonWidth;
  const double jitter = settings.Jitter;
  // Samples as a light ray, so just optical depth is gathered. Any method other than 3 makes the
  // sampler add to the interval; the positions are chosen in the loop below.
  MediaContext ctx{lists, ray, 1, level->light_list, 0, 2, 0.0, NO_THRESHOLD, 1};
  const Colour incoming = colour;
  double before[3] = {0, 0, 0};  // optical depth of the intervals already crossed
  MediaInterval* intervals = level->intervals;
  for (int i = 0; i < count; i++) {
    MediaInterval* iv = &intervals[i];
    const double length = iv->ds;
    const double step = settings.Media_Spacing_Factor * travelled * width;
    // A photon that has not travelled yet has no spacing to keep: it takes the most steps.
    const double wanted = step > 0.0 ? length / step : static_cast<double>(most);
    int q;
    double k;
    // Too many steps wanted: the spacing is stretched to length / most, and k grows to match so
    // each deposit stands for its longer step. With length 10, factor 0.1, travelled * width = 5
    // and most = 10, 20 steps are wanted; q becomes 10 and k 0.2, and 0.2 * 5 is the new spacing
    // of 1.
    if (wanted > most) {
      q = most;
      k = travelled * width > 0.0 ? length / (most * travelled * width) : settings.Media_Spacing_Factor;
    } else {
      q = static_cast<int>(wanted);
      k = settings.Media_Spacing_Factor;
    }
    Stats[Media_Intervals]++;
    Colour current = incoming;
    for (int ch = 0; ch < 3; ch++) current[ch] = static_cast<float>(incoming[ch] * kmath::exp(-before[ch]));
    for (int j = 0; j < q; j++) {
      // One position per equal cell: without jitter its middle (q = 2 gives 0.25 and 0.75), with
      // jitter 1 anywhere in it.
      const double d = (next_fraction() * jitter + j + 0.5 - 0.5 * jitter) / q;
      media_sample_point(ctx, iv, d);
      // Tested after the sample, because the optical depth is needed even when nothing is
      // deposited.
      if (!use_scattering || ignore) continue;
      const double x = d * length + iv->s0;
      Vector point;
      VAddScaled(point, ray->Origin, x, ray->Direction);
      Colour deposit;
      Make_ColourA(deposit, 0, 0, 0, 0, 0);
      for (int ch = 0; ch < 3; ch++)
        deposit[ch] = static_cast<float>((x + travelled) * width * k * current[ch]);
      Add_Media_Photon(point, ray, deposit, x);
      for (int ch = 0; ch < 3; ch++)
        current[ch] = static_cast<float>(incoming[ch] * kmath::exp(-before[ch] - iv->od[ch] / (2.0 * q)));
    }
    // An interval shorter than one step can have q = 0 and so no samples to divide by.
    if (iv->samples > 0)
      for (int ch = 0; ch < 3; ch++) before[ch] += iv->od[ch] / iv->samples;
  }
  for (int ch = 0; ch < 3; ch++) colour[ch] = static_cast<float>(colour[ch] * kmath::exp(-before[ch]));
}

void Init_Media_Levels() {
  // Levels in use (a trace outside a frame that made them on demand) stay where they are.
  if (Current_Level >= 0) return;
  // Rebuilding from nothing sizes the light blocks for the frame's present lights. It also clears
  // the current light.
  Free_Media_Levels();
  Levels = nullptr;
  Level_Count = 0;
  grow_media_stacks(INITIAL_MEDIA_LEVELS);
  Current_Level = -1;
}

// Must not run while a LevelGuard is alive, as its level would be freed under it. Resetting the
// pointer and counters lets a later push build the stack again, and makes a second call harmless.
void Free_Media_Levels() {
  if (Levels != nullptr) {
    for (int i = 0; i < Level_Count; i++) {
      MediaLevel* l = Levels[i];
      MEM_FREE(l->layer_list);
      MEM_FREE(l->shadow_list);
      free_light_blocks(l);
      MEM_FREE(l->intervals);
      MEM_FREE(l);
    }
    MEM_FREE(Levels);
  }
  Levels = nullptr;
  Level_Count = 0;
  Current_Level = -1;
  Current_Light = nullptr;
  Media_Stacks_Size = 0;
}
