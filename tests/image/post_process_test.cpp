// Post-processing through whole renders: a tiny orthographic scene of known colours and
// depths is rendered, and each effect's result is checked against its formula applied to
// the unprocessed image (kept beside the result) and to the known depths.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/memory.h"
#include "core/messages.h"
#include "image/image_file.h"
#include "image_probe.h"
#include "image_test_support.h"
#include "scene_host.h"

namespace {

namespace fs = std::filesystem;
using RGB = std::array<double, 3>;

// Tied to the scene's camera, which spans 8 x 8 units, and to the +W8 +H8 of render: one pixel is
// one unit. A change here has to be made there as well.
constexpr int W = 8, H = 8;
constexpr double BACKGROUND_DEPTH = 1e7;

// The surfaces of the scene, told apart by their colour in the unprocessed image.
enum Surface { BACKGROUND, NEAR_BOX, MIDDLE_BOX, FAR_BOX, SURFACES };
// Depths are measured from the camera at z = -5 along its view, so a front face at z = 3 has depth
// 8.
struct SurfaceInfo {
  RGB traced;  // the colour the trace returns (before clipping)
  double depth;
};
// The near box is brighter than 1 on purpose: the image file holds it clipped as (1, 1, 0.5),
// while the raw colour stays (2, 1, 0.5), which tells effects on the image from effects on the
// traced data.
constexpr SurfaceInfo SURFACE[SURFACES] = {
    {{0.2, 0.4, 0.6}, BACKGROUND_DEPTH},
    {{2.0, 1.0, 0.5}, 5.0},
    {{0.1, 0.7, 0.3}, 8.0},
    {{0.9, 0.1, 0.9}, 1000.0},
};

// An ambient-only box of one colour, seen straight on from z = -5.
std::string box(const char* corners, const RGB& c) {
  char text[300];
  std::snprintf(text, sizeof text, "box { %s pigment { rgb <%g, %g, %g> } finish { ambient 1 diffuse 0 } }\n", corners,
                c[0], c[1], c[2]);
  return text;
}

std::string scene(const std::string& post) {
  // The box edges lie on whole units. The near box covers x -4 to 0 and y -2 to 2, the middle one
  // x 0 to 4 and y -4 to 0, the far one the top two rows; two areas of 4 x 2 units are left to the
  // background.
  const RGB& b = SURFACE[BACKGROUND].traced;
  char background[100];
  std::snprintf(background, sizeof background, "background { rgb <%g, %g, %g> }\n", b[0], b[1], b[2]);
  return "#version unofficial Quorvan 0.7;\n"
         "global_settings { post_process { " + post + " } }\n"
         "camera { orthographic location <0, 0, -5> look_at <0, 0, 0> right x * 8 up y * 8 }\n" +
         background + box("<-4, -2, 0>, <0, 2, 1>", SURFACE[NEAR_BOX].traced) +
         box("<0, -4, 3>, <4, 0, 4>", SURFACE[MIDDLE_BOX].traced) +
         box("<-4, 2, 995>, <4, 4, 996>", SURFACE[FAR_BOX].traced);
}

// The unprocessed image as the post-processing reads it back, with each pixel's surface.
struct Picture {
  ProbeImage image;
  std::vector<Surface> surface;
  double c(int x, int y, int ch) const { return image.at(x, y, ch) / 255.0f; }
  RGB rgb(int x, int y) const { return {c(x, y, 0), c(x, y, 1), c(x, y, 2)}; }
  // Row by row, in the order in which before() fills it. There is no range check, so neighbourhood
  // formulas ask inside() first.
  Surface at(int x, int y) const { return surface[static_cast<size_t>(y) * W + x]; }
  double depth(int x, int y) const { return SURFACE[at(x, y)].depth; }
  const RGB& traced(int x, int y) const { return SURFACE[at(x, y)].traced; }
  bool inside(int x, int y) const { return x >= 0 && x < W && y >= 0 && y < H; }
};

// Uses the program's own conversion, so expected values are rounded and clipped like the output.
// The formulas may hand it values outside 0 to 1, such as 0.9 + 0.3 from the add case.
int byte_of(double v) { return Colour_Byte(static_cast<float>(v)); }

double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

class PostProcess : public ::testing::Test {
 protected:
  // Runs after the failed and stopped renders too, so a render that ends early must also release
  // its tracked blocks.
  void TearDown() override { EXPECT_EQ(Mem_Live_Count(), 0) << "a render left tracked blocks alive"; }

  // The unprocessed image goes to t.ppm and the processed one to tPP.ppm, both in the test's own
  // directory. The extra arguments come last, so that a format given there takes the place of +FP.
  RenderResult render(const std::string& post, std::vector<std::string> extra = {}, const HostSettings& host = {}) {
    dir_.write("t.kln", scene(post));
    std::vector<std::string> args = {"t.kln", "+W8", "+H8", "+FP"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Render_In_Process(args, host);
  }

  // The depth effect's output of the last render against its unprocessed image.
  void check_depth_effect();

  // The unprocessed image of the last render, classified.
  Picture before() const {
    Picture p;
    p.image = Read_PPM_Probe(path("t.ppm"));
    EXPECT_TRUE(p.image.ok());
    if (!p.image.ok()) return p;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        int best = BACKGROUND;
        // Each pixel goes to the surface with the least sum of channel differences from its
        // clipped colour. A file value off by one level in three channels differs by 3 / 255 =
        // 0.012, which stays under the limit of 0.02.
        double best_distance = 1e9;
        for (int s = 0; s < SURFACES; s++) {
          double d = 0.0;
          for (int ch = 0; ch < 3; ch++) d += std::fabs(p.c(x, y, ch) - clamp01(SURFACE[s].traced[ch]));
          if (d < best_distance) best_distance = d, best = s;
        }
        EXPECT_LT(best_distance, 0.02) << "pixel " << x << "," << y << " is of no surface";
        p.surface.push_back(static_cast<Surface>(best));
      }
    return p;
  }

  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
  bool exists(const std::string& name) const { return fs::exists(dir_.path() / name); }

