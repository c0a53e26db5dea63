// The atmosphere through whole renders.  A perspective camera looks along +z with unit
// direction, up and right, so the ray of pixel (x, y) runs along (u, v, 1) made unit length,
// u = x / 8 - 0.5, v = (7 - y) / 8 - 0.5.  It meets a wall z = 10 whose finish is ambient
// light only (there is no light source), or nothing.  Each expected byte is worked out here
// from that ray: the wall's colour or the background, then the sky sphere's layers, the
// rainbows and the fogs, clipped and turned to 8 bits as the render loop does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/noise.h"
#include "core/portable_math.h"
#include "core/ray.h"
#include "core/vector.h"
#include "image_probe.h"
#include "parser/tokenizer.h"
#include "render/trace.h"
#include "scene_host.h"

namespace {

// Each case pairs scene text with a function that predicts a pixel's colour from its ray. The
// parameterised test renders the scene at 8 x 8, rebuilds each ray with ray_of and compares the
// red, green and blue bytes with the prediction. Predictions start from surface or through_sky,
// and through_rainbows and through_fogs then take a five-channel colour and return the changed
// one. The turbulent prediction reads the engine's noise tables, so the predictions run between
// Init_Noise and Free_Noise. A second test renders PNG images to check alpha alone.
constexpr int SIZE = 8;
constexpr double WALL_Z = 10.0;
constexpr double PI = std::numbers::pi;

// Red, green, blue, filter, transmit.
using C5 = std::array<double, 5>;

const C5 WALL = {0.2, 0.6, 0.4, 0, 0};
// Must stay equal to the background statement in scene_of, or every case without a wall fails.
const C5 BACKGROUND = {0.1, 0.3, 0.7, 0, 0};
// The normal -z with distance -10 puts the plane at z = 10, which is WALL_Z. Ambient 1 with
// diffuse 0 gives the pigment back unchanged, so its numbers must match WALL.
const char* const WALL_TEXT = "plane { -z, -10 pigment { rgb <0.2, 0.6, 0.4> } finish { ambient 1 diffuse 0 } }\n";

struct PixelRay {
  Vector origin;
  Vector d;      // unit length
  double depth;  // to the wall, or the trace's miss depth
  bool hit;
};

// Row 0 is the top of the image: pixel (0, 0) has u = -0.5 and v = 0.375, and pixel (4, 3) looks
// exactly along +z. camera_y moves only the origin, never the direction.
PixelRay ray_of(int x, int y, double camera_y, bool wall) {
  const double u = static_cast<double>(x) / SIZE - 0.5;
  const double v = (SIZE - 1.0 - y) / SIZE - 0.5;
  PixelRay r{};
  Make_Vector(r.origin, 0.0, camera_y, 0.0);
  Make_Vector(r.d, u, v, 1.0);
  VNormalize(r.d, r.d);
  r.hit = wall;
  // Before it was made unit length the direction had z = 1, so d[Z] is one over that length. Pixel
  // (0, 0) has length 1.179 and so meets the wall at depth 11.79.
  r.depth = wall ? WALL_Z / r.d[Z] : DEPTH_MISS;
  return r;
}

// Mixes filter and transmit as well as the three colours; f is not clamped, so callers pass 0 to
// 1.
C5 lerp(const C5& a, const C5& b, double f) {
  C5 c;
  for (int i = 0; i < 5; i++) c[i] = a[i] + f * (b[i] - a[i]);
  return c;
}

// What a ray that leaves the scene sees through sky layers given bottom first.
C5 through_sky(const std::vector<C5>& layers) {
  C5 colour = BACKGROUND;
  // The background starts out fully transmitting, so after the layers channel 4 holds just the
  // product of their transmits.
  colour[3] = 0;
  colour[4] = 1;
  double sum[3] = {0, 0, 0}, product[3] = {1, 1, 1}, f = 1, t = 1, a = 1;
  // Layers are written bottom first, but the ray meets the last one first, so the walk runs
  // backwards.
  for (auto q = layers.rbegin(); q != layers.rend(); ++q) {
    // a is the share of light still passing when this layer is reached; multiplied by the layer's
    // opacity it becomes the weight of the layer's own colour.
    a *= 1 - (*q)[3] - (*q)[4];
    for (int c = 0; c < 3; c++) {
      sum[c] += (*q)[c] * a;
      product[c] *= (*q)[c];
    }
    f *= (*q)[3];
    t *= (*q)[4];
    // Filter and transmit are multiplied up separately. In the three-layer case the top layer
    // leaves f = 0, t = 0.25 and a = 0.25; the middle one adds its colour with weight 0.125 and
    // brings t to 0 as well, so the gradient below gets weight 0.
    a = std::fabs(f) + std::fabs(t);
  }
  // Filtered light is tinted by every layer and transmitted light is not. For the lone rgbt <0.5,
  // 0.25, 0, 0.6> layer, red is 0.6 * 0.1 + 0.4 * 0.5 = 0.26.
  for (int c = 0; c < 3; c++) colour[c] = (f * product[c] + t) * colour[c] + sum[c];
  colour[3] *= f;
  colour[4] *= t;
  return colour;
}

// Type 2 is the ground fog, which alone uses alt, offset and up; any other type is treated as
// constant fog, which alone uses the turbulence fields.
struct FogRef {
  int type = 1;
  double distance = 0;
  C5 colour = {0, 0, 0, 0, 0};
  double alt = 0, offset = 0;
  Vector up = {{0, 1, 0}};
  bool turbulent = false;
  Vector turbulence = {{0, 0, 0}};
  TurbulenceParams params = {6, 2.0f, 0.5f};
  double turb_depth = 0.5;
};

// Needs the noise tables, so it may run only after Init_Noise.
double turbulence_at(const FogRef& fog, const Vector& point) {
  Vector p;
  VEvaluate(p, point, fog.turbulence);
  return Scalar_Turbulence(p, fog.params);
}

// Returns the share of light that gets through the fog: a depth of 10 in a constant fog of
// distance 20 gives exp(-0.5) = 0.607. The distance must not be 0; through_fogs skips such fogs
// before calling.
double fog_attenuation(const FogRef& fog, const PixelRay& r) {
  double d = r.depth;
  if (fog.type != 2) {
    if (fog.turbulent) {
      Vector middle;
      // The noise is sampled once per ray, at the middle of its length.
      VAddScaled(middle, r.origin, d / 2, r.d);
      const double tau = std::min(1.0, turbulence_at(fog, middle) * fog.turb_depth);
      // Turbulence shortens the effective depth. The cap of 1 on tau keeps that depth from going
      // negative, and the exponential makes the effect die out on long rays.
      d *= 1 - tau * kmath::exp(-d / fog.distance);
    }
    return kmath::exp(-d / fog.distance);
  }
  Vector end;
  VAddScaled(end, r.origin, d, r.d);
  // Heights of the two ends along up, measured from the offset in units of alt. This holds only if
  // up has unit length.
  const double y1 = (VDot(r.origin, fog.up) - fog.offset) / fog.alt;
  const double y2 = (VDot(end, fog.up) - fog.offset) / fog.alt;
  double k = 1;  // both ends below the offset: full density all the way
  // Density is 1 below the offset and 1 / (1 + y * y) above it, and k is its mean along the ray,
  // hence the arctangents. Ends at almost equal heights would divide by nearly 0, so the density
  // at that height is used. With y1 = 0.5 and y2 = -4.5, k is (0.464 + 4.5) / 5 = 0.993.
  if (y1 > 0 && y2 > 0) k = std::fabs(y1 - y2) <= 1e-10 ? 1 / (1 + y1 * y1) : (kmath::atan(y1) - kmath::atan(y2)) / (y1 - y2);
  else if (y1 > 0) k = (kmath::atan(y1) - y2) / (y1 - y2);
  else if (y2 > 0) k = (kmath::atan(y2) - y1) / (y2 - y1);
  return kmath::exp(-d * k / fog.distance);
}

// The fogs, newest first.
C5 through_fogs(C5 colour, const std::vector<FogRef>& fogs, const PixelRay& r) {
  double through[3] = {1, 1, 1}, f = 1, t = 1, sum[3] = {0, 0, 0};
  for (const FogRef& fog : fogs) {
    // A distance of 0 means no fog, and skipping it also avoids the division in fog_attenuation.
    if (std::fabs(fog.distance) <= 1e-10) continue;
    const C5& q = fog.colour;
    // Transmit is a floor on what gets through: at depth 10, distance 5 alone would leave 0.135,
    // but a transmit of 0.7 raises it to 0.7.
    const double k = std::max(fog_attenuation(fog, r), q[4]);
    for (int c = 0; c < 3; c++) {
      // The filter share is tinted by the fog's colour and the rest passes untinted: filter 0.5
      // with a channel of 0.5 gives a factor of 0.75.
      through[c] *= k * (1 - q[3] + q[3] * q[c]);
      // A fog's own light is added without being dimmed by the other fogs.
      sum[c] += (1 - k) * q[c];
    }
    f *= k * q[3];
    t *= k * q[4];
  }
  for (int c = 0; c < 3; c++) colour[c] = colour[c] * through[c] + sum[c];
  colour[3] *= f;
  colour[4] *= t;
  return colour;
}

struct RainbowRef {
  double angle, width;  // degrees, the centre of the band and its width
  C5 from, to;          // the colour map's two ends
  double distance;
  // Any negative value means unlimited. A negative falloff takes the value of arc, which leaves no
  // fading zone.
  double arc = -1, falloff = -1;  // degrees, or unlimited
  Vector direction = {{0, 0, 1}};
};

// Rainbows facing +z with up y (so right is x).
C5 through_rainbows(const C5& colour, const std::vector<RainbowRef>& rainbows, const PixelRay& r) {
  double sum[3] = {0, 0, 0}, f = 1, t = 1;
  int n = 0;
  for (const RainbowRef& rb : rainbows) {
    const double u = r.d[Y], v = r.d[X];
    // Cosine of the angle between up and the ray as seen around the z axis. A ray straight along z
    // has no such angle, and the test avoids dividing 0 by 0.
    const double c = u * u + v * v > 0 ? u / std::sqrt(u * u + v * v) : u;
    const double m = std::fabs(kmath::acos(std::clamp(c, -1.0, 1.0)));
    // Angles are given across the whole arc, so dividing by 360 yields half of it in radians: 180
    // degrees becomes pi / 2. The unlimited value 180.0 is far above pi, the largest m possible.
    const double arc = rb.arc < 0 ? 180.0 : rb.arc * PI / 360;
    const double falloff = rb.falloff < 0 ? arc : rb.falloff * PI / 360;
    const double along = VDot(r.d, rb.direction);
    if (m > arc || along < 0) continue;
    const double start = (rb.angle - rb.width / 2) * PI / 180;
    // Position across the band, from 0 at its inner edge to 1 at its outer edge. Angle 15 with
    // width 10 spans 10 to 20 degrees, so a ray 12 degrees off the direction gets 0.2.
    const double p = (kmath::acos(std::min(along, 1.0)) - start) / (rb.width * PI / 180);
    // Written as a negated range so that a NaN is rejected too.
    if (!(p >= 0 && p <= 0.9999999999)) continue;
    const C5 q = lerp(rb.from, rb.to, p);
    double fade = 0;
    if (arc - falloff > 0 && m > falloff) {
      fade = (m - falloff) / (arc - falloff);
      // Smooth step from 0 at the falloff angle to 1 at the arc's end. With arc 270 and falloff 90
      // the half angles are 135 and 45 degrees, so m = 90 degrees gives 0.5.
      fade = fade * fade * (3 - 2 * fade);
    }
    // k is the share of the colour behind that remains. Fading raises it towards 1, where the
    // rainbow disappears.
    const double k = std::max(kmath::exp(-r.depth / rb.distance), q[4] + (1 - q[4]) * fade);
    n++;
    const double qf = q[3] * (1 - k);
    // Each rainbow mixes in the whole colour behind it, so the sum holds that colour n times over
    // and has to be divided by n below.
    for (int ch = 0; ch < 3; ch++) sum[ch] += q[ch] * (1 - k) + (q[ch] * qf + 1 - qf) * colour[ch] * k;
    f *= q[3] * k;
    t *= q[4] * k;
  }
  // Outside every band the colour stays as it was, and the division by n is never reached with 0.
  if (n == 0) return colour;
  C5 out = colour;
  for (int ch = 0; ch < 3; ch++) out[ch] = sum[ch] / n;
  out[3] *= f;
  out[4] *= t;
  return out;
}

// On a miss, transmit is 1 because nothing covers the background; the wall lets nothing through.
C5 surface(const PixelRay& r) {
  if (r.hit) return WALL;
  C5 c = BACKGROUND;
  c[3] = 0;
  c[4] = 1;
  return c;
}

// The name is the failure label, the source of the test's own name and the key for the cases that
// may leave the image unchanged.
struct AtmosphereCase {
  const char* name;
  std::string statements;
  bool wall;
  double camera_y;
  std::function<C5(const PixelRay&)> expected;
};

std::ostream& operator<<(std::ostream& os, const AtmosphereCase& c) { return os << c.name; }

const std::string GRADIENT_SKY = "pigment { gradient y color_map { [0 rgb <0, 0, 1>] [1 rgb <1, 1, 0>] } }";
const C5 SKY_LOW = {0, 0, 1, 0, 0};
const C5 SKY_HIGH = {1, 1, 0, 0, 0};

C5 gradient_sky(double height) {
  // Heights below 0 mirror those above, so -0.25 and 0.25 both give a quarter of the way from blue
  // to yellow.
  double value = std::fmod(std::fabs(height), 1.0);
  return lerp(SKY_LOW, SKY_HIGH, value);
}

FogRef constant_fog(double distance, const C5& colour) {
  FogRef f;
  f.distance = distance;
  f.colour = colour;
  return f;
}

FogRef ground_fog(double distance, const C5& colour, double offset, double alt) {
  FogRef f = constant_fog(distance, colour);
  f.type = 2;
  f.offset = offset;
  f.alt = alt;
  return f;
}

const C5 RED = {1, 0, 0, 0, 0};
const C5 BLUE = {0, 0, 1, 0, 0};
const C5 GREEN = {0, 1, 0, 0, 0};
const C5 WHITE = {1, 1, 1, 0, 0};
const std::string RED_BLUE_MAP = "color_map { [0 rgb <1, 0, 0>] [1 rgb <0, 0, 1>] }";

std::vector<AtmosphereCase> cases() {
  std::vector<AtmosphereCase> list = {
      {"background", "", false, 0, [](const PixelRay& r) { return surface(r); }},
      {"opaque sky sphere replaces the background", "sky_sphere { " + GRADIENT_SKY + " }", false, 0,
       [](const PixelRay& r) { return through_sky({gradient_sky(r.d[Y])}); }},
      {"translated sky sphere moves the direction", "sky_sphere { " + GRADIENT_SKY + " translate <0, 0.25, 0> }",
       false, 0, [](const PixelRay& r) { return through_sky({gradient_sky(r.d[Y] - 0.25)}); }},
      {"rotated sky sphere", "sky_sphere { " + GRADIENT_SKY + " rotate <0, 0, 90> }", false, 0,
       [](const PixelRay& r) { return through_sky({gradient_sky(r.d[X])}); }},
      {"sky sphere layers over the background",
       "sky_sphere { " + GRADIENT_SKY + " pigment { rgbf <1, 0.5, 0, 0.5> } pigment { rgbt <0, 1, 1, 0.25> } }",
       false, 0,
       [](const PixelRay& r) {
         // Listed in the order of the scene text, bottom layer first, as through_sky expects.
         return through_sky({gradient_sky(r.d[Y]), {1, 0.5, 0, 0.5, 0}, {0, 1, 1, 0, 0.25}});
       }},
      {"see-through sky sphere", "sky_sphere { pigment { rgbt <0.5, 0.25, 0, 0.6> } }", false, 0,
       [](const PixelRay&) { return through_sky({{0.5, 0.25, 0, 0, 0.6}}); }},
      {"constant fog", "fog { distance 20 rgb <1, 0, 0> }", true, 0,
       [](const PixelRay& r) { return through_fogs(surface(r), {constant_fog(20, RED)}, r); }},
      {"constant fog on a miss", "fog { distance 20 rgb <1, 0, 0> }", false, 0,
       [](const PixelRay& r) { return through_fogs(surface(r), {constant_fog(20, RED)}, r); }},
      {"filtering fog", "fog { distance 15 rgbf <1, 0.5, 0, 0.5> }", true, 0,
       [](const PixelRay& r) { return through_fogs(surface(r), {constant_fog(15, {1, 0.5, 0, 0.5, 0})}, r); }},
      {"transmitting fog keeps at least its transmit", "fog { distance 5 rgbt <1, 0, 1, 0.7> }", true, 0,
       [](const PixelRay& r) { return through_fogs(surface(r), {constant_fog(5, {1, 0, 1, 0, 0.7})}, r); }},
      {"fog of distance 0 does nothing", "fog { distance 0 rgb <1, 0, 0> }", true, 0,
       [](const PixelRay& r) { return surface(r); }},
      {"two fogs, newest first", "fog { distance 40 rgb <0, 0, 1> }\nfog { distance 25 rgbf <1, 1, 0, 0.3> }", true,
       0,
       [](const PixelRay& r) {
         // The fog written last in the scene comes first here.
         return through_fogs(surface(r), {constant_fog(25, {1, 1, 0, 0.3, 0}), constant_fog(40, BLUE)}, r);
       }},
      {"turbulent fog",
       "fog { distance 12 rgb <1, 1, 1> turbulence <0.5, 1, 2> octaves 3 omega 0.7 lambda 2.5 turb_depth 0.8 }",
       true, 0,
       [](const PixelRay& r) {
         FogRef f = constant_fog(12, WHITE);
         f.turbulent = true;
         Make_Vector(f.turbulence, 0.5, 1, 2);
         // The order is octaves, lambda, omega, which differs from the order in the scene text.
         f.params = {3, 2.5f, 0.7f};
         f.turb_depth = 0.8;
         return through_fogs(surface(r), {f}, r);
       }},
      {"ground fog seen from above its offset", "fog { fog_type 2 distance 8 fog_alt 1 fog_offset 0 rgb <1, 1, 1> }",
       true, 0.5, [](const PixelRay& r) { return through_fogs(surface(r), {ground_fog(8, WHITE, 0, 1)}, r); }},
      {"ground fog seen from below its offset",
       "fog { fog_type 2 distance 8 fog_alt 1 fog_offset 0 rgb <1, 1, 1> }", true, -0.5,
       [](const PixelRay& r) { return through_fogs(surface(r), {ground_fog(8, WHITE, 0, 1)}, r); }},
      {"ground fog along a tilted up",
       "fog { fog_type 2 distance 6 fog_alt 2 fog_offset 1 rgb <0, 1, 0> up <1, 1, 0> }", true, 0.5,
       [](const PixelRay& r) {
         FogRef f = ground_fog(6, GREEN, 1, 2);
         // The scene says <1, 1, 0>; the prediction needs that direction at unit length, or
         // heights would come out too large by a factor of 1.414.
         Make_Vector(f.up, std::sqrt(0.5), std::sqrt(0.5), 0);
         return through_fogs(surface(r), {f}, r);
       }},
      {"rainbow band", "rainbow { direction z angle 15 width 10 distance 20 " + RED_BLUE_MAP + " }", true, 0,
       [](const PixelRay& r) { return through_rainbows(surface(r), {{15, 10, RED, BLUE, 20}}, r); }},
      {"rainbow on a miss", "rainbow { direction z angle 15 width 10 distance 1e9 " + RED_BLUE_MAP + " }", false,
       0, [](const PixelRay& r) { return through_rainbows(surface(r), {{15, 10, RED, BLUE, 1e9}}, r); }},
      {"rainbow arc of 180 degrees shows the upper half",
       "rainbow { direction z angle 15 width 20 distance 20 arc_angle 180 " + RED_BLUE_MAP + " }", true, 0,
       [](const PixelRay& r) {
         RainbowRef rb{15, 20, RED, BLUE, 20};
         rb.arc = 180;
         return through_rainbows(surface(r), {rb}, r);
       }},
      {"rainbow fading out towards the ends of its arc",
       "rainbow { direction z angle 15 width 20 distance 20 arc_angle 270 falloff_angle 90 " + RED_BLUE_MAP + " }",
       true, 0,
       [](const PixelRay& r) {
         RainbowRef rb{15, 20, RED, BLUE, 20};
         rb.arc = 270;
         rb.falloff = 90;
         return through_rainbows(surface(r), {rb}, r);
       }},
      {"two rainbows are averaged",
       "rainbow { direction z angle 15 width 10 distance 20 " + RED_BLUE_MAP +
           " }\nrainbow { direction z angle 18 width 12 distance 30 color_map { [0 rgb <0, 1, 0>] [1 rgb 1] } }",
       true, 0,
       [](const PixelRay& r) {
         return through_rainbows(surface(r), {{18, 12, GREEN, WHITE, 30}, {15, 10, RED, BLUE, 20}}, r);
       }},
      {"rainbow facing away is not seen",
       "rainbow { direction -z angle 15 width 10 distance 20 " + RED_BLUE_MAP + " }", true, 0,
       [](const PixelRay& r) { return surface(r); }},
      {"rainbow then fog", "rainbow { direction z angle 15 width 10 distance 20 " + RED_BLUE_MAP +
                               " }\nfog { distance 30 rgb <0, 1, 0> }",
       true, 0,
       [](const PixelRay& r) {
         // The fog is applied to the rainbow's result, so it dims the rainbow along with the wall.
         return through_fogs(through_rainbows(surface(r), {{15, 10, RED, BLUE, 20}}, r), {constant_fog(30, GREEN)},
                             r);
       }},
  };
  return list;
}

std::string scene_of(const AtmosphereCase& c) {
  char camera[128];
  std::snprintf(camera, sizeof camera, "camera { location <0, %g, 0> direction z up y right x }\n", c.camera_y);
  // The ball behind the camera keeps the scene from being empty.
  return std::string(camera) + "background { rgb <0.1, 0.3, 0.7> }\nsphere { <0, 0, -50>, 1 }\n" +
         (c.wall ? WALL_TEXT : "") + c.statements + "\n";
}

// The 8-bit sample of a channel; a value within a hair of a step may fall either side of
// it, since the engine works in single precision.
void expect_sample(int got, double value, const std::string& where) {
  const double v = std::clamp(value, 0.0, 1.0) * 255.0;
  // Accepts both bytes when the value lies within 0.01 of a step: a channel of 0.6 is 153 steps,
  // so 152 and 153 both pass.
  const int low = static_cast<int>(std::floor(v - 0.01));
  const int high = std::min(255, static_cast<int>(std::floor(v + 0.01)));
  EXPECT_TRUE(got >= low && got <= high) << where << ": got " << got << ", expected " << v;
}

class AtmosphereRender : public ::testing::TestWithParam<AtmosphereCase> {
 protected:
  // Runs after the test body, so the noise tables built there must be freed by then as well.
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }
};

