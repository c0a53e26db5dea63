// The post_process block: each effect keyword adds one effect with its defaults, reads its
// parameters (commas between values optional), joins the list at its tail and adds the
// per-pixel data it needs to what the render loop records.
#include "parser/post_process_statement.h"

#include <cmath>

#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "image/neighbourhood_effects.h"
#include "image/post_effects.h"
#include "image/post_focal_blur.h"
#include "image/post_process.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/pigment_statements.h"
#include "parser/reserved_words.h"
#include "parser/splines.h"
#include "parser/tokenizer.h"
#include "shading/pigment.h"

namespace {

// Converts without an out-of-range cast, which C++ leaves undefined. Values at or beyond the int
// limits stop at the limit, and the negated first test also sends NaN to the lowest int. Other
// values lose their fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
int parse_int() {
  const double v = Parse_Float();
  if (!(v > -2147483648.0)) return -2147483647 - 1;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int>(v);
}

// For a value that has something after it. The last number or colour before a closing brace is
// read with plain Parse_Float or Parse_Colour instead, so no comma is skipped there.
double next_float() {
  const double v = Parse_Float();
  Skip_Optional_Comma();
  return v;
}

void next_colour(Colour& c) {
  Parse_Colour(c);
  Skip_Optional_Comma();
}

// Callers add the effect right after creating it and read its parameters afterwards through their
// own pointer, so the list keeps the order of the keywords. The needs are or-ed in, so those of
// earlier effects stay; 0 asks for nothing more.
void add_effect(PostProcessEffect* effect, uint32_t needs) {
  Append_Post_Effect(effect);
  Options.PostProcessNeeds |= needs;
}

void expect_token(int id) {
  Get_Token();
  if (CurrentToken.Token_Id != id) Expected_Token_Error(id);
}

// A pigment body completed for evaluation over the image.
void parse_effect_pigment(Pigment** pigment) {
  // The body may replace the pointer with a copy of a named pigment, so the slot is passed by
  // address and Post_Pigment gets the pointer as it stands afterwards.
  Parse_Pigment_Body(pigment);
  Post_Pigment(*pigment);
}

// `{ pigment body }` for one of the math operations.
void parse_math_effect(PostApplyFn apply) {
  // The math operations share this effect type and differ only in the function stored in Apply,
  // which the case of each keyword hands over.
  MathEffect* e = static_cast<MathEffect*>(Create_Math_Effect());
  e->Apply = apply;
  add_effect(e, POST_COLOUR);
  Expect_Open_Brace();
  parse_effect_pigment(&e->pigment);
  Expect_Close_Brace();
}

// A spline written as `spline { ... }`, or directly as a spline body or identifier.
Spline* parse_spline_argument() {
  Get_Token();
  if (CurrentToken.Token_Id == SPLINE_TOKEN) {
    Expect_Open_Brace();
    Spline* spline = Parse_Spline();
    Expect_Close_Brace();
    return spline;
  }
  // The token already belongs to the spline, so it goes back before Parse_Spline starts; this
  // function reads no braces on this path.
  Unget_Token();
  return Parse_Spline();
}

// Stores a spline in a slot, replacing what was there.
void set_curve(Spline*& slot, Spline* spline) {
  // The slot owns its spline. The new one is an argument of the call and so is already parsed when
  // this runs: the old one goes only once its replacement exists.
  Destroy_Spline(slot);
  slot = spline;
}

// One curves block sets one channel, or all three after rgb, or one curve for all.
void parse_curves() {
  CurvesEffect* e = static_cast<CurvesEffect*>(Create_Curves_Effect());
  add_effect(e, POST_COLOUR);
  Expect_Open_Brace();
  // Stays null until a channel word has been read, which is what ends the loop; the last curve of
  // the block is then read in one place after it.
  Spline** selected = nullptr;
  while (selected == nullptr) {
    Get_Token();
    const int id = CurrentToken.Token_Id;
    if (id == ALL_TOKEN || CurrentToken.Function_Id == ALL_TOKEN) {
      // The single curve goes into the red slot, and mode 1 records that the block gave just one.
      e->mode = 1;
      selected = &e->red;
    } else if (id == COLOUR_KEY_TOKEN) {
      switch (CurrentToken.Function_Id) {
        case RED_TOKEN: selected = &e->red; break;
        case GREEN_TOKEN: selected = &e->green; break;
        case BLUE_TOKEN: selected = &e->blue; break;
        case RGB_TOKEN:
          // Red and green are read here and blue is left as the selected slot, so the third curve
          // takes the common path: in rgb a, b, c the curve a goes to red, b to green, and c is
          // read after the loop.
          Skip_Optional_Comma();
          set_curve(e->red, parse_spline_argument());
          Skip_Optional_Comma();
          set_curve(e->green, parse_spline_argument());
          selected = &e->blue;
          break;
        default: continue;  // another colour keyword: skipped
      }
    } else {
      Fatal_Error("Expected rgb, red, green, blue, or all.");
    }
    Skip_Optional_Comma();
  }
  set_curve(*selected, parse_spline_argument());
  Expect_Close_Brace();
}

void parse_convolution_matrix() {
  BlurMatrixEffect* e = static_cast<BlurMatrixEffect*>(Create_Blur_Matrix_Effect());
  add_effect(e, POST_COLOUR);
  Expect_Open_Brace();
  e->columns = parse_int();
  Skip_Optional_Comma();
  e->rows = parse_int();
  Skip_Optional_Comma();
  e->divisor = next_float();
  e->level = next_float();
  // The brackets are required even when the size leaves no values to read, and then they must be
  // empty.
  expect_token(LEFT_ANGLE_TOKEN);
  // A matrix without a row or a column holds nothing and convolves to the level alone.
  if (e->columns > 0 && e->rows > 0) {
    // Both factors are widened before the product: 50000 by 50000 is 2500000000, more than a
    // 32-bit int holds.
    const size_t count = static_cast<size_t>(e->columns) * static_cast<size_t>(e->rows);
    e->matrix = MEM_NEW_ARRAY(double, count, "blur_matrix data");
    for (size_t i = 0; i < count; i++) {
      e->matrix[i] = Parse_Float();
      // Commas are skipped only between values, so one after the last value meets the check for
      // the closing bracket and is reported.
      if (i + 1 < count) Skip_Optional_Comma();
    }
  }
  expect_token(RIGHT_ANGLE_TOKEN);
  Expect_Close_Brace();
}

void parse_color_matrix() {
  ColorMatrixEffect* e = static_cast<ColorMatrixEffect*>(Create_Color_Matrix_Effect());
  add_effect(e, POST_COLOUR);
  Expect_Open_Brace();
  expect_token(LEFT_ANGLE_TOKEN);
  for (int i = 0; i < 9; i++) {
    e->matrix[i] = Parse_Float();
    if (i < 8) Skip_Optional_Comma();
  }
  expect_token(RIGHT_ANGLE_TOKEN);
  Expect_Close_Brace();
}

}  // namespace