  ScopedTempDir dir_;
};

TEST_F(PostProcess, TheSceneHoldsEverySurface) {
  const RenderResult r = render("invert");
  ASSERT_EQ(r.code, 0) << r.messages;
  const Picture p = before();
  // The effect tests compare areas and their borders, so they would lose their meaning if a
  // surface were hidden or out of view.
  std::vector<int> seen(SURFACES, 0);
  for (Surface s : p.surface) seen[s]++;
  for (int s = 0; s < SURFACES; s++) EXPECT_GT(seen[s], 0) << "surface " << s;
}

// ---- Effects checked pixel by pixel ----

using Expected = std::function<RGB(const Picture& p, int x, int y)>;
// expected gives the unclipped result for one pixel; byte_of turns it into a file level later.
struct EffectCase {
  const char* post;
  Expected expected;
};

RGB per_channel(const Picture& p, int x, int y, const std::function<double(double, int)>& f) {
  const RGB c = p.rgb(x, y);
  return {f(c[0], 0), f(c[1], 1), f(c[2], 2)};
}

// The Gaussian window of soft_glow and cartoon.
double gauss(int dx, int dy, double radius) {
  // radius stands in the place of the variance and is not squared: for 1.5, a cell at distance 1
  // weighs exp(-1 / 3) = 0.72 of the centre. The factor in front cancels wherever a sum is divided
  // by its weights.
  return std::exp(-(dx * dx + dy * dy) / (2.0 * radius)) / (2.0 * std::numbers::pi * radius);
}

// The weights add up to 1, so a grey keeps its own value.
double brightness(const RGB& c) { return 0.297 * c[0] + 0.589 * c[1] + 0.114 * c[2]; }

const EffectCase EFFECT_CASES[] = {
    {"invert", [](const Picture& p, int x, int y) { return per_channel(p, x, y, [](double c, int) { return 1 - c; }); }},
    {"posterize { rgb <10, 2, 4> }",
     [](const Picture& p, int x, int y) {
       // The steps per channel are cut downwards: 0.7 in green with 2 steps is 1.4, cut to 1,
       // which gives 0.5.
       return per_channel(p, x, y, [](double c, int i) {
         const double s[3] = {10, 2, 4};
         return std::trunc(c * s[i]) / s[i];
       });
     }},
    {"clip_colors { rgb 0.3, rgb 0.7 }",
     [](const Picture& p, int x, int y) {
       // The upper limit is applied before the lower one, so the lower one wins when they cross:
       // with 0.8 and 0.2 in the next case, every channel ends at 0.8.
       return per_channel(p, x, y, [](double c, int) { return std::min(c, 0.7) <= 0.3 ? 0.3 : std::min(c, 0.7); });
     }},
    {"clip_colors { rgb 0.8, rgb 0.2 }",
     [](const Picture&, int, int) { return RGB{0.8, 0.8, 0.8}; }},
    {"color_matrix { <0.5, 0.25, 0, 0, 1, 0, 0.1, 0.2, 0.3> }",
     [](const Picture& p, int x, int y) {
       // The matrix is read by rows, one for each result channel. The far box (0.9, 0.1, 0.9) gets
       // red 0.45 + 0.025 = 0.475, keeps green 0.1 and gets blue 0.09 + 0.02 + 0.27 = 0.38.
       const RGB c = p.rgb(x, y);
       return RGB{0.5 * c[0] + 0.25 * c[1], c[1], 0.1 * c[0] + 0.2 * c[1] + 0.3 * c[2]};
     }},
    {"add { rgb <0.1, 0.2, 0.3> }",
     [](const Picture& p, int x, int y) {
       return per_channel(p, x, y, [](double c, int i) { return c + 0.1 * (i + 1); });
     }},
    {"subtract { rgb <0.1, 0.2, 0.3> }",
     [](const Picture& p, int x, int y) {
       return per_channel(p, x, y, [](double c, int i) { return c - 0.1 * (i + 1); });
     }},
    {"multiply { rgb <0.5, 0.25, 2> }",
     [](const Picture& p, int x, int y) {
       return per_channel(p, x, y, [](double c, int i) { return c * (i == 0 ? 0.5 : i == 1 ? 0.25 : 2.0); });
     }},
    {"divide { rgb <2, 4, 0.5> }",
     [](const Picture& p, int x, int y) {
       return per_channel(p, x, y, [](double c, int i) { return c / (i == 0 ? 2.0 : i == 1 ? 4.0 : 0.5); });
     }},
    {"exponent { rgb <2, 0.5, 1> }",
     [](const Picture& p, int x, int y) {
       return per_channel(p, x, y, [](double c, int i) { return std::pow(c, i == 0 ? 2.0 : i == 1 ? 0.5 : 1.0); });
     }},
    {"post_min { rgb 0.5 }",
     [](const Picture& p, int x, int y) { return per_channel(p, x, y, [](double c, int) { return std::min(c, 0.5); }); }},
    {"post_max { rgb 0.5 }",
     [](const Picture& p, int x, int y) { return per_channel(p, x, y, [](double c, int) { return std::max(c, 0.5); }); }},
    {"curves { all spline { linear_spline 0, 1, 1, 0 } }",
     [](const Picture& p, int x, int y) { return per_channel(p, x, y, [](double c, int) { return 1 - c; }); }},
    {"curves { green spline { 0, 0.5, 1, 1 } }",
     [](const Picture& p, int x, int y) {
       // A spline of two points is a straight line, here from 0.5 at 0 to 1 at 1; red and blue
       // have no curve and pass through.
       return per_channel(p, x, y, [](double c, int i) { return i == 1 ? 0.5 + 0.5 * c : c; });
     }},
    {"curves { filter rgb spline { 0, 1, 1, 0 }, spline { 0, 0, 1, 1 } spline { 0, 0.5, 1, 0.5 } }",
     [](const Picture& p, int x, int y) {
       // Three splines go to red, green and blue in that order: falling, unchanged and flat at
       // 0.5.
       return per_channel(p, x, y, [](double c, int i) { return i == 0 ? 1 - c : i == 1 ? c : 0.5; });
     }},
    {"depth { 0, 10 }",
     [](const Picture& p, int x, int y) {
       // Nearer is brighter: depth 5 gives 0.5 and depth 8 gives 0.2, while the far box and the
       // background are clamped to 0.
       const double v = clamp01(1 - p.depth(x, y) / 10);
       return RGB{v, v, v};
     }},
    {"depth { 5 10 }",
     [](const Picture& p, int x, int y) {
       // The second number is a length counted from the first, not an end depth: the middle box
       // gives 1 - (8 - 5) / 10 = 0.7.
       const double v = clamp01(1 - (p.depth(x, y) - 5) / 10);
       return RGB{v, v, v};
     }},
    {"normal",
     [](const Picture& p, int x, int y) {
       // Every box face seen here faces the camera, along -z.
       return p.at(x, y) == BACKGROUND ? RGB{0, 0, 0} : RGB{0.5, 0.5, 0.0};
     }},
    {"stars { 1, rgb 1, rgb 1 }",
     [](const Picture& p, int x, int y) { return p.at(x, y) == BACKGROUND ? RGB{1, 1, 1} : p.rgb(x, y); }},
    {"raw_image",
     [](const Picture& p, int x, int y) {
       // Starts from the traced colour and not from the image file; for the near box the clipping
       // gives (1, 1, 0.5).
       const RGB& t = p.traced(x, y);
       return RGB{clamp01(t[0]), clamp01(t[1]), clamp01(t[2])};
     }},
    {"raw_image limit_brightness",
     [](const Picture& p, int x, int y) {
       // The near box traces (2, 1, 0.5): scaled down to (1, 0.5, 0.25).
       const RGB& t = p.traced(x, y);
       const double m = std::max({t[0], t[1], t[2]});
       return m > 1 ? RGB{t[0] / m, t[1] / m, t[2] / m} : t;
     }},
    {"raw_image multiply { rgb 0.25 }",
     [](const Picture& p, int x, int y) {
       // Shows that raw values above 1 reach the next effect unclipped: (2, 1, 0.5) becomes (0.5,
       // 0.25, 0.125), whereas clipping first would give red 0.25.
       const RGB& t = p.traced(x, y);
       return RGB{t[0] * 0.25, t[1] * 0.25, t[2] * 0.25};
     }},
    {"limit_brightness 0.5",
     [](const Picture& p, int x, int y) {
       // The three channels are scaled by one factor, which keeps their ratios: (0.9, 0.1, 0.9)
       // becomes (0.5, 0.056, 0.5).
       const RGB c = p.rgb(x, y);
       const double m = std::max({c[0], c[1], c[2]});
       return m > 0.5 ? RGB{0.5 * c[0] / m, c[1] * 0.5 / m, c[2] * 0.5 / m} : c;
     }},
    // Effects run in the order written, each on its predecessor's result.
    {"posterize { rgb 2 } invert",
     [](const Picture& p, int x, int y) {
       // With 0.7 the two orders differ: posterizing first gives 0.5 and then 0.5, inverting first
       // gives 0.3, which is cut to 0.
       return per_channel(p, x, y, [](double c, int) { return 1 - std::trunc(c * 2) / 2; });
     }},
    {"invert posterize { rgb 2 }",
     [](const Picture& p, int x, int y) {
       return per_channel(p, x, y, [](double c, int) { return std::trunc((1 - c) * 2) / 2; });
     }},
    // Neighbourhood effects.
    {"convolution_matrix { 1, 1, 1, 0, <1> }", [](const Picture& p, int x, int y) { return p.rgb(x, y); }},
    {"convolution_matrix { 3, 3, 9, 0, <1, 1, 1, 1, 1, 1, 1, 1, 1> }",
     [](const Picture& p, int x, int y) {
       // The divisor stays 9 at the borders, where cells outside the image add nothing: a corner
       // pixel sums four cells and comes out darker.
       RGB s{0, 0, 0};
       for (int dy = -1; dy <= 1; dy++)
         for (int dx = -1; dx <= 1; dx++)
           if (p.inside(x + dx, y + dy))
             for (int i = 0; i < 3; i++) s[i] += p.rgb(x + dx, y + dy)[i];
       return RGB{s[0] / 9, s[1] / 9, s[2] / 9};
     }},
    {"convolution_matrix { 3 1 2 0.1 <0 1 1> }",
     [](const Picture& p, int x, int y) {
       // The numbers are width, height, divisor and offset. The offset goes into the sum before
       // the division, so it adds 0.1 / 2 = 0.05. The weight of the left neighbour is 0, hence dx
       // starts at 0.
       RGB s{0.1, 0.1, 0.1};
       for (int dx = 0; dx <= 1; dx++)
         if (p.inside(x + dx, y))
           for (int i = 0; i < 3; i++) s[i] += p.rgb(x + dx, y)[i];
       return RGB{s[0] / 2, s[1] / 2, s[2] / 2};
     }},
    {"convolution_matrix { 1, 3, 1, 0, <1, 0, 0> }",
     [](const Picture& p, int x, int y) { return y > 0 ? p.rgb(x, y - 1) : RGB{0, 0, 0}; }},
    {"patterned_blur { 0.2, 0, 0, rgb 0 }", [](const Picture& p, int x, int y) { return p.rgb(x, y); }},
    {"patterned_blur { 1, 0, 0, rgb 1 }",
     [](const Picture& p, int x, int y) {
       // Radius 1: nine cells counted, those inside the image summed.
       RGB s{0, 0, 0};
       for (int dy = -1; dy <= 1; dy++)
         for (int dx = -1; dx <= 1; dx++)
           if (p.inside(x + dx, y + dy))
             for (int i = 0; i < 3; i++) s[i] += p.rgb(x + dx, y + dy)[i];
       return RGB{s[0] / 9, s[1] / 9, s[2] / 9};
     }},
    {"soft_glow { 0, 3 }", [](const Picture& p, int x, int y) { return p.rgb(x, y); }},
    {"soft_glow { 1, 1.5 }",
     [](const Picture& p, int x, int y) {
       // Unlike the convolution, the sum is divided by the weights of the cells inside the image,
       // so borders do not darken. The larger of pixel and blur is kept, so a glow can brighten a
       // pixel but not darken it.
       RGB s{0, 0, 0};
       double w = 0;
       for (int dy = -1; dy <= 1; dy++)
         for (int dx = -1; dx <= 1; dx++)
           if (p.inside(x + dx, y + dy)) {
             for (int i = 0; i < 3; i++) s[i] += gauss(dx, dy, 1.5) * p.rgb(x + dx, y + dy)[i];
             w += gauss(dx, dy, 1.5);
           }
       const RGB c = p.rgb(x, y);
       return RGB{std::max(c[0], s[0] / w), std::max(c[1], s[1] / w), std::max(c[2], s[2] / w)};
     }},
    {"soft_glow { -1, 1 }",
     [](const Picture& p, int x, int y) {
       // A negative first number turns the glow round: the same weighted mean, but the smaller of
       // pixel and blur is kept.
       RGB s{0, 0, 0};
       double w = 0;
       for (int dy = -1; dy <= 1; dy++)
         for (int dx = -1; dx <= 1; dx++)
           if (p.inside(x + dx, y + dy)) {
             for (int i = 0; i < 3; i++) s[i] += gauss(dx, dy, 1) * p.rgb(x + dx, y + dy)[i];
             w += gauss(dx, dy, 1);
           }
       const RGB c = p.rgb(x, y);
       return RGB{std::min(c[0], s[0] / w), std::min(c[1], s[1] / w), std::min(c[2], s[2] / w)};
     }},
    // Each area is of one colour and no two areas are within the tolerances: nothing changes.
    {"cartoon { 2, 0.1, 0.2 }", [](const Picture& p, int x, int y) { return p.rgb(x, y); }},
    {"cartoon { 2, 0.7, 0.5 }",
     [](const Picture& p, int x, int y) {
       // Hue comes from the program's own function on single-precision values, so the choice of
       // cells near a tolerance agrees with the effect's.
       auto hue = [&](int qx, int qy) {
         Colour c;
         Make_Colour(c, static_cast<float>(p.c(qx, qy, 0)), static_cast<float>(p.c(qx, qy, 1)),
                     static_cast<float>(p.c(qx, qy, 2)));
         return Colour_To_Hue(c);
       };
       const double hc = hue(x, y), bc = brightness(p.rgb(x, y));
       RGB s{0, 0, 0};
       double w = 0;
       for (int dy = -2; dy <= 2; dy++)
         for (int dx = -2; dx <= 2; dx++) {
           if (!p.inside(x + dx, y + dy)) continue;
           // Written as a negated less-than, so a difference equal to the tolerance leaves the
           // cell out, and so would one that is not a number. The centre differs from itself by 0
           // and is counted, which keeps w above 0.
           if (!(std::fabs(hc - hue(x + dx, y + dy)) < 0.7)) continue;
           if (!(std::fabs(bc - brightness(p.rgb(x + dx, y + dy))) < 0.5)) continue;
           for (int i = 0; i < 3; i++) s[i] += gauss(dx, dy, 2) * p.rgb(x + dx, y + dy)[i];
           w += gauss(dx, dy, 2);
         }
       return RGB{s[0] / w, s[1] / w, s[2] / w};
     }},
    {"find_edges { 0, 0, 0, 1.5, 1, rgb 0 }",
     [](const Picture& p, int x, int y) {
       // The fractions themselves: depth, normal (all faces alike: 0), raw colour.
       int n = 0, depth_edges = 0, colour_edges = 0;
       for (int dy = -1; dy <= 1; dy++)
         for (int dx = -1; dx <= 1; dx++) {
           // A radius of 1.5 takes in the diagonals at 1.41: eight neighbours inside the image,
           // three in a corner. Cells outside do not count in n, so the fractions are of real
           // neighbours.
           if ((dx == 0 && dy == 0) || !p.inside(x + dx, y + dy) || std::hypot(dx, dy) > 1.5) continue;
           n++;
           if (p.depth(x + dx, y + dy) != p.depth(x, y)) depth_edges++;
           const RGB &a = p.traced(x, y), &b = p.traced(x + dx, y + dy);
           if ((std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2])) / 3 > 0) colour_edges++;
         }
       return RGB{static_cast<double>(depth_edges) / n, 0.0, static_cast<double>(colour_edges) / n};
     }},
    {"find_edges { 1, 0.6, 2, 1, 0.5, rgb <1, 0, 0> }",
     [](const Picture& p, int x, int y) {
       // Radius 1: t = 1; every depth step here is more than 1, the faces share one normal
       // and no colour differs by 2.
       int n = 0, depth_edges = 0;
       for (int dy = -1; dy <= 1; dy++)
         for (int dx = -1; dx <= 1; dx++) {
           // At radius 1 the diagonals drop out, which leaves four neighbours, three at a border
           // and two in a corner.
           if ((dx == 0 && dy == 0) || !p.inside(x + dx, y + dy) || std::hypot(dx, dy) > 1) continue;
           n++;
           if (std::fabs(p.depth(x + dx, y + dy) - p.depth(x, y)) > 1) depth_edges++;
         }
       // The share of edges draws the pixel towards the line colour e: one depth step among four
       // neighbours gives u = 0.75, so a quarter of the result is red.
       double u = 1.0 - static_cast<double>(depth_edges) / n;
       if (!(u > 0)) u = 0;
       const RGB c = p.rgb(x, y), e{1, 0, 0};
       return RGB{u * c[0] + (1 - u) * e[0], u * c[1] + (1 - u) * e[1], u * c[2] + (1 - u) * e[2]};
     }},
    {"focal_blur { 0, 2e10, 0, 0 }", [](const Picture& p, int x, int y) { return p.rgb(x, y); }},
};