TEST_P(AtmosphereRender, EveryPixelFollowsTheRules) {
  const AtmosphereCase& c = GetParam();
  ScopedTempDir dir;
  dir.write("scene.kln", scene_of(c));
  const RenderResult r = Render_In_Process({"+Iscene.kln", "+W8", "+H8", "-D", "+FP", "-A", "+Oout.ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(r.warning.find("warning:"), std::string::npos) << r.warning;
  const ProbeImage image = Read_PPM_Probe((dir.path() / "out.ppm").string());
  ASSERT_TRUE(image.ok());
  ASSERT_EQ(image.width, SIZE);

  // Turbulence reads the noise tables as the render built them.
  const int saved_level = UnofficialLevel;
  // The ASSERT checks all come before this line. One placed between here and the restore would
  // return early, leaving the level changed and the tables allocated.
  UnofficialLevel = -1;
  Init_Noise();
  bool changed = false;  // a case whose pixels all equal the plain scene proves little
  for (int y = 0; y < SIZE; y++)
    for (int x = 0; x < SIZE; x++) {
      const PixelRay ray = ray_of(x, y, c.camera_y, c.wall);
      const C5 want = c.expected(ray);
      const C5 plain = surface(ray);
      for (int k = 0; k < 3; k++) {
        expect_sample(image.at(x, y, k), want[k],
                      std::string(c.name) + " pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                          std::to_string(k));
        // One channel of one pixel differing by more than 0.01, about 2.5 byte steps, is enough.
        changed = changed || std::fabs(want[k] - plain[k]) > 0.01;
      }
    }
  Free_Noise();
  UnofficialLevel = saved_level;
  const std::string name = c.name;
  // These names are compared as exact text, so renaming one of the three cases means changing it
  // here too.
  if (name != "background" && name != "fog of distance 0 does nothing" && name != "rainbow facing away is not seen") {
    EXPECT_TRUE(changed) << name << ": the atmosphere changed no pixel";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, AtmosphereRender, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<AtmosphereCase>& info) {
                           std::string s;
                           // Test names may hold only letters, digits and underscores. Names that
                           // differ only in punctuation would become equal, and they have to be
                           // unique.
                           for (const char* p = info.param.name; *p != '\0'; p++)
                             s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return s;
                         });

// The alpha channel carries what the background lets through: all of it, none of it under
// an opaque sky sphere, and a see-through sky sphere's transmit.
TEST(AtmosphereAlpha, SkySphereCoversTheBackground) {
  struct Case {
    std::string sky;
    int alpha;
  };
  // Alpha is what the sky does not transmit: 0.6 becomes 153, leaving 102. Each sky is one plain
  // colour, so all four pixels share the value.
  const Case cases[] = {
      {"", 0},
      {"sky_sphere { pigment { rgb <0, 1, 0> } }", 255},
      {"sky_sphere { pigment { rgbt <0.5, 0.25, 0, 0.6> } }", 255 - static_cast<int>(0.6f * 255.0)},
  };
  for (const Case& c : cases) {
    ScopedTempDir dir;
    dir.write("scene.kln", "background { rgb <0.1, 0.3, 0.7> }\nsphere { <0, 0, -50>, 1 }\n" + c.sky + "\n");
    const RenderResult r = Render_In_Process({"+Iscene.kln", "+W2", "+H2", "-D", "+FN", "+UA", "-A", "+Oout.png"});
    ASSERT_EQ(r.code, 0) << r.messages;
    const ProbeImage image = Read_PNG_Probe((dir.path() / "out.png").string());
    ASSERT_TRUE(image.ok());
    // Must hold before channel 3 is read below.
    ASSERT_EQ(image.channels, 4);
    for (int y = 0; y < 2; y++)
      for (int x = 0; x < 2; x++) EXPECT_EQ(image.at(x, y, 3), c.alpha) << c.sky;
  }
}

}  // namespace
