/*
 * Parses the bodies of the bicubic patch, Julia fractal and text statements and returns the
 * finished shape. Each parser opens the block and returns a copy if a declared object is named;
 * otherwise it creates the shape, reads its own parameters, computes the derived data and leaves
 * the rest to Parse_Object_Modifiers, which also takes the closing brace. Parameter loops push
 * back the first token they do not know, so the next stage can read it. Patch and text are
 * computed before the modifiers, the fractal after them.
 */
#include "parser/patch_fractal_text_statements.h"

#include <cmath>
#include <cstdio>

#include "core/memory.h"
#include "core/messages.h"
#include "core/transform.h"
#include "parser/directives.h"
#include "parser/expressions.h"
#include "parser/object_statements.h"
#include "parser/parse.h"
#include "parser/parse_error.h"
#include "parser/reserved_words.h"
#include "parser/strings.h"
#include "parser/tokenizer.h"
#include "shapes/bicubic_patch.h"
#include "shapes/csg.h"
#include "shapes/julia.h"
#include "shapes/text.h"

namespace {

// A slice vector or t component shorter than this has no direction.
constexpr double SLICE_TOLERANCE = 1.0e-10;

// True for tokens that can begin a number. "<" is not among them, so the first control point is
// not mistaken for an old-style parameter.
bool starts_float(int id) {
  return id == FLOAT_FUNCT_TOKEN || id == DASH_TOKEN || id == LEFT_PAREN_TOKEN || id == PLUS_TOKEN;
}

// Only warns; the caller stores the value regardless. It judges by the type known so far, so a
// type written after the parameter is not taken into account.
void check_bicubic_parameter(const BicubicPatch* patch, bool for_clipping) {
  const bool clipping_type = patch->Patch_Type == 2 || patch->Patch_Type == 3;
  if (clipping_type != for_clipping) Parse_Warning(150, "This parameter is useless with current bicubic type");
}

// Gives a count from 0 to MAX_BICUBIC_STEPS. The limits are applied to the double, before the
// cast: 4.9 gives 4, while -3.7 and NaN give 0.
int parse_steps(const char* keyword) {
  const double value = std::trunc(Parse_Float());
  if (value > MAX_BICUBIC_STEPS) {
    char text[96];
    std::snprintf(text, sizeof text, "%s is limited to %d.", keyword, MAX_BICUBIC_STEPS);
    Parse_Warning(0, text);
    return MAX_BICUBIC_STEPS;
  }
  return value >= 0.0 ? static_cast<int>(value) : 0;
}

// Holds the number to -1 to 1000 so that the cast is defined, while leaving bad types recognisable
// to the caller: 1e12 becomes 1000 and later type 1, -5 becomes -1 and is fatal. NaN also gives
// -1.
int parse_type() {
  const double value = std::trunc(Parse_Float());
  if (value > 1000.0) return 1000;
  return value >= -1.0 ? static_cast<int>(value) : -1;
}

// NaN fails the comparison and takes the minimum as well.
double checked_accuracy(double value) {
  // A width of 0 or less is never reached: the clipping would halve without end.
  return value >= MIN_BICUBIC_ACCURACY ? value : MIN_BICUBIC_ACCURACY;
}

}  // namespace