TEST_F(PostProcess, EachEffectGivesItsFormulaOverTheImage) {
  for (const EffectCase& c : EFFECT_CASES) {
    SCOPED_TRACE(c.post);
    const RenderResult r = render(c.post);
    ASSERT_EQ(r.code, 0) << r.messages;
    const Picture p = before();
    const ProbeImage after = Read_PPM_Probe(path("tPP.ppm"));
    ASSERT_TRUE(after.ok());
    ASSERT_EQ(after.width, W);
    ASSERT_EQ(after.height, H);
    // Counts the channels that are off, of which the first four are reported one by one, so that a
    // broken effect does not flood the log. The count goes up just when the difference is above 1.
    int wrong = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        const RGB want = c.expected(p, x, y);
        for (int ch = 0; ch < 3; ch++) {
          // One level of slack for single-precision rounding at a floor.
          if (std::abs(after.at(x, y, ch) - byte_of(want[ch])) > 1 && wrong++ < 4)
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << ch << ": " << after.at(x, y, ch)
                          << " instead of " << byte_of(want[ch]) << " (" << want[ch] << ")";
        }
      }
    EXPECT_EQ(wrong, 0);
    // The effects list has no keep_data_file here, so the data file must be gone once the frame is
    // done.
    EXPECT_FALSE(exists("t.ppd")) << "the data file outlives the frame";
  }
}