// The output file check comes before anything is read. In the loop, continue goes on to the next
// keyword, while the break of the default case only leaves the switch and reaches the second
// break, which ends the loop. A new case must therefore end in continue, or it would end the block
// early.
void Parse_Post_Process_Block() {
  OptionsRecord& o = Options;
  if (!(o.OptionFlags & OPT_OUTPUT_TO_FILE)) Fatal_Error("Post-processing requires an output file.\n");
  Expect_Open_Brace();
  for (;;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case KEEP_DATA_FILE_TOKEN: o.KeepPostData = 1; continue;
      case OVERWRITE_FILE_TOKEN: o.OverwritePostOutput = 1; continue;
      case CURVES_TOKEN:
        Check_Unofficial_Version(70);
        parse_curves();
        continue;
      case LIMIT_BRIGHTNESS_TOKEN: {
        Check_Unofficial_Version(70);
        LimitBrightnessEffect* e = static_cast<LimitBrightnessEffect*>(Create_Limit_Brightness_Effect());
        add_effect(e, POST_COLOUR);
        // No braces here: the limit is an optional number right after the keyword, 1.0 when it is
        // left out.
        e->limit = Allow_Float(1.0);
        continue;
      }
      case RAW_IMAGE_TOKEN:
        Check_Unofficial_Version(70);
        add_effect(Create_Raw_Image_Effect(), POST_COLOUR);
        continue;
      case NORMAL_TOKEN:
        Check_Unofficial_Version(50);
        add_effect(Create_Normal_Effect(), POST_DEPTH | POST_NORMAL);
        continue;
      case FOCAL_BLUR_TOKEN: {
        FocalBlurEffect* e = static_cast<FocalBlurEffect*>(Create_Focal_Blur_Effect());
        add_effect(e, POST_DEPTH);
        Expect_Open_Brace();
        e->focal_distance = next_float();
        e->focal_range = next_float();
        e->max_blur = parse_int();
        // Unlike next_float, parse_int leaves the comma after its value unread.
        Skip_Optional_Comma();
        e->occlusion = Parse_Float();
        Expect_Close_Brace();
        continue;
      }
      case DEPTH_TOKEN: {
        DepthEffect* e = static_cast<DepthEffect*>(Create_Depth_Effect());
        add_effect(e, POST_DEPTH);
        Expect_Open_Brace();
        e->offset = next_float();
        e->range = Parse_Float();
        Expect_Close_Brace();
        continue;
      }
      case SOFT_GLOW_TOKEN: {
        SoftGlowEffect* e = static_cast<SoftGlowEffect*>(Create_Soft_Glow_Effect());
        add_effect(e, 0);
        Expect_Open_Brace();
        e->amount = next_float();
        e->radius = Parse_Float();
        Expect_Close_Brace();
        continue;
      }
      case CARTOON_TOKEN: {
        CartoonEffect* e = static_cast<CartoonEffect*>(Create_Cartoon_Effect());
        add_effect(e, 0);
        Expect_Open_Brace();
        e->radius = next_float();
        e->hue_tolerance = next_float();
        e->brightness_tolerance = Parse_Float();
        Expect_Close_Brace();
        continue;
      }
      case COLOR_MATRIX_TOKEN:
        Check_Unofficial_Version(50);
        parse_color_matrix();
        continue;
      case CONVOLUTION_MATRIX_TOKEN:
        Check_Unofficial_Version(50);
        parse_convolution_matrix();
        continue;
      case POSTERIZE_TOKEN: {
        Check_Unofficial_Version(50);
        StepsEffect* e = static_cast<StepsEffect*>(Create_Steps_Effect());
        add_effect(e, POST_COLOUR);
        Expect_Open_Brace();
        // The steps are read as a colour, so each channel can have its own number.
        Parse_Colour(e->steps);
        Expect_Close_Brace();
        continue;
      }
      case FIND_EDGES_TOKEN: {
        Check_Unofficial_Version(50);
        FindEdgesEffect* e = static_cast<FindEdgesEffect*>(Create_Find_Edges_Effect());
        add_effect(e, POST_DEPTH | POST_COLOUR | POST_SHADING_NORMAL);
        Expect_Open_Brace();
        e->depth_threshold = next_float();
        e->normal_threshold = next_float();
        e->colour_threshold = next_float();
        e->radius = next_float();
        // This also takes the optional comma between the contrast and the pigment body.
        e->contrast = next_float();
        parse_effect_pigment(&e->pigment);
        Expect_Close_Brace();
        continue;
      }
      case INVERT_TOKEN:
        Check_Unofficial_Version(50);
        add_effect(Create_Invert_Effect(), POST_COLOUR);
        continue;
      case CLIP_COLORS_TOKEN: {
        Check_Unofficial_Version(50);
        ClipColorsEffect* e = static_cast<ClipColorsEffect*>(Create_Clip_Colors_Effect());
        add_effect(e, POST_COLOUR);
        Expect_Open_Brace();
        next_colour(e->low);
        Parse_Colour(e->high);
        Expect_Close_Brace();
        continue;
      }
      case POST_MAX_TOKEN: Check_Unofficial_Version(60); parse_math_effect(Apply_Max_Effect); continue;
      case POST_MIN_TOKEN: Check_Unofficial_Version(60); parse_math_effect(Apply_Min_Effect); continue;
      case SUBTRACT_TOKEN: Check_Unofficial_Version(60); parse_math_effect(Apply_Subtract_Effect); continue;
      case DIVIDE_TOKEN: Check_Unofficial_Version(60); parse_math_effect(Apply_Divide_Effect); continue;
      case MULTIPLY_TOKEN: Check_Unofficial_Version(50); parse_math_effect(Apply_Multiply_Effect); continue;
      case ADD_TOKEN: Check_Unofficial_Version(50); parse_math_effect(Apply_Add_Effect); continue;
      case EXPONENT_TOKEN: Check_Unofficial_Version(50); parse_math_effect(Apply_Exponent_Effect); continue;
      case STARS_TOKEN: {
        Check_Unofficial_Version(50);
        StarsEffect* e = static_cast<StarsEffect*>(Create_Stars_Effect());
        add_effect(e, POST_DEPTH | POST_COLOUR);
        Expect_Open_Brace();
        e->density = next_float();
        next_colour(e->low);
        Parse_Colour(e->high);
        Expect_Close_Brace();
        continue;
      }
      case PATTERNED_BLUR_TOKEN: {
        Check_Unofficial_Version(50);
        PatternBlurEffect* e = static_cast<PatternBlurEffect*>(Create_Pattern_Blur_Effect());
        add_effect(e, POST_COLOUR);
        Expect_Open_Brace();
        e->amount = next_float();
        e->count_offset = next_float();
        e->sum_offset = next_float();
        parse_effect_pigment(&e->pigment);
        Expect_Close_Brace();
        continue;
      }
      default:
        // Any token that is not an effect or option keyword ends the block, the closing brace
        // included. It goes back so that Expect_Close_Brace sees it; an unknown word is thus
        // reported there as a missing brace.
        Unget_Token();
        break;
    }
    break;
  }
  Expect_Close_Brace();
}