SceneObject* Parse_Bicubic_Patch_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  BicubicPatch* patch = Create_Bicubic_Patch();
  for (bool more = true; more;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case TYPE_TOKEN: patch->Patch_Type = parse_type(); break;
      case FLATNESS_TOKEN: {
        const double value = Parse_Float();
        check_bicubic_parameter(patch, false);
        patch->Flatness = value;
        break;
      }
      case U_STEPS_TOKEN: {
        const int value = parse_steps("u_steps");
        check_bicubic_parameter(patch, false);
        patch->U_Steps = value;
        break;
      }
      case V_STEPS_TOKEN: {
        const int value = parse_steps("v_steps");
        check_bicubic_parameter(patch, false);
        patch->V_Steps = value;
        break;
      }
      case ACCURACY_TOKEN: {
        Check_Unofficial_Version(30);
        const double value = Parse_Float();
        check_bicubic_parameter(patch, true);
        patch->Accuracy = checked_accuracy(value);
        break;
      }
      default:
        if (starts_float(CurrentToken.Token_Id)) {
          Unget_Token();
          // Older form with bare numbers in a fixed order instead of keywords. It ends the
          // parameter list, so no keyword parameter can follow it.
          Parse_Warning(150, "Should use keywords for bicubic parameters.");
          // Commas between the numbers are optional, as between any values.
          patch->Patch_Type = parse_type();
          Skip_Optional_Comma();
          if (patch->Patch_Type == 2 || patch->Patch_Type == 3) {
            patch->Flatness = Parse_Float();
            Skip_Optional_Comma();
          } else {
            patch->Flatness = 0.1;
          }
          patch->U_Steps = parse_steps("u_steps");
          Skip_Optional_Comma();
          patch->V_Steps = parse_steps("v_steps");
        } else {
          // Not a parameter, normally the start of the first control point; it goes back for the
          // code after the loop.
          Unget_Token();
        }
        more = false;
        break;
    }
  }
  // Checked after the loop, when the last type given has won. From here on the type is 0 to 3.
  if (patch->Patch_Type > 3) {
    patch->Patch_Type = 1;
    Parse_Warning(0, "Patch type no longer supported. Using type 1.");
  }
  if (patch->Patch_Type < 0) Fatal_Error("Undefined bicubic patch type.");

  Skip_Optional_Comma();
  // Only type 3 has weights, one for each of the 16 control points.
  if (patch->Patch_Type == 3) patch->Weights = MEM_NEW_ARRAY(double, 16, "bicubic patch");
  for (int k = 0; k < 16; k++) {
    if (patch->Patch_Type == 3) {
      Vector_4D p;
      Parse_Vector4D(p);
      // The fourth component is the weight and the point is stored undivided: <1,2,3,0.5> gives
      // the point (1,2,3) with weight 0.5.
      Make_Vector(patch->Control_Points[k], p[0], p[1], p[2]);
      patch->Weights[k] = p[3];
    } else {
      Parse_Vector(patch->Control_Points[k]);
    }
    // No comma is looked for after the sixteenth point.
    if (k < 15) Skip_Optional_Comma();
  }

  Get_Token();
  // The four texture corners are optional. Without them the corners set by Create_Bicubic_Patch
  // stay in force, and the mapping below is worked out from those.
  const bool keyword = CurrentToken.Token_Id == UV_VECTORS_TOKEN;
  if (keyword || starts_float(CurrentToken.Token_Id)) {
    if (!keyword) Unget_Token();
    Check_Unofficial_Version(30);
    for (int k = 0; k < 4; k++) {
      Parse_UV_Vector(patch->UV_Corners[k]);
      if (k < 3) Skip_Optional_Comma();
    }
  } else {
    Unget_Token();
  }
  Projective_UV_From_Corners(patch->UV_Corners, patch->UV_Map);
  // Needs the final type, points, weights and step counts, so it comes after all of them. The
  // modifiers follow, so a transformation among them acts on a computed patch.
  Compute_Bicubic_Patch(patch);
  Compute_Bicubic_Patch_BBox(patch);
  Parse_Object_Modifiers(patch);
  return patch;
}

SceneObject* Parse_Julia_Fractal_Object() {
  Expect_Open_Brace();
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  JuliaFractal* fractal = Create_Julia_Fractal();
  // The constant is required and comes first. The settings after it may stand in any order, and a
  // repeated one replaces the earlier value.
  Parse_Vector4_Padded(fractal->Julia_Constant);
  for (;;) {
    Get_Token();
    const int id = CurrentToken.Token_Id;
    // These function names are also float functions of the expression parser, so they arrive under
    // one token id and are told apart by Function_Id.
    if (id == FLOAT_FUNCT_TOKEN) {
      switch (CurrentToken.Function_Id) {
        case SQR_TOKEN: fractal->Function_Type = SQR_STYPE; continue;
        case CUBE_TOKEN: fractal->Function_Type = CUBE_STYPE; continue;
        case EXP_TOKEN: fractal->Function_Type = EXP_STYPE; continue;
        case LOG_TOKEN: fractal->Function_Type = LOG_STYPE; continue;
        case SIN_TOKEN: fractal->Function_Type = SIN_STYPE; continue;
        case ASIN_TOKEN: fractal->Function_Type = ASIN_STYPE; continue;
        case COS_TOKEN: fractal->Function_Type = COS_STYPE; continue;
        case ACOS_TOKEN: fractal->Function_Type = ACOS_STYPE; continue;
        case ATAN_TOKEN: fractal->Function_Type = ATAN_STYPE; continue;
        case SINH_TOKEN: fractal->Function_Type = SINH_STYPE; continue;
        case ASINH_TOKEN: fractal->Function_Type = ASINH_STYPE; continue;
        case COSH_TOKEN: fractal->Function_Type = COSH_STYPE; continue;
        case ACOSH_TOKEN: fractal->Function_Type = ACOSH_STYPE; continue;
        case TANH_TOKEN: fractal->Function_Type = TANH_STYPE; continue;
        case ATANH_TOKEN: fractal->Function_Type = ATANH_STYPE; continue;
        // Does not return, so an unsuitable function never reaches the second switch.
        default: Expected_Error("fractal keyword");
      }
    }
    switch (id) {
      case QUATERNION_TOKEN: fractal->Algebra = QUATERNION_TYPE; continue;
      case HYPERCOMPLEX_TOKEN: fractal->Algebra = HYPERCOMPLEX_TYPE; continue;
      case RECIPROCAL_TOKEN: fractal->Function_Type = RECIPROCAL_STYPE; continue;
      case PWR_TOKEN: {
        fractal->Function_Type = PWR_STYPE;
        double a, b;
        Parse_Float_Param2(&a, &b);
        fractal->Power[0] = a;
        fractal->Power[1] = b;
        continue;
      }
      case MAX_ITERATION_TOKEN: {
        const double value = std::floor(Parse_Float());
        if (value > MAX_JULIA_ITERATION) {  // also before the conversion to int
          Parse_Warning(0, "max_iteration is limited to 10000.");
          fractal->Max_Iteration = MAX_JULIA_ITERATION;
        } else {
          // At least one iteration is kept: 0.5 is floored to 0 and becomes 1, and NaN gives 1
          // too.
          fractal->Max_Iteration = value >= 1.0 ? static_cast<int>(value) : 1;
        }
        continue;
      }
      case PRECISION_TOKEN: {
        double value = Parse_Float();
        // The negated test also turns NaN into 1.
        if (!(value >= 1.0)) value = 1.0;
        if (value > MAX_JULIA_PRECISION) {
          Parse_Warning(0, "precision is limited to 100000.");
          value = MAX_JULIA_PRECISION;
        }
        // The reciprocal is stored, so a precision of 20 becomes 0.05. With the limits above, the
        // divisor is never zero.
        fractal->Precision = 1.0 / value;
        continue;
      }
      case SLICE_TOKEN: {
        Vector_4D s;
        Parse_Vector4D(s);
        Skip_Optional_Comma();
        fractal->Slice_Distance = Parse_Float();
        const double len2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2] + s[3] * s[3];
        // The squared length is compared, so with a tolerance of 1e-10 vectors shorter than 1e-5
        // are refused. This also keeps the division below away from zero.
        if (len2 < SLICE_TOLERANCE) Fatal_Error("Slice vector is zero.\n");
        // Tested on the value as written, before the vector is normalised.
        if (std::fabs(s[3]) < SLICE_TOLERANCE) Fatal_Error("Slice t component is zero.\n");
        const double len = std::sqrt(len2);
        // Stored at unit length: <0,0,3,4> has length 5 and becomes <0,0,0.6,0.8>. The slice
        // distance is not scaled.
        for (int i = 0; i < 4; i++) fractal->Slice[i] = s[i] / len;
        continue;
      }
      // This break leaves only the switch; the one after the switch ends the loop. The settings
      // above use continue and so skip both.
      default: Unget_Token(); break;
    }
    break;
  }
  Parse_Object_Modifiers(fractal);
  // Runs last, so it works with the final settings, including what the modifiers changed.
  Compute_Julia_Fractal(fractal);
  return fractal;
}