// Focal blur worked out over the whole image: far pixels gather from far cells (an
// occlusion weight for what is in front), near pixels gather and scatter, the rest stays.
std::vector<RGB> focal_blur(const Picture& p, double Fp, double F, int B, double K) {
  // The zone in focus starts at Fp and is F deep, with its centre at zc. Blur radii are in pixels
  // of an image 640 wide, so v scales them by 8 / 640 = 0.0125 here.
  const double zc = Fp + F / 2, hw = F / 2, v = W / 640.0;
  // The radius behind the zone. For zone 0 to 10 the far box gets 0.0125 * (sqrt(199) - 1) = 0.16,
  // and the background about 17.7, which the limit B brings down.
  auto rb = [&](double d) { return v * std::max(std::sqrt(2 * (d - zc) / F) - 1, 0.0); };
  auto rn = [&](double d) { return v * (Fp / d - 1); };
  std::vector<RGB> sum(W * H, RGB{0, 0, 0});
  std::vector<double> weight(W * H, 0.0);
  // Sums and weights are collected per target pixel and divided at the end, because a near pixel
  // also adds to its neighbours and the final weight is not known before the whole image has been
  // visited.
  auto add = [&](int x, int y, const RGB& c, double k) {
    for (int i = 0; i < 3; i++) sum[y * W + x][i] += k * c[i];
    weight[y * W + x] += k;
  };
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const double d = p.depth(x, y);
      const bool far = d > zc + hw, near = d < Fp;
      double a = far ? rb(d) : near ? rn(d) : 0.0;
      // In the zone, or with a radius under 0.1, the pixel adds itself with weight 1. It may still
      // receive colour scattered from near pixels.
      if ((!far && !near) || a < 0.1) {
        add(x, y, p.rgb(x, y), 1);
        continue;
      }
      // The limit comes after the 0.1 test and before k, the half width of the window. Both 2.49
      // capped at 2 and 1.55 give k = 2, while the far box with 0.16 gives k = 0, a window of
      // itself alone.
      a = std::min(a, static_cast<double>(B));
      const int k = static_cast<int>(a + 0.5);
      // A cone: the weight is a at the centre and falls by 1 per pixel of distance, down to 0.
      auto c_of = [&](int cx, int cy) { return std::max(a - std::hypot(cx - x, cy - y), 0.0); };
      // Compares the blur radius of another far cell with that of this pixel, at most 1, so a
      // sharper cell lends less of its colour to a blurred one. For a = 2 and the far box it is
      // 0.16 / 2 = 0.08.
      auto q_of = [&](double nd) { return std::min(1.0, std::min<double>(B, rb(nd)) / std::min<double>(a, B)); };
      if (far) {
        // A first pass over the window finds the two totals, since the second pass needs them to
        // scale its weights.
        double occlusion = 0, total = 0;
        for (int cy = y - k; cy <= y + k; cy++)
          for (int cx = x - k; cx <= x + k; cx++) {
            if (!p.inside(cx, cy)) continue;
            const double r = std::hypot(cx - x, cy - y), w = c_of(cx, cy) / a, nd = p.depth(cx, cy);
            if (nd > zc + hw) {
              // The factor 1.41 - r limits occlusion to the centre and its direct neighbours; a
              // diagonal at 1.414 gives nothing. What a far cell does not pass on through q_of
              // counts here as occlusion.
              occlusion += w * std::max(1.41 - r, 0.0) * (1 - q_of(nd));
              total += w * q_of(nd);
            } else {
              occlusion += std::max(w * (1.41 - r), 0.0);
            }
          }
        // Occlusion becomes extra weight for the pixel's own colour, scaled by K, so next to an
        // object in front it stays sharper. With K = 0 nothing is added and S is just total.
        const double cw = a * occlusion * K * 3, S = total + cw;
        for (int cy = y - k; cy <= y + k; cy++)
          for (int cx = x - k; cx <= x + k; cx++) {
            if (!p.inside(cx, cy)) continue;
            const double nd = p.depth(cx, cy);
            const bool centre = cx == x && cy == y;
            // Neighbours in the zone are left out. The centre has to go on in any case, because it
            // still receives cw.
            if (!centre && std::fabs(nd - zc) < hw) continue;
            double J = nd > zc + hw ? c_of(cx, cy) / (a * S) * q_of(nd) : 0.0;
            if (centre) J += cw / S;
            if (J != 0) add(x, y, p.rgb(cx, cy), J);
          }
      } else {
        // Two totals over the window: one counts the cells beyond the image border as well, the
        // other just those inside.
        double all = 0, inside = 0;
        for (int cy = y - k; cy <= y + k; cy++)
          for (int cx = x - k; cx <= x + k; cx++) {
            all += c_of(cx, cy) / a;
            if (p.inside(cx, cy)) inside += c_of(cx, cy) / a;
          }
        for (int cy = y - k; cy <= y + k; cy++)
          for (int cx = x - k; cx <= x + k; cx++) {
            if (!p.inside(cx, cy) || c_of(cx, cy) == 0) continue;
            // Gathering: divided by the inside total, these weights add up to 1 even at a border.
            add(x, y, p.rgb(cx, cy), c_of(cx, cy) / (a * inside));
            // Scattering: the pixel's own colour is laid over its neighbours, which makes near
            // objects spread over what is behind them. This weight is not divided by a, so in an
            // open area it adds up to a and not to 1.
            add(cx, cy, p.rgb(x, y), c_of(cx, cy) / all);
          }
      }
    }
  std::vector<RGB> out(W * H);
  for (int i = 0; i < W * H; i++)
    for (int c = 0; c < 3; c++) out[i][c] = sum[i][c] / weight[i];
  return out;
}

