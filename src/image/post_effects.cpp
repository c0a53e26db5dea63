// Per-pixel post-processing effects: each destination pixel from the source pixel at the same
// place, its data fields, or a pigment evaluated over the image.
#include "image/post_effects.h"

#include <algorithm>
#include <cmath>

#include "core/hooks.h"
#include "core/memory.h"
#include "core/portable_math.h"
#include "core/random.h"
#include "core/spline.h"

namespace {

// Runs f(x, y, source pixel, destination pixel) over the image with the effect's progress.
template <class F>
void each_pixel(const char* name, Colour** source, Colour** destination, int height, int width, F f) {
  // The call with row -1 comes before any pixel work, so the progress hook hears of the effect by
  // name even when the image has no rows.
  Post_Effect_Progress(name, -1, height);
  for (int y = 0; y < height; y++) {
    Post_Effect_Progress(name, y, height);
    // Pixels run left to right within rows from the top; an f that draws random numbers, as the
    // stars effect does, depends on this order for a repeatable picture.
    for (int x = 0; x < width; x++) f(x, y, source[y][x], destination[y][x]);
  }
}

// Into 0..1; anything that is not a number becomes 0.
double clamp01(double v) {
  // The test is negated on purpose: a comparison with NaN is false, so NaN lands here. Written as
  // v <= 0.0 it would let NaN pass through both lines.
  if (!(v > 0.0)) return 0.0;
  return v > 1.0 ? 1.0 : v;
}

// Allocates an effect of type T and fills the base fields only; each creator must set the fields T
// adds. The apply function casts the base pointer back to its own type, so T and apply must belong
// together. A null release marks an effect with no further resources of its own to give back.
template <class T>
T* new_effect(const char* description, PostApplyFn apply, PostReleaseFn release) {
  T* e = MEM_NEW(T, description);
  e->next = nullptr;
  e->Apply = apply;
  e->Release = release;
  return e;
}

// Scales a pixel whose brightest channel exceeds the limit so that this channel lands on the
// limit. All three share one factor, which keeps their ratios and so the hue: with limit 1, (2, 1,
// 0.5) has m = 2 and becomes (1, 0.5, 0.25).
void apply_limit_brightness_effect(PostProcessEffect* effect, Colour** source, Colour** destination, double**,
                                   Colour**, Vector**, Vector**, Vector**, UV_Vector**, int32_t**, int height,
                                   int width) {
  const double limit = static_cast<LimitBrightnessEffect*>(effect)->limit;
  each_pixel("limit_brightness", source, destination, height, width, [&](int, int, const Colour& s, Colour& d) {
    // Copying the whole colour first carries over the channels after blue, which the effects here
    // leave alone.
    d = s;
    const double m = std::max({s[pRED], s[pGREEN], s[pBLUE]});
    if (m > limit) {
      d[pRED] = static_cast<float>(limit * s[pRED] / m);
      d[pGREEN] = static_cast<float>(s[pGREEN] * limit / m);
      d[pBLUE] = static_cast<float>(s[pBLUE] * limit / m);
    }
  });
}

// Replaces the pixel with the one in the colour buffer, so whatever the source image holds at that
// place is dropped.
void apply_raw_image_effect(PostProcessEffect*, Colour** source, Colour** destination, double**, Colour** colour,
                            Vector**, Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {
  each_pixel("raw_image", source, destination, height, width,
             [&](int x, int y, const Colour&, Colour& d) { d = colour[y][x]; });
}

// The curve value of a channel value: the spline's first component there.
double curve(const Spline* spline, double v) {
  // The spline call needs room for all its components, though only its return value is used here.
  double out[SPLINE_COMPONENTS];
  return Get_Spline_Value(spline, v, out);
}

void apply_curves_effect(PostProcessEffect* effect, Colour** source, Colour** destination, double**, Colour**,
                         Vector**, Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {
  const CurvesEffect* e = static_cast<CurvesEffect*>(effect);
  // Indexed by the channel constants below, so the order must stay red, green, blue.
  const Spline* per_channel[3] = {e->red, e->green, e->blue};
  each_pixel("curves", source, destination, height, width, [&](int, int, const Colour& s, Colour& d) {
    d = s;
    // Mode 0 gives each channel its own curve, and a channel without one keeps its value. Mode 1
    // sends all three through the red curve. In other modes, or in mode 1 without a red curve, the
    // pixel stays a plain copy.
    if (e->mode == 0) {
      for (int c = pRED; c <= pBLUE; c++)
        if (per_channel[c] != nullptr) d[c] = static_cast<float>(curve(per_channel[c], s[c]));
    } else if (e->mode == 1 && e->red != nullptr) {
      for (int c = pRED; c <= pBLUE; c++) d[c] = static_cast<float>(curve(e->red, s[c]));
    }
  });
}

// Frees the splines the effect owns, not the effect itself, and clears the pointers so that none
// is left dangling.
void destroy_curves_effect(PostProcessEffect* effect) {
  CurvesEffect* e = static_cast<CurvesEffect*>(effect);
  Destroy_Spline(e->red);
  Destroy_Spline(e->green);
  Destroy_Spline(e->blue);
  e->red = e->green = e->blue = nullptr;
}

// Rounds each channel toward zero to a multiple of 1/n: with 10 steps, 0.37 becomes 3.7, then 3,
// then 0.3, and -0.37 becomes -0.3. A step count is kept per channel.
void apply_steps_effect(PostProcessEffect* effect, Colour** source, Colour** destination, double**, Colour**,
                        Vector**, Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {
  const Colour steps = static_cast<StepsEffect*>(effect)->steps;
  each_pixel("steps", source, destination, height, width, [&](int, int, const Colour& s, Colour& d) {
    d = s;
    for (int c = pRED; c <= pBLUE; c++) {
      const double n = steps[c];
      // No steps would divide by zero: the channel stays as it was.
      if (n != 0.0) d[c] = static_cast<float>(std::trunc(s[c] * n) / n);
    }
  });
}

void apply_normal_effect(PostProcessEffect*, Colour** source, Colour** destination, double** depth, Colour**,
                         Vector**, Vector** normal, Vector**, UV_Vector**, int32_t**, int height, int width) {
  each_pixel("normal", source, destination, height, width, [&](int x, int y, const Colour& s, Colour& d) {
    d = s;
    // Background pixels are painted black and their entry in the normal buffer is not read.
    if (depth[y][x] >= POST_BACKGROUND_DEPTH) {
      d[pRED] = d[pGREEN] = d[pBLUE] = 0.0f;
    } else {
      // Maps each component from -1..1 to 0..1, so a component of 0 shows as mid grey 0.5 and -1
      // as 0.
      const Vector& n = normal[y][x];
      d[pRED] = static_cast<float>((n[X] + 1.0) * 0.5);
      d[pGREEN] = static_cast<float>((n[Y] + 1.0) * 0.5);
      d[pBLUE] = static_cast<float>((n[Z] + 1.0) * 0.5);
    }
  });
}

void apply_depth_effect(PostProcessEffect* effect, Colour** source, Colour** destination, double** depth, Colour**,
                        Vector**, Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {
  const DepthEffect* e = static_cast<DepthEffect*>(effect);
  each_pixel("depth", source, destination, height, width, [&](int x, int y, const Colour& s, Colour& d) {
    d = s;
    // With a positive range, nearer is brighter: depth equal to the offset gives 1, and offset
    // plus range or beyond gives 0. With the defaults, a depth of 5e9 gives 1 - 0.25 = 0.75. The
    // clamp also turns a 0/0 from a zero range into black.
    const float v = static_cast<float>(clamp01(1.0 - (depth[y][x] - e->offset) / e->range));
    d[pRED] = d[pGREEN] = d[pBLUE] = v;
  });
}

void apply_invert_effect(PostProcessEffect*, Colour** source, Colour** destination, double**, Colour**, Vector**,
                         Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {
  each_pixel("invert", source, destination, height, width, [&](int, int, const Colour& s, Colour& d) {
    d = s;
    // The result is not clamped: a channel of 1.5 becomes -0.5.
    for (int c = pRED; c <= pBLUE; c++) d[c] = 1.0f - s[c];
  });
}

void apply_clip_colors_effect(PostProcessEffect* effect, Colour** source, Colour** destination, double**, Colour**,
                              Vector**, Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {
  const ClipColorsEffect* e = static_cast<ClipColorsEffect*>(effect);
  each_pixel("clip_colors", source, destination, height, width, [&](int, int, const Colour& s, Colour& d) {
    d = s;
    for (int c = pRED; c <= pBLUE; c++) {
      // The upper bound is applied first and the lower one last, so the low value wins if the two
      // bounds cross. With bounds 0.2 and 0.8, 0.9 becomes 0.8 and 0.1 becomes 0.2.
      const float m = std::min(s[c], e->high[c]);
      d[c] = m <= e->low[c] ? e->low[c] : m;
    }
  });
}

void apply_color_matrix_effect(PostProcessEffect* effect, Colour** source, Colour** destination, double**, Colour**,
                               Vector**, Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {
  // Nine values stored row by row: each row holds the weights of red, green and blue for one
  // output channel.
  const double* a = static_cast<ColorMatrixEffect*>(effect)->matrix;
  each_pixel("color_matrix", source, destination, height, width, [&](int, int, const Colour& s, Colour& d) {
    d = s;
    const double r = s[pRED], g = s[pGREEN], b = s[pBLUE];
    d[pRED] = static_cast<float>(a[0] * r + a[1] * g + a[2] * b);
    d[pGREEN] = static_cast<float>(a[3] * r + a[4] * g + a[5] * b);
    d[pBLUE] = static_cast<float>(a[6] * r + a[7] * g + a[8] * b);
  });
}

// A math effect: op(image channel, pigment channel) for red, green and blue, the pigment
// taken at (x / W, 1 - y / H, 0).
template <class Op>
void apply_math(const char* name, PostProcessEffect* effect, Colour** source, Colour** destination, int height,
                int width, Op op) {
  const Pigment* pigment = static_cast<MathEffect*>(effect)->pigment;
  each_pixel(name, source, destination, height, width, [&](int x, int y, const Colour& s, Colour& d) {
    d = s;
    Colour p{};
    // The top row lies at height 1 and the left column at 0; the right and bottom edges stop one
    // pixel short of 1 and 0. In an image 4 wide and 2 high, pixel (1, 1) is looked up at (0.25,
    // 0.5, 0).
    const Vector point{static_cast<double>(x) / width, 1.0 - static_cast<double>(y) / height, 0.0};
    Shading_Hooks.Compute_Pigment(p, pigment, point, nullptr);
    for (int c = pRED; c <= pBLUE; c++) d[c] = static_cast<float>(op(static_cast<double>(s[c]), static_cast<double>(p[c])));
  });
}

void apply_stars_effect(PostProcessEffect* effect, Colour** source, Colour** destination, double** depth, Colour**,
                        Vector**, Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {
  const StarsEffect* e = static_cast<StarsEffect*>(effect);
  each_pixel("stars", source, destination, height, width, [&](int x, int y, const Colour& s, Colour& d) {
    d = s;
    // Only background pixels go on; the others use up no random number.
    if (depth[y][x] < POST_BACKGROUND_DEPTH) return;
    const double u = Next_Rand() / 32767.0;
    // A larger density lets more pixels through. A rejected pixel has used one random number, a
    // star uses four.
    if (u > e->density) return;
    for (int c = pRED; c <= pBLUE; c++) {
      // Each channel draws its own weight, so stars vary in tint as well as brightness. The value
      // is added to the background already there: low 0, high 1 and a weight of 0.25 add 0.25.
      const double w = Next_Rand() / 32767.0;
      d[c] = static_cast<float>(d[c] + e->low[c] + w * (e->high[c] - e->low[c]));
    }
  });
}

}  // namespace

// In the expression, c is the image channel and p the pigment channel, which matters for subtract,
// divide and exponent: c = 0.5 with p = 2 gives 0.25 for the last.
#define MATH_APPLY(function, name, expression)                                                                      \
  void function(PostProcessEffect* effect, Colour** source, Colour** destination, double**, Colour**, Vector**,     \
                Vector**, Vector**, UV_Vector**, int32_t**, int height, int width) {                                 \
    apply_math(name, effect, source, destination, height, width, [](double c, double p) { return expression; }); \
  }
// These functions sit outside the unnamed namespace so that other code can install one of them as
// the Apply of a math effect.
MATH_APPLY(Apply_Add_Effect, "add", c + p)
MATH_APPLY(Apply_Subtract_Effect, "subtract", c - p)
MATH_APPLY(Apply_Multiply_Effect, "multiply", p * c)
MATH_APPLY(Apply_Divide_Effect, "divide", c / p)
MATH_APPLY(Apply_Exponent_Effect, "exponent", kmath::pow(c, p))
MATH_APPLY(Apply_Min_Effect, "min", std::min(c, p))
MATH_APPLY(Apply_Max_Effect, "max", std::max(c, p))
#undef MATH_APPLY

void Destroy_Effect_Pigment(PostProcessEffect* effect) {
  // Installed as Release by Create_Math_Effect, so the effect passed in must be usable as a
  // PigmentEffect. Only the pigment is destroyed; the effect's own block remains.
  PigmentEffect* e = static_cast<PigmentEffect*>(effect);
  Shading_Hooks.Destroy_Pigment(e->pigment);
  e->pigment = nullptr;
}

PostProcessEffect* Create_Limit_Brightness_Effect() {
  auto* e = new_effect<LimitBrightnessEffect>("limit_brightness post process", apply_limit_brightness_effect, nullptr);
  e->limit = 1.0;
  return e;
}

PostProcessEffect* Create_Raw_Image_Effect() {
  return new_effect<PostProcessEffect>("raw_image post process", apply_raw_image_effect, nullptr);
}

PostProcessEffect* Create_Curves_Effect() {
  auto* e = new_effect<CurvesEffect>("curves post process", apply_curves_effect, destroy_curves_effect);
  // With no curves set, the effect copies the image unchanged.
  e->red = e->green = e->blue = nullptr;
  e->mode = 0;
  return e;
}

PostProcessEffect* Create_Steps_Effect() {
  auto* e = new_effect<StepsEffect>("steps post process", apply_steps_effect, nullptr);
  Make_ColourA(e->steps, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f);
  return e;
}

PostProcessEffect* Create_Normal_Effect() {
  return new_effect<PostProcessEffect>("normal post process", apply_normal_effect, nullptr);
}

PostProcessEffect* Create_Depth_Effect() {
  auto* e = new_effect<DepthEffect>("depth post process", apply_depth_effect, nullptr);
  e->range = 2e10;
  e->offset = 0.0;
  return e;
}

PostProcessEffect* Create_Invert_Effect() {
  return new_effect<PostProcessEffect>("invert post process", apply_invert_effect, nullptr);
}

PostProcessEffect* Create_Clip_Colors_Effect() {
  auto* e = new_effect<ClipColorsEffect>("clip_colors post process", apply_clip_colors_effect, nullptr);
  Make_ColourA(e->low, 0, 0, 0, 0, 0);
  Make_ColourA(e->high, 1, 1, 1, 1, 1);
  return e;
}

PostProcessEffect* Create_Color_Matrix_Effect() {
  auto* e = new_effect<ColorMatrixEffect>("color_matrix process", apply_color_matrix_effect, nullptr);
  // Entries 0, 4 and 8 are the diagonal, so the default is the identity matrix and leaves colours
  // as they are.
  for (int i = 0; i < 9; i++) e->matrix[i] = (i % 4 == 0) ? 1.0 : 0.0;
  return e;
}

PostProcessEffect* Create_Math_Effect() {
  // Apply starts out null because the operation is not known here; one of the Apply_*_Effect
  // functions above must be stored in it before the effect is run.
  auto* e = new_effect<MathEffect>("math post process", nullptr, Destroy_Effect_Pigment);
  e->pigment = Shading_Hooks.Create_Pigment();
  return e;
}

PostProcessEffect* Create_Stars_Effect() {
  auto* e = new_effect<StarsEffect>("stars post process", apply_stars_effect, nullptr);
  e->density = 0.2;
  Make_ColourA(e->low, 0, 0, 0, 0, 0);
  // Only red, green and blue of the two bounds are read when stars are drawn, so the zeros at the
  // end have no effect there.
  Make_ColourA(e->high, 1, 1, 1, 0, 0);
  return e;
}