SceneObject* Parse_Text_Object() {
  Expect_Open_Brace();
  Get_Token();
  if (CurrentToken.Token_Id != TTF_TOKEN) Expected_Token_Error(TTF_TOKEN);
  if (SceneObject* copy = Parse_Object_Identifier_Prefix()) return copy;
  // The text is a CSG union, which Compute_Text fills from the font, the string, the thickness and
  // the offset.
  CSG* text = Create_CSG_Union();
  char* font_name = Parse_String();
  Skip_Optional_Comma();
  char* string = Parse_String();
  Skip_Optional_Comma();
  const double thickness = Parse_Float();
  Skip_Optional_Comma();
  Vector offset;
  Parse_Vector(offset);
  // 0 is left, 1 centre and 2 right. The last alignment given wins.
  int alignment = 0;
  for (bool more = true; more;) {
    Get_Token();
    switch (CurrentToken.Token_Id) {
      case POSITION_TOKEN: {
        Check_Unofficial_Version(30);
        const double v = Parse_Float();
        const int p = static_cast<int>(v);
        // The number is cut to an integer first, so 1.9 counts as 1. Values 1 and 2 match
        // align_center and align_right; 3, for example, falls back to left.
        alignment = p == 1 || p == 2 ? p : 0;
        break;
      }
      case ALIGN_LEFT_TOKEN:
        Check_Unofficial_Version(30);
        alignment = 0;
        break;
      case ALIGN_CENTER_TOKEN:
        Check_Unofficial_Version(30);
        alignment = 1;
        break;
      case ALIGN_RIGHT_TOKEN:
        Check_Unofficial_Version(30);
        alignment = 2;
        break;
      default:
        Unget_Token();
        more = false;
        break;
    }
  }
  Compute_Text(text, font_name, string, thickness, offset, alignment);
  // Both strings belong to this function and are released once Compute_Text has used them.
  MEM_FREE(font_name);
  MEM_FREE(string);
  // The bounding box is computed from the filled union, before any rotation is applied to the
  // object.
  Compute_CSG_BBox(text);
  Transform t;
  const Vector angles{{0.001, 0.001, 0.001}};
  Rotation_Transform(&t, angles);
  // Every text gets this tiny turn about all three axes. It comes before the modifiers, so
  // transformations written in the scene are applied on top of it.
  Rotate_Object(text, angles, &t);
  Parse_Object_Modifiers(text);
  return text;
}