TEST_F(PostProcess, FocalBlurGathersBehindAndScattersInFrontOfTheZone) {
  struct Case {
    double Fp, F;
    int B;
    double K;
  };
  // Zone 0..10: the background and the far box lie behind it.  Zone 1000..1010: the near
  // boxes lie in front of it (radii 2.49 and 1.55 on this 8-pixel image), the background
  // behind, the far box in it.
  for (const Case c : {Case{0, 10, 2, 0}, Case{0, 10, 2, 1}, Case{1000, 10, 2, 0}, Case{1000, 10, 3, 0.5},
                       Case{1000, 10, 0, 1}}) {
    char post[100];
    std::snprintf(post, sizeof post, "focal_blur { %g, %g, %d, %g }", c.Fp, c.F, c.B, c.K);
    SCOPED_TRACE(post);
    const RenderResult r = render(post);
    ASSERT_EQ(r.code, 0) << r.messages;
    const Picture p = before();
    const ProbeImage after = Read_PPM_Probe(path("tPP.ppm"));
    ASSERT_TRUE(after.ok());
    // Without a blur limit every pixel stays in focus.
    const std::vector<RGB> want = c.B > 0 ? focal_blur(p, c.Fp, c.F, c.B, c.K) : [&] {
      std::vector<RGB> same;
      for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) same.push_back(p.rgb(x, y));
      return same;
    }();
    // A count of the channels that differ from the unprocessed image; without it, a scene in which
    // nothing blurs would pass just as well.
    int changed = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        for (int ch = 0; ch < 3; ch++) {
          EXPECT_NEAR(after.at(x, y, ch), byte_of(want[y * W + x][ch]), 1) << x << "," << y << " channel " << ch;
          if (after.at(x, y, ch) != p.image.at(x, y, ch)) changed++;
        }
    if (c.B > 0) {
      EXPECT_GT(changed, 0) << "the layout blurs something";
    }
  }
}

TEST_F(PostProcess, ProgressNamesTheEffect) {
  const RenderResult r = render("soft_glow { 1, 1 } convolution_matrix { 1, 1, 1, 0, <1> }");
  ASSERT_EQ(r.code, 0) << r.messages;
  // Progress is given in finished rows: one of eight is 12.5, shown as 12%. Below, the convolution
  // matrix reports itself under the name blur_matrix.
  EXPECT_NE(r.status.find("\nApplying 'soft glow' effect: 12%"), std::string::npos) << r.status;
  EXPECT_NE(r.status.find("\nApplying 'soft glow' effect: 100%"), std::string::npos);
  EXPECT_NE(r.status.find("\nApplying 'blur_matrix' effect: 100%"), std::string::npos);
  EXPECT_NE(r.status.find("\nPost-processing " + path("t.ppm")), std::string::npos);
}

// ---- The data file ----

TEST_F(PostProcess, KeptDataFileHoldsTheNeededFieldsOfEveryPixel) {
  // find_edges needs depth, colour and the shading normal: 8 + 20 + 24 bytes a pixel.
  const RenderResult r = render("keep_data_file find_edges { 0.6, 0.6, 0.6, 2, 1, rgb 0 }");
  ASSERT_EQ(r.code, 0) << r.messages;
  const Picture p = before();
  const image_test::Bytes data = image_test::file_bytes(path("t.ppd"));
  // The fields lie one after another without padding: depth at 0, five colour floats at 8 and the
  // normal at 28, so 64 pixels take 3328 bytes.
  constexpr size_t RECORD = 8 + 20 + 24;
  ASSERT_EQ(data.size(), RECORD * W * H);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const unsigned char* rec = data.data() + (static_cast<size_t>(y) * W + x) * RECORD;
      double depth;
      float colour[5];
      double normal[3];
      // Copied instead of read through a pointer, because the normal starts at byte 28, which is
      // not a multiple of 8.
      std::memcpy(&depth, rec, 8);
      std::memcpy(colour, rec + 8, 20);
      std::memcpy(normal, rec + 28, 24);
      EXPECT_NEAR(depth, p.depth(x, y), 1e-6) << x << "," << y;
      // The stored colour is the traced one before clipping, so red is 2.0 on the near box.
      for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(colour[i], static_cast<float>(p.traced(x, y)[i]));
      if (p.at(x, y) == BACKGROUND) {
        EXPECT_EQ(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 0.0);
      } else {
        EXPECT_DOUBLE_EQ(std::fabs(normal[2]), 1.0);
      }
    }
}

TEST_F(PostProcess, EffectsWithoutDataNeedsWriteNoDataFile) {
  // Both effects work from the image alone, so there is nothing to store, and even keep_data_file
  // makes no data file.
  const RenderResult r = render("keep_data_file soft_glow { 1, 2 } cartoon { 2, 0.1, 0.2 }");
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_FALSE(exists("t.ppd"));
  EXPECT_TRUE(exists("tPP.ppm"));
}

TEST_F(PostProcess, OverwriteFileReplacesTheImage) {
  RenderResult r = render("invert");
  ASSERT_EQ(r.code, 0) << r.messages;
  // Has to be read before the second render, which puts its result in place of t.ppm. The old
  // tPP.ppm is removed so that its absence afterwards means something.
  const Picture p = before();
  fs::remove(dir_.path() / "tPP.ppm");
  r = render("overwrite_file invert");
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_FALSE(exists("tPP.ppm"));
  const ProbeImage img = Read_PPM_Probe(path("t.ppm"));
  ASSERT_TRUE(img.ok());
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      for (int ch = 0; ch < 3; ch++) EXPECT_EQ(img.at(x, y, ch), Colour_Byte(1.0f - static_cast<float>(p.c(x, y, ch))));
}

TEST_F(PostProcess, LongOutputNamesAreCut) {
  // The 70 letters are cut to 62, so that the name with its added PP is 64 characters long.
  const std::string base(70, 'n');
  const RenderResult r = render("invert", {"+O" + base + ".ppm"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_NE(r.warning.find("Need to cut the output filename by 8 characters.\n"), std::string::npos) << r.warning;
  EXPECT_TRUE(exists(base.substr(0, 62) + "PP.ppm"));
}

TEST_F(PostProcess, OtherFormatsAreReadBackAndWritten) {
  for (const char* format : {"+FN", "+FT", "+FS"}) {
    SCOPED_TRACE(format);
    const std::string ext = format[2] == 'N' ? ".png" : format[2] == 'T' ? ".tga" : ".bmp";
    const RenderResult r = render("invert", {format});
    ASSERT_EQ(r.code, 0) << r.messages;
    EXPECT_TRUE(exists("tPP" + ext));
    // Pixels are compared for PNG alone, at one place; for the other two formats it is enough that
    // the processed file exists.
    if (format[2] == 'N') {
      const ProbeImage in = Read_PNG_Probe(path("t.png")), out = Read_PNG_Probe(path("tPP.png"));
      ASSERT_TRUE(in.ok() && out.ok());
      for (int ch = 0; ch < 3; ch++) EXPECT_EQ(out.at(3, 3, ch), Colour_Byte(1.0f - in.at(3, 3, ch) / 255.0f));
    }
  }
}

// ---- Interrupted and failed renders ----

TEST_F(PostProcess, AStoppedRenderKeepsItsDataFileForAContinue) {
  for (const char* keep : {"", "keep_data_file "}) {
    SCOPED_TRACE(keep);
    // Clears what the pass before left, so a file found below comes from this render.
    fs::remove(dir_.path() / "t.ppd");
    HostSettings host;
    host.stop_at_abort_test = 20;
    bool data_file_seen = false;
    // Once seen, the flag stays true, so one look at the file during the render is enough.
    host.on_abort_test = [&] { data_file_seen = data_file_seen || exists("t.ppd"); };
    const RenderResult r = render(std::string(keep) + "depth { 0, 10 }", {}, host);
    // A stop gives the code -1, apart from the 1 of a fatal error in the tests below.
    EXPECT_EQ(r.code, -1) << r.messages;
    EXPECT_TRUE(data_file_seen) << "the data file is written while tracing";
    EXPECT_TRUE(exists("t.ppd"));
    EXPECT_EQ(Mem_Live_Count(), 0);
  }
}

TEST_F(PostProcess, AFatalErrorWhileTracingKeepsTheDataFile) {
  HostSettings host;
  long calls = 0;
  host.on_abort_test = [&] {
    // The hook runs inside the renderer, so the error is raised from the middle of the render and
    // must release the memory on its way out.
    if (++calls == 30) Fatal_Error("Failure injected by the test.\n");
  };
  const RenderResult r = render("normal", {}, host);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("Failure injected by the test."), std::string::npos) << r.messages;
  EXPECT_TRUE(exists("t.ppd"));
  EXPECT_EQ(Mem_Live_Count(), 0);
}

TEST_F(PostProcess, AStopWhilePostProcessingFreesEverything) {
  // Stop at the very last abort tests: post-processing polls per pixel when showing its
  // result, after every effect has run.
  HostSettings host;
  long calls = 0;
  // The first run just counts the abort tests. The hooks hold calls by reference, so setting it to
  // 0 starts a new count for the second run.
  host.on_abort_test = [&] { calls++; };
  RenderResult r = render("soft_glow { 1, 2 } focal_blur { 0, 10, 2, 1 } find_edges { 0.6, 0.6, 0.6, 2, 1, rgb 0 }",
                          {}, host);
  ASSERT_EQ(r.code, 0) << r.messages;
  const long total = calls;
  calls = 0;
  host.on_abort_test = [&] {
    // Ten tests before the end. This relies on both runs making the same number of tests, so the
    // two effect lists have to stay the same.
    if (++calls == total - 10) Fatal_Error("Stopped while post-processing.\n");
  };
  fs::remove(dir_.path() / "tPP.ppm");
  r = render("soft_glow { 1, 2 } focal_blur { 0, 10, 2, 1 } find_edges { 0.6, 0.6, 0.6, 2, 1, rgb 0 }", {}, host);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("\nPost process error.\n"), std::string::npos) << r.fatal;
  EXPECT_TRUE(exists("t.ppd"));
  EXPECT_EQ(Mem_Live_Count(), 0);
}

TEST_F(PostProcess, AContinuedRenderNeedsItsDataLines) {
  // A finished image continued: nothing is traced, so no line reaches the data file.
  RenderResult r = render("depth { 0, 10 }");
  ASSERT_EQ(r.code, 0) << r.messages;
  // The first run finished and removed its data file, as it was not told to keep it; the continued
  // one then has no lines to work from.
  r = render("depth { 0, 10 }", {"+C"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.fatal.find("The post process data file is empty! Use 'keep_data_file' in the post_process block { }\n"
                         " to allow the use of the continue option!\n"),
            std::string::npos)
      << r.messages;
  EXPECT_TRUE(exists("t.ppd")) << "a failed render keeps its data file";
  EXPECT_EQ(Mem_Live_Count(), 0);
}

TEST_F(PostProcess, AContinuedRenderUsesTheDataLinesOfTheStoppedOne) {
  for (const char* keep : {"", "keep_data_file "}) {
    SCOPED_TRACE(keep);
    const std::string effects = std::string(keep) + "depth { 0, 10 }";
    HostSettings host;
    host.stop_at_abort_test = 40;
    RenderResult r = render(effects, {}, host);
    ASSERT_NE(r.code, 0);
    ASSERT_TRUE(exists("t.ppd"));
    // Continued with the same effects, since these decide which fields a record holds: depth alone
    // is 8 bytes a pixel.
    r = render(effects, {"+C"});
    ASSERT_EQ(r.code, 0) << r.messages;
    // The lines of the first run and of the continued one make one data line per image line.
    if (keep[0] != '\0') {
      // 8 * 64 = 512 bytes: a line stored twice or left out at the point of the stop would change
      // the size.
      EXPECT_EQ(fs::file_size(dir_.path() / "t.ppd"), 8u * W * H);
    } else {
      EXPECT_FALSE(exists("t.ppd")) << "a finished frame removes the data file it does not keep";
    }
    check_depth_effect();
    fs::remove(dir_.path() / "t.ppd");
  }
}

// A density file cannot be read back: post-processing it opens the file for reading, gets
// no line from it and processes black rows (inverted: white voxels), while the rendered
// file keeps its bytes.
TEST_F(PostProcess, DensityFileOutputOpensForReadingAndKeepsItsBytes) {
  using image_test::Bytes;
  using image_test::file_bytes;
  // Rendered without an effect first, to have the bytes that the second render must reproduce and
  // then leave alone.
  ASSERT_EQ(render("", {"+FD"}).code, 0);
  const Bytes rendered = file_bytes(path("t.df3"));
  // A header of three 2-byte sizes and then one byte for each voxel.
  ASSERT_EQ(rendered.size(), 6u + W * H);
  RenderResult r = render("invert", {"+FD"});
  ASSERT_EQ(r.code, 0) << r.messages;
  EXPECT_EQ(file_bytes(path("t.df3")), rendered) << "reading the output for post-processing changed it";
  // The header again, sizes high byte first: 8 wide, 8 high and one layer deep.
  Bytes inverted = {0, W, 0, H, 0, 1};
  inverted.insert(inverted.end(), W * H, 255);
  EXPECT_EQ(file_bytes(path("tPP.df3")), inverted);
}

// Reads the files of the latest render, so it has to be called before another one. Red alone is
// compared, as the effect gives grey, and no slack is allowed: the levels come from 0.5, 0.2 and
// 0.
void PostProcess::check_depth_effect() {
  const Picture p = before();
  const ProbeImage after = Read_PPM_Probe(path("tPP.ppm"));
  ASSERT_TRUE(after.ok());
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) EXPECT_EQ(after.at(x, y, 0), byte_of(clamp01(1 - p.depth(x, y) / 10))) << x << "," << y;
}

}  // namespace
